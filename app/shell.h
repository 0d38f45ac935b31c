// The program's spine: startup in its fixed order, window placement, the
// main loop and the frame loop with frame-rate selection, and shutdown with
// the hand-off to Update. Uses g_app (core/state.h); main thread only.
#pragma once

struct VersionEndpoints;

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
// The same with the version service given instead of the build's setting
// (null: the build's); the end-to-end tests point it at a service of theirs.
int run_program_with(const VersionEndpoints* version_service);

// One pass of the frame loop's work between input and pacing, exposed so
// tests can step frames: returns 0 to go on, or the frame loop's result.
int frame_step();

// The frame loop's turns, exposed so tests can run it on a simulated
// clock. loop_reset() starts a loop (its first turn draws). loop_turn(now)
// draws and presents a frame when one is wanted and the frame rate allows
// it (counted in g_redraw.frames_drawn); returns -1 to go on, or the frame
// loop's result. frame_wanted() tells whether something waits to be drawn;
// loop_sleep_ms(now) how long the loop may sleep before its next turn.
void loop_reset();
int loop_turn(double now);
bool frame_wanted();
double loop_sleep_ms(double now);
// Workers and tickers wake the loop when they change what is shown: the
// wait ends at request_redraw(), and a finished title fetch asks for one.
void connect_redraw_wakes();
