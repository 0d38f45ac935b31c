// [SECTION] PANEL
// The left panel as a whole: building it for the main board, relayout,
// the tabs and the menu button, the mouse as dispatch hands it over
// (press, drag, release, hover, double click, wheel), F1, drawing, what
// lies under a point, and the commands of its menu.
//
//   building ........... leftpanel_ensure_built, pictures
//   layout ............. leftpanel_relayout, place_parts
//   mouse .............. press, drag, release, hover
//   menu ............... leftpanel_spot, leftpanel_command
//   registration ....... leftpanel_register
#include "ui/leftpanel.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "board/board.h"
#include "core/settings.h"
#include "core/state.h"
#include "gfx/gfx.h"
#include "gfx/theme.h"
#include "store/store.h"
#include "ui/dialogs.h"
#include "ui/ui.h"

// A null board field means the panel is not built; leftpanel_release zeroes the whole object.
LeftPanel g_left;
LeftPanelHost g_left_host;

namespace {

constexpr const char* kCaptions[kTabCount] = {"编辑文档", "便签", "AI提问", "创作"};
// Only these tabs get pictures, positions and hit tests. The order matters because the frames
// tab's x depends on the creation tab's width.
constexpr int kPlacedTabs[] = {kTabCreation, kTabFrames};

int window_w() { return g_app.window_width; }
int window_h() { return g_app.window_height; }
uint32_t panel_colour() { return theme_colour(kColourBand, ui_theme()); }

// Nulls the pointer so later reuse, such as named_picture, sees an empty slot.
void drop(IMAGE** image) {
  dropimage(*image);
  *image = nullptr;
}

// Reuses the given picture and creates one only when null; index picks the theme's variant.
IMAGE* named_picture(IMAGE* image, ElementId element, int index) {
  if (!image) image = makeimage();
  getimage(image, "IMGS", theme_name(element_names(element), ui_theme(), index));
  return image;
}

// A caption in "微软雅黑" 30 pixels high on the panel colour, in a picture
// exactly as large as the text.
IMAGE* caption_picture(IMAGE* image, const char* text, uint32_t colour, int* w, int* h) {
  // A 1x1 probe measures the text first, because the caption picture is sized from it. The height
  // adds kTabTextY so text drawn 3 pixels down still fits.
  IMAGE* probe = makeimage(1, 1);
  usefont(-kTabFontHeight, 0, kFontFaces[kFontInterface], probe);
  *w = measurewidth(text, probe);
  *h = measureheight(text, probe) + kTabTextY;
  dropimage(probe);
  if (!image)
    image = makeimage(*w, *h);
  else
    resize(image, *w, *h);
  // Filling with the panel colour lets the caption sit on the band without alpha blending.
  fillcolor(panel_colour(), image);
  fillbox(0, 0, *w, *h, image);
  backmode(kBackTransparent, image);
  usefont(-kTabFontHeight, 0, kFontFaces[kFontInterface], image);
  pencolor(colour, image);
  textat(0, kTabTextY, text, image);
  return image;
}

// Both states of a tab share one size, since the same text and font give the same measurement.
// Existing pictures are passed in so a theme change reuses them.
void build_pictures() {
  LeftPanel& p = g_left;
  for (int t : kPlacedTabs) {
    p.tab_pictures[t][0] = caption_picture(p.tab_pictures[t][0], p.captions[t], kTabTextNormal,
                                           &p.tab_w[t], &p.tab_h[t]);
    p.tab_pictures[t][1] = caption_picture(p.tab_pictures[t][1], p.captions[t], kTabTextCurrent,
                                           &p.tab_w[t], &p.tab_h[t]);
  }
  load_element(&p.menu_button, element_names(kElLeftOp), ui_theme());
  load_element(&p.ren_button, element_names(kElLeftRen), ui_theme());
  load_element(&p.new_button, element_names(kElLeftNew), ui_theme());
  p.bar_picture = named_picture(p.bar_picture, kElLeftBar, 1);
  p.avatar_back = named_picture(p.avatar_back, kElLeftHeadBack2, 0);
  const ElementNames* args = element_names(kElArgs);
  for (int i = 0; i < element_buttons(args); ++i)
    load_element(&p.style_pictures[i], args, ui_theme(), i);
}

void release_pictures() {
  LeftPanel& p = g_left;
  for (auto& pair : p.tab_pictures)
    for (IMAGE*& image : pair) drop(&image);
  release_button(&p.menu_button);
  release_button(&p.ren_button);
  release_button(&p.new_button);
  for (Button& b : p.style_pictures) release_button(&b);
  drop(&p.bar_picture);
  drop(&p.avatar_back);
  drop(&p.avatar);
  drop(&p.list_picture);
  drop(&p.map_picture);
  for (IMAGE*& bar : p.status_bars) drop(&bar);
}

// Tabs, list, scroll bar and map from the origin.
void place_parts() {
  // Derives every position from the origin. Example: the frames tab x is ox + 56 + the creation
  // tab's width, and the map is 185 pixels above the bottom. It also registers the rectangle, so
  // hit tests follow a dragged panel.
  LeftPanel& p = g_left;
  int ox = p.origin_x, oy = p.origin_y;
  p.tab_x[kTabCreation] = ox + kTabCreationDx;
  p.tab_y[kTabCreation] = oy + kTabDy;
  p.tab_x[kTabFrames] = ox + kTabFramesDx + p.tab_w[kTabCreation];
  p.tab_y[kTabFrames] = oy + kTabDy;
  p.list_x = ox + kListDx;
  p.list_y = oy + kListDy;
  p.map_x = ox + kMapDx;
  p.map_y = oy + p.height - kMapFromBottom;
  p.menu_button.x = ox + kMenuButtonX;
  p.menu_button.y = oy + kMenuButtonY;
  set_panel_rect(kPanelLeft, ox, oy, ox + p.width, oy + p.height);
}

// The right and bottom edges are excluded.
bool inside_half_open(int x, int y, int left, int top, int width, int height) {
  return x >= left && x < left + width && y >= top && y < top + height;
}

int tab_at(int x, int y) {
  const LeftPanel& p = g_left;
  for (int t : kPlacedTabs)
    if (inside_strict(x, y, p.tab_x[t], p.tab_y[t], p.tab_x[t] + p.tab_w[t],
                      p.tab_y[t] + p.tab_h[t]))
      return t;
  return -1;
}

bool on_menu_button(int x, int y) {
  const LeftPanel& p = g_left;
  return inside_strict(x, y, p.origin_x + kMenuButtonX, p.origin_y + kMenuButtonY,
                       p.origin_x + kMenuButtonRight, p.origin_y + kMenuButtonBottom);
}

bool on_thumb(int x, int y) {
  const LeftPanel& p = g_left;
  if (p.page != kPageFrames) return false;
  int bx = p.origin_x + kScrollDx, top = p.list_y + p.thumb_offset;
  return inside_strict(x, y, bx, top, bx + kScrollWidth, top + p.thumb_height);
}

// Clears every highlight, then lights the current page's tab, so that tab always shows its second
// picture.
void reset_hover_states() {
  LeftPanel& p = g_left;
  for (int t = 0; t < kTabCount; ++t) p.tab_state[t] = 0;
  p.tab_state[p.page == kPageCreation ? kTabCreation : kTabFrames] = 1;
  p.menu_button.state = kButtonNormal;
  p.ren_state = p.new_state = 0;
  p.hovered_row = -1;
  p.thumb_hover = false;
  p.avatar_hover = false;
  for (LeftLabel& l : p.labels) l.state = 0;
  p.style_hover_group = p.style_hover_option = -1;
}

// [SECTION] MOUSE

void on_press(int x, int y) {
  // Claims the press for the first match, in order: menu button, tab, thumb, map, top drag band,
  // then page items. press is cleared first, so a press on nothing leaves kLeftPressNone and drag
  // and release ignore it.
  leftpanel_ensure_built();
  LeftPanel& p = g_left;
  p.press = kLeftPressNone;
  p.press_item = -1;
  if (on_menu_button(x, y)) {
    p.press = kLeftPressMenu;
    p.menu_button.state = kButtonPressed;
  } else if (int t = tab_at(x, y); t >= 0) {
    p.press = kLeftPressTab;
    p.press_item = t;
  } else if (on_thumb(x, y)) {
    p.press = kLeftPressThumb;
    // Snapshots the thumb and top row the thumb drag starts from.
    p.drag_start_offset = p.thumb_offset;
    p.drag_start_top = p.top_row;
    p.drag_accumulated = 0;
  } else if (map_hit(x, y)) {
    p.press = kLeftPressMap;
    map_pan_to(x, y);
  } else if (y - p.origin_y < kLeftDragBand) {
    p.press = kLeftPressPanel;
  } else if (p.page == kPageFrames) {
    bool ren = false, add = false;
    int row = frame_row_at(x, y, &ren, &add);
    // Only the row buttons start a row press; switching frames is left to double click.
    if (row >= 0 && (ren || add)) {
      p.press = kLeftPressRow;
      p.press_item = row;
    }
  } else if (p.page == kPageCreation) {
    int group = -1, option = -1;
    int item = creation_item_at(x, y, &group, &option);
    if (item != kLeftPressNone) {
      p.press = item;
      // Packs group and option into one number, group * 5 + option + 1, so the clear button
      // (option -1) gives group * 5. Example: group 2, option 1 gives 12. The release compares
      // against this value.
      p.press_item = group * (kStyleMaxOptions + 1) + option + 1;
    }
  }
}

// Each case ignores the final call with finished true; a panel drag re-places all parts on every
// step.
void on_drag(int dx, int dy, bool finished) {
  LeftPanel& p = g_left;
  switch (p.press) {
    case kLeftPressThumb:
      if (!finished) frames_thumb_drag(dy);
      break;
    case kLeftPressPanel:
      if (finished) break;
      p.origin_x += dx;
      p.origin_y += dy;
      place_parts();
      break;
    case kLeftPressMap:
      // The map follows the board's current mouse position, not the accumulated deltas.
      if (!finished && main_board()) map_pan_to(main_board()->mouse_x, main_board()->mouse_y);
      break;
    default:
      break;
  }
}

// Clicking the current page's creation tab reopens its writing panels; clicking the frames tab on
// the frames page does nothing.
void click_tab(int t) {
  if (t == kTabFrames && g_left.page == kPageCreation) leftpanel_set_page(kPageFrames);
  if (t == kTabCreation && g_left.page == kPageFrames) leftpanel_set_page(kPageCreation);
  // Panels closed with Esc come back with the page's own tab.
  else if (t == kTabCreation && g_left.page == kPageCreation)
    reopen_writing_panels();
}

// A click is the release over the item the press went down on.
void on_release(int x, int y) {
  // The press and the button state are cleared before acting, so any release ends the press even
  // off the item.
  leftpanel_ensure_built();
  LeftPanel& p = g_left;
  int press = p.press, item = p.press_item;
  p.press = kLeftPressNone;
  p.menu_button.state = kButtonNormal;
  switch (press) {
    case kLeftPressMenu:
      // The menu opens only when the release is still on the button.
      if (on_menu_button(x, y)) open_program_menu(p.origin_x + kMenuButtonX, kMenuButtonBottom);
      break;
    case kLeftPressTab:
      if (tab_at(x, y) == item) click_tab(item);
      break;
    case kLeftPressRow: {
      bool ren = false, add = false;
      if (frame_row_at(x, y, &ren, &add) != item) break;
      // Runs the command for whichever row button frame_row_at reports under the release.
      if (ren) run_command_in(kCmdRename, kPanelLeft, x, y);
      if (add) run_command_in(kCmdNewFrameHere, kPanelLeft, x, y);
      break;
    }
    case kLeftPressAvatar:
    case kLeftPressLabel:
    case kLeftPressStyle: {
      int group = -1, option = -1;
      int now = creation_item_at(x, y, &group, &option);
      // The item kind and the packed group and option must both equal the press's.
      if (now == press && group * (kStyleMaxOptions + 1) + option + 1 == item) creation_click(x, y);
      break;
    }
    default:
      break;
  }
}

void on_hover(int x, int y) {
  leftpanel_ensure_built();
  LeftPanel& p = g_left;
  reset_hover_states();
  if (int t = tab_at(x, y); t >= 0) p.tab_state[t] = 1;
  // The button shows pressed only while the menu press is held with the left button down.
  if (on_menu_button(x, y))
    p.menu_button.state =
        p.press == kLeftPressMenu && g_ui.left_down ? kButtonPressed : kButtonOver;
  // The thumb stays lit while it is dragged, even after the pointer leaves it.
  p.thumb_hover = on_thumb(x, y) || p.press == kLeftPressThumb;
  if (p.page == kPageFrames)
    frames_hover(x, y);
  else if (p.page == kPageCreation)
    creation_hover(x, y);
}

void on_double_click(int x, int y) {
  leftpanel_ensure_built();
  if (g_left.page == kPageFrames) frames_double_click(x, y);
}

void on_wheel(int delta, int, int) {
  leftpanel_ensure_built();
  // A zero delta is ignored; any page other than frames scrolls the creation page.
  if (delta == 0) return;
  if (g_left.page == kPageFrames)
    frames_wheel_step(delta);
  else
    creation_wheel_step(delta);
}

void on_key(int code) {
  if (code == kKeyF1) leftpanel_toggle_page();
}

// The mouse left the panel: nothing stays highlighted.
void forget_hover_when_away() {
  MainBoardObject* mb = main_board();
  // Runs on every draw, so highlights clear once the mouse is on another panel or there is no
  // board.
  if (!mb || hit_test(mb->mouse_x, mb->mouse_y) != kPanelLeft) reset_hover_states();
}

void draw_tabs() {
  const LeftPanel& p = g_left;
  for (int t : kPlacedTabs) {
    IMAGE* pic = p.tab_pictures[t][p.tab_state[t] ? 1 : 0];
    if (pic) putimage(p.tab_x[t], p.tab_y[t], pic);
  }
}

// Draws from back to front: band, menu button, badge, tabs, page content, and the map last.
void on_draw() {
  leftpanel_ensure_built();
  LeftPanel& p = g_left;
  forget_hover_when_away();
  fillcolor(panel_colour());
  fillbox(p.origin_x, p.origin_y, p.origin_x + p.width, p.origin_y + p.height);
  draw_button(&p.menu_button);
  IMAGE* badge = g_left_host.menu_badge ? g_left_host.menu_badge() : nullptr;
  if (badge)
    putimage_keyblend(currenttarget(), badge, p.origin_x + kMenuBadgeX, p.origin_y + kMenuBadgeY,
                      kButtonKey, kButtonAlpha);
  draw_tabs();
  if (p.page == kPageFrames) {
    frames_redraw();
    frames_draw();
  } else if (p.page == kPageCreation) {
    creation_redraw();
    // The creation page is drawn into list_picture, then placed at the list origin.
    if (p.list_picture) putimage(p.list_x, p.list_y, p.list_picture);
  }
  map_draw();
}

void on_relayout(int width, int height) {
  leftpanel_ensure_built();
  leftpanel_relayout(width, height);
}

void on_rebuild(bool theme_changed) {
  leftpanel_ensure_built();
  // Pictures are rebuilt only for a theme change; the layout is always redone.
  if (theme_changed) build_pictures();
  leftpanel_relayout(window_w(), window_h());
}

void on_refresh() {
  leftpanel_ensure_built();
  leftpanel_refresh();
}

// [SECTION] MENU COMMANDS

int current_section() {
  int s = g_store.current_section;
  // An out-of-range current section falls back to section 0.
  return s >= 0 && s < kRootEntryCapacity ? s : 0;
}

void delete_frame_under(int frame) {
  int section = current_section();
  // Whether the frame is current is read before deletion; a nonzero result leaves the board and
  // panels untouched.
  bool was_current = frame == board_current_frame();
  int result;
  {
    std::lock_guard<std::recursive_mutex> hold(StoreLock);
    result = delete_frame(section, frame);
  }
  if (result != 0) return;
  // The board cannot stay on a frame that is gone.
  if (was_current && frame != 0) board_switch_frame(0);
  panels_refresh();
}

void delete_frame_nodes(int frame) {
  int section = current_section();
  if (!live_frame_record_at(section, frame)) return;
  // A frame open on the board loses its nodes through node_delete, last to first. Otherwise the
  // records are removed under StoreLock, each stamp copied into a local buffer first.
  if (frame == board_current_frame() && g_board.open) {
    for (int v = g_board.count - 1; v >= 0; --v) node_delete(v);
  } else {
    std::lock_guard<std::recursive_mutex> hold(StoreLock);
    uint8_t* f = frame_record_at(section, frame);
    uint8_t stamp[kStampSize];
    for (int k = frame_node_count(f) - 1; k >= 0; --k) {
      memcpy(stamp, frame_node_entry(f, k), kStampSize);
      delete_node_record(section, frame, stamp);
    }
  }
  panels_refresh();
}

// The frame list's items: item n is frame n.
void set_item_texts() {
  int section = current_section();
  // Sets all kListItemCount items; slots past frame_count or without a live record get empty text.
  for (int i = 0; i < kListItemCount; ++i) {
    char text[kFrameNameSize + 1] = {};
    const uint8_t* f = i < g_left.frame_count ? live_frame_record_at(section, i) : nullptr;
    if (f) frame_name_text(f, text, sizeof text);
    set_list_item_text(kCmdListItem + i, text);
  }
}

}  // namespace

// [SECTION] BUILDING

void leftpanel_ensure_built() {
  MainBoardObject* mb = main_board();
  LeftPanel& p = g_left;
  // Does nothing without a main board or when already built for it. A new board means a full
  // release, so every field not set below starts at zero or null.
  if (!mb || p.board == mb) return;
  leftpanel_release();
  p.board = mb;
  p.page = kPageCreation;
  p.width = kLeftWidth;
  for (int t = 0; t < kTabCount; ++t) snprintf(p.captions[t], kTabCaptionSize, "%s", kCaptions[t]);
  p.hovered_row = -1;
  p.press = kLeftPressNone;
  p.style_hover_group = p.style_hover_option = -1;
  // Pictures come before relayout, because place_parts reads the tab widths.
  build_pictures();
  leftpanel_relayout(window_w(), window_h());
  load_avatar();
  creation_enter();
  // The writing work starts with the panel: its panels open beside it.
  p.writing_mode = 0;
  if (panel_in_stack(kPanelLeft)) open_writing_panels();
}

void leftpanel_release() {
  release_pictures();
  memset(&g_left, 0, sizeof g_left);
}

// [SECTION] LAYOUT

void leftpanel_relayout(int, int height) {
  LeftPanel& p = g_left;
  // The width is ignored, and the origin returns to its fixed spot, undoing any panel drag.
  // Example: a window 900 high gives height 898 and list height 563.
  p.origin_x = kLeftOriginX;
  p.origin_y = kLeftOriginY;
  p.height = height - kLeftHeightInset;
  p.list_height = p.height - kListHeightInset;
  if (p.list_height < 1) p.list_height = 1;
  if (!p.list_picture)
    p.list_picture = makeimage(kListWidth, p.list_height);
  else
    resize(p.list_picture, kListWidth, p.list_height);
  if (!p.map_picture) p.map_picture = makeimage(kMapWidth, kMapHeight);
  // Scrolling is clamped to the new list height before the parts are placed and the metrics
  // recomputed.
  creation_clamp_scroll();
  place_parts();
  leftpanel_refresh();
  if (p.page != kPageFrames) return;
  // The current frame stands near the middle of the list.
  p.thumb_offset = 0;
  p.top_row = 0;
  int n = board_current_frame() - p.rows_per_page / 2;
  for (int i = 0; i < n; ++i) frames_wheel_step(-1);
}

void leftpanel_refresh() {
  LeftPanel& p = g_left;
  const uint8_t* section = g_store.sections[current_section()].image;
  // A count outside 0 to the section capacity is treated as 0.
  int count = static_cast<int>(get_u32(section + kSectionCountOffset));
  p.frame_count = count < 0 || count > kSectionEntryCapacity ? 0 : count;
  ThumbMetrics m = thumb_metrics(p.list_height, p.frame_count);
  p.rows_per_page = m.rows_per_page;
  p.track_height = m.track_height;
  p.row_step = m.row_step;
  p.thumb_height = m.thumb_height;
  int end = p.track_height - p.thumb_height;
  // Keeps thumb_offset within 0 and track - thumb; the lower clamp runs last, so 0 wins when the
  // thumb is taller than the track.
  if (p.thumb_offset > end) p.thumb_offset = end;
  if (p.thumb_offset < 0) p.thumb_offset = 0;
  // top_row is kept on an existing frame, or 0 for an empty section.
  if (p.top_row >= p.frame_count) p.top_row = p.frame_count > 0 ? p.frame_count - 1 : 0;
  set_item_texts();
}

void leftpanel_set_page(int page) {
  LeftPanel& p = g_left;
  // Setting the current page is a no-op, so panels are not reopened or closed twice.
  if (page == p.page) return;
  p.page = page;
  reset_hover_states();
  if (page == kPageFrames) {
    // The frame list is laid out again and re-centred on the current frame, and the writing panels
    // close. The creation page is entered, then its panels open.
    leftpanel_relayout(window_w(), window_h());
    frames_redraw();
    close_writing_panels();
  } else {
    creation_enter();
    open_writing_panels();
  }
}

void leftpanel_toggle_page() {
  leftpanel_ensure_built();
  // Any other page value is left unchanged.
  if (g_left.page == kPageCreation)
    leftpanel_set_page(kPageFrames);
  else if (g_left.page == kPageFrames)
    leftpanel_set_page(kPageCreation);
}

// [SECTION] MENU

PanelSpot leftpanel_spot(int x, int y) {
  leftpanel_ensure_built();
  const LeftPanel& p = g_left;
  // Only the frame list's rectangle gives a spot; entry stays -1 between rows.
  if (p.page != kPageFrames) return kNothingThere;
  if (!inside_half_open(x, y, p.list_x, p.list_y, kListWidth, p.list_height)) return kNothingThere;
  PanelSpot q = kNothingThere;
  q.list = kListFrames;
  bool ren = false, add = false;
  q.entry = frame_row_at(x, y, &ren, &add);
  if (q.entry >= 0) {
    // A slot without a loaded record counts as deleted. Frame 0 and the last live frame are never
    // deletable.
    q.deleted = frame_entry_deleted(q.entry) || !frame_entry_loaded(q.entry);
    q.deletable = q.entry != 0 && live_frame_count(current_section()) > 1;
  }
  return q;
}

bool leftpanel_command(int command, int x, int y) {
  leftpanel_ensure_built();
  // List-item commands switch straight to that frame, with no spot check; a refused switch still
  // counts as handled.
  if (command >= kCmdListItem && command <= kCmdListItemLast) {
    leftpanel_switch_frame(command - kCmdListItem);
    return true;
  }
  if (command != kCmdDeleteFrame && command != kCmdDeleteFrameNodes && command != kCmdNewFrameHere)
    return false;
  PanelSpot q = leftpanel_spot(x, y);
  // Off a row, the three commands count as handled but do nothing.
  if (q.list != kListFrames || q.entry < 0) return true;
  if (command == kCmdNewFrameHere) {
    // A new frame can only fill a deleted slot, through its box.
    if (q.deleted) box_open(kBoxNewFrame, q.entry, x, y);
  } else if (command == kCmdDeleteFrame) {
    if (q.deletable && !q.deleted) delete_frame_under(q.entry);
  } else {
    // No deleted check here; delete_frame_nodes returns when the frame has no live record.
    delete_frame_nodes(q.entry);
  }
  return true;
}

// [SECTION] REGISTRATION

void leftpanel_register() {
  // The entry is zero-initialised, so any callback not set stays null.
  PanelEntry e = {};
  e.draw = on_draw;
  e.relayout = on_relayout;
  e.rebuild = on_rebuild;
  e.refresh = on_refresh;
  e.press = on_press;
  e.release = on_release;
  e.drag = on_drag;
  e.wheel = on_wheel;
  e.double_click = on_double_click;
  e.hover = on_hover;
  e.key = on_key;
  e.spot = leftpanel_spot;
  e.command = leftpanel_command;
  register_panel(kPanelLeft, e);
}
