#include "pages/folder_pages.h"

#include <string>

namespace lintaro {
namespace {

// Interim page: names the folder so that the server can already answer folder requests.
void SendInterimPage(SocketClient& connection, const LintaroItem2& item) {
  connection.replyBody.length = 0;
  connection.replyBody.Append("<html><body>");
  connection.replyBody.Append(item.title);
  connection.replyBody.Append("</body></html>");
  connection.SetStatusLine("200 OK");
  connection.AddHeader("Content-Type", "text/html; charset=UTF-8");
  connection.AddContentLength(static_cast<int32_t>(connection.replyBody.length));
  connection.AddHeader("Connection", "Close");
  connection.AddHeader("Server", "Lintaro\r\n");
  connection.SendReply();
}

}  // namespace

void SendRealFolderPage(SocketClient& connection, LintaroItem2& item) {
  SendInterimPage(connection, item);
}

void SendVirtualFolderPage(SocketClient& connection, LintaroItem2& item) {
  SendInterimPage(connection, item);
}

}  // namespace lintaro
