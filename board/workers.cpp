/*
 * Runs the program's background work on detached threads: a half-second ticker for the caret phase
 * and mode countdown, a second ticker that autosaves moved node positions, a frame loader and a
 * document opener. The frame loader saves the old frame, reloads the new one and sets the build
 * fields, after which build_nodes_step on the main thread builds a few node views per call up to
 * progress 100. g_node_views is shared between the board and these workers, and node records are
 * touched under StoreLock.
 */
#include "board/workers.h"

#include <algorithm>
#include <mutex>
#include <thread>

#include "board/board.h"
#include "core/redraw.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/clock.h"
#include "store/store.h"

WorkerState g_workers;
NodeViewHooks g_node_views;

namespace {

// A zoom of 0 or below is read as 1, so saved offsets are never scaled to zero.
float zoom_factor() {
  float zoom = g_node_views.zoom;
  return zoom > 0.0f ? zoom : 1.0f;
}

// The frame tables change under StoreLock; each node is looked up again
// under it when it is saved.
bool current_frame(int* section, int* frame) {
  std::lock_guard<std::recursive_mutex> hold(StoreLock);
  int s = g_store.current_section;
  // A section outside the root table or a selected frame without a record leaves nothing to
  // autosave.
  if (s < 0 || s >= kRootEntryCapacity) return false;
  int f = g_store.selected_frame[s];
  if (!frame_record_at(s, f)) return false;
  *section = s;
  *frame = f;
  return true;
}

// Drawing order follows the sequence numbers of the frame's node list.
void sort_draw_order(const uint8_t* frame_rec) {
  uint8_t* f = const_cast<uint8_t*>(frame_rec);
  // draw_count is clamped so a count raised past capacity cannot overrun the local copy.
  int n = std::clamp(g_node_views.draw_count.load(), 0, kFrameNodeCapacity);
  int order[kFrameNodeCapacity];
  for (int i = 0; i < n; i++) order[i] = g_node_views.draw_order[i];
  std::stable_sort(order, order + n, [f](int a, int b) {
    return stamp_sequence(frame_node_entry(f, a)) < stamp_sequence(frame_node_entry(f, b));
  });
  for (int i = 0; i < n; i++) g_node_views.draw_order[i] = order[i];
}

// Saves one moved view's position. The flag is cleared before the position
// is read: a drag meanwhile sets it again and is saved the next time.
bool save_moved_view(NodeViewMark& view, NodeAddress a, float zoom) {
  std::lock_guard<std::recursive_mutex> hold(StoreLock);
  uint8_t* rec = node_record_at(a);
  // The record is looked up before the flag is taken, so a node whose record is gone keeps its
  // moved flag.
  if (!rec || !view.moved.exchange(false)) return false;
  // Screen position becomes a board offset: x 300, origin 100, zoom 2 gives 400.
  set_rec_i32(rec, kNodeXOffset, static_cast<int32_t>((view.x - g_node_views.origin_x) * zoom));
  set_rec_i32(rec, kNodeYOffset, static_cast<int32_t>((view.y - g_node_views.origin_y) * zoom));
  save_node(kSaveModeWithBody, a);
  return true;
}

void save_frame_with_nodes(int section, int frame) {
  std::lock_guard<std::recursive_mutex> hold(StoreLock);
  uint8_t* f = frame_record_at(section, frame);
  if (!f) return;
  save_frame_record(section, frame);
  for (int k = 0; k < frame_node_count(f); k++)
    save_node(kSaveModeWithBody, NodeAddress{0, section, frame, k});
}

}  // namespace

void clear_node_views(NodeViewHooks* hooks) {
  for (NodeViewMark& view : hooks->views) view = NodeViewMark{};
  for (std::atomic<int>& slot : hooks->draw_order) slot = 0;
  hooks->draw_count = 0;
}

void workers_reset() {
  g_workers.blink = 0;
  g_workers.seconds_counter = 0;
  g_workers.autosave_interval = kAutosaveIntervalAtStart;
  g_workers.autosaved_nodes = 0;
  g_workers.per_node_step = 0.0f;
  g_workers.next_node = 0;
  g_workers.build_section = 0;
  g_workers.build_frame = 0;
  g_workers.focus_request = kFocusNoRequest;
  g_workers.document_ready = 0;
  g_workers.open_result = 0;
  g_workers.settings_result = 0;

  clear_node_views(&g_node_views);
  g_node_views.origin_x = 0.0f;
  g_node_views.origin_y = 0.0f;
  g_node_views.zoom = 1.0f;
  g_board_workers = BoardWorkerLink{&g_node_views, load_frame_async};
}

// [SECTION] Tickers

void half_second_tick() {
  g_app.idle_ticks = g_app.idle_ticks + 1;
  g_workers.blink = g_workers.blink ? 0 : 1;
  request_redraw(kRedrawBlink);  // the caret's edge, if one is on screen
  std::lock_guard<std::recursive_mutex> hold(TickLock);
  if (g_app.mode_countdown > 0) g_app.mode_countdown = g_app.mode_countdown - 1;
}

int second_tick() {
  g_workers.seconds_counter++;
  if (g_app.notice_countdown > 0) g_app.notice_countdown = g_app.notice_countdown - 1;
  // Nothing is saved until the counter reaches the interval: every 10th second at start, every
  // second once a document is open.
  if (g_workers.seconds_counter < g_workers.autosave_interval) return 0;
  int saved = autosave_moved_nodes();
  g_workers.seconds_counter = 0;
  return saved;
}

int autosave_moved_nodes() {
  int section, frame;
  // While load progress is below 100 the views are being rebuilt, so nothing is saved.
  if (g_app.load_progress < kProgressDone || !current_frame(&section, &frame)) return 0;
  int saved = 0;
  float zoom = zoom_factor();
  for (int i = 0; i < g_node_views.draw_count && i < kFrameNodeCapacity; i++) {
    int slot = g_node_views.draw_order[i];
    if (slot < 0 || slot >= kFrameNodeCapacity) continue;
    NodeViewMark& view = g_node_views.views[slot];
    // A slot not yet built or not moved is skipped, and so is every slot once the program is
    // quitting.
    if (!view.built || !view.moved || g_app.run_state == kRunQuit) continue;
    if (save_moved_view(view, NodeAddress{0, section, frame, slot}, zoom)) saved++;
  }
  g_workers.autosaved_nodes += saved;
  return saved;
}

void start_half_second_ticker() {
  std::thread([] {
    for (;;) {
      sleep_ms(kHalfSecondMs);
      half_second_tick();
    }
  }).detach();
}

void start_second_ticker() {
  std::thread([] {
    for (;;) {
      sleep_ms(kSecondMs);
      second_tick();
    }
  }).detach();
}

// [SECTION] Frame loading

void load_frame_now(int frame) {
  // The frame being left is saved before the new one replaces the loaded nodes.
  set_load_progress(kProgressFrameSaving);
  int section = g_store.current_section;
  if (section < 0 || section >= kRootEntryCapacity) section = 0;
  save_frame_with_nodes(section, g_store.selected_frame[section]);
  set_load_progress(kProgressFrameLoading);
  {
    std::lock_guard<std::recursive_mutex> hold(StoreLock);
    reload_frame_nodes(section, frame);
  }
  // Marks are cleared after the reload, and the build fields are set before progress reaches 50,
  // the point from which build_nodes_step starts building.
  clear_node_views(&g_node_views);
  g_workers.next_node = 0;
  g_workers.build_section = section;
  g_workers.build_frame = frame;
  const uint8_t* f = frame_record_at(section, frame);
  int count = f ? frame_node_count(f) : 0;
  if (count > 0) {
    // Spreads 49 points over the nodes: 7 nodes give 7 each, so progress climbs from 50 to 99
    // before the final step sets 100.
    g_workers.per_node_step = kBuildProgressSpan / static_cast<float>(count);
    set_load_progress(kProgressBuilding);
  } else {
    set_load_progress(kProgressDone);
    g_workers.focus_request = kFocusRequestDefault;
  }
  g_store.selected_frame[section] = frame;
}

void load_frame_async(int frame) {
  std::thread([frame] { load_frame_now(frame); }).detach();
}

void build_node_view(int section, int frame, int slot) { board_build_view(section, frame, slot); }

int build_nodes_step() {
  float progress = g_app.load_progress;
  if (progress < kProgressBuilding || progress >= kProgressDone) return 0;
  int section = g_workers.build_section, frame = g_workers.build_frame;
  const uint8_t* f = frame_record_at(section, frame);
  int count = f ? frame_node_count(f) : 0;
  int built = 0;
  // At most kNodesBuiltPerFrame views per call, so a large frame is built over several drawn
  // frames.
  while (built < kNodesBuiltPerFrame && g_workers.next_node < count &&
         g_app.load_progress < kProgressDone) {
    build_node_view(section, frame, g_workers.next_node);
    g_workers.next_node++;
    add_load_progress(g_workers.per_node_step);
    built++;
  }
  // A frame without a record counts 0 nodes and finishes on the first call.
  if (g_workers.next_node >= count) {
    if (f) sort_draw_order(f);
    set_load_progress(kProgressDone);
    int n = g_node_views.draw_count;
    // Focus goes to the last slot in drawing order, the topmost: slot 3 there asks for focus id
    // 103.
    g_workers.focus_request =
        n > 0 ? kFocusElementNode + g_node_views.draw_order[n - 1] : kFocusRequestDefault;
  }
  return built;
}

// [SECTION] Document opener

void open_document_now() {
  g_workers.document_ready = 0;
  set_load_progress(0);
  set_progress_item("");
  g_workers.settings_result = open_document_settings(g_store.document_path);
  // document_ready is still raised on refusal so the start page stops waiting.
  if (g_workers.settings_result < 0) {
    // Two programs writing one workspace would corrupt it: load nothing.
    g_workers.open_result = kOpenRefused;
    g_workers.document_ready = 1;
    return;
  }
  g_workers.autosave_interval = kAutosaveIntervalOpen;
  if (g_app.update_available == 1) g_app.notice_countdown = kNoticeSeconds;
  check_workspace();
  g_workers.open_result = load_workspace();
  // Raised only after open_result is stored, so a poller that sees 1 reads the final result.
  g_workers.document_ready = 1;
}

void open_document_async() { std::thread(open_document_now).detach(); }
