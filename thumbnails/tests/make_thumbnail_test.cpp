/*
 * Tests MakeThumbnail end to end: each case writes a synthetic picture, makes its tile and decodes
 * the JPEG back with ProbeJpeg. The checks cover the coding, where a black picture lies on white
 * (judged by luma thresholds), the centre colour, plain white for unreadable or missing files,
 * identical bytes across threads, and EncodeJpeg's refusal of inconsistent input.
 */
#include "thumbnails/make_thumbnail.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "thumbnails/jpeg_encoder.h"
#include "thumbnails/tests/case_name.h"
#include "thumbnails/tests/jpeg_probe.h"
#include "thumbnails/tests/test_pictures.h"

namespace lintaro {
namespace {

using testing::JpegProbe;
using testing::Rgba;

constexpr Rgba kBlack{0, 0, 0, 255};

// Quality 90 leaves a little ringing at a black-on-white edge, far from the 0 / 255 levels.
constexpr int kDarkAtMost = 64;
// Both thresholds lie a quarter of the range away from the pure levels, which leaves room for that
// ringing.
constexpr int kLightAtLeast = 191;

struct Rect {
  uint32_t left, top, width, height;
  bool Contains(uint32_t x, uint32_t y) const {
    return x >= left && x < left + width && y >= top && y < top + height;
  }
};

struct PlacementCase {
  const char* file;
  uint32_t width;
  uint32_t height;
  std::optional<Rect> picture;  // where the tile shows the picture; none: plain white
};

// Names the row in test listings and failure messages.
void PrintTo(const PlacementCase& c, std::ostream* out) {
  *out << c.file;
}

// Offsets follow from centring in 80: 1024 x 768 fits to 80 x 60, so top is (80 - 60) / 2 = 10;
// 100 x 30 fits to 80 x 24, so top is 28. A 16 x 16 picture is expected to fill the whole tile,
// and 1700 x 10 would be under one pixel high, so only white is expected.
const PlacementCase kPlacementCases[] = {
    {"wide.jpg", 1024, 768, Rect{0, 10, 80, 60}},
    {"tall.png", 768, 1024, Rect{10, 0, 60, 80}},
    {"band.gif", 100, 30, Rect{0, 28, 80, 24}},
    // 59 rows leave 10 above and 11 below; 59 columns 10 left and 11 right.
    {"odd.tif", 400, 297, Rect{0, 10, 80, 59}},
    {"odd-tall.bmp", 297, 400, Rect{10, 0, 59, 80}},
    {"icon.ppm", 16, 16, Rect{0, 0, 80, 80}},
    {"huge.jpg", 4000, 3000, Rect{0, 10, 80, 60}},
    {"panorama.png", 1700, 10, std::nullopt},
};

// The ADD_FAILURE keeps the test failing even when later checks pass on the empty probe, as
// ExpectPlainWhite does when there are no rows.
JpegProbe MakeAndProbe(const std::string& path) {
  const std::vector<uint8_t> jpeg = MakeThumbnail(path);
  const auto probe = testing::ProbeJpeg(jpeg);
  if (!probe) ADD_FAILURE() << "the tile of " << path << " is not a readable JPEG";
  return probe.value_or(JpegProbe{});
}

// 2 x 2 luma against 1 x 1 chroma is 4:2:0 subsampling; it comes with baseline Huffman coding and
// the 96 dpi JFIF density that EncodeJpeg promises.
void ExpectTileCoding(const JpegProbe& tile) {
  EXPECT_EQ(tile.width, 80u);
  EXPECT_EQ(tile.height, 80u);
  EXPECT_EQ(tile.components, 3);
  EXPECT_EQ(tile.lumaSampling[0], 2);
  EXPECT_EQ(tile.lumaSampling[1], 2);
  for (const auto& chroma : tile.chromaSampling) {
    EXPECT_EQ(chroma[0], 1);
    EXPECT_EQ(chroma[1], 1);
  }
  EXPECT_TRUE(tile.baselineMarker);
  EXPECT_FALSE(tile.progressive);
  EXPECT_FALSE(tile.arithmetic);
  EXPECT_TRUE(tile.jfif);
  EXPECT_EQ(tile.densityUnit, 1);
  EXPECT_EQ(tile.xDensity, 96);
  EXPECT_EQ(tile.yDensity, 96);
}

// 250 leaves room for coding error on pure white; an ASSERT here ends only this helper, at the
// first pixel that fails.
void ExpectPlainWhite(const JpegProbe& tile) {
  for (uint32_t y = 0; y < tile.height; ++y) {
    for (uint32_t x = 0; x < tile.width; ++x) {
      for (int c = 0; c < 3; ++c) {
        ASSERT_GE(tile.Channel(x, y, c), 250) << "at " << x << "," << y;
      }
    }
  }
}

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, PictureSitsOnWhiteAtItsOffsets) {
  const PlacementCase& c = GetParam();
  testing::TempFolder folder;
  const std::string path = folder.File(c.file);
  ASSERT_TRUE(testing::WriteSolidPicture(path, c.width, c.height, kBlack));

  const JpegProbe tile = MakeAndProbe(path);
  ASSERT_EQ(tile.rgb.size(), 80u * 80u * 3u);
  ExpectTileCoding(tile);
  if (!c.picture) {
    ExpectPlainWhite(tile);
    return;
  }
  // Every pixel is judged, so a picture shifted by a single row or column fails at its edge.
  for (uint32_t y = 0; y < 80; ++y) {
    for (uint32_t x = 0; x < 80; ++x) {
      const int luma = tile.Luma(x, y);
      if (c.picture->Contains(x, y)) {
        ASSERT_LE(luma, kDarkAtMost) << c.file << " at " << x << "," << y;
      } else {
        ASSERT_GE(luma, kLightAtLeast) << c.file << " at " << x << "," << y;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, PlacementTest, ::testing::ValuesIn(kPlacementCases),
                         [](const auto& row) {
                           return testing::CaseName(row.index, row.param.file);
                         });

struct ColourCase {
  const char* file;
  Rgba stored;
  int bands;
  Rgba shown;
};

// Names the row in test listings and failure messages.
void PrintTo(const ColourCase& c, std::ostream* out) {
  *out << c.file;
}

// With one band, the stored level 100 is expected to reach all three channels alike.
const ColourCase kColourCases[] = {
    {"red.jpg", {255, 0, 0, 255}, 3, {255, 0, 0, 255}},
    {"grey.png", {100, 0, 0, 255}, 1, {100, 100, 100, 255}},
    // Transparency is ignored, not blended with the white ground: the red stays red.
    {"half-clear.png", {255, 0, 0, 128}, 4, {255, 0, 0, 255}},
};

class ColourTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourTest, PictureColoursReachTheTile) {
  const ColourCase& c = GetParam();
  testing::TempFolder folder;
  const std::string path = folder.File(c.file);
  ASSERT_TRUE(testing::WriteSolidPicture(path, 300, 200, c.stored, c.bands));

  const JpegProbe tile = MakeAndProbe(path);
  ASSERT_EQ(tile.rgb.size(), 80u * 80u * 3u);
  const uint8_t expected[3] = {c.shown.red, c.shown.green, c.shown.blue};
  for (int channel = 0; channel < 3; ++channel) {
    // A 300 x 200 picture spans the full width and about two thirds of the height, centred, so
    // (40, 40) lies inside it; 24 allows for JPEG colour loss.
    EXPECT_NEAR(tile.Channel(40, 40, channel), expected[channel], 24)
        << c.file << " channel " << channel;
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, ColourTest, ::testing::ValuesIn(kColourCases),
                         [](const auto& row) {
                           return testing::CaseName(row.index, row.param.file);
                         });

struct UnreadableCase {
  const char* file;
  std::string content;
};

// Names the row in test listings and failure messages.
void PrintTo(const UnreadableCase& c, std::ostream* out) {
  *out << c.file;
}

// Each file bears an image extension, so only its content makes it unreadable: plain text, nothing
// at all, or a file of just ten bytes.
const UnreadableCase kUnreadableCases[] = {
    {"notes.png", "These are notes, not a picture.\n"},
    {"empty.jpg", ""},
    {"cut.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10)},
};

class UnreadableTest : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadableTest, GivesPlainWhiteTile) {
  testing::TempFolder folder;
  const std::string path = folder.File(GetParam().file);
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the tile is made.
  std::ofstream(path, std::ios::binary) << GetParam().content;

  const JpegProbe tile = MakeAndProbe(path);
  ExpectTileCoding(tile);
  ExpectPlainWhite(tile);
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadableTest, ::testing::ValuesIn(kUnreadableCases),
                         [](const auto& row) {
                           return testing::CaseName(row.index, row.param.file);
                         });

// The name is in an empty folder, so opening fails in libvips and the white tile remains.
TEST(MakeThumbnailTest, MissingFileGivesPlainWhiteTile) {
  testing::TempFolder folder;
  const JpegProbe tile = MakeAndProbe(folder.File("gone.jpg"));
  ExpectPlainWhite(tile);
}

// Connection threads make tiles at the same time; libvips's shared state must not mix them.
TEST(MakeThumbnailTest, ThreadsMakingTilesAtOnceGetTheSameBytes) {
  testing::TempFolder folder;
  const std::string wide = folder.File("wide.jpg");
  const std::string tall = folder.File("tall.png");
  const std::string broken = folder.File("broken.gif");
  ASSERT_TRUE(testing::WriteSolidPicture(wide, 640, 480, {10, 200, 30, 255}));
  ASSERT_TRUE(testing::WriteSolidPicture(tall, 200, 500, {200, 10, 90, 255}));
  // This file fails inside libvips, so the shared error buffer is exercised while other threads
  // succeed.
  std::ofstream(broken) << "GIF89a and then nothing";
  const std::vector<std::string> paths = {wide, tall, broken};
  std::vector<std::vector<uint8_t>> expected;
  // Reference bytes are made serially before any thread starts; the same input must encode to the
  // same bytes for the comparison to hold.
  for (const auto& path : paths) expected.push_back(MakeThumbnail(path));

  constexpr int kThreads = 4;
  constexpr int kRounds = 5;
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        // Offsetting by the thread number keeps all three files being made at once in every round.
        const size_t which = static_cast<size_t>(t + round) % paths.size();
        // Each thread counts in its own slot, so the counters need no lock.
        if (MakeThumbnail(paths[which]) != expected[which]) ++mismatches[static_cast<size_t>(t)];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[static_cast<size_t>(t)], 0);
}

TEST(EncodeJpegTest, PictureWithoutPixelsGivesNoBytes) {
  EXPECT_TRUE(EncodeJpeg(RgbPicture{}).empty());
  // Pixels must be exactly width * height * 3 bytes, so 10 bytes for 80 x 80 is rejected before
  // libjpeg runs.
  EXPECT_TRUE(EncodeJpeg(RgbPicture{80, 80, std::vector<uint8_t>(10)}).empty());
}

}  // namespace
}  // namespace lintaro
