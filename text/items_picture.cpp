// Picture items: the source picture checked for its size before it is
// decoded, written as the JPEG of a picture stamp with its preview beside
// it, and previews loaded for drawing. The codec writes under a temporary
// name and renames into place, so a failure never leaves half a picture
// where a record points.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx/gfx.h"
#include "platform/picture.h"
#include "store/files.h"
#include "store/store.h"
#include "text/items.h"
#include "text/textarea_internal.h"

namespace {

constexpr int kStampRetries = 64;

uint32_t be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[1]) << 8 | p[0];
}
int be16(const uint8_t* p) { return p[0] << 8 | p[1]; }
int le16(const uint8_t* p) { return p[1] << 8 | p[0]; }

// Width and height a JPEG's frame header declares; false when none found.
bool jpeg_size(const uint8_t* d, size_t size, long long* w, long long* h) {
  size_t p = 2;
  while (p + 4 <= size) {
    if (d[p] != 0xFF) return false;
    int marker = d[p + 1];
    if (marker == 0xFF) {  // fill byte
      p++;
      continue;
    }
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      p += 2;
      continue;
    }
    int length = be16(d + p + 2);
    bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (p + 9 > size) return false;
      *h = be16(d + p + 5);
      *w = be16(d + p + 7);
      return true;
    }
    if (length < 2) return false;
    p += 2 + static_cast<size_t>(length);
  }
  return false;
}

}  // namespace

// Width and height a picture file's header declares: 0, or -1 when the
// header is not one of ours. Exposed for tests through items_store_picture.
int picture_header_size(const uint8_t* d, size_t size, long long* w, long long* h) {
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size >= 24 && memcmp(d, kPng, 8) == 0) {
    *w = be32(d + 16);
    *h = be32(d + 20);
    return 0;
  }
  if (size >= 26 && d[0] == 'B' && d[1] == 'M') {
    *w = static_cast<int32_t>(le32(d + 18));
    long long hh = static_cast<int32_t>(le32(d + 22));
    *h = hh < 0 ? -hh : hh;
    return 0;
  }
  if (size >= 10 && memcmp(d, "GIF8", 4) == 0) {
    *w = le16(d + 6);
    *h = le16(d + 8);
    return 0;
  }
  if (size >= 4 && d[0] == 0xFF && d[1] == 0xD8) return jpeg_size(d, size, w, h) ? 0 : -1;
  return -1;
}

// Area-averaging reduction: every source pixel counts with the part of it
// that falls into the target pixel, so fine detail does not alias.
void scale_pixels_down(const uint32_t* src, int sw, int sh, uint32_t* dst, int dw, int dh) {
  double fx = static_cast<double>(sw) / dw, fy = static_cast<double>(sh) / dh;
  for (int y = 0; y < dh; y++) {
    double y0 = y * fy, y1 = y0 + fy;
    for (int x = 0; x < dw; x++) {
      double x0 = x * fx, x1 = x0 + fx;
      double sum[4] = {0, 0, 0, 0}, weight = 0;
      for (int sy = static_cast<int>(y0); sy < sh && sy < y1; sy++) {
        double wy = (sy + 1 < y1 ? sy + 1 : y1) - (sy > y0 ? sy : y0);
        for (int sx = static_cast<int>(x0); sx < sw && sx < x1; sx++) {
          double wx = (sx + 1 < x1 ? sx + 1 : x1) - (sx > x0 ? sx : x0);
          double wgt = wx * wy;
          uint32_t c = src[static_cast<size_t>(sy) * sw + sx];
          for (int k = 0; k < 4; k++) sum[k] += wgt * ((c >> (8 * k)) & 0xFF);
          weight += wgt;
        }
      }
      uint32_t out = 0;
      for (int k = 0; k < 4; k++) {
        int v = weight > 0 ? static_cast<int>(sum[k] / weight + 0.5) : 0;
        out |= static_cast<uint32_t>(v > 255 ? 255 : v) << (8 * k);
      }
      dst[static_cast<size_t>(y) * dw + x] = out;
    }
  }
}

namespace {

// The codec writes a temporary file and renames it into place.
int write_jpeg_whole(const char* path, const uint32_t* pixels, int w, int h, int quality) {
  return picture_write_jpeg(path, pixels, w, h, quality);
}

// Preview size of a picture: 160 wide at most, the height in proportion.
void preview_size(int w, int h, int* pw, int* ph) {
  if (w <= kPreviewMaxWidth) {
    *pw = w, *ph = h;
    return;
  }
  double factor = static_cast<double>(kPreviewMaxWidth) / w;
  *pw = kPreviewMaxWidth;
  *ph = static_cast<int>(h * factor);
  if (*ph < 1) *ph = 1;
}

int write_preview(const char* picture_path, const Picture& pic) {
  char preview[kStorePathCapacity + 16];
  if (!item_preview_path(picture_path, preview, sizeof preview)) return -1;
  int pw, ph;
  preview_size(pic.width, pic.height, &pw, &ph);
  auto* small = static_cast<uint32_t*>(malloc(static_cast<size_t>(pw) * ph * 4));
  if (!small) return -1;
  scale_pixels_down(pic.pixels, pic.width, pic.height, small, pw, ph);
  int r = write_jpeg_whole(preview, small, pw, ph, kPreviewJpegQuality);
  free(small);
  return r;
}

// Pictures with transparency land on white, as on a page.
void flatten_on_white(Picture* pic) {
  size_t n = static_cast<size_t>(pic->width) * pic->height;
  for (size_t i = 0; i < n; i++) {
    uint32_t c = pic->pixels[i];
    uint32_t a = c >> 24;
    if (a == 0xFF) continue;
    uint32_t out = 0xFF000000;
    for (int k = 0; k < 3; k++) {
      uint32_t v = (c >> (8 * k)) & 0xFF;
      out |= ((v * a + 255 * (255 - a) + 127) / 255) << (8 * k);
    }
    pic->pixels[i] = out;
  }
}

}  // namespace

int items_store_picture(const char* source, uint8_t* stamp, char* relative, int capacity) {
  if (!g_store.workspace_dir[0]) return kItemNoWorkspace;
  uint8_t* data = nullptr;
  size_t size = 0;
  if (read_whole_file(source, &data, &size) != 0) return kItemMissingFile;
  long long w = 0, h = 0;
  if (picture_header_size(data, size, &w, &h) != 0 || w <= 0 || h <= 0) {
    free(data);
    return kItemBadPicture;
  }
  if (w * h > kPicturePixelLimit) {
    free(data);
    return kItemPictureTooBig;
  }
  Picture pic{};
  int decoded = picture_decode(data, size, &pic);
  free(data);
  if (decoded != 0) return kItemBadPicture;
  if (static_cast<long long>(pic.width) * pic.height > kPicturePixelLimit) {
    picture_free(&pic);
    return kItemPictureTooBig;
  }
  flatten_on_white(&pic);
  // A picture file is never written over: another picture made in the same
  // second with the same random number takes the next number.
  char path[kStorePathCapacity];
  int r = build_store_path(path, kKindPicture, stamp, false);
  for (int tries = 0; r == 0 && file_exists(path) && tries < kStampRetries; tries++) {
    set_stamp_random(stamp, (stamp_random(stamp) + 1) & 0xFFFF);
    r = build_store_path(path, kKindPicture, stamp, false);
  }
  if (r != 0 || file_exists(path)) {
    picture_free(&pic);
    return kItemWriteFailed;
  }
  size_t ws = strlen(g_store.workspace_dir);
  bool written =
      strncmp(path, g_store.workspace_dir, ws) == 0 &&
      static_cast<int>(strlen(path + ws)) < capacity &&
      write_jpeg_whole(path, pic.pixels, pic.width, pic.height, kPictureJpegQuality) == 0 &&
      write_preview(path, pic) == 0;
  picture_free(&pic);
  if (!written) return kItemWriteFailed;
  snprintf(relative, static_cast<size_t>(capacity), "%s", path + ws);
  return kItemDone;
}

// Loads (or makes, once) the preview of a picture entry into the area's
// cache. False when the picture file is missing or unreadable.
bool items_load_preview(TextArea* a, int index) {
  if (!a->previews) {
    a->previews = static_cast<ItemPreviews*>(calloc(1, sizeof(ItemPreviews)));
    if (!a->previews) return false;
  }
  ItemPreviews* c = a->previews;
  if (c->images[index]) return true;
  char path[kStorePathCapacity], preview[kStorePathCapacity + 16];
  if (!item_picture_path(a->record, index, path, sizeof path)) return false;
  if (!item_preview_path(path, preview, sizeof preview)) return false;
  IMAGE* image = makeimage(1, 1);
  if (!image) return false;
  if (getimage(image, preview, 0, 0) != 0) {
    // No preview yet: make it from the picture, once.
    uint8_t* data = nullptr;
    size_t size = 0;
    Picture pic{};
    long long w = 0, h = 0;
    bool ok = read_whole_file(path, &data, &size) == 0 &&
              picture_header_size(data, size, &w, &h) == 0 && w * h <= kPicturePixelLimit &&
              picture_decode(data, size, &pic) == 0;
    free(data);
    if (!ok || write_preview(path, pic) != 0 || getimage(image, preview, 0, 0) != 0) {
      picture_free(&pic);
      dropimage(image);
      return false;
    }
    c->picture_widths[index] = pic.width;
    c->picture_heights[index] = pic.height;
    picture_free(&pic);
  }
  c->images[index] = image;
  c->widths[index] = imagewidth(image);
  c->heights[index] = imageheight(image);
  return true;
}

void items_release_previews(TextArea* a) {
  if (!a || !a->previews) return;
  for (IMAGE*& image : a->previews->images)
    if (image) {
      dropimage(image);
      image = nullptr;
    }
  free(a->previews);
  a->previews = nullptr;
}

void items_release_preview(TextArea* a, int index) {
  if (!a || !a->previews || index < 0 || index >= kNodeItemCapacity) return;
  if (a->previews->images[index]) dropimage(a->previews->images[index]);
  a->previews->images[index] = nullptr;
}
