// Writes a copy of a Jet 4 database with a database password set, as Access sets one, for the
// window tests that type it: with_password SOURCE TARGET PASSWORD (ASCII, which arrives in
// argv unchanged under any code page; at most 20 characters).
#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "tests/mdb/database_edit.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: with_password SOURCE TARGET PASSWORD\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string database{std::istreambuf_iterator<char>(in), {}};
  if (!in.good() && !in.eof()) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 1;
  }
  if (database.size() < 4096 || testing_support::isJet3(database)) {
    std::cerr << argv[1] << " is no Jet 4 database\n";
    return 1;
  }
  const std::string typed = argv[3];
  if (typed.size() > 20 ||
      std::any_of(typed.begin(), typed.end(), [](char c) { return c < 0x20 || c > 0x7E; })) {
    std::cerr << "the password: at most 20 printable ASCII characters\n";
    return 1;
  }
  const std::u16string password(typed.begin(), typed.end());
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << testing_support::withJet4Password(database, password);
  out.close();
  if (!out) {
    std::cerr << "cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
