// The record writer: saves hand a copy of the record to a thread that
// replaces the file (temporary file, fsync, rename); repeated saves of one
// file that wait together become one write; every other access waits for
// what is handed over; and a process killed at any moment while the
// writer works leaves each record either old or new and the workspace
// loadable.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "store/writer.h"
#include "store_fixture.h"

namespace {

// The writer's first write waits in the write hook until the test lets it
// go, so the saves made meanwhile wait together in the queue.
std::atomic<bool> g_hold_writer;
std::atomic<int> g_hook_calls;

void hold_first_write() {
  g_hook_calls++;
  while (g_hold_writer.load()) usleep(200);
}

class WriterTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    for (const char* name : {"a", "b"}) {
      std::string p = dir_ + "/" + name + ".rec";
      std::vector<uint8_t> zero(kSize, 0);
      ASSERT_EQ(create_file_whole(p.c_str(), zero.data(), kSize, true), 0);
      paths_.push_back(p);
    }
  }
  void TearDown() override {
    g_hold_writer = false;
    store_writer_stop();
    g_store_write_hook = nullptr;
    StoreTest::TearDown();
  }

  std::vector<uint8_t> image(uint8_t fill) { return std::vector<uint8_t>(kSize, fill); }

  static constexpr int kSize = 4096;
  std::vector<std::string> paths_;
};

}  // namespace

TEST_F(WriterTest, SavesOfOneFileWaitingTogetherAreWrittenOnce) {
  g_hold_writer = true;
  g_hook_calls = 0;
  g_store_write_hook = hold_first_write;
  store_writer_start();
  ASSERT_EQ(replace_file_whole(paths_[0].c_str(), image(1).data(), kSize), 0);
  while (g_hook_calls.load() == 0) usleep(200);  // the writer holds "a"
  for (uint8_t v : {2, 3, 4})
    ASSERT_EQ(replace_file_whole(paths_[1].c_str(), image(v).data(), kSize), 0);
  // The caller's buffer is copied: changing it afterwards changes nothing.
  std::vector<uint8_t> later = image(5);
  ASSERT_EQ(replace_file_whole(paths_[0].c_str(), later.data(), kSize), 0);
  memset(later.data(), 9, kSize);
  g_hold_writer = false;
  store_writer_flush();
  EXPECT_EQ(read_bytes(paths_[0]), image(5));
  EXPECT_EQ(read_bytes(paths_[1]), image(4));
  std::lock_guard<std::mutex> hold(g_store_writer.lock);
  EXPECT_EQ(g_store_writer.queued, 5u);
  EXPECT_EQ(g_store_writer.coalesced, 2u);  // b's 3 and 4 replaced the waiting image
  EXPECT_EQ(g_store_writer.written, 3u);    // a, b, a
  EXPECT_EQ(g_store_writer.failed, 0u);
}

// The writer compares the image with the file itself, not with what it
// wrote last: a file changed since (or of another length) is written.
struct HeldCase {
  const char* name;
  uint8_t file_fill;  // what the file holds before the save
  int file_size;
  uint8_t image_fill;  // what the save hands over (kSize bytes)
  bool written;
};

TEST_F(WriterTest, AnImageTheFileAlreadyHoldsIsNotWrittenAgain) {
  const HeldCase cases[] = {
      {"the same bytes", 3, kSize, 3, false},
      {"one fill changed", 3, kSize, 4, true},
      {"the same bytes and more", 3, kSize + 1, 3, true},
      {"the same bytes but fewer", 3, kSize - 1, 3, true},
  };
  store_writer_start();
  for (const HeldCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> before(static_cast<size_t>(c.file_size), c.file_fill);
    ASSERT_EQ(create_file_whole(paths_[0].c_str(), before.data(), c.file_size, false), 0);
    uint64_t written, unchanged;
    {
      std::lock_guard<std::mutex> hold(g_store_writer.lock);
      written = g_store_writer.written;
      unchanged = g_store_writer.unchanged;
    }
    g_hook_calls = 0;
    g_store_write_hook = [] { g_hook_calls++; };
    ASSERT_EQ(replace_file_whole(paths_[0].c_str(), image(c.image_fill).data(), kSize), 0);
    store_writer_flush();
    g_store_write_hook = nullptr;
    EXPECT_EQ(read_bytes(paths_[0]), image(c.image_fill));
    std::lock_guard<std::mutex> hold(g_store_writer.lock);
    EXPECT_EQ(g_store_writer.written - written, c.written ? 1u : 0u);
    EXPECT_EQ(g_store_writer.unchanged - unchanged, c.written ? 0u : 1u);
    EXPECT_EQ(g_hook_calls.load() > 0, c.written) << "no file work for an unchanged image";
  }
}

TEST_F(WriterTest, OtherAccessWaitsForWhatWasHandedOver) {
  g_hold_writer = true;
  g_hook_calls = 0;
  g_store_write_hook = hold_first_write;
  store_writer_start();
  ASSERT_EQ(replace_file_whole(paths_[0].c_str(), image(7).data(), kSize), 0);
  while (g_hook_calls.load() == 0) usleep(200);
  std::atomic<bool> read_done{false};
  std::vector<uint8_t> got(kSize, 0);
  std::thread reader([&] {
    read_file_prefix(paths_[0].c_str(), got.data(), kSize);
    read_done = true;
  });
  usleep(20000);
  EXPECT_FALSE(read_done.load());  // the read waits for the held write
  g_hold_writer = false;
  reader.join();
  EXPECT_EQ(got, image(7));
}

TEST_F(WriterTest, RefusalsAndTheStoppedWriter) {
  store_writer_start();
  // Saves never create files, with or without the thread.
  std::string missing = dir_ + "/missing.rec";
  EXPECT_EQ(replace_file_whole(missing.c_str(), image(1).data(), kSize), -1);
  std::string long_path(kWriterPathCapacity + 10, 'x');
  EXPECT_EQ(replace_file_whole(long_path.c_str(), image(1).data(), kSize), -2);
  store_writer_stop();
  EXPECT_EQ(replace_file_whole(missing.c_str(), image(1).data(), kSize), -1);
  EXPECT_FALSE(std::filesystem::exists(missing));
  // Stopped, a save is on disk when it returns.
  ASSERT_EQ(replace_file_whole(paths_[1].c_str(), image(6).data(), kSize), 0);
  EXPECT_EQ(read_bytes(paths_[1]), image(6));
  // Stopping writes what waits.
  store_writer_start();
  for (uint8_t v = 10; v < 40; v++)
    ASSERT_EQ(replace_file_whole(paths_[v % 2].c_str(), image(v).data(), kSize), 0);
  store_writer_stop();
  EXPECT_EQ(read_bytes(paths_[0]), image(38));
  EXPECT_EQ(read_bytes(paths_[1]), image(39));
}

// A child saves a node and its frame in a loop through the writer and is
// killed at a random moment: the workspace loads, and the node's record
// and body are each one whole saved version.
class WriterCrashTest : public StoreTest {};

TEST_F(WriterCrashTest, KillAtRandomMomentsWhileTheWriterWorks) {
  ASSERT_EQ(load_workspace(), kStoreFresh);
  ASSERT_EQ(reopen(), 0);
  for (const char* t : {"a", "b"}) add_node(0, 0, t);
  unload_workspace();
  std::mt19937 rng(4242);
  constexpr int kIterations = 12;
  std::set<int> rounds_seen;
  for (int i = 0; i < kIterations; i++) {
    SCOPED_TRACE("iteration " + std::to_string(i));
    std::string name = "w" + std::to_string(i);
    std::filesystem::copy(dir_ + "/doc", dir_ + "/" + name,
                          std::filesystem::copy_options::recursive);
    std::string doc = dir_ + "/" + name + ".qdx";
    ASSERT_EQ(set_workspace(doc.c_str()), 0);
    ASSERT_EQ(load_workspace(), 0);
    int started[2];
    ASSERT_EQ(pipe(started), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      store_writer_start();
      for (int round = 1;; round++) {
        uint8_t* rec = node_record_at({0, 0, 0, 0});
        set_rec_i32(rec, kNodeXOffset, round);
        memset(node_body(rec), 'a' + round % 26, kNodeBodySize - 1);
        save_node(2, {0, 0, 0, 0});
        set_rec_i32(frame_record_at(0, 0), kFrameOriginXOffset, round);
        save_frame_record(0, 0);
        if (round == 1) {
          store_writer_flush();  // one save on disk before the kill may come
          if (write(started[1], "s", 1) != 1) _exit(1);
        }
      }
    }
    char c;
    ASSERT_EQ(read(started[0], &c, 1), 1);
    close(started[0]);
    close(started[1]);
    std::uniform_int_distribution<int> delay_us(0, 100000);
    usleep(static_cast<useconds_t>(delay_us(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    unload_workspace();

    ASSERT_EQ(set_workspace(doc.c_str()), 0);
    ASSERT_EQ(check_workspace(), 0);
    ASSERT_EQ(load_workspace(), 0);
    const uint8_t* rec = node_record_at({0, 0, 0, 0});
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(read_bytes(node_file({0, 0, 0, 0})).size(), 65536u);
    const uint8_t* body = node_body(const_cast<uint8_t*>(rec));
    ASSERT_NE(body[0], '\n') << "the first save was lost";
    int uniform = 1;
    for (int b = 1; b < kNodeBodySize - 1; b++) uniform &= body[b] == body[0];
    EXPECT_TRUE(uniform) << "torn body";
    rounds_seen.insert(rec_i32(rec, kNodeXOffset));
    EXPECT_EQ(frame_node_count(frame_record_at(0, 0)), 2);
    unload_workspace();
  }
  EXPECT_GT(rounds_seen.size(), 1u);  // the kills fell at different rounds
}
