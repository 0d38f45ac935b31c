// Text: font selection per image, GBK text drawing with alignment, opaque
// or transparent background, underline and strike-out, and measuring.
// Measuring and drawing walk the text the same way and take the same
// advances, so a measured width is exactly the drawn extent.
#include <cstring>

#include "gfx/gfx.h"
#include "gfx/raster.h"
#include "platform/font.h"
#include "platform/gbk.h"

namespace {

constexpr uint8_t kDefaultCharSet = 1;
constexpr uint32_t kCoverageFull = 255;
constexpr long long kWidthLimit = 1LL << 30;  // measured widths stay far from overflow

IMAGE* checked(IMAGE* image, const char* operation) {
  image = target_or(image);
  if (image) image_check(image, operation);
  return image;
}

PlatformFont* image_font(IMAGE* image) {
  image->font_handle = font_resolve(&image->font);
  return image->font_handle;
}

// Copies a GBK face name, cut at a character boundary to fit.
void set_face(LOGFONTA* lf, const char* face) {
  memset(lf->lfFaceName, 0, sizeof lf->lfFaceName);
  if (!face) return;
  int n = 0;
  while (face[n]) {
    int step = gbk_lead(static_cast<unsigned char>(face[n])) && face[n + 1] ? 2 : 1;
    if (n + step > kFaceNameCapacity - 1) break;
    n += step;
  }
  memcpy(lf->lfFaceName, face, static_cast<size_t>(n));
}

long long text_width(PlatformFont* font, const char* text, int len) {
  long long width = 0;
  for (int i = 0; i < len && width < kWidthLimit;) {
    uint32_t code;
    int used = gbk_next_char(text, len, i, &code);
    width += font_advance(font, code, used == 2);
    i += used;
  }
  return width;
}

// Coverage blend for text: a weighted mean of colour and pixel, red and
// blue in one word. Glyph edges need no more than that, and it is the
// hottest loop of text drawing.
inline uint32_t cover(uint32_t d, uint32_t colour_rb, uint32_t colour_g, uint32_t a) {
  uint32_t keep = 256 - a;
  uint32_t rb = ((colour_rb * a + (d & 0x00FF00FFu) * keep) >> 8) & 0x00FF00FFu;
  uint32_t g = ((colour_g * a + (d & 0x0000FF00u) * keep) >> 8) & 0x0000FF00u;
  return kPixelOpaque | rb | g;
}

// Draws a glyph's coverage in the colour, its origin at (pen_x, baseline).
// Full coverage writes the colour exactly.
void draw_glyph(IMAGE* image, const Box& b, const GlyphBitmap* g, long long pen_x,
                long long baseline, uint32_t colour) {
  long long gx = pen_x + g->left, gy = baseline - g->top;
  long long row0 = gy < b.top ? b.top - gy : 0, row1 = g->height;
  long long col0 = gx < b.left ? b.left - gx : 0, col1 = g->width;
  if (gy + row1 > b.bottom) row1 = b.bottom - gy;
  if (gx + col1 > b.right) col1 = b.right - gx;
  uint32_t colour_rb = colour & 0x00FF00FFu, colour_g = colour & 0x0000FF00u;
  for (long long r = row0; r < row1; ++r) {
    const uint8_t* cov = g->coverage + r * g->pitch;
    uint32_t* d = image->pixels + static_cast<size_t>(gy + r) * image->width + gx;
    for (long long c = col0; c < col1; ++c) {
      uint32_t a = cov[c];
      if (a == 0) continue;
      d[c] = a == kCoverageFull ? colour : cover(d[c], colour_rb, colour_g, a);
    }
  }
}

}  // namespace

// [SECTION] FONT SELECTION

void usefont(int height, int width, const char* face, IMAGE* image) {
  usefontex(height, width, face, 0, 0, kFontWeightNormal, false, false, false, image);
}

void usefontex(int height, int width, const char* face, int escapement, int orientation, int weight,
               bool italic, bool underline, bool strikeout, IMAGE* image) {
  if (!(image = checked(image, "IMAGE::usefont"))) return;
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  lf.lfUnderline = underline;
  lf.lfStrikeOut = strikeout;
  lf.lfCharSet = kDefaultCharSet;
  set_face(&lf, face);
  image->font = lf;
  image->font_handle = nullptr;
}

void usefontrecord(const LOGFONTA* font, IMAGE* image) {
  if (!font || !(image = checked(image, "IMAGE::usefont"))) return;
  image->font = *font;
  image->font.lfFaceName[kFaceNameCapacity - 1] = 0;
  image->font_handle = nullptr;
}

void currentfont(LOGFONTA* font, const IMAGE* image) {
  const IMAGE* im = image ? image : target_or(nullptr);
  if (!font) return;
  if (!im) {
    *font = LOGFONTA{};
    return;
  }
  image_check(im, "IMAGE::currentfont");
  *font = im->font;
}

// [SECTION] DRAWING AND MEASURING

void textatn(int x, int y, const char* text, int len, IMAGE* image) {
  if (!text || len <= 0 || !(image = checked(image, "IMAGE::textat"))) return;
  PlatformFont* font = image_font(image);
  FontMetrics m = font_metrics(font);
  long long width = text_width(font, text, len);
  long long left = static_cast<long long>(x) + image->viewport.left;
  long long top = static_cast<long long>(y) + image->viewport.top;
  if (image->align_h == kAlignCentre) left -= width / 2;
  if (image->align_h == kAlignRight) left -= width;
  if (image->align_v == kAlignMiddle) top -= m.height / 2;
  if (image->align_v == kAlignBottom) top -= m.height;
  Box b = drawable_box(image);
  if (image->back_mode == kBackOpaque)
    fill_abs(image, b, left, top, left + width, top + m.height,
             drawn_pixel(image->text_back_colour));
  uint32_t colour = drawn_pixel(image->line_colour);
  long long baseline = top + m.ascent;
  // Glyphs may overhang their advance by about a cell; past that, stop.
  long long stop = b.right + m.height;
  long long pen = left;
  if (top < b.bottom + m.height && top + 2 * m.height > b.top) {
    for (int i = 0; i < len && pen < stop;) {
      uint32_t code;
      int used = gbk_next_char(text, len, i, &code);
      int advance = font_advance(font, code, used == 2);
      if (pen + advance + m.height >= b.left) {
        const GlyphBitmap* g = font_glyph(font, code, used == 2);
        if (g) draw_glyph(image, b, g, pen, baseline, colour);
      }
      pen += advance;
      i += used;
    }
  }
  if (image->font.lfUnderline)
    fill_abs(image, b, left, baseline + m.underline_offset, left + width,
             baseline + m.underline_offset + m.line_thickness, colour);
  if (image->font.lfStrikeOut)
    fill_abs(image, b, left, baseline - m.strikeout_offset, left + width,
             baseline - m.strikeout_offset + m.line_thickness, colour);
}

void textat(int x, int y, const char* text, IMAGE* image) {
  if (text) textatn(x, y, text, static_cast<int>(strnlen(text, 1 << 30)), image);
}

int measurewidthn(const char* text, int len, IMAGE* image) {
  if (!text || len <= 0 || !(image = checked(image, "IMAGE::measurewidth"))) return 0;
  return static_cast<int>(text_width(image_font(image), text, len));
}

int measurewidth(const char* text, IMAGE* image) {
  return text ? measurewidthn(text, static_cast<int>(strnlen(text, 1 << 30)), image) : 0;
}

int measureheight(const char*, IMAGE* image) {
  if (!(image = checked(image, "IMAGE::measureheight"))) return 0;
  return font_metrics(image_font(image)).height;
}
