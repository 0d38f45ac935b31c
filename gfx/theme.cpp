// Name tables of the themed pictures and the list of pictures that belong
// to no theme. Rows are written out per theme so that a row borrowing
// another theme's picture is visible where it is.
#include "gfx/theme.h"

#include <cstring>

#include "gfx/gfx.h"

namespace {

// Row layouts: the suffixes of one theme's row.
#define B3R(T, E) \
  {T "_" E "_0"}, {T "_" E "_1"}, {T "_" E "_2"}, { T "_" E "_REM" }
// Three state pictures and no tooltip, e.g. B3("BLACK", "ARROW") gives BLACK_ARROW_0,
// BLACK_ARROW_1, BLACK_ARROW_2; counted by kPerB3.
#define B3(T, E) \
  {T "_" E "_0"}, {T "_" E "_1"}, { T "_" E "_2" }
// Two state pictures, "_0" and "_1", counted by kPerB2.
#define B2(T, E) \
  {T "_" E "_0"}, { T "_" E "_1" }
// One picture with no suffix, e.g. ONE("WHITE", "MAP_MARK") gives WHITE_MAP_MARK; counted by
// kPerOne.
#define ONE(T, E) \
  { T "_" E }
// Four pictures numbered from 0, used by the margin and card rows with kPerCorner.
#define C0(T, E) \
  {T "_" E "_0"}, {T "_" E "_1"}, {T "_" E "_2"}, { T "_" E "_3" }
// Four pictures numbered from 1, so slot 0 of a row names the "_1" picture and slot 3 the "_4"
// one.
#define C1(T, E) \
  {T "_" E "_1"}, {T "_" E "_2"}, {T "_" E "_3"}, { T "_" E "_4" }
// Two pictures, "_1" and "_2", counted by kPerBar rather than kPerB2.
#define CB(T, E) \
  {T "_" E "_1"}, { T "_" E "_2" }
// Four pictures with two-digit suffixes "_00" to "_03", counted by kPerCorner.
#define MAR(T, E) \
  {T "_" E "_00"}, {T "_" E "_01"}, {T "_" E "_02"}, { T "_" E "_03" }
// Seven slots: "_0" to "_5", then "_REM" last; tipped() with kPerMax therefore gives 6 states and
// the tooltip at slot 6.
#define MAX(T, E) \
  B3(T, E), {T "_" E "_3"}, {T "_" E "_4"}, {T "_" E "_5"}, { T "_" E "_REM" }
// Two buttons of three slots each: "_00", "_01", "_00_REM", then "_10", "_11", "_10_REM". Button 1
// starts at slot 3, which is why kZuStride is 3 and the tooltip offset is 2.
#define ZU(T, E)                                                                             \
  {T "_" E "_00"}, {T "_" E "_01"}, {T "_" E "_00_REM"}, {T "_" E "_10"}, {T "_" E "_11"}, { \
    T "_" E "_10_REM"                                                                        \
  }
// The style buttons: the clear button, then group g's options o, each off
// ("0") and on ("1").
#define ARGS_OPT(T, E, go) \
  {T "_" E "_" go "0"}, { T "_" E "_" go "1" }
// Thirteen ARGS_OPT pairs give 26 slots per row (kPerArgs). With kArgsStride 2, each pair is one
// button with an off and an on picture.
#define ARGS(T, E)                                                                            \
  ARGS_OPT(T, E, "00"), ARGS_OPT(T, E, "01"), ARGS_OPT(T, E, "11"), ARGS_OPT(T, E, "12"),     \
      ARGS_OPT(T, E, "13"), ARGS_OPT(T, E, "21"), ARGS_OPT(T, E, "22"), ARGS_OPT(T, E, "23"), \
      ARGS_OPT(T, E, "24"), ARGS_OPT(T, E, "31"), ARGS_OPT(T, E, "32"), ARGS_OPT(T, E, "33"), \
      ARGS_OPT(T, E, "34")

// Which theme's picture each row names.
#define OWN(L, E) L("BLACK", E), L("WORKDAY", E), L("STARS", E), L("WHITE", E)
// The WORKDAY row names BLACK's pictures; the other rows are the theme's own.
#define WORKDAY_FROM_BLACK(L, E) L("BLACK", E), L("BLACK", E), L("STARS", E), L("WHITE", E)
// The WORKDAY and STARS rows both name WHITE's pictures; only BLACK keeps its own.
#define MIDDLE_FROM_WHITE(L, E) L("BLACK", E), L("WHITE", E), L("WHITE", E), L("WHITE", E)
// All four rows name WHITE's pictures, so the theme index makes no difference for such an element.
#define ALL_WHITE(L, E) L("WHITE", E), L("WHITE", E), L("WHITE", E), L("WHITE", E)

// Slots per theme row for each layout macro; each must equal the number of names the macro writes
// (MAX: 3 + 3 + 1 = 7, ARGS: 13 x 2 = 26). They are passed to the entry helpers below and checked
// only where ROWS_OK is used.
constexpr int kPerB3R = 4, kPerB3 = 3, kPerB2 = 2, kPerOne = 1, kPerCorner = 4, kPerBar = 2,
              kPerMax = 7, kPerZu = 6, kPerArgs = 26;

// Expands ROWS with layout L into the four theme rows in theme order 0 to 3. For example,
// TABLE(kTopClose, B3R, OWN, "TOP_CLOSE") gives 16 names, BLACK_TOP_CLOSE_0 through
// WHITE_TOP_CLOSE_REM.
#define TABLE(id, L, ROWS, E) const NameSlot id[] = {ROWS(L, E)};

// The order of these tables does not matter; each one is tied to its element only through the
// matching entry in kElementNames.
TABLE(kTopClose, B3R, OWN, "TOP_CLOSE")
TABLE(kTopMin, B3R, OWN, "TOP_MIN")
TABLE(kTopMax, MAX, OWN, "TOP_MAX")
TABLE(kTopRewin, B3R, OWN, "TOP_REWIN")
TABLE(kTopLock, B3R, OWN, "TOP_LOCK")

TABLE(kTAddBoard, B3R, OWN, "T_ADD_BOARD")
TABLE(kTAddCase, B3R, OWN, "T_ADD_CASE")
TABLE(kTTrim, B3R, OWN, "T_TRIM")
TABLE(kTZoomBar, ONE, OWN, "T_ZOOM_BAR")
TABLE(kTPin, B3R, OWN, "T_PIN")
TABLE(kTShow, B3R, OWN, "T_SHOW")
TABLE(kTStatus, B3R, OWN, "T_STATUS")
TABLE(kTLink, B3R, OWN, "T_LINK")
TABLE(kTCustom, B3R, OWN, "T_CUSTOM")
TABLE(kTPasswd, B3R, OWN, "T_PASSWD")
TABLE(kTOption, B3R, OWN, "T_OPTION")
TABLE(kTAddInfo, B3R, OWN, "T_ADD_INFO")
TABLE(kTZoomMove, B3, OWN, "T_ZOOM_MOVE")
TABLE(kTZoomIn, B3R, OWN, "T_ZOOM_IN")
// WORKDAY has no highlighted zoom-out picture of its own.
const NameSlot kTZoomOut[] = {
    B3R("BLACK", "T_ZOOM_OUT"), {"WORKDAY_T_ZOOM_OUT_0"},   {"BLACK_T_ZOOM_OUT_1"},
    {"WORKDAY_T_ZOOM_OUT_2"},   {"WORKDAY_T_ZOOM_OUT_REM"}, B3R("STARS", "T_ZOOM_OUT"),
    B3R("WHITE", "T_ZOOM_OUT"),
};
TABLE(kTFind, B3R, OWN, "T_FIND")
TABLE(kTAi, B3R, OWN, "T_AI")
TABLE(kTLeft, B3R, OWN, "T_LEFT")
TABLE(kTRight, B3R, OWN, "T_RIGHT")
TABLE(kTSlotArrow, B3, OWN, "T_SLOT_ARROW")

TABLE(kLeftBar, B2, OWN, "LEFT_BAR")
TABLE(kLeftPreview, B3R, OWN, "LEFT_PREVIEW")
TABLE(kLeftOp, B3, MIDDLE_FROM_WHITE, "LEFT_OP")
TABLE(kLeftNew, B2, OWN, "LEFT_NEW")
TABLE(kLeftNote, B3R, OWN, "LEFT_NOTE")
TABLE(kLeftRen, B2, OWN, "LEFT_REN")
TABLE(kLeftReply, B3R, OWN, "LEFT_REPLY")
TABLE(kLeftSend, B3R, OWN, "LEFT_SEND")
TABLE(kLeftAttr, B3R, OWN, "LEFT_ATTR")
TABLE(kLeftToAi, B3R, OWN, "LEFT_TOAI")
TABLE(kLeftWexley, B3R, OWN, "LEFT_WEXLEY")
TABLE(kLeftWait, B3, OWN, "LEFT_WAIT")
TABLE(kLeftProcLeft, ONE, OWN, "LEFT_PROC_LEFT")
TABLE(kLeftProcRight, ONE, OWN, "LEFT_PROC_RIGHT")
TABLE(kLeftHead, ONE, OWN, "LEFT_HEAD")
TABLE(kLeftHeadBack2, ONE, OWN, "LEFT_HEAD_BACK2")
TABLE(kLeftHelp, B3R, OWN, "LEFT_HELP")
TABLE(kLeftMemory, B3R, OWN, "LEFT_MEMORY")
TABLE(kLeftName, B2, OWN, "LEFT_NAME")
TABLE(kLeftSwRed, B2, OWN, "LEFT_SW_RED")
TABLE(kLeftSwGreen, B2, OWN, "LEFT_SW_GREEN")
TABLE(kLeftSwYellow, B2, OWN, "LEFT_SW_YELLOW")
TABLE(kLeftSwNull, B2, OWN, "LEFT_SW_NULL")

TABLE(kToolsAdd, B3R, OWN, "TOOLS_ADD")
TABLE(kToolsChinese, B3R, OWN, "TOOLS_CHINESE")
TABLE(kToolsContinue, B3R, OWN, "TOOLS_CONTINUE")
TABLE(kToolsCopy, B3R, OWN, "TOOLS_COPY")
TABLE(kToolsEnglish, B3R, OWN, "TOOLS_ENGLISH")
TABLE(kToolsJapanese, B3R, OWN, "TOOLS_JAPANESE")
TABLE(kToolsModify, B3R, OWN, "TOOLS_MODIFY")
TABLE(kToolsOpen, B3R, OWN, "TOOLS_OPEN")
TABLE(kToolsRemove, B3R, OWN, "TOOLS_REMOVE")
TABLE(kToolsReplace, B3R, OWN, "TOOLS_REPLACE")
TABLE(kToolsReset, B3R, OWN, "TOOLS_RESET")
TABLE(kToolsRewrite, B3R, OWN, "TOOLS_REWRITE")
TABLE(kToolsSave, B3R, OWN, "TOOLS_SAVE")
TABLE(kToolsStop, B3R, OWN, "TOOLS_STOP")
TABLE(kToolsSwitch, B3R, OWN, "TOOLS_SWITCH")
TABLE(kToolsUnpack, B3R, OWN, "TOOLS_UNPACK")
TABLE(kToolsZoomIn, B3R, OWN, "TOOLS_ZOOM_IN")
TABLE(kToolsZoomOut, B3R, OWN, "TOOLS_ZOOM_OUT")
// The draft list's transfer buttons carry no theme choice.
TABLE(kToolsZu, ZU, ALL_WHITE, "TOOLS_ZU")
TABLE(kBangFragment, B3R, MIDDLE_FROM_WHITE, "BANG_FRAGMENT")
TABLE(kBangSmall, B3R, MIDDLE_FROM_WHITE, "BANG_SMALL")
TABLE(kBangLarge, B3R, MIDDLE_FROM_WHITE, "BANG_LARGE")
TABLE(kDraftBoxReport, B3R, OWN, "DRAFT_BOX_REPORT")
TABLE(kDraftCheck, B2, OWN, "DRAFT_CHECK")
TABLE(kDraftCheckX, ONE, OWN, "DRAFT_CHECK_X")
TABLE(kDraftSetup, B3R, OWN, "DRAFT_SETUP")
TABLE(kDraftSetup2, B3R, OWN, "DRAFT_SETUP2")
TABLE(kDraftText, ONE, OWN, "DRAFT_TEXT")
TABLE(kDraftText2, ONE, OWN, "DRAFT_TEXT2")
TABLE(kSwBox, B2, MIDDLE_FROM_WHITE, "SW_BOX")
TABLE(kArgs, ARGS, OWN, "ARGS")

TABLE(kSlotAllStart, B3R, OWN, "SLOT_ALLSTART")
TABLE(kSlotMerge, B3R, OWN, "SLOT_MERGE")
TABLE(kSlotWait, B3, OWN, "SLOT_WAIT")
TABLE(kSlotReset, B3R, OWN, "SLOT_RESET")
TABLE(kSlotResize, B3R, OWN, "SLOT_RESIZE")
TABLE(kSlotAiLeft, B3R, OWN, "SLOT_AI_LEFT")
TABLE(kSlotAiRight, B3R, OWN, "SLOT_AI_RIGHT")
TABLE(kSlotMargin, C1, OWN, "SLOT_MARGIN")
TABLE(kSlotMarginAsk, C1, OWN, "SLOT_MARGIN_ASK")
TABLE(kSlotMarginBar, CB, OWN, "SLOT_MARGIN_BAR")
TABLE(kSlotMarginReply, C1, OWN, "SLOT_MARGIN_REPLY")
TABLE(kAskTitle, ONE, OWN, "ASK_TITLE")
TABLE(kAskNote, ONE, OWN, "ASK_NOTE")
TABLE(kAskSend, B3R, OWN, "ASK_SEND")
TABLE(kAskBoxSrcData, B3R, OWN, "ASK_BOX_SRCDATA")
TABLE(kAskBoxReport, B3R, OWN, "ASK_BOX_REPORT")
TABLE(kAskBoxDraft, B3R, OWN, "ASK_BOX_DRAFT")
TABLE(kReplyBuild, B3R, OWN, "REPLY_BUILD")
TABLE(kReplyReport, B3R, OWN, "REPLY_REPORT")
TABLE(kReplyBoxText, B3R, OWN, "REPLY_BOX_TEXT")
TABLE(kReplyClose, B3R, OWN, "REPLY_CLOSE")
TABLE(kReplyMax, B3R, OWN, "REPLY_MAX")
TABLE(kReplyMin, B3R, OWN, "REPLY_MIN")

TABLE(kCaseGreen, C0, OWN, "CASE_GREEN")
TABLE(kCaseRed, C0, OWN, "CASE_RED")
TABLE(kCaseYellow, C0, OWN, "CASE_YELLOW")
TABLE(kCaseNull, C0, OWN, "CASE_NULL")
TABLE(kCaseMar, MAR, OWN, "CASE_MAR")
TABLE(kCasePull, B3, OWN, "CASE_PULL")
TABLE(kCaseTabLink, B2, OWN, "CASE_TAB_LINK")
TABLE(kCaseTabNote, B2, OWN, "CASE_TAB_NOTE")
TABLE(kCaseViewLink, B2, OWN, "CASE_VIEWLINK")
TABLE(kRulerMiddle, ONE, OWN, "RULER_MIDDLE")
TABLE(kMapMark, ONE, OWN, "MAP_MARK")
TABLE(kMapPos, ONE, OWN, "MAP_POS")
TABLE(kMapUnmark, ONE, OWN, "MAP_UNMARK")
TABLE(kListPull, B3, OWN, "LIST_PULL")
TABLE(kSearch, B3R, WORKDAY_FROM_BLACK, "SEARCH")
TABLE(kSearchMargin, C0, OWN, "SEARCH_MARGIN")
TABLE(kArrow, B3, WORKDAY_FROM_BLACK, "ARROW")
// One grip picture serves every theme.
const NameSlot kResize[] = {{"BLACK_RESIZE"}, {"BLACK_RESIZE"}, {"BLACK_RESIZE"}, {"BLACK_RESIZE"}};

// Dialog pictures. Only the Yes/No rows of the rename and update boxes let WORKDAY borrow BLACK's
// pictures.
TABLE(kNewboxTitle, ONE, OWN, "NEWBOX_TITLE")
TABLE(kNewboxBoard, ONE, OWN, "NEWBOX_BOARD")
TABLE(kNewboxCase, ONE, OWN, "NEWBOX_CASE")
TABLE(kNewboxLock, ONE, OWN, "NEWBOX_LOCK")
TABLE(kNewboxResize, ONE, OWN, "NEWBOX_RESIZE")
TABLE(kNewboxPwdSet, ONE, OWN, "NEWBOX_PWDSET")
TABLE(kNewboxPwdReset, ONE, OWN, "NEWBOX_PWDRESET")
TABLE(kNewboxYes, B2, OWN, "NEWBOX_YES")
TABLE(kNewboxNo, B2, OWN, "NEWBOX_NO")
TABLE(kOptionOpen, ONE, OWN, "OPTION_OPEN")
TABLE(kOptionClose, ONE, OWN, "OPTION_CLOSE")
TABLE(kRenboxGen, ONE, OWN, "RENBOX_GEN")
TABLE(kRenboxYes, B2, WORKDAY_FROM_BLACK, "RENBOX_YES")
TABLE(kRenboxNo, B2, WORKDAY_FROM_BLACK, "RENBOX_NO")
TABLE(kAboutMargin, C0, OWN, "ABOUT_MARGIN")
TABLE(kUpdateMargin, C0, OWN, "UPDATE_MARGIN")
TABLE(kUpdateYes, B2, WORKDAY_FROM_BLACK, "UPDATE_YES")
TABLE(kUpdateNo, B2, WORKDAY_FROM_BLACK, "UPDATE_NO")
TABLE(kAutomenuMargin, C0, OWN, "AUTOMENU_MARGIN")

constexpr int kNoTooltip = -1;

// Entry helpers: buttons with a tooltip, state sets without, single pictures.
constexpr ElementNames tipped(const char* e, const NameSlot* t, int per = kPerB3R) {
  // A single button whose last slot is the "_REM" tooltip: for per 4, states is 3 ("_0" to "_2"),
  // the tooltip is at slot 3, and stride equals per, so the row holds one button.
  return {e, t, per, per - 1, per - 1, per};
}
// A single button with no tooltip, where every slot in the row is a state picture.
constexpr ElementNames states(const char* e, const NameSlot* t, int per) {
  // stride == per makes element_buttons() return 1.
  return {e, t, per, per, kNoTooltip, per};
}
// A row of several buttons, each `stride` slots.
constexpr ElementNames button_set(const char* e, const NameSlot* t, int per, int stride,
                                  int tooltip) {
  // With a tooltip, the last slot of each stride is the tooltip, so states is stride - 1. Without
  // one, the whole stride is states. For TOOLS_ZU (per 6, stride 3, tooltip 2) this gives 2 states
  // and 2 buttons. For ARGS (per 26, stride 2, no tooltip) it gives 2 states and 13 buttons.
  return {e, t, per, tooltip < 0 ? stride : stride - 1, tooltip, stride};
}
// Each stride must divide its row length, or element_buttons() drops the leftover slots by integer
// division.
constexpr int kZuStride = 3, kArgsStride = 2;

}  // namespace

// Entries must appear in exactly the order of ElementId, because element_names() indexes this
// array by id. The per value given to each helper must match the layout macro its table was built
// with, or theme rows after the first are read at the wrong offsets.
const ElementNames kElementNames[kElementCount] = {
    tipped("TOP_CLOSE", kTopClose),
    tipped("TOP_MIN", kTopMin),
    tipped("TOP_MAX", kTopMax, kPerMax),
    tipped("TOP_REWIN", kTopRewin),
    tipped("TOP_LOCK", kTopLock),

    tipped("T_ADD_BOARD", kTAddBoard),
    tipped("T_ADD_CASE", kTAddCase),
    tipped("T_TRIM", kTTrim),
    states("T_ZOOM_BAR", kTZoomBar, kPerOne),
    tipped("T_PIN", kTPin),
    tipped("T_SHOW", kTShow),
    tipped("T_STATUS", kTStatus),
    tipped("T_LINK", kTLink),
    tipped("T_CUSTOM", kTCustom),
    tipped("T_PASSWD", kTPasswd),
    tipped("T_OPTION", kTOption),
    tipped("T_ADD_INFO", kTAddInfo),
    states("T_ZOOM_MOVE", kTZoomMove, kPerB3),
    tipped("T_ZOOM_IN", kTZoomIn),
    tipped("T_ZOOM_OUT", kTZoomOut),
    tipped("T_FIND", kTFind),
    tipped("T_AI", kTAi),
    tipped("T_LEFT", kTLeft),
    tipped("T_RIGHT", kTRight),
    states("T_SLOT_ARROW", kTSlotArrow, kPerB3),

    states("LEFT_BAR", kLeftBar, kPerB2),
    tipped("LEFT_PREVIEW", kLeftPreview),
    states("LEFT_OP", kLeftOp, kPerB3),
    states("LEFT_NEW", kLeftNew, kPerB2),
    tipped("LEFT_NOTE", kLeftNote),
    states("LEFT_REN", kLeftRen, kPerB2),
    tipped("LEFT_REPLY", kLeftReply),
    tipped("LEFT_SEND", kLeftSend),
    tipped("LEFT_ATTR", kLeftAttr),
    tipped("LEFT_TOAI", kLeftToAi),
    tipped("LEFT_WEXLEY", kLeftWexley),
    states("LEFT_WAIT", kLeftWait, kPerB3),
    states("LEFT_PROC_LEFT", kLeftProcLeft, kPerOne),
    states("LEFT_PROC_RIGHT", kLeftProcRight, kPerOne),
    states("LEFT_HEAD", kLeftHead, kPerOne),
    states("LEFT_HEAD_BACK2", kLeftHeadBack2, kPerOne),
    tipped("LEFT_HELP", kLeftHelp),
    tipped("LEFT_MEMORY", kLeftMemory),
    states("LEFT_NAME", kLeftName, kPerB2),
    states("LEFT_SW_RED", kLeftSwRed, kPerB2),
    states("LEFT_SW_GREEN", kLeftSwGreen, kPerB2),
    states("LEFT_SW_YELLOW", kLeftSwYellow, kPerB2),
    states("LEFT_SW_NULL", kLeftSwNull, kPerB2),

    tipped("TOOLS_ADD", kToolsAdd),
    tipped("TOOLS_CHINESE", kToolsChinese),
    tipped("TOOLS_CONTINUE", kToolsContinue),
    tipped("TOOLS_COPY", kToolsCopy),
    tipped("TOOLS_ENGLISH", kToolsEnglish),
    tipped("TOOLS_JAPANESE", kToolsJapanese),
    tipped("TOOLS_MODIFY", kToolsModify),
    tipped("TOOLS_OPEN", kToolsOpen),
    tipped("TOOLS_REMOVE", kToolsRemove),
    tipped("TOOLS_REPLACE", kToolsReplace),
    tipped("TOOLS_RESET", kToolsReset),
    tipped("TOOLS_REWRITE", kToolsRewrite),
    tipped("TOOLS_SAVE", kToolsSave),
    tipped("TOOLS_STOP", kToolsStop),
    tipped("TOOLS_SWITCH", kToolsSwitch),
    tipped("TOOLS_UNPACK", kToolsUnpack),
    tipped("TOOLS_ZOOM_IN", kToolsZoomIn),
    tipped("TOOLS_ZOOM_OUT", kToolsZoomOut),
    button_set("TOOLS_ZU", kToolsZu, kPerZu, kZuStride, kZuStride - 1),
    tipped("BANG_FRAGMENT", kBangFragment),
    tipped("BANG_SMALL", kBangSmall),
    tipped("BANG_LARGE", kBangLarge),
    tipped("DRAFT_BOX_REPORT", kDraftBoxReport),
    states("DRAFT_CHECK", kDraftCheck, kPerB2),
    states("DRAFT_CHECK_X", kDraftCheckX, kPerOne),
    tipped("DRAFT_SETUP", kDraftSetup),
    tipped("DRAFT_SETUP2", kDraftSetup2),
    states("DRAFT_TEXT", kDraftText, kPerOne),
    states("DRAFT_TEXT2", kDraftText2, kPerOne),
    states("SW_BOX", kSwBox, kPerB2),
    button_set("ARGS", kArgs, kPerArgs, kArgsStride, kNoTooltip),

    tipped("SLOT_ALLSTART", kSlotAllStart),
    tipped("SLOT_MERGE", kSlotMerge),
    states("SLOT_WAIT", kSlotWait, kPerB3),
    tipped("SLOT_RESET", kSlotReset),
    tipped("SLOT_RESIZE", kSlotResize),
    tipped("SLOT_AI_LEFT", kSlotAiLeft),
    tipped("SLOT_AI_RIGHT", kSlotAiRight),
    states("SLOT_MARGIN", kSlotMargin, kPerCorner),
    states("SLOT_MARGIN_ASK", kSlotMarginAsk, kPerCorner),
    states("SLOT_MARGIN_BAR", kSlotMarginBar, kPerBar),
    states("SLOT_MARGIN_REPLY", kSlotMarginReply, kPerCorner),
    states("ASK_TITLE", kAskTitle, kPerOne),
    states("ASK_NOTE", kAskNote, kPerOne),
    tipped("ASK_SEND", kAskSend),
    tipped("ASK_BOX_SRCDATA", kAskBoxSrcData),
    tipped("ASK_BOX_REPORT", kAskBoxReport),
    tipped("ASK_BOX_DRAFT", kAskBoxDraft),
    tipped("REPLY_BUILD", kReplyBuild),
    tipped("REPLY_REPORT", kReplyReport),
    tipped("REPLY_BOX_TEXT", kReplyBoxText),
    tipped("REPLY_CLOSE", kReplyClose),
    tipped("REPLY_MAX", kReplyMax),
    tipped("REPLY_MIN", kReplyMin),

    states("CASE_GREEN", kCaseGreen, kPerCorner),
    states("CASE_RED", kCaseRed, kPerCorner),
    states("CASE_YELLOW", kCaseYellow, kPerCorner),
    states("CASE_NULL", kCaseNull, kPerCorner),
    states("CASE_MAR", kCaseMar, kPerCorner),
    states("CASE_PULL", kCasePull, kPerB3),
    states("CASE_TAB_LINK", kCaseTabLink, kPerB2),
    states("CASE_TAB_NOTE", kCaseTabNote, kPerB2),
    states("CASE_VIEWLINK", kCaseViewLink, kPerB2),
    states("RULER_MIDDLE", kRulerMiddle, kPerOne),
    states("MAP_MARK", kMapMark, kPerOne),
    states("MAP_POS", kMapPos, kPerOne),
    states("MAP_UNMARK", kMapUnmark, kPerOne),
    states("LIST_PULL", kListPull, kPerB3),
    tipped("SEARCH", kSearch),
    states("SEARCH_MARGIN", kSearchMargin, kPerCorner),
    states("ARROW", kArrow, kPerB3),
    states("RESIZE", kResize, kPerOne),

    states("NEWBOX_TITLE", kNewboxTitle, kPerOne),
    states("NEWBOX_BOARD", kNewboxBoard, kPerOne),
    states("NEWBOX_CASE", kNewboxCase, kPerOne),
    states("NEWBOX_LOCK", kNewboxLock, kPerOne),
    states("NEWBOX_RESIZE", kNewboxResize, kPerOne),
    states("NEWBOX_PWDSET", kNewboxPwdSet, kPerOne),
    states("NEWBOX_PWDRESET", kNewboxPwdReset, kPerOne),
    states("NEWBOX_YES", kNewboxYes, kPerB2),
    states("NEWBOX_NO", kNewboxNo, kPerB2),
    states("OPTION_OPEN", kOptionOpen, kPerOne),
    states("OPTION_CLOSE", kOptionClose, kPerOne),
    states("RENBOX_GEN", kRenboxGen, kPerOne),
    states("RENBOX_YES", kRenboxYes, kPerB2),
    states("RENBOX_NO", kRenboxNo, kPerB2),
    states("ABOUT_MARGIN", kAboutMargin, kPerCorner),
    states("UPDATE_MARGIN", kUpdateMargin, kPerCorner),
    states("UPDATE_YES", kUpdateYes, kPerB2),
    states("UPDATE_NO", kUpdateNo, kPerB2),

    states("AUTOMENU_MARGIN", kAutomenuMargin, kPerCorner),
};

// Every table must hold exactly four rows.
#define ROWS_OK(t, per) static_assert(sizeof(t) / sizeof(NameSlot) == kThemeCount * (per))
// A wrong count in a layout macro or a hand-written table fails the build here. For example,
// kTopMax must hold 4 x 7 = 28 names.
ROWS_OK(kTopMax, kPerMax);
// The hand-written kTZoomOut must still hold 4 rows of 4, including its mixed WORKDAY row.
ROWS_OK(kTZoomOut, kPerB3R);
// Two three-slot buttons per row: 4 x 6 = 24 names.
ROWS_OK(kToolsZu, kPerZu);
// Four rows of 26 names each: 104 in total.
ROWS_OK(kArgs, kPerArgs);
// Four copies of the same name, one per theme row, so any theme loads the BLACK grip.
ROWS_OK(kResize, kPerOne);
// CB writes two names per row, matched by kPerBar.
ROWS_OK(kSlotMarginBar, kPerBar);

// The first eleven ids of the board strip, in the same order as ElementId. A strip index maps to
// an element through this array.
const ElementId kStripButtons[kStripButtonCount] = {
    kElTAddBoard, kElTAddCase, kElTTrim,   kElTZoomBar, kElTPin,    kElTShow,
    kElTStatus,   kElTLink,    kElTCustom, kElTPasswd,  kElTOption,
};

// Names are used as written, with no theme prefix. The array is unsized, so adding or removing a
// name changes kPlainNameCount with no other edit.
const NameSlot kPlainNames[] = {
    // Start page.
    {"TOP_CLOSE_0"},
    {"TOP_CLOSE_1"},
    {"TOP_CLOSE_2"},
    {"START_ABC"},
    {"START_FEAT"},
    {"START_LOCK"},
    {"START_NICK"},
    {"START_NO"},
    {"START_OK"},
    {"START_CLOSE_0"},
    {"START_CLOSE_1"},
    {"START_CLOSE_2"},
    {"START_MIN_0"},
    {"START_MIN_1"},
    {"START_MIN_2"},
    {"START_NEW_0"},
    {"START_NEW_1"},
    {"START_OPEN_0"},
    {"START_OPEN_1"},
    {"START_SELECT_LEFT"},
    {"START_SELECT_RIGHT"},
    {"START_WALLPAPER"},
    // Selection, status and link marks.
    {"PICK_ARROW"},
    {"PICK_CLOSE_0"},
    {"PICK_CLOSE_1"},
    {"PICK_CLOSE_2"},
    {"PICK_MIN_0"},
    {"PICK_MIN_1"},
    {"PICK_MIN_2"},
    {"PICK_MODE_0"},
    {"PICK_MODE_1"},
    {"PICK_MODE_WHITE_0"},
    {"PICK_MODE_WHITE_1"},
    {"PICK_PCON_BACK"},
    {"PICK_PCON_BALL"},
    {"PICK_SELECT_BOX"},
    {"PICK_STATUS_0"},
    {"PICK_STATUS_1"},
    {"PICK_STATUS_2"},
    {"PICK_STATUS_3"},
    {"PICK_STATUS_10"},
    {"PICK_STATUS_11"},
    {"PICK_STATUS_12"},
    {"PICK_STATUS_13"},
    {"PICK_STATUS_ALL"},
    {"STATUS_NULL"},
    {"STATUS_OK"},
    {"STATUS_BAD"},
    {"STATUS_BREAK"},
    {"STATUS_HUMAN"},
    {"STATUS_HUMAN2"},
    {"STATUS_TASK"},
    {"STATUS_TASK2"},
    {"LINK_NEXUS_FAR"},
    {"LINK_NEXUS_NEAR"},
    // List scrolling, counters, the pin stroke.
    {"TURN_UP_0"},
    {"TURN_UP_1"},
    {"TURN_DOWN_0"},
    {"TURN_DOWN_1"},
    {"TURN_LINE"},
    {"CNT_00"},
    {"CNT_01"},
    {"TACI_00"},
    // Context menu.
    {"AUTOMENU_POINT"},
    {"AUTOMENU_POINTU"},
    {"AUTOMENU_STAR0"},
    {"AUTOMENU_STAR1"},
    {"AUTOMENU_STAR2"},
    {"AUTOMENU_STAR3"},
    {"AUTOMENU_STAR4"},
};
// Derived from the array's size, so it always matches the number of entries above.
const int kPlainNameCount = sizeof kPlainNames / sizeof kPlainNames[0];

// A linear strcmp scan over all kElementCount entries. If two entries had the same name, the first
// would win.
const ElementNames* find_element_names(const char* element) {
  // Returns before strcmp, so a null name never reaches the comparison.
  if (!element) return nullptr;
  for (const ElementNames& e : kElementNames)
    if (strcmp(e.element, element) == 0) return &e;
  // No entry has that name.
  return nullptr;
}

// The slot is found at theme row times per_theme plus index. For example, for kTopClose, theme 1
// and index 3 give slot 1 x 4 + 3 = 7, which is "WORKDAY_TOP_CLOSE_REM".
const char* theme_name(const ElementNames* names, int theme, int index) {
  // The theme is not checked here because the next line clamps it. A null table or an index
  // outside 0 to per_theme - 1 yields "", for example index 4 on a four-slot row.
  if (!names || index < 0 || index >= names->per_theme) return "";
  // A theme outside 0 to 3, such as -1, reads WHITE's row (3).
  return names->slots[theme_or_white(theme) * names->per_theme + index];
}

// Finds button index's first slot as index x stride, then loads its states and its tooltip from
// there. For TOOLS_ZU, theme 2 and index 1: first is 3, and the tooltip is slot 3 + 2 = 5 of row
// 2, i.e. slot 17, "WHITE_TOOLS_ZU_10_REM".
void load_element(Button* button, const ElementNames* names, int theme, int index) {
  // A null button or table loads nothing.
  if (!button || !names) return;
  // A button index outside the row falls back to button 0 instead of being rejected. This also
  // covers a stride of 0, where element_buttons() is 0.
  if (index < 0 || index >= element_buttons(names)) index = 0;
  // The theme is clamped once, so the state and tooltip loads use the same row.
  theme = theme_or_white(theme);
  // The offset is within one theme row. The theme row itself is not added here.
  int first = index * names->stride;
  // Passes the button's in-row slots along with per_theme, the state count and the theme.
  load_state_images(button, names->slots + first, names->per_theme, names->states, theme);
  // A table with tooltip -1 passes null; otherwise the tooltip's offset within the button is added
  // to first and looked up in the same theme row.
  load_tooltip_image(
      button, names->tooltip < 0 ? nullptr : theme_name(names, theme, first + names->tooltip));
}
