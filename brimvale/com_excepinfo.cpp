/*
 * Reads an EXCEPINFO's description as UTF-8, running its deferred fill-in first.
 */
#include "com_excepinfo.h"

#include "com_bstr.h"
#include "utf16.h"

namespace brimvale {

std::optional<std::string> ExcepInfo::description() {
  if (info_.pfnDeferredFillIn != nullptr) {
    // Cleared before the call, so a repeated description() never runs the fill-in twice.
    const auto fillIn = std::exchange(info_.pfnDeferredFillIn, nullptr);
    fillIn(&info_);
  }
  if (info_.bstrDescription == nullptr) return std::nullopt;
  return utf16ToUtf8(bstrView(info_.bstrDescription));
}

}  // namespace brimvale
