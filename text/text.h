// Text editing: the one multi-line GBK text area used everywhere (ask,
// reply, composition, node body, draft), its layout, keys, mouse, drawing
// and undo. Start reading at textarea_create() in text/textarea.cpp.
//
// Defines: g_text (TextState): the process-wide pending double-byte input,
// the focused area, the caret blink phase and the send request. Text areas
// are used on the main thread only; each area's `changed` flag is atomic
// all the same, for the workers that save node bodies beside it.
//
// Section index:
//   [SECTION] SIZES AND CONSTANTS
//   [SECTION] TEXT RECORD LAYOUT
//   [SECTION] RECORDS
//   [SECTION] AREA OPERATIONS        (text/textarea.cpp)
//   [SECTION] KEYS AND EDITING       (text/textarea_keys.cpp)
//   [SECTION] MOUSE AND WHEEL        (text/textarea_mouse.cpp)
//   [SECTION] DRAWING                (text/textarea_draw.cpp)
#pragma once
#include <atomic>
#include <cstdint>

struct IMAGE;
struct ItemPreviews;

// [SECTION] SIZES AND CONSTANTS

constexpr int kTextBufferSize = 65536;  // text buffer, NUL included
constexpr int kTextRecordSize = 65536;  // view-state block (a node record for node bodies)
constexpr int kPaddingLineFeeds = 3;    // the text always ends with at least this many
// Text copied in at creation: room for the padding and the NUL.
constexpr int kTextLoadLimit = kTextBufferSize - 1 - kPaddingLineFeeds;
constexpr int kInsertLengthLimit = 65499;   // typing only while the length is at most this
constexpr int kPasteLengthLimit = 65497;    // pasting fills up to this length
constexpr int kSelectionWorkLimit = 61440;  // copy and delete-selection work buffer
// Every byte may end a display line, so this many lines hold any text.
constexpr int kLineCapacity = kTextBufferSize;
constexpr int kUndoCapacity = 100;
constexpr int kPlaceholderCapacity = 41;  // 40 bytes and the NUL
constexpr int kLabelCapacity = 16;
constexpr int kCountTextCapacity = 32;

// Font size codes 0-9: height and extra line spacing in pixels.
constexpr int kFontCodeCount = 10;
constexpr int kFontHeights[kFontCodeCount] = {16, 12, 14, 18, 20, 24, 28, 34, 40, 50};
constexpr int kLineSpacings[kFontCodeCount] = {7, 5, 7, 7, 8, 9, 10, 11, 12, 14};
// Ctrl+wheel walks sizes in this order (smallest first).
constexpr int kFontGrowOrder[kFontCodeCount] = {1, 2, 0, 3, 4, 5, 6, 7, 8, 9};
constexpr const char* kTextFace = "宋体";
constexpr const char* kStartFace = "Consolas";
constexpr int kStartFontHeight = 16, kStartFontWidth = 7;

// Wrapping thresholds, fixed pixels (not the character width).
constexpr int kWrapSingleNeed = 7;
constexpr int kWrapDoubleNeed = 14;

// Geometry inside the area's frame.
constexpr int kCanvasLeft = 8, kCanvasTop = 13;
constexpr int kCanvasWidthLoss = 28, kCanvasHeightLoss = 10;
constexpr int kScrollBarWidth = 10, kScrollBarTop = 3;
constexpr int kMinThumbLength = 16;
constexpr int kNodeBodyInset = 6;   // node bodies draw text 6 px in from left and top
constexpr int kCaretWidth = 2;      // the caret: two 1-px lines side by side
constexpr int kMaxFontHeight = 50;  // the tallest size code

// Colours (WHITE theme).
constexpr uint32_t kAreaBackground = 0xFFF9FAFB;
constexpr uint32_t kPlaceholderColour = 0xFF949AA5;
constexpr uint32_t kTextColour = 0xFF010101;
constexpr uint32_t kSelectionColour = 0xFF9BCAEF;
constexpr uint32_t kThumbColour = 0xFFB7C5D0;
constexpr uint32_t kThumbHotColour = 0xFF9AAEBE;

// Display line kinds.
constexpr int kLineText = 0x1000;
constexpr int kLineFileItem = 0x1011, kLinePictureItem = 0x1012;
constexpr int kLineLinkItem = 0x1020, kLineLinkPendingItem = 0x1021;

// Variants and area kinds.
constexpr int kVariantAsk = 1, kVariantReply = 2, kVariantComposition = 3;
constexpr int kVariantNodeBody = 4, kVariantDraft = 5;
constexpr int kAreaKindAsk = 7, kAreaKindReply = 8, kAreaKindNone = 0;

// Selection states.
constexpr int kSelectionNone = 0, kSelectionDragged = 1, kSelectionMade = 2;

// Key codes delivered by the dispatcher (negative: virtual keys).
constexpr int kCodeDelete = -1, kCodeHome = -2, kCodeEnd = -3, kCodePageUp = -4, kCodePageDown = -5;
constexpr int kCodeLeft = -6, kCodeRight = -7, kCodeUp = -8, kCodeDown = -9;
constexpr int kCodeCtrlA = 1, kCodeCtrlC = 3, kCodeBackspace = 8, kCodeCtrlEnter = 10;
constexpr int kCodeEnter = 13, kCodeCtrlV = 22, kCodeCtrlY = 25, kCodeCtrlZ = 26, kCodeEsc = 27;
constexpr int kEndRememberedColumn = 30;  // Up/Down after End use this column

// [SECTION] TEXT RECORD LAYOUT
// Byte offsets of the view state in a text record; the same places as in a
// node record, so a node body's view state lives in its node.
constexpr int kRecCaretOffset = 32;
constexpr int kRecCaretLineOffset = 36;
constexpr int kRecCaretColumnOffset = 40;
constexpr int kRecRememberedColumnOffset = 44;
constexpr int kRecTopRowOffset = 48;
constexpr int kRecFirstVisibleOffset = 52;
constexpr int kRecLastVisibleOffset = 56;
constexpr int kRecReservedAOffset = 60;
constexpr int kRecReservedBOffset = 64;
constexpr int kRecRowStepOffset = 68;
constexpr int kRecThumbPositionOffset = 72;
constexpr int kRecThumbLengthOffset = 76;
constexpr int kRecDragSumOffset = 80;
constexpr int kRecDragOriginOffset = 84;
constexpr int kRecWidthOffset = 130;
constexpr int kRecHeightOffset = 134;
constexpr int kRecFontCodeOffset = 140;
constexpr int kRecViewStateCount = 14;
static_assert(kRecDragOriginOffset == kRecCaretOffset + 4 * (kRecViewStateCount - 1));

// [SECTION] RECORDS

// One display line: a stretch of the text shown on one row (text lines) or
// an item line of a node body.
struct DisplayLine {
  int32_t start;   // byte offset of the line in the text
  int32_t length;  // bytes covered, its line feed included
  int32_t row;     // first row of the line (rows above it)
  int16_t kind;    // kLineText or an item kind
  int16_t rows;    // rows the line occupies; 1 for text lines
  int32_t pixel_height;
};

// Where an area's text comes from and goes back to (filled by the owner).
struct TextBinding {
  int variant;               // kVariant*
  int sub_kind;              // which text of the owner the area edits
  int slot;                  // owner's slot index
  char* text;                // owner's text; a node body is edited in place
  int text_capacity;         // bytes at `text`; save back writes at most this
  uint8_t* font_code;        // owner's size byte: read at creation, written by save back
  uint8_t* node_record;      // node body: its node record, which is the text record
  const char* initial_text;  // copied instead of `text` when not null
};

struct UndoSnapshot {
  int length, caret, caret_line, caret_column, remembered_column, top_row;
  uint8_t* record;  // kTextRecordSize bytes
  char* text;       // kTextBufferSize bytes
};

// Undo history of a node body: a ring of at most kUndoCapacity snapshots,
// oldest to newest, with the one restored last as current.
struct UndoHistory {
  UndoSnapshot slots[kUndoCapacity];
  int first;  // ring index of the oldest
  int count;
  int current;  // 0..count-1, counted from the oldest
};

struct TextArea {
  // Owner binding and geometry (create; geometry also on a size change).
  TextBinding binding;
  int variant, sub_kind, area_kind, slot;
  int x, y, width, height;  // in the owner's coordinates
  int canvas_width, canvas_height;
  int text_inset;   // 6 for node bodies, else 0
  int wrap_width;   // canvas width less the inset
  uint8_t* record;  // text record (the node record for node bodies)
  char* text;       // kTextBufferSize bytes
  bool owns_record, owns_text;

  // Text and caret (every edit and move).
  int length;
  int caret, caret_line, caret_column, remembered_column;

  // Display lines (layout).
  DisplayLine* lines;    // kLineCapacity entries
  DisplayLine* scratch;  // kLineCapacity entries: lines re-cut by an edit
  int line_count, total_rows;
  int top_row, first_visible_line, last_visible_line;
  int reserved[2];  // carried to and from the record unused
  int visible_columns, visible_rows;

  // Scroll bar (layout, thumb drag).
  int track_length, row_step, thumb_position, thumb_length;
  int drag_sum, drag_origin, drag_top_row;
  bool thumb_dragging, over_thumb;

  // Font (font step).
  int font_code, font_height, char_width, line_height;

  // Selection: byte span [selection_from, selection_to) of the text.
  int selection_state;  // kSelection*
  int select_all;
  int anchor, selection_end;  // caret positions the drag runs between
  int anchor_x, anchor_y;     // where the drag started (owner coordinates)
  bool pressed_in_canvas;     // the left button went down on the text
  int selection_from, selection_to;
  int first_selected_line, last_selected_line;  // -1 when none

  // Set by every edit; the owner clears it when it saves the body.
  std::atomic<int> changed;

  IMAGE* frame;   // width x height: background, scroll bar, the canvas copied in
  IMAGE* canvas;  // canvas_width x canvas_height: the text
  // Where the last drawing put the caret on the canvas and the pixels it
  // covered (textarea_draw); put back when the area loses the keyboard, so
  // an owner that copies an unchanged frame shows no caret there.
  int caret_drawn_x, caret_drawn_y, caret_drawn_h;  // h 0: none on the canvas
  uint32_t under_caret[kCaretWidth * kMaxFontHeight];
  char placeholder[kPlaceholderCapacity];
  char label[kLabelCapacity];

  UndoHistory* undo;  // node bodies only
  // Node bodies: previews of picture items (text/items.h), made by the
  // first layout that meets one.
  ItemPreviews* previews;
  bool edited_since_snapshot;
};

struct TextState {
  // Double-byte input: a first byte waits here for its second, across areas.
  uint8_t pending[2];  // written by textarea_key
  int pending_count;   // 0 or 1

  TextArea* focused;   // area with keyboard focus (textarea_focus)
  int focus_origin_x;  // window position of the focused area's owner origin
  int focus_origin_y;
  int ime_x, ime_y, ime_w, ime_h;  // last rectangle given to the input method

  // 1 shows the caret. Main thread only: the frame step copies it from the
  // half-second ticker's phase (g_workers.blink, the atomic one).
  int caret_phase;

  // Ctrl+Enter in an area bound to an assistant slot raises this; the
  // assistant panel reads and clears it.
  int send_request;
  int send_request_slot;
};

extern TextState g_text;

// [SECTION] AREA OPERATIONS

// Makes an area for an owner's text at (x, y) with the given size. Returns
// null when memory runs out. The node-body variant edits binding.text and
// binding.node_record in place; every other variant works on copies.
TextArea* textarea_create(const TextBinding* binding, int x, int y, int width, int height);
void textarea_destroy(TextArea* area);
// Re-wraps the whole text; `full` first reloads the view state from the record.
void textarea_layout(TextArea* area, bool full);
// Copies the text and the font size code back to the owner's fields.
void textarea_save_back(TextArea* area);
char* textarea_text(TextArea* area);
// Moves the area (size changes go through textarea_resize).
void textarea_move(TextArea* area, int x, int y);
void textarea_resize(TextArea* area, int width, int height);
// Focus for the keyboard and the input method; null takes it away. The
// origin is where the owner's coordinate system sits in the window.
void textarea_focus(TextArea* area, int origin_x, int origin_y);
// Character count the owners show: (length - 3) / 2.
double textarea_count(const TextArea* area);
// "%.1f 字" of textarea_count into out.
void textarea_count_text(const TextArea* area, char* out, int capacity);
// Display line holding a byte position.
int textarea_line_of(const TextArea* area, int position);
// Start of the character that holds `position` in its line.
int textarea_char_start(const TextArea* area, int position);
// Selected columns [from, to) of a line; false when the line has none.
bool textarea_line_selection(const TextArea* area, int line, int* from, int* to);

// [SECTION] KEYS AND EDITING

// Handles one key code. Returns 1 when the text changed, else 0.
int textarea_key(TextArea* area, int code);
void textarea_select_all(TextArea* area);
void textarea_clear_selection(TextArea* area);
// Copies the selection to the clipboard. Returns the bytes copied, or -1.
int textarea_copy(TextArea* area);
// Inserts clipboard text as Ctrl+V does. Returns the bytes inserted, or -1.
int textarea_paste(TextArea* area);
// Inserts text at the caret as a paste does (limits included). Text that
// does not fit is cut at a character boundary and the user is told.
int textarea_paste_text(TextArea* area, const char* text, int length);
// Tells the user (core/message.h) that a text was cut to fit an area: of
// `offered_chars` characters (-1 unknown), the `kept` bytes of `text` stayed.
void text_tell_cut(const char* text, int kept, int offered_chars, bool from_file);
// Characters (one- or two-byte) in the first `length` bytes of GBK text.
int gbk_char_count(const char* text, int length);
// Removes the selection. Returns the bytes removed, 0 when none.
int textarea_delete_selection(TextArea* area);
// Whole text replaced (owners reloading a file, streaming replies).
void textarea_set_text(TextArea* area, const char* text, int length);

// [SECTION] MOUSE AND WHEEL (owner coordinates)

void textarea_mouse_down(TextArea* area, int x, int y);
void textarea_mouse_drag(TextArea* area, int x, int y, int dx, int dy);
void textarea_mouse_up(TextArea* area, int x, int y);
// Mouse moved without a button: the scroll bar thumb lights up under it.
void textarea_mouse_move(TextArea* area, int x, int y);
// direction > 0 up, < 0 down; Ctrl (as the window saw it) changes the size.
void textarea_wheel(TextArea* area, int direction);
bool textarea_contains(const TextArea* area, int x, int y);

// [SECTION] DRAWING

// Redraws the canvas, the scroll bar and the caret into area->frame, which
// the owner copies to (area->x, area->y).
void textarea_draw(TextArea* area);
