/*
 * Runs the click handlers against a FakeView and scripted results, so no window or database is
 * needed. Each table row gives a starting path or password answers, the queued results and the
 * expected events. The view and the fake conversion append to the same event list, so one
 * comparison checks both what happened and in which order. The queues are popped without a check
 * for empty, so a row must hold an answer for each dialog and conversion it causes; a row that
 * holds too many fails the leftover checks. The last tests call the text functions directly.
 */
#include "main/presenter.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "tests/main/fake_view.h"

namespace access2csv {
namespace {

using namespace std::string_literals;

enum class Click { browse, convert, quit };

// The rows below fill these fields by position, so a field added in the middle shifts the values
// after it in each row.
struct PresenterCase {
  const char* name;
  std::string startPath;
  std::vector<Click> clicks;
  // std::nullopt stands for a dialog that the user cancelled.
  std::deque<std::optional<std::string>> dialogAnswers;
  std::deque<brimvale::Result<brimvale::Exported>> conversionResults;
  std::vector<std::string> expectedEvents;  // the view's events and "convert <path>" in order
  std::string expectedPath;
};

// Leaves missingColumns empty, so the success text has no second paragraph. The count of 3 appears
// in no expected text.
const brimvale::Result<brimvale::Exported> converted = brimvale::Exported{.records = 3};
// Gives no Failure kind, unlike the password results further down, so the presenter is expected to
// show the text in an error box and stop.
brimvale::Result<brimvale::Exported> failed(std::string text) {
  return brimvale::fail(std::move(text));
}

// Objects at namespace scope in one file are initialised from top to bottom. The rows copy
// `converted`, so it has to stay above this table.
const std::vector<PresenterCase> cases = {
    {"ConvertWithEmptyPathOnlyComplains",
     "",
     {Click::convert},
     {},
     {},
     {"read path", "error box Error | Please select a file first."},
     ""},
    {"ConvertSuccess",
     "/data/shop.mdb",
     {Click::convert},
     {},
     {converted},
     {"read path", "busy", "convert /data/shop.mdb", "not busy",
      "information box Success | Exported to brimvale.csv!"},
     "/data/shop.mdb"},
    {"ColumnsTheTableLackedAreNamedUnderTheSuccess",
     "/data/shop.mdb",
     {Click::convert},
     {},
     {brimvale::Exported{.records = 2, .missingColumns = {"Expires", "Gender"}}},
     {"read path", "busy", "convert /data/shop.mdb", "not busy",
      "information box Success | Exported to brimvale.csv!\n\nThe Accounts table has no columns "
      "named Expires and Gender: the import gets nothing from them."},
     "/data/shop.mdb"},
    {"PathGoesToConversionUntrimmed",
     "  C:\\db\\a b.accdb \t",
     {Click::convert},
     {},
     {converted},
     {"read path", "busy", "convert   C:\\db\\a b.accdb \t", "not busy",
      "information box Success | Exported to brimvale.csv!"},
     "  C:\\db\\a b.accdb \t"},
    {"FailureTextShownUnchanged",
     "x.mdb",
     {Click::convert},
     {},
     {failed("failed to open Accounts table: no such table\n  second line")},
     {"read path", "busy", "convert x.mdb", "not busy",
      "error box Error | failed to open Accounts table: no such table\n  second line"},
     "x.mdb"},
    {"NulInFailureTextShownAsSymbol",
     "x.mdb",
     {Click::convert},
     {},
     {failed("bad\0name\0"s)},
     {"read path", "busy", "convert x.mdb", "not busy",
      "error box Error | bad\xE2\x90\x80name\xE2\x90\x80"},
     "x.mdb"},
    {"TwoConversionsRunTwice",
     "a.mdb",
     {Click::convert, Click::convert},
     {},
     {failed("locked"), converted},
     {"read path", "busy", "convert a.mdb", "not busy", "error box Error | locked", "read path",
      "busy", "convert a.mdb", "not busy", "information box Success | Exported to brimvale.csv!"},
     "a.mdb"},
    {"BrowseAcceptedSetsPath",
     "",
     {Click::browse},
     {"/home/u/ü.mdb"},
     {},
     {"dialog", "set path /home/u/ü.mdb"},
     "/home/u/ü.mdb"},
    {"BrowseCancelledKeepsPath",
     "/old.mdb",
     {Click::browse},
     {std::nullopt},
     {},
     {"dialog"},
     "/old.mdb"},
    {"SecondFileReplacesFirst",
     "",
     {Click::browse, Click::browse, Click::convert},
     {"/first.mdb", "/second.accdb"},
     {converted},
     {"dialog", "set path /first.mdb", "dialog", "set path /second.accdb", "read path", "busy",
      "convert /second.accdb", "not busy", "information box Success | Exported to brimvale.csv!"},
     "/second.accdb"},
    {"CancelAfterChoiceThenConvertUsesEarlierPath",
     "",
     {Click::browse, Click::browse, Click::convert},
     {"/chosen.mdb", std::nullopt},
     {converted},
     {"dialog", "set path /chosen.mdb", "dialog", "read path", "busy", "convert /chosen.mdb",
      "not busy", "information box Success | Exported to brimvale.csv!"},
     "/chosen.mdb"},
    {"QuitOnlyCloses", "/a.mdb", {Click::quit}, {}, {}, {"close"}, "/a.mdb"},
};

// Test names in ctest show the case's name rather than its bytes.
void PrintTo(const PresenterCase& c, std::ostream* out) {
  *out << c.name;
}

class PresenterTest : public testing::TestWithParam<PresenterCase> {};

// For SecondFileReplacesFirst, the two browse clicks set "/first.mdb" and then "/second.accdb".
// The convert click reads the path once and passes on the second, so one conversion result is
// enough for three clicks.
TEST_P(PresenterTest, EventsInOrder) {
  const PresenterCase& c = GetParam();
  FakeView view;
  // Set on the field and not through setPathText, which would put a "set path" event in front of
  // the expected ones.
  view.path = c.startPath;
  view.dialogAnswers = c.dialogAnswers;
  // The case is const and shared, so the test pops results from its own copy.
  std::deque<brimvale::Result<brimvale::Exported>> results = c.conversionResults;
  const Conversion convert = [&](const std::string& path) {
    // Goes into the view's own list, which is how the rows can demand that the conversion runs
    // between "busy" and "not busy".
    view.events.push_back("convert " + path);
    brimvale::Result<brimvale::Exported> result = results.front();
    results.pop_front();
    return result;
  };

  for (const Click click : c.clicks) {
    switch (click) {
      case Click::browse:
        onBrowse(view);
        break;
      case Click::convert:
        onConvert(view, convert);
        break;
      case Click::quit:
        onQuit(view);
        break;
    }
  }

  EXPECT_EQ(view.events, c.expectedEvents);
  // The events tell of calls only. This also catches a path that changed, or failed to change, as
  // in a cancelled browse that must keep "/old.mdb".
  EXPECT_EQ(view.path, c.expectedPath);
  EXPECT_TRUE(results.empty()) << "conversions expected but not run: " << results.size();
  EXPECT_TRUE(view.dialogAnswers.empty()) << "dialogs expected but not shown";
}

// GoogleTest takes only letters, digits and underscores in these names and wants them unique
// within the suite, which limits what a case may be called.
INSTANTIATE_TEST_SUITE_P(Handlers, PresenterTest, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Conversions that take the password the user gave: the dialog while one is needed or wrong.
struct PasswordCase {
  const char* name;
  // False leaves FakeView::passwordAnswers unset, so the view falls back on MainView::askPassword.
  // The expected outcome is then the message in an error box and no second run.
  bool hasDialog;
  std::deque<std::optional<std::string>> passwordAnswers;
  std::deque<brimvale::Result<brimvale::Exported>> conversionResults;
  std::vector<std::string> expectedEvents;
};

// This result and the next two differ in their Failure kind, which decides what follows: needed
// and wrong lead to the password dialog, cancelled ends without any message.
const brimvale::Result<brimvale::Exported> needed =
    brimvale::fail("The database needs a password.", brimvale::Failure::passwordNeeded);
const brimvale::Result<brimvale::Exported> wrong =
    brimvale::fail("The password is wrong.", brimvale::Failure::passwordWrong);
const brimvale::Result<brimvale::Exported> cancelled =
    brimvale::fail("the conversion was cancelled", brimvale::Failure::cancelled);

// "read path" comes once in each row, however many runs follow: a retry uses the path already
// read. The busy state ends before each dialog and begins again after an answer. With {needed,
// wrong, converted} and the answers "first" and "second" there are three runs, with no password,
// "first" and "second", and the second dialog carries the text of the wrong-password failure.
const std::vector<PasswordCase> passwordCases = {
    {"NeededThenGivenConverts",
     true,
     {"s3cret"},
     {needed, converted},
     {"read path", "busy", "convert x.mdb without password", "not busy",
      "password dialog | The database needs a password.", "busy", "convert x.mdb with s3cret",
      "not busy", "information box Success | Exported to brimvale.csv!"}},
    {"WrongAsksAgainWithTheErrorThenConverts",
     true,
     {"first", "second"},
     {needed, wrong, converted},
     {"read path", "busy", "convert x.mdb without password", "not busy",
      "password dialog | The database needs a password.", "busy", "convert x.mdb with first",
      "not busy", "password dialog | The password is wrong.", "busy", "convert x.mdb with second",
      "not busy", "information box Success | Exported to brimvale.csv!"}},
    {"CancelledDialogEndsWithoutAMessage",
     true,
     {std::nullopt},
     {needed},
     {"read path", "busy", "convert x.mdb without password", "not busy",
      "password dialog | The database needs a password."}},
    {"CancelAfterAWrongPasswordEndsWithoutAMessage",
     true,
     {"first", std::nullopt},
     {needed, wrong},
     {"read path", "busy", "convert x.mdb without password", "not busy",
      "password dialog | The database needs a password.", "busy", "convert x.mdb with first",
      "not busy", "password dialog | The password is wrong."}},
    {"OtherFailureAfterAPasswordIsShown",
     true,
     {"pw"},
     {needed, failed("failed to open Accounts table: no such table")},
     {"read path", "busy", "convert x.mdb without password", "not busy",
      "password dialog | The database needs a password.", "busy", "convert x.mdb with pw",
      "not busy", "error box Error | failed to open Accounts table: no such table"}},
    {"ACancelledRunEndsWithoutAMessage",
     true,
     {},
     {cancelled},
     {"read path", "busy", "convert x.mdb without password", "not busy"}},
    {"AWindowWithoutTheDialogShowsTheMessage",
     false,
     {},
     {needed},
     {"read path", "busy", "convert x.mdb without password", "not busy",
      "error box Error | The database needs a password."}},
};

void PrintTo(const PasswordCase& c, std::ostream* out) {
  *out << c.name;
}

class PasswordTest : public testing::TestWithParam<PasswordCase> {};

TEST_P(PasswordTest, EventsInOrder) {
  const PasswordCase& c = GetParam();
  FakeView view;
  view.path = "x.mdb";
  // Assigning even an empty queue sets the optional, so "has a dialog that should not be shown"
  // stays distinct from "has no dialog".
  if (c.hasDialog) view.passwordAnswers = c.passwordAnswers;
  std::deque<brimvale::Result<brimvale::Exported>> results = c.conversionResults;
  const ControlledConversion convert = [&](const std::string& path,
                                           const std::optional<std::string>& password,
                                           brimvale::RunControl& control) {
    view.events.push_back("convert " + path +
                          (password ? " with " + *password : " without password"));
    // Checked on each run, so a retry after a password must also start with no stop requested.
    EXPECT_FALSE(control.cancelRequested());
    brimvale::Result<brimvale::Exported> result = results.front();
    results.pop_front();
    return result;
  };
  onConvert(view, convert);
  EXPECT_EQ(view.events, c.expectedEvents);
  EXPECT_TRUE(results.empty()) << "conversions expected but not run: " << results.size();
  // Without a dialog the optional holds nothing and must not be dereferenced.
  if (c.hasDialog) {
    EXPECT_TRUE(view.passwordAnswers->empty()) << "dialogs expected but not shown";
  }
}

INSTANTIATE_TEST_SUITE_P(Password, PasswordTest, testing::ValuesIn(passwordCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The total is shown while the records do not exceed it: 1,000,000 of 1,000,000 still names it, 10
// with a count of 9 does not. Thousands are grouped from four digits on, so 999 stays plain beside
// 1,000.
TEST(Progress, RecordsOfTheCountOrRecordsAloneAndTheTitle) {
  EXPECT_EQ(progressText(0, 200000), "0 of 200,000 accounts");
  EXPECT_EQ(progressText(12345, 200000), "12,345 of 200,000 accounts");
  EXPECT_EQ(progressText(999, 1000), "999 of 1,000 accounts");
  EXPECT_EQ(progressText(1000000, 1000000), "1,000,000 of 1,000,000 accounts");
  EXPECT_EQ(progressText(123456, std::nullopt), "123,456 accounts");
  EXPECT_EQ(progressText(10, 9), "10 accounts");  // a stale count is not shown once passed
  EXPECT_EQ(progressTitle(12345, 200000),
            "12,345 of 200,000 accounts - Convert Brimvale Database to Quorlen CSV");
  EXPECT_EQ(progressTitle(7, std::nullopt),
            "7 accounts - Convert Brimvale Database to Quorlen CSV");
}

// The `s` suffix keeps the NULs: a plain literal turned into a string would end at the first one,
// and "\0" would test the same as "". Each NUL gives one symbol, so two in a row give two.
TEST(BoxText, NulsBecomeSymbolForNullAndNothingElseChanges) {
  EXPECT_EQ(boxText(""), "");
  EXPECT_EQ(boxText("a\r\nb\tü"), "a\r\nb\tü");
  EXPECT_EQ(boxText("\0"s), "\u2400");
  EXPECT_EQ(boxText("\0\0x"s), "\u2400\u2400x");
}

}  // namespace
}  // namespace access2csv
