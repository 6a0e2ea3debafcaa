#include "brimvale/win32/handle_writes.h"

#include <algorithm>

#include "brimvale/win32/error_text.h"

namespace brimvale::win32 {

// WriteFile takes at most a DWORD per call; a call that takes nothing ends in a short write.
std::expected<std::size_t, std::string> writeAll(HANDLE file, std::string_view bytes,
                                                 const std::string& shownPath) {
  constexpr std::size_t largestPiece = 1u << 30;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto piece = static_cast<DWORD>(std::min(bytes.size() - done, largestPiece));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, piece, &written, nullptr)) {
      return std::unexpected("write " + shownPath + ": " + fileErrorText(GetLastError()));
    }
    if (written == 0) break;
    done += written;
  }
  return done;
}

}  // namespace brimvale::win32
