// Search on a real workspace: matching on character boundaries, the match
// kinds, both scopes, the result cap, the history and the editing limits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "board/board.h"
#include "board/search.h"
#include "platform/gbk.h"
#include "tests/board/board_workspace.h"

namespace {

int fake_today() { return 20260305; }

// [SECTION] Matching, no workspace

struct FindCase {
  const char* name;
  const char* text;
  const char* needle;
  int want;  // byte offset, -1 none
};

TEST(GbkFind, MatchesOnlyWhereACharacterStarts) {
  const FindCase cases[] = {
      // 你好 is C4 E3 BA C3; 愫 is E3 BA: the middle two bytes.
      {"trail and lead spell another character", "你好", "愫", -1},
      {"the character itself", "你好", "好", 2},
      // 证人证言张三称当晚十点看见嫌疑人离开: a sentence in which byte pairs
      // across characters spell common characters.
      {"sentence, 张三", "证人证言张三称当晚十点看见嫌疑人离开", "张三", 8},
      {"sentence, 离开 at the end", "证人证言张三称当晚十点看见嫌疑人离开", "离开", 32},
      // A byte search finds these at offsets 27, 31 and 29 of the sentence.
      {"sentence, 右 across 嫌疑", "证人证言张三称当晚十点看见嫌疑人离开", "右", -1},
      {"sentence, 死 across 人离", "证人证言张三称当晚十点看见嫌疑人离开", "死", -1},
      {"sentence, 扇 across 疑人", "证人证言张三称当晚十点看见嫌疑人离开", "扇", -1},
      // 丂 is 81 40: its trail byte is '@'. 乤 is 81 61: its trail is 'a'.
      {"ASCII letter inside a double-byte character", "乤", "a", -1},
      {"'@' inside a double-byte character", "丂x", "@", -1},
      {"the letter after the character", "乤a", "a", 2},
      {"case-sensitive: ABC does not find abc", "abc", "ABC", -1},
      {"ABC finds ABC", "xxABC", "ABC", 2},
      {"empty needle", "abc", "", -1},
      {"needle longer than the text", "ab", "abc", -1},
      // A false candidate first, then the real one further on.
      {"skips the false candidate", "你好愫", "愫", 4},
      {"mixed ASCII and Chinese", "第12号:张三", "张三", 7},
      // A scan reads sixteen places at a time: the false candidate of 愫
      // lies deep in a run of double-byte characters, past several blocks,
      // with nothing but double-byte characters before it.
      {"false candidate after a long run", "证证证证证证证证证证证证证证证证证你好", "愫", -1},
      {"real one after a long run", "证证证证证证证证证证证证证证证证证你好愫", "愫", 38},
      // The needle's first byte is a trail byte value: 乤 is 81 61.
      {"needle starting with a trail value", "证证证证证证证证证证乤证", "a证", -1},
      {"the same needle where it stands", "证证证证证证证证证证乤证a证", "a证", 24},
  };
  for (const FindCase& c : cases)
    EXPECT_EQ(gbk_find(c.text, static_cast<int>(strlen(c.text)), c.needle,
                       static_cast<int>(strlen(c.needle))),
              c.want)
        << c.name;
}

// Every byte position of a long text is classified the same way as by
// walking the text from its start.
TEST(GbkFind, AgreesWithAFullWalkAtEveryPosition) {
  std::string text;
  const char* pieces[] = {"证人", "a", "丂", "乤", "好", "@b", "\n", "愫"};
  uint32_t seed = 12345;
  for (int i = 0; i < 3000; ++i) {
    seed = seed * 1103515245u + 12345u;
    text += pieces[(seed >> 16) % (sizeof pieces / sizeof pieces[0])];
  }
  for (const char* needle : {"a", "@", "愫", "好@", "@b", "人a", "乤a"}) {
    int n = static_cast<int>(strlen(needle));
    int want = -1;
    for (size_t i = 0; i < text.size(); i += gbk_lead(static_cast<unsigned char>(text[i])) ? 2 : 1)
      if (text.compare(i, static_cast<size_t>(n), needle) == 0) {
        want = static_cast<int>(i);
        break;
      }
    EXPECT_EQ(gbk_find(text.data(), static_cast<int>(text.size()), needle, n), want) << needle;
  }
}

// The first match on a character start, by walking the text from its start.
int walked_find(const std::string& text, const std::string& needle) {
  for (size_t i = 0; i < text.size(); i += gbk_lead(static_cast<unsigned char>(text[i])) ? 2 : 1)
    if (text.compare(i, needle.size(), needle) == 0) return static_cast<int>(i);
  return -1;
}

// Random texts of characters that spell each other across their
// boundaries, searched for pieces cut from them at any byte (so the pieces
// often start on a trail byte or end inside a character).
TEST(GbkFind, AgreesWithAWalkForPiecesCutAnywhere) {
  const char* pieces[] = {"证人", "证", "a", "乤", "丂", "你好", "@", "\n", "1", "离开"};
  constexpr int kPieces = sizeof pieces / sizeof pieces[0];
  uint32_t seed = 777;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int round = 0; round < 200; ++round) {
    std::string text;
    int count = 1 + static_cast<int>(next(120));
    for (int i = 0; i < count; ++i) text += pieces[next(kPieces)];
    for (int cut = 0; cut < 10; ++cut) {
      size_t from = next(static_cast<uint32_t>(text.size()));
      size_t len = 1 + next(6);
      std::string needle = text.substr(from, len);
      EXPECT_EQ(gbk_find(text.data(), static_cast<int>(text.size()), needle.data(),
                         static_cast<int>(needle.size())),
                walked_find(text, needle))
          << "round " << round << " needle at " << from;
    }
  }
}

// A node record with its body, outside any workspace.
struct LooseNode {
  uint8_t* rec = static_cast<uint8_t*>(calloc(1, kNodeBufferSize));
  ~LooseNode() { free(rec); }
  char* body() { return reinterpret_cast<char*>(node_body(rec)); }
  char* title() { return reinterpret_cast<char*>(rec + kNodeTitleOffset); }
};

// Fields and bodies end at their NUL or, full, at their capacity.
TEST(NodeMatch, TextsEndAtTheirNulOrTheirCapacity) {
  const std::string needle = "匕首";
  auto kind = [&needle](LooseNode& n) {
    return node_match_kind(n.rec, needle.data(), static_cast<int>(needle.size()));
  };
  auto fill = [](char* text, int bytes) {
    for (int i = 0; i + 1 < bytes; i += 2) memcpy(text + i, "证", 2);
  };
  {
    LooseNode n;  // a full body with no NUL, the needle in its last bytes
    fill(n.body(), kNodeBodySize);
    memcpy(n.body() + kNodeBodySize - 4, needle.data(), 4);
    EXPECT_EQ(kind(n), kMatchBody);
    n.body()[kNodeBodySize - 6] = 0;  // now it stands after the text's end
    EXPECT_EQ(kind(n), kMatchNone);
  }
  {
    LooseNode n;  // the text ends before it: 证言, NUL, 匕首
    memcpy(n.body(), "证言\0匕首", 9);
    EXPECT_EQ(kind(n), kMatchNone);
    n.body()[4] = '\n';
    EXPECT_EQ(kind(n), kMatchBody);
  }
  {
    LooseNode n;  // a full title with no NUL
    fill(n.title(), kNodeTitleSize);
    memcpy(n.title() + kNodeTitleSize - 4, needle.data(), 4);
    EXPECT_EQ(kind(n), kMatchTitle);
  }
  {
    LooseNode n;  // the item's first text, full; a free item is not read
    uint8_t* e = n.rec + kNodeItemsOffset + 7 * kNodeItemSize;
    char* first = reinterpret_cast<char*>(e + kItemFirstTextOffset);
    fill(first, kItemTextSize);
    memcpy(first + kItemTextSize - 4, needle.data(), 4);
    EXPECT_EQ(kind(n), kMatchNone);
    set_rec_i32(e, kItemTypeOffset, kItemFile);
    EXPECT_EQ(kind(n), kMatchItem);
  }
}

// [SECTION] Search on a workspace

class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    open_fresh_board(&dir_, 4242,
                     {kLinksPerNode, kFramesPerSection, kNodesPerFrame, kParagraphsPerDraft},
                     fake_today);
    search_reset();
  }
  void TearDown() override { close_board(dir_); }

  // A node in a frame of section 0 with a title, a body and (optionally)
  // an attached file's name.
  NodeAddress node(int frame, const char* title, const char* body = "",
                   const char* file_name = nullptr) {
    uint8_t stamp[kStampSize];
    make_stamp(stamp, kKindStickyNote);
    NodeAddress a = create_node_record(title, stamp, 0, frame);
    EXPECT_EQ(a.selector, 0) << title;
    uint8_t* rec = node_record_at(a);
    if (!rec) return a;
    snprintf(reinterpret_cast<char*>(node_body(rec)), kNodeBodySize, "%s", body);
    if (file_name) {
      uint8_t* e = rec + kNodeItemsOffset;
      set_rec_i32(e, kItemTypeOffset, kItemFile);
      snprintf(reinterpret_cast<char*>(e + kItemFirstTextOffset), kItemTextSize, "%s", file_name);
      snprintf(reinterpret_cast<char*>(e + kItemSecondTextOffset), kItemTextSize, "/tmp/%s",
               file_name);
    }
    return a;
  }

  int new_frame() {
    NodeAddress f = create_frame("第二个文档", nullptr, -1, 0);
    EXPECT_EQ(f.selector, 0);
    return f.frame;
  }

  int run(const char* text, int scope) {
    search_set_text(text);
    g_search.scope = scope;
    return search_run();
  }

  std::string dir_;
};

TEST_F(SearchTest, MatchKindsAndOneListingPerNode) {
  struct Case {
    const char* name;
    const char* needle;
    int want_kind;
  };
  NodeAddress both = node(0, "证人张三", "张三称当晚十点看见");
  node(0, "物证", "刀上的指纹", "现场照片说明.doc");
  const Case cases[] = {
      {"title and body: listed once, as a title match", "张三", kMatchTitle},
      {"body only", "十点", kMatchBody},
      {"attached file's name only", "照片说明", kMatchItem},
      {"attached file's path only", "/tmp/", kMatchItem},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.needle, kScopeFrame), 1) << c.name;
    EXPECT_EQ(g_search.results[0].kind, c.want_kind) << c.name;
  }
  run("张三", kScopeFrame);
  EXPECT_EQ(g_search.results[0].node.frame, both.frame);
  EXPECT_EQ(g_search.results[0].node.slot, both.slot);
  EXPECT_STREQ(g_search.count_text, "1 个结果");
}

TEST_F(SearchTest, NothingIsFoundAcrossCharactersOrInsideMarkersOrInAnotherCase) {
  node(0, "你好", "abc\n**fle:00\n");
  node(0, "第三", "乤乤乤");
  const char* needles[] = {"愫", "ABC", "a\n", "fle", "*", "a乤"};
  for (const char* n : needles) EXPECT_EQ(run(n, kScopeAll), 0) << n;
  // The letter itself is found where it stands alone.
  EXPECT_EQ(run("abc", kScopeAll), 1);
}

TEST_F(SearchTest, AnEmptyResultAfterFiveEmptiesTheListInEitherScope) {
  for (int scope : {kScopeFrame, kScopeAll}) {
    search_reset();
    int frame = 0;
    if (scope == kScopeAll) frame = new_frame();
    for (int i = 0; i < 5; ++i) node(frame, "嫌疑人", "");
    EXPECT_EQ(run("嫌疑人", scope), scope == kScopeAll ? 10 : 5) << scope;
    EXPECT_EQ(run("没有的字", scope), 0) << scope;
    EXPECT_EQ(g_search.count, 0);
    EXPECT_STREQ(g_search.count_text, "0 个结果");
  }
}

TEST_F(SearchTest, TheFrameScopeSearchesTheOpenFrameAndAllSearchesEveryFrameInOrder) {
  int second = new_frame();
  node(second, "在第二个文档里", "");
  node(0, "在第一个文档里", "");
  EXPECT_EQ(run("文档里", kScopeFrame), 1);
  EXPECT_EQ(g_search.results[0].node.frame, 0);
  EXPECT_EQ(run("文档里", kScopeAll), 2);
  EXPECT_EQ(g_search.results[0].node.frame, 0);
  EXPECT_EQ(g_search.results[1].node.frame, second);
}

TEST_F(SearchTest, MoreThanAHundredKeepsTheFirstHundredAndSaysSo) {
  // Sixty in frame 0 and forty in the second: a hundred matches exactly.
  int second = new_frame();
  for (int i = 0; i < 60; ++i) node(0, "便签", "");
  for (int i = 0; i < 40; ++i) node(second, "便签", "");
  EXPECT_EQ(run("便签", kScopeAll), kSearchResultCapacity);
  EXPECT_FALSE(g_search.more);
  EXPECT_STREQ(g_search.count_text, "100 个结果");
  // One more: the first hundred in search order are kept.
  NodeAddress last = node(second, "便签", "");
  EXPECT_EQ(run("便签", kScopeAll), kSearchResultCapacity);
  EXPECT_TRUE(g_search.more);
  EXPECT_STREQ(g_search.count_text, "100+ 个结果");
  EXPECT_EQ(g_search.results[0].node.frame, 0);
  EXPECT_EQ(g_search.results[kSearchResultCapacity - 1].node.frame, second);
  EXPECT_EQ(g_search.results[kSearchResultCapacity - 1].node.slot, last.slot - 1);
}

// [SECTION] History and editing, no workspace needed

TEST(SearchHistory, SameTextTwiceKeepsItAndASixthDropsTheOldest) {
  search_reset();
  struct Step {
    const char* text;
    const char* want[kSearchHistoryCount];
  };
  const Step steps[] = {
      {"一", {"一", "", "", "", ""}},
      {"一", {"一", "", "", "", ""}},
      {"二", {"二", "一", "", "", ""}},
      {"一", {"二", "一", "", "", ""}},  // in the history already: unchanged
      {"三", {"三", "二", "一", "", ""}},
      {"四", {"四", "三", "二", "一", ""}},
      {"五", {"五", "四", "三", "二", "一"}},
      {"六", {"六", "五", "四", "三", "二"}},
  };
  for (const Step& s : steps) {
    search_set_text(s.text);
    search_run();
    for (int i = 0; i < kSearchHistoryCount; ++i)
      EXPECT_STREQ(g_search.history[i], s.want[i]) << s.text << " entry " << i;
  }
  // An empty text finds nothing and changes nothing.
  search_set_text("");
  int runs = g_search.runs;
  EXPECT_EQ(search_run(), -1);
  EXPECT_EQ(g_search.runs, runs);
  EXPECT_STREQ(g_search.history[0], "六");
}

TEST(SearchEditing, PastesKeepWholeCharactersWithinTwentyFiveBytes) {
  std::string chinese;
  while (chinese.size() < 300) chinese += "证言";
  std::string ascii(30, 'x');
  struct Case {
    const char* name;
    std::string clip;
    const char* before;
    int want_length;
  };
  const Case cases[] = {
      {"300 bytes of Chinese into an empty box", chinese, "", 24},
      {"30 ASCII letters", ascii, "", 25},
      {"Chinese after one ASCII byte", chinese, "a", 25},
      {"Chinese after two ASCII bytes", chinese, "ab", 24},
      {"a full box takes nothing", chinese, "abcdefghijklmnopqrstuvwxy", 25},
  };
  for (const Case& c : cases) {
    search_reset();
    search_set_text(c.before);
    search_paste(c.clip.data(), static_cast<int>(c.clip.size()));
    EXPECT_EQ(g_search.length, c.want_length) << c.name;
    EXPECT_EQ(static_cast<int>(strlen(g_search.text)), c.want_length) << c.name;
    // Never half a character: walking the text ends exactly at its end.
    int i = 0;
    while (i < g_search.length) i += gbk_lead(static_cast<unsigned char>(g_search.text[i])) ? 2 : 1;
    EXPECT_EQ(i, g_search.length) << c.name;
  }
  // With select-all the paste replaces the text.
  search_set_text("abc");
  g_search.select_all = true;
  search_paste("证言", 4);
  EXPECT_STREQ(g_search.text, "证言");
}

TEST(SearchEditing, CaretAndDeletionStepOverWholeCharacters) {
  search_reset();
  search_set_text("a证b");
  search_move_caret(-1);  // before b
  search_move_caret(-1);  // before 证
  EXPECT_EQ(g_search.caret, 1);
  search_delete(false);
  EXPECT_STREQ(g_search.text, "ab");
  search_insert("言", 2);
  EXPECT_STREQ(g_search.text, "a言b");
  EXPECT_EQ(g_search.caret, 3);
  search_delete(true);
  EXPECT_STREQ(g_search.text, "ab");
  // Typing stops at 25 bytes; a character that does not fit stays out.
  search_set_text("abcdefghijklmnopqrstuvwx");
  EXPECT_EQ(search_insert("证", 2), 0);
  EXPECT_EQ(search_insert("y", 1), 1);
  EXPECT_EQ(search_insert("z", 1), 0);
  EXPECT_EQ(g_search.length, 25);
}

}  // namespace
