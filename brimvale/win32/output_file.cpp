// The output file on Windows.
#include <windows.h>

#include <algorithm>
#include <utility>

#include "brimvale/win32/error_text.h"
#include "brimvale/win32/output_file.h"
#include "brimvale/win32/owners.h"
#include "brimvale/win32/wide.h"

namespace brimvale::win32 {
namespace {

class Win32File final : public OutputFile {
 public:
  Win32File(UniqueHandle handle, std::string path)
      : handle_(std::move(handle)), path_(std::move(path)) {}

  // WriteFile takes at most a DWORD per call; a call that takes nothing ends in a short write.
  std::expected<std::size_t, std::string> write(std::string_view bytes) override {
    constexpr std::size_t largestPiece = 1u << 30;
    std::size_t done = 0;
    while (done < bytes.size()) {
      const auto piece = static_cast<DWORD>(std::min(bytes.size() - done, largestPiece));
      DWORD written = 0;
      if (!WriteFile(handle_.get(), bytes.data() + done, piece, &written, nullptr)) {
        return std::unexpected("write " + path_ + ": " + fileErrorText(GetLastError()));
      }
      if (written == 0) break;
      done += written;
    }
    return done;
  }

 private:
  UniqueHandle handle_;
  std::string path_;
};

bool isDirectory(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::unexpected<std::string> openFailure(const std::string& path, DWORD code) {
  return std::unexpected("open " + path + ": " + fileErrorText(code));
}

}  // namespace

std::expected<std::unique_ptr<OutputFile>, std::string> standardOutput() {
  // A handle of its own, so that closing the output leaves the process's stream open.
  HANDLE duplicate = nullptr;
  const HANDLE process = GetCurrentProcess();
  if (!DuplicateHandle(process, GetStdHandle(STD_OUTPUT_HANDLE), process, &duplicate, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    return openFailure("standard output", GetLastError());
  }
  return std::make_unique<Win32File>(UniqueHandle(duplicate), "standard output");
}

std::expected<std::unique_ptr<OutputFile>, std::string> createOutputFile(const std::string& path) {
  const std::wstring wide = toWide(path);
  // A zero unit would end the name early and open another file.
  if (wide.find(L'\0') != std::wstring::npos) return openFailure(path, ERROR_INVALID_NAME);

  // Opened rather than created always, then cut, so that an existing hidden file is reused
  // like any other; others may keep reading and writing it meanwhile.
  UniqueHandle handle(CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.valid()) {
    const DWORD code = GetLastError();
    if (isDirectory(wide)) return std::unexpected("open " + path + ": is a directory");
    return openFailure(path, code);
  }
  // Only a disk file has a length to cut; a device such as NUL takes the output as it is.
  if (GetFileType(handle.get()) == FILE_TYPE_DISK && !SetEndOfFile(handle.get())) {
    return openFailure(path, GetLastError());
  }
  return std::make_unique<Win32File>(std::move(handle), path);
}

}  // namespace brimvale::win32
