// How each kind of picture is drawn. One function per look; the state comes
// from the suffix ("_0" normal, "_1" over, "_2" pressed, "_REM" tooltip).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gfx/gfx.h"
#include "tools/picgen/picgen.h"

namespace {

// Colours are plain 0xRRGGBB values with no alpha byte, which is how luminance reads them; mixing
// toward kBlackInk darkens a colour without going to pure black.
constexpr uint32_t kWhite = 0xFFFFFF, kBlackInk = 0x101010;
// A tooltip is always 22 pixels tall with 12 px text, and its width is the label width plus
// kTipPadding on each side, so a 100 px label gives a 116 px picture.
constexpr int kTipHeight = 22, kTipPadding = 8, kTipTextPx = 12;
constexpr uint32_t kIcCheck = 0xF00C, kIcStar = 0xF005, kIcStarEmpty = 0xF006, kIcRestore = 0xF2D2,
                   kIcFileText = 0xF15C, kIcEdit = 0xF044;

// Everything a look needs, built once by draw_picture and passed by const reference; a look that
// needs another size either copies it (primary) or keeps its own local width (chip, dot).
struct Ctx {
  const PictureJob* job;
  const Element* e;
  const Palette* p;
  uint32_t bg;  // what the picture sits on
  uint32_t fg;  // ink that reads on bg
  int state;    // 0, 1, 2
  int w, h;
};

// Weighted sum of the three channels scaled to 0..1: white gives 1.0, and 0x808080 gives about
// 0.502, so it counts as light against the 0.5 cutoff used throughout.
double luminance(uint32_t c) {
  return (0.299 * ((c >> 16) & 0xFF) + 0.587 * ((c >> 8) & 0xFF) + 0.114 * (c & 0xFF)) / 255.0;
}

// Keeps the palette's text colour when it already contrasts with bg; otherwise it uses a fixed
// light grey on dark backgrounds or a fixed dark grey on light ones. For example, a dark bg with
// dark palette text gives 0xEBEBEB.
uint32_t ink_on(const Palette* p, uint32_t bg) {
  bool dark_bg = luminance(bg) < 0.5;
  bool dark_text = luminance(p->text) < 0.5;
  if (dark_bg) return dark_text ? 0xEBEBEB : p->text;
  return dark_text ? p->text : 0x262624;
}

// Maps the element's placement to the palette colour behind it. kOnPage shares surface with
// kOnSurface, and a value outside the switch also falls back to surface.
uint32_t place_colour(const Palette* p, Place place) {
  switch (place) {
    case kOnTopBar:
      return p->topbar;
    case kOnBand:
      return p->band;
    case kOnPanel:
      return p->panel;
    case kOnSurface:
      return p->surface;
    case kOnCard:
      return p->card;
    case kOnPage:
      return p->surface;
    case kOnDark:
      return p->window;
  }
  return p->surface;
}

// Only the final character counts: a digit gives its value mod 3, so "_1" gives 1, "_5" gives 2
// and "_21" gives 1, while "_REM" or an empty suffix gives 0.
int state_of(const char* suffix) {
  size_t n = strlen(suffix);
  if (n == 0) return 0;
  int d = suffix[n - 1] - '0';
  if (d < 0 || d > 9) return 0;
  return d % 3;
}

// Matches "_REM" anywhere in the suffix; draw_picture tests this before choosing a look, so any
// element can have a tooltip picture.
bool is_tooltip(const char* suffix) { return strstr(suffix, "_REM") != nullptr; }

// The style buttons: labels and widths of the clear button and each option.
struct StyleButton {
  // Compared with the two characters after the suffix's leading underscore.
  const char* suffix2;  // group and option digits
  const char* label;
  // Picture width in pixels; in chip it replaces the element's own width.
  int width;
};
constexpr StyleButton kStyleButtons[] = {
    {"00", "不限", 38}, {"01", "文案专家", 62}, {"11", "小学生", 50}, {"12", "键盘侠", 50},
    {"13", "女生", 38}, {"21", "严谨", 38},     {"22", "丰富", 38},   {"23", "惜字如金", 62},
    {"24", "浪漫", 38}, {"31", "小红书", 50},   {"32", "朋友圈", 50}, {"33", "报告", 38},
    {"34", "论文", 38},
};

// Linear search on suffix characters 1 and 2, so "_121" matches the "12" entry. It returns nullptr
// when nothing matches, and chip then draws an empty label at the element's width.
const StyleButton* style_button(const char* suffix) {
  for (const StyleButton& b : kStyleButtons)
    if (strncmp(suffix + 1, b.suffix2, 2) == 0) return &b;
  return nullptr;
}

// TOOLS_ZU picks between its two texts by whether suffix[1] is '0'. Any other element shows its
// tip, or its name when tip is null.
const char* tooltip_text(const Ctx& c) {
  if (strcmp(c.e->name, "TOOLS_ZU") == 0)
    return c.job->suffix[1] == '0' ? "原文送到正文组合" : "改写稿送到正文组合";
  return c.e->tip ? c.e->tip : c.e->name;
}

// [SECTION] LOOKS

IMAGE* tooltip(const Ctx& c) {
  const char* text = tooltip_text(c);
  int w = label_width(text, kTipTextPx, false) + 2 * kTipPadding;
  IMAGE* im = new_picture(w, kTipHeight);
  // The tooltip uses the window colour as its matte, not the element's place colour.
  set_matte(c.p->window);
  paint_round_rect(im, 0, 0, w, kTipHeight, 5, c.p->tip_back);
  // paint_label is always given the label's centre point, here the middle of the tooltip.
  paint_label(im, text, kTipTextPx, false, w / 2.0, kTipHeight / 2.0, c.p->tip_text);
  return im;
}

IMAGE* window_button(const Ctx& c) {
  IMAGE* im = new_picture(c.w, c.h);
  // A nonzero element colour marks a close-style button. On hover it fills with that colour, when
  // pressed it takes that colour darkened 20%, and in both states the icon turns white.
  bool close = c.e->colour != 0;
  uint32_t back = c.bg, icon = c.e->place == kOnTopBar ? c.p->topbar_icon : c.fg;
  // Other buttons tint bg toward fg by 12% on hover and by 22% when pressed.
  if (c.state == 1) back = close ? c.e->colour : mix(c.bg, c.fg, 0.12);
  if (c.state == 2) back = close ? mix(c.e->colour, kBlackInk, 0.2) : mix(c.bg, c.fg, 0.22);
  if (close && c.state > 0) icon = kWhite;
  fill_picture(im, back);
  set_matte(back);
  uint32_t code = c.e->icon;
  // Suffixes "_3" to "_5" on TOP_MAX draw the restore icon. Their last digits still give states 0,
  // 1 and 2 through state_of.
  if (strcmp(c.e->name, "TOP_MAX") == 0 && c.job->suffix[1] >= '3') code = kIcRestore;
  // The icon is 48% of the height, capped at 13 px: a 24 px button gives 11 (11.52 truncated), and
  // a 32 px button gives 13.
  int px = static_cast<int>(std::fmin(c.h * 0.48, 13));
  paint_icon(im, code, px, c.w / 2.0, c.h / 2.0, icon);
  return im;
}

// Chooses among four layouts. With both an icon and text, they are stacked when h >= 40 and side
// by side otherwise. Text alone is bold at 16 or 13 px, and an icon alone is drawn by itself.
void tool_content(IMAGE* im, const Ctx& c, uint32_t colour, uint32_t code) {
  const char* text = c.e->text;
  if (code && text) {
    if (c.h >= 40) {
      paint_icon(im, code, 18, c.w / 2.0, c.h * 0.38, colour);
      paint_label(im, text, 12, false, c.w / 2.0, c.h * 0.79, colour);
    } else {
      int tw = label_width(text, 12, false);
      // The side-by-side group is a 14 px icon slot, a 6 px gap and the text, centred. With w=80
      // and tw=40, left is 10, the icon centre is 17 and the label centre is 50.
      double left = (c.w - (14 + 6 + tw)) / 2.0;
      paint_icon(im, code, 13, left + 7, c.h / 2.0, colour);
      paint_label(im, text, 12, false, left + 20 + tw / 2.0, c.h / 2.0, colour);
    }
  } else if (text) {
    paint_label(im, text, c.h >= 40 ? 16 : 13, true, c.w / 2.0, c.h / 2.0, colour);
  } else if (code) {
    // The icon-only size is 55% of the smaller side, clamped to 8..16: a 20x20 tool gives 11, and
    // a 40x40 tool gives 16 (22 clamped).
    int px = static_cast<int>(std::fmin(c.w, c.h) * 0.55);
    if (px > 16) px = 16;
    if (px < 8) px = 8;
    paint_icon(im, code, px, c.w / 2.0, c.h / 2.0, colour);
  }
}

IMAGE* tool(const Ctx& c) {
  IMAGE* im = new_picture(c.w, c.h);
  // The board tool strip keys out its band colour: fill with it exactly.
  if (c.e->place == kOnBand) fill_picture(im, c.bg);
  set_matte(c.bg);
  // The radius is a quarter of the smaller side, capped at 6, so a 16 px tall tool gets 4.
  double r = std::fmin(6, std::fmin(c.w, c.h) / 4.0);
  // At rest, content is drawn 78% of the way toward fg, so idle tools look softer. Hover uses full
  // fg on a 12% tint. Pressed uses an accent tint, with the accent ink lightened on dark
  // backgrounds and darkened on light ones.
  uint32_t colour = mix(c.bg, c.fg, 0.78);
  if (c.state == 1) {
    paint_round_rect(im, 0.5, 0.5, c.w - 1, c.h - 1, r, mix(c.bg, c.fg, 0.12));
    colour = c.fg;
  } else if (c.state == 2) {
    paint_round_rect(im, 0.5, 0.5, c.w - 1, c.h - 1, r, mix(c.bg, c.p->accent, 0.24));
    colour =
        luminance(c.bg) < 0.5 ? mix(c.p->accent, kWhite, 0.2) : mix(c.p->accent, kBlackInk, 0.15);
  }
  uint32_t code = c.e->icon;
  // Uses the same suffix[1] test as tooltip_text, so the icon and the tooltip wording stay paired.
  if (strcmp(c.e->name, "TOOLS_ZU") == 0) code = c.job->suffix[1] == '0' ? kIcFileText : kIcEdit;
  tool_content(im, c, colour, code);
  return im;
}

IMAGE* primary(const Ctx& c) {
  IMAGE* im = new_picture(c.w, c.h);
  set_matte(c.bg);
  uint32_t fill = c.p->accent;
  if (c.state == 1) fill = mix(c.p->accent, kWhite, 0.18);
  if (c.state == 2) fill = mix(c.p->accent, kBlackInk, 0.18);
  // The radius is h/3, capped at 6.
  paint_round_rect(im, 0.5, 0.5, c.w - 1, c.h - 1, std::fmin(6, c.h / 3.0), fill);
  Ctx inner = c;
  // Capping the copy's height at 39 keeps tool_content off its stacked layout even on tall
  // buttons. The fill above still uses the real height.
  inner.h = c.h < 40 ? c.h : 39;
  tool_content(im, inner, c.p->accent_text, c.e->icon);
  return im;
}

IMAGE* chip(const Ctx& c) {
  int w = c.w;
  const char* text = c.e->text;
  bool on = c.state == 2, hover = c.state == 1;
  // For kSufArgs elements, the suffix chooses the label and width from kStyleButtons, and
  // suffix[3] replaces the state. '1' draws the button selected, except for the clear button
  // "_00", whose '1' variant is drawn hovered. So "_121" is selected and 50 px wide, while "_001"
  // is hovered.
  if (c.e->suffixes == kSufArgs) {
    const StyleButton* b = style_button(c.job->suffix);
    w = b ? b->width : w;
    text = b ? b->label : "";
    bool clear = strncmp(c.job->suffix, "_00", 3) == 0;
    bool second = c.job->suffix[3] == '1';
    on = second && !clear;
    hover = second && clear;
  }
  IMAGE* im = new_picture(w, c.h);
  set_matte(c.bg);
  double r = 6;
  // Text at rest is an 82% mix toward fg.
  uint32_t text_colour = mix(c.bg, c.fg, 0.82);
  if (on) {
    paint_round_rect(im, 0.5, 0.5, w - 1, c.h - 1, r, c.p->accent);
    text_colour = c.p->accent_text;
  } else {
    // A hovered chip gets a lighter fill (4% rather than 7%) and an accent frame instead of a 28%
    // line.
    paint_round_rect(im, 0.5, 0.5, w - 1, c.h - 1, r, mix(c.bg, c.fg, hover ? 0.04 : 0.07));
    paint_round_frame(im, 0.5, 0.5, w - 1, c.h - 1, r, 1,
                      hover ? c.p->accent : mix(c.bg, c.fg, 0.28));
    if (hover) text_colour = luminance(c.bg) < 0.5 ? mix(c.p->accent, kWhite, 0.2) : c.p->accent;
  }
  paint_label(im, text, 12, false, w / 2.0, c.h / 2.0, text_colour);
  return im;
}

IMAGE* tab(const Ctx& c) {
  IMAGE* im = new_picture(c.w, c.h);
  set_matte(c.bg);
  uint32_t colour = mix(c.bg, c.fg, 0.6);
  // Only state 1 gets a background and accent ink; states 0 and 2 are drawn alike.
  if (c.state == 1) {
    paint_round_rect(im, 0.5, 0.5, c.w - 1, c.h - 1, 5, mix(c.bg, c.p->surface, 0.75));
    colour = luminance(c.bg) < 0.5 ? mix(c.p->accent, kWhite, 0.2) : c.p->accent;
  }
  if (c.e->text) {
    int tw = label_width(c.e->text, 12, false);
    // The text is followed by a 4 px gap and a 10 px icon, centred as a group. With w=100 and
    // tw=40, left is 23, the label centre is 43 and the icon centre is 72.
    double left = (c.w - (tw + 4 + 10)) / 2.0;
    paint_label(im, c.e->text, 12, false, left + tw / 2.0, c.h / 2.0, colour);
    paint_icon(im, c.e->icon, 10, left + tw + 9, c.h / 2.0, colour);
  } else {
    paint_icon(im, c.e->icon, 13, c.w / 2.0, c.h / 2.0, colour);
  }
  return im;
}

int corner_index(const char* suffix, Suffixes set) {
  // Expects a non-empty suffix ending in a digit. kSufCorners1 numbers the corners from 1, so
  // "_1".."_4" map to 0..3; other sets use the digit as is.
  int d = suffix[strlen(suffix) - 1] - '0';
  return set == kSufCorners1 ? d - 1 : d;
}

// A box corner: top left 0, bottom left 1, top right 2, bottom right 3. The
// arc meets the box's straight frame line 4 pixels in from the corner.
IMAGE* corner_piece(const Ctx& c, int which, uint32_t fill, uint32_t line) {
  IMAGE* im = new_picture(c.w, c.h);
  set_matte(c.p->window);
  // For an 8 px wide piece, r is 4.5.
  double r = c.w / 2.0 + 0.5;
  bool right = which >= 2, bottom = which == 1 || which == 3;
  // Draw the top-left shape, then mirror.
  IMAGE* tl = new_picture(c.w, c.h);
  // The rounded rect is three times the picture's size, so only its top-left arc falls inside.
  // Painting the line colour first, then the fill inset by 1 with radius r-1, leaves a 1 px frame.
  paint_round_rect(tl, 0, 0, c.w * 3, c.h * 3, r, line);
  paint_round_rect(tl, 1, 1, c.w * 3, c.h * 3, r - 1, fill);
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      // Mirrors by reading the scratch picture at flipped coordinates; the bottom-right corner
      // flips both axes.
      int sx = right ? c.w - 1 - x : x, sy = bottom ? c.h - 1 - y : y;
      im->pixels[y * c.w + x] = tl->pixels[sy * c.w + sx];
    }
  // The scratch picture is only needed for the copy, so it is released here.
  dropimage(tl);
  return im;
}

IMAGE* corner(const Ctx& c) {
  int which = corner_index(c.job->suffix, c.e->suffixes);
  // Element colour 1 fills the corner with the card colour; any other value uses the place colour.
  uint32_t fill = c.e->colour == 1 ? c.p->card : c.bg;
  return corner_piece(c, which, fill, c.p->line);
}

IMAGE* case_corner(const Ctx& c) {
  int which = corner_index(c.job->suffix, c.e->suffixes);
  // A case corner fills with the element's own colour and frames it with that colour darkened 15%.
  return corner_piece(c, which, c.e->colour, mix(c.e->colour, kBlackInk, 0.15));
}

IMAGE* bar_end(const Ctx& c) {
  IMAGE* im = new_picture(c.w, c.h);
  set_matte(c.p->window);
  // suffix[1] '2' selects the right end; any other value draws the left end.
  bool right = c.job->suffix[1] == '2';
  uint32_t fill = mix(c.p->surface, c.p->accent, 0.14);
  // A rounded rect twice the picture's width with radius w. For the right end it starts at -w, so
  // only its right half lands in the picture.
  paint_round_rect(im, right ? -c.w : 0, 0, c.w * 2, c.h, c.w, fill);
  return im;
}

IMAGE* progress_end(const Ctx& c) {
  IMAGE* im = new_picture(c.w, c.h);
  set_matte(c.bg);
  // Colour 2 draws a fixed-grey pill for a scroll thumb. Otherwise colour 1 picks the right end
  // and other values the left, using the same half-of-a-double-rect approach with radius h/2.
  if (c.e->colour == 2) {  // a scroll thumb
    paint_round_rect(im, 0, 0, c.w, c.h, c.w / 2.0, 0xCBCED1);
    return im;
  }
  bool right = c.e->colour == 1;
  paint_round_rect(im, right ? -c.w : 0, 0, c.w * 2, c.h, c.h / 2.0, c.p->accent);
  return im;
}

IMAGE* check(const Ctx& c) {
  IMAGE* im = new_picture(c.w, c.h);
  set_matte(c.bg);
  bool partial = c.e->colour == 1;
  // Colour 1 draws the partial (dash) box whatever the state. Otherwise state 1 is ticked, and
  // states 0 and 2 are unticked.
  bool ticked = partial || c.state == 1;
  if (ticked) {
    paint_round_rect(im, 0.5, 0.5, c.w - 1, c.h - 1, 3, c.p->accent);
    if (partial)
      paint_line(im, 4.5, c.h / 2.0, c.w - 4.5, c.h / 2.0, 2, c.p->accent_text);
    else
      paint_icon(im, kIcCheck, 10, c.w / 2.0, c.h / 2.0 + 0.5, c.p->accent_text);
  } else {
    paint_round_rect(im, 0.5, 0.5, c.w - 1, c.h - 1, 3, c.p->field);
    paint_round_frame(im, 0.5, 0.5, c.w - 1, c.h - 1, 3, 1.2, mix(c.bg, c.fg, 0.4));
  }
  return im;
}

IMAGE* toggle_switch(const Ctx& c) {
  IMAGE* im = new_picture(c.w, c.h);
  set_matte(c.bg);
  // On or off comes from the element colour, not the suffix.
  bool on = c.e->colour == 1;
  paint_round_rect(im, 0.5, 0.5, c.w - 1, c.h - 1, (c.h - 1) / 2.0,
                   on ? c.p->accent : mix(c.bg, c.fg, 0.25));
  // The knob sits 2.5 px in from the track's edges. With h=20 and w=36, kr is 7.5 and the knob
  // centre is at x 26 when on and 10 when off.
  double kr = c.h / 2.0 - 2.5;
  double kx = on ? c.w - 2.5 - kr : 2.5 + kr;
  paint_disc(im, kx, c.h / 2.0, kr, kWhite);
  return im;
}

IMAGE* wait_frame(const Ctx& c) {
  IMAGE* im = new_picture(c.w, c.h);
  set_matte(c.bg);
  uint32_t lit = c.p->accent, dim = mix(c.bg, c.p->accent, 0.3);
  if (c.w > c.h) {  // three dots, the lit one moves
    // Dots are centred at x 4, 12 and 20 with radius 3. The one whose index equals the state is
    // lit.
    for (int i = 0; i < 3; ++i) paint_disc(im, 4 + 8 * i, c.h / 2.0, 3, i == c.state ? lit : dim);
  } else {  // one dot, fading by frame
    const double level[3] = {1.0, 0.6, 0.3};
    // state_of keeps the state within 0..2, so the index stays inside level.
    paint_disc(im, c.w / 2.0, c.h / 2.0, c.w / 2.0, mix(c.bg, lit, level[c.state]));
  }
  return im;
}

IMAGE* row(const Ctx& c) {
  IMAGE* im = new_picture(c.w, c.h);
  set_matte(c.bg);
  uint32_t accent = c.p->accent;
  // The element colour selects the row variant.
  switch (c.e->colour) {
    case 0:  // a row that can be current ("_1") or faint ("_0")
      if (strcmp(c.e->name, "LEFT_NAME") == 0) {
        // A current LEFT_NAME row gets a tinted rounded fill; other states get only a 1 px
        // underline 1.5 px above the bottom.
        if (c.state == 1)
          paint_round_rect(im, 0.5, 0.5, c.w - 1, c.h - 1, 5, mix(c.bg, c.fg, 0.08));
        else
          paint_line(im, 2, c.h - 1.5, c.w - 2, c.h - 1.5, 1, mix(c.bg, c.fg, 0.2));
        break;
      }
      if (strcmp(c.e->name, "DRAFT_TEXT2") == 0) {
        paint_round_rect(im, 0.5, 0.5, c.w - 1, c.h - 1, 6, mix(c.bg, c.fg, 0.06));
        break;
      }
      paint_round_rect(im, 0.5, 0.5, c.w - 1, c.h - 1, 6,
                       c.state == 1 ? c.p->surface : mix(c.bg, c.p->surface, 0.5));
      // A current row gets a 3 px accent bar at x 4, inset 7 px top and bottom.
      if (c.state == 1) paint_round_rect(im, 4, 7, 3, c.h - 14, 1.5, accent);
      break;
    case 1:  // the current row of a list
      paint_round_rect(im, 0.5, 0.5, c.w - 1, c.h - 1, 6, mix(c.bg, accent, 0.14));
      paint_round_rect(im, 4, 7, 3, c.h - 14, 1.5, accent);
      break;
    case 2:  // start page button: icon, the text is drawn by the page
      if (c.state == 1) paint_round_rect(im, 0.5, 0.5, c.w - 1, c.h - 1, 6, 0xEAF1F7);
      paint_icon(im, c.e->icon, 16, 18, c.h / 2.0, accent);
      break;
    case 3:
    case 4: {  // halves of the start page's row selection
      bool right = c.e->colour == 4;
      // Each half draws a double-width 8 px rounded rect, with the right half starting at -w, so
      // two pictures placed side by side form one shape. Only the left half gets the accent bar.
      paint_round_rect(im, right ? -c.w : 0.5, 0.5, c.w * 2 - 0.5, c.h - 1, 8, 0xE6EEF5);
      if (!right) paint_round_rect(im, 4, 9, 3, c.h - 18, 1.5, accent);
      break;
    }
  }
  return im;
}

IMAGE* icon_only(const Ctx& c) {
  IMAGE* im = new_picture(c.w, c.h);
  set_matte(c.bg);
  uint32_t colour = c.e->colour ? c.e->colour : c.p->muted;
  // The size is the smaller side minus 2, clamped to 7..16, so a 12x12 picture gives 10.
  int px = std::min(c.w, c.h) - 2;
  if (px > 16) px = 16;
  if (px < 7) px = 7;
  paint_icon(im, c.e->icon, px, c.w / 2.0, c.h / 2.0, colour);
  return im;
}

uint32_t status_colour(int s) {
  const uint32_t colours[4] = {0x9AA5AE, 0x2EBD63, 0xE0464E, 0xE8B923};
  // s & 3 keeps the index within the four entries, so a digit such as 5 wraps to 1.
  return colours[s & 3];
}

IMAGE* dot(const Ctx& c) {
  int w = c.w, h = c.h;
  uint32_t colour = c.e->colour;
  const char* name = c.e->name;
  bool pick = strcmp(name, "PICK_STATUS") == 0;
  if (pick) {
    // The number after the underscore chooses the colour by its last digit, and 10 or more also
    // shrinks the dot to 10x10. "_13" gives colour 3 at 10x10, and "_5" gives colour 1 at the
    // element's size.
    int n = atoi(c.job->suffix + 1);
    colour = status_colour(n % 10);
    if (n >= 10) w = h = 10;
  }
  IMAGE* im = new_picture(w, h);
  set_matte(c.bg);
  // The radius comes from the width alone, so these shapes assume square pictures.
  double r = w / 2.0 - 0.5;
  if (strcmp(name, "PICK_STATUS_ALL") == 0) {
    // Bit 0 of q picks the column and bit 1 picks the row, so q=3 is the bottom-right quarter.
    for (int q = 0; q < 4; ++q)
      paint_round_rect(im, (q & 1) * w / 2.0, (q >> 1) * h / 2.0, w / 2.0, h / 2.0, 0,
                       status_colour(q));
    return im;
  }
  if (strcmp(name, "MAP_UNMARK") == 0) {
    paint_ring(im, w / 2.0, h / 2.0, r, 2, c.p->muted);
    return im;
  }
  if (strcmp(name, "MAP_MARK") == 0) {
    paint_disc(im, w / 2.0, h / 2.0, r, kWhite);
    paint_disc(im, w / 2.0, h / 2.0, r - 1.5, colour);
    return im;
  }
  // LEFT_SW_ elements are hollow rings in state 0 and filled discs in the other states.
  bool hollow = strncmp(name, "LEFT_SW_", 8) == 0 && c.state == 0;
  if (hollow) {
    paint_ring(im, w / 2.0, h / 2.0, r, 2, colour);
    return im;
  }
  paint_disc(im, w / 2.0, h / 2.0, r, colour);
  if (c.e->icon) paint_icon(im, c.e->icon, static_cast<int>(w * 0.6), w / 2.0, h / 2.0, kWhite);
  return im;
}

struct DialogField {
  // Matched against the element colour in dialog.
  int type;
  const char* label;
  // Top-left corner and width; every field is kFieldHeight tall, and its label is drawn to the
  // field's left.
  int x, y, w;
};
constexpr int kFieldHeight = 28;
constexpr DialogField kDialogFields[] = {
    {1, nullptr, 20, 44, 227}, {2, nullptr, 20, 44, 227},  {3, "密码", 60, 44, 225},
    {3, "确认", 60, 92, 225},  {4, "原密码", 60, 44, 225}, {4, "新密码", 60, 92, 225},
    {4, "确认", 60, 140, 225}, {8, "宽", 56, 50, 64},      {8, "高", 140, 50, 64},
    {9, nullptr, 30, 83, 190}, {10, nullptr, 20, 42, 227},
};
// Header band height: 36 for dialogs with a title text, 22 for those without.
constexpr int kTitleBand = 36, kRenameBand = 22;

IMAGE* dialog(const Ctx& c) {
  IMAGE* im = new_picture(c.w, c.h);
  set_matte(c.p->window);
  // The element colour selects the dialog type. Type 5 is one accent-framed field. Every other
  // type gets a 1 px frame in the line colour, a tinted header band, and each kDialogFields entry
  // of that type.
  int type = static_cast<int>(c.e->colour);
  const Palette* p = c.p;
  uint32_t fg = ink_on(p, p->surface);
  if (type == 5) {  // the lock box is one field
    paint_round_rect(im, 0.5, 0.5, c.w - 1, c.h - 1, 8, p->field);
    paint_round_frame(im, 0.5, 0.5, c.w - 1, c.h - 1, 8, 1.5, p->accent);
    paint_icon(im, c.e->icon, 13, c.w - 16, c.h / 2.0, mix(p->field, fg, 0.5));
    return im;
  }
  paint_round_rect(im, 0.5, 0.5, c.w - 1, c.h - 1, 8, p->line);
  paint_round_rect(im, 1.5, 1.5, c.w - 3, c.h - 3, 7, p->surface);
  int band = c.e->text ? kTitleBand : kRenameBand;
  uint32_t band_colour = mix(p->surface, p->accent, 0.08);
  // The band is drawn 8 px taller with rounded corners; the surface strip from band downward then
  // squares off its lower corners before the separator line is drawn.
  paint_round_rect(im, 1.5, 1.5, c.w - 3, band + 8, 7, band_colour);
  paint_round_rect(im, 1.5, band, c.w - 3, 10, 0, p->surface);
  paint_line(im, 1.5, band, c.w - 1.5, band, 1, mix(p->surface, p->line, 0.8));
  if (c.e->text) {
    paint_icon(im, c.e->icon, 14, 20, band / 2.0 + 1, p->accent);
    int tw = label_width(c.e->text, 15, true);
    paint_label(im, c.e->text, 15, true, 34 + tw / 2.0, band / 2.0 + 1, fg);
  }
  for (const DialogField& f : kDialogFields) {
    if (f.type != type) continue;
    paint_round_rect(im, f.x + 0.5, f.y + 0.5, f.w - 1, kFieldHeight - 1, 5, p->field_line);
    paint_round_rect(im, f.x + 1.5, f.y + 1.5, f.w - 3, kFieldHeight - 3, 4, p->field);
    if (f.label) {
      int lw = label_width(f.label, 13, false);
      // The label's right edge sits 8 px left of the field, so its centre is at x - 8 - lw/2.
      paint_label(im, f.label, 13, false, f.x - 8 - lw / 2.0, f.y + kFieldHeight / 2.0,
                  mix(p->surface, fg, 0.7));
    }
  }
  return im;
}

IMAGE* avatar(const Ctx& c) {
  IMAGE* im = new_picture(c.w, c.h);
  set_matte(c.bg);
  paint_disc(im, c.w / 2.0, c.h / 2.0, c.w / 2.0 - 1, mix(c.p->panel, c.p->accent, 0.3));
  // The 54 px icon is nudged 6 px below centre.
  paint_icon(im, c.e->icon, 54, c.w / 2.0, c.h / 2.0 + 6, mix(c.p->surface, c.p->accent, 0.1));
  return im;
}

// Over the avatar: clear inside the circle, the panel colour outside, a
// light ring between.
IMAGE* avatar_ring(const Ctx& c) {
  IMAGE* im = new_picture(c.w, c.h);
  fill_picture(im, c.p->panel);
  set_matte(c.p->panel);
  double cx = c.w / 2.0, cy = c.h / 2.0, inner = c.w / 2.0 - 4;
  // A surface disc 1 px inside the edge; then every pixel whose centre lies within w/2 - 4 is set
  // to 0. For w=64 that clears radius 28 and leaves a ring out to 31.
  paint_disc(im, cx, cy, c.w / 2.0 - 1, c.p->surface);
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x)
      if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) < inner) im->pixels[y * c.w + x] = 0;
  return im;
}

IMAGE* badge(const Ctx& c) {
  IMAGE* im = new_picture(c.w, c.h);
  set_matte(c.bg);
  // suffix[2] '1' selects the warning red; any other value uses the accent.
  bool warn = c.job->suffix[2] == '1';
  paint_round_rect(im, 0.5, 0.5, c.w - 1, c.h - 1, (c.h - 1) / 2.0, warn ? 0xE5484D : c.p->accent);
  return im;
}

IMAGE* stars(const Ctx& c) {
  IMAGE* im = new_picture(c.w, c.h);
  set_matte(c.bg);
  // The first suffix character plus one gives the number of filled stars, so '2' fills three. The
  // stars are 14 px apart from a first centre at 7, so five stars span 70 px.
  int filled = c.job->suffix[0] - '0' + 1;
  for (int i = 0; i < 5; ++i)
    paint_icon(im, i < filled ? kIcStar : kIcStarEmpty, 11, 7 + 14 * i, c.h / 2.0,
               i < filled ? c.e->colour : 0xC3C9CE);
  return im;
}

IMAGE* wallpaper(const Ctx& c) {
  IMAGE* im = new_picture(c.w, c.h);
  uint32_t top = 0xDCE6EE, bottom = 0xC9D6E0;
  for (int y = 0; y < c.h; ++y) {
    // Each row mixes top into bottom by y/h, with the alpha byte forced opaque.
    uint32_t v = 0xFF000000u | mix(top, bottom, static_cast<double>(y) / c.h);
    for (int x = 0; x < c.w; ++x) im->pixels[y * c.w + x] = v;
  }
  set_matte(top);
  paint_disc(im, 330, 120, 150, mix(top, 0x1E84D2, 0.10));
  paint_disc(im, 60, 560, 190, mix(bottom, 0x1E84D2, 0.08));
  // A small board of cards and links, what the program is for, kept above
  // the recent list so the list's rows sit on a plain ground.
  constexpr double kScale = 0.5, kLeft = 215, kTop = 22;
  struct Card {
    double x, y, w, h;
    uint32_t mark;
  };
  const Card drawn[] = {{0, 0, 120, 70, 0x2EBD63},
                        {160, 50, 120, 70, 0xE8B923},
                        {40, 160, 120, 70, 0x1E84D2},
                        {180, 220, 110, 64, 0xE0464E}};
  Card cards[4];
  // Card coordinates are halved and offset to (215, 22): the second card lands at (295, 47) with
  // size 60x35.
  for (int i = 0; i < 4; ++i)
    cards[i] = {kLeft + drawn[i].x * kScale, kTop + drawn[i].y * kScale, drawn[i].w * kScale,
                drawn[i].h * kScale, drawn[i].mark};
  // Links run between card centres and are drawn before the cards, so the cards cover their ends.
  const int links[][2] = {{0, 1}, {0, 2}, {2, 3}, {1, 3}};
  for (const auto& l : links) {
    const Card& a = cards[l[0]];
    const Card& b = cards[l[1]];
    paint_line(im, a.x + a.w / 2, a.y + a.h / 2, b.x + b.w / 2, b.y + b.h / 2, 1.5, 0x9FB3C2);
  }
  for (const Card& k : cards) {
    uint32_t band = mix(0xFBFCFD, k.mark, 0.18);
    // A shadow offset by 2 px, then the card. The header is an 11 px rounded strip whose lower
    // corners are squared by a 4 px strip at y+7.
    paint_round_rect(im, k.x + 2, k.y + 2, k.w, k.h, 5, 0xB9C7D2);
    paint_round_rect(im, k.x, k.y, k.w, k.h, 5, 0xFBFCFD);
    paint_round_rect(im, k.x, k.y, k.w, 11, 5, band);
    paint_round_rect(im, k.x, k.y + 7, k.w, 4, 0, band);
    paint_disc(im, k.x + 6, k.y + 5.5, 2.5, k.mark);
    for (int i = 0; i < 3; ++i)
      paint_round_rect(im, k.x + 5, k.y + 16 + 5 * i, k.w - 10 - 9 * (i == 2), 2, 1, 0xD5DEE5);
  }
  return im;
}

IMAGE* track(const Ctx& c) {
  IMAGE* im = new_picture(c.w, c.h);
  // Unlike most looks, the whole picture is filled with bg before the 4 px bar is drawn across its
  // middle.
  fill_picture(im, c.bg);
  set_matte(c.bg);
  paint_round_rect(im, 0.5, c.h / 2.0 - 2, c.w - 1, 4, 2, mix(c.bg, c.fg, 0.35));
  return im;
}

IMAGE* knob(const Ctx& c) {
  IMAGE* im = new_picture(c.w, c.h);
  set_matte(c.bg);
  uint32_t fill = c.p->accent;
  if (c.state == 1) fill = mix(fill, kWhite, 0.2);
  if (c.state == 2) fill = mix(fill, kBlackInk, 0.2);
  paint_disc(im, c.w / 2.0, c.h / 2.0, c.w / 2.0 - 0.5, kWhite);
  // The fill sits 2 px inside a white disc, leaving a white rim.
  paint_disc(im, c.w / 2.0, c.h / 2.0, c.w / 2.0 - 2, fill);
  return im;
}

IMAGE* text_picture(const Ctx& c) {
  IMAGE* im = new_picture(c.w, c.h);
  set_matte(c.bg);
  // Colour 1 marks a hint: 12 px regular text in muted. Otherwise the text is 16 px bold in
  // ink_on.
  bool hint = c.e->colour == 1;
  int px = hint ? 12 : 16;
  int tw = label_width(c.e->text, px, !hint);
  double x = 2;
  if (c.e->icon) {
    paint_icon(im, c.e->icon, 15, 10, c.h / 2.0, c.p->accent);
    // With an icon the label starts at x 24, otherwise at 2; the centre passed is the start plus
    // half the text width.
    x = 24;
  }
  paint_label(im, c.e->text, px, !hint, x + tw / 2.0, c.h / 2.0,
              hint ? c.p->muted : ink_on(c.p, c.bg));
  return im;
}

IMAGE* grip(const Ctx& c) {
  IMAGE* im = new_picture(c.w, c.h);
  set_matte(0x8A8A80);
  // Six dots on a 4 px grid form a triangle toward the bottom-right corner.
  const int dots[][2] = {{12, 12}, {8, 12}, {12, 8}, {4, 12}, {8, 8}, {12, 4}};
  for (const auto& d : dots) paint_disc(im, d[0], d[1], 1.4, 0x8A8A80);
  return im;
}

IMAGE* hue(const Ctx& c) {
  IMAGE* im = new_picture(c.w, c.h);
  set_matte(c.bg);
  IMAGE* mask = new_picture(c.w, c.h);
  paint_round_rect(mask, 0, 0, c.w, c.h, c.h / 2.0, kWhite);
  for (int x = 0; x < c.w; ++x) {
    // hh runs from 0 up to just under 6, and its whole part picks a row of table, with f ramping
    // within it. At x = w/4, hh is 1.5, so rgb is (0.5, 1, 0) and the colour is (135, 250, 20).
    double hh = 6.0 * x / c.w;
    int seg = static_cast<int>(hh);
    double f = hh - seg;
    double rgb[3];
    double up = f, down = 1 - f;
    const double table[6][3] = {{1, up, 0},   {down, 1, 0}, {0, 1, up},
                                {0, down, 1}, {up, 0, 1},   {1, 0, down}};
    for (int k = 0; k < 3; ++k) rgb[k] = table[seg % 6][k];
    // Each channel is scaled to the range 20..250.
    uint32_t colour = (static_cast<uint32_t>(rgb[0] * 230 + 20) << 16) |
                      (static_cast<uint32_t>(rgb[1] * 230 + 20) << 8) |
                      static_cast<uint32_t>(rgb[2] * 230 + 20);
    for (int y = 0; y < c.h; ++y) {
      uint32_t m = mask->pixels[y * c.w + x];
      // Pixels touched by the white mask blend bg with the hue by the mask's low byte, so the
      // rounded ends blend into bg.
      if (m >> 24) im->pixels[y * c.w + x] = 0xFF000000u | mix(c.bg, colour, (m & 0xFF) / 255.0);
    }
  }
  dropimage(mask);
  return im;
}

IMAGE* select_mark(const Ctx& c) {
  IMAGE* im = new_picture(c.w, c.h);
  set_matte(c.bg);
  // Two 3 px strips along the top and left edges form a corner mark in the element colour.
  paint_round_rect(im, 0, 0, c.w, 3, 1.5, c.e->colour);
  paint_round_rect(im, 0, 0, 3, c.h, 1.5, c.e->colour);
  return im;
}

}  // namespace

uint32_t picture_backdrop(const PictureJob& job) {
  // Uses the same palette and place lookup as draw_picture, so it returns the colour that picture
  // is drawn on. A negative theme selects the plain palette.
  const Palette* p = job.theme < 0 ? &kPlainPalette : &kPalettes[job.theme];
  return place_colour(p, job.element->place);
}

IMAGE* draw_picture(const PictureJob& job) {
  Ctx c;
  c.job = &job;
  c.e = job.element;
  c.p = job.theme < 0 ? &kPlainPalette : &kPalettes[job.theme];
  c.bg = place_colour(c.p, c.e->place);
  c.fg = ink_on(c.p, c.bg);
  c.state = state_of(job.suffix);
  c.w = c.e->width;
  c.h = c.e->height;
  // The tooltip check runs before the look switch and returns early, so tooltips skip
  // keep_dark_pixels_visible.
  if (is_tooltip(job.suffix)) return tooltip(c);
  IMAGE* im = nullptr;
  switch (c.e->look) {
    case kLookWindowButton:
      im = window_button(c);
      break;
    case kLookTool:
      im = tool(c);
      break;
    case kLookPrimary:
      im = primary(c);
      break;
    case kLookChip:
      im = chip(c);
      break;
    case kLookTab:
      im = tab(c);
      break;
    case kLookCorner:
      im = corner(c);
      break;
    case kLookCaseCorner:
      im = case_corner(c);
      break;
    case kLookBarEnd:
      im = bar_end(c);
      break;
    case kLookCheck:
      im = check(c);
      break;
    case kLookSwitch:
      im = toggle_switch(c);
      break;
    case kLookWait:
      im = wait_frame(c);
      break;
    case kLookRow:
      im = row(c);
      break;
    case kLookIcon:
      im = icon_only(c);
      break;
    case kLookDot:
      im = dot(c);
      break;
    case kLookDialog:
      im = dialog(c);
      break;
    case kLookAvatar:
      im = avatar(c);
      break;
    case kLookAvatarRing:
      im = avatar_ring(c);
      break;
    case kLookBadge:
      im = badge(c);
      break;
    case kLookStars:
      im = stars(c);
      break;
    case kLookWallpaper:
      im = wallpaper(c);
      break;
    case kLookTrack:
      im = track(c);
      break;
    case kLookKnob:
      im = knob(c);
      break;
    case kLookText:
      im = text_picture(c);
      break;
    case kLookGrip:
      im = grip(c);
      break;
    case kLookHue:
      im = hue(c);
      break;
    case kLookSelect:
      im = select_mark(c);
      break;
    case kLookProgressEnd:
      im = progress_end(c);
      break;
  }
  // Runs on every non-tooltip picture. A look value the switch does not list leaves im as nullptr
  // when it gets here.
  keep_dark_pixels_visible(im);
  return im;
}
