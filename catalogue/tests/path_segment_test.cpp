/*
 * Checks which single path segments IsUnsafeSegment refuses: dot names, either slash, and an
 * embedded NUL.
 */
#include "catalogue/path_segment.h"

#include <gtest/gtest.h>

namespace lintaro {
namespace {

TEST(IsUnsafeSegmentTest, Table) {
  for (const std::string_view bad :
       {std::string_view("."), std::string_view(".."), std::string_view("a/b"),
        std::string_view("a\\b"), std::string_view("x\0", 2)}) {
    EXPECT_TRUE(IsUnsafeSegment(bad)) << bad;
  }
  // Only a segment that is exactly one or two dots is refused, so longer runs and inner dots pass.
  for (const std::string_view good : {"...", ".hidden", "a..b", "name"}) {
    EXPECT_FALSE(IsUnsafeSegment(good)) << good;
  }
}

}  // namespace
}  // namespace lintaro
