// Stored Access text to UTF-8: Unicode (plain and compressed) and Access 97 code pages, with
// the rules by which ADO's UTF-16 becomes UTF-8.
#include "brimvale/mdb/text.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/mdb/code_points.h"

using namespace brimvale::mdb;
using namespace std::string_literals;
using testing_support::utf8FromCodePoints;

namespace {

// One row of the table behind UnicodeText. The name becomes part of the test's own name, so it
// must be unique in the table and hold only letters, digits and underscores. The text is a
// std::string, so an expected zero byte needs the length spelled out, as ZeroUnitKept does with
// three bytes.
struct TextCase {
  const char* name;
  std::vector<std::uint8_t> stored;
  std::string text;
};

// Writes each unit with its low byte first, so U+20AC is stored as AC 20. Surrogates are already
// separate units in the view and go through one by one.
std::vector<std::uint8_t> utf16(std::u16string_view text) {
  std::vector<std::uint8_t> bytes;
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<std::uint8_t>(unit));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  return bytes;
}

// Puts the FF FE header before one byte per character: "H\xE9 " becomes FF FE 48 E9 20. The
// argument must hold no zero byte, since in this form a zero switches to two bytes per character.
std::vector<std::uint8_t> compressed(std::string_view latin1) {
  std::vector<std::uint8_t> bytes(2 + latin1.size());
  bytes[0] = 0xFF;
  bytes[1] = 0xFE;
  std::copy(latin1.begin(), latin1.end(), bytes.begin() + 2);
  return bytes;
}

// Only carries the parameter type. Its instantiated tests run as All/UnicodeText, so the plain
// TEST of the same name further down is a separate suite.
class UnicodeText : public ::testing::TestWithParam<TextCase> {};

TEST_P(UnicodeText, DecodesToUtf8) {
  // Filled beforehand because unicodeTextToUtf8 must replace what the string holds. Even the Empty
  // case has to clear it.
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

// The fast ways over ASCII runs stop at the first character that is not ASCII wherever it
// lies in a piece of sixteen bytes, and take up the run again after it: every character kind
// at every place between runs of every length up to past two pieces, appended after earlier
// text as the conversion appends each field.
struct Interruption {
  // Shown only in failure messages, so unlike the names in the parameter tables it may hold
  // spaces.
  const char* name;
  std::vector<std::uint8_t> stored;  // in the text's own form: a unit, or bytes of a run
  std::string text;
};

// Cycles through the alphabet, so neighbouring pieces of sixteen differ and a piece dropped,
// doubled or swapped shows in the comparison. Length 28 ends in "zab".
std::string asciiRun(std::size_t length) {
  std::string run;
  for (std::size_t i = 0; i < length; ++i) run += static_cast<char>('a' + i % 26);
  return run;
}

// Lets a stored text be put together in one expression. The left side is taken by value, so
// appending never changes the caller's vector.
std::vector<std::uint8_t> operator+(std::vector<std::uint8_t> left,
                                    const std::vector<std::uint8_t>& right) {
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

// The bytes without a header, for continuing a text that compressed() has begun; calling that
// again would put a second FF FE in the middle.
std::vector<std::uint8_t> latin1Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

TEST(UnicodeText, ACharacterAnywhereBetweenAsciiRuns) {
  // Unit 0x80 is the first past ASCII, and 0x100 has a zero low byte, so only its high byte tells
  // it from a zero unit. The zero unit itself must come through as a character.
  const std::vector<Interruption> plain = {
      {"two-byte", utf16(u"\u00E9"), "\u00E9"},
      {"Greek", utf16(u"\u0393"), "\u0393"},
      {"CJK", utf16(u"\u5C71"), "\u5C71"},
      {"surrogate pair", {0x3D, 0xD8, 0x00, 0xDE}, "\U0001F600"},
      {"zero unit", {0x00, 0x00}, std::string(1, '\0')},
      {"unit 0x80", {0x80, 0x00}, "\u0080"},
      {"unit 0x100", {0x00, 0x01}, "\u0100"},
  };
  // In the compressed form, a Latin-1 byte; or a zero byte, two bytes per character, and back.
  const std::vector<Interruption> compressedForm = {
      {"Latin-1", {0xE9}, "\u00E9"},
      {"byte 0x80", {0x80}, "\u0080"},
      {"two-byte run", {0x00, 0x71, 0x5C, 0x00}, "\u5C71"},
  };
  // Values on both sides of 8, 16 and 32, with 0 for an interruption at the very start or end. The
  // 13 lengths make 169 pairs, each tried with all ten interruptions.
  const std::vector<std::size_t> lengths = {0, 1, 7, 8, 9, 15, 16, 17, 23, 31, 32, 33, 40};
  for (const std::size_t before : lengths) {
    for (const std::size_t after : lengths) {
      const std::string head = asciiRun(before);
      // Begins at 'd' rather than 'a', so it cannot be mistaken for the start of the head. With
      // after = 0 the run is three long and substr(3) gives an empty string.
      const std::string tail = asciiRun(after + 3).substr(3);
      for (const Interruption& c : plain) {
        // appendUnicodeText must keep this prefix, where unicodeTextToUtf8 would replace it.
        std::string out = "earlier,";
        appendUnicodeText(utf16(std::u16string(head.begin(), head.end())) + c.stored +
                              utf16(std::u16string(tail.begin(), tail.end())),
                          out);
        EXPECT_EQ(out, "earlier," + head + c.text + tail)
            << c.name << " after " << before << ", before " << after;
      }
      // Each stored form must leave the text in one-byte mode, because plain Latin-1 bytes follow
      // it. With before and after both 1, the two-byte run gives FF FE 61 00 71 5C 00 64 00 71 5C
      // 00 61, expected as a, U+5C71, d, U+5C71, a.
      for (const Interruption& c : compressedForm) {
        std::string out = "earlier,";
        // Twice, so the fast way is taken up again after the first.
        appendUnicodeText(
            compressed(head) + c.stored + latin1Bytes(tail) + c.stored + latin1Bytes(head), out);
        EXPECT_EQ(out, "earlier," + head + c.text + tail + c.text + head)
            << c.name << " after " << before << ", before " << after;
      }
    }
  }
}

struct CodePageCase {
  const char* name;
  unsigned codePage;
  std::vector<std::uint8_t> stored;
  std::string text;
};

class CodePage : public ::testing::TestWithParam<CodePageCase> {};

TEST_P(CodePage, DecodesToUtf8) {
  const CodePageText decoder(GetParam().codePage);
  // Stops the test here when the code page is unknown, so the decoder is not used without one.
  ASSERT_TRUE(decoder.known());
  std::string out = "left over";
  decoder.toUtf8(GetParam().stored, out);
  EXPECT_EQ(out, GetParam().text);
}

// Bytes that a code page leaves undefined are not all treated alike: 81 in 1252 becomes the
// control U+0081, while DB in 874 becomes U+FFFD.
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

// Any number may be given to the constructor; known() is what reports whether it can be decoded.
TEST(CodePage, TheDoubleByteCodePagesOfEastAsiaAreKnownAndNoOthers) {
  for (const unsigned codePage : {932u, 936u, 949u, 950u}) {
    EXPECT_TRUE(CodePageText(codePage).known()) << codePage;
  }
  // Korean Johab, UTF-8, and a number that is no code page.
  for (const unsigned codePage : {1361u, 65001u, 54321u}) {
    EXPECT_FALSE(CodePageText(codePage).known()) << codePage;
  }
}

struct DoubleByteCase {
  const char* name;
  unsigned codePage;
  std::vector<std::uint8_t> stored;
  // Code points, turned into UTF-8 only for the comparison. A text with a zero inside needs the s
  // suffix on its literal, or it would end at the zero.
  std::u32string text;
};

class DoubleByteCodePage : public ::testing::TestWithParam<DoubleByteCase> {};

TEST_P(DoubleByteCodePage, DecodesToUtf8) {
  const CodePageText decoder(GetParam().codePage);
  ASSERT_TRUE(decoder.known());
  std::string out = "left over";
  decoder.toUtf8(GetParam().stored, out);
  EXPECT_EQ(out, utf8FromCodePoints(GetParam().text));
}

// A first byte followed by one that cannot complete a pair is replaced alone: 93 20 42 gives
// U+FFFD, a blank and B. A well-formed pair without a character is replaced as a whole: 85 40
// gives a single U+FFFD and no '@', although 40 alone would be one.
INSTANTIATE_TEST_SUITE_P(
    All, DoubleByteCodePage,
    ::testing::Values(
        DoubleByteCase{"Empty", 932, {}, U""},
        DoubleByteCase{"AsciiAlone", 950, {'A', 'b', '1', 0x5C}, U"Ab1\\"},
        DoubleByteCase{"Japanese",
                       932,
                       {0x93, 0xFA, 0x96, 0x7B, '-', 0xB1, 0xB2},
                       U"\u65E5\u672C-\uFF71\uFF72"},
        // Where Windows' 932 and Shift JIS part: SHIFT-JIS gives U+301C, U+005C and U+00A5.
        DoubleByteCase{
            "Windows932NotShiftJis", 932, {0x81, 0x60, 0x81, 0x5F, 0x5C}, U"\uFF5E\uFF3C\\"},
        DoubleByteCase{
            "SimplifiedChinese", 936, {0xD6, 0xD0, 0xCE, 0xC4, 0x80}, U"\u4E2D\u6587\u20AC"},
        DoubleByteCase{"Korean", 949, {0xC7, 0xD1, 0xB1, 0xB9, 0x81, 0x41}, U"\uD55C\uAD6D\uAC02"},
        DoubleByteCase{"TraditionalChinese",
                       950,
                       {0xA4, 0xA4, 0xA4, 0xE5, 0xF9, 0xF9, 0xA3, 0xE1, 0xA5, 0x78, 0xA5, 0x5F},
                       U"\u4E2D\u6587\u2550\u20AC\u53F0\u5317"},
        DoubleByteCase{"SecondByteInTheAsciiRange", 936, {0x81, 0x40, 'x'}, U"\u4E02x"},
        DoubleByteCase{"FirstByteAtTheEnd", 932, {0x93, 0xFA, 0x93}, U"\u65E5\uFFFD"},
        DoubleByteCase{"FirstByteBeforeABlank", 932, {0x93, ' ', 'B'}, U"\uFFFD B"},
        DoubleByteCase{
            "FirstByteBeforeAZeroByte", 949, {0xC7, 0x00, 0xC7, 0xD1}, U"\uFFFD\0\uD55C"s},
        DoubleByteCase{"PairThatTheCodePageLacks", 932, {'A', 0x85, 0x40, 'Z'}, U"A\uFFFDZ"},
        DoubleByteCase{"ByteThatBeginsNothing", 936, {0xFF, 0xD6, 0xD0}, U"\uFFFD\u4E2D"},
        DoubleByteCase{"ZeroByteKept", 950, {0xA4, 0xA4, 0x00, 'A'}, U"\u4E2D\0A"s}),
    [](const auto& info) { return std::string(info.param.name); });

// Each text is decoded afresh: nothing of a text that ended in a lone first byte carries over.
TEST(DoubleByteCodePage, EachTextStartsAfresh) {
  // One decoder serves both calls, since a fresh one could not show a byte carried over.
  const CodePageText decoder(932);
  std::string out;
  decoder.toUtf8(std::vector<std::uint8_t>{0x93}, out);
  EXPECT_EQ(out, utf8FromCodePoints(U"\uFFFD"));
  // Joined to the byte before, FA would make 93 FA, U+65E5.
  decoder.toUtf8(std::vector<std::uint8_t>{0xFA, 0x40}, out);
  // Also shows that the U+FFFD left in the string by the first call is replaced, not added to.
  EXPECT_EQ(out, utf8FromCodePoints(U"\u2170"));
}

}  // namespace
