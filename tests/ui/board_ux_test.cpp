// The board as a new user meets it, driven by keys, clicks and the wheel:
// Ctrl+N twice at one spot, deleting linked notes and bringing them back
// with Ctrl+Z (checked against the workspace read back from disk), the
// wheel zooming about the mouse, a paste too long for a card, the
// "显示全部关联" option byte.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "board/board.h"
#include "core/message.h"
#include "core/settings.h"
#include "platform/clipboard.h"
#include "store/store.h"
#include "tests/ui/workspace_fixture.h"
#include "text/items.h"
#include "text/text.h"
#include "ui/dialogs.h"

namespace {

constexpr int kUiW = 1800, kUiH = 950;  // the fixture's window

class BoardUxTest : public WorkspaceUiTest {
 protected:
  void SetUp() override {
    WorkspaceUiTest::SetUp();
    set_option(kOptionQuickNote, true);
  }

  void key(int code) {
    type(code);
    keyboard_step();
  }
  int view_titled(const std::string& title) {
    for (int v = 0; v < g_board.count; v++)
      if (title == node_title(view_record(v))) return v;
    return kNoView;
  }
  // A node's context menu, opened in its middle, and its 删除.
  void delete_by_menu(int v) {
    int x = view_x(v) + g_board.views[v].width / 2, y = view_y(v) + g_board.views[v].height / 2;
    right_click(x, y);
    ASSERT_TRUE(menu_open());
    const ContextMenu& m = mb()->menu;
    ASSERT_TRUE(std::any_of(m.items, m.items + m.item_count,
                            [](const MenuItem& i) { return i.command == kCmdDeleteNode; }))
        << "no 删除 in the menu of view " << v << ", region " << m.region;
    choose(kCmdDeleteNode);
    EXPECT_FALSE(menu_open());
  }
};

// [SECTION] New notes

struct SpotCase {
  const char* name;
  int mouse_x, mouse_y;
  int dx, dy;  // where the second note goes from the first
};

class NewNoteSpotTest : public BoardUxTest, public ::testing::WithParamInterface<SpotCase> {};

TEST_P(NewNoteSpotTest, SecondCtrlNAtTheSameSpotLandsBesideTheFirstInsideTheBoard) {
  const SpotCase& c = GetParam();
  node_create("第一个", 0, 0);  // the frame's first note sits beside the centre
  view_move_to(0, 20.0f, 700.0f);
  move(c.mouse_x, c.mouse_y);
  key(kKeyCtrlN);
  ASSERT_EQ(g_board.count, 2);
  int first = g_board.order[0];
  move(c.mouse_x, c.mouse_y);
  key(kKeyCtrlN);
  ASSERT_EQ(g_board.count, 3);
  int second = g_board.order[0];
  EXPECT_EQ(view_x(second) - view_x(first), c.dx);
  EXPECT_EQ(view_y(second) - view_y(first), c.dy);
  for (int v : {first, second}) {
    EXPECT_GE(view_x(v), 0);
    EXPECT_GE(view_y(v), kBoardTop);
    EXPECT_LE(view_x(v) + kCardWidth, kW) << "hangs off the right edge";
    EXPECT_LE(view_y(v) + kCardHeight, kH) << "hangs off the bottom edge";
  }
  // A third lands on neither.
  key(kKeyCtrlN);
  int third = g_board.order[0];
  for (int v : {first, second})
    EXPECT_FALSE(view_x(third) == view_x(v) && view_y(third) == view_y(v));
}

const SpotCase kSpots[] = {
    {"Middle", 900, 500, 24, 24},
    {"BottomRightCorner", kUiW - 3, kUiH - 3, -24, -24},
    {"RightEdge", kUiW - 100, 300, -24, 24},
    {"BottomEdge", 600, kUiH - 10, 24, -24},
};
INSTANTIATE_TEST_SUITE_P(Spots, NewNoteSpotTest, ::testing::ValuesIn(kSpots),
                         [](const auto& info) { return std::string(info.param.name); });

// [SECTION] Undo of deletions

// What the workspace on disk says about one node, by title.
struct NodeOnDisk {
  std::string body;
  std::vector<int> attributes;
  int x, y;
  std::vector<std::tuple<std::string, int, int>> links;  // target title, strength, board byte
  std::vector<std::tuple<int, int, std::string, std::string>> items;  // index, type, texts
  bool operator==(const NodeOnDisk&) const = default;
};

std::map<std::string, NodeOnDisk> read_back_from_disk() {
  board_close_frame();
  unload_workspace();
  EXPECT_EQ(check_workspace(), 0);
  EXPECT_EQ(load_workspace(), 0);
  board_open_frame(0, 0);
  std::map<std::string, NodeOnDisk> out;
  for (int v = 0; v < g_board.count; v++) {
    const uint8_t* rec = view_record(v);
    NodeOnDisk n;
    n.body = reinterpret_cast<const char*>(node_body(const_cast<uint8_t*>(rec)));
    n.attributes = {rec[kNodeStatusOffset],
                    rec[kNodeDisplayModeOffset],
                    rec_u16(rec, kNodeRepresentationOffset),
                    rec[kNodePinnedOffset],
                    rec[kNodeFontSizeOffset],
                    rec_u16(rec, kNodeTypeOffset),
                    rec_u16(rec, kNodeImportanceOffset),
                    rec_u16(rec, kNodeDifficultyOffset),
                    rec_u16(rec, kNodeCognitionOffset),
                    rec_i32(rec, kNodeStatusDateOffset)};
    n.x = rec_i32(rec, kNodeXOffset);
    n.y = rec_i32(rec, kNodeYOffset);
    for (int i = 0; i < node_link_count(rec); i++) {
      const uint8_t* b = rec + kNodeLinksBOffset + i * kNodeLinkEntrySize;
      NodeAddress t{rec_i32(b, 0), rec_i32(b, 4), rec_i32(b, 8), rec_i32(b, 12)};
      const uint8_t* trec = node_record_at(t);
      EXPECT_NE(trec, nullptr) << "a link aims at nothing";
      EXPECT_EQ(stamp_time(trec + kNodeCreatedOffset),
                stamp_time(rec + kNodeLinksAOffset + i * kNodeLinkEntrySize));
      EXPECT_EQ(stamp_random(trec + kNodeCreatedOffset),
                stamp_random(rec + kNodeLinksAOffset + i * kNodeLinkEntrySize))
          << "a link names another node's stamp";
      n.links.emplace_back(trec ? node_title(trec) : "?",
                           rec_u16(rec + kNodeLinksDOffset + i * kNodeLinkEntrySize, 0),
                           rec[kNodeLinksAOffset + i * kNodeLinkEntrySize + kLinkBoardByteOffset]);
    }
    for (int i = 0; i < kNodeItemCapacity; i++) {
      if (item_type(rec, i) == kItemFree) continue;
      char first[kItemTextSize], second[kItemTextSize];
      item_first_text(rec, i, first, sizeof first);
      item_second_text(rec, i, second, sizeof second);
      n.items.emplace_back(i, item_type(rec, i), first, second);
    }
    EXPECT_EQ(out.count(node_title(rec)), 0u) << "two nodes titled " << node_title(rec);
    out[node_title(rec)] = n;
  }
  return out;
}

// Five notes, linked in a ring with a chord, with bodies and attributes;
// three are deleted by their menus and brought back by Ctrl+Z, newest
// first.
TEST_F(BoardUxTest, DeletedLinkedNotesComeBackWithCtrlZInReverseOrder) {
  const char* titles[] = {"甲：证人", "乙：地点", "丙：时间", "丁：物证", "戊：动机"};
  const int xs[] = {380, 720, 1060, 1400, 560}, ys[] = {200, 260, 320, 380, 600};
  std::vector<int> v;
  for (int i = 0; i < 5; i++) {
    v.push_back(node_create(titles[i], xs[i], ys[i]));
    ASSERT_GE(v.back(), 0);
  }
  view_move_to(v[0], static_cast<float>(xs[0]), static_cast<float>(ys[0]));
  board_store_position(v[0]);
  for (int i = 0; i < 5; i++) {
    std::string body = std::string("正文") + titles[i] + "\n第二行 line two";
    textarea_set_text(view_area(v[i]), body.c_str(), static_cast<int>(body.size()));
    view_area(v[i])->changed = 1;
    node_set_field(v[i], kFieldStatus, i % kStatusCount);
    node_set_field(v[i], kFieldImportance, (i + 1) % kImportanceCount);
    node_set_field(v[i], kFieldType, i == 2 ? kTypePerson : kTypeEvent);
  }
  node_set_field(v[3], kFieldPinned, 1);
  // An attached file: its entry in the record, its marker in the body.
  const std::string attached = dir_ + "/证词记录.txt";
  FILE* f = fopen(attached.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("证词", f);
  fclose(f);
  ASSERT_EQ(items_add_file(view_area(v[3]), attached.c_str(), nullptr), kItemDone);
  view_area(v[3])->changed = 1;
  node_show_content(v[4], false);
  const int ring[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}, {1, 3}};
  for (const auto& l : ring) link_toggle(view_address(v[l[0]]), view_address(v[l[1]]), 7);
  node_set_link_strength(v[1], 0, kLinkTight);
  board_save_bodies(true);
  const std::map<std::string, NodeOnDisk> before = read_back_from_disk();
  ASSERT_EQ(before.size(), 5u);
  ASSERT_EQ(before.at(titles[1]).links.size(), 3u);
  ASSERT_EQ(before.at(titles[3]).items.size(), 1u);

  const char* deleted[] = {titles[1], titles[3], titles[4]};
  for (const char* t : deleted) {
    int serial = g_user_message.serial;
    delete_by_menu(view_titled(t));
    ASSERT_EQ(view_titled(t), kNoView) << t;
    EXPECT_GT(g_user_message.serial, serial) << "no message for deleting " << t;
    EXPECT_NE(strstr(g_user_message.text, "Ctrl+Z"), nullptr) << g_user_message.text;
    EXPECT_NE(strstr(g_user_message.text, t), nullptr) << "the message names the note";
  }
  ASSERT_EQ(g_board.count, 2);
  // Every link of the two left went with the three (read back from disk,
  // which also closes and opens the frame under the deletions).
  const std::map<std::string, NodeOnDisk> gone = read_back_from_disk();
  EXPECT_TRUE(gone.at(titles[0]).links.empty());
  EXPECT_TRUE(gone.at(titles[2]).links.empty());

  // Reopened, the frame gives its front card the keyboard: a click on the
  // empty board takes it back, and Ctrl+Z is the board's.
  click(1780, 930);
  for (int i = 2; i >= 0; i--) {
    key(kKeyCtrlZ);
    int back = view_titled(deleted[i]);
    ASSERT_NE(back, kNoView) << "Ctrl+Z did not bring back " << deleted[i];
    EXPECT_EQ(g_board.order[0], back) << "a restored note comes to the front";
    EXPECT_EQ(g_board.count, 5 - i);
    EXPECT_NE(strstr(g_user_message.text, deleted[i]), nullptr) << "the message names it";
  }
  key(kKeyCtrlZ);
  EXPECT_EQ(g_board.count, 5) << "nothing more to bring back";
  EXPECT_EQ(read_back_from_disk(), before);
}

TEST_F(BoardUxTest, CtrlZInACardUndoesTypingNotADeletion) {
  int a = node_create("留下", 500, 300);
  int b = node_create("删掉", 900, 300);
  delete_by_menu(b);
  ASSERT_EQ(g_board.count, 1);
  // Clicking into the card's body gives it the keyboard and Ctrl+Z.
  click(view_x(a) + 100, view_y(a) + 80);
  key('x');
  key(kKeyCtrlZ);
  EXPECT_EQ(g_board.count, 1) << "Ctrl+Z in a card's text brought a node back";
  click(1780, 930);  // the empty board
  key(kKeyCtrlZ);
  EXPECT_EQ(g_board.count, 2);
}

// Each frame brings back its own deletions: another frame's stay waiting.
TEST_F(BoardUxTest, CtrlZBringsBackOnlyTheOpenFramesDeletions) {
  NodeAddress scene;
  {
    std::lock_guard<std::recursive_mutex> hold(StoreLock);
    scene = create_frame("现场勘查", nullptr, -1, 0);
    ASSERT_EQ(scene.selector, 0);
  }
  ASSERT_EQ(node_delete(node_create("证人张三", 500, 300)), 0);
  board_close_frame();
  board_open_frame(0, scene.frame);
  ASSERT_EQ(node_delete(node_create("血迹照片", 600, 400)), 0);
  board_close_frame();
  board_open_frame(0, 0);
  click(1780, 930);
  key(kKeyCtrlZ);
  EXPECT_NE(view_titled("证人张三"), kNoView);
  key(kKeyCtrlZ);
  EXPECT_EQ(g_board.count, 1) << "another frame's deletion came back here";
  board_close_frame();
  board_open_frame(0, scene.frame);
  click(1780, 930);
  key(kKeyCtrlZ);
  ASSERT_EQ(g_board.count, 1);
  EXPECT_NE(view_titled("血迹照片"), kNoView);
}

TEST_F(BoardUxTest, OnlyTheLastTwentyDeletionsComeBack) {
  for (int i = 0; i < kDeletedUndoCapacity + 3; i++) {
    std::string title = "便签" + std::to_string(i);
    int v = node_create(title.c_str(), 400 + 30 * (i % 10), 150 + 20 * i);
    ASSERT_GE(v, 0);
    ASSERT_EQ(node_delete(v), 0);
  }
  for (int i = 0; i < kDeletedUndoCapacity + 3; i++) key(kKeyCtrlZ);
  EXPECT_EQ(g_board.count, kDeletedUndoCapacity);
  EXPECT_EQ(view_titled("便签2"), kNoView) << "the oldest deletions are gone";
  EXPECT_NE(view_titled("便签3"), kNoView);
}

// [SECTION] Zoom with the wheel

TEST_F(BoardUxTest, WheelOverTheBoardZoomsAboutTheMouse) {
  node_create("锚", 0, 0);
  int v = node_create("远处", 1400, 700);
  const int x0 = view_x(v), y0 = view_y(v);
  // On the empty board just left of the card: the wheel zooms there.
  const int wx = x0 - 30, wy = y0 + 12;
  for (int delta : {-120, -120, 120, 120}) {
    const double bx = (wx - g_board.origin_x) * static_cast<double>(g_board.scale);
    const double by = (wy - g_board.origin_y) * static_cast<double>(g_board.scale);
    move(wx, wy);
    input_push_mouse(MouseMessage{wx, wy, kMouseWheel, 0, delta});
    mouse_step();
    ASSERT_TRUE(g_board.zoom.running) << "the wheel over the board zooms";
    while (g_board.zoom.running) {
      hover_step();  // the frame loop's step that runs the animation
      EXPECT_LE(std::abs(g_board.origin_x + bx / g_board.scale - wx), 1.0) << g_board.scale;
      EXPECT_LE(std::abs(g_board.origin_y + by / g_board.scale - wy), 1.0) << g_board.scale;
    }
  }
  EXPECT_EQ(g_board.scale, kScaleNear);
  EXPECT_NEAR(view_x(v), x0, 2);
  EXPECT_NEAR(view_y(v), y0, 2);
}

// [SECTION] Cut paste

TEST_F(BoardUxTest, AHundredKilobytePasteIsCutAndTheUserIsTold) {
  int v = node_create("长文", 500, 300);
  std::string text;
  while (text.size() < 100 * 1024) text += "一段很长的文字 line ";
  int serial = g_user_message.serial;
  const int chars_before = gbk_char_count(view_area(v)->text, view_area(v)->length);
  if (clipboard_put_text(static_cast<int>(text.size()), text.c_str()) == 1) {
    click(view_x(v) + 100, view_y(v) + 80);
    key(22);  // Ctrl+V
  } else {
    textarea_paste_text(view_area(v), text.c_str(), static_cast<int>(text.size()));
  }
  TextArea* a = view_area(v);
  EXPECT_LE(a->length, kPasteLengthLimit);
  EXPECT_GT(a->length, kPasteLengthLimit - 64) << "what fits stays";
  // Cut between characters: what went in is the text's own beginning.
  EXPECT_NE(std::string(a->text, static_cast<size_t>(a->length)).find(text.substr(0, 4000)),
            std::string::npos);
  EXPECT_GT(g_user_message.serial, serial) << "no message";
  EXPECT_NE(strstr(g_user_message.text, "截断"), nullptr) << g_user_message.text;
  // The message says how much was kept: the characters the area gained.
  const char* at = strstr(g_user_message.text, "保留了");
  ASSERT_NE(at, nullptr) << g_user_message.text;
  int kept = atoi(at + strlen("保留了"));
  EXPECT_EQ(kept, gbk_char_count(a->text, a->length) - chars_before);
  // A paste that fits says nothing.
  int after = g_user_message.serial;
  TextArea* b = view_area(node_create("短", 900, 300));
  textarea_paste_text(b, "短短的", 6);
  EXPECT_EQ(g_user_message.serial, after);
}

// [SECTION] The all-links option

TEST_F(BoardUxTest, AllLinksOptionLivesInTheFirstReservedSlotByte) {
  snprintf(g_app.options_path, sizeof g_app.options_path, "%s/config.cfg", dir_.c_str());
  read_options();
  const uint8_t* slot = g_settings.options + kOptSlotsOffset + kOptActiveSlot * kOptSlotSize;
  EXPECT_EQ(g_settings.options[kOptAllLinksRecordOffset], 0) << "off in a fresh record";
  EXPECT_FALSE(option_on(kOptionAllLinks));
  std::vector<uint8_t> others(g_settings.options, g_settings.options + kOptionsSize);
  set_option(kOptionAllLinks, true);
  EXPECT_EQ(slot[158], 1);
  EXPECT_EQ(g_settings.options[1959], 1);
  // Nothing else of the record changed.
  std::vector<uint8_t> now(g_settings.options, g_settings.options + kOptionsSize);
  now[1959] = others[1959];
  EXPECT_EQ(now, others);
  // Round trip through the file.
  read_options();
  EXPECT_TRUE(option_on(kOptionAllLinks));
  set_option(kOptionAllLinks, false);
  read_options();
  EXPECT_FALSE(option_on(kOptionAllLinks));
  EXPECT_EQ(g_settings.options[1959], 0);
}

TEST_F(BoardUxTest, AllLinksAreDrawnThinAndLightOnlyWithTheOption) {
  int a = node_create("甲", 400, 200);
  int b = node_create("乙", 1200, 600);
  node_create("丙", 1300, 200);  // selected: its links only would show
  link_toggle(view_address(a), view_address(b), 0);
  g_board.hovered = kNoView;
  auto light_pixels = [&] {
    draw_frame();
    int n = 0;
    for (int y = kStripBottom; y < kH; y++)
      for (int x = 0; x < kW; x++)
        if ((getpixel(x, y, g_app.canvas) & 0xFFFFFF) == (kAllLinksColour & 0xFFFFFF)) n++;
    return n;
  };
  set_option(kOptionAllLinks, false);
  EXPECT_EQ(light_pixels(), 0);
  set_option(kOptionAllLinks, true);
  int drawn = light_pixels();
  // An elbow between the two cards, one pixel wide: about its length.
  EXPECT_GT(drawn, 300);
  EXPECT_LT(drawn, 1500) << "thinner than the highlighted links";
  set_option(kOptionAllLinks, false);
}

}  // namespace

namespace {

// The link gesture's label (" 不能关联自己") lies wholly on its background:
// every pixel of the label's colour right of the mouse is inside the frame.
TEST_F(BoardUxTest, TheLinkGestureLabelFitsItsBackground) {
  int v = node_create("自己", 600, 300);
  board_start_link(v);
  ASSERT_TRUE(board_link_active());
  const int mx = view_x(v) + 240, my = view_y(v) + 120;  // on the source itself
  move(mx, my);
  hover_step();
  draw_frame();
  // The frame: from the top-left corner right and down along its border.
  const uint32_t border = kCardBorderColour & 0xFFFFFF;
  const int top = my + kGestureLabelBackDy;
  ASSERT_EQ(getpixel(mx, top, g_app.canvas) & 0xFFFFFF, border);
  int right = mx, bottom = top;
  while ((getpixel(right + 1, top, g_app.canvas) & 0xFFFFFF) == border) ++right;
  while ((getpixel(mx, bottom + 1, g_app.canvas) & 0xFFFFFF) == border) ++bottom;
  int text = 0;
  for (int y = top - 20; y < top + 60; ++y)
    for (int x = mx + 3; x < mx + 200; ++x)
      if ((getpixel(x, y, g_app.canvas) & 0xFFFFFF) == (kGestureLineColour & 0xFFFFFF)) {
        ++text;
        EXPECT_TRUE(x < right && y > top && y < bottom)
            << "label pixel at " << x << "," << y << " outside " << mx << "," << top << " - "
            << right << "," << bottom;
      }
  EXPECT_GT(text, 20) << "no label drawn";
  board_cancel_link();
}

}  // namespace
