// Loading pictures into images (built-in resources, files, bytes) and
// writing images as PNG or JPEG. A failed load leaves the image as it was.
#include <cstdlib>

#include "gfx/gfx.h"
#include "gfx/raster.h"
#include "platform/picture.h"

// Returns 0 on success, else kLoadFailed with the image left as it was.
int getimage_bytes(IMAGE* image, const uint8_t* data, int size) {
  image = target_or(image);
  if (!image) return kLoadFailed;
  image_check(image, "IMAGE::getimage");
  // The image is checked before the data, so a bad tag is fatal even when there is nothing to
  // decode.
  if (!data || size <= 0) return kLoadFailed;
  Picture picture;
  if (picture_decode(data, static_cast<size_t>(size), &picture) != 0) return kLoadFailed;
  // The image takes ownership of the decoded pixels.
  image_adopt_pixels(image, picture.pixels, picture.width, picture.height);
  return 0;
}

int getimage(IMAGE* image, const char* res_type, const char* res_name) {
  // The returned Resource is one shared slot that the next lookup overwrites, so its bytes are
  // used at once.
  const Resource* res = find_resource(res_type, res_name);
  if (!res) return kLoadFailed;
  return getimage_bytes(image, res->data, static_cast<int>(res->size));
}

// The two trailing ints are ignored.
int getimage(IMAGE* image, const char* path, int, int) {
  uint8_t* data = nullptr;
  size_t size = 0;
  if (read_whole_file(path, &data, &size) != 0) return kLoadFailed;
  // Files over INT32_MAX bytes are refused because getimage_bytes takes an int size.
  int result = size > static_cast<size_t>(INT32_MAX)
                   ? kLoadFailed
                   : getimage_bytes(image, data, static_cast<int>(size));
  // The file buffer is freed whether or not decoding worked.
  free(data);
  return result;
}

int writepng(const IMAGE* image, const char* path) {
  const IMAGE* im = image ? image : target_or(nullptr);
  if (!im) return kLoadFailed;
  image_check(im, "IMAGE::writepng");
  // Any nonzero platform result becomes kLoadFailed.
  return picture_write_png(path, im->pixels, im->width, im->height) == 0 ? 0 : kLoadFailed;
}

int writejpeg(const IMAGE* image, const char* path, int quality) {
  const IMAGE* im = image ? image : target_or(nullptr);
  if (!im) return kLoadFailed;
  image_check(im, "IMAGE::writejpeg");
  return picture_write_jpeg(path, im->pixels, im->width, im->height, quality) == 0 ? 0
                                                                                   : kLoadFailed;
}
