// One frame of the main window at 1800 x 950 with a full board: 80 cards,
// each with a few lines of Chinese body text, one selected with ten links
// drawn, another under the mouse (drawn again on top).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "bench/bench_board.h"

namespace {

constexpr int kWidth = 1800, kHeight = 950;
constexpr int kCards = 80, kLinks = 10;
constexpr const char* kBody = "案情分析：第一条线索\n证人说当晚九点看到了车\n需要再核对监控录像\n";

std::string g_dir;

void set_up_board() {
  g_dir = open_bench_board("board", kWidth, kHeight);
  for (int i = 0; i < kCards; i++) {
    int v = node_create("线索", 360 + (i % 10) * 140, 150 + (i / 10) * 95);
    if (v < 0) break;
    strcpy(reinterpret_cast<char*>(node_body(view_record(v))), kBody);
    view_move_to(v, 360.0f + (i % 10) * 140, 150.0f + (i / 10) * 95);
  }
  int selected = g_board.order[0];
  for (int i = 0; i < kLinks; i++)
    link_toggle(view_address(selected), view_address((selected + 7 * (i + 1)) % kCards), 0);
  MainBoardObject* mb = g_app.main_board;
  mb->mouse_x = 1000;
  mb->mouse_y = 400;
  hover_step();
}

void tear_down_board() { close_bench_board(g_dir); }

void BM_BoardFrame(benchmark::State& state) {
  set_up_board();
  clearimage(g_app.canvas);
  draw_frame();  // makes the text areas
  for (auto _ : state) {
    clearimage(g_app.canvas);
    benchmark::DoNotOptimize(draw_frame());
  }
  state.counters["cards"] = g_board.count;
  state.counters["links"] = node_link_count(view_record(g_board.selected));
  tear_down_board();
}
BENCHMARK(BM_BoardFrame)->Unit(benchmark::kMillisecond);

}  // namespace
