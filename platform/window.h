// The one program window on SDL2: creation, size and position, title,
// visibility, presenting a 0xAARRGGBB image (only its changed rows), the
// work area, and the event pump and event wait that fill the input queues
// (platform/input.h). Main thread only, but for window_wake(); SDL is
// included only here.
//
// Without a display (no DISPLAY, or SDL_VIDEODRIVER=dummy/offscreen) the
// window still exists as a record: sizes, flags and input work, presenting
// does nothing, and the work area is kHeadlessScreen.
//
// Defines: g_window (PlatformWindow).
#pragma once
#include <cstdint>

constexpr int kHeadlessScreenWidth = 1920, kHeadlessScreenHeight = 1080;

struct WindowRect {
  int x, y, width, height;
};

struct PlatformWindow {
  void* sdl_window;  // SDL_Window*
  void* renderer;    // SDL_Renderer*
  void* texture;     // SDL_Texture*, streaming ARGB8888
  int texture_w, texture_h;
  int width, height;  // client size
  int x, y;           // screen position we last asked for
  bool created;
  bool alive;  // false once the user closed the window
  bool visible;
  bool minimised;
  bool focused;
  bool video;       // SDL video is up (a real or dummy display)
  bool text_input;  // SDL text input running
  bool borderless, topmost;
  int captured_buttons;  // kButton* bits held while the mouse is captured
  // Presenting: events handled so far (input and window events alike), and
  // whether the next present must send the whole image (the window was
  // exposed or resized: what it showed is gone).
  unsigned event_count;
  bool full_present;
  // The image last presented, kept where the window's own surface cannot
  // serve as it (no display, a renderer): rows are compared against it.
  uint32_t* shadow;
  int shadow_w, shadow_h;
};

extern PlatformWindow g_window;

// Creates (first call) or resizes the window. Returns false only when even
// the record could not be set up.
bool window_open(int width, int height, int x, int y, bool borderless, bool topmost);
void window_move(int x, int y);
void window_hide();
void window_show();
void window_minimise();
void window_restore();
bool window_is_minimised();
bool window_is_foreground();
void window_raise();
void window_title_utf8(const char* utf8);
// Presents the image; only the rows that differ from the image presented
// before are copied and sent. True when any pixel differed.
bool window_present(const uint32_t* pixels, int width, int height);
// What the window shows after the last present, `pitch` pixels a row: the
// window surface, or the copy kept of what was sent. Null when neither
// holds it as 32-bit RGB.
const uint32_t* window_shown_pixels(int* width, int* height, int* pitch);
// Drains SDL's event queue into the input queues and window state.
void window_pump_events();
// Sleeps until an event arrives (then pumps it and the rest) or
// `timeout_ms` passes, whichever is first.
void window_wait_events(double timeout_ms);
// Ends a window_wait_events sleep early. Any thread.
void window_wake();
WindowRect work_area();
WindowRect screen_rect();
// Text input for the input method: on while an editable element has focus,
// with the candidate window placed at the caret (client coordinates).
void window_text_input(bool on);
void window_text_input_rect(int x, int y, int width, int height);
// Whether the system reports the key (Windows virtual-key code) down now.
bool window_system_key_down(int vk);

// Key translation (exposed for tests): SDL keycode -> virtual key, 0 if none.
int vk_from_sdl_keycode(int32_t sdl_keycode);
// The control character Windows generates for a key, or 0: Backspace 8,
// Tab 9, Enter 13 (Ctrl+Enter 10), Esc 27, Ctrl+A..Z 1-26.
int control_char_for_key(int vk, bool ctrl);
// The character an ASCII key gives while text input is off (US layout), or 0.
int ascii_char_for_key(int vk, bool shift, bool ctrl);

// Brevix's window class name (WM_CLASS), which the .desktop entry run.sh
// writes names too, and its icon's size and colours.
constexpr const char* kWindowClass = "Brevix";
// Names the class of this program's windows, before its first window;
// without it a window takes its executable's name (Update's windows).
void window_set_class(const char* name);
constexpr int kIconSize = 48, kIconInset = 4, kIconFold = 14;
constexpr uint32_t kIconCard = 0xFFF9FAFB, kIconTitle = 0xFFDBE4EB, kIconEdge = 0xFF3C8DDE;
