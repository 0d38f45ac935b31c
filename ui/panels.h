// The floating panels: their ids, the table in which each panel's owner
// enters what to call to draw it and to hand it the mouse, keys and menu
// commands, the rectangle each panel publishes, the panel stack, and the
// one focused element.
//
// Defines: g_panels (PanelTable). Main thread only; no lock guards it.
// Owners register their entries once, at start-up, through an explicit call
// from the spine (ui_register_panels() for the about box); a panel whose
// owner is not built has no entry: it is never drawn and takes no mouse,
// though it may sit in the stack. ui_state_reset() empties the stack and
// the rectangles and keeps the entries.
//
// Dispatch (ui/dispatch.cpp) and drawing (ui/mainwindow.cpp) walk the stack
// through this table; ui/panels.cpp holds the stack, the table and focus.
#pragma once

struct IMAGE;

enum PanelId {
  kPanelNone = 0,
  kPanelAbout = 1,
  kPanelUpdate = 2,
  kPanelSearch = 4,
  kPanelLeft = 5,
  kPanelAssistants = 6,
  kPanelAsk = 7,
  kPanelReply = 8,
  kPanelDraftList = 9,
  kPanelDraftText = 10,
  kPanelRewrite = 11,
  kPanelRules = 12,
  kPanelIdMax = kPanelRules
};
constexpr int kPanelStackCapacity = 100;

// Lists of the left panel a point can lie in.
enum PanelList { kListNone, kListFrames, kListNodes };

// What lies under a point of a panel: what its context menu offers there
// and what the commands chosen from that menu act on.
struct PanelSpot {
  PanelList list;  // the left panel's list under the point
  int entry;       // the row under the point (frame, node, result, assistant), -1 none
  bool deleted;    // the row is a deleted-entry slot of the frame list
  bool deletable;  // the frame may go: not the first, and not the section's only frame
  bool marked;     // the panel's text has marked fragments (draft and rewrite areas)
  int node;        // the board view the row refers to, -1 none
};
constexpr PanelSpot kNothingThere = {kListNone, -1, false, false, false, -1};

// What a panel's owner registers. Every entry may be null: the panel then
// does not take that part. Positions are window coordinates.
struct PanelEntry {
  // Drawing and layout.
  void (*draw)();                           // into the current target
  void (*relayout)(int width, int height);  // the window changed size
  void (*rebuild)(bool theme_changed);      // pictures and lists again
  void (*refresh)();                        // the workspace changed: frames, names
  void (*place)(int x, int y);              // shown with its top-left corner at (x, y)
  // Mouse: presses and releases that landed on it, drags that began on it,
  // the wheel over it, and the hover step while it is under the mouse.
  void (*press)(int x, int y);
  void (*release)(int x, int y);
  void (*drag)(int dx, int dy, bool finished);
  void (*wheel)(int delta, int x, int y);
  void (*double_click)(int x, int y);
  void (*hover)(int x, int y);
  // Keys: the topmost panel's key codes; Esc anywhere, before anything
  // else takes it; the rectangle of its focused text area (false: none).
  void (*key)(int code);
  void (*escape)();
  bool (*text_rect)(int* left, int* top, int* right, int* bottom);
  // Menus: what lies under a point; a command chosen in its menu, which it
  // takes before the command table (false: not one of its own); a picture
  // on the menu item that opens it.
  PanelSpot (*spot)(int x, int y);
  bool (*command)(int command, int x, int y);
  IMAGE* (*menu_badge)();
};

// The rectangle a panel publishes, as the six integers of the stack's table.
struct PanelRect {
  int in_stack;  // 1 while the id is in the stack
  int id;
  int left, top, right, bottom;
};

struct PanelRecord {
  bool registered;   // its owner registered an entry
  PanelEntry entry;  // registered once at start-up
  PanelRect rect;    // the panel writes it; the stack sets in_stack
};

struct PanelTable {
  PanelRecord panels[kPanelIdMax + 1];  // indexed by panel id; 0 unused
  int stack[kPanelStackCapacity];       // position 0 is the topmost
  int stack_count;
};

extern PanelTable g_panels;

// [SECTION] TABLE

// Enters an owner's entry for a panel id (a later call replaces it).
void register_panel(int id, const PanelEntry& entry);
// Registers the panels of this folder: the about box and the left panel.
void ui_register_panels();
// Drops every entry (tests start from an empty table).
void panel_table_clear();
bool panel_built(int id);
// The entry of a panel; all null when its owner is not built.
const PanelEntry& panel_entry(int id);
// What lies under (x, y) in a panel; kNothingThere when it cannot tell.
PanelSpot panel_spot(int id, int x, int y);
// Empties the stack and the rectangles; keeps the entries.
void panel_stack_reset();

// [SECTION] STACK AND RECTANGLES

bool is_panel_id(int id);
// 0 appended; 1 already in the stack; -1 the stack is full; -2 not a panel id.
int append_panel(int id);
// 0 removed; 1 was not in the stack; -2 not a panel id.
int remove_panel(int id);
// 0 raised; 1 not in the stack; -2 not a panel id.
int raise_panel(int id);
bool panel_in_stack(int id);
int topmost_panel();  // kPanelNone when the stack is empty
// Appends and raises.
void show_panel_on_top(int id);
void set_panel_rect(int id, int left, int top, int right, int bottom);
// Strictly inside the panel's published rectangle while it is in the stack.
bool panel_contains(int id, int x, int y);
// The first built panel in stack order that contains (x, y), kPanelNone.
int panel_at(int x, int y);

// [SECTION] WALKS OF THE TABLE

void panels_draw();  // bottom of the stack first
void panels_relayout(int width, int height);
void panels_rebuild(bool theme_changed);
void panels_refresh();
void panels_escape();

// [SECTION] FOCUS

void set_focus(int id);
// Closes a panel and gives the focus back: to the element focused before,
// else the topmost node, else the topmost panel, else none.
void close_panel(int id);
