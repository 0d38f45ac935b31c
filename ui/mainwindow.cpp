// [SECTION] MAIN WINDOW
// The main board object: construction and destruction, relayout and
// rebuild, the top bar, the board tool strip, maximise/restore and the
// drawing of one frame.
//
//   construction ........ mainboard_create, mainboard_destroy
//   layout .............. relayout, mainboard_reset_geometry, layout_*
//   top bar ............. topbar_*, toggle_maximise
//   tool strip .......... strip_*, toggle_search_panel
//   frame ............... draw_frame and its steps
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>

#include "board/board.h"
#include "core/settings.h"
#include "core/state.h"
#include "gfx/button.h"
#include "gfx/gfx.h"
#include "gfx/theme.h"
#include "platform/window.h"
#include "ui/dialogs.h"
#include "ui/filedialog.h"
#include "ui/leftpanel.h"
#include "ui/radar.h"
#include "ui/ui.h"

namespace {

constexpr const char* kWeekdayNames[7] = {"星期一", "星期二", "星期三", "星期四",
                                          "星期五", "星期六", "星期日"};
constexpr const char* kTitleFace = kFontFaces[kFontInterface];
constexpr const char* kReadoutFace = kFontFaces[kFontReadout];
constexpr int kReadoutHeight = kReadoutFontHeight;
constexpr const char* kClockFace = kFontFaces[kFontCode];
constexpr int kClockHeight = 90, kDateHeight = 48;
constexpr int kClockX = 50, kClockY = 110, kDateX = 50, kDateY = 210;
constexpr uint32_t kClockColour = 0xFFFCFCFC;
constexpr int kHintHeight = 26;
constexpr const char* kResizeHint = "Ctrl + ALT + Up/Down/Left/Right 修改窗口大小";
constexpr int kBadgeTextHeight = 12;
constexpr int kZoomTextX = 616, kZoomTextY = 113, kZoomTextHeight = 14;
constexpr int kTitlePad = 8;
constexpr uint32_t kGripColour = 0xFF56616E;  // over 5:1 on the board and the panels
constexpr int kGripStrokes = 3,
              kGripStrokePitch = 4;  // the title keeps this far from the panel and buttons
constexpr uint32_t kFocusOuterColour = 0xFF0A0A0A, kFocusInnerColour = 0xFFF0F0F0;

struct StripLayout {
  int x, y, width, height;
  bool from_right;  // x counts back from the window's right edge
};

// By strip index; the pictures are gfx/theme.h's kStripButtons.
constexpr StripLayout kStripLayout[kStripButtonCount] = {
    {368, 84, 60, 50, false},  {431, 84, 60, 50, false},  {511, 84, 107, 24, false},
    {529, 118, 75, 11, false}, {726, 110, 30, 24, false}, {694, 110, 30, 24, false},
    {694, 84, 79, 24, false},  {758, 110, 30, 24, false}, {818, 84, 74, 50, false},
    {132, 84, 50, 50, true},   {80, 84, 50, 50, true},
};
static_assert(kStripLayout[kStripZoom].x == kZoomBarX && kStripLayout[kStripZoom].y == kZoomBarY);

constexpr ElementId kTopElements[kTopButtonCount] = {kElTopLock, kElTopMin, kElTopRewin, kElTopMax,
                                                     kElTopClose};
constexpr int kTopFromRight[kTopButtonCount] = {
    kTopLockFromRight, kTopMinFromRight, kTopRewinFromRight, kTopMaxFromRight, kTopCloseFromRight};

// The search tab takes the index after the buttons in hover and press state.
constexpr int kSearchTabIndex = kStripButtonCount;

int window_w() { return g_app.window_width; }
int window_h() { return g_app.window_height; }
uint32_t colour(ColourRow row) { return theme_colour(row, ui_theme()); }

// [SECTION] PICTURES

void load_themed_button(Button* b, ElementId element) {
  load_element(b, element_names(element), ui_theme());
}

void release_tooltip(Button* b) { load_tooltip_image(b, nullptr); }

void place_button(Button* b, int x, int y, int width, int height) {
  b->x = x;
  b->y = y;
  b->width = width;
  b->height = height;
}

IMAGE* remake_filled(IMAGE* image, int width, int height, uint32_t fill) {
  if (!image)
    image = makeimage(width, height);
  else
    resize(image, width, height);
  fillcolor(fill, image);
  fillbox(0, 0, width, height, image);
  return image;
}

void drop(IMAGE** image) {
  dropimage(*image);
  *image = nullptr;
}

// [SECTION] LAYOUT

void layout_top_bar(MainBoardObject* mb, int w) {
  for (int i = 0; i < kTopButtonCount; ++i) {
    bool lock = i == kTopLock;
    place_button(&mb->top_bar.buttons[i], w - kTopFromRight[i], 0,
                 lock ? kTopLockWidth : kTopButtonWidth, lock ? kTopLockHeight : kTopButtonHeight);
  }
}

// Narrower than the full strip, the buttons pack from the left with
// small gaps and the right group keeps to the right edge; what still does
// not fit goes, in this order: the search tab (Ctrl+F opens the search
// too), the rules button, the password button (the board's menu sets the
// password too), the "100%" label.
constexpr int kPackGap = 4;
constexpr int kPackZoomTextDx = 84;  // zoom text right of the bar's left end, past the knob
constexpr int kPackZoomTextWidth = 36;
constexpr int kPackRowPitch = 30;                   // show, pin and link side by side
constexpr int kBadgeWidth = 24, kBadgeHeight = 15;  // the counter badge ("CNT_00")
constexpr int kRightGroupPitch = 52;                // search tab, password, options from the right
constexpr int kPackOptionFromRight = kStripRightInset + 50;
constexpr int kFullRightGroupLeft = kSearchTabFromRight;
constexpr int kZoomLabel = kStripButtonCount + 1;
constexpr int kDroppable[] = {kStripButtonCount /* search tab */, kStripCustom, kStripPasswd,
                              kZoomLabel};

void hide_button(Button* b) { place_button(b, kHiddenX, kHiddenY, 0, 0); }

void place_full_strip(MainBoardObject* mb, int w) {
  for (int i = 0; i < kStripButtonCount; ++i) {
    const StripLayout& l = kStripLayout[i];
    place_button(&mb->strip.buttons[i], l.from_right ? w - l.x : l.x, l.y, l.width, l.height);
  }
  place_button(&mb->strip.search_tab, w - kSearchTabFromRight, kSearchTabY, kSearchTabSize,
               kSearchTabSize);
  mb->strip.zoom_text_x = kZoomTextX;
}

// Packs the strip with `dropped` of kDroppable left out; false when it
// still does not fit.
bool pack_strip(MainBoardObject* mb, int w, int dropped) {
  ToolStrip& st = mb->strip;
  auto gone = [&](int id) {
    for (int k = 0; k < dropped; ++k)
      if (kDroppable[k] == id) return true;
    return false;
  };
  auto at = [&](int i, int x) {
    const StripLayout& l = kStripLayout[i];
    place_button(&st.buttons[i], x, l.y, l.width, l.height);
  };
  int x = kStripLeft;
  at(kStripAddBoard, x);
  x += kStripLayout[kStripAddBoard].width + kPackGap;
  at(kStripAddCase, x);
  x += kStripLayout[kStripAddCase].width + kPackGap;
  // Arrange over the zoom bar and its text.
  at(kStripTrim, x);
  at(kStripZoom, x);
  bool label = !gone(kZoomLabel);
  st.zoom_text_x = label ? x + kPackZoomTextDx : kHiddenX;
  x += std::max(kStripLayout[kStripTrim].width,
                label ? kPackZoomTextDx + kPackZoomTextWidth : kZoomBarWidth) +
       kPackGap;
  // Status over show, pin and link, and the link counter's badge.
  at(kStripStatus, x);
  at(kStripShow, x);
  at(kStripPin, x + kPackRowPitch);
  at(kStripLink, x + 2 * kPackRowPitch);
  x += std::max(kStripLayout[kStripStatus].width, 2 * kPackRowPitch + kBadgeDx + kBadgeWidth) +
       kPackGap;
  if (gone(kStripCustom)) {
    hide_button(&st.buttons[kStripCustom]);
  } else {
    at(kStripCustom, x);
    x += kStripLayout[kStripCustom].width + kPackGap;
  }
  // The right group keeps its place at the right edge.
  int right = w - kPackOptionFromRight;  // the options button's left
  at(kStripOption, right);
  int left = right;
  if (gone(kStripPasswd)) {
    hide_button(&st.buttons[kStripPasswd]);
  } else {
    left -= kRightGroupPitch;
    at(kStripPasswd, left);
  }
  if (gone(kStripButtonCount)) {
    hide_button(&st.search_tab);
  } else {
    left -= kRightGroupPitch;
    place_button(&st.search_tab, left, kSearchTabY, kSearchTabSize, kSearchTabSize);
  }
  return x <= left;
}

void layout_strip(MainBoardObject* mb, int w) {
  if (w - kFullRightGroupLeft >=
      kStripLayout[kStripCustom].x + kStripLayout[kStripCustom].width + kPackGap) {
    place_full_strip(mb, w);
  } else {
    int dropped = 0;
    while (!pack_strip(mb, w, dropped) && dropped < static_cast<int>(std::size(kDroppable)))
      ++dropped;
  }
  place_button(&mb->strip.zoom_knob, zoom_knob_x(board_scale()), kZoomBarY, 0, kZoomBarHeight);
}

void layout_geometry(MainBoardObject* mb, int w, int h) {
  mb->board_left = kBoardLeft;
  mb->board_top = kBoardTop;
  mb->list_x = kListOffsetX;
  mb->list_y = kListOffsetY;
  mb->grip_x = w - kGripSize;
  mb->grip_y = h - kGripSize;
  layout_top_bar(mb, w);
  layout_strip(mb, w);
  set_panel_rect(kPanelLeft, 0, 0, kLeftPanelRight + 1, h);
}

void load_top_bar_pictures(MainBoardObject* mb, int w) {
  TopBar& tb = mb->top_bar;
  tb.background = remake_filled(tb.background, w, kTopBarHeight, colour(kColourTopBar));
  for (int i = 0; i < kTopButtonCount; ++i) {
    load_themed_button(&tb.buttons[i], kTopElements[i]);
    release_tooltip(&tb.buttons[i]);  // the top bar shows no tooltips
  }
}

void load_strip_pictures(MainBoardObject* mb) {
  ToolStrip& st = mb->strip;
  for (int i = 0; i < kStripButtonCount; ++i) {
    ElementId element = kStripButtons[i];
    if (i == kStripAddCase && option_on(kOptionIntelMode)) element = kElTAddInfo;
    load_themed_button(&st.buttons[i], element);
  }
  load_themed_button(&st.zoom_knob, kElTZoomMove);
  load_themed_button(&st.search_tab, kElTFind);
  const char* badge_names[2] = {"CNT_00", "CNT_01"};
  for (int i = 0; i < 2; ++i) {
    if (!st.badges[i]) st.badges[i] = makeimage();
    getimage(st.badges[i], "IMGS", badge_names[i]);
  }
}

void release_pictures(MainBoardObject* mb) {
  for (Button& b : mb->top_bar.buttons) release_button(&b);
  for (Button& b : mb->strip.buttons) release_button(&b);
  release_button(&mb->strip.zoom_knob);
  release_button(&mb->strip.search_tab);
  for (IMAGE*& badge : mb->strip.badges) drop(&badge);
  drop(&mb->top_bar.background);
  drop(&mb->strip_backdrop);
  drop(&mb->board_backdrop);
  drop(&mb->label_image);
  for (IMAGE*& p : mb->resize_pictures) drop(&p);
  drop(&mb->menu.background);
  release_menu_pictures();
}

// Rebuild: what depends on the window size every time, themed pictures
// only when the theme changed.
void rebuild(MainBoardObject* mb, bool theme_changed) {
  int w = window_w(), h = window_h();
  board_rebuild(theme_changed);
  for (int t = 0; t < kThemeCount; ++t) {
    IMAGE*& p = mb->resize_pictures[t];
    if (p) continue;
    p = makeimage();
    getimage(p, "IMGS", theme_name(element_names(kElResize), t, 0));
  }
  mb->label_image = remake_filled(mb->label_image, kLabelWidth, kLabelHeight, colour(kColourBand));
  pencolor(colour(kColourBorder), mb->label_image);
  framebox(0, 0, kLabelWidth, kLabelHeight, mb->label_image);
  panels_rebuild(theme_changed);
  if (theme_changed) build_menu_pictures();
  layout_top_bar(mb, w);
  load_top_bar_pictures(mb, w);
  layout_strip(mb, w);
  load_strip_pictures(mb);
  (void)h;
}

bool has_lock_password() { return g_settings.doc[kDocPasswordOffset] != 0; }

// [SECTION] FRAME STEPS

void centred_text(const char* text, int w, int h) {
  int tw = measurewidth(text), th = measureheight(text);
  textat((w - tw) / 2, (h - th) / 2, text);
}

void draw_size_readout(MainBoardObject* mb, int w, int h) {
  putimage(kTopBarLeft, 0, mb->top_bar.background);
  putimage_keyblend(g_app.canvas, mb->strip_backdrop, 0, kStripTop, kButtonKey, kButtonAlpha);
  // The board backdrop would cover the read-out; it is left out here.
  pencolor(colour(kColourSizeReadout));
  framebox(0, 0, w, h);
  char text[32];
  snprintf(text, sizeof text, "%d x %d", w, h);
  usefont(-kReadoutHeight, 0, kReadoutFace);
  pencolor(0xFF000000);
  centred_text(text, w, h);
}

void draw_lock_screen(MainBoardObject* mb) {
  putimage(0, 0, mb->board_backdrop);
  time_t now = time(nullptr);
  struct tm lt;
  localtime_r(&now, &lt);
  char text[64];
  pencolor(kClockColour);
  usefont(-kClockHeight, 0, kClockFace);
  snprintf(text, sizeof text, "%d:%02d", lt.tm_hour, lt.tm_min);
  textat(kClockX, kClockY, text);
  int wd = weekday_index(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday);
  usefont(-kDateHeight, 0, kClockFace);
  snprintf(text, sizeof text, "%d月%d日, %s", lt.tm_mon + 1, lt.tm_mday, mb->weekday_names[wd]);
  textat(kDateX, kDateY, text);
  if (box_is_open()) box_draw();
}

void draw_resize_hint(int w, int h) {
  resize(g_app.canvas, w, h + 1);
  fillcolor(colour(kColourWindowBackground));
  fillbox(0, 0, w, h + 1);
  uint32_t c = colour(kColourResizeHint);
  pencolor(c);
  usefont(-kHintHeight, 0, kTitleFace);
  centred_text(kResizeHint, w, h);
  for (int inset = 0; inset < 3; ++inset) framebox(inset, inset, w - inset, h - inset);
}

// The document's name on the top bar: centred on the window when it fits
// between the left panel and the top bar's buttons, else moved (and cut
// with "...") to fit there. Returns the bytes of the title drawn; `shown`
// gets them with the dots. Measures with the font of `image` (null: the
// current target).
int place_title(MainBoardObject* mb, int w, IMAGE* image, int* x, int* width, char* shown,
                int cap) {
  int lo = kTopBarLeft + kTitlePad, hi = mb->top_bar.buttons[kTopLock].x - kTitlePad;
  int n = static_cast<int>(strlen(mb->title));
  snprintf(shown, static_cast<size_t>(cap), "%s", mb->title);
  int tw = measurewidth(shown, image);
  while (tw > hi - lo && n > 0) {
    // Drop whole characters from the end, then add the dots.
    int last = 0;
    for (int p = 0; p < n;) {
      last = p;
      p += static_cast<unsigned char>(mb->title[p]) >= 0x81 ? 2 : 1;
    }
    n = last;
    snprintf(shown, static_cast<size_t>(cap), "%.*s...", n, mb->title);
    tw = measurewidth(shown, image);
  }
  *x = std::clamp((w - tw) / 2, lo, std::max(lo, hi - tw));
  *width = tw;
  return n;
}

void draw_top_bar(MainBoardObject* mb, int w) {
  TopBar& tb = mb->top_bar;
  putimage(kTopBarLeft, 0, tb.background);
  for (int i = 0; i < kTopButtonCount; ++i) {
    Button b = tb.buttons[i];
    if (i == kTopMax && tb.maximised) b.state += kTopMaxRestoreStates;
    draw_button(&b);  // black is transparent, the close picture included
  }
  usefont(-kTitleHeight, 0, kTitleFace);
  pencolor(colour(kColourTitleText));
  char shown[kTitleCapacity + 4];
  int x, tw;
  place_title(mb, w, nullptr, &x, &tw, shown, sizeof shown);
  textat(x, kTitleY, shown);
  board_status_filter_draw(w);
}

void draw_strip_button(const Button* b, uint32_t key) { draw_button_key(b, key); }

void draw_badge(MainBoardObject* mb, const Button* b, int value) {
  IMAGE* pic = mb->strip.badges[value == 0 ? 1 : 0];
  if (pic)
    putimage_keyblend(g_app.canvas, pic, b->x + kBadgeDx, b->y + kBadgeDy, kButtonKey,
                      kButtonAlpha);
  char text[16];
  snprintf(text, sizeof text, "%d", value);
  usefont(-kBadgeTextHeight, 0, kFontFaces[kFontCode]);
  pencolor(kBadgeTextColour);
  textat(b->x + kBadgeTextDx, b->y + kBadgeTextDy, text);
}

void draw_strip(MainBoardObject* mb, int w) {
  ToolStrip& st = mb->strip;
  uint32_t band = colour(kColourBand);
  fillcolor(band);
  fillbox(0, kStripTop, w, kStripBottom);
  // A button the relayout left out has no size and is not drawn.
  for (int i = 0; i < kStripButtonCount; ++i)
    if (st.buttons[i].width > 0) draw_strip_button(&st.buttons[i], band);
  if (st.search_tab.width > 0) draw_strip_button(&st.search_tab, band);
  Button knob = st.zoom_knob;
  float scale = board_scale();
  knob.x = zoom_knob_x(scale);
  if (knob.state_count > 0 && knob.images[0]) knob.x -= imagewidth(knob.images[0]) / 2;
  draw_strip_button(&knob, band);
  char zoom_text[16];
  float zoom = scale > 0 ? scale : 1.0f;
  snprintf(zoom_text, sizeof zoom_text, "%.0f%%", 100.0 / zoom);
  usefont(-kZoomTextHeight, 0, kTitleFace);
  pencolor(colour(kColourTitleText));
  if (st.zoom_text_x != kHiddenX) textat(st.zoom_text_x, kZoomTextY, zoom_text);
  if (!option_on(kOptionCounters)) return;
  const CapacityLimits& lim = g_app.limits;
  draw_badge(mb, &st.buttons[kStripAddBoard],
             counter_badge_value(lim.frames_per_section, board_frames_in_section()));
  draw_badge(mb, &st.buttons[kStripAddCase],
             counter_badge_value(lim.nodes_per_frame, board_nodes_on_frame()));
  if (board_selected_view() >= 0)
    draw_badge(mb, &st.buttons[kStripLink],
               counter_badge_value(lim.links_per_node, board_selected_links()));
}

// The resize grip in the bottom-right corner: three short diagonal
// strokes, dark enough to see on the board and on the panels.
void draw_grip(MainBoardObject* mb) {
  pencolor(kGripColour);
  for (int k = 1; k <= kGripStrokes; ++k) {
    int d = k * kGripStrokePitch;
    drawline(mb->grip_x + kGripSize - d, mb->grip_y + kGripSize - 2, mb->grip_x + kGripSize - 2,
             mb->grip_y + kGripSize - d);
  }
}

void draw_tooltip(MainBoardObject* mb, int w) {
  ToolStrip& st = mb->strip;
  // A tooltip never covers an open menu.
  if (!st.shown || st.tooltip_button < 0 || menu_open()) return;
  const Button* b =
      st.tooltip_button == kSearchTabIndex ? &st.search_tab : &st.buttons[st.tooltip_button];
  if (!b->tooltip) return;
  int x = b->x, y = b->y + b->height + kTooltipGap;
  int tw = imagewidth(b->tooltip);
  if (x + tw > w) x = w - tw;
  putimage_keyblend(g_app.canvas, b->tooltip, x, y, kButtonKey, st.tooltip_alpha);
}

void draw_overlay() {
  if (menu_open())
    draw_context_menu();
  else if (box_is_open())
    box_draw();
  else if (rename_box_is_open())
    rename_box_draw();
}

// The board is the first thing drawn on the cleared canvas, in window
// coordinates; what it drew above its region (cards panned or zoomed past
// the top edge) is cleared again, so nothing of it shows in the band of the
// top bar.
void clip_board_drawing(int w) {
  fillcolor(g_app.canvas->back_colour);
  fillbox(0, 0, w, kBoardTop);
}

// The focused panel's text area gets a frame.
void draw_focus_frame() {
  const PanelEntry& e = panel_entry(g_ui.focus);
  int l, t, r, b;
  if (!e.text_rect || !e.text_rect(&l, &t, &r, &b)) return;
  pencolor(kFocusOuterColour);
  framebox(l - 1, t - 1, r + 1, b + 1);
  pencolor(kFocusInnerColour);
  framebox(l, t, r, b);
}

// A canvas as wide as the window and at least as tall holds the window's
// rows as they are: the frame is shown from it, with no copy.
bool canvas_covers_window() {
  IMAGE* w = windowimage();
  IMAGE* c = g_app.canvas;
  return w && c && c->tag == kImageValidTag && c->width == w->width && c->height >= w->height;
}

// The frame stays in the canvas where the loop can show it from there
// (frame_image); only a canvas of another size than the window (a grip
// drag) is copied onto the window image.
void present_canvas() {
  drawto(nullptr);
  if (!windowimage() || canvas_covers_window()) return;
  drawto(windowimage());
  putimage(0, 0, g_app.canvas);
  drawto(nullptr);
}

// Strip button actions on release. The node buttons act on the selected
// node, and only while there is one.
void strip_action(MainBoardObject* mb, int i, int x) {
  int selected = board_selected_view();
  const Button& b = mb->strip.buttons[i];
  switch (i) {
    case kStripAddBoard:
      run_command(kCmdNewFrame);
      break;
    case kStripAddCase:
      run_command(kCmdNewNote);
      break;
    case kStripTrim:
      open_context_menu(kHitStrip, b.x, b.y + b.height, kMenuArrangeGroup);
      break;
    case kStripZoom: {
      int threshold = zoom_knob_x(board_scale()) + kZoomKnobSlack;
      if (x > threshold)
        board_zoom_wheel(kZoomClickWheel);
      else if (x < threshold)
        board_zoom_wheel(-kZoomClickWheel);
      break;
    }
    case kStripPin:
      if (selected >= 0) run_command(board_node_pinned(selected) ? kCmdUnpin : kCmdPin);
      break;
    case kStripShow:
      // Shows a title-only node's content, hides a card's; only at scale 1.
      if (selected >= 0 && board_scale() == kScaleNear)
        run_command(board_node_shows_content(selected) ? kCmdHideContent : kCmdShowContent);
      break;
    case kStripStatus:
      if (selected >= 0) open_context_menu(kHitStrip, b.x, b.y + b.height, kMenuStatusGroup);
      break;
    case kStripLink:
      if (selected >= 0) run_command(kCmdLink);
      break;
    case kStripCustom:
      if (panel_in_stack(kPanelRules))
        close_panel(kPanelRules);
      else
        show_panel_on_top(kPanelRules);
      break;
    case kStripPasswd:
      run_command(has_lock_password() ? kCmdChangePassword : kCmdSetPassword);
      break;
    case kStripOption:
      box_open(kBoxOptions, 0, kBoxNoAnchor, kBoxNoAnchor);
      break;
    default:
      break;
  }
}

void topbar_action(int i) {
  switch (i) {
    case kTopLock:
      run_command(kCmdLock);
      break;
    case kTopMin:
      window_minimise();
      break;
    case kTopRewin:
      run_command(kCmdWindowSize);
      break;
    case kTopMax:
      toggle_maximise();
      break;
    default:
      break;
  }
}

// The board gives a view the keyboard: the window's focus follows.
void focus_board_view(int view) { set_focus(view == kNoView ? kNoFocus : kHitNodeBase + view); }

// A card's menu button: the node's context menu, as a right click opens it.
void open_board_node_menu(int view, int x, int y) {
  open_context_menu(kHitNodeBase + view, x, y, kMenuOpen);
}

}  // namespace

// [SECTION] LAYOUT RECTANGLES

int topbar_layout_rects(LayoutRect* out, int cap) {
  MainBoardObject* mb = main_board();
  if (!mb) return 0;
  int n = 0, w = window_w();
  auto add = [&](const char* name, int l, int t, int r, int b) {
    if (n < cap) out[n++] = LayoutRect{name, l, t, r, b};
  };
  for (int i = 0; i < kTopButtonCount; ++i) {
    const Button& b = mb->top_bar.buttons[i];
    add("top button", b.x, b.y, b.x + b.width, b.y + b.height);
  }
  IMAGE* probe = makeimage(1, 1);
  usefont(-kTitleHeight, 0, kTitleFace, probe);
  char shown[kTitleCapacity + 4];
  int x, tw;
  place_title(mb, w, probe, &x, &tw, shown, sizeof shown);
  dropimage(probe);
  add("title", x, kTitleY, x + tw, kTitleY + kTitleHeight);
  for (int s = 0; s < kStatusCount; ++s) {
    int l = w - kFilterFromRight + s * kFilterPitch;
    add("status filter", l, kFilterY, l + kFilterSize, kFilterY + kFilterSize);
  }
  return n;
}

int strip_layout_rects(LayoutRect* out, int cap) {
  MainBoardObject* mb = main_board();
  if (!mb) return 0;
  int n = 0;
  auto add = [&](const char* name, const Button& b) {
    if (b.width > 0 && n < cap)
      out[n++] = LayoutRect{name, b.x, b.y, b.x + b.width, b.y + b.height};
  };
  static const char* const kNames[kStripButtonCount] = {
      "add board", "add case", "trim",  "zoom bar", "pin",    "show",
      "status",    "link",     "rules", "password", "options"};
  for (int i = 0; i < kStripButtonCount; ++i) add(kNames[i], mb->strip.buttons[i]);
  add("search tab", mb->strip.search_tab);
  IMAGE* probe = makeimage(1, 1);
  usefont(-kZoomTextHeight, 0, kTitleFace, probe);
  int tw = measurewidth("100%", probe);
  dropimage(probe);
  if (n < cap && mb->strip.zoom_text_x != kHiddenX)
    out[n++] = LayoutRect{"zoom text", mb->strip.zoom_text_x, kZoomTextY,
                          mb->strip.zoom_text_x + tw, kZoomTextY + kZoomTextHeight};
  // The link counter's badge stands right of its button, over the gap the
  // packed strip leaves for it. (In the full strip it reaches 4 pixels
  // into the rules picture's empty left margin.)
  const Button& link = mb->strip.buttons[kStripLink];
  if (n < cap && link.x != kStripLayout[kStripLink].x)
    out[n++] = LayoutRect{"link badge", link.x + kBadgeDx, link.y + kBadgeDy,
                          link.x + kBadgeDx + kBadgeWidth, link.y + kBadgeDy + kBadgeHeight};
  return n;
}

// [SECTION] CONSTRUCTION

MainBoardObject* main_board() { return g_app.main_board; }

int ui_theme() { return g_settings.doc[kDocThemeOffset]; }

int counter_badge_value(int limit, int used) { return limit - used > 0 ? limit - used : 0; }

int zoom_knob_x(float zoom) {
  if (!(zoom > 0)) zoom = 1.0f;
  // The bar moves when the strip packs; the knob moves with it.
  MainBoardObject* mb = main_board();
  int shift = mb ? mb->strip.buttons[kStripZoom].x - kZoomBarX : 0;
  return kZoomKnobBase + shift + static_cast<int>(100.0f / zoom + 0.5f);
}

int weekday_index(int year, int month, int day) {
  if (month < 3) {
    month += 12;
    year -= 1;
  }
  int v = day + 2 * month + (3 * month + 3) / 5 + year + year / 4 - year / 100 + year / 400;
  return ((v % 7) + 7) % 7;
}

void document_display_name(const char* path, char* out, int capacity) {
  if (capacity <= 0) return;
  out[0] = 0;
  if (!path) return;
  const char* base = strrchr(path, '/');
  base = base ? base + 1 : path;
  const char* dot = strrchr(base, '.');
  size_t n = dot ? static_cast<size_t>(dot - base) : strlen(base);
  // The path holds the name as it is on disk (UTF-8); the top bar draws GBK.
  char stem[kTitleCapacity * 2];
  if (n > sizeof stem - 1) {
    n = sizeof stem - 1;
    while (n > 0 && (static_cast<unsigned char>(base[n]) & 0xC0) == 0x80) n--;
  }
  memcpy(stem, base, n);
  stem[n] = 0;
  disk_name_to_gbk(stem, out, capacity);
}

void mainboard_create() {
  g_app.limits = {kLinksPerNode, kFramesPerSection, kNodesPerFrame, kParagraphsPerDraft};
  ui_state_reset();
  MainBoardObject* mb = new MainBoardObject();
  mb->last_theme = -1;
  int frame = static_cast<int32_t>(get_u32(g_settings.doc + kDocFrameIndexOffset));
  board_set_start_frame(frame >= 0 && frame < kFramesPerSection ? frame : 0);
  g_board_host.focus_view = focus_board_view;
  g_board_host.open_node_menu = open_board_node_menu;
  for (int i = 0; i < 7; ++i)
    snprintf(mb->weekday_names[i], sizeof mb->weekday_names[i], "%s", kWeekdayNames[i]);
  document_display_name(g_settings.doc_path, mb->title, kTitleCapacity);
  mb->menu.region = kMenuClosed;
  mb->top_bar.pressed = -1;
  mb->strip.shown = true;
  mb->strip.hover = -1;
  mb->strip.pressed = -1;
  mb->strip.tooltip_button = -1;
  mb->strip.tooltip_clicked = -1;
  g_app.main_board = mb;
  if (g_settings.doc[kDocLeftPanelOffset] & 1) append_panel(kPanelLeft);
  // With last theme -1 the first relayout builds every picture, the menu's
  // item pictures included.
  relayout(window_w(), window_h());
  // A document with a lock password asks for it before its board is drawn,
  // however it was opened and however the last session ended.
  if (has_lock_password()) lock_document();
}

void mainboard_destroy() {
  MainBoardObject* mb = main_board();
  if (!mb) return;
  put_u32(g_settings.doc + kDocFrameIndexOffset, static_cast<uint32_t>(board_current_frame()));
  put_u32(g_settings.doc + kDocBuildOffset, kVersionBuild);
  put_u32(g_settings.doc + kDocMajorOffset, kVersionMajor);
  put_u32(g_settings.doc + kDocMinorOffset, kVersionMinor);
  write_document_settings();
  board_save_current_frame();
  board_undo_clear();  // deleted nodes belong to this document
  release_pictures(mb);
  leftpanel_release();  // built again for the next main board
  delete mb;
  g_app.main_board = nullptr;
  g_board_host.focus_view = nullptr;
  g_board_host.open_node_menu = nullptr;
}

// [SECTION] LAYOUT

void relayout(int width, int height) {
  MainBoardObject* mb = main_board();
  if (!mb) return;
  layout_geometry(mb, width, height);
  if (!g_app.canvas)
    g_app.canvas = makeimage(width, height + 1);
  else
    resize(g_app.canvas, width, height + 1);
  backmode(kBackTransparent, g_app.canvas);
  backcolor(colour(kColourWindowBackground), g_app.canvas);
  mb->strip_backdrop =
      remake_filled(mb->strip_backdrop, width, kStripBackdropHeight, kBackdropColour);
  mb->board_backdrop = remake_filled(mb->board_backdrop, width, height, kBackdropColour);
  int theme = ui_theme();
  rebuild(mb, theme != mb->last_theme);
  mb->last_theme = theme;
}

void mainboard_relayout() { relayout(window_w(), window_h()); }

void mainboard_reset_geometry() {
  MainBoardObject* mb = main_board();
  if (!mb) return;
  layout_geometry(mb, window_w(), window_h());
  // Every size of a grip drag is drawn on a canvas of that size; a smaller
  // one copied onto the grown window would leave its edges black.
  if (g_app.canvas) resize(g_app.canvas, window_w(), window_h() + 1);
  mb->top_bar.background =
      remake_filled(mb->top_bar.background, window_w(), kTopBarHeight, colour(kColourTopBar));
}

void recentre_dialog() { box_recentre(window_w(), window_h()); }

// [SECTION] TOP BAR

int topbar_button_at(int x, int y) {
  MainBoardObject* mb = main_board();
  if (!mb) return -1;
  for (int i = 0; i < kTopButtonCount; ++i)
    if (button_hit(&mb->top_bar.buttons[i], x, y)) return i;
  return -1;
}

void topbar_hover(int x, int y) {
  MainBoardObject* mb = main_board();
  if (!mb) return;
  int over = topbar_button_at(x, y);
  for (int i = 0; i < kTopButtonCount; ++i) {
    int state = kButtonNormal;
    if (i == over)
      state = mb->top_bar.pressed == i && g_ui.left_down ? kButtonPressed : kButtonOver;
    mb->top_bar.buttons[i].state = state;
  }
}

void topbar_mouse(bool pressed, int x, int y) {
  MainBoardObject* mb = main_board();
  if (!mb) return;
  TopBar& tb = mb->top_bar;
  int i = topbar_button_at(x, y);
  if (pressed) {
    tb.pressed = i;
    if (i >= 0) tb.buttons[i].state = kButtonPressed;
    if (i == kTopClose) tb.close_request = true;
    return;
  }
  int was = tb.pressed;
  tb.pressed = -1;
  for (Button& b : tb.buttons) b.state = kButtonNormal;
  if (i < 0 && board_status_filter_click(x, y, window_w())) return;
  if (i >= 0 && i == was) {
    if (i == kTopClose && tb.close_request) {
      tb.close_released = true;
      return;
    }
    topbar_action(i);
  }
  tb.close_request = false;
}

void toggle_maximise() {
  MainBoardObject* mb = main_board();
  if (!mb) return;
  TopBar& tb = mb->top_bar;
  int w, h;
  if (tb.maximised) {
    g_app.window_x = tb.saved_x;
    g_app.window_y = tb.saved_y;
    w = get_u16(g_settings.doc + kDocWidthOffset);
    h = get_u16(g_settings.doc + kDocHeightOffset);
    // A record without a size (new or damaged) keeps the current one.
    if (w <= 0 || h <= 0) {
      w = window_w();
      h = window_h();
    }
    tb.maximised = false;
    g_app.keep_position = -1;
  } else {
    tb.saved_x = g_app.window_x;
    tb.saved_y = g_app.window_y;
    WindowRect wa = work_area();
    w = wa.width;
    h = wa.height;
    tb.maximised = true;
    g_app.keep_position = 0;
  }
  request_relayout(w, h);
  panels_relayout(w, h);
}

// [SECTION] TOOL STRIP

bool search_tab_hit(int x, int y) {
  MainBoardObject* mb = main_board();
  if (!mb || !mb->strip.shown) return false;
  const Button& t = mb->strip.search_tab;
  // Unlike the buttons, the tab's left and top edges belong to it.
  return x >= t.x && x < t.x + t.width && y >= t.y && y < t.y + t.height;
}

int strip_button_at(int x, int y) {
  MainBoardObject* mb = main_board();
  if (!mb || !mb->strip.shown) return -1;
  for (int i = 0; i < kStripButtonCount; ++i)
    if (button_hit(&mb->strip.buttons[i], x, y)) return i;
  if (search_tab_hit(x, y)) return kSearchTabIndex;
  return -1;
}

void strip_hover(int x, int y) {
  MainBoardObject* mb = main_board();
  if (!mb) return;
  ToolStrip& st = mb->strip;
  int over = strip_button_at(x, y);
  for (int i = 0; i <= kStripButtonCount; ++i) {
    Button& b = i == kSearchTabIndex ? st.search_tab : st.buttons[i];
    int state = kButtonNormal;
    if (i == over) state = st.pressed == i && g_ui.left_down ? kButtonPressed : kButtonOver;
    if (i == kSearchTabIndex && panel_in_stack(kPanelSearch)) state = kButtonPressed;
    b.state = state;
  }
  st.hover = over;
  if (over != st.tooltip_clicked) st.tooltip_clicked = -1;
  if (over < 0 || over == st.tooltip_clicked) {
    st.tooltip_button = -1;
  } else if (over == st.tooltip_button) {
    st.tooltip_alpha += kTooltipAlphaStep;
    if (st.tooltip_alpha > kTooltipFullAlpha) st.tooltip_alpha = kTooltipFullAlpha;
  } else {
    st.tooltip_button = over;
    st.tooltip_alpha = kTooltipStartAlpha;
  }
}

void strip_mouse(bool pressed, int x, int y) {
  MainBoardObject* mb = main_board();
  if (!mb) return;
  ToolStrip& st = mb->strip;
  int i = strip_button_at(x, y);
  if (pressed) {
    st.pressed = i;
    if (i >= 0 && i < kStripButtonCount) st.buttons[i].state = kButtonPressed;
    return;
  }
  int was = st.pressed;
  st.pressed = -1;
  if (i < 0 || i != was) return;
  // A clicked button's tooltip would cover what the click opens under it.
  st.tooltip_clicked = i;
  st.tooltip_button = -1;
  if (i == kSearchTabIndex)
    toggle_search_panel();
  else
    strip_action(mb, i, x);
}

void toggle_search_panel() {
  bool show = !panel_in_stack(kPanelSearch);
  if (show) {
    append_panel(kPanelSearch);
    raise_panel(kPanelSearch);
    set_focus(kPanelSearch);  // the keys go to the search box at once
  } else {
    close_panel(kPanelSearch);
  }
  g_settings.doc[kDocSearchShownOffset] = show ? 1 : 0;
  write_document_settings();
}

// [SECTION] FRAME

const IMAGE* frame_image() { return canvas_covers_window() ? g_app.canvas : windowimage(); }

void window_image_catch_up() {
  if (!canvas_covers_window()) return;  // the window image has the frame already
  IMAGE* w = windowimage();
  memcpy(w->pixels, g_app.canvas->pixels,
         sizeof(uint32_t) * static_cast<size_t>(w->width) * w->height);
}

bool draw_frame() {
  MainBoardObject* mb = main_board();
  if (!mb || !g_app.canvas) return false;
  int w = window_w(), h = window_h();
  drawto(g_app.canvas);
  if (g_app.active_overlay == kOverlaySizeReadout) {
    draw_size_readout(mb, w, h);
    present_canvas();
    return false;
  }
  if (mb->locked) {
    draw_lock_screen(mb);
    present_canvas();
    return mb->top_bar.close_released;
  }
  if (g_app.resize_mode) {
    draw_resize_hint(w, h);
    present_canvas();
    return false;
  }
  board_draw(g_ui.ctrl_held, g_ui.focus >= kHitNodeBase ? g_ui.focus - kHitNodeBase : kNoView);
  radar_draw_board(g_app.canvas);
  clip_board_drawing(w);
  draw_top_bar(mb, w);
  // The strip's band covers its backdrop completely; draw it only without the strip.
  if (mb->strip.shown)
    draw_strip(mb, w);
  else
    putimage_keyblend(g_app.canvas, mb->strip_backdrop, 0, kStripTop, kButtonKey, kButtonAlpha);
  panels_draw();
  draw_overlay();
  if (mb->top_bar.close_released) {
    drawto(nullptr);
    return true;
  }
  board_load_step();
  if (g_ui.ctrl_held) board_ctrl_preview_draw();
  draw_tooltip(mb, w);
  if (g_app.keep_position != 0) {
    pencolor(colour(kColourBorder));
    framebox(0, 0, w, h);
  }
  board_hover_tooltip_draw();
  draw_grip(mb);
  draw_user_message(w, h);
  draw_focus_frame();
  present_canvas();
  return false;
}
