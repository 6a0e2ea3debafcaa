#include "brimvale/posix/replacing_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "brimvale/posix/descriptor_writes.h"
#include "brimvale/posix/removal_on_signal.h"
#include "brimvale/posix/unique_fd.h"

namespace brimvale::posix {
namespace {

std::uint64_t uniqueBits() {
  std::uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) == sizeof bits) return bits;
  // Without the kernel's randomness the names are merely less spread: exclusive creation keeps
  // them apart all the same.
  static std::atomic<std::uint64_t> count{0};
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return (static_cast<std::uint64_t>(now.tv_sec) << 32) ^ static_cast<std::uint64_t>(now.tv_nsec) ^
         (static_cast<std::uint64_t>(::getpid()) << 20) ^ count++;
}

int openDirectory(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that may be written but not read still takes files by name; only its own fsync
  // is lost.
  if (fd < 0 && errno == EACCES) return ::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  return fd;
}

class ReplacingFile final : public OutputFile {
 public:
  ReplacingFile(int directory, std::string name, std::string shownPath)
      : directory_(directory), name_(std::move(name)), shownPath_(std::move(shownPath)) {}
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  // Removed before the removal on a signal is disarmed: no moment without either.
  ~ReplacingFile() override {
    if (aside_.empty() || committed_) return;
    file_.reset();
    ::unlinkat(directory_.get(), aside_.c_str(), 0);
  }

  std::expected<void, std::string> create(const std::optional<ReplacedFile>& replaced) {
    const mode_t mode = replaced ? (replaced->mode & 0777) : 0666;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string aside = asideFileName(name_, uniqueBits());
      // Armed before the file exists, so that a signal never finds it unknown. Only a name
      // too long or too many runs at once leave it unarmed, and the run goes on without.
      removal_.arm(directory_.get(), aside);
      const int fd = ::openat(directory_.get(), aside.c_str(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
      if (fd < 0) {
        const int error = errno;
        removal_.disarm();
        if (error == EEXIST) continue;
        return fail("open", error);
      }
      file_.emplace(fd);
      aside_ = std::move(aside);
      if (replaced) {
        // Only root may give a file away, and only a member may pass it to a group; anyone
        // else's export becomes theirs, as a new file would.
        [[maybe_unused]] const int given = ::fchown(fd, replaced->owner, replaced->group);
        // Exactly the old bits, which the umask may have narrowed at creation.
        ::fchmod(fd, mode);
      }
      return {};
    }
    return fail("open", EEXIST);
  }

  std::expected<std::size_t, std::string> write(std::string_view bytes) override {
    return writeAll(file_->get(), bytes, shownPath_);
  }

  std::expected<void, std::string> commit() override {
    if (!file_) return fail("write", EBADF);
    if (::fsync(file_->get()) != 0) return fail("write", errno);
    file_.reset();
    if (::renameat(directory_.get(), aside_.c_str(), directory_.get(), name_.c_str()) != 0) {
      return fail("write", errno);
    }
    committed_ = true;
    removal_.disarm();
    // Only for the rename to outlast a power cut: the export is in place and complete already,
    // so a failure here is not the run's.
    ::fsync(directory_.get());
    return {};
  }

 private:
  std::unexpected<std::string> fail(const char* what, int error) const {
    return std::unexpected(std::string(what) + " " + shownPath_ + ": " + systemText(error));
  }

  UniqueFd directory_;
  std::string name_;
  std::string shownPath_;
  RemovalOnSignal removal_;
  std::optional<UniqueFd> file_;
  std::string aside_;
  bool committed_ = false;
};

}  // namespace

std::expected<std::unique_ptr<OutputFile>, std::string> createReplacingFile(
    const std::string& shownPath, const std::string& directory, const std::string& name,
    const std::optional<ReplacedFile>& replaced) {
  const int folder = openDirectory(directory);
  if (folder < 0) return std::unexpected("open " + shownPath + ": " + systemText(errno));
  auto file = std::make_unique<ReplacingFile>(folder, name, shownPath);
  if (auto created = file->create(replaced); !created) return std::unexpected(created.error());
  return file;
}

}  // namespace brimvale::posix
