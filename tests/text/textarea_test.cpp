// Text area: layout, keys, selection, clipboard, undo, mouse, wheel and
// drawing, driven through the same entry points the panels use.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/state.h"
#include "gfx/gfx.h"
#include "platform/clipboard.h"
#include "platform/input.h"
#include "platform/window.h"
#include "store/records.h"
#include "text/text.h"

// The view state lies where the node record keeps it.
static_assert(kRecCaretOffset == kNodeViewStateOffset);
static_assert(kRecWidthOffset == kNodeTextWidthOffset);
static_assert(kRecHeightOffset == kNodeTextHeightOffset);
static_assert(kRecFontCodeOffset == kNodeFontSizeOffset);
static_assert(kTextRecordSize == kNodeRecordSize && kTextBufferSize == kNodeBodySize);

namespace {

// Short aliases keep the key tables below readable.
constexpr int kL = kCodeLeft, kR = kCodeRight, kU = kCodeUp, kD = kCodeDown;
constexpr int kDel = kCodeDelete, kBs = kCodeBackspace;

// Builds the string from length rather than stopping at a NUL, so the result includes the three
// padding line feeds the area keeps at its end.
std::string text_of(const TextArea* a) { return std::string(a->text, a->length); }
// Adds the three line feeds every area keeps at its end, so expected texts can be written without
// them.
std::string padded(const std::string& s) { return s + "\n\n\n"; }

// Screen point of a cell (row on screen, column) of an area at (0, 0).
int cell_x(const TextArea* a, int column) {
  // Gives the middle of a cell, not its left edge, so a click lands inside the intended character.
  // For example, with 8 px cells, column 3 sits at x + kCanvasLeft + inset + 24 + 4.
  return a->x + kCanvasLeft + a->text_inset + column * a->char_width + a->char_width / 2;
}
int cell_y(const TextArea* a, int row) {
  // Uses the same half-cell offset vertically, so the point falls inside display row `row` rather
  // than on the border between two rows.
  return a->y + kCanvasTop + a->text_inset + row * a->line_height + a->line_height / 2;
}

// Holds Control down for the calls inside its scope. The destructor releases it and clears input,
// so a later test never sees Control still held.
struct CtrlHeld {
  CtrlHeld() { input_key_event(VK_CONTROL, true); }
  ~CtrlHeld() {
    input_key_event(VK_CONTROL, false);
    input_clear();
  }
};

// Sends each code through the same key entry point the panels use, in order, and drops the return
// values.
void press(TextArea* a, std::initializer_list<int> codes) {
  for (int c : codes) textarea_key(a, c);
}

void type(TextArea* a, const std::string& s) {
  // Iterates as unsigned char so bytes above 0x7F arrive as 128–255 rather than negative ints. A
  // double-byte character is therefore sent as two separate key calls.
  for (unsigned char c : s) textarea_key(a, c);
}

// The line table an edit left must equal a fresh layout of the same text.
void expect_layout_exact(TextArea* a) {
  // Copies the line table first, because the full layout below overwrites `lines` in place.
  std::vector<DisplayLine> incremental(a->lines, a->lines + a->line_count);
  int rows = a->total_rows;
  int caret = a->caret;
  // Relays out the whole text from scratch. Every display line's start, length and row must then
  // match what the edit's own update left behind.
  textarea_layout(a, false);
  ASSERT_EQ(incremental.size(), static_cast<size_t>(a->line_count));
  for (int i = 0; i < a->line_count; i++) {
    ASSERT_EQ(incremental[i].start, a->lines[i].start) << "line " << i;
    ASSERT_EQ(incremental[i].length, a->lines[i].length) << "line " << i;
    ASSERT_EQ(incremental[i].row, a->lines[i].row) << "line " << i;
  }
  EXPECT_EQ(rows, a->total_rows);
  // A full relayout must also leave the caret byte where the edit put it.
  EXPECT_EQ(caret, a->caret);
}

class TextAreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // `g_text` is shared by every area: the pending first byte, the send request, focus and caret
    // blink all live there. It is reset so one test cannot leak into the next.
    g_text = TextState{};
    input_clear();
  }
  void TearDown() override {
    // Areas are destroyed here, before the members holding `owners_` are destroyed, so each buffer
    // outlives the area that points into it.
    for (TextArea* a : areas_) textarea_destroy(a);
    g_text = TextState{};
  }

  // An area over its own external buffer (the composition area by default).
  TextArea* make(const std::string& text, int variant = kVariantComposition, int width = 400,
                 int height = 300, uint8_t code = 0) {
    // Each Owner is allocated on the heap so the buffer and code addresses handed to the binding
    // stay put while `owners_` grows.
    auto owner = std::make_unique<Owner>();
    owner->buffer.assign(kTextBufferSize, 0);
    // Copies at most `kTextBufferSize - 1` bytes into the zero-filled buffer, so it always ends in
    // a NUL.
    memcpy(owner->buffer.data(), text.data(), std::min<size_t>(text.size(), kTextBufferSize - 1));
    owner->code = code;
    // The 3 here is the value the assistant test later reads back as `send_request_slot`. The last
    // field is null, so the area starts from the buffer's own text.
    TextBinding b{variant,      0,       3,      owner->buffer.data(), kTextBufferSize,
                  &owner->code, nullptr, nullptr};
    // Areas are placed at (0, 0), which is what `cell_x` and `cell_y` assume.
    TextArea* a = textarea_create(&b, 0, 0, width, height);
    owners_.push_back(std::move(owner));
    areas_.push_back(a);
    return a;
  }

  // A node body editing a node record and its body in place.
  TextArea* make_node(const std::string& text, std::vector<uint8_t>* record,
                      std::vector<char>* body) {
    // A zero-filled record holds caret, top row and line fields of 0, plus font code 0.
    record->assign(kNodeRecordSize, 0);
    (*record)[kNodeFontSizeOffset] = 0;
    body->assign(kNodeBodySize, 0);
    memcpy(body->data(), text.data(), text.size());
    // A node body binds no size-code pointer. It binds the record instead, where the area keeps
    // its view state.
    TextBinding b{kVariantNodeBody, 0,      0, body->data(), kNodeBodySize, nullptr,
                  record->data(),   nullptr};
    TextArea* a = textarea_create(&b, 0, 0, 400, 300);
    areas_.push_back(a);
    return a;
  }

  struct Owner {
    std::vector<char> buffer;
    uint8_t code;
  };
  std::vector<std::unique_ptr<Owner>> owners_;
  std::vector<TextArea*> areas_;
};

// [SECTION] layout

TEST_F(TextAreaTest, PaddingMakesTheTextEndWithThreeLineFeeds) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"", "\n\n\n"},
      {"abc", "abc\n\n\n"},
      {"abc\n", "abc\n\n\n"},
      {"abc\n\n\n", "abc\n\n\n"},
      {"abc\n\n\n\n", "abc\n\n\n\n"},
      // A line feed three bytes from the end is not enough: the caret must
      // reach the last line.
      {"ab\nc\n", "ab\nc\n\n\n"},
      {"a\n\nb", "a\n\nb\n\n\n"},
  };
  // The padding is applied when the area is created. `"abc\n"` gains two line feeds to end in
  // three, while four trailing line feeds are kept as they are.
  for (const Case& c : cases) {
    TextArea* a = make(c.text);
    EXPECT_EQ(text_of(a), c.expected) << c.text;
  }
}

// The wrap width is 70 px and cells are 7 px. Nine letters use 63 px, leaving 7 px, so a 14 px
// character wraps. Eight letters leave exactly 14 px, so it fits, and the line then takes its line
// feed: 8 + 2 + 1 = 11 bytes.
TEST_F(TextAreaTest, WrapUsesFixedSevenAndFourteenPixelThresholds) {
  struct Case {
    std::string text;
    int first_line_length;
  } cases[] = {
      {std::string(11, 'a'), 10},         // ten fit in 70 px, the eleventh wraps
      {std::string(9, 'a') + "中", 9},    // 7 px left: the double-byte one wraps
      {std::string(8, 'a') + "中", 11},   // 14 px left: it fits (and the line feed)
      {std::string(10, 'a') + "\n", 11},  // exactly full, then its line feed
  };
  for (const Case& c : cases) {
    TextArea* a = make(c.text);
    // These fields are overridden after creation, so the layout has to be rerun by hand to take
    // them into account.
    a->char_width = 7;
    a->wrap_width = 70;
    textarea_layout(a, false);
    EXPECT_EQ(a->lines[0].length, c.first_line_length) << c.text;
    // The next line starts where the first one ends, so wrapping neither skips nor repeats a byte.
    EXPECT_EQ(a->lines[1].start, c.first_line_length) << c.text;
  }
}

TEST_F(TextAreaTest, ControlBytesBecomeSpacesAtTheNextLayout) {
  TextArea* a = make(
      "a\tb\rc\x01"
      "d");
  // The tab, CR and byte 1 were cleaned by the layout that runs at creation.
  EXPECT_EQ(text_of(a), padded("a b c d"));
  // Pasted control bytes too; a pasted CR LF keeps its LF.
  textarea_paste_text(a, "x\ty\r\n", 5);
  EXPECT_EQ(text_of(a), padded("x y \na b c d"));
}

TEST_F(TextAreaTest, LoneFirstBytesAreShownAsQuestionMarks) {
  TextArea* a = make("ab\xB0\nc\xB0");
  EXPECT_EQ(text_of(a), padded("ab?\nc?"));
}

TEST_F(TextAreaTest, NarrowCanvasStillShowsOneCharacterPerLine) {
  // Even a line narrower than one cell still takes a whole character. A single-byte character
  // gives a 1-byte line, and the double-byte one gives a 2-byte line.
  TextArea* a = make("ab中", kVariantComposition, 30, 300);  // canvas 2 px wide
  ASSERT_EQ(a->line_count, 6);
  EXPECT_EQ(a->lines[0].length, 1);
  EXPECT_EQ(a->lines[2].length, 2);
}

// [SECTION] keys

struct KeyCase {
  // Names the case in failure messages.
  const char* name;
  std::string text;
  std::vector<int> keys;
  std::string expected;  // without the padding
  // Expected caret as a byte offset into the text after the keys.
  int caret;
};

TEST_F(TextAreaTest, KeyTable) {
  // In "down keeps the column", three Rights give column 3. Down through "xy" snaps to its end,
  // but the next Down lands at 8 + 3 = 11 on the long line, and typing Q moves the caret to 12.
  const KeyCase cases[] = {
      {"type at start", "abc", {'x'}, "xabc", 1},
      {"right then type", "abc", {kR, 'x'}, "axbc", 2},
      {"right steps over a double-byte character", "中a", {kR, 'x'}, "中xa", 3},
      {"left steps back over it", "中a", {kR, kR, kL, 'x'}, "中xa", 3},
      {"left at 0 does nothing", "ab", {kL, 'x'}, "xab", 1},
      {"right stops at the end of the text", "ab", {kR, kR, kR, kR, 'x'}, "abx", 3},
      {"delete removes a double-byte character", "中a", {kDel}, "a", 0},
      {"delete at the end does nothing", "ab", {kR, kR, kDel}, "ab", 2},
      {"delete joins lines", "a\nb", {kR, kDel}, "ab", 1},
      {"backspace removes a double-byte character", "a中b", {kR, kR, kBs}, "ab", 1},
      {"backspace at 0 does nothing", "ab", {kBs}, "ab", 0},
      {"backspace at column 0 joins lines", "a\n中", {kD, kBs}, "a中", 1},
      {"enter splits the line", "ab", {kR, kCodeEnter}, "a\nb", 2},
      {"home", "abc", {kR, kR, kCodeHome, 'x'}, "xabc", 1},
      {"end stops before the line feed", "abc\nd", {kCodeEnd, 'x'}, "abcx\nd", 4},
      {"down keeps the column",
       "abcd\nxy\nlong line",
       {kR, kR, kR, kD, kD, 'Q'},
       "abcd\nxy\nlonQg line",
       12},
      {"down snaps into a short line", "abcd\nxy\nz", {kR, kR, kR, kD, 'Q'}, "abcd\nxyQ\nz", 8},
      {"up on line 0 does nothing", "ab", {kU, 'x'}, "xab", 1},
      {"down on the last lines does nothing", "ab", {kD, 'x'}, "xab", 1},
      {"double-byte input", "", {0xD6, 0xD0}, "中", 2},
      {"select all then type replaces", "abc", {kCodeCtrlA, 'z'}, "z", 1},
      {"select all then backspace empties", "abc", {kCodeCtrlA, kBs}, "", 0},
      {"select all then delete empties", "abc\ndef", {kCodeCtrlA, kDel}, "", 0},
      {"esc alone does nothing", "ab", {kCodeEsc}, "ab", 0},
      // Esc completes a waiting first byte; layout then cleans the pair.
      {"esc completes a pending byte", "ab", {0xD6, kCodeEsc}, "? ab", 2},
      {"tab changes nothing", "ab", {9}, "ab", 0},
      {"ctrl+x changes nothing", "ab", {24}, "ab", 0},
      {"ctrl+backspace (127) changes nothing", "ab", {127}, "ab", 0},
      {"ctrl+enter in a composition area changes nothing", "ab", {kCodeCtrlEnter}, "ab", 0},
      {"ctrl+z outside node bodies changes nothing", "ab", {'x', kCodeCtrlZ}, "xab", 1},
  };
  // Each case gets a fresh area, so no caret, selection or remembered column carries over from the
  // previous case.
  for (const KeyCase& c : cases) {
    TextArea* a = make(c.text);
    for (int k : c.keys) textarea_key(a, k);
    EXPECT_EQ(text_of(a), padded(c.expected)) << c.name;
    EXPECT_EQ(a->caret, c.caret) << c.name;
    // No first byte may be left waiting in the shared state when the keys are done.
    EXPECT_EQ(g_text.pending_count, 0) << c.name;
    expect_layout_exact(a);
  }
}

TEST_F(TextAreaTest, PlaceholderShowsWhileOnlyThePaddingIsLeft) {
  // The placeholder runs far to the right of where one typed letter ends.
  auto shows_placeholder = [](TextArea* a) {
    // Draws the area, then looks on its first row from three cells to the right. Any pixel that is
    // not the background there is taken to be placeholder text.
    textarea_draw(a);
    for (int y = 0; y < a->line_height; y++)
      for (int x = 3 * a->char_width; x < a->canvas_width; x++)
        if ((getpixel(x, y, a->canvas) & 0xFFFFFF) != (kAreaBackground & 0xFFFFFF)) return true;
    return false;
  };
  TextArea* a = make("");
  EXPECT_STREQ(a->placeholder, "正文组合区...");
  EXPECT_TRUE(shows_placeholder(a));
  type(a, "x");
  // A length of 4 is one letter plus the three padding line feeds. After the Backspace, length 3
  // means only padding is left.
  EXPECT_EQ(a->length, 4);
  EXPECT_FALSE(shows_placeholder(a));
  press(a, {kBs});
  EXPECT_EQ(a->length, 3);
  EXPECT_TRUE(shows_placeholder(a));
}

TEST_F(TextAreaTest, EndOnWrappedLinesAndRememberedColumnThirty) {
  // 400 px wide: canvas 372, 8 px cells, 46 per line.
  std::string long_line;
  for (int i = 0; i < 60; i++) long_line += static_cast<char>('a' + i % 26);
  TextArea* a = make(long_line);
  ASSERT_EQ(a->char_width, 8);
  ASSERT_EQ(a->lines[0].length, 46);
  press(a, {kCodeEnd});
  EXPECT_EQ(a->caret_line, 0) << "End on a wrapped line stays on it";
  EXPECT_EQ(a->caret, 45) << "before the last letter";
  EXPECT_EQ(a->remembered_column, kEndRememberedColumn);

  // A wrapped line that ends in a double-byte character: before it.
  std::string chinese;
  for (int i = 0; i < 30; i++) chinese += "中";
  TextArea* c = make(chinese);
  press(c, {kCodeEnd});
  EXPECT_EQ(c->caret_line, 0);
  // The last character on the wrapped line is double-byte, so End stops two bytes before the
  // line's end rather than inside that character.
  EXPECT_EQ(c->caret, c->lines[0].length - 2);

  // The 40-byte lines fit unwrapped in 46 cells. "short\n" is 6 bytes and each 40-byte line plus
  // its line feed is 41.
  TextArea* b = make("short\n" + std::string(40, 'b') + "\n" + std::string(40, 'c'));
  press(b, {kCodeEnd});
  EXPECT_EQ(b->caret, 5) << "before the line feed";
  // With End remembered, Down lands 30 bytes into the 40-byte line, not at its end.
  press(b, {kD});
  EXPECT_EQ(b->caret, 6 + 30);
  press(b, {kU});
  EXPECT_EQ(b->caret, 5);
  // From the short line, two Downs reach the third text line, which starts at 6 + 41. The
  // remembered column still gives offset 30 there.
  press(b, {kD, kD});
  EXPECT_EQ(b->caret, 6 + 41 + 30);
  EXPECT_EQ(b->remembered_column, kEndRememberedColumn);
  press(b, {kL});
  // Any horizontal move drops the remembered column back to -1.
  EXPECT_EQ(b->remembered_column, -1);
}

TEST_F(TextAreaTest, CtrlHomeAndCtrlEnd) {
  std::string text;
  for (int i = 0; i < 50; i++) text += "line\n";
  TextArea* a = make(text);
  {
    CtrlHeld ctrl;
    // Ctrl+End puts the caret just after the last real byte and before the three padding line
    // feeds. That is why both checks subtract `kPaddingLineFeeds`.
    press(a, {kCodeEnd});
  }
  EXPECT_EQ(a->caret_line, a->line_count - kPaddingLineFeeds);
  EXPECT_EQ(a->caret, a->length - kPaddingLineFeeds);
  EXPECT_GT(a->top_row, 0) << "the caret line is scrolled into view";
  {
    CtrlHeld ctrl;
    press(a, {kCodeHome});
  }
  EXPECT_EQ(a->caret, 0);
  EXPECT_EQ(a->top_row, 0);

  // Far more lines than a screen (or a thousand) still reach the end.
  std::string many;
  for (int i = 0; i < 5000; i++) many += "x\n";
  // Five thousand text lines go far beyond the visible rows, so Ctrl+End must walk the whole line
  // table.
  TextArea* b = make(many + "last");
  {
    CtrlHeld ctrl;
    press(b, {kCodeEnd});
  }
  EXPECT_EQ(b->caret, b->length - kPaddingLineFeeds) << "after the last word";
  type(b, "!");
  // The last 8 bytes are "last!" plus three line feeds, so the typed byte went in after the final
  // word and before the padding.
  EXPECT_EQ(text_of(b).substr(b->length - 8), "last!\n\n\n");
}

TEST_F(TextAreaTest, PageDownAndPageUp) {
  std::string text;
  for (int i = 0; i < 100; i++) text += "L\n";
  TextArea* a = make(text);
  // Each page key moves both the caret line and the top row by `visible_rows`.
  int vr = a->visible_rows;
  ASSERT_GT(vr, 2);
  press(a, {kCodePageDown});
  EXPECT_EQ(a->caret_line, vr);
  EXPECT_EQ(a->top_row, vr);
  press(a, {kCodePageDown});
  EXPECT_EQ(a->caret_line, 2 * vr);
  press(a, {kCodePageUp});
  EXPECT_EQ(a->caret_line, vr);
  press(a, {kCodePageUp, kCodePageUp});
  EXPECT_EQ(a->caret_line, 0);
  EXPECT_EQ(a->top_row, 0);
}

TEST_F(TextAreaTest, InsertionAndPasteLimits) {
  // Pasting 100 bytes into 65450 inserts 47.
  TextArea* a = make(std::string(65447, 'a'));
  // 65447 letters plus three line feeds make 65450. A 100-byte paste fills only up to
  // `kPasteLengthLimit`: 47 bytes, inserted at the caret, which starts at 0.
  ASSERT_EQ(a->length, 65450);
  std::string hundred(100, 'b');
  EXPECT_EQ(textarea_paste_text(a, hundred.data(), 100), 47);
  EXPECT_EQ(a->length, kPasteLengthLimit);
  EXPECT_EQ(a->caret, 47);
  EXPECT_EQ(textarea_paste_text(a, hundred.data(), 100), 0) << "no room left";

  // A cut never keeps half of a double-byte character.
  TextArea* c = make(std::string(65448, 'a'));
  std::string chinese;
  for (int i = 0; i < 30; i++) chinese += "中";
  // 65448 letters plus padding make 65451, leaving 46 bytes, which is exactly 23 whole double-byte
  // characters.
  EXPECT_EQ(textarea_paste_text(c, chinese.data(), static_cast<int>(chinese.size())), 46);

  // Typing at 65500 is ignored; at 65499 it is taken.
  TextArea* full = make(std::string(65497, 'a'));
  // Typing and Enter are allowed up to 65500 bytes, above the paste limit. At exactly 65500 both
  // are refused and return 0.
  ASSERT_EQ(full->length, 65500);
  EXPECT_EQ(textarea_key(full, 'x'), 0);
  EXPECT_EQ(full->length, 65500);
  press(full, {kCodeEnter});
  EXPECT_EQ(full->length, 65500);
  TextArea* almost = make(std::string(65496, 'a'));
  ASSERT_EQ(almost->length, 65499);
  EXPECT_EQ(textarea_key(almost, 'x'), 1);
  EXPECT_EQ(almost->length, 65500);
}

TEST_F(TextAreaTest, CtrlEnterRaisesTheSendRequestOnlyInAssistantAreas) {
  // Uses the assistant variant, whose kind and placeholder differ from the composition area's.
  TextArea* ask = make("question", kVariantAsk);
  EXPECT_STREQ(ask->placeholder, "询问区...，Ctrl+Enter发送");
  EXPECT_EQ(ask->area_kind, kAreaKindAsk);
  // Ctrl+Enter returns 0 because the text is unchanged. It only raises the shared send request and
  // records the binding's slot.
  EXPECT_EQ(textarea_key(ask, kCodeCtrlEnter), 0);
  EXPECT_EQ(text_of(ask), padded("question"));
  EXPECT_EQ(g_text.send_request, 1);
  EXPECT_EQ(g_text.send_request_slot, 3);

  // The request lives in shared state, so it is cleared before checking that a composition area
  // leaves it alone.
  g_text.send_request = 0;
  TextArea* composition = make("text");
  press(composition, {kCodeCtrlEnter});
  EXPECT_EQ(g_text.send_request, 0);
  EXPECT_EQ(text_of(composition), padded("text"));
}

TEST_F(TextAreaTest, DoubleByteCharacterSplitAcrossTwoAreas) {
  TextArea* first = make("one");
  TextArea* second = make("two");
  // The waiting first byte is kept in the shared state, not in the area. It completes in whichever
  // area receives the next byte.
  textarea_key(first, 0xD6);
  textarea_key(second, 0xD0);
  EXPECT_EQ(text_of(first), padded("one"));
  EXPECT_EQ(text_of(second), padded("中two"));
  EXPECT_EQ(second->caret, 2);
}

TEST_F(TextAreaTest, ChangedFlagIsSetByEditsOnly) {
  TextArea* a = make("abc");
  EXPECT_EQ(a->changed, 0);
  // Moving the caret does not set `changed`. Only edits do.
  press(a, {kR, kCodeEnd, kCodeHome, kD});
  EXPECT_EQ(a->changed, 0);
  type(a, "x");
  EXPECT_EQ(a->changed, 1);
}

TEST_F(TextAreaTest, CountText) {
  TextArea* a = make("中文ab");
  char out[kCountTextCapacity];
  textarea_count_text(a, out, sizeof out);
  // Each double-byte character counts as one and each single byte as half: 2 + 2 × 0.5 = 3.0. The
  // padding line feeds add nothing, and the typed x raises the count to 3.5.
  EXPECT_STREQ(out, "3.0 字");
  type(a, "x");
  textarea_count_text(a, out, sizeof out);
  EXPECT_STREQ(out, "3.5 字");
}

TEST_F(TextAreaTest, SaveBackWritesTextAndFontCode) {
  std::vector<char> buffer(kTextBufferSize + 1, 0);
  // Byte 0 is the size code and the text follows it. The binding is given `buffer + 1` as the text
  // and `buffer` itself as the code pointer.
  buffer[0] = 5;  // the composition buffer: size code, then the text
  memcpy(buffer.data() + 1, "draft", 5);
  TextBinding b{kVariantComposition,
                0,
                0,
                buffer.data() + 1,
                kTextBufferSize,
                reinterpret_cast<uint8_t*>(buffer.data()),
                nullptr,
                nullptr};
  TextArea* a = textarea_create(&b, 0, 0, 400, 300);
  areas_.push_back(a);
  EXPECT_EQ(a->font_code, 5);
  type(a, "my ");
  // A composition area edits its own copy, so the owner's buffer stays as it was until save-back.
  EXPECT_STREQ(buffer.data() + 1, "draft") << "untouched until save back";
  {
    CtrlHeld ctrl;
    // Ctrl+wheel up steps the size code from 5 to 6. Save-back then writes that code along with
    // the text.
    textarea_wheel(a, 1);
  }
  textarea_save_back(a);
  // The text is written back with its padding line feeds, and "my " was typed at caret 0.
  EXPECT_STREQ(buffer.data() + 1, "my draft\n\n\n");
  EXPECT_EQ(buffer[0], 6);
}

TEST_F(TextAreaTest, InitialTextReplacesTheOwnersText) {
  std::vector<char> owner(kTextBufferSize, 0);
  memcpy(owner.data(), "old question", 12);
  // The last binding field is an initial text. When it is given, even empty, it replaces whatever
  // the owner's buffer held.
  TextBinding b{kVariantAsk, 0, 0, owner.data(), kTextBufferSize, nullptr, nullptr, ""};
  TextArea* a = textarea_create(&b, 0, 0, 400, 300);
  areas_.push_back(a);
  EXPECT_EQ(text_of(a), padded(""));
}

// [SECTION] node bodies: record and undo

TEST_F(TextAreaTest, NodeBodyKeepsItsViewStateInTheNodeRecord) {
  std::vector<uint8_t> record;
  std::vector<char> body;
  TextArea* a = make_node("first\nsecond", &record, &body);
  press(a, {kD, kR, kR});
  auto i32 = [&](int offset) {
    int32_t v;
    memcpy(&v, record.data() + offset, 4);
    return v;
  };
  EXPECT_EQ(i32(kRecCaretOffset), 8);
  EXPECT_EQ(i32(kRecCaretLineOffset), 1);
  EXPECT_EQ(i32(kRecCaretColumnOffset), 2);
  EXPECT_EQ(i32(kRecWidthOffset), 400);
  EXPECT_EQ(i32(kRecHeightOffset), 300);
  EXPECT_EQ(record[kRecFontCodeOffset], 0);
  // Unlike a composition area, a node body edits the body buffer directly.
  EXPECT_EQ(a->text, body.data()) << "the body is edited in place";
  EXPECT_EQ(a->text_inset, kNodeBodyInset);

  // A re-created area comes back with the caret where it was.
  textarea_destroy(a);
  // Popped from the list so TearDown does not destroy this area a second time.
  areas_.pop_back();
  TextBinding b{kVariantNodeBody, 0,      0, body.data(), kNodeBodySize, nullptr,
                record.data(),    nullptr};
  TextArea* again = textarea_create(&b, 0, 0, 400, 300);
  areas_.push_back(again);
  EXPECT_EQ(again->caret, 8);
  EXPECT_EQ(again->caret_line, 1);
}

TEST_F(TextAreaTest, DamagedViewStateIsClamped) {
  // Every record byte is 0xFF, which gives out-of-range view values.
  std::vector<uint8_t> record(kNodeRecordSize, 0xFF);
  // The body holds no NUL, so the area has to find its own bound on the length.
  std::vector<char> body(kNodeBodySize, 'x');  // no NUL at all
  TextBinding b{kVariantNodeBody, 0,      0, body.data(), kNodeBodySize, nullptr,
                record.data(),    nullptr};
  TextArea* a = textarea_create(&b, 0, 0, 400, 300);
  areas_.push_back(a);
  EXPECT_LT(a->length, kTextBufferSize);
  EXPECT_EQ(a->text[a->length], 0);
  EXPECT_GE(a->caret, 0);
  // The caret must sit before the three padding line feeds.
  EXPECT_LE(a->caret, a->length - 3);
  EXPECT_GE(a->top_row, 0);
  EXPECT_LT(a->top_row, a->total_rows);
  // These keys and the draw run on the clamped state and must stay within the buffers.
  press(a, {kD, kCodeEnd, kCodePageDown, 'q', kBs});
  textarea_draw(a);
}

TEST_F(TextAreaTest, UndoAndRedoAcrossEnterAndDoubleByteTyping) {
  std::vector<uint8_t> record;
  std::vector<char> body;
  // Enter and double-byte typing each take a snapshot, while plain letters do not, as the step
  // comments say.
  TextArea* a = make_node("\n\n\n", &record, &body);
  type(a, "ab");
  press(a, {kCodeEnter});  // snapshot
  // This record byte changes between the Enter snapshot and the next one. It shows that a snapshot
  // holds the whole record, not just the text.
  record[5000] = 9;        // something else in the node record changes
  type(a, "中");           // snapshot
  type(a, "c");            // none yet
  ASSERT_EQ(text_of(a), padded("ab\n中c"));

  // `changed` is the return value of the key: 1 when the text moved, 0 when there is nothing left
  // to undo or redo.
  struct Step {
    int key;
    int changed;
    std::string text;
    int caret;
  } steps[] = {
      {kCodeCtrlZ, 1, "ab\n中", 5},  // the trailing typing first
      {kCodeCtrlZ, 1, "ab\n", 3},    {kCodeCtrlZ, 1, "", 0},
      {kCodeCtrlZ, 0, "", 0},  // the oldest: nothing
      {kCodeCtrlY, 1, "ab\n", 3},    {kCodeCtrlY, 1, "ab\n中", 5},
      {kCodeCtrlY, 1, "ab\n中c", 6}, {kCodeCtrlY, 0, "ab\n中c", 6},  // the newest: nothing
  };
  for (const Step& s : steps) {
    EXPECT_EQ(textarea_key(a, s.key), s.changed) << s.text;
    EXPECT_EQ(text_of(a), padded(s.text));
    EXPECT_EQ(a->caret, s.caret) << s.text;
  }
  // Redo back to the newest state keeps the changed record byte.
  EXPECT_EQ(record[5000], 9);
  press(a, {kCodeCtrlZ, kCodeCtrlZ});
  // Two undos reach the "ab\n" snapshot, which was taken before byte 5000 was set to 9.
  EXPECT_EQ(record[5000], 0) << "the whole node record is restored";
  EXPECT_EQ(a->changed, 1);

  // A new step after undoing drops the redo steps.
  press(a, {kCodeEnter});
  // The Enter that follows the undos dropped every redo step, so Ctrl+Y has nothing to do.
  EXPECT_EQ(textarea_key(a, kCodeCtrlY), 0);
  press(a, {kCodeCtrlZ});
  EXPECT_EQ(text_of(a), padded("ab\n"));
}

TEST_F(TextAreaTest, ItemMarkersAreNotTornByDeleteOrBackspaceInNodeBodies) {
  // In a node body, a line like "**htp:00" counts as an item marker.
  const std::string text = "ab\n**htp:00\nrest";
  std::vector<uint8_t> record;
  std::vector<char> body;
  TextArea* node = make_node(text, &record, &body);
  press(node, {kR, kR});
  // The caret is at 2, at the end of "ab". Delete would pull the marker line up into "ab", so the
  // key is refused and returns 0.
  EXPECT_EQ(textarea_key(node, kDel), 0) << "the line would join the marker";
  press(node, {kD, kD, kCodeHome});
  // "rest" starts at 3 + 9 = 12, just after the marker line's line feed.
  ASSERT_EQ(node->caret, 12);
  // Backspace after a marker takes the whole item, never a part of it.
  EXPECT_EQ(textarea_key(node, kBs), 1) << "a marker ends at the caret";
  // Backspace took all nine bytes "**htp:00\n" at once, leaving the caret at 3.
  EXPECT_EQ(text_of(node), padded("ab\nrest"));
  EXPECT_EQ(node->caret, 3);
  // Elsewhere such text is only text; so is a broken marker in a body.
  TextArea* plain = make(text);
  // In a composition area, Backspace at the start of "rest" removes only the line feed.
  press(plain, {kD, kD, kBs});
  EXPECT_EQ(text_of(plain), padded("ab\n**htp:00rest"));
  std::vector<uint8_t> record2;
  std::vector<char> body2;
  // A letter after the digit means this line is not a marker, so Backspace joins the lines as it
  // would anywhere else.
  TextArea* broken = make_node("**htp:0x\nz", &record2, &body2);
  press(broken, {kD, kBs});
  EXPECT_EQ(text_of(broken), padded("**htp:0xz"));
}

TEST_F(TextAreaTest, UndoKeepsAtMostAHundredSnapshots) {
  std::vector<uint8_t> record;
  std::vector<char> body;
  TextArea* a = make_node("", &record, &body);
  for (int i = 0; i < 150; i++) press(a, {kCodeEnter});
  // 150 Enters each take a snapshot, but only `kUndoCapacity` are kept.
  ASSERT_EQ(a->undo->count, kUndoCapacity);
  int undone = 0;
  while (textarea_key(a, kCodeCtrlZ)) undone++;
  // Undo can step back through every kept snapshot except the oldest, which is the state it
  // finally restores.
  EXPECT_EQ(undone, kUndoCapacity - 1);
  // The oldest kept snapshot is the one after the 51st Enter.
  EXPECT_EQ(a->length, 51 + 3);
}

// [SECTION] selection, mouse and clipboard

TEST_F(TextAreaTest, DragSelectsAcrossWrappedLines) {
  // Sixty digits wrap after 46, so column 5 of row 1 is byte 51.
  std::string text;
  for (int i = 0; i < 60; i++) text += static_cast<char>('0' + i % 10);
  TextArea* a = make(text);
  ASSERT_EQ(a->lines[0].length, 46);
  for (bool backwards : {false, true}) {
    int x0 = cell_x(a, 40), y0 = cell_y(a, 0), x1 = cell_x(a, 5), y1 = cell_y(a, 1);
    // A backwards drag must give the same ordered range as a forwards one.
    if (backwards) std::swap(x0, x1), std::swap(y0, y1);
    textarea_mouse_down(a, x0, y0);
    // A middle drag point lets the selection pass through an intermediate state before reaching
    // its end.
    textarea_mouse_drag(a, (x0 + x1) / 2, (y0 + y1) / 2, 0, 0);
    textarea_mouse_drag(a, x1, y1, 0, 0);
    textarea_mouse_up(a, x1, y1);
    EXPECT_EQ(a->selection_state, kSelectionMade);
    EXPECT_EQ(a->selection_from, 40);
    // The end is exclusive, but the cell under the release point is included: 46 + 5 + 1 = 52.
    EXPECT_EQ(a->selection_to, 46 + 6) << "the character under the end is included";
    int from, to;
    ASSERT_TRUE(textarea_line_selection(a, 0, &from, &to));
    EXPECT_EQ(from, 40);
    EXPECT_EQ(to, 46);
    ASSERT_TRUE(textarea_line_selection(a, 1, &from, &to));
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 6);
    EXPECT_FALSE(textarea_line_selection(a, 2, &from, &to));
    // A click after a selection clears it.
    textarea_mouse_down(a, x1, y1);
    // A click without a drag after a selection leaves nothing selected.
    textarea_mouse_up(a, x1, y1);
    EXPECT_EQ(a->selection_state, kSelectionNone);
  }
  // Dragging again and deleting removes exactly the selected bytes.
  textarea_mouse_down(a, cell_x(a, 40), cell_y(a, 0));
  textarea_mouse_drag(a, cell_x(a, 5), cell_y(a, 1), 0, 0);
  textarea_mouse_up(a, cell_x(a, 5), cell_y(a, 1));
  press(a, {kBs});
  // Backspace removes bytes 40 to 51, exactly the dragged range, and leaves the caret at its
  // start.
  EXPECT_EQ(text_of(a), padded(text.substr(0, 40) + text.substr(52)));
  EXPECT_EQ(a->caret, 40);
}

TEST_F(TextAreaTest, ClickPlacesTheCaretOnCharacterStarts) {
  // Columns map to bytes as a=0 and b=1, then 中 at 2–3, c=4, d=5 and the line feed at 6. Line "xy"
  // starts at byte 7.
  TextArea* a = make("ab中cd\nxy");
  struct Case {
    int column, row, caret;
  } cases[] = {
      {0, 0, 0}, {1, 0, 1},  {2, 0, 2}, {3, 0, 2},  // inside 中: its first byte
      {4, 0, 4}, {40, 0, 6},                        // past the end: before the line feed
      {1, 1, 8}, {30, 5, 9},                        // below the text: its end
  };
  // Each click is a down and an up at the same point, with no drag in between.
  for (const Case& c : cases) {
    textarea_mouse_down(a, cell_x(a, c.column), cell_y(a, c.row));
    textarea_mouse_up(a, cell_x(a, c.column), cell_y(a, c.row));
    EXPECT_EQ(a->caret, c.caret) << c.column << "," << c.row;
  }
  // Outside the canvas nothing moves.
  textarea_mouse_down(a, a->width + 5, cell_y(a, 0));
  // A press beyond the area's width leaves the caret at 9, where the last click put it.
  EXPECT_EQ(a->caret, 9);
}

TEST_F(TextAreaTest, WheelScrollsAndCtrlWheelStepsTheSizeCode) {
  std::string text;
  for (int i = 0; i < 40; i++) text += "row\n";
  TextArea* a = make(text);
  // A negative wheel value scrolls down, so -3 moves the top row to 3. The +5 that follows is
  // clamped at row 0.
  textarea_wheel(a, -3);
  EXPECT_EQ(a->top_row, 3);
  textarea_wheel(a, 5);
  EXPECT_EQ(a->top_row, 0);
  for (int i = 0; i < 100; i++) textarea_wheel(a, -1);
  EXPECT_EQ(a->top_row, a->total_rows - a->visible_rows);
  // Scrolling is not an edit, so `changed` stays 0.
  EXPECT_EQ(a->changed, 0);

  // The cases show the size code stepping 2 up to 0, 0 up to 3 and down to 2, and 3 down to 0.
  // Codes 1 and 9 do not move past themselves.
  struct Case {
    uint8_t code;
    int direction;
    int expected;
  } cases[] = {{9, 1, 9}, {1, -1, 1}, {2, 1, 0}, {0, -1, 2}, {0, 1, 3}, {8, 1, 9}, {3, -1, 0}};
  for (const Case& c : cases) {
    TextArea* b = make("size", kVariantComposition, 400, 300, c.code);
    {
      CtrlHeld ctrl;
      textarea_wheel(b, c.direction);
    }
    EXPECT_EQ(b->font_code, c.expected) << int(c.code);
    EXPECT_EQ(b->font_height, kFontHeights[c.expected]);
    // `changed` is set only when the code really moved.
    EXPECT_EQ(b->changed, c.expected != c.code ? 1 : 0);
  }
}

TEST_F(TextAreaTest, ThumbDragScrollsToBothEnds) {
  std::string text;
  for (int i = 0; i < 200; i++) text += "row\n";
  // Two hundred rows make the thumb shorter than its track, so it can be dragged.
  TextArea* a = make(text);
  ASSERT_LT(a->thumb_length, a->track_length);
  // Presses the middle of the scroll-bar column, at the middle of the thumb.
  int x = a->width - kScrollBarWidth / 2;
  int y = kScrollBarTop + a->thumb_position + a->thumb_length / 2;
  textarea_mouse_down(a, x, y);
  ASSERT_TRUE(a->thumb_dragging);
  // The last argument adds up over the drag: +1000, then a net -1000, then half the free track.
  // The checks expect the bottom, then the top, then a point between them.
  textarea_mouse_drag(a, x, y + 1000, 0, 1000);
  EXPECT_EQ(a->top_row, a->total_rows - a->visible_rows);
  EXPECT_EQ(a->thumb_position, a->track_length - a->thumb_length);
  textarea_mouse_drag(a, x, y - 1000, 0, -2000);
  EXPECT_EQ(a->top_row, 0);
  EXPECT_EQ(a->thumb_position, 0);
  textarea_mouse_drag(a, x, y, 0, 1000 + (a->track_length - a->thumb_length) / 2);
  EXPECT_GT(a->top_row, 0);
  EXPECT_LT(a->top_row, a->total_rows - a->visible_rows);
  textarea_mouse_up(a, x, y);
  EXPECT_FALSE(a->thumb_dragging);
  // Dragging the thumb scrolls the view but never moves the caret.
  EXPECT_EQ(a->caret, 0) << "a thumb drag does not move the caret";
}

class ClipboardAreaTest : public TextAreaTest {
 protected:
  void SetUp() override {
    TextAreaTest::SetUp();
    // The clipboard lives in SDL's video subsystem, which the window starts.
    ASSERT_TRUE(window_open(200, 100, 0, 0, true, false));
    // Without video there is no system clipboard to test against.
    if (!g_window.video) GTEST_SKIP() << "no SDL video";
  }
};

TEST_F(ClipboardAreaTest, CopyAndPasteRoundTripGbkText) {
  TextArea* source = make("中文abc\n第二行");
  // The clipboard receives the UTF-8 form of the area's double-byte text.
  press(source, {kCodeCtrlA, kCodeCtrlC});
  char* system = SDL_GetClipboardText();
  EXPECT_STREQ(system, reinterpret_cast<const char*>(u8"中文abc\n第二行"));
  SDL_free(system);

  TextArea* target = make("X");
  press(target, {kCodeCtrlV});
  EXPECT_EQ(text_of(target), padded("中文abc\n第二行X"));
  // The paste goes in at caret 0, before "X". It is 2 + 2 + 3 + 1 + 6 = 14 bytes, so the caret
  // lands at 14.
  EXPECT_EQ(target->caret, 14);

  // Text from elsewhere with CR LF line ends arrives with LF.
  SDL_SetClipboardText(reinterpret_cast<const char*>(u8"一\r\n二\r\n"));
  // Pasting converts the CR LF pairs from elsewhere into single line feeds.
  TextArea* other = make("");
  press(other, {kCodeCtrlV});
  EXPECT_EQ(text_of(other), padded("一\n二\n"));

  // A partial selection copies exactly its bytes.
  textarea_mouse_down(source, cell_x(source, 2), cell_y(source, 0));
  // Dragging from column 2 of row 0 to column 2 of row 1 covers bytes 2 through 11: 文, "abc", the
  // line feed, 第 and 二, which is 10 bytes.
  textarea_mouse_drag(source, cell_x(source, 2), cell_y(source, 1), 0, 0);
  textarea_mouse_up(source, cell_x(source, 2), cell_y(source, 1));
  EXPECT_EQ(textarea_copy(source), 10);
  ClipboardText clip = clipboard_get_text();
  ASSERT_EQ(clip.status, kClipboardTextPresent);
  EXPECT_EQ(std::string(clip.text, clip.length), "文abc\n第二");
  clipboard_free_text(&clip);
}

TEST_F(ClipboardAreaTest, PasteWithSelectAllReplacesTheWholeText) {
  SDL_SetClipboardText("new");
  TextArea* a = make("old text\nmore");
  // With select-all active, the paste replaces the whole text, and the caret lands after "new" at
  // 3.
  press(a, {kCodeCtrlA, kCodeCtrlV});
  EXPECT_EQ(text_of(a), padded("new"));
  EXPECT_EQ(a->caret, 3);
  // Without select-all a made selection is replaced.
  textarea_mouse_down(a, cell_x(a, 0), cell_y(a, 0));
  // The drag covers columns 0 and 1, so "ne" is selected and replaced by "new", giving "neww".
  textarea_mouse_drag(a, cell_x(a, 1), cell_y(a, 0), 0, 0);
  textarea_mouse_up(a, cell_x(a, 1), cell_y(a, 0));
  press(a, {kCodeCtrlV});
  EXPECT_EQ(text_of(a), padded("neww"));
}

TEST_F(TextAreaTest, FocusDrivesTheInputMethod) {
  ASSERT_TRUE(window_open(200, 100, 0, 0, true, false));
  TextArea* a = make("abc");
  // The screen origin given here becomes the base for the input-method position.
  textarea_focus(a, 100, 50);
  EXPECT_TRUE(g_window.text_input);
  press(a, {kR, kR});
  // The input method follows the caret. After two Rights it sits two cells to the right of the
  // canvas origin.
  EXPECT_EQ(g_text.ime_x, 100 + kCanvasLeft + 2 * a->char_width);
  EXPECT_EQ(g_text.ime_y, 50 + kCanvasTop);
  // Clearing the focus also stops text input.
  textarea_focus(nullptr, 0, 0);
  EXPECT_FALSE(g_window.text_input);
}

// [SECTION] drawing

TEST_F(TextAreaTest, CaretIsDrawnOnlyInTheFocusedAreaWhileTheBlinkIsOn) {
  TextArea* a = make("\nabc");  // line 0 is blank: only the caret is dark there
  auto caret_pixel = [&]() {
    textarea_draw(a);
    return getpixel(1, a->font_height / 2, a->canvas) & 0xFFFFFF;
  };
  // `caret_phase` is the shared blink state. At 1 the caret is shown, but only in the area that
  // has the focus.
  g_text.caret_phase = 1;
  EXPECT_EQ(caret_pixel(), kAreaBackground & 0xFFFFFF) << "not focused";
  textarea_focus(a, 0, 0);
  EXPECT_EQ(caret_pixel(), kTextColour & 0xFFFFFF);
  g_text.caret_phase = 0;
  EXPECT_EQ(caret_pixel(), kAreaBackground & 0xFFFFFF) << "blink off";
}

TEST_F(TextAreaTest, AreaThatLosesTheFocusDropsItsCaretWithoutAnotherDraw) {
  // The board redraws a card's body only when it changed and copies its
  // frame otherwise: the frame must lose the caret with the focus, and
  // without reading the text, which its owner may have let go of by then.
  auto frame_pixels = [](const TextArea* t) {
    // Reads the composed frame pixel by pixel, not the canvas.
    std::vector<uint32_t> v;
    for (int y = 0; y < t->height; y++)
      for (int x = 0; x < t->width; x++) v.push_back(getpixel(x, y, t->frame) & 0xFFFFFF);
    return v;
  };
  TextArea* a = make("abc\ndef");
  TextArea* b = make("xyz");
  // After one Right, the caret stands over "b", so it covers text pixels.
  press(a, {kR});  // the caret stands over the "b": it covers text pixels
  textarea_draw(a);
  const std::vector<uint32_t> unfocused = frame_pixels(a);
  const std::string text(a->text, a->length);
  // The blink is on, so a focused, freshly drawn frame shows the caret.
  g_text.caret_phase = 1;
  struct Case {
    const char* name;
    TextArea* next;
  };
  for (const Case& c :
       {Case{"focus moved to another area", b}, Case{"focus taken away", nullptr}}) {
    // Restores the real text before each case, because the previous case overwrote it.
    memcpy(a->text, text.data(), text.size());
    textarea_focus(a, 0, 0);
    textarea_draw(a);
    ASSERT_NE(frame_pixels(a), unfocused) << c.name << ": no caret drawn";
    // Overwrites the text so that any redraw from it would show W's, not "abc".
    memset(a->text, 'W', text.size());  // a redraw would show this
    textarea_focus(c.next, 0, 0);
    // The frame must lose the caret as soon as the focus moves, and must match the unfocused frame
    // without reading the text again.
    EXPECT_EQ(frame_pixels(a), unfocused) << c.name;
  }
  memcpy(a->text, text.data(), text.size());
  // Focusing the focused area again keeps its caret.
  textarea_focus(b, 0, 0);
  // Drawing b while it has the focus gives a frame that includes its caret.
  textarea_draw(b);
  const std::vector<uint32_t> with_caret = frame_pixels(b);
  // Focusing the area that already has the focus must not erase its caret.
  textarea_focus(b, 0, 0);
  EXPECT_EQ(frame_pixels(b), with_caret);
}

TEST_F(TextAreaTest, SelectionAndScrollBarAreDrawn) {
  // Counts the pixels of one colour, comparing only the low 24 bits as the other checks do.
  auto count = [](IMAGE* im, uint32_t colour) {
    int n = 0;
    for (int y = 0; y < im->height; y++)
      for (int x = 0; x < im->width; x++)
        n += (getpixel(x, y, im) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
  };
  TextArea* a = make("abc");
  textarea_draw(a);
  EXPECT_EQ(count(a->canvas, kSelectionColour), 0);
  // Three characters fit on screen, so no thumb is drawn.
  EXPECT_EQ(count(a->frame, kThumbColour), 0) << "short text: no thumb";
  press(a, {kCodeCtrlA});
  textarea_draw(a);
  EXPECT_GT(count(a->canvas, kSelectionColour), 0);

  std::string text;
  for (int i = 0; i < 100; i++) text += "row\n";
  TextArea* b = make(text);
  textarea_draw(b);
  // With 100 rows and top row 0, the thumb starts at the top of the track.
  int x = b->width - kScrollBarWidth / 2;
  EXPECT_EQ(getpixel(x, kScrollBarTop + b->thumb_length / 2, b->frame) & 0xFFFFFF,
            kThumbColour & 0xFFFFFF);
  // Hovering over the thumb draws it in the hot colour.
  textarea_mouse_move(b, x, kScrollBarTop + b->thumb_length / 2);
  textarea_draw(b);
  EXPECT_EQ(getpixel(x, kScrollBarTop + b->thumb_length / 2, b->frame) & 0xFFFFFF,
            kThumbHotColour & 0xFFFFFF);
}

TEST_F(TextAreaTest, RendersASampleForPeopleToLookAt) {
  TextArea* a = make(
      "Brevix 文本区：中文与 ASCII mixed text wraps at the canvas edge without splitting "
      "双字节字符。\n第二段 second paragraph, 选择从这里开始 and ends here.\n"
      "第三行\tTab 变成空格。",
      kVariantComposition, 420, 220);
  // The caret stays where the drag began.
  textarea_mouse_down(a, cell_x(a, 10), cell_y(a, 2));
  textarea_mouse_drag(a, cell_x(a, 20), cell_y(a, 3), 0, 0);
  textarea_mouse_up(a, cell_x(a, 20), cell_y(a, 3));
  textarea_focus(a, 0, 0);
  g_text.caret_phase = 1;
  textarea_draw(a);
  // Writes the drawn frame to a file for people to look at, and expects 0 back.
  EXPECT_EQ(writepng(a->frame, "/tmp/textarea_sample.png"), 0);
  EXPECT_EQ(a->selection_state, kSelectionMade);
  EXPECT_EQ(a->caret_line, 2);
}

// [SECTION] bad input and exactness

TEST_F(TextAreaTest, HugeAndBrokenTextsStayInsideTheBuffer) {
  // 32767 double-byte characters make 65534 bytes.
  std::string chinese;
  for (int i = 0; i < 32767; i++) chinese += "中";
  std::string many_lines;
  for (int i = 0; i < 5000; i++) many_lines += "x\n";
  std::string garbage;
  std::mt19937 rng(7);
  // Random bytes from 1 to 255 include no NUL, so strlen must equal the length below.
  for (int i = 0; i < 70000; i++) garbage += static_cast<char>(1 + rng() % 255);
  const std::string inputs[] = {
      std::string(65535, 'a'),   chinese, many_lines, garbage, "abc\xB0", "\xFF\xFF\xFF",
      std::string(3000, '\x81'),
  };
  for (const std::string& input : inputs) {
    // Each input is cut to one byte under the buffer size. The area must still find room for its
    // padding within that size.
    TextArea* a = make(input.substr(0, kTextBufferSize - 1));
    ASSERT_LE(a->length, kTextBufferSize - 1);
    ASSERT_EQ(static_cast<int>(strlen(a->text)), a->length);
    // Mixes moves, page keys, typing, a double-byte pair, Enter, Backspace and Delete on each
    // oversized text.
    press(a, {kD, kCodeEnd, kCodePageDown, kCodePageDown, 'x', 0xD6, 0xD0, kCodeEnter, kBs, kDel});
    {
      CtrlHeld ctrl;
      press(a, {kCodeEnd});
      textarea_wheel(a, 1);
    }
    // Select-all plus Delete must leave only the padding, whatever came before.
    press(a, {kCodeCtrlA, kDel});
    EXPECT_EQ(text_of(a), padded(""));
    textarea_draw(a);
  }
}

// In a narrow node body a marker spans several display lines, and what is
// typed after it on its text line decides whether it is one: the lines from
// the marker on are cut again, as a fresh layout cuts them.
TEST_F(TextAreaTest, TypingAfterAMarkerLookalikeKeepsTheLayoutExact) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<int> keys;
  } cases[] = {
      {"digit typed completes it", "ab", {'*', '*', 'h', 't', 'p', ':', '0'}},
      {"letter after the digit unmakes it", "ab**htp:0", {'x'}},
      {"backspace removes the letter", "ab**htp:0x", {kBs}},
      {"line feed ends it", "ab**htp:0", {kCodeEnter, 'c'}},
  };
  for (const Case& c : cases) {
    // A 60 px wide node body holds only a few cells per line, so a marker spans several display
    // lines.
    TextArea* a = make(c.text, kVariantNodeBody, 60);
    // One Right per byte of the text puts the caret at its end, before the padding.
    for (size_t i = 0; i < c.text.size(); i++) textarea_key(a, kR);  // caret at the end
    for (int k : c.keys) {
      textarea_key(a, k);
      SCOPED_TRACE(c.name);
      // The layout is checked after every key, not just once at the end.
      expect_layout_exact(a);
    }
  }
  // A marker typed where a full line wraps joins that line once it is one.
  int per_line = make(std::string(40, 'a'), kVariantNodeBody, 60)->lines[0].length;
  // Fills exactly one display line, so the marker starts just where a line wraps.
  TextArea* a = make(std::string(per_line, 'a'), kVariantNodeBody, 60);
  for (int i = 0; i < per_line; i++) textarea_key(a, kR);
  for (char k : std::string("**htp:0")) {
    textarea_key(a, k);
    SCOPED_TRACE("marker at a wrap");
    expect_layout_exact(a);
  }
}

TEST_F(TextAreaTest, RandomEditsKeepTheLayoutExactAndTheBufferBounded) {
  // A fixed seed makes any failure repeatable.
  std::mt19937 rng(12345);
  std::string seed_text;
  for (int i = 0; i < 3000; i++) {
    // About a tenth of the seed text is line feeds and three tenths are double-byte characters.
    // The rest are single letters from b to j.
    int r = rng() % 10;
    seed_text += r == 0 ? "\n" : r < 4 ? "中" : std::string(1, static_cast<char>('a' + r));
  }
  TextArea* a = make(seed_text, kVariantComposition, 300, 200);
  // Includes lone first bytes and a tab, which the layout has to clean.
  const int keys[] = {kL,         kR,        kU,       kD,          kDel,          kBs,
                      kCodeEnter, kCodeHome, kCodeEnd, kCodePageUp, kCodePageDown, 'q',
                      ' ',        0xB0,      0xA1,     9,           kCodeCtrlA};
  for (int step = 0; step < 3000; step++) {
    // One step in twenty pastes random bytes, one in twenty makes a mouse drag, and the rest are
    // keys.
    int what = rng() % 20;
    if (what == 0) {
      std::string paste;
      int n = rng() % 300;
      for (int i = 0; i < n; i++) paste += static_cast<char>(1 + rng() % 255);
      textarea_paste_text(a, paste.data(), n);
    } else if (what == 1) {
      int x = rng() % a->width, y = rng() % a->height;
      textarea_mouse_down(a, x, y);
      // The drag's y runs from one area height above to twice the height below, so it often leaves
      // the canvas.
      textarea_mouse_drag(a, rng() % a->width, rng() % (3 * a->height) - a->height, 0, 0);
      textarea_mouse_up(a, x, y);
    } else {
      textarea_key(a, keys[rng() % (sizeof keys / sizeof keys[0])]);
    }
    // After every step, the text must stay inside the buffer, end in a NUL and end in the three
    // padding line feeds.
    ASSERT_LE(a->length, kTextBufferSize - 1);
    ASSERT_EQ(a->text[a->length], 0);
    ASSERT_EQ(text_of(a).substr(a->length - 3), "\n\n\n");
    // Every 50th step and the end compare the line table with a fresh layout.
    if (step % 50 == 0) expect_layout_exact(a);
  }
  expect_layout_exact(a);
}

}  // namespace
