// Text explosion: the draft panels. The draft list (panel 9) shows the
// paragraphs of the assistant on screen with their tick boxes; the draft
// text area (panel 10, area kind 10) edits the current paragraph's text and
// the rewrite text area (panel 11, area kind 11) its rewrite. Both areas
// are exploded into fragments (explode/explode.h) for picking sentences,
// marking them with Ctrl+click and sending them to the sentence actions of
// their context menus; the answers come back here and replace the picked
// sentences. Ticked paragraphs are transferred to the composition area;
// both areas load and save text files.
//
// Defines: g_draft_panels (DraftPanels). Main thread only; the AI rewrite
// and sentence reply of a paragraph are read under ChatDataLock while a
// job may write them.
//
// Start reading at drafts_frame_step() (explode/drafts.cpp), which the
// spine calls once per frame after assist_frame_step(), and
// drafts_register_panels().
//
// Section index:
//   [SECTION] CONSTANTS
//   [SECTION] RECORDS
//   [SECTION] PANELS AND AREAS   (explode/drafts.cpp)
//   [SECTION] AREA PANELS        (explode/drafts_areas.cpp)
//   [SECTION] DRAFT LIST         (explode/draftlist.cpp)
#pragma once
#include <cstdint>

#include "assist/panels.h"
#include "explode/explode.h"
#include "ui/panels.h"

// [SECTION] CONSTANTS

constexpr int kAreaKindDraftText = 10, kAreaKindRewrite = 11;
enum DraftAreaIndex { kDraftText = 0, kDraftRewrite = 1, kDraftAreaCount = 2 };
constexpr int kDraftSubKind[kDraftAreaCount] = {0, 1};  // the text area's sub-kinds

// Tool strips, in their order on the strip.
enum DraftTextTool {
  kDraftToolStop,
  kDraftToolOpen,
  kDraftToolSave,
  kDraftToolModify,
  kDraftToolShorten,
  kDraftToolExpand,
  kDraftToolCopy,
  kDraftToolRewrite,
  kDraftToolChinese,
  kDraftToolEnglish,
  kDraftToolJapanese,
  kDraftTextToolCount
};
enum RewriteTool {
  kRewriteToolStop,
  kRewriteToolOpen,
  kRewriteToolSave,
  kRewriteToolCopy,
  kRewriteToolRewrite,
  kRewriteToolReplace,
  kRewriteToolCount
};
constexpr int kDraftToolMax = kDraftTextToolCount;
constexpr int kDraftToolCounts[kDraftAreaCount] = {kDraftTextToolCount, kRewriteToolCount};

// Draft list.
constexpr int kDraftListWidth = 208;
constexpr int kDraftRowHeight = 38;
constexpr int kDraftListReserve = 80;  // rows fit (height - this) / row height
constexpr char kDraftListTitle[] = "草稿";
constexpr int kDraftTitleDx = 33, kDraftTitleDy = 24, kDraftTitleHeight = 18;
constexpr int kDraftHeaderTickDx = 16, kDraftHeaderTickDy = 31;
constexpr int kDraftRowsTop = 60;  // first row, from the panel's top
constexpr int kDraftTickDx = 16, kDraftTickSize = 12;
constexpr int kDraftTickPicture = 16;
constexpr int kDraftNameDx = 40, kDraftNameHeight = 15;
constexpr uint8_t kDraftHoverAlpha = 144;
constexpr int kTransferWidth = 36, kTransferHeight = 21;
constexpr int kTransferRightInset = 8, kTransferGap = 4, kTransferDy = 28;
enum TransferButton { kTransferTexts, kTransferRewrites, kTransferCount };
// The list's scroll thumb, in a strip at the list's right edge.
constexpr int kDraftThumbWidth = 8, kDraftThumbRightInset = 7, kDraftThumbMin = 16;
constexpr uint32_t kDraftThumbColour = 0xFFB7C5D0, kDraftThumbHotColour = 0xFF9AAEBE;
// The divider: a strip at the list's edge that faces the reply panel.
constexpr int kDividerWidth = 5, kDividerHeight = 40, kDividerAboveMiddle = 40;
constexpr int kColumnMinWidthByDivider = 300;

// Area panels.
constexpr int kDraftPanelsLeft = 20;  // left margin of the writing area
constexpr int kDraftPanelsGap = 8;
constexpr int kDraftTextExtra = 50;  // text panel: half the list's height plus this
constexpr int kDraftHeaderHeight = 30;
constexpr int kDraftLabelDx = 10, kDraftLabelDy = 8, kDraftLabelHeight = 15;
constexpr int kDraftCountHeight = 12;
constexpr int kDraftCountRightInset = 12;
constexpr int kDraftToolsDx = 90;  // the strip starts after the label

// [SECTION] RECORDS

// One of the two draft areas with what the explosion adds to it.
struct DraftArea {
  TextArea* area;       // null while no assistant is on screen
  int slot, paragraph;  // what it was made for
  FragmentTable fragments;
  FragmentPick pick;       // the last mouse down's sentence
  FragmentPick menu_pick;  // copied when a sentence action is chosen
  PanelBox box;            // the panel's rectangle
  Button tools[kDraftToolMax];
  int pressed;    // tool pressed, -1 none
  bool dragging;  // a drag began in the area
  int drag_x, drag_y;
  // The paragraph field as last loaded or stored: a field that differs
  // was written by someone else (a new split) and is shown again.
  char loaded[kParagraphTextSize];
};

struct DraftPanels {
  int slot, paragraph;  // on screen; -1 none
  int32_t slot_id;      // the id of the assistant in that slot when it came on screen
  DraftArea areas[kDraftAreaCount];
  int seen_count;  // paragraph count of the slot when last looked at

  // Draft list.
  PanelBox list;
  int first_row;
  int hovered;  // row under the mouse, -1 none
  // The list's scroll thumb: dragged from the row shown first when the
  // drag began, by the pixels moved since.
  bool thumb_dragging;
  int thumb_start_row, thumb_drag_sum;
  bool header_hovered;
  bool transfer_hovered[kTransferCount];
  Button transfers[kTransferCount];  // TOOLS_ZU 0 (texts) and 1 (rewrites)
  Button check;                      // DRAFT_CHECK_0 / _1
  Button check_x;                    // DRAFT_CHECK_X
  Button row_highlight;              // DRAFT_TEXT
  bool divider_dragging;
  int divider_x;
  int column_left;  // -1 or 0: the assistants' own layout; else set by the divider

  int built_theme;  // -1: pictures not loaded
  int laid_out_width, laid_out_height;
  // The in-program file dialog; tests replace it. True with a path when
  // the user confirmed.
  bool (*choose_file)(bool save, char* path, int capacity);
};

extern DraftPanels g_draft_panels;

// [SECTION] PANELS AND AREAS (explode/drafts.cpp)

// Start values: areas destroyed (their texts stored first), pictures released.
void drafts_reset();
// Enters panels 9, 10 and 11 in the panel table.
void drafts_register_panels();
// Once per frame: follows the assistant and paragraph on screen, a new
// split of the answer, the pending draft action and the job's answer.
void drafts_frame_step();
// Lays the three panels out beside the assistant column.
void drafts_layout(int width, int height);
// Makes both areas again for the paragraph on screen (storing the old ones).
void drafts_recreate_areas();
// Copies an area into its paragraph field, cut at a character boundary,
// and its font size code into byte 8 or 9.
void drafts_store(int which);
void drafts_store_all();
// Explodes an area's display lines with the rules as they are. Every use
// of the fragments (drawing, a press, a key, the hover) explodes first, so
// edits, layouts and rule changes never leave stale fragments.
void drafts_explode(int which);
// Makes another paragraph the current one: the collection is cleared, both
// areas store their texts and are made again. 0; -1 out of range.
int drafts_switch_paragraph(int index);
// The area under a text-area pointer, -1 when it is not a draft area.
int drafts_area_index(const TextArea* area);

// Tool strip actions and the menu commands of an area.
int drafts_tool(int which, int tool);
// Sentence action of a menu command 109-120 on the area's pick: 0
// requested; -1 no pick.
int drafts_sentence_command(int which, int command);
// The area's whole text on the clipboard ("复制全部").
int drafts_copy_all(int which);
// The rewrite becomes the paragraph's text (trailing line feeds cut, at
// least one byte kept). 0, -1.
int drafts_replace_paragraph();
// The area's text to the composition area. Bytes sent, -1.
int drafts_send_to_composition(int which);
// A text file into an area (the draft text area stores it at once), and an
// area to a text file. As assist_load_text_file / assist_save_text_file;
// -1 also while a chat job runs.
int drafts_load_file(int which, const char* path);
int drafts_save_file(int which, const char* path);

// [SECTION] AREA PANELS (explode/drafts_areas.cpp)

PanelEntry drafts_area_entry(int which);
void drafts_area_draw(int which);
void drafts_load_pictures();

// [SECTION] DRAFT LIST (explode/draftlist.cpp)

PanelEntry draftlist_entry();
void draftlist_draw();
// The header tick: none → all paragraphs → all 120 → none.
void draftlist_header_tick();
// Flips one paragraph's tick and recounts. 0; -1 out of range.
int draftlist_toggle_tick(int index);
// Fills the composition area with the ticked paragraphs' texts (or their
// rewrites). Paragraphs sent; -1 while a job runs or nothing is ticked.
int draftlist_transfer(bool rewrites);
// Window rectangle of a row, of its tick box, of the header tick and of a
// transfer button.
PanelBox draftlist_row_box(int index);
PanelBox draftlist_tick_box(int index);
PanelBox draftlist_header_box();
PanelBox draftlist_transfer_box(int button);
PanelBox draftlist_divider_box();
// The scroll thumb; empty (left == right) while every row fits.
PanelBox draftlist_thumb_box();
