#include "main/win32/secret_text.h"

#include <windows.h>

namespace access2csv {

void wipeSecret(std::optional<std::string>& secret) {
  // SecureZeroMemory, unlike memset, is not left out for a buffer that is freed next.
  if (secret) SecureZeroMemory(secret->data(), secret->size());
  secret.reset();
}

}  // namespace access2csv
