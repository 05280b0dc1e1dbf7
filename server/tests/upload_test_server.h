#pragma once
// A private lintarod for the upload and password tests: its own home with XDG folders, a
// share tree written for it, a free loopback port. Also the two clients the tests speak
// through: curl, the outside client, and a raw socket for requests curl will not send.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/data_file.h"
#include "catalogue/settings.h"
#include "catalogue/share_item.h"
#include "platform/settings_store.h"
#include "platform/unique_fd.h"

extern char** environ;

namespace lintaro::upload_test {

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename());
  }
  return names;
}

// Runs a program with arguments and the current environment; its exit status and stdout.
struct ProgramResult {
  int status = -1;
  std::string output;
};

inline ProgramResult RunProgram(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  ProgramResult result;
  char chunk[4096];
  for (ssize_t got; (got = read(out[0], chunk, sizeof chunk)) > 0;) {
    result.output.append(chunk, static_cast<size_t>(got));
  }
  close(out[0]);
  if (spawned != 0) return {};
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// The share tree below the home's "shares" folder:
//   /up/      real folder open for upload      /closed/  real folder without upload
//   /off/     real folder open for upload but switched off
//   /file.txt real file                        /virtual/ virtual folder
class TestServer {
 public:
  TestServer() {
    std::string pattern = std::filesystem::temp_directory_path() / "lintaro-upload-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return;
    home_ = pattern;
    for (const char* folder :
         {"config", "data", "tmp", "shares", "shares/up", "shares/closed", "shares/off"}) {
      std::filesystem::create_directories(home_ + "/" + folder);
    }
    // The test process and lintarod share these, so that a password protected here is the
    // one lintarod unprotects.
    SetEnvironment("HOME", home_);
    SetEnvironment("XDG_CONFIG_HOME", home_ + "/config");
    SetEnvironment("XDG_DATA_HOME", home_ + "/data");
    SetEnvironment("TMPDIR", home_ + "/tmp");
    SetEnvironment("LINTARO_SSDP", "off");
    WriteFile(home_ + "/shares/file.txt", "a shared file");
    WriteTree();
  }

  ~TestServer() {
    Stop();
    if (!home_.empty()) std::filesystem::remove_all(home_);
    for (const auto& [name, value] : savedEnvironment_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

  // Starts lintarod; false when it did not print its address. With `fileSizeLimit`, no file
  // lintarod writes can grow past that many bytes: a disk that is full for it.
  bool Start(std::optional<rlim_t> fileSizeLimit = std::nullopt) {
    const std::string program = std::string(std::getenv("LINTARO_BIN_DIR")) + "/lintarod";
    // Taken over by lintarod at its start; restored here once it runs.
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    if (fileSizeLimit) {
      signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails instead of killing
      rlimit limited = before;
      limited.rlim_cur = *fileSizeLimit;
      setrlimit(RLIMIT_FSIZE, &limited);
    }
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--port"),
                    const_cast<char*>("0"), nullptr};
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (fileSizeLimit) {
      setrlimit(RLIMIT_FSIZE, &before);
      signal(SIGXFSZ, SIG_DFL);
    }
    close(out[1]);
    UniqueFd reader(out[0]);
    if (spawned != 0) {
      pid_ = 0;
      return false;
    }
    std::string line;
    char c = 0;
    pollfd entry{reader.Get(), POLLIN, 0};
    while (line.find('\n') == std::string::npos && poll(&entry, 1, 10000) > 0 &&
           read(reader.Get(), &c, 1) == 1) {
      line.push_back(c);
    }
    // "http://127.0.0.1:PORT/"
    const size_t colon = line.rfind(':');
    if (colon == std::string::npos) return false;
    port_ = std::atoi(line.c_str() + colon + 1);
    return port_ > 0;
  }

  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
  }

  const std::string& Home() const { return home_; }
  std::string Shares() const { return home_ + "/shares"; }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int Port() const { return port_; }

  // curl with `arguments`; the HTTP status (0 when no reply came), the body in `body`.
  int Curl(std::vector<std::string> arguments, std::string* body = nullptr) const {
    const std::string bodyPath = home_ + "/curl-body";
    std::filesystem::remove(bodyPath);
    std::vector<std::string> command = {"curl", "-s",           "-o",         bodyPath,
                                        "-w",   "%{http_code}", "--max-time", "120"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const ProgramResult result = RunProgram(command);
    if (body != nullptr) *body = ReadFile(bodyPath);
    return std::atoi(result.output.c_str());
  }

  // Uploads the file at `source` under `name` with the browser's form format.
  int Upload(const std::string& folderPath, const std::string& source, const std::string& name,
             std::string* body = nullptr) const {
    return Curl({"-F", "file=@" + source + ";filename=\"" + name + "\"", Url(folderPath)}, body);
  }

  // A connection to lintarod that the test writes raw bytes to.
  UniqueFd Connect() const {
    UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(socket.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      return UniqueFd();
    }
    return socket;
  }

  // Sends `bytes` (without closing) and gives all that comes back until lintarod closes.
  static std::string Exchange(int socket, const std::string& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
      const ssize_t n = send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    return ReceiveUntilClosed(socket);
  }

  static std::string ReceiveUntilClosed(int socket) {
    std::string reply;
    char chunk[65536];
    pollfd entry{socket, POLLIN, 0};
    while (poll(&entry, 1, 20000) > 0) {
      const ssize_t n = recv(socket, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      reply.append(chunk, static_cast<size_t>(n));
    }
    return reply;
  }

 private:
  // Sets a variable for this process (and so for lintarod); the destructor restores it.
  void SetEnvironment(const std::string& name, const std::string& value) {
    const char* before = std::getenv(name.c_str());
    savedEnvironment_.emplace_back(name,
                                   before ? std::optional<std::string>(before) : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
  }

  void WriteTree() const {
    LintaroItem2 root;
    root.title = "Home";
    const auto add = [&](const char* title, const std::string& path, int32_t isVirtual,
                         int32_t shared, int32_t allowUpload) {
      auto child = std::make_unique<LintaroItem2>();
      child->title = title;
      child->path = path;
      child->isVirtual = isVirtual;
      child->shared = shared;
      child->allowUpload = allowUpload;
      root.AddChild(std::move(child));
    };
    add("up", Shares() + "/up", 0, 1, 1);
    add("closed", Shares() + "/closed", 0, 1, 0);
    add("off", Shares() + "/off", 0, 0, 1);
    add("file.txt", Shares() + "/file.txt", 0, 1, 1);
    add("virtual", "", 1, 1, 1);
    WriteShareDataFile(root, DataFilePath());
  }

  std::string home_;
  std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment_;
  pid_t pid_ = 0;
  int port_ = 0;
};

}  // namespace lintaro::upload_test
