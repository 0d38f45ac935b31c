// The graphics layer: off-screen images (IMAGE) with their own drawing
// state, primitives, GBK text, picture loading and saving, blending copies,
// the window with its frame pacing, and the key and mouse message queues.
//
// Every operation that takes an optional image works on the current target
// when the image is null; the current target is the window's image unless
// drawto() chose another. Main thread only.
//
// Defines: g_gfx (GfxState). Pixels are 0xAARRGGBB, top-down, row after row;
// drawing uses the low 24 bits. Coordinates are relative to the viewport.
//
// Section index:
//   [SECTION] IMAGE AND FONT RECORDS
//   [SECTION] WINDOW AND FRAME PACING   (gfx/window.cpp)
//   [SECTION] IMAGES                    (gfx/image.cpp, gfx/picture.cpp)
//   [SECTION] COPIES AND BLENDS         (gfx/blend.cpp)
//   [SECTION] DRAWING STATE, PRIMITIVES (gfx/draw.cpp)
//   [SECTION] TEXT                      (gfx/text.cpp)
//   [SECTION] INPUT                     (gfx/window.cpp)
//   [SECTION] RANDOM NUMBERS            (gfx/image.cpp)
#pragma once
#include <cstdint>

#include "platform/font.h"
#include "platform/input.h"

// [SECTION] IMAGE AND FONT RECORDS

constexpr uint32_t kImageValidTag = 0x20100916;
constexpr int kLoadFailed = -12;
constexpr uint32_t SRCCOPY = 0xCC0020;

// Window flags (openwindow); the program always passes kWindowFlagsProgram.
constexpr int kWindowBorderless = 1;
constexpr int kWindowTopmost = 4;
constexpr int kWindowManualPresent = 8;  // only pacefps presents
constexpr int kWindowCloseKeepsRunning = 16;
constexpr int kWindowFlagsProgram = 25;

// Text alignment.
constexpr int kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2;
constexpr int kAlignBottom = 0, kAlignMiddle = 1, kAlignTop = 2;

// Text background modes.
constexpr int kBackTransparent = 1, kBackOpaque = 2;

// Line styles.
constexpr int kLineSolid = 0, kLineDashed = 1;

struct Viewport {
  int left, top, right, bottom;
  bool clip;
};

struct PlatformFont;  // resolved face at a size (platform/font.h)

struct IMAGE {
  uint32_t tag;  // kImageValidTag while alive
  int width, height;
  uint32_t* pixels;  // width * height
  uint32_t line_colour;
  uint32_t fill_colour;
  int fill_pattern;
  uint32_t back_colour;
  uint32_t text_back_colour;
  int back_mode;
  Viewport viewport;
  int line_style;
  uint16_t line_pattern;
  int line_thickness;
  int align_h, align_v;
  LOGFONTA font;
  PlatformFont* font_handle;  // cache entry for `font`; never owned
};

// [SECTION] WINDOW AND FRAME PACING

void windowflags(int flags, int x, int y);
// First call creates and shows the window; later calls resize it and its
// image. Returns the window's image.
IMAGE* openwindow(int width, int height, int flags);
int windowflagsnow();
void* windowhandle();
void windowtitle(const char* gbk_text);
bool windowalive();
void placewindow(int x, int y, bool repaint);
void hidewindow();
void pacefps(int rate);
void sleepms(int ms);
IMAGE* windowimage();
// Presents the window image now (pacefps does this after waiting).
void presentwindow();

// Pacing rule, pure: given the previous deadline, the period and now (all
// ms), returns the next deadline. Exposed for tests.
double pace_next_deadline(double deadline, double period, double now);

// [SECTION] IMAGES

IMAGE* makeimage(int width, int height);
IMAGE* makeimage();
void dropimage(IMAGE* image);
void resize(IMAGE* image, int width, int height);
int imagewidth(const IMAGE* image = nullptr);
int imageheight(const IMAGE* image = nullptr);
// Built-in resource (type "IMGS"). 0 or kLoadFailed.
int getimage(IMAGE* image, const char* res_type, const char* res_name);
// File: PNG, else JPEG or BMP. 0 or kLoadFailed.
int getimage(IMAGE* image, const char* path, int, int);
// Copies a rectangle of the current target into image.
void getimage(IMAGE* image, int x, int y, int width, int height);
// Decodes picture bytes into image. 0 or kLoadFailed (image unchanged).
int getimage_bytes(IMAGE* image, const uint8_t* data, int size);
int writepng(const IMAGE* image, const char* path);
int writejpeg(const IMAGE* image, const char* path, int quality);
void drawto(IMAGE* image);
IMAGE* currenttarget();
void clearimage(IMAGE* image = nullptr);

// Built-in resources: name -> bytes, compiled in (gfx/res).
struct Resource {
  const char* name;
  const uint8_t* data;
  uint32_t size;
};
const Resource* find_resource(const char* type, const char* name);

// [SECTION] COPIES AND BLENDS
// All clip to the source's size and the destination's viewport; a width or
// height of 0 means the whole source; the destination's alpha byte is kept.

void putimage(int x, int y, const IMAGE* source, uint32_t rop = SRCCOPY);
void putimage(int dx, int dy, int dw, int dh, const IMAGE* source, int sx, int sy, int sw, int sh,
              uint32_t rop = SRCCOPY);
void putimage_transparent(IMAGE* dest, const IMAGE* source, int x, int y, uint32_t key, int sx = 0,
                          int sy = 0, int width = 0, int height = 0);
void putimage_alphablend(IMAGE* dest, const IMAGE* source, int x, int y, int alpha, int sx = 0,
                         int sy = 0, int width = 0, int height = 0);
void putimage_keyblend(IMAGE* dest, const IMAGE* source, int x, int y, uint32_t key, int alpha,
                       int sx = 0, int sy = 0, int width = 0, int height = 0);
void putimage_pixelalpha(IMAGE* dest, const IMAGE* source, int x, int y, int sx = 0, int sy = 0,
                         int width = 0, int height = 0);
void imagefilter_blurring(IMAGE* image, int intensity, int brightness, int x = 0, int y = 0,
                          int width = 0, int height = 0);

// One blended pixel: each of r, g, b becomes d + ((s - d) * a) / 256;
// the destination's alpha byte is kept.
uint32_t blend_pixel(uint32_t d, uint32_t s, uint32_t a);

// [SECTION] DRAWING STATE, PRIMITIVES

void pencolor(uint32_t colour, IMAGE* image = nullptr);
void fillcolor(uint32_t colour, IMAGE* image = nullptr);
void fillpattern(int pattern, uint32_t colour, IMAGE* image = nullptr);
void backcolor(uint32_t colour, IMAGE* image = nullptr);
void textbackcolor(uint32_t colour, IMAGE* image = nullptr);
void backmode(int mode, IMAGE* image = nullptr);
void linestyle(int style, uint16_t pattern, int thickness, IMAGE* image = nullptr);
void cliprect(int left, int top, int right, int bottom, int clip, IMAGE* image = nullptr);
void textalign(int horizontal, int vertical, IMAGE* image = nullptr);

void fillbox(int left, int top, int right, int bottom, IMAGE* image = nullptr);
void framebox(int left, int top, int right, int bottom, IMAGE* image = nullptr);
void drawline(int x1, int y1, int x2, int y2, IMAGE* image = nullptr);
void drawcircle(int x, int y, int radius, IMAGE* image = nullptr);
void setpixel(int x, int y, uint32_t colour, IMAGE* image = nullptr);
uint32_t getpixel(int x, int y, const IMAGE* image = nullptr);
void floodregion(int x, int y, uint32_t border, IMAGE* image = nullptr);

// [SECTION] TEXT (GBK)

void usefont(int height, int width, const char* face, IMAGE* image = nullptr);
void usefontex(int height, int width, const char* face, int escapement, int orientation, int weight,
               bool italic, bool underline, bool strikeout, IMAGE* image = nullptr);
void usefontrecord(const LOGFONTA* font, IMAGE* image = nullptr);
void currentfont(LOGFONTA* font, const IMAGE* image = nullptr);
void textat(int x, int y, const char* text, IMAGE* image = nullptr);
// The first `len` bytes of text (no NUL needed).
void textatn(int x, int y, const char* text, int len, IMAGE* image = nullptr);
int measurewidth(const char* text, IMAGE* image = nullptr);
int measurewidthn(const char* text, int len, IMAGE* image = nullptr);
int measureheight(const char* text, IMAGE* image = nullptr);

// [SECTION] INPUT

bool keywaiting();
KeyMessage nextkey();
int keydown(int virtual_key);
bool mousewaiting();
MouseMessage nextmouse();
void mouseposition(int* x, int* y);

// [SECTION] RANDOM NUMBERS

int randomint(int n);
double randomunit();

// Layer-wide state.
struct GfxState {
  IMAGE* window_image;  // the window's own image, made by openwindow
  IMAGE* target;        // current target; null means window_image
  int flags;            // last flags passed to windowflags/openwindow
  int pos_x, pos_y;     // position for the next openwindow
  double deadline_ms;   // pacing deadline of the last frame
  uint64_t random_state;
};

extern GfxState g_gfx;

// Resolves an optional image argument.
inline IMAGE* target_or(IMAGE* image) {
  return image ? image : (g_gfx.target ? g_gfx.target : g_gfx.window_image);
}
