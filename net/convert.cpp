// Text conversions between GBK and UTF-8 (and wide text), as thin wrappers
// over the platform's iconv converter with this subsystem's capacities.
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "net/net.h"
#include "platform/gbk.h"

namespace {

constexpr uint32_t kLastGbkPlane = 0xFFFF;
constexpr uint32_t kSurrogateFirst = 0xD800, kSurrogateLast = 0xDFFF;
constexpr int kMaxUtf8Sequence = 3;

// UTF-8 form of one code point into out; a value that is no character, or
// lies beyond the basic plane that GBK draws from, becomes the replacement
// byte. Returns the bytes written.
int encode_utf8(uint32_t c, char* out) {
  if (c > kLastGbkPlane || (c >= kSurrogateFirst && c <= kSurrogateLast)) {
    out[0] = kGbkReplacement;
    return 1;
  }
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (c >> 12));
  out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (c & 0x3F));
  return 3;
}

bool overlaps(const char* a, size_t a_len, const char* b, size_t b_len) {
  return a < b + b_len && b < a + a_len;
}

bool is_letter(char c, char lower) { return c == lower || c == lower - ('a' - 'A'); }

}  // namespace

const char* gbk_to_utf8_shared(const char* text) {
  gbk_to_utf8(text, strlen(text), g_net.utf8_result, sizeof g_net.utf8_result);
  return g_net.utf8_result;
}

size_t utf8_to_gbk_text(char* dest, size_t cap, const char* text) {
  if (cap == 0) return 0;
  size_t len = strlen(text);
  if (!overlaps(dest, cap, text, len + 1)) return utf8_to_gbk(text, len, dest, cap);
  // Converting over the source itself: go through a copy.
  char* copy = static_cast<char*>(malloc(len + 1));
  if (!copy) {
    dest[0] = 0;
    return 0;
  }
  memcpy(copy, text, len + 1);
  size_t n = utf8_to_gbk(copy, len, dest, cap);
  free(copy);
  return n;
}

char* wide_to_gbk(const wchar_t* wide, char* dest, size_t cap) {
  if (cap == 0) return dest;
  // Every wide character gives at least one byte, so more than cap of them
  // can never fit.
  size_t count = wcsnlen(wide, cap);
  char* utf8 = static_cast<char*>(malloc(count * kMaxUtf8Sequence + 1));
  if (!utf8) {
    dest[0] = 0;
    return dest;
  }
  size_t n = 0;
  for (size_t i = 0; i < count; i++) n += encode_utf8(static_cast<uint32_t>(wide[i]), utf8 + n);
  utf8[n] = 0;
  utf8_to_gbk(utf8, n, dest, cap);
  free(utf8);
  return dest;
}

int starts_with_http(const char* text) {
  if (!text) return 0;
  return is_letter(text[0], 'h') && is_letter(text[1], 't') && is_letter(text[2], 't') &&
                 is_letter(text[3], 'p')
             ? 1
             : 0;
}
