#include <poll.h>

#include "server/socket_client.h"

namespace lintaro {

// poll rather than select: select's fixed descriptor set overflows past descriptor 1023,
// which a busy server reaches.
bool WaitSocket(int milliseconds, int socket, char kind) {
  short events = 0;
  switch (kind) {
    case 'r':
    case 'R':
      events = POLLIN;
      break;
    case 'w':
    case 'W':
      events = POLLOUT;
      break;
    case 'e':
    case 'E':
      events = POLLPRI;
      break;
    default:
      return false;
  }
  pollfd entry{socket, events, 0};
  // A closed or failed socket reports POLLHUP/POLLERR, which counts as ready: the next receive
  // or send then sees the condition, as with select.
  return ::poll(&entry, 1, milliseconds < 0 ? 0 : milliseconds) > 0;
}

}  // namespace lintaro
