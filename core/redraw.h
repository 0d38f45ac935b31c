// When the main loop draws: the one "something visible changed" flag every
// writer of visible state raises through request_redraw(), a list of timed
// wakes for what changes with the clock (the caret's blink edge, a dialog
// caret, the lock screen's minute), and the debug switch that draws every
// frame anyway (BREVIX_DRAW_EVERY_FRAME=1 in the environment).
//
// Defines: g_redraw (RedrawState). request_redraw() may be called from any
// thread (workers publishing a result); the wakes and the counters are the
// main thread's.
#pragma once
#include <atomic>
#include <cstdint>

// Why a frame was asked for. A blink edge alone draws only while a caret
// can be on screen; every other reason draws.
enum RedrawReason : unsigned {
  kRedrawAny = 1u << 0,
  kRedrawBlink = 1u << 1,
};

// Things that change with the clock, each with at most one pending wake.
enum WakeId {
  kWakeDialogCaret,  // a box's caret blinks on the clock's half seconds
  kWakeLockClock,    // the lock screen's clock turns to the next minute
  kWakeFrameRate,    // the next frame of a running change, at the frame rate
  kWakeCount,
};

constexpr const char* kDrawEveryFrameVariable = "BREVIX_DRAW_EVERY_FRAME";
// With this set, each drawn frame's times go to the standard error.
constexpr const char* kFrameTimesVariable = "BREVIX_FRAME_TIMES";
// The longest the loop sleeps without a reason: window events the wait
// might miss are looked at this often.
constexpr double kLongestSleepMs = 1000.0;

struct RedrawState {
  std::atomic<unsigned> reasons;  // RedrawReason bits not yet taken; any thread
  double wake_at[kWakeCount];     // clock_ms() deadlines, 0 for none; main thread
  bool every_frame;               // debug switch: draw every frame as before
  bool frame_times;               // print each drawn frame's times
  // Counters for tests and probes, main thread.
  uint64_t frames_drawn;
  uint64_t frames_skipped;  // loop turns that drew nothing
  // Wakes the main loop's wait from another thread; installed by the loop
  // (the window's event queue), null in tests.
  std::atomic<void (*)()> wake_loop;
  // A caret can show (set by the loop each turn): only then does a blink
  // edge wake the loop. Minimised or with no caret the edge just waits.
  std::atomic<bool> blink_shows;
};

extern RedrawState g_redraw;

// Clears the record; the debug switch is read from the environment.
void redraw_reset();
// Something visible changed (or a blink edge passed): the next loop turn
// draws a frame. Wakes the loop when it sleeps (a blink edge only while a
// caret can show). Any thread.
void request_redraw(unsigned reason = kRedrawAny);
// Takes and clears the pending reasons. Main thread.
unsigned redraw_take_reasons();
// Asks for a wake at `deadline_ms` (clock_ms()); an earlier pending wake of
// the same id is replaced. Main thread.
void redraw_wake_at(WakeId id, double deadline_ms);
void redraw_cancel_wake(WakeId id);
// True when some wake is due at `now_ms`; due wakes are cleared.
bool redraw_take_due_wakes(double now_ms);
// The earliest pending wake, or 0 for none.
double redraw_next_wake();
// The first clock edge after `now_ms` of a clock that turns every
// `period_ms` (a caret blinking on clock_ms()).
double next_period_edge(double now_ms, double period_ms);
