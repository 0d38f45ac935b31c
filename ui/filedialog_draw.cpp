// Drawing the file dialog: a shade over the target, then the frame, the
// path row, the list, the name and filter rows, the buttons and, when it
// is asked, the overwrite question (see ui/filedialog.h).
#include <cstdio>
#include <ctime>

#include "gfx/gfx.h"
#include "ui/filedialog_internal.h"

using namespace filedialog;

namespace {

// Labels, list rows, buttons and the filter box all use this size. The edit fields use
// kFdFieldFont instead.
constexpr int kFdFontHeight = 17;  // labels, list, buttons
constexpr int kFdTitleFont = 18;
constexpr int kFdIconColumn = 30;  // name column starts this far into a row
// The caret is shown for this many milliseconds, then hidden for as many.
constexpr int kFdBlinkMs = 500;
// Sizes from this many bytes up are shown in KB, rounded up.
constexpr int kKiB = 1024;
constexpr int kIconSize = 16;
constexpr uint32_t kFdCloseCross = 0xFFFFFFFF;  // on the red hover

constexpr const char* kUiFace = kFontFaces[kFontInterface];

// Texts the dialog shows.
constexpr const char* kTextUp = "上一级";
constexpr const char* kTextNameLabel = "文件名:";
constexpr const char* kTextTypeLabel = "文件类型:";
constexpr const char* kTextSave = "保存";
constexpr const char* kTextOpen = "打开";
constexpr const char* kTextCancel = "取消";
constexpr const char* kTextAllFiles = "所有文件";
constexpr const char* kTextEmptyFolder = "（此文件夹为空）";
constexpr const char* kTextCut = "这个文件夹的项目太多，只列出了一部分。";
constexpr const char* kTextAskTitle = "确认另存为";
constexpr const char* kTextAskExists = "“%s”已存在。";
constexpr const char* kTextAskReplace = "要替换它吗？";
constexpr const char* kTextYes = "是";
constexpr const char* kTextNo = "否";
constexpr const char* kTextBytes = "%lld 字节";
constexpr const char* kTextKiB = "%lld KB";

// r is in target coordinates; callers pass it through at() first.
void fill(IMAGE* t, Rect r, uint32_t c) {
  fillcolor(c, t);
  fillbox(r.x, r.y, r.x + r.w, r.y + r.h, t);
}

void frame(IMAGE* t, Rect r, uint32_t c) {
  pencolor(c, t);
  framebox(r.x, r.y, r.x + r.w, r.y + r.h, t);
}

// Everything below draws in dialog coordinates through this offset.
int g_ox, g_oy;

// Turns a dialog rectangle into target coordinates. g_ox and g_oy must already hold the dialog's
// corner, as file_dialog_draw sets them before draw_dialog.
Rect at(Rect r) { return {r.x + g_ox, r.y + g_oy, r.w, r.h}; }

// Draws s clipped to r, which is in dialog coordinates; callers pass dx and dy as offsets inside
// r, such as 0, 0 for the status line. Afterwards the clip is widened to the whole target so later
// drawing is not cut.
void text_clipped(IMAGE* t, Rect r, int dx, int dy, const char* s, uint32_t colour, int height,
                  const char* face) {
  Rect a = at(r);
  cliprect(a.x, a.y, a.x + a.w, a.y + a.h, 1, t);
  usefont(height, 0, face, t);
  pencolor(colour, t);
  textat(dx, dy, s, t);
  cliprect(0, 0, imagewidth(t), imageheight(t), 1, t);
}

// Unclipped text at dialog point x, y, moved to the target by the same offset as at().
void text_plain(IMAGE* t, int x, int y, const char* s, uint32_t colour, int height,
                const char* face = kUiFace) {
  usefont(height, 0, face, t);
  pencolor(colour, t);
  textat(x + g_ox, y + g_oy, s, t);
}

void shade(IMAGE* t) {
  uint32_t* p = t->pixels;
  // The count is taken as long long so that width times height cannot overflow int on a large
  // target.
  for (long long i = 0, n = static_cast<long long>(t->width) * t->height; i < n; i++)
    p[i] = blend_pixel(p[i], kFdShade, kFdShadeAlpha);
}

void draw_button_box(IMAGE* t, Rect r, const char* label, int hit, bool default_button) {
  const FileDialogState& d = dlg();
  // A button is lit under the mouse. While the question is asked, it is also lit when ask_hover
  // names it (1 for Yes, 2 for No).
  bool hot = d.hover == hit || (d.asking && ((hit == kHitAskYes && d.ask_hover == 1) ||
                                             (hit == kHitAskNo && d.ask_hover == 2)));
  fill(t, at(r), hot ? kFdButtonHover : kFdButtonBack);
  frame(t, at(r), default_button ? kFdDefaultButton : kFdFieldFrame);
  IMAGE* m = measurer(kFdFontHeight, kUiFace);
  int tw = measurewidth(label, m), th = measureheight(label, m);
  // Centred label: for a box 80 wide and a label 30 wide the text starts 25 in.
  text_plain(t, r.x + (r.w - tw) / 2, r.y + (r.h - th) / 2, label, kFdText, kFdFontHeight);
}

void draw_edit(IMAGE* t, Rect r, LineEdit* e, bool focused) {
  fill(t, at(r), kFdFieldBack);
  frame(t, at(r), focused ? kFdFocusFrame : kFdFieldFrame);
  IMAGE* m = measurer(kFdFieldFont, kFieldFace);
  int th = measureheight(e->text, m);
  int room = r.w - 2 * kFdTextInset;
  int caret_px = measurewidthn(e->text, e->caret, m);
  // Scrolls just enough to keep the caret in view. With 100 px of room, the caret at 130 px and
  // scroll 0, scroll becomes 30; a caret left of the scroll pulls it back. Drawing thus changes
  // the field's scroll state.
  if (caret_px - e->scroll > room) e->scroll = caret_px - room;
  if (caret_px < e->scroll) e->scroll = caret_px;
  Rect inner = {r.x + 1, r.y + 1, r.w - 2, r.h - 2};
  // The text sits one pixel up and one pixel left of the inset because inner is already one pixel
  // inside the frame.
  int dy = (r.h - th) / 2 - 1;
  text_clipped(t, inner, kFdTextInset - 1 - e->scroll, dy, e->text, kFdText, kFdFieldFont,
               kFieldFace);
  // Blink phase from the clock: on for the first 500 ms of each second, off for the next 500 ms.
  bool on = (static_cast<long long>(dlg().now_ms()) / kFdBlinkMs) % 2 == 0;
  if (focused && on) {
    // Caret x in dialog coordinates; the line stops 4 px short of the field's top and bottom
    // edges.
    int cx = r.x + kFdTextInset + caret_px - e->scroll;
    pencolor(kFdText, t);
    drawline(cx + g_ox, r.y + 4 + g_oy, cx + g_ox, r.y + r.h - 4 + g_oy, t);
  }
}

void draw_icon(IMAGE* t, int x, int y, bool folder) {
  if (folder) {
    fill(t, at({x, y + 2, 7, 3}), kFdFolderColour);
    fill(t, at({x, y + 4, 16, 11}), kFdFolderColour);
  } else {
    fill(t, at({x + 2, y, 12, 16}), kFdFieldBack);
    frame(t, at({x + 2, y, 12, 16}), kFdFileColour);
    pencolor(kFdFileColour, t);
    for (int k = 0; k < 3; k++)
      drawline(x + 5 + g_ox, y + 5 + 3 * k + g_oy, x + 11 + g_ox, y + 5 + 3 * k + g_oy, t);
  }
}

void format_size(long long size, char* out, size_t cap) {
  // Under 1024 bytes the exact count is shown; otherwise the size is given in KB rounded up, so
  // 1025 bytes shows as 2 KB.
  if (size < kKiB)
    snprintf(out, cap, kTextBytes, size);
  else
    snprintf(out, cap, kTextKiB, (size + kKiB - 1) / kKiB);
}

void draw_list(IMAGE* t, const Layout& l) {
  const FileDialogState& d = dlg();
  fill(t, at(l.list), kFdFieldBack);
  frame(t, at(l.list), d.focus == kFdFocusList ? kFdFocusFrame : kFdFieldFrame);
  // Width left for rows, narrowed by the scroll bar and its gap only when the entries do not all
  // fit.
  int right = l.list.w - (scrollable(l) ? kFdScrollWidth + 2 : 0);
  // Size and date columns appear only when the list leaves more than 120 px for names beside them.
  bool details = l.list.w > kFdSizeColumn + kFdIconColumn + 120;
  IMAGE* m = measurer(kFdFontHeight, kUiFace);
  int th = measureheight("A", m);
  for (int k = 0; k < l.rows; k++) {
    int e = d.first_row + k;
    // Rows past the last entry stay blank.
    if (e >= d.entry_count) break;
    const FileDialogEntry& en = d.entries[e];
    Rect row = {l.list.x + 1, l.list.y + 1 + k * kFdRowHeight, right - 2, kFdRowHeight};
    // A selected row keeps its selected colour even when the mouse is over it.
    if (e == d.selected)
      fill(t, at(row), kFdRowSelected);
    else if (e == d.hover_row)
      fill(t, at(row), kFdRowHover);
    draw_icon(t, row.x + kFdTextInset, row.y + (kFdRowHeight - kIconSize) / 2, en.folder);
    // The name is clipped to its own column so a long name cannot run into the size and date.
    int name_w = details ? row.w - kFdSizeColumn - kFdIconColumn : row.w - kFdIconColumn;
    Rect name = {row.x + kFdIconColumn, row.y, name_w, row.h};
    text_clipped(t, name, 0, (row.h - th) / 2, en.gbk, kFdText, kFdFontHeight, kUiFace);
    if (!details) continue;
    char buf[64];
    // Folders and entries whose stat failed (size -1) show no size. The size is right-aligned to
    // end 12 px before the date column.
    if (!en.folder && en.size >= 0) {
      format_size(en.size, buf, sizeof buf);
      int w = measurewidth(buf, m);
      text_plain(t, row.x + row.w - kFdDateColumn - 12 - w, row.y + (row.h - th) / 2, buf,
                 kFdGreyText, kFdFontHeight);
    }
    struct tm tmv;
    // The date is drawn only when both the time conversion and the formatting succeed.
    if (localtime_r(&en.modified, &tmv) && strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tmv))
      text_plain(t, row.x + row.w - kFdDateColumn, row.y + (row.h - th) / 2, buf, kFdGreyText,
                 kFdFontHeight);
  }
  if (d.entry_count == 0)
    text_plain(t, l.list.x + kFdIconColumn, l.list.y + 8, kTextEmptyFolder, kFdGreyText,
               kFdFontHeight);
  // The scroll bar is drawn after the rows, in the space the rows leave on the right.
  if (scrollable(l)) {
    fill(t, at(l.track), kFdTrack);
    fill(t, at(thumb_rect(l)), kFdThumb);
  }
}

void draw_filter(IMAGE* t, const Layout& l) {
  const FileDialogState& d = dlg();
  fill(t, at(l.filter), d.hover == kHitFilter ? kFdButtonHover : kFdFieldBack);
  frame(t, at(l.filter), d.drop_open ? kFdFocusFrame : kFdFieldFrame);
  // The box shows a typed pattern first, then the chosen filter's description. The all-files text
  // is shown only when there are no filters.
  const char* shown = d.typed_pattern[0]   ? d.typed_pattern
                      : d.filter_count > 0 ? d.filters[d.filter_index].description
                                           : kTextAllFiles;
  IMAGE* m = measurer(kFdFontHeight, kUiFace);
  int th = measureheight(shown, m);
  // The text stops 22 px short of the right edge, leaving room for the arrow.
  Rect inner = {l.filter.x + 1, l.filter.y + 1, l.filter.w - 22, l.filter.h - 2};
  text_clipped(t, inner, kFdTextInset - 1, (l.filter.h - th) / 2 - 1, shown, kFdText, kFdFontHeight,
               kUiFace);
  // The drop arrow.
  int ax = l.filter.x + l.filter.w - 14, ay = l.filter.y + l.filter.h / 2 - 2;
  pencolor(kFdGreyText, t);
  // Four lines, each one pixel shorter at both ends than the one above, make a downward triangle.
  for (int k = 0; k < 4; k++)
    drawline(ax - 4 + k + g_ox, ay + k + g_oy, ax + 4 - k + g_ox, ay + k + g_oy, t);
  if (!d.drop_open) return;
  // The open list is drawn here, after the list and buttons, so its rows cover whatever lies above
  // the filter box.
  for (int i = 0; i < d.filter_count; i++) {
    Rect r = drop_rect(l, i);
    fill(t, at(r), i == d.filter_index ? kFdRowSelected : kFdFieldBack);
    frame(t, at(r), kFdFieldFrame);
    text_clipped(t, {r.x + 1, r.y + 1, r.w - 2, r.h - 2}, kFdTextInset - 1, (r.h - th) / 2 - 1,
                 d.filters[i].description, kFdText, kFdFontHeight, kUiFace);
  }
}

void draw_ask(IMAGE* t, const Layout& l) {
  const FileDialogState& d = dlg();
  Rect a = l.ask;
  fill(t, at(a), kFdBack);
  frame(t, at(a), kFdFrame);
  fill(t, at({a.x + 1, a.y + 1, a.w - 2, kFdTitleHeight - 4}), kFdTitleBack);
  text_plain(t, a.x + kFdMargin, a.y + 6, kTextAskTitle, kFdText, kFdFontHeight);
  // Room for the name plus the words around it.
  char line[kFileDialogNameCapacity + 32];
  char name[kFileDialogNameCapacity];
  // The name asked about is the last part of the chosen path, converted to GBK for display.
  disk_name_to_gbk(base_name(d.result.path), name, sizeof name);
  snprintf(line, sizeof line, kTextAskExists, name);
  text_clipped(t, {a.x + kFdMargin, a.y + 44, a.w - 2 * kFdMargin, 24}, 0, 0, line, kFdText,
               kFdFontHeight, kUiFace);
  text_plain(t, a.x + kFdMargin, a.y + 68, kTextAskReplace, kFdText, kFdFontHeight);
  // Yes and No take the default frame by turns, according to ask_yes, which the arrow and Tab keys
  // flip.
  draw_button_box(t, l.yes, kTextYes, kHitAskYes, d.ask_yes);
  draw_button_box(t, l.no, kTextNo, kHitAskNo, !d.ask_yes);
}

// Parts are painted back to front: frame and title, the controls, then the filter drop list, and
// last the question, which covers everything else.
void draw_dialog(IMAGE* t) {
  FileDialogState& d = dlg();
  Layout l = layout();
  Rect whole = {0, 0, d.width, d.height};
  fill(t, at(whole), kFdBack);
  frame(t, at(whole), kFdFrame);
  fill(t, at({1, 1, d.width - 2, kFdTitleHeight - 1}), kFdTitleBack);
  text_clipped(t, {kFdMargin, 0, d.width - kFdCloseWidth - kFdMargin, kFdTitleHeight}, 0, 7,
               d.title, kFdText, kFdTitleFont, kUiFace);
  // Close box: a cross, red under the mouse.
  Rect c = l.close;
  // The red fill starts one pixel down and stops one pixel short on the right, so the dialog's
  // frame line stays visible.
  if (d.hover == kHitClose) fill(t, at({c.x, c.y + 1, c.w - 1, c.h - 1}), kFdCloseHover);
  pencolor(d.hover == kHitClose ? kFdCloseCross : kFdText, t);
  int cx = c.x + c.w / 2 + g_ox, cy = c.y + c.h / 2 + g_oy;
  // The two strokes cross at the close box's centre.
  drawline(cx - 5, cy - 5, cx + 6, cy + 6, t);
  drawline(cx + 5, cy - 5, cx - 6, cy + 6, t);

  draw_button_box(t, l.up, kTextUp, kHitUp, false);
  draw_edit(t, l.path, &d.path, d.focus == kFdFocusPath);
  draw_list(t, l);
  // A message takes the status line ahead of the notice that the list was cut. With neither, an
  // empty string is drawn.
  const char* note = d.message[0] ? d.message : d.entries_cut ? kTextCut : "";
  text_clipped(t, {kFdMargin, l.status_y, d.width - 2 * kFdMargin, 22}, 0, 0, note,
               d.message[0] ? kFdMessageColour : kFdGreyText, kFdFontHeight, kUiFace);
  text_plain(t, kFdMargin, l.name_y + 3, kTextNameLabel, kFdText, kFdFontHeight);
  draw_edit(t, l.name, &d.name, d.focus == kFdFocusName);
  text_plain(t, kFdMargin, l.type_y + 3, kTextTypeLabel, kFdText, kFdFontHeight);
  // The OK button reads Save or Open according to d.save and always has the default frame.
  draw_button_box(t, l.ok, d.save ? kTextSave : kTextOpen, kHitOk, true);
  draw_button_box(t, l.cancel, kTextCancel, kHitCancel, false);
  draw_filter(t, l);
  if (d.asking) draw_ask(t, l);
}

}  // namespace

void file_dialog_draw(IMAGE* target) {
  FileDialogState& d = dlg();
  IMAGE* t = target_or(target);
  // Nothing is drawn while the dialog is inactive or when there is no target.
  if (!d.active || !t) return;
  IMAGE keep = *t;  // drawing state of the target, put back afterwards
  // The dialog is placed again from the target's size on every draw, so it follows a resized
  // target.
  place(t->width, t->height);
  cliprect(0, 0, t->width, t->height, 1, t);
  backmode(kBackTransparent, t);
  textalign(kAlignLeft, kAlignTop, t);
  linestyle(kLineSolid, 0, 1, t);
  // The shade darkens every pixel of the target before the dialog is drawn on top.
  shade(t);
  // The offsets must be set before draw_dialog, since at() and text_plain read them.
  g_ox = d.x;
  g_oy = d.y;
  draw_dialog(t);
  // The saved drawing state is put back with the current pixel pointer, so the painted pixels are
  // kept.
  keep.pixels = t->pixels;
  *t = keep;
}
