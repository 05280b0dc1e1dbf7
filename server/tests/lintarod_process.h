#pragma once
// A real lintarod on a free loopback port with private XDG folders, and the two clients the
// end-to-end tests speak through: curl, and a raw socket for what curl will not send.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/unique_fd.h"

extern char** environ;

namespace lintaro::testing {

inline std::string ReadWholeStream(int fd, int waitMs = 20'000) {
  std::string all;
  char chunk[65536];
  pollfd entry{fd, POLLIN, 0};
  while (::poll(&entry, 1, waitMs) > 0) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    all.append(chunk, static_cast<size_t>(n));
  }
  return all;
}

// Starts `arguments` with stdout on a pipe; gives the pid and the pipe's reading end.
inline pid_t Spawn(const std::vector<std::string>& arguments, UniqueFd& output) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  output.Reset(out[0]);
  return pid;
}

struct CurlResult {
  int status = 0;    // 0: no reply
  std::string head;  // the reply head as received
  std::string body;
};

// Private XDG folders below a fresh temporary home, with this process's variables pointed at
// them, so that the catalogue functions a test calls write where the server reads.
class PrivateHome {
 public:
  PrivateHome() {
    std::string pattern = std::filesystem::temp_directory_path() / "lintaro-e2e-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return;
    home_ = pattern;
    std::filesystem::create_directories(home_ + "/config");
    std::filesystem::create_directories(home_ + "/data");
    std::filesystem::create_directories(home_ + "/files");
    ::setenv("XDG_CONFIG_HOME", (home_ + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home_ + "/data").c_str(), 1);
    ::setenv("LINTARO_SSDP", "off", 1);
  }
  ~PrivateHome() {
    if (!home_.empty()) std::filesystem::remove_all(home_);
  }
  PrivateHome(const PrivateHome&) = delete;
  PrivateHome& operator=(const PrivateHome&) = delete;

  const std::string& Path() const { return home_; }

 private:
  std::string home_;
};

class LintarodProcess {
 public:
  ~LintarodProcess() { Stop(); }

  // Starts lintarod with `arguments` (by default on any free port); false when it printed no
  // address.
  bool Start(std::vector<std::string> arguments = {"--port", "0"}) {
    const std::string program = std::string(std::getenv("LINTARO_BIN_DIR")) + "/lintarod";
    arguments.insert(arguments.begin(), program);
    UniqueFd output;
    pid_ = Spawn(arguments, output);
    if (pid_ <= 0) return false;
    std::string line;
    char c = 0;
    pollfd entry{output.Get(), POLLIN, 0};
    while (line.find('\n') == std::string::npos && ::poll(&entry, 1, 10'000) > 0 &&
           ::read(output.Get(), &c, 1) == 1) {
      line.push_back(c);
    }
    firstLine_ = line;
    const size_t colon = line.rfind(':');
    if (colon == std::string::npos) return false;
    port_ = std::atoi(line.c_str() + colon + 1);
    return port_ > 0;
  }

  // Sends `signal` and gives the exit status (-1 when it did not exit normally).
  int Stop(int signal = SIGTERM) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  pid_t Pid() const { return pid_; }
  const std::string& Home() const { return home_.Path(); }
  const std::string& FirstLine() const { return firstLine_; }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  // curl with `arguments` before the URL of `path`.
  CurlResult Curl(const std::string& path, std::vector<std::string> arguments = {}) const {
    const std::string headPath = Home() + "/curl-head";
    const std::string bodyPath = Home() + "/curl-body";
    std::filesystem::remove(headPath);
    std::filesystem::remove(bodyPath);
    std::vector<std::string> command = {
        "curl",   "-s", "--path-as-is", "-D",         headPath, "-o",
        bodyPath, "-w", "%{http_code}", "--max-time", "60"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    command.push_back(Url(path));
    UniqueFd output;
    const pid_t pid = Spawn(command, output);
    CurlResult result;
    result.status = std::atoi(ReadWholeStream(output.Get(), 70'000).c_str());
    int status = 0;
    if (pid > 0) ::waitpid(pid, &status, 0);
    result.head = ReadFile(headPath);
    result.body = ReadFile(bodyPath);
    return result;
  }

  // A connection to lintarod for raw bytes.
  UniqueFd Connect() const {
    UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      return UniqueFd();
    }
    return socket;
  }

  static bool SendAll(int socket, const std::string& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
      const ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

 private:
  PrivateHome home_;  // destroyed after Stop() in the destructor's body
  std::string firstLine_;
  pid_t pid_ = 0;
  int port_ = 0;
};

}  // namespace lintaro::testing
