/*
 * Table-driven tests of the window-free share rules: titles and folders taken from paths,
 * separator joining, the C-library-like reading of the Port text together with the valid range,
 * and the address built from a chain of steps running from a node to the root. Each table streams
 * its input on failure, so a failing row identifies itself.
 */
#include "shell/share_rules.h"

#include <gtest/gtest.h>

namespace lintaro {
namespace {

TEST(TitleFromPath, TakesTheLastNameOrTheWholePath) {
  const struct {
    const char* path;
    const char* title;
  } cases[] = {
      {"/srv/Data/Pictures", "Pictures"},
      {"/srv/Data/Pictures/", "Pictures"},
      {"/home", "home"},
      {"/", "/"},
      {"relative", "relative"},
      {"/a/b c#?.txt", "b c#?.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(TitleFromPath(c.path), c.title) << c.path;
}

TEST(FolderOfPath, TakesTheTextBeforeTheLastSeparator) {
  EXPECT_EQ(FolderOfPath("/srv/Data/a.txt"), "/srv/Data");
  EXPECT_EQ(FolderOfPath("/a.txt"), "/");
  // A path with no separator is its own folder, which is FolderOfPath's early return.
  EXPECT_EQ(FolderOfPath("a.txt"), "a.txt");
}

TEST(JoinFolderAndName, ReducesDoubledSeparators) {
  EXPECT_EQ(JoinFolderAndName("/srv/Data", "a.txt"), "/srv/Data/a.txt");
  EXPECT_EQ(JoinFolderAndName("/", "a.txt"), "/a.txt");
  // Doubled separators inside the folder collapse as well, not only the one at the join.
  EXPECT_EQ(JoinFolderAndName("/srv//Data/", "a.txt"), "/srv/Data/a.txt");
}

TEST(PortNumberFromText, ReadsLikeTheCLibrary) {
  const struct {
    const char* text;
    long number;
    bool valid;
  } cases[] = {
      {"8080", 8080, true},    {" 0080", 80, true},
      {"+81", 81, true},       {"80abc", 80, true},
      {"65535", 65535, true},  {"0", 0, false},
      {"70000", 70000, false}, {"65536", 65536, false},
      {"abc", 0, false},       {"", 0, false},
      {"-80", -80, false},     {"99999999999999999999999", LONG_MAX, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PortNumberFromText(c.text), c.number) << c.text;
    // Validity is checked on the parsed number, so "80abc" counts as port 80. Zero, 65536,
    // negative numbers and the saturated LONG_MAX are all rejected.
    EXPECT_EQ(IsValidPort(PortNumberFromText(c.text)), c.valid) << c.text;
  }
}

TEST(BuildItemUrl, FormsBaseAndPath) {
  // Steps start at the selected node and end at the child of the root, so "a.jpg" comes first here
  // but last in the URL.
  const std::vector<UrlStep> file = {{"a.jpg", true}, {"Photos", false}};
  const std::vector<UrlStep> folder = {{"Photos", false}};
  // gone.txt is marked as not a real file, the way a path that vanished is marked, so it gets a
  // trailing '/' like a folder.
  const std::vector<UrlStep> vanished = {{"gone.txt", false}, {"Photos", false}};
  const struct {
    const char* address;
    unsigned port;
    std::vector<UrlStep> steps;
    const char* url;
  } cases[] = {
      {"192.168.1.5", 8080, {}, "http://192.168.1.5:8080/"},
      {"192.168.1.5", 80, {}, "http://192.168.1.5/"},
      {"192.168.1.5", 8080, file, "http://192.168.1.5:8080/Photos/a.jpg"},
      {"192.168.1.5", 8080, folder, "http://192.168.1.5:8080/Photos/"},
      {"203.0.113.7", 8081, file, "http://203.0.113.7:8081/Photos/a.jpg"},
      // A share whose path vanished is formed like a folder.
      {"10.0.0.2", 80, vanished, "http://10.0.0.2/Photos/gone.txt/"},
      {"", 8080, folder, "http://:8080/Photos/"},
  };
  for (const auto& c : cases) EXPECT_EQ(BuildItemUrl(c.address, c.port, c.steps), c.url) << c.url;
}

TEST(BuildItemUrl, PercentEncodesTitlesSoTheAddressLeadsToTheShare) {
  const std::vector<UrlStep> steps = {
      {"a+b&c d#1?.txt", true}, {"100%", false}, {"Fotos é", false}};
  // Titles are encoded byte by byte as UTF-8. "é" is two bytes and gives %C3%A9, '%' gives %25,
  // '+' gives %2B and '#' gives %23.
  EXPECT_EQ(BuildItemUrl("10.0.0.2", 80, steps),
            "http://10.0.0.2/Fotos%20%C3%A9/100%25/a%2Bb%26c%20d%231%3F.txt");
}

}  // namespace
}  // namespace lintaro
