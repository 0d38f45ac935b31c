// The case board: the nodes of the open frame and the board they sit on.
// Owns node creation and deletion, the attribute commands of the node menu,
// the node views (position, size, hit rectangle, body text area), the draw
// order, picking, selecting, moving, panning, zooming, jumping, the link
// gesture, link drawing, the three arrange commands, and the status filter.
// The main window above calls the functions of [SECTION] FOR THE MAIN WINDOW;
// the board never reaches back into it, except through g_board_host, which
// the window fills in when it is made.
//
// Defines: g_board (BoardState), the one board of the open frame, and
// g_board_host (BoardHost). The view positions and moved flags live in
// g_node_views (board/workers.h) so that the second ticker can save moved
// nodes; g_board holds the rest.
// Main thread only, except: node record writes take StoreLock (the second
// ticker saves moved views under it), and structural changes of the frame
// (create, delete) run under StoreLock too.
//
// Sequence numbers in a frame's node list are the drawing order, bottom
// first: 1 is drawn first, the highest number is the front view. The board
// renumbers the list in memory whenever the order changes; the frame record
// is written when the frame closes.
//
// Start reading at board_open_frame() in board/view.cpp.
//
// Section index:
//   [SECTION] CONSTANTS
//   [SECTION] RECORDS
//   [SECTION] NODES          (board/nodes.cpp)
//   [SECTION] VIEW           (board/view.cpp)
//   [SECTION] LINKS          (board/links.cpp)
//   [SECTION] ARRANGE        (board/arrange.cpp)
//   [SECTION] UNDO           (board/undo.cpp)
//   [SECTION] DRAWING        (board/draw.cpp)
//   [SECTION] FOR THE MAIN WINDOW (board/window.cpp)
#pragma once
#include <cstdint>

#include "board/workers.h"
#include "store/store.h"

struct IMAGE;
struct TextArea;

// [SECTION] CONSTANTS

// Representations of a node.
constexpr int kRepCard = 0, kRepTitle = 1, kRepPhoto = 2, kRepMap = 3;
constexpr int kRepMask = 3;

// Completion status.
constexpr int kStatusGrey = 0, kStatusGreen = 1, kStatusRed = 2, kStatusYellow = 3;
constexpr int kStatusCount = 4;

// Types, importance, difficulty, cognition.
constexpr int kTypeNone = 0, kTypeThing = 101, kTypePerson = 103, kTypeEvent = 106;
constexpr int kTypeTask = 110;
constexpr int kImportanceCount = 5, kDifficultyCount = 3, kCognitionCount = 3;
constexpr int kBottomLocked = 255;
constexpr int kLinkLoose = 0, kLinkTight = 1;
// Display mode of a card's body panel: its text, or the list of its links.
constexpr int kDisplayText = 0, kDisplayLinks = 1;
// The link list: one row per link from a little below the body panel's top.
constexpr int kLinkListTop = 6, kLinkRowHeight = 30;
constexpr int kNewBodyFontCode = 2;
constexpr const char* kFirstNoteTitle = "第一个便签";

// Picture scale of photos and maps.
constexpr int kPictureScaleMin = 10, kPictureScaleMax = 250, kPictureScaleStep = 5;

// Board scales: one screen pixel covers this many board units.
constexpr float kScaleNear = 1.0f, kScaleMid = 2.0f, kScaleFar = 4.0f;
constexpr float kZoomStepNear = 0.1f;  // between 1.0 and 2.0
constexpr float kZoomStepFar = 0.2f;   // between 2.0 and 4.0
constexpr int kZoomFrames = 10;        // intermediate values; the end comes on the 11th frame
constexpr int kRateAnimation = 4;      // rate mode of animated moves

// Pan limits of the origin.
constexpr int kPanLimitX = 1945, kPanLimitY = 1225;

// View sizes (pixels).
constexpr int kCardWidth = 280, kCardHeight = 190;
constexpr int kTitleBarWidth = 232, kTitleBarHeight = 28;
constexpr int kCardHeaderHeight = 32;  // title line above the body
constexpr int kCardBodyInset = 4;      // body text area inside the card
constexpr int kCornerSize = 8;
constexpr int kBorderCornerGap = 4;
constexpr int kNodeTitleX = 16, kNodeTitleY = 7, kTitleFontHeight = 16, kTitleFontWidth = 7;
constexpr int kCountFontHeight = 12;
constexpr int kCountRightGap = 12, kSeparatorGap = 10, kSeparatorHeight = 16;
constexpr int kStatusMarkX = -2, kStatusMarkY = 9;
constexpr int kSelectionFrameOut = 2;
constexpr int kBarEndWidth = 5, kBarRightPiece = 4, kFrameLineWidth = 2;

// Jump: the node's top-left lands this far left of and above the centre.
constexpr int kJumpDx = 116, kJumpDy = 50;

// Creation: without nodes, this far left of and above the screen centre.
constexpr int kFirstNodeDx = 133, kFirstNodeDy = 66;
// A new note on a spot another node's top-left corner takes moves this far
// right and down until free; it always lies wholly on the visible board,
// which starts below the window's top bar.
constexpr int kNewNoteStep = 24;
constexpr int kNewNoteSpotSlack = 1;  // corners this close count as one spot
constexpr int kBoardVisibleTop = 77;

// Arrange: reference corner is the left panel's right edge and top.
constexpr int kArrangeRefX = 337, kArrangeRefY = 0;
constexpr int kArrangeStartDx = 50, kArrangeStartDy = 180;
constexpr int kArrangeColumnsFew = 4, kArrangeColumnsMany = 8;
constexpr int kArrangeManyFrom = 41;
constexpr int kArrangeGapX = 4, kArrangeRowPitch = 32;
constexpr int kArrangeSpacedGap = 20;
constexpr int kStatusGroupColumns = 4;
constexpr int kStatusGroupDx = 100, kStatusGroupDy = 212, kStatusPartialRow = 40;

// Link gesture.
constexpr uint32_t kGestureLineColour = 0xFF5300A6;
constexpr uint32_t kGestureShadowColour = 0xFF8E8E8E;
constexpr int kGestureLabelDx = 5, kGestureLabelDy = -12;
constexpr int kGestureLabelBackDy = -17;
constexpr int kGestureLabelHeight = 14;
constexpr int kGestureMarkerRadius = 4;
constexpr const char* kLabelSelf = " 不能关联自己";
constexpr const char* kLabelUnlink = "    删除关联";
// Left panel and search rows as link sources.
constexpr int kListRowHeight = 30, kListSourceDx = 98, kSearchSourceDx = 105;
constexpr int kLinkSourceDy = 14;  // a view as source: the middle of its title line

// Colours (WHITE set).
constexpr uint32_t kCardColour = 0xFFDBE4EB;
constexpr uint32_t kCardBorderColour = 0xFFCAD5DD;
constexpr uint32_t kCardPanelColour = 0xFFF9FAFB;
constexpr uint32_t kCardTitleColour = 0xFF010101;
constexpr uint32_t kSecondaryTextColour = 0xFF96A7B1;
constexpr uint32_t kBoardColour = 0xFFEAEFF3;
constexpr uint32_t kSelectionFrameColour = 0xFF3C8DDE;
constexpr uint32_t kBarTextLight = 0xFFFCFCFC;
constexpr uint32_t kBarTextDark = 0xFF000000;
constexpr uint32_t kStatusColoursWhite[kStatusCount] = {0xFF83837C, 0xFF22B14C, 0xFFB7001B,
                                                        0xFFE8DC00};
constexpr uint32_t kStatusColoursOther[kStatusCount] = {0xFF616161, 0xFF22B14C, 0xFFB9001C,
                                                        0xFFC4BA00};
constexpr uint32_t kTightLinkColour = 0xFF1E5AA8;
constexpr uint32_t kLooseLinkColour = 0xFF8FA3B3;
constexpr uint32_t kHoveredLinkColour = 0xFFA80000;
constexpr int kLinkLineWidth = 2;
// Every link of the frame (the "显示全部关联" option): thinner and lighter.
constexpr uint32_t kAllLinksColour = 0xFFB4C2CD;
constexpr int kAllLinksWidth = 1;
constexpr uint32_t kPinMarkColour = 0xFFB7001B;

// Status filter buttons on the top bar (x from the window's right edge).
constexpr int kFilterFromRight = 372, kFilterY = 50, kFilterSize = 16, kFilterPitch = 22;

constexpr int kNoView = -1;
constexpr int kBodySaveIntervalMs = 1000;  // a changed body is written at most this often

// Labels of the attribute values, by value (GBK at run time).
extern const char* const kTypeLabels[];  // by type_label_index()
extern const char* const kImportanceLabels[kImportanceCount];
extern const char* const kDifficultyLabels[kDifficultyCount];
extern const char* const kCognitionLabels[kCognitionCount];
extern const char* const kStatusLabels[kStatusCount];

// [SECTION] RECORDS

// One node of the open frame as the board shows it. Indexed by slot (the
// view number); position and moved flag are g_node_views.views[slot].
struct BoardView {
  bool built;                    // open frame / build step sets, frame close clears
  int width, height;             // by representation (view_size)
  int left, top, right, bottom;  // hit rectangle, follows every move
  int remembered_rep;            // representation before zooming out; -1 none
  TextArea* area;                // the card body, made on first need
  bool area_dirty;               // the area must be redrawn before it is shown
  double body_saved_ms;          // last time a changed body was written
  // Card title bar and link list (board_hover writes; board/looks.cpp).
  int hot_part;        // CardPart under the mouse
  int hot_link_row;    // link list row under the mouse, -1 none
  int link_first_row;  // first link the list shows (wheel)
};

struct ZoomAnimation {
  bool running;
  float value;  // scale shown now
  float end;    // scale at the end
  float step;   // per frame
  int frames_left;
  // The board point under the mouse (the window centre for keys and the
  // strip) when the zoom began stays at that screen point: each frame moves
  // the origin to keep it there, within the pan clamps.
  bool anchored;                // false: the origin stays (a frame closing mid-zoom)
  int anchor_x, anchor_y;       // screen
  double anchor_bx, anchor_by;  // board units
};

struct LinkGesture {
  bool active;
  uint8_t stamp[kStampSize];  // source's creation stamp
  NodeAddress source;
  int x, y;           // source position on screen
  uint8_t type_byte;  // stored with the link
};

struct BoardState {
  // Open frame: board_open_frame / board_close_frame write. While no frame
  // is open, `frame` is the one the board opens first (board_set_start_frame).
  bool open;
  int section, frame;
  int count;  // node views, = the frame's node count

  // Geometry: pan and zoom write; the origin is saved in the frame record.
  int origin_x, origin_y;
  int saved_origin_x, saved_origin_y;  // as last read from or written to the record
  float scale;
  ZoomAnimation zoom;

  BoardView views[kFrameNodeCapacity];
  int order[kFrameNodeCapacity];  // view numbers, front first; order[0] is selected
  int selected;                   // view number, kNoView none
  int hovered;                    // board_hover writes

  bool status_shown[kStatusCount];  // status filter; the top-bar buttons toggle
  // A selected map shows its scale after the title: selecting turns this
  // on, opening a frame off.
  bool scale_shown;
  LinkGesture link;

  // Mouse on a card: the press landed in the body text (a drag selects).
  bool body_press;
  int mouse_x, mouse_y;  // last hover position

  // Jump after a frame load: the node to centre once the frame is built.
  bool jump_pending;
  uint8_t jump_stamp[kStampSize];

  // Ctrl preview (search rows): node under the reference, kNoView none.
  int preview_view;
  int preview_x, preview_y;

  int screen_width, screen_height;  // last window size the board saw
  int theme;
};

extern BoardState g_board;

// What the board needs of the background workers, filled in by them when
// they start (board/workers.cpp): the view marks the second ticker reads and
// the frame loader. Until then the board keeps its marks to itself and
// cannot switch frames.
struct BoardWorkerLink {
  NodeViewHooks* marks;
  void (*load_frame)(int frame);
};
extern BoardWorkerLink g_board_workers;
NodeViewHooks& board_marks();

// What the board asks of the window above it, filled in when the window is
// made (mainboard_create). Null while there is none (the board's own
// tests): the board then only moves the caret.
struct BoardHost {
  // A view takes the keyboard focus; kNoView: the board gives it up.
  void (*focus_view)(int view);
  // The card's menu button was released: the node's context menu at (x, y).
  void (*open_node_menu)(int view, int x, int y);
};
extern BoardHost g_board_host;

// Resets g_board (no frame open, scale 1, every status shown).
void board_reset();

// [SECTION] NODES

// Value labels (the node menu's texts).
int type_label_index(int type);  // index into kTypeLabels, -1 unknown
const char* importance_label(int v);
const char* difficulty_label(int v);
const char* cognition_label(int v);
const char* status_label(int v);

// Creates a note (kind 102) at screen (x, y) with the title, moved to a
// free spot inside the board (board_free_spot). Returns the new view
// number, -1 at the node limit or without an open frame, -2 when the files
// could not be written.
int node_create(const char* title, int screen_x, int screen_y);
// The board shows nodes at their own size: 100 %, no zoom running.
bool board_at_full_scale();
// A node record just made or brought back goes on the board: its view at
// the end of the drawing order, shown as a title while zoomed out like
// every other node.
void board_show_new_node(NodeAddress a);
// Deletes the node of a view (links aimed at it go too); a map only goes
// to the bottom of the draw order. 0, or -1.
int node_delete(int view);
// Moves (x, y) so that a new view of w x h lies inside the visible board and
// on no other view's top-left corner: steps of 24 right and down (left or
// up on an axis with no room that way), starting again at the far edge
// when one runs out.
void board_free_spot(int w, int h, int* x, int* y);

// The node attributes the node menu sets.
enum NodeField {
  kFieldStatus,
  kFieldType,
  kFieldImportance,
  kFieldDifficulty,
  kFieldCognition,
  kFieldPinned
};
// Sets one attribute of a view's node and saves it; a new status also
// stamps today's date. 0 changed and saved, -1 no node.
int node_set_field(int view, NodeField field, int value);
// Shows the card body (true) or only the title; only at scale 1.
// 0 changed and saved, 1 nothing to do, -1 no node.
int node_show_content(int view, bool shown);
// Photos and maps: the picture scale one step up (+1) or down (-1) within
// 10..250. 0 changed and saved, 1 nothing to do, -1 no node.
int node_step_picture_scale(int view, int direction);
// Sends the node to the bottom of the draw order; `lock` keeps it there
// (a bottom-locked map cannot be selected). 0, or -1.
int node_send_to_bottom(int view, bool lock);
// Clears the bottom lock; the node keeps its place. 0, or -1.
int node_release_bottom_lock(int view);
// Removes link i of a node: the four arrays move down together. 0 or -1.
int node_remove_link(NodeAddress a, int i);
// Index of the node's link aimed at the target, -1 none.
int node_find_link(const uint8_t* rec, NodeAddress target);
// Sets the strength of link i. 0, or -1.
int node_set_link_strength(int view, int i, int strength);
// Today as year*10000 + month*100 + day; tests may replace it.
extern int (*g_board_today)();

// [SECTION] VIEW

NodeAddress view_address(int view);
uint8_t* view_record(int view);
int view_rep(int view);
int view_status(int view);
bool view_shown(int view);  // passes the status filter
// Screen position of a view (g_node_views).
int view_x(int view);
int view_y(int view);

// Opens a frame of the current section whose records are loaded: builds
// every view at once (tests and the board's own first frame use the build
// step instead, through board_build_view).
void board_open_frame(int section, int frame);
// Makes the view of one slot of the frame being built (the workers' hook).
void board_build_view(int section, int frame, int slot);
// Finishes a build: draw order from the sequence numbers, selection.
void board_finish_build();
// Closes the open frame: restores representations, writes the origin when
// it changed and every node whose view moved. Safe when nothing is open.
void board_close_frame();
// Starts loading another frame of the current section (closing this one).
void board_switch_frame(int frame);

// Size and hit rectangle of a view from its representation and position.
void view_refresh_geometry(int view);
void view_move_to(int view, float x, float y);

int board_pick(int x, int y);
// Selecting: saves the previously selected view when it moved, brings the
// view to the front. False when the view cannot be selected (a bottom-locked
// map).
bool board_select(int view);
// Moves a view to the back of the draw order.
void board_send_to_back(int view);
void board_move_view(int view, int dx, int dy);
// Pans by (dx, dy) within the clamps; returns the delta applied.
void board_pan_by(int dx, int dy, int* applied_x, int* applied_y);
// Starts a zoom step: direction > 0 zooms in (towards 1.0). False when
// ignored (animation running, or no level in that direction). The board
// point at screen (x, y) stays there; without a point, the window centre.
bool board_zoom_start(int direction);
bool board_zoom_start_at(int direction, int x, int y);
// One animation frame; false when no animation runs.
bool board_zoom_frame();
// Pans so the view's top-left lands at the jump spot, selects it.
void board_jump_to_view(int view);
// Jumps to a node by address and stamp; opens its frame first when needed.
void board_jump(NodeAddress a, const uint8_t* stamp);
// Saves the node record of a view (without its body) under StoreLock.
void board_save_view(int view);
// Writes the view position into the node record (board units).
void board_store_position(int view);
// Writes the nodes of changed card bodies, with the bodies, when due;
// `force` writes them all.
void board_save_bodies(bool force);
// Renumbers the frame's node list from the draw order (in memory).
void board_renumber();
// Focus for a view's body (text area keyboard focus), kNoView none.
void board_focus_body(int view);
// The view takes the window's keyboard focus (g_board_host), kNoView: the
// board gives it up.
void board_give_focus(int view);
TextArea* view_area(int view);  // makes the card's text area when missing

// [SECTION] LINKS

void link_start(NodeAddress source, const uint8_t* stamp, int x, int y);
// Label for the mouse over `view` during the gesture: 0 none, 1 self, 2 unlink.
int link_label_kind(int view);
// Finishes over a view (kNoView: the empty board). Returns 1 when links
// changed, 0 otherwise.
int link_finish(int view);
// Toggles the link between two nodes in both directions.
int link_toggle(NodeAddress a, NodeAddress b, uint8_t type_byte);
// Starts the gesture from a view: the source point is the middle of its
// title line.
void board_start_link(int view);
// Link of a card's link list under (x, y), -1 none: the list shows while
// the card's display mode is kDisplayLinks, one row per link.
int board_link_row_at(int view, int x, int y);
// Jumps to the target of a view's link (opening its frame first when it
// lies in another one).
void board_jump_to_link(int view, int link);

// [SECTION] ARRANGE

enum ArrangeMode { kArrangeCompact, kArrangeSpaced, kArrangeByStatus };
// Every view as a title bar in rows (compact or with spacing) or in status
// groups. Returns the number of views placed.
int board_arrange_views(ArrangeMode mode);

// [SECTION] UNDO
// The last deleted nodes of the session, newest last, each with a copy of
// its record and body and the links other nodes held to it. Ctrl+Z brings
// back the newest one of the open frame as a new node made the way every
// node is made, then with the old contents, position and links.

constexpr int kDeletedUndoCapacity = 20;
constexpr int kDeletedIncomingCapacity = 2 * kNodeLinkCapacity;

// A link another node held to the deleted one.
struct UndoIncoming {
  uint8_t holder[kStampSize];            // the holder's creation stamp
  int index;                             // place in the holder's link list
  uint8_t entry[4][kNodeLinkEntrySize];  // the link's A, B, C and D entries
};

struct UndoEntry {
  int section, frame;
  uint8_t* node;  // record then body (malloc); its representation is the one shown at scale 1
  int incoming_count;
  UndoIncoming incoming[kDeletedIncomingCapacity];
};

struct BoardUndo {
  UndoEntry entries[kDeletedUndoCapacity];  // oldest first
  int count;
};
extern BoardUndo g_board_undo;

// node_delete calls this before anything of the node goes.
void undo_remember_deleted(int view);
// Brings back the newest deleted node of the open frame. Its view, or -1
// when there is none, -2 when the frame is full or the files could not be
// written (the node stays ready for a later try).
int board_undo_delete();
// Deleted nodes of the open frame that Ctrl+Z can bring back.
int board_undo_count();
// Forgets every deleted node (a document closes).
void board_undo_clear();

// [SECTION] DRAWING

void board_draw_all(IMAGE* target, bool ctrl_view);
void draw_view(IMAGE* target, int view, bool as_card);
void draw_links_of(IMAGE* target, int view, uint32_t colour_override);
// The same lines width pixels wide; colour 0: by strength.
void draw_link_lines(IMAGE* target, int view, uint32_t colour_override, int width);
void draw_link_gesture(IMAGE* target);
void draw_status_filter(IMAGE* target, int window_width);
// Filter button under (x, y), -1 none.
int status_filter_at(int x, int y, int window_width);
// Elbow of a link between two rectangles: four points.
void link_elbow(int sl, int st, int sr, int sb, int tl, int tt, int tr, int tb, int* px, int* py);
// Drops the cached card backgrounds (theme change).
void board_drop_pictures();

// [SECTION] LOOKS (board/looks.cpp, board/pins.cpp)
// Photos and maps show one picture item of their node at its scale; maps
// carry pins; a card's title bar has a text tab, a link tab and a menu
// button. Positions are window coordinates unless said otherwise.

constexpr int kPictureScaleFirst = 100;  // a picture first shown as photo or map
constexpr int kPinHalf = 5;              // pin hit box: position - 5 to position + 5
constexpr uint32_t kPinLinkColour = 0xFF6B4D94;
constexpr uint32_t kPictureShadowColour = 0xFF7F7F7F;
constexpr int kPictureShadowWidth = 2;
constexpr int kPictureTitleAlpha = 143;
constexpr uint32_t kPhotoTitleColour = 0xFFFCFCFC, kMapTitleColour = 0xFFFCFC54;
constexpr int kTabWidth = 40, kTabHeight = 26;
constexpr int kMenuButtonWidth = 89, kMenuButtonHeight = 21;

// Parts of a card's title bar the mouse can be over.
enum CardPart { kCardPartNone, kCardPartNoteTab, kCardPartLinkTab, kCardPartMenu };

// Picture item on the body line under (x, y) of a card, -1 none; whether
// any embedded item lies there.
int board_picture_entry_at(int view, int x, int y);
bool board_item_at(int view, int x, int y);
// Size of a photo or map view: its picture at the node's scale. False when
// the picture cannot be shown (missing, undecodable).
bool look_picture_size(int view, int* width, int* height);
// "转为照片" / "转为地图": a card shows the picture under (x, y); a map
// becomes a photo of its picture and a photo a map. Only at scale 1.
// 0 changed and saved, 1 nothing to do, -1 no node.
int node_show_as_photo(int view, int x, int y);
int node_show_as_map(int view, int x, int y);
// "预览": the picture of a photo or map opened with the system's viewer;
// on a card the item on the body line under (x, y). 0 started, 1 nothing
// to open, -1 no node.
int node_preview(int view, int x, int y);
// Display mode of a card's body panel (kDisplayText, kDisplayLinks); saved.
int node_set_display_mode(int view, int mode);
CardPart card_part_at(int view, int x, int y);
// The mouse over a view: lights the card part and the link row under it.
void card_hover(int view, int x, int y);
// Drawing of the looks (called by board/draw.cpp).
void draw_picture_view(IMAGE* target, int view, int x, int y);
void draw_card_tabs(IMAGE* target, int view, int x, int y);
void draw_link_list(IMAGE* target, int view, int x, int y);
void draw_pin_links(IMAGE* target, int map_view);
int card_title_room();       // pixels the card title may take before the tabs
void looks_drop_pictures();  // theme change
// Pins of a map: the first pin whose hit box holds the point (relative to
// the node's top-left corner), -1 none.
int pin_hit(const uint8_t* rec, int dx, int dy);
int pin_at(int view, int x, int y);  // window coordinates
// True when a link of `rec` is tied to a map pin (byte 2 of its stamp).
bool link_is_pin_link(const uint8_t* rec, int i);
// The link gesture ending over a view at (x, y): between a card and a map
// the links in both directions are pin links (the pin under the drop
// point); otherwise as link_finish. 1 when links changed, 0 otherwise.
int link_finish_at(int view, int x, int y);

// [SECTION] FOR THE MAIN WINDOW
// What the window above calls: drawing, hover, presses, drags, the wheel,
// the node body's keys, the loader's per-frame step, what the node menu
// offers and the values the tool strip shows. Views are view numbers
// (kNoView none); positions are window coordinates.

// Draws the open frame into the current target; `focused_view` is the view
// that has the keyboard (kNoView: none), whose card shows the caret.
void board_draw(bool ctrl_view, int focused_view);
// The mouse at (x, y) with `view` under it (kNoView: the empty board, or
// something of the window lies over the board there).
void board_hover(int x, int y, int view);
// Once per frame: the zoom animation, with the mouse at (x, y).
void board_animate(int mouse_x, int mouse_y);
// Front view of the draw order, kNoView when the frame has none.
int board_topmost_view();
// A left press at (x, y) on a view: selects it; a press in a card's body
// starts a text selection there.
void board_select_node(int view, int x, int y);
// The left button went up on the view it went down on.
void board_node_click(int view, int x, int y);
void board_node_double_click(int view, int x, int y);
// A left press on the empty board.
void board_press(int x, int y);
void board_pan(int dx, int dy, bool finished);
// A drag that began on a view, now at (x, y): moves it, or extends the
// text selection of a press in its body.
void board_node_drag(int view, int x, int y, int dx, int dy, bool finished);
// The wheel over the empty board zooms about the mouse at (x, y); the
// strip's zoom bar about the window centre. Over a card the wheel scrolls
// the body.
void board_zoom_wheel(int delta);
void board_zoom_wheel_at(int delta, int x, int y);
void board_node_wheel(int view, int delta);
bool board_link_active();
void board_cancel_link();
void board_scroll_to_origin();
// The link gesture's line and label over everything else.
void board_hover_tooltip_draw();
// Ctrl preview: the view a reference under the mouse names (kNoView none),
// drawn at the mouse.
void board_ctrl_preview(int view, int x, int y);
void board_ctrl_preview_draw();
void board_rebuild(bool theme_changed);
// The frame the board opens first, before any is open (a document's
// stored frame index); ignored while a frame is open.
void board_set_start_frame(int frame);
int board_current_frame();  // the open frame, or the one it opens first
float board_scale();        // 1, 2 or 4 at rest, passing values while zooming
int board_selected_view();  // kNoView none
// Closes the open frame and writes it with every node and body.
void board_save_current_frame();
// Once per drawn frame: builds the views of a frame being loaded, and opens
// the first frame once the document is loaded.
void board_load_step();
// The new-note box's OK: a note with the title at the window centre.
// Returns the view, or a negative value as node_create.
int node_create_titled(const char* title);
const char* board_node_title(int view);               // null: no such view
void board_node_rename(int view, const char* title);  // renames and writes the node record
// A new note at (x, y); `paste_clipboard` pastes into its body. Returns the
// view, or a negative value as node_create.
int node_create_note(bool paste_clipboard, int x, int y);
void node_editor_key(int view, int code);  // the card body's text area
// What lies under (x, y) on a view: what its context menu offers.
enum NodeMenuKind {
  kNodeMenuTitle,
  kNodeMenuPhoto,
  kNodeMenuMap,
  kNodeMenuLinkLine,
  kNodeMenuItem,
  kNodeMenuBody,
  kNodeMenuBodySelection
};
NodeMenuKind board_node_menu_kind(int view, int x, int y);
bool board_node_pinned(int view);
bool board_node_bottom_locked(int view);
bool board_node_shows_content(int view);  // a card, not a title bar
// Counts for the tool strip's counter badges.
int board_frames_in_section();
int board_nodes_on_frame();
int board_selected_links();
// The status filter buttons on the top bar: drawn after the title; a
// release on one toggles its status (true when one was hit).
void board_status_filter_draw(int window_width);
bool board_status_filter_click(int x, int y, int window_width);
