/*
 * Checks picture decoding and file reading. make_bmp writes BMP files byte by byte, at offsets
 * fixed in this file rather than taken from the decoder. picture_decode returns 0 with width,
 * height and 0xAARRGGBB pixels, or -1, and picture_free releases each result. PNG and JPEG input
 * comes from picture_write_png and picture_write_jpeg, read back with read_whole_file. The tests
 * decode every proper prefix and every flipped byte, patch absurd sizes into headers, and read
 * missing, directory and empty paths.
 */
#include "platform/picture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// BMP layout pinned here independently of the decoder.
constexpr size_t kFileHeader = 14, kInfoHeader = 40;
// These are byte offsets from the file start. The 14-byte file header comes first, so the info
// header's fields start at 14: width at 14+4 = 18, and colours used at 14+32 = 46.
constexpr size_t kOffBits = 10, kInfoSize = 14, kWidth = 18, kHeight = 22, kPlanes = 26,
                 kBitCount = 28, kCompression = 30, kColoursUsed = 46;

// Both writers store least significant byte first, as BMP fields are little-endian.
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v), b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A w x h BMP of the given depth; pixel (x, y) gets colour(x, y) (0xRRGGBB).
// bottom_up stores the last row first, as most files do.
std::vector<uint8_t> make_bmp(int w, int h, int bits, bool bottom_up,
                              uint32_t (*colour)(int, int)) {
  // Only depths of 8 bits or fewer carry a palette: 2^bits entries of 4 bytes each, so 1024 bytes
  // at 8 bits.
  size_t palette = bits <= 8 ? (size_t{1} << bits) * 4 : 0;
  // Rows are padded to a multiple of 4 bytes. Width 5 at 24 bits is 15 bytes, padded to 16; width
  // 11 at 1 bit is 2 bytes, padded to 4.
  size_t stride = ((static_cast<size_t>(w) * bits + 7) / 8 + 3) & ~size_t{3};
  size_t off = kFileHeader + kInfoHeader + palette;
  // The buffer starts zero-filled, which matters because palette indices are ORed into it.
  std::vector<uint8_t> b(off + stride * h, 0);
  b[0] = 'B', b[1] = 'M';
  // Offset 2 holds the total file size.
  put32(b, 2, static_cast<uint32_t>(b.size()));
  put32(b, kOffBits, static_cast<uint32_t>(off));
  put32(b, kInfoSize, kInfoHeader);
  put32(b, kWidth, static_cast<uint32_t>(w));
  // A negative height marks top-down rows; the cast stores -h in two's complement.
  put32(b, kHeight, static_cast<uint32_t>(bottom_up ? h : -h));
  put16(b, kPlanes, 1);
  put16(b, kBitCount, static_cast<uint16_t>(bits));
  put32(b, kCompression, 0);
  if (bits <= 8) {
    put32(b, kColoursUsed, 1u << bits);
    // Palette entries are stored blue, green, red, reserved. i*0x010101 sets all three colour
    // bytes to i, so entry 3 is 0x030303.
    for (int i = 0; i < (1 << bits); ++i)
      put32(b, kFileHeader + kInfoHeader + i * 4, static_cast<uint32_t>(i * 0x010101));
  }
  for (int y = 0; y < h; ++y) {
    // In a bottom-up file, picture row y sits at stored row h-1-y.
    size_t row = off + stride * (bottom_up ? h - 1 - y : y);
    for (int x = 0; x < w; ++x) {
      uint32_t c = colour(x, y);
      // For example, at 4 bits x=3 goes into byte 3*4/8 = 1 with shift 8-4-(12%8) = 0, the low
      // nibble; at 1 bit x=0 is shifted by 7.
      if (bits <= 8)  // palette index, packed from the high bits
        b[row + x * bits / 8] |=
            static_cast<uint8_t>((c & ((1u << bits) - 1)) << (8 - bits - (x * bits) % 8));
      else if (bits == 24)
        b[row + x * 3] = c & 0xFF, b[row + x * 3 + 1] = (c >> 8) & 0xFF,
                    b[row + x * 3 + 2] = c >> 16;
      else
        put32(b, row + x * 4, c | 0x12000000u);  // reserved byte is not alpha
    }
  }
  return b;
}

// Red is x*40, green y*50, blue 0x33. Every picture here is at most 7 wide and 5 high, so red
// reaches 240 and green 200, and both fit in a byte.
uint32_t rainbow(int x, int y) {
  return static_cast<uint32_t>(x * 40) << 16 | static_cast<uint32_t>(y * 50) << 8 | 0x33;
}
// Only the low `bits` bits of this value become the palette index.
uint32_t grey(int x, int y) { return static_cast<uint32_t>(x * 3 + y * 5); }

TEST(PlatformPictureDecode, BmpDepthsAndRowOrders) {
  struct Case {
    int bits;
    bool bottom_up;
  };
  for (Case c : {Case{24, true}, Case{24, false}, Case{32, true}, Case{32, false}}) {
    std::vector<uint8_t> bmp = make_bmp(5, 3, c.bits, c.bottom_up, rainbow);
    Picture p;
    ASSERT_EQ(picture_decode(bmp.data(), bmp.size(), &p), 0) << c.bits << " " << c.bottom_up;
    ASSERT_EQ(p.width, 5);
    ASSERT_EQ(p.height, 3);
    // Every decoded pixel must be opaque, even though 32-bit files put 0x12 in the reserved byte.
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x)
        EXPECT_EQ(p.pixels[y * 5 + x], 0xFF000000u | rainbow(x, y))
            << c.bits << " " << x << "," << y;
    picture_free(&p);
  }
  // Palette pictures: the palette of make_bmp maps index i to grey i.
  for (int bits : {1, 4, 8}) {
    std::vector<uint8_t> pal = make_bmp(11, 3, bits, true, grey);
    Picture p;
    ASSERT_EQ(picture_decode(pal.data(), pal.size(), &p), 0) << bits;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 11; ++x) {
        // The index is masked just as make_bmp masked it. At 1 bit, (1,0) gives grey 3, index 1,
        // so the pixel is 0xFF010101.
        uint32_t index = grey(x, y) & ((1u << bits) - 1);
        EXPECT_EQ(p.pixels[y * 11 + x], 0xFF000000u | (index * 0x010101u)) << bits << " " << x;
      }
    picture_free(&p);
  }
}

// Every proper prefix, the empty one included, must fail and leave pixels null.
TEST(PlatformPictureDecode, EveryTruncationFails) {
  std::vector<std::vector<uint8_t>> goods = {make_bmp(7, 5, 24, true, rainbow),
                                             make_bmp(4, 4, 32, false, rainbow)};
  // PNG and JPEG made by our own writers.
  std::vector<uint32_t> px(9 * 7);
  // Multiplying by i gives each pixel a different pattern of channel values.
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint32_t>(i * 0x01030507u);
  // The process id in the name keeps runs of this test in parallel from sharing files.
  std::string base = "/tmp/platform_picture_test_" + std::to_string(getpid());
  for (const char* ext : {".png", ".jpg"}) {
    std::string path = base + ext;
    // The second character of the extension picks the writer: 'p' for PNG, otherwise JPEG at
    // quality 90.
    int rc = ext[1] == 'p' ? picture_write_png(path.c_str(), px.data(), 9, 7)
                           : picture_write_jpeg(path.c_str(), px.data(), 9, 7, 90);
    ASSERT_EQ(rc, 0);
    uint8_t* data;
    size_t size;
    ASSERT_EQ(read_whole_file(path.c_str(), &data, &size), 0);
    goods.emplace_back(data, data + size);
    free(data);
    remove(path.c_str());
  }
  for (const auto& good : goods) {
    Picture p;
    // The whole file must decode first, so a failure in the loop below comes from the cut alone.
    ASSERT_EQ(picture_decode(good.data(), good.size(), &p), 0);
    picture_free(&p);
    for (size_t cut = 0; cut < good.size(); ++cut) {
      // An exact-size copy, so that reading past it is caught by ASan.
      std::vector<uint8_t> part(good.begin(), good.begin() + cut);
      Picture q;
      ASSERT_EQ(picture_decode(part.data(), part.size(), &q), -1)
          << "cut " << cut << " of " << good.size();
      EXPECT_EQ(q.pixels, nullptr);
    }
  }
}

// One PNG and one 24-bit BMP get each of their bytes flipped in turn.
TEST(PlatformPictureDecode, ByteFlipsNeverCrashAndBreakPngAndHeaders) {
  std::vector<uint32_t> px(8 * 6, 0x80402010u);
  std::string path = "/tmp/platform_picture_flip_" + std::to_string(getpid()) + ".png";
  ASSERT_EQ(picture_write_png(path.c_str(), px.data(), 8, 6), 0);
  uint8_t* data;
  size_t size;
  ASSERT_EQ(read_whole_file(path.c_str(), &data, &size), 0);
  std::vector<uint8_t> png(data, data + size);
  free(data);
  remove(path.c_str());
  // Every byte of a PNG is covered by the signature or a checksum.
  for (size_t i = 0; i < png.size(); ++i) {
    std::vector<uint8_t> bad = png;
    // XOR with a nonzero constant always changes the byte.
    bad[i] ^= 0x5A;
    Picture p;
    EXPECT_EQ(picture_decode(bad.data(), bad.size(), &p), -1) << "byte " << i;
    picture_free(&p);
  }
  // BMP pixel bytes carry no checksum; flips there decode, flips of the
  // header fields that matter are refused.
  std::vector<uint8_t> bmp = make_bmp(6, 4, 24, true, rainbow);
  for (size_t i = 0; i < bmp.size(); ++i) {
    std::vector<uint8_t> bad = bmp;
    bad[i] ^= 0xA5;
    Picture p;
    int rc = picture_decode(bad.data(), bad.size(), &p);
    if (rc == 0) {
      // A flip that decodes must still give positive sizes and pixels.
      EXPECT_TRUE(p.width > 0 && p.height > 0 && p.pixels);
    }
    picture_free(&p);
  }
  for (size_t field :
       {size_t{0}, size_t{1}, kOffBits, kInfoSize, kWidth + 3, kPlanes, kBitCount, kCompression}) {
    std::vector<uint8_t> bad = bmp;
    bad[field] ^= 0xA5;
    Picture p;
    EXPECT_EQ(picture_decode(bad.data(), bad.size(), &p), -1) << "field at " << field;
  }
}

TEST(PlatformPictureDecode, AbsurdSizesAreRefused) {
  std::vector<uint8_t> bmp = make_bmp(2, 2, 24, true, rainbow);
  struct Case {
    int32_t w, h;
  };
  // Both sides at kPictureMaxSide pass the per-side limit but must still be refused. INT32_MIN as
  // a height has no positive counterpart in int32.
  for (Case c : {Case{kPictureMaxSide + 1, 2}, Case{2, -(kPictureMaxSide + 1)}, Case{0, 2},
                 Case{-5, 2}, Case{2, INT32_MIN}, Case{kPictureMaxSide, kPictureMaxSide}}) {
    std::vector<uint8_t> bad = bmp;
    put32(bad, kWidth, static_cast<uint32_t>(c.w));
    put32(bad, kHeight, static_cast<uint32_t>(c.h));
    Picture p;
    EXPECT_EQ(picture_decode(bad.data(), bad.size(), &p), -1) << c.w << "x" << c.h;
  }
  // A GIF signature matches none of the formats decoded here.
  const uint8_t junk[] = {'G', 'I', 'F', '8', '9', 'a', 0, 0};
  Picture p;
  EXPECT_EQ(picture_decode(junk, sizeof junk, &p), -1);
  // A null buffer of size 0 fails as well.
  EXPECT_EQ(picture_decode(nullptr, 0, &p), -1);
}

TEST(PlatformPictureFiles, ReadWholeFileRefusesMissingAndReadsEmpty) {
  uint8_t* data = nullptr;
  // size starts nonzero, so the later check proves a successful read writes 0 for an empty file.
  size_t size = 7;
  EXPECT_EQ(read_whole_file("/tmp/definitely/not/here", &data, &size), -1);
  EXPECT_EQ(data, nullptr);
  // A directory path is refused as well.
  EXPECT_EQ(read_whole_file("/tmp", &data, &size), -1);
  std::string path = "/tmp/platform_picture_empty_" + std::to_string(getpid());
  // Opening for writing and closing at once leaves an empty file.
  fclose(fopen(path.c_str(), "wb"));
  ASSERT_EQ(read_whole_file(path.c_str(), &data, &size), 0);
  EXPECT_EQ(size, 0u);
  // The buffer from a successful read is freed even when the size is 0.
  free(data);
  remove(path.c_str());
}

}  // namespace
