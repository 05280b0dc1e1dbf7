#include "thumbnails/image_kind.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string_view>

#include "thumbnails/tests/case_name.h"

namespace lintaro {
namespace {

struct KindCase {
  std::string_view name;
  uint32_t kind;
};

// Names the row in test listings and failure messages.
void PrintTo(const KindCase& c, std::ostream* out) {
  *out << c.name;
}

constexpr KindCase kKindCases[] = {
    {"a.bmp", 1},
    {"photo.JPG", 3},
    {"photo.jpeg", 3},
    {"a.gif", 2},
    {"a.png", 4},
    {"a.mng", 17},
    {"a.JNG", 17},
    {"a.ico", 5},
    {"a.tiff", 6},
    {"a.tif", 6},
    {"a.tga", 7},
    {"a.pcx", 8},
    {"a.wbmp", 9},
    {"a.wmf", 10},
    {"a.EMF", 10},
    {"a.jbg", 16},
    {"a.jp2", 11},
    {"a.j2k", 11},
    {"a.jpc", 12},
    {"a.j2c", 12},
    {"a.pgx", 13},
    {"a.ras", 15},
    {"a.pnm", 14},
    {"a.pgm", 14},
    {"a.PpM", 14},
    {"/home/u/café.PNG", 4},
    // Only the text after the last dot of the whole path counts.
    {"/srv/photos.jpg/notes.txt", 0},
    {"archive.tar.gz", 0},
    {"/srv/my.pictures/jpg", 0},
    {"a.png.txt", 0},
    {"photo.", 0},
    {"photo.jpgx", 0},
    {"photo.jp", 0},
    {"photo.jpg ", 0},
    // A name without any dot is compared whole.
    {"README", 0},
    {"png", 4},
    {"/srv/png", 0},
    {"", 0},
};

class ImageKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(ImageKindTest, KindOfName) {
  EXPECT_EQ(ImageKindFromName(GetParam().name), GetParam().kind) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Names, ImageKindTest, ::testing::ValuesIn(kKindCases),
                         [](const auto& row) {
                           return testing::CaseName(row.index, row.param.name);
                         });

}  // namespace
}  // namespace lintaro
