// Picture codecs: PNG (libpng, keeping alpha), JPEG (libjpeg-turbo) and BMP
// (24 and 32 bit, top-down and bottom-up) decoding into 0xAARRGGBB pixels;
// PNG and JPEG writing. No other format is promised. Damaged or truncated
// data is refused, never read past.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kPictureMaxSide = 16384;
// Files larger than this are refused before reading (no picture we draw is).
constexpr unsigned long long kPictureMaxFileBytes = 256ull << 20;

struct Picture {
  int width, height;
  uint32_t* pixels;  // malloc'd, width * height, 0xAARRGGBB; free with picture_free
};

// 0, or -1 when the data is not a picture we can decode.
int picture_decode(const uint8_t* data, size_t size, Picture* out);
void picture_free(Picture* p);
int picture_write_png(const char* path, const uint32_t* pixels, int width, int height);
int picture_write_jpeg(const char* path, const uint32_t* pixels, int width, int height,
                       int quality);
// Whole file into a malloc'd buffer; 0 or -1.
int read_whole_file(const char* path, uint8_t** data, size_t* size);
