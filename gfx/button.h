// Image buttons: a rectangle, one picture per state loaded from a name table
// of the current theme, the current state, and an optional tooltip picture.
// Name tables hold 32-byte NUL-padded names ordered by theme (0-3) and,
// within a theme, by state (or by button, for a strip).
#pragma once
#include <cstdint>

struct IMAGE;

constexpr int kNameSlot = 32;
constexpr int kButtonMaxStates = 6;  // "_0".."_2", and "_3".."_5" of multi-state buttons
constexpr int kButtonNormal = 0, kButtonOver = 1, kButtonPressed = 2;
constexpr uint32_t kButtonKey = 0x000000;  // pure black is transparent
constexpr int kButtonAlpha = 255;

typedef char NameSlot[kNameSlot];

struct Button {
  int x, y, width, height;  // panel coordinates
  IMAGE* images[kButtonMaxStates];
  int state_count;
  int state;
  IMAGE* tooltip;  // the "_REM" picture, or null
};

// For each of `states` states: release the old image, make a 1 x 1 image
// and load table[theme * states_per_theme + state] (type "IMGS"). A missing
// picture stays 1 x 1 and empty.
void load_state_images(Button* button, const NameSlot* table, int states_per_theme, int states,
                       int theme);
// Loads the tooltip picture named by the slot (may be empty: no tooltip).
void load_tooltip_image(Button* button, const char* name);
// Draws the current state's picture at (x, y) of the current target with
// putimage_keyblend, key 0x000000, alpha 255.
void draw_button(const Button* button);
// The same with another key colour (the board tool strip keys out its band
// colour).
void draw_button_key(const Button* button, uint32_t key);
void release_button(Button* button);
// Strict inequalities on all four sides.
bool button_hit(const Button* button, int x, int y);
