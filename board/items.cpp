// Embedded items on the board: files dropped on a card, pictures and file
// lists pasted from the clipboard, opening and copying the item under the
// mouse, and bringing fetched link titles into the cards that show them.
// Everything here runs on the main thread; the text area's item code does
// the work on the card's body (text/items.h).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/items.h"

#include "board/board.h"
#include "net/net.h"
#include "platform/clipboard.h"
#include "platform/input.h"
#include "platform/picture.h"
#include "text/items.h"
#include "text/text.h"

BoardItemsState g_board_items;

namespace {

constexpr int kPathListCapacity = 1 << 16;

// Cards only: a title bar, a photo or a map has no body to take items.
TextArea* card_area(int view) {
  if (view == kNoView || view_rep(view) != kRepCard || !view_record(view)) return nullptr;
  return view_area(view);
}

// The caret when the card has the keyboard; the end of its body otherwise.
void place_insertion(TextArea* a) {
  if (g_text.focused == a) return;
  int end = a->length - kPaddingLineFeeds;
  a->caret = end < 0 ? 0 : end;
  textarea_clear_selection(a);
  textarea_layout(a, false);
}

void keep_message(const ItemListReport& report) {
  if (!report.message[0]) return;
  snprintf(g_board_items.message, sizeof g_board_items.message, "%s", report.message);
}

int add_list(int view, const char* list, int len) {
  TextArea* a = card_area(view);
  if (!a) return 0;
  place_insertion(a);
  ItemListReport report{};
  int made = items_add_path_list(a, list, len, &report);
  keep_message(report);
  g_board.views[view].area_dirty = true;
  return made;
}

// Canvas-relative y of a window point over a card's body.
int canvas_y(int view, TextArea* a, int y) { return y - view_y(view) - a->y - kCanvasTop; }

const char* picture_extension(const uint8_t* d, size_t n) {
  if (n >= 4 && d[0] == 0x89 && d[1] == 'P') return ".png";
  if (n >= 2 && d[0] == 0xFF && d[1] == 0xD8) return ".jpg";
  return ".bmp";
}

// Writes clipboard picture bytes to a temporary file named for its format.
bool temporary_picture(const uint8_t* data, size_t size, char* path, int capacity) {
  snprintf(path, static_cast<size_t>(capacity), "/tmp/brevix-paste-XXXXXX");
  int fd = mkstemp(path);
  if (fd < 0) return false;
  bool ok = write(fd, data, size) == static_cast<ssize_t>(size);
  close(fd);
  char named[512];
  int n = snprintf(named, sizeof named, "%s%s", path, picture_extension(data, size));
  bool fits = n > 0 && n < static_cast<int>(sizeof named) && n < capacity;
  if (!ok || !fits || rename(path, named) != 0) {
    unlink(path);
    return false;
  }
  snprintf(path, static_cast<size_t>(capacity), "%s", named);
  return true;
}

}  // namespace

int board_items_drop(int x, int y, const char* path) {
  int view = board_pick(x, y);
  if (!card_area(view)) return 0;
  return add_list(view, path, static_cast<int>(strlen(path)));
}

int board_items_paste(int view, int kind) {
  TextArea* a = card_area(view);
  if (!a) return 0;
  if (kind == kClipboardFiles) {
    char* list = static_cast<char*>(malloc(kPathListCapacity));
    if (!list) return 0;
    int n = clipboard_get_files(list, kPathListCapacity);
    int made = n > 0 ? add_list(view, list, n) : 0;
    free(list);
    return made;
  }
  if (kind == kClipboardBitmap) {
    uint8_t* data = nullptr;
    size_t size = 0;
    if (clipboard_get_picture(&data, &size) != 0) return 0;
    char path[512];
    bool written = temporary_picture(data, size, path, sizeof path);
    free(data);
    if (!written) return 0;
    int made = add_list(view, path, static_cast<int>(strlen(path)));
    unlink(path);
    return made;
  }
  int r = textarea_key(a, kCodeCtrlV);
  g_board.views[view].area_dirty = true;
  return r;
}

int board_items_open(int view, int, int y) {
  TextArea* a = card_area(view);
  return a ? items_open_at(a, canvas_y(view, a, y)) : 0;
}

int board_items_copy_address(int view, int, int y) {
  TextArea* a = card_area(view);
  return a ? items_copy_address_at(a, canvas_y(view, a, y)) : 0;
}

int board_items_copy(int view, int x, int y) {
  uint8_t* rec = view_record(view);
  if (!rec) return 0;
  char path[kStorePathCapacity];
  int rep = view_rep(view);
  if (rep == kRepPhoto || rep == kRepMap) {
    // The node's own picture.
    if (!item_picture_path(rec, rec[kNodePictureIndexOffset], path, sizeof path)) return 0;
    return clipboard_put_picture(path);
  }
  TextArea* a = card_area(view);
  if (!a) return 0;
  // Over a picture line the picture itself; elsewhere the selection.
  int entry = board_picture_entry_at(view, x, y);
  if (entry >= 0 && item_picture_path(rec, entry, path, sizeof path))
    return clipboard_put_picture(path);
  if (rec[kNodeDisplayModeOffset] != kDisplayText) return 0;
  return textarea_copy(a) > 0 ? 1 : 0;
}

int board_items_cut(int view) {
  uint8_t* rec = view_record(view);
  TextArea* a = card_area(view);
  if (!a || rec[kNodeDisplayModeOffset] != kDisplayText || a->selection_to <= a->selection_from)
    return 0;
  textarea_copy(a);
  int r = textarea_key(a, kCodeDelete);
  g_board.views[view].area_dirty = true;
  return r;
}

void board_items_frame() {
  DropMessage drop;
  while (input_pop_drop(&drop)) board_items_drop(drop.x, drop.y, drop.path);
  // A finished title fetch: cards showing a link that was waiting take it in
  // (laid out again and saved).
  int finished = g_net.titles_finished.load(std::memory_order_acquire);
  if (finished == g_board_items.titles_seen) return;
  g_board_items.titles_seen = finished;
  for (int v = 0; v < g_board.count; v++) {
    TextArea* a = g_board.views[v].area;
    if (!a) continue;
    bool arrived = false;
    for (int i = 0; i < a->line_count && !arrived; i++)
      arrived = a->lines[i].kind == kLineLinkPendingItem &&
                item_type(a->record, items_line_entry(a, i)) == kItemWebLink;
    if (!arrived) continue;
    textarea_layout(a, false);
    a->changed = 1;
    g_board.views[v].area_dirty = true;
  }
}

const char* board_items_message() { return g_board_items.message; }
void board_items_clear_message() { g_board_items.message[0] = 0; }
