// The frame loop draws only when something changed: on a simulated clock,
// with the main window over a real board (a fresh workspace), frames are
// counted through g_redraw.frames_drawn while input, workers, timed edges
// and animations come and go; typed text goes in a frame at a time; and a
// session drawn with the every-frame switch on and off leaves the same
// pixels.
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/shell.h"
#include "assist/chat.h"
#include "board/board.h"
#include "board/workers.h"
#include "core/redraw.h"
#include "net/net.h"
#include "platform/gbk.h"
#include "platform/window.h"
#include "store/store.h"
#include "store/writer.h"
#include "tests/board/board_workspace.h"
#include "tests/ui/ui_fixture.h"
#include "text/text.h"
#include "ui/dialogs.h"

namespace {

constexpr double kTurnMs = 5;     // the simulated loop turns this often
constexpr double kRestMs = 1000;  // long enough for any change to come to rest
constexpr double kBlinkMs = 500;

int fixed_day() { return 20260101; }

void click_the_board(void*) {
  input_push_mouse(MouseMessage{300, 700, kMouseDown, kButtonLeft, 0});
  input_push_mouse(MouseMessage{300, 700, kMouseUp, kButtonLeft, 0});
}

class RedrawTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    workers_reset();
    redraw_reset();
    g_redraw.every_frame = false;
    g_board_today = fixed_day;
    open_workspace_board(&dir_);
    note_ = node_create("A", 0, 0);
    ASSERT_GE(note_, 0);
    g_app.run_state = kRunRunning;
    g_app.frame_rate = 30;
    g_app.foreground_rate = 30;
    loop_reset();
    now_ = 1000;
  }

  void TearDown() override {
    store_writer_stop();
    g_store_write_hook = nullptr;
    g_store_clock = nullptr;
    g_net.title_done_hook = nullptr;
    g_redraw.wake_loop = nullptr;
    g_chat_job.status = kChatIdle;
    close_board(dir_);
    UiTest::TearDown();
  }

  // Runs loop turns for `ms` of simulated time; frames drawn meanwhile.
  uint64_t run_for(double ms) {
    uint64_t before = g_redraw.frames_drawn;
    for (double end = now_ + ms; now_ < end; now_ += kTurnMs) {
      g_fake_now_ms = now_;
      EXPECT_EQ(loop_turn(now_), -1);
    }
    return g_redraw.frames_drawn - before;
  }

  // One turn now: 1 when it drew a frame.
  uint64_t turn() {
    uint64_t before = g_redraw.frames_drawn;
    g_fake_now_ms = now_;
    EXPECT_EQ(loop_turn(now_), -1);
    now_ += kTurnMs;
    return g_redraw.frames_drawn - before;
  }

  void give_the_note_the_keyboard() {
    board_select(note_);
    board_give_focus(note_);
    board_focus_body(note_);
    g_ui.focus = kHitNodeBase + note_;
    ASSERT_NE(g_text.focused, nullptr);
  }

  std::string body() { return std::string(textarea_text(view_area(note_))); }

  // What the window shows (the last presented pixels) in a box.
  std::vector<uint32_t> shown(int x, int y, int w, int h) {
    std::vector<uint32_t> box;
    int width = 0, height = 0, pitch = 0;
    const uint32_t* pixels = window_shown_pixels(&width, &height, &pitch);
    if (!pixels) return box;
    for (int row = y; row < y + h && row < height; row++)
      for (int col = x; col < x + w && col < width; col++)
        box.push_back(pixels[static_cast<size_t>(row) * pitch + col] & 0xFFFFFF);
    return box;
  }

  std::string dir_;
  int note_ = -1;
  double now_ = 0;
};

TEST_F(RedrawTest, IdleDrawsNothingButTheCaretsBlinkEdges) {
  // No caret on screen: blink edges wake the loop but draw nothing.
  run_for(kRestMs);       // the first frames give the new note the keyboard
  click_the_board(this);  // which a click on the empty board takes away
  run_for(kRestMs);       // and everything comes to rest
  EXPECT_FALSE(frame_wanted());
  ASSERT_EQ(g_text.focused, nullptr);
  uint64_t frames = 0;
  for (int edge = 0; edge < 4; edge++) {
    frames += run_for(kBlinkMs);
    half_second_tick();
  }
  EXPECT_EQ(frames + run_for(kTurnMs), 0u);

  // With the caret on screen, each edge draws one frame and nothing after.
  give_the_note_the_keyboard();
  run_for(kRestMs);
  frames = 0;
  for (int edge = 0; edge < 4; edge++) {
    frames += run_for(kBlinkMs);
    half_second_tick();
  }
  frames += run_for(kBlinkMs - kTurnMs);
  EXPECT_EQ(frames, 4u);
  EXPECT_GT(g_redraw.frames_skipped, 0u);
  EXPECT_FALSE(frame_wanted());
}

TEST_F(RedrawTest, TheSleepEndsAtTheNextTimedWakeOrAfterTheLongestSleep) {
  run_for(kRestMs);
  EXPECT_DOUBLE_EQ(loop_sleep_ms(now_), kLongestSleepMs);
  redraw_wake_at(kWakeLockClock, now_ + 120);
  EXPECT_DOUBLE_EQ(loop_sleep_ms(now_), 120);
  EXPECT_EQ(run_for(100), 0u);
  EXPECT_EQ(run_for(40), 1u);  // drawn at the wake
  EXPECT_EQ(redraw_next_wake(), 0);
  // A change in flight sleeps only to the frame rate's next frame.
  type('x');
  EXPECT_LE(loop_sleep_ms(now_), 1000.0 / 30);
}

// Each kind of event draws a frame in the very next turn of a resting loop.
class RedrawTest;
struct WakeCase {
  const char* name;
  void (*act)(RedrawTest* t);
};

void press_a_key(RedrawTest*) { input_push_key(KeyMessage{'q', kKeyChar, 0}); }
void turn_the_wheel(RedrawTest*) {
  input_push_mouse(MouseMessage{300, 700, kMouseWheel, 0, -kWheelStep});
}
// The title worker calls the hook on its own thread when a title arrived.
std::atomic<int> g_wakes;
void finish_a_title_fetch(RedrawTest*) {
  g_wakes = 0;
  g_redraw.wake_loop = [] { g_wakes++; };
  std::thread worker([] { g_net.title_done_hook.load()(); });
  worker.join();
  EXPECT_EQ(g_wakes, 1);  // the sleeping loop was woken
}
void stream_a_reply(RedrawTest*) { g_chat_job.status = kChatReceiving; }

}  // namespace

TEST_F(RedrawTest, InputWorkersAndStreamingEachDrawAFrameAtOnce) {
  const WakeCase cases[] = {
      {"key", press_a_key},
      {"click", [](RedrawTest* t) { click_the_board(t); }},
      {"wheel", turn_the_wheel},
      {"title fetch", finish_a_title_fetch},
      {"streaming reply", stream_a_reply},
  };
  connect_redraw_wakes();
  for (const WakeCase& c : cases) {
    SCOPED_TRACE(c.name);
    run_for(kRestMs);
    g_chat_job.status = kChatIdle;
    run_for(kRestMs);
    ASSERT_FALSE(frame_wanted());
    c.act(this);
    EXPECT_EQ(turn(), 1u);
  }
  // A streaming reply keeps frames coming at the frame rate while it lasts.
  g_chat_job.status = kChatReceiving;
  EXPECT_GE(run_for(500), 14u);
  g_chat_job.status = kChatIdle;
  run_for(kRestMs);
  EXPECT_EQ(run_for(kRestMs), 0u);
}

// The half-second ticker's edge wakes the sleeping loop only while a
// caret can show; a change asked for after an edge that did not wake it
// still does.
TEST_F(RedrawTest, BlinkEdgesWakeTheLoopOnlyWithACaretOnScreen) {
  g_wakes = 0;
  g_redraw.wake_loop = [] { g_wakes++; };
  run_for(kRestMs);
  click_the_board(this);
  run_for(kRestMs);
  ASSERT_EQ(g_text.focused, nullptr);
  half_second_tick();
  EXPECT_EQ(g_wakes, 0);
  request_redraw();
  EXPECT_EQ(g_wakes, 1);
  run_for(kRestMs);

  give_the_note_the_keyboard();
  run_for(kRestMs);
  g_wakes = 0;
  half_second_tick();
  EXPECT_EQ(g_wakes, 1);
  EXPECT_EQ(run_for(kTurnMs), 1u);  // and the edge is drawn
}

TEST_F(RedrawTest, FramesFollowTheFrameRateAsTheLimit) {
  run_for(kRestMs);
  input_push_key(KeyMessage{'q', kKeyChar, 0});
  EXPECT_EQ(turn(), 1u);
  // Keys that come faster than the frame rate wait for its next frame.
  input_push_key(KeyMessage{'r', kKeyChar, 0});
  EXPECT_EQ(turn(), 0u);
  EXPECT_EQ(run_for(1000.0 / 30), 1u);
}

// Printable text waiting in the queue goes in within one frame, up to the
// first control character or key code; the text and caret equal handling
// one message per frame.
struct TextCase {
  const char* name;
  const char* utf8_before;  // typed or composed text
  int control;              // 0, or a control character after it
  const char* utf8_after;
  const char* first_frame;  // what one frame leaves in the body (UTF-8)
};

const TextCase kTextCases[] = {
    {"composed twenty characters", "一二三四五六七八九十甲乙丙丁戊己庚辛壬癸", 0, "",
     "一二三四五六七八九十甲乙丙丁戊己庚辛壬癸"},
    {"ascii run", "hello, world 123", 0, "", "hello, world 123"},
    {"enter stops the run", "ab", '\r', "cd", "ab"},
    {"backspace waits for its own frame", "xyz", '\b', "w", "xyz"},
};

TEST_F(RedrawTest, TextOfAFrameGoesInWholeAsOneByOne) {
  give_the_note_the_keyboard();
  for (const TextCase& c : kTextCases) {
    SCOPED_TRACE(c.name);
    auto queue = [&] {
      input_text_utf8(c.utf8_before);
      if (c.control) input_push_key(KeyMessage{c.control, kKeyChar, 0});
      input_text_utf8(c.utf8_after);
    };
    // One message per frame, as before.
    textarea_set_text(view_area(note_), "", 0);
    queue();
    std::vector<KeyMessage> messages;
    for (KeyMessage k; input_pop_key(&k);) messages.push_back(k);
    for (const KeyMessage& k : messages) {
      input_push_key(k);  // alone in the queue
      keyboard_step();
    }
    std::string one_by_one = body();
    int caret_one_by_one = view_area(note_)->caret;

    textarea_set_text(view_area(note_), "", 0);
    queue();
    keyboard_step();
    char expected[256];
    size_t n = utf8_to_gbk(c.first_frame, strlen(c.first_frame), expected, sizeof expected - 1);
    expected[n] = 0;
    EXPECT_EQ(body().substr(0, n), std::string(expected));
    EXPECT_EQ(queued_keys(), (c.control ? 1 : 0) + static_cast<int>(strlen(c.utf8_after)))
        << "what follows the run waits";
    int frames = 1;
    while (queued_keys() > 0 && frames < 100) {
      keyboard_step();
      frames++;
    }
    EXPECT_EQ(body(), one_by_one);
    EXPECT_EQ(view_area(note_)->caret, caret_one_by_one);
    EXPECT_EQ(frames, c.control ? 3 : 1);  // run, control, run
  }
}

TEST_F(RedrawTest, EnterClosingABoxLeavesTheTextAfterItOutOfTheBox) {
  // Ctrl+N opens the new-note box; its name, Enter, then text for the note.
  input_push_key(KeyMessage{14, kKeyChar, kFlagCtrl});
  keyboard_step();
  ASSERT_TRUE(box_is_open());
  input_text_utf8("Bee");
  input_push_key(KeyMessage{'\r', kKeyChar, 0});
  input_text_utf8("zz");
  keyboard_step();  // the name
  EXPECT_TRUE(box_is_open());
  keyboard_step();  // Enter
  EXPECT_FALSE(box_is_open());
  EXPECT_EQ(queued_keys(), 2);  // "zz" waits for the next frame
}

// The same scripted session drawn with every frame, and with frames only
// when something changed, shows the same pixels at each step once it has
// come to rest.
TEST_F(RedrawTest, EveryFrameSwitchLeavesThePixelsAsTheyWere) {
  auto session = [&](bool every_frame) {
    std::vector<std::vector<uint32_t>> shots;
    g_redraw.every_frame = every_frame;
    loop_reset();
    auto settle = [&] {
      g_workers.blink = 1;
      for (int i = 0; i < 200; i++) {
        now_ += 1000.0 / 30;
        g_fake_now_ms = now_;
        EXPECT_EQ(loop_turn(now_), -1);
      }
      shots.push_back(shown(0, 0, kW, kH));
    };
    settle();  // the document open
    give_the_note_the_keyboard();
    input_text_utf8("typed 中文 text");
    settle();
    input_push_mouse(MouseMessage{300, 700, kMouseMove, 0, 0});
    input_push_mouse(MouseMessage{300, 700, kMouseWheel, 0, -kWheelStep});
    settle();  // the zoom animation has run
    input_push_mouse(MouseMessage{300, 700, kMouseDown, kButtonRight, 0});
    input_push_mouse(MouseMessage{300, 700, kMouseUp, kButtonRight, 0});
    settle();
    EXPECT_TRUE(menu_open());
    return shots;
  };
  std::vector<std::vector<uint32_t>> every = session(true);
  TearDown();
  SetUp();
  std::vector<std::vector<uint32_t>> changed_only = session(false);
  ASSERT_EQ(every.size(), changed_only.size());
  const char* steps[] = {"open", "type", "zoom", "menu"};
  for (size_t i = 0; i < every.size(); i++) {
    size_t differ = 0;
    for (size_t p = 0; p < every[i].size(); p++)
      if (every[i][p] != changed_only[i][p]) differ++;
    EXPECT_EQ(differ, 0u) << steps[i];
  }
}

// The frame drawn for a mouse move shows what the mouse is over after the
// move: one move onto a strip button lights it in the very next frame.
TEST_F(RedrawTest, TheFrameDrawnForAMoveShowsItsHover) {
  run_for(kRestMs);
  ASSERT_TRUE(mb()->strip.shown);
  const Button& b = mb()->strip.buttons[kStripAddCase];
  ASSERT_EQ(b.state, kButtonNormal);
  std::vector<uint32_t> before = shown(b.x, b.y, b.width, b.height);
  ASSERT_FALSE(before.empty());
  input_push_mouse(MouseMessage{b.x + b.width / 2, b.y + b.height / 2, kMouseMove, 0, 0});
  EXPECT_EQ(turn(), 1u);
  EXPECT_EQ(b.state, kButtonOver);
  EXPECT_TRUE(shown(b.x, b.y, b.width, b.height) != before) << "the highlight is on screen";
  // Moving off it again takes the highlight away in one frame as well.
  run_for(kRestMs);
  input_push_mouse(MouseMessage{300, 700, kMouseMove, 0, 0});
  EXPECT_EQ(turn(), 1u);
  EXPECT_EQ(b.state, kButtonNormal);
  EXPECT_TRUE(shown(b.x, b.y, b.width, b.height) == before) << "the highlight is gone";
}

// Frames are shown straight from the canvas; the window image, which the
// file dialog draws over, is brought up to the frame on screen on demand.
TEST_F(RedrawTest, TheWindowImageCatchesUpWithTheFrameShown) {
  give_the_note_the_keyboard();
  input_text_utf8("证人的话");
  run_for(kRestMs);
  window_image_catch_up();
  IMAGE* w = windowimage();
  std::vector<uint32_t> image;
  for (size_t p = 0; p < static_cast<size_t>(w->width) * w->height; p++)
    image.push_back(w->pixels[p] & 0xFFFFFF);
  EXPECT_TRUE(image == shown(0, 0, kW, kH));
}

// Ctrl+1 arranges the board on every frame it is held. Over 80 cards each
// card's record reaches the disk once, and only the record writer's
// thread touches the files.
std::thread::id g_loop_thread;
std::atomic<int> g_loop_thread_writes;
void count_loop_thread_writes() {
  if (std::this_thread::get_id() == g_loop_thread) g_loop_thread_writes++;
}
// One second throughout: the arranges of one key press stamp the same time.
time_t one_second() { return 1767225600; }

uint64_t writer_count(const uint64_t StoreWriter::*counter) {
  std::lock_guard<std::mutex> hold(g_store_writer.lock);
  return g_store_writer.*counter;
}

TEST_F(RedrawTest, CtrlOneOverEightyCardsWritesEachCardOnceOffTheLoop) {
  constexpr int kCards = 80;
  while (g_board.count < kCards) {
    int i = g_board.count;
    ASSERT_GE(node_create("线索", 360 + (i % 10) * 140, 150 + (i / 10) * 95), 0);
  }
  g_store_clock = one_second;
  run_for(kRestMs);
  store_writer_start();
  store_writer_flush();
  uint64_t queued = writer_count(&StoreWriter::queued);
  uint64_t written = writer_count(&StoreWriter::written);
  g_loop_thread = std::this_thread::get_id();
  g_loop_thread_writes = 0;
  g_store_write_hook = count_loop_thread_writes;
  int left_before = g_board.views[g_board.order[kCards - 1]].left;

  input_key_event(VK_CONTROL, true);
  input_key_event(VK_0 + 1, true);
  run_for(3 * 1000.0 / 30);  // a quick press: three frames
  input_key_event(VK_0 + 1, false);
  input_key_event(VK_CONTROL, false);
  run_for(kRestMs);
  store_writer_flush();

  EXPECT_NE(g_board.views[g_board.order[kCards - 1]].left, left_before) << "arranged";
  EXPECT_GE(writer_count(&StoreWriter::queued) - queued, 2u * kCards) << "arranged each frame";
  EXPECT_EQ(writer_count(&StoreWriter::written) - written, static_cast<uint64_t>(kCards));
  EXPECT_EQ(writer_count(&StoreWriter::failed), 0u);
  EXPECT_EQ(g_loop_thread_writes.load(), 0);
}

// Typed keys arrive as a key going down, its character and the key going
// up: only the characters count, so the text of a frame still goes in
// whole and Enter still waits for a frame of its own.
TEST_F(RedrawTest, KeysGoingDownAndUpTakeNoFrameOfTheirOwn) {
  give_the_note_the_keyboard();
  textarea_set_text(view_area(note_), "", 0);
  auto key = [](int vk, int c) {
    input_key_event(vk, true);
    input_push_key(KeyMessage{c, kKeyChar, 0});
    input_key_event(vk, false);
  };
  key(VK_A + 1, 'b');
  key(VK_A + 4, 'e');
  key(VK_RETURN, '\r');
  key(VK_A + 4, 'e');
  keyboard_step();
  EXPECT_EQ(body().substr(0, 2), "be");
  EXPECT_EQ(queued_keys(), 5);  // from Enter's character on
  keyboard_step();
  EXPECT_EQ(body().substr(0, 3), "be\n");
  keyboard_step();
  EXPECT_EQ(body().substr(0, 4), "be\ne");
  EXPECT_EQ(queued_keys(), 0);
}
