// Fonts: FreeType glyphs found through fontconfig, with our own face table
// for the Windows face names ("宋体", "微软雅黑", "黑体", "Consolas",
// "Tahoma" ...). Glyphs are cached per resolved font; measuring and drawing
// use the same advances.
#pragma once
#include <cstdint>

struct LOGFONTA;
struct PlatformFont;

// Resolves (and caches) a font for a LOGFONTA. Never null: a missing face
// falls back to the default face.
PlatformFont* font_resolve(const LOGFONTA* lf);

struct FontMetrics {
  int ascent, descent, height;  // pixels; height = ascent + descent
  int underline_offset;         // top of the underline, pixels below the baseline
  int strikeout_offset;         // top of the strike-out line, pixels above the baseline
  int line_thickness;           // of both lines, at least 1
};
FontMetrics font_metrics(PlatformFont* font);

// Advance of one character in pixels; code is the Unicode code point,
// double_byte says whether the GBK text held it in two bytes (forced widths).
int font_advance(PlatformFont* font, uint32_t code, bool double_byte);

// Coverage bitmap of one glyph (8-bit alpha), valid until the cache is
// trimmed; null for an empty glyph.
struct GlyphBitmap {
  const uint8_t* coverage;
  int width, height, pitch;
  int left, top;  // offset of the bitmap from the pen position at the baseline
  int advance;
};
const GlyphBitmap* font_glyph(PlatformFont* font, uint32_t code, bool double_byte);

// Decodes one character of GBK text at text[i]; returns the number of bytes
// used (1 or 2) and the code point ('?' for an undecodable sequence).
int gbk_next_char(const char* text, int len, int i, uint32_t* code);
