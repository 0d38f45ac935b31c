// [SECTION] RULES PANEL
// Panel 12: every flag of the rule set as a check box with its character,
// and four text buttons: open another rule file, save the rules under a
// new name, all on, all off. Shown and raised from the board tool strip;
// the title strip drags it, the close box closes it (the rules stay).
#include <cstdio>
#include <cstring>

#include "core/state.h"
#include "explode/explode.h"
#include "gfx/gfx.h"
#include "gfx/theme.h"
#include "ui/filedialog.h"
#include "ui/panels.h"
#include "ui/ui.h"

namespace {

// The starting state, used both for g_rules_panel's constant initialization and by
// rules_panel_reset. A built_theme of -1 marks the pictures as built for no theme. panel_rebuild
// sets the same value to force a rebuild at the next draw.
constexpr RulesPanel start_values() {
  RulesPanel p{};
  p.y = kRulesPanelStartY;
  p.hover = p.pressed = kRulesHitNone;
  p.built_theme = -1;
  return p;
}

// build_pictures places the corner pictures at the width and height minus this, so each corner
// picture is taken as an 8 by 8 square.
constexpr int kCornerSize = 8;
enum Corner { kTopLeft, kBottomLeft, kTopRight, kBottomRight };

constexpr const char* kButtonTexts[kRulesButtonCount] = {"打开", "另存", "全选", "全取消"};
// Widths pair index for index with kButtonTexts. They also set each button's hit width in
// rules_button_rect.
constexpr int kButtonWidths[kRulesButtonCount] = {30, 30, 30, 45};
constexpr int kButtonsLeft = 175;  // the first button, from the panel's left
constexpr int kButtonsGap = 10;    // below the last row of boxes
constexpr const char* kSingleLabels[2] = {"Blank", "Tab"};

constexpr char kOpenTitle[] = "Open...";
constexpr char kSaveTitle[] = "另存规则文件";
constexpr char kSaveInitialName[] = "*.br";
const FileFilter kRuleFilters[] = {{"爆炸规则文件(*.br)", "*.br"}, {"All Files(*.*)", "*.*"}};
// The open dialog offers both filters. The save dialog takes only the first, the rule file filter.
constexpr int kOpenFilterCount = 2, kSaveFilterCount = 1;

// Rows of the groups: each starts on a row of its own.
int first_row(int table) {
  // Each earlier table adds its box count divided by the column count, rounded up. For example,
  // with 10 columns a table of 25 boxes takes (25 + 9) / 10 = 3 rows, so the next table starts on
  // row 3.
  int row = 0;
  for (int t = 0; t < table; t++) row += (kRuleTableCounts[t] + kRulesColumns - 1) / kRulesColumns;
  return row;
}

// The row just past the last table. rules_button_rect puts the buttons below it.
int rows_total() { return first_row(kRuleTableCount); }

// Turns a flat box index into a table and an index within it by subtracting each table's count.
// With counts 25 and 7, k = 27 gives table 1, index 2. k must be below the total box count.
void box_of(int k, int* table, int* index) {
  int t = 0;
  while (k >= kRuleTableCounts[t]) k -= kRuleTableCounts[t++];
  *table = t;
  *index = k;
}

// The same two flags that keep_always_on forces back on. Their boxes are drawn with
// kRulesFixedBoxAlpha.
bool always_on(int table, int index) {
  return (table == kRuleMarkA1 && index == kAlwaysOnA1) ||
         (table == kRuleMarkA3 && index == kAlwaysOnA3);
}

// In the single table, the first two entries get word labels and the rest their delimiter byte.
// Mark labels are the lead byte plus the second byte, a two-byte character. Eight bytes hold
// "Blank" and its NUL.
void label_of(int table, int index, char out[8]) {
  if (table == kRuleSingle) {
    if (index < 2)
      snprintf(out, 8, "%s", kSingleLabels[index]);
    else
      snprintf(out, 8, "%c", kSingleDelimiters[index]);
    return;
  }
  const uint8_t* seconds = table == kRuleMarkA1 ? kMarkA1Seconds : kMarkA3Seconds;
  out[0] = static_cast<char>(table == kRuleMarkA1 ? kMarkLeadA1 : kMarkLeadA3);
  out[1] = static_cast<char>(seconds[index]);
  out[2] = 0;
}

void publish_rect() {
  const RulesPanel& p = g_rules_panel;
  // Called after every change of x or y, so the panel system always holds the current rectangle.
  set_panel_rect(kPanelRules, p.x, p.y, p.x + kRulesPanelWidth, p.y + kRulesPanelHeight);
}

bool on_close(int x, int y) {
  const RulesPanel& p = g_rules_panel;
  const Button& c = p.close;
  // Without a usable close picture (width or height of 1 or less), the hit area reaches from
  // kRulesCloseX to the panel's right edge and from kRulesCloseY to the bottom of the title strip.
  int w = c.width > 1 ? c.width : kRulesPanelWidth - kRulesCloseX;
  int h = c.height > 1 ? c.height : kRulesTitleStrip - kRulesCloseY;
  return inside_strict(x, y, p.x + kRulesCloseX, p.y + kRulesCloseY, p.x + kRulesCloseX + w,
                       p.y + kRulesCloseY + h);
}

// What lies under a window point: a box index, a button, the close box,
// the title strip, or nothing.
int target_at(int x, int y) {
  const RulesPanel& p = g_rules_panel;
  // The close box lies inside the title strip, so it is tested first. Otherwise a press on it
  // would start a drag.
  if (on_close(x, y)) return kRulesHitClose;
  for (int k = 0; k < kRulesBoxCount; k++) {
    int t, i, l, top, r, b;
    box_of(k, &t, &i);
    rules_box_rect(t, i, &l, &top, &r, &b);
    // Boxes return their flat index, 0 to kRulesBoxCount - 1. panel_release turns it back with
    // box_of.
    if (inside_strict(x, y, l, top, r, b)) return k;
  }
  for (int b = 0; b < kRulesButtonCount; b++) {
    int l, top, r, bottom;
    rules_button_rect(b, &l, &top, &r, &bottom);
    if (inside_strict(x, y, l, top, r, bottom)) return kRulesHitButtonBase + b;
  }
  if (inside_strict(x, y, p.x, p.y, p.x + kRulesPanelWidth, p.y + kRulesTitleStrip))
    return kRulesHitTitle;
  return kRulesHitNone;
}

void put_corner(IMAGE* image, int corner, int x, int y) {
  const Button& c = g_rules_panel.corners;
  // The corners element holds one state per Corner value. A corner is skipped when fewer states
  // loaded or its image is missing.
  if (corner < c.state_count && c.images[corner])
    putimage_keyblend(image, c.images[corner], x, y, kButtonKey, kButtonAlpha);
}

void build_pictures(int theme) {
  RulesPanel& p = g_rules_panel;
  // The frame image is made once and reused across themes. Its contents and the element pictures
  // are redone for each theme.
  if (!p.frame) p.frame = makeimage(kRulesPanelWidth, kRulesPanelHeight);
  load_element(&p.corners, element_names(kElAboutMargin), theme);
  load_element(&p.close, element_names(kElUpdateNo), theme);
  load_element(&p.box, element_names(kElSwBox), theme);
  IMAGE* f = p.frame;
  fillcolor(theme_colour(kColourWindowBackground, theme), f);
  fillbox(0, 0, kRulesPanelWidth, kRulesPanelHeight, f);
  pencolor(theme_colour(kColourBorder, theme), f);
  framebox(0, 0, kRulesPanelWidth, kRulesPanelHeight, f);
  int right = kRulesPanelWidth - kCornerSize, bottom = kRulesPanelHeight - kCornerSize;
  put_corner(f, kTopLeft, 0, 0);
  put_corner(f, kBottomLeft, 0, bottom);
  put_corner(f, kTopRight, right, 0);
  put_corner(f, kBottomRight, right, bottom);
  // Set last, after the frame holds the new theme's background, border and corners.
  p.built_theme = theme;
}

void draw_boxes(IMAGE* target, int theme) {
  const RulesPanel& p = g_rules_panel;
  usefont(-kRulesLabelFontHeight, 0, kFontFaces[kFontHeading], target);
  pencolor(theme_colour(kColourTitleText, theme), target);
  for (int k = 0; k < kRulesBoxCount; k++) {
    int t, i, l, top, r, b;
    box_of(k, &t, &i);
    rules_box_rect(t, i, &l, &top, &r, &b);
    // The flag's 0 or 1 chooses the box picture's state.
    int state = rule_flag(t, i);
    if (state < p.box.state_count && p.box.images[state])
      putimage_keyblend(target, p.box.images[state], l, top, kButtonKey,
                        always_on(t, i) ? kRulesFixedBoxAlpha : kButtonAlpha);
    char label[8];
    label_of(t, i, label);
    textat(l + kRulesLabelDx, top, label, target);
  }
}

void draw_buttons(IMAGE* target, int theme) {
  const RulesPanel& p = g_rules_panel;
  usefont(-kRulesButtonFontHeight, 0, kFontFaces[kFontInterface], target);
  for (int b = 0; b < kRulesButtonCount; b++) {
    int l, top, r, bottom;
    rules_button_rect(b, &l, &top, &r, &bottom);
    bool hot = p.hover == kRulesHitButtonBase + b;
    // A hovered button takes the theme's title colour. The rest use the fixed idle colour. The
    // buttons are text only, with no picture.
    pencolor(hot ? theme_colour(kColourTitleText, theme) : kRulesButtonIdleColour, target);
    textat(l, top, kButtonTexts[b], target);
  }
}

// The in-program file dialog for a rule file. 1 accepted, 0 not.
int choose_rule_file(bool save, char* path, int capacity) {
  FileDialogOptions o{};
  o.title = save ? kSaveTitle : kOpenTitle;
  o.filters = kRuleFilters;
  o.filter_count = save ? kSaveFilterCount : kOpenFilterCount;
  // An empty base directory passes no initial directory at all.
  o.initial_dir = g_rules.base_dir[0] ? g_rules.base_dir : nullptr;
  o.initial_name = save ? kSaveInitialName : nullptr;
  o.save = save;
  o.confirm_overwrite = save;
  FileDialogResult r{};
  if (file_dialog_run(&o, &r) != kFileDialogAccepted) return 0;
  // snprintf cuts the chosen path to the caller's capacity.
  snprintf(path, static_cast<size_t>(capacity), "%s", r.path);
  return 1;
}

int choose(bool save, char* path, int capacity) {
  // A choose_file hook, when set, replaces the file dialog with the same arguments and result. 1
  // means accepted.
  auto run = g_rules_panel.choose_file ? g_rules_panel.choose_file : choose_rule_file;
  return run(save, path, capacity);
}

void open_other_file() {
  char path[kFileDialogPathCapacity];
  // A name that is not a rule file changes nothing.
  if (choose(false, path, sizeof path) == 1) rules_open_file(path);
}

void save_under_new_name() {
  // The dialog gets only kFileDialogPathCapacity bytes. The extra sizeof kRuleFileSuffix bytes
  // leave room for strcat to add the suffix and its NUL.
  char path[kFileDialogPathCapacity + sizeof kRuleFileSuffix];
  if (choose(true, path, kFileDialogPathCapacity) != 1) return;
  // A name typed without any suffix gets the rule files' one, so that
  // "打开" takes it later.
  const char* name = strrchr(path, '/');
  // Only the part after the last '/' is checked for a dot, so "rules.d/mine" still gets the
  // suffix, while "mine.txt" is kept as typed.
  name = name ? name + 1 : path;
  if (!strchr(name, '.')) strcat(path, kRuleFileSuffix);
  rules_save_as(path);
}

void run_button(int b) {
  switch (b) {
    case kRulesOpen:
      open_other_file();
      break;
    case kRulesSaveAs:
      save_under_new_name();
      break;
    case kRulesAllOn:
      rules_all_on();
      break;
    case kRulesAllOff:
      rules_all_off();
      break;
    default:
      break;
  }
}

// [SECTION] PANEL ENTRY

void panel_relayout(int width, int /*height*/) {
  RulesPanel& p = g_rules_panel;
  // A width of 0 or less means the window size is not known yet, and nothing is placed.
  if (width <= 0) return;
  // Placed once in the middle, then kept inside the window.
  if (!p.placed) p.x = (width - kRulesPanelWidth) / 2;
  p.placed = true;
  if (p.x + kRulesPanelWidth > width) p.x = width - kRulesPanelWidth;
  if (p.x < 0) p.x = 0;
  publish_rect();
}

// The built marker is dropped whether or not the theme changed. The next rules_panel_draw
// rebuilds.
void panel_rebuild(bool /*theme_changed*/) { g_rules_panel.built_theme = -1; }

void panel_press(int x, int y) {
  RulesPanel& p = g_rules_panel;
  p.pressed = target_at(x, y);
  // A drag starts only from a press on the title strip. Every press raises the panel.
  p.dragging = p.pressed == kRulesHitTitle;
  raise_panel(kPanelRules);
}

void panel_release(int x, int y) {
  RulesPanel& p = g_rules_panel;
  int pressed = p.pressed;
  p.pressed = kRulesHitNone;
  p.dragging = false;
  // An action runs only when the release lands on the same target as the press. Sliding off
  // cancels it.
  if (pressed == kRulesHitNone || target_at(x, y) != pressed) return;
  if (pressed == kRulesHitClose) {
    close_panel(kPanelRules);
  } else if (pressed >= kRulesHitButtonBase) {
    run_button(pressed - kRulesHitButtonBase);
  } else if (pressed >= 0) {
    int t, i;
    box_of(pressed, &t, &i);
    rules_toggle(t, i);
  }
}

// The deltas move the panel only while a title press is held. finished ends the drag without
// moving it.
void panel_drag(int dx, int dy, bool finished) {
  RulesPanel& p = g_rules_panel;
  if (finished) {
    p.dragging = false;
    return;
  }
  if (!p.dragging) return;
  p.x += dx;
  p.y += dy;
  publish_rect();
}

void panel_hover(int x, int y) { g_rules_panel.hover = target_at(x, y); }

}  // namespace

constinit RulesPanel g_rules_panel = start_values();

void explode_register_panels() {
  PanelEntry e = {};
  e.draw = rules_panel_draw;
  e.relayout = panel_relayout;
  e.rebuild = panel_rebuild;
  e.place = rules_panel_place;
  e.press = panel_press;
  e.release = panel_release;
  e.drag = panel_drag;
  e.hover = panel_hover;
  register_panel(kPanelRules, e);
  // When the window size is already known, the panel is laid out now. Otherwise rules_panel_draw
  // does it at the first drawing.
  if (g_app.window_width > 0) panel_relayout(g_app.window_width, g_app.window_height);
}

void rules_panel_reset() {
  RulesPanel& p = g_rules_panel;
  release_button(&p.close);
  release_button(&p.box);
  release_button(&p.corners);
  if (p.frame) dropimage(p.frame);
  // Back to the starting values: placed is false again, so the next draw re-centres the panel.
  p = start_values();
}

void rules_panel_place(int x, int y) {
  // Marking the panel placed keeps a later panel_relayout from re-centring it. The window clamps
  // still apply.
  g_rules_panel.placed = true;
  g_rules_panel.x = x;
  g_rules_panel.y = y;
  g_rules_panel.dragging = false;
  publish_rect();
}

void rules_panel_draw() {
  RulesPanel& p = g_rules_panel;
  // The window's size is known by the first drawing; layouts come only
  // with size changes.
  if (!p.placed) panel_relayout(g_app.window_width, g_app.window_height);
  int theme = ui_theme();
  if (p.built_theme != theme || !p.frame) build_pictures(theme);
  IMAGE* target = currenttarget();
  putimage(p.x, p.y, p.frame);
  // A copy placed in window coordinates, so the stored close button keeps its own x and y. The
  // hover picture is used only when a second state exists.
  Button close = p.close;
  close.x = p.x + kRulesCloseX;
  close.y = p.y + kRulesCloseY;
  close.state = p.hover == kRulesHitClose && close.state_count > 1 ? 1 : 0;
  draw_button(&close);
  backmode(kBackTransparent, target);
  usefont(-kRulesNameFontHeight, 0, kFontFaces[kFontInterface], target);
  pencolor(theme_colour(kColourTitleText, theme), target);
  int w = measurewidth(g_rules.display_name, target);
  // Centred on kRulesNameCentreX: a name 60 wide starts 30 left of it.
  textat(p.x + kRulesNameCentreX - w / 2, p.y + kRulesNameY, g_rules.display_name, target);
  draw_boxes(target, theme);
  draw_buttons(target, theme);
}

void rules_box_rect(int table, int index, int* left, int* top, int* right, int* bottom) {
  // With 10 columns, index 13 sits one row below the table's first row, in column 3.
  int row = first_row(table) + index / kRulesColumns, column = index % kRulesColumns;
  *left = g_rules_panel.x + kRulesBoxLeft + column * kRulesColumnStep;
  *top = g_rules_panel.y + kRulesBoxTop + row * kRulesRowStep;
  *right = *left + kRulesBoxHitWidth;
  *bottom = *top + kRulesBoxHitHeight;
}

void rules_button_rect(int button, int* left, int* top, int* right, int* bottom) {
  // The clamp keeps kButtonWidths in range. The buttons sit kButtonsGap below the last row of
  // boxes.
  int b = button < 0 ? 0 : (button >= kRulesButtonCount ? kRulesButtonCount - 1 : button);
  *left = g_rules_panel.x + kButtonsLeft + b * kRulesButtonStep;
  *top = g_rules_panel.y + kRulesBoxTop + rows_total() * kRulesRowStep + kButtonsGap;
  *right = *left + kButtonWidths[b];
  *bottom = *top + kRulesButtonHeight;
}
