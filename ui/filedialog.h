// The file dialog: a modal open/save dialog drawn with the graphics layer
// inside the program's own window (Linux has no common dialog for a program
// that draws itself). A path field, the folder's entries (folders first),
// a file-name field, a filter list and the accept/cancel buttons; keyboard
// and mouse navigation; an overwrite question in save mode when asked for.
//
// Defines: g_file_dialog (FileDialogState). Main thread only; no lock.
//
// Names: names on disk are taken as UTF-8 and shown as GBK; a name that is
// not valid UTF-8 is shown as it is (it was written as GBK bytes). The
// result carries the path as its bytes on disk (what open() needs) and the
// same path and the file name converted to GBK for showing.
//
// Start reading at file_dialog_run(); tests drive file_dialog_begin() and
// file_dialog_step() through the input queues.
#pragma once
#include <cstdint>
#include <ctime>

struct IMAGE;

// [SECTION] CONSTANTS

constexpr int kFileDialogPathCapacity = 260;  // what the program's path buffers hold
constexpr int kFileDialogDirCapacity = 4096;  // folders may be browsed deeper than that
constexpr int kFileDialogNameCapacity = 256;
constexpr int kFileDialogEntryCapacity = 4096;  // entries listed per folder; the rest cut
constexpr int kFileDialogFilterCapacity = 8;
constexpr int kFileDialogPatternCapacity = 64;
constexpr int kFileDialogMessageCapacity = 160;
constexpr int kFileDialogEditCapacity = 1024;  // bytes of text in an edit field

// Results of file_dialog_run / file_dialog_step.
constexpr int kFileDialogRunning = -2;
constexpr int kFileDialogRefused = -1;  // bad options
constexpr int kFileDialogCancelled = 0;
constexpr int kFileDialogAccepted = 1;

// Geometry (dialog coordinates). The dialog is centred in the target and
// shrinks to fit a small window down to the minimum.
constexpr int kFdWidth = 680, kFdHeight = 460;
constexpr int kFdMinWidth = 440, kFdMinHeight = 320;
constexpr int kFdMargin = 12;
constexpr int kFdTitleHeight = 34;
constexpr int kFdCloseWidth = 40;
constexpr int kFdFieldHeight = 26;
constexpr int kFdPathRowY = 44;
constexpr int kFdUpWidth = 64;
constexpr int kFdLabelWidth = 78;
constexpr int kFdListTop = 80;
constexpr int kFdListBottomInset = 122;  // list bottom = height - this
constexpr int kFdRowHeight = 24;
constexpr int kFdScrollWidth = 10;
constexpr int kFdMinThumb = 20;
constexpr int kFdStatusInset = 116;  // status line top = height - this
constexpr int kFdNameRowInset = 92;  // name row top = height - this
constexpr int kFdTypeRowInset = 54;  // filter row top = height - this
constexpr int kFdButtonWidth = 84, kFdButtonHeight = 28;
constexpr int kFdDropRowHeight = 24;
constexpr int kFdWheelRows = 3;
constexpr double kFdDoubleClickMs = 500;
constexpr int kFdSizeColumn = 230;  // from the list's right edge: size column right end
constexpr int kFdDateColumn = 150;  // from the list's right edge: date column start
// The overwrite question.
constexpr int kFdAskWidth = 380, kFdAskHeight = 150;
constexpr int kFdAskButtonY = 104;

// Colours (0xAARRGGBB).
constexpr uint32_t kFdShade = 0xFF000000;
constexpr int kFdShadeAlpha = 70;
constexpr uint32_t kFdFrame = 0xFF8E9AA4;
constexpr uint32_t kFdBack = 0xFFF6F7F8;
constexpr uint32_t kFdTitleBack = 0xFFE3E8EC;
constexpr uint32_t kFdText = 0xFF1E1E1E;
constexpr uint32_t kFdGreyText = 0xFF6E6E6E;
constexpr uint32_t kFdFieldBack = 0xFFFFFFFF;
constexpr uint32_t kFdFieldFrame = 0xFFB4BEC6;
constexpr uint32_t kFdFocusFrame = 0xFF3C8CDC;
constexpr uint32_t kFdRowHover = 0xFFE8F2FC;
constexpr uint32_t kFdRowSelected = 0xFFCCE4F8;
constexpr uint32_t kFdFolderColour = 0xFFE8B84A;
constexpr uint32_t kFdFileColour = 0xFF8C9AA6;
constexpr uint32_t kFdButtonBack = 0xFFE9EDF0;
constexpr uint32_t kFdButtonHover = 0xFFD6E6F4;
constexpr uint32_t kFdDefaultButton = 0xFF3C8CDC;
constexpr uint32_t kFdCloseHover = 0xFFE81123;
constexpr uint32_t kFdMessageColour = 0xFFC42B1C;
constexpr uint32_t kFdTrack = 0xFFDDE0E3, kFdThumb = 0xFFBCC1C6;

// [SECTION] RECORDS

struct FileFilter {
  const char* description;  // GBK, e.g. "Brevix文档(*.qdx)"
  const char* pattern;      // "*.qdx", or several joined by ';'
};

struct FileDialogOptions {
  const char* title;  // GBK
  const FileFilter* filters;
  int filter_count;          // 0: everything is shown
  const char* initial_dir;   // bytes on disk; null or missing: the current directory
  const char* initial_name;  // GBK; may be null. A wildcard name is taken as a filter.
  bool save;                 // save dialog: the name may be new
  bool confirm_overwrite;    // save dialog: ask before accepting an existing file
};

struct FileDialogResult {
  char path[kFileDialogPathCapacity];      // bytes on disk, what open() takes
  char gbk_path[kFileDialogPathCapacity];  // the same path in GBK, for showing
  char name[kFileDialogNameCapacity];      // the file name part in GBK
  int filter_index;                        // filter in use when accepted
};

struct FileDialogEntry {
  char disk[kFileDialogNameCapacity];  // name on disk
  char gbk[kFileDialogNameCapacity];   // name shown
  bool folder;
  long long size;
  time_t modified;
};

// An edit field's text (GBK) with its caret.
struct LineEdit {
  char text[kFileDialogEditCapacity];
  int length;
  int caret;   // byte offset, never inside a double-byte character
  int scroll;  // pixels scrolled off on the left
};

enum FileDialogFocus { kFdFocusName, kFdFocusList, kFdFocusPath };

struct FileDialogState {
  // Set by file_dialog_begin.
  bool active;
  bool save, confirm_overwrite;
  char title[kFileDialogNameCapacity];
  FileFilter filters[kFileDialogFilterCapacity];
  char filter_text[kFileDialogFilterCapacity][2][kFileDialogPatternCapacity * 2];
  int filter_count;
  int filter_index;
  char typed_pattern[kFileDialogPatternCapacity];  // a wildcard name in use; "" none

  // The folder shown: bytes on disk, no trailing '/' except for "/".
  char dir[kFileDialogDirCapacity];
  FileDialogEntry entries[kFileDialogEntryCapacity];  // folders first, then files
  int entry_count;
  bool entries_cut;  // the folder held more than the capacity
  int selected;      // entry index, -1 none
  int first_row;
  int hover_row;  // entry index under the mouse, -1 none

  LineEdit name;     // file-name field
  int pending_lead;  // a double-byte character's lead byte waiting for its trail, or -1
  LineEdit path;     // path field (GBK of dir while not being edited)
  int focus;         // FileDialogFocus

  // Mouse.
  int hover;  // FdHit under the mouse
  int pressed;
  bool thumb_drag;
  int thumb_grab;  // pixels from the thumb's top where it was taken
  bool drop_open;  // the filter list is dropped down
  int last_click_entry;
  double last_click_ms;

  // The overwrite question; ask_yes: the "是" button has the keyboard.
  bool asking;
  bool ask_yes;
  int ask_hover;  // 0 none, 1 yes, 2 no

  char message[kFileDialogMessageCapacity];  // shown in red; "" none

  // Placement in the target, set on every draw and used by the mouse.
  int x, y, width, height;

  int outcome;  // kFileDialogRunning until accepted or cancelled
  FileDialogResult result;

  double (*now_ms)();  // clock for double clicks; tests replace it
};

extern FileDialogState g_file_dialog;

// [SECTION] OPERATIONS

// Opens the dialog's state (no drawing). kFileDialogRunning, or
// kFileDialogRefused for options without a title.
int file_dialog_begin(const FileDialogOptions* options);
// Handles every queued key and mouse message; returns kFileDialogRunning,
// kFileDialogAccepted or kFileDialogCancelled. Placement is that of the
// last draw (or centred in the window image before the first).
int file_dialog_step();
// Draws the dialog centred in target (a shade over what is there first).
void file_dialog_draw(IMAGE* target);
// Ends the dialog's state (text input off).
void file_dialog_end();
// The whole modal dialog in the window: its own frame loop until the user
// accepts or cancels. 1 accepted (result filled), 0 cancelled or the window
// was closed, -1 bad options.
int file_dialog_run(const FileDialogOptions* options, FileDialogResult* result);

// [SECTION] HELPERS (exposed for tests and other callers)

// A name matches a pattern list ("*.qdx;*.txt"), ignoring ASCII case.
bool file_pattern_match(const char* patterns, const char* name);
// Valid UTF-8 (no overlongs, no surrogates)?
bool is_valid_utf8(const char* s, int len);
// A name on disk in GBK for showing: converted when it is UTF-8, kept as it
// is otherwise. Paths are converted component by component.
void disk_name_to_gbk(const char* disk, char* out, int capacity);
// A GBK name typed by the user as bytes on disk (UTF-8).
void gbk_name_to_disk(const char* gbk, char* out, int capacity);
// Reads a folder into the entry table; 0, or -1 when it cannot be read (the
// table is then empty).
int file_dialog_list(const char* dir);
// Navigates to a folder (bytes on disk): 0, -1 when it cannot be read (the
// folder shown stays).
int file_dialog_enter(const char* dir);
