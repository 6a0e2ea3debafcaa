#include "brimvale/ado/connection.h"

#include <windows.h>

#include "brimvale/core/utf16.h"
#include "brimvale/win32/wide.h"

namespace brimvale {
namespace {

// A Windows file name never holds a double quote, but a typed path or a password can: quoted
// as the connection-string syntax wants (the quote doubled), it still stays one value.
bool needsQuotes(std::string_view value) {
  return value.find_first_of(";='\"") != std::string_view::npos || value.starts_with(' ') ||
         value.ends_with(' ');
}

void appendValue(std::string& text, std::string_view value) {
  if (!needsQuotes(value)) {
    text += value;
    return;
  }
  text += '"';
  for (const char c : value) {
    if (c == '"') text += '"';
    text += c;
  }
  text += '"';
}

// A connection string that may hold the password, zeroed before its memory goes back.
template <typename Text>
void wipe(Text& text) {
  if (!text.empty()) SecureZeroMemory(text.data(), text.size() * sizeof(text[0]));
  text.clear();
}

std::string engineMessage(std::string_view what) {
  return std::string(what) + "\n\n" + engineDownloadText();
}

}  // namespace

std::string connectionString(std::string_view provider, std::string_view databasePath,
                             const std::optional<std::string>& password) {
  std::string text = "Provider=";
  text += provider;
  text += ";Data Source=";
  appendValue(text, databasePath);
  text += ';';
  if (password) {
    // Room for every quote doubled, so that no copy of the password is left behind by growth.
    text.reserve(text.size() + 2 * password->size() + 32);
    text += "Jet OLEDB:Database Password=";
    appendValue(text, *password);
    text += ';';
  }
  return text;
}

std::string engineDownloadText() {
  return "Please install Microsoft Access Database Engine:\n" + std::string(engineDownloadPage);
}

std::string openDBMessage(OpenDBFailure failure) {
  switch (failure) {
    case OpenDBFailure::connectionNotCreated:
      return engineMessage("failed to create database connection object.");
    case OpenDBFailure::noProviderOpened:
      break;
  }
  return engineMessage("failed to open database file.");
}

std::expected<ComRef<IDispatch>, OpenDBFailure> openDB(const std::string& databasePath,
                                                       const ObjectFactory& factory,
                                                       const std::optional<std::string>& password) {
  auto connection = createAutomationObject(u"ADODB.Connection", factory);
  if (!connection) return std::unexpected(OpenDBFailure::connectionNotCreated);
  for (const std::string_view provider : providers) {
    std::string utf8 = connectionString(provider, databasePath, password);
    std::u16string text = utf8ToUtf16(utf8);
    wipe(utf8);
    // A provider that fails leaves no trace; the next one gets the same connection.
    const bool opened =
        automationCall(**connection, u"Open", CallKind::method, {std::u16string_view(text)})
            .has_value();
    wipe(text);
    if (opened) return std::move(*connection);
  }
  // Never opened, so released without Close.
  connection->reset();
  return std::unexpected(OpenDBFailure::noProviderOpened);
}

bool providerRegistered(std::string_view provider) {
  const std::wstring progId = toWide(provider);
  CLSID classId{};
  return SUCCEEDED(CLSIDFromProgID(progId.c_str(), &classId));
}

}  // namespace brimvale
