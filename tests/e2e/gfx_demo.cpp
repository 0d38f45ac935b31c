// A small program on the graphics layer for the end-to-end test: it shows
// the text typed into it and a red square at every left click. Esc writes
// what it received (text as UTF-8, clicks) to the file named by argv[1] and
// exits.
#include <cstdio>
#include <cstring>

#include "gfx/gfx.h"
#include "platform/gbk.h"
#include "platform/window.h"

namespace {

constexpr int kWidth = 640, kHeight = 400;
constexpr uint32_t kBackground = 0x202830;
constexpr uint32_t kTextColour = 0xFFFFFF;
constexpr uint32_t kMarkColour = 0xFF0000;
constexpr int kMarkSize = 10;
constexpr int kMaxClicks = 64;

// Holds text as GBK bytes, which write_log converts to UTF-8; len does not count the terminating
// zero.
struct Demo {
  char text[1024];
  int len;
  int clicks[kMaxClicks][2];
  int click_count;
  int wheel_total;
};
Demo g_demo;

void take_key(const KeyMessage& k) {
  if (k.msg != kKeyChar) return;
  if (k.key == 8) {  // Backspace removes a whole character
    if (g_demo.len == 0) return;
    // The loop walks forward from the start because a GBK trail byte cannot be told apart from a
    // lead byte by looking backwards. For "a" followed by one double-byte character, len is 3: i
    // goes 0, then 1, then 3, so last ends at 1.
    int i = 0, last = 0;
    while (i < g_demo.len) {
      last = i;
      i += gbk_lead(static_cast<unsigned char>(g_demo.text[i])) && i + 1 < g_demo.len ? 2 : 1;
    }
    g_demo.len = last;
  } else if (k.key >= 32 && g_demo.len < static_cast<int>(sizeof g_demo.text) - 1) {
    g_demo.text[g_demo.len++] = static_cast<char>(k.key);
  }
  g_demo.text[g_demo.len] = 0;
}

void take_mouse(const MouseMessage& m) {
  // Clicks after the 64th are dropped, and so are clicks with buttons other than the left one.
  if (m.msg == kMouseDown && (m.flags & kButtonLeft) && g_demo.click_count < kMaxClicks) {
    g_demo.clicks[g_demo.click_count][0] = m.x;
    g_demo.clicks[g_demo.click_count][1] = m.y;
    g_demo.click_count++;
  }
  if (m.msg == kMouseWheel) g_demo.wheel_total += m.wheel;
}

void draw() {
  IMAGE* w = windowimage();
  backcolor(kBackground, w);
  clearimage(w);
  backmode(kBackTransparent, w);
  pencolor(kTextColour, w);
  usefont(-24, 0, "宋体", w);
  textat(20, 20, g_demo.text, w);
  fillcolor(kMarkColour, w);
  for (int i = 0; i < g_demo.click_count; i++) {
    int x = g_demo.clicks[i][0], y = g_demo.clicks[i][1];
    fillbox(x, y, x + kMarkSize, y + kMarkSize, w);
  }
}

void write_log(const char* path) {
  FILE* f = fopen(path, "w");
  if (!f) return;
  // 1023 text bytes fit here even when double-byte GBK characters grow to three bytes in UTF-8.
  char utf8[4096];
  gbk_to_utf8(g_demo.text, g_demo.len, utf8, sizeof utf8);
  fprintf(f, "text=%s\n", utf8);
  for (int i = 0; i < g_demo.click_count; i++)
    fprintf(f, "click=%d,%d\n", g_demo.clicks[i][0], g_demo.clicks[i][1]);
  fprintf(f, "wheel=%d\n", g_demo.wheel_total);
  fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  const char* log = argc > 1 ? argv[1] : "/dev/null";
  windowflags(kWindowFlagsProgram, 40, 30);
  openwindow(kWidth, kHeight, kWindowFlagsProgram);
  windowtitle("Brevix 演示");
  window_text_input(true);
  // This rectangle matches where the text is drawn at (20, 20), so the input method places its
  // window there.
  window_text_input_rect(20, 20, 200, 24);
  while (windowalive()) {
    bool quit = false;
    while (keywaiting()) {
      KeyMessage k = nextkey();
      // Esc only sets quit: the frame is still drawn and paced before the loop exits and writes
      // the log.
      if (k.msg == kKeyChar && k.key == 27) quit = true;
      take_key(k);
    }
    while (mousewaiting()) take_mouse(nextmouse());
    draw();
    pacefps(60);
    if (quit) break;
  }
  write_log(log);
  return 0;
}
