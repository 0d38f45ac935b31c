/*
 * Sets up the UI tests' world. SetUp resets app, settings and board state, forces the white theme
 * and a finished load, opens the window, creates the main board and registers a handler for every
 * panel. It then swaps the clock and the foreground check for fakes. Each mouse helper pushes one
 * message and runs mouse_step at once, while type only queues a key for a later keyboard_step.
 * TearDown closes dialogs before it destroys the board and canvas, then clears the input.
 */
#include "tests/ui/ui_fixture.h"

#include "board/board.h"
#include "ui/dialogs.h"

#include <cstring>

// fake_clock returns this through g_ui.now_ms, so a test moves time by assigning it.
double g_fake_now_ms = 0;

namespace {
double fake_clock() { return g_fake_now_ms; }
bool always_foreground() { return true; }
}  // namespace

void register_every_panel() {
  panel_table_clear();
  ui_register_panels();
  // Any panel id from kPanelAbout to kPanelIdMax left unbuilt by ui_register_panels gets an empty
  // PanelEntry.
  for (int id = kPanelAbout; id <= kPanelIdMax; ++id)
    if (!panel_built(id)) register_panel(id, PanelEntry{});
}

void UiTest::SetUp() {
  app_state_reset();
  settings_reset();
  board_reset();
  g_settings.doc[kDocThemeOffset] = kThemeWhite;
  g_app.window_width = kW;
  g_app.window_height = kH;
  g_app.load_progress = 100.0f;
  openwindow(kW, kH, kWindowFlagsProgram);
  input_clear();
  mainboard_create();
  // Routing is tested as the finished program has it: every panel has an
  // owner that takes the mouse.
  register_every_panel();
  g_fake_now_ms = 100000;
  g_ui.now_ms = fake_clock;
  g_ui.foreground = always_foreground;
}

void UiTest::TearDown() {
  dialogs_reset();  // a box left open must not reach the next test
  mainboard_destroy();
  dropimage(g_app.canvas);
  g_app.canvas = nullptr;
  release_all_keys();
  input_clear();
}

void UiTest::press(int x, int y, int button) {
  input_push_mouse(MouseMessage{x, y, kMouseDown, button, 0});
  mouse_step();
}

void UiTest::release(int x, int y, int button) {
  input_push_mouse(MouseMessage{x, y, kMouseUp, button, 0});
  mouse_step();
}

void UiTest::move(int x, int y) {
  input_push_mouse(MouseMessage{x, y, kMouseMove, 0, 0});
  mouse_step();
}

void UiTest::right_click(int x, int y) {
  move(x, y);
  input_push_mouse(MouseMessage{x, y, kMouseUp, kButtonRight, 0});
  mouse_step();
}

void UiTest::choose(CommandId id) {
  const ContextMenu& m = mb()->menu;
  int x = m.left + 50, y = m.item_y[id] + 5;
  move(x, y);
  press(x, y);
  release(x, y);
  hover_step();
}

// Only the low byte of c is queued, so a double-byte character takes two calls.
void UiTest::type(int c) { input_push_key(KeyMessage{c & 0xFF, kKeyChar, 0}); }

int UiTest::queued_keys() {
  // g_input is guarded by its own mutex, so both the count read and the reset of key_state happen
  // while holding it.
  std::lock_guard<std::mutex> hold(g_input.lock);
  return g_input.key_count;
}

void UiTest::release_all_keys() {
  std::lock_guard<std::mutex> hold(g_input.lock);
  memset(g_input.key_state, 0, sizeof g_input.key_state);
}
