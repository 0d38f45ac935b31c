// Closing Update: every way of closing the window ends the program with 0
// while it still waits for a service, and nothing in the program directory
// changes; a close during the download touches no file, and the end of the
// program waits for an executable swap that has begun.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <string>
#include <thread>

#include "gfx/gfx.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "tests/update/fake_service.h"
#include "update/update.h"

namespace {

constexpr int kF4 = VK_F1 + 3;
constexpr int kWaitMs = 10000;

class Close : public ProgramDir {
 protected:
  void SetUp() override {
    ProgramDir::SetUp();
    openwindow(kWindowWidth, kWindowHeight, 0);
    g_window.alive = true;
    input_clear();
  }
  void TearDown() override {
    update_stop(kStopWaitMs);
    for (int vk : {int{VK_MENU}, int{VK_ESCAPE}, kF4})
      if (g_input.key_state[vk]) input_key_event(vk, false);
    input_clear();
    g_window.alive = true;
    ProgramDir::TearDown();
  }
};

// The ways a user closes the window, and keys that must not close it.
struct Way {
  const char* what;
  void (*act)();
  bool closes;
  bool keys_only;  // only queues keys: may come from another thread
};

const Way kWays[] = {
    {"window manager's close", [] { g_window.alive = false; }, true, false},
    {"Esc", [] { input_key_event(VK_ESCAPE, true); }, true, true},
    {"Alt+F4",
     [] {
       input_key_event(VK_MENU, true);
       input_key_event(kF4, true);
       input_key_event(kF4, false);
     },
     true, true},
    // Alt let go in the same instant as F4 (a fast chord, or a script).
    {"Alt+F4 released at once",
     [] {
       input_key_event(VK_MENU, true);
       update_window_should_close();  // one frame sees Alt down
       input_key_event(kF4, true);
       input_key_event(kF4, false);
       input_key_event(VK_MENU, false);
     },
     true, false},
    {"F4 alone", [] { input_key_event(kF4, true); }, false, true},
    {"Enter", [] { input_key_event(VK_RETURN, true); }, false, true},
    {"Esc let go only", [] { input_key_event(VK_ESCAPE, false); }, false, true},
};

TEST_F(Close, EveryWayOfClosingTheWindowIsSeenAndOthersAreNot) {
  for (const Way& w : kWays) {
    SCOPED_TRACE(w.what);
    g_window.alive = true;
    input_clear();
    EXPECT_FALSE(update_window_should_close());
    w.act();
    EXPECT_EQ(update_window_should_close(), w.closes);
    // The queues are drained, so a key is not seen twice.
    EXPECT_FALSE(keywaiting());
    for (int vk : {int{VK_MENU}, int{VK_ESCAPE}, kF4})
      if (g_input.key_state[vk]) input_key_event(vk, false);
    update_window_should_close();
  }
}

// The whole program without service hosts (the default build): it shows
// its window and keeps trying to connect until the user closes it; a close
// by keys ends it with 0 and leaves the directory as it was. (The window
// manager's close only clears the window's flag, which the loop reads
// through the same call as above.)
TEST_F(Close, WithoutServiceHostsEachCloseEndsTheProgramWithZero) {
  write_config(6, 3, 3, 300);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  UpdateEndpoints none{};
  for (const Way& w : kWays) {
    if (!w.closes || !w.keys_only) continue;
    SCOPED_TRACE(w.what);
    auto before = snapshot();
    g_window.alive = true;
    input_clear();
    update_reset();
    std::atomic<bool> ended{false}, forced{false};
    // The user closes it once the worker has tried the service twice. A
    // close that goes unseen is ended by a termination request instead, so
    // the test fails rather than hangs.
    std::thread user([&] {
      eventually([] { return g_update.connect_attempts.load() >= 2; }, kWaitMs);
      w.act();
      if (!eventually([&] { return ended.load(); }, kWaitMs)) {
        forced = true;
        raise(SIGTERM);
      }
    });
    int status = run_update(&none);
    ended = true;
    user.join();
    EXPECT_FALSE(forced.load()) << "the close was not seen";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(g_update.state.load(), kStateChecking);
    EXPECT_EQ(status_text(), "正在连接更新服务器……");
    EXPECT_EQ(g_update.threads_running.load(), 0);
    EXPECT_EQ(snapshot(), before);
  }
  ASSERT_EQ(chdir(cwd), 0);
}

// A close while the package arrives drops it: no package file, no backup,
// the old executable and the configuration as they were.
TEST_F(Close, CloseDuringTheDownloadTouchesNoFile) {
  std::atomic<bool> sent_some{false};
  FakeService package([&](int fd) {
    uint8_t head[6];
    if (!read_exact(fd, head, sizeof head)) return;
    std::string p(get_u32(head + 2), '\0');
    if (!read_exact(fd, p.data(), p.size())) return;
    Bytes sizes = concat({le_u32(10), le_u32(0)});
    send_all(fd, sizes.data(), sizes.size());
    Bytes some(30, 7);
    send_all(fd, some.data(), some.size());
    sent_some = true;
    uint8_t rest;
    read_exact(fd, &rest, 1);  // until the updater hangs up
  });
  update_reset();
  snprintf(g_update.program_dir, sizeof g_update.program_dir, "%s", dir_.c_str());
  snprintf(g_update.config_path, sizeof g_update.config_path, "%s", path("config.cfg").c_str());
  write_config(6, 3, 3, 300);
  ASSERT_EQ(load_config(), 0);
  executable_path_for(6, dir_.c_str(), g_update.executable_path, sizeof g_update.executable_path);
  strcpy(g_update.endpoints.package_host, "127.0.0.1");
  g_update.endpoints.package_port = package.port();
  g_update.offered[0] = 3, g_update.offered[1] = 3, g_update.offered[2] = 301;
  remote_package_path(6, g_update.offered, g_update.remote_path, sizeof g_update.remote_path);
  g_update.state = kStateFound;
  auto before = snapshot();

  std::atomic<int> result{1};
  std::thread install([&] { result = run_installation(); });
  ASSERT_TRUE(
      eventually([&] { return sent_some.load() && g_update.progress.load() >= 3; }, kWaitMs));
  EXPECT_TRUE(update_stop(kStopWaitMs));
  install.join();
  EXPECT_NE(result.load(), 0);
  EXPECT_NE(g_update.state.load(), kStateFinished);
  EXPECT_EQ(snapshot(), before);
}

// Once the executable swap has begun the program does not end under it,
// however long it takes; before that, the wait is bounded.
TEST_F(Close, EndOfProgramWaitsForAnExecutableSwapInProgress) {
  update_reset();
  g_update.threads_running = 1;  // a worker that is still busy
  g_update.replacing = true;
  std::atomic<bool> returned{false};
  std::atomic<bool> all_ended{false};
  std::thread stopper([&] {
    all_ended = update_stop(100);
    returned = true;
  });
  sleep_ms(600);
  EXPECT_FALSE(returned.load()) << "ended while the executable was being replaced";
  g_update.replacing = false;
  g_update.threads_running = 0;
  stopper.join();
  EXPECT_TRUE(all_ended.load());

  // Without a swap in progress a thread that does not end is left behind.
  update_reset();
  g_update.threads_running = 1;
  EXPECT_FALSE(update_stop(100));
  g_update.threads_running = 0;
}

}  // namespace
