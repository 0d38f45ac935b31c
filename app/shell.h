// The program's spine: startup in its fixed order, window placement, the
// main loop and the frame loop with frame-rate selection, and shutdown with
// the hand-off to Update. Uses g_app (core/state.h); main thread only.
#pragma once

constexpr int kStartPageWidth = 1100, kStartPageHeight = 690;
constexpr int kIdleRate = 30;
constexpr int kMinimisedRate = 6;
constexpr int kIdleTicksBeforeIdleRate = 5;  // half-seconds
constexpr int kNewSizeRate = 75;
constexpr int kFirstPaintRate = 240;
constexpr int kHighRate = 60;
constexpr int kForegroundRate = 30;
constexpr int kFirstScreenTopBarBottom = 65;  // bands of the first screen
constexpr int kFirstScreenBandBottom = 130;
constexpr const char* kUpdateProgram = "Update";

struct WindowPlacement {
  int width, height;
  int x, y;            // relative to the work area's origin
  bool rewrite;        // the stored size changed: write the document settings
  bool keep_position;  // false: the window goes to the work area's origin
};

// Where the main window goes for a work area of W x H and a stored size of
// w x h.
WindowPlacement place_window(int work_w, int work_h, int stored_w, int stored_h);

// Chooses this frame's rate: sets g_app.frame_rate (and may end the timed
// rate mode).
void select_frame_rate(bool foreground, bool minimised);

// The foreground rate follows the high-rate option and the foreground.
void update_foreground_rate(bool foreground);

// Shutdown after the main loop: hides the window, destroys the main board,
// and for kRunQuitAndUpdate closes the document settings file, starts
// Update from the program directory and waits for it to end.
void shell_shutdown(int run_state);

// The whole program: startup, main loop, shutdown. Returns the exit code.
int run_program(int argc, char** argv);

// One pass of the frame loop's work between input and pacing, exposed so
// tests can step frames: returns 0 to go on, or the frame loop's result.
int frame_step();
