// The whole worker against version and package services of the tests' own
// on 127.0.0.1: the hello and keep-alives, the version rule with its status
// lines, the package in 100 blocks, installation over a dummy executable,
// and every failure leaving the files as they were.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "tests/net/test_server.h"
#include "tests/update/fake_service.h"
#include "update/update.h"

namespace {

constexpr int kWaitMs = 10000;

// Version service: reads the hello, sends the script, then counts keep-alives.
struct VersionFake {
  explicit VersionFake(Bytes reply) : script(std::move(reply)) {}
  Bytes script;
  std::mutex lock;
  Bytes hello;
  std::atomic<int> keepalives{0};
  FakeService service{[this](int fd) { handle(fd); }};

  void handle(int fd) {
    Bytes h(2 + kClientRecordSize);
    if (!read_exact(fd, h.data(), h.size())) return;
    {
      std::lock_guard<std::mutex> hold(lock);
      hello = h;
    }
    send_all(fd, script.data(), script.size());
    uint8_t k[2];
    while (read_exact(fd, k, 2))
      if (get_u16(k) == kMsgKeepAlive) keepalives.fetch_add(1);
  }
  Bytes got_hello() {
    std::lock_guard<std::mutex> hold(lock);
    return hello;
  }
};

Bytes offer(uint32_t major, uint32_t minor, uint32_t build) {
  return concat({le_u16(8201), le_u32(major), le_u32(minor), le_u32(build), le_u32(12345)});
}

// Package service: reads the request, then hands the connection to respond,
// and closes it afterwards as a real service does.
struct PackageFake {
  explicit PackageFake(std::function<void(int)> r) : respond(std::move(r)) {}
  std::function<void(int)> respond;
  std::mutex lock;
  uint16_t code = 0;
  std::string path;
  std::string status_when_asked;
  // Connections answered to the end; what the answer wrote is read after it.
  std::atomic<int> answered{0};
  FakeService service{[this](int fd) { handle(fd); }};

  void handle(int fd) {
    uint8_t head[6];
    if (!read_exact(fd, head, sizeof head)) return;
    uint32_t n = get_u32(head + 2);
    std::string p(n < 1000 ? n : 0, '\0');
    if (n >= 1000 || !read_exact(fd, p.data(), p.size())) return;
    {
      std::lock_guard<std::mutex> hold(lock);
      code = get_u16(head);
      path = p;
      status_when_asked = status_text();
    }
    respond(fd);
    shutdown(fd, SHUT_RDWR);
    answered.fetch_add(1);
  }
};

void send_sizes(int fd, uint32_t a, uint32_t b) {
  Bytes s = concat({le_u32(a), le_u32(b)});
  send_all(fd, s.data(), s.size());
}

// A block file of exactly 1000 bytes: one raw block of 996 bytes.
Bytes thousand_byte_package(Bytes* content) {
  content->clear();
  for (int i = 0; i < 996; ++i) content->push_back(static_cast<uint8_t>(i * 7 + 3));
  return concat({le_u16(996), le_u16(996), *content});
}

// A port nothing listens on: one a service of ours just gave up.
int closed_port() {
  FakeService gone([](int) {});
  return gone.port();
}

class Worker : public ProgramDir {
 protected:
  // Resets the record for one run: config.cfg with the product at 3.3.300,
  // the services at the given ports.
  void prepare(int version_port, int package_port, int product = 6) {
    update_stop(kStopWaitMs);
    update_reset();
    snprintf(g_update.program_dir, sizeof g_update.program_dir, "%s", dir_.c_str());
    snprintf(g_update.config_path, sizeof g_update.config_path, "%s", path("config.cfg").c_str());
    write_config(product, 3, 3, 300);
    ASSERT_EQ(load_config(), 0);
    executable_path_for(g_update.product, g_update.program_dir, g_update.executable_path,
                        sizeof g_update.executable_path);
    strcpy(g_update.endpoints.version_host, "127.0.0.1");
    strcpy(g_update.endpoints.package_host, "127.0.0.1");
    g_update.endpoints.version_port = version_port;
    g_update.endpoints.package_port = package_port;
    use_test_clock();
  }

  void run_until_over() {
    ASSERT_EQ(start_update_worker(), 0);
    ASSERT_TRUE(eventually([] { return g_update.work_over.load() == 1; }, kWaitMs));
  }

  // Everything a failed installation must leave alone.
  void expect_untouched(const std::vector<std::pair<std::string, Bytes>>& before) {
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(read_file(path("Brevix")), (Bytes{'o', 'l', 'd'}));
  }
};

// [Version service]

TEST_F(Worker, NoNewerVersionKeepsTheInstalledOneAndSaysSo) {
  struct Case {
    uint32_t offered[3];
  } cases[] = {{{3, 3, 300}}, {{4, 0, 0}}, {{3, 2, 20000}}};
  for (const Case& c : cases) {
    // Codes other than the offer are skipped, two bytes each.
    VersionFake version(
        concat({le_u16(4100), le_u16(7), offer(c.offered[0], c.offered[1], c.offered[2])}));
    PackageFake package([](int) {});
    prepare(version.service.port(), package.service.port());
    auto before = snapshot();
    run_until_over();
    EXPECT_EQ(status_text(), "没有新版本, 当前为 3.3.300\n\n") << c.offered[0];
    EXPECT_EQ(g_update.state.load(), kStateNoUpdate);
    EXPECT_EQ(package.service.accepted(), 0);
    expect_untouched(before);
  }
}

TEST_F(Worker, HelloCarriesTheClientRecordAndKeepAlivesFollow) {
  VersionFake version(offer(3, 3, 300));
  prepare(version.service.port(), closed_port());
  put_machine_fields(g_update.client, MachineInfo{2, 4, 3000, 8192, 6, 1});
  ASSERT_EQ(start_update_worker(), 0);
  ASSERT_TRUE(eventually([&] { return version.keepalives.load() >= 1; }, kWaitMs));
  Bytes h = version.got_hello();
  ASSERT_EQ(h.size(), 166u);
  EXPECT_EQ(get_u16(h.data()), 8201);
  const uint8_t* r = h.data() + 2;
  EXPECT_EQ(get_u32(r + 0), 2u);
  EXPECT_EQ(get_u32(r + 4), 4u);
  EXPECT_EQ(get_u32(r + 8), 3000u);
  EXPECT_EQ(get_u32(r + 12), 8192u);
  EXPECT_STREQ(reinterpret_cast<const char*>(r + 20), "0.0.0.0");
  EXPECT_EQ(r[100], 2);
  EXPECT_EQ(r[104], 6);
  EXPECT_EQ(r[105], 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(r + 108), "update");
  EXPECT_EQ(r[156], 6);
  EXPECT_EQ(r[157], 5);
  EXPECT_GE(g_update.keepalives_sent.load(), 1);
}

TEST_F(Worker, EchoPageAnswerBecomesTheAddress) {
  TestServer web;
  web.serve("/plain", CannedReply{http_reply("no address markers")});
  web.serve("/green", CannedReply{http_reply("<font color=green>198.51.100.4</font>")});
  VersionFake version(offer(3, 3, 300));
  prepare(version.service.port(), closed_port());
  // The first page is not configured, the second has no markers.
  snprintf(g_update.endpoints.echo_pages[1], kEchoUrlCapacity, "%s", web.url("/plain").c_str());
  snprintf(g_update.endpoints.echo_pages[2], kEchoUrlCapacity, "%s", web.url("/green").c_str());
  run_until_over();
  Bytes h = version.got_hello();
  ASSERT_EQ(h.size(), 166u);
  EXPECT_STREQ(reinterpret_cast<const char*>(h.data() + 2 + 20), "198.51.100.4");
}

TEST_F(Worker, UnreachableVersionServiceKeepsConnectingOncePerSecond) {
  for (const char* host : {"127.0.0.1", ""}) {
    prepare(closed_port(), closed_port());
    strcpy(g_update.endpoints.version_host, host);
    ASSERT_EQ(start_update_worker(), 0);
    ASSERT_TRUE(eventually([] { return g_update.connect_attempts.load() >= 3; }, kWaitMs));
    // Three tries take two pauses of a second each.
    EXPECT_GE(test_clock_now(), 2.0 * kConnectRetryMs) << host;
    EXPECT_EQ(status_text(), "正在连接更新服务器……") << host;
    EXPECT_EQ(g_update.state.load(), kStateChecking);
    EXPECT_EQ(g_update.work_over.load(), 0);
    EXPECT_TRUE(update_stop(kStopWaitMs));
  }
}

// [Installation]

TEST_F(Worker, InstallsAPackageSentAsHundredBlocksOverTheExecutable) {
  Bytes content;
  Bytes pkg = thousand_byte_package(&content);
  std::vector<int> progress_seen;
  PackageFake package([&](int fd) {
    // Meanwhile the main program writes an option of its own.
    uint8_t rec[kOptionsSize];
    ASSERT_EQ(read_record_file(g_update.config_path, rec, kOptionsSize), 0);
    memcpy(rec + kOptUserNameOffset, "wen", 4);
    ASSERT_EQ(write_record_file(g_update.config_path, rec, kOptionsSize), 0);
    send_sizes(fd, 10, 0);
    for (int i = 0; i < 100; ++i) {
      progress_seen.push_back(g_update.progress.load());
      send_all(fd, pkg.data() + i * 10, 10);
      eventually([i] { return g_update.progress.load() >= i + 1; }, 2000);
    }
    progress_seen.push_back(g_update.progress.load());
  });
  VersionFake version(offer(3, 3, 301));
  prepare(version.service.port(), package.service.port());
  run_until_over();
  ASSERT_TRUE(eventually([&] { return package.answered.load() == 1; }, kWaitMs));

  EXPECT_EQ(package.code, 8208);
  EXPECT_EQ(package.path, "corvale/3/3.301.BIN");
  EXPECT_EQ(package.status_when_asked, "探测到新版本 3.3.301, 正在更新...\n\n");
  ASSERT_EQ(progress_seen.size(), 101u);
  for (int i = 0; i <= 100; ++i) EXPECT_EQ(progress_seen[i], i) << "before block " << i;
  EXPECT_EQ(g_update.progress.load(), 100);
  EXPECT_EQ(status_text(), "更新已经完成！");
  EXPECT_EQ(g_update.state.load(), kStateFinished);

  EXPECT_EQ(read_file(path("Brevix")), content);
  struct stat st;
  ASSERT_EQ(stat(path("Brevix").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  // Only the executable and the configuration remain.
  auto files = snapshot();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].first, "Brevix");
  EXPECT_EQ(files[1].first, "config.cfg");

  expect_config_version(3, 3, 301, "wen");
}

TEST_F(Worker, RemainderBytesAfterTheBlocksCompleteThePackage) {
  // 100 blocks of 3 bytes and 9 more: a raw block of 305 bytes.
  Bytes content(305, 0x42);
  Bytes pkg = concat({le_u16(305), le_u16(305), content});
  ASSERT_EQ(pkg.size(), 309u);
  PackageFake package([&](int fd) {
    send_sizes(fd, 3, 9);
    send_all(fd, pkg.data(), pkg.size());
  });
  VersionFake version(offer(3, 4, 0));
  prepare(version.service.port(), package.service.port());
  run_until_over();
  EXPECT_EQ(status_text(), "更新已经完成！");
  EXPECT_EQ(read_file(path("Brevix")), content);
}

TEST_F(Worker, FailedTransfersTouchNoFile) {
  struct Case {
    const char* what;
    std::function<void(int)> respond;
  } cases[] = {
      {"empty package", [](int fd) { send_sizes(fd, 0, 0); }},
      {"closed mid-transfer",
       [](int fd) {
         send_sizes(fd, 10, 5);
         Bytes half(500, 1);
         send_all(fd, half.data(), half.size());
       }},
      {"closed before the sizes", [](int) {}},
      {"blocks over the limit", [](int fd) { send_sizes(fd, 3000000, 0); }},
      {"largest sizes", [](int fd) { send_sizes(fd, 0xFFFFFFFFu, 0xFFFFFFFFu); }},
      {"remainder over the limit", [](int fd) { send_sizes(fd, 0, (256u << 20) + 1); }},
  };
  for (const Case& c : cases) {
    PackageFake package(c.respond);
    VersionFake version(offer(3, 3, 301));
    prepare(version.service.port(), package.service.port());
    auto before = snapshot();
    run_until_over();
    EXPECT_EQ(package.service.accepted(), 1) << c.what;
    EXPECT_EQ(status_text(), "更新错误，请重试。") << c.what;
    EXPECT_NE(g_update.state.load(), kStateFinished) << c.what;
    expect_untouched(before);
  }
}

TEST_F(Worker, UnreachablePackageServiceIsANetworkError) {
  VersionFake version(offer(3, 3, 301));
  prepare(version.service.port(), closed_port());
  auto before = snapshot();
  run_until_over();
  EXPECT_EQ(status_text(), "网络错误, 请稍后再试。");
  expect_untouched(before);
}

TEST_F(Worker, UndecodablePackagePutsTheOldExecutableBack) {
  // A block that claims 100 bytes from a 40-byte stream of 1 bits: a match
  // before anything was produced.
  Bytes pkg = concat({le_u16(100), le_u16(40), Bytes(40, 0xFF)});
  PackageFake package([&](int fd) {
    send_sizes(fd, 0, static_cast<uint32_t>(pkg.size()));
    send_all(fd, pkg.data(), pkg.size());
  });
  VersionFake version(offer(3, 3, 301));
  prepare(version.service.port(), package.service.port());
  auto before = snapshot();
  run_until_over();
  EXPECT_EQ(status_text(), "更新错误，请重试。");
  EXPECT_EQ(g_update.progress.load(), 100);
  // No package, backup or half-written executable stays behind.
  expect_untouched(before);
}

TEST_F(Worker, ProductWithoutAnEntryInstallsNothing) {
  PackageFake package([](int fd) { send_sizes(fd, 1, 0); });
  VersionFake version(offer(3, 3, 301));
  prepare(version.service.port(), package.service.port(), 5);
  auto before = snapshot();
  run_until_over();
  EXPECT_EQ(g_update.remote_path[0], 0);
  EXPECT_EQ(status_text(), "更新错误，请重试。");
  EXPECT_EQ(package.service.accepted(), 0);
  expect_untouched(before);
}

}  // namespace
