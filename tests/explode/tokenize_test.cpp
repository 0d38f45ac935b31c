// The tokenizer over single display lines under different rule settings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "explode/explode.h"

namespace {

// One token as the tests expect it: its bytes and the code of the delimiter that ended it;
// equality lets EXPECT_EQ compare whole token vectors.
struct Tok {
  std::string text;
  int code;
  bool operator==(const Tok& o) const { return text == o.text && code == o.code; }
};

// Prints the byte count and code instead of the bytes, so gtest can show a mismatched token
// whatever its encoding.
std::ostream& operator<<(std::ostream& os, const Tok& t) {
  return os << "{" << t.text.size() << " bytes, code " << t.code << "}";
}

// Every non-empty token of a line, as explode takes them.
std::vector<Tok> tokens(const std::string& line) {
  std::vector<Tok> out;
  Token t;
  // Each call consumes a token and its delimiter, so the next scan starts at t.end.
  for (int p = 0; p < static_cast<int>(line.size()); p = t.end) {
    next_token(line.data(), static_cast<int>(line.size()), p, &t);
    EXPECT_GT(t.end, p) << "no progress";
    // Without progress the loop would never end; the EXPECT above records the failure, and this
    // line stops the loop.
    if (t.end <= p) break;
    // Empty tokens, such as a line end standing alone, are dropped, so "\n" yields no tokens at
    // all.
    if (t.length > 0) out.push_back({t.text, t.code});
  }
  return out;
}

// A double-byte mark is identified by its two bytes together.
int code_of(const char* mark) {
  return mark_code(static_cast<uint8_t>(mark[0]), static_cast<uint8_t>(mark[1]));
}

class TokenizeTest : public ::testing::Test {
 protected:
  // The rules are global, so resetting before and after keeps toggles from leaking between tests.
  void SetUp() override { rules_reset(); }
  void TearDown() override { rules_reset(); }
};

TEST_F(TokenizeTest, LinesUnderTheirRules) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> toggles;  // (table, index) flipped from the defaults
    std::string line;
    std::vector<Tok> expected;
  };
  const Case cases[] = {
      {"default rules",
       {},
       "你好，世界。ok, go\n",
       {{"你好", code_of("，")}, {"世界", code_of("。")}, {"ok", ','}, {"go", kCodeLineFeed}}},
      {"Blank off", {}, "hello world.\n", {{"hello world", '.'}}},
      {"Blank on",
       {{kRuleSingle, kBlankIndex}},
       "hello world.\n",
       {{"hello", ' '}, {"world", '.'}}},
      {"leading spaces never make tokens, Blank on",
       {{kRuleSingle, kBlankIndex}, {kRuleSingle, kTabIndex}},
       "  \t  abc\n",
       {{"abc", kCodeLineFeed}}},
      {"leading spaces, Blank off", {}, "    abc def\n", {{"abc def", kCodeLineFeed}}},
      {"two commas", {}, ",,", {{",", ','}, {",", ','}}},
      {"a wrapped line ends its word with code 0", {}, "abc", {{"abc", kCodeNone}}},
      {"a disabled delimiter is part of the word", {}, "a:b=c.\n", {{"a:b=c", '.'}}},
      {"enabled by a toggle", {{kRuleSingle, 2}}, "a:b.\n", {{"a", ':'}, {"b", '.'}}},
      {"Tab on", {{kRuleSingle, kTabIndex}}, "a\tb\n", {{"a", '\t'}, {"b", kCodeLineFeed}}},
      {"a disabled mark is part of the word", {}, "你好、世界\n", {{"你好、世界", kCodeLineFeed}}},
      {"a lone enabled mark", {}, "。", {{"。", code_of("。")}}},
      {"braces", {{kRuleSingle, 19}, {kRuleSingle, 20}}, "{abc}", {{"{", '{'}, {"abc", '}'}}},
      {"a trail byte that looks like a delimiter stays inside its character",
       {{kRuleSingle, 18}},
       "\x81\\x.\n",  // 0x81 0x5C is one character
       {{"\x81\\x", '.'}}},
      {"0xFF never cuts",
       {},
       "a\xFF"
       "b\n",
       {{"a\xFF"
         "b",
         kCodeLineFeed}}},
      {"an empty line", {}, "\n", {}},
      {"only spaces", {}, "   ", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the defaults, otherwise the previous case's toggles would still apply.
    rules_reset();
    // rules_toggle flips a rule, so each pair turns a default off or on.
    for (auto [table, index] : c.toggles) rules_toggle(table, index);
    EXPECT_EQ(tokens(c.line), c.expected);
  }
}

TEST_F(TokenizeTest, PositionsCountWhatWasConsumed) {
  struct Case {
    std::string line;
    int position;
    int start, end, code;
  };
  const Case cases[] = {
      {"你好，世界。", 0, 0, 6, code_of("，")},  // the mark's two bytes consumed
      {"你好，世界。", 6, 6, 12, code_of("。")},
      {"  ab,", 0, 2, 5, ','},
      {"ab", 0, 0, 3, kCodeNone},  // the wrapped line's end counts as its NUL
      {"ab\n", 0, 0, 3, kCodeLineFeed},
      {"ab\n", 2, 2, 3, kCodeLineFeed},  // the line end alone: an empty token
      {"ab", 2, 2, 3, kCodeNone},
  };
  for (const Case& c : cases) {
    Token t;
    // The returned end must agree with t.end; for "你好，世界。" at 0 the end is 6, two characters plus
    // the mark's two bytes.
    int end = next_token(c.line.data(), static_cast<int>(c.line.size()), c.position, &t);
    EXPECT_EQ(end, t.end);
    EXPECT_EQ(t.start, c.start) << c.line << " @" << c.position;
    EXPECT_EQ(t.end, c.end) << c.line << " @" << c.position;
    EXPECT_EQ(t.code, c.code) << c.line << " @" << c.position;
  }
}

TEST_F(TokenizeTest, WordsLongerThanATokenAreCutAtACharacterStart) {
  struct Case {
    const char* what;
    std::string line;
    std::vector<int> lengths;
  };
  std::string chinese;
  // Each character is two bytes here, so the line holds 200 bytes; 127 would split a character, so
  // the first cut is at 126, leaving 74.
  for (int i = 0; i < 100; i++) chinese += "中";
  // 300 letters cut at 127 give 127+127+46=300, and the period then ends the last piece; exactly
  // 127 letters fit in one token.
  const Case cases[] = {
      {"300 letters", std::string(300, 'a') + ".", {127, 127, 46}},
      {"exactly 127", std::string(127, 'a') + ".", {127}},
      {"200 bytes of double-byte characters", chinese + "\n", {126, 74}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Tok> got = tokens(c.line);
    ASSERT_EQ(got.size(), c.lengths.size());
    std::string joined;
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_EQ(static_cast<int>(got[i].text.size()), c.lengths[i]);
      // Every piece but the last goes on in the next one.
      EXPECT_EQ(got[i].code == kCodeNone, i + 1 < got.size());
      joined += got[i].text;
    }
    // The pieces plus the final delimiter byte must rebuild the line, so no byte is lost or
    // repeated at a cut.
    EXPECT_EQ(joined + c.line.back(), c.line);
  }
}

}  // namespace
