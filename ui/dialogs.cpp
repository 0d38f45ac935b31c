// [SECTION] DIALOG BOX
// The one box object: opening a type with its geometry and fields, keys
// and clicks while it is open, the OK action of every type, drawing, and
// re-centring after a relayout. The options panel's rows live in
// ui/dialog_options.cpp.
//
//   records ............ g_box, dialogs_reset
//   geometry ........... box_geometry, place_parts
//   opening, closing ... box_open, box_close
//   keys, mouse ........ box_key, box_mouse, box_hover, box_drag
//   OK actions ......... box_ok and one function per type
//   drawing ............ box_draw
#include "ui/dialogs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "board/board.h"
#include "core/settings.h"
#include "core/state.h"
#include "gfx/gfx.h"
#include "gfx/theme.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "store/store.h"
#include "ui/ui.h"

namespace {

// Values of DialogBox::pressed. box_hover reads them back on the release, and box_drag acts only
// on kPressTitle.
constexpr int kPressNone = 0, kPressOk = 1, kPressCancel = 2, kPressTitle = 3;
constexpr int kBlinkPeriodMs = 500;
constexpr int kDecimal = 10;
constexpr int kEnterKey = 13;

// Light field pictures (WORKDAY, WHITE) take dark text, dark ones light.
constexpr uint32_t kFieldTextColours[kThemeCount] = {0xFFFCFCFC, 0xFF101010, 0xFFFCFCFC,
                                                     0xFF101010};

// 1 during the first 500 ms of each second, 0 during the second. For example, 1234 ms gives 1234 /
// 500 = 2, which is even, so the caret shows.
int clock_blink() { return static_cast<long long>(clock_ms() / kBlinkPeriodMs) % 2 == 0; }

// Closed at start (kBoxOptions, 0, is a real box), no pictures.
constexpr DialogBox box_start_values() {
  DialogBox b{};
  b.type = kBoxNone;
  b.picture_theme = -1;
  b.error = kBoxNoError;
  b.options_hover_row = -1;
  b.blink = clock_blink;
  return b;
}

constexpr RenameBox rename_start_values() {
  RenameBox r{};
  r.picture_theme = -1;
  return r;
}

constexpr AboutBox about_start_values() {
  AboutBox a{};
  a.built_theme = -1;
  return a;
}

int window_w() { return g_app.window_width; }
int window_h() { return g_app.window_height; }

}  // namespace

// constinit makes these constant initialisers, so the records hold their start values before any
// code runs. The -1 themes make the first draw load the pictures.
constinit DialogBox g_box = box_start_values();
constinit RenameBox g_rename = rename_start_values();
constinit AboutBox g_about = about_start_values();

namespace {

// Only the named box types pass, and kBoxNone does not; box_open ignores any other value.
bool is_box_type(int type) {
  return (type >= kBoxOptions && type <= kBoxLock) || type == kBoxWindowSize ||
         type == kBoxUserName || type == kBoxChatSettings || type == kBoxNotice;
}

// Anchored types take their place from anchor_x and anchor_y, and box_geometry keeps them inside
// the window. Other types are centred and move by shift_x and shift_y when dragged.
bool anchored(int type) {
  return type == kBoxNewFrame || type == kBoxNewNote || type == kBoxUserName;
}

// These types draw their fields masked, refuse the clipboard and use the content face.
bool password_box(int type) {
  return type == kBoxSetPassword || type == kBoxChangePassword || type == kBoxLock;
}

// Password boxes never use the clipboard; the AI settings box pastes into
// every field but never copies the key out.
bool clipboard_allowed(int code) {
  if (password_box(g_box.type)) return false;
  constexpr int kCtrlC = 3;
  // In the AI settings box only copying out of the key field is refused; pasting and other fields
  // keep the clipboard.
  return !(g_box.type == kBoxChatSettings && g_box.active == kChatFieldKey && code == kCtrlC);
}

bool song_face(int type) { return password_box(type) || type == kBoxWindowSize; }

int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// [SECTION] PICTURES

constexpr ElementId kBoxPictures[kBoxTypeSlots] = {
    kElementCount,     kElNewboxBoard, kElNewboxCase, kElNewboxPwdSet,
    kElNewboxPwdReset, kElNewboxLock,  kElementCount, kElementCount,
    kElNewboxResize,   kElNewboxTitle, kElementCount, kElementCount,  // drawn, not pictures
};

// Loads a picture for each type whose table entry is not kElementCount, plus the buttons and
// switches, and only when the theme changed. options_dirty is set so the options panel image is
// rebuilt with the new pictures.
void load_box_pictures() {
  int theme = ui_theme();
  if (g_box.picture_theme == theme) return;
  for (int t = 0; t < kBoxTypeSlots; ++t)
    if (kBoxPictures[t] != kElementCount)
      load_element(&g_box.pictures[t], element_names(kBoxPictures[t]), theme);
  load_element(&g_box.ok_button, element_names(kElNewboxYes), theme);
  load_element(&g_box.cancel_button, element_names(kElNewboxNo), theme);
  load_element(&g_box.switch_on, element_names(kElOptionOpen), theme);
  load_element(&g_box.switch_off, element_names(kElOptionClose), theme);
  g_box.picture_theme = theme;
  g_box.options_dirty = true;
}

// [SECTION] GEOMETRY

int field_width(int type) {
  switch (type) {
    case kBoxSetPassword:
    case kBoxChangePassword:
      return 218;
    case kBoxLock:
      return 200;
    case kBoxWindowSize:
      return 52;
    case kBoxUserName:
      return 182;
    case kBoxChatSettings:
      return kChatFieldWidth;
    default:
      return 220;
  }
}

// Passed to field_reset as each field's limit. Types without fields get 0.
int field_limit(int type) {
  switch (type) {
    case kBoxNewFrame:
      return 20;
    case kBoxNewNote:
    case kBoxSetPassword:
    case kBoxChangePassword:
    case kBoxLock:
      return 30;
    case kBoxWindowSize:
      return 5;
    case kBoxUserName:
      return 24;
    case kBoxChatSettings:
      return kFieldCapacity;
    default:
      return 0;
  }
}

// Options and notice boxes have no fields, and box_key handles them before it looks for an active
// field.
int field_count_of(int type) {
  switch (type) {
    case kBoxSetPassword:
    case kBoxWindowSize:
      return 2;
    case kBoxChangePassword:
      return 3;
    case kBoxChatSettings:
      return kChatFieldCount;
    case kBoxOptions:
    case kBoxNotice:
      return 0;
    default:
      return 1;
  }
}

// Positions of the fields and buttons from the box rectangle.
void place_parts(int width, int height) {
  DialogBox& b = g_box;
  int l = b.left, t = b.top;
  // Each field gets the type's width, then a per-type offset from the box's top-left corner.
  for (int i = 0; i < b.field_count; ++i) {
    TextField& f = b.fields[i];
    f.width = field_width(b.type);
    switch (b.type) {
      case kBoxNewFrame:
      case kBoxNewNote:
        f.x = l + kNewBoxFieldDx, f.y = t + kNewBoxFieldDy;
        break;
      case kBoxSetPassword:
      case kBoxChangePassword:
        // Password fields stack down by index: old, new and confirmation in the change box.
        f.x = l + kPwdFieldDx, f.y = t + kPwdFieldDy[i];
        break;
      case kBoxLock:
        // The lock field is measured back from the box centre, e.g. l + (117 - 109) = l + 8 and t
        // + (16 - 7) = t + 9.
        f.x = l + (kLockHalfWidth - kLockFieldDx), f.y = t + (kLockHalfHeight - kLockFieldDy);
        break;
      case kBoxWindowSize:
        f.x = l + kSizeFieldDx[i], f.y = t + kSizeFieldDy;
        break;
      case kBoxUserName:
        f.x = l + kNameFieldDx, f.y = t + kNameFieldDy;
        break;
      case kBoxChatSettings:
        f.x = l + kChatFieldDx, f.y = t + kChatFieldDy[i];
        break;
      default:
        break;
    }
  }
  // The options panel and the lock box get no OK or cancel. The hit tests then fail and box_draw
  // skips the buttons, so the lock box cannot be cancelled by mouse.
  b.has_ok = b.type != kBoxOptions && b.type != kBoxLock;
  if (b.type == kBoxNewFrame || b.type == kBoxNewNote) {
    b.ok.x = l + kNewBoxOkDx, b.ok.y = t + kNewBoxOkDy;
  } else if (b.type == kBoxUserName) {
    b.ok.x = l + kNameOkDx, b.ok.y = t + kNameOkDy;
  } else {
    // Centred under the box: W / 2 - 50 while the box sits at the centre.
    b.ok.x = l + (b.right - l) / 2 - kOkHalfWidth, b.ok.y = b.bottom - kOkFromBottom;
  }
  // Cancel is placed for every type, but it only acts or draws when has_ok is set.
  b.cancel.x = b.right - kCancelFromRight, b.cancel.y = t + kCancelDy;
  (void)width;
  (void)height;
}

// The drag shift is added only to centred types; an anchored box is dragged by moving its anchor
// instead. Parts are placed last, from the final rectangle.
void set_geometry(int width, int height) {
  DialogBox& b = g_box;
  box_geometry(b.type, b.anchor_x, b.anchor_y, width, height, &b.left, &b.top, &b.right, &b.bottom);
  if (!anchored(b.type)) {
    b.left += b.shift_x, b.right += b.shift_x;
    b.top += b.shift_y, b.bottom += b.shift_y;
  }
  place_parts(width, height);
}

bool on_ok(int x, int y) {
  return g_box.has_ok &&
         inside_strict(x, y, g_box.ok.x, g_box.ok.y, g_box.ok.x + kOkWidth, g_box.ok.y + kOkHeight);
}

bool on_cancel(int x, int y) {
  return g_box.has_ok &&
         inside_strict(x, y, g_box.cancel.x, g_box.cancel.y, g_box.cancel.x + kCancelWidth,
                       g_box.cancel.y + kCancelHeight);
}

// [SECTION] FIELDS

TextField* active_field() { return g_box.field_count > 0 ? &g_box.fields[g_box.active] : nullptr; }

// Out-of-range indices are ignored, so Up on the first field and Down on the last do nothing.
// Focusing resets the edit state to the new field.
void focus_field(int i) {
  if (i < 0 || i >= g_box.field_count) return;
  g_box.active = i;
  field_edit_reset(&g_box.edit, &g_box.fields[i]);
  field_place_ime(&g_box.fields[i]);
}

// Tab: two-field boxes alternate, the change box cycles old, new, confirmation.
void next_field() {
  // With three fields, active 2 wraps to 0. A one-field box ignores Tab.
  if (g_box.field_count > 1) focus_field((g_box.active + 1) % g_box.field_count);
}

bool field_empty(int i) { return g_box.fields[i].length == 0; }

const char* field_text(int i) { return g_box.fields[i].text; }

// strcmp, so the two texts must match byte for byte, including when both are empty.
bool fields_equal(int a, int b) { return strcmp(field_text(a), field_text(b)) == 0; }

// [SECTION] LOCK PASSWORD

uint8_t* stored_password() { return g_settings.doc + kDocPasswordOffset; }

// strnlen bounds the read to the stored area. Equal length and equal bytes are both needed, so an
// empty text matches only an empty stored password.
bool matches_stored_password(const char* text) {
  const char* stored = reinterpret_cast<const char*>(stored_password());
  size_t n = strnlen(stored, kDocPasswordCapacity);
  return strlen(text) == n && memcmp(text, stored, n) == 0;
}

// The whole area is zeroed first, so a shorter new password leaves none of the old bytes. At most
// kDocPasswordMaxText bytes are copied before the settings are written.
void store_password(const char* text) {
  memset(stored_password(), 0, kDocPasswordCapacity);
  size_t n = strnlen(text, kDocPasswordMaxText);
  memcpy(stored_password(), text, n);
  write_document_settings();
}

// [SECTION] OK ACTIONS (each returns true when the box may close)

bool ok_new_frame() {
  // An empty name closes the box without creating a frame. StoreLock is held only around
  // create_frame.
  if (field_empty(0)) return true;
  NodeAddress a;
  {
    std::lock_guard<std::recursive_mutex> hold(StoreLock);
    a = create_frame(field_text(0), nullptr, -1, g_store.current_section);
  }
  // The left panel lists the new frame, the assistant list gives it one.
  if (a.selector == 0) panels_refresh();
  return true;
}

bool ok_new_note() {
  MainBoardObject* mb = main_board();
  // The box closes without change when the name is empty, there is no main board, or the current
  // frame has no record.
  if (field_empty(0) || !mb) return true;
  if (!frame_record_at(g_store.current_section, board_current_frame())) return true;
  node_create_titled(field_text(0));
  panels_refresh();
  return true;
}

bool ok_set_password() {
  // The first field must be non-empty and equal to the second.
  if (!field_empty(0) && fields_equal(0, 1)) {
    store_password(field_text(0));
    return true;
  }
  // Both fields empty gives kMsgNoPassword; any other failure, e.g. "" and "a", gives
  // kMsgPasswordsDiffer.
  g_box.error = field_empty(0) && field_empty(1) ? kMsgNoPassword : kMsgPasswordsDiffer;
  return false;
}

bool ok_change_password() {
  // The old password must match before the new one and its confirmation are compared.
  if (!matches_stored_password(field_text(0))) {
    g_box.error = kMsgOldPasswordWrong;
    return false;
  }
  if (!fields_equal(1, 2)) {
    g_box.error = kMsgPasswordsDiffer;
    return false;
  }
  // An empty new password takes the lock away.
  store_password(field_text(1));
  return true;
}

bool ok_unlock() {
  // A wrong password keeps the box open. The field is cleared but keeps its limit, then refocused.
  if (!matches_stored_password(field_text(0))) {
    g_box.error = kMsgPasswordWrong;
    // The next try starts from an empty field, not from the wrong one.
    field_reset(&g_box.fields[0], g_box.fields[0].max_length);
    focus_field(0);
    return false;
  }
  if (MainBoardObject* mb = main_board()) mb->locked = 0;
  return true;
}

// Base 10. Text with no leading digits parses as 0, which size_value treats like an empty field.
int parse_size(int i) { return static_cast<int>(strtol(field_text(i), nullptr, kDecimal)); }

// A non-zero value is clamped and stored; empty or zero takes the work area's.
int size_value(int i, int work, int offset) {
  // For example, "200" becomes 300 and is stored. "0" or an empty field returns the work-area size
  // and leaves the stored value as it was.
  int v = parse_size(i);
  if (v == 0) return work;
  v = clamp(v, kSizeMin, kSizeMax);
  put_u16(g_settings.doc + offset, static_cast<uint16_t>(v));
  return v;
}

// The window maximises only when both fields are empty. One empty field alone takes the work-area
// size for that axis without maximising. Settings are written before the relayout is requested.
bool ok_window_size() {
  WindowRect wa = work_area();
  int w = size_value(0, wa.width, kDocWidthOffset);
  int h = size_value(1, wa.height, kDocHeightOffset);
  MainBoardObject* mb = main_board();
  bool maximise = field_empty(0) && field_empty(1);
  if (mb) {
    TopBar& tb = mb->top_bar;
    if (maximise && !tb.maximised) {
      // Restoring later goes back to where the window is now.
      tb.saved_x = g_app.window_x;
      tb.saved_y = g_app.window_y;
    }
    tb.maximised = maximise;
  }
  g_app.keep_position = maximise ? 0 : -1;
  write_document_settings();
  request_relayout(w, h);
  panels_relayout(w, h);
  return true;
}

bool ok_user_name() {
  // An empty name closes the box and leaves the user name as it was.
  if (field_empty(0)) return true;
  set_user_name(field_text(0));
  panels_refresh();
  return true;
}

// [SECTION] DRAWING

void draw_picture(const Button* picture, int x, int y) {
  // Works on a copy, so the stored picture's position and state stay as loaded.
  Button b = *picture;
  b.x = x, b.y = y, b.state = kButtonNormal;
  draw_button(&b);
}

// Same as draw_picture, but with the box's press state, so a pressed OK or cancel draws state 1.
void draw_state_button(const Button* button, const BoxButton& at) {
  Button b = *button;
  b.x = at.x, b.y = at.y, b.state = at.state;
  draw_button(&b);
}

void use_field_face(int type) {
  if (song_face(type))
    usefont(-kSongFieldHeight, kFieldCharWidth, kFontFaces[kFontContent]);
  else
    usefont(-kCodeFieldHeight, kFieldCharWidth, kFontFaces[kFontCode]);
}

// Runs for every picture box but draws only when error is a message index. Only the password and
// lock OK actions set an error. The lock box has its own font and place; the two password boxes
// differ only in height.
void draw_message() {
  const DialogBox& b = g_box;
  if (b.error < 0 || b.error >= kBoxMessageCount) return;
  pencolor(kMessageColour);
  if (b.type == kBoxLock) {
    usefont(-kLockMessageHeight, 0, kFontFaces[kFontInterface]);
    textat(b.left + kLockMessageDx, b.top + kLockMessageDy, kBoxMessages[b.error]);
    return;
  }
  int dy = b.type == kBoxSetPassword ? kPwdSetMessageDy : kPwdResetMessageDy;
  usefont(-kPwdMessageHeight, 0, kFontFaces[kFontContent]);
  textat(b.left + kPwdMessageDx, b.top + dy, kBoxMessages[b.error]);
}

void draw_fields() {
  const DialogBox& b = g_box;
  uint32_t colour = field_text_colour(ui_theme());
  // The caret shows only in the active field and only in the blink's on phase.
  bool caret_on = b.blink && b.blink();
  for (int i = 0; i < b.field_count; ++i) {
    const TextField& f = b.fields[i];
    use_field_face(b.type);
    // An empty lock field shows the placeholder in grey at the field's position before field_draw
    // runs.
    if (b.type == kBoxLock && f.length == 0) {
      pencolor(kLockPlaceholderColour);
      textat(f.x, f.y, kLockPlaceholder);
    }
    field_draw(&f, password_box(b.type), caret_on && i == b.active, colour);
  }
}

// box_open formats the hint from the stored width and height when the window-size box opens.
void draw_size_hint() {
  usefont(-kSizeHintHeight, 0, kFontFaces[kFontContent]);
  pencolor(field_text_colour(ui_theme()));
  textat(g_box.left + kSizeHintDx, g_box.top + kSizeHintDy, g_box.size_hint);
}

}  // namespace

// [SECTION] GEOMETRY

void box_geometry(BoxType type, int anchor_x, int anchor_y, int width, int height, int* left,
                  int* top, int* right, int* bottom) {
  // The centre is the window's half size. A type without a case gets an all-zero rectangle.
  int cx = width / 2, cy = height / 2;
  int l = 0, t = 0, r = 0, b = 0;
  switch (type) {
    case kBoxOptions:
      // The options panel is a strip at the left edge, the full window height.
      l = 0, t = 0, r = kOptionsWidth, b = height;
      break;
    case kBoxNewFrame:
    case kBoxNewNote:
      if (anchor_x == kBoxNoAnchor)
        anchor_x = cx - kNewBoxAnchorDx, anchor_y = cy - kNewBoxAnchorDy;
      l = anchor_x, t = anchor_y, r = anchor_x + kNewBoxWidth, b = anchor_y + kNewBoxHeight;
      break;
    case kBoxSetPassword:
    case kBoxChangePassword: {
      int half = type == kBoxSetPassword ? kPwdSetHalfHeight : kPwdResetHalfHeight;
      l = cx - kPwdBoxLeft, t = cy - half, r = cx + kPwdBoxRight, b = cy + half;
      break;
    }
    case kBoxLock:
      l = cx - kLockHalfWidth, t = cy - kLockHalfHeight;
      r = cx + kLockHalfWidth, b = cy + kLockHalfHeight;
      break;
    case kBoxWindowSize:
      l = cx - kSizeBoxLeft, t = cy - kSizeBoxHalfHeight;
      r = cx + kSizeBoxRight, b = cy + kSizeBoxHalfHeight;
      break;
    case kBoxUserName:
      if (anchor_x == kBoxNoAnchor)
        anchor_x = cx - kNameBoxWidth / 2, anchor_y = cy - kNameBoxHeight / 2;
      l = anchor_x, t = anchor_y, r = anchor_x + kNameBoxWidth, b = anchor_y + kNameBoxHeight;
      break;
    case kBoxChatSettings:
      l = cx - kChatBoxWidth / 2, t = cy - kChatBoxHeight / 2;
      r = l + kChatBoxWidth, b = t + kChatBoxHeight;
      break;
    case kBoxNotice: {
      // The height grows with the line count: 3 lines give 48 + 3 * 22 + 64 = 178.
      int h = kNoticeTextDy + g_box.notice_lines * kNoticeLineHeight + kNoticeBottom;
      l = cx - kNoticeWidth / 2, t = cy - h / 2, r = l + kNoticeWidth, b = t + h;
      break;
    }
    default:
      break;
  }
  // A box anchored at a node or the mouse stays wholly inside the window.
  if (anchored(type)) {
    // Overflow past the right or bottom is shifted back first, then left and top are clamped to 0.
    // For example, r = 900 in an 800-wide window gives dx = -100.
    int dx = r > width ? width - r : 0, dy = b > height ? height - b : 0;
    if (l + dx < 0) dx = -l;
    if (t + dy < 0) dy = -t;
    l += dx, r += dx, t += dy, b += dy;
  }
  *left = l, *top = t, *right = r, *bottom = b;
}

uint32_t field_text_colour(int theme) { return kFieldTextColours[theme_or_white(theme)]; }

// [SECTION] OPENING AND CLOSING

void dialogs_reset() {
  box_close();
  rename_box_close();
  g_box.picture_theme = -1;
  g_rename.picture_theme = -1;
  g_about.built_theme = -1;
}

BoxType box_type() { return g_box.type; }

void box_open(BoxType type, int value, int anchor_x, int anchor_y) {
  if (!is_box_type(type)) return;
  // The AI settings box opens only when chat_box_available says so.
  if (type == kBoxChatSettings && !chat_box_available()) return;
  if (rename_box_is_open()) rename_box_close();
  DialogBox& b = g_box;
  // The input-method state is saved only when no box was open, so switching from one box to
  // another keeps the state from before the first.
  if (b.type == kBoxNone) b.saved_text_input = g_window.text_input;
  b.type = type;
  b.value = value;
  b.anchor_x = anchored(type) ? anchor_x : kBoxNoAnchor;
  b.anchor_y = anchored(type) ? anchor_y : kBoxNoAnchor;
  // An anchor with only one coordinate falls back to centring.
  if (b.anchor_x == kBoxNoAnchor || b.anchor_y == kBoxNoAnchor)
    b.anchor_x = b.anchor_y = kBoxNoAnchor;
  b.shift_x = b.shift_y = 0;
  b.pressed = kPressNone;
  b.press_seen = false;
  b.ok.state = b.cancel.state = 0;
  b.error = kBoxNoError;
  b.field_count = field_count_of(type);
  // All kBoxFieldCount fields are reset with this type's limit, including those past field_count.
  // The AI settings box then fills its own.
  for (TextField& f : b.fields) field_reset(&f, field_limit(type));
  if (type == kBoxChatSettings) chat_box_fill();
  b.active = 0;
  load_box_pictures();
  set_geometry(window_w(), window_h());
  if (type == kBoxOptions) options_open();
  if (type == kBoxWindowSize)
    snprintf(b.size_hint, sizeof b.size_hint, kSizeHintFormat,
             get_u16(g_settings.doc + kDocWidthOffset), get_u16(g_settings.doc + kDocHeightOffset));
  // A box with fields turns text input on and focuses the first field. One without fields resets
  // the edit state and restores the saved input state.
  if (b.field_count > 0) {
    window_text_input(true);
    focus_field(0);
  } else {
    field_edit_reset(&b.edit, &b.fields[0]);
    window_text_input(b.saved_text_input);
  }
}

void box_close() {
  // After type becomes kBoxNone, a notice waiting for the main board can open as the next box.
  if (g_box.type == kBoxNone) return;
  g_box.type = kBoxNone;
  g_box.pressed = kPressNone;
  g_box.error = kBoxNoError;
  window_text_input(g_box.saved_text_input);
  // A notice that came while another box was open shows now.
  if (main_board()) box_show_posted_notice();
}

bool box_is_open() { return g_box.type != kBoxNone; }

void box_recentre(int width, int height) {
  if (!box_is_open()) return;
  DialogBox& b = g_box;
  // Drag shifts are dropped so centred boxes return to the centre.
  b.shift_x = b.shift_y = 0;
  if (anchored(b.type) && b.anchor_x != kBoxNoAnchor) {
    // Keep the anchor, but never leave the box outside a smaller window.
    int w = b.right - b.left, h = b.bottom - b.top;
    // The clamp uses the box's current size. For example, width 267 in a 600 window moves an
    // anchor x of 500 to 333.
    b.anchor_x = clamp(b.anchor_x, 0, width - w > 0 ? width - w : 0);
    b.anchor_y = clamp(b.anchor_y, 0, height - h > 0 ? height - h : 0);
  }
  set_geometry(width, height);
  if (b.type == kBoxOptions) b.options_dirty = true;
  if (TextField* f = active_field()) field_place_ime(f);
}

// [SECTION] KEYS AND MOUSE

void box_key(int code) {
  // The options panel takes only Esc, and the notice box only Enter and Esc. The lock box ignores
  // cancel, so it stays until unlocked. After a key, the input-method window is moved only if the
  // box is still open, since OK may have closed it.
  DialogBox& b = g_box;
  if (!box_is_open()) return;
  if (b.type == kBoxOptions) {
    if (code == kKeyEsc) box_close();
    return;
  }
  if (b.type == kBoxNotice) {
    if (code == kEnterKey || code == kKeyEsc) box_close();
    return;
  }
  TextField* f = active_field();
  if (!f) return;
  switch (field_key(&b.edit, f, code, clipboard_allowed(code))) {
    case kFieldKeyOk:
      box_ok();
      return;
    case kFieldKeyCancel:
      if (b.type != kBoxLock) box_close();
      return;
    case kFieldKeyNext:
      next_field();
      break;
    case kFieldKeyUp:
      focus_field(b.active - 1);
      break;
    case kFieldKeyDown:
      focus_field(b.active + 1);
      break;
    default:
      break;
  }
  if (box_is_open()) field_place_ime(active_field());
}

bool box_contains(int x, int y) {
  if (!box_is_open()) return false;
  return inside_strict(x, y, g_box.left, g_box.top, g_box.right, g_box.bottom);
}

void box_mouse(int x, int y, bool pressed) {
  DialogBox& b = g_box;
  // Only presses are handled here. Each press clears pressed, then records what it landed on.
  if (!box_is_open() || !pressed) return;
  b.pressed = kPressNone;
  b.press_seen = true;
  // The options panel leaves pressed at none.
  if (b.type == kBoxOptions) return;  // switches act on the release
  if (on_ok(x, y)) {
    b.pressed = kPressOk;
    b.ok.state = 1;
    return;
  }
  if (on_cancel(x, y)) {
    b.pressed = kPressCancel;
    b.cancel.state = 1;
    return;
  }
  for (int i = 0; i < b.field_count; ++i) {
    if (!field_contains(&b.fields[i], x, y)) continue;
    focus_field(i);
    field_place_caret(&b.edit, &b.fields[i], x);
    field_place_ime(&b.fields[i]);
    return;
  }
  // A press in the top band, outside buttons and fields, starts a title drag; the lock box cannot
  // be dragged.
  if (b.type != kBoxLock && box_contains(x, y) && y < b.top + kBoxTitleBand)
    b.pressed = kPressTitle;
}

void box_hover(int x, int y, bool released) {
  DialogBox& b = g_box;
  if (!box_is_open()) return;
  // The release of the click that opened the box is not the box's.
  if (released && !b.press_seen) released = false;
  if (released) b.press_seen = false;
  if (b.type == kBoxOptions) {
    options_hover(x, y, released);
    return;
  }
  if (!released) {
    // While the button stays held, a pressed button lights only while the pointer is still over
    // it.
    b.ok.state = b.pressed == kPressOk && g_ui.left_down && on_ok(x, y) ? 1 : 0;
    b.cancel.state = b.pressed == kPressCancel && g_ui.left_down && on_cancel(x, y) ? 1 : 0;
    return;
  }
  int pressed = b.pressed;
  b.pressed = kPressNone;
  b.ok.state = b.cancel.state = 0;
  // A button acts when the press and the release both landed on it.
  if (pressed == kPressOk && on_ok(x, y))
    box_ok();
  else if (pressed == kPressCancel && on_cancel(x, y))
    box_close();
}

// Only a drag that began in the title band moves the box. An anchored box moves its anchor, which
// box_geometry keeps inside the window; a centred box moves its unclamped shift.
void box_drag(int dx, int dy) {
  DialogBox& b = g_box;
  if (!box_is_open() || b.pressed != kPressTitle) return;
  if (anchored(b.type) && b.anchor_x != kBoxNoAnchor) {
    b.anchor_x += dx;
    b.anchor_y += dy;
  } else {
    b.shift_x += dx;
    b.shift_y += dy;
  }
  set_geometry(window_w(), window_h());
  if (TextField* f = active_field()) field_place_ime(f);
}

// [SECTION] OK

void lock_document() {
  // Without a main board nothing happens.
  MainBoardObject* mb = main_board();
  if (!mb) return;
  // An empty stored password opens the set-password box with kSetPasswordThenLock, so box_ok locks
  // once a password is set.
  if (stored_password()[0] == 0) {
    box_open(kBoxSetPassword, kSetPasswordThenLock, kBoxNoAnchor, kBoxNoAnchor);
    return;
  }
  mb->locked = 1;
  box_open(kBoxLock, 0, kBoxNoAnchor, kBoxNoAnchor);
}

void box_ok() {
  if (!box_is_open()) return;
  g_box.error = kBoxNoError;
  bool close = true;
  // lock_after is read before the switch, because box_close sets the type to kBoxNone.
  bool lock_after = g_box.type == kBoxSetPassword && g_box.value == kSetPasswordThenLock;
  switch (g_box.type) {
    case kBoxNewFrame:
      close = ok_new_frame();
      break;
    case kBoxNewNote:
      close = ok_new_note();
      break;
    case kBoxSetPassword:
      close = ok_set_password();
      break;
    case kBoxChangePassword:
      close = ok_change_password();
      break;
    case kBoxLock:
      close = ok_unlock();
      break;
    case kBoxWindowSize:
      close = ok_window_size();
      break;
    case kBoxUserName:
      close = ok_user_name();
      break;
    case kBoxChatSettings:
      close = chat_box_ok();
      break;
    case kBoxNotice:
      break;
    default:
      close = false;  // the options panel has no OK
      break;
  }
  // Closing comes before lock_document: the other order would close the lock box it just opened.
  if (close) box_close();
  if (close && lock_after) lock_document();
}

// [SECTION] DRAWING

void box_draw() {
  // Pictures are checked for a theme change on every draw. The AI settings and notice boxes draw
  // themselves, and the others draw the picture for their type.
  if (!box_is_open()) return;
  load_box_pictures();
  if (g_box.type == kBoxOptions) {
    options_draw();
    return;
  }
  const DialogBox& b = g_box;
  if (b.type == kBoxChatSettings) {
    chat_box_draw();
  } else if (b.type == kBoxNotice) {
    notice_box_draw();
  } else {
    draw_picture(&b.pictures[b.type], b.left, b.top);
    draw_fields();
    draw_message();
    if (b.type == kBoxWindowSize) draw_size_hint();
  }
  // The buttons are drawn last, over the picture, and only for types that have them.
  if (!b.has_ok) return;
  draw_state_button(&b.ok_button, b.ok);
  draw_state_button(&b.cancel_button, b.cancel);
}
