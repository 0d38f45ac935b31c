// [SECTION] AREA PANELS
// Panels 10 and 11: a label, the word count and a tool strip over a draft
// area whose fragments are drawn as bars under the text. A press picks the
// sentence under the mouse, a release with Ctrl marks it into the
// collection, Ctrl+C copies the pick or the collection, and the area's menu
// offers the sentence actions while a sentence is picked.
//
//   pictures ............ drafts_load_pictures
//   drawing ............. drafts_area_draw
//   input ............... the panel entries of both areas
#include <cstdio>

#include "core/settings.h"
#include "explode/drafts.h"
#include "gfx/gfx.h"
#include "gfx/theme.h"
#include "platform/input.h"
#include "ui/dialogs.h"
#include "ui/panels.h"
#include "ui/ui.h"

namespace {

constexpr ElementId kDraftTextTools[kDraftTextToolCount] = {
    kElToolsStop,    kElToolsOpen,    kElToolsSave,    kElToolsModify,
    kElToolsZoomOut, kElToolsZoomIn,  kElToolsCopy,    kElToolsRewrite,
    kElToolsChinese, kElToolsEnglish, kElToolsJapanese};
constexpr ElementId kRewriteTools[kRewriteToolCount] = {
    kElToolsStop, kElToolsOpen, kElToolsSave, kElToolsCopy, kElToolsRewrite, kElToolsReplace};

int panel_of(int which) { return which == kDraftText ? kPanelDraftText : kPanelRewrite; }
int kind_of(int which) { return which == kDraftText ? kAreaKindDraftText : kAreaKindRewrite; }

DraftArea& area_of(int which) { return g_draft_panels.areas[which]; }

// Re-explodes when the rules or the text may have moved the fragments.
// Exploding is cheap next to drawing, so every use starts fresh.
void fresh(int which) { drafts_explode(which); }

bool ctrl_with(int flags) { return (flags & kFlagCtrl) != 0 || g_ui.ctrl_held; }

void mouse_at(int* x, int* y) {
  MainBoardObject* mb = main_board();
  *x = mb ? mb->mouse_x : -1;
  *y = mb ? mb->mouse_y : -1;
}

// [SECTION] INPUT

void area_press(int which, int x, int y) {
  DraftArea& da = area_of(which);
  da.pressed = -1;
  da.dragging = false;
  for (int t = 0; t < kDraftToolCounts[which]; t++)
    if (button_hit(&da.tools[t], x, y)) {
      da.pressed = t;
      return;
    }
  TextArea* a = da.area;
  if (!a || !textarea_contains(a, x, y)) return;
  textarea_focus(a, 0, 0);
  fresh(which);
  pick_at(a, &da.fragments, &da.pick, x, y);
  textarea_mouse_down(a, x, y);
  da.dragging = true;
  da.drag_x = x, da.drag_y = y;
  // Single-click mode: the press opens the sentence menu at once.
  if (option_on(kOptionSingleClick) && da.pick.count > 0)
    open_context_menu(panel_of(which), x, y, kMenuOpen);
}

void area_release(int which, int x, int y) {
  DraftArea& da = area_of(which);
  int pressed = da.pressed;
  da.pressed = -1;
  if (da.dragging && da.area) {
    da.dragging = false;
    textarea_mouse_up(da.area, x, y);
    MainBoardObject* mb = main_board();
    FragmentRef ref{};
    if (ctrl_with(mb ? mb->mouse_flags : 0) && da.pick.count > 0 &&
        fragment_under(da.area, &da.fragments, x, y, &ref))
      mark_pick(&da.fragments, &da.pick, kind_of(which));
  }
  if (pressed >= 0 && pressed < kDraftToolCounts[which] && button_hit(&da.tools[pressed], x, y))
    drafts_tool(which, pressed);
}

void area_drag(int which, int dx, int dy, bool finished) {
  DraftArea& da = area_of(which);
  if (!da.dragging || !da.area || finished) return;
  da.drag_x += dx, da.drag_y += dy;
  textarea_mouse_drag(da.area, da.drag_x, da.drag_y, dx, dy);
}

void area_double_click(int which, int x, int y) {
  DraftArea& da = area_of(which);
  if (!da.area) return;
  fresh(which);
  FragmentRef ref{};
  if (fragment_under(da.area, &da.fragments, x, y, &ref))
    explode_copy_fragment(&da.fragments, &da.pick, ref);
}

// Over the area the marks follow the collection, which the other area or
// an edit may have changed.
void area_hover(int which, int x, int y) {
  DraftArea& da = area_of(which);
  if (!da.area) return;
  textarea_mouse_move(da.area, x, y);
  fresh(which);
  remark(&da.fragments, kind_of(which));
}

void area_wheel(int which, int delta) {
  DraftArea& da = area_of(which);
  if (da.area) textarea_wheel(da.area, delta > 0 ? 1 : -1);
}

void area_key(int which, int code) {
  DraftArea& da = area_of(which);
  if (!da.area) return;
  if (code == kCodeCtrlC) {
    int x, y;
    mouse_at(&x, &y);
    fresh(which);
    explode_copy(da.area, &da.fragments, &da.pick, x, y);
    return;
  }
  textarea_key(da.area, code);
}

bool area_text_rect(int which, int* l, int* t, int* r, int* b) {
  TextArea* a = area_of(which).area;
  if (!a) return false;
  *l = a->x, *t = a->y, *r = a->x + a->width, *b = a->y + a->height;
  return true;
}

// The menu offers the sentence actions while a sentence is picked.
PanelSpot area_spot(int which) {
  PanelSpot s = kNothingThere;
  const DraftArea& da = area_of(which);
  s.marked = da.area && da.pick.active && da.pick.count > 0;
  return s;
}

bool area_command(int which, int command) {
  if (command == kCmdCopyAll) {
    drafts_copy_all(which);
    return true;
  }
  int first = which == kDraftText ? kCmdDraftRewrite : kCmdRewriteRewrite;
  if (command < first || command >= first + kSentenceActionsPerArea) return false;
  drafts_sentence_command(which, command);
  return true;
}

// Global Esc: the collection goes, and with it every mark of both areas.
void areas_escape() {
  collection_clear();
  for (DraftArea& da : g_draft_panels.areas) clear_marks(&da.fragments);
}

void on_relayout(int w, int h) { drafts_layout(w, h); }

template <int W>
PanelEntry entry_for() {
  PanelEntry e{};
  e.draw = [] { drafts_area_draw(W); };
  e.relayout = on_relayout;
  e.press = [](int x, int y) { area_press(W, x, y); };
  e.release = [](int x, int y) { area_release(W, x, y); };
  e.drag = [](int dx, int dy, bool finished) { area_drag(W, dx, dy, finished); };
  e.wheel = [](int delta, int, int) { area_wheel(W, delta); };
  e.double_click = [](int x, int y) { area_double_click(W, x, y); };
  e.hover = [](int x, int y) { area_hover(W, x, y); };
  e.key = [](int code) { area_key(W, code); };
  if (W == kDraftText) e.escape = areas_escape;
  e.text_rect = [](int* l, int* t, int* r, int* b) { return area_text_rect(W, l, t, r, b); };
  e.spot = [](int, int) { return area_spot(W); };
  e.command = [](int command, int, int) { return area_command(W, command); };
  return e;
}

}  // namespace

PanelEntry drafts_area_entry(int which) {
  return which == kDraftText ? entry_for<kDraftText>() : entry_for<kDraftRewrite>();
}

// [SECTION] PICTURES

void drafts_load_pictures() {
  DraftPanels& d = g_draft_panels;
  int theme = ui_theme();
  if (d.built_theme == theme) return;
  for (int t = 0; t < kDraftTextToolCount; t++)
    load_element(&d.areas[kDraftText].tools[t], element_names(kDraftTextTools[t]), theme);
  for (int t = 0; t < kRewriteToolCount; t++)
    load_element(&d.areas[kDraftRewrite].tools[t], element_names(kRewriteTools[t]), theme);
  // The transfer buttons carry no theme choice: always the WHITE set.
  for (int b = 0; b < kTransferCount; b++)
    load_element(&d.transfers[b], element_names(kElToolsZu), kThemeWhite, b);
  load_element(&d.check, element_names(kElDraftCheck), theme);
  load_element(&d.check_x, element_names(kElDraftCheckX), theme);
  load_element(&d.row_highlight, element_names(kElDraftText), theme);
  d.built_theme = theme;
}

// [SECTION] DRAWING

void drafts_area_draw(int which) {
  DraftArea& da = area_of(which);
  drafts_load_pictures();
  assist_draw_panel_back(da.box);
  backmode(kBackTransparent);
  pencolor(kPanelText);
  usefont(-kDraftLabelHeight, 0, kFontFaces[kFontInterface]);
  if (da.area) {
    textat(da.box.left + kDraftLabelDx, da.box.top + kDraftLabelDy, da.area->label);
    char count[kCountTextCapacity];
    textarea_count_text(da.area, count, sizeof count);
    usefont(-kDraftCountHeight, 0, kFontFaces[kFontInterface]);
    textat(da.box.right - kDraftCountRightInset - measurewidth(count),
           da.box.top + (kDraftHeaderHeight - kDraftCountHeight) / 2, count);
  }
  for (int t = 0; t < kDraftToolCounts[which]; t++) {
    Button& b = da.tools[t];
    b.state = da.pressed == t ? kButtonPressed : assist_mouse_over(b) ? kButtonOver : kButtonNormal;
    draw_button(&b);
  }
  if (!da.area) return;
  fresh(which);
  // No caret while a dialog box has the keyboard.
  int phase = g_text.caret_phase;
  if (box_is_open()) g_text.caret_phase = 0;
  textarea_draw(da.area);
  fragments_draw(da.area, &da.fragments, &da.pick);
  g_text.caret_phase = phase;
  putimage(da.area->x, da.area->y, da.area->frame);
}
