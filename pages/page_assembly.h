#pragma once
// Assembly of the HTML pages in the connection's reply body: the prologue, the path bar, the
// listing's own rows (folder_pages), then the tail and the reply head. Always in the order
// WritePagePrologue, WritePathBar, the content, SendPage.

#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/share_item.h"
#include "server/socket_client.h"

namespace lintaro {

// Empties the reply body and starts it with the prologue deciphered from its resource.
void WritePagePrologue(SocketClient& connection);

// Links to every folder above `item`, root first; nothing for the root itself.
void WritePathBar(const LintaroItem2& item, SocketClient& connection);

// Text as the page's UTF-8: valid UTF-8 unchanged, every invalid sequence (a Linux file name
// may hold any bytes) replaced by U+FFFD.
std::string ToUtf8(std::string_view text);
void AppendUtf8(SocketClient& connection, std::string_view text);

// A byte count grouped in threes with ',' (1234567 gives "1,234,567").
std::string FormatFileSize(uint64_t size);
// A time as local "YYYY-MM-DD hh:mm:ss".
std::string FormatFileDate(int64_t unixSeconds);

// Size and last-write time of a disk entry; empty when it cannot be looked up.
std::string FileSizeText(const std::string& path);
std::string FileDateText(const std::string& path);

// Ends the page and sends it as a complete 200 reply with its length.
void SendPage(SocketClient& connection);

}  // namespace lintaro
