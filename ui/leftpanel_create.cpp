// [SECTION] CREATION PAGE
// The creation page: the avatar (chosen through the file dialog, cut to
// its centred square, 90 x 90), the user name, today's date with the
// weekday, the frame and node counts, the labels of the style groups and
// their buttons; and the writing panels that open with the page.
//
//   texts .............. date_line, creation_enter
//   drawing ............ creation_redraw
//   mouse .............. creation_item_at, creation_hover, creation_click
//   scrolling .......... creation_wheel_step, creation_clamp_scroll
//   avatar ............. load_avatar, set_avatar_from, choose_avatar
//   writing panels ..... open_writing_panels, close_writing_panels
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "board/board.h"
#include "core/settings.h"
#include "core/state.h"
#include "gfx/gfx.h"
#include "gfx/theme.h"
#include "store/store.h"
#include "ui/dialogs.h"
#include "ui/filedialog.h"
#include "ui/leftpanel.h"
#include "ui/ui.h"

namespace {

// Seven entries, indexed directly by the result of weekday_index, so that result must lie in 0..6.
constexpr const char* kWeekdays[7] = {"星期一", "星期二", "星期三", "星期四",
                                      "星期五", "星期六", "星期日"};
// Label 0 is a placeholder that take_labels overwrites with the user name; label 1 stays blank and
// is skipped by both drawing and hit testing; labels 2 to 5 head the four style groups.
constexpr const char* kLabelTexts[kLabelCount] = {"",         "",         "创作参数",
                                                  "表达方式", "书写风格", "正文风格"};
constexpr int kLabelX[kLabelCount] = {104, 0, 0, 0, 0, 0};
// Each group heading sits 30 pixels above its button row: 160 over 190, 233 over 263, 306 over
// 336, 379 over 409.
constexpr int kLabelY[kLabelCount] = {17, 0, 160, 233, 306, 379};

// Fixed geometry for one style group, in page coordinates: all buttons share row_y and
// kStyleButtonHeight, and differ only in x and width.
struct StyleGroupLayout {
  int row_y;
  int options;
  // Option o of the group draws style_pictures[first_picture + o]; the values 1, 2, 5, 9 follow
  // from the option counts (1 + 1 = 2, 2 + 3 = 5, 5 + 4 = 9), so the groups use pictures 1 to 12
  // without gaps or overlap.
  int first_picture;  // "ARGS" button of the first option; 0 is the clear button
  StyleButton clear;
  StyleButton option[kStyleMaxOptions];
};

// Each group's option buttons are laid out left to right with a small gap. In group 1, for
// example, option 1 spans x 96..145 and option 2 starts at 150.
constexpr StyleGroupLayout kStyleLayout[kStyleGroups] = {
    {190, 1, 1, {0, 38}, {{42, 62}}},
    {263, 3, 2, {0, 38}, {{42, 50}, {96, 50}, {150, 38}}},
    {336, 4, 5, {0, 38}, {{42, 38}, {84, 38}, {126, 62}, {192, 38}}},
    {409, 4, 9, {0, 38}, {{42, 50}, {96, 50}, {150, 38}, {192, 38}}},
};

// The page reaches to the last style row, with a margin under it.
constexpr int kCreationPageHeight =
    kStyleLayout[kStyleGroups - 1].row_y + kStyleButtonHeight + kCreationPageMargin;

// Writing panels after the assistant list, in opening order.
constexpr int kWritingPanels[kWritingPanelCount] = {kPanelReply, kPanelAsk, kPanelDraftList,
                                                    kPanelDraftText, kPanelRewrite};

// A single filter entry, which is why choose_avatar passes a filter_count of 1.
constexpr FileFilter kAvatarFilter = {"Image Files(*.jpg;*.png;*.bmp)", "*.jpg;*.png;*.bmp"};

// Reports false when the host has not installed the style_option_on hook, so every option then
// draws and hovers as not chosen.
bool option_on(int group, int option) {
  return g_left_host.style_option_on && g_left_host.style_option_on(group, option);
}

// Builds base_dir/assets/kAvatarFile; snprintf truncates rather than overflows when capacity is
// short.
void avatar_path(char* out, int capacity) {
  snprintf(out, capacity, "%s/assets/%s", g_app.base_dir, kAvatarFile);
}

// Sets the font on a throwaway 1 x 1 image only to measure the text, so the size is known before
// any list picture exists; the probe is freed before returning.
void measure_label(LeftLabel& l, int height) {
  IMAGE* probe = makeimage(1, 1);
  usefont(-height, 0, kFontFaces[kFontInterface], probe);
  l.width = measurewidth(l.text, probe);
  l.height = measureheight(l.text, probe);
  dropimage(probe);
}

// Refills all labels from the constant tables, then replaces label 0 with the user name. Only
// labels 0 and 2..5 are measured; label 1 gets no size because nothing hits or draws it.
void take_labels() {
  LeftPanel& p = g_left;
  for (int i = 0; i < kLabelCount; ++i) {
    LeftLabel& l = p.labels[i];
    snprintf(l.text, kLabelSize, "%s", kLabelTexts[i]);
    l.x = kLabelX[i];
    l.y = kLabelY[i];
  }
  const char* name = user_name();
  // A null or empty user name falls back to kNoName, so the name label never has zero width and
  // can still be clicked.
  snprintf(p.labels[0].text, kLabelSize, "%s", name && name[0] ? name : kNoName);
  measure_label(p.labels[0], kNameFontHeight);
  for (int i = 2; i < kLabelCount; ++i) measure_label(p.labels[i], kPageFontHeight);
}

// Adds up the node counts of every loaded frame in the current section. Frames without a record
// add nothing, and an out-of-range section index falls back to section 0.
void count_nodes() {
  LeftPanel& p = g_left;
  int sec = g_store.current_section;
  if (sec < 0 || sec >= kRootEntryCapacity) sec = 0;
  p.node_count = 0;
  for (int f = 0; f < p.frame_count; ++f)
    if (const uint8_t* rec = frame_record_at(sec, f)) p.node_count += frame_node_count(rec);
}

// dy is minus the page scroll, so rows move up as the page scrolls down. The clear button of every
// group shares picture 0 and counts as hovered when style_hover_option is -1.
void draw_style_buttons(IMAGE* list, int dy) {
  const LeftPanel& p = g_left;
  for (int g = 0; g < kStyleGroups; ++g) {
    const StyleGroupLayout& l = kStyleLayout[g];
    int row_y = l.row_y + dy;
    bool clear_hovered = p.style_hover_group == g && p.style_hover_option == -1;
    const Button& clear = p.style_pictures[0];
    if (clear.state_count > 1)
      putimage_keyblend(list, clear.images[clear_hovered ? 1 : 0], l.clear.x, row_y, kButtonKey,
                        kButtonAlpha);
    for (int o = 0; o < l.options; ++o) {
      const Button& b = p.style_pictures[l.first_picture + o];
      // Pictures without both an off and an on image are skipped entirely, since images[1] is read
      // below.
      if (b.state_count < 2) continue;
      bool on = option_on(g, o);
      bool hovered = p.style_hover_group == g && p.style_hover_option == o;
      putimage_keyblend(list, b.images[0], l.option[o].x, row_y, kButtonKey, kButtonAlpha);
      // Chosen: the "on" picture; hovered and not chosen: the "on" picture
      // shows through, so the user sees what a click gives.
      if (on)
        putimage_keyblend(list, b.images[1], l.option[o].x, row_y, kButtonKey, kButtonAlpha);
      else if (hovered)
        putimage_keyblend(list, b.images[1], l.option[o].x, row_y, kButtonKey, kStyleHoverAlpha);
    }
  }
}

// A cancelled dialog leaves the avatar untouched, and the result code of set_avatar_from is
// dropped, so a failed load or save shows nothing to the user.
void choose_avatar() {
  FileDialogOptions options = {};
  options.title = kAvatarTitle;
  options.filters = &kAvatarFilter;
  options.filter_count = 1;
  FileDialogResult result = {};
  if (file_dialog_run(&options, &result) != kFileDialogAccepted) return;
  set_avatar_from(result.path);
}

}  // namespace

// [SECTION] TEXTS

void date_line(int year, int month, int day, char* out, int capacity) {
  // Month and day come first, then the weekday name taken from kWeekdays.
  snprintf(out, capacity, "%d 月 %d 日，%s", month, day,
           kWeekdays[weekday_index(year, month, day)]);
}

void creation_enter() {
  LeftPanel& p = g_left;
  // localtime_r fills a local struct, and tm_year counts from 1900 while tm_mon counts from 0; the
  // two offsets give, for example, tm_year 124 and tm_mon 0 as year 2024, month 1.
  time_t now = time(nullptr);
  struct tm lt;
  localtime_r(&now, &lt);
  p.today_year = lt.tm_year + 1900;
  p.today_month = lt.tm_mon + 1;
  p.today_day = lt.tm_mday;
  leftpanel_refresh();
  // count_nodes reads p.frame_count as it stands once leftpanel_refresh has run, so the call keeps
  // this order.
  count_nodes();
  take_labels();
}

// [SECTION] DRAWING

void creation_redraw() {
  // Draws the whole page into list_picture, shifted up by creation_scroll; with no list picture it
  // does nothing.
  LeftPanel& p = g_left;
  IMAGE* list = p.list_picture;
  if (!list) return;
  // Notes come and go while the page is open: count them at every drawing.
  count_nodes();
  fillcolor(theme_colour(kColourBand, ui_theme()), list);
  fillbox(0, 0, kListWidth, p.list_height, list);
  backmode(kBackTransparent, list);
  int dy = -p.creation_scroll;
  // The avatar uses a separate alpha while hovered, and avatar_back is keyed over it afterwards so
  // the frame stays on top.
  if (p.avatar) {
    if (p.avatar_hover)
      putimage_alphablend(list, p.avatar, kAvatarX, kAvatarY + dy, kAvatarHoverAlpha);
    else
      putimage_alphablend(list, p.avatar, kAvatarX, kAvatarY + dy, kButtonAlpha);
  }
  if (p.avatar_back)
    putimage_keyblend(list, p.avatar_back, kAvatarX, kAvatarY + dy, kButtonKey, kButtonAlpha);
  char text[96];
  usefont(-kPageFontHeight, 0, kFontFaces[kFontInterface], list);
  pencolor(kPageTextColour, list);
  date_line(p.today_year, p.today_month, p.today_day, text, sizeof text);
  textat(kDateX, kDateY + dy, text, list);
  // The text buffer is reused for the counts line; snprintf truncates at 96 bytes.
  snprintf(text, sizeof text, "%d 个文档，%d 个便签", p.frame_count, p.node_count);
  textat(kCountsX, kCountsY + dy, text, list);
  pencolor(kRuleColour, list);
  drawline(0, kRuleY + dy, kRuleRight, kRuleY + dy, list);
  const LeftLabel& name = p.labels[0];
  usefont(-kNameFontHeight, 0, kFontFaces[kFontInterface], list);
  // A non-zero label state, set by creation_hover, switches the name to its hover colour.
  pencolor(name.state ? kNameHoverColour : kLabelColour, list);
  textat(name.x, name.y + dy, name.text, list);
  usefont(-kPageFontHeight, 0, kFontFaces[kFontInterface], list);
  pencolor(kLabelColour, list);
  for (int i = 2; i < kLabelCount; ++i)
    textat(p.labels[i].x, p.labels[i].y + dy, p.labels[i].text, list);
  draw_style_buttons(list, dy);
}

// [SECTION] MOUSE

int creation_item_at(int x, int y, int* group, int* option) {
  // Returns the kind of item under the window point (x, y), with group and option set to -1 unless
  // a label or style button is hit.
  const LeftPanel& p = g_left;
  *group = *option = -1;
  if (p.page != kPageCreation) return kLeftPressNone;
  int lx = x - p.list_x, ly = y - p.list_y;
  if (ly < 0 || ly >= p.list_height) return kLeftPressNone;
  // From here ly is in page coordinates, the same space as the layout tables. The avatar test uses
  // the window x against origin_x, while labels and buttons use lx, which is relative to the list.
  ly += p.creation_scroll;  // page coordinates
  if (x >= p.origin_x + kAvatarHitDx && x < p.origin_x + kAvatarHitRightDx && ly >= kAvatarY &&
      ly < kAvatarY + kAvatarSize)
    return kLeftPressAvatar;
  for (int i = 0; i < kLabelCount; ++i) {
    const LeftLabel& l = p.labels[i];
    if (i == 1) continue;  // the blank label is never drawn
    if (lx >= l.x && lx < l.x + l.width && ly >= l.y && ly < l.y + l.height) {
      *group = kStyleGroups + i;
      return kLeftPressLabel;
    }
  }
  for (int g = 0; g < kStyleGroups; ++g) {
    const StyleGroupLayout& l = kStyleLayout[g];
    // A row hit needs page y inside [row_y, row_y + kStyleButtonHeight). For example, page y 270
    // with lx 100 lands in group 1, option 1 (x 96..145).
    if (ly < l.row_y || ly >= l.row_y + kStyleButtonHeight) continue;
    if (lx >= l.clear.x && lx < l.clear.x + l.clear.width) {
      *group = g;
      return kLeftPressStyle;
    }
    for (int o = 0; o < l.options; ++o)
      if (lx >= l.option[o].x && lx < l.option[o].x + l.option[o].width) {
        *group = g;
        *option = o;
        return kLeftPressStyle;
      }
  }
  return kLeftPressNone;
}

// Only sets hover flags and never clears them, so any reset has to happen before this call.
void creation_hover(int x, int y) {
  LeftPanel& p = g_left;
  int group = -1, option = -1;
  int item = creation_item_at(x, y, &group, &option);
  if (item == kLeftPressAvatar) p.avatar_hover = true;
  if (item == kLeftPressLabel) p.labels[group - kStyleGroups].state = 1;
  // A chosen option leaves the previous hover in place, because hovering it could not show
  // anything new; the clear button (option -1) always takes the hover.
  if (item == kLeftPressStyle && (option < 0 || !option_on(group, option))) {
    p.style_hover_group = group;
    p.style_hover_option = option;
  }
}

void creation_click(int x, int y) {
  int group = -1, option = -1;
  int item = creation_item_at(x, y, &group, &option);
  if (item == kLeftPressAvatar) {
    choose_avatar();
  } else if (item == kLeftPressLabel) {
    // Of all the labels, only the name label (group 4, label 0) reacts: it opens the user name
    // box.
    if (group - kStyleGroups == 0) box_open(kBoxUserName, 0, kNameBoxX, kNameBoxY);
  } else if (item == kLeftPressStyle) {
    // Option -1 is the group's clear button. Each host hook is optional and is skipped when unset.
    if (option < 0) {
      if (g_left_host.style_clear_group) g_left_host.style_clear_group(group);
    } else if (g_left_host.style_toggle_option) {
      g_left_host.style_toggle_option(group, option);
    }
  }
}

// [SECTION] SCROLLING

void creation_clamp_scroll() {
  LeftPanel& p = g_left;
  // With the page at kCreationPageHeight and a taller list, most is 0 and the page cannot scroll.
  int most = std::max(0, kCreationPageHeight - p.list_height);
  p.creation_scroll = std::clamp(p.creation_scroll, 0, most);
}

void creation_wheel_step(int delta) {
  // Only the sign of delta counts: a positive delta scrolls one fixed step towards the top,
  // whatever its size.
  g_left.creation_scroll += delta > 0 ? -kCreationWheelStep : kCreationWheelStep;
  creation_clamp_scroll();
}

// [SECTION] AVATAR

void load_avatar() {
  LeftPanel& p = g_left;
  // The avatar image is created once and then reloaded in place, so drawing code holding p.avatar
  // keeps a valid pointer.
  if (!p.avatar) p.avatar = makeimage();
  char path[kPathCapacity + 32];
  avatar_path(path, sizeof path);
  // A load counts only when getimage returns 0 and the width is above 1.
  if (getimage(p.avatar, path, 0, 0) == 0 && imagewidth(p.avatar) > 1) return;
  // No avatar of the user's yet: the built-in one.
  getimage(p.avatar, "IMGS", theme_name(element_names(kElLeftHead), ui_theme(), 0));
}

// Returns -1 when the file cannot be read or is empty, -2 when the PNG cannot be written, and 0
// once the new avatar is saved and reloaded.
int set_avatar_from(const char* path) {
  IMAGE* source = makeimage();
  if (getimage(source, path, 0, 0) != 0 || imagewidth(source) < 1 || imageheight(source) < 1) {
    dropimage(source);
    return -1;
  }
  int w = imagewidth(source), h = imageheight(source);
  // Cuts the centred square of the source. A 300 x 200 image gives side 200, sx 50 and sy 0, and
  // is then scaled to kAvatarSize.
  int side = w < h ? w : h;
  int sx = (w - side) / 2, sy = (h - side) / 2;
  IMAGE* square = makeimage(kAvatarSize, kAvatarSize);
  // The previous draw target is restored, so drawing that follows is not sent into the temporary
  // square.
  IMAGE* before = currenttarget();
  drawto(square);
  putimage(0, 0, kAvatarSize, kAvatarSize, source, sx, sy, side, side);
  drawto(before);
  dropimage(source);
  char out[kPathCapacity + 32];
  snprintf(out, sizeof out, "%s/assets", g_app.base_dir);
  // The assets directory is created first, so the PNG write does not fail on a fresh base
  // directory.
  make_directory(out);
  avatar_path(out, sizeof out);
  int written = writepng(square, out);
  dropimage(square);
  if (written != 0) return -2;
  load_avatar();
  return 0;
}

// [SECTION] WRITING PANELS

void open_writing_panels() {
  LeftPanel& p = g_left;
  // Returns at once if writing mode is already 1. The document setting is saved even when the
  // assistant is not on screen.
  if (p.writing_mode == 1) return;
  p.writing_mode = 1;
  if (g_left_host.set_panel_shown) g_left_host.set_panel_shown(kPanelAssistants, true);
  g_settings.doc[kDocWritingModeOffset] = 1;
  write_document_settings();
  append_panel(kPanelAssistants);
  raise_panel(kPanelAssistants);
  // Without a visible assistant, only the assistant panel opens; writing_mode stays 1 and
  // opened_here stays false, so close_writing_panels then removes only the assistant.
  if (!g_left_host.assistant_on_screen || !g_left_host.assistant_on_screen()) return;
  for (int i = 0; i < kWritingPanelCount; ++i) {
    int id = kWritingPanels[i];
    // Only the draft list has its shown flag set through the host; the other panels are just
    // appended and raised.
    if (id == kPanelDraftList && g_left_host.set_panel_shown) g_left_host.set_panel_shown(id, true);
    append_panel(id);
    raise_panel(id);
    p.opened_here[i] = true;
  }
}

// Removes only the panels marked opened_here, clearing each flag, then turns off writing mode and
// removes the assistant panel last.
void close_writing_panels() {
  LeftPanel& p = g_left;
  if (p.writing_mode != 1) return;
  for (int i = 0; i < kWritingPanelCount; ++i) {
    if (!p.opened_here[i]) continue;
    int id = kWritingPanels[i];
    remove_panel(id);
    if (id == kPanelDraftList && g_left_host.set_panel_shown)
      g_left_host.set_panel_shown(id, false);
    p.opened_here[i] = false;
  }
  p.writing_mode = 0;
  if (g_left_host.set_panel_shown) g_left_host.set_panel_shown(kPanelAssistants, false);
  g_settings.doc[kDocWritingModeOffset] = 0;
  write_document_settings();
  remove_panel(kPanelAssistants);
}

// Forces writing_mode to 0 so that open_writing_panels goes past its guard; it acts only on the
// creation page.
void reopen_writing_panels() {
  LeftPanel& p = g_left;
  if (p.page != kPageCreation) return;
  p.writing_mode = 0;
  open_writing_panels();
}
