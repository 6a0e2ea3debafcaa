// The conversion over this host's reader (libmdb) and files.
//
// libmdb can crash, loop or print its complaints to the standard streams on a damaged file, so
// the conversion runs in a child process with those streams silenced: the caller (the window
// or the command line) waits for it as before and learns what happened as one error.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "brimvale/brimvale.h"
#include "brimvale/mdb/mdb_account_table.h"
#include "brimvale/posix/contained_run.h"
#include "brimvale/posix/output_file.h"

namespace brimvale {
namespace {

void silenceStandardStreams() {
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return;
  ::dup2(null, STDOUT_FILENO);
  ::dup2(null, STDERR_FILENO);
  ::close(null);
}

// The output grows aside, where the waiting parent does not look: each write tells it that the
// child is still moving.
class ProgressReportingFile final : public OutputFile {
 public:
  explicit ProgressReportingFile(std::unique_ptr<OutputFile> file) : file_(std::move(file)) {}

  std::expected<std::size_t, std::string> write(std::string_view bytes) override {
    reportContainedProgress();
    return file_->write(bytes);
  }
  std::expected<void, std::string> commit() override { return file_->commit(); }

 private:
  std::unique_ptr<OutputFile> file_;
};

// The child outlives a parent that was killed only to be killed in turn; let that be by a
// signal that it can act on, so that it removes the file it was writing aside. Not where the
// process ignores SIGTERM: then the child would go on reading on its own.
void endWithTheParentBySigterm() {
  struct sigaction action {};
  if (::sigaction(SIGTERM, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) return;
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
}

}  // namespace

Result<Exported> exportAccounts(const std::string& databasePath, const OutputTarget& target) {
  const std::string outputPath = target.kind == OutputTarget::Kind::file ? target.path
                                 : target.kind == OutputTarget::Kind::standardOutput
                                     ? std::string("standard output")
                                     : outputPathFor(databasePath);
  const bool toStandardOutput = target.kind == OutputTarget::Kind::standardOutput;
  const auto records = runContained([&]() -> Result<std::size_t> {
    endWithTheParentBySigterm();
    // Standard output is taken before the streams are silenced.
    auto standard = toStandardOutput ? posix::standardOutput() : nullptr;
    silenceStandardStreams();
    ConversionPlatform platform{.openAccounts = openMdbAccounts,
                                .createFile = [&](const std::string& path)
                                    -> std::expected<std::unique_ptr<OutputFile>, std::string> {
                                  auto file = toStandardOutput ? std::move(standard)
                                                               : posix::createOutputFile(path);
                                  if (!file) return file;
                                  return std::make_unique<ProgressReportingFile>(std::move(*file));
                                },
                                .outputPath = [&](std::string_view) { return outputPath; }};
    const auto exported = convertAccounts(databasePath, platform);
    if (!exported) return std::unexpected(exported.error());
    return exported->records;
  });
  if (!records) return std::unexpected(records.error());
  return Exported{.records = *records, .outputPath = outputPath};
}

}  // namespace brimvale
