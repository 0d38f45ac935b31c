// Explosion costs in a draft area holding one 20 KiB paragraph: cutting
// every display line into fragments (tokenizer and fragment boxes), the
// same after a full re-wrap (what a rule change costs), and picking the
// sentence under the mouse.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "explode/explode.h"
#include "text/text.h"

namespace {

constexpr int kAreaWidth = 600, kAreaHeight = 400;
constexpr int kParagraphBytes = 20 * 1024;

// One paragraph of Chinese sentences with commas, a few ASCII words and
// long clauses that wrap.
std::string make_paragraph() {
  std::string s;
  const char* pieces[] = {"分析这个案件的事实，", "证据链条 chain of evidence ",
                          "以及相关人员的陈述和时间线索，", "最后得出结论。",
                          "Then, a short one. "};
  int i = 0;
  while (static_cast<int>(s.size()) < kParagraphBytes - 64) s += pieces[i++ % 5];
  return s + "\n";
}

struct DraftArea {
  std::vector<char> buffer = std::vector<char>(kTextBufferSize, 0);
  uint8_t code = 0;
  TextArea* area = nullptr;
  FragmentTable table;
  DraftArea() {
    std::string text = make_paragraph();
    text.copy(buffer.data(), text.size());
    TextBinding b{kVariantDraft, 0, 0, buffer.data(), kTextBufferSize, &code, nullptr, nullptr};
    area = textarea_create(&b, 0, 0, kAreaWidth, kAreaHeight);
    fragments_init(&table);
  }
  ~DraftArea() {
    fragments_free(&table);
    textarea_destroy(area);
  }
};

void BM_ExplodeParagraph20K(benchmark::State& state) {
  rules_reset();
  DraftArea d;
  int n = 0;
  for (auto _ : state) {
    n = explode_area(&d.table, d.area);
    benchmark::DoNotOptimize(n);
  }
  state.counters["lines"] = d.area->line_count;
  state.counters["fragments"] = n;
}
BENCHMARK(BM_ExplodeParagraph20K)->Unit(benchmark::kMicrosecond);

// A rule change: the area is wrapped again and exploded.
void BM_RewrapAndExplodeParagraph20K(benchmark::State& state) {
  rules_reset();
  DraftArea d;
  for (auto _ : state) {
    textarea_layout(d.area, false);
    benchmark::DoNotOptimize(explode_area(&d.table, d.area));
  }
  state.counters["lines"] = d.area->line_count;
}
BENCHMARK(BM_RewrapAndExplodeParagraph20K)->Unit(benchmark::kMicrosecond);

// A click in the middle of the visible rows of a scrolled area, over a
// sentence that runs across several lines.
void BM_PickUnderMouse(benchmark::State& state) {
  rules_reset();
  DraftArea d;
  explode_area(&d.table, d.area);
  d.area->top_row = d.area->line_count / 2;
  int line = d.area->top_row + d.area->visible_rows / 2;
  const Fragment* f = fragment_at(&d.table, line, 0);
  if (!f) {
    state.SkipWithError("no fragment on the middle row");
    return;
  }
  int x = kCanvasLeft + f->x + f->width / 2;
  int y = kCanvasTop + (line - d.area->top_row) * d.area->line_height + f->height / 2;
  FragmentPick pick;
  int count = 0;
  for (auto _ : state) {
    count = pick_at(d.area, &d.table, &pick, x, y);
    benchmark::DoNotOptimize(count);
  }
  state.counters["picked"] = count;
}
BENCHMARK(BM_PickUnderMouse);

}  // namespace
