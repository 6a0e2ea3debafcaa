/*
 * Moves an object out of a reply VARIANT, and turns an exception's description into text.
 */
#include "brimvale/ado/com_owners.h"

#include "brimvale/core/utf16.h"

namespace brimvale {

ComRef<IDispatch> VariantReply::takeDispatch() noexcept {
  if (V_VT(&value_) != VT_DISPATCH) return {};
  ComRef<IDispatch> object(V_DISPATCH(&value_));
  // Marked empty so that the destructor's VariantClear doesn't release the reference that has just
  // moved out.
  V_VT(&value_) = VT_EMPTY;
  return object;
}

std::optional<std::string> ExcepInfo::description() {
  if (info_.pfnDeferredFillIn != nullptr) {
    const auto fillIn = std::exchange(info_.pfnDeferredFillIn, nullptr);
    fillIn(&info_);
  }
  if (info_.bstrDescription == nullptr) return std::nullopt;
  return utf16ToUtf8(bstrView(info_.bstrDescription));
}

}  // namespace brimvale
