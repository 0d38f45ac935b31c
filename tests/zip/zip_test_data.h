// Deterministic test data for the codec tests: text-like, small-alphabet
// random, incompressible and constant blocks of any size.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

enum class DataKind { Text, SmallAlphabet, Incompressible, Zeros };

inline const char* data_kind_name(DataKind k) {
  switch (k) {
    case DataKind::Text:
      return "Text";
    case DataKind::SmallAlphabet:
      return "SmallAlphabet";
    case DataKind::Incompressible:
      return "Incompressible";
    case DataKind::Zeros:
      return "Zeros";
  }
  return "?";
}

// Words of varied length drawn with a skewed distribution, separated by
// spaces, punctuation and line breaks: repeats at all distances like prose.
inline std::vector<uint8_t> make_text(size_t n, uint32_t seed) {
  static const char* const kWords[] = {
      "the",     "case", "board", "node",      "frame",    "section", "draft", "answer",
      "of",      "and",  "a",     "to",        "in",       "is",      "with",  "assistant",
      "picture", "map",  "link",  "workspace", "update",   "package", "block", "stream",
      "window",  "text", "rule",  "fragment",  "sentence", "title",   "file",  "record"};
  constexpr int kWordCount = sizeof kWords / sizeof kWords[0];
  std::mt19937 rng(seed);
  std::geometric_distribution<int> pick(0.12);
  std::vector<uint8_t> out;
  out.reserve(n + 16);
  while (out.size() < n) {
    const char* w = kWords[pick(rng) % kWordCount];
    out.insert(out.end(), w, w + std::char_traits<char>::length(w));
    uint32_t r = rng() % 16;
    out.push_back(r == 0 ? '\n' : r == 1 ? ',' : r == 2 ? '.' : ' ');
  }
  out.resize(n);
  return out;
}

inline std::vector<uint8_t> make_data(DataKind kind, size_t n, uint32_t seed) {
  std::vector<uint8_t> out(n);
  std::mt19937 rng(seed);
  switch (kind) {
    case DataKind::Text:
      return make_text(n, seed);
    case DataKind::SmallAlphabet:
      for (auto& b : out) b = static_cast<uint8_t>('a' + rng() % 4);
      break;
    case DataKind::Incompressible:
      for (auto& b : out) b = static_cast<uint8_t>(rng());
      break;
    case DataKind::Zeros:
      break;
  }
  return out;
}
