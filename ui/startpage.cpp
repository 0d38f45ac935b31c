// The start page (see ui/startpage.h).
//
// [SECTION] TABLES
// [SECTION] RULES
// [SECTION] CHOOSING AND OPENING
// [SECTION] BROWSER
// [SECTION] HIT TESTS AND MOUSE
// [SECTION] DRAWING
// [SECTION] STEPS
// [SECTION] SPINE INTERFACE
#include "ui/startpage.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "board/workers.h"
#include "core/settings.h"
#include "core/state.h"
#include "gfx/gfx.h"
#include "gfx/theme.h"
#include "platform/clock.h"
#include "platform/gbk.h"
#include "platform/window.h"
#include "store/store.h"
#include "ui/dialogs.h"

// The environment handed to each program spawn_detached starts.
extern char** environ;

// The page's single state; start_page_begin zeroes it apart from its three function hooks.
StartPageState g_start;

// [SECTION] TABLES

const StartLink kStartLinks[kStartLinkCount] = {
    {0, 0, "Brevix是什么？", 66},
    {0, 1, "如何加速写作过程？", 67},
    {0, 2, "为什么要优化写作流程？", 68},
    {0, 6, "有哪些便捷特性？", 69},
    {1, 0, "应用界面", 70},
    {1, 2, "创作流程", 71},
};

namespace {

// Order follows the picture indexes: draw_buttons adds 0, 1 or 2 to the minimise and close base
// pictures for normal, hovered and pressed. start_page_begin loads each name from the "IMGS"
// resources.
constexpr const char* kPictureNames[] = {
    "START_MIN_0",     "START_MIN_1",   "START_MIN_2",       "START_CLOSE_0",
    "START_CLOSE_1",   "START_CLOSE_2", "START_NEW_0",       "START_NEW_1",
    "START_OPEN_0",    "START_OPEN_1",  "START_FEAT",        "START_ABC",
    "START_WALLPAPER", "START_LOCK",    "START_SELECT_LEFT", "START_SELECT_RIGHT",
};
// Keeps the name table and kStartPictureCount the same length.
static_assert(sizeof kPictureNames / sizeof kPictureNames[0] == kStartPictureCount);

constexpr const char* kProgramName = "Brevix";
constexpr const char* kTextRecent = "最近使用的文档";
constexpr const char* kTextNoRecent = "还没有文档，请创建或载入一个。";
constexpr const char* kTextNew = "创建文档";
constexpr const char* kTextOpen = "载入文档";
constexpr const char* kTextLearn = "了解";
constexpr const char* kTextQuick = "快速入门";
constexpr const char* kTextInUse = "这个记忆正在使用，不能重复打开。";
// One decimal, a literal percent sign, then the item: 42.5 and an item "a" give "42.5%   a".
constexpr const char* kTextProgress = "%.1f%%   %s";
constexpr const char* kTextVersion = "Brevix V%d.%d";
constexpr const char* kTextBadPath = "这个文档的路径太长或无法使用，不能打开。";
constexpr const char* kTextBadWorkspace = "这个文档的工作区无法载入，没有打开。";
constexpr const char* kCreateTitle = "创建文档...";
constexpr const char* kLoadTitle = "载入文档...";
constexpr const char* kDocumentExtension = ".qdx";
// The extension's length without its terminator; start_fix_new_name copies one byte more to bring
// the terminator along.
constexpr int kDocumentExtensionLength = 4;
constexpr const char* kEllipsis = "...";

// Label and pattern pairs; kDocumentFilterCount must match the number of rows.
const FileFilter kDocumentFilters[] = {
    {"Brevix文档(*.qdx)", "*.qdx"},
    {"All Files(*.*)", "*.*"},
};
constexpr int kDocumentFilterCount = 2;

const char* const kUiFace = kFontFaces[kFontInterface];
// Learn links sit on a 3-by-3 grid: slot/3 picks the column, slot%3 the row, so slot 6 is at (742,
// 258).
constexpr int kLearnColumns[3] = {498, 620, 742};
constexpr int kLearnRows[3] = {258, 288, 318};
// Quick links fill two columns, rows 30 apart: slot 2 is at (492, 423+30 = 453).
constexpr int kQuickColumns[2] = {492, 712};
constexpr int kQuickTop = 423, kQuickPitch = 30;
constexpr int kWheelRowsPerNotch = 1;
// Frames per second for run_start_page: normal, with the high-rate option, and while minimised.
constexpr int kPageRate = 30, kPageHighRate = 60, kPageMinimisedRate = 6;
constexpr int kVersionShadowOffset = 1;
constexpr int kDamageNoticeCapacity = 512;

// Default hooks; start_page_begin keeps any clock, URL opener or document opener already set on
// g_start and falls back to these only when none is.
double real_now_ms() { return clock_ms(); }
int browser_open(const char* url) { return spawn_detached("xdg-open", url); }

StartPageState& sp() { return g_start; }

// The text is cut to the buffer; draw_page shows it until message_until passes.
void show_message(const char* text) {
  snprintf(sp().message, sizeof sp().message, "%s", text);
  sp().message_until = sp().now_ms() + kStartMessageMs;
}

// Recent entries are raw records: name and path are C strings at fixed offsets, and the in-use
// flag is one byte.
const char* entry_name(int index) {
  return reinterpret_cast<const char*>(recent_entry(index) + kRecentNameOffset);
}
const char* entry_path(int index) {
  return reinterpret_cast<const char*>(recent_entry(index) + kRecentPathOffset);
}
bool entry_in_use(int index) { return recent_entry(index)[kRecentInUseOffset] != 0; }

// The last first row: with N visible rows and N+3 entries it is 3; with fewer entries than rows it
// is 0.
int max_first_row() {
  int m = recent_count() - kStartVisibleRows;
  return m > 0 ? m : 0;
}

void clamp_first_row() { sp().first_row = std::clamp(sp().first_row, 0, max_first_row()); }

// The in-use flags follow other copies of the program opening and closing
// documents while the page is shown.
void probe_in_use() {
  // Every entry's flag is rewritten from a fresh check; start_page_step calls this every
  // kStartInUseProbeMs while the page is idle.
  for (int i = 0; i < recent_count(); i++)
    recent_entry(i)[kRecentInUseOffset] = document_in_use(entry_path(i)) ? 1 : 0;
}

}  // namespace

// [SECTION] RULES

int start_thumb_height(int n) {
  // A count of zero or less counts as 1, so nothing divides by zero; the thumb is the rule divided
  // by the entry count, never taller than the track.
  if (n <= 0) n = 1;
  int h = kStartThumbRule / n;
  return h > kStartScrollHeight ? kStartScrollHeight : h;
}

// Returns 0 when the name is already a document (both left unchanged), -1 when either buffer lacks
// room for 4 more bytes plus the terminator, 1 after appending the extension to both: a
// 255-character path fits a 260-byte buffer, 256 does not.
int start_fix_new_name(char* path, int path_capacity, char* name, int name_capacity) {
  if (start_name_is_document(name)) return 0;
  size_t p = strlen(path), n = strlen(name);
  if (p + kDocumentExtensionLength >= static_cast<size_t>(path_capacity) ||
      n + kDocumentExtensionLength >= static_cast<size_t>(name_capacity))
    return -1;
  memcpy(path + p, kDocumentExtension, kDocumentExtensionLength + 1);
  memcpy(name + n, kDocumentExtension, kDocumentExtensionLength + 1);
  return 1;
}

// Only the text from the first dot is compared: "notes.qdx" passes, "notes" and "notes.v2.qdx" do
// not.
bool start_name_is_document(const char* name) {
  const char* dot = strchr(name, '.');
  return dot && strcmp(dot, kDocumentExtension) == 0;
}

// Site prefix, article path, then the article number; snprintf cuts the URL to capacity.
void start_article_url(int article, char* out, int capacity) {
  snprintf(out, static_cast<size_t>(capacity), "%s%s%d", BREVIX_SITE_URL, kStartArticlePath,
           article);
}

// [SECTION] CHOOSING AND OPENING

int start_open_entry(int index) {
  // Returns -2 for an index out of range or a path set_workspace refuses (with a message), -1 when
  // another copy has the document, 0 once the opener is started.
  StartPageState& s = sp();
  if (index < 0 || index >= recent_count()) return -2;
  // Asked now, not at start: another copy may have opened it since.
  bool in_use = document_in_use(entry_path(index));
  recent_entry(index)[kRecentInUseOffset] = in_use ? 1 : 0;
  if (in_use) return -1;
  if (set_workspace(entry_path(index)) != 0) {
    show_message(kTextBadPath);
    return -2;
  }
  // The window title is then taken from entry 0, where the promoted entry sits.
  promote_recent(index);
  snprintf(s.document_name, sizeof s.document_name, "%s", entry_name(0));
  windowtitle(s.document_name);
  // While loading, click ignores rows and the buttons, and hover rows are not shown.
  s.mode = kStartLoading;
  s.hover_row = -1;
  s.first_row = 0;
  // A result left from an earlier, refused attempt must not be taken for
  // this one before the opener has started.
  g_workers.document_ready = 0;
  // opener_started is set before the opener runs so start_page_step waits for its result.
  s.opener_started = true;
  s.start_opener();
  return 0;
}

int start_choose_document(const char* path, const char* name) {
  // A path already in the list goes straight to start_open_entry, which does its own set_workspace
  // check; a new path is checked, added and the list written before opening.
  int index = find_recent(path);
  if (index < 0) {
    // Checked before the list takes it: a path the store cannot use would
    // stay in the list for ever.
    if (set_workspace(path) != 0) {
      show_message(kTextBadPath);
      return -2;
    }
    index = add_recent(name, path);
    if (index < 0) {
      show_message(kTextBadPath);
      return -2;
    }
    write_recent();
  }
  return start_open_entry(index);
}

namespace {

// The dialog is recorded only when file_dialog_begin reports it running; otherwise the press has
// no effect.
void open_dialog(int which) {
  StartPageState& s = sp();
  FileDialogOptions o{};
  o.title = which == kStartCreateDialog ? kCreateTitle : kLoadTitle;
  o.filters = kDocumentFilters;
  o.filter_count = kDocumentFilterCount;
  o.initial_dir = g_app.workspace_dir;
  o.save = which == kStartCreateDialog;
  // Choosing an existing document here opens it; nothing is overwritten.
  o.confirm_overwrite = false;
  if (file_dialog_begin(&o) == kFileDialogRunning) s.dialog = which;
}

// Copied into local buffers because start_fix_new_name appends in place; a created name gains the
// extension, while a loaded name that is not a document is dropped without a message.
void dialog_accepted(int which, const FileDialogResult& r) {
  char path[kFileDialogPathCapacity];
  char name[kFileDialogNameCapacity];
  snprintf(path, sizeof path, "%s", r.path);
  snprintf(name, sizeof name, "%s", r.name);
  if (which == kStartCreateDialog) {
    if (start_fix_new_name(path, sizeof path, name, sizeof name) < 0) {
      show_message(kTextBadPath);
      return;
    }
  } else if (!start_name_is_document(name)) {
    return;  // not a document: ignored
  }
  start_choose_document(path, name);
}

// What the opener found wrong is told once, in the main window; the board
// starts on the frame that took the recovered notes.
void post_opening_notices() {
  // The damage notice is posted only when formatting yields a positive length; the frame is
  // written to the document record only for a first damaged frame that is set (selector at least
  // 0) and in the current section.
  if (g_settings.doc_unsaved) box_post_notice(kDocUnsavedText);
  char notice[kDamageNoticeCapacity];
  if (format_damage_notice(g_store.damage, notice, sizeof notice) <= 0) return;
  box_post_notice(notice);
  const NodeAddress& first = g_store.damage.first_frame;
  if (first.selector >= 0 && first.section == g_store.current_section)
    put_u32(g_settings.doc + kDocFrameIndexOffset, static_cast<uint32_t>(first.frame));
}

// Three endings: a refused open or an unreadable workspace return the page to idle with its own
// title, and a good open posts the notices and sets the outcome that ends the page loop.
void opener_finished() {
  StartPageState& s = sp();
  s.opener_started = false;
  if (g_workers.open_result == kOpenRefused) {
    // Another copy took the document between our look and the opener's.
    if (g_workers.settings_result == -2 && recent_count() > 0)
      recent_entry(0)[kRecentInUseOffset] = 1;
    else
      show_message(kTextBadPath);
    s.mode = kStartIdle;
    windowtitle(kStartTitle);
    return;
  }
  if (g_workers.open_result < 0) {
    // A workspace that could not be read whole is not handed to the board:
    // working on part of it could overwrite what was not read.
    unload_workspace();
    close_document_settings();
    show_message(kTextBadWorkspace);
    s.mode = kStartIdle;
    windowtitle(kStartTitle);
    return;
  }
  post_opening_notices();
  s.outcome = kStartOpened;
}

}  // namespace

// [SECTION] BROWSER

int spawn_detached(const char* program, const char* argument) {
  // Returns -1 for a null program or argument, a failed action list or a failed spawn, else 0;
  // posix_spawnp looks the program up on the search path.
  if (!program || !argument) return -1;
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  // Nothing of the browser's chatter reaches our console.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};
  pid_t pid;
  int r = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (r != 0) return -1;
  // The child is reaped on a detached thread, retrying waitpid after interruptions, so the caller
  // never blocks on it.
  std::thread([pid] {
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return 0;
}

// [SECTION] HIT TESTS AND MOUSE

namespace {

// A rectangle by corner and size, as the page's layout constants give it.
struct Box {
  int x, y, w, h;
};

// Strict on all sides: a box at x 10 and 20 wide takes x 11 to 29.
bool inside(Box b, int x, int y) { return x > b.x && x < b.x + b.w && y > b.y && y < b.y + b.h; }

// The position comes from the group's grid, the size from measuring the text in the link font on a
// 1-by-1 scratch image that is made on the first call and kept.
Box link_box(int i) {
  const StartLink& l = kStartLinks[i];
  int x, y;
  if (l.group == 0) {
    x = kLearnColumns[l.slot / 3];
    y = kLearnRows[l.slot % 3];
  } else {
    x = kQuickColumns[l.slot % 2];
    y = kQuickTop + kQuickPitch * (l.slot / 2);
  }
  static IMAGE* m = nullptr;
  if (!m) m = makeimage(1, 1);
  usefont(kStartLinkHeight, 0, kUiFace, m);
  return {x, y, measurewidth(l.text, m), measureheight(l.text, m)};
}

Box row_box(int k) {
  return {kStartListX, kStartListY + kStartRowPitch * k, kStartListWidth, kStartRowPitch};
}

// Fewer than kStartVisibleRows when the list ends before the window does.
int visible_rows() { return std::min(kStartVisibleRows, recent_count() - sp().first_row); }

bool scroll_shown() { return recent_count() > kStartVisibleRows; }

// The thumb top is in proportion to first_row: with a 200-pixel track and 20 entries, first_row 5
// puts it 50 pixels down; it is then held inside the track.
Box thumb_box() {
  int n = recent_count();
  int th = start_thumb_height(n);
  int ty = kStartScrollY + (n > 0 ? sp().first_row * kStartScrollHeight / n : 0);
  if (ty + th > kStartScrollY + kStartScrollHeight) ty = kStartScrollY + kStartScrollHeight - th;
  return {kStartScrollX, ty, kStartScrollWidth, th};
}

// Regions are tested in a fixed order and the first match wins; row and link stay -1 unless that
// kind was hit. The drag band is tested last, so boxes inside it are found first.
int hit_test(int x, int y, int* row, int* link) {
  *row = -1;
  *link = -1;
  if (inside({kStartMinX, kStartBoxY, kStartBoxWidth, kStartBoxHeight}, x, y)) return kStartHitMin;
  if (inside({kStartCloseX, kStartBoxY, kStartBoxWidth, kStartBoxHeight}, x, y))
    return kStartHitClose;
  if (inside({kStartNewX, kStartButtonY, kStartButtonWidth, kStartButtonHeight}, x, y))
    return kStartHitNew;
  if (inside({kStartOpenX, kStartButtonY, kStartButtonWidth, kStartButtonHeight}, x, y))
    return kStartHitOpen;
  for (int k = 0; k < visible_rows(); k++)
    if (inside(row_box(k), x, y)) {
      *row = sp().first_row + k;
      return kStartHitRow;
    }
  if (scroll_shown() &&
      inside({kStartScrollX, kStartScrollY, kStartScrollWidth, kStartScrollHeight}, x, y))
    return kStartHitScroll;
  for (int i = 0; i < kStartLinkCount; i++)
    if (inside(link_box(i), x, y)) {
      *link = i;
      return kStartHitLink;
    }
  if (y < kStartDragBand && x >= 0 && x < kStartWidth && y >= 0) return kStartHitDragBand;
  return kStartHitNone;
}

// The grab offset keeps the thumb where it was taken; the top rounds to the nearest row: a
// 200-pixel track with 20 entries and a top 57 pixels down gives (57*20+100)/200 = 6.
void thumb_to(int y) {
  StartPageState& s = sp();
  int n = recent_count();
  if (n <= 0) return;
  int top = y - s.thumb_grab - kStartScrollY;
  // Whole rows: the nearest row for the thumb's top.
  s.first_row = (top * n + kStartScrollHeight / 2) / kStartScrollHeight;
  clamp_first_row();
}

// Minimise and links work in any mode; close, new, open and rows only while idle.
void click(int hit, int row, int link) {
  StartPageState& s = sp();
  bool idle = s.mode == kStartIdle;
  switch (hit) {
    case kStartHitMin:
      window_minimise();
      break;
    case kStartHitClose:
      if (idle) s.outcome = kStartClosed;
      break;
    case kStartHitNew:
      if (idle) open_dialog(kStartCreateDialog);
      break;
    case kStartHitOpen:
      if (idle) open_dialog(kStartLoadDialog);
      break;
    case kStartHitRow:
      if (idle) start_open_entry(row);
      break;
    case kStartHitLink: {
      char url[kFileDialogPathCapacity];
      start_article_url(kStartLinks[link].article, url, sizeof url);
      s.open_url(url);
      break;
    }
    default:
      break;
  }
}

// A window or thumb drag takes every message until the left button is released; the window moves
// by the pointer's offset from where it was grabbed.
void page_mouse(const MouseMessage& m) {
  StartPageState& s = sp();
  int x = m.x, y = m.y;
  bool left = (m.flags & kButtonLeft) != 0;
  if (s.window_drag) {
    if (m.msg == kMouseMove) window_move(g_window.x + x - s.grab_x, g_window.y + y - s.grab_y);
    if (m.msg == kMouseUp && left) s.window_drag = false;
    return;
  }
  if (s.thumb_drag) {
    if (m.msg == kMouseMove) thumb_to(y);
    if (m.msg == kMouseUp && left) s.thumb_drag = false;
    return;
  }
  int row, link;
  int hit = hit_test(x, y, &row, &link);
  s.hover = hit;
  // Rows do not highlight while a document loads.
  s.hover_row = s.mode == kStartIdle ? row : -1;
  s.hover_link = link;
  switch (m.msg) {
    case kMouseWheel:
      if (x < kStartBandWidth && s.mode == kStartIdle) {
        // The wheel scrolls only over the left band while idle; the hover row is tested again
        // because the rows moved under the pointer.
        s.first_row -= m.wheel / kWheelStep * kWheelRowsPerNotch;
        clamp_first_row();
        hit_test(x, y, &s.hover_row, &link);
      }
      break;
    case kMouseDown:
      if (!left) break;
      // A new press clears the ignore flag left by a closed dialog.
      s.ignore_release = false;
      s.pressed = hit;
      if (hit == kStartHitScroll && s.mode == kStartIdle) {
        Box t = thumb_box();
        // A press on the thumb starts a drag; on the track above or below it pages by
        // kStartVisibleRows.
        if (y > t.y && y < t.y + t.h) {
          s.thumb_drag = true;
          s.thumb_grab = y - t.y;
        } else {
          s.first_row += y < t.y ? -kStartVisibleRows : kStartVisibleRows;
          clamp_first_row();
        }
      } else if (hit == kStartHitDragBand) {
        s.window_drag = true;
        s.grab_x = x;
        s.grab_y = y;
      }
      break;
    case kMouseUp:
      if (!left) break;
      s.pressed = kStartHitNone;
      // The first release after a dialog closes is dropped, so it cannot click the page under
      // where the dialog was.
      if (s.ignore_release) {
        s.ignore_release = false;
        break;
      }
      // The action follows where the button is released; pressed only changes how the boxes are
      // drawn.
      click(hit, row, link);
      break;
    default:
      break;
  }
}

// [SECTION] DRAWING

void put_keyed(IMAGE* p, int picture, int x, int y) {
  // Pixels of the key colour are left out and the rest blended with kButtonAlpha.
  putimage_keyblend(p, sp().pictures[picture], x, y, kButtonKey, kButtonAlpha);
}

void text(IMAGE* p, int x, int y, const char* s, int height, uint32_t colour) {
  usefont(height, 0, kUiFace, p);
  pencolor(colour, p);
  textat(x, y, s, p);
}

// Text cut with "..." to fit max_w pixels (never half a character).
void text_fitted(IMAGE* p, int x, int y, const char* s, int max_w, int height, uint32_t colour) {
  // Text that fits is drawn whole; otherwise the longest prefix of whole characters, a GBK lead
  // byte and its follower counted as one, that fits with the ellipsis is drawn, then the ellipsis.
  usefont(height, 0, kUiFace, p);
  pencolor(colour, p);
  int len = static_cast<int>(strlen(s));
  if (measurewidthn(s, len, p) <= max_w) {
    textat(x, y, s, p);
    return;
  }
  int room = max_w - measurewidth(kEllipsis, p);
  int fit = 0;
  for (int i = 0; i < len;) {
    int step = gbk_lead(static_cast<unsigned char>(s[i])) && i + 1 < len ? 2 : 1;
    if (measurewidthn(s, i + step, p) > room) break;
    i += step;
    fit = i;
  }
  textatn(x, y, s, fit, p);
  textat(x + measurewidthn(s, fit, p), y, kEllipsis, p);
}

// The list draws only the visible entries; the scrollbar appears only when entries outnumber
// visible rows.
void draw_list(IMAGE* p) {
  StartPageState& s = sp();
  text(p, kStartHeadingX, kStartHeadingY, kTextRecent, kStartHeadingHeight, kStartHeadingColour);
  if (recent_count() == 0)
    text(p, kStartListX + kStartRowTextDx, kStartListY + kStartRowTextDy, kTextNoRecent,
         kStartLinkHeight, kStartRowColour);
  for (int k = 0; k < visible_rows(); k++) {
    int e = s.first_row + k;
    Box b = row_box(k);
    bool hovered = e == s.hover_row;
    if (hovered) {
      put_keyed(p, kPicSelectLeft, b.x, b.y);
      put_keyed(p, kPicSelectRight, b.x + kStartSelectHalf, b.y);
    }
    // The name stops 4 pixels before where the lock picture goes, whether or not the lock is
    // drawn.
    text_fitted(p, b.x + kStartRowTextDx, b.y + kStartRowTextDy, entry_name(e),
                kStartLockDx - kStartRowTextDx - 4, kStartRowTextHeight,
                hovered ? kStartRowHoverColour : kStartRowColour);
    if (entry_in_use(e)) {
      put_keyed(p, kPicLock, b.x + kStartLockDx, b.y + kStartLockDy);
      if (hovered)
        text(p, kStartMessageX, kStartMessageY, kTextInUse, kStartMessageHeight,
             kStartMessageColour);
    }
  }
  if (!scroll_shown()) return;
  fillcolor(kStartTrack, p);
  fillbox(kStartScrollX, kStartScrollY, kStartScrollX + kStartScrollWidth,
          kStartScrollY + kStartScrollHeight, p);
  Box t = thumb_box();
  // The thumb shows its hover colour while dragged or while the pointer is over the scroll track.
  fillcolor(s.thumb_drag || s.hover == kStartHitScroll ? kStartThumbHover : kStartThumb, p);
  fillbox(t.x, t.y, t.x + t.w, t.y + t.h, p);
}

void draw_buttons(IMAGE* p) {
  StartPageState& s = sp();
  bool over_new = s.hover == kStartHitNew, over_open = s.hover == kStartHitOpen;
  put_keyed(p, over_new ? kPicNew1 : kPicNew0, kStartNewX, kStartButtonY);
  put_keyed(p, over_open ? kPicOpen1 : kPicOpen0, kStartOpenX, kStartButtonY);
  text(p, kStartNewX + kStartButtonTextDx, kStartButtonY, kTextNew, kStartButtonTextHeight,
       over_new ? kStartButtonTextHover : kStartButtonText);
  text(p, kStartOpenX + kStartButtonTextDx, kStartButtonY, kTextOpen, kStartButtonTextHeight,
       over_open ? kStartButtonTextHover : kStartButtonText);
  // 0 normal, 1 hovered, 2 hovered while pressed; the value is added to the base picture index.
  auto state = [&](int hit) { return s.hover != hit ? 0 : s.pressed == hit ? 2 : 1; };
  put_keyed(p, kPicMin0 + state(kStartHitMin), kStartMinX, kStartBoxY);
  put_keyed(p, kPicClose0 + state(kStartHitClose), kStartCloseX, kStartBoxY);
}

void draw_links(IMAGE* p) {
  StartPageState& s = sp();
  pencolor(kStartLine, p);
  drawline(kStartLinkLeft, kStartLinkLineY, kStartLinkRight, kStartLinkLineY, p);
  put_keyed(p, kPicFeat, kStartLinkLeft, kStartLearnIconY);
  text(p, kStartLearnTextX, kStartLearnTextY, kTextLearn, kStartGroupHeadingHeight,
       kStartHeadingColour);
  put_keyed(p, kPicAbc, kStartLinkLeft, kStartQuickIconY);
  text(p, kStartLearnTextX, kStartQuickTextY, kTextQuick, kStartGroupHeadingHeight,
       kStartHeadingColour);
  for (int i = 0; i < kStartLinkCount; i++) {
    Box b = link_box(i);
    bool hovered = i == s.hover_link;
    text(p, b.x, b.y, kStartLinks[i].text, kStartLinkHeight,
         hovered ? kStartLinkHover : kStartLinkColour);
    if (hovered) drawline(b.x, b.y + b.h - 1, b.x + b.w, b.y + b.h - 1, p);
  }
}

// Shown only while not idle. Progress and item are copied under ProgressLock and the copy is
// terminated locally; percent is held between 0 and kProgressFullScale before the bar width is
// worked out. Modes other than loading show the item text alone.
void draw_progress(IMAGE* p) {
  StartPageState& s = sp();
  if (s.mode == kStartIdle) return;
  float percent;
  char item[kProgressItemCapacity];
  {
    std::lock_guard<std::recursive_mutex> hold(ProgressLock);
    percent = g_app.load_progress;
    memcpy(item, g_store.progress_item, sizeof item);
  }
  item[sizeof item - 1] = 0;
  percent = std::clamp(percent, 0.0f, kProgressFullScale);
  char line[kProgressItemCapacity + 32];
  if (s.mode == kStartLoading) {
    fillcolor(kStartProgressBar, p);
    int right = kStartProgressX + static_cast<int>(percent * kStartProgressPerPercent);
    fillbox(kStartProgressX, kStartProgressTop, right, kStartProgressBottom, p);
    snprintf(line, sizeof line, kTextProgress, percent, item);
  } else {
    snprintf(line, sizeof line, "%s", item);
  }
  text(p, kStartProgressTextX, kStartProgressTextY, line, kStartProgressTextHeight,
       kStartProgressText);
}

// Aligned right and bottom; the shadow is drawn first and the text one pixel up and left over it,
// then the alignment goes back to left-top for the other text.
void draw_version(IMAGE* p) {
  char v[64];
  snprintf(v, sizeof v, kTextVersion, kVersionMajor, kVersionMinor);
  textalign(kAlignRight, kAlignBottom, p);
  text(p, kStartVersionRight, kStartVersionBottom, v, kStartVersionHeight, kStartVersionShadow);
  text(p, kStartVersionRight - kVersionShadowOffset, kStartVersionBottom - kVersionShadowOffset, v,
       kStartVersionHeight, kStartVersionColour);
  textalign(kAlignLeft, kAlignTop, p);
}

// Everything is drawn into the off-screen page; putimage draws to the current target, so the
// target is switched to the page for the wallpaper and restored.
void draw_page(IMAGE* p) {
  StartPageState& s = sp();
  backmode(kBackTransparent, p);
  textalign(kAlignLeft, kAlignTop, p);
  fillcolor(kStartBackground, p);
  fillbox(0, 0, kStartWidth, kStartHeight, p);
  fillcolor(kStartBand, p);
  fillbox(0, 0, kStartBandWidth, kStartHeight, p);
  IMAGE* keep = g_gfx.target;
  drawto(p);
  putimage(0, 0, s.pictures[kPicWallpaper]);
  drawto(keep);
  text(p, kStartNameX, kStartNameY, kProgramName, kStartNameHeight, kStartNameColour);
  draw_list(p);
  draw_buttons(p);
  draw_links(p);
  draw_progress(p);
  if (s.message[0] && s.now_ms() < s.message_until)
    text(p, kStartMessageX, kStartMessageY, s.message, kStartMessageHeight, kStartMessageColour);
  draw_version(p);
}

}  // namespace

// [SECTION] STEPS

void start_page_begin() {
  // The three hooks are saved across the memset so ones set before the page began survive; every
  // other field starts at zero.
  StartPageState& s = sp();
  double (*clock)() = s.now_ms ? s.now_ms : real_now_ms;
  int (*open_url)(const char*) = s.open_url ? s.open_url : browser_open;
  void (*opener)() = s.start_opener ? s.start_opener : open_document_async;
  memset(&s, 0, sizeof s);
  s.now_ms = clock;
  s.open_url = open_url;
  s.start_opener = opener;
  s.mode = kStartIdle;
  s.hover_row = s.hover_link = -1;
  s.outcome = kStartRunning;
  s.next_probe_ms = s.now_ms() + kStartInUseProbeMs;

  // Centred on the whole screen, borderless, with a minimise box.
  WindowRect screen = screen_rect();
  int x, y;
  // Centred on the screen, but never left of or above its corner when the page is larger.
  start_page_origin(screen.x, screen.y, screen.width, screen.height, &x, &y);
  windowflags(kWindowFlagsProgram, x, y);
  openwindow(kStartWidth, kStartHeight, kWindowFlagsProgram);
  placewindow(x, y, true);
  windowtitle(kStartTitle);
  window_raise();

  for (int i = 0; i < kStartPictureCount; i++) {
    s.pictures[i] = makeimage(1, 1);
    getimage(s.pictures[i], "IMGS", kPictureNames[i]);
  }
  s.page = makeimage(kStartWidth, kStartHeight);
  s.active = true;
}

// A 1920-wide screen at x 0 with a 960-wide page gives x 480; a screen narrower than the page
// gives its own x.
void start_page_origin(int screen_x, int screen_y, int screen_w, int screen_h, int* x, int* y) {
  *x = screen_x + std::max(0, (screen_w - kStartWidth) / 2);
  *y = screen_y + std::max(0, (screen_h - kStartHeight) / 2);
}

// Returns the outcome each step. When the window is gone, a load already started is waited for
// before the page reports closed.
int start_page_step() {
  StartPageState& s = sp();
  if (!s.active) return kStartClosed;
  if (!windowalive()) {
    // A document being loaded finishes first; then the page is closed.
    if (s.opener_started && !g_workers.document_ready) return kStartRunning;
    s.outcome = kStartClosed;
    return s.outcome;
  }
  if (s.dialog != kStartNoDialog) {
    int r = file_dialog_step();
    if (r != kFileDialogRunning) {
      int which = s.dialog;
      FileDialogResult result = g_file_dialog.result;
      file_dialog_end();
      s.dialog = kStartNoDialog;
      s.ignore_release = true;
      if (r == kFileDialogAccepted) dialog_accepted(which, result);
    }
  } else {
    // Mouse messages are handled until one ends the page or opens a dialog; later ones stay
    // queued.
    while (s.outcome == kStartRunning && s.dialog == kStartNoDialog && mousewaiting())
      page_mouse(nextmouse());
    // The page takes no keys; none is left for the main window either.
    while (s.dialog == kStartNoDialog && keywaiting()) nextkey();
  }
  // The opener's result is picked up on the first step after it reports the document ready.
  if (s.mode == kStartLoading && s.opener_started && g_workers.document_ready) opener_finished();
  if (s.mode == kStartIdle && s.now_ms() >= s.next_probe_ms) {
    probe_in_use();
    s.next_probe_ms = s.now_ms() + kStartInUseProbeMs;
  }
  return s.outcome;
}

// The page is composed off screen, copied to the window in one step, and any open dialog is drawn
// over it.
void start_page_draw() {
  StartPageState& s = sp();
  if (!s.active) return;
  draw_page(s.page);
  IMAGE* win = windowimage();
  if (!win) return;
  IMAGE* keep = g_gfx.target;
  drawto(win);
  putimage(0, 0, s.page);
  drawto(keep);
  if (s.dialog != kStartNoDialog) file_dialog_draw(win);
}

// Safe to follow any step: the open dialog, pictures and page are released, and active false makes
// start_page_step report closed.
void start_page_end() {
  StartPageState& s = sp();
  if (s.dialog != kStartNoDialog) file_dialog_end();
  s.dialog = kStartNoDialog;
  for (IMAGE*& picture : s.pictures) {
    if (picture) dropimage(picture);
    picture = nullptr;
  }
  if (s.page) dropimage(s.page);
  s.page = nullptr;
  s.active = false;
}

// [SECTION] SPINE INTERFACE

int run_start_page() {
  // Runs until the page opens a document or closes; returns 0 only for an opened document.
  start_half_second_ticker();
  start_page_begin();
  int r;
  while ((r = start_page_step()) == kStartRunning) {
    start_page_draw();
    int rate = window_is_minimised()    ? kPageMinimisedRate
               : g_app.high_rate_option ? kPageHighRate
                                        : kPageRate;
    pacefps(rate);
  }
  start_page_end();
  return r == kStartOpened ? 0 : 1;
}

// The name taken from the recent entry when the open began.
const char* start_page_document_name() { return g_start.document_name; }
