// Lays out and edits a node body whose text holds item markers naming free,
// used and out-of-range entries of its item table. Input: an entry count,
// then per entry its index byte (indexes past 99 are left alone), a type
// selector and a first text (length byte, bytes); then the body, where
// 0xE0 t d writes a marker (tag t % 4: the three tags and one broken tag;
// d: its digits, below 100 as two, else as written) and any other byte
// stands for itself up to the first NUL; then operations: 0xF0-0xF8 the
// virtual keys -1..-9, 0xF9 Backspace, 0xFA select all and copy with the
// items, 0xFB draw, 0xFC Enter, 0xFD a full layout. Every item line must
// name an entry inside the table, the copy must stay in its buffer, and
// the kept line table must equal a fresh layout (ASan sees any read or
// write outside the buffers).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "store/records.h"
#include "text/items.h"
#include "text/text.h"

namespace {

constexpr uint8_t kOpMarker = 0xE0;
constexpr uint8_t kOpFirstVirtualKey = 0xF0, kOpLastVirtualKey = 0xF8;
constexpr uint8_t kOpBackspace = 0xF9, kOpCopy = 0xFA, kOpDraw = 0xFB, kOpEnter = 0xFC;
constexpr uint8_t kOpFullLayout = 0xFD;
constexpr int kTypes[] = {kItemFree,    kItemFile,           kItemPicture,
                          kItemWebLink, kItemWebLinkPending, 0x7FFFFFFF};
constexpr const char* kTags[] = {"**fle:", "**img:", "**htp:", "**xx:"};

void check(bool ok) {
  if (!ok) abort();
}

void check_lines(TextArea* a) {
  for (int i = 0; i < a->line_count; i++) {
    int e = items_line_entry(a, i);
    check(e >= -1 && e < kNodeItemCapacity);
    check((e >= 0) == (a->lines[i].kind != kLineText));
  }
  std::vector<DisplayLine> kept(a->lines, a->lines + a->line_count);
  textarea_layout(a, false);
  check(kept.size() == static_cast<size_t>(a->line_count));
  for (int i = 0; i < a->line_count; i++)
    check(kept[i].start == a->lines[i].start && kept[i].length == a->lines[i].length &&
          kept[i].kind == a->lines[i].kind);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t i = 0;
  std::vector<uint8_t> record(kNodeRecordSize, 0);
  std::vector<char> body(kNodeBodySize, 0);
  int entries = i < size ? data[i++] : 0;
  for (int k = 0; k < entries && i + 3 <= size; k++) {
    int index = data[i++];
    int type = kTypes[data[i++] % (sizeof kTypes / sizeof kTypes[0])];
    size_t len = data[i++];
    if (len > size - i) len = size - i;
    uint8_t* entry = item_entry(record.data(), index);
    if (entry) {
      for (int b = 0; b < 4; b++)
        entry[kItemTypeOffset + b] = static_cast<uint8_t>(type >> (8 * b));
      // The text may fill all 256 bytes without a NUL, as in a damaged record.
      size_t n = len < static_cast<size_t>(kItemTextSize) ? len : kItemTextSize;
      memcpy(entry + kItemFirstTextOffset, data + i, n);
      memcpy(entry + kItemSecondTextOffset, data + i, n);
    }
    i += len;
  }
  size_t n = 0;
  while (i < size && data[i] != 0 && n + 16 < kNodeBodySize) {
    uint8_t c = data[i++];
    if (c == kOpMarker && i + 2 <= size) {
      const char* tag = kTags[data[i++] % 4];
      int d = data[i++];
      n += static_cast<size_t>(
          snprintf(body.data() + n, 16, d < 100 ? "%s%02d\n" : "%s%d\n", tag, d));
    } else {
      body[n++] = static_cast<char>(c);
    }
  }
  i++;
  TextBinding b{kVariantNodeBody, 0,      0, body.data(), kNodeBodySize, nullptr,
                record.data(),    nullptr};
  TextArea* a = textarea_create(&b, 0, 0, 200, 160);
  if (!a) return 0;
  check_lines(a);
  std::vector<char> copy(kSelectionWorkLimit + 1);
  while (i < size) {
    uint8_t op = data[i++];
    if (op >= kOpFirstVirtualKey && op <= kOpLastVirtualKey) {
      textarea_key(a, -(op - kOpFirstVirtualKey + 1));
    } else if (op == kOpBackspace) {
      textarea_key(a, kCodeBackspace);
    } else if (op == kOpCopy) {
      textarea_select_all(a);
      int m = items_copy_selection(a, copy.data(), static_cast<int>(copy.size()));
      check(m >= 0 && m < static_cast<int>(copy.size()) && copy[m] == 0);
      textarea_clear_selection(a);
    } else if (op == kOpDraw) {
      textarea_draw(a);
    } else if (op == kOpEnter) {
      textarea_key(a, kCodeEnter);
    } else if (op == kOpFullLayout) {
      textarea_layout(a, true);
    } else {
      textarea_key(a, op);
    }
    check(a->length >= 0 && a->length < kTextBufferSize);
  }
  check_lines(a);
  textarea_destroy(a);
  return 0;
}
