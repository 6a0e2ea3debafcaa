/*
 * Pins down how the output path is derived from the database path: same folder, with the file name
 * replaced by brimvale.csv and the path cleaned on the way. The style is passed in as an argument,
 * so both the Windows and the POSIX rules are tested on any platform. The tables give input and
 * wanted output side by side, and a last test checks cleanPath by itself.
 */
#include "brimvale/core/output_path.h"

#include <gtest/gtest.h>

using namespace brimvale;

namespace {

// Slashes become backslashes, and ".." removes the folder before it but never climbs above a root.
// A drive without a separator stays relative to that drive: "C:data.mdb" gives "C:brimvale.csv",
// with no backslash added.
TEST(OutputPath, WindowsRules) {
  const struct {
    const char* database;
    const char* output;
  } cases[] = {
      {R"(C:\Shop\data.mdb)", R"(C:\Shop\brimvale.csv)"},
      {R"(C:/Shop/data.mdb)", R"(C:\Shop\brimvale.csv)"},
      {R"(C:\data.mdb)", R"(C:\brimvale.csv)"},
      {R"(C:\Shop\..\data.mdb)", R"(C:\brimvale.csv)"},
      {R"(C:\Shop\)", R"(C:\Shop\brimvale.csv)"},
      {R"(\\server\share\data.mdb)", R"(\\server\share\brimvale.csv)"},
      {R"(\\server\share\Shop\data.mdb)", R"(\\server\share\Shop\brimvale.csv)"},
      {R"(\data.mdb)", R"(\brimvale.csv)"},
      {R"(Shop\data.mdb)", R"(Shop\brimvale.csv)"},
      {R"(data.mdb)", R"(brimvale.csv)"},
      {R"(C:data.mdb)", R"(C:brimvale.csv)"},
      // Beyond the examples: collapsing, dots, and ".." at the root or at a relative start.
      {R"(C:\\Shop\\\.\data.mdb)", R"(C:\Shop\brimvale.csv)"},
      {R"(C:\..\..\data.mdb)", R"(C:\brimvale.csv)"},
      {R"(..\..\data.mdb)", R"(..\..\brimvale.csv)"},
      {R"(a\..\..\data.mdb)", R"(..\brimvale.csv)"},
      {R"(//server/share/x/data.mdb)", R"(\\server\share\x\brimvale.csv)"},
      {R"(C:\Shop;Provider=x\data.mdb)", R"(C:\Shop;Provider=x\brimvale.csv)"},
      {"", "brimvale.csv"},
      {R"(C:\\a\b\x.mdb)", R"(C:\a\b\brimvale.csv)"},
      {R"(..C/../a:/x.mdb)", R"(.\a:\brimvale.csv)"},  // never a drive
      // Device and verbatim forms, and names that begin with a dot: two separators, the
      // server (or "." or "?") and the share (or drive) stay as they are.
      {R"(\\.\C:\dir\db.mdb)", R"(\\.\C:\dir\brimvale.csv)"},
      {R"(\\?\C:\dir\db.mdb)", R"(\\?\C:\dir\brimvale.csv)"},
      {R"(\\.\C:\db.mdb)", R"(\\.\C:\brimvale.csv)"},
      {R"(//./C:/dir/db.mdb)", R"(\\.\C:\dir\brimvale.csv)"},
      {R"(\\?\UNC\server\share\db.mdb)", R"(\\?\UNC\server\share\brimvale.csv)"},
      {R"(\\server\.share\db.mdb)", R"(\\server\.share\brimvale.csv)"},
      {R"(\\server\.share\dir\db.mdb)", R"(\\server\.share\dir\brimvale.csv)"},
      {R"(\\.server\share\db.mdb)", R"(\\.server\share\brimvale.csv)"},
      {R"(\\server\..\db.mdb)", R"(\\server\..\brimvale.csv)"},
  };
  // The database path is printed on failure, as the expected output alone would not tell which
  // case broke: several cases share one.
  for (const auto& c : cases) {
    EXPECT_EQ(outputPathFor(c.database, PathStyle::windows), c.output) << c.database;
  }
}

// Only "/" separates here, so drives and backslashes have no meaning. In "./shop//x/../data.mdb"
// the leading dot and the doubled slash go, and ".." cancels "x", which leaves "shop".
TEST(OutputPath, PosixRules) {
  const struct {
    const char* database;
    const char* output;
  } cases[] = {
      {"/home/shop/data.mdb", "/home/shop/brimvale.csv"},
      {"/data.mdb", "/brimvale.csv"},
      {"data.mdb", "brimvale.csv"},
      {"shop/data.mdb", "shop/brimvale.csv"},
      {"./shop//x/../data.mdb", "shop/brimvale.csv"},
      {"../data.mdb", "../brimvale.csv"},
      {"/../data.mdb", "/brimvale.csv"},
      {R"(C:\Shop\data.mdb)", "brimvale.csv"},  // a backslash is an ordinary character here
      {"/home/my shop/data;1.mdb", "/home/my shop/brimvale.csv"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outputPathFor(c.database, PathStyle::posix), c.output) << c.database;
  }
}

// A cleaned path must not read differently the second time. The delicate input is "..C/../a:/":
// once "..C" is cancelled, "a:" would stand first and look like a drive, so the result needs a
// leading ".\", and a second cleaning has to keep that dot although it drops others.
TEST(OutputPath, CleaningTwiceChangesNothing) {
  for (const char* path :
       {R"(C:\a\..\b\.\c\)", R"(\\s\h\..\x)", R"(..\a\..\..\b)", "C:", "a/b/../../..", "..C/../a:/",
        R"(\\.\C:\a\..\b)", R"(\\s\.h\.\x\)", R"(\\.\.\..)"}) {
    const std::string once = cleanPath(path, PathStyle::windows);
    EXPECT_EQ(cleanPath(once, PathStyle::windows), once) << path;
  }
}

}  // namespace
