// access2csv-cli on Windows: the arguments arrive as UTF-16, and ADO needs COM.
#include <windows.h>

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "brimvale/conversion.h"
#include "brimvale/utf16.h"
#include "cli_run.h"
#include "com_apartment_win32.h"

int wmain(int argc, wchar_t** argv) {
  const cli::Utf8Console console;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    args.push_back(brimvale::utf16ToUtf8(reinterpret_cast<const char16_t*>(argv[i])));
  }
  return cli::runCli(
      args,
      [](const std::string& path) -> brimvale::Result<std::size_t> {
        const cli::ComApartment com;
        if (!com.ok()) return brimvale::fail("failed to initialise COM");
        return brimvale::BrimvaleToCSV(path);
      },
      std::cout, std::cerr);
}
