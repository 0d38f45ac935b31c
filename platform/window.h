// The one program window on SDL2: creation, size and position, title,
// visibility, presenting a 0xAARRGGBB image with one texture upload, the
// work area, and the event pump that fills the input queues
// (platform/input.h). Main thread only; SDL is included only here.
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
void window_present(const uint32_t* pixels, int width, int height);
// Drains SDL's event queue into the input queues and window state.
void window_pump_events();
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
