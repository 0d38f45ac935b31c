// [SECTION] SENTENCE REPLY
// When a sentence action's answer arrives it takes the place of the picked
// sentence. The text around it is kept byte for byte: only the picked
// fragments' texts give way, and the delimiter that closed the sentence
// stays after the reply.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assist/prompt.h"
#include "explode/explode.h"

static_assert(kSentenceReplyCapacity == kSentenceReplySize);

namespace {

bool is_lead_byte(uint8_t b) { return b >= 0x81 && b <= 0xFE; }

// Length of the longest prefix of s[0..n) that fits `room` bytes without
// splitting a double-byte character.
int whole_characters(const char* s, int n, int room) {
  if (n <= room) return n;
  int i = 0;
  while (i < room) {
    int size = is_lead_byte(static_cast<uint8_t>(s[i])) && i + 1 < n ? 2 : 1;
    if (i + size > room) break;
    i += size;
  }
  return i;
}

// The delimiter bytes that closed a fragment, as they stand in the text
// after it ("" for none or a lone delimiter token).
int closing_bytes(const Fragment* f, char out[2]) {
  if (f->code == kCodeNone || f->code == kCodeLineFeed) return 0;
  if (f->code >= kMarkCodeFrom) {
    out[0] = static_cast<char>(f->code & 0xFF);
    out[1] = static_cast<char>(f->code >> 8);
    return memcmp(f->text, out, 2) == 0 ? 0 : 2;
  }
  out[0] = static_cast<char>(f->code);
  return static_cast<uint8_t>(f->text[0]) == f->code ? 0 : 1;
}

// The reply as it goes in: trimmed as sentence replies are, without
// trailing line feeds, and without a last mark equal to the closing
// delimiter that stays in the text after it.
int prepare_reply(const char* reply, const Fragment* last, char* out, int capacity) {
  snprintf(out, static_cast<size_t>(capacity), "%s", reply ? reply : "");
  int n = trim_sentence_reply(out);
  while (n > 0 && (out[n - 1] == '\n' || out[n - 1] == '\r')) out[--n] = 0;
  char closing[2];
  int c = closing_bytes(last, closing);
  if (c > 0 && n >= c && memcmp(out + n - c, closing, static_cast<size_t>(c)) == 0) {
    // Only a whole character at the end counts.
    int start = 0;
    while (start < n - c) start += is_lead_byte(static_cast<uint8_t>(out[start])) ? 2 : 1;
    if (start == n - c) out[n -= c] = 0;
  }
  return n;
}

}  // namespace

int rebuild_with_reply(const FragmentTable* t, const FragmentPick* pick, const char* reply,
                       const char* text, int length, char* out, int capacity) {
  if (!pick || pick->count <= 0 || pick->count > kPickCapacity || capacity <= 0) return -1;
  FragmentRef a = pick->items[0], b = pick->items[pick->count - 1];
  const Fragment* first = fragment_at(t, a.line, a.index);
  const Fragment* last = fragment_at(t, b.line, b.index);
  if (!first || !last) return -1;
  int from = t->line_start[a.line] + first->start;
  int to = t->line_start[b.line] + last->start + static_cast<int>(strlen(last->text));
  if (from < 0 || to < from || to > length) return -1;

  char replacement[kSentenceReplyCapacity];
  int r = prepare_reply(reply, last, replacement, sizeof replacement);
  int room = capacity - 1;
  int n = whole_characters(text, from, room);
  memcpy(out, text, static_cast<size_t>(n));
  if (n == from) {
    int m = whole_characters(replacement, r, room - n);
    memcpy(out + n, replacement, static_cast<size_t>(m));
    n += m;
    if (m == r) {
      int k = whole_characters(text + to, length - to, room - n);
      memcpy(out + n, text + to, static_cast<size_t>(k));
      n += k;
    }
  }
  out[n] = 0;
  return n;
}

int apply_sentence_reply(TextArea* area, FragmentTable* t, const FragmentPick* pick,
                         const char* reply) {
  if (!area) return -1;
  char* rebuilt = static_cast<char*>(malloc(kTextBufferSize));
  if (!rebuilt) return -1;
  int n = rebuild_with_reply(t, pick, reply, area->text, area->length, rebuilt, kTextLoadLimit + 1);
  if (n >= 0) {
    textarea_set_text(area, rebuilt, n);
    explode_area(t, area);
  }
  free(rebuilt);
  return n < 0 ? -1 : area->length;
}
