// brevix-picgen: draws every interface picture the program names, for the
// four themes, with the graphics layer, and writes them to gfx/res as PNG
// (the start-page wallpaper as JPEG). Also writes the list of pictures and
// a contact sheet for review.
//
// Start reading at main.cpp. elements.cpp is the list of elements (what
// each picture shows, its size and its names); looks.cpp draws them;
// paint.cpp holds the anti-aliased shapes and the glyph and label drawing.
#pragma once
#include <cstdint>

struct IMAGE;

// [SECTION] PALETTES

struct Palette {
  const char* theme;                            // "BLACK", ... ; "" for pictures of no theme
  uint32_t window, topbar, band, border, list;  // the theme's colour rows
  uint32_t panel;                               // panels: left panel, tool strips of text panels
  uint32_t surface;                             // dialogs, menus, text panels
  uint32_t card;                                // node cards
  uint32_t line;                                // frame lines
  uint32_t text, muted;
  uint32_t accent, accent_text;
  uint32_t field, field_line;
  uint32_t tip_back, tip_text;
  uint32_t topbar_icon;
};

extern const Palette kPalettes[4];
extern const Palette kPlainPalette;

// [SECTION] ELEMENTS

// Which themes draw a picture of their own (the others borrow one).
enum Rows {
  kRowsOwn,               // all four
  kRowsWorkdayFromBlack,  // WORKDAY borrows BLACK's
  kRowsMiddleFromWhite,   // WORKDAY and STARS borrow WHITE's
  kRowsWhiteOnly,         // only WHITE draws (no theme choice)
  kRowsBlackOnly,         // only BLACK draws (one picture for all)
  kRowsZoomOut,           // WORKDAY borrows BLACK's "_1" only
  kRowsPlain,             // belongs to no theme
};

// The suffix sets.
enum Suffixes {
  kSufNone,        // ELEMENT
  kSufB3R,         // _0 _1 _2 _REM
  kSufB3,          // _0 _1 _2
  kSufB2,          // _0 _1
  kSufMax,         // _0 .. _5 _REM
  kSufCorners0,    // _0 .. _3: top left, bottom left, top right, bottom right
  kSufCorners1,    // _1 .. _4, same order
  kSufBarEnds,     // _1 left, _2 right
  kSufMar,         // _00 .. _03, corners
  kSufZu,          // _00 _01 _00_REM _10 _11 _10_REM
  kSufArgs,        // the style buttons
  kSufStars,       // 0 .. 4 without separator
  kSufPickStatus,  // _0 .. _3, _10 .. _13
  kSufCounter,     // _00 _01
};

// Where a picture sits: its see-through parts are blended for this colour.
enum Place { kOnTopBar, kOnBand, kOnPanel, kOnSurface, kOnCard, kOnPage, kOnDark };

enum Look {
  kLookWindowButton,  // top-bar style box with an icon; close turns red
  kLookTool,          // icon (and label) button with rounded hover
  kLookPrimary,       // filled accent button with a label
  kLookChip,          // outlined toggle with a label; on is filled
  kLookTab,           // flat tab with an icon or label; "_1" highlighted
  kLookCorner,        // corner piece of a framed box
  kLookCaseCorner,    // corner of a title-only bar, in the status colour
  kLookBarEnd,        // rounded end of a bar
  kLookCheck,         // check box; "_X" partly ticked
  kLookSwitch,        // on / off switch
  kLookWait,          // waiting dots, one frame per state
  kLookRow,           // row highlight
  kLookIcon,          // a glyph alone
  kLookDot,           // status dot
  kLookDialog,        // dialog background with title and fields
  kLookAvatar,        // default avatar
  kLookAvatarRing,    // round mask over the avatar
  kLookBadge,         // counter badge
  kLookStars,         // importance stars
  kLookWallpaper,     // start page band picture
  kLookTrack,         // slider track
  kLookKnob,          // slider knob
  kLookText,          // a text picture
  kLookGrip,          // resize grip
  kLookHue,           // colour strip
  kLookSelect,        // selection corner mark
  kLookProgressEnd,   // end cap of a progress bar
};

struct Element {
  const char* name;
  Rows rows;
  Suffixes suffixes;
  int width, height;
  Look look;
  Place place;
  uint32_t icon;     // Font Awesome code point, 0 none
  const char* text;  // label on the picture (GBK), or null
  const char* tip;   // tooltip text of "_REM" (GBK), or null
  uint32_t colour;   // look-specific colour (status, badge), 0 theme's
};

extern const Element kPicElements[];
extern const int kPicElementCount;

// One picture to draw: an element, a theme and one of its suffixes.
struct PictureJob {
  const Element* element;
  int theme;        // 0-3, -1 no theme
  char suffix[16];  // "_0", "_REM", "" ...
  char name[40];    // full name
};

// Every picture in order; returns the count (at most capacity).
int list_pictures(PictureJob* jobs, int capacity);

// [SECTION] DRAWING

// Draws the picture; the caller drops the image.
IMAGE* draw_picture(const PictureJob& job);
// The colour the picture is meant to be drawn over.
uint32_t picture_backdrop(const PictureJob& job);

// [SECTION] PAINT (anti-aliased, for a picture whose clear parts are pure
// black: edges are blended with the matte colour, the colour of what the
// picture is drawn over)

uint32_t mix(uint32_t a, uint32_t b, double t);  // a..b, rgb only
IMAGE* new_picture(int width, int height);       // all pure black, clear
void set_matte(uint32_t rgb);
void fill_picture(IMAGE* image, uint32_t rgb);
void paint_round_rect(IMAGE* image, double x, double y, double w, double h, double r, uint32_t rgb);
void paint_round_frame(IMAGE* image, double x, double y, double w, double h, double r, double t,
                       uint32_t rgb);
void paint_disc(IMAGE* image, double cx, double cy, double r, uint32_t rgb);
void paint_ring(IMAGE* image, double cx, double cy, double r, double t, uint32_t rgb);
void paint_line(IMAGE* image, double x0, double y0, double x1, double y1, double t, uint32_t rgb);
// A Font Awesome glyph of about px pixels centred on (cx, cy).
void paint_icon(IMAGE* image, uint32_t code, int px, double cx, double cy, uint32_t rgb);
// GBK text centred on (cx, cy) in "微软雅黑" px pixels high.
void paint_label(IMAGE* image, const char* text, int px, bool bold, double cx, double cy,
                 uint32_t rgb);
int label_width(const char* text, int px, bool bold);
// Makes sure no drawn pixel is pure black (pure black is see-through).
void keep_dark_pixels_visible(IMAGE* image);
