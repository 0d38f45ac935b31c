// The picture cache: decode once, keep one scaled copy per picture, let the
// least recently used pictures go when the pixel budget is spent.
//
// [SECTION] SCALING   scale_picture (box halving, bilinear)
// [SECTION] SLOTS     lookup, decoding, eviction
// [SECTION] CALLS     picture_cache_get, picture_cache_scaled, forgetting
#include "gfx/picture_cache.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "gfx/raster.h"

PictureCacheState g_picture_cache;

namespace {

// [SECTION] SCALING

inline uint32_t channel(uint32_t p, int shift) { return (p >> shift) & 0xFF; }

// Average of four pixels, each channel rounded.
inline uint32_t average4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t sum = channel(a, shift) + channel(b, shift) + channel(c, shift) + channel(d, shift);
    out |= ((sum + 2) / 4) << shift;
  }
  return out;
}

// A malloc'd copy of `pixels` halved in each direction where `halve_x` /
// `halve_y` say so (an odd last column or row is dropped).
uint32_t* halve(const uint32_t* pixels, int w, int h, bool halve_x, bool halve_y, int* out_w,
                int* out_h) {
  int nw = halve_x ? w / 2 : w, nh = halve_y ? h / 2 : h;
  uint32_t* out = static_cast<uint32_t*>(malloc(sizeof(uint32_t) * static_cast<size_t>(nw) * nh));
  if (!out) return nullptr;
  for (int y = 0; y < nh; y++) {
    const uint32_t* r0 = pixels + static_cast<size_t>(halve_y ? 2 * y : y) * w;
    const uint32_t* r1 = halve_y ? r0 + w : r0;
    uint32_t* o = out + static_cast<size_t>(y) * nw;
    for (int x = 0; x < nw; x++) {
      int x0 = halve_x ? 2 * x : x, x1 = halve_x ? x0 + 1 : x0;
      o[x] = average4(r0[x0], r0[x1], r1[x0], r1[x1]);
    }
  }
  *out_w = nw;
  *out_h = nh;
  return out;
}

// Fixed point with 16 fraction bits.
constexpr int kFracBits = 16;
constexpr int64_t kOne = int64_t{1} << kFracBits;

// Source coordinate (fixed point) of destination pixel centre i, clamped to
// the first and last pixel centres, as index and weight of the next pixel.
struct Tap {
  int i0, i1;
  uint32_t w1;  // 0..256
};

Tap tap_for(int i, int src, int dst) {
  int64_t pos = ((2 * int64_t{i} + 1) * src * kOne) / (2 * int64_t{dst}) - kOne / 2;
  if (pos < 0) pos = 0;
  int64_t last = int64_t{src - 1} * kOne;
  if (pos > last) pos = last;
  Tap t;
  t.i0 = static_cast<int>(pos >> kFracBits);
  t.i1 = t.i0 + 1 < src ? t.i0 + 1 : t.i0;
  t.w1 = static_cast<uint32_t>((pos & (kOne - 1)) >> (kFracBits - 8));
  return t;
}

// Two pixels mixed with weight w1 (0..256) on the second, per channel.
inline uint32_t mix(uint32_t a, uint32_t b, uint32_t w1) {
  uint32_t w0 = 256 - w1;
  uint32_t rb = ((a & 0x00FF00FF) * w0 + (b & 0x00FF00FF) * w1) >> 8;
  uint32_t ag = (((a >> 8) & 0x00FF00FF) * w0 + ((b >> 8) & 0x00FF00FF) * w1) >> 8;
  return (rb & 0x00FF00FF) | ((ag & 0x00FF00FF) << 8);
}

void bilinear(const uint32_t* src, int sw, int sh, IMAGE* dest) {
  int dw = dest->width, dh = dest->height;
  Tap* xs = static_cast<Tap*>(malloc(sizeof(Tap) * static_cast<size_t>(dw)));
  if (!xs) return;
  for (int x = 0; x < dw; x++) xs[x] = tap_for(x, sw, dw);
  for (int y = 0; y < dh; y++) {
    Tap ty = tap_for(y, sh, dh);
    const uint32_t* r0 = src + static_cast<size_t>(ty.i0) * sw;
    const uint32_t* r1 = src + static_cast<size_t>(ty.i1) * sw;
    uint32_t* o = dest->pixels + static_cast<size_t>(y) * dw;
    for (int x = 0; x < dw; x++) {
      const Tap& tx = xs[x];
      uint32_t top = mix(r0[tx.i0], r0[tx.i1], tx.w1);
      uint32_t bottom = mix(r1[tx.i0], r1[tx.i1], tx.w1);
      o[x] = mix(top, bottom, ty.w1);
    }
  }
  free(xs);
}

}  // namespace

void scale_picture(const IMAGE* source, IMAGE* dest) {
  if (!source || !dest || source->width <= 0 || source->height <= 0 || dest->width <= 0 ||
      dest->height <= 0)
    return;
  image_check(source, "IMAGE::scale");
  image_check(dest, "IMAGE::scale");
  // Bilinear alone only looks at four pixels: shrinking far would skip most
  // of the picture and sparkle. Halving first averages every pixel in.
  const uint32_t* pixels = source->pixels;
  uint32_t* owned = nullptr;
  int w = source->width, h = source->height;
  while (w >= 2 * dest->width || h >= 2 * dest->height) {
    int nw, nh;
    uint32_t* next = halve(pixels, w, h, w >= 2 * dest->width, h >= 2 * dest->height, &nw, &nh);
    if (!next) break;
    free(owned);
    owned = next;
    pixels = next;
    w = nw;
    h = nh;
  }
  bilinear(pixels, w, h, dest);
  free(owned);
}

namespace {

// [SECTION] SLOTS

bool file_signature(const char* path, long long* size, long long* time) {
  struct stat st;
  if (stat(path, &st) != 0) return false;
  *size = static_cast<long long>(st.st_size);
  *time = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000ll + st.st_mtim.tv_nsec;
  return true;
}

void empty_slot(CachedPicture& s) {
  if (s.source)
    g_picture_cache.pixels -= static_cast<long long>(s.source->width) * s.source->height;
  dropimage(s.source);
  dropimage(s.scaled);
  s = CachedPicture{};
}

CachedPicture* find_slot(const char* path) {
  for (CachedPicture& s : g_picture_cache.slots)
    if (s.path[0] && strcmp(s.path, path) == 0) return &s;
  return nullptr;
}

// The least recently used slot, a free one first.
CachedPicture* victim() {
  CachedPicture* best = nullptr;
  for (CachedPicture& s : g_picture_cache.slots) {
    if (!s.path[0]) return &s;
    if (!best || s.last_used < best->last_used) best = &s;
  }
  return best;
}

// Lets old pictures go until `incoming` more pixels fit the budget; the
// slot being filled is spared.
void make_room(long long incoming, const CachedPicture* keep) {
  while (g_picture_cache.pixels + incoming > kPictureCachePixelBudget) {
    CachedPicture* oldest = nullptr;
    for (CachedPicture& s : g_picture_cache.slots)
      if (&s != keep && s.source && (!oldest || s.last_used < oldest->last_used)) oldest = &s;
    if (!oldest) return;
    empty_slot(*oldest);
  }
}

void decode_into(CachedPicture& s) {
  IMAGE* img = makeimage(1, 1);
  g_picture_cache.decodes++;
  long long size = 0, time = 0;
  file_signature(s.path, &size, &time);
  bool ok = getimage(img, s.path, 0, 0) == 0 &&
            static_cast<long long>(img->width) * img->height <= kPictureMaxPixels;
  if (!ok) {
    dropimage(img);
    s.failed = true;
    s.file_size = size;
    s.file_time = time;
    return;
  }
  long long px = static_cast<long long>(img->width) * img->height;
  make_room(px, &s);
  s.source = img;
  s.failed = false;
  g_picture_cache.pixels += px;
}

CachedPicture* lookup(const char* path) {
  if (!path || !path[0] || strlen(path) >= kPictureCachePathSize) return nullptr;
  CachedPicture* s = find_slot(path);
  if (s && s->failed) {
    long long size = -1, time = -1;
    bool exists = file_signature(path, &size, &time);
    if (!exists || (size == s->file_size && time == s->file_time)) {
      s->last_used = ++g_picture_cache.tick;
      return s;
    }
    empty_slot(*s);  // the file changed: try it again
    s = nullptr;
  }
  if (!s) {
    s = victim();
    empty_slot(*s);
    memcpy(s->path, path, strlen(path) + 1);
    decode_into(*s);
  }
  s->last_used = ++g_picture_cache.tick;
  return s;
}

}  // namespace

// [SECTION] CALLS

const IMAGE* picture_cache_get(const char* path) {
  CachedPicture* s = lookup(path);
  return s && !s->failed ? s->source : nullptr;
}

const IMAGE* picture_cache_scaled(const char* path, int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  CachedPicture* s = lookup(path);
  if (!s || s->failed || !s->source) return nullptr;
  if (width == s->source->width && height == s->source->height) return s->source;
  if (s->scaled && s->scaled->width == width && s->scaled->height == height) return s->scaled;
  if (!s->scaled)
    s->scaled = makeimage(width, height);
  else
    resize(s->scaled, width, height);
  scale_picture(s->source, s->scaled);
  g_picture_cache.scalings++;
  return s->scaled;
}

void picture_cache_forget(const char* path) {
  if (!path) return;
  if (CachedPicture* s = find_slot(path)) empty_slot(*s);
}

void picture_cache_clear() {
  for (CachedPicture& s : g_picture_cache.slots) empty_slot(s);
  g_picture_cache.pixels = 0;
}
