// Themes: the theme index selects one of four picture sets and one column
// of every colour row. Index 0 BLACK, 1 WORKDAY, 2 STARS, 3 WHITE.
//
// Owns the colour rows, the per-element picture name tables (with the rows
// where one theme borrows another theme's picture), the list of pictures
// that belong to no theme, and the fonts table. All of it is constant data;
// no lock is needed.
#pragma once
#include <cstdint>

#include "gfx/button.h"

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
inline int theme_or_white(int theme) {
  return theme < 0 || theme >= kThemeCount ? kThemeWhite : theme;
}

inline uint32_t theme_colour(ColourRow row, int theme) {
  return kColourRows[row][theme_or_white(theme)];
}

// [SECTION] FONTS
// Face names as the program passes them (GBK bytes; written as escapes so
// that every compiler gives the same bytes).

enum FontRole {
  kFontInterface,  // bars, buttons drawn as text, titles, lists, dialogs, notes
  kFontContent,    // text-area content, dialog edit fields, notes' body text
  kFontCode,       // code-like and numeric text, note radar, raw AI text
  kFontReadout,    // the large window-size read-out
  kFontHeading,    // one heading of the rule-file panel
  kFontDefault,    // the graphics layer's default on a new image
  kFontRoleCount,
};

constexpr const char* kFontFaces[kFontRoleCount] = {
    "\xCE\xA2\xC8\xED\xD1\xC5\xBA\xDA",  // 微软雅黑
    "\xCB\xCE\xCC\xE5",                  // 宋体
    "Consolas",
    "Tahoma",
    "\xBA\xDA\xCC\xE5",  // 黑体
    "SimSun",
};

constexpr int kReadoutFontHeight = 45;

// [SECTION] NAME TABLES
// One table per themed element: kThemeCount rows of `per_theme` 32-byte
// slots, theme 0 first. The first `states` slots of a row are the state
// pictures ("_0", "_1", ...); a row may carry one more slot, the "_REM"
// tooltip, at `tooltip`. A row may name another theme's picture where a set
// has no picture of its own.

enum ElementId {
  // Top bar.
  kElTopClose,
  kElTopMin,
  kElTopMax,
  kElTopRewin,
  kElTopLock,
  // Board tool strip, in strip order, then the rest of the strip.
  kElTAddBoard,
  kElTAddCase,
  kElTTrim,
  kElTZoomBar,
  kElTPin,
  kElTShow,
  kElTStatus,
  kElTLink,
  kElTCustom,
  kElTPasswd,
  kElTOption,
  kElTAddInfo,
  kElTZoomMove,
  kElTZoomIn,
  kElTZoomOut,
  kElTFind,
  kElTAi,
  kElTLeft,
  kElTRight,
  kElTSlotArrow,
  // Left panel.
  kElLeftBar,
  kElLeftPreview,
  kElLeftOp,
  kElLeftNew,
  kElLeftNote,
  kElLeftRen,
  kElLeftReply,
  kElLeftSend,
  kElLeftAttr,
  kElLeftToAi,
  kElLeftWexley,
  kElLeftWait,
  kElLeftProcLeft,
  kElLeftProcRight,
  kElLeftHead,
  kElLeftHeadBack2,
  kElLeftHelp,
  kElLeftMemory,
  kElLeftName,
  kElLeftSwRed,
  kElLeftSwGreen,
  kElLeftSwYellow,
  kElLeftSwNull,
  // Text tool strips.
  kElToolsAdd,
  kElToolsChinese,
  kElToolsContinue,
  kElToolsCopy,
  kElToolsEnglish,
  kElToolsJapanese,
  kElToolsModify,
  kElToolsOpen,
  kElToolsRemove,
  kElToolsReplace,
  kElToolsReset,
  kElToolsRewrite,
  kElToolsSave,
  kElToolsStop,
  kElToolsSwitch,
  kElToolsUnpack,
  kElToolsZoomIn,
  kElToolsZoomOut,
  kElToolsZu,
  kElBangFragment,
  kElBangSmall,
  kElBangLarge,
  kElDraftBoxReport,
  kElDraftCheck,
  kElDraftCheckX,
  kElDraftSetup,
  kElDraftSetup2,
  kElDraftText,
  kElDraftText2,
  kElSwBox,
  kElArgs,
  // Slots and AI panel.
  kElSlotAllStart,
  kElSlotMerge,
  kElSlotWait,
  kElSlotReset,
  kElSlotResize,
  kElSlotAiLeft,
  kElSlotAiRight,
  kElSlotMargin,
  kElSlotMarginAsk,
  kElSlotMarginBar,
  kElSlotMarginReply,
  kElAskTitle,
  kElAskNote,
  kElAskSend,
  kElAskBoxSrcData,
  kElAskBoxReport,
  kElAskBoxDraft,
  kElReplyBuild,
  kElReplyReport,
  kElReplyBoxText,
  kElReplyClose,
  kElReplyMax,
  kElReplyMin,
  // Board and cards.
  kElCaseGreen,
  kElCaseRed,
  kElCaseYellow,
  kElCaseNull,
  kElCaseMar,
  kElCasePull,
  kElCaseTabLink,
  kElCaseTabNote,
  kElCaseViewLink,
  kElRulerMiddle,
  kElMapMark,
  kElMapPos,
  kElMapUnmark,
  kElListPull,
  kElSearch,
  kElSearchMargin,
  kElArrow,
  kElResize,
  // Dialog boxes.
  kElNewboxTitle,
  kElNewboxBoard,
  kElNewboxCase,
  kElNewboxLock,
  kElNewboxResize,
  kElNewboxPwdSet,
  kElNewboxPwdReset,
  kElNewboxYes,
  kElNewboxNo,
  kElOptionOpen,
  kElOptionClose,
  kElRenboxGen,
  kElRenboxYes,
  kElRenboxNo,
  kElAboutMargin,
  kElUpdateMargin,
  kElUpdateYes,
  kElUpdateNo,
  // Context menu.
  kElAutomenuMargin,
  kElementCount,
};

// A row may hold a set of buttons ("TOOLS_ZU", "ARGS"): button k's slots
// start at k * stride; a single button has stride == per_theme.
struct ElementNames {
  const char* element;    // e.g. "TOP_CLOSE"
  const NameSlot* slots;  // kThemeCount * per_theme
  int per_theme;
  int states;   // state pictures of one button
  int tooltip;  // slot of the "_REM" picture within a button's slots, -1 none
  int stride;   // slots per button
};

extern const ElementNames kElementNames[kElementCount];

// The board tool strip's 11 buttons, by strip index (Part of the main
// window's layout).
constexpr int kStripButtonCount = 11;
extern const ElementId kStripButtons[kStripButtonCount];

// Pictures that belong to no theme (start page, marks, menu, list scrolling,
// counters, the pin stroke).
extern const NameSlot kPlainNames[];
extern const int kPlainNameCount;

inline const ElementNames* element_names(ElementId id) { return &kElementNames[id]; }
// Null when no element has that name.
const ElementNames* find_element_names(const char* element);
// The slot `index` of the theme's row; an out-of-range theme reads as
// WHITE, an out-of-range index as "" (loads nothing).
const char* theme_name(const ElementNames* names, int theme, int index);
// Loads the state pictures and, when the table has one, the tooltip, of
// button `index` of the row (0 for a single button). A missing picture
// loads as a 1 x 1 empty image.
void load_element(Button* button, const ElementNames* names, int theme, int index = 0);
// Buttons in one row of the table.
inline int element_buttons(const ElementNames* names) {
  return names->stride > 0 ? names->per_theme / names->stride : 0;
}
