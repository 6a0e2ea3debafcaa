// Stored Access text to UTF-16: Unicode (plain and compressed) and Access 97 code pages.
#include <gtest/gtest.h>

#include <vector>

#include "brimvale/mdb/mdb_text.h"

using namespace brimvale;

namespace {

// Decodes stored bytes through two routes and compares the UTF-16 units: decodeUnicodeText for
// Unicode text, and a CodePageText built for one code page for the older single-byte and
// multi-byte text. Both write into a string supplied by the caller, which the parameterised tests
// fill with old text first, so that a decoder that appended or returned early would fail.
struct TextCase {
  const char* name;
  std::vector<std::uint8_t> stored;
  std::u16string text;
};

class UnicodeText : public ::testing::TestWithParam<TextCase> {};

TEST_P(UnicodeText, DecodesToTheStoredCharacters) {
  std::u16string out = u"left over from an earlier value";
  decodeUnicodeText(GetParam().stored, out);
  EXPECT_EQ(out, GetParam().text);
}

// After the marker FF FE each byte is one character, and a zero byte switches to two-byte units or
// back. So FF FE 41 00 AC 20 2D 4E 00 42 gives A, then U+20AC and U+4E2D, then B. An odd last byte
// is dropped in either form. Surrogates pass through as separate units, and the text with a zero
// inside needs an explicit length of 3, since a plain literal would end at the zero.
INSTANTIATE_TEST_SUITE_P(
    All, UnicodeText,
    ::testing::Values(
        TextCase{"Empty", {}, u""}, TextCase{"Plain", {0x41, 0x00, 0xAC, 0x20}, u"A\u20AC"},
        TextCase{"SurrogatePairKept", {0x3D, 0xD8, 0x00, 0xDE}, u"\xD83D\xDE00"},
        TextCase{"ZeroUnitKept", {0x41, 0x00, 0x00, 0x00, 0x42, 0x00}, std::u16string(u"A\0B", 3)},
        TextCase{"OddTrailingByteDropped", {0x41, 0x00, 0x42}, u"A"},
        TextCase{"CompressedHeaderOnly", {0xFF, 0xFE}, u""},
        TextCase{"Compressed", {0xFF, 0xFE, 0x48, 0xE9, 0x20}, u"H\u00E9 "},
        TextCase{"CompressedSwitchingToTwoBytesAndBack",
                 {0xFF, 0xFE, 0x41, 0x00, 0xAC, 0x20, 0x2D, 0x4E, 0x00, 0x42},
                 u"A\u20AC\u4E2DB"},
        TextCase{"CompressedEndingInTwoByteModeWithOddByte", {0xFF, 0xFE, 0x41, 0x00, 0xAC}, u"A"},
        TextCase{"OnlyFfFeMarksCompression", {0xFE, 0xFF, 0x41, 0x00}, u"\uFFFEA"}),
    [](const auto& info) { return std::string(info.param.name); });

struct CodePageCase {
  const char* name;
  unsigned codePage;
  std::vector<std::uint8_t> stored;
  std::u16string text;
};

class CodePage : public ::testing::TestWithParam<CodePageCase> {};

TEST_P(CodePage, DecodesToTheStoredCharacters) {
  // The code page is fixed when the decoder is built; decode itself takes only the bytes and the
  // output.
  const CodePageText decoder(GetParam().codePage);
  std::u16string out = u"left over";
  decoder.decode(GetParam().stored, out);
  EXPECT_EQ(out, GetParam().text);
}

// Code page 0 and an unknown one such as 54321 both decode as Windows-1252, where 0x80 is U+20AC.
// The five bytes that Windows-1252 leaves undefined keep their own value, so 0x81 becomes U+0081.
// In Shift-JIS 82 A0 is one character, and a lone 0x82 at the end becomes U+FFFD instead of being
// dropped like the odd byte of Unicode text.
INSTANTIATE_TEST_SUITE_P(
    All, CodePage,
    ::testing::Values(CodePageCase{"Windows1252",
                                   1252,
                                   {0x41, 0xE9, 0x80, 0x9F, 0x8A, 0xFF},
                                   u"A\u00E9\u20AC\u0178\u0160\u00FF"},
                      CodePageCase{"Windows1252UndefinedBytesAreC1Controls",
                                   1252,
                                   {0x81, 0x8D, 0x8F, 0x90, 0x9D},
                                   u"\u0081\u008D\u008F\u0090\u009D"},
                      CodePageCase{"ZeroMeansWindows1252", 0, {0x80}, u"\u20AC"},
                      CodePageCase{"Windows1250", 1250, {0x8A, 0xB9, 0x41}, u"\u0160\u0105A"},
                      CodePageCase{"Windows1251", 1251, {0xC0, 0xFF}, u"\u0410\u044F"},
                      CodePageCase{"ShiftJis", 932, {0x82, 0xA0, 0x41}, u"\u3042A"},
                      CodePageCase{"ShiftJisCutOffAtTheEnd", 932, {0x41, 0x82}, u"A\uFFFD"},
                      CodePageCase{
                          "UnknownCodePageFallsBackTo1252", 54321, {0x80, 0x41}, u"\u20ACA"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CodePage, DecodesTextLongerThanOneConversionBuffer) {
  std::vector<std::uint8_t> stored;
  std::u16string expected;
  // Gives 10000 stored bytes for 5000 units. Text lost between two rounds of conversion, or a
  // two-byte character torn apart there, would make the strings differ.
  for (int i = 0; i < 5000; ++i) {
    stored.insert(stored.end(), {0x82, 0xA0});
    expected += u'\u3042';
  }
  const CodePageText decoder(932);
  std::u16string out;
  decoder.decode(stored, out);
  EXPECT_EQ(out, expected);
}

}  // namespace
