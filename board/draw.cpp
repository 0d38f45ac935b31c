// Drawing the board: cards with their body text, title bars in their status
// colour, the links of the selected and hovered nodes, the link gesture and
// the status filter buttons.
//
// [SECTION] PICTURES     card background, status marks (made once per theme)
// [SECTION] VIEWS        draw_view: card, title bar
// [SECTION] LINKS        link_elbow, draw_links_of, draw_link_gesture
// [SECTION] BOARD        board_draw_all
// [SECTION] FILTER       draw_status_filter, status_filter_at
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "core/settings.h"
#include "core/state.h"
#include "gfx/gfx.h"
#include "gfx/theme.h"
#include "text/text.h"

namespace {

// Resource names of the status marks, indexed by the node's status byte masked to 0..3.
constexpr const char* kStatusMarkNames[kStatusCount] = {"STATUS_NULL", "STATUS_OK", "STATUS_BAD",
                                                        "STATUS_BREAK"};
// Rounded corner pieces, in the same order as the cx/cy corners in make_card_background: top left,
// bottom left, top right, bottom right.
constexpr const char* kCornerNames[4] = {"WHITE_CASE_MAR_00", "WHITE_CASE_MAR_01",
                                         "WHITE_CASE_MAR_02", "WHITE_CASE_MAR_03"};
// Offsets of the person and task icons from the node's top-left corner; the negative x places them
// left of the node's edge.
constexpr int kPersonIconX = -15, kPersonIconY = 7, kTaskIconX = -13, kTaskIconY = 8;
// Pin offsets: dx is added to the node's horizontal centre and y to its top, so the pin sits above
// the middle of a card or bar.
constexpr int kCardPinDx = -20, kCardPinY = -18, kBarPinDx = -15, kBarPinY = -22;
constexpr int kBarCorner = 3;
// Padding added right of the gesture label's measured width; half of it is added below the text.
constexpr int kGestureLabelPad = 4;

// Pictures shared by every card and bar, made on the first draw and kept until
// board_drop_pictures; a named picture is null when its resource fails to load, and put_keyed
// skips nulls.
struct Pictures {
  // Set before anything loads, so a missing resource is not retried on every frame.
  bool loaded;
  IMAGE* card;  // card background, black where the corners are open
  IMAGE* status[kStatusCount];
  IMAGE* person;
  IMAGE* task;
  IMAGE* pin;
};
// A namespace-scope object starts zeroed, so loaded is false until the first draw.
Pictures g_pictures;

// Returns a new image for a resource in the IMGS group, or null when getimage reports failure; the
// caller owns the image and frees it with dropimage.
IMAGE* load_picture(const char* name) {
  IMAGE* img = makeimage(1, 1);
  if (getimage(img, "IMGS", name) != 0) {
    dropimage(img);
    return nullptr;
  }
  return img;
}

// Builds the card background once: card colour everywhere, black corner squares under the rounded
// pieces, a border that stops kBorderCornerGap short of each corner, and the panel colour for the
// body inside kCardBodyInset below the header.
void make_card_background() {
  IMAGE* c = makeimage(kCardWidth, kCardHeight);
  fillcolor(kCardColour, c);
  fillbox(0, 0, kCardWidth, kCardHeight, c);
  // Corners: open (black) behind the rounded pieces.
  const int cx[4] = {0, 0, kCardWidth - kCornerSize, kCardWidth - kCornerSize};
  const int cy[4] = {0, kCardHeight - kCornerSize, 0, kCardHeight - kCornerSize};
  for (int i = 0; i < 4; i++) {
    fillcolor(0xFF000000, c);
    fillbox(cx[i], cy[i], cx[i] + kCornerSize, cy[i] + kCornerSize, c);
    // The piece is keyed on colour 0; when it fails to load, the square is refilled in card colour
    // 2 pixels in, so only a two-pixel black edge stays open.
    if (IMAGE* piece = load_picture(kCornerNames[i])) {
      putimage_transparent(c, piece, cx[i], cy[i], 0);
      dropimage(piece);
    } else {
      fillcolor(kCardColour, c);
      fillbox(cx[i] + 2, cy[i] + 2, cx[i] + kCornerSize - 2, cy[i] + kCornerSize - 2, c);
    }
  }
  pencolor(kCardBorderColour, c);
  // w and h are the last pixel column and row, so the right and bottom border lines fall inside
  // the image.
  const int g = kBorderCornerGap, w = kCardWidth - 1, h = kCardHeight - 1;
  drawline(g, 0, w - g, 0, c);
  drawline(g, h, w - g, h, c);
  drawline(0, g, 0, h - g, c);
  drawline(w, g, w, h - g, c);
  fillcolor(kCardPanelColour, c);
  fillbox(kCardBodyInset, kCardHeaderHeight, kCardWidth - kCardBodyInset,
          kCardHeight - kCardBodyInset, c);
  g_pictures.card = c;
}

// Loads everything on the first call only; board_drop_pictures resets the struct, so the next draw
// loads again.
void load_pictures() {
  if (g_pictures.loaded) return;
  g_pictures.loaded = true;
  make_card_background();
  for (int s = 0; s < kStatusCount; s++) g_pictures.status[s] = load_picture(kStatusMarkNames[s]);
  g_pictures.person = load_picture("STATUS_HUMAN2");
  g_pictures.task = load_picture("STATUS_TASK2");
  g_pictures.pin = load_picture("TACI_00");
}

// Draws a picture with colour 0 keyed out, and does nothing when the picture failed to load.
void put_keyed(IMAGE* target, IMAGE* pic, int x, int y) {
  if (pic) putimage_transparent(target, pic, x, y, 0);
}

// Bytes of `title` that fit in `width` pixels at 7 pixels per byte, never
// ending inside a double-byte character.
int fitting_bytes(const char* title, int width) {
  // room counts whole bytes; a lead byte of 0x81 or above moves together with its follower.
  // Example with a font width of 7 and width 30: room is 4, so "abc" followed by a pair gives 3,
  // because 3+2 exceeds 4. A lead byte just before the terminator counts as one byte.
  int room = width / kTitleFontWidth, n = 0;
  while (title[n]) {
    int len = static_cast<uint8_t>(title[n]) >= 0x81 && title[n + 1] ? 2 : 1;
    if (n + len > room) break;
    n += len;
  }
  return n;
}

// Draws the status mark, the person or task icon by the node's type, and the pin when the pinned
// byte is set; w and the pin offsets let cards and bars share this code.
void draw_marks(IMAGE* t, const uint8_t* rec, int x, int y, int w, int pin_dx, int pin_y) {
  // Masking with 3 keeps the index in 0..3 whatever the stored byte holds.
  put_keyed(t, g_pictures.status[rec[kNodeStatusOffset] & 3], x + kStatusMarkX, y + kStatusMarkY);
  int type = rec_u16(rec, kNodeTypeOffset);
  if (type == kTypePerson) put_keyed(t, g_pictures.person, x + kPersonIconX, y + kPersonIconY);
  if (type == kTypeTask) put_keyed(t, g_pictures.task, x + kTaskIconX, y + kTaskIconY);
  if (rec[kNodePinnedOffset]) put_keyed(t, g_pictures.pin, x + w / 2 + pin_dx, y + pin_y);
}

// Draws the node's title in the code font on a transparent background, cut to the bytes that fit
// in room pixels.
void draw_title(IMAGE* t, const uint8_t* rec, int x, int y, int room, uint32_t colour) {
  const char* title = node_title(rec);
  usefont(-kTitleFontHeight, kTitleFontWidth, kFontFaces[kFontCode], t);
  pencolor(colour, t);
  backmode(kBackTransparent, t);
  textatn(x + kNodeTitleX, y + kNodeTitleY, title, fitting_bytes(title, room), t);
}

// The background around the body: the body itself is covered by the text
// area's frame, and only the corner rows need the transparent copy.
void put_card_background(IMAGE* t, int x, int y) {
  // Four keyed copies: the header at full width, left and right strips kCardBodyInset wide and
  // body_h tall, and the bottom strip; colour 0 stays open at the corners.
  IMAGE* c = g_pictures.card;
  const int w = kCardWidth, h = kCardHeight, in = kCardBodyInset;
  // body_h is the height between the header and the bottom inset strip.
  const int body_h = h - kCardHeaderHeight - in;
  putimage_transparent(t, c, x, y, 0, 0, 0, w, kCardHeaderHeight);
  putimage_transparent(t, c, x, y + kCardHeaderHeight, 0, 0, kCardHeaderHeight, in, body_h);
  putimage_transparent(t, c, x + w - in, y + kCardHeaderHeight, 0, w - in, kCardHeaderHeight, in,
                       body_h);
  putimage_transparent(t, c, x, y + h - in, 0, 0, h - in, w, in);
}

// Draws a card: background, a double selection frame, title, tabs, the body as text or as link
// list, the body's count text, and the marks last so they sit over everything.
void draw_card(IMAGE* t, int v, int x, int y) {
  const uint8_t* rec = view_record(v);
  BoardView& view = g_board.views[v];
  put_card_background(t, x, y);
  if (g_board.selected == v) {
    pencolor(kSelectionFrameColour, t);
    framebox(x - kSelectionFrameOut, y - kSelectionFrameOut, x + kCardWidth + kSelectionFrameOut,
             y + kCardHeight + kSelectionFrameOut, t);
    // The second frame, one pixel further in, makes the selection line two pixels wide.
    framebox(x - kSelectionFrameOut + 1, y - kSelectionFrameOut + 1,
             x + kCardWidth + kSelectionFrameOut - 1, y + kCardHeight + kSelectionFrameOut - 1, t);
  }
  // card_title_room ends the title where the note tab begins.
  draw_title(t, rec, x, y, card_title_room(), kCardTitleColour);
  draw_card_tabs(t, v, x, y);
  TextArea* a = view_area(v);
  if (a) {
    if (rec[kNodeDisplayModeOffset] == kDisplayLinks) {
      draw_link_list(t, v, x, y);
    } else {
      // The text area is redrawn into its frame only when marked dirty or when it holds the
      // keyboard, so the caret stays current; otherwise the frame from an earlier draw is reused.
      if (view.area_dirty || g_text.focused == a) {
        textarea_draw(a);
        view.area_dirty = false;
      }
      // putimage takes no target argument; board_draw_all calls drawto with the same image as t
      // before it draws any view.
      putimage(x + a->x, y + a->y, a->frame);  // t is the current target
    }
    char count[kCountTextCapacity];
    textarea_count_text(a, count, sizeof count);
    usefont(-kCountFontHeight, 0, kFontFaces[kFontInterface], t);
    pencolor(kSecondaryTextColour, t);
    int cw = measurewidth(count, t);
    // The count is right-aligned kCountRightGap from the card's right edge, with a separator line
    // kSeparatorGap left of where its measured width begins.
    int right = x + kCardWidth - kCountRightGap;
    textat(right - cw, y + kNodeTitleY + 2, count, t);
    int sx = right - cw - kSeparatorGap;
    drawline(sx, y + kNodeTitleY, sx, y + kNodeTitleY + kSeparatorHeight, t);
  }
  draw_marks(t, rec, x, y, kCardWidth, kCardPinDx, kCardPinY);
}

// Draws a title-bar node in its status colour, either as a coloured outline on the board colour or
// as a filled shape, depending on the colour-frame option.
void draw_bar(IMAGE* t, int v, int x, int y) {
  const uint8_t* rec = view_record(v);
  int s = rec[kNodeStatusOffset] & 3;
  int w = kTitleBarWidth, h = kTitleBarHeight;
  bool frame_mode = option_on(kOptionColourFrame);
  uint32_t text_colour;
  if (frame_mode) {
    fillcolor(kBoardColour, t);
    fillbox(x, y, x + w, y + h, t);
    fillcolor(kStatusColoursOther[s], t);
    // Top and bottom lines stop kBarEndWidth short of each end and the side lines stop kBarCorner
    // short of top and bottom, so the corners stay open.
    fillbox(x + kBarEndWidth, y, x + w - kBarEndWidth, y + kFrameLineWidth, t);
    fillbox(x + kBarEndWidth, y + h - kFrameLineWidth, x + w - kBarEndWidth, y + h, t);
    fillbox(x, y + kBarCorner, x + kFrameLineWidth, y + h - kBarCorner, t);
    fillbox(x + w - kFrameLineWidth, y + kBarCorner, x + w, y + h - kBarCorner, t);
    text_colour = kBarTextDark;
  } else {
    fillcolor(kStatusColoursWhite[s], t);
    // Two overlapping boxes, one narrowed and one shortened by kBarCorner, leave the corner
    // squares unpainted; the third fills all but a one-pixel rim, rounding each corner by one
    // step.
    fillbox(x + kBarCorner, y, x + w - kBarCorner, y + h, t);
    fillbox(x, y + kBarCorner, x + w, y + h - kBarCorner, t);
    fillbox(x + 1, y + 1, x + w - 1, y + h - 1, t);
    // In filled mode only the yellow status gets dark text.
    text_colour = s == kStatusYellow ? kBarTextDark : kBarTextLight;
  }
  if (g_board.selected == v) {
    pencolor(kSelectionFrameColour, t);
    framebox(x - kSelectionFrameOut, y - kSelectionFrameOut, x + w + kSelectionFrameOut,
             y + h + kSelectionFrameOut, t);
  }
  // The title is lowered one pixel and gets the bar's width less kNodeTitleX on each side.
  draw_title(t, rec, x, y + 1, w - kNodeTitleX - kNodeTitleX, text_colour);
  draw_marks(t, rec, x, y, w, kBarPinDx, kBarPinY);
}

// board_draw_all uses this to draw maps in their own pass below the other nodes.
bool is_map(int v) { return view_rep(v) == kRepMap; }

}  // namespace

// Frees every board picture, then zeroes the struct so loaded is false and the next draw loads
// afresh; the looks pictures are freed too.
void board_drop_pictures() {
  dropimage(g_pictures.card);
  for (IMAGE*& p : g_pictures.status) dropimage(p);
  dropimage(g_pictures.person);
  dropimage(g_pictures.task);
  dropimage(g_pictures.pin);
  g_pictures = Pictures{};
  looks_drop_pictures();
}

// [SECTION] VIEWS

void draw_view(IMAGE* target, int v, bool as_card) {
  // Views without a record draw nothing. Photos and maps go to the looks code; a title bar is
  // drawn as a card when as_card is set, as board_draw_all does for the hovered node.
  if (!view_record(v)) return;
  load_pictures();
  int x = view_x(v), y = view_y(v);
  int rep = view_rep(v);
  if (rep == kRepPhoto || rep == kRepMap)
    draw_picture_view(target, v, x, y);
  else if (rep == kRepTitle && !as_card)
    draw_bar(target, v, x, y);
  else
    draw_card(target, v, x, y);
}

// [SECTION] LINKS

void link_elbow(int sl, int st, int sr, int sb, int tl, int tt, int tr, int tb, int* px, int* py) {
  (void)sb;
  // Four points of a right-angled path: from the source's top centre, vertically to the height
  // halfway between the two tops, across to the target's centre, then to the target's bottom when
  // it lies wholly above the source's top, else to its top. Example: source 0..100 wide with top
  // 200, target 300..400 wide and 50..100 high gives (50,200), (50,125), (350,125), (350,100).
  int sx = (sl + sr) / 2, tx = (tl + tr) / 2;
  int mid = st + (tt - st) / 2;
  px[0] = sx;
  py[0] = st;
  px[1] = sx;
  py[1] = mid;
  px[2] = tx;
  py[2] = mid;
  px[3] = tx;
  py[3] = tb < st ? tb : tt;
}

// Draws the node's links at the standard width; a colour_override of 0 picks the colour by link
// strength.
void draw_links_of(IMAGE* target, int v, uint32_t colour_override) {
  draw_link_lines(target, v, colour_override, kLinkLineWidth);
}

// Draws as a three-segment elbow each link of view v whose target lies in the open board frame and
// is shown; the width is set for the loop and reset to 1 afterwards.
void draw_link_lines(IMAGE* target, int v, uint32_t colour_override, int width) {
  const uint8_t* rec = view_record(v);
  if (!rec || !view_shown(v)) return;
  const BoardView& s = g_board.views[v];
  linestyle(kLineSolid, 0, width, target);
  for (int i = 0; i < node_link_count(rec); i++) {
    // Pin links are the maps' straight lines (draw_pin_links).
    if (link_is_pin_link(rec, i)) continue;
    const uint8_t* b = rec + kNodeLinksBOffset + i * kNodeLinkEntrySize;
    // The link's address must name selector 0 and the open section and frame; links to anywhere
    // else are skipped.
    if (rec_i32(b, 0) != 0 || rec_i32(b, 4) != g_board.section || rec_i32(b, 8) != g_board.frame)
      continue;
    // The fourth address field is used as the target's view index; the creation time stored with
    // the link must equal the target record's, so a slot that now holds another node is skipped.
    int t = rec_i32(b, 12);
    const uint8_t* trec = view_record(t);
    if (!trec || !view_shown(t) ||
        stamp_time(trec + kNodeCreatedOffset) !=
            stamp_time(rec + kNodeLinksAOffset + i * kNodeLinkEntrySize))
      continue;
    const BoardView& d = g_board.views[t];
    int px[4], py[4];
    link_elbow(s.left, s.top, s.right, s.bottom, d.left, d.top, d.right, d.bottom, px, py);
    uint32_t colour = colour_override;
    if (!colour) {
      // Without an override, a tight link gets kTightLinkColour and any other strength gets
      // kLooseLinkColour.
      int strength = rec_u16(rec + kNodeLinksDOffset + i * kNodeLinkEntrySize, 0);
      colour = strength == kLinkTight ? kTightLinkColour : kLooseLinkColour;
    }
    pencolor(colour, target);
    for (int k = 0; k < 3; k++) drawline(px[k], py[k], px[k + 1], py[k + 1], target);
  }
  linestyle(kLineSolid, 0, 1, target);
}

// Draws the running link gesture: a one-pixel shadow line one pixel lower, a two-pixel line from
// the start point to the mouse, a square marker at the start, and a label when the node under the
// mouse calls for one.
void draw_link_gesture(IMAGE* target) {
  const LinkGesture& g = g_board.link;
  if (!g.active) return;
  int mx = g_board.mouse_x, my = g_board.mouse_y;
  linestyle(kLineSolid, 0, 1, target);
  pencolor(kGestureShadowColour, target);
  drawline(g.x, g.y + 1, mx, my + 1, target);
  linestyle(kLineSolid, 0, 2, target);
  pencolor(kGestureLineColour, target);
  drawline(g.x, g.y, mx, my, target);
  linestyle(kLineSolid, 0, 1, target);
  fillcolor(kGestureLineColour, target);
  fillbox(g.x - kGestureMarkerRadius, g.y - kGestureMarkerRadius, g.x + kGestureMarkerRadius,
          g.y + kGestureMarkerRadius, target);
  // Kind 1 means the mouse is over the source node, and 2 a node that already holds a link to the
  // source, which ending the gesture there would remove; 0 draws no label.
  int kind = link_label_kind(board_pick(mx, my));
  if (kind == 0) return;
  const char* label = kind == 1 ? kLabelSelf : kLabelUnlink;
  usefont(-kGestureLabelHeight, 0, kFontFaces[kFontInterface], target);
  // The background holds the text as drawn: from its left offset to its
  // measured end, and down to the bottom of the font's cell.
  int right = mx + kGestureLabelDx + measurewidth(label, target) + kGestureLabelPad;
  // The box bottom is the larger of a fixed depth below the box top and the measured text bottom
  // plus half the padding, so tall glyphs stay inside the box.
  int bottom = std::max(my + kGestureLabelBackDy + kGestureLabelHeight + 6,
                        my + kGestureLabelDy + measureheight(label, target) + kGestureLabelPad / 2);
  fillcolor(kCardPanelColour, target);
  fillbox(mx, my + kGestureLabelBackDy, right, bottom, target);
  pencolor(kCardBorderColour, target);
  framebox(mx, my + kGestureLabelBackDy, right, bottom, target);
  pencolor(kGestureLineColour, target);
  backmode(kBackTransparent, target);
  textat(mx + kGestureLabelDx, my + kGestureLabelDy, label, target);
}

// [SECTION] BOARD

void board_draw_all(IMAGE* target, bool ctrl_view) {
  (void)ctrl_view;
  // Nothing is drawn while the board is closed. Pictures load first, and the current target is
  // switched to target and restored at the end, because some calls draw to the current target.
  if (!g_board.open) return;
  load_pictures();
  IMAGE* before = currenttarget();
  drawto(target);
  int n = g_board.count;
  // Links first, so cards stay readable over them; with "显示全部关联"
  // every link, thin and light, under the highlighted ones.
  if (option_on(kOptionAllLinks))
    for (int v = 0; v < n; v++) draw_link_lines(target, v, kAllLinksColour, kAllLinksWidth);
  // The highlighted links go over the all-links pass: the selected node's in strength colours,
  // then the hovered node's in one colour unless it is the selected one.
  if (g_board.selected != kNoView) draw_links_of(target, g_board.selected, 0);
  if (g_board.hovered != kNoView && g_board.hovered != g_board.selected)
    draw_links_of(target, g_board.hovered, kHoveredLinkColour);
  // Maps below everything else, each group back to front.
  for (int i = n - 1; i >= 0; i--) {
    int v = g_board.order[i];
    if (is_map(v) && view_shown(v)) draw_view(target, v, false);
  }
  // The pin links of the maps go above all maps and below every other node.
  for (int i = n - 1; i >= 0; i--)
    if (is_map(g_board.order[i])) draw_pin_links(target, g_board.order[i]);
  for (int i = n - 1; i >= 0; i--) {
    int v = g_board.order[i];
    if (!is_map(v) && view_shown(v)) draw_view(target, v, false);
  }
  int h = g_board.hovered;
  // A hovered map stays below the cards.
  if (h != kNoView && n > 0 && view_shown(h) && !is_map(h)) {
    const uint8_t* front = view_record(g_board.order[0]);
    if (front && view_shown(g_board.order[0]) && front[kNodeByte4Offset] == 1)
      draw_view(target, h, true);
  }
  drawto(before);
}

// [SECTION] FILTER

int status_filter_at(int x, int y, int window_width) {
  // Hit test for the filter boxes, kFilterPitch apart starting kFilterFromRight left of the
  // window's right edge; the strict comparisons leave the box edges out. Returns the status index,
  // or -1.
  int left = window_width - kFilterFromRight;
  for (int s = 0; s < kStatusCount; s++) {
    int l = left + s * kFilterPitch;
    if (x > l && x < l + kFilterSize && y > kFilterY && y < kFilterY + kFilterSize) return s;
  }
  return -1;
}

// A shown status is drawn as a box filled in its colour; a hidden one as a panel-coloured box
// framed in that colour and struck through diagonally.
void draw_status_filter(IMAGE* target, int window_width) {
  int left = window_width - kFilterFromRight;
  for (int s = 0; s < kStatusCount; s++) {
    int l = left + s * kFilterPitch;
    if (g_board.status_shown[s]) {
      fillcolor(kStatusColoursWhite[s], target);
      fillbox(l, kFilterY, l + kFilterSize, kFilterY + kFilterSize, target);
    } else {
      fillcolor(kCardPanelColour, target);
      fillbox(l, kFilterY, l + kFilterSize, kFilterY + kFilterSize, target);
      pencolor(kStatusColoursWhite[s], target);
      framebox(l, kFilterY, l + kFilterSize, kFilterY + kFilterSize, target);
      drawline(l + 3, kFilterY + kFilterSize - 4, l + kFilterSize - 4, kFilterY + 3, target);
    }
  }
}
