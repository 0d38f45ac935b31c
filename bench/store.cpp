// Loading from the page cache: one frame of 80 nodes, and a whole
// workspace of 3 sections, 80 frames and 2,000 nodes, each against a plain
// read of the same files in the same program.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/state.h"
#include "store/store.h"

namespace {

constexpr int kSections = 3;
constexpr int kFrames[kSections] = {30, 25, 25};  // 80 frames
constexpr int kNodesPerFrameInBench = 25;         // 2,000 nodes
constexpr int kBigFrameNodes = 80;

struct BenchWorkspace {
  std::string dir;
  std::vector<std::string> files;  // every record file, for the raw read
  int64_t bytes = 0;
};

void collect_files(BenchWorkspace& w) {
  for (const auto& e : std::filesystem::recursive_directory_iterator(w.dir + "/ws/")) {
    if (!e.is_regular_file()) continue;
    w.files.push_back(e.path().string());
    w.bytes += static_cast<int64_t>(e.file_size());
  }
}

// Builds a workspace once per process and leaves it loaded.
BenchWorkspace& workspace() {
  static BenchWorkspace w;
  if (!w.dir.empty()) return w;
  app_state_reset();
  store_reset();
  g_app.limits = {kLinksPerNode, kFramesPerSection, kNodesPerFrame, kParagraphsPerDraft};
  char pattern[] = "/tmp/brevix-bench-store-XXXXXX";
  w.dir = mkdtemp(pattern);
  atexit([] {
    unload_workspace();
    std::filesystem::remove_all(workspace().dir);
  });
  std::string doc = w.dir + "/ws.qdx";
  set_workspace(doc.c_str());
  load_workspace();  // fresh: section 0 with one frame
  unload_workspace();
  load_workspace();  // second opening: three sections
  for (int s = 0; s < kSections; s++) {
    for (int f = 0; f < kFrames[s]; f++) {
      if (f > 0) create_frame("frame", nullptr, -1, s);
      for (int n = 0; n < kNodesPerFrameInBench; n++) {
        uint8_t stamp[kStampSize];
        make_stamp(stamp, kKindStickyNote);
        NodeAddress a = create_node_record("node", stamp, s, f);
        uint8_t* rec = node_record_at(a);
        memset(node_body(rec), 'x', 4000);  // a page of text
        save_node(2, a);
      }
    }
  }
  // Frame 1 of section 0 gets the big frame: 80 nodes.
  create_frame("big", nullptr, -1, 0);
  const int big = kFrames[0];
  for (int n = 0; n < kBigFrameNodes; n++) {
    uint8_t stamp[kStampSize];
    make_stamp(stamp, kKindStickyNote);
    create_node_record("big node", stamp, 0, big);
  }
  collect_files(w);
  return w;
}

void BM_ReloadFrameOf80Nodes(benchmark::State& state) {
  workspace();
  const int big = kFrames[0];
  for (auto _ : state) benchmark::DoNotOptimize(reload_frame_nodes(0, big));
  state.SetBytesProcessed(state.iterations() * kBigFrameNodes *
                          static_cast<int64_t>(kNodeRecordSize + kNodeBodySize));
}
BENCHMARK(BM_ReloadFrameOf80Nodes)->Unit(benchmark::kMillisecond);

void BM_LoadWorkspace(benchmark::State& state) {
  BenchWorkspace& w = workspace();
  for (auto _ : state) {
    benchmark::DoNotOptimize(load_workspace());
  }
  state.SetBytesProcessed(state.iterations() * w.bytes);
  state.counters["files"] = static_cast<double>(w.files.size());
}
BENCHMARK(BM_LoadWorkspace)->Unit(benchmark::kMillisecond);

void BM_CheckWorkspace(benchmark::State& state) {
  BenchWorkspace& w = workspace();
  for (auto _ : state) benchmark::DoNotOptimize(check_workspace());
  state.SetBytesProcessed(state.iterations() * w.bytes);
  load_workspace();
}
BENCHMARK(BM_CheckWorkspace)->Unit(benchmark::kMillisecond);

// The floor: open, read whole and close every file of the workspace.
void BM_RawReadOfTheSameFiles(benchmark::State& state) {
  BenchWorkspace& w = workspace();
  std::vector<uint8_t> buf(kNodeRecordSize);
  for (auto _ : state) {
    for (const std::string& f : w.files) {
      int fd = open(f.c_str(), O_RDONLY);
      while (read(fd, buf.data(), buf.size()) > 0) {
      }
      close(fd);
    }
  }
  state.SetBytesProcessed(state.iterations() * w.bytes);
}
BENCHMARK(BM_RawReadOfTheSameFiles)->Unit(benchmark::kMillisecond);

// The same reads, each into a new buffer that is kept until the round
// ends, as a loaded workspace keeps its records: the cost of fresh memory.
void BM_RawReadIntoNewBuffers(benchmark::State& state) {
  BenchWorkspace& w = workspace();
  std::vector<uint8_t*> held;
  for (auto _ : state) {
    for (const std::string& f : w.files) {
      uint8_t* buf = static_cast<uint8_t*>(calloc(1, kNodeRecordSize));
      int fd = open(f.c_str(), O_RDONLY);
      while (read(fd, buf, kNodeRecordSize) > 0) {
      }
      close(fd);
      held.push_back(buf);
    }
    for (uint8_t* b : held) free(b);
    held.clear();
  }
  state.SetBytesProcessed(state.iterations() * w.bytes);
}
BENCHMARK(BM_RawReadIntoNewBuffers)->Unit(benchmark::kMillisecond);

}  // namespace
