// The reply panel's tool strip and node table, and the writing panels'
// way back after Esc, driven as a user drives them: the open and save
// buttons run the program's own file dialog, which takes the keys the user
// types into it; the unpack button splits what the visible area shows; the
// node table tab shows what a board assistant knows about a frame written
// in Chinese; the left panel's creation tab brings back panels that Esc
// closed.
#include <fstream>
#include <iterator>

#include "board/board.h"
#include "tests/assist/panels_fixture.h"
#include "ui/filedialog.h"
#include "ui/leftpanel.h"

namespace {

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string gbk_to_utf8_string(const std::string& gbk_text) {
  std::string out(gbk_text.size() * 3 + 1, '\0');
  out.resize(gbk_to_utf8(gbk_text.data(), gbk_text.size(), out.data(), out.size()));
  return out;
}

class WritingPanelsTest : public AssistPanelsTest {
 protected:
  // Keys the file dialog will find waiting when it opens: the name typed
  // into its name field (GBK bytes, as the window delivers them), then
  // Enter.
  void queue_file_name(const std::string& gbk_name) {
    for (char c : gbk_name) input_push_key(KeyMessage{static_cast<unsigned char>(c), kKeyChar, 0});
    input_push_key(KeyMessage{VK_RETURN, kKeyDown, 0});
    input_push_key(KeyMessage{VK_RETURN, kKeyUp, 0});
  }

  // Presses a tool button; the dialog it opens runs inside the release.
  void press_tool(int tool) { click_button(g_assist.tools[tool]); }

  // The tab as drawn on screen, clicked.
  void show_tab(int tab) {
    assist_reply_draw();
    click_button(g_assist.tabs[tab]);
    ASSERT_EQ(g_assist.tab, tab);
  }

  std::string workspace_file(const std::string& utf8_name) {
    return std::string(g_store.workspace_dir) + "/" + utf8_name;
  }

  void type_lines(const std::vector<std::string>& lines) {
    for (const std::string& l : lines) {
      type_text(l);
      type(13);
      step();
    }
  }
};

// "载入 txt 文件...": the dialog opens on the document's folder with the
// text filter; the name typed into it picks a file with a Chinese name,
// whose CR LF lines arrive as LF lines in the visible area.
TEST_F(WritingPanelsTest, TheOpenButtonLoadsTheFileNamedInTheDialog) {
  std::string text = "第一行：码头\r\n第二行：仓库\r\n";
  {
    std::ofstream out(workspace_file("线索.txt"), std::ios::binary);
    out << text;
  }
  queue_file_name("线索.txt");
  press_tool(kToolOpen);
  EXPECT_FALSE(g_file_dialog.active);
  EXPECT_EQ(area_text(g_assist.reply_area), "第一行：码头\n第二行：仓库");

  // The composition tab: the same button loads into its own area.
  show_tab(kTabComposition);
  queue_file_name("线索.txt");
  press_tool(kToolOpen);
  EXPECT_EQ(area_text(g_assist.composition_area), "第一行：码头\n第二行：仓库");
  EXPECT_EQ(area_text(g_assist.reply_area), "第一行：码头\n第二行：仓库");
}

// Esc in the dialog cancels: the area keeps its text, no file is read.
TEST_F(WritingPanelsTest, CancellingTheOpenDialogLeavesTheAreaAlone) {
  click_in(g_assist.reply_area);
  type_text("原来的");
  input_push_key(KeyMessage{VK_ESCAPE, kKeyDown, 0});
  input_push_key(KeyMessage{VK_ESCAPE, kKeyUp, 0});
  press_tool(kToolOpen);
  EXPECT_FALSE(g_file_dialog.active);
  EXPECT_EQ(area_text(g_assist.reply_area), "原来的");
}

// "保存到 txt 文件...": the name typed gets ".txt"; the lines go out with
// CR LF, the text stays GBK, the file's name on disk is UTF-8.
TEST_F(WritingPanelsTest, TheSaveButtonWritesTheVisibleAreaUnderTheTypedName) {
  click_in(g_assist.reply_area);
  type_lines({"甲：信", "乙：码头"});
  queue_file_name("导出");
  press_tool(kToolSave);
  EXPECT_FALSE(g_file_dialog.active);
  std::string saved = file_bytes(workspace_file(gbk_to_utf8_string("导出.txt")));
  ASSERT_FALSE(saved.empty()) << "no 导出.txt in the document's folder";
  while (saved.size() >= 2 && saved.compare(saved.size() - 2, 2, "\r\n") == 0)
    saved.resize(saved.size() - 2);
  EXPECT_EQ(saved, "甲：信\r\n乙：码头");
}

// The node table has no text: open and save refuse there, no dialog runs.
TEST_F(WritingPanelsTest, OpenAndSaveDoNothingOnTheNodeTable) {
  show_tab(kTabNodes);
  g_file_dialog.title[0] = 0;  // a dialog that runs leaves its title here
  press_tool(kToolSave);
  press_tool(kToolOpen);
  EXPECT_STREQ(g_file_dialog.title, "");
  EXPECT_EQ(g_assist.tab, kTabNodes);

  // On the reply tab the same button opens the dialog with its title.
  show_tab(kTabReply);
  queue_file_name("x");
  press_tool(kToolSave);
  EXPECT_STREQ(g_file_dialog.title, "保存到 txt 文件...");
  EXPECT_TRUE(std::filesystem::exists(workspace_file("x.txt")));
}

// The unpack button splits what the visible area shows into the draft of
// the assistant on screen, whichever tab that is.
struct UnpackCase {
  const char* name;
  int tab;
  std::vector<std::string> lines;
  std::vector<std::string> paragraphs;
};

class UnpackTest : public WritingPanelsTest, public ::testing::WithParamInterface<UnpackCase> {};

TEST_P(UnpackTest, TheVisibleAreaBecomesDraftParagraphs) {
  const UnpackCase& c = GetParam();
  show_tab(c.tab);
  click_in(assist_visible_area());
  type_lines(c.lines);
  press_tool(kToolUnpack);
  const AssistantDraft& d = g_drafts[g_assist.current];
  ASSERT_EQ(d.count, static_cast<int>(c.paragraphs.size()));
  for (int i = 0; i < d.count; i++) EXPECT_EQ(d.paragraphs[i].text, c.paragraphs[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Tabs, UnpackTest,
    ::testing::Values(UnpackCase{"Reply",
                                 kTabReply,
                                 {"第一段：信", "", "  第二段：码头", "第三段"},
                                 {"第一段：信", "第二段：码头", "第三段"}},
                      UnpackCase{"Composition", kTabComposition, {"合成的一段"}, {"合成的一段"}},
                      UnpackCase{"EmptyArea", kTabReply, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// While a job runs the unpack button does nothing: the answer is not
// whole yet.
TEST_F(WritingPanelsTest, UnpackWaitsForTheJobToEnd) {
  // Something to unpack on screen, so only the running job holds it back.
  ASSERT_NO_FATAL_FAILURE(ask_an_endless_answer());
  press_tool(kToolUnpack);
  EXPECT_EQ(g_drafts[0].count, 0);
  click_button(g_assist.tools[kToolStop]);
  ASSERT_TRUE(run_until_idle());
}

// A board assistant's node table for a frame written in Chinese: one row
// per collected node in collection order, the six columns as the user
// reads them, and the row marks by score.
class NodeTableTest : public WritingPanelsTest {
 protected:
  int note(const char* title, const char* body) {
    int v = node_create(title, 500 + 40 * g_board.count, 300);
    EXPECT_GE(v, 0) << title;
    if (v < 0) return v;
    uint8_t* rec = view_record(v);
    memset(node_body(rec), 0, kNodeBodySize);
    memcpy(node_body(rec), body, strlen(body));
    return v;
  }
  void link(int a, int b) { ASSERT_EQ(link_toggle(view_address(a), view_address(b), 0), 1); }
  void tighten(int a, int b) {
    int i = node_find_link(view_record(a), view_address(b));
    ASSERT_GE(i, 0);
    ASSERT_EQ(node_set_link_strength(a, i, 1), 0);
  }
  void set(int v, NodeField f, int value) { ASSERT_EQ(node_set_field(v, f, value), 0); }
};

TEST_F(NodeTableTest, RowsAndColumnsOfAFrameInChinese) {
  int first = note("案情概要", "一封没有署名的信。");
  int zhang = note("张三", "住在城东，码头工人。");
  int depot = note("仓库", "城东码头旁边的旧仓库。");
  int pier = note("码头", "夜里十点有船靠岸。");
  int li = note("李四", "写信的人？");
  set(first, kFieldImportance, 2);
  set(first, kFieldDifficulty, 1);
  set(first, kFieldStatus, 1);
  set(first, kFieldCognition, 2);
  set(zhang, kFieldType, 103);
  set(zhang, kFieldImportance, 4);
  set(depot, kFieldImportance, 3);
  set(li, kFieldType, 103);
  set(li, kFieldImportance, 1);
  link(first, zhang);
  link(first, depot);
  link(first, li);
  link(depot, pier);
  tighten(first, zhang);
  tighten(zhang, first);

  // "新建 assistant(N)": a board assistant on the first note of the frame.
  list_command(kCmdNewAssistant, 0);
  ASSERT_EQ(g_assist.count, 2);
  click(g_assist.list.left + 60, row_y(1));
  step();
  ASSERT_EQ(g_assist.current, 1);
  show_tab(kTabNodes);
  assist_reply_draw();

  const NodeTable& t = g_assist.table;
  struct Row {
    const char* cells[kNodeTableColumns];
    int mark;
  };
  // Scores: own importance, plus half (tight) or a tenth (loose) of each
  // neighbour's importance whose link leads back.
  const Row expected[] = {
      {{"案情概要", "4.4", "困难", "完成", "存在疑问", "张三，李四"}, kRowMedium},
      {{"张三", "5.0", "——", "——", "——", ""}, kRowStrong},
      {{"仓库", "3.2", "容易", "未知", "未知", ""}, kRowMedium},
      {{"码头", "0.3", "容易", "未知", "未知", ""}, kRowPlain},
      {{"李四", "1.2", "——", "——", "——", ""}, kRowPlain},
  };
  ASSERT_EQ(t.slot, 1);
  ASSERT_EQ(t.count, static_cast<int>(std::size(expected)));
  for (int r = 0; r < t.count; r++) {
    for (int c = 0; c < kNodeTableColumns; c++)
      EXPECT_STREQ(t.rows[r].cells[c], expected[r].cells[c]) << "row " << r << " column " << c;
    EXPECT_EQ(t.rows[r].mark, expected[r].mark) << "row " << r;
  }
  // Every column is as wide as its widest cell (heading included) plus the
  // margin: the people column is set by "张三，李四".
  usefont(-kNodeTableFontHeight, 0, kFontFaces[kFontInterface]);
  EXPECT_EQ(t.widths[5], measurewidth("张三，李四") + kNodeTableMargin);
  EXPECT_EQ(t.widths[0], measurewidth("案情概要") + kNodeTableMargin);
  EXPECT_EQ(t.widths[1], measurewidth("重要性") + kNodeTableMargin);

  // On screen: the headings and every row show text inside the panel, the
  // strong and medium rows their grounds; the canvas is whole again after.
  clearimage(g_app.canvas);
  draw_frame();
  const PanelBox& r = g_assist.reply;
  int left = r.left + kPanelInset, right = r.right - kPanelInset;
  int top = r.top + kPanelHeaderHeight + kToolHeight + kMessageHeight;
  constexpr uint32_t kRgb = 0xFFFFFF;
  auto band_has = [&](int y0, auto is) {
    for (int y = y0; y < y0 + kNodeRowHeight; y++)
      for (int x = left; x < right; x++)
        if (is(getpixel(x, y, g_app.canvas) & kRgb)) return true;
    return false;
  };
  auto dark = [](uint32_t c) {
    return ((c >> 16) & 0xFF) < 0x60 && ((c >> 8) & 0xFF) < 0x60 && (c & 0xFF) < 0x60;
  };
  EXPECT_TRUE(band_has(top, dark)) << "headings";
  for (int row = 0; row < t.count; row++) {
    int y0 = top + kNodeRowHeight + kNodeTableTextDy + row * kNodeRowHeight;
    EXPECT_TRUE(band_has(y0, dark)) << "row " << row;
    if (expected[row].mark == kRowPlain) continue;
    uint32_t ground = (expected[row].mark == kRowStrong ? kStrongRow : kMediumRow) & kRgb;
    EXPECT_TRUE(band_has(y0, [&](uint32_t c) { return c == ground; })) << "row " << row;
  }
  // The wheel turned far down over a table that fits: nothing scrolls away.
  for (int i = 0; i < 10; i++) {
    input_push_mouse(MouseMessage{left + 20, top + 40, kMouseWheel, 0, -120});
    mouse_step();
  }
  clearimage(g_app.canvas);
  draw_frame();
  EXPECT_EQ(t.first_row, 0);
  EXPECT_TRUE(band_has(top + kNodeRowHeight + kNodeTableTextDy, dark))
      << "first row after the wheel";
  setpixel(3, 3, 0xFF123456, g_app.canvas);
  EXPECT_EQ(getpixel(3, 3, g_app.canvas) & kRgb, 0x123456u);

  // The frame's own assistant describes the whole frame: no collected
  // nodes, no rows.
  click(g_assist.list.left + 60, row_y(0));
  step();
  assist_reply_draw();
  EXPECT_EQ(g_assist.table.slot, 0);
  EXPECT_EQ(g_assist.table.count, 0);
}

// Esc closes the assistant list (it has no text of its own to take the
// key); the left panel's creation tab, which opened the writing panels,
// opens it again; the frame list tab and back does too.
TEST_F(WritingPanelsTest, TheCreationTabBringsBackPanelsClosedWithEsc) {
  g_left_host = LeftPanelHost{};
  g_left_host.assistant_on_screen = [] { return g_assist.current >= 0; };
  append_panel(kPanelLeft);
  leftpanel_ensure_built();
  ASSERT_EQ(g_left.page, kPageCreation);
  ASSERT_TRUE(panel_in_stack(kPanelAssistants));
  ASSERT_TRUE(panel_in_stack(kPanelAsk));

  raise_panel(kPanelAssistants);
  type(27);
  step();
  ASSERT_FALSE(panel_in_stack(kPanelAssistants)) << "Esc did not close the assistant list";
  ASSERT_TRUE(panel_in_stack(kPanelAsk));

  int x = g_left.tab_x[kTabCreation] + 5, y = g_left.tab_y[kTabCreation] + 10;
  move(x, y);
  click(x, y);
  step();
  EXPECT_EQ(g_left.page, kPageCreation);
  EXPECT_TRUE(panel_in_stack(kPanelAssistants));
  EXPECT_TRUE(panel_in_stack(kPanelAsk));
  EXPECT_TRUE(panel_in_stack(kPanelReply));
  g_left_host = LeftPanelHost{};
  leftpanel_release();
}

}  // namespace

namespace {

// Frame names come from the frame records on disk: what does not read as
// GBK text shows as '?', never as raw bytes, in the assistant list too.
struct NameCase {
  const char* what;
  std::string stored;
  std::string shown;
};

TEST(FrameNameText, WhatDoesNotReadAsGbkShowsAsAQuestionMark) {
  const NameCase cases[] = {
      {"GBK as it is", "第二卷", "第二卷"},
      {"lone lead byte before a space", "卷\xC4 Z", "卷? Z"},
      {"lead byte at the end", "卷\xC4", "卷?"},
      {"control byte",
       "A\x07"
       "B",
       "A?B"},
      {"UTF-8 bytes read as GBK pairs; a stray byte left", "\xE6\xA1\x88", "\xE6\xA1?"},
  };
  std::vector<uint8_t> rec(kFrameRecordSize, 0);
  for (const NameCase& c : cases) {
    memset(rec.data() + kFrameNameOffset, 0, kFrameNameSize);
    memcpy(rec.data() + kFrameNameOffset, c.stored.data(), c.stored.size());
    char out[kFrameNameSize];
    EXPECT_EQ(frame_name_text(rec.data(), out, sizeof out), static_cast<int>(c.shown.size()))
        << c.what;
    EXPECT_EQ(std::string(out), c.shown) << c.what;
  }
  // A name filling the whole field is cut before its last byte, never
  // inside a character.
  memset(rec.data() + kFrameNameOffset, 0xB0, kFrameNameSize);
  char out[kFrameNameSize];
  int n = frame_name_text(rec.data(), out, sizeof out);
  EXPECT_LE(n, kFrameNameSize - 1);
  EXPECT_EQ(n % 2, 0);
}

TEST_F(WritingPanelsTest, AFrameNameThatIsNotTextShowsReplacedInTheAssistantList) {
  NodeAddress a;
  {
    std::lock_guard<std::recursive_mutex> hold(StoreLock);
    a = create_frame("第二卷", nullptr, -1, 0);
  }
  ASSERT_EQ(a.selector, 0);
  uint8_t* rec = frame_record_at(0, a.frame);
  ASSERT_NE(rec, nullptr);
  memcpy(rec + kFrameNameOffset, "\xBE\xED\xC4\x01", 5);
  panels_refresh();
  ASSERT_EQ(g_assist.count, 2);
  EXPECT_STREQ(g_assistant_slots[1].name, "卷??");
}

}  // namespace

// The column of writing panels takes a quarter of the window, between 240
// and 460 pixels: a small window keeps most of its board, a large one
// gives the answers room, and the ask, the send button and the reply
// tools stay inside their panels at every width.
TEST_F(WritingPanelsTest, TheColumnFitsTheWindowFromSmallToLarge) {
  struct Case {
    int width, height, column;
  };
  const Case cases[] = {
      {800, 600, 240}, {1024, 700, 256}, {1440, 900, 360}, {1800, 950, 450}, {2560, 1400, 460}};
  for (const Case& c : cases) {
    assist_layout(c.width, c.height);
    const AssistPanels& p = g_assist;
    EXPECT_EQ(p.list.right - p.list.left, c.column) << c.width;
    EXPECT_EQ(p.reply.right, c.width - kColumnRightMargin) << c.width;
    EXPECT_GE(p.send.x, p.ask.left) << c.width;
    EXPECT_LE(p.send.x + p.send.width, p.ask.right) << c.width;
    const Button& last = p.tools[kReplyToolCount - 1];
    EXPECT_LE(last.x + last.width, p.reply.right) << c.width;
    EXPECT_GE(p.ask_reset.x, p.ask.left) << c.width;
  }
}
