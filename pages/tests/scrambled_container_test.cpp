/*
 * Tests a scheme that hides text in a bitmap's pixel bytes. A CRC-32 and a ZIP-style stream cipher
 * are first checked against known answers; containers built by MakeScrambledContainer are then
 * opened again, altered or forged. The payload sits in the fourth byte of each four-byte pixel
 * after the header and holds a low-byte-first length, a CRC-32, then the enciphered text. Opening
 * yields a buffer as long as the container, holding the text followed by zeros, or nothing when
 * the phrase, length or checksum is wrong. The last tests open the stored prologue resource.
 */
#include "pages/scrambled_container.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pages/bitmap_resources.h"
#include "pages/pkware_cipher.h"
#include "pages/resource_pass_phrase.h"
#include "pages/scrambled_resource.h"

namespace lintaro {
namespace {

constexpr std::string_view kPhrase = "0123456789abcdefg";

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Offset in the container of payload byte i: the fourth byte of pixel i.
size_t PayloadOffset(size_t i) {
  return kBitmapHeaderSize + 4 * i + 3;
}

TEST(Crc32, MatchesTheZipCheckValue) {
  CRC32_ crc;
  // 0xCBF43926 is the standard CRC-32 check value for these nine digits; an empty update leaves
  // zero, which the zero-length container test below relies on.
  EXPECT_EQ(crc.Update(Bytes("123456789")), 0xCBF43926u);
  CRC32_ empty;
  EXPECT_EQ(empty.Update({}), 0u);
}

// Known answer taken from an independent ZIP decrypter (Python's zipfile), so that the
// cipher is the standard one and not merely its own inverse.
TEST(PkwareCipher, EnciphersLikeZip) {
  std::string text = "Hello, PKWARE!";
  std::vector<uint8_t> bytes(text.begin(), text.end());
  Encrypt_ cipher;
  cipher.SetKeys("Lintaro:Prologue!");
  cipher.EncryptInPlace(bytes);
  const std::vector<uint8_t> expected = {0x1e, 0x2e, 0xbb, 0x35, 0xa6, 0x14, 0xd6,
                                         0xc3, 0x4e, 0xf9, 0xca, 0x64, 0x1f, 0xfd};
  EXPECT_EQ(bytes, expected);
  Decrypt_ decipher;
  decipher.SetKeys("Lintaro:Prologue!");
  decipher.DecryptInPlace(bytes);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text);
}

class ContainerRoundTrip : public testing::TestWithParam<std::string> {};

TEST_P(ContainerRoundTrip, GivesTheTextBackFollowedByZeros) {
  const std::string& text = GetParam();
  const std::vector<uint8_t> container = MakeScrambledContainer(text, kPhrase);
  // Payload bytes travel one per four-byte pixel, so the area after the header must be a whole
  // number of pixels.
  ASSERT_EQ((container.size() - kBitmapHeaderSize) % 4, 0u);
  const auto opened = OpenScrambledContainer(container, kPhrase);
  ASSERT_TRUE(opened.has_value());
  ASSERT_EQ(opened->size(), container.size());
  EXPECT_EQ(std::string(opened->data(), text.size()), text);
  // Each byte after the text is checked separately, and the streamed index names the first nonzero
  // one; the prologue test relies on this trailing zero when it reads data() as a C string.
  for (size_t i = text.size(); i < opened->size(); ++i) ASSERT_EQ((*opened)[i], '\0') << i;
  // The text must not be readable in the container.
  if (text.size() >= 8) {
    const std::string raw(container.begin(), container.end());
    EXPECT_EQ(raw.find(text), std::string::npos);
  }
}

// The binary case is built with an explicit length of 10 so its leading NUL and 0xff bytes stay in
// the text.
INSTANTIATE_TEST_SUITE_P(Texts, ContainerRoundTrip,
                         testing::Values(std::string(), std::string("x"),
                                         std::string("<html>\r\n<body>\r\n"),
                                         std::string("\0\xff\x01 binary", 10),
                                         std::string(5000, 'a')));

TEST(Container, NothingForAWrongPassPhrase) {
  const auto container = MakeScrambledContainer("some prologue text", kPhrase);
  // This phrase differs from kPhrase only in its last character.
  EXPECT_FALSE(OpenScrambledContainer(container, "0123456789abcdefh").has_value());
}

struct Tamper {
  const char* what;
  size_t payloadByte;  // 0..3 length, 4..7 CRC-32, 8.. enciphered text
  uint8_t xorMask;
};

class ContainerTampered : public testing::TestWithParam<Tamper> {};

TEST_P(ContainerTampered, GivesNothing) {
  // The text has 39 characters, held in payload bytes 8 to 46; opening before the bit flip proves
  // the untouched container was good.
  auto container = MakeScrambledContainer("<html>the prologue of every page</html>", kPhrase);
  ASSERT_TRUE(OpenScrambledContainer(container, kPhrase).has_value());
  container[PayloadOffset(GetParam().payloadByte)] ^= GetParam().xorMask;
  EXPECT_FALSE(OpenScrambledContainer(container, kPhrase).has_value()) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Bytes, ContainerTampered,
                         testing::Values(Tamper{"first enciphered byte", 8, 0x01},
                                         Tamper{"last enciphered byte", 8 + 38, 0x80},
                                         Tamper{"length one shorter", 0, 0x01},       // 39 -> 38
                                         Tamper{"length past the payload", 2, 0x01},  // + 65536
                                         Tamper{"checksum low byte", 4, 0x01},
                                         Tamper{"checksum high byte", 7, 0x80}));

TEST(Container, ZeroLengthWithZeroChecksumIsAnEmptyText) {
  // Every byte is 0x5a except the eight length and checksum bytes: a zero length with checksum
  // zero, the CRC-32 of nothing, is accepted even though later payload bytes are not zero.
  std::vector<uint8_t> container(kBitmapHeaderSize + 4 * 8, 0x5a);
  for (size_t i = 0; i < 8; ++i) container[PayloadOffset(i)] = 0;
  const auto opened = OpenScrambledContainer(container, kPhrase);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->size(), container.size());
  EXPECT_EQ((*opened)[0], '\0');
}

TEST(Container, NothingForBitmapsThatAreNotContainers) {
  EXPECT_FALSE(OpenScrambledContainer(std::vector<uint8_t>(39, 0), kPhrase).has_value());
  EXPECT_FALSE(OpenScrambledContainer(std::vector<uint8_t>(40, 0), kPhrase).has_value());
  // An ordinary opaque picture: every fourth byte 0xff, so a length past the payload.
  EXPECT_FALSE(
      OpenScrambledContainer(std::vector<uint8_t>(40 + 4 * 256, 0xff), kPhrase).has_value());
  // A small length that fits but whose checksum does not match.
  std::vector<uint8_t> picture(40 + 4 * 64, 0x10);
  // Length 4 fits among 64 pixels, but the checksum bytes stay 0x10, and the test expects them not
  // to match the deciphered bytes.
  picture[PayloadOffset(0)] = 4;
  picture[PayloadOffset(1)] = picture[PayloadOffset(2)] = picture[PayloadOffset(3)] = 0;
  EXPECT_FALSE(OpenScrambledContainer(picture, kPhrase).has_value());
}

TEST(ScrambledResource, PrologueResourceHoldsTheHtmlPrologue) {
  const auto prologue = LoadScrambledResource(kPrologueResourceId);
  ASSERT_TRUE(prologue.has_value());
  const std::string text(prologue->data());
  // rfind starting at position 0 only tests whether the text begins with the DOCTYPE line.
  EXPECT_EQ(text.rfind("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"", 0), 0u);
  EXPECT_NE(text.find("<title>Lintaro</title>\r\n</head>\r\n\r\n<body bgcolor=\"#ffffff\" "
                      "style=\"margin-top:48px\">\r\n\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("<h5 class=\"tight\">Lintaro</h5>"), std::string::npos);
  const std::string_view ending = "</table>\r\n";
  ASSERT_GE(text.size(), ending.size());
  EXPECT_EQ(text.substr(text.size() - ending.size()), ending);
  // Every line ends in CR LF.
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
    ASSERT_GT(at, 0u);
    ASSERT_EQ(text[at - 1], '\r') << "line end at " << at;
  }
  // The stored bytes are scrambled under the build's pass phrase.
  const auto raw = FindBitmapResource(kPrologueResourceId);
  ASSERT_TRUE(raw.has_value());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw->data()), raw->size()).find("DOCTYPE"),
            std::string::npos);
  // The test phrase fails and kResourcePassPhrase succeeds, so the stored resource was built under
  // the latter.
  EXPECT_FALSE(OpenScrambledContainer(*raw, kPhrase).has_value());
  EXPECT_TRUE(OpenScrambledContainer(*raw, kResourcePassPhrase).has_value());
}

TEST(ScrambledResource, NothingForAnUnknownIdentifier) {
  EXPECT_FALSE(LoadScrambledResource(312).has_value());
}

}  // namespace
}  // namespace lintaro
