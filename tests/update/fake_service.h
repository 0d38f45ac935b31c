// Test helpers for the updater: a TCP service of the tests' own on
// 127.0.0.1 (one handler thread per connection), a temporary program
// directory with config.cfg and a dummy executable, and polling.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/net/test_server.h"

using Bytes = std::vector<uint8_t>;

class FakeService {
 public:
  using Handler = std::function<void(int fd)>;
  explicit FakeService(Handler handler);
  // Stops accepting, shuts every connection down and joins the handlers.
  ~FakeService();
  int port() const { return port_; }
  int accepted() const { return accepted_.load(); }

 private:
  void accept_loop();

  Handler handler_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> accepted_{0};
  std::mutex lock_;
  std::vector<int> fds_;
  std::vector<std::thread> handlers_;
  std::thread acceptor_;
};

bool read_exact(int fd, void* data, size_t len);
Bytes le_u16(uint16_t v);
Bytes le_u32(uint32_t v);
Bytes concat(std::initializer_list<Bytes> parts);

// A fresh program directory with config.cfg (the given product and version,
// options at their defaults) and a dummy executable "Brevix"; the updater's
// record is reset and pointed at it.
class ProgramDir : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  void write_config(int product, int32_t major, int32_t minor, int32_t build);
  // config.cfg, read back through the container, holds this version in
  // product 6's entry and this user name.
  void expect_config_version(uint32_t major, uint32_t minor, uint32_t build, const char* user_name);
  // Sorted names and contents of every file in the directory.
  std::vector<std::pair<std::string, Bytes>> snapshot() const;

  std::string dir_;
};

// The updater's clock for tests: it starts at 0 and moves only when a worker
// pauses, by the time the pause asks for, after a real millisecond (so a
// waiting thread never spins). A pause of a second takes a few dozen real
// milliseconds, and the time a test reads is the time the workers waited.
void use_test_clock();
double test_clock_now();

Bytes read_file(const std::string& path);
void write_file(const std::string& path, const Bytes& data);
std::string status_text();
