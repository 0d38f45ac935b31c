// Fonts on FreeType, found through fontconfig.
//
// The program names Windows faces. Debian's fontconfig knows none of the
// Chinese ones, so our own alias table maps them to Debian families and
// also carries the Windows faces' line metrics, so that layouts keep the
// line heights they were made for. Glyph outlines are always rendered
// (AR PL UMing's embedded bitmap strikes are monochrome), emboldened or
// slanted when the family has no such face, and cached by font and code
// point. Measuring and drawing take advances from the same cache entry.
//
// Main thread only, except gbk_next_char, which any thread may call.
//
// Index:
//   [SECTION] GBK DECODING
//   [SECTION] FACE NAMES AND FILES
//   [SECTION] FONTS
//   [SECTION] GLYPH CACHE
#include "platform/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <iconv.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/gbk.h"

namespace {

// [SECTION] GBK DECODING
// A table of every double-byte code, built once with iconv: decoding one
// character per iconv call is far too slow for text drawing.

constexpr int kGbkTableSize = 65536;
constexpr unsigned kGbkTrailMin = 0x40, kGbkTrailMax = 0xFE, kGbkTrailGap = 0x7F;
constexpr int kGbkTrailsPerLead = 190;

uint16_t g_gbk_table[kGbkTableSize];  // lead << 8 | trail -> UTF-16 unit; 0 undecodable
std::once_flag g_gbk_once;

bool gbk_trail(unsigned c) { return c >= kGbkTrailMin && c <= kGbkTrailMax && c != kGbkTrailGap; }

uint32_t utf32le(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Converts count two-byte codes at once; false if iconv stopped early.
bool gbk_convert_batch(iconv_t cd, const char* in, int count, unsigned char* out32) {
  char* ip = const_cast<char*>(in);
  size_t il = static_cast<size_t>(count) * 2;
  char* op = reinterpret_cast<char*>(out32);
  size_t ol = static_cast<size_t>(count) * 4;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  return iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0 && ol == 0;
}

void gbk_table_build() {
  iconv_t cd = iconv_open("UTF-32LE", "GB18030");
  if (cd == reinterpret_cast<iconv_t>(-1)) return;
  char in[kGbkTrailsPerLead * 2];
  unsigned char out[kGbkTrailsPerLead * 4];
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    int n = 0;
    for (unsigned t = kGbkTrailMin; t <= kGbkTrailMax; ++t) {
      if (!gbk_trail(t)) continue;
      in[n * 2] = static_cast<char>(lead);
      in[n * 2 + 1] = static_cast<char>(t);
      ++n;
    }
    bool whole = gbk_convert_batch(cd, in, n, out);
    for (int i = 0; i < n; ++i) {
      unsigned char one[4];
      const unsigned char* u = whole ? out + i * 4 : one;
      if (!whole && !gbk_convert_batch(cd, in + i * 2, 1, one)) continue;
      uint32_t code = utf32le(u);
      if (code > 0 && code <= 0xFFFF)
        g_gbk_table[(lead << 8) | static_cast<unsigned char>(in[i * 2 + 1])] =
            static_cast<uint16_t>(code);
    }
  }
  iconv_close(cd);
}

// [SECTION] FACE NAMES AND FILES

constexpr int kFontMaxPixels = 1024;  // larger requests are drawn at this size
constexpr int kFontMaxWidth = 512;
constexpr int kFontDefaultPixels = 16;  // height 0: the system's default size
constexpr int kBoldWeight = 600;        // from here on a weight is bold
constexpr int kPerMille = 1000;
constexpr const char* kDefaultFamily = "WenQuanYi Micro Hei";
constexpr uint32_t kReferenceIdeograph = 0x4E2D;  // width reference of CJK faces
constexpr uint32_t kReferenceDigit = '0';         // width reference of Latin faces
constexpr FT_Fixed kObliqueShear = 0x0366A;       // about 12 degrees
constexpr int kEmboldenDivisor = 24;

// A Windows face name and the Debian family drawn for it. Line metrics in
// thousandths of the em are the Windows face's; 0 takes the font's own.
// Chinese names are GBK bytes.
struct FaceAlias {
  const char* name;
  const char* family;
  int ascent_pm, descent_pm;
};

constexpr FaceAlias kFaceAliases[] = {
    {"\xCB\xCE\xCC\xE5", "AR PL UMing CN", 859, 141},                 // 宋体
    {"SimSun", "AR PL UMing CN", 859, 141},                           //
    {"\xD0\xC2\xCB\xCE\xCC\xE5", "AR PL UMing CN", 859, 141},         // 新宋体
    {"NSimSun", "AR PL UMing CN", 859, 141},                          //
    {"\xCE\xA2\xC8\xED\xD1\xC5\xBA\xDA", kDefaultFamily, 1058, 262},  // 微软雅黑
    {"Microsoft YaHei", kDefaultFamily, 1058, 262},                   //
    {"\xBA\xDA\xCC\xE5", "WenQuanYi Zen Hei", 859, 141},              // 黑体
    {"SimHei", "WenQuanYi Zen Hei", 859, 141},                        //
    {"Consolas", "DejaVu Sans Mono", 0, 0},                           //
    {"Courier New", "DejaVu Sans Mono", 0, 0},                        //
    {"Tahoma", "DejaVu Sans", 0, 0},                                  //
    {"Arial", "DejaVu Sans", 0, 0},                                   //
    {"Segoe UI", "DejaVu Sans", 0, 0},                                //
};

constexpr int kFaceFileCapacity = 32;
constexpr int kPathCapacity = 512;

// One opened font file (face index within it).
struct FaceFile {
  char path[kPathCapacity];
  int index;
  FT_Face face;
  bool bold, italic;  // the face itself is bold / italic
  bool metrics_pm_set;
  int ascent_pm, descent_pm;  // the font's own Windows metrics
};

// Which family/style request resolved to which file.
struct FaceRequest {
  char family[kFaceNameCapacity * 3];
  bool bold, italic;
  FaceFile* file;  // null: fontconfig has no such family
};

constexpr int kFaceRequestCapacity = 64;

bool ascii_equal_nocase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
    if (!x) return true;
  }
}

const FaceAlias* find_alias(const char* gbk_name) {
  for (const FaceAlias& a : kFaceAliases)
    if (ascii_equal_nocase(a.name, gbk_name)) return &a;
  return nullptr;
}

// [SECTION] FONTS

constexpr int kFontCapacity = 128;

}  // namespace

struct PlatformFont {
  bool in_use;
  uint32_t serial;    // new for every font made in this slot; part of glyph keys
  uint64_t last_use;  // for reusing the least recently used slot
  // What was asked for (the fields that change glyphs).
  char face_name[kFaceNameCapacity];
  int32_t height, width, weight;
  bool italic;
  // What is drawn.
  FaceFile* file;
  FT_Size size;
  bool embolden, oblique;
  int ppem;
  int forced_width;  // 0 natural advances
  FT_F26Dot6 char_width;
  FaceFile* fallback;  // for characters the face lacks; made on first need
  FT_Size fallback_size;
  bool fallback_tried;
  FontMetrics metrics;
};

namespace {

// [SECTION] GLYPH CACHE

constexpr int kGlyphSlots = 16384;  // power of two
constexpr int kGlyphSlotsMaxUsed = kGlyphSlots * 3 / 4;
constexpr size_t kGlyphArenaBytes = 8u << 20;
constexpr size_t kGlyphMaxCachedBytes = kGlyphArenaBytes / 8;

struct GlyphSlot {
  bool used;
  bool double_byte;
  uint32_t serial;
  uint32_t code;
  GlyphBitmap bitmap;
};

// The font subsystem's record. Zero-initialised; filled on first use.
struct FontState {
  bool started;       // FreeType and fontconfig initialised
  bool start_failed;  // no FreeType: every glyph is empty
  FT_Library library;
  FaceFile files[kFaceFileCapacity];
  int file_count;
  FaceRequest requests[kFaceRequestCapacity];
  int request_count;
  PlatformFont fonts[kFontCapacity];
  PlatformFont* last_resolved;  // checked first by font_resolve
  uint32_t next_serial;
  uint64_t use_clock;
  GlyphSlot glyphs[kGlyphSlots];
  int glyphs_used;
  uint32_t flushes;  // counts glyph_cache_flush calls
  uint8_t* arena;    // coverage bytes of cached glyphs
  size_t arena_used;
  uint8_t* oversize;  // one glyph too big to cache, valid until the next
  size_t oversize_capacity;
  GlyphSlot oversize_slot;
};

FontState g_fonts;

bool fonts_start() {
  if (g_fonts.started) return !g_fonts.start_failed;
  g_fonts.started = true;
  g_fonts.next_serial = 1;
  if (FT_Init_FreeType(&g_fonts.library) != 0 || !FcInit()) {
    g_fonts.start_failed = true;
    return false;
  }
  // fontconfig keeps its configuration until FcFini; release it at exit so
  // that leak checkers see a clean process.
  atexit(FcFini);
  // Without a Chinese font every text is boxes: say once what to install.
  if (!fonts_have_chinese()) fprintf(stderr, "%s\n", kNoChineseFontLine);
  return true;
}

// Line metrics of a face file in thousandths of the em (Windows values).
void file_metrics(FaceFile* f) {
  FT_Face face = f->face;
  int upem = face->units_per_EM > 0 ? face->units_per_EM : 1000;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  long asc = face->ascender, desc = -face->descender;
  if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
    asc = os2->usWinAscent;
    desc = os2->usWinDescent;
  }
  if (asc + desc <= 0) asc = upem, desc = 0;
  f->ascent_pm = static_cast<int>(asc * kPerMille / upem);
  f->descent_pm = static_cast<int>(desc * kPerMille / upem);
  f->metrics_pm_set = true;
}

FaceFile* open_face_file(const char* path, int index) {
  for (int i = 0; i < g_fonts.file_count; ++i) {
    FaceFile* f = &g_fonts.files[i];
    if (f->index == index && strcmp(f->path, path) == 0) return f;
  }
  if (g_fonts.file_count >= kFaceFileCapacity || strlen(path) >= kPathCapacity) return nullptr;
  FaceFile* f = &g_fonts.files[g_fonts.file_count];
  if (FT_New_Face(g_fonts.library, path, index, &f->face) != 0) return nullptr;
  if (!FT_IS_SCALABLE(f->face)) {
    FT_Done_Face(f->face);
    f->face = nullptr;
    return nullptr;
  }
  FT_Select_Charmap(f->face, FT_ENCODING_UNICODE);
  snprintf(f->path, sizeof f->path, "%s", path);
  f->index = index;
  // The face's own style, not fontconfig's answer: fontconfig reports a
  // light face as bold when it means to embolden it itself.
  f->bold = (f->face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  f->italic = (f->face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  file_metrics(f);
  ++g_fonts.file_count;
  return f;
}

// Asks fontconfig for exactly this family (any alias fontconfig knows);
// null when it only has a substitute to offer.
FaceFile* fontconfig_find(const char* family, bool bold, bool italic) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return nullptr;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return nullptr;
  bool same_family = false;
  FcChar8* got = nullptr;
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &got) == FcResultMatch; ++i)
    if (ascii_equal_nocase(reinterpret_cast<const char*>(got), family)) same_family = true;
  FcChar8* file = nullptr;
  int index = 0;
  FaceFile* f = nullptr;
  if (same_family && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    f = open_face_file(reinterpret_cast<const char*>(file), index);
  }
  FcPatternDestroy(match);
  return f;
}

constexpr FcChar32 kChineseProbe = 0x4E2D;  // 中

}  // namespace

bool fonts_have_chinese() {
  static int known = -1;
  if (known >= 0) return known == 1;
  if (!FcInit()) return false;
  FcPattern* pattern = FcPatternCreate();
  FcCharSet* chars = FcCharSetCreate();
  FcCharSetAddChar(chars, kChineseProbe);
  FcPatternAddCharSet(pattern, FC_CHARSET, chars);
  FcObjectSet* fields = FcObjectSetBuild(FC_FILE, nullptr);
  FcFontSet* found = FcFontList(nullptr, pattern, fields);
  known = found && found->nfont > 0 ? 1 : 0;
  if (found) FcFontSetDestroy(found);
  FcObjectSetDestroy(fields);
  FcCharSetDestroy(chars);
  FcPatternDestroy(pattern);
  return known == 1;
}

namespace {

// Remembers answers, including "no such family", so fontconfig is asked once.
FaceFile* find_family(const char* family, bool bold, bool italic) {
  for (int i = 0; i < g_fonts.request_count; ++i) {
    FaceRequest* r = &g_fonts.requests[i];
    if (r->bold == bold && r->italic == italic && strcmp(r->family, family) == 0) return r->file;
  }
  FaceFile* f = fontconfig_find(family, bold, italic);
  if (g_fonts.request_count < kFaceRequestCapacity &&
      strlen(family) < sizeof(FaceRequest::family)) {
    FaceRequest* r = &g_fonts.requests[g_fonts.request_count++];
    snprintf(r->family, sizeof r->family, "%s", family);
    r->bold = bold;
    r->italic = italic;
    r->file = f;
  }
  return f;
}

// Any face with Chinese glyphs, for unknown names and missing characters.
FaceFile* default_face(bool bold, bool italic) {
  FaceFile* f = find_family(kDefaultFamily, bold, italic);
  if (!f) f = find_family("AR PL UMing CN", bold, italic);
  if (!f) f = find_family("WenQuanYi Zen Hei", bold, italic);
  if (!f) f = find_family("DejaVu Sans", bold, italic);
  return f;
}

// Resolves the requested face name (GBK) to a file; fills the line metrics.
FaceFile* resolve_face(const char* gbk_name, bool bold, bool italic, int* ascent_pm,
                       int* descent_pm) {
  *ascent_pm = *descent_pm = 0;
  FaceFile* f = nullptr;
  if (const FaceAlias* alias = find_alias(gbk_name)) {
    f = find_family(alias->family, bold, italic);
    *ascent_pm = alias->ascent_pm;
    *descent_pm = alias->descent_pm;
  } else if (*gbk_name) {
    char utf8[kFaceNameCapacity * 3];
    gbk_to_utf8(gbk_name, strlen(gbk_name), utf8, sizeof utf8);
    f = find_family(utf8, bold, italic);
  }
  if (!f) {
    f = default_face(bold, italic);
    *ascent_pm = *descent_pm = 0;
  }
  if (f && *ascent_pm + *descent_pm <= 0) {
    *ascent_pm = f->ascent_pm;
    *descent_pm = f->descent_pm;
  }
  return f;
}

int round_div(long long num, long long den) { return static_cast<int>((num + den / 2) / den); }

// Natural advance (26.6) of the width reference at the size's em, unhinted.
FT_Pos reference_half_advance(FaceFile* f) {
  FT_Face face = f->face;
  FT_UInt ideograph = FT_Get_Char_Index(face, kReferenceIdeograph);
  FT_UInt glyph = ideograph ? ideograph : FT_Get_Char_Index(face, kReferenceDigit);
  if (!glyph || FT_Load_Glyph(face, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0) return 0;
  FT_Pos adv = face->glyph->advance.x;
  return ideograph ? adv / 2 : adv;
}

// Makes an FT_Size for the font on a face: em of ppem pixels, horizontally
// scaled so that the reference character is exactly the forced width.
FT_Size make_size(PlatformFont* pf, FaceFile* f, FT_F26Dot6* char_width) {
  FT_Size size = nullptr;
  if (!f || FT_New_Size(f->face, &size) != 0) return nullptr;
  FT_Activate_Size(size);
  FT_F26Dot6 em = static_cast<FT_F26Dot6>(pf->ppem) * 64;
  *char_width = em;
  if (pf->forced_width > 0 && FT_Set_Char_Size(f->face, em, em, 72, 72) == 0) {
    FT_Pos half = reference_half_advance(f);
    if (half > 0) *char_width = static_cast<FT_F26Dot6>(em * (pf->forced_width * 64LL) / half);
    if (*char_width < 64) *char_width = 64;
  }
  if (FT_Set_Char_Size(f->face, *char_width, em, 72, 72) != 0) {
    FT_Done_Size(size);
    return nullptr;
  }
  return size;
}

// cell: the cell height asked for, 0 when the em was asked for.
void font_metrics_compute(PlatformFont* pf, int ascent_pm, int descent_pm, int cell) {
  FontMetrics& m = pf->metrics;
  m.ascent = round_div(static_cast<long long>(ascent_pm) * pf->ppem, kPerMille);
  m.descent = round_div(static_cast<long long>(descent_pm) * pf->ppem, kPerMille);
  if (cell > 0) m.descent = cell - m.ascent;
  if (m.descent < 0) m.descent = 0;
  m.height = m.ascent + m.descent;
  m.line_thickness = 1;
  m.underline_offset = 1;
  m.strikeout_offset = m.ascent / 3;
  if (!pf->file) return;
  FT_Face face = pf->file->face;
  int upem = face->units_per_EM > 0 ? face->units_per_EM : 1000;
  int thick = round_div(static_cast<long long>(face->underline_thickness) * pf->ppem, upem);
  m.line_thickness = thick < 1 ? 1 : thick;
  int under = round_div(-static_cast<long long>(face->underline_position) * pf->ppem, upem);
  m.underline_offset = under < 1 ? 1 : under;
  if (m.underline_offset + m.line_thickness > m.descent && m.descent >= m.line_thickness)
    m.underline_offset = m.descent - m.line_thickness;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 && os2->yStrikeoutPosition > 0)
    m.strikeout_offset =
        round_div(static_cast<long long>(os2->yStrikeoutPosition) * pf->ppem, upem);
}

void font_release(PlatformFont* pf) {
  if (pf->size) FT_Done_Size(pf->size);
  if (pf->fallback_size) FT_Done_Size(pf->fallback_size);
  *pf = PlatformFont{};
}

bool font_matches(const PlatformFont* pf, const LOGFONTA* lf, int32_t width) {
  return pf->in_use && pf->height == lf->lfHeight && pf->width == width &&
         (pf->weight >= kBoldWeight) == (lf->lfWeight >= kBoldWeight) &&
         pf->italic == (lf->lfItalic != 0) &&
         strncmp(pf->face_name, lf->lfFaceName, kFaceNameCapacity - 1) == 0;
}

void font_build(PlatformFont* pf, const LOGFONTA* lf, int32_t width) {
  pf->in_use = true;
  pf->serial = g_fonts.next_serial++;
  memcpy(pf->face_name, lf->lfFaceName, kFaceNameCapacity);
  pf->face_name[kFaceNameCapacity - 1] = 0;
  pf->height = lf->lfHeight;
  pf->width = width;
  pf->weight = lf->lfWeight;
  pf->italic = lf->lfItalic != 0;
  bool bold = lf->lfWeight >= kBoldWeight;
  int ascent_pm = 0, descent_pm = 0;
  pf->file = g_fonts.start_failed
                 ? nullptr
                 : resolve_face(pf->face_name, bold, pf->italic, &ascent_pm, &descent_pm);
  if (ascent_pm + descent_pm <= 0) ascent_pm = kPerMille, descent_pm = 0;
  // Height: negative is the em in pixels, positive the whole cell.
  long long h = lf->lfHeight;
  int cell = 0;
  if (h < 0) {
    pf->ppem = h < -kFontMaxPixels ? kFontMaxPixels : static_cast<int>(-h);
  } else if (h > 0) {
    cell = h > kFontMaxPixels ? kFontMaxPixels : static_cast<int>(h);
    pf->ppem = round_div(static_cast<long long>(cell) * kPerMille, ascent_pm + descent_pm);
  } else {
    pf->ppem = kFontDefaultPixels;
  }
  if (pf->ppem < 1) pf->ppem = 1;
  pf->forced_width = width;
  pf->embolden = pf->file && bold && !pf->file->bold;
  pf->oblique = pf->file && pf->italic && !pf->file->italic;
  if (pf->file) pf->size = make_size(pf, pf->file, &pf->char_width);
  if (!pf->size) pf->file = nullptr;
  font_metrics_compute(pf, ascent_pm, descent_pm, cell);
}

// The fallback face for characters the font lacks, at the same size.
FaceFile* fallback_for(PlatformFont* pf) {
  if (!pf->fallback_tried) {
    pf->fallback_tried = true;
    FaceFile* f = default_face(pf->weight >= kBoldWeight, pf->italic);
    if (f && f != pf->file) {
      FT_F26Dot6 unused;
      pf->fallback_size = make_size(pf, f, &unused);
      if (pf->fallback_size) pf->fallback = f;
    }
  }
  return pf->fallback;
}

uint32_t glyph_hash(uint32_t serial, uint32_t code, bool double_byte) {
  uint32_t h = serial * 0x9E3779B1u ^ (code + (double_byte ? 0x40000000u : 0)) * 0x85EBCA6Bu;
  h ^= h >> 15;
  return h & (kGlyphSlots - 1);
}

void glyph_cache_flush() {
  for (GlyphSlot& s : g_fonts.glyphs) s.used = false;
  g_fonts.glyphs_used = 0;
  g_fonts.arena_used = 0;
  ++g_fonts.flushes;
}

// Coverage storage for a new glyph; null when it must not be cached.
uint8_t* glyph_storage(size_t bytes, bool* cached) {
  *cached = true;
  if (bytes > kGlyphMaxCachedBytes) {
    *cached = false;
    if (bytes > g_fonts.oversize_capacity) {
      free(g_fonts.oversize);
      g_fonts.oversize = static_cast<uint8_t*>(malloc(bytes));
      g_fonts.oversize_capacity = g_fonts.oversize ? bytes : 0;
    }
    return g_fonts.oversize;
  }
  if (!g_fonts.arena) {
    g_fonts.arena = static_cast<uint8_t*>(malloc(kGlyphArenaBytes));
    if (!g_fonts.arena) return nullptr;
  }
  if (g_fonts.arena_used + bytes > kGlyphArenaBytes) glyph_cache_flush();
  uint8_t* p = g_fonts.arena + g_fonts.arena_used;
  g_fonts.arena_used += bytes;
  return p;
}

// Renders one glyph into bitmap (coverage left null for an empty glyph).
// Control characters are blank; a character no face has shows the face's
// missing-glyph box, as on Windows.
void glyph_render(PlatformFont* pf, uint32_t code, bool double_byte, GlyphBitmap* out,
                  bool* cacheable) {
  *out = GlyphBitmap{};
  *cacheable = true;
  FaceFile* file = pf->file;
  FT_Size size = pf->size;
  FT_UInt index = 0;
  if (file && code >= 0x20) {
    index = FT_Get_Char_Index(file->face, code);
    if (!index && fallback_for(pf)) {
      FT_UInt other = FT_Get_Char_Index(pf->fallback->face, code);
      if (other) file = pf->fallback, size = pf->fallback_size, index = other;
    }
  }
  int forced = pf->forced_width > 0 ? (double_byte ? 2 : 1) * pf->forced_width : 0;
  if (!file || code < 0x20) {
    out->advance = forced ? forced : pf->ppem / 2;
    return;
  }
  FT_Face face = file->face;
  FT_Activate_Size(size);
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP) != 0) {
    out->advance = forced ? forced : pf->ppem / 2;
    return;
  }
  FT_GlyphSlot slot = face->glyph;
  out->advance = forced ? forced : static_cast<int>((slot->advance.x + 32) >> 6);
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return;
  if (pf->embolden)
    FT_Outline_Embolden(&slot->outline,
                        FT_MulFix(face->units_per_EM, size->metrics.y_scale) / kEmboldenDivisor);
  if (pf->oblique) {
    FT_Matrix shear = {0x10000, kObliqueShear, 0, 0x10000};
    FT_Outline_Transform(&slot->outline, &shear);
  }
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return;
  const FT_Bitmap& bm = slot->bitmap;
  if (bm.width == 0 || bm.rows == 0 || bm.pixel_mode != FT_PIXEL_MODE_GRAY) return;
  size_t bytes = static_cast<size_t>(bm.width) * bm.rows;
  bool cached = true;
  uint8_t* store = glyph_storage(bytes, &cached);
  *cacheable = cached;
  if (!store) return;
  int pitch = bm.pitch < 0 ? -bm.pitch : bm.pitch;
  for (unsigned y = 0; y < bm.rows; ++y) {
    const uint8_t* src = bm.pitch < 0 ? bm.buffer + static_cast<size_t>(bm.rows - 1 - y) * pitch
                                      : bm.buffer + static_cast<size_t>(y) * pitch;
    memcpy(store + static_cast<size_t>(y) * bm.width, src, bm.width);
  }
  out->coverage = store;
  out->width = static_cast<int>(bm.width);
  out->height = static_cast<int>(bm.rows);
  out->pitch = static_cast<int>(bm.width);
  out->left = slot->bitmap_left;
  out->top = slot->bitmap_top;
}

GlyphSlot* glyph_lookup(PlatformFont* pf, uint32_t code, bool double_byte) {
  double_byte = double_byte && pf->forced_width > 0;  // only forced widths tell them apart
  uint32_t i = glyph_hash(pf->serial, code, double_byte);
  while (g_fonts.glyphs[i].used) {
    GlyphSlot* s = &g_fonts.glyphs[i];
    if (s->serial == pf->serial && s->code == code && s->double_byte == double_byte) return s;
    i = (i + 1) & (kGlyphSlots - 1);
  }
  if (g_fonts.glyphs_used >= kGlyphSlotsMaxUsed) {
    glyph_cache_flush();
    i = glyph_hash(pf->serial, code, double_byte);
  }
  GlyphBitmap bitmap;
  bool cacheable = true;
  uint32_t flushes_before = g_fonts.flushes;
  glyph_render(pf, code, double_byte, &bitmap, &cacheable);
  if (!cacheable) {
    GlyphSlot* s = &g_fonts.oversize_slot;
    *s = GlyphSlot{true, double_byte, pf->serial, code, bitmap};
    return s;
  }
  // Rendering may have flushed the cache to make room; probe again.
  if (g_fonts.flushes != flushes_before) {
    i = glyph_hash(pf->serial, code, double_byte);
    while (g_fonts.glyphs[i].used) i = (i + 1) & (kGlyphSlots - 1);
  }
  GlyphSlot* s = &g_fonts.glyphs[i];
  *s = GlyphSlot{true, double_byte, pf->serial, code, bitmap};
  ++g_fonts.glyphs_used;
  return s;
}

}  // namespace

// [SECTION] PUBLIC OPERATIONS

int gbk_next_char(const char* text, int len, int i, uint32_t* code) {
  std::call_once(g_gbk_once, gbk_table_build);
  unsigned char b = static_cast<unsigned char>(text[i]);
  if (b < 0x80) {
    *code = b;
    return 1;
  }
  if (gbk_lead(b) && i + 1 < len) {
    unsigned char t = static_cast<unsigned char>(text[i + 1]);
    if (gbk_trail(t)) {
      uint16_t u = g_gbk_table[(b << 8) | t];
      *code = u ? u : static_cast<uint32_t>(kGbkReplacement);
      return 2;
    }
  }
  *code = static_cast<uint32_t>(kGbkReplacement);
  return 1;
}

PlatformFont* font_resolve(const LOGFONTA* lf) {
  fonts_start();
  int32_t width = lf->lfWidth < 0 ? -lf->lfWidth : lf->lfWidth;
  if (width > kFontMaxWidth) width = kFontMaxWidth;
  ++g_fonts.use_clock;
  // Text is mostly drawn in runs of the same font.
  PlatformFont* last = g_fonts.last_resolved;
  if (last && font_matches(last, lf, width)) {
    last->last_use = g_fonts.use_clock;
    return last;
  }
  PlatformFont* oldest = &g_fonts.fonts[0];
  for (PlatformFont& pf : g_fonts.fonts) {
    if (font_matches(&pf, lf, width)) {
      pf.last_use = g_fonts.use_clock;
      g_fonts.last_resolved = &pf;
      return &pf;
    }
    if (!pf.in_use) {
      if (oldest->in_use) oldest = &pf;
    } else if (oldest->in_use && pf.last_use < oldest->last_use) {
      oldest = &pf;
    }
  }
  // A reused slot gets a new serial, so its old glyphs are never found.
  font_release(oldest);
  font_build(oldest, lf, width);
  oldest->last_use = g_fonts.use_clock;
  g_fonts.last_resolved = oldest;
  return oldest;
}

FontMetrics font_metrics(PlatformFont* font) { return font->metrics; }

int font_advance(PlatformFont* font, uint32_t code, bool double_byte) {
  if (font->forced_width > 0) return (double_byte ? 2 : 1) * font->forced_width;
  return glyph_lookup(font, code, double_byte)->bitmap.advance;
}

const GlyphBitmap* font_glyph(PlatformFont* font, uint32_t code, bool double_byte) {
  const GlyphSlot* s = glyph_lookup(font, code, double_byte);
  return s->bitmap.coverage ? &s->bitmap : nullptr;
}
