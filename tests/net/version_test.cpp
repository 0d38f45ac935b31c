// The version check against a version service of the test's own on
// 127.0.0.1: the query on the wire, the record and the flag for each
// offered version, the texts the update panel shows, and the failures that
// must leave the record at 3.3.300 (a service that closes early, one that
// stays silent, one that sends what it never should, none at all).
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/settings.h"
#include "core/state.h"
#include "net/version.h"
#include "platform/clock.h"
#include "tests/net/test_server.h"

namespace {

// kCloseBeforeBlock sends just the 2-byte code. kSilent sends nothing and holds the line.
// kLongBlob sends a whole reply whose blob lengths are one over kReplyBlobMax.
enum class Answer { kWhole, kCloseBeforeBlock, kSilent, kLongBlob };

// One connection: reads the query (2 + 164 bytes), answers as told.
class VersionService {
 public:
  // Listens on a port the system picks, with a backlog of 1. The thread serves exactly one
  // connection, so each check needs its own service.
  VersionService(Answer answer, std::vector<uint8_t> block) : answer_(answer), block_(block) {
    fd_ = listen_on_loopback(1, &port_);
    thread_ = std::thread([this] { serve(); });
  }
  // Shutting down and closing the listening socket before the join makes accept fail in a serve
  // thread that never got a connection, so the join can finish.
  ~VersionService() {
    stop_ = true;
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  int port() const { return port_; }
  // Tests read this only after run_version_check has returned. By then serve has sent its reply,
  // which it does only after this assign.
  std::vector<uint8_t> query;  // what arrived, written before the answer

 private:
  void serve() {
    int c = accept(fd_, nullptr, nullptr);
    if (c < 0) return;
    uint8_t buf[2 + kMainClientSize];
    size_t got = 0;
    // The loop reads until the whole 2 + kMainClientSize query is in, or the client stops sending.
    // A short query is kept as it came, so tests can check its size.
    while (got < sizeof buf) {
      ssize_t n = recv(c, buf + got, sizeof buf - got, 0);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    query.assign(buf, buf + got);
    // The reply is laid out as the 2-byte code, the block, kReplyBlobCount 4-byte lengths, and
    // then each blob as that many 'b' bytes. A normal blob is 3 bytes.
    std::string reply = "\x01\x02";  // a message code nobody reads
    if (answer_ != Answer::kCloseBeforeBlock && answer_ != Answer::kSilent) {
      reply.append(reinterpret_cast<const char*>(block_.data()), block_.size());
      uint32_t blob = answer_ == Answer::kLongBlob ? kReplyBlobMax + 1 : 3;
      for (int i = 0; i < kReplyBlobCount; ++i) {
        uint8_t n[4];
        put_u32(n, blob);
        reply.append(reinterpret_cast<const char*>(n), 4);
      }
      for (int i = 0; i < kReplyBlobCount; ++i) reply.append(blob, 'b');
    }
    if (answer_ != Answer::kSilent) send_all(c, reply.data(), reply.size());
    // Silent: hold the connection until the client gives up.
    if (answer_ == Answer::kSilent)
      while (!stop_ && recv(c, buf, sizeof buf, 0) > 0) {
      }
    close(c);
  }

  Answer answer_;
  std::vector<uint8_t> block_;
  int fd_ = -1, port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Signed values go on the wire as their 32-bit patterns. Every byte outside the five named fields
// stays zero.
std::vector<uint8_t> block_of(int32_t major, int32_t minor, int32_t build, int32_t summary = 0,
                              int32_t password = 0) {
  std::vector<uint8_t> b(kVersionBlockSize, 0);
  put_u32(b.data() + kBlockMajorOffset, static_cast<uint32_t>(major));
  put_u32(b.data() + kBlockMinorOffset, static_cast<uint32_t>(minor));
  put_u32(b.data() + kBlockBuildOffset, static_cast<uint32_t>(build));
  put_u32(b.data() + kBlockSummaryOffset, static_cast<uint32_t>(summary));
  put_u32(b.data() + kBlockPasswordOffset, static_cast<uint32_t>(password));
  return b;
}

class VersionCheckTest : public ::testing::Test {
 protected:
  // g_version and g_app are globals that outlive a test, so tests that loop call SetUp again for
  // each case. The echo pages are cleared, so only the test that sets one gets an address from an
  // echo page.
  void SetUp() override {
    version_reset();
    snprintf(g_version.endpoints.host, kHostCapacity, "127.0.0.1");
    for (auto& page : g_version.endpoints.echo_pages) page[0] = 0;
    g_version.password_entry = &entry_;
    entry_ = 0;
    g_app.update_available = 0;
  }
  std::atomic<int32_t> entry_{0};
};

TEST_F(VersionCheckTest, OfferedVersionsSetTheFlagOnlyWhenNewer) {
  struct Case {
    int32_t major, minor, build;
    int want_flag;
  };
  // Versions are compared as major×1000000 + minor×10000 + build. 3.3.301 gives 3030301, which is
  // above the starting 3030300 and sets the flag. 3.2.999 gives 3020999, which is below it and
  // leaves the flag clear.
  const Case cases[] = {{3, 3, 300, 0}, {3, 3, 301, 1}, {3, 4, 0, 1}, {3, 2, 999, 0}, {4, 0, 0, 1}};
  for (const Case& c : cases) {
    // This reset is needed because a set flag is never cleared (see TheFlagIsNeverClearedOnceSet).
    // Without it, the 3.2.999 case would inherit the flag from 3.4.0.
    SetUp();
    VersionService service(Answer::kWhole, block_of(c.major, c.minor, c.build));
    g_version.endpoints.port = service.port();
    EXPECT_EQ(run_version_check(), 0);
    EXPECT_EQ(g_version.update_available.load(), c.want_flag)
        << c.major << "." << c.minor << "." << c.build;
    // What arms the update notice when a document opens.
    EXPECT_EQ(g_app.update_available.load(), c.want_flag);
    EXPECT_EQ(g_version.major, c.major);
    EXPECT_EQ(g_version.minor, c.minor);
    EXPECT_EQ(g_version.build, c.build);
    EXPECT_EQ(g_version.state.load(), kVersionChecked);
  }
}

TEST_F(VersionCheckTest, TheQueryIsCode8200AndThe164ByteRecord) {
  VersionService service(Answer::kWhole, block_of(3, 3, 300));
  g_version.endpoints.port = service.port();
  ASSERT_EQ(run_version_check(), 0);
  ASSERT_EQ(service.query.size(), 2u + kMainClientSize);
  const uint8_t* q = service.query.data();
  EXPECT_EQ(get_u16(q), 8200);
  const uint8_t* r = q + 2;
  EXPECT_EQ(get_u32(r + 16), 3030300u);
  EXPECT_STREQ(reinterpret_cast<const char*>(r + 20), "0.0.0.0");
  EXPECT_EQ(get_u16(r + 106), 2052);
  EXPECT_EQ(r[156], 6);
  EXPECT_EQ(get_u16(r + 158), 3);
  EXPECT_EQ(get_u16(r + 160), 3);
  EXPECT_EQ(get_u16(r + 162), 300);
  EXPECT_GE(get_u32(r + 4), 1u);   // logical processors
  EXPECT_GE(get_u32(r + 12), 1u);  // memory in MiB
  // Byte 83 is the last byte of the brand field, which starts at 36. Bytes 84 to 105 follow it.
  EXPECT_EQ(r[36 + 47], 0);        // the brand ends inside its field
  const char* brand = reinterpret_cast<const char*>(r + 36);
  for (const char* p = brand; *p; ++p) EXPECT_FALSE(*p >= 'a' && *p <= 'z') << brand;
  EXPECT_NE(brand[0], ' ');
  // Bytes no field names stay zero.
  for (int i = 84; i < 106; ++i) EXPECT_EQ(r[i], 0) << i;
  for (int i = 108; i < 156; ++i) EXPECT_EQ(r[i], 0) << i;
}

TEST_F(VersionCheckTest, TheEchoPageAnswerIsTheAddress) {
  TestServer echo;
  echo.serve("/ip", {http_reply("203.0.113.7")});
  snprintf(g_version.endpoints.echo_pages[0], kEchoUrlCapacity, "%s", echo.url("/ip").c_str());
  VersionService service(Answer::kWhole, block_of(3, 3, 300));
  g_version.endpoints.port = service.port();
  ASSERT_EQ(run_version_check(), 0);
  ASSERT_EQ(service.query.size(), 2u + kMainClientSize);
  EXPECT_STREQ(reinterpret_cast<const char*>(service.query.data() + 2 + 20), "203.0.113.7");
}

// The block offers 3.4.0 with summary 5 and password value 47. If the check took it, the flag
// would be set and the entry would become 1. Both failures return -2 and must apply none of it.
TEST_F(VersionCheckTest, FailuresLeaveTheRecordAtItsStartAndTheFlagClear) {
  struct Case {
    const char* name;
    Answer answer;
    int want;
  };
  const Case cases[] = {
      {"closes before the block", Answer::kCloseBeforeBlock, -2},
      {"a blob longer than 128 bytes", Answer::kLongBlob, -2},
  };
  for (const Case& c : cases) {
    SetUp();
    VersionService service(c.answer, block_of(3, 4, 0, 5, 47));
    g_version.endpoints.port = service.port();
    EXPECT_EQ(run_version_check(), c.want) << c.name;
    EXPECT_EQ(g_version.update_available.load(), 0) << c.name;
    EXPECT_EQ(version_number(g_version.major, g_version.minor, g_version.build), 3030300) << c.name;
    EXPECT_EQ(entry_.load(), 0) << c.name;
  }
}

TEST_F(VersionCheckTest, ASilentServiceEndsTheCheckAfterItsTimeOut) {
  VersionService service(Answer::kSilent, {});
  g_version.endpoints.port = service.port();
  // A 300 ms timeout keeps the test short. The bounds of 250 to 5000 ms leave room for timer
  // slack. Even after a failure, the state reaches kVersionChecked.
  g_version.endpoints.receive_timeout_ms = 300;
  double start = clock_ms();
  EXPECT_EQ(run_version_check(), -2);
  double took = clock_ms() - start;
  EXPECT_GE(took, 250.0);
  EXPECT_LT(took, 5000.0);
  EXPECT_EQ(g_version.update_available.load(), 0);
  EXPECT_EQ(g_version.state.load(), kVersionChecked);
  EXPECT_EQ(kVersionReceiveTimeoutMs, 10000);  // the program's own setting
}

TEST_F(VersionCheckTest, NoServiceOrNoHostMakesNoConnectionAndStaysAt3_3_300) {
  // A port nothing listens on.
  int port = 0;
  // Binding and then closing yields a port that no one listens on. Both this and the empty host
  // fail before any exchange, with -1.
  close(listen_on_loopback(1, &port));
  g_version.endpoints.port = port;
  EXPECT_EQ(run_version_check(), -1);
  g_version.endpoints.host[0] = 0;
  EXPECT_EQ(run_version_check(), -1);
  EXPECT_EQ(g_version.major * 1000000 + g_version.minor * 10000 + g_version.build, 3030300);
  EXPECT_EQ(g_version.update_available.load(), 0);
}

TEST_F(VersionCheckTest, TheFlagIsNeverClearedOnceSet) {
  {
    // The inner scope destroys this service before the second one listens.
    VersionService newer(Answer::kWhole, block_of(3, 3, 301));
    g_version.endpoints.port = newer.port();
    ASSERT_EQ(run_version_check(), 0);
  }
  VersionService same(Answer::kWhole, block_of(3, 3, 300));
  g_version.endpoints.port = same.port();
  ASSERT_EQ(run_version_check(), 0);
  EXPECT_EQ(g_version.update_available.load(), 1);
}

TEST_F(VersionCheckTest, PasswordEntryFromOffset103) {
  struct Case {
    int32_t value;
    int32_t want;
  };
  // These cases pin the mapping by example: 47 gives 1, 45 gives 45, and 0 and 46 give 0. A
  // negative value leaves the entry as it was. password_source keeps the raw value in every case.
  const Case cases[] = {{47, 1}, {0, 0}, {45, 45}, {46, 0}, {-5, 9}};
  for (const Case& c : cases) {
    SetUp();
    entry_ = 9;  // what a negative value keeps
    VersionService service(Answer::kWhole, block_of(3, 3, 300, 0, c.value));
    g_version.endpoints.port = service.port();
    ASSERT_EQ(run_version_check(), 0);
    EXPECT_EQ(entry_.load(), c.value < 0 ? 9 : c.want) << c.value;
    EXPECT_EQ(g_version.password_source, c.value);
  }
}

// [SECTION] Texts, no service

TEST(VersionTexts, BetaNumberingBelowBuild100AndSummariesByTheLowThreeBits) {
  struct Case {
    int32_t major, minor, build;
    const char* want;
  };
  // Builds below 100 print as "beta"; build 100 and above print in the numbered form.
  const Case versions[] = {
      {3, 4, 150, "3.4.150"},    {3, 4, 12, "3.4 beta 12"}, {3, 4, 100, "3.4.100"},
      {3, 4, 99, "3.4 beta 99"}, {3, 3, 301, "3.3.301"},
  };
  for (const Case& c : versions) {
    char out[32];
    format_version(out, sizeof out, c.major, c.minor, c.build);
    EXPECT_STREQ(out, c.want);
  }
  // The summary is chosen by the low three bits. 13 is 0b1101, which gives 5, and -1 in two's
  // complement has low bits 7.
  EXPECT_STREQ(change_summary(13), change_summary(5));
  EXPECT_STREQ(change_summary(5), "增加了重要的新功能。");
  EXPECT_STREQ(change_summary(7), "官方推荐！请务必更新。");
  EXPECT_STREQ(change_summary(-1), change_summary(7));
}

TEST(VersionTexts, BrandIsUpperCasedWithoutLeadingSpaces) {
  struct Case {
    const char* raw;
    const char* want;
  };
  const Case cases[] = {
      {"   Intel(R) Core(TM) i5", "INTEL(R) CORE(TM) I5"},
      {"amd ryzen 7", "AMD RYZEN 7"},
      {"", ""},
  };
  for (const Case& c : cases) {
    char out[kMainClientBrandSize];
    clean_brand(c.raw, out, sizeof out);
    EXPECT_STREQ(out, c.want);
  }
  // Four bytes hold three characters plus the terminator, so the text is cut to "ABC".
  char small[4];
  clean_brand("abcdef", small, sizeof small);
  EXPECT_STREQ(small, "ABC");
}

// The address field holds 15 bytes and its terminator; a longer answer
// keeps its first 15 and the bytes around the field stay as they were.
TEST(MainClientAddress, FitsItsFieldAndTouchesNothingElse) {
  struct Case {
    const char* address;
    const char* stored;
  } cases[] = {{"1.2.3.4", "1.2.3.4"},
               {"255.255.255.255", "255.255.255.255"},
               {"2001:db8::1234:5678", "2001:db8::1234:"},
               {"", ""}};
  for (const Case& c : cases) {
    // Filling with 0xAB makes any write outside the address field show up in the check below.
    std::vector<uint8_t> client(kMainClientSize, 0xAB);
    put_main_client_address(client.data(), c.address);
    const char* field = reinterpret_cast<const char*>(client.data() + kMainClientAddressOffset);
    EXPECT_STREQ(field, c.stored) << c.address;
    for (int i = 0; i < kMainClientSize; i++) {
      bool in_field =
          i >= kMainClientAddressOffset && i < kMainClientAddressOffset + kMainClientAddressSize;
      if (!in_field) {
        ASSERT_EQ(client[i], 0xAB) << c.address << " byte " << i;
      }
    }
  }
}

}  // namespace
