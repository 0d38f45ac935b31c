// GBK / UTF-8 / wide conversions and the http prefix test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "net/net.h"

namespace {

// u8 literals are char8_t arrays in C++20, and the cast lets them build a std::string that keeps
// their UTF-8 bytes, unlike the plain literals beside them, which hold GBK.
std::string utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

TEST(Convert, GbkToUtf8LandsInTheSharedBuffer) {
  const char* out = gbk_to_utf8_shared("中文 abc");
  // The result points into g_net.utf8_result itself, not into a fresh allocation.
  EXPECT_EQ(out, g_net.utf8_result);
  EXPECT_EQ(std::string(out), utf8(u8"中文 abc"));
}

TEST(Convert, GbkToUtf8OfAFullTextFitsTheBuffer) {
  // 64 KiB of GBK grows to 96 KiB of UTF-8, inside the 128 KiB buffer.
  std::string gbk;
  while (gbk.size() < 65534) gbk += "中";
  const char* out = gbk_to_utf8_shared(gbk.c_str());
  // The loop stops at exactly 65534 bytes, which is 32767 two-byte characters, and these become
  // 32767 × 3 = 98301 UTF-8 bytes.
  EXPECT_EQ(strlen(out), gbk.size() / 2 * 3);
}

TEST(Convert, Utf8ToGbkSeparateAndInPlace) {
  char dest[64];
  // The return value is the count of bytes written: two two-byte GBK characters, a space and 't'
  // give 6.
  EXPECT_EQ(utf8_to_gbk_text(dest, sizeof dest, utf8(u8"标题 t").c_str()), 6u);
  EXPECT_STREQ(dest, "标题 t");

  char same[64];
  strcpy(same, utf8(u8"中文").c_str());
  // Source and destination are the same buffer here, and the result must still come out as correct
  // GBK.
  utf8_to_gbk_text(same, sizeof same, same);
  EXPECT_STREQ(same, "中文");
}

TEST(Convert, Utf8ToGbkRespectsCapacity) {
  struct Case {
    size_t cap;
    const char* expect;
  };
  // Capacity counts the terminating NUL, and a character is never split. One GBK character needs 3
  // bytes and both need 5, so caps 1 and 2 give "" and caps 3 and 4 give one character.
  const Case cases[] = {{1, ""}, {2, ""}, {3, "中"}, {4, "中"}, {5, "中文"}};
  for (const Case& c : cases) {
    char dest[8];
    memset(dest, 'Z', sizeof dest);
    utf8_to_gbk_text(dest, c.cap, utf8(u8"中文").c_str());
    EXPECT_STREQ(dest, c.expect) << c.cap;
    // The 'Z' fill shows whether the byte at index cap, the first one outside the allowed range,
    // was touched.
    EXPECT_EQ(dest[c.cap], 'Z') << "wrote past capacity " << c.cap;
  }
}

TEST(Convert, WideToGbkWithCapacity) {
  const wchar_t* wide = L"\u4E2D\u6587ab";  // 中文ab
  struct Case {
    size_t cap;
    const char* expect;
  };
  // Cap 6 holds the four GBK bytes, 'a' and the NUL; 'b' would need a seventh byte.
  const Case cases[] = {{1, ""}, {2, ""}, {3, "中"}, {5, "中文"}, {6, "中文a"}, {64, "中文ab"}};
  for (const Case& c : cases) {
    char dest[80];
    memset(dest, 'Z', sizeof dest);
    EXPECT_EQ(wide_to_gbk(wide, dest, c.cap), dest);
    EXPECT_STREQ(dest, c.expect) << c.cap;
    EXPECT_EQ(dest[c.cap], 'Z') << "wrote past capacity " << c.cap;
  }
  char untouched[2] = {'Z', 'Z'};
  // With capacity 0, not even the terminator is written.
  wide_to_gbk(wide, untouched, 0);
  EXPECT_EQ(untouched[0], 'Z');
}

TEST(Convert, WideToGbkReplacesWhatIsNoCharacter) {
  // A surrogate half, a value above U+10FFFF and a code point outside the Basic Multilingual Plane
  // each become a single '?'.
  const wchar_t wide[] = {L'a',
                          static_cast<wchar_t>(0xD800),
                          static_cast<wchar_t>(0x110000),
                          static_cast<wchar_t>(0x1F600),
                          L'b',
                          0};
  char dest[16];
  wide_to_gbk(wide, dest, sizeof dest);
  EXPECT_STREQ(dest, "a???b");
}

TEST(Convert, StartsWithHttp) {
  struct Case {
    const char* text;
    int expect;
  };
  // The match ignores case and looks only at the first four characters, so "hTtP" alone passes,
  // while a leading space or a null pointer gives 0.
  const Case cases[] = {{"http://a", 1}, {"HTTPS://A", 1}, {"hTtP", 1}, {"ftp://a", 0}, {"htt", 0},
                        {"", 0},         {" http", 0},     {"hxtp", 0}, {nullptr, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(starts_with_http(c.text), c.expect) << (c.text ? c.text : "null");
}

}  // namespace
