// A workspace in a fresh temporary directory for each test.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/state.h"
#include "store/files.h"
#include "store/store.h"

// Reads the whole file. A file that cannot be opened gives an empty vector.
inline std::vector<uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Creates or truncates the file, so empty data leaves an empty file behind.
inline void write_bytes(const std::string& path, const std::vector<uint8_t>& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

inline std::string stamped_path(int kind, const uint8_t* stamp, bool body = false) {
  char path[kStorePathCapacity];
  EXPECT_EQ(build_existing_path(path, kind, stamp, body), 0);
  return path;
}

// Each test gets its own mkdtemp directory, reset app and store state, and a fixed shared_random,
// so the stamps repeat from run to run.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_state_reset();
    store_reset();
    g_app.shared_random = 4242;
    char pattern[] = "/tmp/brevix-store-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    doc_ = dir_ + "/doc.qdx";
    ASSERT_EQ(set_workspace(doc_.c_str()), 0);
  }

  void TearDown() override {
    // The workspace is unloaded before its directory is removed.
    unload_workspace();
    g_store.fresh_workspace = 0;
    std::filesystem::remove_all(dir_);
  }

  // Closes and opens the workspace again the way the opener does.
  int reopen() {
    unload_workspace();
    // Checks the workspace before loading it, and returns what the load returns.
    EXPECT_EQ(check_workspace(), 0);
    return load_workspace();
  }

  std::string ws() const { return g_store.workspace_dir; }
  std::string root_path() const { return ws() + "0/frame/root.frame"; }

  std::string frame_file(int section, int slot) const {
    const uint8_t* f = frame_record_at(section, slot);
    EXPECT_NE(f, nullptr);
    // Returns an empty path when no frame record is at that slot.
    return f ? stamped_path(kKindFrame, f + kFrameCreatedOffset) : std::string();
  }

  std::string node_file(NodeAddress a, bool body = false) const {
    const uint8_t* n = node_record_at(a);
    EXPECT_NE(n, nullptr);
    return n ? stamped_path(node_kind(n), n + kNodeCreatedOffset, body) : std::string();
  }

  NodeAddress add_node(int section, int frame, const char* title) {
    uint8_t stamp[kStampSize];
    make_stamp(stamp, kKindStickyNote);
    NodeAddress a = create_node_record(title, stamp, section, frame);
    // A non-zero selector means the store refused to create the node.
    EXPECT_EQ(a.selector, 0) << title;
    return a;
  }

  std::string dir_, doc_;
};
