// [SECTION] OPTIONS PANEL
// The options box: a 440-pixel-wide panel of the full window height with one
// row per changeable option. A release on a row's switch flips the option
// and writes the options record at once. A last row's button opens the AI
// settings box.
#include <algorithm>
#include <cstring>

#include "core/settings.h"
#include "core/state.h"
#include "gfx/gfx.h"
#include "gfx/theme.h"
#include "ui/dialogs.h"
#include "ui/ui.h"

namespace {

struct OptionText {
  const char* title;
  const char* description;
};

// By option index.
constexpr OptionText kOptionTexts[kOptionCount] = {
    {"便签雷达", "开启便签雷达。"},
    {"单击模式", "草稿正文区域使用单机操作模式。"},
    {"高性能模式", "开启后更加流畅。"},
    {"全局坐标", "显示白板上的全局坐标。"},
    {"快速建立便签", "立即建立便签，省去标题。"},
    {"情报模式", "将便签显示为情报。"},
    {"星辰大海", "开启白板景深效果。"},
    {"颜色框模式", "便签标题设置为颜色框模式。"},
    {"剩余显示", "显示各项可创建内容的剩余数。"},
};
static_assert(sizeof g_box.option_copies == kOptionByteCount);

int row_at(int x, int y) {
  if (x < 0 || x >= kOptionsWidth) return -1;
  for (int r = 0; r < kOptionSwitchRows; ++r) {
    int top = option_row_y(r) + kOptionRowHoverTop,
        bottom = option_row_y(r) + kOptionRowHoverBottom;
    if (y >= top && y < bottom) return r;
  }
  return -1;
}

void ensure_image(int height) {
  IMAGE*& image = g_box.options_image;
  if (!image) {
    image = makeimage(kOptionsWidth, height);
    g_box.options_dirty = true;
  } else if (imageheight(image) != height) {
    resize(image, kOptionsWidth, height);
    g_box.options_dirty = true;
  }
}

void draw_row(IMAGE* image, int r, uint32_t text_colour) {
  int option = option_row_option(r), y = option_row_y(r);
  OptionText t = option == kOptionAllLinks ? OptionText{kOptionAllLinksTitle, kOptionAllLinksText}
                                           : kOptionTexts[option];
  pencolor(text_colour, image);
  usefont(-kOptionTitleHeight, 0, kFontFaces[kFontInterface], image);
  textat(kOptionTitleX, y + kOptionTitleDy, t.title, image);
  usefont(-kOptionTextHeight, 0, kFontFaces[kFontInterface], image);
  textat(kOptionTitleX, y + kOptionTextDy, t.description, image);
  const Button& sw = g_box.option_copies[option] ? g_box.switch_on : g_box.switch_off;
  if (sw.state_count <= 0 || !sw.images[0]) return;
  int alpha = r == g_box.options_hover_row ? kSwitchHoverAlpha : kSwitchIdleAlpha;
  putimage_keyblend(image, sw.images[0], kSwitchX, y, kButtonKey, alpha);
  // The off picture is pale grey on the pale panel: an outline in the text
  // colour keeps a switched-off row readable.
  if (!g_box.option_copies[option])
    framebox(kSwitchX, y, kSwitchX + kSwitchWidth, y + kSwitchHeight, image);
}

// The AI settings row: a title, a line and a framed button in place of a switch.
void draw_chat_row(IMAGE* image, uint32_t text_colour) {
  int y = option_row_y(kOptionSwitchRows);
  pencolor(text_colour, image);
  usefont(-kOptionTitleHeight, 0, kFontFaces[kFontInterface], image);
  textat(kOptionTitleX, y + kOptionTitleDy, kOptionChatTitle, image);
  usefont(-kOptionTextHeight, 0, kFontFaces[kFontInterface], image);
  textat(kOptionTitleX, y + kOptionTextDy, kOptionChatText, image);
  framebox(kOptionChatButtonX, y, kOptionChatButtonX + kOptionChatButtonWidth,
           y + kOptionChatButtonHeight, image);
  int tw = measurewidth(kOptionChatButton, image);
  textat(kOptionChatButtonX + (kOptionChatButtonWidth - tw) / 2,
         y + (kOptionChatButtonHeight - kOptionTextHeight) / 2, kOptionChatButton, image);
}

void redraw_image() {
  IMAGE* image = g_box.options_image;
  int theme = ui_theme();
  fillcolor(theme_colour(kColourBand, theme), image);
  fillbox(0, 0, imagewidth(image), imageheight(image), image);
  backmode(kBackTransparent, image);
  for (int r = 0; r < kOptionSwitchRows; ++r)
    draw_row(image, r, theme_colour(kColourTitleText, theme));
  if (chat_box_available()) draw_chat_row(image, theme_colour(kColourTitleText, theme));
  g_box.options_dirty = false;
}

}  // namespace

int option_row_y(int r) {
  int pitch = kOptionRowPitch;
  // The rows and the AI settings row below them fit the window's height.
  int room = g_app.window_height - kOptionRowsBottomMargin - kOptionRowY[0];
  if (room < kOptionSwitchRows * kOptionRowPitch + kOptionChatButtonHeight)
    pitch = std::max(kOptionRowMinPitch, (room - kOptionChatButtonHeight) / kOptionSwitchRows);
  return kOptionRowY[0] + r * pitch;
}

int option_row_option(int r) { return r < kOptionRowCount ? kOptionRowOption[r] : kOptionAllLinks; }

void options_open() {
  for (int i = 0; i < kOptionByteCount; ++i) g_box.option_copies[i] = option_on(i) ? 1 : 0;
  g_box.options_hover_row = -1;
  g_box.options_dirty = true;
}

int options_switch_at(int x, int y) {
  for (int r = 0; r < kOptionSwitchRows; ++r) {
    int top = option_row_y(r);
    if (x > kSwitchX && x < kSwitchX + kSwitchWidth && y > top && y < top + kSwitchHeight) return r;
  }
  return -1;
}

bool options_chat_button_at(int x, int y) {
  int top = option_row_y(kOptionSwitchRows);
  return chat_box_available() &&
         inside_strict(x, y, kOptionChatButtonX, top, kOptionChatButtonX + kOptionChatButtonWidth,
                       top + kOptionChatButtonHeight);
}

void options_hover(int x, int y, bool released) {
  int row = row_at(x, y);
  if (row != g_box.options_hover_row) {
    g_box.options_hover_row = row;
    g_box.options_dirty = true;
  }
  if (!released) return;
  if (options_chat_button_at(x, y)) {
    chat_box_open();  // takes the place of the panel
    return;
  }
  int r = options_switch_at(x, y);
  if (r >= 0) {
    int option = option_row_option(r);
    uint8_t on = g_box.option_copies[option] ? 0 : 1;
    g_box.option_copies[option] = on;
    set_option(option, on != 0);
    g_box.options_dirty = true;
  } else if (x > kOptionsWidth) {
    box_close();
  }
}

void options_draw() {
  ensure_image(g_app.window_height > 0 ? g_app.window_height : 1);
  if (g_box.options_dirty) redraw_image();
  putimage(0, 0, g_box.options_image);
}
