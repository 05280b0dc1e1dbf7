/*
 * Checks ContentTypeOf, which maps a path's extension to a content type through a mime.types-style
 * table. One suite writes a small table once and runs every parameter row against it. The rows
 * cover case folding, several extensions on one line, the first of two lines claiming one
 * extension, only the last dot counting, comments, and a 39-character limit on the returned type.
 * Anything unmatched gives application/x-msdownload. A second test calls the one-argument form and
 * relies on the host's own table.
 */
#include "platform/content_type.h"

#include <gtest/gtest.h>

#include "platform/tests/test_folder.h"

namespace lintaro {
namespace {

struct ContentTypeCase {
  const char* name;
  const char* path;
  const char* expected;
};
// Failure messages show the row's path rather than its case name.
void PrintTo(const ContentTypeCase& row, std::ostream* out) {
  *out << row.path;
}

class ContentTypeTableTest : public ::testing::TestWithParam<ContentTypeCase> {
 protected:
  // Runs once for all rows, so the folder and the table path in the static members are shared
  // until TearDownTestSuite deletes the folder.
  static void SetUpTestSuite() {
    folder_ = new testing::TestFolder;
    // The two text lines both claim txt, so the earlier one must win. The two long application
    // types straddle the limit: the first is longer than 39 characters, the second exactly 39.
    table_ = folder_->Write("mime.types",
                            "# comment line\n"
                            "application/pdf\t\t\tpdf\n"
                            "image/jpeg\t\t\tjpeg jpg jpe # trailing comment\n"
                            "text/plain txt\n"
                            "text/other txt\n"
                            "application/vnd.this-type-name-is-longer-than-39 long\n"
                            "application/exactly-thirty-nine-chars-x fit\n"
                            "type/without-extensions\n");
  }
  static void TearDownTestSuite() { delete folder_; }
  static testing::TestFolder* folder_;
  static std::string table_;
};
testing::TestFolder* ContentTypeTableTest::folder_ = nullptr;
std::string ContentTypeTableTest::table_;

TEST_P(ContentTypeTableTest, LooksUpTheExtension) {
  EXPECT_EQ(ContentTypeOf(GetParam().path, table_), GetParam().expected);
}

// The last argument names each instantiated test after the row's name field, so those names must
// stay unique and valid as identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContentTypeTableTest,
    ::testing::Values(
        ContentTypeCase{"Plain", "/s/report.pdf", "application/pdf"},
        ContentTypeCase{"UpperCaseExtension", "/s/report.PDF", "application/pdf"},
        ContentTypeCase{"SecondExtensionOfALine", "/s/a.JpG", "image/jpeg"},
        ContentTypeCase{"FirstTypeWins", "/s/notes.txt", "text/plain"},
        ContentTypeCase{"LastDotCounts", "/s/archive.pdf.txt", "text/plain"},
        ContentTypeCase{"Unknown", "/s/tool.xyz", "application/x-msdownload"},
        ContentTypeCase{"NoDot", "/s/README", "application/x-msdownload"},
        ContentTypeCase{"DotOnlyInFolderName", "/s/v1.pdf/README", "application/x-msdownload"},
        ContentTypeCase{"TrailingDot", "/s/file.", "application/x-msdownload"},
        ContentTypeCase{"TooLongForTheValue", "/s/a.long", "application/x-msdownload"},
        ContentTypeCase{"ThirtyNineCharactersFit", "/s/a.fit",
                        "application/exactly-thirty-nine-chars-x"},
        ContentTypeCase{"CommentWordIsNoExtension", "/s/a.comment", "application/x-msdownload"}),
    [](const auto& row) { return std::string(row.param.name); });

// No table is passed here, so the expected types hold only where the machine's table maps jpg and
// html this way.
TEST(ContentTypeSystemTableTest, UsesEtcMimeTypes) {
  EXPECT_EQ(ContentTypeOf("/home/u/Photos/IMG_0001.JPG"), "image/jpeg");
  EXPECT_EQ(ContentTypeOf("/home/u/index.html"), "text/html");
  EXPECT_EQ(ContentTypeOf("/home/u/setup"), "application/x-msdownload");
}

}  // namespace
}  // namespace lintaro
