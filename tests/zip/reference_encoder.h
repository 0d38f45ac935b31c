// The encoder written down step by step, without any shortcut: pair heads,
// chain entries walked to the end, byte-by-byte comparison. The codec must
// give the same stream bit for bit; its own index only finds the answer
// faster.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

// Returns the stream, or an empty vector when it would not be shorter.
inline std::vector<uint8_t> reference_compress(const std::vector<uint8_t>& block) {
  const int n = static_cast<int>(block.size());
  struct Entry {
    int first, last, next;
  };
  std::vector<int> heads(65536, 0);
  std::vector<Entry> entries(1);  // entry 0 is never used
  std::vector<uint8_t> out;
  long bits = 0;
  auto put = [&](uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i, ++bits) {
      if (bits % 8 == 0) out.push_back(0);
      if ((value >> i) & 1) out.back() |= static_cast<uint8_t>(0x80 >> (bits % 8));
    }
  };
  auto ceil_log2 = [](int w) {
    int k = 0;
    while ((1 << k) < w) ++k;
    return k;
  };
  int w = 0, p = 0;
  while (p < n) {
    if (static_cast<int>(bits / 8) >= n) return {};
    int best = 0, best_q = 0;
    if (p < n - 1) {
      for (int e = heads[block[p] * 256 + block[p + 1]]; e != 0; e = entries[e].next) {
        int q = entries[e].first;
        int m = std::min(n - p, w - q);
        int len = 2;
        while (len < m && block[q + len] == block[p + len]) ++len;
        if (len > best) best = len, best_q = q;
      }
    }
    int consumed = 1;
    if (best > 0) {
      int d = best - 1, k = 0;
      while ((2 << k) <= d) ++k;
      put(1, 1);
      for (int i = 0; i < k; ++i) put(1, 1);
      put(0, 1);
      put(d - (1 << k), k);
      put(best_q, ceil_log2(w));
      consumed = best;
    } else {
      put(0, 1);
      put(block[p], 8);
    }
    for (int i = 0; i < consumed; ++i) {
      ++w;
      if (w < 2) continue;
      int c = w - 2;
      int pair = block[c] * 256 + block[c + 1];
      int head = heads[pair];
      if (block[c] == block[c + 1] && head != 0 && entries[head].last == c - 1) {
        entries[head].last = c;
      } else {
        entries.push_back({c, c, head});
        heads[pair] = static_cast<int>(entries.size()) - 1;
      }
    }
    p += consumed;
  }
  if (static_cast<int>(out.size()) >= n) return {};
  return out;
}
