// Copies between images: plain and stretched copies, key-colour copies,
// constant-alpha and per-pixel-alpha blends, and the blur filter.
#include <cstdlib>
#include <cstring>

#include "gfx/gfx.h"
#include "gfx/raster.h"

namespace {

constexpr uint32_t kRedBlueMask = 0x00FF00FF;
constexpr uint32_t kGreenMask = 0x0000FF00;
constexpr uint32_t kAlphaMask = 0xFF000000;
// One above each lane's top value: a lane minus another never borrows.
constexpr uint32_t kRedBlueCarry = 0x01000100;
constexpr uint32_t kGreenCarry = 0x00010000;

// Raster operations a caller may pass to putimage.
constexpr uint32_t kRopSrcPaint = 0xEE0086;   // dest | source
constexpr uint32_t kRopSrcAnd = 0x8800C6;     // dest & source
constexpr uint32_t kRopSrcInvert = 0x660046;  // dest ^ source
constexpr uint32_t kRopNotSrcCopy = 0x330008;

constexpr int kAlphaMax = 255;
constexpr int kBrightnessKeep = 256;
constexpr int kLightKernelLimit = 128;  // intensity up to this uses the light kernel

// d + ((s - d) * a) / 256 in every lane of `mask` at once, with C's
// truncating division: the magnitude is scaled and the sign put back, so
// negative differences round toward zero exactly as per channel. `carry`
// is the bit just above each lane; a is at most 256, so a lane's product
// stays below 2^16 and never reaches the next lane.
inline uint32_t blend_lanes(uint32_t d, uint32_t s, uint32_t a, uint32_t mask, uint32_t carry,
                            int lane_shift) {
  d &= mask;
  s &= mask;
  uint32_t up = (s | carry) - d;                   // per lane: 2^k + s - d
  uint32_t down = (d | carry) - s;                 // per lane: 2^k + d - s
  uint32_t up_lanes = ((up & carry) >> 8) * 0xFF;  // 0xFF.. in lanes where s >= d
  uint32_t down_lanes = ((down & carry) >> 8) * 0xFF;
  uint32_t rise = up & up_lanes & mask;      // s - d where s >= d
  uint32_t fall = down & down_lanes & mask;  // d - s where d >= s
  uint32_t rise_scaled = ((rise >> lane_shift) * a >> 8 << lane_shift) & mask;
  uint32_t fall_scaled = ((fall >> lane_shift) * a >> 8 << lane_shift) & mask;
  return d + rise_scaled - fall_scaled;
}

inline uint32_t blend(uint32_t d, uint32_t s, uint32_t a) {
  return (d & kAlphaMask) | blend_lanes(d, s, a, kRedBlueMask, kRedBlueCarry, 0) |
         blend_lanes(d, s, a, kGreenMask, kGreenCarry, 8);
}

inline uint32_t* row_at(const IMAGE* image, int x, int y) {
  return image->pixels + static_cast<size_t>(y) * image->width + x;
}

uint32_t apply_rop(uint32_t d, uint32_t s, uint32_t rop) {
  switch (rop) {
    case kRopSrcPaint:
      return d | s;
    case kRopSrcAnd:
      return d & s;
    case kRopSrcInvert:
      return d ^ s;
    case kRopNotSrcCopy:
      return (d & kAlphaMask) | (~s & kRgbMask);
    default:
      return s;
  }
}

// The copy loop shared by the key and blend copies; op(d, s) -> new d.
template <typename Op>
void copy_rows(IMAGE* dest, const IMAGE* source, const CopyRect& r, Op op) {
  for (int y = 0; y < r.height; ++y) {
    uint32_t* d = row_at(dest, r.dx, r.dy + y);
    const uint32_t* s = row_at(source, r.sx, r.sy + y);
    for (int x = 0; x < r.width; ++x) d[x] = op(d[x], s[x]);
  }
}

// The source and destination may be the same image: work from a copy then.
struct SourceCopy {
  IMAGE image;
  bool owned;
};

const IMAGE* separate_source(const IMAGE* dest, const IMAGE* source, SourceCopy* copy) {
  copy->owned = false;
  if (dest != source) return source;
  copy->image = *source;
  size_t bytes = static_cast<size_t>(source->width) * source->height * sizeof(uint32_t);
  copy->image.pixels = static_cast<uint32_t*>(malloc(bytes));
  if (!copy->image.pixels) gfx_fatal("Fatal Error: Create Bitmap fail in 'IMAGE::initimage'");
  memcpy(copy->image.pixels, source->pixels, bytes);
  copy->owned = true;
  return &copy->image;
}

void release_source(SourceCopy* copy) {
  if (copy->owned) free(copy->image.pixels);
}

int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

uint32_t blend_pixel(uint32_t d, uint32_t s, uint32_t a) { return blend(d, s, a > 256 ? 256 : a); }

// [SECTION] COPIES AND BLENDS

void putimage(int x, int y, const IMAGE* source, uint32_t rop) {
  IMAGE* dest = target_or(nullptr);
  if (!dest || !source) return;
  image_check(source, "IMAGE::putimage");
  image_check(dest, "IMAGE::putimage");
  CopyRect r;
  if (!clip_copy(dest, source, x, y, 0, 0, 0, 0, &r)) return;
  if (rop == SRCCOPY) {
    // memmove: the source may be the destination itself.
    for (int row = 0; row < r.height; ++row) {
      int sy = dest == source && r.dy > r.sy ? r.height - 1 - row : row;
      memmove(row_at(dest, r.dx, r.dy + sy), row_at(source, r.sx, r.sy + sy),
              static_cast<size_t>(r.width) * sizeof(uint32_t));
    }
    return;
  }
  SourceCopy copy;
  const IMAGE* src = separate_source(dest, source, &copy);
  copy_rows(dest, src, r, [rop](uint32_t d, uint32_t s) { return apply_rop(d, s, rop); });
  release_source(&copy);
}

void putimage(int dx, int dy, int dw, int dh, const IMAGE* source, int sx, int sy, int sw, int sh,
              uint32_t rop) {
  IMAGE* dest = target_or(nullptr);
  if (!dest || !source) return;
  image_check(source, "IMAGE::putimage");
  image_check(dest, "IMAGE::putimage");
  if (sw == 0) sw = source->width - sx;
  if (sh == 0) sh = source->height - sy;
  if (dw == 0) dw = sw;
  if (dh == 0) dh = sh;
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  SourceCopy copy;
  const IMAGE* src = separate_source(dest, source, &copy);
  // Nearest pixel: destination pixel i takes source pixel sx + i * sw / dw.
  Box b = drawable_box(dest);
  long long left = static_cast<long long>(dx) + dest->viewport.left;
  long long top = static_cast<long long>(dy) + dest->viewport.top;
  long long x0 = left > b.left ? left : b.left, x1 = left + dw < b.right ? left + dw : b.right;
  long long y0 = top > b.top ? top : b.top, y1 = top + dh < b.bottom ? top + dh : b.bottom;
  for (long long y = y0; y < y1; ++y) {
    long long syy = sy + (y - top) * sh / dh;
    if (syy < 0 || syy >= src->height) continue;
    uint32_t* d = row_at(dest, 0, static_cast<int>(y));
    const uint32_t* s = row_at(src, 0, static_cast<int>(syy));
    for (long long x = x0; x < x1; ++x) {
      long long sxx = sx + (x - left) * sw / dw;
      if (sxx < 0 || sxx >= src->width) continue;
      d[x] = apply_rop(d[x], s[sxx], rop);
    }
  }
  release_source(&copy);
}

void putimage_transparent(IMAGE* dest, const IMAGE* source, int x, int y, uint32_t key, int sx,
                          int sy, int width, int height) {
  dest = target_or(dest);
  if (!dest || !source) return;
  image_check(dest, "IMAGE::putimage_transparent");
  image_check(source, "IMAGE::putimage_transparent");
  CopyRect r;
  if (!clip_copy(dest, source, x, y, sx, sy, width, height, &r)) return;
  SourceCopy copy;
  const IMAGE* src = separate_source(dest, source, &copy);
  uint32_t k = key & kRgbMask;
  copy_rows(dest, src, r, [k](uint32_t d, uint32_t s) {
    return (s & kRgbMask) == k ? d : (d & kAlphaMask) | (s & kRgbMask);
  });
  release_source(&copy);
}

void putimage_alphablend(IMAGE* dest, const IMAGE* source, int x, int y, int alpha, int sx, int sy,
                         int width, int height) {
  dest = target_or(dest);
  if (!dest || !source) return;
  image_check(dest, "IMAGE::putimage_alphablend");
  image_check(source, "IMAGE::putimage_alphablend");
  CopyRect r;
  if (!clip_copy(dest, source, x, y, sx, sy, width, height, &r)) return;
  uint32_t a = static_cast<uint32_t>(clamp(alpha, 0, kAlphaMax));
  SourceCopy copy;
  const IMAGE* src = separate_source(dest, source, &copy);
  copy_rows(dest, src, r, [a](uint32_t d, uint32_t s) { return blend(d, s, a); });
  release_source(&copy);
}

void putimage_keyblend(IMAGE* dest, const IMAGE* source, int x, int y, uint32_t key, int alpha,
                       int sx, int sy, int width, int height) {
  dest = target_or(dest);
  if (!dest || !source) return;
  image_check(dest, "IMAGE::putimage_keyblend");
  image_check(source, "IMAGE::putimage_keyblend");
  CopyRect r;
  if (!clip_copy(dest, source, x, y, sx, sy, width, height, &r)) return;
  uint32_t a = static_cast<uint32_t>(clamp(alpha, 0, kAlphaMax));
  uint32_t k = key & kRgbMask;
  SourceCopy copy;
  const IMAGE* src = separate_source(dest, source, &copy);
  copy_rows(dest, src, r,
            [a, k](uint32_t d, uint32_t s) { return (s & kRgbMask) == k ? d : blend(d, s, a); });
  release_source(&copy);
}

void putimage_pixelalpha(IMAGE* dest, const IMAGE* source, int x, int y, int sx, int sy, int width,
                         int height) {
  dest = target_or(dest);
  if (!dest || !source) return;
  image_check(dest, "IMAGE::putimage_pixelalpha");
  image_check(source, "IMAGE::putimage_pixelalpha");
  CopyRect r;
  if (!clip_copy(dest, source, x, y, sx, sy, width, height, &r)) return;
  SourceCopy copy;
  const IMAGE* src = separate_source(dest, source, &copy);
  copy_rows(dest, src, r, [](uint32_t d, uint32_t s) { return blend(d, s, s >> 24); });
  release_source(&copy);
}

// [SECTION] BLUR
// Light kernel: each pixel moves toward the mean of its four direct
// neighbours by strength/256. Heavy kernel: starts from that full light
// blur and moves further toward the mean of the twelve pixels around it
// (the 3 x 3 ring and the four at distance two). Edge pixels use only
// neighbours inside the rectangle.

namespace {

struct BlurArea {
  const uint32_t* src;  // copy of the rectangle
  int w, h;
};

inline uint32_t channel(uint32_t p, int shift) { return (p >> shift) & 0xFF; }

// Mean of the neighbours at the given offsets that lie inside the area,
// for one channel.
int neighbour_mean(const BlurArea& a, int x, int y, const int (*offsets)[2], int count, int shift) {
  int sum = 0, n = 0;
  for (int i = 0; i < count; ++i) {
    int nx = x + offsets[i][0], ny = y + offsets[i][1];
    if (nx < 0 || ny < 0 || nx >= a.w || ny >= a.h) continue;
    sum += static_cast<int>(channel(a.src[static_cast<size_t>(ny) * a.w + nx], shift));
    ++n;
  }
  return n ? sum / n : static_cast<int>(channel(a.src[static_cast<size_t>(y) * a.w + x], shift));
}

constexpr int kCross[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr int kRing[12][2] = {{1, 0},  {-1, 0},  {0, 1}, {0, -1}, {1, 1}, {1, -1},
                              {-1, 1}, {-1, -1}, {2, 0}, {-2, 0}, {0, 2}, {0, -2}};

}  // namespace

void imagefilter_blurring(IMAGE* image, int intensity, int brightness, int x, int y, int width,
                          int height) {
  image = target_or(image);
  if (!image) return;
  image_check(image, "IMAGE::imagefilter_blurring");
  intensity = clamp(intensity, 0, kAlphaMax);
  if (brightness < 0 || brightness > kBrightnessKeep) brightness = kBrightnessKeep;
  bool heavy = intensity > kLightKernelLimit;
  int strength = heavy ? 2 * intensity - 256 : 2 * intensity;
  // The rectangle is in image coordinates, cut to the image.
  long long x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
  long long x1 = width ? static_cast<long long>(x) + width : image->width;
  long long y1 = height ? static_cast<long long>(y) + height : image->height;
  if (x1 > image->width) x1 = image->width;
  if (y1 > image->height) y1 = image->height;
  if (x1 <= x0 || y1 <= y0) return;
  BlurArea a{nullptr, static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
  auto* copy = static_cast<uint32_t*>(malloc(static_cast<size_t>(a.w) * a.h * sizeof(uint32_t)));
  if (!copy) return;
  for (int row = 0; row < a.h; ++row)
    memcpy(copy + static_cast<size_t>(row) * a.w,
           row_at(image, static_cast<int>(x0), static_cast<int>(y0) + row),
           static_cast<size_t>(a.w) * sizeof(uint32_t));
  a.src = copy;
  for (int py = 0; py < a.h; ++py) {
    uint32_t* out = row_at(image, static_cast<int>(x0), static_cast<int>(y0) + py);
    for (int px = 0; px < a.w; ++px) {
      uint32_t p = copy[static_cast<size_t>(py) * a.w + px];
      uint32_t result = p & kAlphaMask;
      for (int shift = 0; shift <= 16; shift += 8) {
        int c = static_cast<int>(channel(p, shift));
        int cross = neighbour_mean(a, px, py, kCross, 4, shift);
        int v = heavy
                    ? cross + (neighbour_mean(a, px, py, kRing, 12, shift) - cross) * strength / 256
                    : c + (cross - c) * strength / 256;
        v = v * brightness / kBrightnessKeep;
        result |= static_cast<uint32_t>(clamp(v, 0, 255)) << shift;
      }
      out[px] = result;
    }
  }
  free(copy);
}
