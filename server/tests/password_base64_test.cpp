// DecodeBase64 with the leniencies that clients rely on.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "server/base64.h"
#include "server/tests/upload_case_name.h"

namespace lintaro {
namespace {

using namespace std::string_literals;

// An empty optional in decoded means that decoding must fail, which is kept apart from an empty
// string that decodes successfully.
struct Base64Case {
  const char* why;
  std::string text;
  std::optional<std::string> decoded;
};

// Text is decoded in groups of four, and a final remainder shorter than four is dropped, so "QUJ"
// gives an empty result while "" fails. A group that starts with = yields nothing and is not
// examined further. An = elsewhere counts as zero: "Q=JD" is 16, 0, 9, 3, or bits 010000 000000
// 001001 000011, which gives 0x40 0x02 0x43. Any byte outside the standard alphabet fails wherever
// it stands, and so does any byte of 0x80 or above.
const Base64Case kBase64Cases[] = {
    {"empty text fails", "", std::nullopt},
    {"one byte, padded", "QQ==", "A"},
    {"two bytes, padded", "QUI=", "AB"},
    {"three bytes", "QUJD", "ABC"},
    {"credentials", "dXNlcjpwYXNz", "user:pass"},
    {"highest values", "+/+/", "\xFB\xFF\xBF"},
    {"zero bytes are kept", "AAAA", "\0\0\0"s},
    {"remainder of one ignored", "QUJDR", "ABC"},
    {"remainder of two ignored", "QUJDRA", "ABC"},
    {"remainder of three ignored", "QUJDRA=", "ABC"},
    {"text shorter than a group", "QUJ", ""},
    {"groups after padding are decoded", "QQ==QUI=", "AAB"},
    {"group starting with = yields nothing", "====QUJD", "ABC"},
    {"group starting with = is not examined further", "=!!!", ""},
    {"= inside a group counts as zero", "Q=JD", "\x40\x02\x43"},
    {"space inside fails", "QU JD", std::nullopt},
    {"url-safe alphabet fails", "QUJ-", std::nullopt},
    {"byte 0x80 or above fails", "QUJ\x80", std::nullopt},
    {"byte 0x80 fails even after =", "=\xC3\xA9Q", std::nullopt},
    {"bad character in a later group fails", "QUJDQU*D", std::nullopt},
};

class DecodeBase64Test : public testing::TestWithParam<Base64Case> {};

TEST_P(DecodeBase64Test, DecodesAsClientsExpect) {
  const Base64Case& c = GetParam();
  EXPECT_EQ(DecodeBase64(c.text), c.decoded) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Table, DecodeBase64Test, testing::ValuesIn(kBase64Cases),
                         upload_test::ByWhy());

}  // namespace
}  // namespace lintaro
