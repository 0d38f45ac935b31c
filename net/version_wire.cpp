// TCP to the version and package services: connecting by host name,
// full-length transfers in bounded pieces; and the public address from the
// echo pages.
#include <netdb.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "net/net.h"
#include "net/version.h"

namespace {

void set_timeout(int fd, int option, int ms) {
  timeval t;
  // Splits milliseconds into seconds and microseconds: 10000 becomes 10 s and 0 µs, and 1500
  // becomes 1 s and 500000 µs.
  t.tv_sec = ms / 1000;
  t.tv_usec = (ms % 1000) * 1000;
  setsockopt(fd, SOL_SOCKET, option, &t, sizeof t);
}

size_t piece(size_t left) {
  // Caps each single send or receive at 8192 bytes, so a 164-byte record goes in one call.
  return left < static_cast<size_t>(kWirePiece) ? left : static_cast<size_t>(kWirePiece);
}

}  // namespace

int connect_service(const char* host, int port) {
  // Returns -1 without any lookup for a null or empty host or a port of 0 or less.
  if (!host || !*host || port <= 0) return -1;
  char service[16];
  snprintf(service, sizeof service, "%d", port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(host, service, &hints, &list) != 0) return -1;
  int fd = -1;
  // Tries the resolved addresses in order until one connects; a failed socket or connect moves on
  // to the next address.
  for (addrinfo* a = list; a && fd < 0; a = a->ai_next) {
    // SOCK_CLOEXEC keeps the descriptor out of any program this process starts with exec.
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    // Linux bounds a blocking connect by the send time-out.
    set_timeout(fd, SO_SNDTIMEO, kConnectTimeoutMs);
    if (connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(list);
  return fd;
}

bool send_full(int fd, const void* data, size_t len) {
  const char* p = static_cast<const char*>(data);
  while (len > 0) {
    // MSG_NOSIGNAL: a service that went away is a failed send, not SIGPIPE.
    ssize_t n = send(fd, p, piece(len), MSG_NOSIGNAL);
    // A call interrupted by a signal retries the same piece instead of failing.
    if (n < 0 && errno == EINTR) continue;
    // Any other error, or a send of 0 bytes, ends with false, and the caller cannot tell how much
    // was already sent.
    if (n <= 0) return false;
    p += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

bool recv_full(int fd, void* data, size_t len) {
  char* p = static_cast<char*>(data);
  while (len > 0) {
    ssize_t n = recv(fd, p, piece(len), 0);
    if (n < 0 && errno == EINTR) continue;
    // recv returns 0 when the peer has closed the connection; a receive time-out returns -1 with
    // an errno other than EINTR. Both end the transfer with false.
    if (n <= 0) return false;
    p += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

void set_receive_timeout(int fd, int ms) { set_timeout(fd, SO_RCVTIMEO, ms); }

// [SECTION] Echo pages

namespace {

// Echo pages: the whole body, or the text between two markers.
struct EchoRule {
  const char* before;  // null: the whole body
  const char* after;
};
constexpr EchoRule kEchoRules[kEchoPageCount] = {
    {nullptr, nullptr},
    {" \n", " "},
    {"=green>", "</font>"},
};

}  // namespace

bool extract_public_address(int page, const char* text, char* out) {
  // Cleared first, so a false return always leaves out as an empty string.
  out[0] = 0;
  if (page < 0 || page >= kEchoPageCount || !text) return false;
  const EchoRule& rule = kEchoRules[page];
  const char* begin = text;
  const char* end = text + strlen(text);
  if (rule.before) {
    const char* at = strstr(text, rule.before);
    if (!at) return false;
    begin = at + strlen(rule.before);
    end = strstr(begin, rule.after);
    if (!end) return false;
  }
  size_t len = static_cast<size_t>(end - begin);
  // The answer is cut to 79 bytes to leave room for the NUL.
  if (len > static_cast<size_t>(kEchoAddressCapacity - 1)) len = kEchoAddressCapacity - 1;
  for (size_t i = 0; i < len; ++i) {
    unsigned char c = static_cast<unsigned char>(begin[i]);
    out[i] = c >= 1 && c <= 31 ? ' ' : static_cast<char>(c);
  }
  out[len] = 0;
  return len > 0;
}

bool fetch_public_address(const char (*pages)[kEchoUrlCapacity], char* out) {
  out[0] = 0;
  char* page = static_cast<char*>(malloc(kEchoPageCapacity));
  if (!page) return false;
  bool found = false;
  for (int i = 0; i < kEchoPageCount && !found; ++i) {
    // An empty URL, a failed fetch or an unreadable answer moves on to the next page. out holds
    // the first page that succeeds.
    if (!pages[i][0]) continue;
    if (fetch_page_text(pages[i], page, kEchoPageCapacity, false) < 0) continue;
    found = extract_public_address(i, page, out);
  }
  free(page);
  return found;
}
