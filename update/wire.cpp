// TCP to the two services: connecting by host name, and full-length
// transfers in bounded pieces.
#include <netdb.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "update/update.h"

namespace {

// Splits ms into seconds and microseconds, so 1500 becomes 1 s and 500000 µs.
void set_timeout(int fd, int option, int ms) {
  timeval t;
  t.tv_sec = ms / 1000;
  t.tv_usec = (ms % 1000) * 1000;
  setsockopt(fd, SOL_SOCKET, option, &t, sizeof t);
}

// Caps one send or receive at kWirePiece bytes. A shorter remainder passes through unchanged.
size_t piece(size_t left) {
  return left < static_cast<size_t>(kWirePiece) ? left : static_cast<size_t>(kWirePiece);
}

}  // namespace

// Returns a connected socket that the caller must close. Returns -1 for an empty host, a port of 0
// or less, a failed lookup, or when every address fails.
int connect_service(const char* host, int port) {
  if (!host || !*host || port <= 0) return -1;
  char service[16];
  snprintf(service, sizeof service, "%d", port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(host, service, &hints, &list) != 0) return -1;
  int fd = -1;
  // Tries each resolved address in turn and stops at the first one that connects.
  for (addrinfo* a = list; a && fd < 0; a = a->ai_next) {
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
    if (n < 0 && errno == EINTR) continue;
    // A send of zero bytes counts as a failure, so the loop cannot spin.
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
    // Returns 0 when the peer closed early and -1 on a time-out. Either way the buffer stays
    // partly filled and the call fails.
    if (n <= 0) return false;
    p += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

void set_receive_timeout(int fd, int ms) { set_timeout(fd, SO_RCVTIMEO, ms); }
