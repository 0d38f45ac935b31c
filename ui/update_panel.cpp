// [SECTION] UPDATE PANEL
// Panel 2: the latest version the check learnt, with its summary, the link
// to the update page and the button that ends the program for the update;
// or "已是最新版本。" with our own version. Three hit areas (button, close
// box, link); a press elsewhere on the panel drags it.
#include "ui/update_panel.h"

#include <cstdio>

#include "core/redraw.h"
#include "core/state.h"
#include "gfx/gfx.h"
#include "gfx/theme.h"
#include "net/version.h"
#include "ui/leftpanel.h"
#include "ui/startpage.h"
#include "ui/ui.h"

// The one panel record; update_register_panel gives it its start values (no hover, no press, not
// dragging, the system browser as opener) before the panel table can call into it.
UpdatePanel g_update_panel;

// The two "%s" formats get the version text that update_panel_texts builds; the link and button
// texts are drawn as they are.
const char kUpdateFoundFormat[] = "发现新版本！%s";
const char kUpdateSummaryFormat[] = "简要：%s";
const char kUpdateLatestFormat[] = "已是最新版本。%s";
const char kUpdateLinkText[] = "查看更新";
const char kUpdateButtonText[] = "立即更新";

namespace {

constexpr const char* kUpdateFace = "微软雅黑";
constexpr int kVersionTextSize = 48;
constexpr int kUrlCapacity = 512;
constexpr int kTextInset = 2;  // text inside its hit area

// Order of the corner pictures in the margin element's states; put_corner skips a corner whose
// index the loaded element has no state for.
enum Corner { kTopLeft, kBottomLeft, kTopRight, kBottomRight, kCornerCount };

UpdatePanel& up() { return g_update_panel; }

// Default open_url: hands the address to xdg-open in a detached process. panel_release ignores its
// result.
int browser_open(const char* url) { return spawn_detached("xdg-open", url); }

// Keeps the panel table's rectangle equal to the drawn one; every move (place or drag) calls it
// afterwards.
void publish_rect() {
  set_panel_rect(kPanelUpdate, up().left, up().top, up().left + kUpdatePanelWidth,
                 up().top + kUpdatePanelHeight);
}

// Area coordinates are relative to the panel's top-left corner and the test is strict. Example:
// with left 100, the button area (x 320, width 60) takes window x 421 to 479.
bool in_area(int x, int y, int ax, int ay, int w, int h) {
  return inside_strict(x, y, up().left + ax, up().top + ay, up().left + ax + w, up().top + ay + h);
}

void put_corner(const Button& corners, int corner, int x, int y) {
  if (corner < corners.state_count && corners.images[corner])
    putimage_keyblend(currenttarget(), corners.images[corner], x, y, kButtonKey, kButtonAlpha);
}

// The corner pictures are loaded from the theme and released again on every frame, so none is held
// between frames.
void draw_frame(int theme) {
  int l = up().left, t = up().top, r = l + kUpdatePanelWidth, b = t + kUpdatePanelHeight;
  fillcolor(theme_colour(kColourWindowBackground, theme));
  fillbox(l, t, r, b);
  pencolor(theme_colour(kColourBorder, theme));
  framebox(l, t, r, b);
  Button corners{};
  load_element(&corners, element_names(kElUpdateMargin), theme);
  put_corner(corners, kTopLeft, l, t);
  put_corner(corners, kBottomLeft, l, b - kUpdateCorner);
  put_corner(corners, kTopRight, r - kUpdateCorner, t);
  put_corner(corners, kBottomRight, r - kUpdateCorner, b - kUpdateCorner);
  release_button(&corners);
}

void draw_close(int theme) {
  Button close{};
  load_element(&close, element_names(kElUpdateNo), theme);
  close.x = up().left + kUpdatePanelWidth - kUpdateCloseWidth;
  close.y = up().top;
  // State 1 (hover picture) only while the mouse is over the close area.
  close.state = up().hovered == kUpdateHitClose ? 1 : 0;
  draw_button(&close);
  release_button(&close);
}

void draw_active_text(int x, int y, const char* text, bool hot) {
  pencolor(hot ? kUpdateHotColour : kUpdateColdColour);
  textat(up().left + x + kTextInset, up().top + y + kTextInset, text);
}

}  // namespace

// [SECTION] TEXTS

bool update_offered() {
  // Reads the two atomics one after the other. Both must show a finished check that found a newer
  // build.
  return g_version.state.load() == kVersionChecked && g_version.update_available.load() == 1;
}

// The version is formatted only with an offer. Otherwise the head carries our own version and
// summary becomes "" (when it has room).
void update_panel_texts(char* head, int head_cap, char* summary, int summary_cap) {
  char version[kVersionTextSize];
  if (update_offered()) {
    format_version(version, sizeof version, g_version.major, g_version.minor, g_version.build);
    snprintf(head, static_cast<size_t>(head_cap), kUpdateFoundFormat, version);
    snprintf(summary, static_cast<size_t>(summary_cap), kUpdateSummaryFormat,
             change_summary(g_version.summary));
    return;
  }
  snprintf(version, sizeof version, "%d.%d.%d", kOwnMajor, kOwnMinor, kOwnBuild);
  snprintf(head, static_cast<size_t>(head_cap), kUpdateLatestFormat, version);
  if (summary_cap > 0) summary[0] = 0;
}

void update_page_url(char* out, int cap) {
  snprintf(out, static_cast<size_t>(cap), "%s%s", BREVIX_SITE_URL, kUpdatePagePath);
}

// Areas are tried in this order and do not overlap. Button is x 320..380, y 70..89; close is x
// 355..400, y 0..20; link is x 240..300, y 70..89 (it borrows the button's size).
int update_panel_hit(int x, int y) {
  if (in_area(x, y, kUpdateButtonX, kUpdateButtonY, kUpdateButtonWidth, kUpdateButtonHeight))
    return kUpdateHitButton;
  if (in_area(x, y, kUpdatePanelWidth - kUpdateCloseWidth, 0, kUpdateCloseWidth,
              kUpdateCloseHeight))
    return kUpdateHitClose;
  if (in_area(x, y, kUpdateLinkX, kUpdateLinkY, kUpdateButtonWidth, kUpdateButtonHeight))
    return kUpdateHitLink;
  return kUpdateHitNone;
}

// [SECTION] PANEL ENTRY

namespace {

// Clears hover, press and drag so nothing left from an earlier showing carries over to the new
// position.
void panel_place(int x, int y) {
  up().left = x;
  up().top = y;
  up().hovered = kUpdateHitNone;
  up().pressed = kUpdateHitNone;
  up().dragging = false;
  publish_rect();
}

void panel_draw() {
  int theme = ui_theme();
  draw_frame(theme);
  draw_close(theme);
  char head[128], summary[128];
  update_panel_texts(head, sizeof head, summary, sizeof summary);
  backmode(kBackTransparent);
  usefont(-kUpdateFontHeight, 0, kUpdateFace);
  pencolor(theme_colour(kColourTitleText, theme));
  textat(up().left + kUpdateTextX, up().top + kUpdateHeadY, head);
  // Without an offer only the head line is drawn. The button and link areas still hit-test, and
  // panel_release checks update_offered again before acting on them.
  if (!update_offered()) return;
  textat(up().left + kUpdateTextX, up().top + kUpdateSummaryY, summary);
  draw_active_text(kUpdateLinkX, kUpdateLinkY, kUpdateLinkText, up().hovered == kUpdateHitLink);
  draw_active_text(kUpdateButtonX, kUpdateButtonY, kUpdateButtonText,
                   up().hovered == kUpdateHitButton);
}

void panel_hover(int x, int y) {
  int hit = update_panel_hit(x, y);
  // Redraws only when the area under the mouse changes, not on every move.
  if (hit != up().hovered) request_redraw();  // the link or button changes colour
  up().hovered = hit;
}

void panel_press(int x, int y) {
  up().pressed = update_panel_hit(x, y);
  // A press outside the three areas starts a drag of the panel; a press on one of them never does.
  up().dragging = up().pressed == kUpdateHitNone;
}

void panel_release(int x, int y) {
  int hit = update_panel_hit(x, y);
  int pressed = up().pressed;
  up().pressed = kUpdateHitNone;
  up().dragging = false;
  // An action runs only when press and release land on the same area, so moving off before letting
  // go cancels it.
  if (hit != pressed) return;
  if (hit == kUpdateHitClose) {
    close_panel(kPanelUpdate);
  } else if (hit == kUpdateHitButton && update_offered()) {
    request_update_and_quit();
  } else if (hit == kUpdateHitLink && update_offered()) {
    char url[kUrlCapacity];
    update_page_url(url, sizeof url);
    if (up().open_url) up().open_url(url);
  }
}

// Moves are applied only while a drag that started outside the areas is on. The finishing call
// just clears the flag and ignores its offsets.
void panel_drag(int dx, int dy, bool finished) {
  if (finished || !up().dragging) {
    if (finished) up().dragging = false;
    return;
  }
  up().left += dx;
  up().top += dy;
  publish_rect();
}

// A small red disc: the mark of a waiting update.
IMAGE* badge() {
  if (!update_offered()) return nullptr;
  if (!up().badge) {
    up().badge = makeimage(kUpdateBadgeSize, kUpdateBadgeSize);
    fillcolor(0xFF000000, up().badge);
    fillbox(0, 0, kUpdateBadgeSize, kUpdateBadgeSize, up().badge);
    int c = kUpdateBadgeSize / 2;
    for (int y = 0; y < kUpdateBadgeSize; ++y)
      for (int x = 0; x < kUpdateBadgeSize; ++x)
        if ((x - c) * (x - c) + (y - c) * (y - c) < c * c)
          setpixel(x, y, kUpdateBadgeColour, up().badge);
  }
  return up().badge;
}

}  // namespace

void update_register_panel() {
  up().left = up().top = 0;
  up().hovered = up().pressed = kUpdateHitNone;
  up().dragging = false;
  up().open_url = browser_open;
  PanelEntry e{};
  e.draw = panel_draw;
  e.place = panel_place;
  e.press = panel_press;
  e.release = panel_release;
  e.drag = panel_drag;
  e.hover = panel_hover;
  e.menu_badge = badge;
  register_panel(kPanelUpdate, e);
  // The same function serves the panel entry's menu badge and the left panel host's badge.
  g_left_host.menu_badge = badge;
}
