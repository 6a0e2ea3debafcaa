// Whole runs on Windows: the ADO reader over fake objects into a real file, and the real
// BrimvaleToCSV (and the command line) against wine's own COM, which has no Access provider.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// All of COM and OLE Automation comes with it.
#include <windows.h>

#include "brimvale/ado/account_table.h"
#include "brimvale/ado/connection.h"
#include "brimvale/host/export_accounts.h"
#include "brimvale/win32/error_text.h"
#include "brimvale/win32/output_file.h"
#include "tests/ado/fake_ado.h"
#include "tests/support/export_files.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/wine_detection.h"

using namespace brimvale;
using namespace fake_com;
using namespace testing_support;

namespace {

// Whole conversions are run in two ways. With fakes, convertAccounts gets a platform whose
// openAccounts reads an ADO table over FakeAdo and whose createFile is the Windows one, so cells
// pass from a fake recordset into a real brimvale.csv, and allReleased then checks the COM
// references. Under wine, exportAccounts and, where ACCESS2CSV_CLI_PATH is defined, the command
// line meet wine's own ADO; elsewhere those tests are skipped. For the command line, runCli starts
// the program with its output on pipes, drain reads them to the end, and Finished carries the
// result back.
const std::string cannotOpen =
    "failed to open database file.\n\nPlease install Microsoft Access Database "
    "Engine:\nhttps://www.microsoft.com/en-us/download/details.aspx?id=54920";

// One Member answers for one row, so the columns of a table are given equally many cells.
Column column(std::u16string_view name, std::vector<Member> cells) {
  return Column{named(name), std::move(cells)};
}

TEST(WindowsRun, WritesTheWorkedExampleBesideTheDatabase) {
  // The two rows pick out the fallbacks. In the first, Points is null and CollectPoints gives 120;
  // in the second, Points is 0, which counts as a value, so the 7 in CollectPoints is not used.
  // Phone is null in the first row, so Mobile fills PHONE. Currency values count ten-thousandths:
  // 155000 becomes 15.5.
  FakeAdo ado({
      column(u"Username", {replyText(u"user042"), replyText(u" guest")}),
      column(u"LeftCash", {currencyValue(155000), currencyValue(0)}),
      column(u"AccountGroup", {replyText(u"Member"), nullValue()}),
      column(u"FirstName", {replyText(u"Pat"), replyText(u"")}),
      column(u"LastName", {replyText(u"Doe"), nullValue()}),
      column(u"Expires", {nullValue(), nullValue()}),
      column(u"Points", {nullValue(), replyInteger(0)}),
      column(u"CollectPoints", {replyInteger(120), replyInteger(7)}),
      column(u"Phone", {nullValue(), nullValue()}),
      column(u"Mobile", {replyText(u"(555) 0100"), nullValue()}),
      column(u"Comment", {replyText(u"says \"hi\""), replyText(u"line1\r\nline2")}),
      column(u"Gender", {replyText(u"M"), nullValue()}),
      column(u"Address", {replyText(u"12 Main St"), nullValue()}),
      column(u"City", {replyText(u"Springfield"), nullValue()}),
  });
  ScratchDir dir;
  ConversionPlatform platform;
  platform.openAccounts = [&](const std::string& path) {
    return openAdoAccountTable(path, ado.factory());
  };
  platform.createFile = win32::createOutputFile;
  // No shop.mdb exists on disk. The fake connection opens nothing, and the path serves to place
  // brimvale.csv in the scratch folder.
  const auto result = convertAccounts(dir.text("shop.mdb"), platform);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(result->records, 2u);
  EXPECT_EQ(result->outputPath, dir.text("brimvale.csv"));
  // Fields are quoted where they hold a quote, a comma, a line break or a leading space, and inner
  // quotes are doubled. Address and City join with a comma into one quoted field. Output columns
  // for which the table has nothing, such as BONUS and EMAIL, stay empty, but their commas remain.
  EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"),
            "\xEF\xBB\xBF"
            "ACCOUNT,BALANCE,BONUS,GROUP,FIRST NAME,LAST NAME,EXPIRE DATE,POINTS,PHONE,COMMENTS,"
            "BIRTHDAY,EMAIL,ID NUMBER,SEX,ADDRESS,CENTER NAME\n"
            "user042,15.5,,Member,Pat,Doe,,120,(555) 0100,\"says \"\"hi\"\"\",,,,M,"
            "\"12 Main St,Springfield\",\n"
            "\" guest\",0,,,,,,0,,\"line1\r\nline2\",,,,,,\n");
  EXPECT_TRUE(ado.allReleased());
}

// The recordset fails after six records of 1.5 KB, several buffers of which reached the disk.
TEST(WindowsRun, ARecordsetFailingAmidTheRecordsLeavesTheEarlierExportAndNothingElse) {
  const std::u16string name(1500, u'n');
  FakeAdo ado({column(u"Username", std::vector<Member>(10, replyText(name)))});
  // This MoveNext moves the row itself. Starting at row 0, five calls bring it to 5 and the sixth
  // raises, so rows 0 to 5 have been read and rows 6 to 9 are never reached.
  ado.recordset.define(
      "MoveNext",
      [&](const std::vector<VARIANT>& arguments, VARIANT* reply, EXCEPINFO* exception) -> HRESULT {
        if (ado.row == 5) return raise(u"lost")(arguments, reply, exception);
        ++ado.row;
        return S_OK;
      });
  ScratchDir dir;
  writeBytes(dir.path() / "brimvale.csv", earlierExport);
  ConversionPlatform platform;
  platform.openAccounts = [&](const std::string& path) {
    return openAdoAccountTable(path, ado.factory());
  };
  platform.createFile = win32::createOutputFile;
  const auto result = convertAccounts(dir.text("shop.mdb"), platform);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "failed to read Accounts table: MoveNext: " +
                                        hresultText(DISP_E_EXCEPTION) + " (lost)");
  EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"), earlierExport);
  // A partly written file under another name would show up in this listing.
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"brimvale.csv"});
  EXPECT_TRUE(ado.allReleased());
}

// Under wine, ADO's objects exist but none of their names resolve, so both providers fail. (ADO
// alone: by default our own reader would read the file then.)
TEST(WindowsRun, WithoutAProviderNothingIsWritten) {
  if (!runningUnderWine()) GTEST_SKIP() << "expects wine's ADO, which has no Access provider";
  ScratchDir dir;
  std::filesystem::copy_file(std::filesystem::path(TEST_DATA_DIR) / "accounts.mdb",
                             dir.path() / "accounts.mdb");
  const auto result = exportAccounts(dir.text("accounts.mdb"), {}, Reader::ado);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, cannotOpen);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "brimvale.csv"));

  // The same folder serves for a second run, now with an export in place: the first run showed
  // that none is created, this one that an existing one is kept.
  writeBytes(dir.path() / "brimvale.csv", "earlier export");
  EXPECT_FALSE(exportAccounts(dir.text("accounts.mdb"), {}, Reader::ado));
  EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"), "earlier export");
}

#ifdef ACCESS2CSV_CLI_PATH

// Owns one handle and closes it once.
struct Handle {
  // Both null and INVALID_HANDLE_VALUE mean that there is nothing to close, since Windows
  // functions use one or the other for failure. Whoever closes the handle early must set this to
  // null, as runCli does with std::exchange, or the destructor would close it a second time.
  HANDLE value = nullptr;
  Handle() = default;
  // A copy would be a second owner and close the same handle again.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (value != nullptr && value != INVALID_HANDLE_VALUE) CloseHandle(value);
  }
};

struct Finished {
  DWORD exitCode = 0;
  std::string errorOutput;  // CR LF read as LF
  std::string output;
};

// Reads until the pipe ends, which happens when the last write handle to it is closed; ReadFile
// then fails. Line ends are converted only after everything has been gathered, so a CR LF split
// between two 4096-byte reads is still found. A CR without an LF stays: "a\r\nb\rc" becomes
// "a\nb\rc".
std::string drain(HANDLE pipe) {
  std::string bytes;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) && read > 0)
    bytes.append(buffer, read);
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text += bytes[i];
  }
  return text;
}

// The command line with ADO alone.
Finished runCli(const std::wstring& argument) {
  const std::filesystem::path program(ACCESS2CSV_CLI_PATH);
  std::wstring commandLine = L"\"" + program.wstring() + L"\" --reader=ado \"" + argument + L"\"";
  // The TRUE makes both ends of each pipe inheritable, which the child needs to write to them.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  Handle outRead, outWrite, errRead, errWrite;
  EXPECT_TRUE(CreatePipe(&outRead.value, &outWrite.value, &inherit, 0));
  EXPECT_TRUE(CreatePipe(&errRead.value, &errWrite.value, &inherit, 0));
  // The read ends are taken out of inheritance again, so the child gets only the ends that it
  // writes to.
  SetHandleInformation(outRead.value, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead.value, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // Without this flag the three handles below would be ignored.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = outWrite.value;
  startup.hStdError = errWrite.value;
  PROCESS_INFORMATION process{};
  // A value that the test does not expect, so a program that never started cannot pass for one
  // that ended with 0 or 1.
  Finished finished{.exitCode = 999};
  // CreateProcessW may write into the command line, hence the pointer to the string's own buffer.
  // Handle inheritance must be on for the pipes to reach the child.
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    ADD_FAILURE() << "cannot start " << program << ": error " << GetLastError();
    return finished;
  }
  Handle processHandle, threadHandle;
  processHandle.value = process.hProcess;
  threadHandle.value = process.hThread;
  // Our copies of the write ends go, so that the reads end with the program.
  CloseHandle(std::exchange(outWrite.value, nullptr));
  CloseHandle(std::exchange(errWrite.value, nullptr));
  finished.output = drain(outRead.value);
  finished.errorOutput = drain(errRead.value);
  // The pipes can end shortly before the process does. Without this wait, GetExitCodeProcess could
  // give STILL_ACTIVE instead of the final code.
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
  GetExitCodeProcess(process.hProcess, &finished.exitCode);
  return finished;
}

// With or without an earlier export beside the database: nothing is written, nothing is lost.
TEST(WindowsCommandLine, WithoutAProviderEndsWithTheInstallMessage) {
  if (!runningUnderWine()) GTEST_SKIP() << "expects wine's ADO, which has no Access provider";
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "an earlier export" : "no earlier export");
    // A new folder for each pass, so the export of one cannot reach the other.
    ScratchDir dir;
    std::filesystem::copy_file(std::filesystem::path(TEST_DATA_DIR) / "accounts.mdb",
                               dir.path() / "accounts.mdb");
    if (earlier) writeBytes(dir.path() / "brimvale.csv", earlierExport);
    const Finished finished = runCli((dir.path() / "accounts.mdb").wstring());
    EXPECT_EQ(finished.exitCode, 1u);
    // One line: the program's name, the database and the message with its lines joined.
    const std::string start = "access2csv-cli: " + dir.text("accounts.mdb") + ": ";
    // The blank line after "file." and the line break after "Engine:" each become a single space,
    // so the message fits on one line of the error output.
    EXPECT_EQ(finished.errorOutput, start +
                                        "failed to open database file. Please install Microsoft "
                                        "Access Database Engine: " +
                                        std::string(engineDownloadPage) + "\n");
    EXPECT_EQ(finished.output, "");
    if (earlier) {
      EXPECT_EQ(readBytes(dir.path() / "brimvale.csv"), earlierExport);
      EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"accounts.mdb", "brimvale.csv"}));
    } else {
      EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"accounts.mdb"});
    }
  }
}

#endif

}  // namespace
