// Picture decoding of arbitrary bytes: PNG, JPEG and BMP paths must refuse
// or decode without reading outside the buffer, leaking or crashing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so a read past the end is caught.
  uint8_t* copy = static_cast<uint8_t*>(malloc(size ? size : 1));
  if (!copy) return 0;
  for (size_t i = 0; i < size; ++i) copy[i] = data[i];
  Picture p;
  if (picture_decode(copy, size, &p) == 0) {
    // Touch every pixel so a short allocation shows.
    uint32_t sum = 0;
    for (size_t i = 0; i < static_cast<size_t>(p.width) * p.height; ++i) sum += p.pixels[i];
    if (p.width <= 0 || p.height <= 0 || p.width > kPictureMaxSide || p.height > kPictureMaxSide)
      abort();
    (void)sum;
    picture_free(&p);
  }
  free(copy);
  return 0;
}
