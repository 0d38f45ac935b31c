// [SECTION] TOKENIZER
// Cuts one display line into tokens with the active rules: a lone enabled
// delimiter is a token of its own; a word runs until an enabled delimiter,
// the line feed or the end of a wrapped line, and its delimiter is
// consumed with it but kept out of its text.
#include "explode/explode.h"

namespace {

bool is_lead_byte(uint8_t b) { return b >= 0x81 && b <= 0xFE; }

// What ends a word at p, with the bytes it takes; 0 when nothing does.
// Spaces and tabs end words only when their flags are on, like the others.
int word_end_at(const uint8_t* s, int length, int p, int* consumed) {
  uint8_t c = s[p];
  if (c == '\n') {
    *consumed = 1;
    return kCodeLineFeed;
  }
  if (int code = single_delimiter(c)) {
    *consumed = 1;
    return code;
  }
  if (p + 1 < length) {
    if (int code = chinese_delimiter(c, s[p + 1])) {
      *consumed = 2;
      return code;
    }
  }
  return 0;
}

void put_text(Token* token, const uint8_t* s, int from, int to) {
  int n = to - from;
  for (int i = 0; i < n; i++) token->text[i] = static_cast<char>(s[from + i]);
  token->text[n] = 0;
  token->length = n;
}

}  // namespace

int next_token(const char* line, int length, int position, Token* token) {
  const auto* s = reinterpret_cast<const uint8_t*>(line);
  int p = position < 0 ? 0 : position;
  while (p < length && (s[p] == ' ' || s[p] == '\t')) p++;
  token->start = p;
  token->code = kCodeNone;
  token->cut = false;
  token->text[0] = 0;
  token->length = 0;
  // The end of a wrapped line reads as its NUL: an empty token after it.
  if (p >= length || s[p] == 0) {
    token->end = p + 1;
    return token->end;
  }
  if (s[p] == '\n') {
    token->end = p + 1;
    token->code = kCodeLineFeed;
    return token->end;
  }
  if (int code = single_delimiter(s[p])) {
    put_text(token, s, p, p + 1);
    token->code = code;
    token->end = p + 1;
    return token->end;
  }
  if (p + 1 < length) {
    if (int code = chinese_delimiter(s[p], s[p + 1])) {
      put_text(token, s, p, p + 2);
      token->code = code;
      token->end = p + 2;
      return token->end;
    }
  }
  // A word: characters until something ends it.
  int q = p;
  while (true) {
    if (q >= length || s[q] == 0) {
      // Wrapped here: the sentence goes on in the next line. The NUL the
      // line ends with counts as consumed.
      put_text(token, s, p, q);
      token->end = q + 1;
      return token->end;
    }
    int consumed = 0;
    if (int code = word_end_at(s, length, q, &consumed)) {
      put_text(token, s, p, q);
      token->code = code;
      token->end = q + consumed;
      return token->end;
    }
    int size = is_lead_byte(s[q]) && q + 1 < length && s[q + 1] != 0 ? 2 : 1;
    if (q + size - p > kTokenTextCapacity - 1) {
      // Longer than a token holds: it stops here and the rest joins it
      // as the next fragment.
      put_text(token, s, p, q);
      token->cut = true;
      token->end = q;
      return token->end;
    }
    q += size;
  }
}
