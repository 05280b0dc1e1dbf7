/*
 * Table-driven checks of FitToTile. Each row gives a picture size and either the expected fitted
 * size or nullopt, and the test compares first whether there is a result and then both sides. The
 * rows cover landscape, portrait and square pictures, rounding down and rounding half up,
 * enlargement of small pictures, the 160:1 limit, zero sides and the largest width.
 */
#include "thumbnails/tile_fit.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "thumbnails/tests/case_name.h"

namespace lintaro {
namespace {

struct FitCase {
  uint32_t width;
  uint32_t height;
  std::optional<PictureSize> fitted;
};

// Names the row in test listings and failure messages.
void PrintTo(const FitCase& c, std::ostream* out) {
  *out << c.width << "x" << c.height;
}

// Worked numbers: 1024 x 768 has ratio 1.333, and 80 / 1.333 = 60. For 1600 x 10, 80 / 160 = 0.5,
// which rounds up to 1. For 1601 x 10, 80 / 160.1 = 0.4997, which truncates to 0, so the result is
// nullopt. For 4294967295 x 1, the short side is far below 0.5 and also gives nullopt.
const FitCase kFitCases[] = {
    {1024, 768, PictureSize{80, 60}},
    {768, 1024, PictureSize{60, 80}},
    {500, 500, PictureSize{80, 80}},
    {100, 30, PictureSize{80, 24}},
    {30, 100, PictureSize{24, 80}},
    {4000, 3000, PictureSize{80, 60}},
    {3, 2, PictureSize{80, 53}},      // 53.33 rounds down
    {400, 297, PictureSize{80, 59}},  // 59.4
    {297, 400, PictureSize{59, 80}},
    {160, 99, PictureSize{80, 50}},  // 49.5 rounds up
    // Small pictures are enlarged.
    {16, 16, PictureSize{80, 80}},
    {1, 1, PictureSize{80, 80}},
    // 160 : 1 still rounds up to one row; anything longer fits to nothing.
    {1600, 10, PictureSize{80, 1}},
    {1601, 10, std::nullopt},
    {10, 1601, std::nullopt},
    {0, 10, std::nullopt},
    {10, 0, std::nullopt},
    {4294967295u, 1, std::nullopt},
};

class TileFitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(TileFitTest, FitsLongerSideTo80) {
  const FitCase& c = GetParam();
  const auto fitted = FitToTile(c.width, c.height);
  // Compares presence first, so the dereferences below run only when both sides have a value.
  ASSERT_EQ(fitted.has_value(), c.fitted.has_value()) << c.width << " x " << c.height;
  if (fitted) {
    EXPECT_EQ(fitted->width, c.fitted->width) << c.width << " x " << c.height;
    EXPECT_EQ(fitted->height, c.fitted->height) << c.width << " x " << c.height;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, TileFitTest, ::testing::ValuesIn(kFitCases), [](const auto& row) {
  // The row index is part of the name, so rows with equal sizes would still get different names.
  return testing::CaseName(
      row.index, std::to_string(row.param.width) + "x" + std::to_string(row.param.height));
});

}  // namespace
}  // namespace lintaro
