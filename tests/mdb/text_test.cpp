// Stored Access text to UTF-8: Unicode (plain and compressed) and Access 97 code pages, with
// the rules by which ADO's UTF-16 becomes UTF-8.
#include "brimvale/mdb/text.h"

#include <gtest/gtest.h>

#include <vector>

using namespace brimvale::mdb;

namespace {

struct TextCase {
  const char* name;
  std::vector<std::uint8_t> stored;
  std::string text;
};

std::vector<std::uint8_t> utf16(std::u16string_view text) {
  std::vector<std::uint8_t> bytes;
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<std::uint8_t>(unit));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  return bytes;
}

std::vector<std::uint8_t> compressed(std::string_view latin1) {
  std::vector<std::uint8_t> bytes(2 + latin1.size());
  bytes[0] = 0xFF;
  bytes[1] = 0xFE;
  std::copy(latin1.begin(), latin1.end(), bytes.begin() + 2);
  return bytes;
}

class UnicodeText : public ::testing::TestWithParam<TextCase> {};

TEST_P(UnicodeText, DecodesToUtf8) {
  std::string out = "left over from an earlier value";
  unicodeTextToUtf8(GetParam().stored, out);
  EXPECT_EQ(out, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    All, UnicodeText,
    ::testing::Values(
        TextCase{"Empty", {}, ""}, TextCase{"Plain", {0x41, 0x00, 0xAC, 0x20}, "A\u20AC"},
        TextCase{"AsciiRunsAcrossWords", utf16(u"0123456789abcdefghij"), "0123456789abcdefghij"},
        TextCase{"AsciiThenOtherScripts", utf16(u"Name: \u5C71\u7530 \u0393\u03B5\u03B9\u03AC"),
                 "Name: \u5C71\u7530 \u0393\u03B5\u03B9\u03AC"},
        TextCase{"SurrogatePairIsOneCharacter", {0x3D, 0xD8, 0x00, 0xDE}, "\U0001F600"},
        TextCase{"LoneHighSurrogateAtTheEnd", {0x41, 0x00, 0x3D, 0xD8}, "A\xEF\xBF\xBD"},
        TextCase{"HighSurrogateBeforeAnotherCharacter",
                 {0x3D, 0xD8, 0x41, 0x00},
                 "\xEF\xBF\xBD"
                 "A"},
        TextCase{"LoneLowSurrogate",
                 {0x00, 0xDE, 0x41, 0x00},
                 "\xEF\xBF\xBD"
                 "A"},
        TextCase{"ZeroUnitKept", {0x41, 0x00, 0x00, 0x00, 0x42, 0x00}, std::string("A\0B", 3)},
        TextCase{"OddTrailingByteDropped", {0x41, 0x00, 0x42}, "A"},
        TextCase{"CompressedHeaderOnly", {0xFF, 0xFE}, ""},
        TextCase{"Compressed", compressed("H\xE9 "), "H\u00E9 "},
        TextCase{"CompressedLongAscii", compressed("A long plain text of many words."),
                 "A long plain text of many words."},
        TextCase{"CompressedLatin1AfterAsciiWords", compressed("abcdefghij\xFC\xDF"),
                 "abcdefghij\u00FC\u00DF"},
        TextCase{"CompressedSwitchingToTwoBytesAndBack",
                 {0xFF, 0xFE, 0x41, 0x00, 0xAC, 0x20, 0x2D, 0x4E, 0x00, 0x42},
                 "A\u20AC\u4E2D"
                 "B"},
        TextCase{"CompressedTwoByteRunWithASurrogatePair",
                 {0xFF, 0xFE, 0x41, 0x00, 0x3D, 0xD8, 0x01, 0xDE},
                 "A\U0001F601"},
        TextCase{"CompressedEndingInTwoByteModeWithOddByte", {0xFF, 0xFE, 0x41, 0x00, 0xAC}, "A"},
        TextCase{"OnlyFfFeMarksCompression",
                 {0xFE, 0xFF, 0x41, 0x00},
                 "\uFFFE"
                 "A"}),
    [](const auto& info) { return std::string(info.param.name); });

struct CodePageCase {
  const char* name;
  unsigned codePage;
  std::vector<std::uint8_t> stored;
  std::string text;
};

class CodePage : public ::testing::TestWithParam<CodePageCase> {};

TEST_P(CodePage, DecodesToUtf8) {
  const CodePageText decoder(GetParam().codePage);
  ASSERT_TRUE(decoder.known());
  std::string out = "left over";
  decoder.toUtf8(GetParam().stored, out);
  EXPECT_EQ(out, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    All, CodePage,
    ::testing::Values(CodePageCase{"Windows1252",
                                   1252,
                                   {0x41, 0xE9, 0x80, 0x9F, 0x8A, 0xFF},
                                   "A\u00E9\u20AC\u0178\u0160\u00FF"},
                      CodePageCase{"Windows1252UndefinedBytesAreC1Controls",
                                   1252,
                                   {0x81, 0x8D, 0x8F, 0x90, 0x9D},
                                   "\u0081\u008D\u008F\u0090\u009D"},
                      CodePageCase{"ZeroMeansWindows1252", 0, {0x80}, "\u20AC"},
                      CodePageCase{"Windows1250",
                                   1250,
                                   {0x8A, 0xB9, 0x41},
                                   "\u0160\u0105"
                                   "A"},
                      CodePageCase{"Windows1251", 1251, {0xC0, 0xFF}, "\u0410\u044F"},
                      CodePageCase{"Windows1253", 1253, {0xC1, 0xE1}, "\u0391\u03B1"},
                      CodePageCase{"Windows874", 874, {0xA1, 0xDB}, "\u0E01\uFFFD"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CodePage, DoubleByteCodePagesAreNotKnown) {
  for (const unsigned codePage : {932u, 936u, 949u, 950u, 54321u}) {
    EXPECT_FALSE(CodePageText(codePage).known()) << codePage;
  }
}

}  // namespace
