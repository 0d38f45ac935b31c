/*
 * Test scaffolding for the updater. FakeService listens on a loopback port and starts one handler
 * thread per accepted connection; its acceptor polls so the destructor can stop it, and the
 * destructor shuts connections down so blocked handlers return before they are joined. ProgramDir
 * gives each test a fresh temporary directory, points the shared g_update record at it, and
 * empties it afterwards; snapshot lets a test compare the directory before and after. The test
 * clock replaces g_update's time and sleep hooks, so time moves only by what workers ask to sleep.
 */
#include "tests/update/fake_service.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/settings.h"
#include "platform/clock.h"
#include "update/update.h"

FakeService::FakeService(Handler handler) : handler_(std::move(handler)) {
  // The socket and port are set before the acceptor starts, because accept_loop reads listen_fd_
  // from its first iteration.
  listen_fd_ = listen_on_loopback(8, &port_);
  acceptor_ = std::thread([this] { accept_loop(); });
}

FakeService::~FakeService() {
  // Joining the acceptor first means no descriptor or handler can be added after the lock below is
  // taken. The shutdown then makes handlers blocked in recv get 0, so read_exact fails and joining
  // them cannot hang.
  stopping_ = true;
  acceptor_.join();
  close(listen_fd_);
  std::vector<std::thread> handlers;
  {
    std::lock_guard<std::mutex> hold(lock_);
    for (int fd : fds_) shutdown(fd, SHUT_RDWR);
    handlers.swap(handlers_);
  }
  for (std::thread& t : handlers) t.join();
  // Descriptors are closed only after every handler has been joined, so no handler is still
  // reading a descriptor whose number could be reused.
  for (int fd : fds_) close(fd);
}

void FakeService::accept_loop() {
  while (!stopping_.load()) {
    pollfd p = {listen_fd_, POLLIN, 0};
    // The 20 ms timeout bounds how long the destructor waits for this loop to see stopping_.
    // Timeouts and poll errors just recheck the flag.
    if (poll(&p, 1, 20) <= 0) continue;
    int fd = accept(listen_fd_, nullptr, nullptr);
    if (fd < 0) continue;
    // This counts the connection as soon as it is accepted, before its handler runs; tests use it
    // to tell whether the updater connected at all.
    accepted_.fetch_add(1);
    std::lock_guard<std::mutex> hold(lock_);
    fds_.push_back(fd);
    handlers_.emplace_back([this, fd] { handler_(fd); });
  }
}

bool read_exact(int fd, void* data, size_t len) {
  char* p = static_cast<char*>(data);
  while (len > 0) {
    // recv may return fewer bytes than asked, hence the loop. An orderly close (0) or an error
    // gives false, with any bytes already read left in data. A len of 0 returns true without
    // reading.
    ssize_t n = recv(fd, p, len, 0);
    if (n <= 0) return false;
    p += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

// Least significant byte first: 0x1234 gives {0x34, 0x12}.
Bytes le_u16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }

Bytes le_u32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes read_file(const std::string& path) {
  Bytes out;
  FILE* f = fopen(path.c_str(), "rb");
  // A missing or unreadable file gives an empty vector, the same result as an empty file.
  if (!f) return out;
  uint8_t buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  fclose(f);
  return out;
}

void write_file(const std::string& path, const Bytes& data) {
  FILE* f = fopen(path.c_str(), "wb");
  // ASSERT_NE returns only from write_file, not from the calling test, though the failure is still
  // recorded.
  ASSERT_NE(f, nullptr) << path;
  fwrite(data.data(), 1, data.size(), f);
  fclose(f);
}

std::string status_text() {
  char s[kStatusCapacity];
  copy_status(s, sizeof s);
  return s;
}

void ProgramDir::SetUp() {
  char templ[] = "/tmp/update-test-XXXXXX";
  // mkdtemp rewrites the XXXXXX in place, so templ then names the directory it created.
  ASSERT_NE(mkdtemp(templ), nullptr);
  dir_ = templ;
  update_reset();
  snprintf(g_update.program_dir, sizeof g_update.program_dir, "%s", dir_.c_str());
  snprintf(g_update.config_path, sizeof g_update.config_path, "%s", path("config.cfg").c_str());
  write_file(path("Brevix"), Bytes{'o', 'l', 'd'});
}

void ProgramDir::TearDown() {
  // Worker threads are waited for before files are removed. Removal goes one level deep only; if
  // anything remains, rmdir fails and the directory stays.
  EXPECT_TRUE(update_stop(kStopWaitMs)) << "threads still running";
  DIR* d = opendir(dir_.c_str());
  if (d) {
    while (dirent* e = readdir(d))
      if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
        remove(path(e->d_name).c_str());
    closedir(d);
  }
  rmdir(dir_.c_str());
}

void ProgramDir::write_config(int product, int32_t major, int32_t minor, int32_t build) {
  uint8_t rec[kOptionsSize] = {};
  rec[0] = static_cast<uint8_t>(product);
  for (int slot = 0; slot < kOptSlotCount; ++slot)
    memcpy(rec + kOptSlotsOffset + slot * kOptSlotSize + kSlotOptionBytesOffset, kOptionDefaults,
           kOptionCount);
  // The product's entry starts at 1 + 300 × product: product 6 gives 1801, so major, minor and
  // build land at 1802, 1806 and 1810.
  uint8_t* entry = rec + 1 + 300 * product;
  entry[0] = 5;
  put_u32(entry + 1, static_cast<uint32_t>(major));
  put_u32(entry + 5, static_cast<uint32_t>(minor));
  put_u32(entry + 9, static_cast<uint32_t>(build));
  ASSERT_EQ(write_record_file(g_update.config_path, rec, kOptionsSize), 0);
}

std::vector<std::pair<std::string, Bytes>> ProgramDir::snapshot() const {
  std::vector<std::pair<std::string, Bytes>> out;
  DIR* d = opendir(dir_.c_str());
  if (!d) return out;
  while (dirent* e = readdir(d))
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
      out.emplace_back(e->d_name, read_file(path(e->d_name)));
  closedir(d);
  // Sorting makes the comparison independent of the order readdir returns.
  std::sort(out.begin(), out.end());
  return out;
}

void ProgramDir::expect_config_version(uint32_t major, uint32_t minor, uint32_t build,
                                       const char* user_name) {
  uint8_t rec[kOptionsSize];
  ASSERT_EQ(read_record_file(g_update.config_path, rec, kOptionsSize), 0);
  // These offsets are product 6's entry (1801) plus 1, 5 and 9, so this check fits only that
  // product.
  EXPECT_EQ(get_u32(rec + 1802), major);
  EXPECT_EQ(get_u32(rec + 1806), minor);
  EXPECT_EQ(get_u32(rec + 1810), build);
  EXPECT_STREQ(reinterpret_cast<char*>(rec + kOptUserNameOffset), user_name);
}

namespace {

std::atomic<double> g_test_clock_ms{0};

double test_clock_ms() { return g_test_clock_ms.load(); }

void test_clock_sleep(int ms) {
  // Each pause costs one real millisecond, so a waiting loop yields the processor; a pause of 0 or
  // less does not move the clock.
  sleep_ms(1);
  if (ms > 0) g_test_clock_ms.fetch_add(ms);
}

}  // namespace

void use_test_clock() {
  g_test_clock_ms = 0;
  // Both hooks are installed together, so now_ms advances only through sleep_ms.
  g_update.now_ms = test_clock_ms;
  g_update.sleep_ms = test_clock_sleep;
}

double test_clock_now() { return g_test_clock_ms.load(); }
