// [SECTION] SEARCH WINDOW
// Panel 4. Sections: geometry, keys, results, drawing, mouse, registration.
#include "ui/search_window.h"

#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "board/search.h"
#include "core/redraw.h"
#include "core/settings.h"
#include "core/state.h"
#include "gfx/gfx.h"
#include "gfx/theme.h"
#include "platform/clipboard.h"
#include "platform/window.h"
#include "text/text.h"
#include "ui/ui.h"

// The single window's state; every helper below reaches it through sw(), and search_register_panel
// zeroes it before setting the row fields and pending_lead to -1.
SearchWindow g_search_window;

namespace {

constexpr const char kSearchTitle[] = "搜索";
constexpr const char kCloseMark[] = "×";
constexpr const char kArrowMark[] = "▼";
// Fixed colours for the field, frames, select-all highlight, result rows and scrollbar thumb;
// unlike the background, band, border and ink, which panel_draw takes from theme_colour, these
// stay the same in every theme.
constexpr uint32_t kFieldColour = 0xFFFFFFFF;
constexpr uint32_t kFieldFrameColour = 0xFFB4C0CA;
constexpr uint32_t kSelectAllColour = 0xFF9BCAEF;
constexpr uint32_t kHoverRowColour = 0xFFE3ECF3;
constexpr uint32_t kSelectedRowColour = 0xFFCFE0EE;
constexpr uint32_t kThumbColour = 0xFFB4C0CA;
// Key codes as search_window_key receives them: the control letters come as their control codes
// (Ctrl+A is 1, Ctrl+C 3, Ctrl+V 22), so they are matched in the switch before the typed-byte
// ranges are tested.
constexpr int kKeyCtrlA = 1, kKeyCtrlC = 3, kKeyBackspace = 8, kKeyEnter = 13, kKeyCtrlV = 22;
constexpr int kTextPad = 5;
// One wheel notch; panel_wheel moves one row per 120 of delta by integer division, so 240 moves
// two rows and any delta smaller than 120 either way moves none.
constexpr int kWheelNotch = 120;

SearchWindow& sw() { return g_search_window; }

// [SECTION] GEOMETRY

void publish_rect() {
  // Gives the panel router the window's rectangle in window coordinates; the width is always
  // kSearchWidth and only the height varies, so every move or resize calls this to keep the
  // router's rectangle in step.
  set_panel_rect(kPanelSearch, sw().left, sw().top, sw().left + kSearchWidth,
                 sw().top + sw().height);
}

// Position goes into the document record as 32-bit values and the size as 16-bit ones;
// ensure_placed reads them back sign-extended. Called only when a move or resize ends, not on each
// step.
void store_geometry() {
  put_u32(g_settings.doc + kDocSearchXOffset, static_cast<uint32_t>(sw().left));
  put_u32(g_settings.doc + kDocSearchYOffset, static_cast<uint32_t>(sw().top));
  put_u16(g_settings.doc + kDocSearchWidthOffset, kSearchWidth);
  put_u16(g_settings.doc + kDocSearchHeightOffset, static_cast<uint16_t>(sw().height));
}

// The position and height the document keeps; a window never placed
// starts at the right of the board.
void ensure_placed() {
  // Reads the record only once; after that the window's own fields hold the geometry and the
  // record is only written by store_geometry.
  if (sw().placed) return;
  // The casts through int32_t and int16_t turn stored negative values back into negative ints, so
  // the range checks below can reject them.
  int x = static_cast<int32_t>(get_u32(g_settings.doc + kDocSearchXOffset));
  int y = static_cast<int32_t>(get_u32(g_settings.doc + kDocSearchYOffset));
  int h = static_cast<int16_t>(get_u16(g_settings.doc + kDocSearchHeightOffset));
  // With a 1280-wide window: the default marker, a negative x or an x past 1280-244=1036 is
  // replaced by 1280-264=1016, which leaves 20 pixels between the window and the right edge.
  if (x == kDocDefaultSearchX || x < 0 || x > g_app.window_width - kSearchWidth)
    x = g_app.window_width - kSearchFromRight;
  // The title bar must stay reachable: y is kept only between 0 and the window height minus the
  // 30-pixel title bar.
  if (y < 0 || y > g_app.window_height - kSearchTitleHeight) y = kDocDefaultSearchY;
  sw().left = x;
  sw().top = y;
  // Any stored height below 300, a zero one too, comes back as 300.
  sw().height = h < kSearchMinHeight ? kSearchMinHeight : h;
  sw().placed = true;
  publish_rect();
}

// The list runs from 100 below the top to 8 above the bottom: at the least height of 300 it is 192
// pixels, room for 6 whole rows of 30.
int list_top() { return sw().top + kSearchListTop; }
int list_bottom() { return sw().top + sw().height - kSearchListBottomInset; }

// Offsets are from the window's corner and the test is strict, so a point on the edge itself is
// outside.
bool in_rect(int x, int y, int l, int t, int w, int h) {
  return inside_strict(x, y, sw().left + l, sw().top + t, sw().left + l + w, sw().top + t + h);
}

// The history list hangs under the search box and has kSearchHistoryCount rows; the scope list
// hangs under the scope box with kScopeCount rows.
int drop_rows() { return sw().drop == kDropHistory ? kSearchHistoryCount : kScopeCount; }
int drop_left() { return sw().drop == kDropHistory ? kSearchBoxX : kSearchScopeX; }
int drop_top() {
  return sw().drop == kDropHistory ? kSearchBoxY + kSearchBoxHeight
                                   : kSearchScopeY + kSearchScopeHeight;
}
int drop_width() { return sw().drop == kDropHistory ? kSearchBoxWidth : kSearchScopeWidth; }

// Row of the open drop-down under (x, y), -1 none.
int drop_row_at(int x, int y) {
  // Rows are stacked kSearchDropRowHeight apart from drop_top, and the first row containing the
  // point is returned.
  if (sw().drop == kDropNone) return -1;
  for (int i = 0; i < drop_rows(); ++i)
    if (in_rect(x, y, drop_left(), drop_top() + i * kSearchDropRowHeight, drop_width(),
                kSearchDropRowHeight))
      return i;
  return -1;
}

// With fewer results than visible rows max_first is negative and the second test pulls first_row
// to 0; with 20 results and 6 rows first_row stays between 0 and 14.
void clamp_scroll() {
  int max_first = g_search.count - search_visible_rows();
  if (sw().first_row > max_first) sw().first_row = max_first;
  if (sw().first_row < 0) sw().first_row = 0;
}

// [SECTION] RESULTS

void run_search() {
  // The drop-down closes even if the run fails. A negative search_run keeps the old list, scroll
  // and selection; otherwise the list shows from the top with no selection, and seen_runs is
  // updated so panel_draw does not treat this run as new.
  sw().drop = kDropNone;
  if (search_run() < 0) return;
  sw().first_row = 0;
  sw().selected_row = -1;
  sw().seen_runs = g_search.runs;
}

// Record of result i found through its node address; null for an index outside the results, and
// draw_results also treats a null record as a node that is no longer there.
const uint8_t* result_record(int i) {
  if (i < 0 || i >= g_search.count) return nullptr;
  return node_record_at(g_search.results[i].node);
}

// Board view of a result when its frame is the open one, else -1.
int result_view(int i) {
  if (i < 0 || i >= g_search.count) return -1;
  const NodeAddress& a = g_search.results[i].node;
  // A result in another section or frame, or any result while the board is closed, has no board
  // view; a slot past the board's count gets none either.
  if (!g_board.open || a.section != g_board.section || a.frame != g_board.frame) return -1;
  return a.slot < g_board.count ? a.slot : -1;
}

// [SECTION] KEYS

void paste() {
  // Only text that is present is handed to search_paste; the clipboard copy is freed on every
  // path.
  ClipboardText clip = clipboard_get_text();
  if (clip.status == kClipboardTextPresent && clip.text) search_paste(clip.text, clip.length);
  clipboard_free_text(&clip);
}

void close_window() {
  // Text input is switched off only if this window turned it on and no text area holds focus, so a
  // text area that took the keyboard keeps its input method.
  close_panel(kPanelSearch);
  if (sw().text_input && !g_text.focused) window_text_input(false);
  sw().text_input = false;
}

void escape() {
  // Esc first cancels select-all or an open drop-down; it closes the window only when neither is
  // active, so a second Esc is needed in that case.
  if (g_search.select_all || sw().drop != kDropNone) {
    g_search.select_all = false;
    sw().drop = kDropNone;
    return;
  }
  close_window();
}

}  // namespace

void search_window_key(int code) {
  // Whatever code follows a stored lead byte, even a control key, is paired with it and inserted
  // as two bytes; the key's usual action is not taken.
  if (sw().pending_lead >= 0) {
    char pair[2] = {static_cast<char>(sw().pending_lead), static_cast<char>(code)};
    sw().pending_lead = -1;
    search_insert(pair, 2);
    return;
  }
  switch (code) {
    case kKeyCtrlA:
      // Ctrl+A on empty text selects nothing.
      if (g_search.length > 0) g_search.select_all = true;
      return;
    case kKeyCtrlC:
      // Ctrl+C copies the whole text, and only while it is all selected; otherwise the key does
      // nothing.
      if (g_search.select_all) clipboard_put_text(g_search.length, g_search.text);
      return;
    case kKeyBackspace:
      search_delete(true);
      return;
    case kKeyDelete:
      search_delete(false);
      return;
    case kKeyEnter:
      // Enter drops the selection first, so the next typed byte does not act on a selection left
      // from before the run.
      g_search.select_all = false;
      run_search();
      return;
    case kKeyCtrlV:
      paste();
      return;
    case kKeyEsc:
      escape();
      return;
    case kKeyArrowLeft:
      search_move_caret(-1);
      return;
    case kKeyArrowRight:
      search_move_caret(1);
      return;
    case kKeyHome:
      // Home and End set the caret directly to 0 or to the text length.
      g_search.caret = 0;
      return;
    case kKeyEnd:
      g_search.caret = g_search.length;
      return;
    default:
      break;
  }
  // A double-byte character (the middle dot "·" too) arrives as its two
  // bytes, so a byte that could begin one is always taken as its first half.
  if (code >= 0x81 && code <= 0xFE) {
    // The lead byte is only stored; nothing is inserted until the next code arrives.
    sw().pending_lead = code;
    return;
  }
  // Printable ASCII and 127 are inserted as one byte; the other codes below 32 that the switch
  // does not handle are dropped.
  if (code >= 32 && code <= 127) {
    char byte = static_cast<char>(code);
    search_insert(&byte, 1);
  }
}

int search_visible_rows() {
  // At the least height: (300-100-8)/30 = 6 rows; a partial row at the bottom does not count.
  int rows = (sw().height - kSearchListTop - kSearchListBottomInset) / kSearchRowHeight;
  return rows < 0 ? 0 : rows;
}

int search_row_at(int x, int y) {
  // The scrollbar column at the right is left out, so a press there never selects a row.
  if (!inside_strict(x, y, sw().left, list_top(), sw().left + kSearchWidth - kSearchScrollbarWidth,
                     list_bottom()))
    return -1;
  // Index is first_row plus whole rows down from the list top: with first_row 10, a point 75
  // pixels down is row 10+2=12.
  int i = sw().first_row + (y - list_top()) / kSearchRowHeight;
  // Rejects indexes past the results and the partial row under the last whole one: in a 192-pixel
  // list, y 191 gives offset 6, which is not below 6 visible rows.
  return i < g_search.count && i - sw().first_row < search_visible_rows() ? i : -1;
}

void search_open_result(int i) {
  // A missing record leaves selection and board unchanged; otherwise the row is marked selected
  // before the jump, which gets the address and the created field from the node's record.
  const uint8_t* rec = result_record(i);
  if (!rec) return;
  sw().selected_row = i;
  board_jump(g_search.results[i].node, rec + kNodeCreatedOffset);
}

// [SECTION] DRAWING

namespace {

uint32_t kind_colour(int kind) {
  // Title and item matches get their own colours; every other kind is drawn in the body-match
  // colour.
  if (kind == kMatchTitle) return kSearchTitleMatchColour;
  if (kind == kMatchItem) return kSearchItemMatchColour;
  return kSearchBodyMatchColour;
}

// Offsets are from the window's corner; the pen colour is set on every call because the other
// drawing here changes it.
void text_in(int x, int y, const char* text, uint32_t colour) {
  pencolor(colour);
  textat(sw().left + x, sw().top + y, text);
}

// Filled first, then framed, so the frame lies on top of the fill's edge.
void draw_box(int l, int t, int w, int h, uint32_t fill) {
  fillcolor(fill);
  fillbox(sw().left + l, sw().top + t, sw().left + l + w, sw().top + t + h);
  pencolor(kFieldFrameColour);
  framebox(sw().left + l, sw().top + t, sw().left + l + w, sw().top + t + h);
}

void draw_field(uint32_t ink) {
  draw_box(kSearchBoxX, kSearchBoxY, kSearchBoxWidth, kSearchBoxHeight, kFieldColour);
  int tx = kSearchBoxX + kTextPad, ty = kSearchBoxY + kTextPad;
  // The highlight is as wide as the whole text measures and one pixel taller than the font at top
  // and bottom.
  if (g_search.select_all && g_search.length > 0) {
    fillcolor(kSelectAllColour);
    int w = measurewidth(g_search.text);
    fillbox(sw().left + tx, sw().top + ty - 1, sw().left + tx + w,
            sw().top + ty + kSearchFontHeight + 1);
  }
  text_in(tx, ty, g_search.text, ink);
  // The caret is drawn only while the search panel has focus; its x is the measured width of the
  // text's first caret bytes.
  if (g_ui.focus == kPanelSearch) {
    int cx = sw().left + tx + measurewidthn(g_search.text, g_search.caret);
    pencolor(ink);
    drawline(cx, sw().top + ty, cx, sw().top + ty + kSearchFontHeight);
  }
  // The history arrow is a separate 20-wide box right of the field; a press on it opens the
  // history drop-down.
  draw_box(kSearchHistoryX, kSearchBoxY, kSearchArrowWidth, kSearchBoxHeight, kFieldColour);
  text_in(kSearchHistoryX + 4, kSearchBoxY + kTextPad, kArrowMark, ink);
}

void draw_results(int theme) {
  int rows = search_visible_rows();
  for (int r = 0; r < rows; ++r) {
    int i = sw().first_row + r;
    if (i >= g_search.count) break;
    int y = kSearchListTop + r * kSearchRowHeight;
    // A row that is both hovered and selected shows the selected colour.
    if (i == sw().hovered_row || i == sw().selected_row) {
      fillcolor(i == sw().selected_row ? kSelectedRowColour : kHoverRowColour);
      fillbox(sw().left + 1, sw().top + y, sw().left + kSearchWidth - kSearchScrollbarWidth - 1,
              sw().top + y + kSearchRowHeight);
    }
    const uint8_t* rec = result_record(i);
    if (!rec) continue;  // the node went away: an empty row
    // The status byte is taken modulo kStatusCount, so any stored value indexes the colour tables;
    // theme 0 uses the white set.
    int status = rec[kNodeStatusOffset] % kStatusCount;
    fillcolor(theme == 0 ? kStatusColoursWhite[status] : kStatusColoursOther[status]);
    // The mark is centred in the row: (30-10)/2 = 10 pixels down.
    int my = y + (kSearchRowHeight - kSearchStatusMark) / 2;
    fillbox(sw().left + kTextPad + 3, sw().top + my, sw().left + kTextPad + 3 + kSearchStatusMark,
            sw().top + my + kSearchStatusMark);
    text_in(kSearchRowTextX, y + (kSearchRowHeight - kSearchFontHeight) / 2, node_title(rec),
            kind_colour(g_search.results[i].kind));
  }
  // Scrollbar: the thumb's height is the visible part of the list.
  if (g_search.count > rows && rows > 0) {
    // With a 192-pixel track and 24 results in 6 rows, the thumb is 192*6/24 = 48 pixels and
    // first_row 12 puts its top 192*12/24 = 96 pixels down.
    int track = list_bottom() - list_top();
    int thumb = track * rows / g_search.count;
    int at = track * sw().first_row / g_search.count;
    fillcolor(kThumbColour);
    int x = sw().left + kSearchWidth - kSearchScrollbarWidth - 1;
    fillbox(x, list_top() + at, x + kSearchScrollbarWidth, list_top() + at + thumb);
  }
}

void draw_drop(uint32_t ink) {
  // Drawn last in panel_draw so the open list covers the result rows under it.
  if (sw().drop == kDropNone) return;
  for (int i = 0; i < drop_rows(); ++i) {
    int t = drop_top() + i * kSearchDropRowHeight;
    draw_box(drop_left(), t, drop_width(), kSearchDropRowHeight, kFieldColour);
    const char* text = sw().drop == kDropHistory ? g_search.history[i] : kScopeNames[i];
    text_in(drop_left() + kTextPad, t + kTextPad, text, ink);
  }
}

// Typed characters (and the input method) reach the window only while
// text input runs: on while the box has the keyboard, and given back when
// it loses it, unless a text area took it meanwhile.
void follow_text_input() {
  bool want = g_ui.focus == kPanelSearch;
  if (want) {
    // The input rectangle is set on every draw while focused, so it follows the box when the
    // window moves.
    window_text_input(true);
    window_text_input_rect(sw().left + kSearchBoxX, sw().top + kSearchBoxY, kSearchBoxWidth,
                           kSearchBoxHeight);
  } else if (sw().text_input && !g_text.focused) {
    window_text_input(false);
  }
  // text_input records whether this window has turned text input on, which close_window and the
  // next draw check before turning it off.
  sw().text_input = want;
}

void panel_draw() {
  // ensure_placed runs first so the geometry below is the document's; text input follows focus on
  // every frame.
  ensure_placed();
  follow_text_input();
  // A run whose count differs from seen_runs, one this window did not start, scrolls the list back
  // to the top once.
  if (sw().seen_runs != g_search.runs) {
    sw().seen_runs = g_search.runs;
    sw().first_row = 0;
  }
  int theme = ui_theme();
  int l = sw().left, t = sw().top;
  uint32_t ink = theme_colour(kColourTitleText, theme);
  fillcolor(theme_colour(kColourWindowBackground, theme));
  fillbox(l, t, l + kSearchWidth, t + sw().height);
  fillcolor(theme_colour(kColourBand, theme));
  fillbox(l, t, l + kSearchWidth, t + kSearchTitleHeight);
  pencolor(theme_colour(kColourBorder, theme));
  framebox(l, t, l + kSearchWidth, t + sw().height);
  // Transparent text background, so the labels do not paint boxes over the band and field fills.
  backmode(kBackTransparent);
  usefont(-kSearchFontHeight, 0, kFontFaces[kFontInterface]);
  text_in(kTextPad * 2, (kSearchTitleHeight - kSearchFontHeight) / 2, kSearchTitle, ink);
  text_in(kSearchWidth - kSearchCloseWidth + 10, (kSearchTitleHeight - kSearchFontHeight) / 2,
          kCloseMark, ink);
  draw_field(ink);
  // The search button.
  draw_box(kSearchButtonX, kSearchButtonY, kSearchButtonSize, kSearchButtonSize,
           theme_colour(kColourBand, theme));
  text_in(kSearchButtonX + 7, kSearchButtonY + 7, "搜", ink);
  draw_box(kSearchScopeX, kSearchScopeY, kSearchScopeWidth, kSearchScopeHeight, kFieldColour);
  text_in(kSearchScopeX + kTextPad, kSearchScopeY + 4, kScopeNames[g_search.scope], ink);
  text_in(kSearchScopeX + kSearchScopeWidth - 16, kSearchScopeY + 4, kArrowMark, ink);
  // The count text is whatever the search keeps in g_search.count_text; this window only draws it.
  text_in(kSearchCountX, kSearchScopeY + 4, g_search.count_text, ink);
  draw_results(theme);
  draw_drop(ink);
}

// [SECTION] MOUSE

void panel_place(int x, int y) {
  // Placing first marks the window placed, so the next draw does not overwrite the given position
  // with the record's; the new place is published but not written to the record.
  ensure_placed();
  sw().left = x;
  sw().top = y;
  publish_rect();
}

void panel_press(int x, int y) {
  // Each press starts with no pressed row and no move or resize under way.
  sw().pressed_row = -1;
  sw().dragging = sw().resizing = false;
  // An open drop-down takes the press first, even where its rows cover the title bar, list or
  // buttons.
  int d = drop_row_at(x, y);
  if (d >= 0) {
    int drop = sw().drop;
    sw().drop = kDropNone;
    // Choosing a scope only sets it, without a new run; an empty history entry is ignored, any
    // other replaces the text and runs at once.
    if (drop == kDropScope) {
      g_search.scope = d;
    } else if (g_search.history[d][0]) {
      search_set_text(g_search.history[d]);
      run_search();
    }
    return;
  }
  // Any other press closes the drop-down; the close box is tested before the title bar because it
  // lies inside it.
  sw().drop = kDropNone;
  if (in_rect(x, y, kSearchWidth - kSearchCloseWidth, 0, kSearchCloseWidth, kSearchTitleHeight)) {
    close_window();
  } else if (in_rect(x, y, 0, 0, kSearchWidth, kSearchTitleHeight)) {
    sw().dragging = true;
  } else if (in_rect(x, y, 0, sw().height - kSearchGripHeight, kSearchWidth, kSearchGripHeight)) {
    sw().resizing = true;
  } else if (in_rect(x, y, kSearchHistoryX, kSearchBoxY, kSearchArrowWidth, kSearchBoxHeight)) {
    sw().drop = kDropHistory;
  } else if (in_rect(x, y, kSearchScopeX, kSearchScopeY, kSearchScopeWidth, kSearchScopeHeight)) {
    sw().drop = kDropScope;
  } else if (in_rect(x, y, kSearchButtonX, kSearchButtonY, kSearchButtonSize, kSearchButtonSize)) {
    run_search();
  } else {
    // The row is only remembered; panel_release opens it.
    sw().pressed_row = search_row_at(x, y);
  }
}

void panel_release(int x, int y) {
  // A result opens only when press and release are on the same row, so pressing one row and
  // releasing on another opens nothing.
  int row = search_row_at(x, y);
  if (row >= 0 && row == sw().pressed_row) search_open_result(row);
  sw().pressed_row = -1;
  // Geometry reaches the record only at the end of a move or resize, not at each step.
  if (sw().dragging || sw().resizing) store_geometry();
  sw().dragging = sw().resizing = false;
}

void panel_drag(int dx, int dy, bool finished) {
  if (finished) {
    if (sw().dragging || sw().resizing) store_geometry();
    sw().dragging = sw().resizing = false;
    return;
  }
  if (sw().dragging) {
    sw().left += dx;
    sw().top += dy;
  } else if (sw().resizing) {
    // Resizing changes only the height, never below 300; clamp_scroll then pulls first_row back as
    // more rows fit.
    sw().height += dy;
    if (sw().height < kSearchMinHeight) sw().height = kSearchMinHeight;
    clamp_scroll();
  }
  publish_rect();
}

void panel_wheel(int delta, int, int) {
  // A positive delta scrolls toward the first result: -240 moves first_row down the list by 2.
  sw().first_row -= delta / kWheelNotch;
  clamp_scroll();
}

void panel_hover(int x, int y) {
  int row = search_row_at(x, y);
  // A redraw is asked for only when the hovered row changes, not on every mouse move.
  if (row != sw().hovered_row) request_redraw();  // the row's highlight moves
  sw().hovered_row = row;
}

PanelSpot panel_spot(int x, int y) {
  // Off a row nothing is reported; on a row the entry is the result index and node its board view,
  // -1 when its frame is not open.
  int row = search_row_at(x, y);
  if (row < 0) return kNothingThere;
  PanelSpot s = kNothingThere;
  s.entry = row;
  s.node = result_view(row);
  return s;
}

// A result row's menu: jumping and linking work for results in any frame;
// the other node commands act on the board's view of an open-frame result.
bool panel_command(int command, int x, int y) {
  // Returns false when no row is under the point or the command is neither jump nor link; a link
  // on a row whose record is gone still counts as handled.
  int row = search_row_at(x, y);
  if (row < 0) return false;
  if (command == kCmdJump) {
    search_open_result(row);
    return true;
  }
  if (command == kCmdLink) {
    const uint8_t* rec = result_record(row);
    if (!rec) return true;
    // The link leaves from the row's middle: with the window top 50, first_row 3 and row 5, the
    // row top is 50+100+2*30 = 210 and the link starts at 225.
    int row_top = list_top() + (row - sw().first_row) * kSearchRowHeight;
    link_start(g_search.results[row].node, rec + kNodeCreatedOffset, sw().left + kSearchSourceDx,
               row_top + kSearchRowHeight / 2);
    return true;
  }
  return false;
}

void panel_relayout(int, int) {
  // An unplaced window publishes nothing; its first draw or place gives it a rectangle.
  if (!sw().placed) return;
  publish_rect();
}

}  // namespace

// [SECTION] REGISTRATION

void search_register_panel() {
  // Fields the handler table leaves out stay zero from PanelEntry{}; the key handler is the public
  // search_window_key.
  sw() = SearchWindow{};
  sw().hovered_row = sw().selected_row = sw().pressed_row = -1;
  sw().pending_lead = -1;
  sw().height = kSearchMinHeight;
  search_reset();
  PanelEntry e{};
  e.draw = panel_draw;
  e.relayout = panel_relayout;
  e.place = panel_place;
  e.press = panel_press;
  e.release = panel_release;
  e.drag = panel_drag;
  e.wheel = panel_wheel;
  e.hover = panel_hover;
  e.key = search_window_key;
  e.spot = panel_spot;
  e.command = panel_command;
  register_panel(kPanelSearch, e);
}
