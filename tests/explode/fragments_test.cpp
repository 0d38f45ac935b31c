// Fragments of display lines, picking sentences on real text areas,
// marking and the collection, copying, and the sentence reply put in place.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "explode/explode.h"
#include "gfx/gfx.h"
#include "platform/clipboard.h"
#include "platform/window.h"

namespace {

// Passed to explode_lines by explode(); the tests expect a fragment's y to be kLh times its line,
// its height to be kFh, and its x and width to be kCw times its start and cell count.
constexpr int kCw = 8, kLh = 23, kFh = 16;  // handmade geometry
// Stored as area_kind in each collection entry that mark_pick adds; remark only restores marks
// whose entries carry the kind it is given.
constexpr int kDraftKind = 10, kRewriteKind = 11;

// Passes just the first two bytes of the mark to mark_code, giving the value a fragment stores in
// its code field for the delimiter that ended it.
int code_of(const char* mark) {
  return mark_code(static_cast<uint8_t>(mark[0]), static_cast<uint8_t>(mark[1]));
}

// Display lines cut by hand: the text is their concatenation.
struct Lines {
  // Concatenation of all parts; each DisplayLine indexes into it by byte offset.
  std::string text;
  std::vector<DisplayLine> lines;
  // A part without a trailing "\n" stands for a line the display wrapped, so its sentence may
  // carry on into the next part.
  explicit Lines(const std::vector<std::string>& parts) {
    for (const std::string& p : parts) {
      DisplayLine d{};
      // Lines sit end to end: each starts where the previous part ended, so start plus length of
      // one line equals start of the next.
      d.start = static_cast<int>(text.size());
      d.length = static_cast<int>(p.size());
      // Row equals the line index, so with top_row 0 a line's row is its screen row.
      d.row = static_cast<int>(lines.size());
      d.kind = kLineText;
      d.rows = 1;
      d.pixel_height = kLh;
      lines.push_back(d);
      text += p;
    }
  }
};

// Joins the texts of the picked fragments with "|" so a whole pick compares as one string; every
// item must name an existing fragment, since fragment_at's result is dereferenced.
std::string texts_of(const FragmentTable& t, const FragmentPick& pick) {
  std::string s;
  for (int i = 0; i < pick.count; i++) {
    if (i) s += "|";
    s += fragment_at(&t, pick.items[i].line, pick.items[i].index)->text;
  }
  return s;
}

class FragmentsTest : public ::testing::Test {
 protected:
  // The rules and the collection are process-wide state, so each test starts from the defaults and
  // an empty g_collection.
  void SetUp() override {
    rules_reset();
    collection_clear();
    fragments_init(&table_);
    pick_clear(&pick_);
  }
  // Clearing the globals again means a test that fails midway leaves no marks or toggled rules
  // behind for the next one.
  void TearDown() override {
    fragments_free(&table_);
    for (TextArea* a : areas_) textarea_destroy(a);
    collection_clear();
    rules_reset();
  }

  // Returns the number of fragments explode_lines produced, which the tests compare against.
  int explode(const Lines& l) {
    return explode_lines(&table_, l.text.data(), l.lines.data(), static_cast<int>(l.lines.size()),
                         kCw, kLh, kFh);
  }

  // A draft area at (30, 40) over its own buffer.
  TextArea* area(const std::string& text, int width = 400, int height = 300) {
    // Each area gets its own zero-filled buffer behind a unique_ptr, so the address handed to the
    // area stays put while buffers_ grows; the zero fill terminates any text shorter than the
    // buffer.
    buffers_.push_back(std::make_unique<std::vector<char>>(kTextBufferSize, 0));
    std::vector<char>& b = *buffers_.back();
    memcpy(b.data(), text.data(), text.size());
    // Binds the area to the draft variant, this test's buffer and the fixture's font_ byte.
    TextBinding binding{kVariantDraft, 0, 0, b.data(), kTextBufferSize, &font_, nullptr, nullptr};
    TextArea* a = textarea_create(&binding, 30, 40, width, height);
    // EXPECT rather than ASSERT because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    EXPECT_NE(a, nullptr);
    areas_.push_back(a);
    return a;
  }

  // Owner coordinates of the middle of a fragment's box.
  static void centre_of(const TextArea* a, const Fragment& f, int line, int* x, int* y) {
    *x = a->x + kCanvasLeft + a->text_inset + f.x + f.width / 2;
    *y = a->y + kCanvasTop + a->text_inset + (a->lines[line].row - a->top_row) * a->line_height +
         f.height / 2;
  }

  FragmentTable table_;
  FragmentPick pick_;
  uint8_t font_ = 0;
  // Owns the text buffers for as long as the areas that point into them live.
  std::vector<std::unique_ptr<std::vector<char>>> buffers_;
  // Every area made by area() is destroyed in TearDown.
  std::vector<TextArea*> areas_;
};

// [SECTION] fragments

TEST_F(FragmentsTest, ChineseSentenceGivesTwoFragmentsOfFourCells) {
  Lines l({"你好，世界。\n"});
  ASSERT_EQ(explode(l), 2);
  struct Expected {
    const char* text;
    int start, last, cells, code;
  };
  // Each fragment covers four cells of text, while start and last run from 0 to 5 and 6 to 11: the
  // first span reaches past the word over its closing mark, and the second starts right after it,
  // at x = kCw * 6.
  const Expected expected[] = {{"你好", 0, 5, 4, code_of("，")}, {"世界", 6, 11, 4, code_of("。")}};
  for (int i = 0; i < 2; i++) {
    const Fragment* f = fragment_at(&table_, 0, i);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->text, expected[i].text);
    EXPECT_EQ(f->start, expected[i].start);
    EXPECT_EQ(f->last, expected[i].last);
    EXPECT_EQ(f->cells, expected[i].cells);
    EXPECT_EQ(f->code, expected[i].code);
    EXPECT_EQ(f->open, 0);
    EXPECT_EQ(f->joins_previous, 0);
    EXPECT_EQ(f->x, kCw * expected[i].start);
    EXPECT_EQ(f->y, 0);
    EXPECT_EQ(f->width, kCw * 4);
    EXPECT_EQ(f->height, kFh);
  }
}

TEST_F(FragmentsTest, CellsFollowTheDelimiterThatEndedTheToken) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> toggles;
    std::string line;
    std::vector<int> cells;
  };
  // Cases trace how cells are counted: ",," yields two fragments raised to one cell each, a lone
  // "。" gives one fragment of zero cells, and 150 commas on one line give only 100 fragments.
  const Case cases[] = {
      {"single-byte delimiter", {}, "abc,\n", {3}},
      {"lone comma raised to one cell", {}, ",,\n", {1, 1}},
      {"lone mark gets no cells", {}, "。\n", {0}},
      {"line feed", {}, "abc\n", {3}},
      {"wrapped", {}, "abc", {3}},
      {"brace pair: the word before '}' is a cell short",
       {{kRuleSingle, 19}, {kRuleSingle, 20}},
       "{abc}\n",
       {1, 2}},
      {"more than a line holds", {}, std::string(150, ',') + "\n", std::vector<int>(100, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Reset per case so one case's toggles never carry into the next.
    rules_reset();
    for (auto [table, index] : c.toggles) rules_toggle(table, index);
    Lines l({c.line});
    ASSERT_EQ(explode(l), static_cast<int>(c.cells.size()));
    for (size_t i = 0; i < c.cells.size(); i++)
      EXPECT_EQ(fragment_at(&table_, 0, static_cast<int>(i))->cells, c.cells[i]) << i;
  }
}

TEST_F(FragmentsTest, WrappedSentenceJoinsAcrossLines) {
  // "aaaa" and "bbbb" have no line feed, so one sentence runs over three lines and ends at the ".
  // " inside the third.
  Lines l({"aaaa", "bbbb", "cc. dd\n", "ee\n"});
  ASSERT_EQ(explode(l), 5);
  struct Expected {
    int line, index;
    const char* text;
    int open, joins;
  };
  // open marks a fragment whose sentence goes on into the next line; joins_previous marks one that
  // continues the line before. "cc" joins but is not open because ". " ends it there.
  const Expected expected[] = {{0, 0, "aaaa", 1, 0},
                               {1, 0, "bbbb", 1, 1},
                               {2, 0, "cc", 0, 1},
                               {2, 1, "dd", 0, 0},
                               {3, 0, "ee", 0, 0}};
  for (const Expected& e : expected) {
    const Fragment* f = fragment_at(&table_, e.line, e.index);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->text, e.text);
    EXPECT_EQ(f->open, e.open) << e.text;
    EXPECT_EQ(f->joins_previous, e.joins) << e.text;
    EXPECT_EQ(f->y, kLh * e.line);
  }
  // Out of range asks get nothing.
  EXPECT_EQ(fragment_at(&table_, 0, 1), nullptr);
  EXPECT_EQ(fragment_at(&table_, 4, 0), nullptr);
  EXPECT_EQ(fragment_at(&table_, -1, 0), nullptr);
  EXPECT_EQ(fragment_count(&table_, 9), 0);
}

TEST_F(FragmentsTest, ALoneDelimiterAfterAWrapEndsTheSentence) {
  // The wrapped "abcd" would join the next line; a lone "，" there (no
  // cells to pick) or a lone "," closes it instead.
  const char* second_lines[] = {"，ef\n", ",ef\n"};
  for (const char* second : second_lines) {
    SCOPED_TRACE(second);
    Lines l({"abcd", second});
    ASSERT_EQ(explode(l), 3);
    EXPECT_EQ(fragment_at(&table_, 0, 0)->open, 0);
    EXPECT_EQ(fragment_at(&table_, 1, 0)->joins_previous, 0);
    // With the sentence closed, picking from "abcd" takes only that one fragment.
    EXPECT_EQ(pick_sentence(&table_, {0, 0}, &pick_), 1);
  }
}

TEST_F(FragmentsTest, PickSentenceFromEveryPart) {
  Lines l({"x. aaaa", "bbbb", "cccc", "dd. y\n"});
  ASSERT_EQ(explode(l), 6);
  // One reference inside each of the four lines of the wrapped sentence; each must pick the same
  // four fragments in text order.
  const FragmentRef parts[] = {{0, 1}, {1, 0}, {2, 0}, {3, 0}};
  for (FragmentRef r : parts) {
    EXPECT_EQ(pick_sentence(&table_, r, &pick_), 4) << r.line;
    EXPECT_EQ(texts_of(table_, pick_), "aaaa|bbbb|cccc|dd") << r.line;
  }
  EXPECT_EQ(pick_sentence(&table_, {0, 0}, &pick_), 1);
  EXPECT_EQ(pick_sentence(&table_, {3, 1}, &pick_), 1);
  EXPECT_EQ(pick_sentence(&table_, {3, 2}, &pick_), 0);
}

TEST_F(FragmentsTest, TableGrowsAndKeepsSlotMarksWhenExplodedAgain) {
  std::vector<std::string> parts;
  // 1000 lines of three fragments each push the table well past a few entries, so it must grow
  // while keeping every line reachable.
  for (int i = 0; i < 1000; i++) parts.push_back("a,b,c\n");
  Lines l(parts);
  ASSERT_EQ(explode(l), 3000);
  EXPECT_STREQ(fragment_at(&table_, 999, 2)->text, "c");
  // The pick is built by hand so that only fragment (500, 1) is marked.
  pick_.count = 1;
  pick_.items[0] = {500, 1};
  mark_pick(&table_, &pick_, kDraftKind);
  // Exploding the same lines again must leave that one mark on its slot and none on its neighbour.
  ASSERT_EQ(explode(l), 3000);
  EXPECT_EQ(fragment_at(&table_, 500, 1)->marked, 1);
  EXPECT_EQ(fragment_at(&table_, 500, 0)->marked, 0);
}

// [SECTION] picking on a real area

TEST_F(FragmentsTest, ClickOnAnyLineOfAWrappedSentencePicksItWhole) {
  // A probe area of the default size gives the column count, so the sentence below wraps the same
  // way whatever the font width.
  TextArea* probe = area("x");
  int columns = probe->visible_columns;
  ASSERT_GT(columns, 8);
  // One sentence without a delimiter over a bit more than two lines, then
  // a short one.
  std::string sentence(columns * 2 + columns / 2, 'w');
  TextArea* a = area("Hi. " + sentence + ". End.\n");
  ASSERT_GT(explode_area(&table_, a), 0);
  ASSERT_GE(a->line_count, 3);
  ASSERT_EQ(fragment_count(&table_, 1), 1);
  for (int line = 0; line < 3; line++) {
    SCOPED_TRACE(line);
    int index = line == 0 ? fragment_count(&table_, 0) - 1 : 0;
    const Fragment* f = fragment_at(&table_, line, index);
    int x, y;
    centre_of(a, *f, line, &x, &y);
    // A click on any of the three parts picks all three in order and records which line was
    // clicked.
    ASSERT_EQ(pick_at(a, &table_, &pick_, x, y), 3);
    EXPECT_TRUE(pick_.active);
    EXPECT_EQ(pick_.clicked.line, line);
    std::string whole;
    for (int i = 0; i < pick_.count; i++)
      whole += fragment_at(&table_, pick_.items[i].line, pick_.items[i].index)->text;
    EXPECT_EQ(whole, sentence);
  }
  // Outside every box: nothing, and the pick is cleared.
  EXPECT_EQ(pick_at(a, &table_, &pick_, a->x + a->width - 2, a->y + a->height - 2), 0);
  // A click near the area's bottom right corner hits no box, so the earlier pick is dropped as
  // well.
  EXPECT_FALSE(pick_.active);
  EXPECT_EQ(pick_.count, 0);
}

TEST_F(FragmentsTest, PickFollowsTheScrolledRows) {
  std::string text;
  for (int i = 0; i < 40; i++) text += "line" + std::to_string(i) + ".\n";
  TextArea* a = area(text);
  explode_area(&table_, a);
  a->top_row = 10;
  const Fragment* f = fragment_at(&table_, 10, 0);
  int x, y;
  centre_of(a, *f, 10, &x, &y);
  ASSERT_EQ(pick_at(a, &table_, &pick_, x, y), 1);
  EXPECT_EQ(pick_.items[0].line, 10);
  EXPECT_STREQ(fragment_at(&table_, 10, 0)->text, "line10");
}

// [SECTION] marks and the collection

TEST_F(FragmentsTest, CtrlClickMarksThePickInOrderAndASecondOneUnmarks) {
  Lines l({"one. aaaa", "bbbb", "cc. two.\n"});
  ASSERT_EQ(explode(l), 5);
  // Something collected before stays first.
  pick_sentence(&table_, {0, 0}, &pick_);
  // A pick marked with the rewrite kind goes into the collection first; its one entry must stay
  // ahead of later ones.
  EXPECT_EQ(mark_pick(&table_, &pick_, kRewriteKind), 1);

  pick_sentence(&table_, {1, 0}, &pick_);
  // The wrapped sentence "aaaa bbbb cc" adds three entries after it, in pick order.
  EXPECT_EQ(mark_pick(&table_, &pick_, kDraftKind), 3);
  ASSERT_EQ(g_collection.count, 4);
  struct Entry {
    uint32_t kind, line, index;
    const char* text;
  };
  // Each entry records the kind it was marked with, its line and index, and its text.
  const Entry expected[] = {
      {11, 0, 0, "one"}, {10, 0, 1, "aaaa"}, {10, 1, 0, "bbbb"}, {10, 2, 0, "cc"}};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(g_collection.entries[i].area_kind, expected[i].kind);
    EXPECT_EQ(g_collection.entries[i].line, expected[i].line);
    EXPECT_EQ(g_collection.entries[i].index, expected[i].index);
    EXPECT_STREQ(g_collection.entries[i].text, expected[i].text);
  }
  for (FragmentRef r : {FragmentRef{0, 1}, FragmentRef{1, 0}, FragmentRef{2, 0}})
    EXPECT_EQ(fragment_at(&table_, r.line, r.index)->marked, 1);

  char text[256];
  // Entries are joined by single spaces: 3 + 1 + 4 + 1 + 4 + 1 + 2 = 16 bytes.
  EXPECT_EQ(collection_text(text, sizeof text), 16);
  EXPECT_STREQ(text, "one aaaa bbbb cc");

  // Marking an already marked pick again removes its three entries and clears their marks, leaving
  // only "one".
  EXPECT_EQ(mark_pick(&table_, &pick_, kDraftKind), 3);
  ASSERT_EQ(g_collection.count, 1);
  EXPECT_STREQ(g_collection.entries[0].text, "one");
  EXPECT_EQ(fragment_at(&table_, 1, 0)->marked, 0);
}

TEST_F(FragmentsTest, RemarkFollowsTheCollectionAndAFullCollectionTakesNoMore) {
  Lines l({"a,b,c\n"});
  explode(l);
  pick_.count = 2;
  pick_.items[0] = {0, 0};
  pick_.items[1] = {0, 2};
  mark_pick(&table_, &pick_, kDraftKind);
  // clear_marks clears the flags on the fragments but leaves the collection, which remark then
  // reads.
  clear_marks(&table_);
  EXPECT_EQ(fragment_at(&table_, 0, 0)->marked, 0);
  // Entries here were made with kDraftKind, so remarking with the rewrite kind restores nothing.
  remark(&table_, kRewriteKind);  // another area's marks
  EXPECT_EQ(fragment_at(&table_, 0, 0)->marked, 0);
  remark(&table_, kDraftKind);
  EXPECT_EQ(fragment_at(&table_, 0, 0)->marked, 1);
  EXPECT_EQ(fragment_at(&table_, 0, 1)->marked, 0);
  EXPECT_EQ(fragment_at(&table_, 0, 2)->marked, 1);

  // With the collection reported full, marking another fragment must add no entry.
  g_collection.count = kCollectionCapacity;
  pick_.count = 1;
  pick_.items[0] = {0, 1};
  mark_pick(&table_, &pick_, kDraftKind);
  EXPECT_EQ(g_collection.count, kCollectionCapacity);

  // Picks naming nothing are ignored.
  collection_clear();
  pick_.items[0] = {7, 0};
  EXPECT_EQ(mark_pick(&table_, &pick_, kDraftKind), 0);
  EXPECT_EQ(g_collection.count, 0);
}

TEST_F(FragmentsTest, CollectionTextIsCutAtACharacterBoundary) {
  Lines l({"你好，世界。\n"});
  explode(l);
  pick_.count = 2;
  pick_.items[0] = {0, 0};
  pick_.items[1] = {0, 1};
  mark_pick(&table_, &pick_, kDraftKind);
  struct Case {
    int capacity;
    const char* expected;
  };
  // Characters are three bytes each and one that does not fit whole is dropped, not split:
  // capacity 4 gives just "你" and capacity 1 an empty string; n is the byte count of what was
  // written.
  const Case cases[] = {{100, "你好 世界"}, {8, "你好 世"}, {7, "你好 "}, {4, "你"}, {1, ""}};
  for (const Case& c : cases) {
    char out[100];
    int n = collection_text(out, c.capacity);
    EXPECT_STREQ(out, c.expected) << c.capacity;
    EXPECT_EQ(n, static_cast<int>(strlen(c.expected)));
  }
}

// [SECTION] sentence reply

TEST_F(FragmentsTest, SentenceReplyTakesThePickAndKeepsTheClosingMark) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<FragmentRef> pick;
    const char* reply;
    const char* expected;
  };
  // The picked fragments and the delimiters between them give way to the reply, while the mark
  // that closed the last picked fragment stays; the reply's own trailing comma, full stop or line
  // feeds are trimmed so the mark is not doubled.
  const Case cases[] = {
      {"two fragments", {"你好，世界。\n"}, {{0, 0}, {0, 1}}, "新的句子", "新的句子。\n"},
      {"the reply's own comma trimmed",
       {"你好，世界。\n"},
       {{0, 0}, {0, 1}},
       "新的句子，",
       "新的句子。\n"},
      {"no doubled full stop", {"你好，世界。\n"}, {{0, 0}, {0, 1}}, "新的句子。", "新的句子。\n"},
      {"trailing line feeds dropped", {"你好，世界。\n"}, {{0, 1}}, "大家\n\n", "你好，大家。\n"},
      {"the rest kept byte for byte",
       {"  前文。你好，世界。后\n", "\n", "下一段\n"},
       {{0, 1}, {0, 2}},
       "短",
       "  前文。短。后\n\n下一段\n"},
      {"across wrapped lines",
       {"x. aaaa", "bbbb", "cc. y\n"},
       {{0, 1}, {1, 0}, {2, 0}},
       "Z",
       "x. Z. y\n"},
      {"a lone delimiter picked alone", {"a,,b\n"}, {{0, 1}}, ";", "a,;b\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Lines l(c.lines);
    explode(l);
    pick_.count = static_cast<int>(c.pick.size());
    for (int i = 0; i < pick_.count; i++) pick_.items[i] = c.pick[i];
    char out[512];
    // Returns the byte length of the rebuilt text, or -1 when it refuses, hence the clamp to 0
    // below.
    int n = rebuild_with_reply(&table_, &pick_, c.reply, l.text.data(),
                               static_cast<int>(l.text.size()), out, sizeof out);
    EXPECT_EQ(std::string(out, n > 0 ? n : 0), c.expected);
  }
}

TEST_F(FragmentsTest, SentenceReplyRefusesPicksThatNameNothing) {
  Lines l({"a,b\n"});
  explode(l);
  char out[64] = "unchanged";
  pick_.count = 0;
  // An empty pick, an index past the line's fragments and a line past the table all give -1, and
  // out is not touched.
  EXPECT_EQ(rebuild_with_reply(&table_, &pick_, "x", l.text.data(), 4, out, sizeof out), -1);
  pick_.count = 1;
  pick_.items[0] = {0, 5};
  EXPECT_EQ(rebuild_with_reply(&table_, &pick_, "x", l.text.data(), 4, out, sizeof out), -1);
  pick_.items[0] = {3, 0};
  EXPECT_EQ(rebuild_with_reply(&table_, &pick_, "x", l.text.data(), 4, out, sizeof out), -1);
  EXPECT_STREQ(out, "unchanged");
}

TEST_F(FragmentsTest, SentenceReplyIsCutAtTheCapacityOnACharacterBoundary) {
  Lines l({"你好，世界。\n"});
  explode(l);
  pick_.count = 1;
  pick_.items[0] = {0, 0};
  char out[8];
  int n = rebuild_with_reply(&table_, &pick_, "一二三四五", l.text.data(),
                             static_cast<int>(l.text.size()), out, sizeof out);
  // The reply is cut so that the result with its terminator fits the 8-byte buffer: a fourth
  // three-byte character would end at byte 12, so only 6 bytes are kept.
  EXPECT_EQ(n, 6);
  EXPECT_STREQ(out, "一二三");
}

TEST_F(FragmentsTest, ApplyingAReplyRebuildsTheAreaAndExplodesItAgain) {
  TextArea* a = area("你好，世界。再见。\n");
  explode_area(&table_, a);
  pick_.count = 2;
  pick_.items[0] = {0, 0};
  pick_.items[1] = {0, 1};
  // The two fragments "你好" and "世界" become "早上好" before the kept "。", and the area is exploded
  // again from its new text.
  ASSERT_GT(apply_sentence_reply(a, &table_, &pick_, "早上好"), 0);
  // The area text now ends with two line feeds beyond the rebuilt line's own.
  EXPECT_EQ(std::string(a->text, a->length), "早上好。再见。\n\n\n");
  ASSERT_EQ(fragment_count(&table_, 0), 2);
  EXPECT_STREQ(fragment_at(&table_, 0, 0)->text, "早上好");
  EXPECT_STREQ(fragment_at(&table_, 0, 1)->text, "再见");
  pick_.items[0] = {9, 0};
  EXPECT_EQ(apply_sentence_reply(a, &table_, &pick_, "x"), -1);
  EXPECT_EQ(std::string(a->text, a->length), "早上好。再见。\n\n\n");
}

// [SECTION] copying

class FragmentsCopyTest : public FragmentsTest {
 protected:
  void SetUp() override {
    FragmentsTest::SetUp();
    // The clipboard lives in SDL's video subsystem, which the window starts.
    ASSERT_TRUE(window_open(200, 100, 0, 0, true, false));
    if (!g_window.video) GTEST_SKIP() << "no SDL video";
    // "before" is put on the clipboard so a test can tell whether a copy happened.
    clipboard_put_text(6, "before");
  }
  std::string clipboard() {
    ClipboardText c = clipboard_get_text();
    std::string s = c.status == kClipboardTextPresent ? std::string(c.text, c.length) : "<none>";
    clipboard_free_text(&c);
    return s;
  }
};

TEST_F(FragmentsCopyTest, CtrlCOverAMarkedFragmentCopiesTheCollectionJoinedBySpaces) {
  TextArea* a = area("Hi. aaa, bbb. ccc.\n");
  explode_area(&table_, a);
  int x, y;
  // Mark "aaa" and "ccc".
  for (int index : {1, 3}) {
    centre_of(a, *fragment_at(&table_, 0, index), 0, &x, &y);
    pick_at(a, &table_, &pick_, x, y);
    mark_pick(&table_, &pick_, kDraftKind);
  }
  // Pick "bbb" (not marked): Ctrl+C over it copies the pick.
  centre_of(a, *fragment_at(&table_, 0, 2), 0, &x, &y);
  pick_at(a, &table_, &pick_, x, y);
  // Over an unmarked fragment that is the current pick, Ctrl+C copies the pick itself and returns
  // 1.
  EXPECT_EQ(explode_copy(a, &table_, &pick_, x, y), 1);
  EXPECT_EQ(clipboard(), "bbb");
  // Over a marked one: the collection.
  centre_of(a, *fragment_at(&table_, 0, 3), 0, &x, &y);
  EXPECT_EQ(explode_copy(a, &table_, &pick_, x, y), 1);
  EXPECT_EQ(clipboard(), "aaa ccc");
  // Off the fragments without a selection: the collection too.
  clipboard_put_text(6, "before");
  EXPECT_EQ(explode_copy(a, &table_, &pick_, a->x + a->width - 3, a->y + a->height - 3), 1);
  EXPECT_EQ(clipboard(), "aaa ccc");
  // Outside a draft area the collection copies as an empty text.
  EXPECT_EQ(copy_collection(false), 1);
  EXPECT_NE(clipboard(), "aaa ccc");
}

TEST_F(FragmentsCopyTest, NothingToCopyLeavesTheClipboard) {
  TextArea* a = area("aaa, bbb.\n");
  explode_area(&table_, a);
  int x, y;
  centre_of(a, *fragment_at(&table_, 0, 0), 0, &x, &y);
  // Over an unmarked fragment with an empty pick, and off the fragments
  // with no selection and no collection.
  EXPECT_EQ(explode_copy(a, &table_, &pick_, x, y), 0);
  EXPECT_EQ(explode_copy(a, &table_, &pick_, a->x + a->width - 3, a->y + a->height - 3), 0);
  EXPECT_EQ(clipboard(), "before");
  // A selection is copied when the mouse is off the fragments.
  textarea_select_all(a);
  EXPECT_EQ(explode_copy(a, &table_, &pick_, a->x + a->width - 3, a->y + a->height - 3), 1);
  // Only the first nine bytes are compared, since the selection may take in more of the area's
  // text.
  EXPECT_EQ(clipboard().substr(0, 9), "aaa, bbb.");
}

}  // namespace

// [SECTION] drawing

namespace {

uint32_t canvas_pixel(const TextArea* a, int x, int y) {
  // The mask drops the top byte so that only the colour channels are compared.
  return getpixel(x, y, a->canvas) & 0xFFFFFF;
}

TEST_F(FragmentsTest, BarsUnderEveryFragmentAndThePickAndMarksHighlighted) {
  TextArea* a = area("aaa, bbb. ccc.\n");
  explode_area(&table_, a);
  int x, y;
  centre_of(a, *fragment_at(&table_, 0, 1), 0, &x, &y);
  pick_at(a, &table_, &pick_, x, y);  // "bbb"
  // A separate pick is marked so that pick_ stays on "bbb".
  FragmentPick third;
  pick_sentence(&table_, {0, 2}, &third);
  mark_pick(&table_, &third, kDraftKind);  // "ccc"
  // The area is drawn first and the fragments over it, so bars and boxes sit on the area's canvas.
  textarea_draw(a);
  fragments_draw(a, &table_, &pick_);
  const uint32_t bar = kFragmentColour & 0xFFFFFF, picked = kPickedBarColour & 0xFFFFFF;
  struct Case {
    int index;
    uint32_t bar, box;  // box: a pixel of the box's top row
  };
  const Case cases[] = {{0, bar, kAreaBackground & 0xFFFFFF},
                        {1, picked, kPickedBoxColour & 0xFFFFFF},
                        {2, bar, kMarkedColour & 0xFFFFFF}};
  for (const Case& c : cases) {
    const Fragment& f = *fragment_at(&table_, 0, c.index);
    SCOPED_TRACE(f.text);
    // The bar runs below the box, kBarGap past its bottom, on one row of the canvas.
    int bar_y = f.height + kBarGap + 1;
    EXPECT_EQ(canvas_pixel(a, f.x + 1, bar_y), c.bar);
    EXPECT_EQ(canvas_pixel(a, f.x + f.width - 1, bar_y), c.bar);
    // The pixel just past the fragment's right edge shows the background, proving the bar stops
    // with the fragment.
    EXPECT_EQ(canvas_pixel(a, f.x + f.width + 1, bar_y), kAreaBackground & 0xFFFFFF)
        << "the bar is as wide as the fragment";
    // The top row of the box shows the plain background for an unmarked fragment, one colour for
    // the pick and another for a marked one.
    EXPECT_EQ(canvas_pixel(a, f.x, 0), c.box);
  }
  // The frame shows what the canvas shows.
  const Fragment& f = *fragment_at(&table_, 0, 1);
  // The frame holds the canvas offset by kCanvasLeft and kCanvasTop, so the picked bar appears
  // there at the shifted position.
  EXPECT_EQ(
      getpixel(kCanvasLeft + f.x + 1, kCanvasTop + f.height + kBarGap + 1, a->frame) & 0xFFFFFF,
      picked);
}

}  // namespace
