// AI assistant: the panels where the user talks to the chat service. The
// assistant list (one assistant per frame of section 0 plus those the user
// adds), the ask panel with its ask area and send button, and the reply
// panel with the reply area, the composition area and the node table of
// the assistant on screen. Sending a question, following the streamed
// answer into the reply area and splitting the finished answer into draft
// paragraphs happen here; the prompts are assist/prompt.h, the transfer
// assist/chat.h, the text areas text/text.h.
//
// Defines: g_assist (AssistPanels): which assistants exist (slots 0 to
// count - 1 of g_assistant_slots, in creation order), the one on screen,
// the per-assistant values the panels keep, the three panels' geometry,
// their text areas and buttons, and the node table.
//
// Locks: main thread only, except that a slot's reply is read under
// ChatDataLock while a job may write it, and the job's slot is moved under
// ChatDataLock when assistants move up.
//
// Start reading at assist_frame_step() (assist/panel_ask.cpp), which the
// spine calls once per frame, and assist_register_panels()
// (assist/panel_slots.cpp).
//
// Section index:
//   [SECTION] CONSTANTS
//   [SECTION] RECORDS
//   [SECTION] ASSISTANTS     (assist/panel_slots.cpp)
//   [SECTION] SENDING        (assist/panel_ask.cpp)
//   [SECTION] PANELS         (assist/panel_list.cpp, panel_ask.cpp, panel_reply.cpp)
//   [SECTION] TRANSFERS      (assist/transfer.cpp)
//   [SECTION] NODE TABLE     (assist/node_table.cpp)
#pragma once
#include <cstdint>

#include "assist/prompt.h"
#include "gfx/button.h"
#include "text/text.h"

// [SECTION] CONSTANTS

constexpr char kUserAssistantName[] = "Chat";

// Assistant list.
constexpr int kAssistantRowHeight = 38;
constexpr int kAssistantNameHeight = 15;
constexpr int kListTitleDx = 13, kListTitleDy = 24, kListTitleHeight = 18;
constexpr char kListTitle[] = "文档列表";
constexpr int kListRowsTop = 52;  // first row, from the panel's top
constexpr int kListNameDx = 16;
constexpr int kWaitDotCount = 3;
constexpr int kWaitDotX[kWaitDotCount] = {160, 168, 176};  // in the row
constexpr int kWaitPhaseFrames = 6;                        // frames per phase step
constexpr int kWaitDotSize = 6;

// Column of panels at the right edge of the window.
constexpr int kColumnMinWidth = 240, kColumnMaxWidth = 460;  // 240: a small window keeps a board
constexpr int kColumnWidthShare = 4;                         // a quarter of the window
constexpr int kColumnRightMargin = 12;
constexpr int kColumnTop = 150;  // below the board tool strip (y 142)
constexpr int kColumnBottomMargin = 24;
constexpr int kPanelGap = 8;
constexpr int kListMinHeight = 124, kListMaxHeight = 200, kListShare = 4;
constexpr int kAskMinHeight = 110, kAskMaxHeight = 150, kAskShare = 5;

// Inside the ask and reply panels.
constexpr int kPanelHeaderHeight = 34;
constexpr int kPanelInset = 8;
constexpr int kSendWidth = 72, kSendHeight = 30;
constexpr int kToolWidth = 28, kToolHeight = 26, kToolGap = 4;
constexpr int kReplyTabWidth = 64, kReplyTabHeight = 26;
constexpr int kPanelTitleHeight = 16;
constexpr int kMessageHeight = 22;  // the failure line above the reply area

// Node table.
constexpr int kNodeTableColumns = 6;
constexpr int kNodeCellSize = 256;
constexpr int kNodeTableMargin = 12;
constexpr int kNodeRowHeight = 22;
constexpr int kNodeTableTextDy = 4, kNodeCellTextDy = 3;  // text below a row's top
constexpr int kNodeTableFontHeight = 14;
constexpr float kStrongScore = 5.0f, kMediumScore = 3.0f;

// Colours (WHITE set).
constexpr uint32_t kPanelBack = 0xFFF3F6F8;
constexpr uint32_t kPanelFrame = 0xFFACB7BF;
constexpr uint32_t kPanelText = 0xFF010101;
constexpr uint32_t kRowCurrent = 0xFFCAD5DD;
constexpr uint32_t kRowHovered = 0xFFDBE4EB;
constexpr uint32_t kTabShown = 0xFFF9FAFB;
constexpr uint32_t kAssistMessageColour = 0xFFB7001B;
constexpr uint32_t kStrongRow = 0xFFF4D6D9, kMediumRow = 0xFFF7EDC8;

enum ReplyTab { kTabReply, kTabComposition, kTabNodes, kReplyTabCount };
enum ReplyTool {
  kToolStop,
  kToolOpen,
  kToolSave,
  kToolReset,
  kToolCopy,
  kToolUnpack,
  kReplyToolCount
};
enum RowMark { kRowPlain, kRowMedium, kRowStrong };

// [SECTION] RECORDS

struct PanelBox {
  int left, top, right, bottom;
};

// What the panels keep for one assistant besides its AssistantSlot.
struct AssistantPanelSlot {
  int32_t id;           // from the shared generator
  uint8_t ask_state;    // font size code of its ask area
  uint8_t reply_state;  // and of its reply area
  int wait_phase;       // of the three waiting dots
};

struct NodeTableRow {
  char cells[kNodeTableColumns][kNodeCellSize];
  int mark;  // RowMark
};

struct NodeTable {
  int slot;  // the assistant it was built for, -1 none
  int count;
  NodeTableRow rows[kMaxContextNodes];
  int widths[kNodeTableColumns];
  int first_row;  // scrolled rows
};

struct AssistPanels {
  int count;    // assistants: slots 0 .. count - 1
  int current;  // the assistant on screen, -1 none
  int hovered;  // list row under the mouse, -1 none
  int first_row;
  AssistantPanelSlot slots[kMaxAssistants];

  bool shown_once;  // the panels were opened with the document
  int frames;       // frame counter of the waiting dots

  PanelBox list, ask, reply;
  int laid_out_width, laid_out_height;  // the window size of the last layout
  TextArea* ask_area;
  TextArea* reply_area;
  TextArea* composition_area;
  char composition[kTextBufferSize];  // the composition area's own text
  uint8_t composition_font;
  int tab;  // ReplyTab shown

  Button send, ask_reset;
  Button tools[kReplyToolCount];
  Button tabs[kReplyTabCount];  // reply, composition, node table
  Button wait_dots;             // BLACK_SLOT_WAIT 0-2
  int built_theme;              // -1: pictures not loaded
  int pressed;                  // button pressed: 0 send, 1 ask reset, 10 + ReplyTool, -1 none
  int drag_x, drag_y;           // the mouse during a drag that began in a text area
  TextArea* drag_area;

  // The job's one-line message of the last ask, shown in the reply panel
  // until the next ask.
  char message[kChatMessageSize];

  NodeTable table;
};

extern AssistPanels g_assist;

// [SECTION] ASSISTANTS (assist/panel_slots.cpp)

// Start values; frees drafts and text areas. Only while no job runs.
void assist_reset();
// Enters panels 6, 7 and 8 in the panel table.
void assist_register_panels();
// "新建 assistant(N)": an assistant named "Chat" on the first node of the
// first frame. Its index, or -1 at the capacity.
int assist_new_assistant();
// One assistant per live frame of section 0; a frame that has one already
// only renames it. Returns the number of assistants.
int assist_rebuild_frame_assistants();
// Removes an assistant; the later ones move up. 0, or -1 no such one.
int assist_delete_assistant(int index);
// Puts an assistant on screen (areas re-created for it). 0, or -1.
int assist_select(int index);
// Lays the three panels out for a window of this size.
void assist_layout(int width, int height);
// Makes the areas of the assistant on screen again from its texts.
void assist_recreate_ask_area();
void assist_recreate_reply_areas();
// A slot other than the job's keeps its values; the job's slot is never
// written while a job may read it.
void assist_save_areas();

// [SECTION] SENDING (assist/panel_ask.cpp)

// Once per frame: the send request, the waiting dots, the streamed answer
// and the end of a job.
void assist_frame_step();
// Sends the ask area's text for the assistant on screen. 0 sent; -1 a job
// runs (ignored); -2 no assistant; -3 the job could not start.
int assist_send();
// The ask panel's reset: only while no job runs.
void assist_reset_ask();

// [SECTION] PANELS

void assist_list_draw();
void assist_ask_draw();
void assist_reply_draw();
// The reply panel's tool strip: 0 done, -1 refused (a job runs, or nothing
// to act on).
int assist_reply_tool(int tool);
// The area of the visible tab, null on the node table.
TextArea* assist_visible_area();
// Copies the whole text of the visible area to the clipboard ("复制全部").
int assist_copy_all();
// Reads a text file into an area: CR LF arrives as LF, a UTF-8 file (with
// or without a byte-order mark) is converted to GBK, and what the area
// cannot hold is cut at a character boundary. Bytes placed; -1 when the
// file cannot be read (the area is left as it was).
int assist_load_text_file(TextArea* area, const char* path);
// Writes the area's GBK text with CR LF line ends to path, with ".txt"
// appended unless the name already ends in it. Bytes written, -1.
int assist_save_text_file(TextArea* area, const char* path);
// The two file dialogs of the text panels ("载入 txt 文件...", "保存到 txt
// 文件..."): true with the chosen path when the user confirmed.
bool assist_choose_text_file(bool save, char* path, int capacity);

// [SECTION] TRANSFERS (assist/transfer.cpp)

// Whether a file's bytes are UTF-8 text: a byte-order mark, or valid UTF-8
// with at least one multi-byte character. `cut`: the bytes stop where the
// read stopped, so a sequence may be cut at the end.
bool text_file_is_utf8(const char* raw, int len, bool cut);
// A text file's bytes as an area's text: GBK with LF line ends, at most
// cap - 1 bytes and the NUL, never half a character. Changes raw. Returns
// the length, -1 for bad arguments.
int text_file_to_area_text(char* raw, int len, bool cut, char* out, int cap);
// Switches the reply panel to the composition tab and appends the text
// without its trailing line feeds in place of the area's last padding line
// feed (an area holding nothing but padding takes it from its start).
// Bytes appended, -1 when there is no composition area.
int assist_send_to_composition(const char* text, int length);

// [SECTION] NODE TABLE (assist/node_table.cpp)

// Rebuilds the table from the slot's context nodes.
void node_table_build(int slot);
void node_table_draw(const PanelBox& box);

// [SECTION] SHARED BY THE PANEL FILES

void assist_load_pictures();
void assist_draw_panel_back(const PanelBox& box);
bool assist_mouse_over(const Button& button);
// Draws an area's frame where it sits.
void assist_draw_area(TextArea* area);
// A drag that began in a text area of the ask or reply panel.
void assist_area_drag(int dx, int dy, bool finished);
