/*
 * Checks the text helpers behind page listings: digit grouping of sizes, local-time dates, reading
 * both from files on disk, HTML and URL-segment escaping of names, and repair of invalid UTF-8.
 * Parameterised suites pair each input with its expected text. The date fixture swaps the TZ
 * variable around each case and restores it. The file fixture makes files with a chosen size and
 * modification time in a fresh temporary folder, which is deleted afterwards.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "pages/html_text.h"
#include "pages/page_assembly.h"

namespace lintaro {
namespace {

struct SizeCase {
  uint64_t size;
  const char* text;
};

class FileSize : public testing::TestWithParam<SizeCase> {};

TEST_P(FileSize, GroupsDigitsInThrees) {
  EXPECT_EQ(FormatFileSize(GetParam().size), GetParam().text);
}

// The cases sit on both sides of each comma boundary, such as 999 and 1,000, and end with the
// largest uint64_t, twenty digits in seven groups.
INSTANTIATE_TEST_SUITE_P(
    Sizes, FileSize,
    testing::Values(SizeCase{0, "0"}, SizeCase{7, "7"}, SizeCase{999, "999"},
                    SizeCase{1000, "1,000"}, SizeCase{12345, "12,345"}, SizeCase{100000, "100,000"},
                    SizeCase{1234567, "1,234,567"}, SizeCase{5000000000ull, "5,000,000,000"},
                    SizeCase{18446744073709551615ull, "18,446,744,073,709,551,615"}));

struct DateCase {
  const char* timeZone;
  int64_t unixSeconds;
  const char* text;
};

class FileDate : public testing::TestWithParam<DateCase> {
 protected:
  // The old TZ value is kept along with whether it existed, because an unset variable and an empty
  // one are restored differently; tzset makes local-time conversion see the new zone.
  void SetUp() override {
    const char* old = std::getenv("TZ");
    oldZone_ = old ? old : "";
    hadZone_ = old != nullptr;
    setenv("TZ", GetParam().timeZone, 1);
    tzset();
  }
  void TearDown() override {
    if (hadZone_) {
      setenv("TZ", oldZone_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  std::string oldZone_;
  bool hadZone_ = false;
};

TEST_P(FileDate, IsLocalTimeWithPaddedFields) {
  EXPECT_EQ(FormatFileDate(GetParam().unixSeconds), GetParam().text);
}

// In POSIX zone strings a positive offset lies west of UTC, so +5 gives 16:00 on the previous day;
// the last case lies past the largest signed 32-bit seconds value.
INSTANTIATE_TEST_SUITE_P(
    Dates, FileDate,
    testing::Values(DateCase{"UTC0", 1262682423, "2010-01-05 09:07:03"},
                    // Local time, not UTC: three hours east, across midnight and a year end.
                    DateCase{"XXX-3", 1293829200, "2011-01-01 00:00:00"},
                    DateCase{"XXX+5", 1293829200, "2010-12-31 16:00:00"},
                    DateCase{"UTC0", 0, "1970-01-01 00:00:00"},
                    DateCase{"UTC0", 4102444799, "2099-12-31 23:59:59"}));

class FileTexts : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the six X characters in place, so the array must be writable and afterwards
    // holds the created folder's name.
    char pattern[] = "/tmp/lintaro-pages-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string MakeFile(const std::string& name, off_t size, time_t mtime) {
    const std::string path = folder_ + "/" + name;
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(ftruncate(fd, size), 0);  // sparse: a 5 GB size costs no disk
    const timespec times[2] = {{mtime, 0}, {mtime, 0}};
    EXPECT_EQ(futimens(fd, times), 0);
    ::close(fd);
    return path;
  }

  std::string folder_;
};

TEST_F(FileTexts, ReadSizeAndDateFromDisk) {
  // UTC0 makes the expected date equal the UTC reading of the stored modification time.
  setenv("TZ", "UTC0", 1);
  tzset();
  const std::string small = MakeFile("small.txt", 1000, 1262682423);
  EXPECT_EQ(FileSizeText(small), "1,000");
  EXPECT_EQ(FileDateText(small), "2010-01-05 09:07:03");
  const std::string huge = MakeFile("huge.bin", 5000000000, 1262682423);
  EXPECT_EQ(FileSizeText(huge), "5,000,000,000");
}

TEST_F(FileTexts, MissingEntriesGiveEmptyTexts) {
  EXPECT_EQ(FileSizeText(folder_ + "/gone.txt"), "");
  EXPECT_EQ(FileDateText(folder_ + "/gone.txt"), "");
}

struct EscapeCase {
  const char* input;
  const char* html;
  const char* urlSegment;
};

class Escaping : public testing::TestWithParam<EscapeCase> {};

TEST_P(Escaping, ByContext) {
  std::string html;
  AppendHtml(html, GetParam().input);
  EXPECT_EQ(html, GetParam().html);
  std::string url;
  AppendUrlSegment(url, GetParam().input);
  EXPECT_EQ(url, GetParam().urlSegment);
}

// HTML escaping changes only &, <, >, " and '. The URL segment form keeps letters, digits, '-',
// '_', '.' and '~', and percent-encodes every other byte in upper-case hex, including the slash,
// each byte of a UTF-8 sequence, and a space as %20 rather than '+'.
INSTANTIATE_TEST_SUITE_P(
    Names, Escaping,
    testing::Values(
        EscapeCase{"plain-Name_1.txt~", "plain-Name_1.txt~", "plain-Name_1.txt~"},
        EscapeCase{"a+b.txt", "a+b.txt", "a%2Bb.txt"},
        EscapeCase{"a&b.txt", "a&amp;b.txt", "a%26b.txt"},
        EscapeCase{"50%.txt", "50%.txt", "50%25.txt"}, EscapeCase{"#1.txt", "#1.txt", "%231.txt"},
        EscapeCase{"what?.txt", "what?.txt", "what%3F.txt"},
        EscapeCase{"caf\xc3\xa9.txt", "caf\xc3\xa9.txt", "caf%C3%A9.txt"},
        EscapeCase{"two words", "two words", "two%20words"}, EscapeCase{"a/b", "a/b", "a%2Fb"},
        EscapeCase{"<img src=x onerror=alert(1)>.txt", "&lt;img src=x onerror=alert(1)&gt;.txt",
                   "%3Cimg%20src%3Dx%20onerror%3Dalert%281%29%3E.txt"},
        EscapeCase{"\"it's\"", "&quot;it&#39;s&quot;", "%22it%27s%22"}));

// A lone 0xff is never valid UTF-8, so it becomes the three bytes of U+FFFD while the letters
// around it stay.
TEST(Utf8, ValidTextUnchangedInvalidBytesReplaced) {
  EXPECT_EQ(ToUtf8("caf\xc3\xa9"), "caf\xc3\xa9");
  EXPECT_EQ(ToUtf8(""), "");
  EXPECT_EQ(ToUtf8("a\xff"
                   "b"),
            "a\xef\xbf\xbd"
            "b");
}

}  // namespace
}  // namespace lintaro
