// [SECTION] AI SETTINGS BOX, NOTICE BOX
// Two types of the one box object that draw themselves instead of showing
// a picture: the AI settings box (address, model and key of the chat
// service; the key is masked) and the notice box (lines the user is told
// once when the main window opens). The settings are read and written
// through the functions installed by set_chat_settings_access: the file
// they live in belongs to the assistant side, above this layer.
#include <cstdio>
#include <cstring>

#include "gfx/gfx.h"
#include "gfx/theme.h"
#include "ui/dialogs.h"
#include "ui/ui.h"

namespace {

// Installed once at start-up; empty in programs that have no chat service.
ChatSettingsAccess g_chat_access{};

uint32_t box_colour(ColourRow row) { return theme_colour(row, ui_theme()); }

void draw_frame_and_title(const char* title) {
  const DialogBox& b = g_box;
  fillcolor(box_colour(kColourBand));
  fillbox(b.left, b.top, b.right, b.bottom);
  pencolor(box_colour(kColourBorder));
  framebox(b.left, b.top, b.right, b.bottom);
  backmode(kBackTransparent);
  pencolor(box_colour(kColourTitleText));
  usefont(-kChatTitleHeight, 0, kFontFaces[kFontInterface]);
  textat(b.left + kChatTitleDx, b.top + kChatTitleDy, title);
}

// How far a field's text is shifted left so that its caret stays inside
// the field: long values scroll while they have the keys.
int scroll_of(const TextField& f, bool active) {
  int columns = f.width / kFieldCharWidth - 1;
  if (!active || f.caret <= columns) return 0;
  return (f.caret - columns) * kFieldCharWidth;
}

// The field drawn inside its own rectangle, text cut at its right edge.
void draw_clipped_field(const TextField& f, bool masked, bool active, bool caret_on) {
  int l = f.x, t = f.y, r = f.x + f.width, b = f.y + kFieldCaretHeight + 1;
  fillcolor(box_colour(kColourListBackground));
  fillbox(l - kChatFieldPad, t - kChatFieldPad, r + kChatFieldPad, b + kChatFieldPad);
  pencolor(box_colour(active ? kColourTitleText : kColourBorder));
  framebox(l - kChatFieldPad, t - kChatFieldPad, r + kChatFieldPad, b + kChatFieldPad);
  TextField shown = f;
  shown.x = -scroll_of(f, active);
  shown.y = 0;
  IMAGE* target = target_or(nullptr);
  cliprect(l, t, r, b, 1, target);
  usefont(-kCodeFieldHeight, kFieldCharWidth, kFontFaces[kFontCode]);
  field_draw(&shown, masked, active && caret_on, box_colour(kColourTitleText));
  cliprect(0, 0, imagewidth(target), imageheight(target), 1, target);
}

int count_lines(const char* text) {
  if (!text[0]) return 0;
  int n = 1;
  for (const char* p = text; *p; ++p) n += *p == '\n';
  return n;
}

}  // namespace

// [SECTION] AI SETTINGS BOX

void set_chat_settings_access(const ChatSettingsAccess& access) { g_chat_access = access; }

bool chat_box_available() { return g_chat_access.read && g_chat_access.write; }

void chat_box_open() { box_open(kBoxChatSettings, 0, kBoxNoAnchor, kBoxNoAnchor); }

void chat_box_fill() {
  DialogBox& b = g_box;
  memset(b.chat_loaded, 0, sizeof b.chat_loaded);
  if (!g_chat_access.read || !g_chat_access.read(b.chat_loaded))
    memset(b.chat_loaded, 0, sizeof b.chat_loaded);
  for (int i = 0; i < kChatFieldCount; ++i) {
    b.chat_loaded[i][kFieldCapacity - 1] = '\0';
    field_set_text(&b.fields[i], b.chat_loaded[i]);
    // What the field could hold is what "unchanged" compares against.
    snprintf(b.chat_loaded[i], kFieldCapacity, "%s", b.fields[i].text);
  }
}

bool chat_box_ok() {
  DialogBox& b = g_box;
  const char* values[kChatFieldCount];
  bool changed[kChatFieldCount];
  for (int i = 0; i < kChatFieldCount; ++i) {
    values[i] = b.fields[i].text;
    changed[i] = strcmp(b.fields[i].text, b.chat_loaded[i]) != 0;
  }
  int result = g_chat_access.write ? g_chat_access.write(values, changed) : kChatNotWritten;
  if (result == kChatSaved) return true;
  b.error = result < 0 && -result < kChatSaveResultCount ? -result : -kChatNotWritten;
  return false;
}

void chat_box_draw() {
  const DialogBox& b = g_box;
  draw_frame_and_title(kChatBoxTitle);
  bool caret_on = b.blink && b.blink();
  for (int i = 0; i < kChatFieldCount; ++i) {
    const TextField& f = b.fields[i];
    pencolor(box_colour(kColourTitleText));
    usefont(-kChatLabelHeight, 0, kFontFaces[kFontInterface]);
    textat(b.left + kChatLabelDx, f.y, kChatLabels[i]);
    draw_clipped_field(f, i == kChatFieldKey, i == b.active, caret_on);
  }
  usefont(-kChatHintHeight, 0, kFontFaces[kFontContent]);
  bool failed = b.error > 0 && b.error < kChatSaveResultCount;
  pencolor(failed ? kMessageColour : box_colour(kColourTitleText));
  textat(b.left + kChatLabelDx, b.top + kChatHintDy,
         failed ? kChatSaveMessages[b.error] : kChatHint);
}

// [SECTION] NOTICE BOX

void box_post_notice(const char* text) {
  if (!text || !text[0]) return;
  char* posted = g_box.notice_posted;
  if (strstr(posted, text)) return;
  size_t used = strlen(posted);
  snprintf(posted + used, sizeof g_box.notice_posted - used, "%s%s", used ? "\n" : "", text);
}

bool box_show_posted_notice() {
  DialogBox& b = g_box;
  // Never over another box (the lock box above all): it waits for that
  // box to close.
  if (!b.notice_posted[0] || box_is_open()) return false;
  static_assert(sizeof b.notice == sizeof b.notice_posted, "a posted notice fits whole");
  size_t n = strnlen(b.notice_posted, sizeof b.notice - 1);
  memcpy(b.notice, b.notice_posted, n);
  b.notice[n] = '\0';
  b.notice_posted[0] = '\0';
  b.notice_lines = count_lines(b.notice);
  box_open(kBoxNotice, 0, kBoxNoAnchor, kBoxNoAnchor);
  return box_type() == kBoxNotice;
}

void notice_box_draw() {
  const DialogBox& b = g_box;
  draw_frame_and_title(kNoticeTitle);
  IMAGE* target = target_or(nullptr);
  cliprect(b.left, b.top, b.right - kNoticeTextDx, b.bottom, 1, target);
  usefont(-kNoticeTextHeight, 0, kFontFaces[kFontInterface]);
  pencolor(box_colour(kColourTitleText));
  int y = kNoticeTextDy;
  for (const char* line = b.notice; *line;) {
    const char* end = strchr(line, '\n');
    int len = end ? static_cast<int>(end - line) : static_cast<int>(strlen(line));
    textatn(kNoticeTextDx, y, line, len, target);
    y += kNoticeLineHeight;
    line += len + (end ? 1 : 0);
  }
  cliprect(0, 0, imagewidth(target), imageheight(target), 1, target);
}
