// Small helpers for the graphics tests: raw pixel access and an image
// that is dropped at the end of the test.
#pragma once
#include <cstdint>
#include <memory>

#include "gfx/gfx.h"

inline uint32_t raw(const IMAGE* image, int x, int y) {
  return image->pixels[static_cast<size_t>(y) * image->width + x];
}

inline void fill_raw(IMAGE* image, uint32_t value) {
  for (int i = 0; i < image->width * image->height; ++i) image->pixels[i] = value;
}

struct ImageDropper {
  void operator()(IMAGE* image) const { dropimage(image); }
};
using ImagePtr = std::unique_ptr<IMAGE, ImageDropper>;

inline ImagePtr make(int width, int height) { return ImagePtr(makeimage(width, height)); }
