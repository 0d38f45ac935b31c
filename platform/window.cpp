#include "platform/window.h"

#include <SDL2/SDL.h>
#include <signal.h>

#include <atomic>
#include <clocale>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/input.h"

PlatformWindow g_window;

namespace {

// A termination request (logout, `kill`, Ctrl+C in a terminal) closes the
// window, so the program leaves through its normal shutdown and saves what
// it holds. A second request while that runs ends the process at once.
volatile sig_atomic_t g_close_requested = 0;

void on_close_signal(int) { g_close_requested = 1; }

// The event type window_wake() pushes; 0 until video is up.
std::atomic<Uint32> g_wake_event_type{0};

void catch_close_signals() {
  struct sigaction sa = {};
  sa.sa_handler = on_close_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND | SA_RESTART;
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal_number, &sa, nullptr);
}

SDL_Window* sdl_window() { return static_cast<SDL_Window*>(g_window.sdl_window); }

// SDL keycodes of the keys the program knows, with their virtual-key codes.
struct KeyPair {
  SDL_Keycode sdl;
  int vk;
};

constexpr KeyPair kKeyTable[] = {
    {SDLK_BACKSPACE, VK_BACK},  {SDLK_TAB, VK_TAB},       {SDLK_RETURN, VK_RETURN},
    {SDLK_KP_ENTER, VK_RETURN}, {SDLK_ESCAPE, VK_ESCAPE}, {SDLK_SPACE, VK_SPACE},
    {SDLK_PAGEUP, VK_PRIOR},    {SDLK_PAGEDOWN, VK_NEXT}, {SDLK_END, VK_END},
    {SDLK_HOME, VK_HOME},       {SDLK_LEFT, VK_LEFT},     {SDLK_UP, VK_UP},
    {SDLK_RIGHT, VK_RIGHT},     {SDLK_DOWN, VK_DOWN},     {SDLK_INSERT, VK_INSERT},
    {SDLK_DELETE, VK_DELETE},   {SDLK_PAUSE, VK_PAUSE},   {SDLK_CAPSLOCK, VK_CAPITAL},
    {SDLK_LSHIFT, VK_SHIFT},    {SDLK_RSHIFT, VK_SHIFT},  {SDLK_LCTRL, VK_CONTROL},
    {SDLK_RCTRL, VK_CONTROL},   {SDLK_LALT, VK_MENU},     {SDLK_RALT, VK_MENU},
    {SDLK_SEMICOLON, 0xBA},     {SDLK_EQUALS, 0xBB},      {SDLK_COMMA, 0xBC},
    {SDLK_MINUS, 0xBD},         {SDLK_PERIOD, 0xBE},      {SDLK_SLASH, 0xBF},
    {SDLK_BACKQUOTE, 0xC0},     {SDLK_LEFTBRACKET, 0xDB}, {SDLK_BACKSLASH, 0xDC},
    {SDLK_RIGHTBRACKET, 0xDD},  {SDLK_QUOTE, 0xDE},       {SDLK_KP_MULTIPLY, 0x6A},
    {SDLK_KP_PLUS, 0x6B},       {SDLK_KP_MINUS, 0x6D},    {SDLK_KP_PERIOD, 0x6E},
    {SDLK_KP_DIVIDE, 0x6F},
};

// US-layout characters of the punctuation keys, plain and shifted.
struct PunctPair {
  int vk;
  char plain, shifted;
};
constexpr PunctPair kPunct[] = {
    {0xBA, ';', ':'},  {0xBB, '=', '+'}, {0xBC, ',', '<'},  {0xBD, '-', '_'},
    {0xBE, '.', '>'},  {0xBF, '/', '?'}, {0xC0, '`', '~'},  {0xDB, '[', '{'},
    {0xDC, '\\', '|'}, {0xDD, ']', '}'}, {0xDE, '\'', '"'},
};
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

int button_flag(uint8_t sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT:
      return kButtonLeft;
    case SDL_BUTTON_RIGHT:
      return kButtonRight;
    case SDL_BUTTON_MIDDLE:
      return kButtonMiddle;
    default:
      return 0;
  }
}

int vk_of_button(int flag) {
  return flag == kButtonLeft ? VK_LBUTTON : flag == kButtonRight ? VK_RBUTTON : VK_MBUTTON;
}

void set_key_state(int vk, bool down) {
  std::lock_guard<std::mutex> hold(g_input.lock);
  if (vk > 0 && vk < kKeyStateCount) g_input.key_state[vk] = down;
}

// Sided modifier states, so keydown(VK_LCONTROL) etc. answer too.
void set_sided_state(SDL_Keycode sym, bool down) {
  switch (sym) {
    case SDLK_LSHIFT:
      set_key_state(VK_LSHIFT, down);
      break;
    case SDLK_RSHIFT:
      set_key_state(VK_RSHIFT, down);
      break;
    case SDLK_LCTRL:
      set_key_state(VK_LCONTROL, down);
      break;
    case SDLK_RCTRL:
      set_key_state(VK_RCONTROL, down);
      break;
    case SDLK_LALT:
      set_key_state(VK_LMENU, down);
      break;
    case SDLK_RALT:
      set_key_state(VK_RMENU, down);
      break;
    default:
      break;
  }
}

void on_key(const SDL_KeyboardEvent& e, bool down) {
  int vk = vk_from_sdl_keycode(e.keysym.sym);
  if (vk == 0) return;
  set_sided_state(e.keysym.sym, down);
  if (vk == VK_MENU) {  // Alt is a system key: state only, no key message
    set_key_state(VK_MENU, down);
    return;
  }
  input_key_event(vk, down);
  if (!down) return;
  bool ctrl = (e.keysym.mod & KMOD_CTRL) != 0;
  bool shift = (e.keysym.mod & KMOD_SHIFT) != 0;
  if (e.keysym.mod & KMOD_ALT) return;
  int flags = input_modifier_flags();
  if (int c = control_char_for_key(vk, ctrl)) {
    input_push_key({c, kKeyChar, flags});
  } else if (!g_window.text_input) {
    if (int a = ascii_char_for_key(vk, shift, ctrl)) input_push_key({a, kKeyChar, flags});
  }
}

void on_text(const char* utf8) {
  // Control combinations give their own characters from the key event.
  if (SDL_GetModState() & (KMOD_CTRL | KMOD_ALT)) return;
  input_text_utf8(utf8);
}

void push_mouse(int x, int y, int msg, int flags, int wheel) {
  input_push_mouse({x, y, msg, flags | input_modifier_flags(), wheel});
}

void on_button(const SDL_MouseButtonEvent& e, bool down) {
  int b = button_flag(e.button);
  if (!b) return;
  set_key_state(vk_of_button(b), down);
  if (down) {
    if (g_window.captured_buttons == 0) SDL_CaptureMouse(SDL_TRUE);  // -1 on dummy: harmless
    g_window.captured_buttons |= b;
  } else {
    g_window.captured_buttons &= ~b;
    if (g_window.captured_buttons == 0) SDL_CaptureMouse(SDL_FALSE);
  }
  push_mouse(e.x, e.y, down ? kMouseDown : kMouseUp, b, 0);
}

void on_wheel(const SDL_MouseWheelEvent& e) {
  int steps = e.y;
  if (e.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
  if (steps == 0) return;
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);  // client coordinates of the window with focus
  push_mouse(x, y, kMouseWheel, 0, steps * kWheelStep);
}

void on_window_event(const SDL_WindowEvent& e) {
  switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
      g_window.alive = false;
      window_hide();
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      g_window.focused = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      g_window.focused = false;
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      g_window.minimised = true;
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      g_window.minimised = false;
      g_window.full_present = true;
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_SHOWN:
      g_window.full_present = true;
      break;
    default:
      break;
  }
}

// X input methods hand over composed text only in a UTF-8 locale; without
// one, Chinese typed or composed never reaches us as text input.
void use_utf8_ctype() {
  const char* now = setlocale(LC_CTYPE, "");
  if (now && (strstr(now, "UTF-8") || strstr(now, "utf8"))) return;
  if (!setlocale(LC_CTYPE, "C.UTF-8")) setlocale(LC_CTYPE, "C");
}

// The window's icon: a note card with its corner turned, in the board's
// card colours, drawn here so that the window has it before any picture
// is loaded.
void set_window_icon(SDL_Window* w) {
  static uint32_t pixels[kIconSize * kIconSize];
  for (int y = 0; y < kIconSize; ++y)
    for (int x = 0; x < kIconSize; ++x) {
      uint32_t c = 0;  // transparent outside the card
      bool card = x >= kIconInset && x < kIconSize - kIconInset && y >= kIconInset &&
                  y < kIconSize - kIconInset;
      bool edge = card && (x < kIconInset + 2 || x >= kIconSize - kIconInset - 2 ||
                           y < kIconInset + 2 || y >= kIconSize - kIconInset - 2);
      int fold = (kIconSize - kIconInset - x) + (kIconSize - kIconInset - y);
      if (card) c = edge ? kIconEdge : kIconCard;
      if (card && y < kIconInset + 10 && !edge) c = kIconTitle;  // the title line
      if (card && fold <= kIconFold) c = fold > kIconFold - 2 ? kIconEdge : 0;
      if (card && fold <= kIconFold - 2 && x >= kIconSize - kIconInset - kIconFold / 2 &&
          y >= kIconSize - kIconInset - kIconFold / 2)
        c = kIconEdge;  // the turned corner
      pixels[y * kIconSize + x] = c;
    }
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels, kIconSize, kIconSize, 32,
                                                         kIconSize * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!icon) return;
  SDL_SetWindowIcon(w, icon);
  SDL_FreeSurface(icon);
}

const char* g_window_class = nullptr;

bool video_up() {
  if (g_window.video) return true;
  use_utf8_ctype();
  SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Docks group the windows by class, as the .desktop entry names it.
  if (g_window_class) {
    setenv("SDL_VIDEO_X11_WMCLASS", g_window_class, 0);
    SDL_SetHint(SDL_HINT_APP_NAME, g_window_class);
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
  catch_close_signals();
  Uint32 wake = SDL_RegisterEvents(1);
  if (wake != static_cast<Uint32>(-1)) g_wake_event_type = wake;
  // SDL starts text input by default; we start it only for editable focus.
  SDL_StopTextInput();
  g_window.video = true;
  return true;
}

// A renderer only pays when a GPU draws: OpenGL on a software rasteriser
// (llvmpipe under Xvfb or without drivers) costs a core for every frame,
// and SDL's own software renderer adds a copy. Null means "present through
// the window surface".
SDL_Renderer* make_gpu_renderer(SDL_Window* w) {
  SDL_Renderer* r = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED);
  if (!r) return nullptr;
  SDL_RendererInfo info;
  bool software = SDL_GetRendererInfo(r, &info) != 0 || strcmp(info.name, "software") == 0;
  if (!software && strncmp(info.name, "opengl", 6) == 0) {
    typedef const unsigned char* (*GetString)(unsigned int);
    constexpr unsigned int kGlRenderer = 0x1F01;
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const char* name = get ? reinterpret_cast<const char*>(get(kGlRenderer)) : nullptr;
    software =
        !name || strstr(name, "llvmpipe") || strstr(name, "softpipe") || strstr(name, "Software");
  }
  if (software) {
    SDL_DestroyRenderer(r);
    // Otherwise SDL backs the window surface with that same GL renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return nullptr;
  }
  return r;
}

// [SECTION] PRESENTING
// A frame usually changes a few rows (the caret, a tooltip, a line of
// text): only rows that differ from what the window shows are copied, and
// only their bands are sent to the display.

constexpr int kMaxBands = 32;
constexpr int kBandJoinRows = 8;  // bands closer than this are sent as one

struct Band {
  int top, bottom;  // rows, bottom exclusive
  int left, right;  // columns, right exclusive
};

struct BandList {
  Band band[kMaxBands];
  int count;
};

void add_row(BandList* list, int y, int left, int right) {
  if (list->count > 0) {
    Band& last = list->band[list->count - 1];
    if (y - last.bottom < kBandJoinRows || list->count == kMaxBands) {
      last.bottom = y + 1;
      if (left < last.left) last.left = left;
      if (right > last.right) last.right = right;
      return;
    }
  }
  list->band[list->count++] = Band{y, y + 1, left, right};
}

// Copies the rows of `src` that differ from `dst` (or all of them) into
// dst, from the first to the last differing pixel of each row, and lists
// the bands it copied.
void copy_changed_rows(const uint32_t* src, int width, int height, uint32_t* dst, int dst_pitch,
                       bool all, BandList* list) {
  list->count = 0;
  size_t row_bytes = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; y++) {
    const uint32_t* s = src + static_cast<size_t>(y) * width;
    uint32_t* d = dst + static_cast<size_t>(y) * dst_pitch;
    if (all) {
      memcpy(d, s, row_bytes);
      add_row(list, y, 0, width);
      continue;
    }
    if (memcmp(d, s, row_bytes) == 0) continue;
    int left = 0, right = width;
    while (s[left] == d[left]) left++;
    while (s[right - 1] == d[right - 1]) right--;
    memcpy(d + left, s + left, static_cast<size_t>(right - left) * 4);
    add_row(list, y, left, right);
  }
}

// The shadow copy of the last presented image, at this size; a new size
// starts it afresh (and everything is sent).
bool fit_shadow(int width, int height) {
  if (g_window.shadow && g_window.shadow_w == width && g_window.shadow_h == height) return false;
  free(g_window.shadow);
  g_window.shadow = static_cast<uint32_t*>(calloc(static_cast<size_t>(width) * height, 4));
  g_window.shadow_w = g_window.shadow ? width : 0;
  g_window.shadow_h = g_window.shadow ? height : 0;
  return true;
}

// Presents through the shadow copy only (no display): tells whether
// anything changed.
bool present_to_shadow(const uint32_t* pixels, int width, int height) {
  bool fresh = fit_shadow(width, height);
  if (!g_window.shadow) return true;
  BandList list;
  copy_changed_rows(pixels, width, height, g_window.shadow, width, fresh, &list);
  return list.count > 0;
}

// The window surface holds what the window shows: rows are compared with
// it directly and only the changed bands are sent.
bool present_through_surface(const uint32_t* pixels, int width, int height) {
  static const void* last_surface = nullptr;
  static int last_w = 0, last_h = 0;
  SDL_Surface* s = SDL_GetWindowSurface(sdl_window());
  if (!s) return true;
  int w = width < s->w ? width : s->w;
  int h = height < s->h ? height : s->h;
  const SDL_PixelFormat* f = s->format;
  bool same =
      f->BytesPerPixel == 4 && f->Rmask == 0xFF0000 && f->Gmask == 0xFF00 && f->Bmask == 0xFF;
  bool all = g_window.full_present || s != last_surface || s->w != last_w || s->h != last_h;
  last_surface = s;
  last_w = s->w;
  last_h = s->h;
  g_window.full_present = false;
  if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
  BandList list;
  if (same && w == width) {
    copy_changed_rows(pixels, w, h, static_cast<uint32_t*>(s->pixels), s->pitch / 4, all, &list);
  } else {
    SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, pixels, width * 4, f->format, s->pixels,
                      s->pitch);
    list.count = 1;
    list.band[0] = Band{0, h, 0, w};
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  if (list.count == 0) return false;
  SDL_Rect rects[kMaxBands];
  for (int i = 0; i < list.count; i++) {
    const Band& b = list.band[i];
    rects[i] = SDL_Rect{b.left, b.top, b.right - b.left, b.bottom - b.top};
  }
  SDL_UpdateWindowSurfaceRects(sdl_window(), rects, list.count);
  return true;
}

void drop_texture() {
  if (g_window.texture) SDL_DestroyTexture(static_cast<SDL_Texture*>(g_window.texture));
  g_window.texture = nullptr;
  g_window.texture_w = g_window.texture_h = 0;
}

}  // namespace

int vk_from_sdl_keycode(int32_t sym) {
  if (sym >= SDLK_a && sym <= SDLK_z) return VK_A + (sym - SDLK_a);
  if (sym >= SDLK_0 && sym <= SDLK_9) return VK_0 + (sym - SDLK_0);
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return VK_F1 + (sym - SDLK_F1);
  if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return 0x61 + (sym - SDLK_KP_1);
  if (sym == SDLK_KP_0) return 0x60;
  for (const KeyPair& k : kKeyTable)
    if (k.sdl == sym) return k.vk;
  return 0;
}

int control_char_for_key(int vk, bool ctrl) {
  switch (vk) {
    case VK_BACK:
      return 8;
    case VK_TAB:
      return 9;
    case VK_RETURN:
      return ctrl ? 10 : 13;
    case VK_ESCAPE:
      return 27;
    default:
      break;
  }
  if (ctrl && vk >= VK_A && vk < VK_A + 26) return vk - VK_A + 1;
  return 0;
}

int ascii_char_for_key(int vk, bool shift, bool ctrl) {
  if (ctrl) return 0;
  if (vk >= VK_A && vk < VK_A + 26) return (shift ? 'A' : 'a') + (vk - VK_A);
  if (vk >= VK_0 && vk <= VK_0 + 9) return shift ? kShiftedDigits[vk - VK_0] : '0' + (vk - VK_0);
  if (vk >= 0x60 && vk <= 0x69) return '0' + (vk - 0x60);
  if (vk == VK_SPACE) return ' ';
  for (const PunctPair& p : kPunct)
    if (p.vk == vk) return shift ? p.shifted : p.plain;
  return 0;
}

void window_set_class(const char* name) { g_window_class = name; }

bool window_open(int width, int height, int x, int y, bool borderless, bool topmost) {
  if (width < 1) width = 1;
  if (height < 1) height = 1;
  g_window.width = width;
  g_window.height = height;
  if (g_window.created) {
    if (sdl_window()) SDL_SetWindowSize(sdl_window(), width, height);
    return true;
  }
  g_window.created = true;
  g_window.alive = true;
  g_window.visible = true;
  g_window.focused = true;
  g_window.borderless = borderless;
  g_window.topmost = topmost;
  g_window.x = x;
  g_window.y = y;
  if (!video_up()) return true;  // headless record only
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (borderless) flags |= SDL_WINDOW_BORDERLESS;
  if (topmost) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  SDL_Window* w = SDL_CreateWindow("Brevix", x, y, width, height, flags);
  if (!w) return true;
  set_window_icon(w);
  g_window.sdl_window = w;
  g_window.renderer = make_gpu_renderer(w);
  SDL_ShowWindow(w);
  SDL_SetWindowPosition(w, x, y);
  return true;
}

void window_move(int x, int y) {
  g_window.x = x;
  g_window.y = y;
  if (sdl_window()) SDL_SetWindowPosition(sdl_window(), x, y);
}

void window_hide() {
  g_window.visible = false;
  if (sdl_window()) SDL_HideWindow(sdl_window());
}

void window_show() {
  g_window.visible = true;
  if (sdl_window()) SDL_ShowWindow(sdl_window());
}

void window_minimise() {
  g_window.minimised = true;
  if (sdl_window()) SDL_MinimizeWindow(sdl_window());
}

void window_restore() {
  g_window.minimised = false;
  if (sdl_window()) SDL_RestoreWindow(sdl_window());
}

bool window_is_minimised() {
  // Minimise/restore events of borderless X11 windows can be missed.
  if (sdl_window()) {
    Uint32 f = SDL_GetWindowFlags(sdl_window());
    g_window.minimised = (f & SDL_WINDOW_MINIMIZED) != 0 || (f & SDL_WINDOW_HIDDEN) != 0;
  }
  return g_window.minimised;
}

bool window_is_foreground() {
  if (sdl_window())
    g_window.focused = (SDL_GetWindowFlags(sdl_window()) & SDL_WINDOW_INPUT_FOCUS) != 0;
  return g_window.focused;
}

void window_raise() {
  if (sdl_window()) SDL_RaiseWindow(sdl_window());
}

void window_title_utf8(const char* utf8) {
  if (sdl_window()) SDL_SetWindowTitle(sdl_window(), utf8);
}

bool window_present(const uint32_t* pixels, int width, int height) {
  if (!pixels || width < 1 || height < 1) return false;
  if (!sdl_window()) return present_to_shadow(pixels, width, height);
  SDL_Renderer* r = static_cast<SDL_Renderer*>(g_window.renderer);
  if (!r) return present_through_surface(pixels, width, height);
  bool fresh = fit_shadow(width, height) || g_window.full_present;
  g_window.full_present = false;
  if (g_window.texture_w != width || g_window.texture_h != height) {
    drop_texture();
    SDL_Texture* t =
        SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!t) return true;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    g_window.texture = t;
    g_window.texture_w = width;
    g_window.texture_h = height;
    fresh = true;
  }
  SDL_Texture* t = static_cast<SDL_Texture*>(g_window.texture);
  BandList list;
  if (g_window.shadow) {
    copy_changed_rows(pixels, width, height, g_window.shadow, width, fresh, &list);
  } else {
    list.count = 1;
    list.band[0] = Band{0, height, 0, width};
  }
  if (list.count == 0) return false;
  for (int i = 0; i < list.count; i++) {
    const Band& b = list.band[i];
    SDL_Rect rect{b.left, b.top, b.right - b.left, b.bottom - b.top};
    SDL_UpdateTexture(t, &rect, pixels + static_cast<size_t>(b.top) * width + b.left, width * 4);
  }
  SDL_Rect dst{0, 0, width, height};
  SDL_RenderCopy(r, t, nullptr, &dst);
  SDL_RenderPresent(r);
  return true;
}

const uint32_t* window_shown_pixels(int* width, int* height, int* pitch) {
  if (sdl_window() && !g_window.renderer) {
    SDL_Surface* s = SDL_GetWindowSurface(sdl_window());
    if (!s || s->format->BytesPerPixel != 4 || s->format->Rmask != 0xFF0000) return nullptr;
    *width = s->w;
    *height = s->h;
    *pitch = s->pitch / 4;
    return static_cast<const uint32_t*>(s->pixels);
  }
  if (!g_window.shadow) return nullptr;
  *width = g_window.shadow_w;
  *height = g_window.shadow_h;
  *pitch = g_window.shadow_w;
  return g_window.shadow;
}

// [SECTION] EVENTS

namespace {

// Without a display the wait sleeps on this instead.
std::mutex HeadlessWakeLock;
std::condition_variable g_headless_wake;
bool g_headless_woken = false;

// A file dropped on the window: SDL gives no position, so the pointer's
// place at the drop stands for it.
void on_drop_file(char* file) {
  if (!file) return;
  int gx = 0, gy = 0, wx = 0, wy = 0;
  SDL_GetGlobalMouseState(&gx, &gy);
  if (sdl_window()) SDL_GetWindowPosition(sdl_window(), &wx, &wy);
  input_push_drop(gx - wx, gy - wy, file);
  SDL_free(file);
}

void handle_event(const SDL_Event& e) {
  if (e.type == g_wake_event_type.load()) return;  // a wake only
  g_window.event_count++;
  switch (e.type) {
    case SDL_KEYDOWN:
      on_key(e.key, true);
      break;
    case SDL_KEYUP:
      on_key(e.key, false);
      break;
    case SDL_TEXTINPUT:
      on_text(e.text.text);
      break;
    case SDL_MOUSEMOTION:
      push_mouse(e.motion.x, e.motion.y, kMouseMove, 0, 0);
      break;
    case SDL_MOUSEBUTTONDOWN:
      on_button(e.button, true);
      break;
    case SDL_MOUSEBUTTONUP:
      on_button(e.button, false);
      break;
    case SDL_MOUSEWHEEL:
      on_wheel(e.wheel);
      break;
    case SDL_WINDOWEVENT:
      on_window_event(e.window);
      break;
    case SDL_QUIT:
      g_window.alive = false;
      break;
    case SDL_DROPFILE:
      on_drop_file(e.drop.file);
      break;
    default:
      break;
  }
}

}  // namespace

void window_pump_events() {
  if (!g_window.video) return;
  if (g_close_requested) g_window.alive = false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle_event(e);
}

void window_wait_events(double timeout_ms) {
  int ms = timeout_ms <= 0 ? 0 : static_cast<int>(timeout_ms + 0.999);
  if (!g_window.video) {
    std::unique_lock<std::mutex> hold(HeadlessWakeLock);
    g_headless_wake.wait_for(hold, std::chrono::milliseconds(ms), [] { return g_headless_woken; });
    g_headless_woken = false;
    return;
  }
  if (g_close_requested) g_window.alive = false;
  SDL_Event e;
  if (ms > 0 && SDL_WaitEventTimeout(&e, ms)) handle_event(e);
  window_pump_events();
}

void window_wake() {
  Uint32 type = g_wake_event_type.load();
  if (type == 0) {
    std::lock_guard<std::mutex> hold(HeadlessWakeLock);
    g_headless_woken = true;
    g_headless_wake.notify_one();
    return;
  }
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.type = type;
  SDL_PushEvent(&e);
}

WindowRect work_area() {
  SDL_Rect r;
  if (g_window.video && SDL_GetDisplayUsableBounds(0, &r) == 0 && r.w > 0 && r.h > 0)
    return {r.x, r.y, r.w, r.h};
  return screen_rect();
}

WindowRect screen_rect() {
  SDL_Rect r;
  if (!g_window.video) video_up();
  if (g_window.video && SDL_GetDisplayBounds(0, &r) == 0 && r.w > 0 && r.h > 0)
    return {r.x, r.y, r.w, r.h};
  return {0, 0, kHeadlessScreenWidth, kHeadlessScreenHeight};
}

void window_text_input(bool on) {
  if (on == g_window.text_input) return;
  g_window.text_input = on;
  if (!g_window.video) return;
  if (on)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
}

void window_text_input_rect(int x, int y, int width, int height) {
  if (!g_window.video) return;
  SDL_Rect r{x, y, width, height};
  SDL_SetTextInputRect(&r);
}

bool window_system_key_down(int vk) {
  // Without a real keyboard (no display, or the dummy driver) there is no
  // system state to ask: trust what the window saw.
  if (!sdl_window()) return true;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && (strcmp(driver, "dummy") == 0 || strcmp(driver, "offscreen") == 0)) return true;
  if (vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON) {
    Uint32 b = SDL_GetMouseState(nullptr, nullptr);
    int mask = vk == VK_LBUTTON   ? SDL_BUTTON_LMASK
               : vk == VK_RBUTTON ? SDL_BUTTON_RMASK
                                  : SDL_BUTTON_MMASK;
    return (b & mask) != 0;
  }
  SDL_Keymod mod = SDL_GetModState();
  switch (vk) {
    case VK_SHIFT:
      return (mod & KMOD_SHIFT) != 0;
    case VK_CONTROL:
      return (mod & KMOD_CTRL) != 0;
    case VK_MENU:
      return (mod & KMOD_ALT) != 0;
    case VK_LSHIFT:
      return (mod & KMOD_LSHIFT) != 0;
    case VK_RSHIFT:
      return (mod & KMOD_RSHIFT) != 0;
    case VK_LCONTROL:
      return (mod & KMOD_LCTRL) != 0;
    case VK_RCONTROL:
      return (mod & KMOD_RCTRL) != 0;
    case VK_LMENU:
      return (mod & KMOD_LALT) != 0;
    case VK_RMENU:
      return (mod & KMOD_RALT) != 0;
    default:
      break;
  }
  SDL_Keycode sym = SDLK_UNKNOWN;
  if (vk >= VK_A && vk < VK_A + 26)
    sym = SDLK_a + (vk - VK_A);
  else if (vk >= VK_0 && vk <= VK_0 + 9)
    sym = SDLK_0 + (vk - VK_0);
  else if (vk >= VK_F1 && vk < VK_F1 + 12)
    sym = SDLK_F1 + (vk - VK_F1);
  else
    for (const KeyPair& k : kKeyTable)
      if (k.vk == vk) {
        sym = k.sdl;
        break;
      }
  if (sym == SDLK_UNKNOWN) return true;
  int n = 0;
  const Uint8* state = SDL_GetKeyboardState(&n);
  SDL_Scancode sc = SDL_GetScancodeFromKey(sym);
  return sc < n && state[sc];
}
