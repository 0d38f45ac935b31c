// Item lines of a node body: recognising markers while the layout cuts
// lines, drawing them, Backspace over a marker, copying a selection that
// holds items, and opening or copying an item's target.
//
// Index:
//   [SECTION] RECOGNISING
//   [SECTION] DRAWING
//   [SECTION] EDITING
//   [SECTION] OPENING
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/state.h"
#include "gfx/gfx.h"
#include "net/net.h"
#include "platform/clipboard.h"
#include "platform/gbk.h"
#include "store/store.h"
#include "text/items.h"
#include "text/textarea_internal.h"

namespace {

constexpr uint32_t kNotSrcCopy = 0x330008;  // the picture inverted
constexpr int kFileIconWidth = 11, kFileIconHeight = 14, kFileIconGap = 5, kFileIconFold = 4;
constexpr int kIndexDigitsLimit = 4;  // more digits than this cannot name an entry

enum TagKind { kTagKindFile, kTagKindPicture, kTagKindLink, kTagKindNone };

// Which tag starts at `star` ('*'); reads no further than a mismatch, so
// never past the text's NUL.
TagKind tag_at(const char* text, int star) {
  const char* tags[] = {kTagFile, kTagPicture, kTagLink};
  for (int k = 0; k < 3; k++)
    if (strncmp(text + star, tags[k], kMarkerTagSize) == 0) return static_cast<TagKind>(k);
  return kTagKindNone;
}

// The digits after a tag up to the line feed (or the NUL): the entry
// index, -1 when they are missing, not digits or out of the table.
// `end` receives the position after the line feed.
int index_after_tag(const char* text, int digits, int* end) {
  int p = digits, value = 0, count = 0;
  bool bad = false;
  while (text[p] && text[p] != '\n') {
    if (text[p] < '0' || text[p] > '9' || ++count > kIndexDigitsLimit)
      bad = true;
    else
      value = value * 10 + (text[p] - '0');
    p++;
  }
  *end = text[p] == '\n' ? p + 1 : p;
  if (bad || count == 0 || value >= kNodeItemCapacity) return -1;
  return value;
}

}  // namespace

// [SECTION] RECOGNISING

int items_cut_line(TextArea* a, int line_start, int star, DisplayLine* line) {
  if (!a || a->variant != kVariantNodeBody || a->text[star] != '*') return -1;
  TagKind tag = tag_at(a->text, star);
  if (tag == kTagKindNone) return -1;
  int end = 0;
  int index = index_after_tag(a->text, star + kMarkerTagSize, &end);
  if (index < 0) return -1;
  line->rows = 1;
  line->pixel_height = a->line_height;
  switch (tag) {
    case kTagKindFile:
      line->kind = kLineFileItem;
      break;
    case kTagKindLink:
      line->kind =
          item_type(a->record, index) == kItemWebLinkPending ? kLineLinkPendingItem : kLineLinkItem;
      break;
    default: {
      // A picture whose file is gone is not shown as one.
      if (!items_load_preview(a, index)) return -1;
      line->kind = kLinePictureItem;
      int h = a->previews->heights[index];
      int fold = h / a->canvas_height;
      if (fold < 1) fold = 1;
      line->pixel_height = h;
      line->rows = static_cast<int16_t>(h / fold / (a->line_height > 0 ? a->line_height : 1) + 1);
      break;
    }
  }
  (void)line_start;
  return end;
}

int items_line_entry(const TextArea* a, int line) {
  if (!a || line < 0 || line >= a->line_count) return -1;
  const DisplayLine& l = a->lines[line];
  if (l.kind == kLineText) return -1;
  for (int p = l.start; p < l.start + l.length && a->text[p]; p++) {
    // The first tag with a usable index made the line, as in items_cut_line.
    if (a->text[p] == '*' && tag_at(a->text, p) != kTagKindNone) {
      int end = 0;
      int index = index_after_tag(a->text, p + kMarkerTagSize, &end);
      if (index >= 0) return index;
    }
  }
  return -1;
}

// [SECTION] DRAWING

namespace {

bool line_highlighted(const TextArea* a, int line) {
  return (g_text.focused == a && a->caret_line == line) ||
         textarea_line_selection(a, line, nullptr, nullptr);
}

void draw_file_icon(IMAGE* c, int x, int y, uint32_t colour) {
  int r = x + kFileIconWidth, b = y + kFileIconHeight;
  pencolor(colour, c);
  drawline(x, y, r - kFileIconFold, y, c);
  drawline(r - kFileIconFold, y, r, y + kFileIconFold, c);
  drawline(r, y + kFileIconFold, r, b, c);
  drawline(r, b, x, b, c);
  drawline(x, b, x, y, c);
  drawline(r - kFileIconFold, y, r - kFileIconFold, y + kFileIconFold, c);
  drawline(r - kFileIconFold, y + kFileIconFold, r, y + kFileIconFold, c);
}

void draw_item_text(TextArea* a, int line, int index, int y) {
  IMAGE* c = a->canvas;
  const DisplayLine& l = a->lines[line];
  char text[kItemTextSize];
  item_first_text(a->record, index, text, sizeof text);
  bool pending =
      l.kind == kLineLinkPendingItem && item_type(a->record, index) == kItemWebLinkPending;
  int x = a->text_inset;
  bool lit = line_highlighted(a, line);
  uint32_t colour = pending ? kItemPendingColour : kItemLinkColour;
  if (lit) colour = kItemHighlightTextColour;
  if (l.kind == kLineFileItem) {
    draw_file_icon(c, x, y + 1, colour);
    x += kFileIconWidth + kFileIconGap;
  }
  usefontex(kFontHeights[a->font_code], 0, kTextFace, 0, 0, kItemFontWeight, false, false, false,
            c);
  pencolor(colour, c);
  if (lit) {
    backmode(kBackOpaque, c);
    textbackcolor(kItemHighlightColour, c);
  } else {
    backmode(kBackTransparent, c);
  }
  textat(x, y, text, c);
  backmode(kBackTransparent, c);
  // Back to the area's own font: one cell per byte.
  usefontex(kFontHeights[a->font_code], a->char_width, kTextFace, 0, 0, kFontWeightNormal, false,
            false, false, c);
  pencolor(kTextColour, c);
}

}  // namespace

void items_draw_line(TextArea* a, int line, int y) {
  if (!a || line < 0 || line >= a->line_count) return;
  int index = items_line_entry(a, line);
  if (index < 0) return;
  if (a->lines[line].kind == kLinePictureItem) {
    if (!a->previews || !a->previews->images[index]) return;
    bool lit = line_highlighted(a, line);
    IMAGE* previous = g_gfx.target;
    drawto(a->canvas);
    putimage(a->text_inset, y, a->previews->images[index], lit ? kNotSrcCopy : SRCCOPY);
    drawto(previous);
    return;
  }
  draw_item_text(a, line, index, y);
}

// [SECTION] EDITING

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A whole nine-byte marker at [at, at + 9).
bool marker_at(const TextArea* a, int at) {
  if (at < 0 || at + kMarkerSize > a->length) return false;
  const char* p = a->text + at;
  return tag_at(a->text, at) != kTagKindNone && is_digit(p[6]) && is_digit(p[7]) && p[8] == '\n';
}

}  // namespace

int items_backspace(TextArea* a) {
  if (!a || a->variant != kVariantNodeBody) return 0;
  int at = a->caret - kMarkerSize;
  if (!marker_at(a, at)) return 0;
  int index = (a->text[at + 6] - '0') * 10 + (a->text[at + 7] - '0');
  uint8_t* entry = item_entry(a->record, index);
  {
    std::lock_guard<std::recursive_mutex> hold(StoreLock);
    if (tag_at(a->text, at) == kTagKindPicture) items_release_preview(a, index);
    // A title still being fetched must not land in the freed entry.
    forget_title_targets(entry, kNodeItemSize);
    memset(entry, 0, kNodeItemSize);
  }
  textarea_clear_selection(a);
  if (replace_bytes(a, at, kMarkerSize, nullptr, 0) != 0) return 0;
  a->caret = at;
  a->remembered_column = -1;
  mark_changed(a);
  place_caret(a);
  take_snapshot(a);
  return 1;
}

namespace {

// An item's address as the clipboard's GBK: links are kept as written;
// paths are the file system's UTF-8.
int gbk_address(const uint8_t* rec, int index, const char* target, char* out, int capacity) {
  int type = item_type(rec, index);
  if (type == kItemWebLink || type == kItemWebLinkPending) {
    snprintf(out, static_cast<size_t>(capacity), "%s", target);
    return static_cast<int>(strlen(out));
  }
  return static_cast<int>(utf8_to_gbk(target, strlen(target), out, static_cast<size_t>(capacity)));
}

}  // namespace

int items_copy_selection(const TextArea* a, char* out, int capacity) {
  if (!a || !out || capacity <= 0) return 0;
  int n = 0;
  auto put = [&](const char* s, int len) {
    if (len > capacity - 1 - n) len = capacity - 1 - n;
    if (len <= 0) return;
    memcpy(out + n, s, static_cast<size_t>(len));
    n += len;
  };
  bool after_item = false;
  for (int i = a->first_selected_line; i >= 0 && i <= a->last_selected_line; i++) {
    int from, to;
    if (!textarea_line_selection(a, i, &from, &to)) continue;
    int index = items_line_entry(a, i);
    if (index >= 0) {
      char address[kStorePathCapacity], shown[kStorePathCapacity];
      if (!item_target(a->record, index, address, sizeof address)) address[0] = 0;
      if (n > 0 && out[n - 1] != '\n') put("\n", 1);
      put(shown, gbk_address(a->record, index, address, shown, sizeof shown));
      after_item = true;
      continue;
    }
    if (after_item) put("\n", 1);
    after_item = false;
    put(a->text + a->lines[i].start + from, to - from);
  }
  out[n] = 0;
  return n;
}

namespace {

// The marker of item line `line` as the program writes it.
int marker_of_line(const TextArea* a, int line, char* out, int capacity) {
  const DisplayLine& l = a->lines[line];
  int index = items_line_entry(a, line);
  for (int p = l.start; index >= 0 && p < l.start + l.length; p++) {
    TagKind tag = a->text[p] == '*' ? tag_at(a->text, p) : kTagKindNone;
    if (tag == kTagKindNone) continue;
    const char* tags[] = {kTagFile, kTagPicture, kTagLink};
    return snprintf(out, static_cast<size_t>(capacity), "%s%02d\n", tags[tag], index);
  }
  return 0;
}

}  // namespace

int items_selection_keep(const TextArea* a, int* from, int* to, char* keep, int capacity) {
  if (!a || a->line_count <= 0 || *to <= *from || capacity <= 0) return 0;
  int first = textarea_line_of(a, *from), last = textarea_line_of(a, *to - 1);
  const DisplayLine& lf = a->lines[first];
  const DisplayLine& ll = a->lines[last];
  bool keep_first = lf.kind != kLineText && *from > lf.start;
  bool keep_last = ll.kind != kLineText && *to < ll.start + ll.length;
  if (keep_first) *from = lf.start;
  if (keep_last) *to = ll.start + ll.length;
  int n = 0;
  // The rebuilt text must have each marker at a line start.
  if ((keep_first || keep_last) && *from > 0 && a->text[*from - 1] != '\n') keep[n++] = '\n';
  if (keep_first) n += marker_of_line(a, first, keep + n, capacity - n);
  if (keep_last && last != first) n += marker_of_line(a, last, keep + n, capacity - n);
  if (n == 1) n = 0;  // no marker after all: no line feed either
  keep[n < capacity ? n : capacity - 1] = 0;
  return n;
}

int items_line_at(const TextArea* a, int canvas_y) {
  if (!a || a->line_count <= 0 || canvas_y < 0 || a->line_height <= 0) return -1;
  int row = canvas_y / a->line_height + a->top_row;
  if (row >= a->total_rows) return -1;
  return line_of_row(a, row);
}

// [SECTION] OPENING

int items_open_target(const char* target) {
  if (!target || !target[0]) return -1;
  // Two forks: the handler belongs to no one, so nothing waits on it and it
  // leaves no zombie; the first child is reaped here at once.
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    setsid();
    if (fork() == 0) {
      int null_fd = open("/dev/null", O_RDWR);
      if (null_fd >= 0) {
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        dup2(null_fd, 2);
      }
      execlp("xdg-open", "xdg-open", target, static_cast<char*>(nullptr));
      _exit(127);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return 0;
}

int items_open_at(TextArea* a, int canvas_y) {
  int index = items_line_entry(a, items_line_at(a, canvas_y));
  char target[kStorePathCapacity];
  if (index < 0 || !item_target(a->record, index, target, sizeof target)) return 0;
  return items_open_target(target) == 0 ? 1 : 0;
}

int items_copy_address_at(TextArea* a, int canvas_y) {
  int index = items_line_entry(a, items_line_at(a, canvas_y));
  char target[kStorePathCapacity];
  if (index < 0 || !item_target(a->record, index, target, sizeof target)) return 0;
  char gbk[kStorePathCapacity];
  int n = gbk_address(a->record, index, target, gbk, sizeof gbk);
  return clipboard_put_text(n, gbk) == 1 ? 1 : 0;
}
