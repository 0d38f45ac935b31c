// Image buttons: per-state pictures loaded by name, drawn with pure black
// (or a strip's band colour) as the transparent key.
#include "gfx/button.h"

#include "gfx/gfx.h"
#include "gfx/theme.h"

namespace {

constexpr const char* kResourceType = "IMGS";

// A fresh 1 x 1 image holding the named picture; a missing or undecodable
// picture leaves it 1 x 1 and empty, which draws as nothing.
IMAGE* load_named(const char* name) {
  IMAGE* image = makeimage(1, 1);
  if (name && name[0]) getimage(image, kResourceType, name);
  return image;
}

void drop(IMAGE** image) {
  if (*image) dropimage(*image);
  *image = nullptr;
}

const IMAGE* current_image(const Button* button) {
  if (!button || button->state_count <= 0) return nullptr;
  int s = button->state;
  if (s < 0 || s >= button->state_count) s = kButtonNormal;
  return button->images[s];
}

}  // namespace

void load_state_images(Button* button, const NameSlot* table, int states_per_theme, int states,
                       int theme) {
  if (!button) return;
  for (IMAGE*& image : button->images) drop(&image);
  button->state_count = 0;
  if (!table || states_per_theme <= 0) return;
  if (states > states_per_theme) states = states_per_theme;
  if (states > kButtonMaxStates) states = kButtonMaxStates;
  theme = theme_or_white(theme);
  for (int s = 0; s < states; ++s) {
    // Slots are NUL-padded but a full slot need not end in NUL.
    char name[kNameSlot + 1] = {};
    const char* slot = table[theme * states_per_theme + s];
    for (int i = 0; i < kNameSlot && slot[i]; ++i) name[i] = slot[i];
    button->images[s] = load_named(name);
  }
  button->state_count = states < 0 ? 0 : states;
  if (button->state < 0 || button->state >= button->state_count) button->state = kButtonNormal;
}

void load_tooltip_image(Button* button, const char* name) {
  if (!button) return;
  drop(&button->tooltip);
  if (name && name[0]) button->tooltip = load_named(name);
}

void draw_button_key(const Button* button, uint32_t key) {
  const IMAGE* image = current_image(button);
  if (!image) return;
  putimage_keyblend(currenttarget(), image, button->x, button->y, key, kButtonAlpha);
}

void draw_button(const Button* button) { draw_button_key(button, kButtonKey); }

void release_button(Button* button) {
  if (!button) return;
  for (IMAGE*& image : button->images) drop(&image);
  drop(&button->tooltip);
  button->state_count = 0;
}

bool button_hit(const Button* button, int x, int y) {
  return button && x > button->x && x < button->x + button->width && y > button->y &&
         y < button->y + button->height;
}
