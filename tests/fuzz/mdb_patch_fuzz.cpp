// Our reader over real databases with a few bytes changed: the input is a list of changes to
// one of the fixtures (its first byte picks which), so that small inputs reach deep into the
// structures of a real file. Every run fails with a message or writes a file the strict reader
// takes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/reader_run.h"
#include "tests/support/file_bytes.h"

namespace {

const std::vector<std::string>& bases() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> files;
    for (const char* name : {"accounts.mdb", "accounts.accdb", "moved_rows.mdb", "types.accdb"}) {
      files.push_back(testing_support::readBytes(std::string(TEST_DATA_DIR) + "/" + name));
      fuzz_support::require(!files.back().empty(), "a fixture cannot be read", name);
    }
    return files;
  }();
  return all;
}

}  // namespace

// Input: a byte that picks the fixture, then changes of five bytes each: a 32-bit offset (taken
// modulo the file's size) and the byte to put there. A change whose offset's top bit is set
// cuts the file there instead.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string database = bases()[data[0] % bases().size()];
  for (std::size_t at = 1; at + 5 <= size && !database.empty(); at += 5) {
    const std::uint32_t offset = data[at] | data[at + 1] << 8 | data[at + 2] << 16 |
                                 static_cast<std::uint32_t>(data[at + 3]) << 24;
    const std::size_t where = (offset & 0x7FFFFFFF) % database.size();
    if (offset & 0x80000000) {
      database.resize(where);
    } else {
      database[where] = static_cast<char>(data[at + 4]);
    }
  }
  fuzz_support::checkReaderRun(
      std::span(reinterpret_cast<const std::uint8_t*>(database.data()), database.size()));
  return 0;
}
