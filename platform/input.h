// Key and mouse message queues. The window backend (platform/window.cpp)
// translates system events into these messages; tests push messages the
// same way. The graphics layer's keywaiting/nextkey/... read them.
//
// Defines: g_input (InputQueues), guarded by its own mutex.
#pragma once
#include <cstdint>
#include <mutex>

// Key message kinds and flags.
constexpr int kKeyDown = 1, kKeyUp = 2, kKeyChar = 4;
constexpr int kFlagShift = 0x100, kFlagCtrl = 0x200;

// Mouse message kinds and button flags.
constexpr int kMouseDown = 16, kMouseUp = 32, kMouseMove = 64, kMouseWheel = 128;
constexpr int kButtonLeft = 1, kButtonRight = 2, kButtonMiddle = 4;
constexpr int kWheelStep = 120;

// Windows virtual-key codes used by the program.
enum VirtualKey {
  VK_BACK = 0x08,
  VK_TAB = 0x09,
  VK_RETURN = 0x0D,
  VK_SHIFT = 0x10,
  VK_CONTROL = 0x11,
  VK_MENU = 0x12,
  VK_PAUSE = 0x13,
  VK_CAPITAL = 0x14,
  VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20,
  VK_PRIOR = 0x21,
  VK_NEXT = 0x22,
  VK_END = 0x23,
  VK_HOME = 0x24,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
  VK_INSERT = 0x2D,
  VK_DELETE = 0x2E,
  VK_0 = 0x30,
  VK_A = 0x41,
  VK_F1 = 0x70,
  VK_LSHIFT = 0xA0,
  VK_RSHIFT = 0xA1,
  VK_LCONTROL = 0xA2,
  VK_RCONTROL = 0xA3,
  VK_LMENU = 0xA4,
  VK_RMENU = 0xA5,
  VK_LBUTTON = 0x01,
  VK_RBUTTON = 0x02,
  VK_MBUTTON = 0x04,
};

struct KeyMessage {
  int key;    // virtual key for down/up; one GBK byte for a character
  int msg;    // kKeyDown, kKeyUp, kKeyChar
  int flags;  // kFlagShift | kFlagCtrl
};

struct MouseMessage {
  int x, y;   // client coordinates
  int msg;    // kMouseDown, kMouseUp, kMouseMove, kMouseWheel
  int flags;  // buttons for down/up; kFlagShift | kFlagCtrl
  int wheel;  // signed delta in multiples of 120 for wheel messages
};

constexpr int kKeyQueueCapacity = 1024;
constexpr int kMouseQueueCapacity = 4096;
constexpr int kKeyStateCount = 256;

struct InputQueues {
  std::mutex lock;
  KeyMessage keys[kKeyQueueCapacity];
  int key_head, key_count;
  MouseMessage mice[kMouseQueueCapacity];
  int mouse_head, mouse_count;
  bool key_state[kKeyStateCount];  // the window saw it go down, not yet up
  int mouse_x, mouse_y;            // last move or wheel position
  bool shift_down, ctrl_down;      // as the window saw them
};

extern InputQueues g_input;

// Appending drops the message when the queue is full (oldest kept).
void input_push_key(KeyMessage m);
void input_push_mouse(MouseMessage m);
bool input_pop_key(KeyMessage* out);
// The oldest key message without taking it; false when none waits.
bool input_peek_key(KeyMessage* out);
bool input_pop_mouse(MouseMessage* out);
bool input_key_waiting();
bool input_mouse_waiting();
void input_clear();

// Files dropped on the window, one message per file, where the mouse was.
constexpr int kDropQueueCapacity = 64;
constexpr int kDropPathCapacity = 1024;
struct DropMessage {
  int x, y;                      // client coordinates
  char path[kDropPathCapacity];  // as the file system spells it
};
// A path that does not fit is dropped; so is a drop into a full queue.
void input_push_drop(int x, int y, const char* path);
bool input_pop_drop(DropMessage* out);

// Helpers the backend and tests share: a key going down or up updates
// key_state and the modifier flags and queues the message.
void input_key_event(int vk, bool down);
// Queues GBK character messages for UTF-8 text (two messages, lead byte
// first, for a double-byte character). Characters GBK cannot hold become '?'.
void input_text_utf8(const char* utf8);
// Current modifier flags (kFlagShift | kFlagCtrl) as the window saw them.
int input_modifier_flags();
