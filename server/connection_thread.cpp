#include "server/connection_thread.h"

#include <strings.h>

#include "catalogue/data_file.h"
#include "catalogue/settings.h"
#include "catalogue/share_item.h"
#include "server/password_check.h"
#include "server/route_get.h"
#include "server/upload.h"

namespace lintaro {

bool ReadRequestHead(SocketClient& connection, std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + limit;
  while (true) {
    if (!connection.ReadRequestStep()) return false;
    if (connection.HeadComplete()) return true;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    // The read step does not wait by itself; waiting here keeps an idle client from spinning.
    WaitSocket(static_cast<int>(left.count()), connection.Socket(), 'r');
  }
}

namespace {

// False when the request is refused; the 401 reply has then been sent.
bool PasswordAccepted(SocketClient& connection) {
  const PasswordSetting password = ReadPasswordSetting(SettingsStore::ForUser());
  switch (password.state) {
    case PasswordSetting::State::kNone:
      return true;
    case PasswordSetting::State::kSet:
      if (CheckPassword(connection, password.value)) return true;
      break;
    case PasswordSetting::State::kUnreadable:
      // A password that exists but cannot be unprotected must not open the site.
      break;
  }
  connection.SendUnauthorized();
  return false;
}

}  // namespace

void ConnectionThread(UniqueFd socket) {
  SocketClient connection(std::move(socket));
  if (!ReadRequestHead(connection)) return;
  if (!PasswordAccepted(connection)) return;

  LintaroItem2 root;
  if (!ReadShareDataFile(root)) return;

  LintaroItem2* item = ResolvePath(root, connection.Target());
  if (item == nullptr) {
    connection.SendEmptyReply("404 Not Found");
  } else if (strcasecmp(connection.Method(), "GET") == 0) {
    RouteGet(connection, *item);
  } else if (strcasecmp(connection.Method(), "POST") == 0) {
    ReceiveUpload(connection, *item);
  } else {
    connection.SendEmptyReply("405 Method Not Allowed");
  }
}

}  // namespace lintaro
