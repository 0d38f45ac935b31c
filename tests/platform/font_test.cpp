/*
 * Checks two things: GBK decoding, and font handling. gbk_next_char returns how many bytes it
 * consumed and writes the character's code. The font calls take a LOGFONTA record, built by the
 * local font helper. font_resolve turns the record into a PlatformFont pointer, equal for records
 * that draw the same glyphs. font_metrics, font_advance and font_glyph then give line metrics,
 * widths and bitmaps.
 */
#include "platform/font.h"

#include <gtest/gtest.h>

#include <cstring>

#include "gfx/gfx.h"

namespace {

// Each case decodes at offset `at` within only `len` bytes. Bad or cut-short input yields '?' and
// consumes exactly one byte, so decoding picks up again at the next byte. For example, 0x81 0x20
// gives used 1 because 0x20 is not a trail byte.
TEST(PlatformGbkNextChar, DecodesSingleAndDoubleBytesAndNeverFails) {
  struct Case {
    const char* bytes;
    int len, at;
    int used;
    uint32_t code;
  };
  const Case cases[] = {
      {"A", 1, 0, 1, 'A'},           {"\xD6\xD0", 2, 0, 2, 0x4E2D},  // 中
      {"\xCE\xC4", 2, 0, 2, 0x6587},                                 // 文
      {"\xA3\xAC", 2, 0, 2, 0xFF0C},                                 // full-width comma
      {"\x81\x40", 2, 0, 2, 0x4E02},                                 // first GBK code
      {"\xFE\x4F", 2, 0, 2, 0xFA29},                                 // extension area
      {"\xD6", 1, 0, 1, '?'},                                        // lone lead byte at the end
      {"\xD6\xD0", 1, 0, 1, '?'},  // trail outside the given length
      {"\x81\x20", 2, 0, 1, '?'},  // invalid trail: one byte, resync
      {"\x81\x7F", 2, 0, 1, '?'},  // 0x7F is never a trail
      {"\x80", 1, 0, 1, '?'},        {"\xFF", 1, 0, 1, '?'},        {"a\xD6\xD0", 3, 1, 2, 0x4E2D},
  };
  for (const Case& c : cases) {
    uint32_t code = 0;
    EXPECT_EQ(gbk_next_char(c.bytes, c.len, c.at, &code), c.used) << c.bytes;
    // The failure message prints the byte at `at` as a hex number rather than as raw GBK text.
    EXPECT_EQ(code, c.code) << std::hex
                            << static_cast<unsigned>(static_cast<unsigned char>(c.bytes[c.at]));
  }
}

// Sweeps all 126 lead bytes against 190 trail bytes, 23,940 pairs in all. Each pair must take the
// two-byte path and give a nonzero code, never the one-byte '?' path. ASSERT stops at the first
// bad pair.
TEST(PlatformGbkNextChar, EveryTwoByteCodeDecodesToSomething) {
  for (int lead = 0x81; lead <= 0xFE; ++lead)
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      char b[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      uint32_t code = 0;
      ASSERT_EQ(gbk_next_char(b, 2, 0, &code), 2);
      ASSERT_NE(code, 0u);
    }
}

// The record is zero-initialised and strncpy copies at most size-1 bytes, so the face name stays
// terminated even when `face` is too long.
LOGFONTA font(int height, int width, const char* face) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfWeight = kFontWeightNormal;
  strncpy(lf.lfFaceName, face, sizeof lf.lfFaceName - 1);
  return lf;
}

// A negative height is the em height, a positive one the cell height. In the cases below,
// ascent+descent equals the magnitude: -16 gives 14+2 = 16, and 20 gives 17+3 = 20.
TEST(PlatformFont, WindowsFaceNamesKeepTheirLineMetrics) {
  struct Case {
    const char* face;
    int height, ascent, descent;
  };
  const Case cases[] = {
      {"\xCB\xCE\xCC\xE5", -16, 14, 2},                  // 宋体
      {"simsun", -16, 14, 2},                            // names compare without case
      {"\xCB\xCE\xCC\xE5", 20, 17, 3},                   // cell height: the em is smaller
      {"\xCE\xA2\xC8\xED\xD1\xC5\xBA\xDA", -16, 17, 4},  // 微软雅黑
  };
  for (const Case& c : cases) {
    LOGFONTA lf = font(c.height, 0, c.face);
    FontMetrics m = font_metrics(font_resolve(&lf));
    EXPECT_EQ(m.ascent, c.ascent) << c.face << " " << c.height;
    EXPECT_EQ(m.descent, c.descent) << c.face << " " << c.height;
    EXPECT_EQ(m.height, m.ascent + m.descent);
    EXPECT_GE(m.line_thickness, 1);
  }
}

// Records with the same glyph-relevant fields must give the same pointer, so resolving a font is a
// lookup, not a new font each time.
TEST(PlatformFont, ResolveReturnsTheSameFontForTheSameRecord) {
  LOGFONTA a = font(-15, 0, "Tahoma"), b = font(-15, 0, "Tahoma"), c = font(-15, 0, "Consolas");
  EXPECT_EQ(font_resolve(&a), font_resolve(&b));
  EXPECT_NE(font_resolve(&a), font_resolve(&c));
  // Underline does not change glyphs; bold does.
  b.lfUnderline = 1;
  EXPECT_EQ(font_resolve(&a), font_resolve(&b));
  b.lfWeight = kFontWeightBold;
  EXPECT_NE(font_resolve(&a), font_resolve(&b));
}

// lfWidth 8 forces the advance: 8 for a narrow character, and twice that, 16, with the flag set as
// for the ideograph.
TEST(PlatformFont, ForcedWidthsAndGlyphsAgree) {
  LOGFONTA lf = font(-16, 8, "\xCB\xCE\xCC\xE5");
  PlatformFont* f = font_resolve(&lf);
  EXPECT_EQ(font_advance(f, 'W', false), 8);
  EXPECT_EQ(font_advance(f, 0x4E2D, true), 16);
  const GlyphBitmap* g = font_glyph(f, 0x4E2D, true);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->advance, 16);
  // The ideograph is scaled to its two cells, not left at its natural width.
  EXPECT_GE(g->width, 12);
  // Bounds the bitmap to its 16 columns plus at most one.
  EXPECT_LE(g->left + g->width, 17);
  // A space draws no pixels, so there is no bitmap, yet it keeps its forced 8-pixel advance.
  EXPECT_EQ(font_glyph(f, ' ', false), nullptr);  // empty glyph
  EXPECT_EQ(font_advance(f, ' ', false), 8);
}

// The advance of at least 14 and an area above 80 pixels rule out a narrow or empty placeholder
// box.
TEST(PlatformFont, CharactersMissingFromAFaceComeFromTheFallback) {
  LOGFONTA lf = font(-16, 0, "Consolas");
  PlatformFont* f = font_resolve(&lf);
  const GlyphBitmap* g = font_glyph(f, 0x4E2D, true);
  ASSERT_NE(g, nullptr);
  EXPECT_GE(g->advance, 14);  // a full-width ideograph, not a narrow box
  EXPECT_GT(g->width * g->height, 80);
}

}  // namespace
