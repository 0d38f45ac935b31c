// [SECTION] PANELS: the reply panel
// Three tabs (the reply area, the composition area, the node table), the
// six buttons of its tool strip, and the job's one-line message above the
// area. Text files come and go through the program's own file dialog.
//
//   tool strip .......... assist_reply_tool
//   text files .......... assist_load_text_file, assist_save_text_file
//   drawing ............. assist_reply_draw
//   input ............... the panel entry
#include <cstdio>
#include <cstring>
#include <mutex>

#include <strings.h>

#include "assist/panels.h"
#include "gfx/gfx.h"
#include "gfx/theme.h"
#include "platform/clipboard.h"
#include "store/store.h"
#include "ui/filedialog.h"
#include "ui/ui.h"

namespace {

constexpr char kLoadTitle[] = "载入 txt 文件...";
constexpr char kSaveTitle[] = "保存到 txt 文件...";
constexpr FileFilter kTextFilter[] = {{"文本文件(*.txt)", "*.txt"}};
constexpr char kSavedSuffix[] = ".txt";
constexpr int kTextFileReadLimit = 3 * kTextBufferSize;
// p.pressed is shared with the ask panel, whose send and reset buttons use 0 and 1. Tool t is
// stored as 10 + t so the codes never collide.
constexpr int kToolPressBase = 10;
constexpr int kMessageDy = 3;
constexpr int kMessageFontHeight = 14;

// Lays the tabs out left to right from the panel inset, each kReplyTabWidth + kToolGap apart and
// centred in the header. It runs before drawing and before hit tests, so the tabs follow the
// current panel box.
void place_tabs() {
  const PanelBox& b = g_assist.reply;
  for (int t = 0; t < kReplyTabCount; t++) {
    g_assist.tabs[t].x = b.left + kPanelInset + t * (kReplyTabWidth + kToolGap);
    g_assist.tabs[t].y = b.top + (kPanelHeaderHeight - kReplyTabHeight) / 2;
    g_assist.tabs[t].width = kReplyTabWidth;
    g_assist.tabs[t].height = kReplyTabHeight;
  }
}

// Starts in the workspace directory when one is set, and otherwise leaves the starting place to
// the dialog. Returns true only when the dialog is accepted.
bool run_dialog(const char* title, bool save, FileDialogResult* result) {
  FileDialogOptions o{};
  o.title = title;
  o.filters = kTextFilter;
  o.filter_count = 1;
  o.initial_dir = g_store.workspace_dir[0] ? g_store.workspace_dir : nullptr;
  o.save = save;
  return file_dialog_run(&o, result) == kFileDialogAccepted;
}

int open_file_into_visible() {
  TextArea* a = assist_visible_area();
  // Gives -1 on the node tab, while a job runs, on cancel, or when loading fails.
  if (!a || chat_busy()) return -1;
  FileDialogResult r{};
  if (!run_dialog(kLoadTitle, false, &r)) return -1;
  return assist_load_text_file(a, r.path) < 0 ? -1 : 0;
}

int save_visible_to_file() {
  TextArea* a = assist_visible_area();
  if (!a || chat_busy()) return -1;
  FileDialogResult r{};
  if (!run_dialog(kSaveTitle, true, &r)) return -1;
  return assist_save_text_file(a, r.path) < 0 ? -1 : 0;
}

// On the reply tab this clears the slot's reply under ChatDataLock and keeps the area's font code.
// On the composition tab it keeps that area's font code instead.
int reset_visible() {
  AssistPanels& p = g_assist;
  if (chat_busy() || p.tab == kTabNodes) return -1;
  if (p.tab == kTabReply && p.current >= 0) {
    std::lock_guard<std::recursive_mutex> hold(ChatDataLock);
    g_assistant_slots[p.current].reply[0] = 0;
    if (p.reply_area)
      p.slots[p.current].reply_state = static_cast<uint8_t>(p.reply_area->font_code);
  } else if (p.composition_area) {
    p.composition_font = static_cast<uint8_t>(p.composition_area->font_code);
  }
  // Only on the composition tab is the composition area destroyed and its pointer cleared, before
  // assist_recreate_reply_areas runs.
  if (p.tab == kTabComposition) {
    textarea_destroy(p.composition_area);
    p.composition_area = nullptr;
  }
  assist_recreate_reply_areas();
  return 0;
}

int unpack_visible() {
  TextArea* a = assist_visible_area();
  if (!a || chat_busy() || g_assist.current < 0) return -1;
  // Splits the visible text into the current assistant's draft. Any negative result from
  // split_answer becomes -1.
  return split_answer(textarea_text(a), g_assist.current) < 0 ? -1 : 0;
}

}  // namespace

TextArea* assist_visible_area() {
  const AssistPanels& p = g_assist;
  if (p.tab == kTabReply) return p.reply_area;
  if (p.tab == kTabComposition) return p.composition_area;
  // The node tab has no text area. This nullptr routes the wheel to the table and makes the file
  // and unpack tools refuse.
  return nullptr;
}

int assist_copy_all() {
  TextArea* a = assist_visible_area();
  if (!a) return -1;
  // Returns the byte count copied, or -1 when the clipboard call does not report 1.
  return clipboard_put_text(a->length, a->text) == 1 ? a->length : -1;
}

int assist_reply_tool(int tool) {
  switch (tool) {
    case kToolStop:
      if (!chat_busy()) return -1;
      chat_request_stop();
      return 0;
    case kToolOpen:
      return open_file_into_visible();
    case kToolSave:
      return save_visible_to_file();
    case kToolReset:
      return reset_visible();
    // Copy does not copy at once. It opens the panel's context menu centred on the button, and the
    // menu's command returns through reply_command.
    case kToolCopy: {
      const Button& b = g_assist.tools[kToolCopy];
      open_context_menu(kPanelReply, b.x + b.width / 2, b.y + b.height / 2, kMenuOpen);
      return 0;
    }
    case kToolUnpack:
      return unpack_visible();
    default:
      return -1;
  }
}

// [SECTION] TEXT FILES

int assist_load_text_file(TextArea* area, const char* path) {
  if (!area || !path) return -1;
  FILE* f = fopen(path, "rb");
  if (!f) return -1;
  // Raw bytes enough for a full area even as UTF-8 (three bytes for two).
  static char raw[kTextFileReadLimit];
  static char text[kTextBufferSize];
  size_t got = fread(raw, 1, sizeof raw, f);
  // cut is set only when the buffer filled and at least one more byte remains, so a file of
  // exactly kTextFileReadLimit bytes counts as whole.
  bool cut = got == sizeof raw && fgetc(f) != EOF;
  fclose(f);
  int n = text_file_to_area_text(raw, static_cast<int>(got), cut, text, kTextLoadLimit + 1);
  if (n < 0) return -1;
  // A file that fills the area to its last character did not fit it.
  if (cut || n >= kTextLoadLimit - 1) text_tell_cut(text, n, -1, true);
  textarea_set_text(area, text, n);
  // Marks the area as changed after its text is replaced.
  area->changed.store(1);
  return n;
}

int assist_save_text_file(TextArea* area, const char* path) {
  if (!area || !path) return -1;
  // Room for the longest dialog path plus the suffix. A name that still does not fit makes the
  // function return -1 before any file is opened.
  char full[kFileDialogPathCapacity + sizeof kSavedSuffix];
  size_t len = strlen(path), suffix = sizeof kSavedSuffix - 1;
  // A name that ends in ".txt" already is taken as it is.
  bool named = len >= suffix && strcasecmp(path + len - suffix, kSavedSuffix) == 0;
  if (snprintf(full, sizeof full, "%s%s", path, named ? "" : kSavedSuffix) >=
      static_cast<int>(sizeof full))
    return -1;
  FILE* f = fopen(full, "wb");
  if (!f) return -1;
  int written = 0;
  // Each LF is written as CR LF, and written counts the added CRs too. Example: "a\nb" writes 4
  // bytes.
  for (int i = 0; i < area->length; i++) {
    if (area->text[i] == '\n') {
      fputc('\r', f);
      written++;
    }
    fputc(area->text[i], f);
    written++;
  }
  // A failing fclose returns -1, so a write error in buffered data is reported.
  if (fclose(f) != 0) return -1;
  return written;
}

bool assist_choose_text_file(bool save, char* path, int capacity) {
  FileDialogResult r{};
  if (!run_dialog(save ? kSaveTitle : kLoadTitle, save, &r)) return false;
  // The chosen path is copied and truncated to capacity.
  snprintf(path, static_cast<size_t>(capacity), "%s", r.path);
  return true;
}

// [SECTION] DRAWING

void assist_reply_draw() {
  AssistPanels& p = g_assist;
  assist_load_pictures();
  place_tabs();
  assist_draw_panel_back(p.reply);
  for (int t = 0; t < kReplyTabCount; t++) {
    // The selected tab is drawn in its hover state so it stands out from the others.
    g_assist.tabs[t].state = t == p.tab ? kButtonOver : kButtonNormal;
    draw_button(&g_assist.tabs[t]);
  }
  for (int t = 0; t < kReplyToolCount; t++) {
    Button& b = p.tools[t];
    // A tool stays drawn pressed from the press until the release.
    b.state = p.pressed == kToolPressBase + t ? kButtonPressed
              : assist_mouse_over(b)          ? kButtonOver
                                              : kButtonNormal;
    draw_button(&b);
  }
  if (p.message[0]) {
    backmode(kBackTransparent);
    pencolor(kAssistMessageColour);
    usefont(-kMessageFontHeight, 0, kFontFaces[kFontInterface]);
    textat(p.reply.left + kPanelInset, p.reply.top + kPanelHeaderHeight + kToolHeight + kMessageDy,
           p.message);
  }
  if (p.tab == kTabNodes) {
    // The table starts below the header, the tool strip and the message band, whether or not a
    // message is shown.
    int top = p.reply.top + kPanelHeaderHeight + kToolHeight + kMessageHeight;
    node_table_draw(PanelBox{p.reply.left + kPanelInset, top, p.reply.right - kPanelInset,
                             p.reply.bottom - kPanelInset});
  } else {
    assist_draw_area(assist_visible_area());
  }
}

// [SECTION] INPUT

namespace {

void reply_press(int x, int y) {
  AssistPanels& p = g_assist;
  p.pressed = -1;
  p.drag_area = nullptr;
  place_tabs();
  for (int t = 0; t < kReplyTabCount; t++)
    if (button_hit(&g_assist.tabs[t], x, y)) {
      p.tab = t;
      TextArea* a = assist_visible_area();
      // Focus moves to the new tab's area only if some area other than the ask area had it, so
      // typing in the ask area keeps its focus.
      if (a && g_text.focused && g_text.focused != p.ask_area) textarea_focus(a, 0, 0);
      return;
    }
  for (int t = 0; t < kReplyToolCount; t++)
    if (button_hit(&p.tools[t], x, y)) {
      p.pressed = kToolPressBase + t;
      return;
    }
  TextArea* a = assist_visible_area();
  if (a && textarea_contains(a, x, y)) {
    textarea_focus(a, 0, 0);
    textarea_mouse_down(a, x, y);
    p.drag_area = a;
    p.drag_x = x, p.drag_y = y;
  }
}

void reply_release(int x, int y) {
  AssistPanels& p = g_assist;
  // Ask-panel codes and -1 become negative and are ignored. A tool runs only when released over
  // the same button it was pressed on.
  int pressed = p.pressed - kToolPressBase;
  p.pressed = -1;
  if (p.drag_area) {
    textarea_mouse_up(p.drag_area, x, y);
    p.drag_area = nullptr;
  }
  if (pressed >= 0 && pressed < kReplyToolCount && button_hit(&p.tools[pressed], x, y))
    assist_reply_tool(pressed);
}

void reply_hover(int x, int y) {
  if (TextArea* a = assist_visible_area()) textarea_mouse_move(a, x, y);
}

void reply_wheel(int delta, int, int) {
  AssistPanels& p = g_assist;
  if (TextArea* a = assist_visible_area()) {
    textarea_wheel(a, delta > 0 ? 1 : -1);
  } else {
    // On the node tab the wheel scrolls the table instead. Only the lower bound is kept here;
    // node_table_draw clamps the upper one.
    p.table.first_row += delta > 0 ? -1 : 1;
    if (p.table.first_row < 0) p.table.first_row = 0;
  }
}

void reply_key(int code) {
  if (TextArea* a = assist_visible_area()) textarea_key(a, code);
}

bool reply_text_rect(int* l, int* t, int* r, int* b) {
  TextArea* a = assist_visible_area();
  if (!a) return false;
  *l = a->x, *t = a->y, *r = a->x + a->width, *b = a->y + a->height;
  return true;
}

bool reply_command(int command, int, int) {
  // Only the copy-all command is handled here, and every other command goes back to the caller as
  // unhandled.
  if (command != kCmdCopyAll) return false;
  assist_copy_all();
  return true;
}

void on_relayout(int w, int h) { assist_layout(w, h); }

}  // namespace

PanelEntry assist_reply_entry() {
  PanelEntry e{};
  e.draw = assist_reply_draw;
  e.relayout = on_relayout;
  e.press = reply_press;
  e.release = reply_release;
  e.drag = assist_area_drag;
  e.wheel = reply_wheel;
  e.hover = reply_hover;
  e.key = reply_key;
  e.text_rect = reply_text_rect;
  e.command = reply_command;
  return e;
}
