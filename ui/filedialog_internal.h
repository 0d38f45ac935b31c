// Helpers shared by the file dialog's source files; not for callers (they
// use ui/filedialog.h). Everything here works on g_file_dialog.
//
//   filedialog.cpp         begin, step, end and the modal loop
//   filedialog_names.cpp   names, patterns and paths
//   filedialog_list.cpp    reading and entering a folder
//   filedialog_edit.cpp    the two edit fields
//   filedialog_layout.cpp  placement, layout and hit tests
//   filedialog_accept.cpp  accepting a name, the overwrite question, filters
//   filedialog_input.cpp   keys and mouse
//   filedialog_draw.cpp    drawing
#pragma once
#include <cstddef>
#include <cstring>

#include "gfx/theme.h"
#include "platform/input.h"
#include "ui/filedialog.h"

namespace filedialog {

// The edit fields' font; a click places the caret by measuring with it.
constexpr int kFdFieldFont = 16;
inline constexpr const char* kFieldFace = kFontFaces[kFontContent];
constexpr int kFdTextInset = 6;  // text inside a field or row

inline FileDialogState& dlg() { return g_file_dialog; }

// Copies a text field into a buffer of the same capacity: the text and its
// NUL always fit, so nothing can be cut.
template <size_t N>
void copy_field(char (&dst)[N], const char (&src)[N]) {
  memcpy(dst, src, N);
}

// [SECTION] NAMES AND PATTERNS (filedialog_names.cpp)

// Bytes of the character at s (a GBK double-byte character counts whole).
int char_bytes(const char* s);
bool is_space(char c);
// Copies what fits, never half a double-byte character.
void copy_cut(char* dst, size_t capacity, const char* src);
bool has_wildcard(const char* s);
// out = dir + "/" + name; false when it does not fit.
bool join(char* out, int capacity, const char* dir, const char* name);
// Lexical clean-up of an absolute path: no "." or ".." parts, no doubled
// or trailing '/'. False for a relative path or one that does not fit.
bool normalise_path(const char* in, char* out, int capacity);
bool is_folder(const char* path);
bool exists(const char* path);
const char* base_name(const char* path);
void set_message(const char* text);

// [SECTION] FOLDER LISTING (filedialog_list.cpp)

// The path field shows the folder again (as GBK).
void path_field_from_dir();

// [SECTION] EDIT FIELDS (filedialog_edit.cpp)

void edit_set(LineEdit* e, const char* text);
// A typed character; a double-byte character arrives as two.
void edit_char(LineEdit* e, int c);
// One line of the clipboard at the caret.
void edit_paste(LineEdit* e);
// Caret and editing keys; false when the key is not an editing key.
bool edit_key(LineEdit* e, int vk);
// The caret position nearest to x pixels into the text.
int edit_caret_at(const LineEdit* e, int x);
// A scratch image with the font set, for measuring.
IMAGE* measurer(int height, const char* face);

// [SECTION] LAYOUT AND HIT TESTS (filedialog_layout.cpp)

struct Rect {
  int x, y, w, h;
};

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

// Centres the dialog in a target of w x h, shrinking it to fit.
void place(int w, int h);
Layout layout();
bool scrollable(const Layout& l);
int max_first_row(const Layout& l);
void clamp_first_row(const Layout& l);
Rect thumb_rect(const Layout& l);
// Row i of the dropped-down filter list.
Rect drop_rect(const Layout& l, int i);
// Entry index of the list row at y, or -1.
int row_at(const Layout& l, int y);
// What is at (x, y) in dialog coordinates; *drop_item gets the filter row
// for kHitDrop.
int hit_test(const Layout& l, int x, int y, int* drop_item);
void ensure_visible(int entry);
// Text input goes to the focused field's place on the screen.
void text_input_at_field();

// [SECTION] ACCEPTING (filedialog_accept.cpp)

void select_entry(int entry);
void go_up();
void open_selected_folder();
// Accepts what the name field names: a file, a folder to enter, or a
// wildcard pattern to list by.
void accept_name();
void answer_ask(bool yes);
void choose_filter(int index);
// Enters the folder the path field names.
void navigate_path_field();

// [SECTION] INPUT (filedialog_input.cpp)

void key_down(int vk);
void key_char(int c);
void mouse(const MouseMessage& m);

}  // namespace filedialog
