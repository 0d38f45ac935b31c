// Picture codecs. Decoders never read past the buffer they are given and
// never allocate before the picture's size has been checked; libpng and
// libjpeg report errors by longjmp, so everything that must be released on
// an error path lives in a record outside the setjmp frame.
//
// Index:
//   [SECTION] SHARED HELPERS
//   [SECTION] PNG
//   [SECTION] JPEG
//   [SECTION] BMP
//   [SECTION] FILES
#include "platform/picture.h"

#include <sys/stat.h>

#include <csetjmp>
#include <cstdio>  // before jpeglib.h, which needs FILE
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

namespace {

// [SECTION] SHARED HELPERS

constexpr uint32_t kOpaque = 0xFF000000u;
// picture_decode picks the decoder from these leading bytes.
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint8_t kJpegSignature[3] = {0xFF, 0xD8, 0xFF};

// False for a buffer shorter than the signature, so memcmp never reads past size.
bool starts_with(const uint8_t* data, size_t size, const uint8_t* sig, size_t sig_len) {
  return size >= sig_len && memcmp(data, sig, sig_len) == 0;
}

// Takes long long so that unsigned 32-bit sizes from libpng and libjpeg, and the negated BMP
// height, compare without wrapping; a zero or negative side fails.
bool side_ok(long long w, long long h) {
  return w >= 1 && h >= 1 && w <= kPictureMaxSide && h <= kPictureMaxSide;
}

// Zeroed pixel store; calloc keeps untouched pages of a large picture free
// until the decoder writes them.
uint32_t* alloc_pixels(int w, int h) {
  // Multiplied in size_t, so w * h at the maximum side cannot overflow int; each pixel is one
  // 4-byte word.
  return static_cast<uint32_t*>(calloc(static_cast<size_t>(w) * static_cast<size_t>(h), 4));
}

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Little-endian reads; the caller must have checked that the bytes lie inside the buffer.
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Writes go to "<path>.part" first and are renamed over the target only when
// complete, so a failed write never destroys an older file of that name.
struct PartFile {
  char part_path[4096];
  FILE* f;
};

// Creates nothing for a null or empty path, or when "<path>.part" would not fit part_path; on
// failure f is null.
bool part_open(PartFile* pf, const char* path) {
  pf->f = nullptr;
  if (!path || !*path) return false;
  int n = snprintf(pf->part_path, sizeof pf->part_path, "%s.part", path);
  if (n < 0 || n >= static_cast<int>(sizeof pf->part_path)) return false;
  pf->f = fopen(pf->part_path, "wb");
  return pf->f != nullptr;
}

int part_finish(PartFile* pf, const char* path, bool ok) {
  // A failing fclose counts as a failed write, since buffered data may not have reached the file.
  if (pf->f && fclose(pf->f) != 0) ok = false;
  pf->f = nullptr;
  // Only a complete write that closed cleanly is renamed over path; every other outcome removes
  // the .part file and returns -1.
  if (ok && rename(pf->part_path, path) == 0) return 0;
  remove(pf->part_path);
  return -1;
}

// [SECTION] PNG

struct PngSource {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

void png_read_from_memory(png_structp png, png_bytep out, png_size_t len) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  // Written as len > size - pos, which cannot wrap because pos never exceeds size; png_error
  // reaches png_fail and jumps out, so the memcpy never runs short.
  if (len > src->size - src->pos) png_error(png, "truncated");
  memcpy(out, src->data + src->pos, len);
  src->pos += len;
}

// Warnings are ignored; errors never return to libpng but jump back to the setjmp in the run
// function.
void png_quiet_warning(png_structp, png_const_charp) {}
void png_fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Everything the PNG decoder must release, whichever way it leaves.
struct PngDecode {
  png_structp png;
  png_infop info;
  uint32_t* pixels;
  png_bytep* rows;
};

// Works on a partly built record: info is passed only once created, and free ignores the null
// pointers of a zeroed record.
void png_decode_release(PngDecode* d) {
  if (d->png) png_destroy_read_struct(&d->png, d->info ? &d->info : nullptr, nullptr);
  free(d->pixels);
  free(d->rows);
  // Nulling them keeps a later release from freeing them again.
  d->pixels = nullptr;
  d->rows = nullptr;
}

// Runs the libpng calls; returns false on any error. Kept apart from the
// caller so that no local of the caller is live across the longjmp.
bool png_decode_run(PngDecode* d, PngSource* src, int* out_w, int* out_h) {
  // Every libpng error lands here with a nonzero value; whatever was stored in d is released by
  // the caller.
  if (setjmp(png_jmpbuf(d->png))) return false;
  png_set_read_fn(d->png, src, png_read_from_memory);
  // libpng rejects larger sides itself while reading the header, before anything is allocated.
  png_set_user_limits(d->png, kPictureMaxSide, kPictureMaxSide);
  png_read_info(d->png, d->info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(d->png, d->info, &w, &h, &depth, &colour, &interlace, nullptr, nullptr);
  if (!side_ok(w, h)) return false;
  // Everything becomes 8-bit B, G, R, A in memory: 0xAARRGGBB words.
  png_set_expand(d->png);
  png_set_strip_16(d->png);
  png_set_gray_to_rgb(d->png);
  png_set_bgr(d->png);
  // Pictures without alpha get a 0xFF byte after B, G, R, so they load fully opaque.
  png_set_filler(d->png, 0xFF, PNG_FILLER_AFTER);
  // Lets png_read_image run every interlace pass over the full row array.
  png_set_interlace_handling(d->png);
  png_read_update_info(d->png, d->info);
  // Each row must now be exactly w four-byte pixels, because the row pointers below point straight
  // into the pixel store.
  if (png_get_rowbytes(d->png, d->info) != static_cast<size_t>(w) * 4) return false;
  d->pixels = alloc_pixels(static_cast<int>(w), static_cast<int>(h));
  d->rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * h));
  if (!d->pixels || !d->rows) return false;
  for (png_uint_32 y = 0; y < h; ++y)
    d->rows[y] = reinterpret_cast<png_bytep>(d->pixels + static_cast<size_t>(y) * w);
  png_read_image(d->png, d->rows);
  png_read_end(d->png, nullptr);
  *out_w = static_cast<int>(w);
  *out_h = static_cast<int>(h);
  return true;
}

int decode_png(const uint8_t* data, size_t size, Picture* out) {
  PngDecode d{};
  // png_fail as the error function turns every libpng error into a longjmp to the setjmp in
  // png_decode_run or png_encode_run.
  d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet_warning);
  if (!d.png) return -1;
  d.info = png_create_info_struct(d.png);
  if (!d.info) {
    png_decode_release(&d);
    return -1;
  }
  PngSource src{data, size, 0};
  int w = 0, h = 0;
  if (!png_decode_run(&d, &src, &w, &h)) {
    png_decode_release(&d);
    return -1;
  }
  out->width = w;
  out->height = h;
  // Ownership of the pixels passes to out; clearing d.pixels keeps png_decode_release from freeing
  // them.
  out->pixels = d.pixels;
  d.pixels = nullptr;
  png_decode_release(&d);
  return 0;
}

struct PngEncode {
  png_structp png;
  png_infop info;
  png_bytep row;
};

bool png_encode_run(PngEncode* e, FILE* f, const uint32_t* pixels, int w, int h) {
  if (setjmp(png_jmpbuf(e->png))) return false;
  png_init_io(e->png, f);
  png_set_IHDR(e->png, e->info, w, h, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(e->png, e->info);
  for (int y = 0; y < h; ++y) {
    const uint32_t* src = pixels + static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      uint32_t p = src[x];
      // Each 0xAARRGGBB word is written as R, G, B, A bytes: 0x80FF4020 becomes FF 40 20 80.
      e->row[x * 4 + 0] = static_cast<png_byte>(p >> 16);
      e->row[x * 4 + 1] = static_cast<png_byte>(p >> 8);
      e->row[x * 4 + 2] = static_cast<png_byte>(p);
      e->row[x * 4 + 3] = static_cast<png_byte>(p >> 24);
    }
    png_write_row(e->png, e->row);
  }
  png_write_end(e->png, nullptr);
  return true;
}

// [SECTION] JPEG

// libjpeg's error record with the jump target; the decoder treats running
// out of data as an error (libjpeg alone would pad with grey and succeed).
struct JpegError {
  // mgr comes first, so the cinfo->err pointer libjpeg passes back can be cast to the whole record
  // to reach jump.
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

void jpeg_fail(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }

void jpeg_message(j_common_ptr cinfo, int level) {
  // Negative levels are warnings; only the premature-end-of-data warning becomes a failure, and
  // other warnings and trace messages are dropped.
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) jpeg_fail(cinfo);
}

void jpeg_quiet(j_common_ptr) {}

void jpeg_errors_init(JpegError* err) {
  jpeg_std_error(&err->mgr);
  err->mgr.error_exit = jpeg_fail;
  err->mgr.emit_message = jpeg_message;
  err->mgr.output_message = jpeg_quiet;
}

struct JpegDecode {
  // The record is one calloc'd block, so its pointers start null and, being off the stack, keep
  // their values across the longjmp; decode_jpeg frees them either way.
  jpeg_decompress_struct cinfo;
  JpegError err;
  uint32_t* pixels;
  uint8_t* cmyk_row;
  int width, height;
};

// Adobe writes CMYK inverted; the stored values are 255 - ink.
uint32_t cmyk_to_pixel(const uint8_t* p) {
  unsigned c = p[0], m = p[1], y = p[2], k = p[3];
  // Example: stored c 255 (no cyan) with k 255 (no black) gives red 255; k 0 (full black) gives 0
  // whatever c is.
  unsigned r = c * k / 255, g = m * k / 255, b = y * k / 255;
  return kOpaque | (r << 16) | (g << 8) | b;
}

bool jpeg_decode_run(JpegDecode* d, const uint8_t* data, size_t size) {
  // Any libjpeg error, including running out of data, jumps here and returns false.
  if (setjmp(d->err.jump)) return false;
  jpeg_create_decompress(&d->cinfo);
  jpeg_mem_src(&d->cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&d->cinfo, TRUE);
  if (!side_ok(d->cinfo.image_width, d->cinfo.image_height)) return false;
  // CMYK and YCCK go through a side row of CMYK bytes and are converted; other pictures are
  // written by libjpeg straight into the pixel row as B, G, R, A.
  bool cmyk = d->cinfo.jpeg_color_space == JCS_CMYK || d->cinfo.jpeg_color_space == JCS_YCCK;
  d->cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  jpeg_start_decompress(&d->cinfo);
  int w = static_cast<int>(d->cinfo.output_width), h = static_cast<int>(d->cinfo.output_height);
  // Checked again on the output size, which is the size the pixel store is allocated for.
  if (!side_ok(w, h)) return false;
  d->pixels = alloc_pixels(w, h);
  if (!d->pixels) return false;
  if (cmyk) {
    d->cmyk_row = static_cast<uint8_t*>(malloc(static_cast<size_t>(w) * 4));
    if (!d->cmyk_row) return false;
  }
  while (d->cinfo.output_scanline < d->cinfo.output_height) {
    uint32_t* row = d->pixels + static_cast<size_t>(d->cinfo.output_scanline) * w;
    JSAMPROW target = cmyk ? d->cmyk_row : reinterpret_cast<JSAMPROW>(row);
    if (jpeg_read_scanlines(&d->cinfo, &target, 1) != 1) return false;
    if (cmyk)
      for (int x = 0; x < w; ++x) row[x] = cmyk_to_pixel(d->cmyk_row + x * 4);
  }
  jpeg_finish_decompress(&d->cinfo);
  d->width = w;
  d->height = h;
  return true;
}

int decode_jpeg(const uint8_t* data, size_t size, Picture* out) {
  JpegDecode* d = static_cast<JpegDecode*>(calloc(1, sizeof(JpegDecode)));
  if (!d) return -1;
  // The error manager is attached before jpeg_create_decompress, so errors from creation onwards
  // already reach jpeg_fail.
  d->cinfo.err = &d->err.mgr;
  jpeg_errors_init(&d->err);
  bool ok = jpeg_decode_run(d, data, size);
  jpeg_destroy_decompress(&d->cinfo);
  free(d->cmyk_row);
  if (ok) {
    out->width = d->width;
    out->height = d->height;
    out->pixels = d->pixels;
  } else {
    // On failure the partial store is freed and out stays the empty Picture set by picture_decode.
    free(d->pixels);
  }
  free(d);
  return ok ? 0 : -1;
}

struct JpegEncode {
  jpeg_compress_struct cinfo;
  JpegError err;
};

bool jpeg_encode_run(JpegEncode* e, FILE* f, const uint32_t* pixels, int w, int h, int quality) {
  if (setjmp(e->err.jump)) return false;
  jpeg_create_compress(&e->cinfo);
  jpeg_stdio_dest(&e->cinfo, f);
  e->cinfo.image_width = static_cast<JDIMENSION>(w);
  e->cinfo.image_height = static_cast<JDIMENSION>(h);
  e->cinfo.input_components = 4;
  // Each 4-byte pixel is read as B, G, R with the alpha byte ignored; the input colour space must
  // be set before jpeg_set_defaults, which picks defaults from it.
  e->cinfo.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&e->cinfo);
  jpeg_set_quality(&e->cinfo, quality, TRUE);
  jpeg_start_compress(&e->cinfo, TRUE);
  while (e->cinfo.next_scanline < e->cinfo.image_height) {
    // libjpeg only reads the row; the cast drops const for its interface.
    JSAMPROW row = reinterpret_cast<JSAMPROW>(
        const_cast<uint32_t*>(pixels + static_cast<size_t>(e->cinfo.next_scanline) * w));
    jpeg_write_scanlines(&e->cinfo, &row, 1);
  }
  jpeg_finish_compress(&e->cinfo);
  return true;
}

// [SECTION] BMP
// File header (14 bytes) then an info header of at least 40 bytes.

constexpr size_t kBmpFileHeaderSize = 14;
// Offsets count from the start of the file; info header fields begin after the 14-byte file
// header.
constexpr size_t kBmpOffBitsOffset = 10;
constexpr size_t kBmpInfoSizeOffset = 14;
constexpr size_t kBmpWidthOffset = 18;
constexpr size_t kBmpHeightOffset = 22;
constexpr size_t kBmpPlanesOffset = 26;
constexpr size_t kBmpBitCountOffset = 28;
constexpr size_t kBmpCompressionOffset = 30;
constexpr size_t kBmpColoursUsedOffset = 46;
// 54 = 14 + 40; red, green and blue masks take four bytes each, which puts alpha at 66.
constexpr size_t kBmpRedMaskOffset = 54;  // BITFIELDS masks follow the 40-byte header
constexpr size_t kBmpAlphaMaskOffset = 66;
constexpr uint32_t kBmpInfoHeaderMin = 40;
constexpr uint32_t kBmpInfoHeaderV4 = 108;
constexpr uint32_t kBiRgb = 0, kBiBitfields = 3;

// Shift and width of a channel mask, for BITFIELDS pictures.
struct MaskChannel {
  uint32_t mask;
  int shift, bits;
};

// Counts the trailing zero bits, then the run of ones above them: 0xF800 gives shift 11 and bits
// 5. Only the lowest run of ones is counted, and a zero mask gives 0 and 0.
MaskChannel mask_channel(uint32_t mask) {
  MaskChannel c{mask, 0, 0};
  if (!mask) return c;
  while (!(mask & 1)) {
    mask >>= 1;
    ++c.shift;
  }
  while (mask & 1) {
    mask >>= 1;
    ++c.bits;
  }
  return c;
}

// Scales a channel to 0..255: 8 or more bits keep their top 8, and fewer are stretched, so a 5-bit
// 31 becomes 255 and 16 becomes 131.
uint32_t mask_value(uint32_t v, MaskChannel c) {
  if (!c.mask || c.bits == 0) return 0;
  uint32_t x = (v & c.mask) >> c.shift;
  if (c.bits >= 8) return x >> (c.bits - 8);
  return x * 255 / ((1u << c.bits) - 1);
}

int decode_bmp(const uint8_t* data, size_t size, Picture* out) {
  // Enough bytes for the file header and a 40-byte info header, which hold every fixed field read
  // below.
  if (size < kBmpFileHeaderSize + kBmpInfoHeaderMin || data[0] != 'B' || data[1] != 'M') return -1;
  uint32_t off_bits = le32(data + kBmpOffBitsOffset);
  uint32_t info_size = le32(data + kBmpInfoSizeOffset);
  if (info_size < kBmpInfoHeaderMin || kBmpFileHeaderSize + info_size > size) return -1;
  int32_t w = static_cast<int32_t>(le32(data + kBmpWidthOffset));
  int32_t h_raw = static_cast<int32_t>(le32(data + kBmpHeightOffset));
  bool top_down = h_raw < 0;
  // Negating in long long keeps INT32_MIN from overflowing; side_ok then rejects the result.
  long long h = top_down ? -static_cast<long long>(h_raw) : h_raw;
  int bits = le16(data + kBmpBitCountOffset);
  uint32_t compression = le32(data + kBmpCompressionOffset);
  // side_ok also rejects a zero or negative width.
  if (le16(data + kBmpPlanesOffset) != 1 || !side_ok(w, h)) return -1;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return -1;
  if (!(compression == kBiRgb || (compression == kBiBitfields && bits == 32))) return -1;

  // Palette of 1, 4 and 8-bit pictures: BGRX quads after the info header.
  uint32_t palette[256];
  for (uint32_t& entry : palette) entry = kOpaque;  // indices past the palette: black
  if (bits <= 8) {
    uint32_t used = le32(data + kBmpColoursUsedOffset);
    // A count of 0, or more than the depth can index, means the full 2^bits entries: an 8-bit
    // picture with 0 gets 256.
    if (used == 0 || used > (1u << bits)) used = 1u << bits;
    size_t pal_at = kBmpFileHeaderSize + info_size;
    // used is at most 256, so the sum cannot overflow; the whole palette must lie inside the
    // buffer.
    if (pal_at + used * 4 > size) return -1;
    for (uint32_t i = 0; i < used; ++i)
      palette[i] = kOpaque | (le32(data + pal_at + i * 4) & 0xFFFFFF);
  }
  MaskChannel red{}, green{}, blue{}, alpha{};
  bool masks = compression == kBiBitfields;
  if (masks) {
    // Together with the earlier size check, this covers the masks at 54 to 65. The alpha mask at
    // 66 is read only when info_size >= 108, and 14 + 108 <= size was already required.
    if (kBmpAlphaMaskOffset > size) return -1;
    red = mask_channel(le32(data + kBmpRedMaskOffset));
    green = mask_channel(le32(data + kBmpRedMaskOffset + 4));
    blue = mask_channel(le32(data + kBmpRedMaskOffset + 8));
    // Only V4 and later headers carry an alpha mask.
    if (info_size >= kBmpInfoHeaderV4) alpha = mask_channel(le32(data + kBmpAlphaMaskOffset));
  }

  // Rows are padded to a multiple of 4 bytes: width 5 at 24 bits is 15 bytes, stored as 16; width
  // 10 at 1 bit is 2 bytes, stored as 4.
  size_t stride = ((static_cast<size_t>(w) * bits + 7) / 8 + 3) & ~static_cast<size_t>(3);
  // off_bits <= size is tested first, so size - off_bits cannot wrap, and every row read below
  // lies inside the buffer.
  if (off_bits > size || stride * static_cast<size_t>(h) > size - off_bits) return -1;
  uint32_t* pixels = alloc_pixels(w, static_cast<int>(h));
  if (!pixels) return -1;
  for (long long y = 0; y < h; ++y) {
    // Bottom-up files store the last row first, so file row h - 1 - y fills row y.
    const uint8_t* src = data + off_bits + stride * static_cast<size_t>(top_down ? y : h - 1 - y);
    uint32_t* dst = pixels + static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      if (bits <= 8) {
        // Indices are packed from the high bits of each byte.
        int per_byte = 8 / bits;
        // At 4 bits per_byte is 2: even x takes the high nibble (shift 4) and odd x the low one
        // (shift 0).
        int shift = (per_byte - 1 - x % per_byte) * bits;
        dst[x] = palette[(src[x / per_byte] >> shift) & ((1 << bits) - 1)];
      } else if (bits == 24) {
        const uint8_t* p = src + x * 3;
        dst[x] = kOpaque | (static_cast<uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
      } else if (!masks) {
        // The fourth byte of a plain 32-bit picture is reserved, not alpha.
        dst[x] = kOpaque | (le32(src + x * 4) & 0xFFFFFF);
      } else {
        uint32_t v = le32(src + x * 4);
        // Without an alpha mask the pixel is opaque.
        uint32_t a = alpha.mask ? mask_value(v, alpha) : 0xFF;
        dst[x] = (a << 24) | (mask_value(v, red) << 16) | (mask_value(v, green) << 8) |
                 mask_value(v, blue);
      }
    }
  }
  out->width = w;
  out->height = static_cast<int>(h);
  out->pixels = pixels;
  return 0;
}

}  // namespace

int picture_decode(const uint8_t* data, size_t size, Picture* out) {
  if (!out) return -1;
  *out = Picture{};
  if (!data) return -1;
  if (starts_with(data, size, kPngSignature, sizeof kPngSignature))
    return decode_png(data, size, out);
  if (starts_with(data, size, kJpegSignature, sizeof kJpegSignature))
    return decode_jpeg(data, size, out);
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return decode_bmp(data, size, out);
  return -1;
}

void picture_free(Picture* p) {
  if (!p) return;
  // Zeroed after freeing, so a second call frees only null.
  free(p->pixels);
  *p = Picture{};
}

int picture_write_png(const char* path, const uint32_t* pixels, int width, int height) {
  // The pixels are width * height 0xAARRGGBB words; the sides are checked against kPictureMaxSide
  // before any file is created.
  if (!pixels || !side_ok(width, height)) return -1;
  PartFile pf;
  if (!part_open(&pf, path)) return -1;
  PngEncode e{};
  e.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet_warning);
  if (e.png) e.info = png_create_info_struct(e.png);
  e.row = static_cast<png_bytep>(malloc(static_cast<size_t>(width) * 4));
  // A failed struct or row allocation skips the run and counts as failure, which removes the .part
  // file.
  bool ok = e.png && e.info && e.row && png_encode_run(&e, pf.f, pixels, width, height);
  if (e.png) png_destroy_write_struct(&e.png, e.info ? &e.info : nullptr);
  free(e.row);
  return part_finish(&pf, path, ok);
}

int picture_write_jpeg(const char* path, const uint32_t* pixels, int width, int height,
                       int quality) {
  if (!pixels || !side_ok(width, height)) return -1;
  // Quality is clamped to 1..100 instead of failing.
  if (quality < 1) quality = 1;
  if (quality > 100) quality = 100;
  PartFile pf;
  if (!part_open(&pf, path)) return -1;
  // On the heap, so the libjpeg structs and jump buffer sit outside the setjmp frame; a failed
  // calloc still passes through part_finish, which removes the .part file.
  JpegEncode* e = static_cast<JpegEncode*>(calloc(1, sizeof(JpegEncode)));
  bool ok = false;
  if (e) {
    e->cinfo.err = &e->err.mgr;
    jpeg_errors_init(&e->err);
    ok = jpeg_encode_run(e, pf.f, pixels, width, height, quality);
    jpeg_destroy_compress(&e->cinfo);
    free(e);
  }
  return part_finish(&pf, path, ok);
}

// [SECTION] FILES

int read_whole_file(const char* path, uint8_t** data, size_t* size) {
  // With a null out-pointer nothing is written; otherwise both outputs are reset first, so every
  // later failure leaves a null buffer and size 0.
  if (!data || !size) return -1;
  *data = nullptr;
  *size = 0;
  if (!path || !*path) return -1;
  FILE* f = fopen(path, "rb");
  if (!f) return -1;
  struct stat st;
  // Only regular files up to kPictureMaxFileBytes are read, and the size comes from fstat on the
  // already opened file.
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
      static_cast<unsigned long long>(st.st_size) > kPictureMaxFileBytes) {
    fclose(f);
    return -1;
  }
  size_t n = static_cast<size_t>(st.st_size);
  // One spare byte so that an empty file still gets a buffer to hand back.
  uint8_t* buf = static_cast<uint8_t*>(malloc(n + 1));
  if (!buf) {
    fclose(f);
    return -1;
  }
  size_t got = fread(buf, 1, n, f);
  fclose(f);
  // A short read, such as a file that shrank after fstat, fails and frees the buffer.
  if (got != n) {
    free(buf);
    return -1;
  }
  *data = buf;
  *size = n;
  // The caller owns the buffer and releases it with free.
  return 0;
}
