// Drawing state and primitives: boxes, lines (solid or dashed, any
// thickness), circles, single pixels and the flood fill. Every primitive
// works in viewport coordinates and touches only the drawable box, and
// every loop is bounded by that box, whatever the coordinates.
#include <cstdlib>
#include <cstring>
#include <utility>

#include "gfx/gfx.h"
#include "gfx/raster.h"

namespace {

constexpr int kFillSolid = 1;
constexpr int kHatchFirst = 2, kHatchLast = 11;
constexpr int kHatchSize = 8;
// Dashes of the dashed pen, in units of its thickness: on, then off.
constexpr int kDashOn = 3, kDashOff = 1;
constexpr int kMaxThickness = 256;

// 8 x 8 hatch masks for fill patterns 2-11 (bit 7 is the leftmost pixel).
constexpr uint8_t kHatches[kHatchLast - kHatchFirst + 1][kHatchSize] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // sparse dots
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},  // half tone
    {0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD},  // dense dots
    {0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08},  // bricks
};
static_assert(sizeof kHatches / sizeof kHatches[0] == kHatchLast - kHatchFirst + 1);

inline uint32_t* pixel_at(IMAGE* image, int x, int y) {
  return image->pixels + static_cast<size_t>(y) * image->width + x;
}

inline bool inside(const Box& b, long long x, long long y) {
  return x >= b.left && x < b.right && y >= b.top && y < b.bottom;
}

// A pen: square stamps of `thickness` pixels, dashed by `pattern` units.
struct Pen {
  IMAGE* image;
  Box box;
  uint32_t value;
  int thickness;
  bool dashed;
  uint16_t pattern;  // user dash bits, low bit first; 0: the standard dash
  long long phase;   // pixels of dash pattern used so far
};

Pen make_pen(IMAGE* image) {
  Pen pen{image,
          drawable_box(image),
          drawn_pixel(image->line_colour),
          image->line_thickness,
          image->line_style == kLineDashed,
          image->line_pattern,
          0};
  if (pen.thickness < 1) pen.thickness = 1;
  if (pen.thickness > kMaxThickness) pen.thickness = kMaxThickness;
  return pen;
}

// Whether the pen draws at this point of its dash pattern.
bool pen_on(const Pen& pen, long long phase) {
  if (!pen.dashed) return true;
  long long unit = phase / pen.thickness;
  if (pen.pattern) return (pen.pattern >> (unit % 16)) & 1;
  return unit % (kDashOn + kDashOff) < kDashOn;
}

// One step of the pen at (x, y): a run of `thickness` pixels across the
// line (x - t/2 .. x + (t-1)/2 for a mostly vertical line, likewise in y
// for a mostly horizontal one), so dashes keep their length along it.
void pen_stamp(const Pen& pen, long long x, long long y, bool x_major) {
  if (pen.thickness == 1) {
    if (inside(pen.box, x, y))
      *pixel_at(pen.image, static_cast<int>(x), static_cast<int>(y)) = pen.value;
    return;
  }
  long long lo = pen.thickness / 2;
  if (x_major)
    fill_abs(pen.image, pen.box, x, y - lo, x + 1, y - lo + pen.thickness, pen.value);
  else
    fill_abs(pen.image, pen.box, x - lo, y, x - lo + pen.thickness, y + 1, pen.value);
}

// Line from (x1, y1) to (x2, y2) in absolute coordinates, end point
// excluded. Pixel k along the major axis sits at the nearest minor
// position; only the steps whose stamp can reach the box are visited.
void pen_line(Pen* pen, long long x1, long long y1, long long x2, long long y2) {
  long long dx = x2 - x1, dy = y2 - y1;
  long long adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  long long steps = adx > ady ? adx : ady;
  if (steps == 0) return;
  bool x_major = adx >= ady;
  long long major0 = x_major ? x1 : y1, dmajor = x_major ? dx : dy;
  long long minor0 = x_major ? y1 : x1, dminor = x_major ? dy : dx;
  int sign = dmajor < 0 ? -1 : 1;
  long long lo = x_major ? pen->box.left : pen->box.top;
  long long hi = x_major ? pen->box.right : pen->box.bottom;
  long long reach = pen->thickness;
  // Steps k with major0 + sign*k in [lo - reach, hi + reach).
  long long k0 = 0, k1 = steps;
  if (sign > 0) {
    if (lo - reach - major0 > k0) k0 = lo - reach - major0;
    if (hi + reach - major0 < k1) k1 = hi + reach - major0;
  } else {
    if (major0 - (hi + reach) + 1 > k0) k0 = major0 - (hi + reach) + 1;
    if (major0 - (lo - reach) + 1 < k1) k1 = major0 - (lo - reach) + 1;
  }
  for (long long k = k0; k < k1; ++k) {
    if (!pen_on(*pen, pen->phase + k)) continue;
    // Nearest minor position, halves rounded away from the start.
    // 128-bit: k and dminor may both be near 2^32.
    __int128 num = static_cast<__int128>(2) * k * dminor;
    __int128 twice = static_cast<__int128>(2) * steps;
    long long off =
        static_cast<long long>(num >= 0 ? (num + steps) / twice : -((-num + steps) / twice));
    long long major = major0 + sign * k, minor = minor0 + off;
    if (x_major)
      pen_stamp(*pen, major, minor, true);
    else
      pen_stamp(*pen, minor, major, false);
  }
  pen->phase += steps;
}

IMAGE* checked(IMAGE* image, const char* operation) {
  image = target_or(image);
  if (image) image_check(image, operation);
  return image;
}

long long origin_x(const IMAGE* image, int x) {
  return static_cast<long long>(x) + image->viewport.left;
}
long long origin_y(const IMAGE* image, int y) {
  return static_cast<long long>(y) + image->viewport.top;
}

long long isqrt(long long v) {
  if (v <= 0) return 0;
  long long r = static_cast<long long>(__builtin_sqrt(static_cast<double>(v)));
  while (r * r > v) --r;
  while ((r + 1) * (r + 1) <= v) ++r;
  return r;
}

// Half-width of a disc of radius r on row dy: the largest x with
// x^2 + dy^2 <= r^2 + r (rounding the circle to the nearest pixel).
long long disc_half_width(long long r, long long dy) {
  long long v = r * r + r - dy * dy;
  return v < 0 ? -1 : isqrt(v);
}

}  // namespace

// [SECTION] DRAWING STATE

void pencolor(uint32_t colour, IMAGE* image) {
  if ((image = checked(image, "IMAGE::pencolor"))) image->line_colour = colour;
}

void fillcolor(uint32_t colour, IMAGE* image) {
  if (!(image = checked(image, "IMAGE::fillcolor"))) return;
  image->fill_colour = colour;
  image->fill_pattern = kFillSolid;
}

void fillpattern(int pattern, uint32_t colour, IMAGE* image) {
  if (!(image = checked(image, "IMAGE::fillpattern"))) return;
  image->fill_colour = colour;
  image->fill_pattern = pattern >= kHatchFirst && pattern <= kHatchLast ? pattern : kFillSolid;
}

void backcolor(uint32_t colour, IMAGE* image) {
  if (!(image = checked(image, "IMAGE::backcolor"))) return;
  uint32_t old = image->back_colour & kRgbMask;
  uint32_t value = drawn_pixel(colour);
  image->back_colour = colour;
  uint32_t* p = image->pixels;
  size_t n = static_cast<size_t>(image->width) * image->height;
  for (size_t i = 0; i < n; ++i)
    if ((p[i] & kRgbMask) == old) p[i] = value;
}

void textbackcolor(uint32_t colour, IMAGE* image) {
  if ((image = checked(image, "IMAGE::textbackcolor"))) image->text_back_colour = colour;
}

void backmode(int mode, IMAGE* image) {
  if ((image = checked(image, "IMAGE::backmode")))
    image->back_mode = mode == kBackTransparent ? kBackTransparent : kBackOpaque;
}

void linestyle(int style, uint16_t pattern, int thickness, IMAGE* image) {
  if (!(image = checked(image, "IMAGE::linestyle"))) return;
  image->line_style = style == kLineDashed ? kLineDashed : kLineSolid;
  image->line_pattern = pattern;
  image->line_thickness =
      thickness < 1 ? 1 : (thickness > kMaxThickness ? kMaxThickness : thickness);
}

void cliprect(int left, int top, int right, int bottom, int clip, IMAGE* image) {
  if (!(image = checked(image, "IMAGE::cliprect"))) return;
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  if (right > image->width) right = image->width;
  if (bottom > image->height) bottom = image->height;
  if (right < left) right = left;
  if (bottom < top) bottom = top;
  image->viewport = Viewport{left, top, right, bottom, clip != 0};
}

void textalign(int horizontal, int vertical, IMAGE* image) {
  if (!(image = checked(image, "IMAGE::textalign"))) return;
  image->align_h = horizontal >= kAlignLeft && horizontal <= kAlignRight ? horizontal : kAlignLeft;
  image->align_v = vertical >= kAlignBottom && vertical <= kAlignTop ? vertical : kAlignTop;
}

// [SECTION] PRIMITIVES

// Rectangles may come with their corners in any order.
static void normalise_rect(int* left, int* top, int* right, int* bottom) {
  if (*right < *left) std::swap(*left, *right);
  if (*bottom < *top) std::swap(*top, *bottom);
}

void fillbox(int left, int top, int right, int bottom, IMAGE* image) {
  if (!(image = checked(image, "IMAGE::fillbox"))) return;
  normalise_rect(&left, &top, &right, &bottom);
  Box b = drawable_box(image);
  long long x0 = origin_x(image, left), y0 = origin_y(image, top);
  long long x1 = origin_x(image, right), y1 = origin_y(image, bottom);
  uint32_t value = drawn_pixel(image->fill_colour);
  if (image->fill_pattern < kHatchFirst || image->fill_pattern > kHatchLast) {
    fill_abs(image, b, x0, y0, x1, y1, value);
    return;
  }
  // Hatches: lines in the fill colour, the rest in the text background
  // colour when the background mode is opaque, untouched otherwise.
  const uint8_t* hatch = kHatches[image->fill_pattern - kHatchFirst];
  bool opaque = image->back_mode == kBackOpaque;
  uint32_t back = drawn_pixel(image->back_colour);
  for (long long y = y0 > b.top ? y0 : b.top; y < y1 && y < b.bottom; ++y)
    for (long long x = x0 > b.left ? x0 : b.left; x < x1 && x < b.right; ++x) {
      bool on = (hatch[y % kHatchSize] >> (7 - x % kHatchSize)) & 1;
      if (on || opaque)
        *pixel_at(image, static_cast<int>(x), static_cast<int>(y)) = on ? value : back;
    }
}

void framebox(int left, int top, int right, int bottom, IMAGE* image) {
  if (!(image = checked(image, "IMAGE::framebox"))) return;
  normalise_rect(&left, &top, &right, &bottom);
  if (right == left || bottom == top) return;
  Pen pen = make_pen(image);
  long long x0 = origin_x(image, left), y0 = origin_y(image, top);
  long long x1 = origin_x(image, right) - 1, y1 = origin_y(image, bottom) - 1;
  if (x0 == x1 || y0 == y1) {
    // One pixel wide or high: a line including its far end.
    pen_line(&pen, x0, y0, x1 + (x0 == x1 ? 0 : 1), y1 + (x0 == x1 ? 1 : 0));
    return;
  }
  // Four sides, each ending where the next begins, the dash running on.
  pen_line(&pen, x0, y0, x1, y0);
  pen_line(&pen, x1, y0, x1, y1);
  pen_line(&pen, x1, y1, x0, y1);
  pen_line(&pen, x0, y1, x0, y0);
}

void drawline(int x1, int y1, int x2, int y2, IMAGE* image) {
  if (!(image = checked(image, "IMAGE::drawline"))) return;
  Pen pen = make_pen(image);
  pen_line(&pen, origin_x(image, x1), origin_y(image, y1), origin_x(image, x2),
           origin_y(image, y2));
}

void drawcircle(int x, int y, int radius, IMAGE* image) {
  if (!(image = checked(image, "IMAGE::drawcircle"))) return;
  if (radius <= 0) return;
  Pen pen = make_pen(image);
  long long cx = origin_x(image, x), cy = origin_y(image, y);
  // The ring between the discs of radius r + (t-1)/2 and r - t/2 - 1,
  // row by row over the visible rows only.
  long long outer = static_cast<long long>(radius) + (pen.thickness - 1) / 2;
  long long inner = static_cast<long long>(radius) - pen.thickness / 2 - 1;
  long long ry0 = cy - outer > pen.box.top ? cy - outer : pen.box.top;
  long long ry1 = cy + outer + 1 < pen.box.bottom ? cy + outer + 1 : pen.box.bottom;
  for (long long py = ry0; py < ry1; ++py) {
    long long dy = py - cy;
    long long wo = disc_half_width(outer, dy);
    if (wo < 0) continue;
    long long wi = inner >= 0 ? disc_half_width(inner, dy) : -1;
    if (pen.thickness == 1) {
      // A one-pixel outline: each row runs from where the row nearer the
      // pole ended, so the outline stays connected and one pixel thin.
      long long ady = dy < 0 ? -dy : dy;
      wi = disc_half_width(outer, ady + 1);
      if (wi >= wo) wi = wo - 1;
    }
    fill_abs(image, pen.box, cx - wo, py, cx - wi, py + 1, pen.value);
    fill_abs(image, pen.box, cx + wi + 1, py, cx + wo + 1, py + 1, pen.value);
  }
}

void setpixel(int x, int y, uint32_t colour, IMAGE* image) {
  if (!(image = checked(image, "IMAGE::setpixel"))) return;
  long long ax = origin_x(image, x), ay = origin_y(image, y);
  const Viewport& v = image->viewport;
  if (ax < v.left || ay < v.top || ax >= v.right || ay >= v.bottom) return;
  if (ax >= image->width || ay >= image->height) return;
  *pixel_at(image, static_cast<int>(ax), static_cast<int>(ay)) = drawn_pixel(colour);
}

uint32_t getpixel(int x, int y, const IMAGE* image) {
  const IMAGE* im = image ? image : target_or(nullptr);
  if (!im) return 0;
  image_check(im, "IMAGE::getpixel");
  long long ax = origin_x(im, x), ay = origin_y(im, y);
  if (ax < 0 || ay < 0 || ax >= im->width || ay >= im->height) return 0;
  return im->pixels[static_cast<size_t>(ay) * im->width + ax] & kRgbMask;
}

// Flood fill with an explicit stack, 4-connected, stopping at the border colour and the
// drawable box. A visited map keeps it finite whatever the fill colour.
void floodregion(int x, int y, uint32_t border, IMAGE* image) {
  if (!(image = checked(image, "IMAGE::floodregion"))) return;
  Box b = drawable_box(image);
  long long sx = origin_x(image, x), sy = origin_y(image, y);
  if (!inside(b, sx, sy)) return;
  uint32_t edge = border & kRgbMask;
  auto is_edge = [&](int px, int py) { return (*pixel_at(image, px, py) & kRgbMask) == edge; };
  if (is_edge(static_cast<int>(sx), static_cast<int>(sy))) return;
  int bw = b.right - b.left, bh = b.bottom - b.top;
  size_t area = static_cast<size_t>(bw) * bh;
  auto* seen = static_cast<uint8_t*>(calloc(area, 1));
  // Each pixel is pushed at most once (marked when pushed).
  auto* stack = static_cast<int*>(malloc(area * 2 * sizeof(int)));
  if (!seen || !stack) {
    free(seen);
    free(stack);
    return;
  }
  uint32_t value = drawn_pixel(image->fill_colour);
  size_t top = 0;
  auto push = [&](int px, int py) {
    size_t i = static_cast<size_t>(py - b.top) * bw + (px - b.left);
    if (seen[i] || is_edge(px, py)) return;
    seen[i] = 1;
    stack[top * 2] = px;
    stack[top * 2 + 1] = py;
    ++top;
  };
  push(static_cast<int>(sx), static_cast<int>(sy));
  while (top > 0) {
    --top;
    int px = stack[top * 2], py = stack[top * 2 + 1];
    *pixel_at(image, px, py) = value;
    if (px > b.left) push(px - 1, py);
    if (px + 1 < b.right) push(px + 1, py);
    if (py > b.top) push(px, py - 1);
    if (py + 1 < b.bottom) push(px, py + 1);
  }
  free(seen);
  free(stack);
}
