// Draws a sheet of text in the faces and sizes the program uses and writes
// it to a PNG (default /tmp/gfx_text_sample.png) for a person to look at.
#include <cstdio>

#include "gfx/gfx.h"

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "/tmp/gfx_text_sample.png";
  IMAGE* im = makeimage(760, 520);
  backcolor(0xFFFFFF, im);
  clearimage(im);
  pencolor(0x202020, im);
  backmode(kBackTransparent, im);
  struct Line {
    int height, width, weight;
    const char* face;
    const char* text;
  };
  const Line lines[] = {
      {-12, 0, 400, "宋体", "宋体 12: 案件分析与写作 Case board 0123456789"},
      {-16, 0, 400, "宋体", "宋体 16: 案件分析与写作 Case board 0123456789"},
      {-16, 7, 400, "宋体", "宋体 16 宽7: 等宽中文与ASCII对齐 abcdefgh"},
      {-16, 0, 700, "宋体", "宋体 16 粗体: 案件分析与写作 Bold"},
      {-20, 0, 400, "微软雅黑", "微软雅黑 20: 智能助手的回答正在生成…"},
      {-14, 0, 400, "微软雅黑", "微软雅黑 14: 标点，。；：“引号”（括号）"},
      {-24, 0, 400, "黑体", "黑体 24: 标题文字 Title"},
      {-16, 0, 400, "Consolas", "Consolas 16: int main() { return 0; } 中文"},
      {-14, 0, 400, "Tahoma", "Tahoma 14: The quick brown fox jumps 中文"},
      {-32, 0, 400, "宋体", "大字 32 宋体 Big"},
  };
  int y = 8;
  for (const Line& l : lines) {
    usefontex(l.height, l.width, l.face, 0, 0, l.weight, false, false, false, im);
    textat(10, y, l.text, im);
    y += measureheight(l.text, im) + 6;
  }
  // Colour, opaque background, underline and alignment.
  usefontex(-16, 0, "宋体", 0, 0, 400, false, true, false, im);
  pencolor(0xC00000, im);
  backmode(kBackOpaque, im);
  textbackcolor(0xFFF0A0, im);
  textat(10, y, "下划线 红色 不透明背景 underline", im);
  textalign(kAlignRight, kAlignTop, im);
  textat(750, y, "右对齐 right", im);
  int rc = writepng(im, path);
  dropimage(im);
  printf("%s %s\n", rc == 0 ? "wrote" : "failed to write", path);
  return rc == 0 ? 0 : 1;
}
