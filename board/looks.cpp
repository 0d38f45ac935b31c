// Node looks beyond the plain card: photos and maps showing one picture
// item of their node, the card's title-bar tabs and menu button, the link
// list of a card's body panel, and the commands that switch between them.
//
// [SECTION] PICTURES        the looks' own interface pictures
// [SECTION] NODE PICTURE    which picture a node shows, its size on the board
// [SECTION] SWITCHING       photo, map, display mode, preview
// [SECTION] PHOTO AND MAP   draw_picture_view
// [SECTION] CARD TITLE BAR  tabs, menu button, hover
// [SECTION] LINK LIST       draw_link_list
#include <cstdio>
#include <cstring>
#include <mutex>

#include "board/board.h"
#include "board/items.h"
#include "core/state.h"
#include "gfx/gfx.h"
#include "gfx/picture_cache.h"
#include "gfx/theme.h"
#include "text/items.h"
#include "text/text.h"

namespace {

// Title-bar layout of a card: the two tabs sit left of the body size.
constexpr int kTabTop = 3;
constexpr int kTabsRightGap = 74;  // from the card's right edge to the link tab's right edge
// Both tabs are kTabWidth wide, with the note tab just left of the link tab; card_title_room ends
// the card title at kNoteTabX.
constexpr int kLinkTabX = kCardWidth - kTabsRightGap - kTabWidth;
constexpr int kNoteTabX = kLinkTabX - kTabWidth;
// The menu button belongs to the link list: bottom right of the panel.
constexpr int kMenuButtonGap = 6;
// Photo and map title lines.
constexpr int kPhotoBarInset = 7, kPhotoTitleX = 15, kPhotoTitleY = 14, kPhotoClip = 7;
constexpr int kMapTitleX = 8, kMapTitleY = 7;
// Height of the dark strip made in load_look_pictures; kPictureBarMaxWidth is its width, so
// blend_bar can cut any title strip up to that width from one image.
constexpr int kPictureBarHeight = 30;
constexpr int kPictureBarMaxWidth = 4096;
constexpr uint32_t kPictureBarColour = 0xFF1A1A1A;
// Pin offsets: dx is added to the picture's horizontal centre and y to its top.
constexpr int kPhotoPinDx = -20, kPhotoPinY = -12, kMapPinDx = -20, kMapPinY = -18;
// Link list rows.
constexpr uint32_t kRowHighlightColour = 0xFFE3ECF3;
// Link-list row offsets from the panel's left edge and the row's top: the strength icon, then the
// person or status icon, the task icon, then the title.
constexpr int kRowNexusX = 5, kRowNexusY = 9, kRowPersonX = 20, kRowPersonY = 8;
constexpr int kRowTaskX = 22, kRowTaskY = 9, kRowTitleX = 35, kRowTitleY = 9;
// The row title's width is estimated at half this height per byte.
constexpr int kRowFontHeight = 12;

// The same status mark names as the board drawing code; photos draw them from g_look.
constexpr const char* kStatusMarkNames[kStatusCount] = {"STATUS_NULL", "STATUS_OK", "STATUS_BAD",
                                                        "STATUS_BREAK"};
// Link-list pictures for targets that are neither a person nor a task, indexed by the target's
// masked status.
constexpr const char* kPickNames[kStatusCount] = {"PICK_STATUS_10", "PICK_STATUS_11",
                                                  "PICK_STATUS_12", "PICK_STATUS_13"};

// [SECTION] PICTURES

struct LookPictures {
  // Set before loading, so missing resources are not retried on every frame; looks_drop_pictures
  // clears it.
  bool loaded;
  // Two-state pictures: index 1 for the active or hovered state, 0 otherwise.
  IMAGE* note_tab[2];
  IMAGE* link_tab[2];
  IMAGE* menu[2];
  IMAGE* map_mark;
  IMAGE* nexus[2];  // loose, tight
  IMAGE* pick[kStatusCount];
  IMAGE* status[kStatusCount];
  IMAGE* person;
  IMAGE* task;
  IMAGE* pin;
  // Made here from kPictureBarColour rather than loaded from a resource.
  IMAGE* bar;  // dark strip blended under photo and map titles
};
LookPictures g_look;

// A new image from the IMGS group, or null on failure; the caller frees it.
IMAGE* load(const char* name) {
  IMAGE* img = makeimage(1, 1);
  if (getimage(img, "IMGS", name) != 0) {
    dropimage(img);
    return nullptr;
  }
  return img;
}

// Loads all looks pictures on the first call; each of the three drawing entry points calls it, so
// none depends on another having run first.
void load_look_pictures() {
  if (g_look.loaded) return;
  g_look.loaded = true;
  g_look.note_tab[0] = load("WHITE_CASE_TAB_NOTE_0");
  g_look.note_tab[1] = load("WHITE_CASE_TAB_NOTE_1");
  g_look.link_tab[0] = load("WHITE_CASE_TAB_LINK_0");
  g_look.link_tab[1] = load("WHITE_CASE_TAB_LINK_1");
  g_look.menu[0] = load("WHITE_CASE_VIEWLINK_0");
  g_look.menu[1] = load("WHITE_CASE_VIEWLINK_1");
  g_look.map_mark = load("BLACK_MAP_MARK");
  g_look.nexus[0] = load("LINK_NEXUS_FAR");
  g_look.nexus[1] = load("LINK_NEXUS_NEAR");
  for (int s = 0; s < kStatusCount; s++) {
    g_look.pick[s] = load(kPickNames[s]);
    g_look.status[s] = load(kStatusMarkNames[s]);
  }
  g_look.person = load("STATUS_HUMAN");
  g_look.task = load("STATUS_TASK");
  g_look.pin = load("TACI_00");
  g_look.bar = makeimage(kPictureBarMaxWidth, kPictureBarHeight);
  fillcolor(kPictureBarColour, g_look.bar);
  fillbox(0, 0, kPictureBarMaxWidth, kPictureBarHeight, g_look.bar);
}

// Keyed draw with colour 0 transparent, skipping pictures that failed to load.
void put_keyed(IMAGE* t, IMAGE* pic, int x, int y) {
  if (pic) putimage_transparent(t, pic, x, y, 0);
}

// Bytes of `text` that fit in `width` pixels at `per_byte` pixels a byte,
// never ending inside a double-byte character.
int fitting(const char* text, int width, int per_byte) {
  // room counts whole bytes; a lead byte of 0x81 or more moves together with its follower. Example
  // for a link row with 180 pixels at 6 pixels a byte: room is 30, so 29 single bytes followed by
  // a pair stop at 29.
  int room = width / per_byte, n = 0;
  while (text[n]) {
    int len = static_cast<uint8_t>(text[n]) >= 0x81 && text[n + 1] ? 2 : 1;
    if (n + len > room) break;
    n += len;
  }
  return n;
}

// [SECTION] NODE PICTURE

int clamp_scale(int s) {
  // Keeps a stored scale byte within kPictureScaleMin..kPictureScaleMax before it is used as a
  // percentage.
  if (s < kPictureScaleMin) return kPictureScaleMin;
  return s > kPictureScaleMax ? kPictureScaleMax : s;
}

// Path of the picture item named by the node's picture index byte; false for a null record or when
// the item yields no path.
bool picture_path_of(const uint8_t* rec, char* out, int cap) {
  return rec && item_picture_path(rec, rec[kNodePictureIndexOffset], out, cap);
}

// A picture entry whose file can be shown.
bool picture_shows(const uint8_t* rec, int entry) {
  // An entry shows only when it resolves to a path and the picture cache returns an image for that
  // path.
  char path[kStorePathCapacity];
  return item_picture_path(rec, entry, path, sizeof path) && picture_cache_get(path);
}

}  // namespace

// Frees every looks picture and zeroes the struct so the next draw loads again;
// board_drop_pictures calls it.
void looks_drop_pictures() {
  for (IMAGE*& p : g_look.note_tab) dropimage(p);
  for (IMAGE*& p : g_look.link_tab) dropimage(p);
  for (IMAGE*& p : g_look.menu) dropimage(p);
  for (IMAGE*& p : g_look.nexus) dropimage(p);
  for (IMAGE*& p : g_look.pick) dropimage(p);
  for (IMAGE*& p : g_look.status) dropimage(p);
  dropimage(g_look.map_mark);
  dropimage(g_look.person);
  dropimage(g_look.task);
  dropimage(g_look.pin);
  dropimage(g_look.bar);
  g_look = LookPictures{};
}

namespace {

// Display line of a card's body under (x, y), -1 none (or the link list).
int body_line_at(int v, int x, int y, TextArea** area) {
  // Only a card in text mode has body lines; link-list mode returns -1, the same as a miss.
  const uint8_t* rec = view_record(v);
  if (!rec || view_rep(v) != kRepCard || rec[kNodeDisplayModeOffset] != kDisplayText) return -1;
  TextArea* a = view_area(v);
  // x and y are window points: the area test takes card-relative ones, and the line lookup takes y
  // relative to the canvas top inside the area.
  if (!a || !textarea_contains(a, x - view_x(v), y - view_y(v))) return -1;
  *area = a;
  return items_line_at(a, y - view_y(v) - a->y - kCanvasTop);
}

}  // namespace

// Entry index of the picture item on the body line under (x, y), or -1 when that line is not a
// picture line or its entry is of another item type.
int board_picture_entry_at(int v, int x, int y) {
  TextArea* a = nullptr;
  int line = body_line_at(v, x, y, &a);
  if (line < 0 || a->lines[line].kind != kLinePictureItem) return -1;
  int entry = items_line_entry(a, line);
  return item_type(view_record(v), entry) == kItemPicture ? entry : -1;
}

// True when the body line under the point belongs to any item.
bool board_item_at(int v, int x, int y) {
  TextArea* a = nullptr;
  int line = body_line_at(v, x, y, &a);
  return line >= 0 && items_line_entry(a, line) >= 0;
}

// Board size of a photo or map: the picture's pixel size times the node's clamped scale percent,
// at least 1 each way. Example: 640 by 480 at a clamped scale of 50 gives 320 by 240; a 1-pixel
// side at 50 gives 0, raised to 1. False when there is no picture to measure.
bool look_picture_size(int v, int* width, int* height) {
  const uint8_t* rec = view_record(v);
  char path[kStorePathCapacity];
  if (!picture_path_of(rec, path, sizeof path)) return false;
  const IMAGE* pic = picture_cache_get(path);
  if (!pic) return false;
  int s = clamp_scale(rec[kNodePictureScaleOffset]);
  int w = pic->width * s / 100, h = pic->height * s / 100;
  *width = w > 0 ? w : 1;
  *height = h > 0 ? h : 1;
  return true;
}

// [SECTION] SWITCHING

namespace {

// Shows picture `entry` of the node as `rep`; a picture shown for the first
// time starts at 100 %.
int show_picture_as(int v, int rep, int entry, bool first_time) {
  // Returns 1 and changes nothing when the entry cannot be shown; otherwise returns 0 after saving
  // the view.
  uint8_t* rec = view_record(v);
  if (!picture_shows(rec, entry)) return 1;
  rec[kNodePictureIndexOffset] = static_cast<uint8_t>(entry);
  // A scale outside the allowed range is reset just as on a first show, so switching between photo
  // and map cannot keep a bad percentage.
  if (first_time || rec[kNodePictureScaleOffset] < kPictureScaleMin ||
      rec[kNodePictureScaleOffset] > kPictureScaleMax)
    rec[kNodePictureScaleOffset] = kPictureScaleFirst;
  set_rec_u16(rec, kNodeRepresentationOffset, rep);
  // The view's width and height follow the new look before the body is marked for redrawing.
  view_refresh_geometry(v);
  g_board.views[v].area_dirty = true;
  // Photos and maps have no text to type into.
  if (g_board.selected == v) board_focus_body(v);
  board_save_view(v);
  return 0;
}

// Returns -1 without a record and 1 when nothing changes (board not at full scale, the wanted look
// already shown, or a title bar); otherwise returns what show_picture_as returns.
int switch_picture_look(int v, int x, int y, int want) {
  if (!view_record(v)) return -1;
  if (!board_at_full_scale()) return 1;
  int rep = view_rep(v);
  if (rep == want) return 1;
  // From a card, the picture line under the point becomes the shown picture at the first-show
  // scale; when no picture line is there, the entry is -1.
  if (rep == kRepCard) return show_picture_as(v, want, board_picture_entry_at(v, x, y), true);
  if (rep == kRepPhoto || rep == kRepMap)
    return show_picture_as(v, want, view_record(v)[kNodePictureIndexOffset], false);
  return 1;  // a title bar shows no picture to choose
}

}  // namespace

int node_show_as_photo(int v, int x, int y) { return switch_picture_look(v, x, y, kRepPhoto); }
int node_show_as_map(int v, int x, int y) { return switch_picture_look(v, x, y, kRepMap); }

// Opens what the node shows with the system's handler: the item under the point on a card, the
// shown picture file on a photo or map. Returns 0 when opened, 1 when not, -1 without a record.
int node_preview(int v, int x, int y) {
  const uint8_t* rec = view_record(v);
  if (!rec) return -1;
  int rep = view_rep(v);
  if (rep == kRepCard) return board_items_open(v, x, y) ? 0 : 1;
  char path[kStorePathCapacity];
  if ((rep != kRepPhoto && rep != kRepMap) || !picture_path_of(rec, path, sizeof path)) return 1;
  return items_open_target(path) == 0 ? 0 : 1;
}

int node_set_display_mode(int v, int mode) {
  uint8_t* rec = view_record(v);
  if (!rec) return -1;
  // Any mode other than links is taken as text.
  mode = mode == kDisplayLinks ? kDisplayLinks : kDisplayText;
  if (rec[kNodeDisplayModeOffset] == mode) return 1;
  rec[kNodeDisplayModeOffset] = static_cast<uint8_t>(mode);
  g_board.views[v].area_dirty = true;
  // A mode switch scrolls the link list back to its first row.
  g_board.views[v].link_first_row = 0;
  board_save_view(v);
  return 0;
}

// [SECTION] PHOTO AND MAP

namespace {

// Title line of a photo or map, with the scale percent appended when asked, cut to the bytes that
// fit in room pixels; for example, a title "Plan" at scale 75 becomes "Plan | 75%".
void draw_picture_title(IMAGE* t, const uint8_t* rec, bool with_scale, int x, int y, int room,
                        uint32_t colour) {
  char line[kNodeTitleSize + 16];
  if (with_scale)
    snprintf(line, sizeof line, "%s | %d%%", node_title(rec), rec[kNodePictureScaleOffset]);
  else
    snprintf(line, sizeof line, "%s", node_title(rec));
  usefont(-kTitleFontHeight, kTitleFontWidth, kFontFaces[kFontCode], t);
  pencolor(colour, t);
  backmode(kBackTransparent, t);
  textatn(x, y, line, fitting(line, room, kTitleFontWidth), t);
}

// Blends part of the dark strip over the target at kPictureTitleAlpha, with the width cut to the
// strip's width; a width of zero or less draws nothing.
void blend_bar(IMAGE* t, int x, int y, int w) {
  if (w <= 0) return;
  if (w > kPictureBarMaxWidth) w = kPictureBarMaxWidth;
  putimage_alphablend(t, g_look.bar, x, y, kPictureTitleAlpha, 0, 0, w, kPictureBarHeight);
}

}  // namespace

// Draws a photo or map at its view size, then a drop shadow, the selection frame and the title
// strip; maps add their pin marks, photos their status mark.
void draw_picture_view(IMAGE* t, int v, int x, int y) {
  const uint8_t* rec = view_record(v);
  if (!rec) return;
  load_look_pictures();
  bool map = view_rep(v) == kRepMap;
  const BoardView& view = g_board.views[v];
  int w = view.width, h = view.height;
  char path[kStorePathCapacity];
  // The cache returns the picture scaled to the view's size; pic stays null when the node has no
  // path or the cache has no image.
  const IMAGE* pic =
      picture_path_of(rec, path, sizeof path) ? picture_cache_scaled(path, w, h) : nullptr;
  IMAGE* before = currenttarget();
  // putimage draws to the current target, so the target is switched to t for the picture or its
  // frame and restored right after.
  drawto(t);
  if (pic) {
    putimage(x, y, pic);
  } else {
    // A missing picture is drawn as nothing but its frame, so the node can
    // still be found, moved and switched back.
    fillcolor(kCardPanelColour, t);
    fillbox(x, y, x + w, y + h, t);
    pencolor(kCardBorderColour, t);
    framebox(x, y, x + w, y + h, t);
  }
  drawto(before);
  fillcolor(kPictureShadowColour, t);
  // The shadow is a strip right of the picture and one below it, each kPictureShadowWidth thick
  // and shifted by the same amount.
  fillbox(x + w, y + kPictureShadowWidth, x + w + kPictureShadowWidth, y + h + kPictureShadowWidth,
          t);
  fillbox(x + kPictureShadowWidth, y + h, x + w, y + h + kPictureShadowWidth, t);
  bool selected = g_board.selected == v;
  if (selected) {
    pencolor(kSelectionFrameColour, t);
    framebox(x - kSelectionFrameOut, y - kSelectionFrameOut, x + w + kSelectionFrameOut,
             y + h + kSelectionFrameOut, t);
  }
  if (map) {
    blend_bar(t, x, y, w);
    // A map shows its scale only while it is selected and scale_shown is set; a photo shows its
    // scale whenever it is selected.
    draw_picture_title(t, rec, selected && g_board.scale_shown, x + kMapTitleX, y + kMapTitleY,
                       w - kMapTitleX, kMapTitleColour);
    // The stored pin count is capped at the record's capacity before any pin is read; each mark is
    // centred on its pin by kPinHalf.
    int n = rec_u16(rec, kNodePinCountOffset);
    if (n > kNodePinCapacity) n = kNodePinCapacity;
    for (int i = 0; i < n; i++) {
      const uint8_t* p = rec + kNodePinsOffset + i * kNodePinSize;
      put_keyed(t, g_look.map_mark, x + rec_u16(p, kPinXOffset) - kPinHalf,
                y + rec_u16(p, kPinYOffset) - kPinHalf);
    }
    if (rec[kNodePinnedOffset]) put_keyed(t, g_look.pin, x + w / 2 + kMapPinDx, y + kMapPinY);
    // Maps end here, without a status mark.
    return;
  }
  // The photo strip is inset on every side, so its width is w less twice the inset.
  blend_bar(t, x + kPhotoBarInset, y + kPhotoBarInset, w - 2 * kPhotoBarInset);
  draw_picture_title(t, rec, selected, x + kPhotoTitleX, y + kPhotoTitleY,
                     w - kPhotoTitleX - kPhotoClip, kPhotoTitleColour);
  put_keyed(t, g_look.status[rec[kNodeStatusOffset] & 3], x + kStatusMarkX, y + kStatusMarkY);
  if (rec[kNodePinnedOffset]) put_keyed(t, g_look.pin, x + w / 2 + kPhotoPinDx, y + kPhotoPinY);
}

// [SECTION] CARD TITLE BAR

namespace {

// Strict bounds: a point on the box edge counts as outside.
bool inside(int x, int y, int l, int t, int w, int h) {
  return x > l && x < l + w && y > t && y < t + h;
}

// Menu button position relative to the card: bottom right of the body panel, kMenuButtonGap in
// from the panel's inner corner.
int menu_button_x() { return kCardWidth - kCardBodyInset - kMenuButtonGap - kMenuButtonWidth; }
int menu_button_y() { return kCardHeight - kCardBodyInset - kMenuButtonGap - kMenuButtonHeight; }

}  // namespace

// Card-relative hit test for the title-bar tabs and, in link-list mode only, the menu button;
// kCardPartNone for anything else and for nodes that are not cards.
CardPart card_part_at(int v, int x, int y) {
  const uint8_t* rec = view_record(v);
  if (!rec || view_rep(v) != kRepCard) return kCardPartNone;
  int dx = x - view_x(v), dy = y - view_y(v);
  if (inside(dx, dy, kNoteTabX, kTabTop, kTabWidth, kTabHeight)) return kCardPartNoteTab;
  if (inside(dx, dy, kLinkTabX, kTabTop, kTabWidth, kTabHeight)) return kCardPartLinkTab;
  if (rec[kNodeDisplayModeOffset] == kDisplayLinks &&
      inside(dx, dy, menu_button_x(), menu_button_y(), kMenuButtonWidth, kMenuButtonHeight))
    return kCardPartMenu;
  return kCardPartNone;
}

// Clears the hot part and hot link row of every view, so at most one view is hot, then sets them
// for v when it has a record.
void card_hover(int v, int x, int y) {
  for (int k = 0; k < g_board.count; k++) {
    g_board.views[k].hot_part = kCardPartNone;
    g_board.views[k].hot_link_row = -1;
  }
  if (!view_record(v)) return;
  g_board.views[v].hot_part = card_part_at(v, x, y);
  g_board.views[v].hot_link_row = board_link_row_at(v, x, y);
}

void draw_card_tabs(IMAGE* t, int v, int x, int y) {
  const uint8_t* rec = view_record(v);
  if (!rec) return;
  load_look_pictures();
  int mode = rec[kNodeDisplayModeOffset];
  // Hover only counts on the hovered card; a tab uses picture 1 when it is the current mode or
  // under the mouse.
  int hot = g_board.hovered == v ? g_board.views[v].hot_part : kCardPartNone;
  IMAGE* note = g_look.note_tab[mode == kDisplayText || hot == kCardPartNoteTab ? 1 : 0];
  IMAGE* link = g_look.link_tab[mode == kDisplayLinks || hot == kCardPartLinkTab ? 1 : 0];
  // The tab pictures carry their own transparency.
  if (note) putimage_pixelalpha(t, note, x + kNoteTabX, y + kTabTop);
  if (link) putimage_pixelalpha(t, link, x + kLinkTabX, y + kTabTop);
}

// Title room on a card: from the title's start up to the note tab.
int card_title_room() { return kNoteTabX - kNodeTitleX; }

// [SECTION] LINK LIST

void draw_link_list(IMAGE* t, int v, int x, int y) {
  const uint8_t* rec = view_record(v);
  if (!rec) return;
  load_look_pictures();
  const BoardView& view = g_board.views[v];
  // The list covers the same body panel rectangle that board_link_row_at tests.
  int left = x + kCardBodyInset, top = y + kCardHeaderHeight;
  int right = x + kCardWidth - kCardBodyInset, bottom = y + kCardHeight - kCardBodyInset;
  fillcolor(kCardPanelColour, t);
  fillbox(left, top, right, bottom, t);
  int n = node_link_count(rec);
  // Rows start at link_first_row: row i lies at top + kLinkListTop + (i - link_first_row) ×
  // kLinkRowHeight, and the loop stops at the first row that would pass the panel bottom.
  for (int i = view.link_first_row; i < n; i++) {
    int ry = top + kLinkListTop + (i - view.link_first_row) * kLinkRowHeight;
    if (ry + kLinkRowHeight > bottom) break;
    // The row under the mouse is highlighted only on the hovered card.
    if (g_board.hovered == v && i == view.hot_link_row) {
      fillcolor(kRowHighlightColour, t);
      fillbox(left, ry, right, ry + kLinkRowHeight, t);
    }
    int strength = rec_u16(rec + kNodeLinksDOffset + i * kNodeLinkEntrySize, 0);
    put_keyed(t, g_look.nexus[strength == kLinkTight ? 1 : 0], left + kRowNexusX, ry + kRowNexusY);
    const uint8_t* b = rec + kNodeLinksBOffset + i * kNodeLinkEntrySize;
    const uint8_t* target =
        node_record_at(NodeAddress{rec_i32(b, 0), rec_i32(b, 4), rec_i32(b, 8), rec_i32(b, 12)});
    // A link whose target record is gone shows only its strength icon.
    if (!target) continue;
    // Person and task targets get their own icon; any other target gets a status picture at the
    // person icon's spot.
    int type = rec_u16(target, kNodeTypeOffset);
    if (type == kTypePerson)
      put_keyed(t, g_look.person, left + kRowPersonX, ry + kRowPersonY);
    else if (type == kTypeTask)
      put_keyed(t, g_look.task, left + kRowTaskX, ry + kRowTaskY);
    else
      put_keyed(t, g_look.pick[target[kNodeStatusOffset] & 3], left + kRowPersonX,
                ry + kRowPersonY);
    usefont(-kRowFontHeight, 0, kFontFaces[kFontContent], t);
    pencolor(kCardTitleColour, t);
    backmode(kBackTransparent, t);
    // The title's width is estimated at half the font height per byte, within the room from the
    // title's start to the panel's right edge.
    const char* title = node_title(target);
    textatn(left + kRowTitleX, ry + kRowTitleY, title,
            fitting(title, right - left - kRowTitleX, kRowFontHeight / 2), t);
  }
  // The menu button uses picture 1 while the mouse is over it on the hovered card.
  IMAGE* menu = g_look.menu[g_board.hovered == v && view.hot_part == kCardPartMenu ? 1 : 0];
  if (menu) putimage_pixelalpha(t, menu, x + menu_button_x(), y + menu_button_y());
}
