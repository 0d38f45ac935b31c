// The single-line field editor: keys, double-byte input, limits, paste and
// caret placement, on a field of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ui/fieldedit.h"
#include "ui/ui.h"

namespace {

// The arrows and Delete use key codes; Backspace (8) and Ctrl+A (1) arrive as character codes.
constexpr int kLeft = kKeyArrowLeft, kRight = kKeyArrowRight, kDel = kKeyDelete;
constexpr int kBack = 8, kCtrlA = 1;

// "中" and "发" in GBK; 0xB7 is also the byte a Latin-1 middle dot would be.
constexpr unsigned char kZhong[2] = {0xD6, 0xD0};
constexpr unsigned char kFa[2] = {0xB7, 0xA2};

// The constructor resets the field to its limit, sets the start text and only then resets the
// editor state against it. The caret therefore starts after the last byte, as the cases without
// Home show.
struct Field {
  TextField f{};
  FieldEditState st{};
  explicit Field(int max_length, const char* text = "") {
    field_reset(&f, max_length);
    field_set_text(&f, text);
    field_edit_reset(&st, &f);
  }
  void keys(const std::vector<int>& codes) {
    for (int c : codes) field_key(&st, &f, c, true);
  }
  std::string text() const { return f.text; }
};

// The bytes are pushed one by one so values above 0x7F keep their exact byte values.
std::string gbk(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

}  // namespace

TEST(FieldEditor, KeysEditAndMoveByWholeCharacters) {
  const std::string zhong = gbk({kZhong[0], kZhong[1]});
  // Each case starts a fresh field with limit 30 and checks text, caret and length. The caret
  // counts bytes, so moving over a double-byte character changes it by 2. For example, "a中b" with
  // Home, Right and Delete gives caret 1 and then "ab".
  struct Case {
    const char* name;
    std::string start;
    std::vector<int> codes;
    std::string text;
    int caret;
  } cases[] = {
      {"typing appends", "", {'a', 'b', 'c'}, "abc", 3},
      {"Backspace after a double-byte character removes both bytes", "a" + zhong, {kBack}, "a", 1},
      {"Delete on a double-byte character removes both bytes",
       "a" + zhong + "b",
       {kKeyHome, kRight, kDel},
       "ab",
       1},
      {"Left steps over a whole double-byte character",
       zhong + "b",
       {kLeft, kLeft},
       zhong + "b",
       0},
      {"Right steps over a whole double-byte character",
       zhong + "b",
       {kKeyHome, kRight},
       zhong + "b",
       2},
      {"typing at the caret inserts", "ac", {kLeft, 'b'}, "abc", 2},
      {"Home and End", "abc", {kKeyHome, 'x', kKeyEnd, 'y'}, "xabcy", 5},
      {"two character messages make one double-byte character",
       "",
       {kZhong[0], kZhong[1]},
       zhong,
       2},
      {"a lead byte 0xB7 waits for its trail byte like any other",
       "",
       {kFa[0], kFa[1]},
       gbk({kFa[0], kFa[1]}),
       2},
      {"a lead byte followed by no trail byte is dropped", "", {0xD6, 13, 'a'}, "a", 1},
      {"Backspace at the start does nothing", "ab", {kKeyHome, kBack}, "ab", 0},
      {"Delete at the end does nothing", "ab", {kDel}, "ab", 2},
      {"Ctrl+A then a character replaces the field", "abc", {kCtrlA, 'x'}, "x", 1},
      {"Ctrl+A then Backspace clears", "abc", {kCtrlA, kBack}, "", 0},
      {"Ctrl+A then Delete clears", "abc", {kKeyHome, kCtrlA, kDel}, "", 0},
      {"Ctrl+A then a double-byte character replaces the field",
       "abc",
       {kCtrlA, kZhong[0], kZhong[1]},
       zhong,
       2},
      {"an arrow ends the whole-field mark", "abc", {kCtrlA, kLeft, 'x'}, "abxc", 3},
      {"DEL (127) and other control bytes insert nothing", "a", {127, 2, 0x80, 0xFF}, "a", 1},
  };
  for (const Case& c : cases) {
    Field fd(30, c.start.c_str());
    fd.keys(c.codes);
    EXPECT_EQ(fd.text(), c.text) << c.name;
    EXPECT_EQ(fd.f.caret, c.caret) << c.name;
    EXPECT_EQ(fd.f.length, static_cast<int>(c.text.size())) << c.name;
  }
}

// Limit 5 leaves four bytes of text. "123" has one free byte, so the two-byte character is dropped
// whole; the following '4' then fits, which shows that no half character was left pending.
TEST(FieldEditor, LimitsCountTheTerminatingByte) {
  Field fd(5);  // four bytes of text at most
  fd.keys({'1', '2', '3', '4', '5'});
  EXPECT_EQ(fd.text(), "1234");

  Field room_for_one(5, "123");
  room_for_one.keys({kZhong[0], kZhong[1]});
  EXPECT_EQ(room_for_one.text(), "123") << "no room for a double-byte character";
  room_for_one.keys({'4'});
  EXPECT_EQ(room_for_one.text(), "1234") << "the dropped character left no pending byte";

  Field room_for_two(5, "12");
  room_for_two.keys({kZhong[0], kZhong[1]});
  EXPECT_EQ(room_for_two.text(), gbk({'1', '2', kZhong[0], kZhong[1]}));
}

TEST(FieldEditor, MaskedCopyHasOneStarPerByte) {
  Field fd(30);
  fd.keys({'p', kZhong[0], kZhong[1]});
  // 'p' plus one double-byte character makes three bytes and so three stars; Backspace removes
  // both bytes of that character, leaving one star.
  EXPECT_STREQ(fd.f.masked, "***");
  fd.keys({kBack});
  EXPECT_STREQ(fd.f.masked, "*");
}

TEST(FieldEditor, InsertedTextIsCutAtTheLimitAndAtTheFirstLineEnd) {
  const std::string zhong = gbk({kZhong[0], kZhong[1]});
  // Limit 6 leaves five bytes, so "abcdefgh" keeps "abcde". "abcd" plus a two-byte character would
  // need six bytes, so the character is dropped.
  struct Case {
    const char* name;
    int max_length;
    std::string start, insert, text;
  } cases[] = {
      {"cut at the limit", 6, "", "abcdefgh", "abcde"},
      {"never half a double-byte character", 6, "abcd", zhong, "abcd"},
      {"a double-byte character that fits", 6, "abc", zhong + "x", "abc" + zhong},
      {"stops at a line end", 30, "", "one\ntwo", "one"},
      {"stops at a lone lead byte at the end", 30, "", "ab" + gbk({0xD6}), "ab"},
      {"inserted at the caret", 30, "ad", "bc", "abcd"},
  };
  for (const Case& c : cases) {
    Field fd(c.max_length, c.start.c_str());
    // Only this case moves the caret left first, so "bc" lands between 'a' and 'd'.
    if (c.name == std::string("inserted at the caret")) fd.keys({kLeft});
    field_insert_text(&fd.st, &fd.f, c.insert.data(), static_cast<int>(c.insert.size()));
    EXPECT_EQ(fd.text(), c.text) << c.name;
  }
}

TEST(FieldEditor, InsertionNeverOverrunsTheFieldCapacity) {
  TextField f{};
  FieldEditState st{};
  // A limit above kFieldCapacity is lowered to it. The insert then returns the number of bytes
  // taken, kFieldCapacity - 1, which keeps the last byte for the terminator.
  field_reset(&f, kFieldCapacity + 50);
  EXPECT_EQ(f.max_length, kFieldCapacity);
  std::string longer(400, 'x');
  EXPECT_EQ(field_insert_text(&st, &f, longer.data(), 400), kFieldCapacity - 1);
  EXPECT_EQ(f.text[kFieldCapacity - 1], 0);
}

TEST(FieldEditor, ClickPlacesTheCaretBeforeTheCharacterUnderTheMouse) {
  Field fd(30,
           "ab\xD6\xD0"
           "c");  // a b 中 c: columns 0 1 2-3 4
  fd.f.x = 100;
  struct Case {
    int x, caret;
  } cases[] = {{90, 0}, {100, 0}, {106, 0}, {107, 1}, {115, 2}, {122, 2}, {128, 4}, {200, 5}};
  for (const Case& c : cases) {
    field_place_caret(&fd.st, &fd.f, c.x);
    EXPECT_EQ(fd.f.caret, c.caret) << c.x;
  }
}

TEST(FieldEditor, BoxKeysAreReportedNotEdited) {
  Field fd(30, "ab");
  struct Case {
    int code;
    FieldKeyResult result;
  } cases[] = {{13, kFieldKeyOk},          {27, kFieldKeyCancel},          {9, kFieldKeyNext},
               {kKeyArrowUp, kFieldKeyUp}, {kKeyArrowDown, kFieldKeyDown}, {'x', kFieldKeyHandled}};
  // Enter, Esc, Tab, Up and Down are reported to the box and leave the text alone; only 'x' is
  // edited in.
  for (const Case& c : cases) EXPECT_EQ(field_key(&fd.st, &fd.f, c.code, true), c.result) << c.code;
  EXPECT_EQ(fd.text(), "abx");
}

// Long runs of random keys (bytes of every kind, editing and moving keys)
// never break what the boxes rely on: the text ends at its length, stays
// below the limit, the caret sits on a character boundary and the masked
// copy matches.
TEST(FieldEditor, RandomKeysKeepTheFieldWhole) {
  const int kCodes[] = {kLeft, kRight, kKeyHome, kKeyEnd, kDel, kBack, kCtrlA, 13, 27, 9};
  // A fixed seed makes every run replay the same 15-bit pseudo-random sequence, so a failing step
  // number can be reproduced.
  uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) & 0x7FFF);
  };
  for (int max_length : {2, 3, 5, 21, 31, kFieldCapacity}) {
    Field fd(max_length);
    for (int step = 0; step < 20000; ++step) {
      int r = next();
      // One value in three picks an editing or box key; the rest send a byte from 0 to 255.
      int code = r % 3 == 0 ? kCodes[(r / 3) % 10] : (r / 3) % 256;
      // Codes 3 and 22 are Ctrl+C and Ctrl+V.
      if (code == 3 || code == 22) continue;  // the clipboard has its own tests
      field_key(&fd.st, &fd.f, code, true);
      const TextField& f = fd.f;
      ASSERT_LT(f.length, max_length) << step;
      ASSERT_EQ(static_cast<int>(strlen(f.text)), f.length) << step;
      ASSERT_EQ(static_cast<int>(strlen(f.masked)), f.length) << step;
      ASSERT_GE(f.caret, 0);
      ASSERT_LE(f.caret, f.length);
      // Walking the text from the start reaches the caret exactly.
      int i = 0;
      while (i < f.caret)
        i += (static_cast<unsigned char>(f.text[i]) >= 0x81 && i + 1 < f.length) ? 2 : 1;
      ASSERT_EQ(i, f.caret) << "caret inside a character at step " << step;
    }
  }
}
