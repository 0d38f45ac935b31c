// Prompt texts within their two limits.
#include "assist/prompt_text.h"

#include <cstring>

#include "platform/gbk.h"

namespace {

// Length of the character at s[i] (1 or 2 bytes; a lead byte at the end
// stands alone) and the UTF-8 bytes it can take.
inline int character_at(const unsigned char* s, int i, int max_len, int* wire) {
  unsigned char c = s[i];
  if (c < 0x80) {
    *wire = 1;
    return 1;
  }
  *wire = kUtf8PerWide;
  // A lead byte followed by a NUL or by the max_len end counts as one byte, so the text is never
  // read past its end. Any byte of 0x80 or more is charged kUtf8PerWide wire bytes, whether it
  // stands alone or leads a pair.
  return gbk_lead(c) && i + 1 < max_len && s[i + 1] != 0 ? 2 : 1;
}

}  // namespace

void prompt_text_start(PromptText* t, char* out, int cap, int wire_limit) {
  t->out = out;
  t->len = 0;
  // One byte of cap is kept for the NUL. With cap 0 the limit is 0, and out is never written.
  t->limit = cap > 0 ? cap - 1 : 0;
  t->wire = 0;
  t->wire_limit = wire_limit > 0 ? wire_limit : 0;
  t->held = t->held_wire = 0;
  t->cut = false;
  if (cap > 0) out[0] = 0;
}

bool prompt_append(PromptText* t, const char* text, int max_len) {
  if (t->cut) return false;
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  int room = t->limit - t->len, wire_room = t->wire_limit - t->wire;
  int i = 0, wire = 0;
  while (i < max_len && s[i]) {
    int w;
    int step = character_at(s, i, max_len, &w);
    // Example: limit 10 and len 9 leave room 1. A two-byte character then sets cut and stops the
    // loop, and no later piece is taken, even an ASCII one.
    if (i + step > room || wire + w > wire_room) {
      t->cut = true;
      break;
    }
    i += step;
    wire += w;
  }
  if (i > 0) memcpy(t->out + t->len, text, static_cast<size_t>(i));
  t->len += i;
  t->wire += wire;
  // With cap 0, limit and len both stay 0, so this skips writing into a buffer with no room.
  if (t->limit > 0 || t->len > 0) t->out[t->len] = 0;
  return !t->cut;
}

bool prompt_append(PromptText* t, const char* text) {
  return prompt_append(t, text, static_cast<int>(strlen(text)));
}

void prompt_text_hold(PromptText* t, int bytes, int wire) {
  t->held += bytes;
  t->held_wire += wire;
  // Held room comes off both limits, so pieces that may be cut stop short of it. Release adds it
  // back and clears cut, so the whole last piece can still go in.
  t->limit -= bytes;
  t->wire_limit -= wire;
}

void prompt_text_release(PromptText* t) {
  t->limit += t->held;
  t->wire_limit += t->held_wire;
  t->held = t->held_wire = 0;
  t->cut = false;
}

void measure_text(const char* text, int max_len, int* bytes, int* wire) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  int i = 0, total = 0;
  // Steps through characters the same way prompt_append does, but with no limits. bytes comes out
  // below max_len when a NUL comes first.
  while (i < max_len && s[i]) {
    int w;
    i += character_at(s, i, max_len, &w);
    total += w;
  }
  *bytes = i;
  *wire = total;
}
