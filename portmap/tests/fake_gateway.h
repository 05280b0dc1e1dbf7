#pragma once
// A home router of our own on loopback for the gateway tests: an SSDP responder on a loopback
// UDP port and an HTTP server that answers each request target with a canned raw reply and
// records every request it received, byte for byte.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/unique_fd.h"
#include "portmap/ssdp_endpoint.h"

namespace lintaro::testing {

struct ReceivedRequest {
  std::string method;
  std::string target;
  std::string head;  // request line and header lines, up to and without the empty line
  std::string body;
};

class FakeGateway {
 public:
  FakeGateway();
  ~FakeGateway();
  FakeGateway(const FakeGateway&) = delete;
  FakeGateway& operator=(const FakeGateway&) = delete;

  SsdpEndpoint Ssdp() const { return {"127.0.0.1", ssdpPort_}; }
  uint16_t HttpPort() const { return httpPort_; }
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(httpPort_); }

  // Datagrams sent back, in this order, to each search received.
  void SetSsdpAnswers(std::vector<std::string> answers);
  // The raw reply (head and body) for a request target; unknown targets get a 404.
  void SetRawReply(const std::string& target, std::string raw);
  // A 200 reply with a correct Content-Length.
  void SetXmlReply(const std::string& target, const std::string& body, int status = 200);

  std::vector<std::string> SearchesReceived();
  std::vector<ReceivedRequest> RequestsReceived();

 private:
  void ServeSsdp();
  void ServeHttp();
  void ServeOne(int fd);

  UniqueFd udp_;
  UniqueFd tcp_;
  UniqueFd stop_;  // eventfd that ends both loops
  uint16_t ssdpPort_ = 0;
  uint16_t httpPort_ = 0;
  std::mutex mutex_;
  std::vector<std::string> ssdpAnswers_;
  std::map<std::string, std::string> replies_;
  std::vector<std::string> searches_;
  std::vector<ReceivedRequest> requests_;
  std::thread ssdpThread_;
  std::thread httpThread_;
};

// An SSDP answer naming `location`, in the form routers send.
std::string SsdpAnswer(const std::string& location, const std::string& st = "upnp:rootdevice");

}  // namespace lintaro::testing
