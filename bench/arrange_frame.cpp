// Ctrl+1 (arrange, compact) over 80 scattered cards, as the frame loop
// meets it: Ctrl and 1 go down, stay down for two more frames, come up,
// and the loop draws until the board has come to rest. Every record is
// handed to the record writer, which runs as in the program. The time per
// iteration is the frame in which the key went down; "longest_ms" is the
// longest loop turn of the whole key press ("longest_cpu_ms" the same in
// the loop thread's CPU time), "frames" the frames drawn per press and
// "writes_per_card" the record writes that reached the disk per card.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/shell.h"
#include "bench/bench_board.h"
#include "board/board.h"
#include "board/workers.h"
#include "core/redraw.h"
#include "core/settings.h"
#include "core/state.h"
#include "gfx/gfx.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "store/store.h"
#include "store/writer.h"
#include "ui/ui.h"

namespace {

constexpr int kWidth = 1800, kHeight = 950;
constexpr int kCards = 80;
constexpr int kHeldFrames = 3;   // a quick press lasts about this many frames
constexpr int kSettleTurns = 8;  // turns after the release: the loop comes to rest
constexpr double kFramePeriodMs = 1000.0 / kForegroundRate;

std::string g_dir;
double g_now;  // the loop's clock: one frame period a turn

bool foreground() { return true; }

void set_up_board() {
  g_dir = open_bench_board("arrange", kWidth, kHeight);
  redraw_reset();
  g_redraw.every_frame = false;
  g_redraw.frame_times = false;
  g_app.run_state = kRunRunning;
  g_app.frame_rate = g_app.foreground_rate = kForegroundRate;
  g_ui.foreground = foreground;
  for (int i = 0; i < kCards && g_board.count < kCards; i++)
    node_create("线索", 360 + (i % 10) * 140, 150 + (i / 10) * 95);
  store_writer_start();
  loop_reset();
  g_now = 1000;
}

void tear_down_board() {
  store_writer_stop();
  close_bench_board(g_dir);
}

// Cards strewn over the board and saved there, as dragging them would,
// so that the arrange moves and saves every one.
void scatter(int round) {
  for (int v = 0; v < g_board.count; v++) {
    float x = 300.0f + static_cast<float>((v * 7919 + round * 104729) % 1300);
    float y = 160.0f + static_cast<float>((v * 6271 + round * 7877) % 700);
    view_move_to(v, x, y);
    board_store_position(v);
    board_save_view(v);
  }
}

double thread_cpu_ms() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// The longest loop turn so far: on the wall clock, and in the loop
// thread's own CPU time (the machine's other work left out).
struct Longest {
  double wall, cpu;
};

// One loop turn on the loop's clock.
void timed_turn(Longest* longest) {
  double wall = clock_ms(), cpu = thread_cpu_ms();
  loop_turn(g_now);
  g_now += kFramePeriodMs;
  if (!longest) return;
  longest->wall = std::max(longest->wall, clock_ms() - wall);
  longest->cpu = std::max(longest->cpu, thread_cpu_ms() - cpu);
}

uint64_t records_written() {
  std::lock_guard<std::mutex> hold(g_store_writer.lock);
  return g_store_writer.written;
}

void BM_ArrangeEightyCards(benchmark::State& state) {
  set_up_board();
  for (int i = 0; i < kSettleTurns; i++) timed_turn(nullptr);  // the first frames
  Longest longest{0, 0};
  uint64_t frames = 0, presses = 0, written = 0;
  for (auto _ : state) {
    state.PauseTiming();
    scatter(static_cast<int>(presses));
    for (int i = 0; i < kSettleTurns; i++) timed_turn(nullptr);
    store_writer_flush();
    uint64_t frames_before = g_redraw.frames_drawn, written_before = records_written();
    input_key_event(VK_CONTROL, true);
    input_key_event(VK_0 + 1, true);
    state.ResumeTiming();
    timed_turn(&longest);
    state.PauseTiming();
    for (int i = 1; i < kHeldFrames; i++) timed_turn(&longest);
    input_key_event(VK_0 + 1, false);
    input_key_event(VK_CONTROL, false);
    for (int i = 0; i < kSettleTurns; i++) timed_turn(&longest);
    store_writer_flush();
    frames += g_redraw.frames_drawn - frames_before;
    written += records_written() - written_before;
    presses++;
    state.ResumeTiming();
  }
  state.counters["cards"] = g_board.count;
  state.counters["longest_ms"] = longest.wall;
  state.counters["longest_cpu_ms"] = longest.cpu;
  state.counters["frames"] = presses ? static_cast<double>(frames) / presses : 0;
  state.counters["writes_per_card"] =
      presses && g_board.count ? static_cast<double>(written) / presses / g_board.count : 0;
  tear_down_board();
}
BENCHMARK(BM_ArrangeEightyCards)->Unit(benchmark::kMillisecond)->Iterations(20);

// The parts of that frame: the arrange with its saves handed over, and a
// frame of the 80 title bars drawn and presented.
void BM_ArrangeCommandOnly(benchmark::State& state) {
  set_up_board();
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    scatter(round++);
    store_writer_flush();
    state.ResumeTiming();
    benchmark::DoNotOptimize(board_arrange_views(kArrangeCompact));
  }
  tear_down_board();
}
BENCHMARK(BM_ArrangeCommandOnly)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_TitleBarsFrameOnly(benchmark::State& state) {
  set_up_board();
  board_arrange_views(kArrangeCompact);
  for (int i = 0; i < kSettleTurns; i++) timed_turn(nullptr);
  for (auto _ : state) {
    request_redraw();
    loop_turn(g_now);
    g_now += kFramePeriodMs;
  }
  state.counters["frames"] = static_cast<double>(g_redraw.frames_drawn);
  tear_down_board();
}
BENCHMARK(BM_TitleBarsFrameOnly)->Unit(benchmark::kMillisecond);

}  // namespace
