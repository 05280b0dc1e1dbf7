/*
 * Tests how ResolvePath maps a URL path onto the share tree, along with the helpers GetUrlPath,
 * IsRealFolder, IsRealFile and IsShareChainOn. The files on disk are written once for the whole
 * suite. The tree of virtual and real items is rebuilt for every test, because resolving a disk
 * entry adds transient children to it. A parameterised table lists each path with the URL path of
 * the item it should resolve to, or none. Separate cases check the fields of the transient items,
 * path joining, the URL path forms, the kinds on disk, the share chain and a folder deleted after
 * sharing.
 */
#include "catalogue/share_item.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/tests/test_folder.h"

namespace lintaro {
namespace {

using testing::TestFolder;

// Disk layout shared by the cases:
//   docs/    a+b.txt  R&D/  .secret  sub/deep.txt  caf\u00e9.txt  a\b  x  pinned
//   outside.txt  report.pdf  photos2009/a.jpg
// and the tree:
//   Home (virtual)
//     Photos (virtual) / 2009 (real folder photos2009)
//     Docs (real folder docs, uploads allowed) / Pinned (real file report.pdf, stored)
//     Slashed (real folder "docs/", as a drive root would end)
//     Gone (real folder, deleted from disk)
//     Report (real file report.pdf)
//     \u00c4rger (virtual)
class ShareTreeTest : public ::testing::Test {
 protected:
  // Writing a file also creates its parent folders, such as docs/sub and photos2009.
  static void SetUpTestSuite() {
    disk_ = new TestFolder;
    for (const char* file :
         {"docs/a+b.txt", "docs/.secret", "docs/sub/deep.txt", "docs/caf\xC3\xA9.txt", "docs/a\\b",
          "docs/x", "docs/pinned", "outside.txt", "report.pdf", "photos2009/a.jpg"}) {
      disk_->Write(file, "bytes");
    }
    // R&D has no files in it, so it has to be made on its own.
    disk_->MakeFolder("docs/R&D");
  }
  static void TearDownTestSuite() { delete disk_; }

  // The tree is rebuilt for each test because ResolvePath appends items to it and ShareChain
  // changes shared flags.
  void SetUp() override {
    root_ = std::make_unique<LintaroItem2>();
    root_->title = "Home";
    LintaroItem2* photos = Add(*root_, "Photos", "");
    Add(*photos, "2009", *disk_ / "photos2009");
    docs_ = Add(*root_, "Docs", *disk_ / "docs");
    // Only Docs allows uploads, which lets the transient-item test check that the flag is not
    // passed down.
    docs_->allowUpload = 1;
    Add(*docs_, "Pinned", *disk_ / "report.pdf");
    // The trailing separator checks that joining child names does not give a doubled slash.
    Add(*root_, "Slashed", *disk_ / "docs/");
    Add(*root_, "Gone", *disk_ / "deleted-folder");
    Add(*root_, "Report", *disk_ / "report.pdf");
    Add(*root_, "\xC3\x84rger", "");
  }

  // An empty path marks the item as virtual. AddChild takes ownership of the item and returns a
  // pointer that stays valid while the tree lives.
  static LintaroItem2* Add(LintaroItem2& parent, const std::string& title,
                           const std::string& path) {
    auto item = std::make_unique<LintaroItem2>();
    item->title = title;
    item->isVirtual = path.empty() ? 1 : 0;
    item->path = path;
    return parent.AddChild(std::move(item));
  }

  static TestFolder* disk_;
  std::unique_ptr<LintaroItem2> root_;
  LintaroItem2* docs_ = nullptr;
};
TestFolder* ShareTreeTest::disk_ = nullptr;

struct ResolveCase {
  const char* name;
  const char* path;
  const char* urlPath;  // GetUrlPath of the result; nullptr for none
};
// Lets gtest show a failing row by its path instead of raw bytes.
void PrintTo(const ResolveCase& row, std::ostream* out) {
  *out << row.path;
}

class ResolvePathTest : public ShareTreeTest, public ::testing::WithParamInterface<ResolveCase> {};

TEST_P(ResolvePathTest, Resolves) {
  const LintaroItem2* found = ResolvePath(*root_, GetParam().path);
  if (GetParam().urlPath == nullptr) {
    // The streamed message is built only when the check fails, that is when found is non-null, so
    // the dereference is reached only then.
    EXPECT_EQ(found, nullptr) << "resolved to " << GetUrlPath(*found);
  } else {
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(GetUrlPath(*found), GetParam().urlPath);
  }
}

// The rows show the rules. The path is split on slashes before each segment is percent-decoded, so
// %2F stays inside a segment. A raw plus becomes a space and a raw ampersand ends the segment.
// Item titles match without regard to ASCII case, while disk names and non-ASCII titles must match
// exactly. Stored children win over disk entries. Dot, backslash and NUL segments are refused
// after decoding, as is invalid UTF-8. Virtual items and files have no children on disk, and the
// root's own title is not a segment.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolvePathTest,
    ::testing::Values(ResolveCase{"EmptyIsRoot", "", "/"}, ResolveCase{"SlashIsRoot", "/", "/"},
                      ResolveCase{"SlashesAreRoot", "///", "/"},
                      ResolveCase{"VirtualFolder", "/Photos", "/Photos/"},
                      ResolveCase{"TrailingSlash", "/Photos/", "/Photos/"},
                      ResolveCase{"DoubledSlashes", "//Photos///2009", "/Photos/2009/"},
                      ResolveCase{"DiskNamesMatchExactly", "/PHOTOS/2009/A.jpg", nullptr},
                      ResolveCase{"TitleCaseFolded", "/pHoToS/2009/a.jpg", "/Photos/2009/a.jpg"},
                      ResolveCase{"NonAsciiExact", "/%C3%84rger", "/\xC3\x84rger/"},
                      ResolveCase{"NonAsciiNotFolded", "/%C3%A4rger", nullptr},
                      ResolveCase{"EncodedPlus", "/Docs/a%2Bb.txt", "/Docs/a+b.txt"},
                      ResolveCase{"RawPlusIsSpace", "/Docs/a+b.txt", nullptr},
                      ResolveCase{"EncodedAmpersand", "/Docs/R%26D", "/Docs/R&D/"},
                      ResolveCase{"RawAmpersandEndsSegment", "/Docs/R&D", nullptr},
                      ResolveCase{"Utf8Name", "/Docs/caf%C3%A9.txt", "/Docs/caf\xC3\xA9.txt"},
                      ResolveCase{"HiddenFileResolves", "/Docs/.secret", "/Docs/.secret"},
                      ResolveCase{"Nested", "/Docs/sub/deep.txt", "/Docs/sub/deep.txt"},
                      ResolveCase{"NestedFolder", "/docs/sub/", "/Docs/sub/"},
                      ResolveCase{"StoredChildBeforeDisk", "/Docs/pinned", "/Docs/Pinned"},
                      ResolveCase{"EncodedSlashStaysInSegment", "/Docs/sub%2Fdeep.txt", nullptr},
                      ResolveCase{"RawDotDot", "/Docs/../outside.txt", nullptr},
                      ResolveCase{"EncodedDotDot", "/Docs/%2E%2E/outside.txt", nullptr},
                      ResolveCase{"MixedCaseEncodedDotDot", "/Docs/%2e%2E/outside.txt", nullptr},
                      ResolveCase{"DotDotAfterSubfolder", "/Docs/sub/../../outside.txt", nullptr},
                      ResolveCase{"SingleDot", "/Docs/./a%2Bb.txt", nullptr},
                      ResolveCase{"BackslashRefusedThoughNamed", "/Docs/a%5Cb", nullptr},
                      ResolveCase{"BackslashDotDot", "/Docs/..%5Coutside.txt", nullptr},
                      ResolveCase{"NulRefusedThoughPrefixExists", "/Docs/x%00.txt", nullptr},
                      ResolveCase{"MissingEntry", "/Docs/missing", nullptr},
                      ResolveCase{"InvalidUtf8", "/Docs/x%FF", nullptr},
                      ResolveCase{"DeletedFolderItself", "/Gone", "/Gone/"},
                      ResolveCase{"BelowDeletedFolder", "/Gone/anything", nullptr},
                      ResolveCase{"FileShare", "/Report", "/Report"},
                      ResolveCase{"BelowFileShare", "/Report/x", nullptr},
                      ResolveCase{"VirtualHasNoDisk", "/Photos/a.jpg", nullptr},
                      ResolveCase{"UnknownTopLevel", "/Nothing", nullptr},
                      ResolveCase{"RootTitleIsNoSegment", "/Home", nullptr}),
    [](const auto& row) { return std::string(row.param.name); });

// Resolving a folder on disk adds it as the last child of its parent, with the joined path and
// sharing on.
TEST_F(ShareTreeTest, TransientItemsJoinTheTreeWithoutUpload) {
  LintaroItem2* sub = ResolvePath(*root_, "/Docs/sub");
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->parent, docs_);
  EXPECT_EQ(docs_->children.back().get(), sub);
  EXPECT_EQ(sub->title, "sub");
  EXPECT_EQ(sub->path, *disk_ / "docs/sub");
  EXPECT_EQ(sub->isVirtual, 0);
  EXPECT_EQ(sub->shared, 1);
  EXPECT_EQ(sub->allowUpload, 0) << "uploads only into folders the user added";
  EXPECT_TRUE(IsRealFolder(*sub));
}

// The parent path "docs/" joined with "sub" and "deep.txt" gives docs/sub/deep.txt.
TEST_F(ShareTreeTest, FolderPathEndingInSlashGivesNoDoubledSeparator) {
  LintaroItem2* deep = ResolvePath(*root_, "/Slashed/sub/deep.txt");
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(deep->path, *disk_ / "docs/sub/deep.txt");
}

// A folder's URL path ends in a slash and a file's does not, while the root is just "/".
TEST_F(ShareTreeTest, UrlPaths) {
  EXPECT_EQ(GetUrlPath(*root_), "/");
  EXPECT_EQ(GetUrlPath(*ResolvePath(*root_, "/Photos/2009")), "/Photos/2009/");
  EXPECT_EQ(GetUrlPath(*ResolvePath(*root_, "/Report")), "/Report");
  // A title is inserted as it is, not percent-encoded.
  EXPECT_EQ(GetUrlPath(*ResolvePath(*root_, "/Docs/R%26D")), "/Docs/R&D/");
}

// Both kinds need a non-virtual item whose path is not empty and exists on disk. A virtual item
// fails even when its path exists.
TEST_F(ShareTreeTest, KindsOnDisk) {
  struct Row {
    int32_t isVirtual;
    std::string path;
    bool folder;
    bool file;
  };
  const Row rows[] = {
      {0, *disk_ / "docs", true, false},
      {0, *disk_ / "report.pdf", false, true},
      {1, *disk_ / "docs", false, false},
      {1, *disk_ / "report.pdf", false, false},
      {0, "", false, false},
      {0, *disk_ / "missing", false, false},
  };
  for (const Row& row : rows) {
    LintaroItem item;
    item.isVirtual = row.isVirtual;
    item.path = row.path;
    EXPECT_EQ(IsRealFolder(item), row.folder) << row.isVirtual << " " << row.path;
    EXPECT_EQ(IsRealFile(item), row.file) << row.isVirtual << " " << row.path;
  }
}

// Every item from this one up to the root must be shared, so clearing the flag on Docs or on the
// root turns the chain off below it.
TEST_F(ShareTreeTest, ShareChain) {
  LintaroItem2* deep = ResolvePath(*root_, "/Docs/sub/deep.txt");
  ASSERT_NE(deep, nullptr);
  EXPECT_TRUE(IsShareChainOn(*deep));
  docs_->shared = 0;
  EXPECT_FALSE(IsShareChainOn(*deep));
  EXPECT_TRUE(IsShareChainOn(*ResolvePath(*root_, "/Report")));
  root_->shared = 0;
  EXPECT_FALSE(IsShareChainOn(*ResolvePath(*root_, "/Report")));
  EXPECT_FALSE(IsShareChainOn(*root_));
}

// The kind is checked against the disk at each call, yet the URL path keeps the folder form once
// the folder is gone.
TEST_F(ShareTreeTest, DeletedFolderStillServedAsItsItem) {
  std::filesystem::create_directory(*disk_ / "deleted-folder");
  LintaroItem2* gone = ResolvePath(*root_, "/Gone");
  ASSERT_NE(gone, nullptr);
  EXPECT_TRUE(IsRealFolder(*gone));
  std::filesystem::remove(*disk_ / "deleted-folder");
  EXPECT_FALSE(IsRealFolder(*gone));
  EXPECT_EQ(GetUrlPath(*gone), "/Gone/");
}

}  // namespace
}  // namespace lintaro
