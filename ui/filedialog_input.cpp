// The file dialog's input: keys for the fields, the list, the filter list
// and the overwrite question; the mouse's presses, releases, wheel and the
// scroll thumb (see ui/filedialog.h).
#include <algorithm>

#include "platform/input.h"
#include "ui/filedialog_internal.h"

namespace filedialog {
namespace {

constexpr int kCtrlV = 22;  // the character Ctrl+V gives

void move_selection(int delta) {
  FileDialogState& d = dlg();
  if (d.entry_count == 0) return;
  // With nothing selected, moving down starts at the first entry and moving up at the last. The
  // clamp makes page moves and Home/End stop at the ends.
  int next = d.selected < 0 ? (delta > 0 ? 0 : d.entry_count - 1) : d.selected + delta;
  next = std::clamp(next, 0, d.entry_count - 1);
  d.focus = kFdFocusList;
  select_entry(next);
}

void place_caret(LineEdit* e, const Rect& r, int x) {
  // x is in dialog coordinates; it is made relative to the text, including the part scrolled off
  // to the left.
  e->caret = edit_caret_at(e, x - r.x - kFdTextInset + e->scroll);
}

void thumb_to(const Layout& l, int y) {
  FileDialogState& d = dlg();
  Rect t = thumb_rect(l);
  // span is how far the thumb can travel; a thumb that fills the track leaves nothing to drag.
  int span = l.track.h - t.h;
  if (span <= 0) return;
  int top = y - d.thumb_grab - l.track.y;
  // Maps the thumb's top to a row, rounded. With a 100 px span, 40 rows of scroll and the top 50
  // px down, first_row becomes 20.
  d.first_row = (top * max_first_row(l) + span / 2) / span;
  clamp_first_row(l);
}

void press(const Layout& l, int hit, int drop_item, int x, int y) {
  FileDialogState& d = dlg();
  // A press anywhere but the filter box or its rows closes the drop list.
  if (d.drop_open && hit != kHitDrop && hit != kHitFilter) d.drop_open = false;
  // Remembered so that release acts only when the mouse comes up on the same part.
  d.pressed = hit;
  switch (hit) {
    case kHitDrop:
      choose_filter(drop_item);
      break;
    case kHitFilter:
      d.drop_open = !d.drop_open;
      break;
    case kHitRow: {
      int e = row_at(l, y);
      if (e < 0) break;
      double now = d.now_ms();
      // Two clicks on one entry within the double-click time open it. Resetting last_click_entry
      // afterwards makes a third click start over.
      bool twice = e == d.last_click_entry && now - d.last_click_ms < kFdDoubleClickMs;
      d.last_click_entry = twice ? -1 : e;
      d.last_click_ms = now;
      d.focus = kFdFocusList;
      d.message[0] = 0;
      select_entry(e);
      if (twice) {
        if (d.entries[e].folder)
          open_selected_folder();
        else
          accept_name();
      }
      break;
    }
    case kHitScroll: {
      Rect t = thumb_rect(l);
      // A press on the thumb starts a drag that keeps the grab offset. A press above or below the
      // thumb pages by one screen of rows.
      if (y > t.y && y < t.y + t.h) {
        d.thumb_drag = true;
        d.thumb_grab = y - t.y;
      } else {
        d.first_row += y < t.y ? -l.rows : l.rows;
        clamp_first_row(l);
      }
      break;
    }
    case kHitName:
      d.focus = kFdFocusName;
      place_caret(&d.name, l.name, x);
      break;
    case kHitPath:
      // When focus comes from elsewhere, the path field is reset to the current folder before the
      // caret is placed.
      if (d.focus != kFdFocusPath) path_field_from_dir();
      d.focus = kFdFocusPath;
      place_caret(&d.path, l.path, x);
      break;
    default:
      break;
  }
}

void release(int hit) {
  FileDialogState& d = dlg();
  int pressed = d.pressed;
  d.pressed = kHitNone;
  // The drag ends on any release, wherever the mouse is.
  d.thumb_drag = false;
  // Presses are ignored while asking, so Yes or No acts on the release alone.
  if (d.asking) {
    if (hit == kHitAskYes) answer_ask(true);
    if (hit == kHitAskNo) answer_ask(false);
    return;
  }
  if (hit != pressed) return;
  switch (hit) {
    case kHitClose:
    case kHitCancel:
      d.outcome = kFileDialogCancelled;
      break;
    case kHitUp:
      go_up();
      break;
    case kHitOk:
      d.message[0] = 0;
      accept_name();
      break;
    default:
      break;
  }
}

}  // namespace

void key_down(int vk) {
  FileDialogState& d = dlg();
  Layout l = layout();
  if (d.asking) {
    // The arrow keys and Tab flip the default answer; Return gives that answer and Escape answers
    // no.
    if (vk == VK_LEFT || vk == VK_RIGHT || vk == VK_TAB) d.ask_yes = !d.ask_yes;
    if (vk == VK_RETURN) answer_ask(d.ask_yes);
    if (vk == VK_ESCAPE) answer_ask(false);
    return;
  }
  if (d.drop_open) {
    if (vk == VK_ESCAPE || vk == VK_RETURN) d.drop_open = false;
    // The drop list is set open again after each step through the filters.
    if (vk == VK_UP) choose_filter(d.filter_index - 1), d.drop_open = true;
    if (vk == VK_DOWN) choose_filter(d.filter_index + 1), d.drop_open = true;
    return;
  }
  // There is no field while the list has focus, so editing keys then do nothing.
  LineEdit* field = d.focus == kFdFocusPath ? &d.path : d.focus == kFdFocusName ? &d.name : nullptr;
  switch (vk) {
    case VK_ESCAPE:
      // Escape in the path field drops the typed path and moves focus to the name field; anywhere
      // else it cancels the dialog.
      if (d.focus == kFdFocusPath) {
        path_field_from_dir();
        d.focus = kFdFocusName;
      } else {
        d.outcome = kFileDialogCancelled;
      }
      return;
    case VK_RETURN:
      d.message[0] = 0;
      if (d.focus == kFdFocusPath)
        navigate_path_field();
      else if (d.focus == kFdFocusList && d.selected >= 0 && d.entries[d.selected].folder)
        open_selected_folder();
      else
        accept_name();
      return;
    case VK_UP:
      move_selection(-1);
      return;
    case VK_DOWN:
      move_selection(1);
      return;
    case VK_PRIOR:
      move_selection(-l.rows);
      return;
    case VK_NEXT:
      move_selection(l.rows);
      return;
    case VK_TAB:
      // Tab moves only between the list and the name field; the path field is reached by clicking.
      d.focus = d.focus == kFdFocusList ? kFdFocusName : kFdFocusList;
      return;
    case VK_BACK:
      // Backspace goes up a folder from the list or from an empty name field; otherwise it edits.
      if (d.focus == kFdFocusList || (d.focus == kFdFocusName && d.name.length == 0)) {
        go_up();
        return;
      }
      break;
    case VK_HOME:
    case VK_END:
      if (d.focus == kFdFocusList) {
        move_selection(vk == VK_HOME ? -d.entry_count : d.entry_count);
        return;
      }
      break;
    default:
      break;
  }
  // Any key the field takes clears the message.
  if (field && edit_key(field, vk)) d.message[0] = 0;
}

void key_char(int c) {
  FileDialogState& d = dlg();
  if (d.asking) {
    if (c == 'y' || c == 'Y') answer_ask(true);
    if (c == 'n' || c == 'N') answer_ask(false);
    return;
  }
  if (d.drop_open) return;
  // Typing while the list has focus goes to the name field.
  LineEdit* field = d.focus == kFdFocusPath ? &d.path : &d.name;
  if (c == kCtrlV) {
    if (d.focus == kFdFocusList) d.focus = kFdFocusName;
    edit_paste(field);
    return;
  }
  // Control characters come with their key-down message, handled there.
  if (c < ' ' || c == 0x7F) return;
  if (d.focus == kFdFocusList) d.focus = kFdFocusName;
  d.message[0] = 0;
  edit_char(field, c);
}

void mouse(const MouseMessage& m) {
  FileDialogState& d = dlg();
  Layout l = layout();
  // Mouse coordinates are made relative to the dialog's corner.
  int x = m.x - d.x, y = m.y - d.y;
  int drop_item = -1;
  int hit = hit_test(l, x, y, &drop_item);
  switch (m.msg) {
    case kMouseMove:
      // While the thumb is held, moving the mouse drags it.
      if (d.thumb_drag) thumb_to(l, y);
      d.hover = hit;
      d.hover_row = hit == kHitRow ? row_at(l, y) : -1;
      if (d.asking) d.ask_hover = hit == kHitAskYes ? 1 : hit == kHitAskNo ? 2 : 0;
      break;
    case kMouseWheel:
      if (!d.asking && (hit == kHitRow || hit == kHitScroll)) {
        // A positive wheel value scrolls toward the top. The row under the mouse is found again
        // because the rows moved beneath it.
        d.first_row -= m.wheel / kWheelStep * kFdWheelRows;
        clamp_first_row(l);
        d.hover_row = row_at(l, y);
      }
      break;
    case kMouseDown:
      // Only the left button presses, and not while the question is open.
      if ((m.flags & kButtonLeft) && !d.asking) press(l, hit, drop_item, x, y);
      break;
    case kMouseUp:
      if (m.flags & kButtonLeft) release(hit);
      break;
    default:
      break;
  }
}

}  // namespace filedialog
