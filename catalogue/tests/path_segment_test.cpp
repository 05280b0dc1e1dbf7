#include "catalogue/path_segment.h"

#include <gtest/gtest.h>

namespace lintaro {
namespace {

TEST(DecodePathSegmentTest, Table) {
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
  for (const auto& row : rows) EXPECT_EQ(DecodePathSegment(row.in), row.out) << row.in;
}

TEST(IsUnsafeSegmentTest, Table) {
  for (const std::string_view bad :
       {std::string_view("."), std::string_view(".."), std::string_view("a/b"),
        std::string_view("a\\b"), std::string_view("x\0", 2)}) {
    EXPECT_TRUE(IsUnsafeSegment(bad)) << bad;
  }
  for (const std::string_view good : {"...", ".hidden", "a..b", "name"}) {
    EXPECT_FALSE(IsUnsafeSegment(good)) << good;
  }
}

}  // namespace
}  // namespace lintaro
