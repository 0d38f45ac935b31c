// Drives a text area with arbitrary text and input. Input: a width byte, a
// font size byte, the initial text up to the first NUL, then operations:
// 0xF0-0xF8 the virtual keys -1..-9, 0xF9 n paste the next n bytes, 0xFA
// x0 y0 x1 y1 a mouse drag, 0xFB d wheel, 0xFC draw, 0xFD Ctrl toggled;
// any other byte is a character code. After the run the incrementally kept
// line table must equal a fresh layout, and the text must stay inside its
// buffer with its padding (ASan sees any write beyond it).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/input.h"
#include "text/text.h"

namespace {

constexpr uint8_t kOpFirstVirtualKey = 0xF0, kOpLastVirtualKey = 0xF8;
constexpr uint8_t kOpPaste = 0xF9, kOpDrag = 0xFA, kOpWheel = 0xFB, kOpDraw = 0xFC;
constexpr uint8_t kOpCtrl = 0xFD;

void check(bool ok) {
  if (!ok) abort();
}

void check_layout_exact(TextArea* a) {
  std::vector<DisplayLine> kept(a->lines, a->lines + a->line_count);
  textarea_layout(a, false);
  check(kept.size() == static_cast<size_t>(a->line_count));
  for (int i = 0; i < a->line_count; i++)
    check(kept[i].start == a->lines[i].start && kept[i].length == a->lines[i].length &&
          kept[i].row == a->lines[i].row);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  int width = 40 + data[0] * 4;
  uint8_t code = data[1] % kFontCodeCount;
  size_t i = 2;
  std::vector<char> buffer(kTextBufferSize, 0);
  size_t n = 0;
  while (i < size && data[i] != 0 && n < kTextBufferSize - 1)
    buffer[n++] = static_cast<char>(data[i++]);
  i++;
  TextBinding b{kVariantNodeBody, 0, 0, buffer.data(), kTextBufferSize, &code, nullptr, nullptr};
  TextArea* a = textarea_create(&b, 0, 0, width, 200);
  if (!a) return 0;
  bool ctrl = false;
  while (i < size) {
    uint8_t op = data[i++];
    if (op >= kOpFirstVirtualKey && op <= kOpLastVirtualKey) {
      textarea_key(a, -(op - kOpFirstVirtualKey + 1));
    } else if (op == kOpPaste && i < size) {
      size_t len = data[i++];
      if (len > size - i) len = size - i;
      textarea_paste_text(a, reinterpret_cast<const char*>(data + i), static_cast<int>(len));
      i += len;
    } else if (op == kOpDrag && i + 4 <= size) {
      int x0 = data[i] * 4, y0 = data[i + 1], x1 = data[i + 2] * 4, y1 = data[i + 3] * 2 - 100;
      i += 4;
      textarea_mouse_down(a, x0, y0);
      textarea_mouse_drag(a, x1, y1, x1 - x0, y1 - y0);
      textarea_mouse_up(a, x1, y1);
    } else if (op == kOpWheel && i < size) {
      textarea_wheel(a, static_cast<int8_t>(data[i++]) / 16);
    } else if (op == kOpDraw) {
      textarea_draw(a);
    } else if (op == kOpCtrl) {
      ctrl = !ctrl;
      input_key_event(VK_CONTROL, ctrl);
    } else {
      textarea_key(a, op);
    }
    check(a->length < kTextBufferSize && a->text[a->length] == 0);
    check(a->caret >= 0 && a->caret <= a->length);
  }
  check_layout_exact(a);
  if (ctrl) input_key_event(VK_CONTROL, false);
  input_clear();
  textarea_destroy(a);
  return 0;
}
