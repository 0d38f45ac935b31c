// Hot paths of the graphics layer: whole-window clear and copy, the button
// blend, and text lines with glyphs already cached.
#include <benchmark/benchmark.h>

#include <string>

#include "gfx/gfx.h"

namespace {

// Both window-sized images share this size, so index kWindowW * kWindowH - 1 is the last pixel of
// the buffer: 1800 * 950 - 1 = 1709999.
constexpr int kWindowW = 1800, kWindowH = 950;

void BM_ClearImage(benchmark::State& state) {
  IMAGE* canvas = makeimage(kWindowW, kWindowH);
  backcolor(0x202830, canvas);
  for (auto _ : state) {
    clearimage(canvas);
    // Passing the last pixel to DoNotOptimize stops the compiler from treating the clear as dead
    // work.
    benchmark::DoNotOptimize(canvas->pixels[kWindowW * kWindowH - 1]);
  }
  dropimage(canvas);
}
BENCHMARK(BM_ClearImage);

void BM_PutimageCopy(benchmark::State& state) {
  IMAGE* canvas = makeimage(kWindowW, kWindowH);
  IMAGE* window = makeimage(kWindowW, kWindowH);
  clearimage(canvas);
  // putimage has no destination argument and draws into the current target, so the window must be
  // made the target before the loop.
  drawto(window);
  for (auto _ : state) {
    putimage(0, 0, canvas);
    benchmark::DoNotOptimize(window->pixels[kWindowW * kWindowH - 1]);
  }
  // The target is reset before dropimage so the current target never names a freed image.
  drawto(nullptr);
  dropimage(canvas);
  dropimage(window);
}
BENCHMARK(BM_PutimageCopy);

void BM_ClearAndCopyFrame(benchmark::State& state) {
  IMAGE* canvas = makeimage(kWindowW, kWindowH);
  IMAGE* window = makeimage(kWindowW, kWindowH);
  drawto(window);
  for (auto _ : state) {
    clearimage(canvas);
    putimage(0, 0, canvas);
    benchmark::DoNotOptimize(window->pixels[0]);
  }
  drawto(nullptr);
  dropimage(canvas);
  dropimage(window);
}
BENCHMARK(BM_ClearAndCopyFrame);

void BM_KeyblendButton(benchmark::State& state) {
  IMAGE* canvas = makeimage(kWindowW, kWindowH);
  IMAGE* button = makeimage(60, 50);
  // Pixels with i % 3 == 0 are 0, the key colour passed below, so one pixel in three is keyed out
  // and the rest are blended. For example, i = 1 gives 0xFF3080C1 and i = 3 gives 0.
  for (int i = 0; i < 60 * 50; ++i) button->pixels[i] = i % 3 ? 0xFF3080C0u + i : 0;
  for (auto _ : state) {
    putimage_keyblend(canvas, button, 300, 200, 0x000000, 255);
    benchmark::DoNotOptimize(canvas->pixels[200 * kWindowW + 300]);
  }
  dropimage(canvas);
  dropimage(button);
}
BENCHMARK(BM_KeyblendButton);

void text_line(benchmark::State& state, const std::string& text) {
  IMAGE* canvas = makeimage(kWindowW, 40);
  backcolor(0xFFFFFF, canvas);
  clearimage(canvas);
  pencolor(0x202020, canvas);
  backmode(kBackTransparent, canvas);
  usefont(-16, 0, "宋体", canvas);
  textat(4, 4, text.c_str(), canvas);  // fills the glyph cache
  // Each iteration draws the same text at the same place, so the timing covers only drawing
  // already-cached glyphs.
  for (auto _ : state) {
    textat(4, 4, text.c_str(), canvas);
    benchmark::DoNotOptimize(canvas->pixels[10 * kWindowW + 10]);
  }
  dropimage(canvas);
}

void BM_TextChinese40(benchmark::State& state) {
  std::string line;
  const char* chars = "案件分析与写作智能助手的回答正在生成标题";  // 20 characters
  // The 20-character string is doubled to give the 40 characters in the benchmark name.
  line = std::string(chars) + chars;
  text_line(state, line);
}
BENCHMARK(BM_TextChinese40);

void BM_TextAscii80(benchmark::State& state) {
  std::string line =
      "The quick brown fox jumps over the lazy dog; 0123456789 ABCDEFGHIJKLMNOPQRSTU.";
  // The literal is 78 characters long, so resize appends two 'x' to make exactly 80.
  line.resize(80, 'x');
  text_line(state, line);
}
BENCHMARK(BM_TextAscii80);

void BM_MeasureMixed(benchmark::State& state) {
  // The canvas only carries the font for measurewidth. Nothing is drawn on it.
  IMAGE* canvas = makeimage(10, 10);
  usefont(-16, 0, "宋体", canvas);
  const char* text = "Case 案件 board 分析与写作 0123";
  // An untimed first call, as in text_line, so the loop repeats the measuring of one string whose
  // glyphs have all been seen.
  measurewidth(text, canvas);
  for (auto _ : state) benchmark::DoNotOptimize(measurewidth(text, canvas));
  dropimage(canvas);
}
BENCHMARK(BM_MeasureMixed);

}  // namespace
