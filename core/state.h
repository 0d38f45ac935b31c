// Process-wide application state (the shell's own record) and the helpers
// every subsystem uses: paths, run state, frame-rate requests, the shared
// generator and the four process-wide locks.
//
// Defines: g_app (AppState), ProgressLock, StoreLock, TickLock, ChatDataLock.
// Written by the main thread unless a field says otherwise. A field that
// another thread uses while the main thread may too is std::atomic; what a
// worker hands over before the main thread looks (the document opener's
// frame rates) needs no more than the atomic flag it raises afterwards.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

struct IMAGE;
struct MainBoardObject;

constexpr int kPathCapacity = 260;
constexpr int kTempFolderCapacity = 192;
// Fixed name of our folder under the system temp path.
constexpr const char* kTempFolderName = "{0319-0407-0119-0418-dc85ec87209e}";

// RunState values.
constexpr int kRunRunning = 1;
constexpr int kRunRelayout = 3;
constexpr int kRunNewSize = 4;
constexpr int kRunQuit = -1;
constexpr int kRunQuitAndUpdate = -99;

// ActiveOverlay values owned by the shell.
constexpr int kOverlayNone = -1;
constexpr int kOverlayWindowDrag = -2;
constexpr int kOverlaySizeReadout = -7;

// Capacity limits: at start, and after the main board is built.
constexpr int kStartLinksPerNode = 20, kStartFramesPerSection = 30;
constexpr int kStartNodesPerFrame = 30, kStartParagraphsPerDraft = 30;
constexpr int kLinksPerNode = 70, kFramesPerSection = 80;
constexpr int kNodesPerFrame = 80, kParagraphsPerDraft = 120;

constexpr int kRateModeCount = 11;
constexpr int kRateModeTimedIndex = 8;  // ends by itself after five ticks
constexpr int kRateModeTimedTicks = 5;

struct CapacityLimits {
  int links_per_node;
  int frames_per_section;
  int nodes_per_frame;
  int paragraphs_per_draft;
};

struct AppState {
  // Paths (startup step 3-4); never change afterwards.
  char base_dir[kPathCapacity];       // no trailing '/'
  char workspace_dir[kPathCapacity];  // base_dir + "/workspace"
  char recent_path[kPathCapacity];    // base_dir + "/table.cfg"
  char options_path[kPathCapacity];   // base_dir + "/config.cfg"
  char* temp_folder;                  // ends with '/'; temp_folder_inline or heap
  char temp_folder_inline[kTempFolderCapacity];

  // Loop control. The second ticker reads run_state to skip saves on quit.
  std::atomic<int> run_state;  // kRun* values
  int window_width, window_height;
  int window_x, window_y;
  int keep_position;  // non-zero: place at (window_x, window_y); initial -1
  IMAGE* canvas;
  MainBoardObject* main_board;

  // Frame rate (written by the main thread; mode_countdown and idle_ticks
  // also by the half-second ticker; the first two also by the document
  // opener, before the main loop starts).
  int foreground_rate;
  int frame_rate;
  int rate_mode;  // -1 or 0..10
  int mode_rate;
  std::atomic<int> mode_countdown;  // written under TickLock
  std::atomic<int> idle_ticks;
  bool no_key, no_mouse;
  std::atomic<int> notice_countdown;  // seconds; decremented by the second ticker
  bool high_rate_option;              // option 2 mirrored for the loop

  // Document loading: written under ProgressLock by the loader threads, read
  // by the main thread and the second ticker.
  std::atomic<float> load_progress;

  int active_overlay;
  bool resize_mode, relayout_pending;
  uint32_t start_tick;
  // State of the shared generator; stamps are made on the loader threads too.
  std::atomic<int32_t> shared_random;

  CapacityLimits limits;
  // Flag of the update check (set by its thread, never cleared), read when
  // a document opens.
  std::atomic<int> update_available;
};

extern AppState g_app;

// Critical sections: recursive like the system's, initialised statically.
extern std::recursive_mutex ProgressLock;
extern std::recursive_mutex StoreLock;
extern std::recursive_mutex TickLock;
extern std::recursive_mutex ChatDataLock;

// Sets every field to its start value (capacity limits 20/30/30/30,
// keep_position -1, rate_mode -1, notice_countdown -1, ...).
void app_state_reset();

// Builds the four paths from a base directory and the temp folder from the
// system temp path; creates the temp and workspace folders. Returns 0.
int app_build_paths(const char* base_dir);

// out = dir + "/" + name; -1 (and an empty out) when it does not fit.
int join_path(char* out, size_t capacity, const char* dir, const char* name);

// Creates a directory; an existing one is not an error. 0 or -1.
int make_directory(const char* path);

void request_relayout(int width, int height);
void request_window_size(int width, int height);
void request_quit();
void request_update_and_quit();
void request_rate_mode(int mode);
void end_rate_mode();

// Mode rates per RateMode, column by the high-frame-rate option.
int rate_mode_rate(int mode, bool high_rate_option);

// Advances the shared generator and returns the new value.
int32_t next_random();
void seed_shared_random(uint32_t tick);
