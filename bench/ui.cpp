// One whole frame of the main window at 1800 x 950: top bar, tool strip,
// an empty board and an open context menu with a highlighted item.
#include <benchmark/benchmark.h>

#include "bench/bench_board.h"
#include "ui/ui.h"

namespace {

constexpr int kWidth = 1800, kHeight = 950;

void set_up_window() {
  open_bench_window(kWidth, kHeight);
  mainboard_create();
  open_context_menu(kHitTopBar, 900, 40, kMenuOpen);
  MainBoardObject* mb = g_app.main_board;
  mb->mouse_x = mb->menu.left + 40;
  mb->mouse_y = mb->menu.item_y[kCmdLock] + 5;
  hover_step();
}

void BM_DrawFrame(benchmark::State& state) {
  set_up_window();
  for (auto _ : state) {
    clearimage(g_app.canvas);
    benchmark::DoNotOptimize(draw_frame());
  }
  mainboard_destroy();
}
BENCHMARK(BM_DrawFrame)->Unit(benchmark::kMillisecond);

}  // namespace
