// Text area costs: one keystroke (insert or delete, re-wrap, caret
// placement) in a 64 KiB text, and drawing a full 900 x 600 area.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "text/text.h"

namespace {

constexpr int kAreaWidth = 900, kAreaHeight = 600;
constexpr int kTextBytes = 65000;  // below the typing limit

// Chinese text with some ASCII, a line feed every `paragraph` bytes (0: one
// paragraph, the worst case for re-wrapping).
std::string make_text(int paragraph) {
  std::string s;
  const char* pieces[] = {"中文文本", "混合 ASCII ", "段落内容，", "wrap test "};
  int i = 0;
  while (static_cast<int>(s.size()) < kTextBytes - 16) {
    s += pieces[i++ % 4];
    if (paragraph > 0 &&
        static_cast<int>(s.size()) / paragraph != (static_cast<int>(s.size()) - 10) / paragraph)
      s += "\n";
  }
  return s;
}

struct Area {
  std::vector<char> buffer = std::vector<char>(kTextBufferSize, 0);
  uint8_t code = 0;
  TextArea* area = nullptr;
  explicit Area(const std::string& text) {
    text.copy(buffer.data(), text.size());
    TextBinding b{kVariantComposition, 0,     0,       buffer.data(),
                  kTextBufferSize,     &code, nullptr, nullptr};
    area = textarea_create(&b, 0, 0, kAreaWidth, kAreaHeight);
  }
  ~Area() { textarea_destroy(area); }
};

// Alternates typing a letter and Backspace at a place in the text, so the
// text keeps its size; every iteration is one keystroke.
void keystroke(benchmark::State& state, int paragraph, double where) {
  Area a(make_text(paragraph));
  a.area->caret = static_cast<int>(a.area->length * where);
  textarea_key(a.area, kCodeLeft);
  textarea_key(a.area, kCodeRight);
  bool insert = true;
  for (auto _ : state) {
    textarea_key(a.area, insert ? 'x' : kCodeBackspace);
    insert = !insert;
  }
  state.counters["lines"] = a.area->line_count;
}

void BM_KeystrokeParagraphs64K(benchmark::State& state) { keystroke(state, 200, 0.5); }
void BM_KeystrokeOneParagraph64KAtStart(benchmark::State& state) { keystroke(state, 0, 0.0); }
void BM_KeystrokeOneParagraph64KAtEnd(benchmark::State& state) { keystroke(state, 0, 1.0); }

void BM_DrawFullArea900x600Chinese(benchmark::State& state) {
  Area a(make_text(0));
  textarea_focus(a.area, 0, 0);
  g_text.caret_phase = 1;
  for (auto _ : state) textarea_draw(a.area);
  state.counters["rows"] = a.area->visible_rows;
  textarea_focus(nullptr, 0, 0);
}

BENCHMARK(BM_KeystrokeParagraphs64K)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeOneParagraph64KAtStart)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeOneParagraph64KAtEnd)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawFullArea900x600Chinese)->Unit(benchmark::kMicrosecond);

}  // namespace
