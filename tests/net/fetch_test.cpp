// Requests against a server of our own on 127.0.0.1: title workers end to
// end, time-outs, hostile pages, downloads and the asset worker.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/state.h"
#include "net/net.h"
#include "platform/clock.h"
#include "tests/net/test_server.h"

namespace fs = std::filesystem;

namespace {

std::string utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// A port nothing listens on.
int closed_port() {
  // Binding to port 0 lets the kernel pick a free loopback port. The socket is closed without
  // listen(), so connecting to that number is refused.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

// A record of kNodeItemSize zeroed bytes. Its title field at offset 4 starts as "waiting", and the
// address goes at offset 260, at most 255 bytes. Left untouched, it reads as kItemWebLinkPending.
struct Entry {
  alignas(4) uint8_t bytes[kNodeItemSize] = {};
  explicit Entry(const std::string& address) {
    bytes[0] = 0x21;
    bytes[1] = 0x10;
    memcpy(bytes + 4, "waiting", 8);
    memcpy(bytes + 260, address.data(), std::min<size_t>(address.size(), 255));
  }
  // strnlen caps the read at 256 bytes, the space before the address field begins at offset 260.
  std::string title() const {
    const char* t = reinterpret_cast<const char*>(bytes + 4);
    return std::string(t, strnlen(t, 256));
  }
};

// Atomic so that calls arriving from several threads are all counted.
std::atomic<int> g_hook_calls{0};
void count_hook() { g_hook_calls++; }

// A fresh base directory and temp folder, short time-outs, no asset host.
class NetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/brevix-net-XXXXXX";
    // mkdtemp gives each test its own directory, so files left by one test never satisfy another's
    // checks, such as the already-present download.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    base_ = tmpl;
    fs::create_directories(base_ + "/sys");
    setenv("TMPDIR", (base_ + "/sys").c_str(), 1);
    // Our server is local: a proxy from the environment must not take it.
    setenv("no_proxy", "127.0.0.1", 1);
    setenv("NO_PROXY", "127.0.0.1", 1);
    // State is reset before app_build_paths so that the paths are built from this test's base_.
    app_state_reset();
    app_build_paths(base_.c_str());
    // Short limits keep every failing case to a few seconds. An empty asset_host stops the asset
    // worker from downloading unless a test sets one.
    g_net.timeouts.connect_ms = 2000;
    g_net.timeouts.title_ms = 3000;
    g_net.timeouts.download_ms = 3000;
    g_net.timeouts.stall_s = 1;
    g_net.asset_host[0] = 0;
    g_net.title_done_hook = count_hook;
  }
  void TearDown() override {
    // The hook is cleared first and the directory is removed last; server_, a member, is destroyed
    // only after this returns.
    g_net.title_done_hook = nullptr;
    g_net.timeouts.connect_ms = 0;
    g_net.timeouts.title_ms = 0;
    g_net.timeouts.download_ms = 0;
    g_net.timeouts.stall_s = 0;
    app_state_reset();
    fs::remove_all(base_);
  }
  std::string path(const std::string& rel) const { return base_ + "/" + rel; }

  std::string base_;
  TestServer server_;
};

// [SECTION] Title workers

struct WorkerCase {
  const char* name;
  std::string page;  // body; empty string with stall = true means no answer
  std::string expect;
  bool use_address = false;  // the expected title is the address itself
};

TEST_F(NetTest, TitleWorkersFillTheirEntries) {
  // long_gbk is 'a' plus 200 two-byte characters, 401 bytes. The expectation keeps 253 bytes, 'a'
  // and 126 whole characters, so the cut falls between characters.
  std::string long_gbk = "a";
  for (int i = 0; i < 200; i++) long_gbk += "题";
  // gb2312 ahead of utf-8 leaves the UTF-8 bytes as sent, and so does a page with no marker. Each
  // of \r and \n becomes a space. In the split case, <title> begins at byte 4080 and </title> ends
  // at byte 4103.
  const std::vector<WorkerCase> cases = {
      {"utf-8 page converted", "charset=utf-8<title>" + utf8(u8"中文标题") + "</title>",
       "中文标题"},
      {"gb2312 before utf-8 unconverted",
       "charset=gb2312 charset=utf-8<title>" + utf8(u8"中文") + "</title>", utf8(u8"中文")},
      {"no marker unconverted", "<title>" + utf8(u8"中文") + "</title>", utf8(u8"中文")},
      {"GBK page", "<meta charset=\"gbk\"><title>中文标题</title>", "中文标题"},
      {"line break becomes space", "<title>one\r\ntwo</title>", "one  two"},
      {"empty title gives the address", "<title></title>", "", true},
      {"split title gives the failure text", std::string(4080, ' ') + "<title>abcdefgh</title>",
       "没有取到标题"},
      {"long GBK title cut whole", "<title>" + long_gbk + "</title>", long_gbk.substr(0, 253)},
      {"page without title", "<html>nothing</html>", "没有取到标题"},
  };
  // unique_ptr keeps each Entry at a fixed address while the vector grows, since a worker writes
  // into the bytes it was given.
  std::vector<std::unique_ptr<Entry>> entries;
  // Counters are compared as differences from their value here, so counts left by earlier work do
  // not matter.
  int before = g_net.titles_finished.load();
  int hooks_before = g_hook_calls.load();
  // All at once: each worker has its own buffers.
  for (size_t i = 0; i < cases.size(); i++) {
    std::string p = "/page" + std::to_string(i);
    server_.serve(p, {http_reply(cases[i].page)});
    entries.push_back(std::make_unique<Entry>(server_.url(p)));
  }
  for (auto& e : entries) ASSERT_EQ(start_title_worker(e->bytes), 0);
  ASSERT_TRUE(eventually(
      [&] { return g_net.titles_finished.load() - before == static_cast<int>(cases.size()); },
      10000));
  EXPECT_EQ(g_hook_calls.load() - hooks_before, static_cast<int>(cases.size()));
  for (size_t i = 0; i < cases.size(); i++) {
    std::string expect =
        cases[i].use_address ? server_.url("/page" + std::to_string(i)) : cases[i].expect;
    EXPECT_EQ(web_link_type(entries[i]->bytes), kItemWebLink) << cases[i].name;
    EXPECT_EQ(entries[i]->title(), expect) << cases[i].name;
  }
}

TEST_F(NetTest, SilentServerEndsTheWorkerWithinItsTimeOut) {
  // The worker's own title limit, not the 10-second wait, must end it; the 5000 ms check leaves
  // room above the 1500 ms limit.
  g_net.timeouts.title_ms = 1500;
  // kStall with no bytes: the server reads the request, sends nothing and holds the connection
  // open.
  server_.serve("/silent", {"", ReplyMode::kStall});
  Entry e(server_.url("/silent"));
  int before = g_net.titles_finished.load();
  double start = clock_ms();
  ASSERT_EQ(start_title_worker(e.bytes), 0);
  ASSERT_TRUE(eventually([&] { return g_net.titles_finished.load() > before; }, 10000));
  EXPECT_LT(clock_ms() - start, 5000);
  EXPECT_EQ(web_link_type(e.bytes), kItemWebLink);
  EXPECT_EQ(e.title(), "没有取到标题");
}

TEST_F(NetTest, FullJobTableFailsTheExtraLinkAtOnce) {
  // Every job waits on a server that never answers, for as long as it runs:
  // however slowly the jobs start, none ends before the table is full.
  g_net.timeouts.connect_ms = 600000;
  g_net.timeouts.title_ms = 600000;
  g_net.timeouts.stall_s = 600;
  auto silent = std::make_unique<TestServer>();
  silent->serve("/slow", {"", ReplyMode::kStall});
  std::vector<std::unique_ptr<Entry>> entries;
  // One Entry more than the job table holds.
  for (int i = 0; i <= kMaxTitleJobs; i++)
    entries.push_back(std::make_unique<Entry>(silent->url("/slow")));
  int before = g_net.titles_finished.load();
  for (int i = 0; i < kMaxTitleJobs; i++) ASSERT_EQ(start_title_worker(entries[i]->bytes), 0);
  Entry& extra = *entries[kMaxTitleJobs];
  // The extra link is refused and given the failure text synchronously, before any job ends.
  EXPECT_EQ(start_title_worker(extra.bytes), -1);
  EXPECT_EQ(web_link_type(extra.bytes), kItemWebLink);
  EXPECT_EQ(extra.title(), "没有取到标题");
  silent.reset();  // its connections close: every job ends
  // The test expects the refused link not to be counted, so only the started jobs bring the
  // difference to exactly kMaxTitleJobs.
  ASSERT_TRUE(
      eventually([&] { return g_net.titles_finished.load() - before == kMaxTitleJobs; }, 20000));
  // Slots are free again.
  server_.serve("/page", {http_reply("<title>again</title>")});
  Entry again(server_.url("/page"));
  EXPECT_EQ(start_title_worker(again.bytes), 0);
  ASSERT_TRUE(
      eventually([&] { return g_net.titles_finished.load() - before > kMaxTitleJobs; }, 10000));
}

TEST_F(NetTest, UnreachableAddressGivesTheFailureText) {
  // A refused port, a scheme that is not http and an address with no host. Each still starts a
  // job, which then fails.
  const std::string addresses[] = {
      "http://127.0.0.1:" + std::to_string(closed_port()) + "/",
      "httpx://example/",  // not a web scheme
      "http://",
  };
  for (const std::string& a : addresses) {
    Entry e(a);
    int before = g_net.titles_finished.load();
    ASSERT_EQ(start_title_worker(e.bytes), 0);
    ASSERT_TRUE(eventually([&] { return g_net.titles_finished.load() > before; }, 10000)) << a;
    EXPECT_EQ(e.title(), "没有取到标题") << a;
  }
}

TEST_F(NetTest, ForgottenTargetIsNotWritten) {
  g_net.timeouts.title_ms = 1000;
  server_.serve("/slow", {"", ReplyMode::kStall});
  auto record = std::make_unique<Entry>(server_.url("/slow"));
  int before = g_net.titles_finished.load();
  ASSERT_EQ(start_title_worker(record->bytes), 0);
  // Withdrawn while the request is in flight.
  ASSERT_TRUE(eventually([&] { return server_.requests() == 1; }, 10000));
  // The job still ends and counts as finished, but the record's type and title stay as they were.
  forget_title_targets(record.get(), sizeof *record);
  ASSERT_TRUE(eventually([&] { return g_net.titles_finished.load() > before; }, 10000));
  EXPECT_EQ(web_link_type(record->bytes), kItemWebLinkPending);
  EXPECT_EQ(record->title(), "waiting");
}

TEST_F(NetTest, RequestsAskTheServerNotACache) {
  server_.serve("/h", {http_reply("<title>h</title>")});
  char title[kPageTitleCapacity];
  ASSERT_EQ(fetch_page_title(server_.url("/h").c_str(), title), 1);
  ASSERT_EQ(server_.heads().size(), 1u);
  const std::string head = server_.heads()[0];
  EXPECT_NE(head.find("User-Agent: Application\r\n"), std::string::npos);
  EXPECT_NE(head.find("Cache-Control: no-cache\r\n"), std::string::npos);
  EXPECT_NE(head.find("Pragma: no-cache\r\n"), std::string::npos);
}

TEST_F(NetTest, RedirectIsFollowed) {
  // The Location is relative, so it has to be resolved against the first URL.
  server_.serve("/old", {http_reply("", "301 Moved Permanently", "Location: /new\r\n")});
  server_.serve("/new", {http_reply("<title>moved here</title>")});
  char title[kPageTitleCapacity];
  ASSERT_EQ(fetch_page_title(server_.url("/old").c_str(), title), 10);
  EXPECT_STREQ(title, "moved here");
}

// [SECTION] Hostile pages

TEST_F(NetTest, HostilePagesGiveNoTitleAndNoCrash) {
  // 3 MiB (3,145,728 bytes) of 'x', with a NUL every 997 bytes starting at byte 0.
  std::string big(3 << 20, 'x');
  for (size_t i = 0; i < big.size(); i += 997) big[i] = '\0';
  std::string tags;
  while (tags.size() < (1 << 20)) tags += "<title><tit</title";
  std::string bad_utf8 = "charset=utf-8 <title";
  while (bad_utf8.size() < (1 << 20)) bad_utf8 += "\xF4\x90\x80\xC0\xE4\xB8";
  const std::pair<const char*, std::string> pages[] = {
      {"megabytes without a title", big},
      {"unterminated tags", tags},
      {"invalid UTF-8", bad_utf8},
  };
  for (const auto& [name, body] : pages) {
    // The request count so far names a fresh path for each page: /0, /1, /2.
    std::string p = std::string("/") + std::to_string(server_.requests());
    server_.serve(p, {http_reply(body)});
    char title[kPageTitleCapacity];
    EXPECT_EQ(fetch_page_title(server_.url(p).c_str(), title), kFetchNoTitle) << name;
  }
}

TEST_F(NetTest, EndlessPageStopsAtThePageLimit) {
  g_net.timeouts.title_ms = 60000;
  g_net.timeouts.stall_s = 60;
  // There is no Content-Length, and after the head the server sends 'x' chunks until the client
  // leaves. With 60-second limits, only the fetch's own page limit can end it within 30 s.
  server_.serve("/endless", {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", ReplyMode::kEndless});
  char title[kPageTitleCapacity];
  double start = clock_ms();
  EXPECT_EQ(fetch_page_title(server_.url("/endless").c_str(), title), kFetchNoTitle);
  EXPECT_LT(clock_ms() - start, 30000);
}

TEST_F(NetTest, PageTextConvertsAndCleansControls) {
  server_.serve("/ip", {http_reply("charset=utf-8\n" + utf8(u8"地址") + " 1.2.3.4\r\n")});
  char text[64];
  // With true, the UTF-8 body comes back as the GBK the plain literal holds, each \n and \r
  // becomes a space, and the return value is the byte count without the terminator.
  int n = fetch_page_text(server_.url("/ip").c_str(), text, sizeof text, true);
  EXPECT_STREQ(text, "charset=utf-8 地址 1.2.3.4  ");
  EXPECT_EQ(n, static_cast<int>(strlen(text)));

  char small[8];
  // With 8 bytes, only 7 characters and the NUL fit.
  EXPECT_EQ(fetch_page_text(server_.url("/ip").c_str(), small, sizeof small, false), 7);
  EXPECT_STREQ(small, "charset");

  std::string url = "http://127.0.0.1:" + std::to_string(closed_port()) + "/";
  EXPECT_EQ(fetch_page_text(url.c_str(), text, sizeof text, true), kFetchNoPage);
}

// [SECTION] Downloads

std::string binary_body(size_t n) {
  // (i × 131) % 251 spreads values over 0 to 250, with a NUL every 251 bytes, so handling that
  // stops at a zero byte would show.
  std::string s(n, '\0');
  for (size_t i = 0; i < n; i++) s[i] = static_cast<char>((i * 131) % 251);
  return s;
}

TEST_F(NetTest, DownloadStoresTheBytesThroughTheTempFile) {
  std::string body = binary_body(10000);
  server_.serve("/f", {http_reply(body)});
  std::string local = path("f.bin");
  EXPECT_EQ(download_file(local.c_str(), server_.url("/f").c_str()), kDownloadDone);
  EXPECT_EQ(read_file(local), body);
  // The bytes also pass through the temp folder as file t.1, which remains afterwards.
  EXPECT_EQ(read_file(std::string(g_app.temp_folder) + "t.1"), body);
  EXPECT_FALSE(fs::exists(local + ".part"));
  // Present now: not asked again.
  EXPECT_EQ(download_file(local.c_str(), server_.url("/f").c_str()), kDownloadExists);
  // Still one request: kDownloadExists is decided from the local file alone.
  EXPECT_EQ(server_.requests(), 1);
}

TEST_F(NetTest, FailedDownloadsCreateNoLocalFile) {
  std::string body = binary_body(10000);
  std::string whole = http_reply(body);
  // head is the length of the status line and headers, so cut_at head + 3000 sends the head and
  // exactly 3000 body bytes.
  size_t head = whole.size() - body.size();
  server_.serve("/cut", {whole, ReplyMode::kCutOff, head + 3000});
  // Same 3000 body bytes, but then the connection is held open instead of closed; this case must
  // still report kDownloadCutOff.
  server_.serve("/stuck", {whole, ReplyMode::kStallAfter, head + 3000});
  server_.serve("/silent", {"", ReplyMode::kStall});
  server_.serve("/missing", {http_reply("<title>gone</title>", "404 Not Found")});
  std::string refused = "http://127.0.0.1:" + std::to_string(closed_port()) + "/x";
  struct Case {
    const char* name;
    std::string url;
    int expect;
  };
  const Case cases[] = {
      {"cut off", server_.url("/cut"), kDownloadCutOff},
      {"stalls in the body", server_.url("/stuck"), kDownloadCutOff},
      {"never answers", server_.url("/silent"), kDownloadNoAddress},
      {"error page", server_.url("/missing"), kDownloadNoAddress},
      {"refused", refused, kDownloadNoAddress},
  };
  for (const Case& c : cases) {
    // The case's index, taken from its position in the array, names a separate output file.
    std::string local = path(std::string("out-") + std::to_string(&c - cases));
    double start = clock_ms();
    EXPECT_EQ(download_file(local.c_str(), c.url.c_str()), c.expect) << c.name;
    EXPECT_LT(clock_ms() - start, 8000) << c.name;
    EXPECT_FALSE(fs::exists(local)) << c.name;
    EXPECT_FALSE(fs::exists(local + ".part")) << c.name;
  }
}

TEST_F(NetTest, DownloadReportsFileProblems) {
  server_.serve("/f", {http_reply("data")});
  std::string no_dir = path("no/such/dir/f");
  // A missing parent directory gives kDownloadNoLocal and leaves no .part file.
  EXPECT_EQ(download_file(no_dir.c_str(), server_.url("/f").c_str()), kDownloadNoLocal);
  EXPECT_FALSE(fs::exists(no_dir + ".part"));

  // temp_folder must point at the inline buffer, so rewriting that buffer sends downloads to a
  // folder that does not exist.
  ASSERT_EQ(g_app.temp_folder, g_app.temp_folder_inline);
  // The trailing slash matters: the temp folder is used as a prefix, as the t.1 path earlier
  // shows.
  snprintf(g_app.temp_folder_inline, sizeof g_app.temp_folder_inline, "%s/gone/", base_.c_str());
  std::string local = path("f");
  EXPECT_EQ(download_file(local.c_str(), server_.url("/f").c_str()), kDownloadNoTemp);
  EXPECT_FALSE(fs::exists(local));
}

// [SECTION] Asset worker

const char* const kAssetPaths[] = {"/assets/taci", "/assets/taci2", "/assets/pcon",
                                   "/assets/prolite/assess.jx"};

// Requested in kAssetPaths order, each stored under base_ at the same relative path.
TEST_F(NetTest, AssetsAreFetchedOnceInTableOrder) {
  for (const char* p : kAssetPaths) server_.serve(p, {http_reply(std::string("body of ") + p)});
  snprintf(g_net.asset_host, sizeof g_net.asset_host, "%s", server_.host().c_str());
  int before = g_net.asset_runs_finished.load();
  // start_asset_worker runs in the background, so completion is awaited through
  // asset_runs_finished.
  ASSERT_EQ(start_asset_worker(), 0);
  ASSERT_TRUE(eventually([&] { return g_net.asset_runs_finished.load() > before; }, 10000));
  EXPECT_EQ(server_.paths(),
            std::vector<std::string>(std::begin(kAssetPaths), std::end(kAssetPaths)));
  for (const char* p : kAssetPaths) EXPECT_EQ(read_file(base_ + p), std::string("body of ") + p);

  // Second start: everything present, nothing asked.
  run_asset_worker();
  // run_asset_worker returns when done; the count stays at the first run's four requests.
  EXPECT_EQ(server_.requests(), 4);
}

TEST_F(NetTest, FailedAssetIsTriedAgainAtTheNextStart) {
  for (int i = 0; i < 4; i++) {
    // Path 1 is left unserved, so the server answers 404 and only that asset goes missing.
    if (i != 1) server_.serve(kAssetPaths[i], {http_reply("ok")});
  }
  snprintf(g_net.asset_host, sizeof g_net.asset_host, "%s", server_.host().c_str());
  run_asset_worker();
  EXPECT_FALSE(fs::exists(base_ + kAssetPaths[1]));
  EXPECT_TRUE(fs::exists(base_ + kAssetPaths[3]));
  EXPECT_EQ(server_.requests(), 4);

  server_.serve(kAssetPaths[1], {http_reply("late")});
  run_asset_worker();
  // Only the missing asset is asked for again, making five requests in all.
  EXPECT_EQ(server_.requests(), 5);
  EXPECT_EQ(server_.paths().back(), kAssetPaths[1]);
  EXPECT_EQ(read_file(base_ + kAssetPaths[1]), "late");
}

TEST_F(NetTest, NoAssetHostMeansNoDownload) {
  int before = g_net.asset_runs_finished.load();
  run_asset_worker();
  // With no host, the run still counts as finished, and no assets directory is created.
  EXPECT_EQ(g_net.asset_runs_finished.load(), before + 1);
  EXPECT_FALSE(fs::exists(base_ + "/assets"));
}

}  // namespace
