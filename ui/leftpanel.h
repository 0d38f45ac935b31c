// The left panel (panel 5): the column at the window's left edge where the
// user moves between the frames of the document and starts the writing
// work. Two pages: the frame list (rows with names, node counts and status
// bars; switching, renaming, filling deleted slots) and the creation page
// (avatar, user name, date, counts, the four groups of style buttons).
// Both pages show the menu button and the board overview map.
//
// Defines: g_left (LeftPanel) and g_left_host (LeftPanelHost). Main thread
// only; no lock guards them. The store's records are read as the board
// reads them (main thread); frame deletion takes StoreLock.
//
// The style choices belong to the prompts above this layer: the panel reads
// and sets them through g_left_host, which the spine fills in. Until then
// the style buttons only highlight.
//
// Start reading at leftpanel_register() (ui/leftpanel.cpp).
//
// Section index:
//   [SECTION] CONSTANTS
//   [SECTION] RECORDS
//   [SECTION] PANEL            (ui/leftpanel.cpp)
//   [SECTION] FRAME LIST       (ui/leftpanel_frames.cpp)
//   [SECTION] CREATION PAGE    (ui/leftpanel_create.cpp)
//   [SECTION] OVERVIEW MAP     (ui/leftpanel_map.cpp)
#pragma once
#include <cstdint>

#include "gfx/button.h"
#include "store/records.h"
#include "ui/panels.h"

struct IMAGE;
struct MainBoardObject;

// [SECTION] CONSTANTS

enum LeftPage { kPageFrames = 0, kPageCreation = 3 };

constexpr int kLeftWidth = 338;
constexpr int kLeftOriginX = 0, kLeftOriginY = 1;
constexpr int kLeftHeightInset = 2;  // height = window height - 2
constexpr int kLeftDragBand = 60;    // a drag starting this near the top moves the panel

// Tabs: captions 0 "编辑文档" and 3 "创作" are placed and drawn.
constexpr int kTabCount = 4;
constexpr int kTabFrames = 0, kTabCreation = 3;
constexpr int kTabCaptionSize = 32;
constexpr int kTabCreationDx = 31, kTabFramesDx = 56, kTabDy = 66;
constexpr int kTabFontHeight = 30, kTabTextY = 3;
constexpr uint32_t kTabTextNormal = 0xFF8FA5B6, kTabTextCurrent = 0xFF000000;

// Menu button.
constexpr int kMenuButtonX = 10, kMenuButtonY = 5;
constexpr int kMenuButtonRight = 38, kMenuButtonBottom = 34;
constexpr int kMenuBadgeX = 26, kMenuBadgeY = 10;

// List and scroll bar.
constexpr int kListDx = 31, kListDy = 135;
constexpr int kListWidth = 268;
constexpr int kListHeightInset = 335;  // list height = height - 335
constexpr int kRowPitch = 64;          // rows per page = list height / 64
constexpr int kRowHitHeight = 44;
constexpr int kRowHitRightDx = 299;  // row area x from origin + 31 to origin + 299
constexpr int kRowCutAboveTrackEnd = 15;
constexpr int kTrackInset = 14;  // track height = list height - 14
constexpr int kScrollDx = 327, kScrollWidth = 10;
constexpr uint32_t kThumbHover = 0xFF9AAEBE, kThumbNormal = 0xFFB7C5D0;

// Row content (list picture coordinates).
constexpr int kRowFontHeight = 15;
constexpr int kRowTextX = 4, kRowTextY = 6;
constexpr int kRowBarY = 37;
constexpr int kHoverBarAlpha = 144;
constexpr int kBarAlphaCurrent = 255, kBarAlphaHovered = 239, kBarAlphaOther = 63;
constexpr int kNewButtonX = 199, kRenButtonX = 236, kRowButtonY = 5;
// Row buttons (window x from the origin; y from the row top).
constexpr int kRenHitDx = 267, kRenHitWidth = 23;
constexpr int kNewHitDx = 229, kNewHitWidth = 64;
constexpr int kRowButtonTop = 5, kRowButtonBottom = 28;
constexpr uint32_t kEmptySlotColour = 0xFF99ADBD;
constexpr const char* kEmptySlotText = "*** 可在此新建 ***";

// Frame status bars.
constexpr int kStatusBarWidth = 268, kStatusBarHeight = 7;
constexpr int kStatusBarSlots = kSectionEntryCapacity;
constexpr uint32_t kBarGreen = 0xFF3FE06F, kBarRed = 0xFFC50F19, kBarYellow = 0xFFC4BA00;
constexpr uint32_t kBarGrey = 0xFFAEAEAE, kBarEmpty = 0xFF000000;

// Creation page (list picture coordinates).
constexpr int kAvatarX = 0, kAvatarY = 15, kAvatarSize = 90;
constexpr int kAvatarHoverAlpha = 191;
constexpr int kAvatarHitDx = 31, kAvatarHitRightDx = 121;
constexpr int kDateX = 104, kDateY = 51, kCountsX = 104, kCountsY = 80;
constexpr int kPageFontHeight = 16, kNameFontHeight = 17;
constexpr uint32_t kPageTextColour = 0xFF000000;
constexpr int kRuleY = 140, kRuleRight = 315;
constexpr uint32_t kRuleColour = 0xFF95A6B0;
constexpr int kLabelCount = 6, kLabelSize = 64;
constexpr uint32_t kLabelColour = 0xFF0000DC, kNameHoverColour = 0xFF6F6FFF;
constexpr int kNameBoxX = 135, kNameBoxY = 162;  // anchor of the user-name box
constexpr const char* kNoName = "没有名字";
constexpr const char* kAvatarFile = "head.png";
constexpr const char* kAvatarTitle = "哪个图片做头像？";

// Style buttons.
constexpr int kStyleGroups = 4, kStyleMaxOptions = 4;
constexpr int kStyleButtonHeight = 26;
constexpr int kStyleHoverAlpha = 150;  // a hovered option that is not chosen
constexpr int kCreationPageMargin = 8, kCreationWheelStep = 40;

// Overview map.
constexpr int kMapDx = 31, kMapFromBottom = 185;
constexpr int kMapWidth = 268, kMapHeight = 160, kMapHitHeight = 120;
constexpr double kMapScaleX = 14.328359, kMapScaleY = 15.0;
constexpr int kMapSpanX = 1920, kMapSpanY = 1200;  // half the board the map covers
constexpr int kMapDotDx = 1855, kMapDotDy = 1145;
constexpr int kMapViewInsetX = 65, kMapViewInsetY = 55;
constexpr int kMapPressDy = 5;
constexpr uint32_t kMapBack = 0xFFDDE6EC, kMapView = 0xFFEAEFF3, kMapOutline = 0xFF637785;
constexpr uint32_t kMapDotColours[4] = {0xFF7F7F7F, 0xFF22B14C, 0xFFED1C24, 0xFFFFF200};

// The writing panels the creation page opens, in opening order after the
// assistant list.
constexpr int kWritingPanelCount = 5;

// [SECTION] RECORDS

struct StyleButton {
  int x, width;  // list picture coordinates; y is the group's row
};

struct LeftLabel {
  char text[kLabelSize];
  int x, y, width, height;  // list picture coordinates, measured
  int state;                // 1 while under the mouse
};

// What the panel is doing with a left press until the release.
enum LeftPress {
  kLeftPressNone,
  kLeftPressMenu,
  kLeftPressTab,
  kLeftPressThumb,
  kLeftPressPanel,
  kLeftPressMap,
  kLeftPressRow,
  kLeftPressAvatar,
  kLeftPressLabel,
  kLeftPressStyle
};

struct LeftPanel {
  MainBoardObject* board;  // the main board it was built for; null: not built

  // Geometry: relayout writes; a panel drag moves the origin.
  int origin_x, origin_y, width, height;
  int page;  // LeftPage
  char captions[kTabCount][kTabCaptionSize];
  IMAGE* tab_pictures[kTabCount][2];  // normal, current or hovered
  int tab_x[kTabCount], tab_y[kTabCount], tab_w[kTabCount], tab_h[kTabCount];
  int tab_state[kTabCount];
  Button menu_button;  // "LEFT_OP" 0-2
  IMAGE* menu_badge;   // set when an update is offered, else null

  // List and scroll bar: relayout writes, the wheel and the thumb move.
  int list_x, list_y, list_height;
  IMAGE* list_picture;  // 268 x list height
  int rows_per_page, track_height, row_step, thumb_height, thumb_offset, top_row;
  int frame_count;  // entries of the section, deleted ones included
  int hovered_row;  // frame index, -1 none
  bool thumb_hover;
  int ren_state, new_state;  // row buttons under the mouse
  Button ren_button, new_button;
  IMAGE* bar_picture;  // "LEFT_BAR_1"
  IMAGE* status_bars[kStatusBarSlots];

  // Press until release: dispatch calls press, drag and release.
  int press;  // LeftPress
  int press_item;
  int drag_start_offset, drag_start_top, drag_accumulated;

  // Creation page.
  int node_count;
  IMAGE* avatar;
  IMAGE* avatar_back;  // "LEFT_HEAD_BACK2"
  bool avatar_hover;
  int today_year, today_month, today_day;
  char weekday_names[7][16];
  LeftLabel labels[kLabelCount];
  Button style_pictures[1 + 12];              // "ARGS": clear, then the options
  int style_hover_group, style_hover_option;  // -1 none; option -1 is the clear button
  int creation_scroll;  // pixels scrolled by the wheel when the page is taller than the list

  // Writing panels: the mode byte, and which of panels 7-11 were opened here.
  uint8_t writing_mode;
  bool opened_here[kWritingPanelCount];

  // Overview map.
  int map_x, map_y;
  IMAGE* map_picture;
};

// What the panel needs from the layers above it, filled in by the spine.
// Every entry may be null.
struct LeftPanelHost {
  // The prompts' style choices: whether an option is chosen, clear a
  // group, toggle an option (the group is recomputed by its owner).
  bool (*style_option_on)(int group, int option);
  void (*style_clear_group)(int group);
  void (*style_toggle_option)(int group, int option);
  // Whether an assistant is on screen (the writing panels beyond the
  // assistant list open only then), and the shown flags of the assistant
  // list and the draft list.
  bool (*assistant_on_screen)();
  void (*set_panel_shown)(int panel, bool shown);
  // The picture on the menu button (an update is offered), null none.
  IMAGE* (*menu_badge)();
};

extern LeftPanel g_left;
extern LeftPanelHost g_left_host;

// [SECTION] PANEL

// Enters panel 5 in the panel table.
void leftpanel_register();
// Builds the panel for the current main board when it is not built for it
// (first page: creation; the writing panels open when the panel is shown).
void leftpanel_ensure_built();
// Drops the panel's pictures and state with the main board it was built for.
void leftpanel_release();
void leftpanel_relayout(int width, int height);
// Frame count and row metrics again (frames added, deleted or renamed).
void leftpanel_refresh();
// The page toggle of F1: creation page <-> frame list.
void leftpanel_toggle_page();
void leftpanel_set_page(int page);
// What lies under a window point: the frame list's row.
PanelSpot leftpanel_spot(int x, int y);
bool leftpanel_command(int command, int x, int y);

// [SECTION] FRAME LIST

// Row metrics for a list height and frame count (relayout's rule).
struct ThumbMetrics {
  int rows_per_page, track_height, row_step, thumb_height;
};
ThumbMetrics thumb_metrics(int list_height, int frame_count);
// Segment ends of a status bar from the counts by status 0-3: ends[0] 0,
// ends[1] after status 1, ends[2] after 2, ends[3] after 3, ends[4] 268.
// All 0 when no node is counted.
void status_bar_ends(const int counts[4], int ends[5]);
// Counts of a frame's nodes by completion status (statuses above 3 are
// not counted); false when the frame has no record.
bool frame_status_counts(int section, int frame, int counts[4]);
void draw_status_bar(int frame);
// Whether an entry is a deleted slot, and whether it has a record.
bool frame_entry_deleted(int frame);
bool frame_entry_loaded(int frame);
// The creation page is taller than a short window's list: the wheel scrolls
// it (positive delta up), never past its ends; relayout keeps it in range.
void creation_wheel_step(int delta);
void creation_clamp_scroll();
// One wheel step: positive delta up.
void frames_wheel_step(int delta);
// Row under a window point (frame index), -1 none; also which row button.
int frame_row_at(int x, int y, bool* on_ren, bool* on_new);
// Switches to a frame as a double click does: false when refused (a frame
// is loading, the frame is current, deleted or missing).
bool leftpanel_switch_frame(int frame);
void frames_hover(int x, int y);
void frames_double_click(int x, int y);
void frames_thumb_drag(int dy);
void frames_redraw();
void frames_draw();

// [SECTION] CREATION PAGE

// "%d 月 %d 日，%s" for a date.
void date_line(int year, int month, int day, char* out, int capacity);
void creation_enter();
void creation_redraw();
void creation_hover(int x, int y);
// A release over the page's items at (x, y) after a press of the same item.
void creation_click(int x, int y);
int creation_item_at(int x, int y, int* group, int* option);
// Loads a picture, takes its largest centred square, scales it to 90 x 90
// and saves it as the avatar file; the avatar is reloaded. 0, -1 the
// picture could not be read, -2 not written.
int set_avatar_from(const char* path);
void load_avatar();
void open_writing_panels();
void close_writing_panels();
// Opens again those of the writing panels that were closed one by one
// (Esc) while the creation page stayed up.
void reopen_writing_panels();

// [SECTION] OVERVIEW MAP

bool map_hit(int x, int y);
// Pans the board so that the view's top-left goes to the map point.
void map_pan_to(int x, int y);
void map_draw();
