// Background workers driven one step at a time.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "board/board.h"
#include "board/workers.h"
#include "core/settings.h"
#include "platform/clock.h"
#include "store_fixture.h"

namespace {

// Upper bound in milliseconds on how long the thread tests poll. A worker that never finishes ends
// the poll at the deadline, and the checks that follow then fail instead of the test hanging.
constexpr double kThreadWaitMs = 20000;

// Each test starts with the store fixture, then clears worker and board state. On the way out it
// closes the document settings before the store goes away, so a document opened by one test does
// not carry over into the next.
class WorkersTest : public StoreTest {
 protected:
  // The base SetUp runs first, so the store exists before worker and board state are reset against
  // it.
  void SetUp() override {
    StoreTest::SetUp();
    workers_reset();
    board_reset();
  }
  void TearDown() override {
    close_document_settings();
    StoreTest::TearDown();
  }

  // A loaded workspace whose frame 1 of section 0 holds `nodes` nodes; the
  // current frame is frame 0.
  void make_frames(int nodes) {
    // A fresh directory loads as kStoreFresh with frame 0 already there, so the new frame must
    // come back as index 1. The node limit is set before any node is added.
    ASSERT_EQ(load_workspace(), kStoreFresh);
    g_app.limits.nodes_per_frame = kNodesPerFrame;
    ASSERT_EQ(create_frame("second", nullptr, -1, 0).frame, 1);
    for (int i = 0; i < nodes; i++)
      add_node(0, 1, std::string("n").append(std::to_string(i)).c_str());
    // Setting the current frame back to 0 makes a later load_frame_now(1) a real switch. Tests
    // observe it through selected_frame[0] becoming 1.
    g_store.current_section = 0;
    g_store.selected_frame[0] = 0;
  }

  // Loads frame 1 and builds every view.
  void open_frame_one() {
    // Each build step must build at least one node. A step that returns 0 before progress reaches
    // 100 fails the ASSERT and returns from the helper, so the loop cannot spin forever.
    load_frame_now(1);
    while (g_app.load_progress < 100.0f) ASSERT_GT(build_nodes_step(), 0);
  }
};

// [SECTION] Tickers

TEST_F(WorkersTest, HalfSecondTickCountsIdleBlinksAndRunsDownTheMode) {
  // Timed rate mode arms mode_countdown. Each half-second tick then raises idle_ticks by one,
  // flips blink (1, 0, 1, …) and lowers the countdown until it rests at 0. After tick i the
  // countdown reads kRateModeTimedTicks − i, and 0 once i reaches it.
  request_rate_mode(kRateModeTimedIndex);
  ASSERT_EQ(g_app.mode_countdown, kRateModeTimedTicks);
  for (int i = 1; i <= 7; i++) {
    half_second_tick();
    EXPECT_EQ(g_app.idle_ticks, i);
    EXPECT_EQ(g_workers.blink, i % 2);
    EXPECT_EQ(g_app.mode_countdown, i < kRateModeTimedTicks ? kRateModeTimedTicks - i : 0);
  }
}

// From 2 the countdown goes 1, 0 and then stays at 0 for the remaining ticks. The value −1 marks
// it unarmed, and ticks leave it untouched.
TEST_F(WorkersTest, NoticeCountdownStopsAtZero) {
  g_app.notice_countdown = 2;
  for (int i = 0; i < 4; i++) second_tick();
  EXPECT_EQ(g_app.notice_countdown, 0);
  g_app.notice_countdown = -1;  // not armed: left alone
  second_tick();
  EXPECT_EQ(g_app.notice_countdown, -1);
}

// Without a loaded workspace the ticker writes nothing, yet its counter still cycles modulo 10:
// second 10 reads 0 and second 23 reads 3. The moved flag survives all 30 ticks.
TEST_F(WorkersTest, BeforeADocumentIsOpenTheTickerChecksEveryTenSecondsAndSavesNothing) {
  // Views marked moved, but no workspace loaded and no progress.
  g_node_views.draw_count = 1;
  g_node_views.views[0].built = true;
  g_node_views.views[0].moved = true;
  for (int second = 1; second <= 30; second++) {
    EXPECT_EQ(second_tick(), 0);
    EXPECT_EQ(g_workers.seconds_counter, second % 10);
  }
  EXPECT_TRUE(g_node_views.views[0].moved);
  EXPECT_EQ(g_workers.autosaved_nodes, 0);
}

// The moved node must reach disk on the very next tick. The node left alone must keep its file
// byte for byte, and a tick with nothing flagged must return 0.
TEST_F(WorkersTest, MovedNodeIsWrittenOnTheNextSecondOnceOpen) {
  make_frames(2);
  open_frame_one();
  // The interval an opened document uses, so the ticker considers saving on this tick.
  g_workers.autosave_interval = kAutosaveIntervalOpen;
  // View 1 corresponds to the moved address and view 0 to the still one. Only view 1 is flagged
  // below.
  NodeAddress moved{0, 0, 1, 1}, still{0, 0, 1, 0};
  // A snapshot of the unmoved node's file, to prove the tick did not rewrite it.
  const std::vector<uint8_t> still_before = read_bytes(node_file(still));
  // The stored coordinate is (view − origin) × zoom, truncated rather than rounded. That is why
  // 30.75 becomes 30 and not 31.
  g_node_views.origin_x = 10;
  g_node_views.origin_y = -20;
  g_node_views.zoom = 1.5f;
  g_node_views.views[1].x = 110.9f;  // (110.9 - 10) * 1.5 = 151.35 -> 151
  g_node_views.views[1].y = 0.5f;    // (0.5 + 20) * 1.5 = 30.75 -> 30
  g_node_views.views[1].moved = true;

  // The tick reports one node written and clears its moved flag.
  EXPECT_EQ(second_tick(), 1);
  std::vector<uint8_t> disk = read_bytes(node_file(moved));
  EXPECT_EQ(rec_i32(disk.data(), kNodeXOffset), 151);
  EXPECT_EQ(rec_i32(disk.data(), kNodeYOffset), 30);
  EXPECT_FALSE(g_node_views.views[1].moved);
  EXPECT_EQ(read_bytes(node_file(still)), still_before);
  EXPECT_EQ(second_tick(), 0);  // nothing moved since
}

// Saves are skipped while load_progress is below 100 and while run_state is kRunQuit. The moved
// flag survives both skips, so the write still happens on the first tick after running resumes.
TEST_F(WorkersTest, NoAutosaveWhileLoadingOrQuitting) {
  make_frames(1);
  open_frame_one();
  g_workers.autosave_interval = kAutosaveIntervalOpen;
  g_node_views.views[0].moved = true;
  set_load_progress(50);
  EXPECT_EQ(second_tick(), 0);
  set_load_progress(100);
  g_app.run_state = kRunQuit;
  EXPECT_EQ(second_tick(), 0);
  EXPECT_TRUE(g_node_views.views[0].moved);
  g_app.run_state = kRunRunning;
  EXPECT_EQ(second_tick(), 1);
}

// [SECTION] Frame loading

TEST_F(WorkersTest, TwelveNodesAreBuiltOverThreeFramesEndingAtExactlyHundred) {
  // With 12 nodes the load starts at 50 and each node adds 49/12 ≈ 4.083. A step builds at most 5
  // nodes, giving 5, 5 and then 2. Accumulating all twelve would give 50 + 12 × 4.083 = 99, but
  // the last step sets exactly 100.
  make_frames(12);
  load_frame_now(1);
  EXPECT_EQ(g_app.load_progress, 50.0f);
  EXPECT_EQ(g_store.selected_frame[0], 1);
  // Computed with the same float expression, so the exact comparison holds.
  const float step = 49.0f / 12.0f;
  EXPECT_EQ(g_workers.per_node_step, step);

  EXPECT_EQ(build_nodes_step(), 5);
  EXPECT_NEAR(g_app.load_progress, 50.0f + 5 * step, 1e-3);
  EXPECT_EQ(build_nodes_step(), 5);
  EXPECT_NEAR(g_app.load_progress, 50.0f + 10 * step, 1e-3);
  EXPECT_EQ(build_nodes_step(), 2);
  EXPECT_EQ(g_app.load_progress, 100.0f);
  EXPECT_EQ(build_nodes_step(), 0);

  EXPECT_EQ(g_node_views.draw_count, 12);
  for (int k = 0; k < 12; k++) EXPECT_TRUE(g_node_views.views[k].built);
  // Focus goes to the last node in drawing order. With no sequence numbers set here, that is node
  // 11.
  EXPECT_EQ(g_workers.focus_request, kFocusElementNode + 11);  // topmost in drawing order
}

// Nodes 0, 1 and 2 get sequences 3, 1 and 2. Drawing follows ascending sequence: node 1, then node
// 2, then node 0. Focus lands on node 0, the last one drawn.
TEST_F(WorkersTest, DrawingOrderFollowsSequenceNumbers) {
  make_frames(3);
  uint8_t* f = frame_record_at(0, 1);
  const int seq[] = {3, 1, 2};
  for (int k = 0; k < 3; k++) set_stamp_sequence(frame_node_entry(f, k), seq[k]);
  open_frame_one();
  EXPECT_EQ(g_node_views.draw_order[0], 1);
  EXPECT_EQ(g_node_views.draw_order[1], 2);
  EXPECT_EQ(g_node_views.draw_order[2], 0);
  EXPECT_EQ(g_workers.focus_request, kFocusElementNode + 0);
}

// With no nodes, loading jumps straight to 100 and the build step has nothing to do. focus_request
// keeps its default value, but the frame is still selected.
TEST_F(WorkersTest, EmptyFrameGoesStraightToHundred) {
  make_frames(0);
  load_frame_now(1);
  EXPECT_EQ(g_app.load_progress, 100.0f);
  EXPECT_EQ(build_nodes_step(), 0);
  EXPECT_EQ(g_node_views.draw_count, 0);
  EXPECT_EQ(g_workers.focus_request, kFocusRequestDefault);
  EXPECT_EQ(g_store.selected_frame[0], 1);
}

// Frame 0 gets a body text and an origin that exist only in memory. Frame 1's node is changed only
// on disk. Switching must write out the first pair and take the second from disk, not from memory.
TEST_F(WorkersTest, SwitchingSavesTheCurrentFrameAndReadsTheNewOneFromDisk) {
  make_frames(1);
  NodeAddress here = add_node(0, 0, "here");
  NodeAddress there{0, 0, 1, 0};
  strcpy(reinterpret_cast<char*>(node_body(node_record_at(here))), "unsaved text");
  set_rec_i32(frame_record_at(0, 0), kFrameOriginXOffset, 99);
  std::vector<uint8_t> disk = read_bytes(node_file(there));
  set_rec_i32(disk.data(), kNodeXOffset, 4321);
  write_bytes(node_file(there), disk);

  load_frame_now(1);
  // 'u' is the first byte of the unsaved body text.
  EXPECT_EQ(read_bytes(node_file(here, true))[0], 'u');
  EXPECT_EQ(rec_i32(read_bytes(frame_file(0, 0)).data(), kFrameOriginXOffset), 99);
  EXPECT_EQ(rec_i32(node_record_at(there), kNodeXOffset), 4321);
  EXPECT_EQ(build_nodes_step(), 1);
  // With origin 0 and zoom 1, the view's x equals the stored x.
  EXPECT_EQ(g_node_views.views[0].x, 4321.0f);  // origin 0, zoom 1
}

// [SECTION] Document opener

TEST_F(WorkersTest, OpenerLoadsFreshThenExistingWorkspace) {
  // With update_available set, the opener is expected to arm notice_countdown to kNoticeSeconds.
  g_app.update_available = 1;
  open_document_now();
  EXPECT_EQ(g_workers.document_ready, 1);
  EXPECT_EQ(g_workers.settings_result, 0);
  EXPECT_EQ(g_workers.open_result, kStoreFresh);
  EXPECT_EQ(g_workers.autosave_interval, kAutosaveIntervalOpen);
  EXPECT_EQ(g_app.notice_countdown, kNoticeSeconds);
  EXPECT_EQ(g_app.load_progress, 100.0f);
  close_document_settings();

  // The second open finds the workspace created by the first, so open_result is 0 instead of
  // kStoreFresh.
  open_document_now();
  EXPECT_EQ(g_workers.open_result, 0);
  EXPECT_EQ(rec_i32(g_store.root, kRootCountOffset), 3);
}

// A whole-file write lock (start and length zero) is held on the document as another running copy
// would hold it. The opener still finishes, but reports kOpenRefused, creates no workspace files
// and leaves the start-time autosave interval.
TEST_F(WorkersTest, OpenerRefusesADocumentHeldByAnotherCopy) {
  int fd = open(doc_.c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  struct flock fl;
  memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  // An open-file-description lock conflicts even with locks taken by the same process, unlike a
  // classic POSIX record lock, so the opener in this process sees the file as held.
  ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &fl), 0);
  open_document_now();
  // Closing the descriptor releases the lock.
  close(fd);
  EXPECT_EQ(g_workers.document_ready, 1);
  EXPECT_EQ(g_workers.open_result, kOpenRefused);
  EXPECT_FALSE(std::filesystem::exists(ws() + "0/frame/root.frame"));
  EXPECT_EQ(g_workers.autosave_interval, kAutosaveIntervalAtStart);
}

// [SECTION] Workers on their own threads
// The same steps with the worker on a thread of its own and the main
// thread doing what the frame loop does meanwhile.

TEST_F(WorkersTest, DragsWhileTheTickerSavesEndWithTheLastPositionOnDisk) {
  // A ticker thread saves in a loop while the main thread drags view 1 through 300 positions.
  // Whatever the interleaving, the last position must end up on disk with the moved flag clear.
  make_frames(2);
  open_frame_one();
  g_workers.autosave_interval = kAutosaveIntervalOpen;
  NodeViewMark& view = g_node_views.views[1];
  std::atomic<bool> dragging{true};
  std::thread ticker([&] {
    while (dragging) second_tick();
  });
  const int kMoves = 300;
  for (int i = 1; i <= kMoves; i++) {
    view.x = static_cast<float>(i);
    view.y = static_cast<float>(2 * i);
    view.moved = true;
    // Yielding every 16 moves gives the ticker chances to run in the middle of the drag.
    if (i % 16 == 0) std::this_thread::yield();
  }
  dragging = false;
  ticker.join();
  // One more tick after the join writes any move flagged after the thread's last pass.
  second_tick();
  std::vector<uint8_t> disk = read_bytes(node_file(NodeAddress{0, 0, 1, 1}));
  EXPECT_EQ(rec_i32(disk.data(), kNodeXOffset), kMoves);
  EXPECT_EQ(rec_i32(disk.data(), kNodeYOffset), 2 * kMoves);
  EXPECT_FALSE(view.moved);
}

// Reads are taken under ProgressLock, as the start page does, so they never see a half-done
// update. Every observed state must have progress at most 100 and an item string terminated inside
// its capacity.
TEST_F(WorkersTest, OpenerThreadIsWatchedTheWayTheStartPageDoes) {
  open_document_async();
  double deadline = clock_ms() + kThreadWaitMs;
  while (!g_workers.document_ready && clock_ms() < deadline) {
    std::lock_guard<std::recursive_mutex> hold(ProgressLock);
    EXPECT_LE(g_app.load_progress, 100.0f);
    EXPECT_LT(strnlen(g_store.progress_item, kProgressItemCapacity), size_t{kProgressItemCapacity});
  }
  // ASSERT stops here if the deadline passed before the opener finished.
  ASSERT_EQ(g_workers.document_ready, 1);
  EXPECT_EQ(g_workers.open_result, kStoreFresh);
  EXPECT_EQ(g_app.load_progress, 100.0f);
}

// The loader runs on its own thread while this thread calls build_nodes_step as the frame loop
// would. The loop ends once focus_request leaves kFocusNoRequest or the deadline passes.
TEST_F(WorkersTest, FrameLoaderThreadHandsTheBuildToTheFrameLoop) {
  make_frames(12);
  load_frame_async(1);
  double deadline = clock_ms() + kThreadWaitMs;
  while (g_workers.focus_request == kFocusNoRequest && clock_ms() < deadline) build_nodes_step();
  EXPECT_EQ(g_workers.focus_request, kFocusElementNode + 11);
  EXPECT_EQ(g_app.load_progress, 100.0f);
  EXPECT_EQ(g_node_views.draw_count, 12);
  EXPECT_EQ(g_store.selected_frame[0], 1);
}

}  // namespace
