// Fonts: FreeType glyphs found through fontconfig, with our own face table
// for the Windows face names ("宋体", "微软雅黑", "黑体", "Consolas",
// "Tahoma" ...). Glyphs are cached per resolved font; measuring and drawing
// use the same advances.
#pragma once
#include <cstdint>

constexpr int kFaceNameCapacity = 32;
constexpr int kFontWeightNormal = 400, kFontWeightBold = 700;

// A font as the program names it (Windows LOGFONTA fields, same meanings).
struct LOGFONTA {
  int32_t lfHeight;  // < 0: character height in pixels; > 0: cell height
  int32_t lfWidth;   // 0 natural; otherwise every single-byte char is this wide
  int32_t lfEscapement;
  int32_t lfOrientation;
  int32_t lfWeight;  // 400 normal, 700 bold
  uint8_t lfItalic;
  uint8_t lfUnderline;
  uint8_t lfStrikeOut;
  uint8_t lfCharSet;
  uint8_t lfOutPrecision;
  uint8_t lfClipPrecision;
  uint8_t lfQuality;
  uint8_t lfPitchAndFamily;
  char lfFaceName[kFaceNameCapacity];  // GBK
};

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

// Whether fontconfig knows any font with Chinese characters (checked once).
bool fonts_have_chinese();
// The line Brevix prints on standard error, once, when it has none: the
// Debian packages that bring such fonts.
constexpr const char* kNoChineseFontLine =
    "Brevix: no font with Chinese characters found; text will show as boxes. "
    "Install one, e.g.: sudo apt install fonts-wqy-microhei fonts-wqy-zenhei fonts-arphic-uming "
    "fonts-noto-cjk";
