// The chat thread's work per delivery while an answer streams: read the
// event, convert and append its content, copy the whole answer so far into
// the snapshot and from there into the slot's reply under ChatDataLock. A
// 60 KiB answer (GBK) arrives in 2,000 deliveries of one event each; the
// "delivery" counter is the time per delivery.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "assist/chat.h"

namespace {

constexpr int kDeliveries = 2000;
constexpr int kAnswerBytes = 60 * 1024;
constexpr int kCharsPerEvent = 15;  // two GBK bytes each; some events carry one ASCII byte more

// One event per delivery; their contents come to kAnswerBytes in GBK.
std::vector<std::string> answer_events() {
  std::string chars;
  for (int i = 0; i < kCharsPerEvent; i++) chars += reinterpret_cast<const char*>(u8"答");
  int with_extra = kAnswerBytes - kDeliveries * kCharsPerEvent * 2;
  std::vector<std::string> events;
  for (int i = 0; i < kDeliveries; i++) {
    std::string content = chars + (i < with_extra ? "a" : "");
    events.push_back(
        "data: {\"id\":\"chatcmpl-1\",\"object\":\"chat.completion.chunk\","
        "\"choices\":[{\"index\":0,\"delta\":{\"content\":\"" +
        content + "\"}}]}\n\n");
  }
  return events;
}

void BM_ChatDeliveries(benchmark::State& state) {
  const std::vector<std::string> events = answer_events();
  g_chat_job.mode = kModeBoardContext;
  g_chat_job.slot = 0;
  ChatReceive* r = &g_chat.receive;
  for (auto _ : state) {
    chat_stream_reset(&g_chat.stream);
    chat_receive_reset(r, nullptr);
    for (const std::string& e : events) chat_receive(r, e.data(), e.size());
    benchmark::DoNotOptimize(g_assistant_slots[0].reply[0]);
  }
  if (g_chat.stream.reply_len != kAnswerBytes) state.SkipWithError("the answer is not 60 KiB");
  state.counters["delivery"] = benchmark::Counter(
      kDeliveries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetBytesProcessed(state.iterations() * kAnswerBytes);
}
BENCHMARK(BM_ChatDeliveries)->Unit(benchmark::kMillisecond);

// The same deliveries read without the snapshot and the copy: what the
// whole-answer rewrite per delivery adds.
void BM_ChatEventsOnly(benchmark::State& state) {
  const std::vector<std::string> events = answer_events();
  for (auto _ : state) {
    chat_stream_reset(&g_chat.stream);
    for (const std::string& e : events) chat_stream_feed(&g_chat.stream, e.data(), e.size());
    benchmark::DoNotOptimize(g_chat.stream.reply_len);
  }
  state.counters["delivery"] = benchmark::Counter(
      kDeliveries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ChatEventsOnly)->Unit(benchmark::kMillisecond);

}  // namespace
