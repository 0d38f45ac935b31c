// Crash safety: a child process is killed in the middle of saving, and the
// workspace it leaves behind must still load with only the record in
// flight changed.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "store_fixture.h"

namespace {

using Snapshot = std::map<std::string, std::vector<uint8_t>>;

// A clock that advances one second per stamp from a fixed start, so the
// reference run and every child build equal bytes and every save differs.
constexpr time_t kClockStart = 1715000000;
time_t g_clock_now = kClockStart;
time_t stepping_clock() { return g_clock_now++; }

bool is_temporary(const std::string& name) {
  auto ends = [&](const char* s) {
    size_t n = strlen(s);
    return name.size() >= n && name.compare(name.size() - n, n, s) == 0;
  };
  return ends(".tmp") || ends(".new");
}

Snapshot snapshot(const std::string& ws) {
  Snapshot snap;
  for (const auto& e : std::filesystem::recursive_directory_iterator(ws)) {
    if (!e.is_regular_file()) continue;
    std::string rel = e.path().string().substr(ws.size());
    if (!is_temporary(rel)) snap[rel] = read_bytes(e.path().string());
  }
  return snap;
}

// The saves a user session makes, in order.
std::vector<std::function<void()>> session_ops() {
  auto body = [](NodeAddress a, const char* text) {
    strcpy(reinterpret_cast<char*>(node_body(node_record_at(a))), text);
  };
  auto new_node = [](int frame, const char* title) {
    uint8_t stamp[kStampSize];
    make_stamp(stamp, kKindStickyNote);
    create_node_record(title, stamp, 0, frame);
  };
  return {
      [=] {
        set_rec_i32(node_record_at({0, 0, 0, 0}), kNodeXOffset, 11);
        body({0, 0, 0, 0}, "first edit");
        save_node(2, {0, 0, 0, 0});
      },
      [=] { new_node(0, "new node"); },
      [] {
        set_rec_i32(frame_record_at(0, 0), kFrameOriginXOffset, 5);
        save_frame_record(0, 0);
      },
      [] { rename_frame("renamed", 0, 0); },
      [] { create_frame("extra", nullptr, -1, 0); },
      [] { delete_frame(0, 1); },
      [] {
        append_link({0, 0, 0, 0}, {0, 0, 0, 1}, false, 0, kLinkNoPin, kLinkNoPin);
      },
      [] { create_frame("reuse", nullptr, -1, 0); },
      [] {
        uint8_t stamp[kStampSize];
        memcpy(stamp, node_record_at({0, 0, 0, 2}) + kNodeCreatedOffset, kStampSize);
        delete_node_record(0, 0, stamp);
      },
      [=] { new_node(2, "in extra"); },
      [=] {
        set_rec_i32(node_record_at({0, 0, 0, 1}), kNodeYOffset, -8);
        save_node(0, {0, 0, 0, 1});
      },
  };
}

// Write-hook state of the reference run and of a child.
int g_writes;
int g_current_op;
int g_kill_at;
std::vector<int> g_op_of_write;

void record_write() {
  g_writes++;
  g_op_of_write.push_back(g_current_op);
}

void kill_at_write() {
  if (++g_writes == g_kill_at) raise(SIGKILL);
}

class CrashTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    g_store_clock = stepping_clock;
  }
  void TearDown() override {
    g_store_clock = nullptr;
    g_store_write_hook = nullptr;
    StoreTest::TearDown();
  }

  // Base workspace: three sections, frame 0 with three nodes, frame 1.
  void make_base() {
    ASSERT_EQ(load_workspace(), kStoreFresh);
    ASSERT_EQ(reopen(), 0);
    for (const char* t : {"a", "b", "c"}) add_node(0, 0, t);
    ASSERT_EQ(create_frame("second", nullptr, -1, 0).selector, 0);
    unload_workspace();
  }

  // Copies the base workspace next to a new document and opens it.
  std::string open_copy(const std::string& name) {
    std::string doc = dir_ + "/" + name + ".qdx";
    std::filesystem::copy(dir_ + "/doc", dir_ + "/" + name,
                          std::filesystem::copy_options::recursive);
    EXPECT_EQ(set_workspace(doc.c_str()), 0);
    EXPECT_EQ(check_workspace(), 0);
    EXPECT_EQ(load_workspace(), 0);
    g_app.shared_random = 777;
    g_clock_now = kClockStart;
    return ws();
  }
};

TEST_F(CrashTest, KillBeforeAnyWriteLeavesOldOrNewRecordsOnly) {
  make_base();

  // Reference run: the state between operations and the operation of
  // every write call.
  std::vector<Snapshot> between;
  const std::string ref = open_copy("reference");
  between.push_back(snapshot(ref));
  g_writes = 0;
  g_op_of_write.clear();
  g_store_write_hook = record_write;
  auto ops = session_ops();
  for (size_t j = 0; j < ops.size(); j++) {
    g_current_op = static_cast<int>(j);
    ops[j]();
    between.push_back(snapshot(ref));
  }
  g_store_write_hook = nullptr;
  unload_workspace();
  const int total = g_writes;
  ASSERT_GT(total, 20);

  int changed_records = 0;
  for (int k = 1; k <= total; k++) {
    SCOPED_TRACE("killed before write " + std::to_string(k));
    const std::string name = "kill" + std::to_string(k);
    const std::string ws_dir = open_copy(name);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      g_writes = 0;
      g_kill_at = k;
      g_store_write_hook = kill_at_write;
      auto child_ops = session_ops();
      for (auto& op : child_ops) op();
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    unload_workspace();

    const int op = g_op_of_write[static_cast<size_t>(k - 1)];
    const Snapshot& before = between[static_cast<size_t>(op)];
    const Snapshot& after = between[static_cast<size_t>(op) + 1];
    const Snapshot now = snapshot(ws_dir);
    int differing = 0;
    for (const auto& [file, bytes] : before) {
      auto it = now.find(file);
      ASSERT_NE(it, now.end()) << file << " lost";
      if (it->second == bytes) continue;
      differing++;
      auto next = after.find(file);
      EXPECT_TRUE(next != after.end() && next->second == it->second)
          << file << " is neither old nor new";
    }
    EXPECT_LE(differing, 1);
    changed_records += differing;

    std::string doc = dir_ + "/" + name + ".qdx";
    ASSERT_EQ(set_workspace(doc.c_str()), 0);
    EXPECT_EQ(check_workspace(), 0);
    EXPECT_EQ(load_workspace(), 0);
    unload_workspace();
  }
  EXPECT_GT(changed_records, 0);  // some kills did land between the writes of an operation
}

// The same at arbitrary moments: the child saves in a loop and is killed
// after a random delay, possibly inside a system call.
TEST_F(CrashTest, KillAtRandomMomentsKeepsTheWorkspaceLoadable) {
  make_base();
  std::mt19937 rng(12345);
  constexpr int kIterations = 30;
  int saves_seen = 0;
  std::set<int> rounds_seen;
  for (int i = 0; i < kIterations; i++) {
    SCOPED_TRACE("iteration " + std::to_string(i));
    const std::string name = "random" + std::to_string(i);
    open_copy(name);
    int started[2];
    ASSERT_EQ(pipe(started), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      g_store_clock = nullptr;
      for (int round = 1;; round++) {
        if (round == 2 && write(started[1], "s", 1) != 1) _exit(1);
        // Each save writes one version of node 0: x and a body filled with
        // one byte, so a torn record or body shows up.
        uint8_t* rec = node_record_at({0, 0, 0, 0});
        set_rec_i32(rec, kNodeXOffset, round);
        memset(node_body(rec), 'a' + round % 26, kNodeBodySize - 1);
        save_node(2, {0, 0, 0, 0});
        set_rec_i32(frame_record_at(0, 0), kFrameOriginXOffset, round);
        save_frame_record(0, 0);
        if (round % 5 == 0) {
          uint8_t stamp[kStampSize];
          make_stamp(stamp, kKindStickyNote);
          create_node_record("more", stamp, 0, 1);
        }
      }
    }
    // Kill once the first save is through, at a random point of the loop.
    char c;
    ASSERT_EQ(read(started[0], &c, 1), 1);
    close(started[0]);
    close(started[1]);
    std::uniform_int_distribution<int> delay_us(0, 150000);
    usleep(static_cast<useconds_t>(delay_us(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    unload_workspace();

    std::string doc = dir_ + "/" + name + ".qdx";
    ASSERT_EQ(set_workspace(doc.c_str()), 0);
    ASSERT_EQ(check_workspace(), 0);
    ASSERT_EQ(load_workspace(), 0);
    const uint8_t* rec = node_record_at({0, 0, 0, 0});
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(read_bytes(node_file({0, 0, 0, 0})).size(), 65536u);
    const uint8_t* body = node_body(const_cast<uint8_t*>(rec));
    // Either the body the node was made with, or one whole saved version.
    if (body[0] != '\n') {
      const uint8_t fill = body[0];
      int uniform = 1;
      for (int b = 1; b < kNodeBodySize - 1; b++) uniform &= body[b] == fill;
      EXPECT_TRUE(uniform) << "torn body";
    }
    saves_seen += body[0] != '\n';
    rounds_seen.insert(rec_i32(rec, kNodeXOffset));
    EXPECT_EQ(frame_node_count(frame_record_at(0, 0)), 3);
    unload_workspace();
  }
  EXPECT_EQ(saves_seen, kIterations);  // every child got through one save
  EXPECT_GT(rounds_seen.size(), 1u);   // and the kills fell at different rounds
}

}  // namespace
