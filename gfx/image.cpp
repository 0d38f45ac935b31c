// Images: making, dropping and resizing them, the current target, clearing,
// copying a rectangle of the target, and the layer's random numbers.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx/gfx.h"
#include "gfx/raster.h"
#include "platform/clock.h"

// Graphics state shared by this file: the current target, the window image and the random
// generator state, which dropimage and random_next change.
GfxState g_gfx;

namespace {

// Settings that set_defaults gives every new image: grey pen, black background and fill, solid
// fill and a 16-pixel font.
constexpr uint32_t kDefaultLineColour = 0xA8A8A8;
constexpr uint32_t kDefaultBackColour = 0x000000;
constexpr uint32_t kDefaultFillColour = 0x000000;
constexpr int kDefaultFontHeight = 16;
constexpr int kFillSolid = 1;
constexpr char kDefaultFace[] = "SimSun";

// New, zeroed pixel store; the process cannot go on without one.
uint32_t* new_pixel_store(int width, int height) {
  // The size is multiplied as size_t so width times height does not wrap in int; calloc zeroes
  // every pixel, alpha included, so a new image stays all zero until something is drawn.
  void* p = calloc(static_cast<size_t>(width) * static_cast<size_t>(height), sizeof(uint32_t));
  // gfx_fatal does not return, so callers never get a null store.
  if (!p) gfx_fatal("Fatal Error: Create Bitmap fail in 'IMAGE::initimage'");
  return static_cast<uint32_t*>(p);
}

void whole_viewport(IMAGE* image) {
  // Clipping is on and the viewport spans the whole image, so relative positions start at the
  // image's corner.
  image->viewport = Viewport{0, 0, image->width, image->height, true};
}

void set_defaults(IMAGE* image) {
  // image_check accepts only this tag; dropimage zeroes it.
  image->tag = kImageValidTag;
  image->line_colour = kDefaultLineColour;
  image->fill_colour = kDefaultFillColour;
  image->fill_pattern = kFillSolid;
  image->back_colour = kDefaultBackColour;
  image->text_back_colour = kDefaultBackColour;
  image->back_mode = kBackOpaque;
  image->line_style = kLineSolid;
  image->line_pattern = 0;
  image->line_thickness = 1;
  image->align_h = kAlignLeft;
  image->align_v = kAlignTop;
  // The font record is zeroed first, so every field not set below is 0; sizeof copies the face
  // name with its terminator.
  image->font = LOGFONTA{};
  image->font.lfHeight = kDefaultFontHeight;
  image->font.lfWeight = kFontWeightNormal;
  memcpy(image->font.lfFaceName, kDefaultFace, sizeof kDefaultFace);
  // A null handle makes text calls resolve the font again from the record.
  image->font_handle = nullptr;
  whole_viewport(image);
}

// Sizes of 0 or less become 1, e.g. -5 gives 1.
int at_least_one(int v) { return v < 1 ? 1 : v; }

// splitmix64: a full-period 64-bit generator; seeded from the clock once.
uint64_t random_next() {
  // Seeded on first use from the clock in microseconds; the "| 1" makes the seed nonzero, so a
  // zero state means not seeded yet.
  if (g_gfx.random_state == 0) g_gfx.random_state = static_cast<uint64_t>(clock_ms() * 1000.0) | 1;
  // Each call advances the state by a fixed odd step, and the next lines mix that state into the
  // output.
  uint64_t z = (g_gfx.random_state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

void gfx_fatal(const char* message) {
  // The message ends in a newline so it is printed whole before the process exits.
  fprintf(stderr, "%s\n", message);
  exit(-11);
}

Box drawable_box(const IMAGE* image) {
  // Starts as the whole image and, with clipping on, is cut to the viewport.
  Box b{0, 0, image->width, image->height};
  if (image->viewport.clip) {
    const Viewport& v = image->viewport;
    if (v.left > b.left) b.left = v.left;
    if (v.top > b.top) b.top = v.top;
    if (v.right < b.right) b.right = v.right;
    if (v.bottom < b.bottom) b.bottom = v.bottom;
  }
  // An empty overlap becomes a zero-width box rather than an inverted one, e.g. viewport left 50
  // in a 40-wide image gives left 50, right 50, so fill loops do nothing.
  if (b.right < b.left) b.right = b.left;
  if (b.bottom < b.top) b.bottom = b.top;
  return b;
}

bool clip_copy(const IMAGE* dest, const IMAGE* source, int x, int y, int sx, int sy, int width,
               int height, CopyRect* out) {
  // Negative sizes are refused; 0 means the rest of the source.
  if (width < 0 || height < 0) return false;
  // 64-bit throughout: positions come from callers and may be anything.
  long long w = width ? width : static_cast<long long>(source->width) - sx;
  // For example, source 100 wide, sx 30 and width 0 give w 70.
  long long h = height ? height : static_cast<long long>(source->height) - sy;
  long long s_x = sx, s_y = sy;
  // The destination position becomes absolute by adding the viewport origin.
  long long d_x = static_cast<long long>(x) + dest->viewport.left;
  long long d_y = static_cast<long long>(y) + dest->viewport.top;
  // Cut to the source image.
  if (s_x < 0) w += s_x, d_x -= s_x, s_x = 0;
  if (s_y < 0) h += s_y, d_y -= s_y, s_y = 0;
  if (s_x + w > source->width) w = source->width - s_x;
  if (s_y + h > source->height) h = source->height - s_y;
  // Cut to where the destination may be drawn.
  Box b = drawable_box(dest);
  // Cutting the destination moves the source start by the same amount, so each copied pixel keeps
  // its partner.
  if (d_x < b.left) w -= b.left - d_x, s_x += b.left - d_x, d_x = b.left;
  if (d_y < b.top) h -= b.top - d_y, s_y += b.top - d_y, d_y = b.top;
  if (d_x + w > b.right) w = b.right - d_x;
  if (d_y + h > b.bottom) h = b.bottom - d_y;
  // Past this test the rectangle lies inside both images, so every value fits an int.
  if (w <= 0 || h <= 0) return false;
  *out = CopyRect{static_cast<int>(d_x), static_cast<int>(d_y), static_cast<int>(s_x),
                  static_cast<int>(s_y), static_cast<int>(w),   static_cast<int>(h)};
  return true;
}

void image_adopt_pixels(IMAGE* image, uint32_t* pixels, int width, int height) {
  // The image takes ownership of `pixels`, and the old store is freed; the viewport is reset
  // because the old one may lie outside the new size.
  free(image->pixels);
  image->pixels = pixels;
  image->width = width;
  image->height = height;
  whole_viewport(image);
}

// [SECTION] IMAGES

IMAGE* makeimage(int width, int height) {
  width = at_least_one(width);
  height = at_least_one(height);
  // calloc zeroes the struct, so its pointers are null until set.
  auto* image = static_cast<IMAGE*>(calloc(1, sizeof(IMAGE)));
  if (!image) gfx_fatal("Fatal Error: Create Bitmap fail in 'IMAGE::initimage'");
  image->width = width;
  image->height = height;
  image->pixels = new_pixel_store(width, height);
  set_defaults(image);
  return image;
}

IMAGE* makeimage() { return makeimage(1, 1); }

void dropimage(IMAGE* image) {
  if (!image) return;
  image_check(image, "IMAGE::dropimage");
  // A dropped target falls back to the window, never to freed memory.
  if (g_gfx.target == image) g_gfx.target = nullptr;
  if (g_gfx.window_image == image) g_gfx.window_image = nullptr;
  image->tag = 0;
  free(image->pixels);
  free(image);
}

void resize(IMAGE* image, int width, int height) {
  image = target_or(image);
  if (!image) return;
  image_check(image, "IMAGE::resize");
  // Negative sizes count as 0, and an image is never smaller than 1 x 1.
  width = at_least_one(width);
  height = at_least_one(height);
  // A new size gives a fresh zeroed store, so the old pixels are dropped, not scaled; the same
  // size only resets the viewport.
  if (width != image->width || height != image->height)
    image_adopt_pixels(image, new_pixel_store(width, height), width, height);
  else
    whole_viewport(image);
}

int imagewidth(const IMAGE* image) {
  // A null image means the current target; with neither, the size is 0.
  const IMAGE* im = image ? image : target_or(nullptr);
  return im ? im->width : 0;
}

int imageheight(const IMAGE* image) {
  const IMAGE* im = image ? image : target_or(nullptr);
  return im ? im->height : 0;
}

void getimage(IMAGE* image, int x, int y, int width, int height) {
  // Copies from the current target into `image`, which takes the rectangle's size.
  const IMAGE* source = target_or(nullptr);
  if (!image || !source) return;
  image_check(image, "IMAGE::getimage");
  width = at_least_one(width);
  height = at_least_one(height);
  // Pixels outside the source stay zero; the rectangle is relative to the
  // source's viewport like every other position.
  uint32_t* pixels = new_pixel_store(width, height);
  // With x -3, width 10 and a source 5 wide, from is 3 and to is 8, so columns 3 to 7 receive
  // source columns 0 to 4.
  long long ox = static_cast<long long>(x) + source->viewport.left;
  long long oy = static_cast<long long>(y) + source->viewport.top;
  for (int row = 0; row < height; ++row) {
    long long sy = oy + row;
    if (sy < 0 || sy >= source->height) continue;
    long long from = ox < 0 ? -ox : 0;
    long long to = width;
    if (ox + to > source->width) to = source->width - ox;
    if (to <= from) continue;
    memcpy(pixels + static_cast<size_t>(row) * width + from,
           source->pixels + static_cast<size_t>(sy) * source->width + ox + from,
           static_cast<size_t>(to - from) * sizeof(uint32_t));
  }
  image_adopt_pixels(image, pixels, width, height);
}

void drawto(IMAGE* image) {
  // Null is accepted and clears the target.
  if (image) image_check(image, "IMAGE::drawto");
  g_gfx.target = image;
}

IMAGE* currenttarget() { return target_or(nullptr); }

void clearimage(IMAGE* image) {
  image = target_or(image);
  if (!image) return;
  image_check(image, "IMAGE::clearimage");
  // The background colour with alpha forced opaque fills the whole image, viewport ignored.
  uint32_t v = drawn_pixel(image->back_colour);
  uint32_t* p = image->pixels;
  size_t n = static_cast<size_t>(image->width) * image->height;
  for (size_t i = 0; i < n; ++i) p[i] = v;
}

// [SECTION] RANDOM NUMBERS

int randomint(int n) {
  // Gives a value in [0, n), and 0 when n is 1 or less.
  if (n <= 1) return 0;
  // Multiply-shift keeps the bias below 2^-32.
  return static_cast<int>(((random_next() >> 32) * static_cast<uint64_t>(n)) >> 32);
}

double randomunit() {
  // The top 53 bits divided by 2^53, giving [0, 1) in equal steps.
  return static_cast<double>(random_next() >> 11) * (1.0 / 9007199254740992.0);
}
