// The output file on Windows.
#include "brimvale/win32/output_file.h"

#include <windows.h>

#include <optional>
#include <utility>

#include "brimvale/win32/error_text.h"
#include "brimvale/win32/handle_writes.h"
#include "brimvale/win32/long_path.h"
#include "brimvale/win32/owners.h"
#include "brimvale/win32/replacing_file.h"
#include "brimvale/win32/wide.h"

namespace brimvale::win32 {
namespace {

class StraightFile final : public OutputFile {
 public:
  StraightFile(UniqueHandle handle, std::string path)
      : handle_(std::move(handle)), path_(std::move(path)) {}

  std::expected<std::size_t, std::string> write(std::string_view bytes) override {
    return writeAll(handle_.get(), bytes, path_);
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

// Opened for reading and writing, shared with other readers and writers, created if missing:
// the open that every output file must pass, whether it is then written in place or not.
UniqueHandle openShared(const std::wstring& path, DWORD disposition) {
  return UniqueHandle(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

std::unexpected<std::string> refusal(const std::string& path, const std::wstring& wide,
                                     DWORD code) {
  if (isDirectory(wide)) return std::unexpected("open " + path + ": is a directory");
  return openFailure(path, code);
}

// Opened rather than created always, then cut, so that an existing hidden file is reused like
// any other.
std::expected<std::unique_ptr<OutputFile>, std::string> openInPlace(const std::string& path,
                                                                    const std::wstring& wide) {
  UniqueHandle handle = openShared(wide, OPEN_ALWAYS);
  if (!handle.valid()) return refusal(path, wide, GetLastError());
  if (GetFileType(handle.get()) == FILE_TYPE_DISK && !SetEndOfFile(handle.get())) {
    return openFailure(path, GetLastError());
  }
  return std::make_unique<StraightFile>(std::move(handle), path);
}

std::expected<std::unique_ptr<OutputFile>, std::string> replaceAt(const std::string& path,
                                                                  const std::wstring& wide,
                                                                  DWORD attributes) {
  // A path that ends in a folder names no file to write aside of; the open says what it is.
  if (folderPrefixOf(wide).size() == wide.size()) return openInPlace(path, wide);
  return createReplacingFile(path, wide, attributes);
}

std::string notAFile(DWORD type) {
  return type == FILE_TYPE_PIPE ? "is a named pipe, not a file" : "is a device, not a file";
}

// A device or a named pipe, opened for writing only; nothing when the path names a disk file or
// nothing that opens so (the open that every output file must pass then says why). A pipe's
// server may learn who connects, but never act as the user.
std::expected<std::optional<UniqueHandle>, std::string> openNonFile(const std::string& path,
                                                                    const std::wstring& wide) {
  const auto open = [&] {
    return UniqueHandle(CreateFileW(
        wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
  };
  UniqueHandle handle = open();
  if (!handle.valid() && GetLastError() == ERROR_PIPE_BUSY) {
    if (!WaitNamedPipeW(wide.c_str(), namedPipeWaitMilliseconds)) {
      return std::unexpected("open " + path +
                             ": no instance of the named pipe became free within " +
                             std::to_string(namedPipeWaitMilliseconds / 1000) + " seconds");
    }
    handle = open();
  }
  if (!handle.valid() || GetFileType(handle.get()) == FILE_TYPE_DISK) return std::nullopt;
  return std::optional<UniqueHandle>(std::move(handle));
}

std::expected<std::unique_ptr<OutputFile>, std::string> create(const std::string& path,
                                                               bool nonFilesWrittenTo) {
  // A zero unit would end the name early and open another file.
  if (toWide(path).find(L'\0') != std::wstring::npos) return openFailure(path, ERROR_INVALID_NAME);
  // The name of every call on the target, the rename onto it included.
  const std::wstring wide = fileApiPath(path);
  if (nonFilesWrittenTo) {
    auto device = openNonFile(path, wide);
    if (!device) return std::unexpected(device.error());
    if (*device) return std::make_unique<StraightFile>(std::move(**device), path);
  }

  // An existing file is opened as for a write in place, but not cut: the same rights, the same
  // sharing with other programs, the same texts when refused.
  UniqueHandle existing = openShared(wide, OPEN_EXISTING);
  if (!existing.valid()) {
    const DWORD code = GetLastError();
    if (code != ERROR_FILE_NOT_FOUND) return refusal(path, wide, code);
    return replaceAt(path, wide, FILE_ATTRIBUTE_NORMAL);
  }
  // A device such as NUL holds no earlier export to keep; only one that the user named takes the
  // output.
  if (const DWORD type = GetFileType(existing.get()); type != FILE_TYPE_DISK) {
    if (!nonFilesWrittenTo) return std::unexpected("open " + path + ": " + notAFile(type));
    return std::make_unique<StraightFile>(std::move(existing), path);
  }
  BY_HANDLE_FILE_INFORMATION information{};
  const bool hidden = GetFileInformationByHandle(existing.get(), &information) &&
                      (information.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
  existing.reset();
  return replaceAt(path, wide, hidden ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL);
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
  return std::make_unique<StraightFile>(UniqueHandle(duplicate), "standard output");
}

std::expected<std::unique_ptr<OutputFile>, std::string> createOutputFile(const std::string& path) {
  return create(path, false);
}

std::expected<std::unique_ptr<OutputFile>, std::string> createNamedOutputFile(
    const std::string& path) {
  return create(path, true);
}

}  // namespace brimvale::win32
