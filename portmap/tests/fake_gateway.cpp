#include "fake_gateway.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace lintaro::testing {
namespace {

uint16_t BindLoopback(int fd) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The zeroed port asks the kernel for a free port, and getsockname reads back the port it chose.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("bind on loopback failed");
  }
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

// Waits for `fd` or the stop event; true when `fd` is readable.
bool WaitReadable(int fd, int stop, int timeoutMs) {
  pollfd entries[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
  if (poll(entries, 2, timeoutMs) <= 0) return false;
  // When the stop event is ready the result is false even if `fd` is readable as well, so a stop
  // request wins.
  return (entries[1].revents & POLLIN) == 0 && (entries[0].revents & (POLLIN | POLLHUP)) != 0;
}

}  // namespace

FakeGateway::FakeGateway()
    : udp_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)),
      tcp_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)),
      stop_(eventfd(0, EFD_CLOEXEC)) {
  ssdpPort_ = BindLoopback(udp_.Get());
  httpPort_ = BindLoopback(tcp_.Get());
  listen(tcp_.Get(), 16);
  ssdpThread_ = std::thread([this] { ServeSsdp(); });
  httpThread_ = std::thread([this] { ServeHttp(); });
}

FakeGateway::~FakeGateway() {
  const uint64_t one = 1;
  (void)!write(stop_.Get(), &one, sizeof one);
  ssdpThread_.join();
  httpThread_.join();
}

void FakeGateway::SetSsdpAnswers(std::vector<std::string> answers) {
  std::lock_guard lock(mutex_);
  ssdpAnswers_ = std::move(answers);
}

void FakeGateway::SetRawReply(const std::string& target, std::string raw) {
  std::lock_guard lock(mutex_);
  replies_[target] = std::move(raw);
}

void FakeGateway::SetXmlReply(const std::string& target, const std::string& body, int status) {
  SetRawReply(target, "HTTP/1.1 " + std::to_string(status) +
                          (status == 200 ? " OK" : " Internal Server Error") +
                          "\r\nContent-Type: text/xml\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

std::vector<std::string> FakeGateway::SearchesReceived() {
  std::lock_guard lock(mutex_);
  return searches_;
}

std::vector<ReceivedRequest> FakeGateway::RequestsReceived() {
  std::lock_guard lock(mutex_);
  return requests_;
}

void FakeGateway::ServeSsdp() {
  for (;;) {
    // A timeout of -1 waits without limit. On a false result, the zero-timeout poll tells a stop
    // apart from any other wake-up.
    if (!WaitReadable(udp_.Get(), stop_.Get(), -1)) {
      pollfd stopEntry{stop_.Get(), POLLIN, 0};
      if (poll(&stopEntry, 1, 0) > 0) return;
      continue;
    }
    char datagram[9000];
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t n = recvfrom(udp_.Get(), datagram, sizeof datagram, 0,
                               reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n < 0) continue;
    std::vector<std::string> answers;
    {
      std::lock_guard lock(mutex_);
      // The search is recorded before it is answered, so it appears in SearchesReceived even when
      // no answers are set.
      searches_.emplace_back(datagram, static_cast<size_t>(n));
      // The answers are copied under the lock and sent outside it. Each answer goes back to the
      // sender as its own datagram.
      answers = ssdpAnswers_;
    }
    for (const std::string& answer : answers) {
      sendto(udp_.Get(), answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from),
             fromLength);
    }
  }
}

void FakeGateway::ServeHttp() {
  for (;;) {
    if (!WaitReadable(tcp_.Get(), stop_.Get(), -1)) {
      pollfd stopEntry{stop_.Get(), POLLIN, 0};
      if (poll(&stopEntry, 1, 0) > 0) return;
      continue;
    }
    UniqueFd connection(accept4(tcp_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    // Connections are served one after another, so one slow client delays the next accept.
    if (connection) ServeOne(connection.Get());
  }
}

void FakeGateway::ServeOne(int fd) {
  // Reads the head and a body of Content-Length bytes, for at most 5 seconds.
  std::string received;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  size_t headEnd = std::string::npos;
  size_t wanted = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    // The wait is polled in 200 ms slices. The loop ends at the deadline, on a hangup or error, or
    // once the full request is held.
    if (!WaitReadable(fd, stop_.Get(), 200)) continue;
    char chunk[4096];
    const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    received.append(chunk, static_cast<size_t>(n));
    if (headEnd == std::string::npos) {
      headEnd = received.find("\r\n\r\n");
      if (headEnd == std::string::npos) continue;
      const size_t lengthAt = received.find("\r\nContent-Length: ");
      if (lengthAt != std::string::npos && lengthAt < headEnd) {
        // The offset 18 is the length of "\r\nContent-Length: ". Only that exact spelling, with
        // one space, inside the head counts.
        wanted = std::strtoul(received.c_str() + lengthAt + 18, nullptr, 10);
      }
    }
    // Without a Content-Length, wanted stays 0 and reading stops at the end of the head.
    if (received.size() >= headEnd + 4 + wanted) break;
  }
  // A request without a complete head is neither recorded nor answered.
  if (headEnd == std::string::npos) return;

  ReceivedRequest request;
  request.head = received.substr(0, headEnd);
  request.body = received.substr(headEnd + 4);
  const size_t space = request.head.find(' ');
  request.method = request.head.substr(0, space);
  // The target is the text between the first and second spaces. "POST /ctl/IPConn HTTP/1.1" gives
  // "/ctl/IPConn".
  request.target = request.head.substr(space + 1, request.head.find(' ', space + 1) - space - 1);
  // This default 404 carries the 9-byte body "not found".
  std::string reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found";
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    if (auto found = replies_.find(request.target); found != replies_.end()) reply = found->second;
  }
  size_t sent = 0;
  while (sent < reply.size()) {
    const ssize_t n = send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  // Shutting down the write side shows the client the end of the reply.
  shutdown(fd, SHUT_WR);
}

std::string SsdpAnswer(const std::string& location, const std::string& st) {
  // The ST value appears twice, in ST and in USN, and the location comes last before the empty
  // line.
  return "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\nST: " + st +
         "\r\nUSN: uuid:00000000-0000-0000-0000-000000000001::" + st +
         "\r\nEXT:\r\nSERVER: Linux/6 UPnP/1.1 TestGateway/1.0\r\nLOCATION: " + location +
         "\r\n\r\n";
}

}  // namespace lintaro::testing
