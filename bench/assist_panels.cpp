// One frame of the main window at 1800 x 950 with every writing panel open
// (left panel on its creation page, assistant list, ask and reply panels)
// while a reply of about 60 KiB streams in: each frame the answer has grown
// by one delivery, the assistant's frame step copies it into the reply area
// (which lays it out again), and the whole window is drawn.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "assist/panels.h"
#include "board/board.h"
#include "core/settings.h"
#include "core/state.h"
#include "gfx/gfx.h"
#include "store/store.h"
#include "ui/leftpanel.h"
#include "ui/ui.h"

namespace {

constexpr int kWidth = 1800, kHeight = 950;
constexpr int kReplyBytes = 60 * 1024;
constexpr int kDeliveryBytes = 96;  // a few events' worth of text per frame
constexpr int kBoardNotes = 12;

std::string g_answer;  // GBK, kReplyBytes long, cut at a character boundary

void make_answer() {
  g_answer.clear();
  for (int n = 1; static_cast<int>(g_answer.size()) < kReplyBytes; n++) {
    char line[256];
    snprintf(line, sizeof line,
             "第%d段：案情的起点是一封没有署名的信，信里提到的仓库在城东码头旁边，"
             "两位证人的说法在时间上互相矛盾。\n\n",
             n);
    g_answer += line;
  }
  int cut = kReplyBytes;
  // Every character here is two bytes or a line feed: step back to a start.
  int at = 0;
  while (at < cut) at += static_cast<unsigned char>(g_answer[at]) >= 0x81 ? 2 : 1;
  g_answer.resize(at > cut ? at - 2 : at);
}

bool set_up(std::string* dir) {
  char pattern[] = "/tmp/brevix-bench-XXXXXX";
  if (!mkdtemp(pattern)) return false;
  *dir = pattern;
  app_state_reset();
  settings_reset();
  g_settings.doc[kDocThemeOffset] = kThemeWhite;
  g_settings.doc[kDocLeftPanelOffset] = 1;
  g_app.window_width = kWidth;
  g_app.window_height = kHeight;
  g_app.load_progress = 100.0f;
  openwindow(kWidth, kHeight, kWindowFlagsProgram);
  if (set_workspace((*dir + "/case.qdx").c_str()) != 0) return false;
  load_workspace();
  ui_register_panels();
  assist_reset();
  assist_register_panels();
  mainboard_create();
  board_open_frame(0, 0);
  for (int i = 0; i < kBoardNotes; i++)
    node_create("线索", 420 + 90 * (i % 6), 260 + 160 * (i / 6));
  leftpanel_ensure_built();
  open_writing_panels();
  assist_frame_step();  // the assistant panels come up with the document
  if (g_assist.current < 0 || !g_assist.reply_area) return false;
  for (int id : {kPanelLeft, kPanelAssistants, kPanelAsk, kPanelReply})
    if (!panel_in_stack(id)) return false;
  make_answer();
  return true;
}

void tear_down(const std::string& dir) {
  g_chat_job.origin.store(kOriginNone);
  g_chat_job.status.store(kChatIdle);
  g_chat_job.slot.store(-1);
  assist_reset();
  board_save_current_frame();
  mainboard_destroy();
  std::string rm = "rm -rf '" + dir + "'";
  if (system(rm.c_str()) != 0) fprintf(stderr, "could not remove %s\n", dir.c_str());
}

// The chat thread's share of a delivery: the answer so far into the slot.
void deliver(int slot, int bytes) {
  std::lock_guard<std::recursive_mutex> hold(ChatDataLock);
  memcpy(g_assistant_slots[slot].reply, g_answer.data(), static_cast<size_t>(bytes));
  g_assistant_slots[slot].reply[bytes] = 0;
}

void BM_StreamingFrameAllWritingPanels(benchmark::State& state) {
  std::string dir;
  if (!set_up(&dir)) {
    state.SkipWithError("the window could not be set up");
    return;
  }
  int slot = g_assist.current;
  g_assistant_slots[slot].status.store(kSlotAsking);
  g_chat_job.slot.store(slot);
  g_chat_job.origin.store(kOriginAssistant);
  g_chat_job.status.store(kChatReceiving);
  // Where characters start: a delivery ends at one of them.
  const int size = static_cast<int>(g_answer.size());
  std::vector<int> ends;
  for (int at = 0; at < size; at += static_cast<unsigned char>(g_answer[at]) >= 0x81 ? 2 : 1)
    ends.push_back(at);
  ends.push_back(size);
  // The stream is measured over its last stretch, where the reply is
  // largest: it grows from 56 KiB to 60 KiB and starts that stretch again.
  size_t first = 0;
  while (ends[first] < size - 4 * 1024) first++;
  size_t next = first;
  for (auto _ : state) {
    int target = ends[next] + kDeliveryBytes;
    while (next < ends.size() - 1 && ends[next] < target) next++;
    int length = ends[next];
    if (next == ends.size() - 1) next = first;
    deliver(slot, length);
    assist_frame_step();
    clearimage(g_app.canvas);
    benchmark::DoNotOptimize(draw_frame());
  }
  state.counters["reply_bytes"] = static_cast<double>(g_assist.reply_area->length);
  tear_down(dir);
}
BENCHMARK(BM_StreamingFrameAllWritingPanels)->Unit(benchmark::kMillisecond);

}  // namespace
