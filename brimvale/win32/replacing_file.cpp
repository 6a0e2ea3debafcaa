/*
 * Writes output to a new file in the target's folder and renames it over the target on commit.
 * createReplacingFile builds the object and has it open the aside file; writes go to that handle,
 * and commit flushes, closes and moves the file. A console-event removal is armed before the file
 * exists and stays armed until the move succeeds. Without a successful commit, the destructor
 * deletes the aside file.
 */
#include "brimvale/win32/replacing_file.h"

#include <atomic>
#include <cstdint>
#include <utility>

#include "brimvale/win32/error_text.h"
#include "brimvale/win32/handle_writes.h"
#include "brimvale/win32/long_path.h"
#include "brimvale/win32/owners.h"
#include "brimvale/win32/removal_on_console_event.h"
#include "brimvale/win32/wide.h"

namespace brimvale::win32 {
namespace {

// Well spread rather than secret: exclusive creation keeps the names apart.
std::uint64_t uniqueBits() {
  static std::atomic<std::uint64_t> count{0};
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  // The process id in the upper half separates processes; the counter separates calls that read
  // the same clock value.
  std::uint64_t bits = static_cast<std::uint64_t>(now.QuadPart) ^
                       (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32) ^
                       (count++ * 0x9E3779B97F4A7C15u);
  // Each step from here is reversible in 64 bits, so different inputs never mix to the same
  // result.
  bits ^= bits >> 30;
  bits *= 0xBF58476D1CE4E5B9u;
  bits ^= bits >> 27;
  bits *= 0x94D049BB133111EBu;
  return bits ^ (bits >> 31);
}

class ReplacingFile final : public OutputFile {
 public:
  ReplacingFile(std::wstring target, std::string shownPath)
      : target_(std::move(target)), shownPath_(std::move(shownPath)) {}
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  // Deleted before the removal on a console event is disarmed: no moment without either.
  ~ReplacingFile() override {
    // The aside name is set only once the file was created, so a failed create deletes nothing
    // here.
    if (aside_.empty() || committed_) return;
    file_.reset();
    DeleteFileW(aside_.c_str());
  }

  std::expected<void, std::string> create(DWORD attributes) {
    const std::wstring folder = folderPrefixOf(target_);
    const std::string name = fromWide(std::wstring_view(target_).substr(folder.size()));
    for (int attempt = 0; attempt < 100; ++attempt) {
      // Longer than the target's name: it may reach the limit where the target does not.
      std::wstring aside = fileApiPath(folder + toWide(asideFileName(name, uniqueBits())));
      // Armed before the file exists, so that an event never finds it unknown.
      removal_.arm(aside);
      // Shared for deleting, so that the console handler can delete it while it is open.
      UniqueHandle file(CreateFileW(aside.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                    attributes, nullptr));
      if (!file.valid()) {
        // Read before disarming, whose own calls could overwrite the thread's last error.
        const DWORD code = GetLastError();
        removal_.disarm();
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) continue;
        return fail("open", code);
      }
      file_ = std::move(file);
      aside_ = std::move(aside);
      return {};
    }
    return fail("open", ERROR_FILE_EXISTS);
  }

  std::expected<std::size_t, std::string> write(std::string_view bytes) override {
    return writeAll(file_.get(), bytes, shownPath_);
  }

  std::expected<void, std::string> commit() override {
    if (!FlushFileBuffers(file_.get())) return fail("write", GetLastError());
    // The handle is gone from here on, so a commit whose move fails cannot be repeated: the next
    // one fails at the flush.
    file_.reset();
    DWORD code = ERROR_SUCCESS;
    const bool moved = removal_.finishWith([&] {
      if (MoveFileExW(aside_.c_str(), target_.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
      }
      // Saved inside the step, before finishWith releases its lock and may change the last error.
      code = GetLastError();
      return false;
    });
    // The removal is still armed and committed_ still false, so the destructor cleans up.
    if (!moved) return fail("write", code);
    committed_ = true;
    return {};
  }

 private:
  std::unexpected<std::string> fail(const char* what, DWORD code) const {
    return std::unexpected(std::string(what) + " " + shownPath_ + ": " + fileErrorText(code));
  }

  std::wstring target_;
  std::string shownPath_;
  RemovalOnConsoleEvent removal_;
  UniqueHandle file_;
  std::wstring aside_;
  bool committed_ = false;
};

}  // namespace

std::wstring folderPrefixOf(const std::wstring& path) {
  const auto separator = path.find_last_of(L"\\/");
  if (separator != std::wstring::npos) return path.substr(0, separator + 1);
  if (path.size() >= 2 && path[1] == L':') return path.substr(0, 2);
  return std::wstring();
}

std::expected<std::unique_ptr<OutputFile>, std::string> createReplacingFile(
    const std::string& shownPath, const std::wstring& target, DWORD attributes) {
  auto file = std::make_unique<ReplacingFile>(target, shownPath);
  if (auto created = file->create(attributes); !created) return std::unexpected(created.error());
  return file;
}

}  // namespace brimvale::win32
