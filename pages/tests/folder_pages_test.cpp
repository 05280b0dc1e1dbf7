// Listing pages built for a share tree over real folders and sent over a real socket pair;
// the test reads the reply from the other end.

#include "pages/folder_pages.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "catalogue/settings.h"
#include "pages/bitmap_resources.h"
#include "pages/page_assembly.h"
#include "pages/scrambled_resource.h"
#include "platform/file_info.h"
#include "platform/settings_store.h"

namespace lintaro {
namespace {

// Access and modification times are both set to this, so with TZ at UTC every date cell reads
// kFixedDate.
constexpr time_t kFixedTime = 1262682423;  // 2010-01-05 09:07:03 UTC
constexpr const char* kFixedDate = "2010-01-05 09:07:03";

// Copies of the page markup; a change to the pages' constants must be mirrored here.
constexpr std::string_view kTableStart =
    "<table class=\"bluetable\">\r\n<tr><td align=\"center\" width=\"300px\">Title</td><td "
    "align=\"center\" width=\"80px\">Type</td><td align=\"center\" width=\"120px\">Size</td><td "
    "align=\"center\" width=\"200px\">Date &amp; Time</td></tr>\r\n";
constexpr std::string_view kTableEnd = "</table>\r\n";
constexpr std::string_view kPathBarStart =
    "<table style=\"margin-bottom:2em\">\r\n<tr>\r\n<td nowrap=\"nowrap\" "
    "style=\"padding:3px;background-color:#e0e0e0\"><b>Path:</b>&nbsp;&nbsp;";
constexpr std::string_view kPathBarEnd = "</tr>\r\n</table>\r\n";

// Expected real-folder row: a target="_blank" link with trailing '/', and an empty size cell
// without right alignment.
std::string FolderRow(const std::string& href, const std::string& text) {
  return "<tr><td nowrap=\"nowrap\"><a href=\"" + href + "\" target=\"_blank\">" + text +
         "</a></td><td nowrap=\"nowrap\" align=\"center\">Folder</td><td nowrap=\"nowrap\"></td>"
         "<td nowrap=\"nowrap\">" +
         kFixedDate + "</td></tr>\r\n";
}

// Expected real-folder file row: a plain link and a right-aligned size.
std::string FileRow(const std::string& href, const std::string& text, const std::string& size) {
  return "<tr><td nowrap=\"nowrap\"><a href=\"" + href + "\">" + text +
         "</a></td><td nowrap=\"nowrap\" align=\"center\">File</td><td nowrap=\"nowrap\" "
         "align=\"right\">" +
         size + "</td><td nowrap=\"nowrap\">" + kFixedDate + "</td></tr>\r\n";
}

// Expected virtual-folder row: no target attribute, and a right-aligned size cell for every kind.
std::string VirtualRow(const std::string& href, const std::string& text, const std::string& kind,
                       const std::string& size, const std::string& date) {
  return "<tr><td nowrap=\"nowrap\"><a href=\"" + href + "\">" + text +
         "</a></td><td nowrap=\"nowrap\" align=\"center\">" + kind +
         "</td><td nowrap=\"nowrap\" align=\"right\">" + size + "</td><td nowrap=\"nowrap\">" +
         date + "</td></tr>\r\n";
}

// The href must already be percent-encoded; it is reused with "?tn" as the img source.
std::string ImageLine(const std::string& href) {
  return "<a href=\"" + href + "\" target=\"_blank\"><img src=\"" + href +
         "?tn\" class=\"tn\"></a>\r\n";
}

// The bar of any item directly below the root: a single link to "/" titled Home.
std::string PathBarToHome() {
  return std::string(kPathBarStart) + "<a href=\"/\">Home</a>" + std::string(kPathBarEnd);
}

// Expected upload section; `action` must already be entity-escaped.
std::string UploadForm(const std::string& action) {
  return "<h5>Upload</h5>\r\n<form action=\"" + action +
         "\" method=\"post\" name=\"fm\" enctype=\"multipart/form-data\">\r\n"
         "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\">\r\n"
         "<tr>\r\n<td><input type=\"file\" name=\"file\" id=\"file\" style=\"width:500px\" />"
         "<input type=\"submit\" value=\"Upload\" style=\"width:80px\" /></td></tr>\r\n"
         "</table>\r\n</form>\r\n";
}

// The received reply split at the first blank line; content drops prologue and tail so tests
// compare only the listing.
struct Reply {
  std::string head;
  std::string body;
  std::string content;  // the body between the prologue and the tail
};

using PageFunction = void (*)(SocketClient&, LintaroItem2&);

class FolderPages : public testing::Test {
 protected:
  // Each test works in a fresh temporary folder, with XDG_CONFIG_HOME set inside it and TZ set to
  // UTC so date cells match kFixedDate.
  void SetUp() override {
    char pattern[] = "/tmp/lintaro-folder-pages-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base_ = pattern;
    setenv("XDG_CONFIG_HOME", (base_ + "/config").c_str(), 1);
    setenv("TZ", "UTC0", 1);
    // localtime_r is not required to read TZ itself, so tzset makes the new zone take effect.
    tzset();
    // Deciphered once here; Request checks that every reply starts with it and strips it.
    auto prologue = LoadScrambledResource(kPrologueResourceId);
    ASSERT_TRUE(prologue.has_value());
    // Built from data(), so it holds the text up to the first NUL, just as the page writes it.
    prologue_ = prologue->data();
    root_.title = "Home";
  }
  void TearDown() override { std::filesystem::remove_all(base_); }

  // Writes the setting the pages read on every request, so a test can flip it between requests.
  void SetThumbnails(bool on) {
    SettingsStore store = SettingsStore::ForUser();
    ASSERT_TRUE(store.WriteInt(kSettingsSection, kEnableThumbnailsValue, on ? 1 : 0));
  }

  // Gives the file its size through ftruncate, so no content is written, then fixes its times; a
  // missing parent folder is created first.
  std::string MakeFile(const std::string& relative, off_t size = 3) {
    const std::string path = base_ + "/" + relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(ftruncate(fd, size), 0);
    ::close(fd);
    SetTime(path);
    return path;
  }

  // Adding an entry changes a folder's modification time, so a folder's time must be set after its
  // contents are made.
  std::string MakeFolder(const std::string& relative) {
    const std::string path = base_ + "/" + relative;
    std::filesystem::create_directories(path);
    SetTime(path);
    return path;
  }

  static void SetTime(const std::string& path) {
    const timespec times[2] = {{kFixedTime, 0}, {kFixedTime, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
  }

  // Returns the pointer AddChild gives back, so a test can change fields such as shared or
  // allowUpload afterwards.
  LintaroItem2* AddChild(LintaroItem2& parent, const std::string& title, int isVirtual,
                         const std::string& path) {
    auto child = std::make_unique<LintaroItem2>();
    child->title = title;
    child->isVirtual = isVirtual;
    child->path = path;
    return parent.AddChild(std::move(child));
  }

  // Sends the page for `target` over a socket pair and reads the whole reply.
  Reply Request(PageFunction page, LintaroItem2& item, const std::string& target) {
    int fds[2];
    // A connected UNIX socket pair: fds[0] becomes the server's connection and fds[1] plays the
    // browser.
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    UniqueFd peer(fds[1]);
    // The whole request is written before the server side starts reading it.
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    EXPECT_EQ(::write(peer.Get(), request.data(), request.size()),
              static_cast<ssize_t>(request.size()));
    std::string received;
    // Reading on another thread keeps a reply larger than the socket buffer from blocking the
    // page's send.
    std::thread reader([&] {
      char chunk[65536];
      ssize_t count;
      while ((count = ::read(peer.Get(), chunk, sizeof chunk)) > 0) received.append(chunk, count);
    });
    {
      SocketClient connection{UniqueFd(fds[0])};
      // The head is read in steps; 100 steps bound the loop if it never completes.
      for (int step = 0; step < 100 && !connection.HeadComplete(); ++step) {
        EXPECT_TRUE(connection.ReadRequestStep());
      }
      EXPECT_TRUE(connection.HeadComplete());
      page(connection, item);
    }  // closing our end lets the reader see the end of the reply
    reader.join();

    Reply reply;
    // The head ends at the first blank line, and the body starts after its four bytes.
    const size_t headEnd = received.find("\r\n\r\n");
    EXPECT_NE(headEnd, std::string::npos);
    if (headEnd == std::string::npos) return reply;
    reply.head = received.substr(0, headEnd + 4);
    reply.body = received.substr(headEnd + 4);
    const std::string_view tail = "</body>\r\n</html>";
    // rfind at position 0 tests for a prefix: it gives 0 only when the body starts with the
    // prologue.
    EXPECT_EQ(reply.body.rfind(prologue_, 0), 0u) << "the page starts with its prologue";
    EXPECT_TRUE(reply.body.ends_with(tail));
    // Content stays empty when the body is too short to hold prologue and tail.
    if (reply.body.size() >= prologue_.size() + tail.size()) {
      reply.content =
          reply.body.substr(prologue_.size(), reply.body.size() - prologue_.size() - tail.size());
    }
    return reply;
  }

  // Names of the folder's entries in the order the directory listing gives them.
  static std::vector<std::string> ListingOrder(const std::string& folder) {
    // Expected pages are assembled in this order rather than a sorted one, since the page keeps
    // directory order.
    std::vector<std::string> names;
    ListDirectory(folder, [&](const std::string& name, const FileInfo&) { names.push_back(name); });
    return names;
  }

  std::string base_;
  std::string prologue_;
  // The tree's root, titled Home in SetUp; tests hang their items below it.
  LintaroItem2 root_;
};

// The root's page: the exact head lines in order, and a length equal to the body received.
TEST_F(FolderPages, ReplyHeadAndLengthOfAPage) {
  const Reply reply = Request(&SendVirtualFolderPage, root_, "/");
  std::vector<std::string> lines;
  // Split on CRLF; the last, empty line is the blank line that ends the head, giving nine lines in
  // all.
  for (size_t at = 0, end; (end = reply.head.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(reply.head.substr(at, end - at));
  }
  ASSERT_EQ(lines.size(), 9u) << reply.head;
  EXPECT_EQ(lines[0], "HTTP/1.1 200 OK");
  EXPECT_EQ(lines[1], "Content-Type: text/html; charset=UTF-8");
  EXPECT_EQ(lines[2], "Content-Length: " + std::to_string(reply.body.size()));
  EXPECT_EQ(lines[3], "Connection: Close");
  EXPECT_EQ(lines[4], "Expires: -1");
  EXPECT_EQ(lines[5], "Cache-Control: private, max-age=0");
  // An IMF-fixdate such as "Date: Tue, 05 Jan 2010 09:07:03 GMT".
  EXPECT_TRUE(lines[6].starts_with("Date: ") && lines[6].ends_with(" GMT") && lines[6].size() == 35)
      << lines[6];
  EXPECT_EQ(lines[7], "Server: Lintaro");
  EXPECT_EQ(lines[8], "");
  EXPECT_EQ(reply.content, "") << "the root's page has no path bar and lists nothing here";
}

// The fixture of a real folder: subfolders, files with awkward names, hidden entries, images.
class RealFolderPage : public FolderPages {
 protected:
  // Folders with a space or '&' in their names, a hidden folder, and files whose names need
  // escaping, are not UTF-8, are hidden, or are images in either letter case.
  void SetUp() override {
    FolderPages::SetUp();
    MakeFile("share/sub one/inner.txt");
    MakeFile("share/b&c/inner.txt");
    MakeFile("share/.hidden folder/inner.txt");
    MakeFile("share/a+b.txt", 10);
    // Its size of 1234 shows the grouping "1,234", and its name holds markup that must be escaped
    // in both places.
    MakeFile("share/<img src=x onerror=alert(1)>.txt", 1234);
    MakeFile("share/caf\xc3\xa9.txt", 0);
    MakeFile("share/bad\xff name.txt", 4);  // not UTF-8: shown replaced, linked by its bytes
    MakeFile("share/.hidden.txt");
    // A hidden image must be dropped even when thumbnails are on.
    MakeFile("share/.hidden.jpg");
    MakeFile("share/pic.jpg", 5);
    MakeFile("share/Shot 1.PNG", 6);
    // Folder times are set last, after the files made inside them, which changed them.
    for (const char* folder : {"share/sub one", "share/b&c", "share/.hidden folder", "share"}) {
      MakeFolder(folder);
    }
    // A real folder directly below the root.
    share_ = AddChild(root_, "Share", 0, base_ + "/share");
  }

  // Every row and image line that the fixture can show, by entry name.
  std::map<std::string, std::string> FolderRows() const {
    // Space gives %20 in the href, and '&' gives %26 in the href and &amp; in the text.
    return {{"sub one", FolderRow("sub%20one/", "sub one")},
            {"b&c", FolderRow("b%26c/", "b&amp;c")}};
  }
  std::map<std::string, std::string> FileRows() const {
    // '+' must be encoded as %2B; byte 0xFF is percent-encoded in the href but shown as U+FFFD (EF
    // BF BD) in the text.
    return {{"a+b.txt", FileRow("a%2Bb.txt", "a+b.txt", "10")},
            {"<img src=x onerror=alert(1)>.txt",
             FileRow("%3Cimg%20src%3Dx%20onerror%3Dalert%281%29%3E.txt",
                     "&lt;img src=x onerror=alert(1)&gt;.txt", "1,234")},
            {"caf\xc3\xa9.txt", FileRow("caf%C3%A9.txt", "caf\xc3\xa9.txt", "0")},
            {"bad\xff name.txt", FileRow("bad%FF%20name.txt", "bad\xef\xbf\xbd name.txt", "4")},
            {"pic.jpg", FileRow("pic.jpg", "pic.jpg", "5")},
            {"Shot 1.PNG", FileRow("Shot%201.PNG", "Shot 1.PNG", "6")}};
  }

  // The expected page content: folders first, then files, each group in directory order.
  std::string ExpectedContent(bool thumbnails) const {
    const auto folders = FolderRows();
    auto files = FileRows();
    const std::map<std::string, std::string> imageLines = {
        {"pic.jpg", ImageLine("pic.jpg")}, {"Shot 1.PNG", ImageLine("Shot%201.PNG")}};
    // With thumbnails on, the two images leave the file rows and appear as image lines instead.
    if (thumbnails) {
      for (const auto& [name, line] : imageLines) files.erase(name);
    }
    std::string folderPart, filePart, imagePart;
    // Folders before files, each group in directory order, mirroring the page's two lists.
    for (const std::string& name : ListingOrder(share_->path)) {
      if (folders.contains(name)) folderPart += folders.at(name);
      if (files.contains(name)) filePart += files.at(name);
      if (thumbnails && imageLines.contains(name)) imagePart += imageLines.at(name);
    }
    std::string content =
        PathBarToHome() + std::string(kTableStart) + folderPart + filePart + std::string(kTableEnd);
    if (thumbnails) content += "<h5>Images</h5>\r\n" + imagePart;
    return content;
  }

  LintaroItem2* share_ = nullptr;
};

TEST_F(RealFolderPage, ThumbnailsOffListsImagesAsFiles) {
  SetThumbnails(false);
  EXPECT_EQ(Request(&SendRealFolderPage, *share_, "/Share/").content, ExpectedContent(false));
}

TEST_F(RealFolderPage, ThumbnailsOnMovesImagesToTheirSection) {
  SetThumbnails(true);
  EXPECT_EQ(Request(&SendRealFolderPage, *share_, "/Share/").content, ExpectedContent(true));
}

// Flipping the setting between two requests on one fixture changes the page, which shows the
// setting is not cached.
TEST_F(RealFolderPage, ThumbnailSettingIsReadForEveryPage) {
  SetThumbnails(true);
  EXPECT_EQ(Request(&SendRealFolderPage, *share_, "/Share/").content, ExpectedContent(true));
  SetThumbnails(false);
  EXPECT_EQ(Request(&SendRealFolderPage, *share_, "/Share/").content, ExpectedContent(false));
}

// The form follows the image-free listing and posts back to the folder's own target.
TEST_F(RealFolderPage, UploadFolderEndsWithTheFormPostingBackToTheTarget) {
  share_->allowUpload = 1;
  SetThumbnails(false);
  EXPECT_EQ(Request(&SendRealFolderPage, *share_, "/Share/").content,
            ExpectedContent(false) + UploadForm("/Share/"));
  // The action is the target as received, percent-encoding kept, markup escaped.
  EXPECT_EQ(Request(&SendRealFolderPage, *share_, "/Sh%61re/?x=1").content,
            ExpectedContent(false) + UploadForm("/Sh%61re/"));
  // Markup in the target reaches the attribute only as entities.
  EXPECT_EQ(Request(&SendRealFolderPage, *share_, "/Share/\"><b>&x/").content,
            ExpectedContent(false) + UploadForm("/Share/&quot;&gt;&lt;b&gt;&amp;x/"));
}

// An unshared item, or an unshared ancestor, hides both the listing and the upload form even with
// allowUpload set.
TEST_F(RealFolderPage, UnsharedFolderShowsOnlyThePathBar) {
  share_->allowUpload = 1;
  share_->shared = 0;
  EXPECT_EQ(Request(&SendRealFolderPage, *share_, "/Share/").content, PathBarToHome());
  share_->shared = 1;
  root_.shared = 0;  // an ancestor's check mark counts as well
  EXPECT_EQ(Request(&SendRealFolderPage, *share_, "/Share/").content, PathBarToHome());
}

// Images only, with thumbnails on: no table, just the image section, without the hidden
// .three.png.
TEST_F(FolderPages, FolderOfImagesOnlyHasNoTable) {
  MakeFile("pics/one.jpg");
  MakeFile("pics/two.gif");
  MakeFile("pics/.three.png");
  LintaroItem2* pics = AddChild(root_, "Pics", 0, MakeFolder("pics"));
  SetThumbnails(true);
  std::string images;
  for (const std::string& name : ListingOrder(pics->path)) {
    // Leaves out .three.png, the one hidden name in this folder.
    if (name[0] != '.') images += ImageLine(name);
  }
  EXPECT_EQ(Request(&SendRealFolderPage, *pics, "/Pics/").content,
            PathBarToHome() + "<h5>Images</h5>\r\n" + images);
}

// An empty folder that allows upload still gets the form below its path bar.
TEST_F(FolderPages, EmptyUploadFolderShowsPathBarAndForm) {
  LintaroItem2* empty = AddChild(root_, "Drop", 0, MakeFolder("drop"));
  empty->allowUpload = 1;
  EXPECT_EQ(Request(&SendRealFolderPage, *empty, "/Drop/").content,
            PathBarToHome() + UploadForm("/Drop/"));
}

// A path that does not exist lists as empty but keeps the path bar and the form.
TEST_F(FolderPages, FolderThatCannotBeReadIsListedEmpty) {
  LintaroItem2* gone = AddChild(root_, "Gone", 0, base_ + "/no such folder");
  gone->allowUpload = 1;
  EXPECT_EQ(Request(&SendRealFolderPage, *gone, "/Gone/").content,
            PathBarToHome() + UploadForm("/Gone/"));
}

class VirtualFolderPage : public FolderPages {
 protected:
  // The children cover each row kind: a real file, an unshared file, an image, a file item whose
  // path is missing, a virtual folder, a name needing escaping, and a real folder.
  void SetUp() override {
    FolderPages::SetUp();
    virtual_ = AddChild(root_, "Fotos & caf\xc3\xa9", 1, "");
    AddChild(*virtual_, "Notes", 0, MakeFile("files/notes.txt", 1234567));
    AddChild(*virtual_, "Secret", 0, MakeFile("files/secret.txt"))->shared = 0;
    AddChild(*virtual_, "pic.png", 0, MakeFile("files/pic.png", 7));
    // No file is made for this path, so its row is a folder row without size or date.
    AddChild(*virtual_, "Deleted.txt", 0, base_ + "/files/deleted.txt");
    AddChild(*virtual_, "Inner", 1, "");
    AddChild(*virtual_, "a&b.txt", 0, MakeFile("files/a&b.txt", 2));
    AddChild(*virtual_, "Real", 0, MakeFolder("real"));
    MakeFolder("files");
  }

  // The same as PathBarToHome, since each tested virtual folder sits directly below the root.
  std::string PathBar() const {
    return std::string(kPathBarStart) + "<a href=\"/\">Home</a>" + std::string(kPathBarEnd);
  }

  // Stored order, without the unshared "Secret"; the pic.png row appears only while thumbnails are
  // off.
  std::string Rows(bool withImageRow) const {
    return VirtualRow("Notes", "Notes", "File", "1,234,567", kFixedDate) +
           (withImageRow ? VirtualRow("pic.png", "pic.png", "File", "7", kFixedDate) : "") +
           VirtualRow("Deleted.txt/", "Deleted.txt", "Folder", "", "") +
           VirtualRow("Inner/", "Inner", "Folder", "", "") +
           VirtualRow("a%26b.txt", "a&amp;b.txt", "File", "2", kFixedDate) +
           VirtualRow("Real/", "Real", "Folder", "", kFixedDate);
  }

  LintaroItem2* virtual_ = nullptr;
};

// Virtual pages never write the target into the page, so later tests pass "/x/".
TEST_F(VirtualFolderPage, ThumbnailsOffListsEverySharedChildInStoredOrder) {
  SetThumbnails(false);
  EXPECT_EQ(Request(&SendVirtualFolderPage, *virtual_, "/Fotos%20%26%20caf%C3%A9/").content,
            PathBar() + std::string(kTableStart) + Rows(true) + std::string(kTableEnd));
}

TEST_F(VirtualFolderPage, ThumbnailsOnShowsImageChildrenInTheirSection) {
  SetThumbnails(true);
  EXPECT_EQ(Request(&SendVirtualFolderPage, *virtual_, "/x/").content,
            PathBar() + std::string(kTableStart) + Rows(false) + std::string(kTableEnd) +
                "<h5>Images</h5>\r\n" + ImageLine("pic.png"));
}

// The unshared image is not counted, so every listed child is an image and the table is left out.
TEST_F(VirtualFolderPage, OnlyImageChildrenGiveNoTable) {
  SetThumbnails(true);
  LintaroItem2* album = AddChild(root_, "Album", 1, "");
  // The title "x.jpg" differs from the disk name, so the image line shows which one is used.
  AddChild(*album, "x.jpg", 0, MakeFile("album/x y.jpg"));
  AddChild(*album, "hidden.jpg", 0, MakeFile("album/hidden.jpg"))->shared = 0;
  EXPECT_EQ(Request(&SendVirtualFolderPage, *album, "/Album/").content,
            PathBar() + "<h5>Images</h5>\r\n" + ImageLine("x%20y.jpg"));
}

// An unshared virtual folder lists nothing, and neither does one without children.
TEST_F(VirtualFolderPage, NoListedChildrenGivesPathBarOnly) {
  virtual_->shared = 0;
  EXPECT_EQ(Request(&SendVirtualFolderPage, *virtual_, "/x/").content, PathBar());
  LintaroItem2* empty = AddChild(root_, "Empty", 1, "");
  EXPECT_EQ(Request(&SendVirtualFolderPage, *empty, "/Empty/").content, PathBar());
}

// Calls WritePathBar alone and compares the reply body directly, without sending anything.
TEST_F(FolderPages, PathBarLinksEveryFolderAboveRootFirst) {
  LintaroItem2* fotos = AddChild(root_, "Fotos & caf\xc3\xa9", 1, "");
  LintaroItem2* year = AddChild(*fotos, "2009 <new>", 1, "");
  LintaroItem2* day = AddChild(*year, "day", 1, "");
  // The title "a/b" must stay one segment, encoded as "a%2Fb".
  LintaroItem2* slashed = AddChild(*AddChild(root_, "a/b", 1, ""), "c", 1, "");
  struct Case {
    const LintaroItem2* item;
    std::string links;
  };
  const Case cases[] = {
      {&root_, ""},
      {fotos, "<a href=\"/\">Home</a>"},
      {year,
       "<a href=\"/\">Home</a>&nbsp;/&nbsp;<a href=\"/Fotos%20%26%20caf%C3%A9/\">"
       "Fotos &amp; caf\xc3\xa9</a>"},
      {day,
       "<a href=\"/\">Home</a>&nbsp;/&nbsp;<a href=\"/Fotos%20%26%20caf%C3%A9/\">"
       "Fotos &amp; caf\xc3\xa9</a>&nbsp;/&nbsp;<a href=\"/Fotos%20%26%20caf%C3%A9/"
       "2009%20%3Cnew%3E/\">2009 &lt;new&gt;</a>"},
      // A title holding '/' stays one segment of the link.
      {slashed, "<a href=\"/\">Home</a>&nbsp;/&nbsp;<a href=\"/a%2Fb/\">a/b</a>"},
  };
  for (const Case& c : cases) {
    // A default UniqueFd: nothing is sent, and only the reply body is read back.
    SocketClient connection{UniqueFd()};
    WritePathBar(*c.item, connection);
    const std::string expected =
        c.links.empty() ? "" : std::string(kPathBarStart) + c.links + std::string(kPathBarEnd);
    EXPECT_EQ(connection.replyBody.View(), expected) << c.item->title;
  }
}

}  // namespace
}  // namespace lintaro
