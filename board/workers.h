// Background workers: the half-second ticker, the second ticker with its
// autosave of moved nodes, the frame loader with the main thread's
// node-building step, and the document opener.
//
// Defines: g_workers (WorkerState) and g_node_views (NodeViewHooks).
// Locks: TickLock for g_app.mode_countdown, ProgressLock for every write of
// g_app.load_progress, StoreLock around node-record writes. Every field a
// worker shares with the main thread is atomic.
//
// Threads are detached and never joined. Each thread body only loops
// around a one-step function (half_second_tick, second_tick,
// load_frame_now, open_document_now) that tests call directly.
#pragma once
#include <atomic>
#include <cstdint>

#include "store/records.h"

constexpr int kHalfSecondMs = 500;
constexpr int kSecondMs = 1000;
constexpr int kAutosaveIntervalAtStart = 10;  // seconds, until a document is open
constexpr int kAutosaveIntervalOpen = 1;
constexpr int kNoticeSeconds = 20;  // update notice after opening
constexpr int kNodesBuiltPerFrame = 5;
constexpr float kBuildProgressSpan = 49.0f;  // 50 .. 99 while nodes are built
constexpr float kProgressFrameSaving = 5.0f;
constexpr float kProgressFrameLoading = 25.0f;
constexpr float kProgressBuilding = 50.0f;
constexpr float kProgressDone = 100.0f;
constexpr int kFocusElementNode = 100;  // focus id of node n is 100 + n
constexpr int kFocusNoRequest = -1;
constexpr int kFocusRequestDefault = -2;  // give focus back to the default element
constexpr int kSaveModeWithBody = 2;
// open_result when the document settings could not be opened (another copy
// of the program holds the document, or the path is unusable).
constexpr int kOpenRefused = -6;

struct WorkerState {
  // Half-second ticker.
  std::atomic<int> blink;  // caret phase 0/1, toggled every half second

  // Second ticker.
  int seconds_counter;                 // second ticker only
  std::atomic<int> autosave_interval;  // seconds; set by the document opener
  std::atomic<int> autosaved_nodes;    // total node saves made by the ticker

  // Frame loader and node-building step: the loader sets these up before it
  // raises the load progress to 50, then the main thread builds.
  std::atomic<float> per_node_step;  // 49 / node count of the frame being built
  std::atomic<int> next_node;        // next slot to build
  std::atomic<int> build_section;    // frame being built
  std::atomic<int> build_frame;
  // Focus wanted after a frame load; kFocusNoRequest once the UI took it.
  std::atomic<int> focus_request;

  // Document opener; the start page polls document_ready.
  std::atomic<int> document_ready;   // 1 once the opener finished
  std::atomic<int> open_result;      // result of load_workspace (1, 0 or negative)
  std::atomic<int> settings_result;  // result of open_document_settings
};

// What the workers need to know of the node views of the open frame. The
// board (its node views and drawing order) fills these on the main thread;
// the second ticker reads them while it saves moved nodes, so every field is
// atomic. Until the board exists, build_node_view() only records that a
// slot was built.
struct NodeViewMark {
  std::atomic<bool> built{false};  // set by build_node_view
  // Set by the board on a drag; the ticker clears it before it reads the
  // position, so a drag during the save is saved the next second.
  std::atomic<bool> moved{false};
  std::atomic<float> x{0.0f}, y{0.0f};  // view position on screen, written by the board

  NodeViewMark() = default;
  // The board shifts and keeps marks on the main thread, a field at a time.
  NodeViewMark(const NodeViewMark& from) { *this = from; }
  NodeViewMark& operator=(const NodeViewMark& from) {
    built = from.built.load();
    moved = from.moved.load();
    x = from.x.load();
    y = from.y.load();
    return *this;
  }
};

struct NodeViewHooks {
  NodeViewMark views[kFrameNodeCapacity];           // by slot
  std::atomic<int> draw_order[kFrameNodeCapacity];  // slots, bottom first
  std::atomic<int> draw_count;
  std::atomic<float> origin_x, origin_y;  // board origin (board view)
  std::atomic<float> zoom;                // board units per screen pixel; 0 means 1
};

extern WorkerState g_workers;
extern NodeViewHooks g_node_views;

// Sets the start values (autosave interval 10, no focus request ...) and
// hands the board its link to the view marks and the frame loader. Called
// by the start-up before any worker starts.
void workers_reset();
// Every mark back to "not built, not moved" and an empty drawing order.
void clear_node_views(NodeViewHooks* hooks);

// Thread starters (detached).
void start_half_second_ticker();
void start_second_ticker();
void load_frame_async(int frame);
void open_document_async();

// One-step functions.
void half_second_tick();
// One second passed. Returns the number of node records saved.
int second_tick();
// Saves every moved node of the current frame. Returns the number saved.
int autosave_moved_nodes();
// The frame loader's body for a frame of the current section.
void load_frame_now(int frame);
// Builds at most five node views; called once per drawn frame. Returns the
// number of views built in this call.
int build_nodes_step();
// The document opener's body; the path was given to set_workspace.
void open_document_now();

// Hook for the board: makes the view of one node of the frame being built.
void build_node_view(int section, int frame, int slot);
