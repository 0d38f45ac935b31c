// Searching every frame of a full main section: 80 frames of 80 nodes, in
// memory as the loader leaves them. Bodies are 64 KiB of Chinese text in
// every node (the worst case) or in one node of eight; the text searched
// for stands only at the end of the very last body, so every byte is read.
// "Key to list" is the Enter key in the search window followed by drawing
// the window with its result list.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "board/board.h"
#include "board/search.h"
#include "core/settings.h"
#include "core/state.h"
#include "gfx/gfx.h"
#include "store/store.h"
#include "ui/panels.h"
#include "ui/search_window.h"

namespace {

constexpr int kFrames = 80, kNodes = 80;
constexpr const char* kNeedle = "目标证物";
constexpr const char* kCommonStart = "证物";  // only in the needle at the end
constexpr const char* kFiller = "证人证言张三称当晚十点看见嫌疑人离开现场。ABC 123\n";
constexpr int kWidth = 1800, kHeight = 950;

void fill_body(char* body) {
  size_t n = strlen(kFiller), at = 0;
  while (at + n < static_cast<size_t>(kNodeBodySize) - 32) {
    memcpy(body + at, kFiller, n);
    at += n;
  }
  body[at] = 0;
}

// The section, frame and node records as the loader leaves them, with
// bodies in one node of `body_every`.
void build_section(int body_every) {
  store_reset();
  board_reset();
  SectionTableEntry& sec = g_store.sections[0];
  put_u32(sec.image + kSectionCountOffset, kFrames);
  for (int f = 0; f < kFrames; ++f) {
    uint8_t* entry = sec.image + kSectionEntriesOffset + f * kStampSize;
    put_u16(entry + kStampKindOffset, kKindFrame);
    uint8_t* frame = static_cast<uint8_t*>(calloc(1, kFrameRecordSize));
    put_u32(frame + kFrameNodeCountOffset, kNodes);
    sec.frames[f] = frame;
    for (int s = 0; s < kNodes; ++s) {
      uint8_t* rec = static_cast<uint8_t*>(calloc(1, kNodeBufferSize));
      snprintf(reinterpret_cast<char*>(rec + kNodeTitleOffset), kNodeTitleSize, "线索 %d-%d", f, s);
      if ((f * kNodes + s) % body_every == 0) fill_body(reinterpret_cast<char*>(node_body(rec)));
      g_store.nodes[0][f][s] = rec;
    }
  }
  // The needle at the end of the last node's body.
  char* last = reinterpret_cast<char*>(node_body(g_store.nodes[0][kFrames - 1][kNodes - 1]));
  size_t len = strlen(last);
  memcpy(last + len, kNeedle, strlen(kNeedle) + 1);
}

void drop_section() {
  for (int f = 0; f < kFrames; ++f) {
    free(g_store.sections[0].frames[f]);
    g_store.sections[0].frames[f] = nullptr;
    for (int s = 0; s < kNodes; ++s) {
      free(g_store.nodes[0][f][s]);
      g_store.nodes[0][f][s] = nullptr;
    }
  }
}

// The needle, or a text whose first character (证) stands twice in every
// filler line: each of them is a place the scan must compare and check.
const char* needle_for(int which) { return which == 0 ? kNeedle : kCommonStart; }

void BM_SearchAllFrames(benchmark::State& state) {
  app_state_reset();
  build_section(static_cast<int>(state.range(0)));
  search_reset();
  search_set_text(needle_for(static_cast<int>(state.range(1))));
  g_search.scope = kScopeAll;
  search_run();  // the first reading of the fresh records maps their pages
  for (auto _ : state) {
    int found = search_run();
    if (found != 1) state.SkipWithError("the needle was not found once");
    benchmark::DoNotOptimize(found);
  }
  drop_section();
}
BENCHMARK(BM_SearchAllFrames)
    ->Args({1, 0})
    ->Args({8, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

void BM_KeyToShownList(benchmark::State& state) {
  app_state_reset();
  settings_reset();
  g_app.window_width = kWidth;
  g_app.window_height = kHeight;
  IMAGE* canvas = makeimage(kWidth, kHeight);
  build_section(static_cast<int>(state.range(0)));
  panel_table_clear();
  search_register_panel();
  search_set_text(kNeedle);
  g_search.scope = kScopeAll;
  const PanelEntry& window = panel_entry(kPanelSearch);
  search_run();  // the first reading of the fresh records maps their pages
  for (auto _ : state) {
    search_window_key('\r');
    drawto(canvas);
    window.draw();
    if (g_search.count != 1) state.SkipWithError("the needle was not found once");
  }
  drawto(nullptr);
  dropimage(canvas);
  drop_section();
}
BENCHMARK(BM_KeyToShownList)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
