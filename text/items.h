// Embedded items of node bodies: web links, pictures and attached files.
// An item is a nine-byte marker in the body ("**htp:07\n": tag, entry
// index as two digits, line feed) naming one of the 100 entries of the node
// record's item table (store/records.h: type, first text, second text).
// Owns: creating and freeing entries, the markers, the picture files made
// from pasted or dropped pictures with their previews, the preview cache of
// a body's text area, and the item lines of its layout and drawing.
//
// Defines: ItemPreviews (one per node-body text area, main thread only).
// Locks: entry creation and deletion take StoreLock, so node saves on
// worker threads see whole entries; the title worker (net/net.h) fills a
// link entry under StoreLock and writes its type word last.
//
// Readers outside the text area (photos and maps on the board) need only
// [SECTION] ENTRIES AND PATHS.
//
// Section index:
//   [SECTION] CONSTANTS
//   [SECTION] ENTRIES AND PATHS     (text/items.cpp)
//   [SECTION] CREATING ITEMS        (text/items.cpp, text/items_picture.cpp)
//   [SECTION] ITEM LINES            (text/items_lines.cpp)
#pragma once
#include <cstddef>
#include <cstdint>

#include "store/records.h"

struct IMAGE;
struct TextArea;
struct DisplayLine;

// [SECTION] CONSTANTS

constexpr int kMarkerSize = 9;     // tag, two digits, line feed
constexpr int kMarkerTagSize = 6;  // "**htp:"
constexpr const char* kTagFile = "**fle:";
constexpr const char* kTagPicture = "**img:";
constexpr const char* kTagLink = "**htp:";
constexpr const char* kPendingTitle = "等待标题...";
constexpr int kPendingTitleShownLength = 11;
// Address text is cut to 255 bytes, titles and file names to 254.
constexpr int kItemAddressCut = kItemTextSize - 1;
constexpr int kItemNameCut = 254;
// Clipboard text must be longer than this to be taken for a web address.
constexpr int kLinkMinLength = 7;

// Pictures: previews at most this wide; sources over this many pixels are
// refused before they are decoded.
constexpr int kPreviewMaxWidth = 160;
constexpr long long kPicturePixelLimit = 100LL * 1000 * 1000;
constexpr int kPictureJpegQuality = 90;
constexpr int kPreviewJpegQuality = 85;
constexpr const char* kPreviewSuffix = "_preview.jpg";

// Drawing colours (WHITE set).
constexpr uint32_t kItemPendingColour = 0xFFA80000;
constexpr uint32_t kItemLinkColour = 0xFF0066B4;
constexpr uint32_t kItemHighlightTextColour = 0xFF000000;
constexpr uint32_t kItemHighlightColour = 0xFF9BCAEF;
constexpr int kItemFontWeight = 700;

// Results of creating items.
constexpr int kItemDone = 0;
constexpr int kItemTableFull = -1;      // no free entry
constexpr int kItemTextFull = -2;       // the body has no room for the marker
constexpr int kItemMissingFile = -3;    // the path names no readable file
constexpr int kItemBadPicture = -4;     // not a picture we can decode
constexpr int kItemPictureTooBig = -5;  // over kPicturePixelLimit
constexpr int kItemWriteFailed = -6;    // the workspace copy could not be written
constexpr int kItemNoWorkspace = -7;    // no workspace directory is set
constexpr int kItemPathTooLong = -8;    // a file's path does not fit its entry

// [SECTION] ENTRIES AND PATHS

// Entry `index` of a node record's item table; null when index is outside
// 0-99.
uint8_t* item_entry(uint8_t* node_record, int index);
const uint8_t* item_entry(const uint8_t* node_record, int index);
// Type word of an entry (kItem*), 0 for an index outside the table.
int item_type(const uint8_t* node_record, int index);
// First / second text of an entry, always NUL-terminated copies cut to
// capacity; empty for an index outside the table.
void item_first_text(const uint8_t* node_record, int index, char* out, int capacity);
void item_second_text(const uint8_t* node_record, int index, char* out, int capacity);
// Full path of a picture entry's file: the workspace directory followed by
// the entry's relative path ('\' read as '/'). False when the entry is not
// a picture or the path does not fit.
bool item_picture_path(const uint8_t* node_record, int index, char* out, int capacity);
// "%s_preview.jpg" of a picture path. False when it does not fit.
bool item_preview_path(const char* picture_path, char* out, int capacity);
// What opening or copying an item's address uses: the second text, with the
// workspace directory in front for pictures. False for free entries.
bool item_target(const uint8_t* node_record, int index, char* out, int capacity);
// The next picture entry after `after` in index order, wrapping round;
// -1 when the table holds none. Pass -1 for the first.
int item_next_picture(const uint8_t* node_record, int after);
// Lowest free entry, -1 when all 100 are used.
int item_free_index(const uint8_t* node_record);
// Whether a path ends in .bmp, .jpg, .png, .gif or .jpeg, any letter case.
bool is_picture_path(const char* path);
// Whether text (len bytes) is taken for a web address: longer than 7 bytes
// and starting "http" in any letter case.
bool is_web_address(const char* text, int len);

// [SECTION] CREATING ITEMS (node-body text areas; main thread)

// Pasted text: a web address becomes a link item at the caret and its title
// fetch starts; anything else is pasted as text. Returns bytes inserted,
// 0 when nothing changed, -1 without text.
int items_paste_text(TextArea* area, const char* text, int len);
// A new link entry and its marker at the caret. kItemDone or kItemTableFull
// / kItemTextFull (nothing changed then). `index` receives the entry.
int items_add_link(TextArea* area, const char* address, int len, int* index);
// Makes a picture item from a picture file: decodes it, writes the JPEG of
// a new kind-109 stamp and its preview, fills an entry, inserts the marker.
int items_add_picture(TextArea* area, const char* path, int* index);
// An attached-file item for any existing file.
int items_add_file(TextArea* area, const char* path, int* index);

// Outcome of a path list: counts and, for refusals, the first message.
struct ItemListReport {
  int pictures, files, refused;
  int first_error;    // kItem* of the first refusal, kItemDone when none
  char message[512];  // GBK: what the user is told, empty when all went in
};
// A list of paths, one per line (CR LF or LF; blank lines skipped): picture
// paths become picture items, others attached-file items, each at the
// caret. Returns the items made.
int items_add_path_list(TextArea* area, const char* list, int len, ItemListReport* report);

// Writes a picture item's files without touching any body: the JPEG at the
// path of `stamp` (kind 109) and its preview; the stamp's random number
// moves on while its file already exists. `relative` receives the path
// below the workspace directory.
int items_store_picture(const char* source, uint8_t* stamp, char* relative, int capacity);

// [SECTION] ITEM LINES

// Per node-body area: the previews of its picture items by entry index.
struct ItemPreviews {
  IMAGE* images[kNodeItemCapacity];
  int widths[kNodeItemCapacity], heights[kNodeItemCapacity];
  int picture_widths[kNodeItemCapacity], picture_heights[kNodeItemCapacity];
};
void items_release_previews(TextArea* area);
// Loads the preview of picture entry `index` into the area's cache, making
// the preview file first when it is missing. False when the picture file
// is missing or cannot be decoded.
bool items_load_preview(TextArea* area, int index);
void items_release_preview(TextArea* area, int index);
// Width and height a picture file's header declares (PNG, JPEG, BMP, GIF):
// 0, or -1 when the bytes start no picture we know.
int picture_header_size(const uint8_t* data, size_t size, long long* width, long long* height);
// Area-averaging reduction of src (sw x sh) into dst (dw x dh, not larger).
void scale_pixels_down(const uint32_t* src, int sw, int sh, uint32_t* dst, int dw, int dh);

// Layout hook: `star` is a '*' on the line that starts at line_start. When a
// tag follows it, fills `line` as an item line and returns the position
// after it; -1 otherwise. Never reads past the text's NUL or outside the
// item table.
int items_cut_line(TextArea* area, int line_start, int star, DisplayLine* line);
// Entry index of an item line (-1 for text lines or an index outside 0-99).
int items_line_entry(const TextArea* area, int line);
// Draws an item line at canvas y.
void items_draw_line(TextArea* area, int line, int y);
// Backspace with a marker just before the caret: frees the entry and
// removes the marker. 1 when it did, 0 otherwise.
int items_backspace(TextArea* area);
// Ctrl+C text of the selection with items as their addresses. Bytes written
// to out (at most capacity - 1, NUL-terminated).
int items_copy_selection(const TextArea* area, char* out, int capacity);
// Deleting the selection [*from, *to) of a node body: an item line the
// selection only touches is taken out whole and its marker written back,
// so no marker is ever cut; lines wholly inside go (their entries stay in
// the table). Widens the span and writes the markers to put in its place
// into keep. Returns their length.
int items_selection_keep(const TextArea* area, int* from, int* to, char* keep, int capacity);
// Display line under the canvas-relative y, -1 outside the text.
int items_line_at(const TextArea* area, int canvas_y);
// Opens the item under y with xdg-open (detached). 1 when started.
int items_open_at(TextArea* area, int canvas_y);
// The item's address (pictures: their full path) on the clipboard. 1 or 0.
int items_copy_address_at(TextArea* area, int canvas_y);
// Starts `program target` detached (no wait, no inherited terminal). 0/-1.
int items_open_target(const char* target);
