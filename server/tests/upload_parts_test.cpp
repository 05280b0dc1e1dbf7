// The pure pieces of an upload: boundary, announced length, the first part's file name.

#include "server/upload_parts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "server/tests/upload_case_name.h"

namespace lintaro {
namespace {

using namespace std::string_literals;

// contentType is the whole header value. boundary is the expected result, with nullopt when none
// is found.
struct BoundaryCase {
  const char* contentType;
  std::optional<std::string> boundary;
};

// The rows show that the parameter name matches in any letter case. The value runs to the end of
// the header, keeping quotes and later parameters. An empty value after '=' gives an empty string,
// and a missing "boundary=" gives nullopt.
const BoundaryCase kBoundaryCases[] = {
    {"multipart/form-data; boundary=----WebKitFormBoundaryX", "----WebKitFormBoundaryX"},
    {"multipart/form-data; BOUNDARY=abc", "abc"},
    {"multipart/form-data; boundary=\"abc\"", "\"abc\""},  // quotes stay
    {"multipart/form-data; boundary=abc; charset=x", "abc; charset=x"},
    {"text/plain; boundary=abc", "abc"},  // the media type is not examined
    {"multipart/form-data; boundary=", ""},
    {"multipart/form-data", std::nullopt},
    {"multipart/form-data; boundary abc", std::nullopt},
};

class FindBoundaryTest : public testing::TestWithParam<BoundaryCase> {};

TEST_P(FindBoundaryTest, TakesTheRestOfTheValue) {
  EXPECT_EQ(FindBoundary(GetParam().contentType), GetParam().boundary) << GetParam().contentType;
}

// The row number is prefixed because two content types could reduce to the same letters and
// digits, and duplicate test names are not allowed.
INSTANTIATE_TEST_SUITE_P(Table, FindBoundaryTest, testing::ValuesIn(kBoundaryCases),
                         upload_test::ByNumberAnd<&BoundaryCase::contentType>());

// The rows show that a null, empty or non-numeric value reads as 0. Leading spaces and trailing
// junk are skipped ("12abc" gives 12). Overflow saturates at 18446744073709551615, and "-1" wraps
// to that same maximum.
TEST(ParseContentLengthTest, ReadsUnsigned64BitDecimal) {
  const struct {
    const char* value;
    uint64_t length;
  } cases[] = {
      {nullptr, 0},
      {"", 0},
      {"abc", 0},
      {"0", 0},
      {"1073741824", 1073741824ULL},
      {"18446744073709551615", UINT64_MAX},
      {"99999999999999999999999", UINT64_MAX},  // too large saturates, never wraps small
      {"-1", UINT64_MAX},                       // a sign wraps as the C library does
      {" 12 ", 12},
      {"12abc", 12},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseContentLength(c.value), c.length) << (c.value ? c.value : "(none)");
  }
}

struct PartHeadCase {
  const char* why;
  // The head starts with the CR LF left over after the delimiter and ends with the blank line.
  std::string head;  // from after the opening delimiter to the data start
  std::optional<std::string> name;
};

// Only the Content-Disposition line is searched, with header and parameter names in any case. A
// quoted name ends at its quote or at the line end, while an unquoted one runs to the line end,
// including later parameters. The s suffix keeps the bytes after a NUL, which a plain literal
// would cut off.
const PartHeadCase kPartHeadCases[] = {
    {"browser form",
     "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a b.txt\"\r\n"
     "Content-Type: text/plain\r\n\r\n",
     "a b.txt"},
    {"header names in another case",
     "\r\ncontent-disposition: form-data; FILENAME=\"x.bin\"\r\n\r\n", "x.bin"},
    {"unquoted name runs to the line end",
     "\r\nContent-Disposition: form-data; filename=x.txt; size=3\r\n\r\n", "x.txt; size=3"},
    {"quoted name ends at its quote",
     "\r\nContent-Disposition: form-data; filename=\"x.txt\"; size=3\r\n\r\n", "x.txt"},
    {"unclosed quote ends at the line end",
     "\r\nContent-Disposition: form-data; filename=\"x.txt\r\n\r\n", "x.txt"},
    {"empty name", "\r\nContent-Disposition: form-data; filename=\"\"\r\n\r\n", ""},
    {"escapes are left for later",
     "\r\nContent-Disposition: form-data; filename=\"a%22b.txt\"\r\n\r\n", "a%22b.txt"},
    {"NUL byte kept so that it can be refused",
     "\r\nContent-Disposition: form-data; filename=\"a\0b\"\r\n\r\n"s, "a\0b"s},
    {"no Content-Disposition", "\r\nContent-Type: text/plain; filename=\"x\"\r\n\r\n",
     std::nullopt},
    {"no filename", "\r\nContent-Disposition: form-data; name=\"file\"\r\n\r\n", std::nullopt},
    {"filename on a later line",
     "\r\nContent-Disposition: form-data; name=\"f\"\r\nX-Other: filename=\"x\"\r\n\r\n",
     std::nullopt},
};

class FindPartFileNameTest : public testing::TestWithParam<PartHeadCase> {};

TEST_P(FindPartFileNameTest, TakesTheNameOfTheDispositionLine) {
  EXPECT_EQ(FindPartFileName(GetParam().head), GetParam().name) << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(Table, FindPartFileNameTest, testing::ValuesIn(kPartHeadCases),
                         upload_test::ByWhy());

// sent is the name from the part head. stored is the resulting file name, with nullopt meaning the
// upload is refused.
struct FileNameCase {
  std::string sent;
  std::optional<std::string> stored;
};

// The rows show that %22, %0D and %0a become their bytes, while %41, %2F and a lone % stay as
// written. A path is cut after its last '/' or '\'. Empty, ".", "..", a trailing slash and a NUL
// are refused, while "..." and ".hidden" are allowed.
const FileNameCase kFileNameCases[] = {
    {"notes.txt", "notes.txt"},
    {"a b.txt", "a b.txt"},
    {"a+b.txt", "a+b.txt"},
    {"R&D notes.txt", "R&D notes.txt"},
    {"%41.txt", "%41.txt"},
    {"100%.txt", "100%.txt"},
    {"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC.txt", "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC.txt"},
    {"say %22hi%22.txt", "say \"hi\".txt"},
    {"line%0Dbreak%0a.txt", "line\rbreak\n.txt"},
    {"%2F.txt", "%2F.txt"},  // a slash is never made out of an escape
    {"bad\xFF.txt", "bad\xEF\xBF\xBD.txt"},
    {"C:\\Users\\me\\report.pdf", "report.pdf"},
    {"dir/sub/photo.jpg", "photo.jpg"},
    {"", std::nullopt},
    {".", std::nullopt},
    {"..", std::nullopt},
    {"dir/..", std::nullopt},
    {"dir/", std::nullopt},
    {"a\0b"s, std::nullopt},
    {"...", "..."},
    {".hidden", ".hidden"},
};

class UploadFileNameTest : public testing::TestWithParam<FileNameCase> {};

TEST_P(UploadFileNameTest, StoresTheNameTheBrowserSent) {
  EXPECT_EQ(UploadFileName(GetParam().sent), GetParam().stored) << GetParam().sent;
}

// Row numbers keep the names unique: "a b.txt" and "a+b.txt" both reduce to "ABTxt", and "", "."
// and ".." all reduce to "Row".
INSTANTIATE_TEST_SUITE_P(Table, UploadFileNameTest, testing::ValuesIn(kFileNameCases),
                         upload_test::ByNumberAnd<&FileNameCase::sent>());

}  // namespace
}  // namespace lintaro
