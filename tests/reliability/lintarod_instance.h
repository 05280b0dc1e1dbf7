#pragma once
// A private lintarod for the reliability tests: its own home with XDG folders, a share tree
// written for it, a free loopback port; and the raw-socket client the tests speak through.
//
// Share tree:  /pub/   real folder <home>/shares/pub, open for upload, holding a.txt ("alpha"),
//                      sub/b.txt and big.bin (sparse, kBigFileBytes)
//              /v/     virtual folder
// <home>/shares/secret.txt lies beside the shared folder; no request may ever read it.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/data_file.h"
#include "catalogue/share_item.h"
#include "platform/unique_fd.h"

extern char** environ;

namespace lintaro::reliability {

inline constexpr char kSecretText[] = "top secret, never served";
inline constexpr off_t kBigFileBytes = 256LL * 1024 * 1024;

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename());
  }
  return names;
}

// A TCP connection to 127.0.0.1:port, blocking; invalid when the connect failed.
inline UniqueFd ConnectLoopback(uint16_t port) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (!fd || ::connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    return UniqueFd();
  }
  return fd;
}

// Sends all of `bytes`; false when the peer stopped taking them (closed or reset).
inline bool SendAllBytes(int fd, std::string_view bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t count = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (count <= 0) return false;
    sent += static_cast<size_t>(count);
  }
  return true;
}

// Everything the server sends until it closes, or what came before `limit` ran out.
struct Reply {
  std::string bytes;
  bool closed = false;  // the server ended the connection (orderly or by reset)
  std::string StatusLine() const { return bytes.substr(0, bytes.find("\r\n")); }
};

inline Reply ReadUntilClosed(int fd, std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + limit;
  Reply reply;
  char chunk[65536];
  while (true) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return reply;
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t count = ::recv(fd, chunk, sizeof chunk, 0);
    if (count <= 0) {
      reply.closed = true;
      return reply;
    }
    reply.bytes.append(chunk, static_cast<size_t>(count));
  }
}

// Sends a whole request (then shuts the sending side when asked) and reads the reply.
inline Reply Exchange(uint16_t port, std::string_view request, bool shutWrite = false,
                      std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  UniqueFd fd = ConnectLoopback(port);
  if (!fd) return {};
  SendAllBytes(fd.Get(), request);  // a refusal may close before all is sent
  if (shutWrite) ::shutdown(fd.Get(), SHUT_WR);
  return ReadUntilClosed(fd.Get(), limit);
}

// The number of threads and of open descriptors of a process.
inline int ThreadCount(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
  }
  return -1;
}

inline int DescriptorCount(pid_t pid) {
  int count = 0;
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    ++count;
  }
  return error ? -1 : count;
}

class LintarodInstance {
 public:
  LintarodInstance() {
    // Taken once, before any instance points TMPDIR into its own (later removed) home.
    static const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::string pattern = base / "lintaro-reliability-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return;
    home_ = pattern;
    for (const char* folder : {"config", "data", "tmp", "shares/pub/sub"}) {
      std::filesystem::create_directories(home_ + "/" + folder);
    }
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home_ + "/data").c_str(), 1);
    setenv("TMPDIR", (home_ + "/tmp").c_str(), 1);
    setenv("LINTARO_SSDP", "off", 1);
    WriteWholeFile(Pub() + "/a.txt", "alpha");
    WriteWholeFile(Pub() + "/sub/b.txt", "beta");
    WriteWholeFile(home_ + "/shares/secret.txt", kSecretText);
    UniqueFd big(::open((Pub() + "/big.bin").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    if (big) [[maybe_unused]]
      const int ignored = ::ftruncate(big.Get(), kBigFileBytes);
    WriteTree(Pub());
  }

  ~LintarodInstance() {
    Stop();
    if (!home_.empty()) std::filesystem::remove_all(home_);
  }
  LintarodInstance(const LintarodInstance&) = delete;
  LintarodInstance& operator=(const LintarodInstance&) = delete;

  const std::string& Home() const { return home_; }
  std::string Pub() const { return home_ + "/shares/pub"; }

  // Points /pub at another folder (for the small file system of the upload tests).
  void WriteTree(const std::string& pubFolder) {
    LintaroItem2 root;
    root.title = "Home";
    auto pub = std::make_unique<LintaroItem2>();
    pub->title = "pub";
    pub->isVirtual = 0;
    pub->path = pubFolder;
    pub->allowUpload = 1;
    root.AddChild(std::move(pub));
    auto folder = std::make_unique<LintaroItem2>();
    folder->title = "v";
    root.AddChild(std::move(folder));
    WriteShareDataFile(root);
  }

  // Starts lintarod on a free port; false when it did not print its address.
  bool Start() {
    const char* binDir = std::getenv("LINTARO_BIN_DIR");
    if (binDir == nullptr) return false;
    const std::string program = std::string(binDir) + "/lintarod";
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--port"),
                    const_cast<char*>("0"), nullptr};
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    UniqueFd reader(out[0]);
    if (spawned != 0) {
      pid_ = -1;
      return false;
    }
    std::string line;
    char c = 0;
    while (::read(reader.Get(), &c, 1) == 1 && c != '\n') line += c;
    const size_t colon = line.rfind(':');
    if (colon == std::string::npos) return false;
    port_ = static_cast<uint16_t>(std::atoi(line.c_str() + colon + 1));
    return port_ != 0;
  }

  // SIGTERM and wait; the exit status (-1 when it did not end normally).
  int Stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // True while the process has not ended.
  bool Running() const {
    if (pid_ <= 0) return false;
    int status = 0;
    return ::waitpid(pid_, &status, WNOHANG) == 0;
  }

  pid_t Pid() const { return pid_; }
  uint16_t Port() const { return port_; }

 private:
  std::string home_;
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

}  // namespace lintaro::reliability
