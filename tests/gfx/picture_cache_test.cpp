// The picture cache decodes a file once, keeps one scaled copy, remembers
// failures until the file changes, and scales with a filter that mixes
// neighbouring pixels.
#include "gfx/picture_cache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "gfx_test_util.h"

namespace {

class PictureCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/brevix_cache_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    picture_cache_clear();
    g_picture_cache.decodes = 0;
    g_picture_cache.scalings = 0;
  }
  void TearDown() override {
    picture_cache_clear();
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  // A w x h PNG whose pixel (x, y) is colour(x, y).
  template <typename Fn>
  std::string write_png(const char* name, int w, int h, Fn colour) {
    ImagePtr img = make(w, h);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) img->pixels[y * w + x] = colour(x, y);
    std::string path = dir_ + "/" + name;
    EXPECT_EQ(writepng(img.get(), path.c_str()), 0);
    return path;
  }
  std::string dir_;
};

uint32_t grey(uint32_t v) { return 0xFF000000u | v << 16 | v << 8 | v; }
uint32_t red_of(uint32_t p) { return (p >> 16) & 0xFF; }

TEST_F(PictureCacheTest, DecodesOnceAndKeepsOneScaledCopy) {
  std::string path = write_png("a.png", 40, 30, [](int x, int) { return grey(x * 6); });
  const IMAGE* first = picture_cache_get(path.c_str());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->width, 40);
  EXPECT_EQ(first->height, 30);
  for (int i = 0; i < 5; i++) EXPECT_EQ(picture_cache_get(path.c_str()), first);
  const IMAGE* small = picture_cache_scaled(path.c_str(), 20, 15);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(picture_cache_scaled(path.c_str(), 20, 15), small);
  EXPECT_EQ(g_picture_cache.decodes, 1);
  EXPECT_EQ(g_picture_cache.scalings, 1);
  // Another size replaces the copy; the picture itself is not decoded again.
  const IMAGE* big = picture_cache_scaled(path.c_str(), 80, 60);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->width, 80);
  EXPECT_EQ(g_picture_cache.decodes, 1);
  EXPECT_EQ(g_picture_cache.scalings, 2);
  // The picture's own size is the picture.
  EXPECT_EQ(picture_cache_scaled(path.c_str(), 40, 30), first);
  // Forgetting it decodes it again on the next use.
  picture_cache_forget(path.c_str());
  ASSERT_NE(picture_cache_get(path.c_str()), nullptr);
  EXPECT_EQ(g_picture_cache.decodes, 2);
}

TEST_F(PictureCacheTest, FailuresAreRememberedUntilTheFileChanges) {
  struct Case {
    const char* name;
    const char* bytes;  // null: no file at first
  };
  const Case cases[] = {{"missing.png", nullptr}, {"damaged.jpg", "\xFF\xD8\xFF\xE0garbage"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_picture_cache.decodes = 0;
    std::string path = dir_ + "/" + c.name;
    if (c.bytes) {
      FILE* f = fopen(path.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      fputs(c.bytes, f);
      fclose(f);
    }
    EXPECT_EQ(picture_cache_get(path.c_str()), nullptr);
    EXPECT_EQ(picture_cache_scaled(path.c_str(), 10, 10), nullptr);
    EXPECT_EQ(picture_cache_get(path.c_str()), nullptr);
    EXPECT_EQ(g_picture_cache.decodes, 1) << "a failed file is not decoded on every frame";
    // A real picture arrives under the same name.
    unlink(path.c_str());
    write_png(c.name, 3, 2, [](int, int) { return grey(200); });
    const IMAGE* now = picture_cache_get(path.c_str());
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->width, 3);
    EXPECT_EQ(g_picture_cache.decodes, 2);
  }
}

TEST(PictureScale, BilinearGivesGreysBetweenBlackAndWhite) {
  ImagePtr src = make(2, 1);
  src->pixels[0] = grey(0);
  src->pixels[1] = grey(255);
  ImagePtr dst = make(8, 1);
  scale_picture(src.get(), dst.get());
  // The ends keep their colours, the middle runs through greys, rising.
  EXPECT_EQ(red_of(raw(dst.get(), 0, 0)), 0u);
  EXPECT_EQ(red_of(raw(dst.get(), 7, 0)), 255u);
  int greys = 0;
  for (int x = 1; x < 8; x++) {
    uint32_t v = red_of(raw(dst.get(), x, 0));
    EXPECT_GE(v, red_of(raw(dst.get(), x - 1, 0))) << x;
    if (v > 0 && v < 255) greys++;
  }
  EXPECT_GE(greys, 4);
  EXPECT_EQ(raw(dst.get(), 3, 0) >> 24, 0xFFu) << "alpha is kept";
}

TEST(PictureScale, ShrinkingAveragesEveryPixel) {
  // A one-pixel checkerboard shrunk 8 times: a filter that picks pixels
  // gives black or white, averaging gives middle grey.
  ImagePtr src = make(64, 64);
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) src->pixels[y * 64 + x] = (x + y) % 2 ? grey(255) : grey(0);
  ImagePtr dst = make(8, 8);
  scale_picture(src.get(), dst.get());
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) {
      uint32_t v = red_of(raw(dst.get(), x, y));
      EXPECT_GE(v, 120u) << x << "," << y;
      EXPECT_LE(v, 135u) << x << "," << y;
    }
}

TEST(PictureScale, SameSizeCopiesExactly) {
  ImagePtr src = make(5, 4);
  for (int i = 0; i < 20; i++) src->pixels[i] = grey(static_cast<uint32_t>(i * 12));
  ImagePtr dst = make(5, 4);
  scale_picture(src.get(), dst.get());
  for (int i = 0; i < 20; i++) EXPECT_EQ(dst->pixels[i], src->pixels[i]) << i;
}

}  // namespace
