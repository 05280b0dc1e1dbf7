/*
 * Builds the HTML listing pages of real and virtual share folders in the connection's reply body
 * and sends them. A real folder is read from disk once into folder, file and image lists. These
 * are written as prologue, path bar, a table of folders before files, an image section, and an
 * upload form when allowed. A virtual folder walks its shared children twice, first to count them,
 * then to write them. Both pages read the thumbnail setting afresh and pass every row through
 * AppendUtf8, so non-UTF-8 names reach the browser as valid text. Names are percent-encoded in
 * links and entity-escaped in text.
 */
#include "pages/folder_pages.h"

#include <string>
#include <string_view>
#include <vector>

#include "catalogue/settings.h"
#include "pages/html_text.h"
#include "pages/page_assembly.h"
#include "platform/file_info.h"
#include "platform/settings_store.h"
#include "thumbnails/image_kind.h"

namespace lintaro {
namespace {

// Table header shared by both listings; the test file keeps an identical copy, so a change here
// must be mirrored there.
constexpr std::string_view kTableStart =
    "<table class=\"bluetable\">\r\n<tr><td align=\"center\" width=\"300px\">Title</td><td "
    "align=\"center\" width=\"80px\">Type</td><td align=\"center\" width=\"120px\">Size</td><td "
    "align=\"center\" width=\"200px\">Date &amp; Time</td></tr>\r\n";
constexpr std::string_view kTableEnd = "</table>\r\n";
constexpr std::string_view kImagesHeading = "<h5>Images</h5>\r\n";
constexpr std::string_view kUploadHeading = "<h5>Upload</h5>\r\n";
constexpr std::string_view kFormStart = "<form action=\"";
constexpr std::string_view kFormAttributes =
    "\" method=\"post\" name=\"fm\" enctype=\"multipart/form-data\">\r\n";
constexpr std::string_view kFormTable =
    "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\">\r\n";
constexpr std::string_view kFormRow =
    "<tr>\r\n<td><input type=\"file\" name=\"file\" id=\"file\" style=\"width:500px\" /><input "
    "type=\"submit\" value=\"Upload\" style=\"width:80px\" /></td></tr>\r\n";
constexpr std::string_view kFormEnd = "</table>\r\n</form>\r\n";

// One entry of a real folder with what its row shows, read once while listing.
struct ListedEntry {
  std::string name;
  // Kept from the listing callback, so a row's size and date come from that single read and need
  // no second lookup.
  FileInfo info;
};

// Last segment after the final '/', or the whole path when it holds none: "a/b/c.png" gives
// "c.png".
std::string_view NameOfPath(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// "<a href="NAME/">NAME</a>" style link cell: `suffix` follows the encoded name in the link,
// `attributes` follow the href.
void AppendLinkCell(std::string& row, std::string_view name, std::string_view suffix,
                    std::string_view attributes) {
  // The name appears twice with different escaping, percent-encoded in the href and entity-escaped
  // as link text, so "b&c" gives href "b%26c" and text "b&amp;c".
  row += "<tr><td nowrap=\"nowrap\"><a href=\"";
  AppendUrlSegment(row, name);
  row += suffix;
  row += '"';
  row += attributes;
  row += '>';
  AppendHtml(row, name);
  row += "</a></td>";
}

// Kind, size and date cells that close the row; real-folder rows leave the size cell unaligned,
// while files and every virtual-folder row right-align it.
void AppendRestOfRow(std::string& row, std::string_view kind, std::string_view sizeText,
                     std::string_view dateText, bool sizeAlignedRight) {
  row += "<td nowrap=\"nowrap\" align=\"center\">";
  row += kind;
  row += sizeAlignedRight ? "</td><td nowrap=\"nowrap\" align=\"right\">"
                          : "</td><td nowrap=\"nowrap\">";
  row += sizeText;
  row += "</td><td nowrap=\"nowrap\">";
  row += dateText;
  row += "</td></tr>\r\n";
}

// Writes nothing, not even the heading, for an empty list; each image links to itself and uses the
// same URL with the query "?tn" as its img source.
void AppendImageSection(SocketClient& connection, const std::vector<std::string>& names) {
  if (names.empty()) return;
  connection.replyBody.Append(kImagesHeading);
  std::string line;
  for (const std::string& name : names) {
    line.clear();
    line += "<a href=\"";
    AppendUrlSegment(line, name);
    line += "\" target=\"_blank\"><img src=\"";
    AppendUrlSegment(line, name);
    line += "?tn\" class=\"tn\"></a>\r\n";
    AppendUtf8(connection, line);
  }
}

// Estimate of the listing's size: 2048 fixed bytes plus 240 per row and 80 per image line, each
// name counted twice since it appears in href and text. Two files "a.txt" and "b.txt" give 2048 +
// 2 × (240 + 2 × 5) = 2548.
size_t EstimatedListingBytes(const std::vector<ListedEntry>& folders,
                             const std::vector<ListedEntry>& files,
                             const std::vector<std::string>& images) {
  constexpr size_t kRowMarkup = 240;    // a row's fixed markup, size and date
  constexpr size_t kImageMarkup = 80;   // an image line's fixed markup
  constexpr size_t kFixedParts = 2048;  // table, headings, upload form and tail
  size_t total = kFixedParts;
  for (const auto* list : {&folders, &files}) {
    for (const ListedEntry& entry : *list) total += kRowMarkup + 2 * entry.name.size();
  }
  for (const std::string& name : images) total += kImageMarkup + 2 * name.size();
  return total;
}

// Read on every call, not cached, so a changed setting shows on the very next page.
bool ThumbnailsEnabled() {
  return ReadEnableThumbnails(SettingsStore::ForUser());
}

}  // namespace

void SendRealFolderPage(SocketClient& connection, LintaroItem2& item) {
  const bool thumbnails = ThumbnailsEnabled();
  // When false the folder is not read and the upload form is left out, so the page holds only the
  // path bar.
  const bool shared = IsShareChainOn(item);
  std::vector<ListedEntry> folders;
  std::vector<ListedEntry> files;
  std::vector<std::string> images;
  if (shared) {
    // A folder that cannot be read is listed as empty; the page still goes out.
    ListDirectory(item.path, [&](const std::string& name, const FileInfo& info) {
      // Hidden entries are dropped before grouping, so a hidden image never reaches the image
      // section either.
      if (IsHiddenName(name)) return;
      // Directories always go to the folder list; among the other entries, images leave the file
      // list only while thumbnails are on.
      if (info.isDirectory) {
        folders.push_back({name, info});
      } else if (thumbnails && ImageKindFromName(name) != kImageNone) {
        images.push_back(name);
      } else {
        files.push_back({name, info});
      }
    });
  }

  // Prologue first: it empties the reply body, so anything appended before it would be lost.
  WritePagePrologue(connection);
  WritePathBar(item, connection);
  // One allocation for the whole listing instead of a chain of 1024-byte growth steps: a
  // folder of thousands of entries would otherwise be copied over and over as it grows.
  connection.replyBody.Reserve(EstimatedListingBytes(folders, files, images),
                               connection.replyBody.length);
  // The table appears only when there is a folder or file row; a folder holding only images gets
  // just the image section.
  if (!folders.empty() || !files.empty()) {
    connection.replyBody.Append(kTableStart);
    std::string row;
    // Folder links end their href in '/' and open with target="_blank"; their size cell stays
    // empty.
    for (const ListedEntry& folder : folders) {
      row.clear();
      AppendLinkCell(row, folder.name, "/", " target=\"_blank\"");
      AppendRestOfRow(row, "Folder", "", FormatFileDate(folder.info.lastWriteUnix), false);
      AppendUtf8(connection, row);
    }
    // File rows come after all folder rows, and each group keeps directory order.
    for (const ListedEntry& file : files) {
      row.clear();
      AppendLinkCell(row, file.name, "", "");
      AppendRestOfRow(row, "File", FormatFileSize(file.info.size),
                      FormatFileDate(file.info.lastWriteUnix), true);
      AppendUtf8(connection, row);
    }
    connection.replyBody.Append(kTableEnd);
  }
  AppendImageSection(connection, images);

  // Upload needs both the share check and the item's own allowUpload flag; an empty or unreadable
  // folder still gets the form.
  if (shared && item.allowUpload != 0) {
    connection.replyBody.Append(kUploadHeading);
    connection.replyBody.Append(kFormStart);
    // The target as the browser sent it (still percent-encoded), so the form posts back to
    // this very folder; escaped because it is an attribute value.
    std::string action;
    // A missing target gives an empty action.
    AppendHtml(action, connection.Target() != nullptr ? connection.Target() : "");
    connection.replyBody.Append(action);
    connection.replyBody.Append(kFormAttributes);
    connection.replyBody.Append(kFormTable);
    connection.replyBody.Append(kFormRow);
    connection.replyBody.Append(kFormEnd);
  }
  SendPage(connection);
}

// Children come from the share tree, not from disk, so rows follow the stored order of the
// children.
void SendVirtualFolderPage(SocketClient& connection, LintaroItem2& item) {
  WritePagePrologue(connection);
  WritePathBar(item, connection);
  const bool thumbnails = ThumbnailsEnabled();

  // A child counts as an image only while thumbnails are on, it is a real file, and its disk path
  // has an image name.
  auto isImageChild = [thumbnails](const LintaroItem2& child) {
    return thumbnails && IsRealFile(child) && ImageKindFromName(child.path) != kImageNone;
  };
  size_t listed = 0;
  size_t imageCount = 0;
  // First pass counts shared children and images, so the table can be left out when every listed
  // child is an image.
  for (const auto& child : item.children) {
    if (!IsShareChainOn(*child)) continue;
    ++listed;
    if (isImageChild(*child)) ++imageCount;
  }

  if (listed > 0) {
    // Two shared children that are both images give imageCount == listed and no table; one
    // non-image child brings the table back.
    const bool hasTable = imageCount < listed;
    if (hasTable) connection.replyBody.Append(kTableStart);
    std::vector<std::string> images;
    std::string row;
    for (const auto& child : item.children) {
      if (!IsShareChainOn(*child)) continue;
      if (isImageChild(*child)) {
        // The image line uses the name of the file on disk, not the item's title: title "x.jpg"
        // for "album/x y.jpg" links "x%20y.jpg".
        images.emplace_back(NameOfPath(child->path));
        continue;
      }
      // Anything that is not a real file is shown as a folder, including a file item whose path no
      // longer exists; only real files and real folders get a date.
      const bool file = IsRealFile(*child);
      const bool folder = !file && IsRealFolder(*child);
      row.clear();
      // Href and text use the title; only non-files get the trailing '/'.
      AppendLinkCell(row, child->title, file ? "" : "/", "");
      AppendRestOfRow(row, file ? "File" : "Folder", file ? FileSizeText(child->path) : "",
                      file || folder ? FileDateText(child->path) : "", true);
      AppendUtf8(connection, row);
    }
    if (hasTable) connection.replyBody.Append(kTableEnd);
    AppendImageSection(connection, images);
  }
  SendPage(connection);
}

}  // namespace lintaro
