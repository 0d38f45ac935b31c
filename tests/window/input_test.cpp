// Input translation: key codes, synthesised control characters, GBK
// character messages from UTF-8 text, modifier flags and the queues.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <vector>

#include "platform/input.h"
#include "platform/window.h"

namespace {

// Pops key messages until input_pop_key reports none are left, keeping queue order, so each check
// sees everything queued since the last drain and leaves the key queue empty for the next step.
std::vector<KeyMessage> drain_keys() {
  std::vector<KeyMessage> out;
  KeyMessage m;
  while (input_pop_key(&m)) out.push_back(m);
  return out;
}

class InputTest : public ::testing::Test {
 protected:
  // Clearing the input state before each test keeps messages queued by an earlier test out of this
  // test's drain.
  void SetUp() override { input_clear(); }
};

// Each UTF-8 string must give one kKeyChar message per GBK byte, in text order. A two-byte
// character comes lead byte first, the euro sign gives a single byte, and a character with no GBK
// form gives a single '?'.
TEST_F(InputTest, TextBecomesGbkCharacterMessagesLeadByteFirst) {
  struct Case {
    const char* utf8;
    std::vector<int> bytes;
  } cases[] = {
      {"a", {0x61}},
      {"\xE4\xB8\xAD", {0xD6, 0xD0}},                // 中
      {"x\xE6\x96\x87y", {0x78, 0xCE, 0xC4, 0x79}},  // x文y
      {"\xE2\x82\xAC", {0x80}},                      // € is one byte in code page 936
      {"\xF0\x9F\x98\x80", {'?'}},                   // no GBK form
  };
  for (const Case& c : cases) {
    input_text_utf8(c.utf8);
    std::vector<KeyMessage> got = drain_keys();
    // ASSERT rather than EXPECT, so the index loop below never reads past the end of got when the
    // count is wrong.
    ASSERT_EQ(got.size(), c.bytes.size()) << c.utf8;
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_EQ(got[i].msg, kKeyChar);
      EXPECT_EQ(got[i].key, c.bytes[i]) << c.utf8 << " byte " << i;
    }
  }
}

// 300 copies of a three-byte UTF-8 character make 900 input bytes and 300 two-byte GBK characters,
// so 600 messages. Any length limit that cuts the text shows up as a smaller count.
TEST_F(InputTest, LongTextIsNotCut) {
  std::string s;
  for (int i = 0; i < 300; i++) s += "\xE4\xB8\xAD";
  input_text_utf8(s.c_str());
  EXPECT_EQ(drain_keys().size(), 600u);
}

// Without Ctrl, Backspace, Tab, Return and Escape give their ASCII codes, while Ctrl+Return gives
// 10. Ctrl plus a letter gives its place in the alphabet, so A gives 1, C gives 3 and Z gives 26.
// A result of 0 means no character: a letter without Ctrl, Ctrl with an arrow or a digit, or
// Delete.
TEST(KeyTables, ControlCharactersWindowsGenerates) {
  struct Case {
    int vk;
    bool ctrl;
    int expected;
  } cases[] = {
      {VK_BACK, false, 8},    {VK_TAB, false, 9}, {VK_RETURN, false, 13}, {VK_RETURN, true, 10},
      {VK_ESCAPE, false, 27}, {VK_A, true, 1},    {VK_A + 25, true, 26},  {VK_A + 2, true, 3},
      {VK_A, false, 0},       {VK_LEFT, true, 0}, {VK_0 + 1, true, 0},    {VK_DELETE, false, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(control_char_for_key(c.vk, c.ctrl), c.expected) << c.vk << " ctrl " << c.ctrl;
}

// Shift picks the case and the US shifted symbol, so '1' becomes '!' and key 0xBD gives '-' or
// '_'. When the third argument is true, even A gives 0.
TEST(KeyTables, AsciiWhileTextInputIsOff) {
  struct Case {
    int vk;
    bool shift;
    int expected;
  } cases[] = {
      {VK_A, false, 'a'}, {VK_A, true, 'A'}, {VK_0 + 1, false, '1'}, {VK_0 + 1, true, '!'},
      {0xBD, false, '-'}, {0xBD, true, '_'}, {VK_SPACE, false, ' '}, {VK_LEFT, false, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ascii_char_for_key(c.vk, c.shift, false), c.expected);
  EXPECT_EQ(ascii_char_for_key(VK_A, false, true), 0);
}

// Letters and digits map to their uppercase ASCII codes, and F1 to F12 map to one contiguous
// range. Both Return keys share one code, left and right modifiers collapse to one code each, and
// an unknown key gives 0.
TEST(KeyTables, SdlKeycodesMapToVirtualKeys) {
  struct Case {
    SDL_Keycode sym;
    int vk;
  } cases[] = {
      {SDLK_a, 0x41},      {SDLK_z, 0x5A},     {SDLK_0, 0x30},      {SDLK_9, 0x39},
      {SDLK_F1, 0x70},     {SDLK_F12, 0x7B},   {SDLK_RETURN, 0x0D}, {SDLK_KP_ENTER, 0x0D},
      {SDLK_ESCAPE, 0x1B}, {SDLK_LEFT, 0x25},  {SDLK_DOWN, 0x28},   {SDLK_DELETE, 0x2E},
      {SDLK_PAGEUP, 0x21}, {SDLK_HOME, 0x24},  {SDLK_LCTRL, 0x11},  {SDLK_RSHIFT, 0x10},
      {SDLK_KP_0, 0x60},   {SDLK_COMMA, 0xBC}, {SDLK_UNKNOWN, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(vk_from_sdl_keycode(c.sym), c.vk) << c.sym;
}

TEST_F(InputTest, ModifierFlagsOnlyAfterTheWindowSawThem) {
  input_text_utf8("a");
  input_key_event(VK_CONTROL, true);
  input_key_event(VK_A, true);
  input_key_event(VK_SHIFT, true);
  input_key_event(VK_A + 1, false);
  std::vector<KeyMessage> got = drain_keys();
  // The five messages are, in order: 'a', Ctrl down, A down, Shift down, and B up. The flags of
  // the two modifier presses themselves (got[1], got[3]) are not checked.
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0].flags, 0);
  EXPECT_EQ(got[2].flags, kFlagCtrl);
  EXPECT_EQ(got[2].msg, kKeyDown);
  EXPECT_EQ(got[4].flags, kFlagCtrl | kFlagShift);
  EXPECT_EQ(got[4].msg, kKeyUp);
  // Only Ctrl is released, so Shift stays in the flags because no Shift up was sent.
  input_key_event(VK_CONTROL, false);
  EXPECT_EQ(input_modifier_flags(), kFlagShift);
}

TEST_F(InputTest, QueuesAreFifoAndDropWhenFull) {
  // x runs from 0 to capacity + 9. The queue keeps the first kMouseQueueCapacity moves and drops
  // the ten that arrive while it is full, so the first pop has x 0 and the last has x capacity -
  // 1.
  for (int i = 0; i < kMouseQueueCapacity + 10; i++) input_push_mouse({i, 0, kMouseMove, 0, 0});
  MouseMessage m;
  ASSERT_TRUE(input_pop_mouse(&m));
  EXPECT_EQ(m.x, 0);
  int n = 1;
  while (input_pop_mouse(&m)) n++;
  EXPECT_EQ(n, kMouseQueueCapacity);
  EXPECT_EQ(m.x, kMouseQueueCapacity - 1);
  EXPECT_FALSE(input_mouse_waiting());
}

}  // namespace
