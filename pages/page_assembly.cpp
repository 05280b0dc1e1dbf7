/*
 * Writes the parts every listing page shares into the connection's reply body, then sends it.
 * WritePagePrologue resets the body and adds the deciphered prologue. WritePathBar adds a link for
 * each ancestor, AppendUtf8 passes row text on as valid UTF-8, and SendPage appends the tail, sets
 * the head and sends. The format helpers give the size and date cells of rows.
 */
#include "pages/page_assembly.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <vector>

#include "pages/bitmap_resources.h"
#include "pages/html_text.h"
#include "pages/scrambled_resource.h"
#include "platform/file_info.h"
#include "platform/http_date.h"
#include "platform/text.h"

namespace lintaro {
namespace {

constexpr std::string_view kPathBarStart =
    "<table style=\"margin-bottom:2em\">\r\n<tr>\r\n<td nowrap=\"nowrap\" "
    "style=\"padding:3px;background-color:#e0e0e0\"><b>Path:</b>&nbsp;&nbsp;";
constexpr std::string_view kPathBarEnd = "</tr>\r\n</table>\r\n";
constexpr std::string_view kPathBarSeparator = "&nbsp;/&nbsp;";
constexpr std::string_view kPageTail = "</body>\r\n</html>";

// The URL path of a folder ("/" for the root, "/A/B/" below it) with every title encoded as
// one segment: a title may itself hold '/', which must not split it.
void AppendFolderUrl(std::string& out, const LintaroItem2& folder) {
  // Collects items from the folder up to, but not including, the root, then emits them reversed;
  // the root adds only the leading '/'.
  std::vector<const LintaroItem2*> chain;
  for (const LintaroItem2* at = &folder; at->parent != nullptr; at = at->parent) {
    chain.push_back(at);
  }
  // Folder "c" under "a/b" under the root gives "/a%2Fb/c/"; the root alone gives "/".
  out += '/';
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    AppendUrlSegment(out, (*it)->title);
    out += '/';
  }
}

}  // namespace

void WritePagePrologue(SocketClient& connection) {
  // Resetting the length discards whatever the body held before.
  connection.replyBody.length = 0;
  // Without its prologue the page still lists the folder; it only loses its style.
  const std::optional<std::vector<char>> prologue = LoadScrambledResource(kPrologueResourceId);
  // The view stops at the first NUL, and the opened container always has one after the text.
  if (prologue) connection.replyBody.Append(std::string_view(prologue->data()));
}

void WritePathBar(const LintaroItem2& item, SocketClient& connection) {
  // The root has no ancestors, so its page gets no path bar at all, not even an empty table.
  if (item.parent == nullptr) return;
  connection.replyBody.Append(kPathBarStart);
  std::vector<const LintaroItem2*> ancestors;
  // Starts at the parent: the bar lists the folders above the item, never the item itself.
  for (const LintaroItem2* folder = item.parent; folder != nullptr; folder = folder->parent) {
    ancestors.push_back(folder);
  }
  std::string links;
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
    // The separator goes only between links, so a single ancestor gives one bare link.
    if (!links.empty()) links += kPathBarSeparator;
    links += "<a href=\"";
    AppendFolderUrl(links, **it);
    links += "\">";
    AppendHtml(links, (*it)->title);
    links += "</a>";
  }
  // Titles may hold any bytes, so the whole run of links goes through the UTF-8 check.
  AppendUtf8(connection, links);
  connection.replyBody.Append(kPathBarEnd);
}

std::string ToUtf8(std::string_view text) {
  return SanitizeUtf8(text);
}

void AppendUtf8(SocketClient& connection, std::string_view text) {
  // Plain ASCII, most rows of most pages, needs no check and no copy.
  const bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    connection.replyBody.Append(text);
  } else {
    connection.replyBody.Append(ToUtf8(text));
  }
}

// For 1234567 the digits are "1234567", and a comma goes before positions 1 and 4, where the
// remaining count is a multiple of 3, giving "1,234,567"; 0 gives "0".
std::string FormatFileSize(uint64_t size) {
  const std::string digits = std::to_string(size);
  std::string grouped;
  grouped.reserve(digits.size() + digits.size() / 3);
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

std::string FormatFileDate(int64_t unixSeconds) {
  const auto seconds = static_cast<time_t>(unixSeconds);
  struct tm local {};
  // A time that localtime_r cannot convert gives an empty cell instead of a date.
  if (localtime_r(&seconds, &local) == nullptr) return {};
  char text[64];
  // Local time, so the TZ in effect decides the text.
  std::snprintf(text, sizeof text, "%u-%02u-%02u %02u:%02u:%02u",
                static_cast<unsigned>(local.tm_year + 1900),
                static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday),
                static_cast<unsigned>(local.tm_hour), static_cast<unsigned>(local.tm_min),
                static_cast<unsigned>(local.tm_sec));
  return text;
}

std::string FileSizeText(const std::string& path) {
  // Each of FileSizeText and FileDateText looks the path up on its own, so a row that needs both
  // looks it up twice.
  const std::optional<FileInfo> info = LookUpFile(path);
  return info ? FormatFileSize(info->size) : std::string();
}

std::string FileDateText(const std::string& path) {
  const std::optional<FileInfo> info = LookUpFile(path);
  return info ? FormatFileDate(info->lastWriteUnix) : std::string();
}

void SendPage(SocketClient& connection) {
  // The tail goes in before the length is taken, so Content-Length counts it.
  connection.replyBody.Append(kPageTail);
  connection.SetStatusLine("200 OK");
  connection.AddHeader("Content-Type", "text/html; charset=UTF-8");
  // The length covers the whole body, from prologue to tail.
  connection.AddContentLength(static_cast<int32_t>(connection.replyBody.length));
  connection.AddHeader("Connection", "Close");
  connection.AddHeader("Expires", "-1");
  connection.AddHeader("Cache-Control", "private, max-age=0");
  connection.AddHeader("Date", HttpDate());
  connection.AddHeader("Server", "Lintaro\r\n");
  connection.SendReply();
}

}  // namespace lintaro
