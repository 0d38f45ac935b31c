// The updater's threads: the update worker, the version connector (which
// goes on as the sender once connected), the receiver, and the
// installation the worker runs when a newer build was offered.
//
// [SECTION] Status line and thread helpers
// [SECTION] Version connector, sender, receiver
// [SECTION] Installation
// [SECTION] Update worker

#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "net/net.h"
#include "platform/clock.h"
#include "update/update.h"
#include "zip/lz77.h"

// [SECTION] Status line and thread helpers

void set_status(const char* text) {
  std::lock_guard<std::mutex> hold(UpdateLock);
  snprintf(g_update.status, sizeof g_update.status, "%s", text);
}

void copy_status(char* out, size_t cap) {
  std::lock_guard<std::mutex> hold(UpdateLock);
  snprintf(out, cap, "%s", g_update.status);
}

namespace {

constexpr int kVersionReplySize = 16;  // major, minor, build, size
constexpr int kHelloSize = 2 + kClientRecordSize;
constexpr int kPackageHeadSize = 2 + 4;
constexpr int kPackageSizesSize = 8;
constexpr const char* kNewSuffix = ".new";
constexpr mode_t kExecutableMode = 0755;
constexpr int kProgressDone = 100;

void set_status_version(const char* format, int64_t a, int64_t b, int64_t c) {
  char text[kStatusCapacity];
  snprintf(text, sizeof text, format, static_cast<int>(a), static_cast<int>(b),
           static_cast<int>(c));
  set_status(text);
}

// Sleeps ms in short slices of the update clock; false when asked to stop
// meanwhile.
bool pause_unless_stopping(int ms) {
  double until = g_update.now_ms() + ms;
  while (!g_update.stopping.load()) {
    double left = until - g_update.now_ms();
    if (left <= 0) return true;
    g_update.sleep_ms(left < kStatePollMs ? static_cast<int>(left) + 1 : kStatePollMs);
  }
  return false;
}

void* thread_entry(void* arg) {
  reinterpret_cast<void (*)()>(arg)();
  g_update.threads_running.fetch_sub(1);
  return nullptr;
}

// Starts body on a detached thread counted in threads_running.
bool start_thread(void (*body)()) {
  g_update.threads_running.fetch_add(1);
  pthread_t t;
  if (pthread_create(&t, nullptr, thread_entry, reinterpret_cast<void*>(body)) != 0) {
    g_update.threads_running.fetch_sub(1);
    return false;
  }
  pthread_detach(t);
  return true;
}

// [SECTION] Version connector, sender, receiver

void fill_public_address() {
  put_client_address(g_update.client, kNoAddress);
  char* page = static_cast<char*>(malloc(kEchoPageCapacity));
  if (!page) return;
  char address[kClientAddressCapacity];
  for (int i = 0; i < kEchoPageCount && !g_update.stopping.load(); ++i) {
    const char* url = g_update.endpoints.echo_pages[i];
    if (!*url) continue;
    if (fetch_page_text(url, page, kEchoPageCapacity, false) < 0) continue;
    if (extract_public_address(i, page, address)) {
      put_client_address(g_update.client, address);
      break;
    }
  }
  free(page);
}

void run_receiver() {
  int fd;
  {
    std::lock_guard<std::mutex> hold(SocketLock);
    fd = g_update.version_socket;
  }
  uint8_t code[2];
  bool offered = false;
  while (fd >= 0 && recv_full(fd, code, sizeof code)) {
    if (get_u16(code) == kMsgClientHello) {
      offered = true;
      break;
    }
  }
  uint8_t reply[kVersionReplySize];
  if (!offered || !recv_full(fd, reply, sizeof reply)) {
    g_update.receiver_done = true;
    return;
  }
  uint32_t v[3] = {get_u32(reply), get_u32(reply + 4), get_u32(reply + 8)};
  const int32_t* have = g_update.installed;
  if (!offer_is_newer(have, v)) {
    set_status_version(kStatusNoUpdateFormat, have[0], have[1], have[2]);
    g_update.state = kStateNoUpdate;
    g_update.receiver_done = true;
    return;
  }
  set_status_version(kStatusFoundFormat, v[0], v[1], v[2]);
  if (pause_unless_stopping(kAnnounceWaitMs)) {
    memcpy(g_update.offered, v, sizeof v);
    if (uint8_t* entry = product_entry(g_update.config, g_update.product)) {
      put_u32(entry + kEntryMajorOffset, v[0]);
      put_u32(entry + kEntryMinorOffset, v[1]);
      put_u32(entry + kEntryBuildOffset, v[2]);
    }
    remote_package_path(g_update.product, v, g_update.remote_path, sizeof g_update.remote_path);
    g_update.progress = 0;
    g_update.state = kStateFound;
  }
  g_update.receiver_done = true;
}

bool send_locked(int fd, const uint8_t* data, size_t len) {
  std::lock_guard<std::mutex> hold(SocketLock);
  return send_full(fd, data, len);
}

// The sender: the hello with the client record, then keep-alives until a
// send fails. Closes the connection once the receiver is done with it.
void run_sender(int fd) {
  g_update.receiver_done = false;
  if (!start_thread(run_receiver)) g_update.receiver_done = true;
  uint8_t hello[kHelloSize];
  put_u16(hello, kMsgClientHello);
  memcpy(hello + 2, g_update.client, kClientRecordSize);
  if (send_locked(fd, hello, sizeof hello)) {
    uint8_t keep[2];
    put_u16(keep, kMsgKeepAlive);
    while (pause_unless_stopping(kKeepAliveMs) && send_locked(fd, keep, sizeof keep))
      g_update.keepalives_sent.fetch_add(1);
  }
  shutdown(fd, SHUT_RDWR);  // wakes the receiver if it still waits
  while (!g_update.receiver_done.load()) sleep_ms(kStatePollMs);
  std::lock_guard<std::mutex> hold(SocketLock);
  close(fd);
  g_update.version_socket = -1;
}

void run_version_connector() {
  fill_public_address();
  put_client_tag(g_update.client);
  int fd = -1;
  for (;;) {
    if (g_update.stopping.load()) return;
    g_update.connect_attempts.fetch_add(1);
    fd = connect_service(g_update.endpoints.version_host, g_update.endpoints.version_port);
    if (fd >= 0) break;
    if (!pause_unless_stopping(kConnectRetryMs)) return;
  }
  {
    std::lock_guard<std::mutex> hold(SocketLock);
    g_update.version_socket = fd;
  }
  run_sender(fd);
}

// [SECTION] Installation

// Receives the package into a buffer of its own: 100 blocks of a bytes,
// then b bytes. Null on any transfer error or a refused size.
uint8_t* receive_package(int fd, size_t* size) {
  uint8_t head[kPackageHeadSize + kRemotePathCapacity];
  uint32_t n = static_cast<uint32_t>(strlen(g_update.remote_path));
  put_u16(head, kMsgPackageRequest);
  put_u32(head + 2, n);
  memcpy(head + kPackageHeadSize, g_update.remote_path, n);
  uint8_t sizes[kPackageSizesSize];
  if (!send_full(fd, head, kPackageHeadSize + n) || !recv_full(fd, sizes, sizeof sizes))
    return nullptr;
  uint64_t a = get_u32(sizes), b = get_u32(sizes + 4);
  uint64_t total = kPackageBlocks * a + b;
  if (total == 0 || total > kMaxPackageBytes) return nullptr;
  uint8_t* package = static_cast<uint8_t*>(malloc(total));
  if (!package) return nullptr;
  bool ok = true;
  for (int i = 0; i < kPackageBlocks && ok; ++i) {
    ok = recv_full(fd, package + i * a, a) && !g_update.stopping.load();
    if (ok) g_update.progress.fetch_add(1);
  }
  ok = ok && recv_full(fd, package + kPackageBlocks * a, b);
  if (!ok) {
    free(package);
    return nullptr;
  }
  g_update.progress = kProgressDone;
  *size = total;
  return package;
}

bool write_whole_file(const char* path, const uint8_t* data, size_t size) {
  FILE* f = fopen(path, "wb");
  if (!f) return false;
  bool ok = fwrite(data, 1, size, f) == size;
  ok = fclose(f) == 0 && ok;
  if (!ok) remove(path);
  return ok;
}

struct InstallPaths {
  char package[kUpdatePathCapacity];
  char backup[kUpdatePathCapacity];
  char fresh[kUpdatePathCapacity + 8];  // the new executable before it takes its place
};

// Unpacks beside the executable and only then swaps the two, so the old
// executable stays whole until the new one is complete. False leaves the
// old executable in place.
bool replace_executable(const InstallPaths& p) {
  const char* exe = g_update.executable_path;
  remove(p.backup);
  if (read_block_file(p.package, p.fresh) != kBlockFileOk) return false;
  if (chmod(p.fresh, kExecutableMode) != 0) {
    remove(p.fresh);
    return false;
  }
  bool had_old = rename(exe, p.backup) == 0;
  if (!had_old && errno != ENOENT) {
    remove(p.fresh);
    return false;
  }
  if (rename(p.fresh, exe) != 0) {
    if (had_old) rename(p.backup, exe);
    remove(p.fresh);
    return false;
  }
  return true;
}

bool install_paths(InstallPaths* p) {
  return package_file_path(g_update.program_dir, g_update.offered, p->package, sizeof p->package) &&
         backup_path(g_update.program_dir, p->backup, sizeof p->backup) &&
         snprintf(p->fresh, sizeof p->fresh, "%s%s", g_update.executable_path, kNewSuffix) <
             static_cast<int>(sizeof p->fresh);
}

// [SECTION] Update worker

void worker_thread() { run_update_worker(); }

}  // namespace

int run_installation() {
  InstallPaths paths;
  // A product without an entry has nothing to install over.
  if (!g_update.executable_path[0] || !g_update.remote_path[0] || !install_paths(&paths)) {
    set_status(kStatusUpdateError);
    return -1;
  }
  int fd = connect_service(g_update.endpoints.package_host, g_update.endpoints.package_port);
  if (fd < 0) {
    set_status(kStatusNetworkError);
    return -1;
  }
  set_receive_timeout(fd, kPackageReceiveTimeoutMs);
  g_update.package_socket = fd;
  size_t size = 0;
  uint8_t* package = receive_package(fd, &size);
  g_update.package_socket = -1;
  close(fd);
  if (!package) {
    set_status(kStatusUpdateError);
    return -1;
  }
  // From here on files change: a close that came first leaves them alone,
  // one that comes later waits until the executable is whole again.
  g_update.replacing = true;
  if (g_update.stopping.load()) {
    g_update.replacing = false;
    free(package);
    return -1;
  }
  bool written = write_whole_file(paths.package, package, size);
  free(package);
  bool installed = written && replace_executable(paths);
  remove(paths.package);
  if (installed) {
    // If this fails the backup stays; the next update removes it first.
    remove(paths.backup);
    save_new_version();
  }
  g_update.replacing = false;
  if (!installed) {
    set_status(kStatusUpdateError);
    return -1;
  }
  g_update.state = kStateFinished;
  set_status(kStatusDone);
  return 0;
}

void run_update_worker() {
  if (!start_thread(run_version_connector)) {
    g_update.work_over = 1;
    return;
  }
  while (g_update.state.load() == kStateChecking && pause_unless_stopping(kStatePollMs)) {
  }
  if (g_update.state.load() == kStateFound && !g_update.stopping.load()) run_installation();
  pause_unless_stopping(kWorkOverWaitMs);
  g_update.work_over = 1;
}

int start_update_worker() { return start_thread(worker_thread) ? 0 : -1; }

bool update_stop(int timeout_ms) {
  g_update.stopping = true;
  {
    std::lock_guard<std::mutex> hold(SocketLock);
    if (g_update.version_socket >= 0) shutdown(g_update.version_socket, SHUT_RDWR);
  }
  int pkg = g_update.package_socket.load();
  if (pkg >= 0) shutdown(pkg, SHUT_RDWR);
  double until = clock_ms() + timeout_ms;
  while (g_update.threads_running.load() > 0) {
    if (clock_ms() >= until && !g_update.replacing.load()) return false;
    sleep_ms(kStatePollMs);
  }
  return true;
}
