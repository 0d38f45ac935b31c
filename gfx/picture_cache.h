// Picture cache: pictures from files decoded once and kept for drawing,
// each with one scaled copy at the size it was last drawn, and the scaling
// itself (box halving, then bilinear), so that a photo looks like a photo
// at any size without decoding or rescaling on every frame.
//
// Defines: g_picture_cache (PictureCacheState). Main thread only.
//
// A file that cannot be decoded is remembered as failed together with its
// size and change time; it is tried again only when the file changes.
#pragma once
#include <cstdint>

#include "gfx/gfx.h"

constexpr int kPictureCacheSlots = 64;
constexpr int kPictureCachePathSize = 512;
// Decoded pixels the cache keeps before it lets the least recently used
// pictures go (a 1600 x 1200 photo is about 1.9 million).
constexpr long long kPictureCachePixelBudget = 64ll << 20;
// Larger pictures are refused rather than decoded.
constexpr long long kPictureMaxPixels = 100ll * 1000 * 1000;

struct CachedPicture {
  char path[kPictureCachePathSize];  // empty: slot free
  IMAGE* source;                     // decoded picture; null when `failed`
  IMAGE* scaled;                     // last scaled copy, null none
  bool failed;
  long long file_size;  // of a failed file, to notice a new one
  long long file_time;
  uint64_t last_used;  // g_picture_cache.tick at the last lookup
};

struct PictureCacheState {
  CachedPicture slots[kPictureCacheSlots];
  uint64_t tick;
  long long pixels;  // decoded pixels held by the slots' sources
  int decodes;       // files decoded since start (tests and the benchmark read it)
  int scalings;      // scaled copies made
};

extern PictureCacheState g_picture_cache;

// The decoded picture of a file, decoding it on first use. Null when the
// file is missing, cannot be decoded or exceeds kPictureMaxPixels. The
// image belongs to the cache: valid until the next cache call that decodes.
const IMAGE* picture_cache_get(const char* path);
// The picture scaled to width x height (kept until another size is asked
// for). Null as picture_cache_get, or for a size of 0 or less.
const IMAGE* picture_cache_scaled(const char* path, int width, int height);
// Forgets one file (its picture changed), or everything.
void picture_cache_forget(const char* path);
void picture_cache_clear();

// Scales `source` into `dest` (both made by the caller, any sizes): halves
// with a 2 x 2 box while the source is at least twice the target, then
// interpolates bilinearly between pixel centres.
void scale_picture(const IMAGE* source, IMAGE* dest);
