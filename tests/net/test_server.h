// A small HTTP server on 127.0.0.1 for the network tests: canned replies by
// path, counted requests with their heads and bodies, and replies that
// stall, break off, never end or arrive in paced parts.
#pragma once
#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Helpers for any service of the tests' own.
// A listening socket on 127.0.0.1 at a port the system picks (*port).
int listen_on_loopback(int backlog, int* port);
// Sends all bytes; false once the peer is gone (no SIGPIPE).
bool send_all(int fd, const void* data, size_t len);
// True once done() holds, polling for at most timeout_ms.
bool eventually(const std::function<bool()>& done, int timeout_ms);

enum class ReplyMode {
  kWhole,       // send the bytes, close
  kStall,       // accept, read the request, never answer
  kCutOff,      // send the first cut_at bytes, close
  kEndless,     // send the bytes, then filler until the client goes away
  kStallAfter,  // send the first cut_at bytes, then nothing more
  kPaced,       // send the bytes, then each of parts after pause_ms, close
};

struct CannedReply {
  std::string bytes;
  ReplyMode mode = ReplyMode::kWhole;
  size_t cut_at = 0;
  std::vector<std::string> parts = {};  // kPaced
  int pause_ms = 0;                     // kPaced: before each part
};

// "HTTP/1.1 <status>" with Content-Length and the body.
std::string http_reply(const std::string& body, const char* status = "200 OK",
                       const std::string& extra_headers = "");

class TestServer {
 public:
  TestServer();
  ~TestServer();
  void serve(const std::string& path, CannedReply reply);
  std::string url(const std::string& path) const;
  std::string host() const;  // "127.0.0.1:port"
  int requests() const { return requests_.load(); }
  std::vector<std::string> paths();  // request paths in arrival order
  std::vector<std::string> heads();  // whole request heads
  // Request bodies (Content-Length bytes after the head; empty for none).
  std::vector<std::string> bodies();

 private:
  void accept_loop();
  void handle(int fd);
  bool receive_more(int fd, char* buf, size_t size, std::string* into);
  void send_paced(int fd, const CannedReply& reply);

  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> requests_{0};
  std::mutex lock_;
  std::map<std::string, CannedReply> replies_;
  std::vector<std::string> paths_, heads_, bodies_;
  std::vector<std::thread> handlers_;
  std::thread acceptor_;
};
