// [SECTION] TRANSFERS
// Text moving between the writing areas and out of them: a text file's
// bytes made into the GBK text an area holds, a text sent to the
// composition area, and the whole text of the visible reply-panel area on
// the clipboard.
//
//   text file bytes ..... text_file_is_utf8, text_file_to_area_text
//   composition ......... assist_send_to_composition
#include <cstring>

#include "assist/panels.h"
#include "net/net.h"
#include "platform/gbk.h"

namespace {

constexpr unsigned char kUtf8Bom[] = {0xEF, 0xBB, 0xBF};
constexpr int kUtf8BomSize = 3;

// Bytes a UTF-8 sequence has after its lead byte; -1 for a byte that
// cannot lead one.
int utf8_trail_count(unsigned char c) {
  if (c < 0x80) return 0;
  if (c >= 0xC2 && c <= 0xDF) return 1;
  if (c >= 0xE0 && c <= 0xEF) return 2;
  if (c >= 0xF0 && c <= 0xF4) return 3;
  return -1;
}

bool has_bom(const char* raw, int len) {
  return len >= kUtf8BomSize && memcmp(raw, kUtf8Bom, kUtf8BomSize) == 0;
}

int length_without_line_feeds(const char* text, int length) {
  while (length > 0 && text[length - 1] == '\n') length--;
  return length;
}

// Drops CR before LF in place; returns the new length.
int fold_line_ends(char* text, int len) {
  int n = 0;
  for (int i = 0; i < len; i++)
    if (!(text[i] == '\r' && i + 1 < len && text[i + 1] == '\n')) text[n++] = text[i];
  return n;
}

}  // namespace

bool text_file_is_utf8(const char* raw, int len, bool cut) {
  if (has_bom(raw, len)) return true;
  bool multibyte = false;
  for (int i = 0; i < len;) {
    const unsigned char c = static_cast<unsigned char>(raw[i]);
    int trail = utf8_trail_count(c);
    if (trail < 0) return false;
    if (i + trail >= len && trail > 0) return cut && multibyte;  // a sequence cut by the read
    for (int k = 1; k <= trail; k++)
      if ((static_cast<unsigned char>(raw[i + k]) & 0xC0) != 0x80) return false;
    // Overlong three-byte forms and surrogates are not UTF-8 text; GBK
    // pairs that happen to look like them are far more likely.
    if (trail == 2) {
      const unsigned char d = static_cast<unsigned char>(raw[i + 1]);
      if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d >= 0xA0)) return false;
    }
    multibyte = multibyte || trail > 0;
    i += trail + 1;
  }
  return multibyte;
}

int text_file_to_area_text(char* raw, int len, bool cut, char* out, int cap) {
  if (!raw || !out || cap <= 0) return -1;
  if (len < 0) len = 0;
  if (text_file_is_utf8(raw, len, cut)) {
    int from = has_bom(raw, len) ? kUtf8BomSize : 0;
    int n = fold_line_ends(raw + from, len - from);
    // The conversion stops before a character that would not fit.
    return static_cast<int>(
        utf8_to_gbk(raw + from, static_cast<size_t>(n), out, static_cast<size_t>(cap)));
  }
  int n = fold_line_ends(raw, len);
  n = gbk_cut_length(raw, n, cap - 1);
  memcpy(out, raw, static_cast<size_t>(n));
  out[n] = 0;
  return n;
}

// [SECTION] COMPOSITION

int assist_send_to_composition(const char* text, int length) {
  AssistPanels& p = g_assist;
  if (p.tab != kTabComposition) p.tab = kTabComposition;
  if (!p.composition_area) assist_recreate_reply_areas();
  TextArea* a = p.composition_area;
  if (!a || !text) return -1;
  length = length_without_line_feeds(text, length);
  // The area's last padding line feed gives way to the text. An area that
  // holds nothing but its padding takes the text from its start: a first
  // paragraph needs no blank lines above it.
  int keep = a->length > 0 ? a->length - 1 : 0;
  if (length_without_line_feeds(a->text, a->length) == 0) keep = 0;
  int room = kTextLoadLimit - keep;
  int n = gbk_cut_length(text, length, room < 0 ? 0 : room);
  static char joined[kTextBufferSize];
  memcpy(joined, a->text, static_cast<size_t>(keep));
  memcpy(joined + keep, text, static_cast<size_t>(n));
  textarea_set_text(a, joined, keep + n);
  textarea_save_back(a);
  // A space and a Backspace leave the text as it is, mark it changed and
  // put the caret after the text. At the insertion limit the space would
  // not go in and the Backspace would eat a real character.
  if (a->length <= kInsertLengthLimit) {
    a->caret = keep + n;
    a->caret_line = textarea_line_of(a, a->caret);
    a->caret_column = a->caret - a->lines[a->caret_line].start;
    textarea_key(a, ' ');
    textarea_key(a, kCodeBackspace);
  }
  return n;
}
