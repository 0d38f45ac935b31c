// Dialog boxes drawn over the main window: the one box object (options
// panel, new document, new note, set / change / check the lock password,
// window size, user name), the rename box and the about box (the panel
// kPanelAbout, registered by ui_register_panels()).
//
// Defines: g_box (DialogBox), g_rename (RenameBox), g_about (AboutBox).
// Main thread only; no lock guards them. Opening a box that creates
// frames takes StoreLock around the store call.
//
// Section index:
//   [SECTION] CONSTANTS
//   [SECTION] RECORDS
//   [SECTION] DIALOG BOX        (ui/dialogs.cpp, ui/dialog_options.cpp)
//   [SECTION] AI SETTINGS BOX   (ui/dialog_chat.cpp)
//   [SECTION] NOTICE BOX        (ui/dialog_chat.cpp)
//   [SECTION] RENAME BOX        (ui/dialog_rename.cpp)
//   [SECTION] ABOUT BOX         (ui/dialog_about.cpp)
#pragma once
#include <cstdint>

#include "core/settings.h"
#include "gfx/button.h"
#include "ui/fieldedit.h"

struct IMAGE;

// [SECTION] CONSTANTS

// Box types.
enum BoxType {
  kBoxNone = -1,
  kBoxOptions = 0,
  kBoxNewFrame = 1,
  kBoxNewNote = 2,
  kBoxSetPassword = 3,
  kBoxChangePassword = 4,
  kBoxLock = 5,
  kBoxWindowSize = 8,
  kBoxUserName = 9,
  kBoxChatSettings = 10,  // the chat service's address, model and key
  kBoxNotice = 11,        // lines the user is told once, with an OK button
};
constexpr int kBoxTypeSlots = 12;  // tables indexed by type

constexpr int kBoxFieldCount = 3;
constexpr int kBoxNoAnchor = -1;

// Messages (the error field indexes them).
constexpr int kBoxNoError = -1;
constexpr int kMsgPasswordsDiffer = 0;
constexpr int kMsgNoPassword = 1;
constexpr int kMsgOldPasswordWrong = 2;
constexpr int kMsgPasswordWrong = 3;
constexpr int kBoxMessageCount = 4;
constexpr const char* kBoxMessages[kBoxMessageCount] = {"两次密码不同", "没有密码", "原密码不正确",
                                                        "密码不正确"};
constexpr const char* kSwitchOn = "开";
constexpr const char* kSwitchOff = "关";
constexpr const char* kLockPlaceholder = "请输入解锁密码";
constexpr const char* kSizeHintFormat = "当前: %d x %d (不填则最大化)";
constexpr int kSizeHintCapacity = 64;

// Geometry shared by the anchored boxes (new document, new note).
constexpr int kNewBoxWidth = 267, kNewBoxHeight = 132;
constexpr int kNewBoxAnchorDx = 133, kNewBoxAnchorDy = 66;  // centred anchor
constexpr int kNewBoxFieldDx = 26, kNewBoxFieldDy = 50;
constexpr int kNewBoxOkDx = 83, kNewBoxOkDy = 87;
// Password boxes.
constexpr int kPwdBoxLeft = 152, kPwdBoxRight = 153;  // from the window centre
constexpr int kPwdSetHalfHeight = 90, kPwdResetHalfHeight = 114;
constexpr int kPwdFieldDx = 65;
constexpr int kPwdFieldDy[kBoxFieldCount] = {50, 98, 146};
constexpr int kPwdSetMessageDy = 145, kPwdResetMessageDy = 195;
constexpr int kPwdMessageDx = 8, kPwdMessageHeight = 13;
// Lock box.
constexpr int kLockHalfWidth = 117, kLockHalfHeight = 16;
constexpr int kLockFieldDx = 109, kLockFieldDy = 7;  // back from the centre
constexpr int kLockMessageDx = 4, kLockMessageDy = 50, kLockMessageHeight = 18;
constexpr uint32_t kLockPlaceholderColour = 0xFFAAAAAA;
// Window-size box.
constexpr int kSizeBoxLeft = 127, kSizeBoxRight = 128, kSizeBoxHalfHeight = 90;
constexpr int kSizeFieldDx[2] = {62, 146};
constexpr int kSizeFieldDy = 56;
constexpr int kSizeHintDx = 20, kSizeHintDy = 100, kSizeHintHeight = 13;
constexpr int kSizeMin = 300, kSizeMax = 3840;
// User-name box.
constexpr int kNameBoxWidth = 363, kNameBoxHeight = 142;
constexpr int kNameFieldDx = 36, kNameFieldDy = 89;
constexpr int kNameOkDx = 230, kNameOkDy = 80;
// Buttons.
constexpr int kOkWidth = 100, kOkHeight = 32;
constexpr int kOkHalfWidth = 50, kOkFromBottom = 45;
constexpr int kCancelWidth = 45, kCancelHeight = 20;
constexpr int kCancelFromRight = 47, kCancelDy = 2;
constexpr int kBoxTitleBand = 36;  // a press here starts dragging the box
// Field faces: fixed pitch, every single-byte character 7 pixels wide.
constexpr int kCodeFieldHeight = 16, kSongFieldHeight = 14;
constexpr uint32_t kMessageColour = 0xFFFC5454;

// Options panel.
constexpr int kOptionsWidth = 440;
constexpr int kOptionRowCount = 6;
constexpr int kOptionRowY[kOptionRowCount] = {60, 147, 234, 321, 408, 495};
constexpr int kOptionRowOption[kOptionRowCount] = {1, 0, 7, 4, 8, 2};
constexpr int kOptionTitleX = 45, kOptionTitleDy = -5, kOptionTitleHeight = 24;
constexpr int kOptionTextDy = 30, kOptionTextHeight = 16;
constexpr int kSwitchX = 310, kSwitchWidth = 44, kSwitchHeight = 20;
// A switch not under the mouse is drawn fainter, but still readable: 4.5:1
// against the panel at its darkest pixels.
constexpr int kSwitchHoverAlpha = 255, kSwitchIdleAlpha = 200;
constexpr int kOptionRowHoverTop = -10, kOptionRowHoverBottom = 77;  // around row y
// Below the six rows, the "显示全部关联" row (option 9); on a window too low
// for the rows 87 apart they move closer (option_row_y).
constexpr int kOptionSwitchRows = kOptionRowCount + 1;
constexpr int kOptionAllLinksRowY = 582;
constexpr const char* kOptionAllLinksTitle = "显示全部关联";
constexpr const char* kOptionAllLinksText = "画出画板上的全部关联，较细较淡。";
constexpr int kOptionRowPitch = 87, kOptionRowMinPitch = 56;
constexpr int kOptionRowsBottomMargin = 40;

// Options panel row that opens the AI settings box (below the switch rows).
constexpr int kOptionChatRowY = 669;
constexpr int kOptionChatButtonX = 310, kOptionChatButtonWidth = 80, kOptionChatButtonHeight = 26;
constexpr const char* kOptionChatTitle = "AI 服务设置";
constexpr const char* kOptionChatText = "对话服务的地址、模型和密钥。";
constexpr const char* kOptionChatButton = "设置...";

// AI settings box: three labelled fields, centred.
enum ChatSettingField { kChatFieldUrl, kChatFieldModel, kChatFieldKey, kChatFieldCount };
static_assert(kChatFieldCount <= kBoxFieldCount);
constexpr int kChatBoxWidth = 560, kChatBoxHeight = 262;
constexpr int kChatTitleDx = 16, kChatTitleDy = 9, kChatTitleHeight = 18;
constexpr int kChatLabelDx = 20, kChatFieldDx = 100, kChatFieldWidth = 434;
constexpr int kChatFieldDy[kChatFieldCount] = {58, 98, 138};
constexpr int kChatFieldPad = 5;  // field background around the text
constexpr int kChatLabelHeight = 15;
constexpr int kChatHintDy = 176, kChatHintHeight = 13;
constexpr const char* kChatBoxTitle = "AI 服务设置";
constexpr const char* kChatLabels[kChatFieldCount] = {"服务地址", "模型", "密钥"};
constexpr const char* kChatHint = "地址以 http:// 或 https:// 开头；留空的项使用默认值。";
// What saving can answer (ChatSettingsAccess::write).
enum ChatSaveResult {
  kChatSaved = 0,
  kChatNotWritten = -1,
  kChatBadUrl = -2,
  kChatBadModel = -3,
  kChatBadKey = -4,
};
constexpr int kChatSaveResultCount = 5;
// By -result.
constexpr const char* kChatSaveMessages[kChatSaveResultCount] = {
    "", "无法写入设置文件", "地址不正确：须以 http:// 或 https:// 开头，不含空格", "模型名称不正确",
    "密钥不正确：不能含空格或中文"};

// Notice box: one line per '\n' of its text, centred.
constexpr int kNoticeCapacity = 1024;
constexpr int kNoticeWidth = 600;
constexpr int kNoticeTextDx = 20, kNoticeTextDy = 48, kNoticeLineHeight = 22;
constexpr int kNoticeTextHeight = 15;
constexpr int kNoticeBottom = 64;  // below the last line: the OK button's band
constexpr const char* kNoticeTitle = "提示";

// Rename box.
constexpr int kRenameWidth = 267, kRenameHeight = 131;
constexpr int kRenameTitleDx = 6, kRenameTitleDy = 3, kRenameTitleHeight = 13;
constexpr const char* kRenameTitle = "改名";
constexpr int kRenameFieldDx = 26, kRenameFieldDy = 49, kRenameFieldWidth = 220;
constexpr int kRenameOkDx = 83;
constexpr int kRenameButtonAlpha = 224;
constexpr int kRenameNodeDx = 6, kRenameNodeDy = 32;
constexpr int kFrameNameMaxText = 20, kNodeTitleMaxText = 30;
enum RenameTargetKind { kRenameNothing, kRenameFrame, kRenameNode };

// About box.
constexpr int kAboutWidth = 600, kAboutHeight = 380;
constexpr int kAboutBand = 136;
constexpr int kAboutCorner = 8;
constexpr int kAboutCloseWidth = 45, kAboutCloseHeight = 29;
constexpr const char* kProductName = "Brevix";
constexpr int kProductNameX = 30, kProductNameY = 50, kProductNameHeight = 32;
constexpr int kAboutTextX = 30, kAboutLineY = 160, kAboutLineHeight = 15;
constexpr int kAboutSmallY = 190, kAboutSmallHeight = 13, kAboutModelGap = 25;
constexpr const char* kAboutMajorFormat = "Brevix V%d";
constexpr const char* kAboutVersionFormat = "  Brevix V%d.%d.%d";
constexpr const char* kAboutModelLine = "  讯飞星火大模型 V4.0 Turbo";

// [SECTION] RECORDS

struct BoxButton {
  int x, y;   // window coordinates
  int state;  // 0 normal, 1 pressed (or hovered, in the rename box)
};

struct DialogBox {
  // Written by box_open; type kBoxNone while closed.
  BoxType type;
  int value;  // the opener's argument: the new-document box's frame, the new-note box's kind
  int anchor_x, anchor_y;  // kBoxNoAnchor: centred on the window
  int shift_x, shift_y;    // a centred box dragged away from the centre
  int left, top, right, bottom;
  BoxButton ok, cancel;
  bool has_ok;
  int pressed;      // what the left press went down on: 0 none, 1 OK, 2 cancel, 3 title band
  bool press_seen;  // a left press arrived while open; its release is the box's

  // Fields: box_open sets their geometry; the field editor writes them.
  TextField fields[kBoxFieldCount];
  int field_count;
  int active;
  FieldEditState edit;

  int error;  // kBoxNoError or a message index; OK writes it
  char size_hint[kSizeHintCapacity];
  uint8_t option_copies[kOptionByteCount];  // options panel: the option bytes while it is open
  int options_hover_row;                    // row under the mouse, -1 none

  // Pictures, loaded for one theme (-1 none yet).
  int picture_theme;
  Button pictures[kBoxTypeSlots];  // box picture by type (one state)
  Button ok_button, cancel_button;
  Button switch_on, switch_off;
  IMAGE* options_image;  // 440 x H, redrawn when the mouse moves over it
  bool options_dirty;

  bool saved_text_input;  // input method state before the box opened

  // AI settings box: the values as loaded, so a field left alone keeps
  // what the file holds (even a value longer than a field).
  char chat_loaded[kChatFieldCount][kFieldCapacity];
  // Notice box: its text, and the text waiting for the main window.
  char notice[kNoticeCapacity];
  char notice_posted[kNoticeCapacity];
  int notice_lines;

  // Caret phase: 1 shows the caret. Replaceable for tests.
  int (*blink)();
};

struct RenameBox {
  bool open;
  int target_kind;    // RenameTargetKind
  int section, slot;  // frame: section and slot; node: slot is the board's node index
  int left, top, right, bottom;
  BoxButton ok, cancel;
  TextField field;
  FieldEditState edit;
  int picture_theme;
  Button picture;
  Button ok_button, cancel_button;
  bool saved_text_input;
};

struct AboutBox {
  int left, top;  // window coordinates; about_box_place and dragging write
  bool dragging;
  bool close_pressed;
  int built_theme;  // theme the image was built for; -1 none
  IMAGE* image;
  Button corners;  // "ABOUT_MARGIN" _0 to _3 as four states
  Button close_button;
};

extern DialogBox g_box;
extern RenameBox g_rename;
extern AboutBox g_about;

// [SECTION] DIALOG BOX

// Opens a box; the anchor places the new-document, new-note and user-name
// boxes (kBoxNoAnchor: centred on the window), `value` is the frame the
// new-document box follows or the kind of node the new-note box makes.
void box_open(BoxType type, int value, int anchor_x, int anchor_y);
// The set-password box opened with this value locks the document once the
// password is set.
constexpr int kSetPasswordThenLock = 1;
// Locks the document (locked flag and lock box). A document without a lock
// password gets the set-password box first: a lock that any empty Enter
// opens would protect nothing.
void lock_document();
bool box_is_open();
void box_key(int code);
// A press (true) or release at (x, y) while a box is open.
void box_mouse(int x, int y, bool pressed);
// The hover step: highlights, and the release of the last frame.
void box_hover(int x, int y, bool released);
bool box_contains(int x, int y);
void box_drag(int dx, int dy);
void box_draw();
// After a relayout: centred boxes follow the window's centre.
void box_recentre(int width, int height);
// Closes every box and drops the pictures (the next opening reloads them).
void dialogs_reset();
BoxType box_type();
void box_close();
// The box's rectangle for a type in a W x H window (anchored types use the
// anchor). Exposed for tests.
void box_geometry(BoxType type, int anchor_x, int anchor_y, int width, int height, int* left,
                  int* top, int* right, int* bottom);
// Runs the OK action of the open box as Enter does.
void box_ok();
// Field text colour of the box pictures of a theme (light fields take dark text).
uint32_t field_text_colour(int theme);

// The options box: rows, switches and redrawing.
void options_open();
void options_hover(int x, int y, bool released);
void options_draw();
// Option row whose switch contains (x, y) strictly; -1 none.
int options_switch_at(int x, int y);
// Top of switch row r (0-5 the six rows, 6 the all-links row, 7 the AI
// settings row) on the window as it is now.
int option_row_y(int r);
// The option a switch row flips.
int option_row_option(int r);

// [SECTION] AI SETTINGS BOX
// The box reads and writes the settings through functions the program
// installs at start-up (the chat settings file belongs to a layer above).

struct ChatSettingsAccess {
  // The current values into the three fields' buffers (kFieldCapacity
  // bytes each, cut without splitting a character). False: unavailable.
  bool (*read)(char values[kChatFieldCount][kFieldCapacity]);
  // Saves the values whose `changed` is set, keeping the others as they
  // are. A ChatSaveResult.
  int (*write)(const char* const values[kChatFieldCount], const bool changed[kChatFieldCount]);
};

void set_chat_settings_access(const ChatSettingsAccess& access);
// Opens the box with the current values (nothing when no access is installed).
void chat_box_open();
// Parts of the one box object for this type (ui/dialogs.cpp routes to them).
bool chat_box_available();
void chat_box_fill();  // fields and chat_loaded from the current values
bool chat_box_ok();
void chat_box_draw();
// The options panel's row button.
bool options_chat_button_at(int x, int y);

// [SECTION] NOTICE BOX

// Adds text (lines separated by '\n') to what the main window shows once
// when it opens; posting the same text twice shows it once.
void box_post_notice(const char* text);
// Opens the notice box with what was posted, then forgets it; while
// another box is open the notice waits and shows when that box closes.
// Returns whether the notice box opened.
bool box_show_posted_notice();
void notice_box_draw();

// [SECTION] RENAME BOX

// Opens the rename box for the item under the menu of a region: a node of
// the board, or a frame or node of the left panel's lists.
void rename_box_open(int region, int x, int y);
bool rename_box_is_open();
void rename_box_key(int code);
void rename_box_hover(int x, int y, bool released);
void rename_box_draw();
// Opens the rename box for an explicit target.
void rename_box_open_for(int kind, int section, int slot, const char* name, int max_text, int x,
                         int y);
void rename_box_close();
void rename_box_ok();

// [SECTION] ABOUT BOX
// The entries of the kPanelAbout panel.

void about_box_place(int x, int y);
void about_box_draw();
void about_box_press(int x, int y);
void about_box_release(int x, int y);
void about_box_drag(int dx, int dy, bool finished);
