// Database files on Windows.
#include "brimvale/win32/database_file.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "brimvale/win32/error_text.h"
#include "brimvale/win32/long_path.h"
#include "brimvale/win32/owners.h"
#include "brimvale/win32/wide.h"

namespace brimvale::win32 {
namespace {

static_assert(databaseOpenFlags ==
              (FILE_ATTRIBUTE_NORMAL | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION));

constexpr std::string_view beyondTheEnd = "read beyond the end of the file";

class Win32DatabaseFile final : public DatabaseFile {
 public:
  Win32DatabaseFile(UniqueHandle handle, std::uint64_t size)
      : handle_(std::move(handle)), size_(size) {}

  std::uint64_t size() const override { return size_; }

  // Each piece is read at its own offset, so no file position is shared between reads.
  std::expected<void, std::string> read(std::uint64_t offset,
                                        std::span<std::uint8_t> bytes) override {
    constexpr std::size_t largestPiece = 1u << 30;  // ReadFile takes a DWORD
    std::size_t done = 0;
    while (done < bytes.size()) {
      const std::uint64_t at = offset + done;
      OVERLAPPED position{};
      position.Offset = static_cast<DWORD>(at);
      position.OffsetHigh = static_cast<DWORD>(at >> 32);
      const auto piece = static_cast<DWORD>(std::min(bytes.size() - done, largestPiece));
      DWORD got = 0;
      if (!ReadFile(handle_.get(), bytes.data() + done, piece, &got, &position)) {
        const DWORD code = GetLastError();
        if (code == ERROR_HANDLE_EOF) return std::unexpected(std::string(beyondTheEnd));
        return std::unexpected(fileErrorText(code));
      }
      // The file shrank since it was opened.
      if (got == 0) return std::unexpected(std::string(beyondTheEnd));
      done += got;
    }
    return {};
  }

 private:
  UniqueHandle handle_;
  std::uint64_t size_;
};

bool isFolder(const std::wstring& name) {
  const DWORD attributes = GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// What the name's attributes say it is, before it is opened: a folder or a device is refused
// without opening it.
std::expected<void, std::string> checkAttributes(DWORD attributes) {
  if (attributes == INVALID_FILE_ATTRIBUTES) return {};  // opening it tells why
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return std::unexpected(std::string("It is a folder, not a file."));
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0)
    return std::unexpected(std::string("It is a device, not a file."));
  return {};
}

std::unexpected<std::string> folderRefused() {
  return std::unexpected(std::string("It is a folder, not a file."));
}

// A device or a pipe would be read as a stream without end or block the run.
std::expected<void, std::string> checkDiskFile(HANDLE handle) {
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK:
      return {};
    case FILE_TYPE_CHAR:
      return std::unexpected(std::string("It is a device, not a file."));
    case FILE_TYPE_PIPE:
      return std::unexpected(std::string("It is a named pipe, not a file."));
    default:
      return std::unexpected(std::string("It is not a file on a disk."));
  }
}

}  // namespace

std::expected<std::unique_ptr<DatabaseFile>, std::string> openDatabaseFile(
    const std::string& path) {
  // A zero unit would end the name early and open another file.
  if (toWide(path).find(L'\0') != std::wstring::npos) {
    return std::unexpected(fileErrorText(ERROR_INVALID_NAME));
  }
  const std::wstring name = fileApiPath(path);
  if (auto attributes = checkAttributes(GetFileAttributesW(name.c_str())); !attributes) {
    return std::unexpected(attributes.error());
  }
  // Access keeps the database open for writing while it runs; reading it meanwhile is what a
  // user expects, as is renaming or deleting it. A name may still lead to a named pipe (a
  // stored link to \\server\pipe\...): its server may learn who connects, but never act as
  // the user.
  UniqueHandle handle(CreateFileW(name.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, databaseOpenFlags, nullptr));
  if (!handle.valid()) {
    const DWORD code = GetLastError();
    if (isFolder(name)) return folderRefused();
    return std::unexpected(fileErrorText(code));
  }
  if (auto disk = checkDiskFile(handle.get()); !disk) return std::unexpected(disk.error());
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle.get(), &information)) {
    return std::unexpected(fileErrorText(GetLastError()));
  }
  if (auto attributes = checkAttributes(information.dwFileAttributes); !attributes) {
    return std::unexpected(attributes.error());
  }
  const std::uint64_t size =
      (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  return std::make_unique<Win32DatabaseFile>(std::move(handle), size);
}

}  // namespace brimvale::win32
