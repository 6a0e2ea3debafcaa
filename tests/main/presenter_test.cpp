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

struct PresenterCase {
  const char* name;
  std::string startPath;
  std::vector<Click> clicks;
  std::deque<std::optional<std::string>> dialogAnswers;
  std::deque<brimvale::Result<brimvale::Exported>> conversionResults;
  std::vector<std::string> expectedEvents;  // the view's events and "convert <path>" in order
  std::string expectedPath;
};

const brimvale::Result<brimvale::Exported> converted = brimvale::Exported{.records = 3};
brimvale::Result<brimvale::Exported> failed(std::string text) {
  return brimvale::fail(std::move(text));
}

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

TEST_P(PresenterTest, EventsInOrder) {
  const PresenterCase& c = GetParam();
  FakeView view;
  view.path = c.startPath;
  view.dialogAnswers = c.dialogAnswers;
  std::deque<brimvale::Result<brimvale::Exported>> results = c.conversionResults;
  const Conversion convert = [&](const std::string& path) {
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
  EXPECT_EQ(view.path, c.expectedPath);
  EXPECT_TRUE(results.empty()) << "conversions expected but not run: " << results.size();
  EXPECT_TRUE(view.dialogAnswers.empty()) << "dialogs expected but not shown";
}

INSTANTIATE_TEST_SUITE_P(Handlers, PresenterTest, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BoxText, NulsBecomeSymbolForNullAndNothingElseChanges) {
  EXPECT_EQ(boxText(""), "");
  EXPECT_EQ(boxText("a\r\nb\tü"), "a\r\nb\tü");
  EXPECT_EQ(boxText("\0"s), "\u2400");
  EXPECT_EQ(boxText("\0\0x"s), "\u2400\u2400x");
}

}  // namespace
}  // namespace access2csv
