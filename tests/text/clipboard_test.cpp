// Clipboard text: GBK inside, UTF-8 on the system clipboard, CR LF folded.
#include "platform/clipboard.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "platform/window.h"

namespace {

// u8 literals are const char8_t* in C++20. The cast lets them be compared with and passed as plain
// char strings.
const char* u8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Runs first: nothing has started SDL video yet in this process (ctest also
// runs every test in a process of its own).
TEST(ClipboardWithoutVideo, FailsCleanly) {
  // Relies on SDL video never having been initialised in this process. With no video, a put
  // returns −1, a get reports missing with a null pointer, and the kind is none.
  ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  EXPECT_EQ(clipboard_put_text(3, "abc"), -1);
  ClipboardText t = clipboard_get_text();
  EXPECT_EQ(t.status, kClipboardTextMissing);
  EXPECT_EQ(t.text, nullptr);
  EXPECT_EQ(clipboard_kind(), kClipboardNone);
  clipboard_free_text(&t);  // freeing a missing result is harmless
}

// fold_crlf rewrites the buffer in place and returns the new length. Only a CR directly followed
// by LF becomes LF. In "\r\r\n" the first CR stays, giving "\r\n", while a lone or trailing CR is
// kept. Empty input gives 0.
TEST(FoldCrlf, FoldsPairsOnly) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"a\r\nb", "a\nb"}, {"\r\n\r\n", "\n\n"}, {"a\rb", "a\rb"},
      {"\r\r\n", "\r\n"}, {"end\r", "end\r"},   {"", ""},
  };
  for (Case& c : cases) {
    std::string s = c.in;
    int n = fold_crlf(s.data(), static_cast<int>(s.size()));
    EXPECT_EQ(s.substr(0, n), c.out) << c.in;
  }
}

// Each clipboard test opens a small window and skips when SDL has no video, so these tests need a
// display.
class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window_open(200, 100, 0, 0, true, false));
    if (!g_window.video) GTEST_SKIP() << "no SDL video";
  }
};

TEST_F(ClipboardTest, PutConvertsToUtf8AndFoldsLineEnds) {
  // A narrow literal's bytes follow the compiler's execution character set. The test treats them
  // as GBK and expects UTF-8 with CR LF folded on the system clipboard.
  std::string gbk = "中文\r\nabc\n第二行";
  EXPECT_EQ(clipboard_put_text(static_cast<int>(gbk.size()), gbk.data()), 1);
  char* system = SDL_GetClipboardText();
  EXPECT_STREQ(system, u8(u8"中文\nabc\n第二行"));
  SDL_free(system);
  EXPECT_EQ(clipboard_kind(), kClipboardText);
}

// Only the first two bytes are taken. The terminator past them is never read.
TEST_F(ClipboardTest, PutTakesExactlyLengthBytes) {
  EXPECT_EQ(clipboard_put_text(2, "abcdef"), 1);
  char* system = SDL_GetClipboardText();
  EXPECT_STREQ(system, "ab");
  SDL_free(system);
}

// Getting folds CR LF, converts to GBK and turns a character with no GBK form into '?'. The result
// is terminated at text[length], and freeing it nulls the pointer.
TEST_F(ClipboardTest, GetConvertsToGbk) {
  struct Case {
    const char* utf8;
    std::string gbk;
  } cases[] = {
      {u8(u8"一\r\n二\r\n"), "一\n二\n"},
      {u8(u8"plain"), "plain"},
      {u8(u8"x😀y"), "x?y"},  // nothing in GBK for it
  };
  for (Case& c : cases) {
    ASSERT_EQ(SDL_SetClipboardText(c.utf8), 0);
    ClipboardText t = clipboard_get_text();
    ASSERT_EQ(t.status, kClipboardTextPresent) << c.utf8;
    EXPECT_EQ(std::string(t.text, t.length), c.gbk);
    EXPECT_EQ(t.text[t.length], 0);
    clipboard_free_text(&t);
    EXPECT_EQ(t.text, nullptr);
  }
}

// An empty system clipboard counts as no text.
TEST_F(ClipboardTest, EmptyClipboardHasNoText) {
  ASSERT_EQ(SDL_SetClipboardText(""), 0);
  ClipboardText t = clipboard_get_text();
  EXPECT_EQ(t.status, kClipboardTextMissing);
  EXPECT_EQ(clipboard_kind(), kClipboardNone);
}

// 70000 characters of 3 UTF-8 bytes each give 210000 bytes, which become 140000 GBK bytes at 2 per
// character. The cut stays below the capacity on an even length, so the last two bytes are a whole
// character.
TEST_F(ClipboardTest, HugeTextIsCutToOneBufferWithoutSplittingACharacter) {
  std::string big;
  for (int i = 0; i < 70000; i++) big += u8(u8"中");  // 210000 UTF-8 bytes
  ASSERT_EQ(SDL_SetClipboardText(big.c_str()), 0);
  ClipboardText t = clipboard_get_text();
  ASSERT_EQ(t.status, kClipboardTextPresent);
  EXPECT_LT(t.length, kClipboardTextCapacity);
  EXPECT_EQ(t.length % 2, 0);
  EXPECT_EQ(std::string(t.text + t.length - 2, 2), "中");
  clipboard_free_text(&t);
}

}  // namespace
