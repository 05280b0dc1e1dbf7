/*
 * Checks UrlDecode on one table. A '+' becomes a space and '&' ends the text. A '%' without two
 * hex digits stays itself, unless a single digit ends the text. Invalid UTF-8 turns into U+FFFD.
 */
#include "platform/url_decode.h"

#include <gtest/gtest.h>

#include <string>

namespace lintaro {
namespace {

TEST(UrlDecodeTest, Table) {
  const struct {
    std::string_view in;
    std::string out;
  } rows[] = {
      {"plain", "plain"},
      {"caf%C3%A9", "caf\xC3\xA9"},
      {"a%2Bb", "a+b"},
      {"a+b", "a b"},
      {"x&y", "x"},
      {"%26", "&"},
      {"sub%2Fdeep", "sub/deep"},
      {"x%00y", std::string("x\0y", 3)},
      {"100%", "100%"},
      {"%zz", "%zz"},
      {"%4", "\x04"},
      {"%4g", "%4g"},
      {"%FF", "\xEF\xBF\xBD"},
  };
  for (const auto& row : rows) EXPECT_EQ(UrlDecode(row.in), row.out) << row.in;
}

}  // namespace
}  // namespace lintaro
