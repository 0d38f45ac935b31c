// One whole frame of the main window at 1800 x 950 with 20 photos on the
// board, each showing its own 1600 x 1200 JPEG stored the way picture items
// store them. Frames after the first (pictures decoded and scaled once, then
// kept) at the three board zoom levels, and at three picture scales; and
// the first frame itself, with an empty picture cache.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bench_board.h"
#include "board/board.h"
#include "core/settings.h"
#include "core/state.h"
#include "gfx/gfx.h"
#include "gfx/picture_cache.h"
#include "store/store.h"
#include "text/items.h"
#include "ui/ui.h"

namespace {

constexpr int kWidth = 1800, kHeight = 950;
constexpr int kPhotos = 20, kColumns = 5;
constexpr int kSourceW = 1600, kSourceH = 1200;
constexpr int kGridScale = 20;  // percent: 320 x 240, a 5 x 4 grid fills the window

std::string g_dir;

// A photo-like source: smooth colour ramps with a little pattern on top,
// so the JPEG is neither trivial nor noise. Different per photo.
void write_source(const std::string& path, int seed) {
  IMAGE* img = makeimage(kSourceW, kSourceH);
  for (int y = 0; y < kSourceH; y++)
    for (int x = 0; x < kSourceW; x++) {
      uint32_t r = static_cast<uint32_t>((x * 255 / kSourceW + seed * 37) & 0xFF);
      uint32_t g = static_cast<uint32_t>((y * 255 / kSourceH + seed * 11) & 0xFF);
      uint32_t b = static_cast<uint32_t>(128 + 100 * std::sin((x + y + seed * 50) / 40.0));
      img->pixels[y * kSourceW + x] = 0xFF000000u | r << 16 | g << 8 | (b & 0xFF);
    }
  writejpeg(img, path.c_str(), 90);
  dropimage(img);
}

// The main window over a fresh workspace whose frame holds 20 photos.
void set_up(int picture_scale) {
  g_dir = open_bench_board("looks", kWidth, kHeight);
  for (int i = 0; i < kPhotos; i++) {
    std::string source = g_dir + "/source" + std::to_string(i) + ".jpg";
    write_source(source, i);
    int v = node_create("", 0, 0);
    if (v < 0) abort();
    uint8_t* rec = view_record(v);
    uint8_t stamp[kStampSize];
    make_stamp(stamp, kKindPicture);
    char relative[kItemTextSize];
    if (items_store_picture(source.c_str(), stamp, relative, sizeof relative) != kItemDone) abort();
    uint8_t* e = item_entry(rec, 0);
    set_rec_i32(e, kItemTypeOffset, kItemPicture);
    snprintf(reinterpret_cast<char*>(e + kItemFirstTextOffset), kItemTextSize, "%08X.jpg", i);
    snprintf(reinterpret_cast<char*>(e + kItemSecondTextOffset), kItemTextSize, "%s", relative);
    char title[32];
    snprintf(title, sizeof title, "照片 %d", i + 1);
    copy_text_field(rec + kNodeTitleOffset, kNodeTitleSize, title);
    rec[kNodePictureIndexOffset] = 0;
    rec[kNodePictureScaleOffset] = static_cast<uint8_t>(picture_scale);
    set_rec_u16(rec, kNodeRepresentationOffset, kRepPhoto);
    int cell_w = kSourceW * kGridScale / 100 + 10, cell_h = kSourceH * kGridScale / 100 + 10;
    view_move_to(v, static_cast<float>(20 + (i % kColumns) * cell_w),
                 static_cast<float>(80 + (i / kColumns) * cell_h));
    board_store_position(v);
  }
  picture_cache_clear();
}

void tear_down() {
  close_bench_board(g_dir);
  picture_cache_clear();
}

void zoom_to(int level) {
  float want = static_cast<float>(level);
  while (board_scale() < want) {
    if (!board_zoom_start(-1)) break;
    while (board_zoom_frame()) {
    }
  }
}

void frame() {
  clearimage(g_app.canvas);
  benchmark::DoNotOptimize(draw_frame());
}

// Board zoom 1, 2 or 4 (zoomed out, every photo shows as its title bar).
void BM_PhotosFrameAtZoom(benchmark::State& state) {
  set_up(kGridScale);
  zoom_to(static_cast<int>(state.range(0)));
  frame();  // the first frame decodes and scales
  int decodes = g_picture_cache.decodes;
  for (auto _ : state) frame();
  state.counters["decodes_in_loop"] = g_picture_cache.decodes - decodes;
  tear_down();
}
BENCHMARK(BM_PhotosFrameAtZoom)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// Board zoom 1, photos at 10, 20 or 50 % of their 1600 x 1200 pixels.
void BM_PhotosFrameAtPictureScale(benchmark::State& state) {
  set_up(static_cast<int>(state.range(0)));
  frame();
  int decodes = g_picture_cache.decodes;
  for (auto _ : state) frame();
  state.counters["decodes_in_loop"] = g_picture_cache.decodes - decodes;
  tear_down();
}
BENCHMARK(BM_PhotosFrameAtPictureScale)->Arg(10)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond);

// The first frame: every picture decoded and scaled (the cost the cache
// saves on every later frame).
void BM_PhotosFirstFrame(benchmark::State& state) {
  set_up(kGridScale);
  for (auto _ : state) {
    state.PauseTiming();
    picture_cache_clear();
    state.ResumeTiming();
    frame();
  }
  tear_down();
}
BENCHMARK(BM_PhotosFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
