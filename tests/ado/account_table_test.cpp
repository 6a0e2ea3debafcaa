// The Accounts table over fake ADO objects: opening, the field index, field texts, the record
// loop and the teardown of every way out of a run, with every reference given back.
#include <gtest/gtest.h>

#include "brimvale/ado/account_table.h"
#include "brimvale/core/conversion.h"
#include "brimvale/core/csv_writer.h"
#include "tests/ado/allocation_count.h"
#include "tests/ado/fake_ado.h"

using namespace brimvale;
using namespace fake_com;

namespace {

// The fake's log puts text arguments in double quotes, so the quotes here belong to the expected
// event and not to the SQL.
const std::string selectAccounts = "\"SELECT * FROM [Accounts]\"";

// Makes one fake column whose cells hold one behaviour per record, counted from the top. A cell
// can be a text, a NULL or a failure, so a test can make a single record's value unreadable.
Column column(std::u16string_view name, std::vector<Member> cells) {
  return Column{named(name), std::move(cells)};
}

// Reports why an open failed and otherwise hands out the table inside the caller's Result. The
// reference points into that Result, so the Result has to outlive it.
AccountTable& opened(Result<std::unique_ptr<AccountTable>>& table) {
  if (!table) ADD_FAILURE() << table.error().message;
  return **table;
}

// Follows one table from opening to the end of its records and checks the exact sequence of calls.
// The inner scope destroys the table before the reference check at the end.
TEST(AdoTable, OpensResolvesNamesOnceAndReadsByPosition) {
  FakeAdo ado({column(u"Username", {replyText(u"pat"), replyText(u"sam")}),
               column(u"LeftCash", {currencyValue(155000), nullValue()})});
  {
    auto table = openAdoAccountTable(R"(C:\Shop\data.mdb)", ado.factory());
    AccountTable& accounts = opened(table);
    // The names are read here, one field at a time, and each field object is released before the
    // next is fetched. The Fields collection has no release event yet, because the table keeps it
    // for later reads.
    EXPECT_EQ(
        ado.log.events,
        (std::vector<std::string>{
            R"(call Connection.Open("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=C:\Shop\data.mdb;"))",
            "call Recordset.Open(" + selectAccounts + ", Connection)", "get Recordset.Fields()",
            "get Fields.Count()", "get Fields.Item(0)", "get Field0.Name()", "release Field0",
            "get Fields.Item(1)", "get Field1.Name()", "release Field1"}));

    // Marks the end of the opening events, so that the list below holds just what the reads add.
    const std::size_t from = ado.log.events.size();
    EXPECT_EQ(accounts.isEOF(), false);
    // An Automation currency is an integer scaled by 10,000, so 155000 reads as 15.5, without
    // trailing zeros.
    EXPECT_EQ(fieldText(accounts, "LeftCash"), "15.5");
    EXPECT_EQ(fieldText(accounts, "Username"), "pat");
    ASSERT_TRUE(accounts.moveNext());
    EXPECT_EQ(accounts.isEOF(), false);
    EXPECT_EQ(fieldText(accounts, "LeftCash"), "");  // NULL
    ASSERT_TRUE(accounts.moveNext());
    EXPECT_EQ(accounts.isEOF(), true);
    // LeftCash goes straight to Item(1) and Username to Item(0), with no further Name or Count
    // call: the index built at opening supplies the positions. Each read fetches the field object
    // anew and releases it, and each isEOF asks the recordset again.
    EXPECT_EQ(ado.eventsSince(from),
              (std::vector<std::string>{
                  "get Recordset.EOF()", "get Fields.Item(1)", "get Field1.Value()",
                  "release Field1", "get Fields.Item(0)", "get Field0.Value()", "release Field0",
                  "call Recordset.MoveNext()", "get Recordset.EOF()", "get Fields.Item(1)",
                  "get Field1.Value()", "release Field1", "call Recordset.MoveNext()",
                  "get Recordset.EOF()"}));
    for (const Call& call : ado.log.calls) {
      EXPECT_TRUE(call.lookedUpJustBefore && call.nullInterface && call.userLocale &&
                  call.freshReply && call.exceptionInfo && call.noArgumentError &&
                  call.noNamedArguments)
          << call.text();
    }
  }
  // This has to come after the inner scope, since the table holds its references until it is
  // destroyed.
  EXPECT_TRUE(ado.allReleased());
}

// Names match by exact case, so "Username" does not find the column "username". Both misses are
// settled in the index, without a call to ADO.
TEST(AdoTable, AbsentNameMakesNoCall) {
  FakeAdo ado({column(u"username", {replyText(u"pat")})});
  auto table = openAdoAccountTable("data.mdb", ado.factory());
  const std::size_t from = ado.log.events.size();
  EXPECT_EQ(fieldText(opened(table), "Username"), "");
  EXPECT_EQ(fieldText(opened(table), ""), "");
  EXPECT_TRUE(ado.eventsSince(from).empty());
}

// Both columns share one entry in the index. The column at position 1 replaces the one at position
// 0, so the read gives "second".
TEST(AdoTable, LaterDuplicateNameWins) {
  FakeAdo ado({column(u"Phone", {replyText(u"first")}), column(u"Phone", {replyText(u"second")})});
  auto table = openAdoAccountTable("data.mdb", ado.factory());
  EXPECT_EQ(fieldText(opened(table), "Phone"), "second");
}

TEST(AdoTable, NamesKeepTheirOwnLength) {
  // The length 9 counts the zero: four letters, the zero, four letters. A name cut at its zero
  // would become "User", and the nine-byte lookup below would find nothing.
  FakeAdo ado({column(std::u16string_view(u"User\0name", 9), {replyText(u"zero inside")}),
               column(u"User", {replyText(u"short")}),
               column(u"Bad\xD800", {replyText(u"surrogate")})});
  auto table = openAdoAccountTable("data.mdb", ado.factory());
  AccountTable& accounts = opened(table);
  EXPECT_EQ(fieldText(accounts, "User"), "short");
  EXPECT_EQ(fieldText(accounts, std::string_view("User\0name", 9)), "zero inside");
  // A lone surrogate has no UTF-8 form. It becomes U+FFFD, whose bytes are EF BF BD, and the
  // column stays reachable under that spelling.
  EXPECT_EQ(fieldText(accounts, "Bad\xEF\xBF\xBD"), "surrogate");
}

// The names for the user, in the table's order, duplicates and unreadable ones (empty) as well.
TEST(AdoTable, FieldNamesInTheTablesOrder) {
  // The list keeps one entry per position, unlike the index, where the two Phone columns share a
  // single entry. The name that raises leaves an empty string in its place, so the names after it
  // do not shift.
  FakeAdo ado({column(u"Phone", {replyText(u"first")}), column(u"username", {replyText(u"x")}),
               Column{raise(u"no name"), {replyText(u"failing name")}},
               column(u"Phone", {replyText(u"second")})});
  auto table = openAdoAccountTable("data.mdb", ado.factory());
  EXPECT_EQ(opened(table).fieldNames(),
            (std::vector<std::string>{"Phone", "username", "", "Phone"}));
}

// Fields whose name cannot be read go under the empty name, which no column has.
TEST(AdoTable, FieldsWithoutANameAreNeverRead) {
  // Three ways to end up without a name: field 0 answers with an integer, field 1 raises, and
  // field 2 cannot be fetched at all.
  FakeAdo ado({Column{replyInteger(7), {replyText(u"integer name")}},
               Column{raise(u"no name"), {replyText(u"failing name")}},
               column(u"Email", {replyText(u"a@b.c")})});
  ado.fields.define(
      "Item", [&](const std::vector<VARIANT>& arguments, VARIANT* reply, EXCEPINFO* exception) {
        // Position 2 raises before its field object is handed out, so the name Email is not learnt
        // although the column defines one. Positions 0 and 1 still give their real field objects.
        if (V_I4(&arguments[0]) == 2) return raise(u"no item")(arguments, reply, exception);
        return replyObject(*ado.field[V_I4(&arguments[0])])(arguments, reply, exception);
      });
  {
    auto table = openAdoAccountTable("data.mdb", ado.factory());
    AccountTable& accounts = opened(table);
    const std::size_t from = ado.log.events.size();
    // The integer 7 is not turned into the text "7", so that lookup misses too. The empty event
    // list below shows that none of the three lookups reached ADO.
    for (const char* name : {"Email", "7", "Username"}) EXPECT_EQ(fieldText(accounts, name), "");
    EXPECT_TRUE(ado.eventsSince(from).empty());
  }
  EXPECT_TRUE(ado.allReleased());
}

// One way for a field read to fail. The failure replaces a working member once the table is open,
// so the index is already complete when it strikes.
struct ReadFailure {
  const char* name;
  bool failItem;  // else Value fails
  Member failure;
};

// Test names show the case, not its bytes.
void PrintTo(const ReadFailure& c, std::ostream* out) {
  *out << c.name;
}

class AdoTableReadFailures : public ::testing::TestWithParam<ReadFailure> {};

TEST_P(AdoTableReadFailures, GiveEmptyText) {
  FakeAdo ado({column(u"Comment", {replyText(u"hello")})});
  {
    auto table = openAdoAccountTable("data.mdb", ado.factory());
    AccountTable& accounts = opened(table);
    // Opening has used Item and Name by now. Changing the fake any earlier would leave Comment out
    // of the index, and the read would be empty for the wrong reason.
    if (GetParam().failItem) {
      ado.fields.define("Item", GetParam().failure);
    } else {
      ado.field[0]->define("Value", GetParam().failure);
    }
    EXPECT_EQ(fieldText(accounts, "Comment"), "");
  }
  EXPECT_TRUE(ado.allReleased());
}

// The cases cover an exception, a reply that is not an object, an exception with a null
// description, and a plain failure code without exception details. A read turns each of them into
// empty text instead of an error.
INSTANTIATE_TEST_SUITE_P(All, AdoTableReadFailures,
                         ::testing::Values(ReadFailure{"ItemRaises", true, raise(u"gone")},
                                           ReadFailure{"ItemGivesNoObject", true, replyInteger(3)},
                                           ReadFailure{"ValueRaises", false, raise(std::nullopt)},
                                           ReadFailure{"ValueFails", false,
                                                       failWith(E_UNEXPECTED)}),
                         [](const auto& info) { return std::string(info.param.name); });

// Opening still succeeds without the Fields collection; the index is just empty. The failed
// request stays the last event, so neither Count nor Item was tried after it.
TEST(AdoTable, MissingFieldsCollectionGivesAnEmptyIndex) {
  FakeAdo ado({column(u"Username", {replyText(u"pat")})});
  ado.recordset.define("Fields", raise(u"no fields"));
  auto table = openAdoAccountTable("data.mdb", ado.factory());
  const std::size_t from = ado.log.events.size();
  EXPECT_EQ(fieldText(opened(table), "Username"), "");
  EXPECT_TRUE(ado.eventsSince(from).empty());
  EXPECT_EQ(ado.log.events.back(), "get Recordset.Fields()");
}

// Without a count there are no positions to go through. Count is therefore the last event, no
// field is fetched, and the lookup finds nothing.
TEST(AdoTable, FailingCountGivesAnEmptyIndex) {
  FakeAdo ado({column(u"Username", {replyText(u"pat")})});
  ado.fields.define("Count", raise(u"no count"));
  auto table = openAdoAccountTable("data.mdb", ado.factory());
  EXPECT_EQ(fieldText(opened(table), "Username"), "");
  EXPECT_EQ(ado.log.events.back(), "get Fields.Count()");
}

// The run over the ADO table, with a file that logs its close into the same event log.
class LoggedFile final : public OutputFile {
 public:
  // Keeps references to the log and the byte buffer, so both must outlive the file. A negative
  // `failAt` turns failures off.
  LoggedFile(Log& log, std::string& bytes, int failAt)
      : log_(log), bytes_(bytes), failAt_(failAt) {}
  // The destructor is what closes the file as far as the log can tell, so the place of this event
  // shows when the converter let go of its file.
  ~LoggedFile() override { log_.events.push_back("close file"); }
  std::expected<std::size_t, std::string> write(std::string_view bytes) override {
    // Calls are counted from 0. With `failAt` 1, call 0 sees 0 >= 1 and passes, call 1 sees 1 >= 1
    // and fails, and so do later calls. A failing call adds nothing to the bytes.
    if (failAt_ >= 0 && calls_++ >= failAt_) return std::unexpected("write out.csv: disk full");
    bytes_ += bytes;
    return bytes.size();
  }

 private:
  Log& log_;
  std::string& bytes_;
  int failAt_;
  int calls_ = 0;
};

// What one run leaves behind: its outcome, a copy of the log taken after the run, and the bytes
// that the file accepted.
struct RunRecord {
  Result<Exported> result;
  std::vector<std::string> events;
  std::string bytes;
};

// `fileFailsAt`: -2 the file cannot be created, -1 every write succeeds, else the write
// call from which on writes fail.
RunRecord runConversion(FakeAdo& ado, int fileFailsAt = -1) {
  // The file writes into this record's bytes through a reference, so the record is made before the
  // platform's callbacks that capture it.
  RunRecord run;
  ConversionPlatform platform;
  platform.openAccounts = [&](const std::string& path) {
    return openAdoAccountTable(path, ado.factory());
  };
  // Only the value -2 fails here, before a file object exists; such a run has no "close file"
  // event. Other values are passed on to the file.
  platform.createFile =
      [&](const std::string& path) -> std::expected<std::unique_ptr<OutputFile>, std::string> {
    if (fileFailsAt == -2) return std::unexpected("open " + path + ": Access denied.");
    return std::make_unique<LoggedFile>(ado.log, run.bytes, fileFailsAt);
  };
  run.result = convertAccounts(R"(C:\Shop\data.mdb)", platform);
  // Copied once the conversion has returned, so the teardown events are in the list.
  run.events = ado.log.events;
  return run;
}

// Gives the last `count` events, or the whole list if it is shorter. The limit keeps the start
// inside the vector, so a run that ended too early shows up as a plain mismatch.
std::vector<std::string> tail(const std::vector<std::string>& events, std::size_t count) {
  return std::vector<std::string>(events.end() - std::min(count, events.size()), events.end());
}

// The teardown once the table is open, in reverse order of opening. Recordset and connection are
// each closed before their release, and the recordset goes before the connection it was opened on.
const std::vector<std::string> closeAll = {"release Fields", "call Recordset.Close()",
                                           "release Recordset", "call Connection.Close()",
                                           "release Connection"};

// The same teardown for a run that has created its output file: the file goes first, while the
// table is still open.
std::vector<std::string> closeFileThenAll() {
  std::vector<std::string> events = {"close file"};
  events.insert(events.end(), closeAll.begin(), closeAll.end());
  return events;
}

// The smallest table that converts: Username is a column of the layout, and two records make the
// loop advance.
std::vector<Column> twoAccounts() {
  return {column(u"Username", {replyText(u"pat"), replyText(u"sam")})};
}

// A table without any of the layout's columns ends the run before the output file, naming its
// columns, and everything is released as ever.
TEST(AdoTeardown, NoLayoutColumns) {
  // The lower-case "username" does not count as the layout's Username, so this table has no usable
  // column although the names look alike.
  FakeAdo ado({column(u"username", {replyText(u"pat")}), column(u"Other", {replyText(u"x")})});
  const RunRecord run = runConversion(ado);
  ASSERT_FALSE(run.result);
  EXPECT_TRUE(run.result.error().message.ends_with("; the table has: username, Other"))
      << run.result.error().message;
  EXPECT_EQ(run.bytes, "");
  EXPECT_EQ(tail(run.events, closeAll.size()), closeAll);
  EXPECT_TRUE(ado.allReleased());
}

TEST(AdoTeardown, OpenDBFails) {
  FakeAdo ado(twoAccounts());
  // Each attempt to open the database fails in the same way. Three events leave room for two Opens
  // and one release, so a connection that did not open is released without a Close call.
  ado.connection.define("Open", raise(u"Could not find file."));
  const RunRecord run = runConversion(ado);
  ASSERT_FALSE(run.result);
  EXPECT_TRUE(run.result.error().message.starts_with("failed to open database file.\n\n"));
  EXPECT_EQ(run.events.size(), 3u);  // two Opens
  EXPECT_EQ(run.events.back(), "release Connection");
  EXPECT_TRUE(ado.allReleased());
}

TEST(AdoTeardown, RecordsetCannotBeCreated) {
  FakeAdo ado(twoAccounts());
  // The connection is already open when the recordset's class turns out to be unregistered, so the
  // teardown has to close it as well as release it.
  ado.creationFailures = {{u"ADODB.Recordset", REGDB_E_CLASSNOTREG}};
  const RunRecord run = runConversion(ado);
  ASSERT_FALSE(run.result);
  EXPECT_EQ(run.result.error().message,
            "failed to create recordset object: " +
                failureText(AutomationFailure{.code = REGDB_E_CLASSNOTREG}));
  // The connection's Close directly follows its Open. There is no recordset event in between,
  // because no recordset came into being.
  EXPECT_EQ(
      tail(run.events, 3),
      (std::vector<std::string>{
          R"(call Connection.Open("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=C:\Shop\data.mdb;"))",
          "call Connection.Close()", "release Connection"}));
  EXPECT_TRUE(ado.allReleased());
}

TEST(AdoTeardown, RecordsetWithoutIDispatch) {
  FakeAdo ado(twoAccounts());
  // Here the object is created but does not offer IDispatch. It still has to be released, which is
  // the one difference in the events from a recordset that could not be created.
  ado.recordset.dispatchable(false);
  const RunRecord run = runConversion(ado);
  ASSERT_FALSE(run.result);
  EXPECT_EQ(run.result.error().message, "failed to create recordset object: " +
                                            failureText(AutomationFailure{.code = E_NOINTERFACE}));
  EXPECT_EQ(tail(run.events, 3),
            (std::vector<std::string>{"release Recordset", "call Connection.Close()",
                                      "release Connection"}));
  EXPECT_TRUE(ado.allReleased());
}

// An exception from Recordset.Open together with the ending it gives the message.
struct OpenFailure {
  const char* name;
  Member failure;
  std::string text;  // after the system's text for the code
};

// Test names show the case, not its bytes.
void PrintTo(const OpenFailure& c, std::ostream* out) {
  *out << c.name;
}

class AdoTeardownOpenFails : public ::testing::TestWithParam<OpenFailure> {};

TEST_P(AdoTeardownOpenFails, ReleasesTheRecordsetWithoutClosingIt) {
  FakeAdo ado(twoAccounts());
  ado.recordset.define("Open", GetParam().failure);
  const RunRecord run = runConversion(ado);
  ASSERT_FALSE(run.result);
  EXPECT_EQ(run.result.error().message,
            "failed to open Accounts table: " + hresultText(DISP_E_EXCEPTION) + GetParam().text);
  // No Recordset.Close stands between the failed Open and the release: a recordset that did not
  // open has nothing to close. The connection did open, so it gets its Close.
  EXPECT_EQ(tail(run.events, 4),
            (std::vector<std::string>{"call Recordset.Open(" + selectAccounts + ", Connection)",
                                      "release Recordset", "call Connection.Close()",
                                      "release Connection"}));
  EXPECT_TRUE(ado.allReleased());
}

// A description is added in brackets, a null one shows as <nil>, and an empty one adds nothing,
// not even the brackets.
INSTANTIATE_TEST_SUITE_P(
    All, AdoTeardownOpenFails,
    ::testing::Values(
        OpenFailure{"Description",
                    raise(u"The Microsoft Access database engine cannot find the input table."),
                    " (The Microsoft Access database engine cannot find the input table.)"},
        OpenFailure{"NullDescription", raise(std::nullopt), " (<nil>)"},
        OpenFailure{"EmptyDescription", raise(u""), ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AdoTeardown, OutputFileCannotBeCreated) {
  FakeAdo ado(twoAccounts());
  const RunRecord run = runConversion(ado, -2);
  ASSERT_FALSE(run.result);
  EXPECT_EQ(run.result.error().message,
            R"(failed to create CSV file: open C:\Shop\brimvale.csv: Access denied.)");
  // "release Field0" is the last step of indexing the single column. Finding it right before the
  // teardown shows that no record was asked for before the file existed.
  EXPECT_EQ(tail(run.events, closeAll.size() + 1).front(), "release Field0");
  EXPECT_EQ(tail(run.events, closeAll.size()), closeAll);
  EXPECT_TRUE(ado.allReleased());
}

// One ending of a run that has its output file. A null message marks the case that succeeds.
struct WriteFailure {
  const char* name;
  int failAt;  // write call 0 is the byte-order mark, 1 the buffer at the end
  const char* message;
};

// Test names show the case, not its bytes.
void PrintTo(const WriteFailure& c, std::ostream* out) {
  *out << c.name;
}

class AdoTeardownAfterTheFile : public ::testing::TestWithParam<WriteFailure> {};

TEST_P(AdoTeardownAfterTheFile, ClosesTheFileFirst) {
  FakeAdo ado(twoAccounts());
  const RunRecord run = runConversion(ado, GetParam().failAt);
  // Success and failure differ in the result alone; the events checked below are the same for
  // both.
  if (GetParam().message == nullptr) {
    ASSERT_TRUE(run.result) << run.result.error().message;
    EXPECT_EQ(run.result->records, 2u);
  } else {
    ASSERT_FALSE(run.result);
    EXPECT_EQ(run.result.error().message, GetParam().message);
  }
  EXPECT_EQ(tail(run.events, closeAll.size() + 1), closeFileThenAll());
  EXPECT_TRUE(ado.allReleased());
}

// With `failAt` 1 the byte-order mark passes as call 0. Two short records fit in the buffer, so
// call 1 is the write at the end of the data, and its error speaks of data instead of the header.
INSTANTIATE_TEST_SUITE_P(
    All, AdoTeardownAfterTheFile,
    ::testing::Values(
        WriteFailure{"EndOfData", -1, nullptr},
        WriteFailure{"MarkFails", 0, "failed to write CSV header: write out.csv: disk full"},
        WriteFailure{"BufferFails", 1, "failed to write CSV data: write out.csv: disk full"}),
    [](const auto& info) { return std::string(info.param.name); });

// Records long enough to fill the buffer: the write of a full buffer fails during a row, and
// the run neither advances nor asks for another record.
TEST(AdoTeardown, RowCannotBeWritten) {
  // Record k ends at byte 132 + 216 * (k + 1). The first k for which this exceeds the buffer size
  // is the rounded-down quotient below. A change to the CSV layout changes both numbers.
  const std::u16string longName(200, u'n');
  // 132 header bytes and 216 per record: the record that overflows the buffer, counted from 0.
  constexpr std::size_t overflowing = (CsvWriter::bufferSize - 132) / 216;
  // Ten records more than needed, so that the run cannot end by reaching the end of the table.
  FakeAdo ado({column(u"Username", std::vector<Member>(overflowing + 10, replyText(longName)))});
  // Call 0 is the byte-order mark, so call 1 is the first full buffer.
  const RunRecord run = runConversion(ado, 1);
  ASSERT_FALSE(run.result);
  EXPECT_EQ(run.result.error().message, "failed to write CSV data: write out.csv: disk full");
  // The fake still stands on the record whose row failed, so no MoveNext followed it.
  EXPECT_EQ(ado.row, overflowing);
  // The last field read runs straight into the teardown, with neither MoveNext nor EOF in between.
  const std::vector<std::string> ending = {"get Fields.Item(0)", "get Field0.Value()",
                                           "release Field0"};
  std::vector<std::string> expected = ending;
  for (const std::string& event : closeFileThenAll()) expected.push_back(event);
  EXPECT_EQ(tail(run.events, expected.size()), expected);
  EXPECT_TRUE(ado.allReleased());
}

TEST(AdoTeardown, CloseFailuresDoNotStopIt) {
  FakeAdo ado(twoAccounts());
  // The two closes fail differently: the recordset's raises an exception, while the connection's
  // name cannot even be resolved and is logged as "unknown". Both objects are released all the
  // same, and the run still counts as a success.
  ado.recordset.define("Close", raise(u"cannot close"));
  ado.connection.remove("Close");
  const RunRecord run = runConversion(ado);
  ASSERT_TRUE(run.result);
  EXPECT_EQ(tail(run.events, 6),
            (std::vector<std::string>{"close file", "release Fields", "call Recordset.Close()",
                                      "release Recordset", "unknown Connection.Close",
                                      "release Connection"}));
  EXPECT_TRUE(ado.allReleased());
}

// One failure of the record loop. A null `failure` means that the recordset lacks the member
// altogether.
struct LoopFailure {
  const char* name;
  const char* member;
  Member failure;
  std::string message;
};

// Test names show the case, not its bytes.
void PrintTo(const LoopFailure& c, std::ostream* out) {
  *out << c.name;
}

class AdoRecordLoop : public ::testing::TestWithParam<LoopFailure> {};

TEST_P(AdoRecordLoop, EndsWithAnErrorWhenTheRecordsetFails) {
  FakeAdo ado(twoAccounts());
  if (GetParam().failure) {
    ado.recordset.define(GetParam().member, GetParam().failure);
  } else {
    ado.recordset.remove(GetParam().member);
  }
  const RunRecord run = runConversion(ado);
  ASSERT_FALSE(run.result);
  EXPECT_EQ(run.result.error().message, GetParam().message);
  // "close file" comes first, so these failures strike after the output file was created, and the
  // file is closed before the table.
  EXPECT_EQ(tail(run.events, closeAll.size() + 1), closeFileThenAll());
  EXPECT_TRUE(ado.allReleased());
}

// An EOF reply of integer 0 is refused and not read as false; type 3 in the message is VT_I4.
// MoveNext fails both by raising and by having no such name, and the message names the member in
// each case.
INSTANTIATE_TEST_SUITE_P(
    All, AdoRecordLoop,
    ::testing::Values(
        LoopFailure{
            "EOFRaises", "EOF", raise(u"lost"),
            "failed to read Accounts table: EOF: " + hresultText(DISP_E_EXCEPTION) + " (lost)"},
        LoopFailure{"EOFNotBoolean", "EOF", replyInteger(0),
                    "failed to read Accounts table: EOF: reply of type 3 is not a boolean"},
        LoopFailure{"MoveNextRaises", "MoveNext", raise(std::nullopt),
                    "failed to read Accounts table: MoveNext: " + hresultText(DISP_E_EXCEPTION) +
                        " (<nil>)"},
        LoopFailure{"MoveNextUnknown", "MoveNext", nullptr,
                    "failed to read Accounts table: MoveNext: " + hresultText(DISP_E_UNKNOWNNAME)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AdoRecordLoop, EmptyTableReadsNoField) {
  // A column without cells makes a table without records. EOF is true at the first question, and
  // the run succeeds with a count of 0.
  FakeAdo ado({column(u"Username", {})});
  const RunRecord run = runConversion(ado);
  ASSERT_TRUE(run.result);
  EXPECT_EQ(run.result->records, 0u);
  for (const std::string& event : run.events) {
    EXPECT_EQ(event.find("Value"), std::string::npos) << event;
    EXPECT_EQ(event.find("MoveNext"), std::string::npos) << event;
  }
}

// Every BSTR the reader makes or is given (arguments, names, values, exception texts) is
// freed by the end of the run.
TEST(AdoRun, LeavesNoStringBehind) {
  // Has to be set up before the fakes, so that their strings are counted too.
  AllocationCount allocations;
  // A spy that was not registered would report 0 live allocations, and the test would pass without
  // checking anything.
  ASSERT_TRUE(allocations.active());
  {
    // The run takes in a readable value, a value that raises and a Close that raises, so that
    // strings from replies and from exceptions both have to be freed.
    FakeAdo ado({column(u"Username", {replyText(u"pat"), replyText(u"sam")}),
                 column(u"Comment", {raise(u"unreadable"), replyText(u"hi")})});
    ado.recordset.define("Close", raise(u"cannot close"));
    const RunRecord run = runConversion(ado);
    ASSERT_TRUE(run.result);
    EXPECT_TRUE(ado.allReleased());
  }
  // Read after the inner scope, when the fakes and the run's record are gone, but while the count
  // is still registered.
  EXPECT_EQ(allocations.live(), 0);
}

}  // namespace
