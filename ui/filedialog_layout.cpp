// The file dialog's geometry: where it sits in the window, where each part
// sits in it, and what lies under a point (see ui/filedialog.h).
#include <algorithm>

#include "platform/window.h"
#include "ui/filedialog_internal.h"

namespace filedialog {
namespace {

// Edges are excluded: a point on a rectangle's border lies outside it.
bool inside(Rect r, int x, int y) { return x > r.x && x < r.x + r.w && y > r.y && y < r.y + r.h; }

}  // namespace

void place(int w, int h) {
  FileDialogState& d = dlg();
  // The dialog keeps a margin when it can, but never drops below its minimum size unless the
  // target is smaller. In that case it takes the target's full size and x or y becomes 0.
  d.width = std::min(kFdWidth, w - 2 * kFdMargin);
  d.height = std::min(kFdHeight, h - 2 * kFdMargin);
  d.width = std::max(d.width, std::min(kFdMinWidth, w));
  d.height = std::max(d.height, std::min(kFdMinHeight, h));
  d.x = (w - d.width) / 2;
  d.y = (h - d.height) / 2;
}

Layout layout() {
  const FileDialogState& d = dlg();
  int w = d.width, h = d.height;
  Layout l;
  l.close = {w - kFdCloseWidth, 0, kFdCloseWidth, kFdTitleHeight};
  l.up = {kFdMargin, kFdPathRowY, kFdUpWidth, kFdFieldHeight};
  int path_x = kFdMargin + kFdUpWidth + kFdMargin / 2;
  l.path = {path_x, kFdPathRowY, w - kFdMargin - path_x, kFdFieldHeight};
  l.list = {kFdMargin, kFdListTop, w - 2 * kFdMargin, h - kFdListBottomInset - kFdListTop};
  // The track sits just inside the list's right frame line.
  l.track = {l.list.x + l.list.w - kFdScrollWidth - 1, l.list.y + 1, kFdScrollWidth, l.list.h - 2};
  // Whole rows inside the list's one-pixel frame, at least one even in a tiny list.
  l.rows = (l.list.h - 2) / kFdRowHeight;
  if (l.rows < 1) l.rows = 1;
  l.status_y = h - kFdStatusInset;
  l.name_y = h - kFdNameRowInset;
  l.type_y = h - kFdTypeRowInset;
  int field_x = kFdMargin + kFdLabelWidth;
  l.name = {field_x, l.name_y, w - kFdMargin - field_x, kFdFieldHeight};
  int buttons = 2 * kFdButtonWidth + kFdMargin;
  // The filter box narrows to leave room for the two buttons and the gaps around them.
  l.filter = {field_x, l.type_y, w - kFdMargin - field_x - buttons - kFdMargin, kFdFieldHeight};
  // Buttons are taller than fields, so they are centred on the type row.
  int by = l.type_y - (kFdButtonHeight - kFdFieldHeight) / 2;
  l.ok = {w - kFdMargin - buttons, by, kFdButtonWidth, kFdButtonHeight};
  l.cancel = {w - kFdMargin - kFdButtonWidth, by, kFdButtonWidth, kFdButtonHeight};
  l.ask = {(w - kFdAskWidth) / 2, (h - kFdAskHeight) / 2, kFdAskWidth, kFdAskHeight};
  // Yes and No sit at the question's right edge, with No last.
  l.yes = {l.ask.x + kFdAskWidth - 2 * kFdButtonWidth - 2 * kFdMargin, l.ask.y + kFdAskButtonY,
           kFdButtonWidth, kFdButtonHeight};
  l.no = {l.ask.x + kFdAskWidth - kFdButtonWidth - kFdMargin, l.ask.y + kFdAskButtonY,
          kFdButtonWidth, kFdButtonHeight};
  return l;
}

bool scrollable(const Layout& l) { return dlg().entry_count > l.rows; }

int max_first_row(const Layout& l) {
  int m = dlg().entry_count - l.rows;
  return m > 0 ? m : 0;
}

void clamp_first_row(const Layout& l) {
  FileDialogState& d = dlg();
  d.first_row = std::clamp(d.first_row, 0, max_first_row(l));
}

Rect thumb_rect(const Layout& l) {
  const FileDialogState& d = dlg();
  int n = d.entry_count;
  // Thumb length is the shown share of the track: a 300 px track showing 15 of 60 entries gives 75
  // px. The result is kept between the minimum thumb and the full track.
  int th = n > 0 ? l.track.h * l.rows / n : l.track.h;
  th = std::clamp(th, kFdMinThumb, l.track.h);
  int span = l.track.h - th, m = max_first_row(l);
  // The thumb's top moves in proportion to first_row over the farthest scroll.
  int ty = l.track.y + (m > 0 ? span * d.first_row / m : 0);
  return {l.track.x, ty, l.track.w, th};
}

// Drop-down rows sit above the filter box, so they never leave the dialog.
Rect drop_rect(const Layout& l, int i) {
  int n = dlg().filter_count;
  // The last filter row sits just above the box, with earlier rows stacked higher.
  return {l.filter.x, l.filter.y - (n - i) * kFdDropRowHeight, l.filter.w, kFdDropRowHeight};
}

int row_at(const Layout& l, int y) {
  const FileDialogState& d = dlg();
  int k = (y - l.list.y - 1) / kFdRowHeight;
  // The y check is needed because integer division truncates toward zero, so points up to a row
  // height above the list would otherwise give row 0.
  if (y <= l.list.y || k >= l.rows) return -1;
  int e = d.first_row + k;
  return e < d.entry_count ? e : -1;
}

int hit_test(const Layout& l, int x, int y, int* drop_item) {
  const FileDialogState& d = dlg();
  // While the question is open, only its two buttons can be hit.
  if (d.asking) {
    if (inside(l.yes, x, y)) return kHitAskYes;
    if (inside(l.no, x, y)) return kHitAskNo;
    return kHitNone;
  }
  // Drop rows are tested first because they lie over other parts.
  if (d.drop_open)
    for (int i = 0; i < d.filter_count; i++)
      if (inside(drop_rect(l, i), x, y)) {
        *drop_item = i;
        return kHitDrop;
      }
  if (inside(l.close, x, y)) return kHitClose;
  if (inside(l.up, x, y)) return kHitUp;
  if (inside(l.path, x, y)) return kHitPath;
  // The track lies inside the list, so it is tested before the list, and only when there is a bar
  // to hit.
  if (scrollable(l) && inside(l.track, x, y)) return kHitScroll;
  if (inside(l.list, x, y)) return kHitRow;
  if (inside(l.name, x, y)) return kHitName;
  if (inside(l.filter, x, y)) return kHitFilter;
  if (inside(l.ok, x, y)) return kHitOk;
  if (inside(l.cancel, x, y)) return kHitCancel;
  // The rest of the dialog counts as body, which is kept apart from points outside it (kHitNone).
  if (x > 0 && y > 0 && x < d.width && y < d.height) return kHitBody;
  return kHitNone;
}

void ensure_visible(int entry) {
  FileDialogState& d = dlg();
  Layout l = layout();
  if (entry < 0) return;
  // Scrolls the least needed: up to the entry, or down so that it becomes the last visible row.
  if (entry < d.first_row) d.first_row = entry;
  if (entry >= d.first_row + l.rows) d.first_row = entry - l.rows + 1;
  clamp_first_row(l);
}

void text_input_at_field() {
  FileDialogState& d = dlg();
  if (d.focus == kFdFocusList || d.asking) return;
  Layout l = layout();
  Rect r = d.focus == kFdFocusPath ? l.path : l.name;
  // The rectangle is given in window coordinates by adding the dialog's position.
  window_text_input_rect(d.x + r.x, d.y + r.y, r.w, r.h);
}

}  // namespace filedialog
