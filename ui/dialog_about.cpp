// [SECTION] ABOUT BOX
// The about box panel: the product name on a band, the version lines and a
// close box.
// The image is built on first use and again when the theme changes; a press
// on the band drags the box.
#include <cstdio>

#include "core/settings.h"
#include "gfx/gfx.h"
#include "gfx/theme.h"
#include "ui/dialogs.h"
#include "ui/ui.h"

namespace {

enum Corner { kTopLeft, kBottomLeft, kTopRight, kBottomRight, kCornerCount };

void publish_rect() {
  // Tells the panel layer the box's current screen rectangle; it is called after every placement
  // and every drag step, so hit tests always follow where the box is drawn.
  set_panel_rect(kPanelAbout, g_about.left, g_about.top, g_about.left + kAboutWidth,
                 g_about.top + kAboutHeight);
}

int close_x() { return g_about.left + kAboutWidth - kAboutCloseWidth; }

bool on_close(int x, int y) {
  return inside_strict(x, y, close_x(), g_about.top, close_x() + kAboutCloseWidth,
                       g_about.top + kAboutCloseHeight);
}

// A corner index doubles as a state index into the corner element's pictures; a corner beyond
// state_count or without a loaded picture is simply not drawn.
void put_corner(IMAGE* image, int corner, int x, int y) {
  const Button& c = g_about.corners;
  if (corner < c.state_count && c.images[corner])
    putimage_keyblend(image, c.images[corner], x, y, kButtonKey, kButtonAlpha);
}

// The image is allocated once and only repainted here; built_theme is set last so about_box_draw
// can tell whether this image matches the current theme.
void build_image(int theme) {
  AboutBox& a = g_about;
  if (!a.image) a.image = makeimage(kAboutWidth, kAboutHeight);
  IMAGE* image = a.image;
  load_element(&a.corners, element_names(kElAboutMargin), theme);
  load_element(&a.close_button, element_names(kElUpdateNo), theme);
  fillcolor(theme_colour(kColourWindowBackground, theme), image);
  fillbox(0, 0, kAboutWidth, kAboutHeight, image);
  fillcolor(theme_colour(kColourBand, theme), image);
  fillbox(0, 0, kAboutWidth, kAboutBand, image);
  pencolor(theme_colour(kColourBorder, theme), image);
  framebox(0, 0, kAboutWidth, kAboutHeight, image);
  // Offsets that put the right and bottom corner pictures flush with the box's far edges.
  int right = kAboutWidth - kAboutCorner, bottom = kAboutHeight - kAboutCorner;
  put_corner(image, kTopLeft, 0, 0);
  put_corner(image, kBottomLeft, 0, bottom);
  put_corner(image, kTopRight, right, 0);
  put_corner(image, kBottomRight, right, bottom);

  backmode(kBackTransparent, image);
  pencolor(theme_colour(kColourTitleText, theme), image);
  usefontex(-kProductNameHeight, 0, kFontFaces[kFontInterface], 0, 0, kFontWeightBold, false, false,
            false, image);
  textat(kProductNameX, kProductNameY, kProductName, image);
  // Version lines longer than 63 characters are cut by snprintf.
  char line[64];
  usefont(-kAboutLineHeight, 0, kFontFaces[kFontInterface], image);
  snprintf(line, sizeof line, kAboutMajorFormat, kVersionMajor);
  textat(kAboutTextX, kAboutLineY, line, image);
  usefont(-kAboutSmallHeight, 0, kFontFaces[kFontInterface], image);
  snprintf(line, sizeof line, kAboutVersionFormat, kVersionMajor, kVersionMinor, kVersionBuild);
  textat(kAboutTextX, kAboutSmallY, line, image);
  textat(kAboutTextX, kAboutSmallY + kAboutModelGap, kAboutModelLine, image);
  a.built_theme = theme;
}

}  // namespace

void about_box_place(int x, int y) {
  g_about.left = x;
  g_about.top = y;
  g_about.dragging = false;
  g_about.close_pressed = false;
  publish_rect();
}

void about_box_draw() {
  int theme = ui_theme();
  // Rebuilds on first use or after a theme change; otherwise the cached image is reused.
  if (g_about.built_theme != theme || !g_about.image) build_image(theme);
  putimage(g_about.left, g_about.top, g_about.image);
  // Drawn from a copy so that the per-frame position and pressed state never change the stored
  // button.
  Button close = g_about.close_button;
  close.x = close_x();
  close.y = g_about.top;
  close.state = g_about.close_pressed ? 1 : 0;
  draw_button(&close);
}

void about_box_press(int x, int y) {
  AboutBox& a = g_about;
  a.close_pressed = on_close(x, y);
  // A press on the close box never starts a drag; only a press on the band above the body does.
  a.dragging = !a.close_pressed &&
               inside_strict(x, y, a.left, a.top, a.left + kAboutWidth, a.top + kAboutBand);
}

void about_box_release(int x, int y) {
  AboutBox& a = g_about;
  // The box closes only when both the press and the release land on the close box, so sliding off
  // before releasing cancels.
  bool close = a.close_pressed && on_close(x, y);
  a.close_pressed = false;
  a.dragging = false;
  if (close) close_panel(kPanelAbout);
}

void about_box_drag(int dx, int dy, bool finished) {
  AboutBox& a = g_about;
  if (finished) {
    a.dragging = false;
    return;
  }
  // Steps of a drag that began outside the band are ignored.
  if (!a.dragging) return;
  a.left += dx;
  a.top += dy;
  publish_rect();
}
