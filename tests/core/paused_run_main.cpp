// paused_run OUTPUT RECORDS PAUSE_AT LETTER: a whole run into the host's real output file at
// OUTPUT, over a table of RECORDS records whose user name is LETTER 1500 times. Before record
// PAUSE_AT it says "paused" on standard output and waits for a byte (or the end) on standard
// input, so that a test can look at the files, or interrupt it, at a known point of the run.
// Ends with "exported N" and status 0, or "failed: <message>" and status 1.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "brimvale/core/conversion.h"
#include "tests/support/host_file.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif

using namespace brimvale;

namespace {

class PausingTable final : public AccountTable {
 public:
  PausingTable(std::size_t records, std::size_t pauseAt, char letter)
      : records_(records), pauseAt_(pauseAt), text_(1500, letter) {}

  std::optional<std::size_t> fieldPosition(std::string_view name) const override {
    if (name == "Username") return 0;
    return std::nullopt;
  }
  std::vector<std::string> fieldNames() const override { return {"Username"}; }
  void fieldText(std::size_t, std::string& text) override { text = text_; }
  Result<bool> isEOF() override {
    if (current_ == pauseAt_ && !paused_) {
      paused_ = true;
      std::fputs("paused\n", stdout);
      std::fflush(stdout);
      std::fgetc(stdin);
    }
    return current_ >= records_;
  }
  Result<void> moveNext() override {
    ++current_;
    return {};
  }

 private:
  std::size_t records_;
  std::size_t pauseAt_;
  std::string text_;
  std::size_t current_ = 0;
  bool paused_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: paused_run OUTPUT RECORDS PAUSE_AT LETTER\n", stderr);
    return 2;
  }
#ifndef _WIN32
  // A signal whose default action dumps core leaves no core file among the files looked at.
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
#endif
  const std::string output = argv[1];
  const std::size_t records = std::strtoul(argv[2], nullptr, 10);
  const std::size_t pauseAt = std::strtoul(argv[3], nullptr, 10);
  const char letter = argv[4][0];
  ConversionPlatform platform;
  platform.openAccounts = [&](const std::string&) -> Result<std::unique_ptr<AccountTable>> {
    return std::make_unique<PausingTable>(records, pauseAt, letter);
  };
  platform.createFile = testing_support::createHostFile;
  platform.outputPath = [&](std::string_view) { return output; };
  const auto result = convertAccounts("paused.mdb", platform);
  const std::string said =
      result ? "exported " + std::to_string(result->records) : "failed: " + result.error().message;
  std::fputs((said + "\n").c_str(), stdout);
  return result ? 0 : 1;
}
