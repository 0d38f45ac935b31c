// The updater window's frame: background, progress track, status line,
// percentage and the bar, drawn into any 500 x 200 image.
#include <cstdio>
#include <cstring>

#include "gfx/gfx.h"
#include "update/update.h"

const char kWindowCaption[] = "Update...";
const char kFontFace[] = "微软雅黑";

namespace {

// A new image filled with one colour; the caller owns it and drop_frame_images releases it.
IMAGE* filled_image(int width, int height, uint32_t colour) {
  IMAGE* image = makeimage(width, height);
  fillcolor(colour, image);
  fillbox(0, 0, width, height, image);
  return image;
}

// Status texts end in line breaks; each line is drawn below the previous one.
void draw_status_lines(IMAGE* target, const char* status) {
  // One line's height in the font currently set on target (draw_update_frame sets the status font
  // first).
  int line_height = measureheight("", target);
  int y = kStatusY;
  const char* line = status;
  // A trailing line break ends the loop, because the next character is the terminator. Example:
  // "a\n\nb" draws "a", an empty line, then "b" two lines lower.
  while (*line) {
    const char* end = strchr(line, '\n');
    int len = end ? static_cast<int>(end - line) : static_cast<int>(strlen(line));
    textatn(kStatusX, y, line, len, target);
    if (!end) break;
    line = end + 1;
    y += line_height;
  }
}

}  // namespace

void make_frame_images(UpdateFrameImages* images) {
  images->background = filled_image(kWindowWidth, kWindowHeight, kBackgroundColour);
  images->track = filled_image(kTrackWidth, kTrackHeight, kTrackColour);
}

void drop_frame_images(UpdateFrameImages* images) {
  dropimage(images->background);
  dropimage(images->track);
  images->background = images->track = nullptr;
}

void draw_update_frame(IMAGE* target, const UpdateFrameImages& images, const char* status,
                       int progress) {
  // Clamped to 0..100 so the bar never runs outside the track and the label stays within its
  // buffer.
  if (progress < 0) progress = 0;
  if (progress > 100) progress = 100;
  // Draws into target and then restores the caller's drawing target, whatever it was.
  IMAGE* previous = g_gfx.target;
  drawto(target);
  putimage(0, 0, images.background);
  putimage(kTrackX, kTrackY, images.track);
  backmode(kBackTransparent, target);
  pencolor(kTextColour, target);
  usefont(kStatusFontHeight, 0, kFontFace, target);
  draw_status_lines(target, status);
  char percent[8];
  snprintf(percent, sizeof percent, "%d%%", progress);
  usefont(kPercentFontHeight, 0, kFontFace, target);
  textat(kPercentX, kPercentY, percent, target);
  // Bar length is kBarStep per percent, one line for each track row; nothing is drawn at 0.
  if (progress > 0) {
    pencolor(kBarColour, target);
    for (int y = kTrackY; y < kTrackY + kTrackHeight; ++y)
      drawline(kTrackX, y, kTrackX + kBarStep * progress, y, target);
  }
  drawto(previous);
}
