// The short message at the bottom of the board (core/message.h): drawn over
// everything else of the board, fading out at the end of its time.
#include "core/message.h"
#include "core/state.h"
#include "gfx/gfx.h"
#include "gfx/theme.h"
#include "platform/clock.h"
#include "ui/ui.h"

namespace {

constexpr int kToastTextHeight = 16;
constexpr int kToastPadX = 16, kToastHeight = 32, kToastTextDy = 7;
constexpr int kToastFromBottom = 48;
constexpr uint32_t kToastColour = 0xFF2B3036;
constexpr uint32_t kToastTextColour = 0xFFFFFFFF;
constexpr int kToastOpacity = 235;  // of 255, at full strength

}  // namespace

void toast_rect(int w, int h, int text_width, int* x, int* y, int* width, int* height) {
  *width = text_width + 2 * kToastPadX;
  if (*width > w) *width = w;
  *height = kToastHeight;
  *x = (w - *width) / 2;
  *y = h - kToastFromBottom - kToastHeight;
  if (*y < kBoardTop) *y = kBoardTop;
}

void draw_user_message(int w, int h) {
  int alpha = user_message_alpha(clock_ms());
  if (alpha <= 0 || !g_app.canvas) return;
  IMAGE* probe = makeimage(1, 1);
  usefont(-kToastTextHeight, 0, kFontFaces[kFontInterface], probe);
  int tw = measurewidth(g_user_message.text, probe);
  dropimage(probe);
  int x, y, bw, bh;
  toast_rect(w, h, tw, &x, &y, &bw, &bh);
  IMAGE* image = makeimage(bw, bh);
  fillcolor(kToastColour, image);
  fillbox(0, 0, bw, bh, image);
  usefont(-kToastTextHeight, 0, kFontFaces[kFontInterface], image);
  backmode(kBackTransparent, image);
  pencolor(kToastTextColour, image);
  textat((bw - tw) / 2, kToastTextDy, g_user_message.text, image);
  putimage_alphablend(g_app.canvas, image, x, y, alpha * kToastOpacity / 255);
  dropimage(image);
}
