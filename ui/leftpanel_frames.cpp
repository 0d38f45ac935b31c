// [SECTION] FRAME LIST
// The frame list page: one row per entry of the section (deleted slots
// included), the current frame's bar, the hovered row with its rename or
// new button, a status bar per frame, scrolling by wheel and thumb, and
// switching frames with a double click.
//
//   metrics ............ thumb_metrics, status_bar_ends
//   status bars ........ frame_status_counts, draw_status_bar
//   rows ............... frame_row_at, frames_hover, frames_redraw
//   scrolling .......... frames_wheel_step, frames_thumb_drag
//   switching .......... leftpanel_switch_frame, frames_double_click
#include <cstring>

#include "board/board.h"
#include "core/state.h"
#include "gfx/gfx.h"
#include "gfx/theme.h"
#include "store/store.h"
#include "ui/leftpanel.h"
#include "ui/ui.h"

namespace {

// Row text colour by theme (BLACK, WORKDAY, STARS, WHITE).
constexpr uint32_t kRowTextColours[kThemeCount] = {0xFFD7D7CA, 0xFFEBEBEB, 0xFFEBEBEB, 0xFF010101};
// Indexed by a node's status value, the same index frame_status_counts counts by.
constexpr uint32_t kSegmentColours[kStatusCount] = {kBarGrey, kBarGreen, kBarRed, kBarYellow};

// An out-of-range current_section falls back to section 0, the same rule that count_nodes applies.
int section() {
  int s = g_store.current_section;
  return s >= 0 && s < kRootEntryCapacity ? s : 0;
}

// Entry stamps lie back to back after kSectionEntriesOffset in the section image. There is no
// bounds check here, so callers check the frame first, as frame_entry_deleted does through
// valid_frame.
const uint8_t* entry_stamp(int frame) {
  return g_store.sections[section()].image + kSectionEntriesOffset + frame * kStampSize;
}

bool valid_frame(int frame) { return frame >= 0 && frame < g_left.frame_count; }

// "%s (%d)" with the node count, or the name alone without nodes.
void row_label(const uint8_t* f, char* out, int capacity) {
  // One byte larger than the stored name and zero-filled, so a name that fills all kFrameNameSize
  // bytes is still terminated.
  char name[kFrameNameSize + 1] = {};
  memcpy(name, frame_name(f), kFrameNameSize);
  int count = frame_node_count(f);
  if (count > 0)
    snprintf(out, capacity, "%s (%d)", name, count);
  else
    snprintf(out, capacity, "%s", name);
}

void draw_row(int frame, int y, IMAGE* target) {
  const LeftPanel& p = g_left;
  bool current = frame == board_current_frame();
  bool hovered = frame == p.hovered_row;
  const uint8_t* f = frame_record_at(section(), frame);
  // A missing record is drawn the same way as a deleted entry.
  bool deleted = frame_entry_deleted(frame) || !f;
  uint32_t text = kRowTextColours[theme_or_white(ui_theme())];
  // The current frame gets the full bar and black text; a hovered frame gets the faded bar. A
  // deleted current frame is drawn as a plain empty slot.
  if (current && !deleted) {
    putimage_keyblend(target, p.bar_picture, 0, y, kButtonKey, kButtonAlpha);
    text = 0xFF000000;
  } else if (hovered) {
    putimage_keyblend(target, p.bar_picture, 0, y, kButtonKey, kHoverBarAlpha);
    text = 0xFF000000;
  }
  if (deleted) {
    pencolor(hovered ? text : kEmptySlotColour, target);
    textat(kRowTextX, y + kRowTextY, kEmptySlotText, target);
    if (hovered && p.new_button.state_count > 0) {
      IMAGE* pic = p.new_button.images[p.new_state ? 1 : 0];
      putimage_keyblend(target, pic, kNewButtonX, y + kRowButtonY, kButtonKey, kButtonAlpha);
    }
    // Deleted rows stop here, so they get no status bar and no rename button.
    return;
  }
  char label[kFrameNameSize + 16];
  row_label(f, label, sizeof label);
  pencolor(text, target);
  textat(kRowTextX, y + kRowTextY, label, target);
  // The bar is rebuilt on every row draw, so node status changes show up at the next redraw.
  draw_status_bar(frame);
  int alpha = current ? kBarAlphaCurrent : (hovered ? kBarAlphaHovered : kBarAlphaOther);
  if (p.status_bars[frame])
    putimage_keyblend(target, p.status_bars[frame], 0, y + kRowBarY, kButtonKey, alpha);
  if (hovered && p.ren_button.state_count > 0) {
    IMAGE* pic = p.ren_button.images[p.ren_state ? 1 : 0];
    putimage_keyblend(target, pic, kRenButtonX, y + kRowButtonY, kButtonKey, kButtonAlpha);
  }
}

// Keeps thumb_offset in [0, track_height - thumb_height], with the lower bound checked last so a
// negative end still yields 0. top_row is only bounded below.
void clamp_scroll() {
  LeftPanel& p = g_left;
  int end = p.track_height - p.thumb_height;
  if (p.thumb_offset > end) p.thumb_offset = end;
  if (p.thumb_offset < 0) p.thumb_offset = 0;
  if (p.top_row < 0) p.top_row = 0;
}

}  // namespace

// [SECTION] METRICS

ThumbMetrics thumb_metrics(int list_height, int frame_count) {
  // Example: with rows_per_page 10 and 30 frames, pages is 3, so the thumb is a third of the track
  // and row_step is track_height / 30. When the frames fit on one page, thumb exceeds the track
  // and is set to it, and frames_draw then shows no thumb.
  ThumbMetrics m{};
  m.rows_per_page = list_height / kRowPitch;
  m.track_height = list_height - kTrackInset;
  if (m.track_height < 0) m.track_height = 0;
  m.row_step = frame_count > 0 ? m.track_height / frame_count : 0;
  double pages = m.rows_per_page > 0 ? static_cast<double>(frame_count) / m.rows_per_page : 0.0;
  double thumb = pages > 0 ? m.track_height / pages : m.track_height;
  m.thumb_height = thumb > m.track_height || thumb < 0 ? m.track_height : static_cast<int>(thumb);
  return m;
}

// ends[i] to ends[i + 1] is segment i in the order green, red, yellow, grey. For a 60-pixel bar
// with grey 2, green 3, red 1, yellow 0 (n = 6), ends are 0, 30, 40, 40, 60. With no nodes, all
// ends stay 0.
void status_bar_ends(const int counts[4], int ends[5]) {
  int n = counts[kStatusGrey] + counts[kStatusGreen] + counts[kStatusRed] + counts[kStatusYellow];
  for (int i = 0; i < 5; ++i) ends[i] = 0;
  if (n <= 0) return;
  // Green, red, yellow from the left, each where the last one ended; grey
  // takes the rest.
  double at = 0;
  const int order[3] = {kStatusGreen, kStatusRed, kStatusYellow};
  for (int i = 0; i < 3; ++i) {
    at += static_cast<double>(counts[order[i]]) / n * kStatusBarWidth;
    ends[i + 1] = static_cast<int>(at);
  }
  ends[4] = kStatusBarWidth;
}

// [SECTION] STATUS BARS

bool frame_status_counts(int sec, int frame, int counts[4]) {
  // Returns false, with all counts at 0, for an out-of-range section or frame or a missing record.
  // The node count is capped at kFrameNodeCapacity, and empty slots or status values of
  // kStatusCount and above are not counted.
  for (int s = 0; s < kStatusCount; ++s) counts[s] = 0;
  if (sec < 0 || sec >= kRootEntryCapacity || frame < 0 || frame >= kSectionEntryCapacity)
    return false;
  const uint8_t* f = frame_record_at(sec, frame);
  if (!f) return false;
  int n = frame_node_count(f);
  if (n > kFrameNodeCapacity) n = kFrameNodeCapacity;
  for (int slot = 0; slot < n; ++slot) {
    const uint8_t* rec = g_store.nodes[sec][frame][slot];
    if (!rec) continue;
    int status = rec[kNodeStatusOffset];
    if (status < kStatusCount) counts[status]++;
  }
  return true;
}

void draw_status_bar(int frame) {
  LeftPanel& p = g_left;
  // Each frame slot below kStatusBarSlots has its own cached bar image, created on first use and
  // repainted on every call.
  if (frame < 0 || frame >= kStatusBarSlots) return;
  IMAGE*& bar = p.status_bars[frame];
  if (!bar) bar = makeimage(kStatusBarWidth, kStatusBarHeight);
  int counts[4];
  int ends[5];
  bool has_record = frame_status_counts(section(), frame, counts);
  status_bar_ends(counts, ends);
  fillcolor(kBarEmpty, bar);
  fillbox(0, 0, kStatusBarWidth, kStatusBarHeight, bar);
  // A frame with no record or no nodes keeps the bar filled with kBarEmpty only.
  if (!has_record || ends[4] == 0) return;  // all black: keyed out, no bar
  const int order[4] = {kStatusGreen, kStatusRed, kStatusYellow, kStatusGrey};
  for (int i = 0; i < 4; ++i) {
    // Zero-width segments are skipped, such as yellow in the 40..40 case.
    if (ends[i + 1] <= ends[i]) continue;
    fillcolor(kSegmentColours[order[i]], bar);
    fillbox(ends[i], 0, ends[i + 1], kStatusBarHeight, bar);
  }
  const int corners[4][2] = {{0, 0},
                             {0, kStatusBarHeight - 1},
                             {kStatusBarWidth - 1, 0},
                             {kStatusBarWidth - 1, kStatusBarHeight - 1}};
  // The four corner pixels are reset to the empty colour, which rounds the bar's ends.
  for (const auto& c : corners) setpixel(c[0], c[1], kBarEmpty, bar);
}

bool frame_entry_deleted(int frame) {
  // Out-of-range frames count as not deleted; draw_row and frame_row_at also treat a missing
  // record as deleted.
  if (!valid_frame(frame)) return false;
  return stamp_kind(entry_stamp(frame)) == kKindDeletedFrame;
}

bool frame_entry_loaded(int frame) {
  return valid_frame(frame) && frame_record_at(section(), frame) != nullptr;
}

// [SECTION] ROWS

int frame_row_at(int x, int y, bool* on_ren, bool* on_new) {
  const LeftPanel& p = g_left;
  *on_ren = *on_new = false;
  // Points at or below kRowCutAboveTrackEnd above the track end hit no row.
  if (y >= p.list_y + p.track_height - kRowCutAboveTrackEnd) return -1;
  int ox = p.origin_x;
  // Only the visible rows from top_row are tested, and the first row whose hit box contains the
  // point wins.
  for (int k = 0; k < p.rows_per_page; ++k) {
    int frame = p.top_row + k;
    if (frame >= p.frame_count) break;
    int top = p.list_y + k * kRowPitch;
    if (!inside_strict(x, y, ox + kListDx, top, ox + kRowHitRightDx, top + kRowHitHeight)) continue;
    bool band = y >= top + kRowButtonTop && y < top + kRowButtonBottom;
    bool deleted = frame_entry_deleted(frame) || !frame_entry_loaded(frame);
    // Live rows can only hit the rename button, and deleted or unloaded rows only the new button;
    // each needs the point inside the row's button band.
    if (!deleted)
      *on_ren = band && x >= ox + kRenHitDx && x < ox + kRenHitDx + kRenHitWidth;
    else
      *on_new = band && x >= ox + kNewHitDx && x < ox + kNewHitDx + kNewHitWidth;
    return frame;
  }
  return -1;
}

void frames_hover(int x, int y) {
  LeftPanel& p = g_left;
  bool ren = false, add = false;
  // Stores -1 when no row is hit, which clears the hover highlight.
  p.hovered_row = frame_row_at(x, y, &ren, &add);
  p.ren_state = ren ? 1 : 0;
  p.new_state = add ? 1 : 0;
}

void frames_redraw() {
  LeftPanel& p = g_left;
  IMAGE* list = p.list_picture;
  if (!list) return;
  fillcolor(theme_colour(kColourBand, ui_theme()), list);
  fillbox(0, 0, kListWidth, p.list_height, list);
  backmode(kBackTransparent, list);
  usefont(-kRowFontHeight, 0, kFontFaces[kFontInterface], list);
  int drawn = 0;
  // Draws at most rows_per_page rows starting at top_row, row n at y kRowPitch * n in the list
  // picture.
  for (int frame = p.top_row; frame < p.frame_count && drawn < p.rows_per_page; ++frame, ++drawn)
    draw_row(frame, kRowPitch * drawn, list);
}

// Draws to the current target: the list picture, the scroll track, then the thumb.
void frames_draw() {
  const LeftPanel& p = g_left;
  if (p.list_picture) putimage(p.list_x, p.list_y, p.list_picture);
  int bx = p.origin_x + kScrollDx, top = p.list_y;
  uint32_t track = theme_colour(kColourBand, ui_theme());
  fillcolor(track);
  fillbox(bx, top, bx + kScrollWidth, top + p.track_height);
  // No thumb is drawn when it would fill the whole track or has no height.
  if (p.thumb_height >= p.track_height || p.thumb_height <= 0) return;
  int ty = top + p.thumb_offset, bottom = ty + p.thumb_height;
  fillcolor(p.thumb_hover ? kThumbHover : kThumbNormal);
  fillbox(bx, ty, bx + kScrollWidth, bottom);
  setpixel(bx, ty, track);
  setpixel(bx + kScrollWidth - 1, ty, track);
  setpixel(bx, bottom - 1, track);
  setpixel(bx + kScrollWidth - 1, bottom - 1, track);
}

// [SECTION] SCROLLING

void frames_wheel_step(int delta) {
  // A positive delta moves up one row and one row_step of thumb; at the top it pins the thumb to
  // 0. Moving down needs frames left and room for the thumb.
  LeftPanel& p = g_left;
  int end = p.track_height - p.thumb_height;
  if (delta > 0) {
    if (p.top_row > 0) {
      p.top_row--;
      p.thumb_offset -= p.row_step;
    } else {
      p.thumb_offset = 0;
    }
  } else if (p.top_row < p.frame_count && p.thumb_offset < end) {
    p.top_row++;
    p.thumb_offset += p.row_step;
  } else if (p.top_row == 0) {
    p.thumb_offset = 0;
  } else if (p.top_row + 1 >= p.frame_count) {
    p.thumb_offset = end;
  }
  clamp_scroll();
}

// dy builds up since the drag started and is turned into whole rows. For example, with row_step 8
// and 20 pixels accumulated, the thumb moves 2 rows (16 pixels) from drag_start_offset.
void frames_thumb_drag(int dy) {
  LeftPanel& p = g_left;
  p.drag_accumulated += dy;
  int rows = p.row_step > 0 ? p.drag_accumulated / p.row_step : 0;
  p.thumb_offset = p.drag_start_offset + rows * p.row_step;
  if (p.thumb_offset < p.track_height - p.thumb_height)
    p.top_row = p.drag_start_top + rows;
  else
    p.top_row = p.frame_count - p.rows_per_page;
  clamp_scroll();
}

// [SECTION] SWITCHING

bool leftpanel_switch_frame(int frame) {
  // Refuses while loading is incomplete, for the current frame, for invalid or deleted entries,
  // and when no live record exists; returns true only when the switch is made.
  if (g_app.load_progress < kProgressFullScale) return false;
  if (frame == board_current_frame()) return false;
  if (!valid_frame(frame) || frame_entry_deleted(frame)) return false;
  if (!live_frame_record_at(section(), frame)) return false;
  // Any active link is cancelled before the frame changes.
  if (board_link_active()) board_cancel_link();
  board_switch_frame(frame);
  return true;
}

void frames_double_click(int x, int y) {
  const LeftPanel& p = g_left;
  // Only points strictly inside the list's height count.
  if (y <= p.list_y || y >= p.list_y + p.list_height) return;
  if (g_app.load_progress < kProgressFullScale) return;
  bool ren = false, add = false;
  int frame = frame_row_at(x, y, &ren, &add);
  // Double clicks on the rename or new button do not switch frames.
  if (frame < 0 || ren || add) return;
  // Double clicking the current frame only cancels an active link.
  if (frame == board_current_frame()) {
    if (board_link_active()) board_cancel_link();
    return;
  }
  leftpanel_switch_frame(frame);
}
