// The draft panels in a main window on a real board, driven as a user
// drives them: presses and releases on fragments (with Ctrl for marking),
// Ctrl+C with the mouse over a fragment, the area's menu and its sentence
// actions, the draft list's rows, ticks and transfer buttons. Sentence
// actions go to a chat service of our own on 127.0.0.1.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "explode/drafts.h"
#include "platform/clipboard.h"
#include "platform/gbk.h"
#include "platform/input.h"
#include "tests/assist/chat_service.h"
#include "tests/ui/workspace_fixture.h"

namespace {

constexpr int kWaitMs = 10000;

std::string g(const char8_t* s) { return gbk(utf8(s)); }

std::string utf8_of(const std::string& gbk_text) {
  std::string out(gbk_text.size() * 3 + 1, '\0');
  out.resize(gbk_to_utf8(gbk_text.data(), gbk_text.size(), out.data(), out.size()));
  return out;
}

std::string without_padding(const char* text, int length) {
  std::string s(text, static_cast<size_t>(length));
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

std::string area_text(int which) {
  TextArea* a = g_draft_panels.areas[which].area;
  return a ? without_padding(a->text, a->length) : "<no area>";
}

std::string clipboard() {
  ClipboardText t = clipboard_get_text();
  std::string s = t.status == kClipboardTextPresent ? std::string(t.text, t.length) : "<none>";
  clipboard_free_text(&t);
  return s;
}

std::vector<std::string> collection_texts() {
  std::vector<std::string> out;
  for (int i = 0; i < g_collection.count; i++) out.push_back(g_collection.entries[i].text);
  return out;
}

class DraftsTest : public WorkspaceUiTest {
 protected:
  void SetUp() override {
    WorkspaceUiTest::SetUp();
    chat_job_reset();
    prompt_reset();
    rules_reset();
    collection_clear();
    assist_reset();
    assist_register_panels();
    drafts_reset();
    drafts_register_panels();
    snprintf(g_chat.settings_path, sizeof g_chat.settings_path, "%s/chat.cfg", dir_.c_str());
    write_text_file(g_chat.settings_path, chat_cfg_for(server_));
    step();  // the document is open: the assistant panels come up
    ASSERT_GE(g_assist.current, 0);
  }

  void TearDown() override {
    chat_request_stop();
    eventually([] { return !chat_busy() || g_chat_job.status == kChatDone; }, kWaitMs);
    chat_job_reset();
    drafts_reset();
    assist_reset();
    prompt_reset();
    collection_clear();
    g_chat.settings_path[0] = 0;
    WorkspaceUiTest::TearDown();
  }

  // One pass of the frame loop as the spine runs it.
  void step() {
    frame();
    assist_frame_step();
    drafts_frame_step();
  }

  bool run_until_idle() {
    for (int waited = 0; waited < kWaitMs; waited += 5) {
      step();
      if (g_chat_job.status.load() == kChatIdle && g_pending_action.action == kNoAction)
        return true;
      usleep(5000);
    }
    return false;
  }

  // The assistant on screen gets these paragraphs as its answer's split.
  void give_paragraphs(const std::string& answer) {
    ASSERT_GE(split_answer(answer.c_str(), g_assist.current), 0);
    step();
    ASSERT_TRUE(panel_in_stack(kPanelDraftList));
    ASSERT_NE(g_draft_panels.areas[kDraftText].area, nullptr);
  }

  // Window position of the middle of a fragment.
  void fragment_point(int which, int line, int index, int* x, int* y) {
    DraftArea& da = g_draft_panels.areas[which];
    drafts_explode(which);
    const Fragment* f = fragment_at(&da.fragments, line, index);
    ASSERT_NE(f, nullptr) << "line " << line << " fragment " << index;
    TextArea* a = da.area;
    *x = a->x + kCanvasLeft + f->x + f->width / 2;
    *y = a->y + kCanvasTop + (a->lines[line].row - a->top_row) * a->line_height + f->height / 2;
  }

  void click_fragment(int which, int line, int index, bool ctrl = false) {
    int x = 0, y = 0;
    fragment_point(which, line, index, &x, &y);
    press(x, y);
    release(x, y, kButtonLeft | (ctrl ? kFlagCtrl : 0));
    step();
    // Far enough in time that the next press is no double click.
    g_fake_now_ms += 1000;
  }

  void move_to_fragment(int which, int line, int index) {
    int x = 0, y = 0;
    fragment_point(which, line, index, &x, &y);
    move(x, y);
    step();
  }

  void ctrl_c() {
    type(kCodeCtrlC);
    step();
  }

  // The area's menu opened on a fragment and one of its items chosen.
  void menu_command(int which, int line, int index, int command) {
    int x = 0, y = 0;
    fragment_point(which, line, index, &x, &y);
    press(x, y, kButtonRight);
    release(x, y, kButtonRight);
    step();
    const ContextMenu& m = mb()->menu;
    ASSERT_EQ(m.region, which == kDraftText ? kPanelDraftText : kPanelRewrite);
    int ix = m.left + (m.right - m.left) / 2, iy = m.item_y[command] + 5;
    ASSERT_GT(m.item_y[command], 0) << "command " << command << " not offered";
    press(ix, iy);
    release(ix, iy);
    step();
    step();
    g_fake_now_ms += 1000;
  }

  void click_box(const PanelBox& b) {
    int x = (b.left + b.right) / 2, y = (b.top + b.bottom) / 2;
    press(x, y);
    release(x, y);
    step();
    g_fake_now_ms += 1000;
  }

  TestServer server_;
};

// A sentence wrapped over three display lines: one click anywhere on it
// picks it whole; Ctrl+click marks its fragments into the collection in
// order, a second Ctrl+click takes them out again.
TEST_F(DraftsTest, CtrlClickMarksAWrappedSentenceAndUnmarksIt) {
  give_paragraphs(g(u8"短句。"));
  TextArea* a = g_draft_panels.areas[kDraftText].area;
  // A sentence without a delimiter, long enough for three display lines.
  int per_line = a->visible_columns / 2;
  std::string long_sentence;
  for (int i = 0; i < per_line * 2 + per_line / 2; i++) long_sentence += g(u8"长");
  textarea_set_text(a, (g(u8"短句。") + long_sentence + g(u8"。")).c_str(), kTextLoadLimit);
  drafts_explode(kDraftText);
  ASSERT_GE(a->line_count, 4);  // three lines of text and the padding

  // Every fragment but the first ("短句") belongs to the long sentence; a
  // wide line may cut a long word once more.
  const FragmentTable& t = g_draft_panels.areas[kDraftText].fragments;
  int sentence_fragments = -1;
  for (int line = 0; line < 3; line++) sentence_fragments += fragment_count(&t, line);
  ASSERT_GE(sentence_fragments, 3);
  struct Case {
    int line, index;
  } clicks[] = {{0, 1}, {1, 0}, {2, 0}};
  for (const Case& c : clicks) {
    click_fragment(kDraftText, c.line, c.index);
    EXPECT_EQ(g_draft_panels.areas[kDraftText].pick.count, sentence_fragments) << "line " << c.line;
  }
  click_fragment(kDraftText, 1, 0, true);
  ASSERT_EQ(g_collection.count, sentence_fragments);
  EXPECT_EQ(g_collection.entries[0].line, 0u);
  EXPECT_EQ(g_collection.entries[0].index, 1u);
  EXPECT_EQ(g_collection.entries[sentence_fragments - 1].line, 2u);
  std::string joined;
  for (int i = 0; i < sentence_fragments; i++) {
    EXPECT_EQ(g_collection.entries[i].area_kind, 10u);
    joined += g_collection.entries[i].text;
  }
  EXPECT_EQ(joined, long_sentence);
  EXPECT_TRUE(fragment_at(&t, 0, 1)->marked);
  EXPECT_TRUE(fragment_at(&t, 2, 0)->marked);
  EXPECT_FALSE(fragment_at(&t, 0, 0)->marked);

  click_fragment(kDraftText, 2, 0, true);
  EXPECT_EQ(g_collection.count, 0);
  EXPECT_FALSE(fragment_at(&t, 1, 0)->marked);
}

// Ctrl+C with the mouse over a marked fragment copies the collection joined
// by single spaces; over a fragment that is not marked, the pick; Esc
// empties the collection.
TEST_F(DraftsTest, CtrlCCopiesTheCollectionOrThePick) {
  give_paragraphs(g(u8"你好，世界。再见！"));
  click_fragment(kDraftText, 0, 0, true);
  click_fragment(kDraftText, 0, 2, true);
  ASSERT_EQ(collection_texts(), (std::vector<std::string>{g(u8"你好"), g(u8"再见")}));

  struct Case {
    int index;
    std::string copied;
  } cases[] = {
      {2, g(u8"你好 再见")},  // marked
      {0, g(u8"你好 再见")},  // marked
  };
  for (const Case& c : cases) {
    clipboard_put_text(1, "-");
    move_to_fragment(kDraftText, 0, c.index);
    ctrl_c();
    EXPECT_EQ(clipboard(), c.copied) << c.index;
  }
  // A plain click picks "世界" without marking it: Ctrl+C over it copies it.
  click_fragment(kDraftText, 0, 1);
  move_to_fragment(kDraftText, 0, 1);
  ctrl_c();
  EXPECT_EQ(clipboard(), g(u8"世界"));

  type(kCodeEsc);
  step();
  EXPECT_EQ(g_collection.count, 0);
  EXPECT_FALSE(fragment_at(&g_draft_panels.areas[kDraftText].fragments, 0, 0)->marked);
}

// "缩写" from the menu of a sentence that wraps into two fragments: the
// request carries the sentence, and the answer (trimmed of its "，")
// replaces both fragments, the "。" kept.
TEST_F(DraftsTest, ASentenceReplyReplacesTheWrappedSentenceKeepingItsMark) {
  give_paragraphs(g(u8"占位"));
  // A narrower writing area (the assistant column moved left), so that a
  // display line of Chinese stays within one token.
  g_draft_panels.column_left = kW / 2;
  drafts_layout(kW, kH);
  TextArea* a = g_draft_panels.areas[kDraftText].area;
  ASSERT_LT(a->visible_columns, kTokenTextCapacity - 1);
  int per_line = a->visible_columns / 2;
  std::string sentence;
  for (int i = 0; i < per_line + 3; i++) sentence += g(i % 2 ? u8"甲" : u8"乙");
  textarea_set_text(a, (sentence + g(u8"。后面的句子。")).c_str(), kTextLoadLimit);
  drafts_store(kDraftText);
  server_.serve(kChatTestPath, {sse_reply({utf8(u8"短句，")})});

  click_fragment(kDraftText, 0, 0);
  ASSERT_EQ(g_draft_panels.areas[kDraftText].pick.count, 2);
  menu_command(kDraftText, 0, 0, kCmdDraftShorten);
  ASSERT_TRUE(run_until_idle());
  EXPECT_EQ(g_chat_job.action.load(), kActionShortenSentence);
  ASSERT_EQ(server_.requests(), 1);
  EXPECT_NE(server_.bodies().back().find(utf8_of(sentence)), std::string::npos);
  EXPECT_EQ(area_text(kDraftText), g(u8"短句。后面的句子。"));
  // The paragraph keeps it.
  EXPECT_EQ(
      without_padding(g_drafts[g_assist.current].paragraphs[0].text,
                      static_cast<int>(strlen(g_drafts[g_assist.current].paragraphs[0].text))),
      g(u8"短句。后面的句子。"));
}

// Without a pick the menu offers "复制全部", which copies the whole text.
TEST_F(DraftsTest, CopyAllWithoutAPick) {
  give_paragraphs(g(u8"第一段。\n第二段。"));
  TextArea* a = g_draft_panels.areas[kDraftText].area;
  int x = a->x + a->width / 2, y = a->y + a->height - 20;  // below the text
  press(x, y, kButtonRight);
  release(x, y, kButtonRight);
  step();
  const ContextMenu& m = mb()->menu;
  ASSERT_GT(m.item_y[kCmdCopyAll], 0);
  EXPECT_EQ(m.item_y[kCmdDraftShorten], 0);
  press(m.left + 20, m.item_y[kCmdCopyAll] + 5);
  release(m.left + 20, m.item_y[kCmdCopyAll] + 5);
  step();
  step();
  EXPECT_EQ(clipboard(), std::string(a->text, static_cast<size_t>(a->length)));
}

// The header tick: none → the three (CHECK_X) → all 120 (CHECK_1) → none.
TEST_F(DraftsTest, HeaderTickCycles) {
  give_paragraphs(g(u8"一\n二\n三"));
  AssistantDraft& d = g_drafts[g_assist.current];
  struct Step {
    int ticked;
    bool third, fourth;
  } steps[] = {{3, true, false}, {120, true, true}, {0, false, false}, {3, true, false}};
  for (const Step& s : steps) {
    click_box(draftlist_header_box());
    EXPECT_EQ(d.ticked, s.ticked);
    EXPECT_EQ(d.paragraphs[2].ticked != 0, s.third);
    EXPECT_EQ(d.paragraphs[3].ticked != 0, s.fourth);
  }
}

// Ticking paragraphs 1 and 3 and pressing the texts button: the
// composition area holds the two texts, without their trailing line feeds;
// the live, unsaved edit of the paragraph on screen goes with it.
TEST_F(DraftsTest, TransferringTicksOneAndThree) {
  give_paragraphs(g(u8"第一段。\n第二段。\n第三段。"));
  click_box(draftlist_tick_box(0));
  click_box(draftlist_tick_box(2));
  ASSERT_EQ(g_drafts[g_assist.current].ticked, 2);
  TextArea* a = g_draft_panels.areas[kDraftText].area;
  ASSERT_EQ(g_draft_panels.paragraph, 2);  // the tick box click switched too
  textarea_set_text(a, (g(u8"第三段改过。") + "\n\n\n\n").c_str(), kTextLoadLimit);
  click_box(draftlist_transfer_box(kTransferTexts));
  EXPECT_EQ(g_assist.tab, kTabComposition);
  TextArea* c = g_assist.composition_area;
  EXPECT_EQ(without_padding(c->text, c->length), g(u8"第一段。\n\n第三段改过。"));

  // The rewrites button sends the stored rewrites the same way.
  strcpy(g_drafts[g_assist.current].paragraphs[0].stored_rewrite, g(u8"改写一\n\n\n").c_str());
  textarea_set_text(g_draft_panels.areas[kDraftRewrite].area, g(u8"改写三").c_str(),
                    kTextLoadLimit);
  click_box(draftlist_transfer_box(kTransferRewrites));
  EXPECT_EQ(without_padding(c->text, c->length), g(u8"改写一\n\n改写三"));
}

// Clicking another row clears the collection, shows the other paragraph in
// both areas and keeps the edit of the one left in its record.
TEST_F(DraftsTest, SwitchingRowsKeepsEdits) {
  give_paragraphs(g(u8"甲段，一句。\n乙段。"));
  click_fragment(kDraftText, 0, 0, true);
  ASSERT_EQ(g_collection.count, 1);
  // A press left of the first character puts the caret at the start.
  TextArea* a = g_draft_panels.areas[kDraftText].area;
  press(a->x + kCanvasLeft + 1, a->y + kCanvasTop + 2);
  release(a->x + kCanvasLeft + 1, a->y + kCanvasTop + 2);
  step();
  g_fake_now_ms += 1000;
  type('X');
  step();
  ASSERT_EQ(area_text(kDraftText), "X" + g(u8"甲段，一句。"));
  textarea_set_text(g_draft_panels.areas[kDraftRewrite].area, g(u8"甲的改写").c_str(),
                    kTextLoadLimit);

  PanelBox row = draftlist_row_box(1);
  click_box(PanelBox{row.left + 60, row.top, row.left + 62, row.bottom});
  EXPECT_EQ(g_collection.count, 0);
  EXPECT_EQ(g_draft_panels.paragraph, 1);
  EXPECT_EQ(area_text(kDraftText), g(u8"乙段。"));
  EXPECT_EQ(area_text(kDraftRewrite), "");
  const DraftParagraphText& first = g_drafts[g_assist.current].paragraphs[0];
  EXPECT_EQ(without_padding(first.text, static_cast<int>(strlen(first.text))),
            "X" + g(u8"甲段，一句。"));
  EXPECT_EQ(without_padding(first.stored_rewrite, static_cast<int>(strlen(first.stored_rewrite))),
            g(u8"甲的改写"));

  row = draftlist_row_box(0);
  click_box(PanelBox{row.left + 60, row.top, row.left + 62, row.bottom});
  EXPECT_EQ(area_text(kDraftText), "X" + g(u8"甲段，一句。"));
  EXPECT_EQ(area_text(kDraftRewrite), g(u8"甲的改写"));
}

// Storing an area longer than the paragraph's field cuts it at a character
// boundary.
TEST_F(DraftsTest, StoringAnOversizedAreaCutsAtACharacter) {
  give_paragraphs(g(u8"一"));
  TextArea* a = g_draft_panels.areas[kDraftText].area;
  struct Case {
    std::string first;  // before the run of double-byte characters
    size_t stored;
  } cases[] = {
      {"", kParagraphTextSize - 2},  // the last character would not fit whole
      {"a", kParagraphTextSize - 1},
  };
  for (const Case& c : cases) {
    std::string text = c.first;
    while (text.size() < 30000) text += g(u8"中");
    textarea_set_text(a, text.c_str(), static_cast<int>(text.size()));
    drafts_store(kDraftText);
    const char* field = g_drafts[g_assist.current].paragraphs[0].text;
    EXPECT_EQ(strlen(field), c.stored) << c.first;
    EXPECT_EQ(std::string(field), text.substr(0, c.stored)) << c.first;
  }
}

// The rewrite area's replace button: the rewrite becomes the paragraph's
// text, stored at once.
TEST_F(DraftsTest, ReplaceMakesTheRewriteTheText) {
  give_paragraphs(g(u8"原文。"));
  textarea_set_text(g_draft_panels.areas[kDraftRewrite].area, (g(u8"新文。") + "\n\n\n\n").c_str(),
                    kTextLoadLimit);
  step();
  const Button& b = g_draft_panels.areas[kDraftRewrite].tools[kRewriteToolReplace];
  click_box(PanelBox{b.x, b.y, b.x + b.width, b.y + b.height});
  EXPECT_EQ(area_text(kDraftText), g(u8"新文。"));
  EXPECT_EQ(
      without_padding(g_drafts[g_assist.current].paragraphs[0].text,
                      static_cast<int>(strlen(g_drafts[g_assist.current].paragraphs[0].text))),
      g(u8"新文。"));
}

std::string g_chosen_path;
bool choose_scratch_file(bool, char* path, int capacity) {
  snprintf(path, static_cast<size_t>(capacity), "%s", g_chosen_path.c_str());
  return true;
}

class DraftToolsTest : public DraftsTest {
 protected:
  void click_tool(int which, int tool) {
    step();  // the strips are placed
    const Button& b = g_draft_panels.areas[which].tools[tool];
    click_box(PanelBox{b.x, b.y, b.x + b.width, b.y + b.height});
  }
};

// The draft strip's open and save buttons: a UTF-8 file with Chinese comes
// in as GBK and becomes the paragraph's text at once; the save writes CR LF.
TEST_F(DraftToolsTest, OpenAndSaveThroughTheStrip) {
  give_paragraphs(g(u8"旧的段落。"));
  g_draft_panels.choose_file = choose_scratch_file;
  g_chosen_path = dir_ + "/notes.txt";
  write_text_file(g_chosen_path, "\xEF\xBB\xBF" + utf8(u8"笔记：第一行\r\n第二行"));
  click_tool(kDraftText, kDraftToolOpen);
  EXPECT_EQ(area_text(kDraftText), g(u8"笔记：第一行\n第二行"));
  const char* stored = g_drafts[g_assist.current].paragraphs[0].text;
  EXPECT_EQ(without_padding(stored, static_cast<int>(strlen(stored))), g(u8"笔记：第一行\n第二行"));

  g_chosen_path = dir_ + "/out";
  click_tool(kDraftText, kDraftToolSave);
  EXPECT_EQ(read_text_file(dir_ + "/out.txt"), g(u8"笔记：第一行\r\n第二行\r\n\r\n\r\n"));
}

// The modify button: the paragraph's rewrite streams into the rewrite area.
TEST_F(DraftToolsTest, AParagraphActionFillsTheRewriteArea) {
  give_paragraphs(g(u8"原来的段落。"));
  server_.serve(kChatTestPath, {sse_reply({utf8(u8"改写后的"), utf8(u8"段落。")})});
  click_tool(kDraftText, kDraftToolModify);
  ASSERT_TRUE(run_until_idle());
  EXPECT_EQ(server_.requests(), 1);
  EXPECT_NE(server_.bodies().back().find(utf8(u8"原来的段落。")), std::string::npos);
  EXPECT_EQ(area_text(kDraftRewrite), g(u8"改写后的段落。"));
  // The rewrite strip's rewrite button sends it to the composition area.
  click_tool(kDraftRewrite, kRewriteToolRewrite);
  TextArea* c = g_assist.composition_area;
  EXPECT_EQ(without_padding(c->text, c->length), g(u8"改写后的段落。"));
}

// A double click on a fragment copies its sentence.
TEST_F(DraftToolsTest, DoubleClickCopiesTheSentence) {
  give_paragraphs(g(u8"你好，世界。"));
  int x = 0, y = 0;
  fragment_point(kDraftText, 0, 1, &x, &y);
  clipboard_put_text(1, "-");
  press(x, y);
  release(x, y);
  g_fake_now_ms += 100;
  press(x, y);
  release(x, y);
  step();
  EXPECT_EQ(clipboard(), g(u8"世界"));
}

// Dragging the divider moves the boundary between the draft list and the
// assistant column; the list and the areas follow.
TEST_F(DraftToolsTest, TheDividerMovesTheColumn) {
  give_paragraphs(g(u8"一"));
  PanelBox dv = draftlist_divider_box();
  int x = (dv.left + dv.right) / 2, y = (dv.top + dv.bottom) / 2;
  int reply_right = g_assist.reply.right;
  press(x, y);
  for (int i = 1; i <= 5; i++) move(x - 20 * i, y);
  release(x - 100, y);
  step();
  EXPECT_EQ(g_assist.reply.left, x - 100 + kDraftPanelsGap);
  EXPECT_EQ(g_assist.reply.right, reply_right);
  EXPECT_EQ(g_draft_panels.list.right, g_assist.list.left - kDraftPanelsGap);
  EXPECT_EQ(g_draft_panels.areas[kDraftText].box.right, g_draft_panels.list.left - kDraftPanelsGap);
  TextArea* reply = g_assist.reply_area;
  EXPECT_EQ(reply->x, g_assist.reply.left + kPanelInset);
}

}  // namespace

namespace {

// A list longer than the panel: the wheel steps one row, the thumb dragged
// to the end of its track shows the last rows, whose paragraphs a click
// brings up.
TEST_F(DraftToolsTest, TheListScrolls) {
  std::string answer;
  for (int i = 0; i < 40; i++) answer.append("p").append(std::to_string(i)).append("\n");
  give_paragraphs(answer);
  DraftPanels& d = g_draft_panels;
  PanelBox row0 = draftlist_row_box(0);
  int x = row0.left + 60, y = row0.top + 10;
  input_push_mouse(MouseMessage{x, y, kMouseWheel, 0, -120});
  step();
  EXPECT_EQ(d.first_row, 1);

  PanelBox thumb = draftlist_thumb_box();
  ASSERT_GT(thumb.bottom, thumb.top);
  int tx = (thumb.left + thumb.right) / 2, ty = (thumb.top + thumb.bottom) / 2;
  press(tx, ty);
  for (int i = 1; i <= 10; i++) move(tx, ty + 100 * i);
  release(tx, ty + 1000);
  step();
  int rows = (d.list.bottom - d.list.top - kDraftListReserve) / kDraftRowHeight;
  EXPECT_EQ(d.first_row, 40 - rows);
  EXPECT_EQ(g_draft_panels.paragraph, 0);  // dragging the thumb switches nothing

  PanelBox last = draftlist_row_box(39);
  click_box(PanelBox{last.left + 60, last.top, last.left + 62, last.bottom});
  EXPECT_EQ(g_draft_panels.paragraph, 39);
}

// A sentence answer for a paragraph no longer on screen replaces nothing:
// it stays in that paragraph's sentence reply.
TEST_F(DraftToolsTest, AnAnswerForAParagraphLeftBehindChangesNothing) {
  give_paragraphs(g(u8"甲句，乙句。\n丙段。"));
  std::vector<std::string> parts = {content_event(utf8(u8"新句")), "data: [DONE]\n\n"};
  server_.serve(kChatTestPath, {sse_head(), ReplyMode::kPaced, 0, parts, 400});
  click_fragment(kDraftText, 0, 0);
  menu_command(kDraftText, 0, 0, kCmdDraftRewrite);
  ASSERT_TRUE(chat_busy());
  PanelBox row = draftlist_row_box(1);
  click_box(PanelBox{row.left + 60, row.top, row.left + 62, row.bottom});
  ASSERT_TRUE(run_until_idle());
  EXPECT_EQ(area_text(kDraftText), g(u8"丙段。"));
  const DraftParagraphText& first = g_drafts[g_assist.current].paragraphs[0];
  EXPECT_EQ(without_padding(first.text, static_cast<int>(strlen(first.text))), g(u8"甲句，乙句。"));
  EXPECT_STREQ(g_assistant_slots[g_assist.current].draft[0].sentence_reply, g(u8"新句").c_str());
}

// Another assistant on screen brings its own draft; coming back shows the
// first one's paragraph as it was edited.
TEST_F(DraftToolsTest, SwitchingAssistantsSwitchesDrafts) {
  give_paragraphs(g(u8"第一位的段落。"));
  int first = g_assist.current;
  int second = assist_new_assistant();
  ASSERT_GE(second, 0);
  ASSERT_GE(split_answer(g(u8"第二位的段落。\n另一段。").c_str(), second), 0);
  textarea_set_text(g_draft_panels.areas[kDraftText].area, g(u8"第一位改过。").c_str(),
                    kTextLoadLimit);
  assist_select(second);
  step();
  EXPECT_EQ(area_text(kDraftText), g(u8"第二位的段落。"));
  EXPECT_EQ(g_drafts[second].count, 2);
  assist_select(first);
  step();
  EXPECT_EQ(area_text(kDraftText), g(u8"第一位改过。"));
}

// A change of the rules shows in both areas at the next use: "Blank" on
// cuts the English paragraph at its spaces, in the draft text area and in
// the rewrite area alike.
TEST_F(DraftToolsTest, RuleChangesReachBothAreas) {
  give_paragraphs("the warehouse lies east.");
  textarea_set_text(g_draft_panels.areas[kDraftRewrite].area, "east of the dock.", kTextLoadLimit);
  step();
  auto fragments = [](int which) {
    drafts_explode(which);
    return fragment_count(&g_draft_panels.areas[which].fragments, 0);
  };
  EXPECT_EQ(fragments(kDraftText), 1);
  EXPECT_EQ(fragments(kDraftRewrite), 1);
  rules_toggle(kRuleSingle, kBlankIndex);
  step();
  EXPECT_EQ(fragments(kDraftText), 4);
  EXPECT_EQ(fragments(kDraftRewrite), 4);
  // A click on "lies" now picks that word alone.
  click_fragment(kDraftText, 0, 2);
  DraftArea& da = g_draft_panels.areas[kDraftText];
  ASSERT_EQ(da.pick.count, 1);
  EXPECT_STREQ(fragment_at(&da.fragments, 0, 2)->text, "lies");
}

}  // namespace
