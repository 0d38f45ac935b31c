/*
 * Tests the picture layer. PNG and JPEG files are written with writepng and writejpeg and read
 * back with getimage. Decoding from bytes, the built-in IMGS resources, and failing loads and
 * writes are also covered. temp_path puts the process id in each /tmp file name, and each test
 * removes its files at the end. gradient gives pixels that differ in every channel, including
 * alpha. That lets a PNG round trip be compared byte for byte, while JPEG is only held to a
 * tolerance.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/gfx.h"
#include "gfx_test_util.h"

namespace {

// The process id in the name keeps test processes running at the same time from sharing a file.
std::string temp_path(const char* name) {
  return std::string("/tmp/gfx_picture_test_") + std::to_string(getpid()) + "_" + name;
}

// Returns an empty vector when the file cannot be opened. Otherwise it reads the file one byte at
// a time until EOF.
std::vector<uint8_t> read_file(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return bytes;
  int c;
  while ((c = fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
  fclose(f);
  return bytes;
}

// A failed ASSERT in this void helper returns only from the helper. The calling test then goes on.
void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // An empty vector writes nothing and leaves a zero-length file, which the cut-at-0 case relies
  // on.
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

// Alpha is (x*37+y) & 0xFF. Red is x*255/w and so stays below 255; for example, w=23 at x=22 gives
// 243. Green follows y the same way, and blue is fixed at 0x40.
ImagePtr gradient(int w, int h) {
  ImagePtr im = make(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      im->pixels[y * w + x] = (static_cast<uint32_t>((x * 37 + y) & 0xFF) << 24) |
                              (static_cast<uint32_t>(x * 255 / w) << 16) |
                              (static_cast<uint32_t>(y * 255 / h) << 8) | 0x40;
  return im;
}

TEST(GfxPicture, PngWriteThenReadKeepsPixelsAndAlpha) {
  ImagePtr src = gradient(23, 17);
  std::string path = temp_path("round.png");
  ASSERT_EQ(writepng(src.get(), path.c_str()), 0);
  ImagePtr back = make(2, 2);
  // The viewport is narrowed before loading to show that a successful load resets it to the loaded
  // size.
  cliprect(1, 1, 2, 2, 1, back.get());
  ASSERT_EQ(getimage(back.get(), path.c_str(), 0, 0), 0);
  ASSERT_EQ(back->width, 23);
  ASSERT_EQ(back->height, 17);
  // PNG keeps every channel, alpha included, so all 23*17*4 bytes must match.
  EXPECT_EQ(memcmp(back->pixels, src->pixels, 23 * 17 * 4), 0);
  EXPECT_EQ(back->viewport.right, 23);  // the viewport follows the new size
  remove(path.c_str());
}

TEST(GfxPicture, JpegWriteThenReadIsClose) {
  ImagePtr src = gradient(40, 30);
  std::string path = temp_path("round.jpg");
  ASSERT_EQ(writejpeg(src.get(), path.c_str(), 95), 0);
  ImagePtr back = make(1, 1);
  ASSERT_EQ(getimage(back.get(), path.c_str(), 0, 0), 0);
  ASSERT_EQ(back->width, 40);
  ASSERT_EQ(back->height, 30);
  int worst = 0;
  for (int i = 0; i < 40 * 30; ++i) {
    // JPEG stores no alpha, so every pixel read back is opaque whatever the source alpha was.
    EXPECT_EQ(back->pixels[i] >> 24, 0xFFu);
    // Shifts 0, 8 and 16 cover blue, green and red. Alpha is left out because JPEG drops it.
    for (int shift = 0; shift <= 16; shift += 8) {
      int d = static_cast<int>((back->pixels[i] >> shift) & 0xFF) -
              static_cast<int>((src->pixels[i] >> shift) & 0xFF);
      worst = std::max(worst, d < 0 ? -d : d);
    }
  }
  // At quality 95, no channel of any pixel may differ by more than 12.
  EXPECT_LE(worst, 12);
  remove(path.c_str());
}

// A failed load leaves the image exactly as it was.
void expect_unchanged_after_failure(IMAGE* im, const std::vector<uint32_t>& before, int w, int h) {
  // Compares the size and every pixel byte for byte with the snapshot taken before the first
  // failing load.
  ASSERT_EQ(im->width, w);
  ASSERT_EQ(im->height, h);
  ASSERT_EQ(memcmp(im->pixels, before.data(), before.size() * 4), 0);
}

TEST(GfxPicture, DamagedFilesAndBytesFailAndLeaveTheImageUnchanged) {
  ImagePtr src = gradient(16, 9);
  std::string png = temp_path("good.png"), jpg = temp_path("good.jpg");
  ASSERT_EQ(writepng(src.get(), png.c_str()), 0);
  ASSERT_EQ(writejpeg(src.get(), jpg.c_str(), 80), 0);
  ImagePtr im = gradient(5, 4);
  // Snapshot of the target's 20 pixels, taken before any failing load.
  std::vector<uint32_t> before(im->pixels, im->pixels + 20);
  for (const std::string& good : {png, jpg}) {
    std::vector<uint8_t> bytes = read_file(good);
    ASSERT_GT(bytes.size(), 50u);
    // The cuts are 0, 4 and 20 bytes, half the file, and all but the last byte. Every prefix is an
    // incomplete picture, so every decode must fail.
    for (size_t cut : {size_t{0}, size_t{4}, size_t{20}, bytes.size() / 2, bytes.size() - 1}) {
      std::vector<uint8_t> part(bytes.begin(), bytes.begin() + cut);
      // The same truncated bytes are tried from memory and then from a file. After each try the
      // target must be unchanged.
      EXPECT_EQ(getimage_bytes(im.get(), part.data(), static_cast<int>(part.size())), kLoadFailed)
          << good << " cut " << cut;
      expect_unchanged_after_failure(im.get(), before, 5, 4);
      std::string damaged = temp_path("damaged");
      write_file(damaged, part);
      EXPECT_EQ(getimage(im.get(), damaged.c_str(), 0, 0), kLoadFailed);
      expect_unchanged_after_failure(im.get(), before, 5, 4);
      remove(damaged.c_str());
    }
  }
  EXPECT_EQ(getimage(im.get(), temp_path("missing.png").c_str(), 0, 0), kLoadFailed);
  // The path exists but is a directory, not a picture.
  EXPECT_EQ(getimage(im.get(), "/tmp", 0, 0), kLoadFailed);  // a directory
  expect_unchanged_after_failure(im.get(), before, 5, 4);
  remove(png.c_str());
  remove(jpg.c_str());
}

// Every built-in picture decodes, and the resource is its file.
TEST(GfxPicture, EveryBuiltInPictureLoadsLikeItsFile) {
  // BREVIX_RES_DIR names the directory of picture files. A file's name without its extension,
  // upper-cased, is looked up as its resource name under IMGS.
  DIR* dir = opendir(BREVIX_RES_DIR);
  ASSERT_NE(dir, nullptr);
  int checked = 0;
  while (dirent* e = readdir(dir)) {
    std::string file = e->d_name;
    size_t dot = file.rfind('.');
    // Skips ".", "..", hidden entries and names without an extension.
    if (file[0] == '.' || dot == std::string::npos) continue;
    std::string name = file.substr(0, dot);
    // The cast to unsigned char keeps toupper defined for bytes at 0x80 and above.
    for (char& c : name) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    ImagePtr from_res = make(1, 1), from_file = make(1, 1);
    ASSERT_EQ(getimage(from_res.get(), "IMGS", name.c_str()), 0) << name;
    std::string path = std::string(BREVIX_RES_DIR) + "/" + file;
    ASSERT_EQ(getimage(from_file.get(), path.c_str(), 0, 0), 0) << path;
    ASSERT_EQ(from_res->width, from_file->width) << name;
    ASSERT_EQ(from_res->height, from_file->height) << name;
    ASSERT_EQ(memcmp(from_res->pixels, from_file->pixels,
                     sizeof(uint32_t) * from_res->width * from_res->height),
              0)
        << name;
    ++checked;
  }
  closedir(dir);
  // Fails if the directory held no pictures, so the loop cannot pass by checking nothing.
  EXPECT_GT(checked, 0);
}

TEST(GfxPicture, ResourcesThatDoNotExistFail) {
  ImagePtr im = make(3, 3);
  // An unknown name under IMGS and an unknown resource type both fail. The image keeps its width
  // of 3.
  EXPECT_EQ(getimage(im.get(), "IMGS", "NO_SUCH_PICTURE_0"), kLoadFailed);
  EXPECT_EQ(getimage(im.get(), "OTHER", "NO_SUCH_PICTURE_0"), kLoadFailed);
  EXPECT_EQ(im->width, 3);
}

TEST(GfxPicture, WritingWhereNoFileCanBeCreatedFailsAndKeepsOldFiles) {
  ImagePtr im = gradient(4, 4);
  // A missing parent directory and an empty path both give kLoadFailed.
  EXPECT_EQ(writepng(im.get(), "/nonexistent-dir/x.png"), kLoadFailed);
  EXPECT_EQ(writejpeg(im.get(), "/nonexistent-dir/x.jpg", 90), kLoadFailed);
  EXPECT_EQ(writepng(im.get(), ""), kLoadFailed);
  // Overwriting replaces the file whole.
  std::string path = temp_path("over.png");
  ASSERT_EQ(writepng(im.get(), path.c_str()), 0);
  ImagePtr other = gradient(7, 2);
  ASSERT_EQ(writepng(other.get(), path.c_str()), 0);
  ImagePtr back = make(1, 1);
  ASSERT_EQ(getimage(back.get(), path.c_str(), 0, 0), 0);
  // Width 7 comes from the second image, so the second write replaced the first file whole.
  EXPECT_EQ(back->width, 7);
  // After a successful write, no file with the .part suffix remains beside the target.
  EXPECT_NE(access((path + ".part").c_str(), F_OK), 0);
  remove(path.c_str());
}

}  // namespace
