// Prompts on a real board: the context nodes collected along links, their
// scores, the context and instruction texts byte for byte, the draft
// requests, splitting answers into paragraphs, trimming sentence replies,
// texts cut to their capacities with the user's part kept whole, and the
// pending draft action started against a chat service of our own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "assist/chat.h"
#include "assist/prompt.h"
#include "board/board.h"
#include "net/net.h"
#include "platform/gbk.h"
#include "store/store.h"
#include "tests/assist/chat_service.h"
#include "tests/board/board_workspace.h"

namespace fs = std::filesystem;

namespace {

// The one assistant slot nearly every prompt test works on. Slot 1 appears only where a second,
// separate context or question is needed.
constexpr int kSlot = 0;
// The longest any test waits, through eventually(), for the chat job to reach kChatDone. Both
// TearDown and PromptJobTest::wait_done use it.
constexpr int kJobWaitMs = 10000;

// The texts as the user's service must receive them, typed here again.
const std::string kAskPlain = "以上是提交给你的内容，请根据我给出的行业，回答以下问题：\n";
// The shared start of every instruction once any style option is on. The cases below append the
// style clauses and then the action's own ending.
const std::string kStyledOpening = "以上是提交给你的内容，请根据我给出的行业，要求你以";

// Given to open_fresh_board in place of the current day, so the board a test opens does not depend
// on the clock.
int fake_today() { return 20260305; }

// Sizes the output at three bytes per input byte plus one. A two-byte GBK character needs at most
// three UTF-8 bytes and an ASCII byte needs one, so the buffer always suffices. It is then shrunk
// to the length gbk_to_utf8 returns. The tests use this to compare texts on the wire and to print
// readable traces.
std::string utf8_of(const std::string& gbk_text) {
  std::string out(gbk_text.size() * 3 + 1, '\0');
  out.resize(gbk_to_utf8(gbk_text.data(), gbk_text.size(), out.data(), out.size()));
  return out;
}

// True when the text does not end inside a double-byte character.
bool whole_characters(const std::string& s) {
  // Asks gbk_cut_length for the longest whole-character prefix that fits in the full size. That
  // prefix equals the size only when the last character is complete. For example, "x" plus the
  // first byte of a two-byte character gives 1 against 2, so the result is false.
  return gbk_cut_length(s.data(), static_cast<int>(s.size()), static_cast<int>(s.size())) ==
         static_cast<int>(s.size());
}

// With a two-byte GBK character as the piece, the result is exactly 2×times bytes. The capacity
// tests rely on this to build bodies of a known size.
std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; i++) out += piece;
  return out;
}

bool ends_with(const std::string& s, const std::string& tail) {
  // The size check comes first, so the offset handed to compare can never wrap below zero.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Each test gets a new board in dir_, a reset chat job and prompt state, and emptied assistant
// slots. TearDown stops a still-running job before anything is reset.
class PromptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The capacities passed here are the same constants the tests check against, such as nodes per
    // frame and paragraphs per draft.
    open_fresh_board(&dir_, 777,
                     {kLinksPerNode, kFramesPerSection, kNodesPerFrame, kParagraphsPerDraft},
                     fake_today);
    chat_job_reset();
    prompt_reset();
    // The slots are globals that outlive a test. Their texts are cut to empty strings and their
    // status reset, so no earlier test's context or reply can satisfy a later expectation.
    for (AssistantSlot& a : g_assistant_slots) {
      a.context[0] = a.question[0] = a.reply[0] = 0;
      a.status = kSlotNothingAsked;
    }
  }

  void TearDown() override {
    // A job still started or receiving is asked to stop. The test then waits until it reports
    // done, so chat_job_reset never runs under a live job.
    if (g_chat_job.status == kChatStarted || g_chat_job.status == kChatReceiving) {
      chat_request_stop();
      eventually([] { return g_chat_job.status == kChatDone; }, kJobWaitMs);
    }
    chat_job_reset();
    prompt_reset();
    close_board(dir_);
  }

  // A note of the open frame with a body; returns its view.
  int note(const char* title, const std::string& body = "") {
    // Each new note lands 10 units further right than the last, based on the current node count,
    // so notes never share a spot. A negative view means creation failed, and then no body is
    // written.
    int v = node_create(title, 600 + 10 * g_board.count, 400);
    EXPECT_GE(v, 0) << title;
    if (v >= 0) set_body(view_address(v), body);
    return v;
  }

  // The body must be strictly shorter than kNodeBodySize so that a zero byte remains. The whole
  // field is cleared first, so a shorter body leaves no tail of the old one.
  static void set_body(NodeAddress a, const std::string& body) {
    uint8_t* rec = node_record_at(a);
    ASSERT_NE(rec, nullptr);
    ASSERT_LT(body.size(), static_cast<size_t>(kNodeBodySize));
    memset(node_body(rec), 0, kNodeBodySize);
    memcpy(node_body(rec), body.data(), body.size());
  }

  void set_importance(int v, int importance) {
    ASSERT_EQ(node_set_field(v, kFieldImportance, importance), 0);
  }

  // Both directions, loose.
  void link(int a, int b) { ASSERT_EQ(link_toggle(view_address(a), view_address(b), 0), 1); }

  // The link a holds to b gets this strength.
  void set_strength(int a, int b, int strength) {
    // Finds the index of b's link within a's record. The strength is then set through that index,
    // so only a's side of the pair changes.
    int i = node_find_link(view_record(a), view_address(b));
    ASSERT_GE(i, 0);
    ASSERT_EQ(node_set_link_strength(a, i, strength), 0);
  }

  // build_context and prepare_ask read the mode and focus from this slot's context entry.
  void focus_on(int slot, int mode, NodeAddress focus) {
    g_assistant_contexts[slot].mode = mode;
    g_assistant_contexts[slot].focus = focus;
  }

  // Lists the titles in the order collect_context_nodes stored them, one per counted entry.
  std::vector<std::string> context_titles(int slot) {
    std::vector<std::string> titles;
    const AssistantContext& c = g_assistant_contexts[slot];
    for (int e = 0; e < c.node_count; e++) titles.push_back(c.nodes[e].title);
    return titles;
  }

  std::string dir_;
};

// [SECTION] Context nodes

TEST_F(PromptTest, BoardContextOfANodeWithTwoLinkedNodesIsExact) {
  int a = note("甲", "甲的正文");
  int b = note("乙", "乙说了一句话");
  int c = note("丙", "");
  link(a, b);
  link(a, c);
  focus_on(kSlot, kModeBoardContext, view_address(a));
  ASSERT_EQ(prepare_ask(kSlot, "谁在说谎？"), 0);

  // The layout is a count line with the titles, a details heading, one entry per node in
  // collection order, then kAskPlain. An empty body, like 丙's, still produces its entry.
  const std::string context =
      "这里列出3个节点，分别是：甲，乙，丙。\n"
      "以下是所有节点详细信息：\n"
      "甲的内容是：甲的正文。乙的内容是：乙说了一句话。丙的内容是：。" +
      kAskPlain;
  EXPECT_EQ(g_assistant_slots[kSlot].context, context);
  EXPECT_STREQ(g_assistant_slots[kSlot].question, "谁在说谎？");
  EXPECT_EQ(context_titles(kSlot), (std::vector<std::string>{"甲", "乙", "丙"}));
}

TEST_F(PromptTest, CollectionIsDepthFirstAndACycleRepeatsNoNode) {
  // 甲 - 乙 - 丙 - 甲 is a cycle; 丁 hangs from 甲 after 乙. Depth first
  // reaches 丙 through 乙 before 丁.
  int a = note("甲"), b = note("乙"), c = note("丙"), d = note("丁");
  link(a, b);
  link(a, d);
  link(b, c);
  link(c, a);
  for (int focus : {a, c}) {
    SCOPED_TRACE(focus);
    // Each call refills the list. The second focus finds the same four nodes again rather than
    // adding to the first run's entries.
    collect_context_nodes(&g_assistant_contexts[kSlot], view_address(focus));
    std::vector<std::string> titles = context_titles(kSlot);
    std::set<std::string> distinct(titles.begin(), titles.end());
    EXPECT_EQ(titles.size(), 4u);
    EXPECT_EQ(distinct.size(), titles.size());
    if (focus == a) {
      // From 甲, its links in order are 乙, 丁, 丙. The walk goes to 乙, then to 乙's unseen link 丙; all
      // of 丙's links are seen, so it returns to 甲 and takes 丁. From 丙, the walk takes 乙, then 乙's
      // link to 甲, then 甲's link to 丁.
      EXPECT_EQ(titles, (std::vector<std::string>{"甲", "乙", "丙", "丁"}));
    } else {
      // 丙's links: 乙 first, then 甲.
      EXPECT_EQ(titles, (std::vector<std::string>{"丙", "乙", "甲", "丁"}));
    }
  }
}

TEST_F(PromptTest, ANetworkOf150NodesYieldsExactly100InLinkOrder) {
  // A chain over two frames (80 nodes fit in one), each node also linked
  // back to the first: the depth-first walk follows the chain.
  ASSERT_EQ(create_frame("第二页", nullptr, -1, 0).selector, 0);
  std::vector<NodeAddress> chain;
  for (int i = 0; i < 150; i++) {
    uint8_t stamp[kStampSize];
    make_stamp(stamp, kKindStickyNote);
    char title[16];
    snprintf(title, sizeof title, "n%d", i);
    // The first kNodesPerFrame nodes go into frame 0 and the rest into frame 1, so the walk has to
    // cross frames.
    NodeAddress n = create_node_record(title, stamp, 0, i < kNodesPerFrame ? 0 : 1);
    ASSERT_EQ(n.selector, 0) << i;
    chain.push_back(n);
  }
  // Node i first gets its link to i+1, then node i+1 gets a link back to chain[0]. Each node's
  // first unseen link is therefore the next node in the chain, and the walk runs straight down it.
  for (int i = 0; i + 1 < 150; i++) {
    ASSERT_GE(append_link(chain[i], chain[i + 1], false, 0, kLinkNoPin, kLinkNoPin), 0);
    ASSERT_GE(append_link(chain[i + 1], chain[0], false, 0, kLinkNoPin, kLinkNoPin), 0);
  }
  AssistantContext& ctx = g_assistant_contexts[kSlot];
  // The return value is the number of nodes collected, capped at kMaxContextNodes even though 150
  // are reachable.
  EXPECT_EQ(collect_context_nodes(&ctx, chain[0]), kMaxContextNodes);
  ASSERT_EQ(ctx.node_count, kMaxContextNodes);
  for (int e = 0; e < kMaxContextNodes; e++) {
    EXPECT_EQ(ctx.nodes[e].address.frame, chain[e].frame) << e;
    EXPECT_EQ(ctx.nodes[e].address.slot, chain[e].slot) << e;
    EXPECT_EQ(std::string(ctx.nodes[e].title), "n" + std::to_string(e));
  }
}

TEST_F(PromptTest, AFocusThatNamesNoNodeDescribesNone) {
  note("甲");
  // Each address names a place holding no node, including one with a negative field. The single
  // note made above is never picked up.
  const NodeAddress nowhere[] = {{0, 0, 0, 5}, {0, 0, 7, 0}, {2, 0, 0, 0}, {0, -1, 0, 0}};
  for (NodeAddress focus : nowhere) {
    focus_on(kSlot, kModeBoardContext, focus);
    // With nothing found, build_context returns 0, yet the text still has the count line with zero
    // and an empty title list, followed by kAskPlain.
    EXPECT_EQ(build_context(kSlot), 0);
    EXPECT_EQ(g_assistant_contexts[kSlot].node_count, 0);
    EXPECT_EQ(g_assistant_slots[kSlot].context,
              "这里列出0个节点，分别是：。\n以下是所有节点详细信息：\n" + kAskPlain);
  }
}

TEST_F(PromptTest, EntriesCopyTheAttributesAndAShortenedTitle) {
  // 41 bytes of title: the entry keeps 19 characters, 38 of its 39 bytes.
  int a = note("一二三四五六七八九十一二三四五六七八九十x");
  ASSERT_EQ(node_set_field(a, kFieldImportance, 4), 0);
  ASSERT_EQ(node_set_field(a, kFieldDifficulty, 2), 0);
  ASSERT_EQ(node_set_field(a, kFieldCognition, 1), 0);
  ASSERT_EQ(node_set_field(a, kFieldStatus, kStatusRed), 0);
  ASSERT_EQ(node_set_field(a, kFieldType, kTypePerson), 0);
  // The note has no links, so the entry at index 0 is that note alone.
  collect_context_nodes(&g_assistant_contexts[kSlot], view_address(a));
  const ContextNode& n = g_assistant_contexts[kSlot].nodes[0];
  EXPECT_EQ(n.type, kTypePerson);
  EXPECT_EQ(n.importance, 4);
  EXPECT_EQ(n.difficulty, 2);
  EXPECT_EQ(n.cognition, 1);
  EXPECT_EQ(n.status, kStatusRed);
  EXPECT_STREQ(n.title, "一二三四五六七八九十一二三四五六七八九");
}

TEST_F(PromptTest, ScoreAddsWhatLinkedNeighboursGiveBack) {
  enum Back { kNone, kLoose, kTight };
  struct Case {
    const char* name;
    int self, neighbour;
    bool linked;
    Back back;  // the neighbour's link back
    int own;    // strength of the node's own link
    float score;
  };
  // The expected scores follow one rule: the node's own importance, plus the neighbour's
  // importance times 0.5 if the neighbour's link back is tight, times 0.1 if it is loose, and
  // nothing if there is no link back. For example, "own loose, back tight" gives 1 + 4×0.5 = 3.0,
  // and "loose link back" gives 2 + 2×0.1 = 2.2.
  const Case cases[] = {
      {"no links", 3, 0, false, kNone, 0, 3.0f},
      {"tight link back", 2, 2, true, kTight, 0, 3.0f},
      {"loose link back", 2, 2, true, kLoose, 0, 2.2f},
      {"no link back", 2, 4, true, kNone, 1, 2.0f},
      // The neighbour's link back decides, not the node's own link.
      {"own tight, back loose", 2, 2, true, kLoose, 1, 2.2f},
      {"own loose, back tight", 1, 4, true, kTight, 0, 3.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case makes a new pair of notes. The notes from earlier cases stay on the board but are
    // not linked to this pair, so collection from self sees only its neighbour.
    int self = note("自己"), other = note("邻居");
    set_importance(self, k.self);
    set_importance(other, k.neighbour);
    if (k.linked && k.back != kNone) {
      link(self, other);
      set_strength(other, self, k.back == kTight ? kLinkTight : kLinkLoose);
    } else if (k.linked) {
      ASSERT_GE(
          append_link(view_address(self), view_address(other), false, 0, kLinkNoPin, kLinkNoPin),
          0);
    }
    // The node's own link strength is set last, after any back link, and has no effect on the
    // expected score.
    if (k.linked) set_strength(self, other, k.own);
    AssistantContext& ctx = g_assistant_contexts[kSlot];
    collect_context_nodes(&ctx, view_address(self));
    ASSERT_GE(ctx.node_count, 1);
    EXPECT_FLOAT_EQ(ctx.nodes[0].score, k.score);
  }
}

TEST_F(PromptTest, CaseContextDescribesEveryNodeOfTheFrameInSlotOrder) {
  int a = note("甲", "一");
  int b = note("乙", "二");
  link(a, b);
  // Sending 乙 to the back changes the drawing order. The context must still list 甲 then 乙, in slot
  // order.
  board_send_to_back(b);  // the drawing order does not matter, the slots do
  focus_on(kSlot, kModeCaseContext, NodeAddress{0, 0, 0, 1});
  // In case mode, build_context returns the number of nodes in the frame but leaves node_count at
  // 0. The text is written without filling the node list, which is why DraftRequestTest's slot 1
  // request carries no board content.
  EXPECT_EQ(build_context(kSlot), 2);
  EXPECT_EQ(g_assistant_contexts[kSlot].node_count, 0);
  EXPECT_EQ(g_assistant_slots[kSlot].context,
            "这里列出2个节点，分别是：甲，乙。\n以下是所有节点详细信息：\n"
            "甲的内容是：一。乙的内容是：二。" +
                kAskPlain);
}

// [SECTION] Styles and instructions

TEST_F(PromptTest, InstructionTextsByActionAndStyle) {
  struct Choice {
    int group, option;
  };
  struct Case {
    std::vector<Choice> styles;
    int action;
    std::string text;
  };
  const std::string rewrite_sentence_tail =
      "要求字数不超过原句，不要加其他说明，不要扩展内容，不要理解为标题，不要写一篇文章，"
      "句尾不要加任何标点符号：\n";
  const std::string chinese =
      "把以下这段内容翻译成中文，不要加其他说明，不要扩展内容，不要理解为标题，"
      "不要写一篇文章，句尾不要加任何标点符号：\n";
  const std::string japanese =
      "把以下这段内容翻译成日文，不要加其他说明，不要扩展内容，不要理解为标题，"
      "不要写一篇文章，句尾不要加任何标点符号：\n";
  // The table shows which actions share a text: 0 and 1, 9 and 15, 10 and 16, 12 and 18, 14 and
  // 20. For actions 4 and 5, any chosen style swaps in a different fixed text with no style
  // clauses. Actions 10 to 14 ignore styles entirely.
  const Case cases[] = {
      {{}, 0, kAskPlain},
      {{}, 1, kAskPlain},
      {{{kStyleRole, 0}, {kStyleWriting, 0}, {kStyleWriting, 3}},
       0,
       kStyledOpening + "文案专家的角色、严谨+浪漫的书写风格，回答以下问题：\n"},
      {{{kStyleBody, 2}, {kStyleManner, 2}, {kStyleManner, 0}},
       1,
       kStyledOpening + "小学生+女生的表达方式，报告的正文风格，回答以下问题：\n"},
      // The ASCII comma and space after 这段内容.
      {{}, 2, "以上是提交给你的内容，改写以下这段内容, 字数上下不超过30%：\n"},
      {{{kStyleRole, 0}},
       2,
       kStyledOpening + "文案专家的角色、改写以下内容，字数上下不超过30%：\n"},
      {{}, 4, "理解以下这段内容，将它缩写为一半字数：\n"},
      {{{kStyleBody, 0}}, 4, "将以下内容进行缩写，要求为一半字数，不需要注释：\n"},
      {{{kStyleRole, 0}, {kStyleWriting, 1}},
       4,
       "将以下内容进行缩写，要求为一半字数，不需要注释：\n"},
      {{}, 5, "理解以下这段内容，将它扩展写一倍字数：\n"},
      {{{kStyleManner, 1}}, 5, "将以下内容进行扩写，要求扩写50到100字，不需要注释：\n"},
      {{}, 9, "改写以下这句话，" + rewrite_sentence_tail},
      // The ASCII comma and space after 这句话, with the style clauses before.
      {{{kStyleWriting, 2}},
       9,
       kStyledOpening + "惜字如金的书写风格，改写以下这句话, " + rewrite_sentence_tail},
      {{{kStyleWriting, 2}},
       15,
       kStyledOpening + "惜字如金的书写风格，改写以下这句话, " + rewrite_sentence_tail},
      {{},
       10,
       "缩写以下这句话，不要加其他说明，不要扩展内容，不要理解为标题，不要写一篇文章，"
       "句尾不要加任何标点符号：\n"},
      {{{kStyleBody, 3}},
       16,
       "缩写以下这句话，不要加其他说明，不要扩展内容，不要理解为标题，不要写一篇文章，"
       "句尾不要加任何标点符号：\n"},
      {{{kStyleRole, 0}},
       11,
       "扩写以下这句话，要求扩写字数不超过100字，不要加其他说明，不要理解为标题，"
       "不要写一篇文章，句尾不要加任何标点符号：\n"},
      {{{kStyleRole, 0}}, 12, chinese},
      {{}, 18, chinese},
      {{},
       13,
       "把以下这段内容翻译成英文，不要加其他说明，不要扩展内容，不要理解为标题，"
       "不要写一篇文章，句尾不要加任何标点符号：\n"},
      {{{kStyleManner, 0}}, 14, japanese},
      {{}, 20, japanese},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.action);
    SCOPED_TRACE(utf8_of(k.text));
    // Clears every group before each case, so the previous case's options cannot leak into this
    // one.
    for (int g = 0; g < kStyleGroupCount; g++) style_clear_group(g);
    for (Choice c : k.styles) style_toggle_option(c.group, c.option);
    char out[kInstructionSize];
    // Returns the number of bytes written, which must equal the byte size of the expected text.
    int n = instruction_text(k.action, out, sizeof out);
    EXPECT_EQ(std::string(out), k.text);
    EXPECT_EQ(n, static_cast<int>(k.text.size()));
  }
  char out[kInstructionSize];
  // These actions have no instruction text and give -1. Actions 6, 7 and 8 do get texts from
  // build_draft_request in the draft tests.
  for (int action : {-1, 3, 6, 7, 8, 21}) EXPECT_EQ(instruction_text(action, out, sizeof out), -1);
}

TEST_F(PromptTest, StyleGroupsFollowTheirOptions) {
  EXPECT_FALSE(style_any_chosen());
  for (int g = 0; g < kStyleGroupCount; g++) EXPECT_EQ(g_style.group[g], kGroupEmpty);

  style_toggle_option(kStyleWriting, 0);
  style_toggle_option(kStyleWriting, 3);
  EXPECT_EQ(g_style.group[kStyleWriting], kGroupChosen);
  EXPECT_EQ(g_style.option[kStyleWriting][3], kOptionOn);
  // Option 0 goes off, but option 3 is still on, so the group stays chosen. Only when the last
  // option goes off does the group return to empty.
  style_toggle_option(kStyleWriting, 0);
  EXPECT_EQ(g_style.group[kStyleWriting], kGroupChosen);  // 浪漫 is still on
  style_toggle_option(kStyleWriting, 3);
  EXPECT_EQ(g_style.group[kStyleWriting], kGroupEmpty);
  EXPECT_FALSE(style_any_chosen());

  // The clear button takes back every option of its group only.
  style_toggle_option(kStyleManner, 1);
  style_toggle_option(kStyleManner, 2);
  style_toggle_option(kStyleRole, 0);
  // Clearing the manner group turns off both of its options and leaves the role group chosen.
  style_clear_group(kStyleManner);
  EXPECT_EQ(g_style.group[kStyleManner], kGroupEmpty);
  EXPECT_EQ(g_style.option[kStyleManner][1], kOptionOff);
  EXPECT_EQ(g_style.option[kStyleManner][2], kOptionOff);
  EXPECT_EQ(g_style.group[kStyleRole], kGroupChosen);

  // The role group has one option: the others are not there to toggle.
  style_toggle_option(kStyleRole, 1);
  // The role group has one option, so toggling option 1 does nothing.
  EXPECT_EQ(g_style.option[kStyleRole][1], kOptionOff);
  EXPECT_EQ(style_option_count(kStyleRole), 1);
  EXPECT_EQ(style_option_count(kStyleBody), 4);
}

// [SECTION] Capacities

TEST_F(PromptTest, TheQuestionIsKeptWholeWhenTheContextIsCut) {
  // Three nodes with full bodies of Chinese: far more than a request holds.
  const std::string full_body = repeat("证", (kNodeBodySize - 2) / 2);
  // The body holds (kNodeBodySize-2)/2 two-byte characters, which is even in bytes and always
  // below kNodeBodySize, as set_body requires. A size of 100 would give 49 characters, or 98
  // bytes.
  for (const char* title : {"甲", "乙", "丙"}) note(title, full_body);
  struct Case {
    const char* name;
    std::string question;
    bool context_left;
  };
  // The third question takes up what the whole assembly can hold, so nothing of the context can
  // remain, while the two shorter questions leave room for some.
  const Case cases[] = {
      {"short question", "问题在哪里？", true},
      {"long Chinese question", repeat("问", 6000) + "？", true},
      {"question as long as the assembly", repeat("q", kQuestionSize - 1), false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Case mode on frame 0 describes all three notes.
    focus_on(kSlot, kModeCaseContext, NodeAddress{0, 0, 0, 0});
    ASSERT_EQ(prepare_ask(kSlot, k.question.c_str()), 0);
    const AssistantSlot& a = g_assistant_slots[kSlot];
    std::string context = a.context;
    EXPECT_EQ(std::string(a.question), k.question);
    // Context and question together stay within the assembly, with room left for the terminator,
    // whatever the question's length.
    EXPECT_LE(context.size() + k.question.size(), static_cast<size_t>(kAskAssemblySize - 1));
    EXPECT_TRUE(whole_characters(context));
    if (k.context_left) {
      // The descriptions are cut, the instruction is whole before the question.
      EXPECT_TRUE(ends_with(context, "证" + kAskPlain));
      EXPECT_EQ(context.rfind("这里列出3个节点", 0), 0u);
    } else {
      EXPECT_EQ(context, "");
    }
    // Through the chat client's conversion the question still arrives
    // whole, at the end.
    std::string prompt = context + k.question;
    std::vector<char> utf8(kUtf8RequestSize);
    // prepare_chat_request converts the prompt into a UTF-8 buffer of kUtf8RequestSize and returns
    // the converted length. The question must still be its tail.
    int n = prepare_chat_request(prompt.c_str(), utf8.data(), kUtf8RequestSize);
    EXPECT_TRUE(ends_with(std::string(utf8.data(), static_cast<size_t>(n)), utf8_of(k.question)));
  }
}

TEST_F(PromptTest, EightyFullNodesFillTheCaseContextToItsLimit) {
  const std::string full_body = repeat("据", (kNodeBodySize - 2) / 2);
  for (int i = 0; i < kNodesPerFrame; i++) {
    char title[16];
    snprintf(title, sizeof title, "线索%d", i);
    ASSERT_GE(note(title, full_body), 0);
  }
  // In case mode the focus slot does not matter: every node of the frame is described.
  focus_on(kSlot, kModeCaseContext, NodeAddress{0, 0, 0, 3});
  EXPECT_EQ(build_context(kSlot), kNodesPerFrame);
  std::string context = g_assistant_slots[kSlot].context;
  EXPECT_EQ(context.rfind("这里列出80个节点，分别是：线索0，线索1，", 0), 0u);
  EXPECT_TRUE(ends_with(context, "据" + kAskPlain));
  EXPECT_LT(context.size(), static_cast<size_t>(kContextTextSize));
  // As UTF-8 it fills the request without passing it.
  size_t wire = utf8_of(context).size();
  EXPECT_LE(wire, static_cast<size_t>(kUtf8RequestSize - 1));
  // The context is cut by its UTF-8 size. It falls short of the request limit by fewer than three
  // bytes, which is one Chinese character.
  EXPECT_GT(wire, static_cast<size_t>(kUtf8RequestSize - 1 - 3));
}

// [SECTION] Draft requests

class DraftRequestTest : public PromptTest {
 protected:
  // The fixture has two linked notes, with board mode focused on 甲. Here build_context fills the
  // node list with both, which the draft requests draw their bodies from.
  void SetUp() override {
    PromptTest::SetUp();
    a_ = note("甲", "甲说他在家");
    b_ = note("乙", "乙看见了车");
    link(a_, b_);
    focus_on(kSlot, kModeBoardContext, view_address(a_));
    ASSERT_EQ(build_context(kSlot), 2);
  }
  int a_ = -1, b_ = -1;
};

TEST_F(DraftRequestTest, RequestTextsByAction) {
  // The draft header, then each context node's body followed by a full stop, in collection order.
  const std::string raw = "以下是原始信息：\n甲说他在家。乙看见了车。";
  struct Case {
    int action;
    bool styled;
    const char* text;
    std::string request;
  };
  // Actions 2, 4, 5, 10 and 19 put the text on its own line after the instruction, ending with a
  // line feed. Actions 6, 7 and 8 put it straight after the colon. The writing style changes
  // action 4's text but not action 6's.
  const Case cases[] = {
      {2, false, "原来的段落",
       raw + "以上是提交给你的内容，改写以下这段内容, 字数上下不超过30%：\n原来的段落\n"},
      {4, true, "原来的段落",
       raw + "将以下内容进行缩写，要求为一半字数，不需要注释：\n原来的段落\n"},
      {5, false, "段", raw + "理解以下这段内容，将它扩展写一倍字数：\n段\n"},
      {6, true, "原来的段落", raw + "把以下这段内容翻译成中文：原来的段落"},
      {7, false, "段", raw + "把以下这段内容翻译成英文：段"},
      {8, false, "段", raw + "把以下这段内容翻译成日文：段"},
      {10, false, "一句。又一句。",
       raw + "缩写以下这句话，不要加其他说明，不要扩展内容，不要理解为标题，不要写一篇文章，"
             "句尾不要加任何标点符号：\n一句。又一句。\n"},
      {19, true, "一句",
       raw + "把以下这段内容翻译成英文，不要加其他说明，不要扩展内容，不要理解为标题，"
             "不要写一篇文章，句尾不要加任何标点符号：\n一句\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.action);
    for (int g = 0; g < kStyleGroupCount; g++) style_clear_group(g);
    if (k.styled) style_toggle_option(kStyleWriting, 1);
    int n = build_draft_request(k.action, kSlot, k.text);
    // DraftRequestText is the shared buffer the request is built into. n is its byte length.
    EXPECT_EQ(std::string(DraftRequestText), k.request);
    EXPECT_EQ(n, static_cast<int>(k.request.size()));
  }
  // Ask actions 0 and 1, actions with no text, and a slot one past the last are all refused with
  // -2.
  for (int action : {0, 1, 3, 21, -1}) EXPECT_EQ(build_draft_request(action, kSlot, "x"), -2);
  EXPECT_EQ(build_draft_request(2, kMaxAssistants, "x"), -2);
}

TEST_F(DraftRequestTest, WithoutContextNodesTheRequestIsTheActionAlone) {
  focus_on(1, kModeCaseContext, NodeAddress{0, 0, 0, 0});
  ASSERT_EQ(build_context(1), 2);
  build_draft_request(4, 1, "段");
  EXPECT_STREQ(DraftRequestText, "理解以下这段内容，将它缩写为一半字数：\n段\n");
}

TEST_F(DraftRequestTest, ANodeDeletedSinceTheContextWasBuiltIsLeftOut) {
  // Deleting 甲 moves 乙 down into 甲's slot: the entry of 甲 must not read
  // 乙's body, and 乙's own entry no longer finds it where it was.
  int c = note("丙", "丙在场");
  link(b_, c);
  ASSERT_EQ(build_context(kSlot), 3);
  ASSERT_EQ(node_delete(a_), 0);
  build_draft_request(8, kSlot, "段");
  // The header stays, but no body is left at all. Every entry whose slot no longer holds its node
  // is dropped, 丙's included.
  EXPECT_STREQ(DraftRequestText, "以下是原始信息：\n把以下这段内容翻译成日文：段");
}

TEST_F(DraftRequestTest, TheParagraphIsKeptWholeWhenTheBoardContentIsCut) {
  const std::string full_body = repeat("证", (kNodeBodySize - 2) / 2);
  set_body(view_address(a_), full_body);
  set_body(view_address(b_), full_body);
  // A paragraph one character short of its capacity.
  const std::string paragraph = repeat("段", kParagraphTextSize / 2 - 1);
  int n = build_draft_request(2, kSlot, paragraph.c_str());
  std::string request = DraftRequestText;
  EXPECT_EQ(n, static_cast<int>(request.size()));
  EXPECT_EQ(request.rfind("以下是原始信息：\n证证", 0), 0u);
  // The cut falls in the board content, directly before the instruction. The paragraph and its
  // line feed arrive whole.
  EXPECT_TRUE(ends_with(request, "证以上是提交给你的内容，改写以下这段内容, 字数上下不超过30%：\n" +
                                     paragraph + "\n"));
  EXPECT_LE(utf8_of(request).size(), static_cast<size_t>(kUtf8RequestSize - 1));
}

// [SECTION] Paragraphs

std::vector<std::string> draft_texts(int slot) {
  std::vector<std::string> out;
  // Only the first count paragraphs. Texts left in later paragraphs are not read.
  for (int k = 0; k < g_drafts[slot].count; k++) out.push_back(g_drafts[slot].paragraphs[k].text);
  return out;
}

TEST_F(PromptTest, SplittingAnswersIntoParagraphs) {
  using Texts = std::vector<std::string>;
  struct Case {
    std::string answer;
    Texts paragraphs;
  };
  // Both \r and \n end a line, so \r\n ends two lines, the second of them empty. Leading spaces
  // are dropped, trailing spaces and tabs are kept, and lines that are blank or all spaces yield
  // nothing.
  const Case cases[] = {
      {"a\r\n\r\n  b", {"a", "b"}},
      {"第一段\n第二段", {"第一段", "第二段"}},  // the last line without a line feed
      {"第一段\n第二段\n", {"第一段", "第二段"}},
      {"\r\n \n  甲 乙 \r\r丙", {"甲 乙 ", "丙"}},  // spaces inside and at the end stay
      {"\ta\n\t", {"\ta", "\t"}},                   // a tab is text
      {"  \r\n\n ", {}},
      {"", {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(utf8_of(k.answer));
    EXPECT_EQ(split_answer(k.answer.c_str(), kSlot), static_cast<int>(k.paragraphs.size()));
    EXPECT_EQ(draft_texts(kSlot), k.paragraphs);
  }
}

// The reader against a plain statement of it: the lines between line ends,
// without their leading spaces, are the paragraphs unless empty.
std::vector<std::string> split_by_lines(const std::string& text, size_t limit) {
  std::vector<std::string> out;
  std::string line;
  // A line is kept only if it has a non-space character. Only its leading spaces are stripped, and
  // nothing is kept once the limit is reached.
  auto end_line = [&] {
    size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos && out.size() < limit) out.push_back(line.substr(first));
    line.clear();
  };
  for (char c : text) {
    if (c == '\r' || c == '\n')
      end_line();
    else
      line += c;
  }
  // The last line counts even without a line end.
  end_line();
  return out;
}

TEST_F(PromptTest, SplittingRandomAnswersMatchesLineByLine) {
  const std::string pieces[] = {"a", "b", " ", "\r", "\n", "\r\n", "中", "\t", "，"};
  // Each seed fixes the mt19937 sequence, so every answer is reproducible. Lengths range from 0 to
  // 399 pieces, including two-byte characters, tabs and both line ends.
  for (uint32_t seed = 1; seed <= 300; seed++) {
    std::mt19937 random(seed);
    std::string answer;
    int length = static_cast<int>(random() % 400);
    for (int i = 0; i < length; i++) answer += pieces[random() % std::size(pieces)];
    SCOPED_TRACE(seed);
    split_answer(answer.c_str(), kSlot);
    ASSERT_EQ(draft_texts(kSlot), split_by_lines(answer, kParagraphsPerDraft));
  }
}

TEST_F(PromptTest, SplittingStopsAt120Paragraphs) {
  std::string answer;
  for (int i = 1; i <= 130; i++) answer += "第" + std::to_string(i) + "段\n";
  EXPECT_EQ(split_answer(answer.c_str(), kSlot), kParagraphsPerDraft);
  // Of the 130 lines, only the first kParagraphsPerDraft are kept.
  EXPECT_STREQ(g_drafts[kSlot].paragraphs[kParagraphsPerDraft - 1].text, "第120段");

  // A later, shorter answer empties the paragraphs it does not fill.
  EXPECT_EQ(split_answer("只有一段", kSlot), 1);
  // The paragraphs after the new answer are emptied, but their names keep the default form with a
  // one-based index.
  EXPECT_STREQ(g_drafts[kSlot].paragraphs[1].text, "");
  EXPECT_STREQ(g_drafts[kSlot].paragraphs[1].name, "段落2");
  EXPECT_STREQ(g_drafts[kSlot].paragraphs[kParagraphsPerDraft - 1].name, "段落120");
}

TEST_F(PromptTest, AnOverlongLineIsCutAtACharacterAndTheNextLineFollows) {
  // Two bytes before the characters: the capacity ends inside one.
  std::string line = "xy" + repeat("长", kParagraphTextSize);
  std::string answer = line + "\n下一段";
  ASSERT_EQ(split_answer(answer.c_str(), kSlot), 2);
  std::string first = g_drafts[kSlot].paragraphs[0].text;
  // The line does not fit the paragraph. Take a capacity of 8: 7 bytes are usable, "xy" plus two
  // characters fills 6, and a third character would need bytes 6 and 7. That gives 8−2. The rest
  // of the line is dropped, and the next line becomes paragraph 2.
  EXPECT_EQ(first.size(), static_cast<size_t>(kParagraphTextSize - 2));
  EXPECT_TRUE(whole_characters(first));
  EXPECT_EQ(first, line.substr(0, first.size()));
  EXPECT_STREQ(g_drafts[kSlot].paragraphs[1].text, "下一段");
}

TEST_F(PromptTest, ParagraphNamesNeverEndInHalfACharacter) {
  struct Case {
    std::string text;
    std::string name;
  };
  // Names hold at most 31 bytes. When a two-byte character would straddle that limit, the name
  // stops one byte short, at 30.
  const Case cases[] = {
      {repeat("a", 40), repeat("a", 31)},
      {"a" + repeat("名", 15), "a" + repeat("名", 15)},  // exactly 31 bytes
      {"a" + repeat("名", 20), "a" + repeat("名", 15)},
      {repeat("名", 20), repeat("名", 15)},                // 30 bytes, not 31
      {"ab" + repeat("名", 20), "ab" + repeat("名", 14)},  // 30 bytes
      {"短", "短"},
  };
  // Splitting an empty answer still leaves the draft's paragraph array in place. The cases below
  // write into it directly.
  split_answer("", kSlot);
  DraftParagraphText* p = g_drafts[kSlot].paragraphs;
  for (const Case& k : cases) {
    SCOPED_TRACE(utf8_of(k.text));
    snprintf(p[0].text, sizeof p[0].text, "%s", k.text.c_str());
    name_paragraph(&p[0], 0);
    EXPECT_EQ(std::string(p[0].name), k.name);
  }
  p[0].text[0] = 0;
  name_paragraph(&p[0], 0);
  // A paragraph with empty text gets the default name with its one-based index.
  EXPECT_STREQ(p[0].name, "段落1");
}

TEST_F(PromptTest, TrimmingOneTrailingMarkOfASentenceReply) {
  struct Case {
    std::string reply, trimmed;
  };
  // At most one trailing mark is removed, along with any line feeds after it. A full stop is not a
  // mark, and its line feed stays. A one-byte reply is kept as it is.
  const Case cases[] = {
      {"他没有说谎，", "他没有说谎"},
      {"他没有说谎。", "他没有说谎。"},
      {"他没有说谎，\n\n", "他没有说谎"},  // the line feeds go with the mark
      {"他没有说谎。\n", "他没有说谎。\n"},
      {"一、", "一"},
      {"注（", "注"},
      {"注）", "注"},
      {"甲；", "甲"},
      {"好，，", "好，"},  // one mark only
      {"好 ", "好"},
      {"好\t", "好"},
      {"标题:", "标题"},
      {"[好]", "[好"},
      {"[好", "[好"},
      // 癩 is B0 5D: its second byte is ']' and must not be taken for one.
      {"好癩", "好癩"},
      {"，", ""},
      {":", ":"},  // one byte stays
      {":\n", ":\n"},
      {"\n\n", "\n\n"},
      {"", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(utf8_of(k.reply));
    char text[kSentenceReplySize];
    snprintf(text, sizeof text, "%s", k.reply.c_str());
    // Returns the new length in bytes.
    EXPECT_EQ(trim_sentence_reply(text), static_cast<int>(k.trimmed.size()));
    EXPECT_EQ(std::string(text), k.trimmed);
  }
}

// [SECTION] Jobs against a service of our own

class PromptJobTest : public DraftRequestTest {
 protected:
  void SetUp() override {
    DraftRequestTest::SetUp();
    // Puts the chat settings in a scratch directory, pointing at server_. The short timeouts keep
    // a failed or stalled connection from holding up a test for long.
    chat_dir_ = local_chat_scratch("brevix-prompt-chat");
    ASSERT_FALSE(chat_dir_.empty());
    snprintf(g_chat.settings_path, sizeof g_chat.settings_path, "%s/chat.cfg", chat_dir_.c_str());
    write_text_file(g_chat.settings_path, chat_cfg_for(server_));
    g_chat.timeouts.connect_ms = 2000;
    g_chat.timeouts.low_speed_s = 5;
  }
  void TearDown() override {
    // The base TearDown stops any running job while server_ still exists. The settings path is
    // then cleared before its directory is removed.
    DraftRequestTest::TearDown();
    g_chat.settings_path[0] = 0;
    fs::remove_all(chat_dir_);
  }

  bool wait_done() {
    return eventually([] { return g_chat_job.status == kChatDone; }, kJobWaitMs);
  }

  // The content the service received last, as it went on the wire.
  std::string last_content() {
    // Returns the text between the content key and the closing of the last request body. It gives
    // an empty string if there is no body or the body has a different layout, so it depends on the
    // exact spacing of the request JSON.
    std::vector<std::string> bodies = server_.bodies();
    if (bodies.empty()) return "";
    const std::string open = "\"content\": \"", close = "\"}]\n}";
    size_t from = bodies.back().find(open);
    if (from == std::string::npos || !ends_with(bodies.back(), close)) return "";
    from += open.size();
    return bodies.back().substr(from, bodies.back().size() - close.size() - from);
  }

  // A GBK prompt as it must arrive: UTF-8, line feeds as spaces.
  static std::string on_the_wire(const std::string& gbk_prompt) {
    // Line feeds become spaces, matching what the client sends.
    std::string s = utf8_of(gbk_prompt);
    for (char& c : s)
      if (c == '\n') c = ' ';
    return s;
  }

  TestServer server_;
  std::string chat_dir_;
};

// Records the arguments of the latest call and how many calls there have been.
struct SourceCalls {
  int action = -1, slot = -1, paragraph = -1, calls = 0;
};

const char* paragraph_source(int action, int slot, int paragraph, void* user) {
  auto* calls = static_cast<SourceCalls*>(user);
  *calls = SourceCalls{action, slot, paragraph, calls->calls + 1};
  return "那天晚上下雨了";
}

TEST_F(PromptJobTest, AnAskSendsTheContextAndTheQuestion) {
  server_.serve(kChatTestPath, {sse_reply({utf8(u8"答")})});
  // The role style makes the instruction the styled opening followed by its role clause.
  style_toggle_option(kStyleRole, 0);
  ASSERT_EQ(start_ask(kSlot, "谁在说谎？"), 0);
  ASSERT_TRUE(wait_done());
  EXPECT_TRUE(chat_finish(kOriginAssistant));
  EXPECT_EQ(last_content(),
            on_the_wire("这里列出2个节点，分别是：甲，乙。\n以下是所有节点详细信息：\n"
                        "甲的内容是：甲说他在家。乙的内容是：乙看见了车。" +
                        kStyledOpening + "文案专家的角色、回答以下问题：\n谁在说谎？"));
  EXPECT_STREQ(g_assistant_slots[kSlot].reply, "答");
}

TEST_F(PromptJobTest, APendingActionStartsOnTheFirstFreeFrame) {
  server_.serve(kChatTestPath, {sse_reply({utf8(u8"改写后的段落")})});
  SourceCalls calls;
  EXPECT_EQ(run_pending_action(paragraph_source, &calls), 0);  // nothing pending
  EXPECT_EQ(calls.calls, 0);

  // A second request replaces the first. Only action 2 for paragraph 3 runs, and the source is
  // asked once.
  ASSERT_EQ(request_draft_action(9, kSlot, 4), 0);
  ASSERT_EQ(request_draft_action(2, kSlot, 3), 0);  // replaces the first request
  EXPECT_EQ(run_pending_action(paragraph_source, &calls), 1);
  EXPECT_EQ(g_pending_action.action, kNoAction);
  EXPECT_EQ(calls.calls, 1);
  EXPECT_EQ(calls.action, 2);
  EXPECT_EQ(calls.paragraph, 3);
  EXPECT_EQ(g_chat_job.mode, kModeDraftAction);
  EXPECT_EQ(g_chat_job.action, 2);
  EXPECT_EQ(g_chat_job.paragraph, 3);
  ASSERT_TRUE(wait_done());
  EXPECT_TRUE(chat_finish(kOriginDraft));
  EXPECT_EQ(server_.requests(), 1);
  EXPECT_EQ(last_content(),
            on_the_wire("以下是原始信息：\n甲说他在家。乙看见了车。"
                        "以上是提交给你的内容，改写以下这段内容, 字数上下不超过30%：\n"
                        "那天晚上下雨了\n"));
  // The draft is read under ChatDataLock.
  std::lock_guard<std::recursive_mutex> hold(ChatDataLock);
  ASSERT_NE(g_assistant_slots[kSlot].draft, nullptr);
  EXPECT_STREQ(g_assistant_slots[kSlot].draft[3].ai_rewrite, "改写后的段落");
}

TEST_F(PromptJobTest, WhileAJobRunsToolStripActionsAreIgnoredAndMenuActionsWait) {
  // The stalling reply keeps the job running until it is stopped.
  server_.serve(kChatTestPath, {sse_head(), ReplyMode::kStall});
  ASSERT_EQ(start_ask(kSlot, "问"), 0);
  // While a job runs, another slot's ask is refused with -1 and its question is left unset.
  EXPECT_EQ(prepare_ask(1, "另一个问题"), -1);  // one job at a time
  EXPECT_STREQ(g_assistant_slots[1].question, "");

  // Tool strip actions are refused outright and leave nothing pending. Action 12 is accepted and
  // waits.
  for (int action : {2, 4, 5, 6, 7, 8}) EXPECT_EQ(request_draft_action(action, kSlot, 0), -1);
  EXPECT_EQ(g_pending_action.action, kNoAction);
  ASSERT_EQ(request_draft_action(12, kSlot, 0), 0);
  SourceCalls calls;
  EXPECT_EQ(run_pending_action(paragraph_source, &calls), 0);
  EXPECT_EQ(g_pending_action.action, 12);

  chat_request_stop();
  ASSERT_TRUE(wait_done());
  // Reaching done is not enough: a pending action waits until chat_finish has taken the job.
  EXPECT_EQ(run_pending_action(paragraph_source, &calls), 0);  // Done: not finished yet
  EXPECT_TRUE(chat_finish(kOriginAssistant));
  // server_ now answers with a real reply, so the waiting action can complete.
  server_.serve(kChatTestPath, {sse_reply({"tea"})});
  EXPECT_EQ(run_pending_action(paragraph_source, &calls), 1);
  EXPECT_EQ(calls.action, 12);
  ASSERT_TRUE(wait_done());
  EXPECT_TRUE(chat_finish(kOriginDraft));
  std::lock_guard<std::recursive_mutex> hold(ChatDataLock);
  EXPECT_STREQ(g_assistant_slots[kSlot].draft[0].sentence_reply, "tea");
}

TEST_F(PromptJobTest, RequestsOutOfRangeAreRefused) {
  EXPECT_EQ(request_draft_action(3, kSlot, 0), -2);
  EXPECT_EQ(request_draft_action(0, kSlot, 0), -2);
  EXPECT_EQ(request_draft_action(9, -1, 0), -2);
  // A paragraph index equal to kParagraphsPerDraft is one past the last, so it is refused.
  EXPECT_EQ(request_draft_action(9, kSlot, kParagraphsPerDraft), -2);
  EXPECT_EQ(g_pending_action.action, kNoAction);
  g_assistant_contexts[1].mode = kModeDraftAction;
  // start_ask refuses a slot in draft action mode or out of range with -2, before any request
  // reaches the service.
  EXPECT_EQ(start_ask(1, "问"), -2);
  EXPECT_EQ(start_ask(kMaxAssistants, "问"), -2);
  EXPECT_EQ(server_.requests(), 0);
}

}  // namespace
