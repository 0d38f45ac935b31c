// The file dialog (see ui/filedialog.h).
//
// [SECTION] NAMES AND PATTERNS
// [SECTION] FOLDER LISTING
// [SECTION] EDIT FIELDS
// [SECTION] LAYOUT AND HIT TESTS
// [SECTION] ACCEPTING
// [SECTION] KEYS
// [SECTION] MOUSE
// [SECTION] DRAWING
// [SECTION] OPERATIONS
#include "ui/filedialog.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/state.h"
#include "gfx/gfx.h"
#include "gfx/theme.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/gbk.h"
#include "platform/window.h"

FileDialogState g_file_dialog;

namespace {

constexpr int kFdFontHeight = 17;  // labels, list, buttons
constexpr int kFdFieldFont = 16;   // edit fields
constexpr int kFdTitleFont = 18;
constexpr int kFdTextInset = 6;    // text inside a field or row
constexpr int kFdIconColumn = 30;  // name column starts this far into a row
constexpr int kFdBlinkMs = 500;
constexpr int kFdRate = 30, kFdHighRate = 60;
constexpr int kCtrlV = 22;  // the character Ctrl+V gives
constexpr int kKiB = 1024;
constexpr int kIconSize = 16;
constexpr uint32_t kFdCloseCross = 0xFFFFFFFF;  // on the red hover

const char* const kUiFace = kFontFaces[kFontInterface];
const char* const kFieldFace = kFontFaces[kFontContent];

// Texts the dialog shows.
constexpr const char* kTextUp = "上一级";
constexpr const char* kTextNameLabel = "文件名:";
constexpr const char* kTextTypeLabel = "文件类型:";
constexpr const char* kTextSave = "保存";
constexpr const char* kTextOpen = "打开";
constexpr const char* kTextCancel = "取消";
constexpr const char* kTextAllFiles = "所有文件";
constexpr const char* kTextEmptyFolder = "（此文件夹为空）";
constexpr const char* kTextCannotRead = "无法打开这个文件夹。";
constexpr const char* kTextNotFound = "找不到这个文件，请检查文件名。";
constexpr const char* kTextNoFolder = "这个文件夹不存在。";
constexpr const char* kTextTooLong = "路径太长（最多 259 个字节）。";
constexpr const char* kTextCut = "这个文件夹的项目太多，只列出了一部分。";
constexpr const char* kTextAskTitle = "确认另存为";
constexpr const char* kTextAskExists = "“%s”已存在。";
constexpr const char* kTextAskReplace = "要替换它吗？";
constexpr const char* kTextYes = "是";
constexpr const char* kTextNo = "否";
constexpr const char* kTextBytes = "%lld 字节";
constexpr const char* kTextKiB = "%lld KB";

double real_now_ms() { return clock_ms(); }

FileDialogState& dlg() { return g_file_dialog; }

// [SECTION] NAMES AND PATTERNS

bool ascii_equal_nocase(unsigned char a, unsigned char b) {
  if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a - 'A' + 'a');
  if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b - 'A' + 'a');
  return a == b;
}

// Bytes of the character at s (a GBK double-byte character counts whole).
int char_bytes(const char* s) { return gbk_lead(static_cast<unsigned char>(s[0])) && s[1] ? 2 : 1; }

// '*' any run, '?' one character; ASCII letters ignore case.
bool wildcard_match(const char* p, const char* pend, const char* s) {
  while (p < pend) {
    if (*p == '*') {
      while (p < pend && *p == '*') p++;
      if (p == pend) return true;
      for (const char* t = s; *t; t += char_bytes(t))
        if (wildcard_match(p, pend, t)) return true;
      return wildcard_match(p, pend, s + strlen(s));
    }
    if (!*s) return false;
    if (*p == '?') {
      s += char_bytes(s);
      p++;
      continue;
    }
    if (!ascii_equal_nocase(static_cast<unsigned char>(*p), static_cast<unsigned char>(*s)))
      return false;
    p++;
    s++;
  }
  return *s == 0;
}

bool is_space(char c) { return c == ' ' || c == '\t'; }

// Copies what fits, never half a double-byte character.
void copy_cut(char* dst, size_t capacity, const char* src) {
  size_t n = 0, len = strlen(src);
  while (n < len) {
    size_t step = gbk_lead(static_cast<unsigned char>(src[n])) && n + 1 < len ? 2 : 1;
    if (n + step >= capacity) break;
    n += step;
  }
  memcpy(dst, src, n);
  dst[n] = 0;
}

bool has_wildcard(const char* s) { return strchr(s, '*') || strchr(s, '?'); }

// out = dir + "/" + name; false when it does not fit.
bool join(char* out, int capacity, const char* dir, const char* name) {
  bool root = strcmp(dir, "/") == 0;
  int n = snprintf(out, static_cast<size_t>(capacity), "%s%s%s", dir, root ? "" : "/", name);
  return n >= 0 && n < capacity;
}

// Lexical clean-up of an absolute path: no "." or ".." parts, no doubled
// or trailing '/'. Symbolic links stay as the user named them.
bool normalise_path(const char* in, char* out, int capacity) {
  if (in[0] != '/' || capacity < 2) return false;
  int len = 0;
  out[0] = 0;
  const char* p = in;
  while (*p) {
    while (*p == '/') p++;
    const char* start = p;
    while (*p && *p != '/') p++;
    int n = static_cast<int>(p - start);
    if (n == 0 || (n == 1 && start[0] == '.')) continue;
    if (n == 2 && start[0] == '.' && start[1] == '.') {
      while (len > 0 && out[len - 1] != '/') len--;
      if (len > 0) len--;  // the '/' before the part
      out[len] = 0;
      continue;
    }
    if (len + 1 + n + 1 > capacity) return false;
    out[len++] = '/';
    memcpy(out + len, start, static_cast<size_t>(n));
    len += n;
    out[len] = 0;
  }
  if (len == 0) {
    out[0] = '/';
    out[1] = 0;
  }
  return true;
}

bool is_folder(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const char* path) {
  struct stat st;
  return stat(path, &st) == 0;
}

const char* base_name(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

void set_message(const char* text) { snprintf(dlg().message, sizeof dlg().message, "%s", text); }

// [SECTION] FOLDER LISTING

const char* current_pattern() {
  FileDialogState& d = dlg();
  if (d.typed_pattern[0]) return d.typed_pattern;
  if (d.filter_count > 0) return d.filters[d.filter_index].pattern;
  return "*";
}

bool entry_before(const FileDialogEntry& a, const FileDialogEntry& b) {
  if (a.folder != b.folder) return a.folder;
  int c = strcasecmp(a.gbk, b.gbk);
  if (c != 0) return c < 0;
  return strcmp(a.disk, b.disk) < 0;
}

void path_field_from_dir();

// [SECTION] EDIT FIELDS

void edit_set(LineEdit* e, const char* text) {
  snprintf(e->text, sizeof e->text, "%s", text);
  e->length = static_cast<int>(strlen(e->text));
  // Never end on half a character.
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

int edit_prev(const LineEdit* e, int at) {
  int i = 0, prev = 0;
  while (i < at) {
    prev = i;
    i += char_bytes(e->text + i);
  }
  return prev;
}

int edit_next(const LineEdit* e, int at) {
  return at >= e->length ? e->length : at + char_bytes(e->text + at);
}

void edit_insert(LineEdit* e, const char* bytes, int n) {
  if (e->length + n >= kFileDialogEditCapacity) return;
  memmove(e->text + e->caret + n, e->text + e->caret,
          static_cast<size_t>(e->length - e->caret + 1));
  memcpy(e->text + e->caret, bytes, static_cast<size_t>(n));
  e->length += n;
  e->caret += n;
}

void edit_erase(LineEdit* e, int from, int to) {
  if (from >= to) return;
  memmove(e->text + from, e->text + to, static_cast<size_t>(e->length - to + 1));
  e->length -= to - from;
  e->caret = from;
}

void edit_char(LineEdit* e, int c) {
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
  while (i < n && e->length + 2 < kFileDialogEditCapacity) {
    int step = char_bytes(clip.text + i);
    if (i + step > n) break;
    edit_insert(e, clip.text + i, step);
    i += step;
  }
  clipboard_free_text(&clip);
}

// Caret and editing keys; false when the key is not an editing key.
bool edit_key(LineEdit* e, int vk) {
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
  static IMAGE* scratch = nullptr;
  if (!scratch) scratch = makeimage(1, 1);
  usefont(height, 0, face, scratch);
  return scratch;
}

// The caret position nearest to x pixels into the text.
int edit_caret_at(const LineEdit* e, int x) {
  IMAGE* m = measurer(kFdFieldFont, kFieldFace);
  int i = 0;
  while (i < e->length) {
    int next = edit_next(e, i);
    int left = measurewidthn(e->text, i, m);
    int right = measurewidthn(e->text, next, m);
    if (x < (left + right) / 2) return i;
    i = next;
  }
  return e->length;
}

// [SECTION] LAYOUT AND HIT TESTS

struct Rect {
  int x, y, w, h;
};

bool inside(Rect r, int x, int y) { return x > r.x && x < r.x + r.w && y > r.y && y < r.y + r.h; }

enum FdHit {
  kHitNone,
  kHitClose,
  kHitUp,
  kHitPath,
  kHitRow,
  kHitScroll,
  kHitName,
  kHitFilter,
  kHitDrop,
  kHitOk,
  kHitCancel,
  kHitAskYes,
  kHitAskNo,
  kHitBody,
};

struct Layout {
  Rect close, up, path, list, track, name, filter, ok, cancel, ask, yes, no;
  int status_y, name_y, type_y;
  int rows;  // whole rows the list shows
};

Layout layout() {
  const FileDialogState& d = dlg();
  int w = d.width, h = d.height;
  Layout l;
  l.close = {w - kFdCloseWidth, 0, kFdCloseWidth, kFdTitleHeight};
  l.up = {kFdMargin, kFdPathRowY, kFdUpWidth, kFdFieldHeight};
  int path_x = kFdMargin + kFdUpWidth + kFdMargin / 2;
  l.path = {path_x, kFdPathRowY, w - kFdMargin - path_x, kFdFieldHeight};
  l.list = {kFdMargin, kFdListTop, w - 2 * kFdMargin, h - kFdListBottomInset - kFdListTop};
  l.track = {l.list.x + l.list.w - kFdScrollWidth - 1, l.list.y + 1, kFdScrollWidth, l.list.h - 2};
  l.rows = (l.list.h - 2) / kFdRowHeight;
  if (l.rows < 1) l.rows = 1;
  l.status_y = h - kFdStatusInset;
  l.name_y = h - kFdNameRowInset;
  l.type_y = h - kFdTypeRowInset;
  int field_x = kFdMargin + kFdLabelWidth;
  l.name = {field_x, l.name_y, w - kFdMargin - field_x, kFdFieldHeight};
  int buttons = 2 * kFdButtonWidth + kFdMargin;
  l.filter = {field_x, l.type_y, w - kFdMargin - field_x - buttons - kFdMargin, kFdFieldHeight};
  int by = l.type_y - (kFdButtonHeight - kFdFieldHeight) / 2;
  l.ok = {w - kFdMargin - buttons, by, kFdButtonWidth, kFdButtonHeight};
  l.cancel = {w - kFdMargin - kFdButtonWidth, by, kFdButtonWidth, kFdButtonHeight};
  l.ask = {(w - kFdAskWidth) / 2, (h - kFdAskHeight) / 2, kFdAskWidth, kFdAskHeight};
  l.yes = {l.ask.x + kFdAskWidth - 2 * kFdButtonWidth - 2 * kFdMargin, l.ask.y + kFdAskButtonY,
           kFdButtonWidth, kFdButtonHeight};
  l.no = {l.ask.x + kFdAskWidth - kFdButtonWidth - kFdMargin, l.ask.y + kFdAskButtonY,
          kFdButtonWidth, kFdButtonHeight};
  return l;
}

bool scrollable(const Layout& l) { return dlg().entry_count > l.rows; }

int max_first_row(const Layout& l) {
  int m = dlg().entry_count - l.rows;
  return m > 0 ? m : 0;
}

void clamp_first_row(const Layout& l) {
  FileDialogState& d = dlg();
  d.first_row = std::clamp(d.first_row, 0, max_first_row(l));
}

Rect thumb_rect(const Layout& l) {
  const FileDialogState& d = dlg();
  int n = d.entry_count;
  int th = n > 0 ? l.track.h * l.rows / n : l.track.h;
  th = std::clamp(th, kFdMinThumb, l.track.h);
  int span = l.track.h - th, m = max_first_row(l);
  int ty = l.track.y + (m > 0 ? span * d.first_row / m : 0);
  return {l.track.x, ty, l.track.w, th};
}

// Drop-down rows sit above the filter box, so they never leave the dialog.
Rect drop_rect(const Layout& l, int i) {
  int n = dlg().filter_count;
  return {l.filter.x, l.filter.y - (n - i) * kFdDropRowHeight, l.filter.w, kFdDropRowHeight};
}

// Entry index of the list row at y, or -1.
int row_at(const Layout& l, int y) {
  const FileDialogState& d = dlg();
  int k = (y - l.list.y - 1) / kFdRowHeight;
  if (y <= l.list.y || k >= l.rows) return -1;
  int e = d.first_row + k;
  return e < d.entry_count ? e : -1;
}

int hit_test(const Layout& l, int x, int y, int* drop_item) {
  const FileDialogState& d = dlg();
  if (d.asking) {
    if (inside(l.yes, x, y)) return kHitAskYes;
    if (inside(l.no, x, y)) return kHitAskNo;
    return kHitNone;
  }
  if (d.drop_open)
    for (int i = 0; i < d.filter_count; i++)
      if (inside(drop_rect(l, i), x, y)) {
        *drop_item = i;
        return kHitDrop;
      }
  if (inside(l.close, x, y)) return kHitClose;
  if (inside(l.up, x, y)) return kHitUp;
  if (inside(l.path, x, y)) return kHitPath;
  if (scrollable(l) && inside(l.track, x, y)) return kHitScroll;
  if (inside(l.list, x, y)) return kHitRow;
  if (inside(l.name, x, y)) return kHitName;
  if (inside(l.filter, x, y)) return kHitFilter;
  if (inside(l.ok, x, y)) return kHitOk;
  if (inside(l.cancel, x, y)) return kHitCancel;
  if (x > 0 && y > 0 && x < d.width && y < d.height) return kHitBody;
  return kHitNone;
}

void ensure_visible(int entry) {
  FileDialogState& d = dlg();
  Layout l = layout();
  if (entry < 0) return;
  if (entry < d.first_row) d.first_row = entry;
  if (entry >= d.first_row + l.rows) d.first_row = entry - l.rows + 1;
  clamp_first_row(l);
}

// [SECTION] ACCEPTING

void finish(const char* disk_path) {
  FileDialogState& d = dlg();
  FileDialogResult& r = d.result;
  snprintf(r.path, sizeof r.path, "%s", disk_path);
  disk_name_to_gbk(r.path, r.gbk_path, sizeof r.gbk_path);
  snprintf(r.name, sizeof r.name, "%s", base_name(r.gbk_path));
  r.filter_index = d.filter_index;
  d.outcome = kFileDialogAccepted;
}

void select_entry(int entry) {
  FileDialogState& d = dlg();
  if (entry < 0 || entry >= d.entry_count) return;
  d.selected = entry;
  if (!d.entries[entry].folder) edit_set(&d.name, d.entries[entry].gbk);
  ensure_visible(entry);
}

void go_up() {
  FileDialogState& d = dlg();
  char parent[kFileDialogDirCapacity];
  snprintf(parent, sizeof parent, "%s", d.dir);
  char* slash = strrchr(parent, '/');
  if (!slash || strcmp(parent, "/") == 0) return;
  if (slash == parent)
    parent[1] = 0;
  else
    *slash = 0;
  // Select the folder we came from.
  char came_from[kFileDialogNameCapacity];
  snprintf(came_from, sizeof came_from, "%s", slash == parent ? d.dir + 1 : slash + 1);
  if (file_dialog_enter(parent) != 0) return;
  for (int i = 0; i < d.entry_count; i++)
    if (d.entries[i].folder && strcmp(d.entries[i].disk, came_from) == 0) {
      d.selected = i;
      ensure_visible(i);
      break;
    }
}

void open_selected_folder() {
  FileDialogState& d = dlg();
  if (d.selected < 0 || !d.entries[d.selected].folder) return;
  char next[kFileDialogDirCapacity];
  if (!join(next, sizeof next, d.dir, d.entries[d.selected].disk)) {
    set_message(kTextTooLong);
    return;
  }
  file_dialog_enter(next);
}

// What the name field names, as a path on disk. Names shown in the folder
// map back to their bytes on disk; anything else typed becomes UTF-8.
bool typed_path(const char* text, char* out, int capacity) {
  FileDialogState& d = dlg();
  if (!strchr(text, '/'))
    for (int i = 0; i < d.entry_count; i++)
      if (strcmp(d.entries[i].gbk, text) == 0) {
        char joined[kFileDialogDirCapacity];
        return join(joined, sizeof joined, d.dir, d.entries[i].disk) &&
               normalise_path(joined, out, capacity);
      }
  char disk[kFileDialogDirCapacity];
  gbk_name_to_disk(text, disk, sizeof disk);
  char joined[kFileDialogDirCapacity];
  if (disk[0] == '/') {
    snprintf(joined, sizeof joined, "%s", disk);
  } else if (!join(joined, sizeof joined, d.dir, disk)) {
    return false;
  }
  return normalise_path(joined, out, capacity);
}

void accept_name() {
  FileDialogState& d = dlg();
  char text[kFileDialogEditCapacity];
  const char* s = d.name.text;
  while (is_space(*s)) s++;
  snprintf(text, sizeof text, "%s", s);
  int n = static_cast<int>(strlen(text));
  while (n > 0 && is_space(text[n - 1])) text[--n] = 0;
  if (n == 0) {
    open_selected_folder();
    return;
  }
  if (has_wildcard(text)) {
    copy_cut(d.typed_pattern, sizeof d.typed_pattern, text);
    edit_set(&d.name, "");
    file_dialog_enter(d.dir);
    return;
  }
  char full[kFileDialogDirCapacity];
  if (!typed_path(text, full, sizeof full)) {
    set_message(kTextTooLong);
    return;
  }
  if (is_folder(full)) {
    if (file_dialog_enter(full) == 0) edit_set(&d.name, "");
    return;
  }
  char parent[kFileDialogDirCapacity];
  snprintf(parent, sizeof parent, "%s", full);
  char* slash = strrchr(parent, '/');
  if (slash == parent)
    slash[1] = 0;
  else if (slash)
    *slash = 0;
  if (!is_folder(parent)) {
    set_message(kTextNoFolder);
    return;
  }
  bool present = exists(full);
  if (!d.save && !present) {
    set_message(kTextNotFound);
    return;
  }
  if (strlen(full) >= static_cast<size_t>(kFileDialogPathCapacity)) {
    set_message(kTextTooLong);
    return;
  }
  if (d.save && present && d.confirm_overwrite) {
    copy_cut(d.result.path, sizeof d.result.path, full);
    d.asking = true;
    d.ask_yes = false;  // replacing is never the default
    d.ask_hover = 0;
    return;
  }
  finish(full);
}

void answer_ask(bool yes) {
  FileDialogState& d = dlg();
  d.asking = false;
  if (!yes) {
    d.focus = kFdFocusName;
    return;
  }
  char keep[kFileDialogPathCapacity];
  snprintf(keep, sizeof keep, "%s", d.result.path);
  finish(keep);
}

void choose_filter(int index) {
  FileDialogState& d = dlg();
  if (index < 0 || index >= d.filter_count) return;
  d.filter_index = index;
  d.typed_pattern[0] = 0;
  d.drop_open = false;
  file_dialog_enter(d.dir);
}

void navigate_path_field() {
  FileDialogState& d = dlg();
  char disk[kFileDialogDirCapacity];
  gbk_name_to_disk(d.path.text, disk, sizeof disk);
  char full[kFileDialogDirCapacity];
  char joined[kFileDialogDirCapacity];
  if (disk[0] == '/')
    snprintf(joined, sizeof joined, "%s", disk);
  else if (!join(joined, sizeof joined, d.dir, disk))
    joined[0] = 0;
  // A path that names the folder shown reads back as itself, whatever its
  // encoding on disk.
  char shown[kFileDialogDirCapacity];
  disk_name_to_gbk(d.dir, shown, sizeof shown);
  if (strcmp(shown, d.path.text) == 0 || !normalise_path(joined, full, sizeof full) ||
      !is_folder(full)) {
    if (strcmp(shown, d.path.text) != 0) {
      set_message(kTextNoFolder);
      return;
    }
    snprintf(full, sizeof full, "%s", d.dir);
  }
  if (file_dialog_enter(full) == 0) d.focus = kFdFocusName;
}

// [SECTION] KEYS

void move_selection(int delta) {
  FileDialogState& d = dlg();
  if (d.entry_count == 0) return;
  int next = d.selected < 0 ? (delta > 0 ? 0 : d.entry_count - 1) : d.selected + delta;
  next = std::clamp(next, 0, d.entry_count - 1);
  d.focus = kFdFocusList;
  select_entry(next);
}

void key_down(int vk) {
  FileDialogState& d = dlg();
  Layout l = layout();
  if (d.asking) {
    if (vk == VK_LEFT || vk == VK_RIGHT || vk == VK_TAB) d.ask_yes = !d.ask_yes;
    if (vk == VK_RETURN) answer_ask(d.ask_yes);
    if (vk == VK_ESCAPE) answer_ask(false);
    return;
  }
  if (d.drop_open) {
    if (vk == VK_ESCAPE || vk == VK_RETURN) d.drop_open = false;
    if (vk == VK_UP) choose_filter(d.filter_index - 1), d.drop_open = true;
    if (vk == VK_DOWN) choose_filter(d.filter_index + 1), d.drop_open = true;
    return;
  }
  LineEdit* field = d.focus == kFdFocusPath ? &d.path : d.focus == kFdFocusName ? &d.name : nullptr;
  switch (vk) {
    case VK_ESCAPE:
      if (d.focus == kFdFocusPath) {
        path_field_from_dir();
        d.focus = kFdFocusName;
      } else {
        d.outcome = kFileDialogCancelled;
      }
      return;
    case VK_RETURN:
      d.message[0] = 0;
      if (d.focus == kFdFocusPath)
        navigate_path_field();
      else if (d.focus == kFdFocusList && d.selected >= 0 && d.entries[d.selected].folder)
        open_selected_folder();
      else
        accept_name();
      return;
    case VK_UP:
      move_selection(-1);
      return;
    case VK_DOWN:
      move_selection(1);
      return;
    case VK_PRIOR:
      move_selection(-l.rows);
      return;
    case VK_NEXT:
      move_selection(l.rows);
      return;
    case VK_TAB:
      d.focus = d.focus == kFdFocusList ? kFdFocusName : kFdFocusList;
      return;
    case VK_BACK:
      if (d.focus == kFdFocusList || (d.focus == kFdFocusName && d.name.length == 0)) {
        go_up();
        return;
      }
      break;
    case VK_HOME:
    case VK_END:
      if (d.focus == kFdFocusList) {
        move_selection(vk == VK_HOME ? -d.entry_count : d.entry_count);
        return;
      }
      break;
    default:
      break;
  }
  if (field && edit_key(field, vk)) d.message[0] = 0;
}

void key_char(int c) {
  FileDialogState& d = dlg();
  if (d.asking) {
    if (c == 'y' || c == 'Y') answer_ask(true);
    if (c == 'n' || c == 'N') answer_ask(false);
    return;
  }
  if (d.drop_open) return;
  LineEdit* field = d.focus == kFdFocusPath ? &d.path : &d.name;
  if (c == kCtrlV) {
    if (d.focus == kFdFocusList) d.focus = kFdFocusName;
    edit_paste(field);
    return;
  }
  // Control characters come with their key-down message, handled there.
  if (c < ' ' || c == 0x7F) return;
  if (d.focus == kFdFocusList) d.focus = kFdFocusName;
  d.message[0] = 0;
  edit_char(field, c);
}

// [SECTION] MOUSE

void place_caret(LineEdit* e, const Rect& r, int x) {
  e->caret = edit_caret_at(e, x - r.x - kFdTextInset + e->scroll);
}

void thumb_to(const Layout& l, int y) {
  FileDialogState& d = dlg();
  Rect t = thumb_rect(l);
  int span = l.track.h - t.h;
  if (span <= 0) return;
  int top = y - d.thumb_grab - l.track.y;
  d.first_row = (top * max_first_row(l) + span / 2) / span;
  clamp_first_row(l);
}

void press(const Layout& l, int hit, int drop_item, int x, int y) {
  FileDialogState& d = dlg();
  if (d.drop_open && hit != kHitDrop && hit != kHitFilter) d.drop_open = false;
  d.pressed = hit;
  switch (hit) {
    case kHitDrop:
      choose_filter(drop_item);
      break;
    case kHitFilter:
      d.drop_open = !d.drop_open;
      break;
    case kHitRow: {
      int e = row_at(l, y);
      if (e < 0) break;
      double now = d.now_ms();
      bool twice = e == d.last_click_entry && now - d.last_click_ms < kFdDoubleClickMs;
      d.last_click_entry = twice ? -1 : e;
      d.last_click_ms = now;
      d.focus = kFdFocusList;
      d.message[0] = 0;
      select_entry(e);
      if (twice) {
        if (d.entries[e].folder)
          open_selected_folder();
        else
          accept_name();
      }
      break;
    }
    case kHitScroll: {
      Rect t = thumb_rect(l);
      if (y > t.y && y < t.y + t.h) {
        d.thumb_drag = true;
        d.thumb_grab = y - t.y;
      } else {
        d.first_row += y < t.y ? -l.rows : l.rows;
        clamp_first_row(l);
      }
      break;
    }
    case kHitName:
      d.focus = kFdFocusName;
      place_caret(&d.name, l.name, x);
      break;
    case kHitPath:
      if (d.focus != kFdFocusPath) path_field_from_dir();
      d.focus = kFdFocusPath;
      place_caret(&d.path, l.path, x);
      break;
    default:
      break;
  }
}

void release(int hit) {
  FileDialogState& d = dlg();
  int pressed = d.pressed;
  d.pressed = kHitNone;
  d.thumb_drag = false;
  if (d.asking) {
    if (hit == kHitAskYes) answer_ask(true);
    if (hit == kHitAskNo) answer_ask(false);
    return;
  }
  if (hit != pressed) return;
  switch (hit) {
    case kHitClose:
    case kHitCancel:
      d.outcome = kFileDialogCancelled;
      break;
    case kHitUp:
      go_up();
      break;
    case kHitOk:
      d.message[0] = 0;
      accept_name();
      break;
    default:
      break;
  }
}

void mouse(const MouseMessage& m) {
  FileDialogState& d = dlg();
  Layout l = layout();
  int x = m.x - d.x, y = m.y - d.y;
  int drop_item = -1;
  int hit = hit_test(l, x, y, &drop_item);
  switch (m.msg) {
    case kMouseMove:
      if (d.thumb_drag) thumb_to(l, y);
      d.hover = hit;
      d.hover_row = hit == kHitRow ? row_at(l, y) : -1;
      if (d.asking) d.ask_hover = hit == kHitAskYes ? 1 : hit == kHitAskNo ? 2 : 0;
      break;
    case kMouseWheel:
      if (!d.asking && (hit == kHitRow || hit == kHitScroll)) {
        d.first_row -= m.wheel / kWheelStep * kFdWheelRows;
        clamp_first_row(l);
        d.hover_row = row_at(l, y);
      }
      break;
    case kMouseDown:
      if ((m.flags & kButtonLeft) && !d.asking) press(l, hit, drop_item, x, y);
      break;
    case kMouseUp:
      if (m.flags & kButtonLeft) release(hit);
      break;
    default:
      break;
  }
}

// [SECTION] DRAWING

void fill(IMAGE* t, Rect r, uint32_t c) {
  fillcolor(c, t);
  fillbox(r.x, r.y, r.x + r.w, r.y + r.h, t);
}

void frame(IMAGE* t, Rect r, uint32_t c) {
  pencolor(c, t);
  framebox(r.x, r.y, r.x + r.w, r.y + r.h, t);
}

// Everything below draws in dialog coordinates through this offset.
int g_ox, g_oy;

Rect at(Rect r) { return {r.x + g_ox, r.y + g_oy, r.w, r.h}; }

void text_clipped(IMAGE* t, Rect r, int dx, int dy, const char* s, uint32_t colour, int height,
                  const char* face) {
  Rect a = at(r);
  cliprect(a.x, a.y, a.x + a.w, a.y + a.h, 1, t);
  usefont(height, 0, face, t);
  pencolor(colour, t);
  textat(dx, dy, s, t);
  cliprect(0, 0, imagewidth(t), imageheight(t), 1, t);
}

void text_plain(IMAGE* t, int x, int y, const char* s, uint32_t colour, int height,
                const char* face = kUiFace) {
  usefont(height, 0, face, t);
  pencolor(colour, t);
  textat(x + g_ox, y + g_oy, s, t);
}

void shade(IMAGE* t) {
  uint32_t* p = t->pixels;
  for (long long i = 0, n = static_cast<long long>(t->width) * t->height; i < n; i++)
    p[i] = blend_pixel(p[i], kFdShade, kFdShadeAlpha);
}

void draw_button_box(IMAGE* t, Rect r, const char* label, int hit, bool default_button) {
  const FileDialogState& d = dlg();
  bool hot = d.hover == hit || (d.asking && ((hit == kHitAskYes && d.ask_hover == 1) ||
                                             (hit == kHitAskNo && d.ask_hover == 2)));
  fill(t, at(r), hot ? kFdButtonHover : kFdButtonBack);
  frame(t, at(r), default_button ? kFdDefaultButton : kFdFieldFrame);
  IMAGE* m = measurer(kFdFontHeight, kUiFace);
  int tw = measurewidth(label, m), th = measureheight(label, m);
  text_plain(t, r.x + (r.w - tw) / 2, r.y + (r.h - th) / 2, label, kFdText, kFdFontHeight);
}

void draw_edit(IMAGE* t, Rect r, LineEdit* e, bool focused) {
  fill(t, at(r), kFdFieldBack);
  frame(t, at(r), focused ? kFdFocusFrame : kFdFieldFrame);
  IMAGE* m = measurer(kFdFieldFont, kFieldFace);
  int th = measureheight(e->text, m);
  int room = r.w - 2 * kFdTextInset;
  int caret_px = measurewidthn(e->text, e->caret, m);
  if (caret_px - e->scroll > room) e->scroll = caret_px - room;
  if (caret_px < e->scroll) e->scroll = caret_px;
  Rect inner = {r.x + 1, r.y + 1, r.w - 2, r.h - 2};
  int dy = (r.h - th) / 2 - 1;
  text_clipped(t, inner, kFdTextInset - 1 - e->scroll, dy, e->text, kFdText, kFdFieldFont,
               kFieldFace);
  bool on = (static_cast<long long>(dlg().now_ms()) / kFdBlinkMs) % 2 == 0;
  if (focused && on) {
    int cx = r.x + kFdTextInset + caret_px - e->scroll;
    pencolor(kFdText, t);
    drawline(cx + g_ox, r.y + 4 + g_oy, cx + g_ox, r.y + r.h - 4 + g_oy, t);
  }
}

void draw_icon(IMAGE* t, int x, int y, bool folder) {
  if (folder) {
    fill(t, at({x, y + 2, 7, 3}), kFdFolderColour);
    fill(t, at({x, y + 4, 16, 11}), kFdFolderColour);
  } else {
    fill(t, at({x + 2, y, 12, 16}), kFdFieldBack);
    frame(t, at({x + 2, y, 12, 16}), kFdFileColour);
    pencolor(kFdFileColour, t);
    for (int k = 0; k < 3; k++)
      drawline(x + 5 + g_ox, y + 5 + 3 * k + g_oy, x + 11 + g_ox, y + 5 + 3 * k + g_oy, t);
  }
}

void format_size(long long size, char* out, size_t cap) {
  if (size < kKiB)
    snprintf(out, cap, kTextBytes, size);
  else
    snprintf(out, cap, kTextKiB, (size + kKiB - 1) / kKiB);
}

void draw_list(IMAGE* t, const Layout& l) {
  const FileDialogState& d = dlg();
  fill(t, at(l.list), kFdFieldBack);
  frame(t, at(l.list), d.focus == kFdFocusList ? kFdFocusFrame : kFdFieldFrame);
  int right = l.list.w - (scrollable(l) ? kFdScrollWidth + 2 : 0);
  bool details = l.list.w > kFdSizeColumn + kFdIconColumn + 120;
  IMAGE* m = measurer(kFdFontHeight, kUiFace);
  int th = measureheight("A", m);
  for (int k = 0; k < l.rows; k++) {
    int e = d.first_row + k;
    if (e >= d.entry_count) break;
    const FileDialogEntry& en = d.entries[e];
    Rect row = {l.list.x + 1, l.list.y + 1 + k * kFdRowHeight, right - 2, kFdRowHeight};
    if (e == d.selected)
      fill(t, at(row), kFdRowSelected);
    else if (e == d.hover_row)
      fill(t, at(row), kFdRowHover);
    draw_icon(t, row.x + kFdTextInset, row.y + (kFdRowHeight - kIconSize) / 2, en.folder);
    int name_w = details ? row.w - kFdSizeColumn - kFdIconColumn : row.w - kFdIconColumn;
    Rect name = {row.x + kFdIconColumn, row.y, name_w, row.h};
    text_clipped(t, name, 0, (row.h - th) / 2, en.gbk, kFdText, kFdFontHeight, kUiFace);
    if (!details) continue;
    char buf[64];
    if (!en.folder && en.size >= 0) {
      format_size(en.size, buf, sizeof buf);
      int w = measurewidth(buf, m);
      text_plain(t, row.x + row.w - kFdDateColumn - 12 - w, row.y + (row.h - th) / 2, buf,
                 kFdGreyText, kFdFontHeight);
    }
    struct tm tmv;
    if (localtime_r(&en.modified, &tmv) && strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tmv))
      text_plain(t, row.x + row.w - kFdDateColumn, row.y + (row.h - th) / 2, buf, kFdGreyText,
                 kFdFontHeight);
  }
  if (d.entry_count == 0)
    text_plain(t, l.list.x + kFdIconColumn, l.list.y + 8, kTextEmptyFolder, kFdGreyText,
               kFdFontHeight);
  if (scrollable(l)) {
    fill(t, at(l.track), kFdTrack);
    fill(t, at(thumb_rect(l)), kFdThumb);
  }
}

void draw_filter(IMAGE* t, const Layout& l) {
  const FileDialogState& d = dlg();
  fill(t, at(l.filter), d.hover == kHitFilter ? kFdButtonHover : kFdFieldBack);
  frame(t, at(l.filter), d.drop_open ? kFdFocusFrame : kFdFieldFrame);
  const char* shown = d.typed_pattern[0]   ? d.typed_pattern
                      : d.filter_count > 0 ? d.filters[d.filter_index].description
                                           : kTextAllFiles;
  IMAGE* m = measurer(kFdFontHeight, kUiFace);
  int th = measureheight(shown, m);
  Rect inner = {l.filter.x + 1, l.filter.y + 1, l.filter.w - 22, l.filter.h - 2};
  text_clipped(t, inner, kFdTextInset - 1, (l.filter.h - th) / 2 - 1, shown, kFdText, kFdFontHeight,
               kUiFace);
  // The drop arrow.
  int ax = l.filter.x + l.filter.w - 14, ay = l.filter.y + l.filter.h / 2 - 2;
  pencolor(kFdGreyText, t);
  for (int k = 0; k < 4; k++)
    drawline(ax - 4 + k + g_ox, ay + k + g_oy, ax + 4 - k + g_ox, ay + k + g_oy, t);
  if (!d.drop_open) return;
  for (int i = 0; i < d.filter_count; i++) {
    Rect r = drop_rect(l, i);
    fill(t, at(r), i == d.filter_index ? kFdRowSelected : kFdFieldBack);
    frame(t, at(r), kFdFieldFrame);
    text_clipped(t, {r.x + 1, r.y + 1, r.w - 2, r.h - 2}, kFdTextInset - 1, (r.h - th) / 2 - 1,
                 d.filters[i].description, kFdText, kFdFontHeight, kUiFace);
  }
}

void draw_ask(IMAGE* t, const Layout& l) {
  const FileDialogState& d = dlg();
  Rect a = l.ask;
  fill(t, at(a), kFdBack);
  frame(t, at(a), kFdFrame);
  fill(t, at({a.x + 1, a.y + 1, a.w - 2, kFdTitleHeight - 4}), kFdTitleBack);
  text_plain(t, a.x + kFdMargin, a.y + 6, kTextAskTitle, kFdText, kFdFontHeight);
  char line[kFileDialogNameCapacity + 32];
  char name[kFileDialogNameCapacity];
  disk_name_to_gbk(base_name(d.result.path), name, sizeof name);
  snprintf(line, sizeof line, kTextAskExists, name);
  text_clipped(t, {a.x + kFdMargin, a.y + 44, a.w - 2 * kFdMargin, 24}, 0, 0, line, kFdText,
               kFdFontHeight, kUiFace);
  text_plain(t, a.x + kFdMargin, a.y + 68, kTextAskReplace, kFdText, kFdFontHeight);
  draw_button_box(t, l.yes, kTextYes, kHitAskYes, d.ask_yes);
  draw_button_box(t, l.no, kTextNo, kHitAskNo, !d.ask_yes);
}

void draw_dialog(IMAGE* t) {
  FileDialogState& d = dlg();
  Layout l = layout();
  Rect whole = {0, 0, d.width, d.height};
  fill(t, at(whole), kFdBack);
  frame(t, at(whole), kFdFrame);
  fill(t, at({1, 1, d.width - 2, kFdTitleHeight - 1}), kFdTitleBack);
  text_clipped(t, {kFdMargin, 0, d.width - kFdCloseWidth - kFdMargin, kFdTitleHeight}, 0, 7,
               d.title, kFdText, kFdTitleFont, kUiFace);
  // Close box: a cross, red under the mouse.
  Rect c = l.close;
  if (d.hover == kHitClose) fill(t, at({c.x, c.y + 1, c.w - 1, c.h - 1}), kFdCloseHover);
  pencolor(d.hover == kHitClose ? kFdCloseCross : kFdText, t);
  int cx = c.x + c.w / 2 + g_ox, cy = c.y + c.h / 2 + g_oy;
  drawline(cx - 5, cy - 5, cx + 6, cy + 6, t);
  drawline(cx + 5, cy - 5, cx - 6, cy + 6, t);

  draw_button_box(t, l.up, kTextUp, kHitUp, false);
  draw_edit(t, l.path, &d.path, d.focus == kFdFocusPath);
  draw_list(t, l);
  const char* note = d.message[0] ? d.message : d.entries_cut ? kTextCut : "";
  text_clipped(t, {kFdMargin, l.status_y, d.width - 2 * kFdMargin, 22}, 0, 0, note,
               d.message[0] ? kFdMessageColour : kFdGreyText, kFdFontHeight, kUiFace);
  text_plain(t, kFdMargin, l.name_y + 3, kTextNameLabel, kFdText, kFdFontHeight);
  draw_edit(t, l.name, &d.name, d.focus == kFdFocusName);
  text_plain(t, kFdMargin, l.type_y + 3, kTextTypeLabel, kFdText, kFdFontHeight);
  draw_button_box(t, l.ok, d.save ? kTextSave : kTextOpen, kHitOk, true);
  draw_button_box(t, l.cancel, kTextCancel, kHitCancel, false);
  draw_filter(t, l);
  if (d.asking) draw_ask(t, l);
}

// Centres the dialog in a target of w x h, shrinking it to fit.
void place(int w, int h) {
  FileDialogState& d = dlg();
  d.width = std::min(kFdWidth, w - 2 * kFdMargin);
  d.height = std::min(kFdHeight, h - 2 * kFdMargin);
  d.width = std::max(d.width, std::min(kFdMinWidth, w));
  d.height = std::max(d.height, std::min(kFdMinHeight, h));
  d.x = (w - d.width) / 2;
  d.y = (h - d.height) / 2;
}

void path_field_from_dir() {
  char shown[kFileDialogDirCapacity];
  disk_name_to_gbk(dlg().dir, shown, sizeof shown);
  edit_set(&dlg().path, shown);
}

void text_input_at_field() {
  FileDialogState& d = dlg();
  if (d.focus == kFdFocusList || d.asking) return;
  Layout l = layout();
  Rect r = d.focus == kFdFocusPath ? l.path : l.name;
  window_text_input_rect(d.x + r.x, d.y + r.y, r.w, r.h);
}

}  // namespace

// [SECTION] HELPERS

bool file_pattern_match(const char* patterns, const char* name) {
  if (!patterns || !name) return false;
  const char* p = patterns;
  while (*p) {
    while (*p == ';' || is_space(*p)) p++;
    const char* end = p;
    while (*end && *end != ';') end++;
    const char* last = end;
    while (last > p && is_space(last[-1])) last--;
    if (last > p) {
      // "*.*" names every file, with or without a dot, as it always has.
      if ((last - p == 3 && memcmp(p, "*.*", 3) == 0) || wildcard_match(p, last, name)) return true;
    }
    p = end;
  }
  return false;
}

bool is_valid_utf8(const char* s, int len) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
  int i = 0;
  while (i < len) {
    unsigned c = p[i];
    int extra;
    unsigned min;
    if (c < 0x80) {
      i++;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3, min = 0x10000;
    } else {
      return false;
    }
    unsigned code = c & (0x3F >> extra);
    for (int k = 1; k <= extra; k++) {
      if (i + k >= len || (p[i + k] & 0xC0) != 0x80) return false;
      code = (code << 6) | (p[i + k] & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

void disk_name_to_gbk(const char* disk, char* out, int capacity) {
  if (capacity <= 0) return;
  int len = 0;
  out[0] = 0;
  const char* p = disk;
  while (*p) {
    const char* end = p;
    while (*end && *end != '/') end++;
    int n = static_cast<int>(end - p);
    if (n > 0) {
      int room = capacity - len;
      if (room <= 1) break;
      if (is_valid_utf8(p, n)) {
        len += static_cast<int>(
            utf8_to_gbk(p, static_cast<size_t>(n), out + len, static_cast<size_t>(room)));
      } else {
        int k = std::min(n, room - 1);
        memcpy(out + len, p, static_cast<size_t>(k));
        len += k;
        out[len] = 0;
      }
    }
    if (*end == '/') {
      if (len + 2 > capacity) break;
      out[len++] = '/';
      out[len] = 0;
      end++;
    }
    p = end;
  }
}

void gbk_name_to_disk(const char* gbk, char* out, int capacity) {
  if (capacity <= 0) return;
  gbk_to_utf8(gbk, strlen(gbk), out, static_cast<size_t>(capacity));
}

int file_dialog_list(const char* dir) {
  FileDialogState& d = dlg();
  d.entry_count = 0;
  d.entries_cut = false;
  DIR* h = opendir(dir);
  if (!h) return -1;
  const char* pattern = current_pattern();
  while (struct dirent* e = readdir(h)) {
    const char* name = e->d_name;
    // Hidden entries, "." and ".." are not listed.
    if (name[0] == '.') continue;
    if (strlen(name) >= static_cast<size_t>(kFileDialogNameCapacity)) continue;
    char full[kFileDialogDirCapacity];
    if (!join(full, sizeof full, dir, name)) continue;
    struct stat st;
    bool known = stat(full, &st) == 0;
    bool folder = known && S_ISDIR(st.st_mode);
    char shown[kFileDialogNameCapacity];
    disk_name_to_gbk(name, shown, sizeof shown);
    if (!folder && !file_pattern_match(pattern, shown)) continue;
    if (d.entry_count == kFileDialogEntryCapacity) {
      d.entries_cut = true;
      continue;
    }
    FileDialogEntry& en = d.entries[d.entry_count++];
    snprintf(en.disk, sizeof en.disk, "%s", name);
    snprintf(en.gbk, sizeof en.gbk, "%s", shown);
    en.folder = folder;
    en.size = known ? static_cast<long long>(st.st_size) : -1;
    en.modified = known ? st.st_mtime : 0;
  }
  closedir(h);
  std::sort(d.entries, d.entries + d.entry_count, entry_before);
  return 0;
}

int file_dialog_enter(const char* dir) {
  FileDialogState& d = dlg();
  char clean[kFileDialogDirCapacity];
  if (!normalise_path(dir, clean, sizeof clean) || !is_folder(clean)) {
    set_message(kTextCannotRead);
    return -1;
  }
  DIR* probe = opendir(clean);
  if (!probe) {
    set_message(kTextCannotRead);
    return -1;
  }
  closedir(probe);
  snprintf(d.dir, sizeof d.dir, "%s", clean);
  file_dialog_list(d.dir);
  d.selected = -1;
  d.first_row = 0;
  d.hover_row = -1;
  d.last_click_entry = -1;
  d.message[0] = 0;
  path_field_from_dir();
  return 0;
}

// [SECTION] OPERATIONS

int file_dialog_begin(const FileDialogOptions* o) {
  FileDialogState& d = dlg();
  if (!o || !o->title || o->filter_count < 0) return kFileDialogRefused;
  double (*clock)() = d.now_ms ? d.now_ms : real_now_ms;
  memset(&d, 0, sizeof d);
  d.now_ms = clock;
  d.pending_lead = -1;
  d.active = true;
  d.save = o->save;
  d.confirm_overwrite = o->confirm_overwrite;
  snprintf(d.title, sizeof d.title, "%s", o->title);
  d.filter_count = std::min(o->filter_count, kFileDialogFilterCapacity);
  for (int i = 0; i < d.filter_count; i++) {
    const FileFilter& f = o->filters[i];
    snprintf(d.filter_text[i][0], sizeof d.filter_text[i][0], "%s",
             f.description ? f.description : "");
    snprintf(d.filter_text[i][1], sizeof d.filter_text[i][1], "%s", f.pattern ? f.pattern : "*");
    d.filters[i] = {d.filter_text[i][0], d.filter_text[i][1]};
  }
  d.selected = d.hover_row = d.last_click_entry = -1;
  d.focus = kFdFocusName;
  d.outcome = kFileDialogRunning;
  if (o->initial_name && has_wildcard(o->initial_name))
    snprintf(d.typed_pattern, sizeof d.typed_pattern, "%s", o->initial_name);
  else if (o->initial_name)
    edit_set(&d.name, o->initial_name);
  bool entered =
      o->initial_dir && o->initial_dir[0] == '/' && file_dialog_enter(o->initial_dir) == 0;
  if (!entered) {
    char cwd[kFileDialogDirCapacity];
    if (!getcwd(cwd, sizeof cwd) || file_dialog_enter(cwd) != 0) file_dialog_enter("/");
  }
  IMAGE* w = windowimage();
  place(w ? imagewidth(w) : kFdWidth, w ? imageheight(w) : kFdHeight);
  window_text_input(true);
  text_input_at_field();
  return kFileDialogRunning;
}

int file_dialog_step() {
  FileDialogState& d = dlg();
  if (!d.active) return kFileDialogCancelled;
  while (d.outcome == kFileDialogRunning && keywaiting()) {
    KeyMessage k = nextkey();
    if (k.msg == kKeyDown) key_down(k.key);
    if (k.msg == kKeyChar) key_char(k.key & 0xFF);
  }
  while (d.outcome == kFileDialogRunning && mousewaiting()) mouse(nextmouse());
  text_input_at_field();
  return d.outcome;
}

void file_dialog_draw(IMAGE* target) {
  FileDialogState& d = dlg();
  IMAGE* t = target_or(target);
  if (!d.active || !t) return;
  IMAGE keep = *t;  // drawing state of the target, put back afterwards
  place(t->width, t->height);
  cliprect(0, 0, t->width, t->height, 1, t);
  backmode(kBackTransparent, t);
  textalign(kAlignLeft, kAlignTop, t);
  linestyle(kLineSolid, 0, 1, t);
  shade(t);
  g_ox = d.x;
  g_oy = d.y;
  draw_dialog(t);
  keep.pixels = t->pixels;
  *t = keep;
}

void file_dialog_end() {
  dlg().active = false;
  window_text_input(false);
}

int file_dialog_run(const FileDialogOptions* options, FileDialogResult* result) {
  if (file_dialog_begin(options) != kFileDialogRunning) return -1;
  IMAGE* win = windowimage();
  if (!win) {
    file_dialog_end();
    return -1;
  }
  // What the window showed stays behind the dialog.
  IMAGE* backdrop = makeimage(imagewidth(win), imageheight(win));
  memcpy(backdrop->pixels, win->pixels,
         sizeof(uint32_t) * static_cast<size_t>(win->width) * static_cast<size_t>(win->height));
  int r = kFileDialogRunning;
  while (r == kFileDialogRunning) {
    if (!windowalive()) {
      r = kFileDialogCancelled;
      break;
    }
    r = file_dialog_step();
    if (win->width == backdrop->width && win->height == backdrop->height)
      memcpy(win->pixels, backdrop->pixels,
             sizeof(uint32_t) * static_cast<size_t>(win->width) * static_cast<size_t>(win->height));
    if (r == kFileDialogRunning) file_dialog_draw(win);
    pacefps(g_app.high_rate_option ? kFdHighRate : kFdRate);
  }
  dropimage(backdrop);
  if (r == kFileDialogAccepted && result) *result = g_file_dialog.result;
  file_dialog_end();
  return r == kFileDialogAccepted ? 1 : 0;
}
