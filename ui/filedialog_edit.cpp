// The file dialog's two edit fields, the name and the path: GBK text with a
// caret that never stands inside a double-byte character (see
// ui/filedialog.h).
#include <cstdio>
#include <cstring>

#include "gfx/gfx.h"
#include "platform/clipboard.h"
#include "platform/gbk.h"
#include "ui/filedialog_internal.h"

namespace filedialog {
namespace {

// GBK cannot be read backwards, so this walks from the start and returns where the character
// before at begins; an at of 0 gives 0.
int edit_prev(const LineEdit* e, int at) {
  int i = 0, prev = 0;
  while (i < at) {
    prev = i;
    i += char_bytes(e->text + i);
  }
  return prev;
}

int edit_next(const LineEdit* e, int at) {
  // At or past the end, the caret stays at length.
  return at >= e->length ? e->length : at + char_bytes(e->text + at);
}

void edit_insert(LineEdit* e, const char* bytes, int n) {
  // The whole insert is refused when it would leave no room for the NUL; nothing is cut.
  if (e->length + n >= kFileDialogEditCapacity) return;
  // The tail moves together with its NUL (the +1) to open n bytes at the caret.
  memmove(e->text + e->caret + n, e->text + e->caret,
          static_cast<size_t>(e->length - e->caret + 1));
  memcpy(e->text + e->caret, bytes, static_cast<size_t>(n));
  e->length += n;
  e->caret += n;
}

void edit_erase(LineEdit* e, int from, int to) {
  if (from >= to) return;
  // Moves the tail and its NUL down over the bytes from..to; the caret lands at from.
  memmove(e->text + from, e->text + to, static_cast<size_t>(e->length - to + 1));
  e->length -= to - from;
  e->caret = from;
}

}  // namespace

void edit_set(LineEdit* e, const char* text) {
  // Longer text is cut to the field's capacity, never on half a character.
  snprintf(e->text, sizeof e->text, "%s", text);
  e->length = static_cast<int>(strlen(e->text));
  // If the cut left a lead byte alone at the end, the walk stops before it and the byte is
  // dropped.
  int i = 0;
  while (i < e->length) {
    int n = char_bytes(e->text + i);
    if (i + n > e->length) break;
    i += n;
  }
  e->length = i;
  e->text[i] = 0;
  e->caret = e->length;
  e->scroll = 0;
}

void edit_char(LineEdit* e, int c) {
  // A lead byte waits in the dialog-wide pending_lead until the next character arrives. The pair
  // is then inserted as one character.
  if (dlg().pending_lead >= 0) {
    char two[2] = {static_cast<char>(dlg().pending_lead), static_cast<char>(c)};
    dlg().pending_lead = -1;
    edit_insert(e, two, 2);
    return;
  }
  if (gbk_lead(static_cast<unsigned char>(c))) {
    dlg().pending_lead = c;
    return;
  }
  char one = static_cast<char>(c);
  edit_insert(e, &one, 1);
}

void edit_paste(LineEdit* e) {
  ClipboardText clip = clipboard_get_text();
  if (clip.status != kClipboardTextPresent || !clip.text) return;
  // One line only: a name or a path.
  int n = 0;
  while (n < clip.length && clip.text[n] != '\n' && clip.text[n] != '\r') n++;
  int i = 0;
  // Two bytes of room are kept so a double-byte character can still fit. A character that would
  // cross the line end is not pasted.
  while (i < n && e->length + 2 < kFileDialogEditCapacity) {
    int step = char_bytes(clip.text + i);
    if (i + step > n) break;
    edit_insert(e, clip.text + i, step);
    i += step;
  }
  clipboard_free_text(&clip);
}

bool edit_key(LineEdit* e, int vk) {
  // Caret movement keys also count as editing keys and return true.
  switch (vk) {
    case VK_LEFT:
      e->caret = edit_prev(e, e->caret);
      return true;
    case VK_RIGHT:
      e->caret = edit_next(e, e->caret);
      return true;
    case VK_HOME:
      e->caret = 0;
      return true;
    case VK_END:
      e->caret = e->length;
      return true;
    case VK_DELETE:
      edit_erase(e, e->caret, edit_next(e, e->caret));
      return true;
    case VK_BACK:
      edit_erase(e, edit_prev(e, e->caret), e->caret);
      return true;
    default:
      return false;
  }
}

IMAGE* measurer(int height, const char* face) {
  // One 1x1 image serves all measuring, and each call resets its font. Measure with it before the
  // next call changes the font.
  static IMAGE* scratch = nullptr;
  if (!scratch) scratch = makeimage(1, 1);
  usefont(height, 0, face, scratch);
  return scratch;
}

int edit_caret_at(const LineEdit* e, int x) {
  IMAGE* m = measurer(kFdFieldFont, kFieldFace);
  int i = 0;
  while (i < e->length) {
    int next = edit_next(e, i);
    int left = measurewidthn(e->text, i, m);
    int right = measurewidthn(e->text, next, m);
    // The caret goes to whichever character edge is nearer: for a character spanning 10 to 20 px,
    // x 14 gives its start and x 15 its end.
    if (x < (left + right) / 2) return i;
    i = next;
  }
  return e->length;
}

}  // namespace filedialog
