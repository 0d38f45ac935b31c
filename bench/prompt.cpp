// Building an assistant's context before an ask: a frame of 80 nodes with
// full 64 KiB bodies described as a case (the text is cut at its
// capacity), and a network of 100 linked nodes collected, scored and
// described from one focus.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "assist/prompt.h"
#include "core/state.h"
#include "store/store.h"

namespace {

constexpr int kFullFrame = 80;
constexpr int kNetworkNodes = 100;
constexpr int kNetworkLinks = 20;  // links each node makes; most are linked back
constexpr int kCaseSlot = 0, kNetworkSlot = 1;
constexpr const char* kNetworkBody = "证人说当晚九点看到了车，需要再核对监控录像。";

std::string g_dir;
NodeAddress g_network_focus;

NodeAddress add_node(int frame, const char* title) {
  uint8_t stamp[kStampSize];
  make_stamp(stamp, kKindStickyNote);
  return create_node_record(title, stamp, 0, frame);
}

void set_body(NodeAddress a, const char* text, int repeat) {
  char* body = reinterpret_cast<char*>(node_body(node_record_at(a)));
  size_t len = strlen(text), at = 0;
  for (int i = 0; i < repeat && at + len < kNodeBodySize; i++, at += len)
    memcpy(body + at, text, len);
  body[at] = 0;
}

// A link written in memory the way the store writes one (the bench does not
// need thousands of record saves); every third one is tight.
void link_in_memory(NodeAddress from, NodeAddress to, int n) {
  uint8_t* rec = node_record_at(from);
  const uint8_t* target = node_record_at(to);
  int l = node_link_count(rec);
  if (l >= kNodeLinkCapacity) return;
  memcpy(node_link(rec, kNodeLinksAOffset, l), target + kNodeCreatedOffset, kStampSize);
  uint8_t* b = node_link(rec, kNodeLinksBOffset, l);
  set_rec_i32(b, 0, to.selector);
  set_rec_i32(b, 4, to.section);
  set_rec_i32(b, 8, to.frame);
  set_rec_i32(b, 12, to.slot);
  set_rec_u16(node_link(rec, kNodeLinksDOffset, l), 0, n % 3 == 0 ? 1 : 0);
  set_rec_i32(rec, kNodeLinkCountOffset, l + 1);
}

void set_up() {
  app_state_reset();
  store_reset();
  g_app.limits = {kLinksPerNode, kFramesPerSection, kNodesPerFrame, kParagraphsPerDraft};
  char pattern[] = "/tmp/brevix-bench-prompt-XXXXXX";
  g_dir = mkdtemp(pattern);
  set_workspace((g_dir + "/bench.qdx").c_str());
  load_workspace();
  prompt_reset();

  // Frame 0: 80 nodes whose bodies are full of Chinese text.
  for (int i = 0; i < kFullFrame; i++) {
    char title[32];
    snprintf(title, sizeof title, "线索%d", i);
    set_body(add_node(0, title), "证", (kNodeBodySize - 2) / 2);
  }
  g_assistant_contexts[kCaseSlot].mode = kModeCaseContext;
  g_assistant_contexts[kCaseSlot].focus = NodeAddress{0, 0, 0, 0};

  // Frames 1 and 2: 100 nodes, each linked to the next twenty (around the
  // ring) in both directions as far as the 70 links allow.
  create_frame("网络一", nullptr, -1, 0);
  create_frame("网络二", nullptr, -1, 0);
  std::vector<NodeAddress> net;
  for (int i = 0; i < kNetworkNodes; i++) {
    char title[32];
    snprintf(title, sizeof title, "人物%d", i);
    NodeAddress a = add_node(i < kFullFrame ? 1 : 2, title);
    set_body(a, kNetworkBody, 8);
    set_rec_u16(node_record_at(a), kNodeImportanceOffset, i % 5);
    net.push_back(a);
  }
  for (int i = 0; i < kNetworkNodes; i++)
    for (int k = 1; k <= kNetworkLinks; k++) {
      NodeAddress to = net[(i + k) % kNetworkNodes];
      link_in_memory(net[i], to, i + k);
      link_in_memory(to, net[i], i);
    }
  g_assistant_contexts[kNetworkSlot].mode = kModeBoardContext;
  g_assistant_contexts[kNetworkSlot].focus = g_network_focus = net[0];
}

void tear_down() {
  prompt_reset();
  unload_workspace();
  std::filesystem::remove_all(g_dir);
}

void BM_CaseContextOfEightyFullNodes(benchmark::State& state) {
  set_up();
  for (auto _ : state) {
    int n = build_context(kCaseSlot);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(g_assistant_slots[kCaseSlot].context[0]);
  }
  state.counters["bytes"] = static_cast<double>(strlen(g_assistant_slots[kCaseSlot].context));
  tear_down();
}
BENCHMARK(BM_CaseContextOfEightyFullNodes)->Unit(benchmark::kMicrosecond);

void BM_AskOverEightyFullNodes(benchmark::State& state) {
  set_up();
  for (auto _ : state) {
    int r = prepare_ask(kCaseSlot, "这些线索里谁的说法互相矛盾？请逐条说明。");
    benchmark::DoNotOptimize(r);
  }
  tear_down();
}
BENCHMARK(BM_AskOverEightyFullNodes)->Unit(benchmark::kMicrosecond);

void BM_BoardContextOfAHundredNodeNetwork(benchmark::State& state) {
  set_up();
  for (auto _ : state) {
    int n = build_context(kNetworkSlot);
    benchmark::DoNotOptimize(n);
  }
  state.counters["nodes"] = g_assistant_contexts[kNetworkSlot].node_count;
  state.counters["bytes"] = static_cast<double>(strlen(g_assistant_slots[kNetworkSlot].context));
  tear_down();
}
BENCHMARK(BM_BoardContextOfAHundredNodeNetwork)->Unit(benchmark::kMicrosecond);

}  // namespace
