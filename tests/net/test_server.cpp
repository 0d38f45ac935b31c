/*
 * Serves canned HTTP replies on a loopback port so tests can script what a client sees. An accept
 * thread gives each connection its own handler thread. The handler reads the request head and any
 * Content-Length body, records path, head and body under lock_, and plays back the reply that
 * serve() registered for that path, or a 404. Every wait polls in short steps and checks
 * stopping_, so the destructor can set that flag and join all threads.
 */
#include "tests/net/test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"

namespace {

// Bounds how long any wait runs before stopping_ is checked again.
constexpr int kPollMs = 20;

// Waits for fd to be readable while the server runs; false when stopping.
bool wait_readable(int fd, const std::atomic<bool>& stopping) {
  while (!stopping.load()) {
    pollfd p = {fd, POLLIN, 0};
    int r = poll(&p, 1, kPollMs);
    if (r > 0) return true;
    // A poll error ends the wait as if stopping. A peer close also counts as readable and shows up
    // as a recv of 0.
    if (r < 0) return false;
  }
  return false;
}

// The Content-Length of a request head, 0 without one.
size_t content_length(const std::string& head) {
  std::string lower = head;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Requiring the preceding CRLF keeps the request line from matching. 17 is the length of that
  // search string, and strtoul skips spaces after the colon, giving 0 for a non-numeric value.
  size_t at = lower.find("\r\ncontent-length:");
  return at == std::string::npos ? 0 : std::strtoul(lower.c_str() + at + 17, nullptr, 10);
}

bool expects_continue(const std::string& head) {
  std::string lower = head;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("\r\nexpect: 100-continue") != std::string::npos;
}

// False once the peer has closed (or the server stops) within ms.
bool pause_while_open(int fd, int ms, const std::atomic<bool>& stopping) {
  double until = clock_ms() + ms;
  char buf[512];
  while (!stopping.load()) {
    int left = static_cast<int>(until - clock_ms());
    if (left <= 0) return true;
    pollfd p = {fd, POLLIN, 0};
    // Anything the client sends during the pause is read and dropped; a recv of 0 or less means it
    // closed.
    if (poll(&p, 1, std::min(left, kPollMs)) > 0 && recv(fd, buf, sizeof buf, 0) <= 0) return false;
  }
  return false;
}

}  // namespace

int listen_on_loopback(int backlog, int* port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  listen(fd, backlog);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  *port = ntohs(addr.sin_port);
  return fd;
}

bool send_all(int fd, const void* data, size_t len) {
  const char* p = static_cast<const char*>(data);
  while (len > 0) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return rather than SIGPIPE;
    // partial sends resume where they stopped.
    ssize_t n = send(fd, p, len, MSG_NOSIGNAL);
    if (n <= 0) return false;
    p += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

bool eventually(const std::function<bool()>& done, int timeout_ms) {
  // No <chrono>: its literals do not survive the GBK execution charset.
  double until = clock_ms() + timeout_ms;
  // The condition is tested before the deadline, so one already true succeeds even with a timeout
  // of 0; otherwise it is rechecked every 5 ms.
  while (!done()) {
    if (clock_ms() > until) return false;
    sleep_ms(5);
  }
  return true;
}

std::string http_reply(const std::string& body, const char* status,
                       const std::string& extra_headers) {
  // Each extra header must carry its own CRLF, since the blank line follows directly.
  return std::string("HTTP/1.1 ") + status + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n" + extra_headers + "\r\n" + body;
}

TestServer::TestServer() {
  listen_fd_ = listen_on_loopback(64, &port_);
  acceptor_ = std::thread([this] { accept_loop(); });
}

TestServer::~TestServer() {
  // stopping_ comes first so that every loop exits. The acceptor is joined before handlers_ is
  // taken, so no thread is added afterwards. Handlers are joined outside lock_ because each one
  // takes lock_ while recording its request.
  stopping_ = true;
  acceptor_.join();
  close(listen_fd_);
  std::vector<std::thread> handlers;
  {
    std::lock_guard<std::mutex> hold(lock_);
    handlers.swap(handlers_);
  }
  for (std::thread& t : handlers) t.join();
}

void TestServer::serve(const std::string& path, CannedReply reply) {
  std::lock_guard<std::mutex> hold(lock_);
  // Replaces any earlier reply for the path and may be called while the server runs; it applies to
  // requests handled afterwards.
  replies_[path] = std::move(reply);
}

std::string TestServer::host() const { return "127.0.0.1:" + std::to_string(port_); }
std::string TestServer::url(const std::string& path) const { return "http://" + host() + path; }

std::vector<std::string> TestServer::paths() {
  std::lock_guard<std::mutex> hold(lock_);
  return paths_;
}

std::vector<std::string> TestServer::heads() {
  std::lock_guard<std::mutex> hold(lock_);
  return heads_;
}

std::vector<std::string> TestServer::bodies() {
  std::lock_guard<std::mutex> hold(lock_);
  return bodies_;
}

void TestServer::accept_loop() {
  while (wait_readable(listen_fd_, stopping_)) {
    int fd = accept(listen_fd_, nullptr, nullptr);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> hold(lock_);
    handlers_.emplace_back([this, fd] { handle(fd); });
  }
}

// Appends what the client sends next; false (and the connection closed)
// when it goes away or the server stops.
bool TestServer::receive_more(int fd, char* buf, size_t size, std::string* into) {
  // On failure the connection is closed here, so callers simply return.
  ssize_t n = wait_readable(fd, stopping_) ? recv(fd, buf, size, 0) : -1;
  if (n <= 0) {
    close(fd);
    return false;
  }
  into->append(buf, static_cast<size_t>(n));
  return true;
}

void TestServer::handle(int fd) {
  std::string head;
  char buf[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    if (!receive_more(fd, buf, sizeof buf, &head)) return;
  }
  size_t head_end = head.find("\r\n\r\n") + 4;
  // Bytes read past the blank line are the start of the body.
  std::string body = head.substr(head_end);
  head.resize(head_end);
  size_t body_len = content_length(head);
  // 100 Continue is sent only when the client asked for it and the body has not all arrived.
  if (body.size() < body_len && expects_continue(head)) {
    static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
    send_all(fd, kContinue, sizeof kContinue - 1);
  }
  while (body.size() < body_len) {
    if (!receive_more(fd, buf, sizeof buf, &body)) return;
  }
  size_t sp1 = head.find(' ');
  size_t sp2 = head.find(' ', sp1 + 1);
  // The path is the text between the first two spaces of the request line.
  std::string path = head.substr(sp1 + 1, sp2 - sp1 - 1);
  CannedReply reply;
  {
    std::lock_guard<std::mutex> hold(lock_);
    paths_.push_back(path);
    heads_.push_back(head);
    bodies_.push_back(body);
    auto it = replies_.find(path);
    reply = it != replies_.end()
                ? it->second
                : CannedReply{http_reply("<title>Not Found</title>", "404 Not Found")};
  }
  // Counted only after the request is recorded, so a test that sees the count can already read its
  // path and head.
  requests_++;
  switch (reply.mode) {
    case ReplyMode::kWhole:
      send_all(fd, reply.bytes.data(), reply.bytes.size());
      break;
    case ReplyMode::kStallAfter:
      send_all(fd, reply.bytes.data(), std::min(reply.cut_at, reply.bytes.size()));
      [[fallthrough]];
    case ReplyMode::kStall:
      // Holds the connection open, discarding what arrives, until the client closes or the server
      // stops.
      while (!stopping_.load()) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, kPollMs) > 0 && recv(fd, buf, sizeof buf, 0) <= 0) break;
      }
      break;
    case ReplyMode::kCutOff:
      send_all(fd, reply.bytes.data(), std::min(reply.cut_at, reply.bytes.size()));
      break;
    case ReplyMode::kEndless: {
      if (!send_all(fd, reply.bytes.data(), reply.bytes.size())) break;
      std::string filler(4096, 'x');
      while (!stopping_.load() && send_all(fd, filler.data(), filler.size())) {
      }
      break;
    }
    case ReplyMode::kPaced:
      send_paced(fd, reply);
      break;
  }
  close(fd);
}

void TestServer::send_paced(int fd, const CannedReply& reply) {
  // Each part follows a pause of pause_ms, and pacing stops as soon as the client closes or a send
  // fails.
  if (!send_all(fd, reply.bytes.data(), reply.bytes.size())) return;
  for (const std::string& part : reply.parts) {
    if (!pause_while_open(fd, reply.pause_ms, stopping_)) return;
    if (!send_all(fd, part.data(), part.size())) return;
  }
}
