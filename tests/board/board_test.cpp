// The board on a real workspace in a temporary directory: nodes, their
// commands, links, picking, panning, zoom and arranging, each checked in
// memory and again after the workspace is read back from disk.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/workers.h"
#include "core/state.h"
#include "gfx/gfx.h"
#include "store/files.h"
#include "store/store.h"
#include "tests/board/board_workspace.h"
#include "text/text.h"

namespace {

// Drives the board code end to end through the BoardTest fixture. SetUp opens a fresh workspace
// with fixed limits and a fixed clock. Helpers create notes, read a node's saved file straight
// from disk, and reopen() closes, checks and reloads the workspace, so each test can compare
// memory with what was saved. View indices can change after reopening, so tests look nodes up
// again by title. Records hold board coordinates, and a screen position is the stored position
// plus the board origin; kW and kH are short names for the board size.
constexpr int kW = kBoardW, kH = kBoardH;

// Fixed clock handed to the workspace, so a status date written by a status change always equals
// the value returned here.
int fake_today() { return 20260305; }

class BoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Opens a new workspace in dir_ with the per-node link, per-section frame, per-frame node and
    // per-draft paragraph limits, and fake_today as the clock; TearDown closes the same directory.
    open_fresh_board(&dir_, 777,
                     {kLinksPerNode, kFramesPerSection, kNodesPerFrame, kParagraphsPerDraft},
                     fake_today);
  }

  void TearDown() override { close_board(dir_); }

  // Closes the frame and reads the whole workspace back from disk.
  void reopen() {
    // Order matters: the frame is closed before the workspace is unloaded, and check_workspace
    // must pass on the files before load_workspace reads them. Frame (0, 0) is then reopened, so
    // view indices may differ from before.
    board_close_frame();
    unload_workspace();
    ASSERT_EQ(check_workspace(), 0);
    ASSERT_EQ(load_workspace(), 0);
    board_open_frame(0, 0);
  }

  // A note at (x, y); the first note of a frame lands beside the centre,
  // so it is moved there (and saved) afterwards.
  int note(const char* title, int x = 600, int y = 400) {
    // Checked before creating, because node_create raises g_board.count.
    bool first = g_board.count == 0;
    int v = node_create(title, x, y);
    EXPECT_GE(v, 0) << title;
    if (first && v >= 0) {
      view_move_to(v, static_cast<float>(x), static_cast<float>(y));
      board_store_position(v);
      board_save_view(v);
    }
    return v;
  }

  // Reads the saved file of view v byte for byte. The path comes from the record's kind and
  // creation stamp, and body picks the body file instead of the record file; a view without a
  // record gives an empty vector.
  std::vector<uint8_t> disk(int v, bool body = false) {
    char path[kStorePathCapacity];
    const uint8_t* rec = view_record(v);
    EXPECT_NE(rec, nullptr);
    if (!rec) return {};
    EXPECT_EQ(build_existing_path(path, node_kind(rec), rec + kNodeCreatedOffset, body), 0);
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

  // Linear search returning the first view whose title matches exactly, or -1; tests use it after
  // reopen, when indices may have changed.
  int view_titled(const char* title) {
    for (int v = 0; v < g_board.count; v++)
      if (strcmp(node_title(view_record(v)), title) == 0) return v;
    return -1;
  }

  int links_of(int v) { return node_link_count(view_record(v)); }
  // Looks only in from's link table for to's address, so linked(a, b) and linked(b, a) are
  // separate checks.
  bool linked(int from, int to) { return node_find_link(view_record(from), view_address(to)) >= 0; }

  std::string dir_;
};

// [SECTION] Nodes

TEST_F(BoardTest, NewNoteHasTypeNoneAndPersonKeepsItsKind) {
  // A new note is a sticky note with no type, the new-body font code and a body of three newlines.
  // Changing its type to person must leave the kind unchanged on disk after reopening.
  int v = note("甲");
  EXPECT_EQ(node_kind(view_record(v)), kKindStickyNote);
  EXPECT_EQ(rec_u16(view_record(v), kNodeTypeOffset), kTypeNone);
  EXPECT_EQ(view_record(v)[kNodeFontSizeOffset], kNewBodyFontCode);
  EXPECT_STREQ(reinterpret_cast<char*>(node_body(view_record(v))), "\n\n\n");
  EXPECT_EQ(node_set_field(v, kFieldType, kTypePerson), 0);
  reopen();
  v = view_titled("甲");
  ASSERT_GE(v, 0);
  EXPECT_EQ(rec_u16(disk(v).data(), kNodeTypeOffset), kTypePerson);
  EXPECT_EQ(node_kind(disk(v).data()), kKindStickyNote);
}

// Each case applies one command and reads the node file at once, so a command that only changed
// memory fails. byte picks a one-byte read at offset, otherwise a 16-bit read. Cases run in order
// on the same note, so unpin follows pin and the bottom release follows the lock.
TEST_F(BoardTest, AttributeCommandsStoreTheirValues) {
  struct Case {
    const char* name;
    int (*apply)(int view);
    int offset, value;
    bool byte;
  };
  const Case cases[] = {
      {"green", [](int v) { return node_set_field(v, kFieldStatus, kStatusGreen); },
       kNodeStatusOffset, kStatusGreen, true},
      {"red", [](int v) { return node_set_field(v, kFieldStatus, kStatusRed); }, kNodeStatusOffset,
       kStatusRed, true},
      {"yellow", [](int v) { return node_set_field(v, kFieldStatus, kStatusYellow); },
       kNodeStatusOffset, kStatusYellow, true},
      {"grey", [](int v) { return node_set_field(v, kFieldStatus, kStatusGrey); },
       kNodeStatusOffset, kStatusGrey, true},
      {"thing", [](int v) { return node_set_field(v, kFieldType, kTypeThing); }, kNodeTypeOffset,
       kTypeThing, false},
      {"event", [](int v) { return node_set_field(v, kFieldType, kTypeEvent); }, kNodeTypeOffset,
       kTypeEvent, false},
      {"task", [](int v) { return node_set_field(v, kFieldType, kTypeTask); }, kNodeTypeOffset,
       kTypeTask, false},
      {"no type", [](int v) { return node_set_field(v, kFieldType, kTypeNone); }, kNodeTypeOffset,
       kTypeNone, false},
      {"critical", [](int v) { return node_set_field(v, kFieldImportance, 4); },
       kNodeImportanceOffset, 4, false},
      {"notice", [](int v) { return node_set_field(v, kFieldImportance, 1); },
       kNodeImportanceOffset, 1, false},
      {"beyond", [](int v) { return node_set_field(v, kFieldDifficulty, 2); },
       kNodeDifficultyOffset, 2, false},
      {"doubtful", [](int v) { return node_set_field(v, kFieldCognition, 2); },
       kNodeCognitionOffset, 2, false},
      {"pin", [](int v) { return node_set_field(v, kFieldPinned, 1); }, kNodePinnedOffset, 1, true},
      {"unpin", [](int v) { return node_set_field(v, kFieldPinned, 0); }, kNodePinnedOffset, 0,
       true},
      {"bottom locked", [](int v) { return node_send_to_bottom(v, true); }, kNodeBottomLockOffset,
       kBottomLocked, true},
      {"bottom released", [](int v) { return node_release_bottom_lock(v); }, kNodeBottomLockOffset,
       0, true},
  };
  int v = note("属性");
  for (const Case& c : cases) {
    EXPECT_EQ(c.apply(v), 0) << c.name;
    std::vector<uint8_t> d = disk(v);  // saved at once
    int got = c.byte ? d[c.offset] : rec_u16(d.data(), c.offset);
    EXPECT_EQ(got, c.value) << c.name;
  }
}

TEST_F(BoardTest, GreenOnAGivenDateStoresStatusAndDate) {
  int v = note("日期");
  // A new note starts with status date 0; turning it green stamps fake_today's value, which is
  // checked after reopen.
  EXPECT_EQ(rec_i32(view_record(v), kNodeStatusDateOffset), 0);
  node_set_field(v, kFieldStatus, kStatusGreen);
  reopen();
  v = view_titled("日期");
  EXPECT_EQ(disk(v)[kNodeStatusOffset], kStatusGreen);
  EXPECT_EQ(rec_i32(disk(v).data(), kNodeStatusDateOffset), 20260305);
}

TEST_F(BoardTest, ShowAndHideOnlyAtScaleOne) {
  int v = note("卡");
  // At scale one, hiding content gives the title representation with the title-bar height, and
  // showing it gives a card again; both return 0.
  EXPECT_EQ(node_show_content(v, false), 0);
  EXPECT_EQ(view_rep(v), kRepTitle);
  EXPECT_EQ(g_board.views[v].height, kTitleBarHeight);
  EXPECT_EQ(node_show_content(v, true), 0);
  EXPECT_EQ(view_rep(v), kRepCard);
  // One zoom-out step, run to completion, so the board is no longer at scale one.
  ASSERT_TRUE(board_zoom_start(-1));
  while (board_zoom_frame()) {
  }
  EXPECT_EQ(node_show_content(v, true), 1);  // zoomed out: nothing
  EXPECT_EQ(view_rep(v), kRepTitle);
  // Picture scale steps only on photos and maps, within 10..250.
  EXPECT_EQ(node_step_picture_scale(v, +1), 1);
  // The representation is set to photo in memory only, with the scale at its upper bound 250. Then
  // +1 is refused with 1, while -1 succeeds and lowers it by 5, from 250 to 245.
  set_rec_u16(view_record(v), kNodeRepresentationOffset, kRepPhoto);
  view_record(v)[kNodePictureScaleOffset] = 250;
  EXPECT_EQ(node_step_picture_scale(v, +1), 1);
  EXPECT_EQ(node_step_picture_scale(v, -1), 0);
  EXPECT_EQ(view_record(v)[kNodePictureScaleOffset], 245);
}

TEST_F(BoardTest, NodeLimitIsEighty) {
  // Calls node_create directly, so the first node is not repositioned. All kNodesPerFrame
  // creations succeed, the next returns -1, and the count in memory and in frame (0, 0)'s record
  // both stay at the limit.
  for (int i = 0; i < kNodesPerFrame; i++) ASSERT_GE(node_create("n", 500 + i, 300), 0) << i;
  EXPECT_EQ(node_create("one too many", 500, 300), -1);
  EXPECT_EQ(g_board.count, kNodesPerFrame);
  EXPECT_EQ(frame_node_count(frame_record_at(0, 0)), kNodesPerFrame);
}

TEST_F(BoardTest, FirstNoteGoesLeftOfAndAboveTheCentreThenAtTheGivenSpot) {
  // With origin_x at 100, the first note ignores (10, 10) and is stored at the centre-based spot
  // minus the origin. The second note, placed at screen x 700, is stored at 700 - 100 = 600;
  // origin_y is not moved here.
  g_board.origin_x = 100;
  int a = node_create("first", 10, 10);
  EXPECT_EQ(rec_i32(view_record(a), kNodeXOffset), kW / 2 - kFirstNodeDx - 100);
  EXPECT_EQ(rec_i32(view_record(a), kNodeYOffset), kH / 2 - kFirstNodeDy);
  int b = note("second", 700, 500);
  EXPECT_EQ(rec_i32(view_record(b), kNodeXOffset), 600);
  EXPECT_EQ(rec_i32(view_record(b), kNodeYOffset), 500);
  EXPECT_EQ(g_board.order[0], b);  // selected, in front
}

// [SECTION] Deleting and links

TEST_F(BoardTest, DeletingTheSecondOfThreeRenumbersAndDropsLinksAimedAtIt) {
  // The links A-B, C-B and A-C are made with link_toggle, so B holds one link from each of the
  // others.
  int a = note("A"), b = note("B"), c = note("C");
  link_toggle(view_address(a), view_address(b), 0);
  link_toggle(view_address(c), view_address(b), 0);
  link_toggle(view_address(a), view_address(c), 0);
  ASSERT_EQ(links_of(b), 2);
  // Deleting B shifts C into B's slot. After reopen the two surviving sequence stamps must differ
  // and add up to 3, so 1 and 2 pass.
  ASSERT_EQ(node_delete(b), 0);
  EXPECT_EQ(g_board.count, 2);
  reopen();
  ASSERT_EQ(g_board.count, 2);
  const uint8_t* f = frame_record_at(0, 0);
  int seq0 = stamp_sequence(frame_node_entry(const_cast<uint8_t*>(f), 0));
  int seq1 = stamp_sequence(frame_node_entry(const_cast<uint8_t*>(f), 1));
  EXPECT_EQ(seq0 + seq1, 3);
  EXPECT_NE(seq0, seq1);
  a = view_titled("A");
  c = view_titled("C");
  ASSERT_GE(a, 0);
  ASSERT_GE(c, 0);
  // The link between A and C survives the slot shift and the load-time check.
  EXPECT_EQ(links_of(a), 1);
  EXPECT_EQ(links_of(c), 1);
  EXPECT_TRUE(linked(a, c));
  EXPECT_TRUE(linked(c, a));
}

TEST_F(BoardTest, RemovingTheFirstOfThreeLinksKeepsStrengthsWithTheirLinks) {
  int a = note("A"), b = note("B"), c = note("C"), d = note("D");
  // A links to B, C and D at entries 0, 1 and 2. Entries 1 and 2 (C and D) are made tight, then
  // entry 0 is removed. The tight strengths must move down with their links to entries 0 and 1,
  // and the freed entry 2 must read 0.
  for (int t : {b, c, d}) link_toggle(view_address(a), view_address(t), 0);
  ASSERT_EQ(links_of(a), 3);
  node_set_link_strength(a, 1, kLinkTight);
  node_set_link_strength(a, 2, kLinkTight);
  ASSERT_EQ(node_remove_link(view_address(a), 0), 0);
  reopen();
  a = view_titled("A");
  std::vector<uint8_t> rec = disk(a);
  ASSERT_EQ(node_link_count(rec.data()), 2);
  for (int i = 0; i < 2; i++)
    EXPECT_EQ(rec_u16(rec.data(), kNodeLinksDOffset + i * kNodeLinkEntrySize), kLinkTight);
  EXPECT_TRUE(linked(a, view_titled("C")));
  EXPECT_TRUE(linked(a, view_titled("D")));
  EXPECT_FALSE(linked(a, view_titled("B")));
  EXPECT_EQ(rec_u16(rec.data(), kNodeLinksDOffset + 2 * kNodeLinkEntrySize), 0);  // freed
}

TEST_F(BoardTest, LinkingAToBThenBToALeavesNoLink) {
  int a = note("A"), b = note("B");
  // Starting a drag at A gives A label kind 1 and the unlinked B kind 0. Finishing on B links both
  // directions, and A's entry starts with kLinkNoPin.
  link_start(view_address(a), view_record(a) + kNodeCreatedOffset, 10, 10);
  EXPECT_EQ(link_label_kind(a), 1);  // " 不能关联自己"
  EXPECT_EQ(link_label_kind(b), 0);
  EXPECT_EQ(link_finish(b), 1);
  EXPECT_TRUE(linked(a, b));
  EXPECT_TRUE(linked(b, a));
  EXPECT_EQ(rec_u16(view_record(a), kNodeLinksCOffset), kLinkNoPin);
  // A second drag, from B onto the already linked A, shows kind 2 and removes the link on both
  // sides, which reopen confirms.
  link_start(view_address(b), view_record(b) + kNodeCreatedOffset, 10, 10);
  EXPECT_EQ(link_label_kind(a), 2);  // "    删除关联"
  EXPECT_EQ(link_finish(a), 1);
  reopen();
  EXPECT_EQ(links_of(view_titled("A")), 0);
  EXPECT_EQ(links_of(view_titled("B")), 0);
}

TEST_F(BoardTest, FinishingOverTheSourceOrTheEmptyBoardMakesNothing) {
  int a = note("A");
  link_start(view_address(a), view_record(a) + kNodeCreatedOffset, 10, 10);
  // Dropping on the source returns 0 and ends the drag. Dropping on the empty board (kNoView) also
  // returns 0, and no link exists afterwards.
  EXPECT_EQ(link_finish(a), 0);
  EXPECT_FALSE(g_board.link.active);
  link_start(view_address(a), view_record(a) + kNodeCreatedOffset, 10, 10);
  EXPECT_EQ(link_finish(kNoView), 0);
  EXPECT_EQ(links_of(a), 0);
}

TEST_F(BoardTest, LinkIsNotAddedInADirectionAtTheLinkLimit) {
  g_app.limits.links_per_node = 2;  // same rule, fewer nodes
  int a = note("A"), b = note("B"), c = note("C"), d = note("D");
  // A fills its two slots with B and C. D then links to A, which records the link only on D's side
  // because A has no room.
  link_toggle(view_address(a), view_address(b), 0);
  link_toggle(view_address(a), view_address(c), 0);
  link_toggle(view_address(d), view_address(a), 0);
  EXPECT_EQ(links_of(a), 2);
  EXPECT_TRUE(linked(d, a));
  EXPECT_FALSE(linked(a, d));
}

// [SECTION] Picking, selecting, moving

TEST_F(BoardTest, AFilteredNodeCannotBePickedAndTheClickFindsTheOneBehind) {
  // front is made after back, so it is on top and wins the shared point (700, 450). Once red
  // status is hidden, the same point finds back, and selecting back brings it to the front.
  int back = note("back", 600, 400), front = note("front", 620, 420);
  ASSERT_EQ(g_board.order[0], front);
  EXPECT_EQ(board_pick(700, 450), front);
  node_set_field(front, kFieldStatus, kStatusRed);
  g_board.status_shown[kStatusRed] = false;
  EXPECT_EQ(board_pick(700, 450), back);
  EXPECT_TRUE(board_select(board_pick(700, 450)));
  EXPECT_EQ(g_board.order[0], back);
  // Strict edges: the corner itself is outside.
  EXPECT_EQ(board_pick(600, 400), kNoView);
  EXPECT_EQ(board_pick(601, 401), back);
}

TEST_F(BoardTest, MovedNodeIsSavedWhenAnotherIsSelectedAndByTheTicker) {
  int a = note("A", 500, 300), b = note("B", 900, 300);
  board_select(a);
  // Moving A by (40, -20) changes memory only: the file still holds 500 until selecting B saves A
  // at 540, 280.
  board_move_view(a, 40, -20);
  EXPECT_EQ(rec_i32(disk(a).data(), kNodeXOffset), 500);
  board_select(b);
  EXPECT_EQ(rec_i32(disk(a).data(), kNodeXOffset), 540);
  EXPECT_EQ(rec_i32(disk(a).data(), kNodeYOffset), 280);

  board_move_view(b, 7, 8);
  // Points the store at section 0, frame 0 before running the ticker, which then saves B's (7, 8)
  // move and reports one node saved.
  g_store.current_section = 0;
  g_store.selected_frame[0] = 0;
  EXPECT_EQ(autosave_moved_nodes(), 1);
  EXPECT_EQ(rec_i32(disk(b).data(), kNodeXOffset), 907);
  reopen();
  EXPECT_EQ(view_x(view_titled("A")), 540);
  EXPECT_EQ(view_y(view_titled("B")), 308);
}

TEST_F(BoardTest, DrawOrderSurvivesReopening) {
  int a = note("A"), b = note("B"), c = note("C");
  // New notes come to the front, so the order starts C, B, A. Selecting A gives A, C, B, and
  // sending C back gives A, B, C, which must be read back from disk.
  board_select(a);
  board_send_to_back(c);
  // Front to back: A, B, C.
  reopen();
  EXPECT_EQ(g_board.order[0], view_titled("A"));
  EXPECT_EQ(g_board.order[1], view_titled("B"));
  EXPECT_EQ(g_board.order[2], view_titled("C"));
  (void)b;
}

TEST_F(BoardTest, BottomLockedMapCannotBeSelectedAndDeletingAMapSendsItBack) {
  int map = note("map"), card = note("card");
  set_rec_u16(view_record(map), kNodeRepresentationOffset, kRepMap);
  // The map is bottom locked, so it is last in the draw order and refused by board_select.
  // node_delete on it returns 0, but the count stays 2 and the map sits in the back slot order[1].
  EXPECT_EQ(node_send_to_bottom(map, true), 0);
  EXPECT_EQ(g_board.order[g_board.count - 1], map);
  EXPECT_FALSE(board_select(map));
  EXPECT_EQ(node_delete(map), 0);
  EXPECT_EQ(g_board.count, 2);
  EXPECT_EQ(g_board.order[1], map);
  (void)card;
}

// [SECTION] Panning and zoom

TEST_F(BoardTest, PanStopsAt1945AndAPinnedNodeKeepsItsPlace) {
  int pinned = note("pinned", 800, 500), free_node = note("free", 300, 300);
  node_set_field(pinned, kFieldPinned, 1);
  int ax, ay;
  // Panning right by 5000 clamps the origin at kPanLimitX; the free node moves with the origin
  // while the pinned one stays at 800. The large pan the other way clamps at kW - kPanLimitX and
  // kH - kPanLimitY.
  board_pan_by(5000, 100, &ax, &ay);
  EXPECT_EQ(g_board.origin_x, kPanLimitX);
  EXPECT_EQ(ax, kPanLimitX);
  EXPECT_EQ(view_x(pinned), 800);
  EXPECT_EQ(view_x(free_node), 300 + kPanLimitX);
  board_pan_by(-10000, -10000, &ax, &ay);
  EXPECT_EQ(g_board.origin_x, kW - kPanLimitX);
  EXPECT_EQ(g_board.origin_y, kH - kPanLimitY);
  EXPECT_EQ(view_x(pinned), 800);
  EXPECT_EQ(view_y(pinned), 500);
  // After reopen the origin and the pinned spot are kept, and the free node's screen x is its
  // stored 300 plus the restored origin.
  reopen();
  EXPECT_EQ(g_board.origin_x, kW - kPanLimitX);
  EXPECT_EQ(view_x(view_titled("pinned")), 800);
  EXPECT_EQ(view_y(view_titled("pinned")), 500);
  EXPECT_EQ(view_x(view_titled("free")), 300 + kW - kPanLimitX);
}

TEST_F(BoardTest, TwoWheelClicksInOneAnimationZoomOneLevel) {
  int v = note("z", 400, 400);
  // At scale 1.0 zooming in is refused. One zoom-out starts an animation, and a second click
  // during it is refused, so only one level is taken.
  EXPECT_FALSE(board_zoom_start(1));  // nothing nearer than 1.0
  ASSERT_TRUE(board_zoom_start(-1));
  EXPECT_FALSE(board_zoom_start(-1));
  std::vector<float> shown;
  while (board_zoom_frame()) shown.push_back(g_board.scale);
  // Collects the scale after each frame: eleven frames, the first ten stepping 1.0, 1.1 up to 1.9,
  // with g_board.scale ending at kScaleMid.
  ASSERT_EQ(shown.size(), 11u);
  for (int i = 0; i < 10; i++) EXPECT_NEAR(shown[i], 1.0f + 0.1f * i, 1e-4) << i;
  EXPECT_EQ(g_board.scale, kScaleMid);
  // Zoomed out: the node is a title, on disk too; its place follows the
  // scale about the window centre, where keyboard and strip zooms anchor.
  EXPECT_EQ(disk(v)[kNodeRepresentationOffset], kRepTitle);
  // At kScaleMid a node 400 - kW/2 from the window centre ends up half that distance from it.
  EXPECT_EQ(view_x(v), kW / 2 + (400 - kW / 2) / 2);
  // Stepping out again reaches kScaleFar, past which zoom-out is refused. Two zoom-ins return to
  // kScaleNear, where the node is a card again in memory and on disk and back at x 400.
  ASSERT_TRUE(board_zoom_start(-1));
  while (board_zoom_frame()) {
  }
  EXPECT_EQ(g_board.scale, kScaleFar);
  EXPECT_FALSE(board_zoom_start(-1));
  ASSERT_TRUE(board_zoom_start(1));
  while (board_zoom_frame()) {
  }
  ASSERT_TRUE(board_zoom_start(1));
  while (board_zoom_frame()) {
  }
  EXPECT_EQ(g_board.scale, kScaleNear);
  EXPECT_EQ(view_rep(v), kRepCard);
  EXPECT_EQ(disk(v)[kNodeRepresentationOffset], kRepCard);
  EXPECT_EQ(view_x(v), 400);
}

TEST_F(BoardTest, ClosingAZoomedOutFrameRestoresRepresentations) {
  int v = note("c");
  // c is hidden to a title by hand and d is left a card before zooming out. After reopen the scale
  // is kScaleNear, and each node keeps the representation it had before the zoom.
  node_show_content(v, false);
  int w = note("d");
  ASSERT_TRUE(board_zoom_start(-1));
  while (board_zoom_frame()) {
  }
  reopen();
  EXPECT_EQ(g_board.scale, kScaleNear);
  EXPECT_EQ(view_rep(view_titled("c")), kRepTitle);
  EXPECT_EQ(view_rep(view_titled("d")), kRepCard);
  (void)w;
}

TEST_F(BoardTest, JumpPansTheNodeToTheSpotAndSelectsIt) {
  int a = note("A", 100, 200), b = note("B", 900, 600);
  // Jumping to A pans the board so A lands kJumpDx and kJumpDy left of and above the centre, and
  // selects it. B moves by the same pan, so its x shifts by the distance A travelled from 100.
  board_jump_to_view(a);
  EXPECT_EQ(view_x(a), kW / 2 - kJumpDx);
  EXPECT_EQ(view_y(a), kH / 2 - kJumpDy);
  EXPECT_EQ(g_board.order[0], a);
  EXPECT_EQ(view_x(b), 900 + (kW / 2 - kJumpDx - 100));
}

// [SECTION] Arranging

TEST_F(BoardTest, CompactArrangeUsesFourColumnsUpTo40AndEightFrom41) {
  // The loop first fills to 40 notes and arranges, then adds one note for 41 and arranges again.
  // Nodes are laid in draw order, row by row, from x0, y0. For 41 nodes in 8 columns, order[9]
  // goes to column 1 of row 1, and the last row is 40 / 8 = 5.
  for (int n : {40, 41}) {
    while (g_board.count < n) note("n");
    ASSERT_EQ(board_arrange_views(kArrangeCompact), n);
    const int x0 = kArrangeRefX + kArrangeStartDx, y0 = kArrangeRefY + kArrangeStartDy;
    int columns = n == 40 ? 4 : 8;
    int last_row = (n - 1) / columns;
    for (int i = 0; i < n; i++) {
      int v = g_board.order[i];
      EXPECT_EQ(view_rep(v), kRepTitle);
      EXPECT_EQ(view_x(v), x0 + (i % columns) * (kTitleBarWidth + kArrangeGapX)) << n << " " << i;
      EXPECT_EQ(view_y(v), y0 + (i / columns) * kArrangeRowPitch) << n << " " << i;
    }
    EXPECT_EQ(view_y(g_board.order[n - 1]), y0 + last_row * kArrangeRowPitch);
  }
  // Positions and representations are on disk.
  std::vector<int> xs;
  // Screen x values in draw order are remembered and compared after reopen, which matches only if
  // arrange saved each node's position and title representation.
  for (int i = 0; i < g_board.count; i++) xs.push_back(view_x(g_board.order[i]));
  reopen();
  for (int i = 0; i < g_board.count; i++) {
    EXPECT_EQ(view_x(g_board.order[i]), xs[i]) << i;
    EXPECT_EQ(view_rep(g_board.order[i]), kRepTitle);
  }
}

TEST_F(BoardTest, ArrangeWithSpacingAddsTwentyEachWay) {
  // Six notes stay under 40, so there are four columns: order[1] is the next column and order[4]
  // starts the second row, each spaced kArrangeSpacedGap more than compact.
  for (int i = 0; i < 6; i++) note("s");
  board_arrange_views(kArrangeSpaced);
  int first = g_board.order[0], second = g_board.order[1], fifth = g_board.order[4];
  EXPECT_EQ(view_x(second) - view_x(first), kTitleBarWidth + kArrangeGapX + kArrangeSpacedGap);
  EXPECT_EQ(view_y(fifth) - view_y(first), kArrangeRowPitch + kArrangeSpacedGap);
}

TEST_F(BoardTest, ArrangeByStatusFollowsTheGroupFormulas) {
  const int counts[kStatusCount] = {5, 2, 1, 6};
  for (int s = 0; s < kStatusCount; s++)
    for (int i = 0; i < counts[s]; i++) node_set_field(note("g"), kFieldStatus, s);
  ASSERT_EQ(board_arrange_views(kArrangeByStatus), 14);
  // Each group lays four nodes per row, step apart, with rows 32 apart. w0 is the width of a full
  // four-column group, so the groups placed to its right start beyond it. h0 adds one 32-pixel row
  // because group 0's five nodes need two rows, while group 1's two nodes fit in one.
  const int step = kTitleBarWidth + kArrangeGapX;
  const int w0 = 4 * kTitleBarWidth + 3 * kArrangeGapX, w2 = kTitleBarWidth;
  const int h0 = 32 + 40, h1 = 40;
  const int start_x[kStatusCount] = {337 + 50, 337 + 100 + w0, 337 + 50, 337 + 100 + w0};
  const int start_y[kStatusCount] = {180, 180, 212 + h0, 212 + h1};
  (void)w2;
  int seen[kStatusCount] = {};
  // seen[s] counts the nodes of status s met so far in draw order, giving each its place k in its
  // group. For example, the fifth node of group 0 has k 4, so it goes to column 0 of the second
  // row.
  for (int i = 0; i < g_board.count; i++) {
    int v = g_board.order[i];
    int s = view_status(v), k = seen[s]++;
    EXPECT_EQ(view_x(v), start_x[s] + (k % 4) * step) << "status " << s << " #" << k;
    EXPECT_EQ(view_y(v), start_y[s] + (k / 4) * 32) << "status " << s << " #" << k;
  }
  reopen();
  int v = g_board.order[0];
  // After reopen the stored x equals the screen x minus the board origin.
  EXPECT_EQ(rec_i32(disk(v).data(), kNodeXOffset), view_x(v) - g_board.origin_x);
}

TEST_F(BoardTest, ArrangeNeedsALoadedFrameWithNodes) {
  // An empty frame arranges nothing; with a node present but load_progress at 60, arrange still
  // returns 0.
  EXPECT_EQ(board_arrange_views(kArrangeCompact), 0);
  note("x");
  g_app.load_progress = 60.0f;
  EXPECT_EQ(board_arrange_views(kArrangeCompact), 0);
}

// [SECTION] Body text

TEST_F(BoardTest, TypedBodyTextIsSavedWithTheNode) {
  int v = note("text");
  TextArea* a = view_area(v);
  ASSERT_NE(a, nullptr);
  // Keys typed into the view's text area reach the body file only through board_save_bodies. The
  // body file is exactly kNodeBodySize bytes and starts with the typed text.
  for (const char* p = "abc"; *p; p++) textarea_key(a, *p);
  board_save_bodies(true);
  std::vector<uint8_t> body = disk(v, true);
  ASSERT_EQ(body.size(), static_cast<size_t>(kNodeBodySize));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(body.data()), 3), "abc");
  reopen();
  EXPECT_EQ(std::string(reinterpret_cast<char*>(node_body(view_record(view_titled("text")))), 3),
            "abc");
}

// [SECTION] Drawing

uint32_t rgb(uint32_t c) { return c & 0xFFFFFF; }

TEST_F(BoardTest, LinksAreDrawnOnlyForTheSelectedOrHoveredNode) {
  int a = note("A", 400, 600), b = note("B", 900, 250), c = note("C", 1400, 600);
  for (int v : {a, b, c}) node_show_content(v, false);  // title bars: the elbow runs clear of them
  link_toggle(view_address(a), view_address(b), 0);
  IMAGE* img = makeimage(kW, kH);
  // Clears the image to the board colour, then draws everything, so a pixel nothing was drawn on
  // reads as kBoardColour.
  auto draw = [&] {
    fillcolor(kBoardColour, img);
    fillbox(0, 0, kW, kH, img);
    board_draw_all(img, false);
  };
  // The elbow from A's top centre runs up to the middle, then across.
  int px[4], py[4];
  const BoardView &va = g_board.views[a], &vb = g_board.views[b];
  // With A below B, the elbow leaves A's top centre and rises to halfway between the tops, 600 +
  // (250 - 600) / 2 = 425. It then runs across and ends at B's bottom edge; (mx, my) is the middle
  // of the horizontal run.
  link_elbow(va.left, va.top, va.right, va.bottom, vb.left, vb.top, vb.right, vb.bottom, px, py);
  EXPECT_EQ(px[0], 400 + kTitleBarWidth / 2);
  EXPECT_EQ(py[1], 600 + (250 - 600) / 2);
  EXPECT_EQ(py[3], 250 + kTitleBarHeight);  // B lies above: to its bottom edge
  int mx = (px[1] + px[2]) / 2, my = py[1];
  // Three draws probe that point. With unlinked C selected and nothing hovered it is background,
  // with A selected it has the loose-link colour, and with C selected but B hovered it has the
  // hovered-link colour.
  board_select(c);
  g_board.hovered = kNoView;
  draw();
  EXPECT_EQ(rgb(getpixel(mx, my, img)), rgb(kBoardColour));
  board_select(a);
  draw();
  EXPECT_EQ(rgb(getpixel(mx, my, img)), rgb(kLooseLinkColour));
  board_select(c);
  g_board.hovered = b;
  draw();
  EXPECT_EQ(rgb(getpixel(mx, my, img)), rgb(kHoveredLinkColour));
  dropimage(img);
}

TEST_F(BoardTest, TitleBarsShowTheirStatusColour) {
  // The pixel 150 right of and 20 below the bar's corner is expected in the kStatusColoursWhite
  // entry for yellow while the colour frame option is 0.
  int v = note("bar", 500, 500);
  node_set_field(v, kFieldStatus, kStatusYellow);
  node_show_content(v, false);
  IMAGE* img = makeimage(kW, kH);
  // Plain bars (colour frame mode off).
  g_settings.options[kOptionColourFrame] = 0;
  board_draw_all(img, false);
  EXPECT_EQ(rgb(getpixel(500 + 150, 500 + 20, img)), rgb(kStatusColoursWhite[kStatusYellow]));
  dropimage(img);
}

TEST_F(BoardTest, DamagedRecordsLoadAndDrawWithoutHarm) {
  int v = note("damaged");
  uint8_t* rec = view_record(v);
  // Writes an out-of-range status, representation 6, link count 5000, large values into a 32-bit
  // field of every LinksB entry and a title filled with x and no terminator, then saves the
  // record.
  rec[kNodeStatusOffset] = 0xFF;
  set_rec_u16(rec, kNodeRepresentationOffset, 6);
  set_rec_i32(rec, kNodeLinkCountOffset, 5000);
  for (int i = 0; i < kNodeLinkCapacity; i++)
    set_rec_i32(rec, kNodeLinksBOffset + i * kNodeLinkEntrySize + 12, 100000 + i);
  memset(rec + kNodeTitleOffset, 'x', kNodeTitleSize);
  save_node(0, view_address(v));
  reopen();
  // Only one node exists, so after reopen it is view 0. Its representation reads back as
  // kRepPhoto, its links are dropped, and selecting and drawing it must complete.
  v = 0;
  EXPECT_EQ(view_rep(v), kRepPhoto);
  EXPECT_EQ(links_of(v), 0);  // dangling links dropped at load
  IMAGE* img = makeimage(kW, kH);
  board_select(v);
  board_draw_all(img, false);
  dropimage(img);
}

}  // namespace
