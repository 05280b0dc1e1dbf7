/*
 * Checks the text conversions against fixed byte strings. The UTF-8 rows pin how many U+FFFD each
 * invalid sequence yields. The UTF-16 tests check round trips and unpaired surrogates. The rest
 * cover Windows-1252, trimming of ASCII and Unicode white space, and case folding limited to
 * ASCII.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

namespace lintaro {
namespace {

struct Utf8Case {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};
// Prints only the case name, since the raw bytes are hard to read in a failure message.
void PrintTo(const Utf8Case& row, std::ostream* out) {
  *out << row.name;
}

class Utf8ToUtf16Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ToUtf16Test, Converts) {
  EXPECT_EQ(Utf8ToUtf16(GetParam().utf8), GetParam().utf16);
}

// A lone continuation byte gives one U+FFFD. A lead that is invalid, or whose next byte is outside
// its range, gives one U+FFFD, and each leftover continuation byte gives another. So the overlong,
// surrogate and beyond-Unicode rows give two, three and four. A truncated sequence gives one for
// the whole prefix, and an ASCII byte after it is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToUtf16Test,
    ::testing::Values(Utf8Case{"Ascii", "Home", u"Home"}, Utf8Case{"Empty", "", u""},
                      Utf8Case{"TwoByte", "caf\xC3\xA9", u"caf\u00E9"},
                      Utf8Case{"ThreeByte", "\xE2\x82\xAC", u"\u20AC"},
                      Utf8Case{"FourByteGivesPair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
                      Utf8Case{"EmbeddedNul", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
                      Utf8Case{"LoneContinuation", "a\x80z", u"a\uFFFDz"},
                      Utf8Case{"OverlongSlash", "\xC0\xAF", u"\uFFFD\uFFFD"},
                      Utf8Case{"OverlongThreeByte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
                      Utf8Case{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
                      Utf8Case{"BeyondUnicode", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                      Utf8Case{"TruncatedAtEnd", "ab\xE2\x82", u"ab\uFFFD"},
                      Utf8Case{"TruncatedBeforeAscii", "\xE2\x82z", u"\uFFFDz"}),
    [](const auto& row) { return std::string(row.param.name); });

// Covers one-, two-, three- and four-byte sequences; the last passes through a surrogate pair on
// the way.
TEST(Utf16ToUtf8Test, RoundTripsEveryPlane) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text)), text);
}

TEST(Utf16ToUtf8Test, UnpairedSurrogatesBecomeReplacement) {
  EXPECT_EQ(Utf16ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");
  EXPECT_EQ(Utf16ToUtf8(u"x\xDC00"), "x\xEF\xBF\xBD");
  // A low surrogate before a high one is not a pair, so each gives its own replacement.
  EXPECT_EQ(Utf16ToUtf8(u"\xDE00\xD83D"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(SanitizeUtf8Test, KeepsValidAndReplacesInvalid) {
  EXPECT_EQ(SanitizeUtf8("caf\xC3\xA9"), "caf\xC3\xA9");
  EXPECT_EQ(SanitizeUtf8("a\xFF"
                         "b"),
            "a\xEF\xBF\xBD"
            "b");
}

TEST(Cp1252ToUtf8Test, MapsTheCodePage) {
  EXPECT_EQ(Cp1252ToUtf8("Caf\xE9"), "Caf\xC3\xA9");
  EXPECT_EQ(Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");  // euro sign
  EXPECT_EQ(Cp1252ToUtf8("\x9F"), "\xC5\xB8");      // Y with diaeresis
  // Such a byte becomes the C1 control of the same value, which takes two bytes in UTF-8.
  EXPECT_EQ(Cp1252ToUtf8("\x81"), "\xC2\x81");      // undefined: keeps the C1 value
  EXPECT_EQ(Cp1252ToUtf8("\xA0"), "\xC2\xA0");      // no-break space
  EXPECT_EQ(Cp1252ToUtf8("plain"), "plain");
}

struct TrimCase {
  const char* name;
  std::string input;
  std::string expected;
};
void PrintTo(const TrimCase& row, std::ostream* out) {
  *out << row.name;
}

class TrimWhiteSpaceTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimWhiteSpaceTest, Trims) {
  EXPECT_EQ(TrimWhiteSpace(GetParam().input), GetParam().expected);
}

// ZeroWidthSpace is kept because that character is outside the set the trim treats as white space.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrimWhiteSpaceTest,
    ::testing::Values(TrimCase{"Nothing", "secret", "secret"}, TrimCase{"Empty", "", ""},
                      TrimCase{"OnlySpaces", "    ", ""},
                      TrimCase{"AsciiBothEnds", " \t\r\n secret \v\f", "secret"},
                      TrimCase{"InnerSpaceKept", "  two words  ", "two words"},
                      TrimCase{"NoBreakSpace", "\xC2\xA0pw\xC2\xA0", "pw"},
                      TrimCase{"IdeographicSpace", "\xE3\x80\x80pw\xE3\x80\x80", "pw"},
                      TrimCase{"EnQuadAndHairSpace", "\xE2\x80\x80pw\xE2\x80\x8A", "pw"},
                      TrimCase{"ZeroWidthSpaceIsNotWhite", "\xE2\x80\x8Bpw", "\xE2\x80\x8Bpw"},
                      TrimCase{"OnlyUnicodeSpaces", "\xC2\xA0\xE3\x80\x80", ""}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(EqualsIgnoringAsciiCaseTest, FoldsOnlyAToZ) {
  EXPECT_TRUE(EqualsIgnoringAsciiCase("PHOTOS", "photos"));
  EXPECT_TRUE(EqualsIgnoringAsciiCase("", ""));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("photos", "photo"));
  // These pairs differ by 0x20, as upper- and lower-case letters do, but lie outside A to Z, so
  // they must not fold.
  EXPECT_FALSE(EqualsIgnoringAsciiCase("@", "`"));                // 0x40 vs 0x60
  EXPECT_FALSE(EqualsIgnoringAsciiCase("[", "{"));                // 0x5B vs 0x7B
  EXPECT_FALSE(EqualsIgnoringAsciiCase("\xC3\x84", "\xC3\xA4"));  // A and a with diaeresis
}

}  // namespace
}  // namespace lintaro
