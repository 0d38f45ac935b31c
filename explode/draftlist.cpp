// [SECTION] DRAFT LIST
// Panel 9, "草稿": one row per paragraph of the assistant on screen with its
// tick box and name, the header tick that ticks all or none, the two
// transfer buttons that fill the composition area with the ticked
// paragraphs' texts or rewrites, and the divider between the list and the
// assistant column. The list is drawn from the draft every frame.
//
//   geometry ............ draftlist_row_box and the other boxes
//   ticks ............... draftlist_header_tick, draftlist_toggle_tick
//   transfers ........... draftlist_transfer
//   drawing ............. draftlist_draw
//   input ............... the panel entry
#include <cstring>

#include "explode/drafts.h"
#include "gfx/gfx.h"
#include "gfx/theme.h"
#include "platform/font.h"
#include "ui/panels.h"
#include "ui/ui.h"

namespace {

// g_pressed holds kPressNone or kPressTransfer plus a button index, so the press on transfer
// button b stores b and the release can check that it lands on the same button. The header tick
// has no code here because it acts during the press.
constexpr int kPressNone = -1, kPressTransfer = 0;  // + TransferButton; the header acts at once

// Returns the draft of the slot the draft panels show, or null when that slot is out of range or
// its paragraphs are not allocated. Every caller checks for null before it touches a paragraph.
AssistantDraft* draft() {
  int s = g_draft_panels.slot;
  return s >= 0 && s < kMaxAssistants && g_drafts[s].paragraphs ? &g_drafts[s] : nullptr;
}

int rows_top() { return g_draft_panels.list.top + kDraftRowsTop; }

// Counts the whole rows that fit in the list height once the reserve is taken off. For example,
// 260 px left over with 25 px rows gives 10 rows. The result is never below 1, even when the box
// is shorter than the reserve.
int visible_rows() {
  const PanelBox& b = g_draft_panels.list;
  int n = (b.bottom - b.top - kDraftListReserve) / kDraftRowHeight;
  return n < 1 ? 1 : n;
}

bool inside(const PanelBox& b, int x, int y) {
  return inside_strict(x, y, b.left, b.top, b.right, b.bottom);
}

// The paragraph whose row holds (x, y), -1 none (also below the last).
int row_at(int x, int y) {
  const DraftPanels& d = g_draft_panels;
  const AssistantDraft* dr = draft();
  // A point above the first row, outside the list, or any point while no draft is shown maps to no
  // paragraph.
  if (!dr || y < rows_top() || !inside(d.list, x, y)) return -1;
  // The row offset is counted from first_row. A point 60 px below rows_top with 25 px rows gives r
  // = 2, so the paragraph is first_row + 2.
  int r = (y - rows_top()) / kDraftRowHeight;
  // A point in the partial row under the last whole row, or in the reserve, is treated as no row.
  if (r >= visible_rows()) return -1;
  int i = d.first_row + r;
  return i < dr->count ? i : -1;
}

// Keeps first_row between 0 and count minus visible rows. The upper bound is applied first, so
// when everything fits the lower bound wins. For example, 5 paragraphs and 10 rows give most = -5,
// and first_row ends at 0.
void clamp_first_row() {
  DraftPanels& d = g_draft_panels;
  const AssistantDraft* dr = draft();
  int most = (dr ? dr->count : 0) - visible_rows();
  if (d.first_row > most) d.first_row = most;
  if (d.first_row < 0) d.first_row = 0;
}

// Counts the ticks over all kParagraphsPerDraft slots, not just the first count. This agrees with
// the header tick, which can tick all 120 slots.
void recount_ticks(AssistantDraft* dr) {
  int n = 0;
  for (int k = 0; k < kParagraphsPerDraft; k++) n += dr->paragraphs[k].ticked ? 1 : 0;
  dr->ticked = n;
}

int g_pressed = kPressNone;

}  // namespace

// [SECTION] GEOMETRY

PanelBox draftlist_row_box(int index) {
  const DraftPanels& d = g_draft_panels;
  int top = rows_top() + (index - d.first_row) * kDraftRowHeight;
  return PanelBox{d.list.left, top, d.list.right, top + kDraftRowHeight};
}

PanelBox draftlist_tick_box(int index) {
  PanelBox row = draftlist_row_box(index);
  // The tick square is inset kDraftTickDx from the row's left edge and centred vertically in the
  // row.
  int left = row.left + kDraftTickDx, top = row.top + (kDraftRowHeight - kDraftTickSize) / 2;
  return PanelBox{left, top, left + kDraftTickSize, top + kDraftTickSize};
}

PanelBox draftlist_header_box() {
  const PanelBox& l = g_draft_panels.list;
  // The header tick sits at a fixed offset from the list's top-left corner. Its box is the size of
  // the tick picture, not of a row's tick box.
  int left = l.left + kDraftHeaderTickDx, top = l.top + kDraftHeaderTickDy;
  return PanelBox{left, top, left + kDraftTickPicture, top + kDraftTickPicture};
}

PanelBox draftlist_transfer_box(int button) {
  const PanelBox& l = g_draft_panels.list;
  // The buttons are right-aligned: the last button ends at the right inset, and each lower index
  // moves one button width plus one gap further left.
  int right = l.right - kTransferRightInset -
              (kTransferCount - 1 - button) * (kTransferWidth + kTransferGap);
  // Each button is centred vertically on l.top + kTransferDy.
  int top = l.top + kTransferDy - kTransferHeight / 2;
  return PanelBox{right - kTransferWidth, top, right, top + kTransferHeight};
}

// The list's edge that faces the assistant column.
PanelBox draftlist_divider_box() {
  const PanelBox& l = g_draft_panels.list;
  const PanelBox& r = g_assist.reply;
  // The divider is centred on the middle of the reply panel, not of the list, shifted up by
  // kDividerAboveMiddle.
  int top = (r.top + r.bottom) / 2 - kDividerAboveMiddle;
  return PanelBox{l.right - kDividerWidth, top, l.right, top + kDividerHeight};
}

namespace {

int paragraph_count() {
  const AssistantDraft* dr = draft();
  return dr ? dr->count : 0;
}

int track_top() { return rows_top(); }
int track_length() {
  // The scroll track runs from the first row down to kPanelInset above the list's bottom. Its
  // length is never below 1.
  int n = g_draft_panels.list.bottom - kPanelInset - rows_top();
  return n < 1 ? 1 : n;
}

}  // namespace

// When all paragraphs fit, this returns a zero-width box, and callers test right > left to see
// whether there is a thumb. Otherwise the thumb length is track × rows / count, with
// kDraftThumbMin as the floor. For example, a 300 px track, 10 rows and 40 paragraphs give a 75 px
// thumb; first_row 15 then places its top at track_top + 225 × 15 / 30 = +112.
PanelBox draftlist_thumb_box() {
  const DraftPanels& d = g_draft_panels;
  int count = paragraph_count(), rows = visible_rows();
  int right = d.list.right - kDraftThumbRightInset;
  if (count <= rows) return PanelBox{right, track_top(), right, track_top()};
  int track = track_length();
  int length = track * rows / count;
  if (length < kDraftThumbMin) length = kDraftThumbMin;
  int top = track_top() + (track - length) * d.first_row / (count - rows);
  return PanelBox{right - kDraftThumbWidth, top, right, top + length};
}

// [SECTION] TICKS

void draftlist_header_tick() {
  // With no draft on screen the click does nothing.
  AssistantDraft* dr = draft();
  if (!dr) return;
  // None: the paragraphs there are; some or all of those: all 120; all
  // 120: none. A list of fewer than 120 reaches "all" in two clicks.
  if (dr->ticked == 0) {
    for (int k = 0; k < dr->count; k++) dr->paragraphs[k].ticked = 1;
    // Here the ticked count becomes count. On a draft with all 120 paragraphs, this first click
    // already reaches the all-ticked state, so the next click clears it.
    dr->ticked = dr->count;
  } else if (dr->ticked == kParagraphsPerDraft) {
    for (int k = 0; k < kParagraphsPerDraft; k++) dr->paragraphs[k].ticked = 0;
    dr->ticked = 0;
  } else {
    for (int k = 0; k < kParagraphsPerDraft; k++) dr->paragraphs[k].ticked = 1;
    dr->ticked = kParagraphsPerDraft;
  }
}

// The index is checked against kParagraphsPerDraft, not count. The function returns -1 when there
// is no draft or the index is out of range, and 0 otherwise. The total is recounted from scratch
// rather than adjusted by one.
int draftlist_toggle_tick(int index) {
  AssistantDraft* dr = draft();
  if (!dr || index < 0 || index >= kParagraphsPerDraft) return -1;
  dr->paragraphs[index].ticked = dr->paragraphs[index].ticked ? 0 : 1;
  recount_ticks(dr);
  return 0;
}

// [SECTION] TRANSFERS

int draftlist_transfer(bool rewrites) {
  DraftPanels& d = g_draft_panels;
  AssistantDraft* dr = draft();
  // Nothing is transferred while a chat job runs or when nothing is ticked.
  if (!dr || chat_busy() || dr->ticked <= 0) return -1;
  g_assist.tab = kTabComposition;
  // The composition area may not exist yet. It is recreated here, and the function gives up with
  // -1 if it is still missing.
  if (!g_assist.composition_area) assist_recreate_reply_areas();
  TextArea* composition = g_assist.composition_area;
  if (!composition) return -1;
  // The composition area is emptied first, so a transfer replaces its contents instead of
  // appending to them.
  textarea_set_text(composition, "", 0);
  int which = rewrites ? kDraftRewrite : kDraftText;
  TextArea* live = d.areas[which].area;
  int sent = 0;
  // The loop walks every slot in order, so any ticked slot past count also contributes its stored
  // field.
  for (int k = 0; k < kParagraphsPerDraft; k++) {
    const DraftParagraphText& p = dr->paragraphs[k];
    if (!p.ticked) continue;
    const char* text = rewrites ? p.stored_rewrite : p.text;
    // strnlen bounds the read to the field size.
    int length = static_cast<int>(strnlen(text, kParagraphTextSize));
    // The paragraph on screen is read from its live area, because that area may hold edits that
    // drafts_store has not yet written to the field.
    if (k == d.paragraph && live) text = live->text, length = live->length;
    if (assist_send_to_composition(text, length) >= 0) sent++;
  }
  // Returns how many paragraph texts assist_send_to_composition accepted.
  return sent;
}

// [SECTION] DRAWING

void draftlist_draw() {
  DraftPanels& d = g_draft_panels;
  drafts_load_pictures();
  // Hover marks go when the mouse leaves the list.
  MainBoardObject* mb = main_board();
  if (!mb || panel_at(mb->mouse_x, mb->mouse_y) != kPanelDraftList) {
    d.hovered = -1;
    d.header_hovered = false;
    for (bool& h : d.transfer_hovered) h = false;
  }
  // Clamped every frame because a new split can change the paragraph count between frames.
  clamp_first_row();
  assist_draw_panel_back(d.list);
  backmode(kBackTransparent);
  pencolor(kPanelText);
  usefontex(-kDraftTitleHeight, 0, kFontFaces[kFontInterface], 0, 0, kFontWeightBold, false, false,
            false);
  textat(d.list.left + kDraftTitleDx, d.list.top + kDraftTitleDy, kDraftListTitle);
  const AssistantDraft* dr = draft();
  int ticked = dr ? dr->ticked : 0;
  // The check picture is used when none or all 120 are ticked, and check_x for anything in
  // between. Picture state 1 appears only at 120, so a short list with every paragraph ticked
  // still shows check_x.
  const Button& header = ticked == 0                     ? d.check
                         : ticked == kParagraphsPerDraft ? d.check
                                                         : d.check_x;
  int header_state = ticked == kParagraphsPerDraft ? 1 : 0;
  PanelBox hb = draftlist_header_box();
  // A state without a loaded picture is simply skipped.
  if (header_state < header.state_count && header.images[header_state])
    putimage_keyblend(currenttarget(), header.images[header_state], hb.left, hb.top, kButtonKey,
                      kButtonAlpha);
  for (int b = 0; b < kTransferCount; b++) {
    Button& t = d.transfers[b];
    PanelBox tb = draftlist_transfer_box(b);
    // The button boxes are copied from the layout every frame, so what draw_button paints matches
    // the boxes that hover and press test.
    t.x = tb.left, t.y = tb.top, t.width = tb.right - tb.left, t.height = tb.bottom - tb.top;
    t.state = d.transfer_hovered[b] ? kButtonOver : kButtonNormal;
    draw_button(&t);
  }
  // Without a draft, only the back, the title, the header tick and the transfer buttons are drawn.
  if (!dr) return;
  usefont(-kDraftNameHeight, 0, kFontFaces[kFontInterface]);
  for (int r = 0; r < visible_rows() && d.first_row + r < dr->count; r++) {
    int i = d.first_row + r;
    PanelBox row = draftlist_row_box(i);
    // The current paragraph is highlighted at full button alpha and the hovered one at
    // kDraftHoverAlpha; when a row is both, current wins. The highlight is inset 1 px at the sides
    // and 2 px at top and bottom.
    IMAGE* highlight = d.row_highlight.state_count > 0 ? d.row_highlight.images[0] : nullptr;
    if (highlight && (i == dr->current || i == d.hovered))
      putimage_keyblend(currenttarget(), highlight, row.left + 1, row.top + 2, kButtonKey,
                        i == dr->current ? kButtonAlpha : kDraftHoverAlpha, 0, 0,
                        row.right - row.left - 2, kDraftRowHeight - 4);
    int state = dr->paragraphs[i].ticked ? 1 : 0;
    PanelBox tick = draftlist_tick_box(i);
    // The tick picture is drawn 2 px up and to the left of the tick box.
    if (state < d.check.state_count && d.check.images[state])
      putimage_keyblend(currenttarget(), d.check.images[state], tick.left - 2, tick.top - 2,
                        kButtonKey, kButtonAlpha);
    pencolor(kPanelText);
    // Clipped to the row; the clip box is also the origin while it is set.
    IMAGE* target = currenttarget();
    // The clip ends before the thumb column, so a long name never runs under the scrollbar.
    cliprect(row.left, row.top, row.right - kDraftThumbRightInset - kDraftThumbWidth - 2,
             row.bottom, 1);
    textat(kDraftNameDx, (kDraftRowHeight - kDraftNameHeight) / 2, dr->paragraphs[i].name);
    // The clip is reset to the whole target before the next row or the thumb is drawn.
    cliprect(0, 0, imagewidth(target), imageheight(target), 1);
  }
  PanelBox thumb = draftlist_thumb_box();
  if (thumb.right > thumb.left) {
    // The thumb is drawn in its hot colour while it is dragged or while the mouse is over it.
    bool hot = d.thumb_dragging || (mb && inside(thumb, mb->mouse_x, mb->mouse_y));
    fillcolor(hot ? kDraftThumbHotColour : kDraftThumbColour);
    fillbox(thumb.left, thumb.top, thumb.right, thumb.bottom);
  }
  // While the divider is dragged, a bar is drawn at the mouse x over the divider's height. The
  // layout itself changes only on release, in finish_divider.
  if (d.divider_dragging) {
    PanelBox dv = draftlist_divider_box();
    fillcolor(kPanelFrame);
    fillbox(d.divider_x - kDividerWidth / 2, dv.top, d.divider_x + kDividerWidth / 2 + 1,
            dv.bottom);
  }
}

// [SECTION] INPUT

namespace {

void list_press(int x, int y) {
  DraftPanels& d = g_draft_panels;
  // The press code is cleared first, so a press outside the transfer buttons can never fire an old
  // transfer on release.
  g_pressed = kPressNone;
  PanelBox thumb = draftlist_thumb_box();
  // The thumb and the divider lie inside the row area, so they are tested before the rows.
  // Otherwise a press on them would also select a paragraph.
  if (thumb.right > thumb.left && inside(thumb, x, y)) {
    d.thumb_dragging = true;
    // The drag keeps its start row and the total mouse travel, so the position comes from the
    // whole movement and not from rounding each small step.
    d.thumb_start_row = d.first_row;
    d.thumb_drag_sum = 0;
    return;
  }
  if (inside(draftlist_divider_box(), x, y)) {
    d.divider_dragging = true;
    d.divider_x = x;
    return;
  }
  if (inside(draftlist_header_box(), x, y)) {
    draftlist_header_tick();
    return;
  }
  for (int b = 0; b < kTransferCount; b++)
    if (inside(draftlist_transfer_box(b), x, y)) {
      // A transfer press only records the button; the transfer itself runs on release.
      g_pressed = kPressTransfer + b;
      return;
    }
  int i = row_at(x, y);
  if (i < 0) return;
  // A press on the tick both toggles it and, if the row is not current, switches to that
  // paragraph. A press elsewhere in the row only switches.
  if (inside(draftlist_tick_box(i), x, y)) draftlist_toggle_tick(i);
  if (draft() && i != draft()->current) drafts_switch_paragraph(i);
}

// The assistant column's new left edge is the divider x plus the gap. If that leaves the column
// narrower than kColumnMinWidthByDivider, the edge is pulled back. For example, with right = 1200
// and a minimum of 400, the edge stops at 800. The move is dropped when the list and two gaps
// would no longer fit to the left of the new edge.
void finish_divider(int x) {
  DraftPanels& d = g_draft_panels;
  d.divider_dragging = false;
  int right = g_assist.list.right;
  int left = x + kDraftPanelsGap;
  if (right - left < kColumnMinWidthByDivider) left = right - kColumnMinWidthByDivider;
  if (left < kDraftListWidth + 2 * kDraftPanelsGap) return;
  // column_left is kept, and drafts_layout moves the assistant column to it.
  d.column_left = left;
  drafts_layout(g_app.window_width, g_app.window_height);
}

void list_release(int x, int y) {
  DraftPanels& d = g_draft_panels;
  d.thumb_dragging = false;
  if (d.divider_dragging) {
    // The drop uses the last dragged divider_x, not the release point.
    finish_divider(d.divider_x);
    return;
  }
  int pressed = g_pressed;
  g_pressed = kPressNone;
  // A transfer fires only when the release is over the same button that was pressed;
  // kTransferRewrites selects the rewrites.
  for (int b = 0; b < kTransferCount; b++)
    if (pressed == kPressTransfer + b && inside(draftlist_transfer_box(b), x, y))
      draftlist_transfer(b == kTransferRewrites);
}

// The thumb moves the rows as far as it moved over the track.
void drag_thumb(int dy) {
  DraftPanels& d = g_draft_panels;
  int count = paragraph_count(), rows = visible_rows();
  // Nothing scrolls when every paragraph fits.
  if (count <= rows) return;
  d.thumb_drag_sum += dy;
  PanelBox thumb = draftlist_thumb_box();
  // A full sweep of the free track moves first_row by count minus rows. For example, with 225 px
  // of room and 30 hidden rows, 75 px of travel gives +10 rows. The integer division truncates
  // toward zero.
  int room = track_length() - (thumb.bottom - thumb.top);
  if (room < 1) room = 1;
  d.first_row = d.thumb_start_row + d.thumb_drag_sum * (count - rows) / room;
  clamp_first_row();
}

void list_drag(int dx, int dy, bool finished) {
  DraftPanels& d = g_draft_panels;
  // A thumb drag takes precedence over the divider, and either drag ends when the drag reports
  // finished.
  if (d.thumb_dragging) {
    drag_thumb(dy);
    if (finished) d.thumb_dragging = false;
    return;
  }
  if (!d.divider_dragging) return;
  d.divider_x += dx;
  if (finished) finish_divider(d.divider_x);
}

void list_hover(int x, int y) {
  DraftPanels& d = g_draft_panels;
  d.hovered = row_at(x, y);
  d.header_hovered = inside(draftlist_header_box(), x, y);
  for (int b = 0; b < kTransferCount; b++)
    d.transfer_hovered[b] = inside(draftlist_transfer_box(b), x, y);
}

void list_wheel(int delta, int, int) {
  // Each wheel event moves one row, whatever the size of the delta; a positive delta scrolls up.
  g_draft_panels.first_row += delta > 0 ? -1 : 1;
  clamp_first_row();
}

// A relayout of this panel lays out all three draft panels together.
void on_relayout(int w, int h) { drafts_layout(w, h); }

}  // namespace

PanelEntry draftlist_entry() {
  // Handlers not set here stay zero from value-initialisation.
  PanelEntry e{};
  e.draw = draftlist_draw;
  e.relayout = on_relayout;
  e.press = list_press;
  e.release = list_release;
  e.drag = list_drag;
  e.hover = list_hover;
  e.wheel = list_wheel;
  return e;
}
