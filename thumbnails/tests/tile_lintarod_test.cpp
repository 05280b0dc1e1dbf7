// Tiles end to end: a real lintarod serving a real folder of pictures, asked by curl, and the
// JPEG it sent decoded with libjpeg.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "catalogue/data_file.h"
#include "server/tests/lintarod_process.h"
#include "thumbnails/tests/case_name.h"
#include "thumbnails/tests/jpeg_probe.h"
#include "thumbnails/tests/test_pictures.h"

namespace lintaro {
namespace {

constexpr int64_t kFileTime = 1'000'000'000;  // Sun, 09 Sep 2001 01:46:40 GMT

// A half-open box: Contains includes the left and top edges and excludes left + width and top +
// height.
struct Rect {
  uint32_t left, top, width, height;
  bool Contains(uint32_t x, uint32_t y) const {
    return x >= left && x < left + width && y >= top && y < top + height;
  }
};

// One request: the target, extra curl arguments, the expected HTTP status, and the rectangle where
// the tile should be dark.
struct TileCase {
  const char* target;
  std::vector<std::string> curlArguments;
  int status;
  std::optional<Rect> picture;  // for 200: where the black picture shows; none: plain white
};

void PrintTo(const TileCase& c, std::ostream* out) {
  *out << c.target;
}

// The photo, 1024 x 768, fits as 80 x 60 and is centred at top (80 − 60) / 2 = 10. The band, 100 x
// 30, fits as 80 x 24 at top 28. An uppercase TN also gets a tile. A .png file holding text gives
// an all-white tile, a .txt file gives 400, and a missing file gives 404. An exact
// If-Modified-Since gives 304, and one second later gives 200.
const TileCase kTileCases[] = {
    {"/Pics/photo.jpg?tn", {}, 200, Rect{0, 10, 80, 60}},
    {"/Pics/photo.jpg?TN", {}, 200, Rect{0, 10, 80, 60}},
    {"/Pics/band.png?tn", {}, 200, Rect{0, 28, 80, 24}},
    {"/Pics/notes.png?tn", {}, 200, std::nullopt},
    {"/Pics/notes.txt?tn", {}, 400, std::nullopt},
    {"/Pics/gone.jpg?tn", {}, 404, std::nullopt},
    {"/Pics/photo.jpg?tn", {"-H", "If-Modified-Since: Sun, 09 Sep 2001 01:46:40 GMT"}, 304, {}},
    {"/Pics/photo.jpg?tn",
     {"-H", "If-Modified-Since: Sun, 09 Sep 2001 01:46:41 GMT"},
     200,
     Rect{0, 10, 80, 60}},
};

class TileThroughLintarod : public ::testing::TestWithParam<TileCase> {
 protected:
  // One server serves every row. The pictures, the share tree and its data file are all written
  // before Start.
  static void SetUpTestSuite() {
    server_ = std::make_unique<testing::LintarodProcess>();
    const std::string folder = server_->Home() + "/files";
    const testing::Rgba black{0, 0, 0, 255};
    ASSERT_TRUE(testing::WriteSolidPicture(folder + "/photo.jpg", 1024, 768, black));
    ASSERT_TRUE(testing::WriteSolidPicture(folder + "/band.png", 100, 30, black));
    std::ofstream(folder + "/notes.png") << "not a picture\n";
    std::ofstream(folder + "/notes.txt") << "not a picture\n";
    // Only photo.jpg gets the fixed time, because only the photo rows send If-Modified-Since.
    const timespec times[2] = {{kFileTime, 0}, {kFileTime, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (folder + "/photo.jpg").c_str(), times, 0), 0);

    // Adds a real (not virtual) share titled Pics that points at the files folder, which is why
    // every target begins with /Pics/.
    auto root = DefaultShareTree();
    auto pictures = std::make_unique<LintaroItem2>();
    pictures->title = "Pics";
    pictures->isVirtual = 0;
    pictures->path = folder;
    root->AddChild(std::move(pictures));
    ASSERT_TRUE(WriteShareDataFile(*root));
    ASSERT_TRUE(server_->Start());
  }
  static void TearDownTestSuite() { server_.reset(); }

  static std::unique_ptr<testing::LintarodProcess> server_;
};

std::unique_ptr<testing::LintarodProcess> TileThroughLintarod::server_;

TEST_P(TileThroughLintarod, ReplyAndDecodedTile) {
  const TileCase& c = GetParam();
  // Stops a row cleanly when the suite setup left no server behind.
  ASSERT_NE(server_, nullptr);
  const testing::CurlResult reply = server_->Curl(c.target, c.curlArguments);
  ASSERT_EQ(reply.status, c.status) << reply.head;
  // Any status other than 200 must come with an empty body.
  if (c.status != 200) {
    EXPECT_TRUE(reply.body.empty());
    return;
  }
  EXPECT_NE(reply.head.find("\r\nContent-Type: image/jpeg\r\n"), std::string::npos) << reply.head;
  // ProbeJpeg takes a byte vector, so the body is copied into one.
  const auto tile = testing::ProbeJpeg(std::vector<uint8_t>(reply.body.begin(), reply.body.end()));
  ASSERT_TRUE(tile.has_value());
  ASSERT_EQ(tile->width, 80u);
  ASSERT_EQ(tile->height, 80u);
  EXPECT_EQ(tile->lumaSampling[0], 2);
  EXPECT_EQ(tile->lumaSampling[1], 2);
  // Both chroma components are expected to use sampling factor 1.
  EXPECT_EQ(tile->chromaSampling[0][0], 1);
  EXPECT_EQ(tile->chromaSampling[1][1], 1);
  EXPECT_TRUE(tile->baselineMarker);
  EXPECT_EQ(tile->xDensity, 96);
  // Checks all 6400 pixels: dark (at most 64) inside the expected picture rectangle, light (at
  // least 191) everywhere else. Where no rectangle is given, the whole tile must be light.
  for (uint32_t y = 0; y < 80; ++y) {
    for (uint32_t x = 0; x < 80; ++x) {
      if (c.picture && c.picture->Contains(x, y)) {
        ASSERT_LE(tile->Luma(x, y), 64) << x << "," << y;
      } else {
        ASSERT_GE(tile->Luma(x, y), 191) << x << "," << y;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Requests, TileThroughLintarod, ::testing::ValuesIn(kTileCases),
                         [](const auto& row) {
                           return testing::CaseName(row.index, row.param.target);
                         });

}  // namespace
}  // namespace lintaro
