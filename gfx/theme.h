// Themes: the theme index selects one of four picture sets and one column
// of every colour row. Index 0 BLACK, 1 WORKDAY, 2 STARS, 3 WHITE.
#pragma once
#include <cstdint>

constexpr int kThemeCount = 4;
constexpr int kThemeBlack = 0, kThemeWorkday = 1, kThemeStars = 2, kThemeWhite = 3;

enum ColourRow {
  kColourWindowBackground,
  kColourTopBar,
  kColourBand,  // band below the top bar, tool-strip background
  kColourBorder,
  kColourSizeReadout,
  kColourResizeHint,
  kColourTitleText,
  kColourListBackground,
  kColourRowCount,
};

// Every row is one 0xAARRGGBB value per theme.
constexpr uint32_t kColourRows[kColourRowCount][kThemeCount] = {
    {0xFFAAAA96, 0xFFD0D0CC, 0xFF2D393E, 0xFFEAEFF3},
    {0xFF080A07, 0xFF080A07, 0xFF0D1B22, 0xFFEAEFF3},
    {0xFF424339, 0xFF444440, 0xFF172931, 0xFFCAD5DD},
    {0xFF080A07, 0xFF080A07, 0xFF121212, 0xFFACB7BF},
    {0xFF5A5B51, 0xFF5A5B51, 0xFF366B8F, 0xFFC0CBD3},
    {0xFF32322E, 0xFF32322E, 0xFF32322E, 0xFF32322E},
    {0xFFD7D7CA, 0xFFEBEBEB, 0xFFEBEBEB, 0xFF000000},
    {0xFF424339, 0xFF3B3B3B, 0xFF0F181C, 0xFF96A7B1},
};

// An out-of-range index reads as WHITE, the set every opened document uses.
inline uint32_t theme_colour(ColourRow row, int theme) {
  if (theme < 0 || theme >= kThemeCount) theme = kThemeWhite;
  return kColourRows[row][theme];
}
