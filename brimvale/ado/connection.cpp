#include "brimvale/ado/connection.h"

#include "brimvale/core/utf16.h"
#include "brimvale/win32/wide.h"

namespace brimvale {
namespace {

// A Windows file name never holds a double quote, but a typed path can: quoted as the
// connection-string syntax wants (the quote doubled), it still stays one value.
bool needsQuotes(std::string_view path) {
  return path.find_first_of(";='\"") != std::string_view::npos || path.starts_with(' ') ||
         path.ends_with(' ');
}

std::string engineMessage(std::string_view what) {
  return std::string(what) + "\n\n" + engineDownloadText();
}

}  // namespace

std::string connectionString(std::string_view provider, std::string_view databasePath) {
  std::string text = "Provider=";
  text += provider;
  text += ";Data Source=";
  if (needsQuotes(databasePath)) {
    text += '"';
    for (const char c : databasePath) {
      if (c == '"') text += '"';
      text += c;
    }
    text += '"';
  } else {
    text += databasePath;
  }
  text += ';';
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
                                                       const ObjectFactory& factory) {
  auto connection = createAutomationObject(u"ADODB.Connection", factory);
  if (!connection) return std::unexpected(OpenDBFailure::connectionNotCreated);
  for (const std::string_view provider : providers) {
    const std::u16string text = utf8ToUtf16(connectionString(provider, databasePath));
    // A provider that fails leaves no trace; the next one gets the same connection.
    if (automationCall(**connection, u"Open", CallKind::method, {std::u16string_view(text)})) {
      return std::move(*connection);
    }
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
