// [SECTION] RENAME BOX
// A separate box with one field that renames the frame or node under the
// menu: a frame of the left panel's frame list (the store renames it), a
// node of its node list or of the board (the board renames it).
#include <cstring>
#include <mutex>

#include "board/board.h"
#include "core/state.h"
#include "gfx/gfx.h"
#include "gfx/theme.h"
#include "platform/window.h"
#include "store/store.h"
#include "ui/dialogs.h"
#include "ui/ui.h"

namespace {

void load_pictures() {
  int theme = ui_theme();
  if (g_rename.picture_theme == theme) return;
  load_element(&g_rename.picture, element_names(kElRenboxGen), theme);
  load_element(&g_rename.ok_button, element_names(kElRenboxYes), theme);
  load_element(&g_rename.cancel_button, element_names(kElRenboxNo), theme);
  g_rename.picture_theme = theme;
}

bool on_ok(int x, int y) {
  const BoxButton& b = g_rename.ok;
  return inside_strict(x, y, b.x, b.y, b.x + kOkWidth, b.y + kOkHeight);
}

bool on_cancel(int x, int y) {
  const BoxButton& b = g_rename.cancel;
  return inside_strict(x, y, b.x, b.y, b.x + kCancelWidth, b.y + kCancelHeight);
}

// Kept inside the window so the whole box can be reached.
void place(int x, int y) {
  int w = g_app.window_width, h = g_app.window_height;
  if (x + kRenameWidth > w) x = w - kRenameWidth;
  if (y + kRenameHeight > h) y = h - kRenameHeight;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  RenameBox& r = g_rename;
  r.left = x, r.top = y, r.right = x + kRenameWidth, r.bottom = y + kRenameHeight;
  // OK sits a fixed distance up from the bottom edge and cancel a fixed distance in from the right
  // edge. Both are taken from the clamped rectangle, so they move with it.
  r.ok.x = x + kRenameOkDx, r.ok.y = r.bottom - kOkFromBottom;
  r.cancel.x = r.right - kCancelFromRight, r.cancel.y = y + kCancelDy;
  r.field.x = x + kRenameFieldDx, r.field.y = y + kRenameFieldDy;
  r.field.width = kRenameFieldWidth;
}

// A node whose title the board cannot give (null) opens nothing. Section is -1 because a node
// target is named by its slot alone.
void open_for_node(int node, int x, int y) {
  const char* title = board_node_title(node);
  if (!title) return;
  rename_box_open_for(kRenameNode, -1, node, title, kNodeTitleMaxText, x, y);
}

// Draws a button with the rename box's own alpha. A state beyond the button's loaded states falls
// back to state 0, and a button with no states or no image for that state is skipped.
void draw_at_alpha(const Button* button, const BoxButton& at) {
  if (button->state_count <= 0) return;
  int s = at.state < button->state_count ? at.state : 0;
  if (button->images[s])
    putimage_keyblend(currenttarget(), button->images[s], at.x, at.y, kButtonKey,
                      kRenameButtonAlpha);
}

}  // namespace

void rename_box_open_for(int kind, int section, int slot, const char* name, int max_text, int x,
                         int y) {
  // The rename box and the dialog box are never open together, so any open dialog box closes
  // first.
  if (box_is_open()) box_close();
  RenameBox& r = g_rename;
  // The input-method state is saved only when the rename box was closed. Reopening it over itself
  // keeps the state from before the first opening, which rename_box_close restores.
  if (!r.open) r.saved_text_input = g_window.text_input;
  r.open = true;
  r.target_kind = kind;
  r.section = section;
  r.slot = slot;
  r.ok.state = r.cancel.state = 0;
  // "At most n bytes": the field keeps its text below n + 1.
  field_reset(&r.field, max_text + 1);
  field_set_text(&r.field, name);
  // place runs before field_place_ime, so the input-method window goes to the field's final
  // position.
  place(x, y);
  field_edit_reset(&r.edit, &r.field);
  load_pictures();
  window_text_input(true);
  field_place_ime(&r.field);
}

// Region values at or above kHitNodeBase are board nodes, with the node index equal to region
// minus kHitNodeBase. Any region other than the left panel then opens nothing, and so does a point
// on no entry or on a deleted entry.
void rename_box_open(int region, int x, int y) {
  if (region >= kHitNodeBase) {
    open_for_node(region - kHitNodeBase, x + kRenameNodeDx, y + kRenameNodeDy);
    return;
  }
  if (region != kPanelLeft) return;
  PanelSpot q = panel_spot(kPanelLeft, x, y);
  if (q.entry < 0 || q.deleted) return;
  if (q.list == kListNodes) {
    open_for_node(q.entry, x, y);
  } else if (q.list == kListFrames) {
    int section = g_store.current_section;
    const uint8_t* frame = frame_record_at(section, q.entry);
    if (!frame) return;
    // The stored name is a fixed kFrameNameSize bytes. The buffer is one byte longer and
    // zero-filled, so the copy always ends with a terminator.
    char name[kFrameNameSize + 1] = {};
    memcpy(name, frame_name(frame), kFrameNameSize);
    rename_box_open_for(kRenameFrame, section, q.entry, name, kFrameNameMaxText, x, y);
  }
}

bool rename_box_is_open() { return g_rename.open; }

// Closing an already closed box does nothing, so the saved input-method state is never applied
// twice.
void rename_box_close() {
  if (!g_rename.open) return;
  g_rename.open = false;
  window_text_input(g_rename.saved_text_input);
}

void rename_box_ok() {
  RenameBox& r = g_rename;
  if (!r.open) return;
  // An empty name would leave the item without one: nothing changes.
  if (r.field.length > 0) {
    if (r.target_kind == kRenameFrame) {
      // Frame renames go through the store under StoreLock; node renames go to the board without
      // it.
      std::lock_guard<std::recursive_mutex> hold(StoreLock);
      rename_frame(r.field.text, r.section, r.slot);
    } else if (r.target_kind == kRenameNode) {
      board_node_rename(r.slot, r.field.text);
    }
    // Panels refresh only when a rename was attempted. The box closes in every case, including an
    // empty name.
    panels_refresh();
  }
  rename_box_close();
}

// The clipboard is always allowed in this field. Enter renames and cancel closes; any other key
// leaves the box open and moves the input-method window after the caret.
void rename_box_key(int code) {
  if (!g_rename.open) return;
  switch (field_key(&g_rename.edit, &g_rename.field, code, true)) {
    case kFieldKeyOk:
      rename_box_ok();
      return;
    case kFieldKeyCancel:
      rename_box_close();
      return;
    default:
      field_place_ime(&g_rename.field);
      break;
  }
}

// Each call lights whichever button is under the pointer. Only a release acts: on OK it renames,
// on cancel it closes, and inside the field it moves the caret to x. No check is made on where the
// press started.
void rename_box_hover(int x, int y, bool released) {
  RenameBox& r = g_rename;
  if (!r.open) return;
  r.ok.state = on_ok(x, y) ? 1 : 0;
  r.cancel.state = on_cancel(x, y) ? 1 : 0;
  if (!released) return;
  if (on_ok(x, y)) {
    rename_box_ok();
  } else if (on_cancel(x, y)) {
    rename_box_close();
  } else if (field_contains(&r.field, x, y)) {
    field_place_caret(&r.edit, &r.field, x);
    field_place_ime(&r.field);
  }
}

// Pictures are reloaded here too, in case the theme changed while the box was open. The title uses
// the interface face, and the content face selected next is the one field_draw draws with. The
// caret follows g_box.blink, shared with the dialog box.
void rename_box_draw() {
  RenameBox& r = g_rename;
  if (!r.open) return;
  load_pictures();
  if (r.picture.state_count > 0 && r.picture.images[0])
    putimage_keyblend(currenttarget(), r.picture.images[0], r.left, r.top, kButtonKey,
                      kButtonAlpha);
  int theme = ui_theme();
  usefont(-kRenameTitleHeight, 0, kFontFaces[kFontInterface]);
  pencolor(theme_colour(kColourTitleText, theme));
  textat(r.left + kRenameTitleDx, r.top + kRenameTitleDy, kRenameTitle);
  usefont(-kSongFieldHeight, kFieldCharWidth, kFontFaces[kFontContent]);
  bool caret = g_box.blink && g_box.blink();
  field_draw(&r.field, false, caret, field_text_colour(theme));
  draw_at_alpha(&r.ok_button, r.ok);
  draw_at_alpha(&r.cancel_button, r.cancel);
}
