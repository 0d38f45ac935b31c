// Helpers shared by the graphics layer's own files (not for callers): the
// validity check, the stored form of drawn colours, the clip boxes of an
// image's viewport and the clipped rectangle fill of shapes and text.
#pragma once
#include <cstddef>
#include <cstdint>

#include "gfx/gfx.h"

// Drawn pixels are opaque: the colour's low 24 bits with alpha 0xFF, so
// that drawn images copy, blend and save as they look.
constexpr uint32_t kPixelOpaque = 0xFF000000u;
constexpr uint32_t kRgbMask = 0x00FFFFFFu;
inline uint32_t drawn_pixel(uint32_t colour) { return kPixelOpaque | (colour & kRgbMask); }

// Ends the process with exit code -11, naming the operation (last line of
// defence; callers never rely on it).
[[noreturn]] void gfx_fatal(const char* message);

// Checks the validity tag of an image a caller handed in; fatal when wrong.
inline void image_check(const IMAGE* image, const char* operation) {
  if (image->tag != kImageValidTag) gfx_fatal(operation);
}

// Absolute pixel box [left, right) x [top, bottom).
struct Box {
  int left, top, right, bottom;
};

// Where drawing may touch: the viewport when clipping is on, always within
// the image.
Box drawable_box(const IMAGE* image);

// Fills the absolute rectangle [x0, x1) x [y0, y1) with value, cut to the
// box (which lies within the image).
inline void fill_abs(IMAGE* image, const Box& b, long long x0, long long y0, long long x1,
                     long long y1, uint32_t value) {
  if (x0 < b.left) x0 = b.left;
  if (y0 < b.top) y0 = b.top;
  if (x1 > b.right) x1 = b.right;
  if (y1 > b.bottom) y1 = b.bottom;
  for (long long y = y0; y < y1; ++y) {
    uint32_t* p = image->pixels + static_cast<size_t>(y) * image->width + x0;
    for (long long x = x0; x < x1; ++x) *p++ = value;
  }
}

// Source and destination of a clipped copy, absolute coordinates of both.
struct CopyRect {
  int dx, dy, sx, sy, width, height;
};

// Clips a copy of the source rectangle (sx, sy, width, height; 0 means the
// rest of the source) to the position (x, y) relative to the destination's
// viewport. False when nothing is left.
bool clip_copy(const IMAGE* dest, const IMAGE* source, int x, int y, int sx, int sy, int width,
               int height, CopyRect* out);

// Replaces the image's pixel store and size, resetting the viewport.
void image_adopt_pixels(IMAGE* image, uint32_t* pixels, int width, int height);
