// [SECTION] DISPATCH
// Once per frame: the keyboard step (one key message), the mouse step
// (every queued mouse message) and then the hover step at the place the
// mouse went to, turning input into actions of whatever has the focus or
// lies under the mouse.
//
//   hit_test ............ which region a point belongs to
//   hover_step .......... highlights, releases for open overlays
//   keyboard_step ....... Ctrl sampling, shortcuts, one key message or a
//                         run of printable text
//   key_command ......... a key code to the focus, in a fixed order
//   mouse_step .......... presses, releases, double clicks, gestures, wheel
//   resize_step ......... keyboard resize with growing steps
#include <cmath>
#include <cstdio>

#include "board/board.h"
#include "core/settings.h"
#include "core/state.h"
#include "gfx/gfx.h"
#include "platform/window.h"
#include "text/text.h"
#include "ui/dialogs.h"
#include "ui/ui.h"

namespace {

constexpr int kPressConsumed = -9999;  // the press was used up (menu closed, box)
constexpr int kWindowDragMinX = 1;     // drag area: x from 1 to the lock button

int window_w() { return g_app.window_width; }
int window_h() { return g_app.window_height; }
bool loaded() { return g_app.load_progress >= 100.0f; }
bool is_node(int id) { return id >= kHitNodeBase; }
int view_of(int region) { return is_node(region) ? region - kHitNodeBase : kNoView; }
// Key codes 1-255 are characters, which an open menu or box takes first.
bool is_character(int code) { return code >= 1 && code <= 255; }
bool any_box_open() { return box_is_open() || rename_box_is_open(); }

void move_window_to_position() {
  WindowRect wa = work_area();
  if (g_app.keep_position)
    placewindow(wa.x + g_app.window_x, wa.y + g_app.window_y, true);
  else
    placewindow(wa.x, wa.y, true);
}

// [SECTION] KEYS

int key_code_for_down(int vk) {
  switch (vk) {
    case VK_PRIOR:
      return kKeyPageUp;
    case VK_NEXT:
      return kKeyPageDown;
    case VK_END:
      return kKeyEnd;
    case VK_HOME:
      return kKeyHome;
    case VK_LEFT:
      return kKeyArrowLeft;
    case VK_UP:
      return kKeyArrowUp;
    case VK_RIGHT:
      return kKeyArrowRight;
    case VK_DOWN:
      return kKeyArrowDown;
    case VK_DELETE:
      return kKeyDelete;
    case VK_F1:
      return kKeyF1;
    case VK_F1 + 1:
      return kKeyF2;
    default:
      return 0;
  }
}

bool held(int vk) { return keydown(vk) > 0; }

bool arrow_held() { return held(VK_LEFT) || held(VK_RIGHT) || held(VK_UP) || held(VK_DOWN); }

// The keyboard step begins here: Ctrl and Ctrl+Alt, the link command under
// the mouse, resize mode.
void sample_modifiers(MainBoardObject* mb) {
  g_ui.ctrl_held = held(VK_CONTROL);
  bool alt = held(VK_MENU);
  if (g_ui.ctrl_held && alt) {
    g_ui.ctrl_alt_held = true;
    int region = hit_test(mb->mouse_x, mb->mouse_y);
    int cmd = open_context_menu(region, mb->mouse_x, mb->mouse_y, kMenuAskLink);
    if (cmd == kCmdLink) run_command_in(cmd, region, mb->mouse_x, mb->mouse_y);
    if (arrow_held()) g_app.resize_mode = true;
  } else {
    g_ui.ctrl_alt_held = false;
    // Letting go of Ctrl or Alt ends a keyboard resize; the loop then
    // performs the pending relayout.
    g_app.resize_mode = false;
  }
}

// Ctrl+1, 2 and 3 are held keys, not characters: each becomes its code.
void ctrl_shortcuts() {
  constexpr int kCodes[] = {kKeyCtrl1, kKeyCtrl2, kKeyCtrl3};
  for (int digit = 1; digit <= 3; ++digit)
    if (held(VK_0 + digit)) key_command(kCodes[digit - 1]);
}

// Esc's share of the global codes: true when it stops there.
bool escape_globals() {
  panels_escape();
  if (g_app.rate_mode == kRateFast || g_app.rate_mode == kRateMenu) end_rate_mode();
  if (board_link_active()) {
    board_cancel_link();
    return true;
  }
  return false;
}

void reset_button_states(MainBoardObject* mb) {
  for (Button& b : mb->top_bar.buttons) b.state = kButtonNormal;
  for (Button& b : mb->strip.buttons) b.state = kButtonNormal;
  mb->top_bar.pressed = -1;
  mb->strip.pressed = -1;
}

// Panels without a text of their own: Esc closes them.
constexpr int kClosedByEsc[] = {kPanelAbout, kPanelUpdate, kPanelAssistants, kPanelDraftList};

bool closed_by_esc(int id) {
  for (int c : kClosedByEsc)
    if (c == id) return true;
  return false;
}

// The topmost panel's keys: its text takes them, or Esc closes it. The rule
// panel takes none.
void topmost_panel_key(int code) {
  int id = topmost_panel();
  const PanelEntry& e = panel_entry(id);
  if (e.key)
    e.key(code);
  else if (code == kKeyEsc && closed_by_esc(id))
    close_panel(id);
}

// [SECTION] MOUSE

void begin_gesture(MainBoardObject* mb, int x, int y) {
  int p = g_ui.pressed;
  int lock_x = mb->top_bar.buttons[kTopLock].x;
  if (box_is_open() && box_contains(mb->press_x, mb->press_y)) {
    g_ui.gesture = kGestureBoxDrag;
  } else if (p == kHitTopBar && mb->press_x >= kWindowDragMinX && mb->press_x < lock_x) {
    g_ui.gesture = kGestureWindowDrag;
    g_ui.drag_moves = 0;
    g_app.active_overlay = kOverlayWindowDrag;
    request_rate_mode(kRateWindowDrag);
  } else if (p == kHitGrip) {
    g_ui.gesture = kGestureGripDrag;
    g_app.active_overlay = kOverlaySizeReadout;
    request_rate_mode(kRateGripDrag);
    mb->size_offset_x = window_w() - x;
    mb->size_offset_y = window_h() - y;
  } else if (p == kHitBoard) {
    g_ui.gesture = kGestureBoardPan;
    request_rate_mode(kRatePan);
  } else if (p == kHitStrip) {
    g_ui.gesture = kGestureStripDrag;
  } else if (is_node(p)) {
    g_ui.gesture = kGestureNodeDrag;
    g_ui.gesture_target = p - kHitNodeBase;
    request_rate_mode(kRateNodeDrag);
  } else if (is_panel_id(p)) {
    g_ui.gesture = kGesturePanelDrag;
    g_ui.gesture_target = p;
  }
}

int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

void grip_resize(MainBoardObject* mb, int x, int y) {
  int w = clamp(x + mb->size_offset_x, kResizeMinWidth, kGripMaxWidth);
  int h = clamp(y + mb->size_offset_y, kResizeMinHeight, kGripMaxHeight);
  request_window_size(w, h);
}

void continue_gesture(MainBoardObject* mb, int x, int y, int dx, int dy, bool first) {
  switch (g_ui.gesture) {
    case kGestureWindowDrag:
      if (++g_ui.drag_moves % kWindowDragEvery == 0) {
        g_app.window_x += x - mb->press_x;
        g_app.window_y += y - mb->press_y;
        g_app.keep_position = -1;
        move_window_to_position();
      }
      break;
    case kGestureGripDrag:
      if (!first) grip_resize(mb, x, y);
      break;
    case kGestureBoardPan:
      board_pan(dx, dy, false);
      break;
    case kGestureNodeDrag:
      board_node_drag(g_ui.gesture_target, x, y, dx, dy, false);
      break;
    case kGesturePanelDrag:
      if (const PanelEntry& e = panel_entry(g_ui.gesture_target); e.drag) e.drag(dx, dy, false);
      break;
    case kGestureBoxDrag:
      box_drag(dx, dy);
      break;
    default:
      break;
  }
}

void end_gesture(MainBoardObject* mb) {
  switch (g_ui.gesture) {
    case kGestureWindowDrag:
      g_app.active_overlay = kOverlayNone;
      break;
    case kGestureGripDrag:
      g_app.active_overlay = kOverlayNone;
      put_u16(g_settings.doc + kDocWidthOffset, static_cast<uint16_t>(window_w()));
      put_u16(g_settings.doc + kDocHeightOffset, static_cast<uint16_t>(window_h()));
      write_document_settings();
      request_relayout(window_w(), window_h());
      panels_relayout(window_w(), window_h());
      break;
    case kGestureBoardPan:
      board_pan(0, 0, true);
      break;
    case kGestureNodeDrag:
      board_node_drag(g_ui.gesture_target, mb->mouse_x, mb->mouse_y, 0, 0, true);
      break;
    case kGesturePanelDrag:
      if (const PanelEntry& e = panel_entry(g_ui.gesture_target); e.drag) e.drag(0, 0, true);
      break;
    default:
      break;
  }
  g_ui.gesture = kGestureNone;
  g_ui.gesture_target = -1;
}

// Click history and the double-click clock; true for a double click.
bool record_press(int region) {
  int before = g_ui.click_history[g_ui.click_counter];
  ++g_ui.click_counter;  // 8-bit ring index
  g_ui.click_history[g_ui.click_counter] = region;
  g_ui.click_clock[g_ui.click_clock_next] = g_ui.now_ms();
  g_ui.click_clock_next ^= 1;
  double interval = std::fabs(g_ui.click_clock[0] - g_ui.click_clock[1]) / 1000.0;
  snprintf(g_ui.double_click_record, sizeof g_ui.double_click_record, "双击间隔: %f, %d", interval,
           g_ui.click_counter);
  // A third quick press starts a new pair instead of a second double click.
  bool dbl = interval < kDoubleClickSeconds && !g_ui.double_click_spent && before == region &&
             !menu_open() && !any_box_open();
  g_ui.double_click_spent = dbl;
  return dbl;
}

// Regions that answer a double click. Anywhere else (a button clicked
// twice quickly, say) the second press stays an ordinary press.
bool takes_double_click(int region, int x, int y) {
  if (region == kHitTopBar) return topbar_button_at(x, y) < 0;
  return is_node(region) || panel_entry(region).double_click != nullptr;
}

void double_click(int region, int x, int y) {
  if (region == kHitTopBar)
    toggle_maximise();
  else if (is_node(region))
    board_node_double_click(view_of(region), x, y);
  else if (const PanelEntry& e = panel_entry(region); e.double_click)
    e.double_click(x, y);
}

void single_press(int region, int x, int y) {
  g_ui.pressed = region;
  if (is_node(region)) {
    board_select_node(view_of(region), x, y);
    set_focus(region);
  } else if (is_panel_id(region)) {
    raise_panel(region);
    set_focus(region);
    if (const PanelEntry& e = panel_entry(region); e.press) e.press(x, y);
  } else if (region == kHitTopBar) {
    topbar_mouse(true, x, y);
  } else if (region == kHitStrip) {
    strip_mouse(true, x, y);
  } else if (region == kHitBoard) {
    board_press(x, y);
  }
}

void left_down(MainBoardObject* mb, int region, int x, int y) {
  g_ui.left_down = true;
  mb->press_x = x;
  mb->press_y = y;
  g_ui.gesture = kGestureNone;
  bool dbl = record_press(region);
  if (mb->locked) {
    // Only the lock box and the top bar's buttons take presses.
    g_ui.pressed = region == kHitTopBar ? kHitTopBar : kPressConsumed;
    if (region == kHitTopBar)
      topbar_mouse(true, x, y);
    else
      box_mouse(x, y, true);
    return;
  }
  if (menu_open()) {
    const ContextMenu& m = mb->menu;
    if (!inside_strict(x, y, m.left, m.top, m.right, m.bottom)) {
      close_context_menu();
      reset_button_states(mb);
    }
    g_ui.pressed = kPressConsumed;
    return;
  }
  if (box_is_open()) {
    g_ui.pressed = region == kHitTopBar ? kHitTopBar : kPressConsumed;
    if (region == kHitTopBar && !box_contains(x, y))
      topbar_mouse(true, x, y);
    else
      box_mouse(x, y, true);
    return;
  }
  if (rename_box_is_open()) {
    g_ui.pressed = kPressConsumed;  // the hover step hands it the release
    return;
  }
  if (dbl && takes_double_click(region, x, y)) {
    g_ui.pressed = kPressConsumed;
    double_click(region, x, y);
    return;
  }
  single_press(region, x, y);
}

void left_up(MainBoardObject* mb, int region, int x, int y) {
  g_ui.left_down = false;
  g_ui.release_pending = true;
  end_gesture(mb);
  int p = g_ui.pressed;
  g_ui.pressed = kPressConsumed;
  if (p == kHitTopBar) {
    topbar_mouse(false, x, y);
    return;
  }
  if (mb->locked || any_box_open() || menu_open()) return;
  if (is_panel_id(p)) {
    if (const PanelEntry& e = panel_entry(p); e.release) e.release(x, y);
  } else if (p == kHitStrip) {
    strip_mouse(false, x, y);
  } else if (is_node(p) && region == p) {
    board_node_click(view_of(p), x, y);
  }
}

void right_down(int region, int x, int y) {
  g_ui.right_down = true;
  g_ui.right_press_x = x;
  g_ui.right_press_y = y;
  g_ui.right_dragged = false;
  (void)region;
  board_cancel_link();
}

void right_up(MainBoardObject* mb, int region, int x, int y) {
  g_ui.right_down = false;
  if (g_ui.right_dragged) {
    g_ui.right_dragged = false;
    board_pan(0, 0, true);
    return;
  }
  if (mb->locked || any_box_open()) return;
  request_rate_mode(kRateMenu);
  open_context_menu(region, x, y, kMenuOpen);
}

void on_move(MainBoardObject* mb, int x, int y) {
  int dx = x - g_ui.last_x, dy = y - g_ui.last_y;
  bool moved = dx != 0 || dy != 0;
  if (!moved || mb->locked) return;
  if (g_ui.left_down) {
    bool first = g_ui.gesture == kGestureNone;
    if (first) begin_gesture(mb, x, y);
    continue_gesture(mb, x, y, dx, dy, first);
  } else if (g_ui.right_down && !any_box_open()) {
    // Only a press on the board turns into a right-drag pan, so a shaky
    // right click on a panel still opens its menu.
    int r = hit_test(g_ui.right_press_x, g_ui.right_press_y);
    if (r == kHitBoard || is_node(r)) {
      if (!g_ui.right_dragged) request_rate_mode(kRatePan);
      g_ui.right_dragged = true;
      board_pan(dx, dy, false);
    }
  }
}

void on_wheel(MainBoardObject* mb, int region, int delta, int x, int y) {
  if (mb->locked || any_box_open() || menu_open()) return;
  if (is_panel_id(region)) {
    if (const PanelEntry& e = panel_entry(region); e.wheel) e.wheel(delta, x, y);
  } else if (is_node(region)) {
    board_node_wheel(view_of(region), delta);
  } else if (region == kHitBoard) {
    board_zoom_wheel_at(delta, x, y);
  }
}

void handle_mouse(MainBoardObject* mb, const MouseMessage& m) {
  mb->mouse_x = m.x;
  mb->mouse_y = m.y;
  mb->mouse_msg = m.msg;
  mb->mouse_flags = m.flags;
  if (m.msg == kMouseWheel) mb->mouse_wheel = m.wheel;
  // Every message is tested at its own position: a press queued behind
  // moves must land where it happened.
  int region = hit_test(m.x, m.y);
  g_ui.hovered = region;
  switch (m.msg) {
    case kMouseDown:
      if (m.flags & kButtonLeft)
        left_down(mb, region, m.x, m.y);
      else if (m.flags & kButtonRight)
        right_down(region, m.x, m.y);
      break;
    case kMouseUp:
      if (m.flags & kButtonLeft)
        left_up(mb, region, m.x, m.y);
      else if (m.flags & kButtonRight)
        right_up(mb, region, m.x, m.y);
      break;
    case kMouseMove:
      on_move(mb, m.x, m.y);
      break;
    case kMouseWheel:
      on_wheel(mb, region, m.wheel, m.x, m.y);
      break;
    default:
      break;
  }
  g_ui.last_x = m.x;
  g_ui.last_y = m.y;
}

}  // namespace

// [SECTION] HIT-TESTING

int hit_test(int x, int y) {
  int w = window_w(), h = window_h();
  if (x > kLeftPanelRight && y < kTopBarHeight) return kHitTopBar;
  if (x > w - kGripSize && y > h - kGripSize) return kHitGrip;
  MainBoardObject* mb = main_board();
  if (mb && mb->strip.shown &&
      inside_strict(x, y, kStripLeft, kStripTop, w - kStripRightInset, kStripBottom))
    return kHitStrip;
  // Only panels whose owner is built take the mouse.
  int panel = panel_at(x, y);
  if (panel != kPanelNone) return panel;
  if (y < kTopBarHeight) return kHitTopBar;
  int node = board_pick(x, y);
  if (node >= 0) return kHitNodeBase + node;
  return kHitBoard;
}

// [SECTION] HOVER STEP

void hover_step() {
  MainBoardObject* mb = main_board();
  if (!mb) return;
  int x = mb->mouse_x, y = mb->mouse_y;
  bool released = g_ui.release_pending;
  g_ui.release_pending = false;
  if (mb->locked) {
    if (box_is_open()) box_hover(x, y, released);
    topbar_hover(x, y);
    return;
  }
  if (const PanelEntry& e = panel_entry(hit_test(x, y)); e.hover) e.hover(x, y);
  if (loaded()) board_animate(x, y);
  if (menu_open()) {
    menu_hover(x, y, released);
  } else if (box_is_open()) {
    box_hover(x, y, released);
    topbar_hover(x, y);
  } else if (rename_box_is_open()) {
    rename_box_hover(x, y, released);
    topbar_hover(x, y);
  } else if (g_ui.gesture != kGestureNodeDrag && g_ui.gesture != kGestureBoardPan) {
    strip_hover(x, y);
    topbar_hover(x, y);
    if (loaded()) board_hover(x, y, view_of(hit_test(x, y)));
    // Ctrl over a reference to a node (a search result) previews the node.
    int preview = kNoView;
    if (g_ui.ctrl_held && !g_ui.ctrl_alt_held && panel_at(x, y) == kPanelSearch)
      preview = panel_spot(kPanelSearch, x, y).node;
    board_ctrl_preview(preview, x, y);
  }
}

// [SECTION] KEYBOARD STEP

namespace {

int key_message_code(const KeyMessage& k) {
  if (k.msg == kKeyChar) return k.key & 0xFF;
  if (k.msg == kKeyDown) return key_code_for_down(k.key);
  return 0;
}

// Typed or composed text: GBK bytes 32 and above.
bool is_printable(int code) { return code >= 32 && code <= 255; }

// Where characters go now.
struct KeyTarget {
  bool menu, box, rename_box, locked, resize;
  int focus;
};

KeyTarget key_target() {
  MainBoardObject* mb = main_board();
  return KeyTarget{menu_open(),      box_is_open(),     rename_box_is_open(),
                   mb && mb->locked, g_app.resize_mode, g_ui.focus};
}

bool same_target(const KeyTarget& a, const KeyTarget& b) {
  return a.menu == b.menu && a.box == b.box && a.rename_box == b.rename_box &&
         a.locked == b.locked && a.resize == b.resize && a.focus == b.focus;
}

// The rest of the printable text waiting behind a printable character goes
// in now, in order, up to the first control character or key code, which
// waits for the next frame as every such key does. The run also stops when
// a character changed where characters go (a box opened or closed, the
// focus moved), and an open menu takes its accelerators one per frame: the
// text and caret come out as if each character had had its own frame.
void take_printable_run() {
  KeyTarget before = key_target();
  if (before.menu) return;
  KeyMessage next;
  while (input_peek_key(&next)) {
    int code = key_message_code(next);
    if (code != 0 && !is_printable(code)) return;
    if (!same_target(before, key_target())) return;
    input_pop_key(&next);
    if (code != 0) key_command(code);
  }
}

}  // namespace

void keyboard_step() {
  MainBoardObject* mb = main_board();
  bool foreground = g_ui.foreground && g_ui.foreground();
  if (foreground && mb) {
    sample_modifiers(mb);
    if (g_ui.ctrl_held && !mb->locked) ctrl_shortcuts();
  } else {
    g_ui.ctrl_held = false;
    g_ui.ctrl_alt_held = false;
  }
  if (!keywaiting()) {
    g_app.no_key = true;
    return;
  }
  KeyMessage k = nextkey();
  g_app.no_key = false;
  request_rate_mode(kRateKey);
  int code = key_message_code(k);
  // Messages that carry no code (a key going up, a letter key going down
  // ahead of its character) do nothing: they take no frame of their own.
  while (code == 0 && input_peek_key(&k)) {
    input_pop_key(&k);
    code = key_message_code(k);
  }
  if (code != 0) key_command(code);
  if (is_printable(code)) take_printable_run();
}

void key_command(int code) {
  MainBoardObject* mb = main_board();
  if (!mb) return;
  if (g_app.resize_mode) {
    resize_step();
    return;
  }
  // A locked document answers nothing but its lock box.
  if (mb->locked) {
    if (box_is_open()) box_key(code);
    return;
  }
  switch (code) {
    case kKeyCtrlF:
      toggle_search_panel();
      return;
    case kKeyCtrlR:
      board_scroll_to_origin();
      return;
    case kKeyEsc:
      if (escape_globals()) return;
      break;
    case kKeyF1: {
      // F1 turns the left panel's page, wherever the focus is.
      const PanelEntry& left = panel_entry(kPanelLeft);
      if (left.key) left.key(code);
      return;
    }
    default:
      break;
  }
  // A shortcut that is no character (Ctrl+1, 2, 3) acts whatever is open.
  int command = command_for_key(code);
  if (command >= 0 && !is_character(code)) {
    run_command(command);
    return;
  }
  if (menu_open()) {
    if (code == kKeyEsc) {
      bool from_buttons = mb->menu.origin == kHitTopBar || mb->menu.origin == kHitStrip;
      close_context_menu();
      if (from_buttons) reset_button_states(mb);
    } else if (code >= 32 && code <= 127) {
      menu_accelerator(code);
    }
    return;
  }
  if (box_is_open()) {
    box_key(code);
    return;
  }
  if (rename_box_is_open()) {
    rename_box_key(code);
    return;
  }
  // Shortcuts typed as characters (Ctrl+N, Ctrl+L): no menu or box took them.
  if (command >= 0) {
    run_command(command);
    return;
  }
  // Ctrl+Z on the board, with no card or panel text to undo in, brings
  // back the last deleted node.
  if (code == kKeyCtrlZ && !is_node(g_ui.focus) && !(is_panel_id(g_ui.focus) && g_text.focused)) {
    board_undo_delete();
    return;
  }
  if (is_node(g_ui.focus)) {
    node_editor_key(view_of(g_ui.focus), code);
    return;
  }
  topmost_panel_key(code);
}

// [SECTION] MOUSE STEP

void mouse_step() {
  MainBoardObject* mb = main_board();
  while (mousewaiting()) {
    MouseMessage m = nextmouse();
    if (mb) handle_mouse(mb, m);
  }
}

// [SECTION] KEYBOARD RESIZE

int resize_axis(int size, int direction, int* last_direction, double* step, int lo, int hi) {
  if (direction == 0) {
    *last_direction = 0;
  } else {
    if (direction != *last_direction)
      *step = 1.0;
    else if (*step < hi - lo)  // past the whole range growing changes nothing
      *step *= kResizeGrowth;
    *last_direction = direction;
    size += direction * static_cast<int>(*step);
  }
  return clamp(size, lo, hi);
}

void resize_step() {
  int dx = (held(VK_RIGHT) ? 1 : 0) - (held(VK_LEFT) ? 1 : 0);
  int dy = (held(VK_DOWN) ? 1 : 0) - (held(VK_UP) ? 1 : 0);
  int w = resize_axis(window_w(), dx, &g_ui.resize_dir_x, &g_ui.resize_step_x, kResizeMinWidth,
                      kResizeMaxWidth);
  int h = resize_axis(window_h(), dy, &g_ui.resize_dir_y, &g_ui.resize_step_y, kResizeMinHeight,
                      kResizeMaxHeight);
  g_app.window_width = w;
  g_app.window_height = h;
  openwindow(w, h, windowflagsnow());
  move_window_to_position();
  g_app.relayout_pending = true;
}
