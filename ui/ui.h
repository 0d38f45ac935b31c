// The main window: its geometry, the top bar, the board tool strip, the
// frame drawing order, and the dispatch of keys, mouse gestures and
// context-menu commands to whatever sits under the mouse or has the focus.
// The board below is called directly (board/board.h); the floating panels
// through the panel table (ui/panels.h); commands through the command table
// (ui/commands.h).
//
// Defines: g_ui (UiState: focus, hover and press state, click history,
// gestures) and the one MainBoardObject that g_app.main_board points to
// while a document is open. Both are main-thread only; no lock guards them.
//
// Start reading at mainboard_create() (ui/mainwindow.cpp) and mouse_step()
// (ui/dispatch.cpp).
//
// Section index:
//   [SECTION] CONSTANTS
//   [SECTION] RECORDS
//   [SECTION] SPINE INTERFACE           (called by app/shell.cpp)
//   [SECTION] MAIN WINDOW               (ui/mainwindow.cpp)
//   [SECTION] DISPATCH                  (ui/dispatch.cpp)
//   [SECTION] CONTEXT MENU              (ui/menu.cpp)
#pragma once
#include <cstdint>

#include "gfx/button.h"
#include "gfx/theme.h"
#include "ui/commands.h"
#include "ui/panels.h"

struct IMAGE;

// [SECTION] CONSTANTS

// Regions of the window (W x H is the window size).
constexpr int kLeftPanelRight = 337;  // left panel x 0-337
constexpr int kTopBarLeft = 338;
constexpr int kTopBarHeight = 77;
constexpr int kBoardLeft = 0, kBoardTop = 77;
constexpr int kListOffsetX = 0, kListOffsetY = 80;
constexpr int kGripSize = 16;
constexpr int kStripLeft = 358, kStripRightInset = 20;
constexpr int kStripTop = 77, kStripBottom = 142;
constexpr int kStripBackdropHeight = 32;
constexpr uint32_t kBackdropColour = 0xFF161418;
constexpr int kLabelWidth = 100, kLabelHeight = 32;

// Hit ids.
constexpr int kHitBoard = -1;
constexpr int kHitTopBar = -2;
constexpr int kHitStrip = -5;
constexpr int kHitGrip = -7;
constexpr int kHitNodeBase = 100;
constexpr int kNoFocus = -9999;
constexpr int kMenuClosed = -9999;
// Menus opened by something other than a region under the mouse.
constexpr int kRegionProgramMenu = -20;

// Top bar buttons, from the right edge of the window.
enum TopButton { kTopLock, kTopMin, kTopRewin, kTopMax, kTopClose, kTopButtonCount };
constexpr int kTopLockFromRight = 238, kTopLockWidth = 26, kTopLockHeight = 20;
constexpr int kTopMinFromRight = 180, kTopRewinFromRight = 135;
constexpr int kTopMaxFromRight = 90, kTopCloseFromRight = 45;
constexpr int kTopButtonWidth = 45, kTopButtonHeight = 29;
constexpr int kTopMaxRestoreStates = 3;  // "TOP_MAX_3".."_5" while maximised
constexpr int kTitleY = 22, kTitleHeight = 22;
constexpr int kTitleCapacity = 128;

// Board tool strip.
// Strip button indices (kStripButtonCount and the name tables: gfx/theme.h).
enum StripButton {
  kStripAddBoard,
  kStripAddCase,
  kStripTrim,
  kStripZoom,
  kStripPin,
  kStripShow,
  kStripStatus,
  kStripLink,
  kStripCustom,
  kStripPasswd,
  kStripOption
};
static_assert(kStripOption + 1 == kStripButtonCount);
constexpr int kSearchTabFromRight = 184, kSearchTabY = 84, kSearchTabSize = 50;
constexpr int kZoomBarX = 529, kZoomBarY = 118, kZoomBarWidth = 75, kZoomBarHeight = 11;
constexpr int kZoomKnobBase = 504;  // knob x = 504 + 100 / zoom factor
constexpr int kZoomKnobSlack = 5;
constexpr int kZoomClickWheel = 120;
constexpr int kBadgeDx = 40, kBadgeDy = -5, kBadgeTextDx = 46, kBadgeTextDy = -4;
constexpr uint32_t kBadgeTextColour = 0xFFFCFCFC;
constexpr int kTooltipStartAlpha = 184, kTooltipAlphaStep = 8, kTooltipFullAlpha = 255;
constexpr int kTooltipGap = 4;                        // tooltip picture below its button
constexpr int kBoxAnchorDx = 133, kBoxAnchorDy = 66;  // new-document / new-node box
constexpr int kNoteKind = 102;                        // node kind of a note

// Context menu.
constexpr int kMenuTextSlot = 64;  // GBK bytes of a menu text
constexpr int kMenuWidth = 186, kMenuItemHeight = 23, kMenuPad = 8;
constexpr int kMenuItemDx = 3, kMenuItemDy = 4;
constexpr int kMenuPictureWidth = 180;
constexpr int kMenuTextIndent = 22, kMenuTextY = 3;
constexpr int kMenuBottomMargin = 3;
constexpr int kMenuDisabledAlpha = 64;
constexpr int kMenuNoAccel = -1;

// Mouse.
constexpr double kDoubleClickSeconds = 0.3;
constexpr int kClickHistorySize = 256;  // ring indexed by an 8-bit counter
constexpr int kWindowDragEvery = 4;     // only every fourth move moves the window

// Keyboard resize.
constexpr int kResizeMinWidth = 800, kResizeMaxWidth = 2560;
constexpr int kResizeMinHeight = 600, kResizeMaxHeight = 1440;
constexpr double kResizeGrowth = 1.5;
// Grip drag: below the smallest keyboard-resize size the top bar's buttons
// overlap the left panel; above it no screen shows the window.
constexpr int kGripMaxWidth = 3840, kGripMaxHeight = 2160;

// Key codes.
constexpr int kKeyDelete = -1, kKeyHome = -2, kKeyEnd = -3, kKeyPageUp = -4;
constexpr int kKeyPageDown = -5, kKeyArrowLeft = -6, kKeyArrowRight = -7;
constexpr int kKeyArrowUp = -8, kKeyArrowDown = -9;
constexpr int kKeyF1 = -10, kKeyF2 = -11;
constexpr int kKeyCtrl1 = 40961;
constexpr int kKeyCtrl2 = 40962, kKeyCtrl3 = 40963;  // after Ctrl+1's code
constexpr int kKeyCtrlF = 6, kKeyCtrlL = 12, kKeyCtrlN = 14, kKeyCtrlR = 18, kKeyEsc = 27;
constexpr int kKeyCtrlZ = 26;  // a text area's undo; on the board, the last deletion's

// Rate modes the main window requests.
constexpr int kRateWindowDrag = 1, kRateGripDrag = 2, kRatePan = 3, kRateNodeDrag = 5;
constexpr int kRateKey = 8, kRateMenu = 9, kRateFast = 0;

// [SECTION] RECORDS

struct TopBar {
  Button buttons[kTopButtonCount];  // window coordinates; relayout writes
  IMAGE* background;                // W x 77, top-bar colour
  int pressed;                      // button the left press went down on, -1 none
  bool maximised;                   // toggle_maximise writes
  int saved_x, saved_y;             // window position before maximising
  bool close_request;               // pressed on close, cleared on release
  bool close_released;              // released on close with a request: quit
};

struct ToolStrip {
  bool shown;                         // the top bar's strip flag
  Button buttons[kStripButtonCount];  // window coordinates
  Button zoom_knob;                   // "T_ZOOM_MOVE"
  Button search_tab;                  // its hit test includes left and top
  IMAGE* badges[2];                   // "CNT_00", "CNT_01"
  int hover;                          // button under the mouse, -1 none
  int pressed;                        // button pressed, -1 none
  int tooltip_button;                 // button whose tooltip is fading in
  int tooltip_alpha;                  // 184 .. 255, hover step writes
  int tooltip_clicked;                // no tooltip for it until the mouse leaves it, -1 none
  int zoom_text_x;                    // the "100%" label; relayout writes
};
// Where the relayout puts a strip button it leaves out on a narrow window.
constexpr int kHiddenX = -10000, kHiddenY = -10000;

struct MenuItem {
  int command;
  int accel;  // lower-case character or kMenuNoAccel
};

// What open_context_menu does: open the menu of a region, only ask whether
// the region offers the link command, or open a tool-strip group.
enum MenuMode {
  kMenuOpen = -1,
  kMenuAskLink = 1,
  kMenuArrangeGroup = 2,
  kMenuStatusGroup = 6,
};

struct ContextMenu {
  int region;            // hit id it was opened for; kMenuClosed while closed
  int origin;            // kHitTopBar / kHitStrip when a button opened it, else 0
  int mouse_x, mouse_y;  // where it was opened (the item under the menu)
  int left, top, right, bottom;
  int item_count;
  MenuItem items[kCommandCount];
  int item_x[kCommandCount], item_y[kCommandCount];  // by command id
  IMAGE* pictures[kCommandCount][2];                 // normal, highlighted
  bool enabled[kCommandCount];
  bool highlight[kCommandCount];
  IMAGE* background;  // remade at every opening
  // Texts of the left panel's items, which the panel sets; empty: none.
  char list_item_texts[kListItemCount][kMenuTextSlot];
};

struct MainBoardObject {
  // Layout: relayout and reset_geometry write.
  int board_left, board_top;
  int list_x, list_y;
  int grip_x, grip_y;  // top-left corner of the resize grip
  IMAGE* strip_backdrop;
  IMAGE* board_backdrop;
  IMAGE* label_image;
  IMAGE* resize_pictures[4];
  int last_theme;  // -1 until the first relayout built the pictures

  // Lock: the lock command sets it, the lock box (dialog boxes) clears it.
  int locked;

  // Last mouse message: the mouse step writes.
  int mouse_x, mouse_y, mouse_msg, mouse_flags, mouse_wheel;
  int press_x, press_y;
  int size_offset_x, size_offset_y;  // grip drag

  char weekday_names[7][16];
  char title[kTitleCapacity];  // document display name, GBK

  TopBar top_bar;
  ToolStrip strip;
  ContextMenu menu;
};

enum Gesture {
  kGestureNone,
  kGestureWindowDrag,
  kGestureGripDrag,
  kGestureBoardPan,
  kGestureNodeDrag,
  kGesturePanelDrag,
  kGestureBoxDrag,
  kGestureTextDrag,
  kGestureStripDrag
};

struct UiState {
  // Focus: presses, panel closing and the board (g_board_host) write.
  int focus, previous_focus;

  // Hover and press state: the mouse step writes.
  int hovered;
  int pressed;
  uint8_t click_counter;
  int click_history[kClickHistorySize];
  double click_clock[2];  // ms, written alternately
  int click_clock_next;
  bool double_click_spent;       // the last press completed a double click
  char double_click_record[64];  // "双击间隔: %f, %d", diagnostics only
  bool left_down, right_down;
  bool release_pending;  // left release for the next hover step
  int gesture;
  int gesture_target;  // node index or panel id of a drag
  int drag_moves;      // move messages of the window drag
  int last_x, last_y;  // previous move position during a drag
  int right_press_x, right_press_y;
  bool right_dragged;

  // Keyboard: the keyboard step writes.
  bool ctrl_held, ctrl_alt_held;
  int resize_dir_x, resize_dir_y;  // -1, 0, +1: direction of the last step
  double resize_step_x, resize_step_y;

  int last_command;  // last command run_command executed, -1 none

  // Replaceable for tests: the clock (ms) and the foreground test.
  double (*now_ms)();
  bool (*foreground)();
};

extern UiState g_ui;

// Resets g_ui to its start values (no focus, real clock) and empties the
// panel stack.
void ui_state_reset();

// [SECTION] SPINE INTERFACE

void mainboard_create();
void mainboard_destroy();
void mainboard_reset_geometry();
void mainboard_relayout();
void recentre_dialog();
void hover_step();
void keyboard_step();
void mouse_step();
// Returns true when the close button was released with a close request.
bool draw_frame();
// The last drawn frame, a window's width a row and at least its height:
// the canvas itself when it covers the window, else the window image the
// frame was copied onto. The window image is not kept up to date while
// the canvas stands for it; what draws on the window image itself (the
// file dialog over the last frame) calls window_image_catch_up() first.
const IMAGE* frame_image();
void window_image_catch_up();

// [SECTION] MAIN WINDOW

MainBoardObject* main_board();
int ui_theme();
void relayout(int width, int height);
// The short message of core/message.h at the bottom of the board
// (ui/toast.cpp), and where a message text_width wide stands.
void draw_user_message(int w, int h);
// What the last relayout put on the top bar and on the tool strip (buttons
// left out have none), with the texts measured: for checking that nothing
// overlaps at any window width. Returns the count.
struct LayoutRect {
  const char* name;
  int left, top, right, bottom;
};
int topbar_layout_rects(LayoutRect* out, int cap);
int strip_layout_rects(LayoutRect* out, int cap);
void toast_rect(int w, int h, int text_width, int* x, int* y, int* width, int* height);
void toggle_maximise();
// Top bar and tool strip, press (true) or release (false) at (x, y).
void topbar_mouse(bool pressed, int x, int y);
void strip_mouse(bool pressed, int x, int y);
void topbar_hover(int x, int y);
void strip_hover(int x, int y);
// Button of the top bar / tool strip under (x, y), -1 none.
int topbar_button_at(int x, int y);
int strip_button_at(int x, int y);
bool search_tab_hit(int x, int y);
// Shows the search panel and raises it, or hides it when shown; the choice
// is kept in the document settings record.
void toggle_search_panel();
// Value a counter badge shows: what is left, never below 0.
int counter_badge_value(int limit, int used);
// Knob x of the zoom control for a zoom factor.
int zoom_knob_x(float zoom);
// 0 Monday .. 6 Sunday (Zeller-like congruence with Jan/Feb as 13/14).
int weekday_index(int year, int month, int day);
// Display name of a document path (as on disk, UTF-8): file name without
// extension, in GBK; what cannot be converted shows as a replacement.
void document_display_name(const char* path, char* out, int capacity);

// [SECTION] DISPATCH

// Strict inequalities on all four sides.
inline bool inside_strict(int x, int y, int left, int top, int right, int bottom) {
  return x > left && x < right && y > top && y < bottom;
}
int hit_test(int x, int y);
void key_command(int code);
// One keyboard-resize step from the arrow keys held now.
void resize_step();
// Applies one axis of a keyboard-resize step: direction -1/0/+1, returns
// the new size. Exposed for tests.
int resize_axis(int size, int direction, int* last_direction, double* step, int lo, int hi);

// [SECTION] CONTEXT MENU

// kMenuOpen opens the menu of a region at (x, y); kMenuAskLink only answers
// kCmdLink when the region offers it, else -1; the group modes open the
// tool strip's groups. Returns the number of items for the opening modes
// (0: no menu).
int open_context_menu(int region, int x, int y, MenuMode mode);
void open_program_menu(int x, int y);
void close_context_menu();
bool menu_open();
// Places the rectangle inside a W x H window.
void place_menu(ContextMenu* menu, int width, int height);
// Hover and release handling of the open menu.
void menu_hover(int x, int y, bool released);
// Runs the first enabled item whose accelerator is c; false when none.
bool menu_accelerator(int c);
void draw_context_menu();
// Builds both pictures of every command id (the left panel's items with
// the texts it set).
void build_menu_pictures();
void release_menu_pictures();
// The left panel sets the text of one of its items and its pictures are
// made again.
void set_list_item_text(int id, const char* text);
