// Our reader over whole databases that libFuzzer mutates, in this process: every run fails with
// a message or writes a file the strict reader takes.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/reader_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::checkReaderRun(std::span(data, size));
  return 0;
}
