/*
 * Keeps three bounded ring queues (key, mouse and dropped-file messages) under g_input.lock,
 * together with the pressed-key table, the last pointer position and the Shift/Ctrl state.
 * Producers call the push functions directly or through input_key_event and input_text_utf8, which
 * turn raw key changes and UTF-8 text into key messages. Readers take messages oldest first with
 * the pop functions, or look at the next key with input_peek_key. Each queue is a head plus a
 * count, so slot (head + count) % capacity is the next free one, and a push into a full queue
 * discards the new message.
 */
#include "platform/input.h"

#include <cstring>

#include "platform/gbk.h"

InputQueues g_input;

void input_push_key(KeyMessage m) {
  std::lock_guard<std::mutex> hold(g_input.lock);
  // Full queue: the new message is lost and the 1024 older ones stay.
  if (g_input.key_count == kKeyQueueCapacity) return;
  g_input.keys[(g_input.key_head + g_input.key_count) % kKeyQueueCapacity] = m;
  g_input.key_count++;
}

void input_push_mouse(MouseMessage m) {
  std::lock_guard<std::mutex> hold(g_input.lock);
  // The position is stored before the capacity check, so mouse_x and mouse_y follow moves and
  // wheel events even while the queue is full.
  if (m.msg == kMouseMove || m.msg == kMouseWheel) {
    g_input.mouse_x = m.x;
    g_input.mouse_y = m.y;
  }
  if (g_input.mouse_count == kMouseQueueCapacity) return;
  g_input.mice[(g_input.mouse_head + g_input.mouse_count) % kMouseQueueCapacity] = m;
  g_input.mouse_count++;
}

bool input_pop_key(KeyMessage* out) {
  std::lock_guard<std::mutex> hold(g_input.lock);
  if (g_input.key_count == 0) return false;
  *out = g_input.keys[g_input.key_head];
  // The head wraps: with capacity 1024, head 1023 becomes 0.
  g_input.key_head = (g_input.key_head + 1) % kKeyQueueCapacity;
  g_input.key_count--;
  return true;
}

bool input_pop_mouse(MouseMessage* out) {
  std::lock_guard<std::mutex> hold(g_input.lock);
  if (g_input.mouse_count == 0) return false;
  *out = g_input.mice[g_input.mouse_head];
  g_input.mouse_head = (g_input.mouse_head + 1) % kMouseQueueCapacity;
  g_input.mouse_count--;
  return true;
}

bool input_peek_key(KeyMessage* out) {
  std::lock_guard<std::mutex> hold(g_input.lock);
  if (g_input.key_count == 0) return false;
  *out = g_input.keys[g_input.key_head];
  return true;
}

namespace {
// Under g_input.lock, beside the key and mouse queues.
DropMessage g_drops[kDropQueueCapacity];
// The drop queue uses the same head and count scheme as the other two, and input_clear leaves it
// as it is.
int g_drop_head, g_drop_count;
}  // namespace

void input_push_drop(int x, int y, const char* path) {
  // Checked before locking: the path plus its NUL must fit kDropPathCapacity (at most 1023 bytes),
  // which keeps the strcpy below inside d.path.
  if (!path || strlen(path) >= kDropPathCapacity) return;
  std::lock_guard<std::mutex> hold(g_input.lock);
  if (g_drop_count == kDropQueueCapacity) return;
  DropMessage& d = g_drops[(g_drop_head + g_drop_count) % kDropQueueCapacity];
  d.x = x, d.y = y;
  strcpy(d.path, path);
  g_drop_count++;
}

bool input_pop_drop(DropMessage* out) {
  std::lock_guard<std::mutex> hold(g_input.lock);
  if (g_drop_count == 0) return false;
  *out = g_drops[g_drop_head];
  g_drop_head = (g_drop_head + 1) % kDropQueueCapacity;
  g_drop_count--;
  return true;
}

bool input_key_waiting() {
  std::lock_guard<std::mutex> hold(g_input.lock);
  return g_input.key_count > 0;
}

bool input_mouse_waiting() {
  std::lock_guard<std::mutex> hold(g_input.lock);
  return g_input.mouse_count > 0;
}

// Empties the key and mouse queues and forgets pressed keys and modifiers; mouse_x, mouse_y and
// the drop queue keep their values.
void input_clear() {
  std::lock_guard<std::mutex> hold(g_input.lock);
  g_input.key_head = g_input.key_count = 0;
  g_input.mouse_head = g_input.mouse_count = 0;
  memset(g_input.key_state, 0, sizeof g_input.key_state);
  g_input.shift_down = g_input.ctrl_down = false;
}

int input_modifier_flags() {
  std::lock_guard<std::mutex> hold(g_input.lock);
  return (g_input.shift_down ? kFlagShift : 0) | (g_input.ctrl_down ? kFlagCtrl : 0);
}

namespace {

bool is_shift(int vk) { return vk == VK_SHIFT || vk == VK_LSHIFT || vk == VK_RSHIFT; }
bool is_ctrl(int vk) { return vk == VK_CONTROL || vk == VK_LCONTROL || vk == VK_RCONTROL; }

}  // namespace

void input_key_event(int vk, bool down) {
  {
    std::lock_guard<std::mutex> hold(g_input.lock);
    if (vk >= 0 && vk < kKeyStateCount) g_input.key_state[vk] = down;
    // A left or right Shift or Ctrl also sets the generic VK_SHIFT or VK_CONTROL entry, so a query
    // for the generic key sees either side.
    if (is_shift(vk)) g_input.shift_down = down, g_input.key_state[VK_SHIFT] = down;
    if (is_ctrl(vk)) g_input.ctrl_down = down, g_input.key_state[VK_CONTROL] = down;
  }
  // The flags are read after the state update, so a Shift-down message already carries kFlagShift
  // and a Shift-up message does not.
  input_push_key({vk, down ? kKeyDown : kKeyUp, input_modifier_flags()});
}

void input_text_utf8(const char* utf8) {
  // Converted in slices that end on a character boundary, so text of any
  // length arrives whole.
  constexpr size_t kSlice = 120;
  // Read once, so every byte of the text carries the same modifiers.
  int flags = input_modifier_flags();
  size_t len = strlen(utf8);
  size_t i = 0;
  while (i < len) {
    // The end backs off continuation bytes to a lead byte. Example: one ASCII byte then 3-byte
    // characters; leads sit at 1, 4, ..., 118, so bytes 119 and 120 are continuations and end
    // moves from 120 to 118.
    size_t end = i + kSlice < len ? i + kSlice : len;
    while (end < len && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) end--;
    // One ASCII byte gives one GBK byte, and a 2 to 4 byte character gives two bytes or one '?',
    // so n never exceeds the 120 input bytes.
    char gbk[2 * kSlice + 2];
    size_t n = utf8_to_gbk(utf8 + i, end - i, gbk, sizeof gbk);
    // Each GBK byte becomes its own kKeyChar message; once the key queue is full, the remaining
    // bytes are dropped.
    for (size_t k = 0; k < n; k++)
      input_push_key({static_cast<unsigned char>(gbk[k]), kKeyChar, flags});
    i = end;
  }
}
