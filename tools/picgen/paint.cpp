// Anti-aliased shapes, Font Awesome glyphs and labels. Shapes are coverage
// functions sampled at pixel centres; a pixel that was clear (pure black,
// alpha 0) is blended as if it held the matte colour, so edges match the
// panel the picture will be drawn over.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gfx/gfx.h"
#include "gfx/theme.h"
#include "platform/font.h"
#include "tools/picgen/picgen.h"

namespace {

// Paints anti-aliased shapes, glyphs and labels into pictures whose pixels are either clear (alpha
// 0) or opaque. Each shape is a point predicate that paint_region samples 16 times per pixel.
// blend_at then mixes the colour by the hit fraction into the pixel, or into the matte when the
// pixel is still clear. Glyphs and labels supply an 8-bit coverage map that goes through the same
// blend. set_matte must be called before painting a picture, since every blend reads g_matte.
constexpr uint32_t kOpaque = 0xFF000000u;
constexpr uint32_t kRgb = 0x00FFFFFFu;
constexpr uint32_t kDarkestVisible = 0x010101;
constexpr char kIconFace[] = "FontAwesome";
constexpr int kSamples = 4;  // per axis, for shapes whose edges are not straight

// Matte of the picture being painted; every blend uses it until set_matte changes it.
uint32_t g_matte;

double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

void blend_at(IMAGE* image, int x, int y, uint32_t rgb, double a) {
  // Zero or negative coverage leaves the pixel as it was, so uncovered pixels stay clear; pixels
  // outside the image are ignored.
  if (a <= 0 || x < 0 || y < 0 || x >= image->width || y >= image->height) return;
  uint32_t& p = image->pixels[y * image->width + x];
  // A clear pixel blends from the matte, not from black, so a soft edge matches the panel the
  // picture will sit on.
  uint32_t base = (p >> 24) ? (p & kRgb) : g_matte;
  uint32_t out = mix(base, rgb, clamp01(a));
  // Pure black reads as see-through, so a blend that comes out black is raised to kDarkestVisible;
  // the result is always opaque.
  if (out == 0) out = kDarkestVisible;
  p = kOpaque | out;
}

// Signed distance from (px, py) to a rounded rectangle; negative inside.
double round_rect_distance(double px, double py, double x, double y, double w, double h, double r) {
  double cx = x + w / 2, cy = y + h / 2;
  // q is how far the point lies past the inner box shrunk by r. For w 20, h 10, r 3 at the centre,
  // qx is -7 and qy is -2, so the result is -2 - 3 = -5: five pixels inside the nearest edge.
  double qx = std::fabs(px - cx) - (w / 2 - r);
  double qy = std::fabs(py - cy) - (h / 2 - r);
  double ox = qx > 0 ? qx : 0, oy = qy > 0 ? qy : 0;
  double inside = qx > qy ? qx : qy;
  return std::sqrt(ox * ox + oy * oy) + (inside < 0 ? inside : 0) - r;
}

double segment_distance(double px, double py, double x0, double y0, double x1, double y1) {
  double dx = x1 - x0, dy = y1 - y0;
  double len2 = dx * dx + dy * dy;
  // Projects onto the segment and clamps to its ends; a zero-length segment uses t 0, giving the
  // distance to (x0, y0).
  double t = len2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / len2 : 0;
  t = clamp01(t);
  double ex = px - (x0 + t * dx), ey = py - (y0 + t * dy);
  return std::sqrt(ex * ex + ey * ey);
}

// Coverage of a pixel by a region given as a signed distance function,
// supersampled.
template <typename Distance>
void paint_region(IMAGE* image, int x0, int y0, int x1, int y1, uint32_t rgb, Distance inside) {
  // Clamps the box to the image; callers pass boxes one pixel wider than the shape on the low side
  // and two on the high side.
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 > image->width) x1 = image->width;
  if (y1 > image->height) y1 = image->height;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      int hits = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx)
          if (inside(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples)) ++hits;
      blend_at(image, x, y, rgb, static_cast<double>(hits) / (kSamples * kSamples));
    }
}

// Blends an 8-bit coverage map into the image at (left, top).
void paint_coverage(IMAGE* image, const uint8_t* cov, int w, int h, int pitch, int left, int top,
                    uint32_t rgb) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (cov[y * pitch + x]) blend_at(image, left + x, top + y, rgb, cov[y * pitch + x] / 255.0);
}

LOGFONTA face(const char* name, int px, bool bold) {
  LOGFONTA lf{};
  // A negative LOGFONT height asks for a character height of px pixels.
  lf.lfHeight = -px;
  lf.lfWeight = bold ? kFontWeightBold : kFontWeightNormal;
  snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", name);
  return lf;
}

}  // namespace

uint32_t mix(uint32_t a, uint32_t b, double t) {
  t = clamp01(t);
  uint32_t out = 0;
  // Mixes only the three low bytes, so the result's alpha byte is 0; a channel going from 0 to 255
  // at t 0.5 gives 127.5, which lround rounds to 128.
  for (int shift = 0; shift <= 16; shift += 8) {
    double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    out |= static_cast<uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
  }
  return out;
}

IMAGE* new_picture(int width, int height) {
  IMAGE* image = makeimage(width, height);
  // Zero pixels are black with alpha 0, the clear state blend_at recognises.
  memset(image->pixels, 0, sizeof(uint32_t) * width * height);
  return image;
}

void set_matte(uint32_t rgb) { g_matte = rgb & kRgb; }

void fill_picture(IMAGE* image, uint32_t rgb) {
  // Every pixel becomes opaque; black is raised to kDarkestVisible so the fill does not read as
  // see-through.
  uint32_t v = kOpaque | ((rgb & kRgb) ? (rgb & kRgb) : kDarkestVisible);
  for (int i = 0; i < image->width * image->height; ++i) image->pixels[i] = v;
}

void paint_round_rect(IMAGE* image, double x, double y, double w, double h, double r,
                      uint32_t rgb) {
  paint_region(image, static_cast<int>(x) - 1, static_cast<int>(y) - 1, static_cast<int>(x + w) + 2,
               static_cast<int>(y + h) + 2, rgb, [=](double px, double py) {
                 return round_rect_distance(px, py, x, y, w, h, r) < 0;
               });
}

void paint_round_frame(IMAGE* image, double x, double y, double w, double h, double r, double t,
                       uint32_t rgb) {
  paint_region(image, static_cast<int>(x) - 1, static_cast<int>(y) - 1, static_cast<int>(x + w) + 2,
               static_cast<int>(y + h) + 2, rgb, [=](double px, double py) {
                 // The frame is the band of the rounded rectangle lying less than t inside its
                 // edge.
                 double d = round_rect_distance(px, py, x, y, w, h, r);
                 return d < 0 && d > -t;
               });
}

void paint_disc(IMAGE* image, double cx, double cy, double r, uint32_t rgb) {
  paint_region(image, static_cast<int>(cx - r) - 1, static_cast<int>(cy - r) - 1,
               static_cast<int>(cx + r) + 2, static_cast<int>(cy + r) + 2, rgb,
               [=](double px, double py) { return std::hypot(px - cx, py - cy) < r; });
}

void paint_ring(IMAGE* image, double cx, double cy, double r, double t, uint32_t rgb) {
  paint_region(image, static_cast<int>(cx - r) - 1, static_cast<int>(cy - r) - 1,
               static_cast<int>(cx + r) + 2, static_cast<int>(cy + r) + 2, rgb,
               [=](double px, double py) {
                 // The ring is the band of the disc lying less than t inside its rim.
                 double d = std::hypot(px - cx, py - cy);
                 return d < r && d > r - t;
               });
}

void paint_line(IMAGE* image, double x0, double y0, double x1, double y1, double t, uint32_t rgb) {
  // The box is widened by t on every side so it covers the stroke.
  double lo_x = (x0 < x1 ? x0 : x1) - t, hi_x = (x0 > x1 ? x0 : x1) + t;
  double lo_y = (y0 < y1 ? y0 : y1) - t, hi_y = (y0 > y1 ? y0 : y1) + t;
  paint_region(
      image, static_cast<int>(lo_x) - 1, static_cast<int>(lo_y) - 1, static_cast<int>(hi_x) + 2,
      static_cast<int>(hi_y) + 2, rgb,
      [=](double px, double py) { return segment_distance(px, py, x0, y0, x1, y1) < t / 2; });
}

void paint_icon(IMAGE* image, uint32_t code, int px, double cx, double cy, uint32_t rgb) {
  LOGFONTA lf = face(kIconFace, px, false);
  const GlyphBitmap* g = font_glyph(font_resolve(&lf), code, false);
  // A missing glyph, or a glyph with no bitmap, paints nothing.
  if (!g || !g->coverage) return;
  // Rounds the glyph's top-left so its bitmap centre lands on (cx, cy): cx 16 and width 13 give
  // floor(10.0) = 10.
  int left = static_cast<int>(std::floor(cx - g->width / 2.0 + 0.5));
  int top = static_cast<int>(std::floor(cy - g->height / 2.0 + 0.5));
  paint_coverage(image, g->coverage, g->width, g->height, g->pitch, left, top, rgb);
}

// Labels go through the graphics layer's text drawing: white on black in a
// scratch image gives the coverage, which is then blended like the shapes.
void paint_label(IMAGE* image, const char* text, int px, bool bold, double cx, double cy,
                 uint32_t rgb) {
  if (!text || !text[0]) return;
  // The 8x8 image only carries the font for measuring; it is then resized to the text plus a
  // 2-pixel margin on each side.
  IMAGE* scratch = makeimage(8, 8);
  usefontex(-px, 0, kFontFaces[kFontInterface], 0, 0, bold ? kFontWeightBold : kFontWeightNormal,
            false, false, false, scratch);
  int w = measurewidth(text, scratch) + 4, h = measureheight(text, scratch) + 4;
  resize(scratch, w, h);
  // Cleared to black so that only the white text gives coverage.
  memset(scratch->pixels, 0, sizeof(uint32_t) * w * h);
  backmode(kBackTransparent, scratch);
  pencolor(0xFFFFFF, scratch);
  textat(2, 2, text, scratch);
  // Centre the ink, not the cell: cells carry the face's line gap.
  int x0 = w, y0 = h, x1 = -1, y1 = -1;
  uint8_t* cov = new uint8_t[w * h];
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The text is white on black, so the second byte of each pixel is its coverage.
      uint8_t c = (scratch->pixels[y * w + x] >> 8) & 0xFF;
      cov[y * w + x] = c;
      // Only pixels above 24 count toward the ink box, so faint edge shading does not widen it.
      if (c > 24) {
        if (x < x0) x0 = x;
        if (x > x1) x1 = x;
        if (y < y0) y0 = y;
        if (y > y1) y1 = y;
      }
    }
  // Text with no pixel above the threshold paints nothing.
  if (x1 >= 0) {
    // Centres the ink box, not the image: ink at x 3..22 with cx 40 gives floor(30.5) - 3 = 27,
    // which puts column 3 at x 30.
    int left = static_cast<int>(std::floor(cx - (x1 - x0 + 1) / 2.0 + 0.5)) - x0;
    int top = static_cast<int>(std::floor(cy - (y1 - y0 + 1) / 2.0 + 0.5)) - y0;
    paint_coverage(image, cov, w, h, w, left, top, rgb);
  }
  delete[] cov;
  dropimage(scratch);
}

// Returns the measured width without the margin or the ink trimming that paint_label applies.
int label_width(const char* text, int px, bool bold) {
  IMAGE* scratch = makeimage(8, 8);
  usefontex(-px, 0, kFontFaces[kFontInterface], 0, 0, bold ? kFontWeightBold : kFontWeightNormal,
            false, false, false, scratch);
  int w = measurewidth(text, scratch);
  dropimage(scratch);
  return w;
}

// Turns each opaque pure-black pixel into kDarkestVisible and leaves clear pixels (alpha 0) as
// they are.
void keep_dark_pixels_visible(IMAGE* image) {
  for (int i = 0; i < image->width * image->height; ++i) {
    uint32_t& p = image->pixels[i];
    if ((p >> 24) && (p & kRgb) == 0) p = kOpaque | kDarkestVisible;
  }
}
