/*
 * Performs one late-bound call in three steps: the member name becomes a DISPID, the arguments
 * become VARIANTs, and Invoke runs with both. A failure in the first step carries just its code,
 * while one from Invoke also carries the exception's description. failureText relies on that
 * difference to decide what follows the system's text.
 */
#include "brimvale/ado/automation_call.h"

#include <vector>

#include "brimvale/ado/com_owners.h"

namespace brimvale {

std::string failureText(const AutomationFailure& failure, const MessageSource& source) {
  std::string text = hresultText(failure.code, source);
  if (!failure.fromInvoke) return text;
  if (!failure.description) return text + " (<nil>)";
  if (failure.description->empty()) return text;
  return text + " (" + *failure.description + ")";
}

std::expected<VariantReply, AutomationFailure> automationCall(
    IDispatch& object, std::u16string_view member, CallKind kind,
    std::initializer_list<Argument> arguments) {
  const LCID locale = GetUserDefaultLCID();
  // A copy of its own, because GetIDsOfNames wants a terminated, non-const string and a view
  // promises neither.
  std::wstring name(member.begin(), member.end());
  LPOLESTR names[] = {name.data()};
  DISPID id = DISPID_UNKNOWN;
  if (const HRESULT found = object.GetIDsOfNames(IID_NULL, names, 1, locale, &id); FAILED(found)) {
    return std::unexpected(AutomationFailure{.code = found});
  }

  // DISPPARAMS takes the last argument first. The BSTRs live until the call has returned;
  // an object goes in without a reference, so the argument VARIANTs are never cleared.
  std::vector<Bstr> texts;
  texts.reserve(arguments.size());
  std::vector<VARIANTARG> values(arguments.size());
  // Filling from the back gives the reversed order: for two arguments, the first lands in
  // values[1] and the second in values[0].
  auto slot = values.rbegin();
  for (const Argument& argument : arguments) {
    VARIANTARG& value = *slot++;
    VariantInit(&value);
    if (const auto* text = std::get_if<std::u16string_view>(&argument)) {
      texts.emplace_back(*text);
      V_VT(&value) = VT_BSTR;
      V_BSTR(&value) = texts.back().get();
    } else if (const auto* integer = std::get_if<std::int32_t>(&argument)) {
      V_VT(&value) = VT_I4;
      V_I4(&value) = *integer;
    } else {
      V_VT(&value) = VT_DISPATCH;
      V_DISPATCH(&value) = std::get<IDispatch*>(argument);
    }
  }
  DISPPARAMS parameters{.rgvarg = values.empty() ? nullptr : values.data(),
                        .rgdispidNamedArgs = nullptr,
                        .cArgs = static_cast<UINT>(values.size()),
                        .cNamedArgs = 0};

  VariantReply reply;
  ExcepInfo exception;
  const HRESULT result = object.Invoke(id, IID_NULL, locale, static_cast<WORD>(kind), &parameters,
                                       reply.receive(), exception.receive(), nullptr);
  // Any non-zero result counts as a failure, S_FALSE included.
  if (result != S_OK) {
    // The description is taken while `exception` is still alive, since its destructor frees the
    // strings.
    return std::unexpected(AutomationFailure{
        .code = result, .fromInvoke = true, .description = exception.description()});
  }
  return reply;
}

}  // namespace brimvale
