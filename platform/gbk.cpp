#include "platform/gbk.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace {

// One converter per direction, opened on first use. iconv descriptors are
// not thread-safe, so each has its own lock.
struct Converter {
  const char* to;
  const char* from;
  iconv_t cd = reinterpret_cast<iconv_t>(-1);
  std::mutex lock;
};

Converter g_decode{"UTF-8", "GB18030", reinterpret_cast<iconv_t>(-1), {}};
Converter g_encode{"GBK", "UTF-8", reinterpret_cast<iconv_t>(-1), {}};

// Length of the UTF-8 sequence starting with byte c, 0 if c cannot start one.
size_t utf8_sequence_length(unsigned char c) {
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 0;
}

// Bytes to skip after a unit that did not convert: a well-formed unit that
// has no form on the other side goes whole; a broken one loses one byte so
// the next character resyncs.
size_t skip_after_failure(const char* unit, size_t len, bool from_gbk) {
  if (from_gbk) return len == 2 && static_cast<unsigned char>(unit[1]) >= 0x40 ? 2 : 1;
  for (size_t k = 1; k < len; k++)
    if ((static_cast<unsigned char>(unit[k]) & 0xC0) != 0x80) return 1;
  return len;
}

// Converts in_len bytes; on an invalid or unconvertible unit, writes '?' and
// skips `skip(in)` bytes. Never splits an output character: converts one
// input character at a time when the output is short.
size_t convert(Converter& c, const char* in, size_t in_len, char* out, size_t out_cap,
               bool from_gbk) {
  if (out_cap == 0) return 0;
  std::lock_guard<std::mutex> hold(c.lock);
  if (c.cd == reinterpret_cast<iconv_t>(-1)) c.cd = iconv_open(c.to, c.from);
  size_t written = 0;
  size_t limit = out_cap - 1;
  size_t i = 0;
  while (i < in_len) {
    if (in[i] == 0) break;
    // One input character at a time keeps the rule "never split" simple.
    size_t unit;
    unsigned char b = static_cast<unsigned char>(in[i]);
    if (from_gbk) {
      unit = b < 0x80 ? 1 : 2;
      // GB18030 four-byte forms: second byte 0x30-0x39.
      if (b >= 0x81 && i + 1 < in_len && in[i + 1] >= 0x30 && in[i + 1] <= 0x39) unit = 4;
    } else {
      unit = utf8_sequence_length(b);
      if (unit == 0) unit = 1;
    }
    if (i + unit > in_len) unit = in_len - i;
    char tmp[8];
    size_t tmp_len = 0;
    char* ip = const_cast<char*>(in + i);
    size_t il = unit;
    char* op = tmp;
    size_t ol = sizeof tmp;
    iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
    bool ok = c.cd != reinterpret_cast<iconv_t>(-1) &&
              iconv(c.cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0;
    if (ok) {
      tmp_len = sizeof tmp - ol;
      i += unit;
    } else {
      tmp[0] = kGbkReplacement;
      tmp_len = 1;
      i += skip_after_failure(in + i, unit, from_gbk);
    }
    if (written + tmp_len > limit) break;
    memcpy(out + written, tmp, tmp_len);
    written += tmp_len;
  }
  out[written] = 0;
  return written;
}

}  // namespace

size_t gbk_to_utf8(const char* gbk, size_t len, char* out, size_t out_cap) {
  return convert(g_decode, gbk, len, out, out_cap, true);
}

size_t utf8_to_gbk(const char* utf8, size_t len, char* out, size_t out_cap) {
  return convert(g_encode, utf8, len, out, out_cap, false);
}
