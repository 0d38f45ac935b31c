// How nodes look on a real workspace: the card's size read-out, title bars
// in their status colours, the card tabs and link list, photos and maps of
// a picture item made the way the program makes them, pins and the links
// tied to them, and the picture scale. Each state is checked in memory, in
// drawn pixels, and where it is stored again after reopening.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "board/board.h"
#include "core/settings.h"
#include "gfx/gfx.h"
#include "gfx/picture_cache.h"
#include "tests/board/board_workspace.h"
#include "text/items.h"
#include "text/text.h"

namespace {

constexpr int kW = kBoardW, kH = kBoardH;
constexpr int kPicW = 400, kPicH = 300;
constexpr uint32_t kPictureColour = 0xFF2E8B57;

int fake_today() { return 20260305; }
uint32_t rgb(uint32_t c) { return c & 0xFFFFFF; }
// The stored picture is a JPEG: its colours come back within a few steps.
bool near_colour(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d < -6 || d > 6) return false;
  }
  return true;
}

class LooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    open_fresh_board(&dir_, 4242,
                     {kLinksPerNode, kFramesPerSection, kNodesPerFrame, kParagraphsPerDraft},
                     fake_today);
    picture_cache_clear();
    set_option(kOptionColourFrame, false);
    img_ = makeimage(kW, kH);
  }
  void TearDown() override {
    dropimage(img_);
    picture_cache_clear();
    close_board(dir_);
  }

  void reopen() {
    board_close_frame();
    unload_workspace();
    ASSERT_EQ(check_workspace(), 0);
    ASSERT_EQ(load_workspace(), 0);
    board_open_frame(0, 0);
  }

  int note(const char* title, int x, int y) {
    bool first = g_board.count == 0;
    int v = node_create(title, x, y);
    EXPECT_GE(v, 0) << title;
    if (v >= 0 && (first || view_x(v) != x || view_y(v) != y)) {
      view_move_to(v, static_cast<float>(x), static_cast<float>(y));
      board_store_position(v);
      board_save_view(v);
    }
    return v;
  }

  int view_titled(const char* title) {
    for (int v = 0; v < g_board.count; v++)
      if (strcmp(node_title(view_record(v)), title) == 0) return v;
    return -1;
  }

  // A card holding one picture item (entry returned in *entry), made from
  // a PNG through the items' own route: the workspace JPEG, its preview
  // and the marker at the caret.
  int picture_card(const char* title, int x, int y, int* entry) {
    int v = note(title, x, y);
    IMAGE* pic = makeimage(kPicW, kPicH);
    fillcolor(kPictureColour, pic);
    fillbox(0, 0, kPicW, kPicH, pic);
    std::string png = dir_ + "/source.png";
    EXPECT_EQ(writepng(pic, png.c_str()), 0);
    dropimage(pic);
    TextArea* a = view_area(v);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(items_add_picture(a, png.c_str(), entry), kItemDone);
    textarea_layout(a, false);
    board_save_bodies(true);
    return v;
  }

  // A point on the first body line of a card (the picture line above),
  // scrolled into view: the caret after the picture may have scrolled it.
  void first_line_point(int v, int* x, int* y) {
    TextArea* a = view_area(v);
    for (int i = 0; i < 20 && a->top_row > 0; i++) textarea_wheel(a, 1);
    EXPECT_EQ(a->top_row, 0);
    *x = view_x(v) + a->x + kCanvasLeft + 20;
    *y = view_y(v) + a->y + kCanvasTop + 4;
  }

  void draw() {
    fillcolor(kBoardColour, img_);
    fillbox(0, 0, kW, kH, img_);
    board_draw_all(img_, false);
  }

  // Whether any pixel of the rectangle has exactly this colour.
  bool any_pixel(int l, int t, int r, int b, uint32_t colour) {
    for (int y = t; y < b; y++)
      for (int x = l; x < r; x++)
        if (rgb(getpixel(x, y, img_)) == rgb(colour)) return true;
    return false;
  }

  std::string dir_;
  IMAGE* img_ = nullptr;
};

// [SECTION] Cards

TEST_F(LooksTest, CardShowsItsBodySizeInCharacters) {
  struct Case {
    const char* body;
    const char* shown;
  };
  const Case cases[] = {
      {"\n\n\n", "0.0 字"},                       // a new note
      {"12345678901234567890\n\n\n", "10.0 字"},  // text length 23
      {"甲乙丙\n\n\n", "3.0 字"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    int v = note("size", 500, 300);
    textarea_set_text(view_area(v), c.body, static_cast<int>(strlen(c.body)));
    char text[kCountTextCapacity];
    textarea_count_text(view_area(v), text, sizeof text);
    EXPECT_STREQ(text, c.shown);
    node_delete(v);
  }
}

TEST_F(LooksTest, TitleBarsFollowStatusAndColourFrameMode) {
  struct Case {
    const char* name;
    int status;
    bool frame_mode;
    uint32_t fill;   // middle of the bar
    uint32_t edge;   // top and bottom rows
    uint32_t title;  // colour of the title's text
  };
  const Case cases[] = {
      {"grey", kStatusGrey, false, 0xFF83837C, 0xFF83837C, 0xFFFCFCFC},
      {"yellow", kStatusYellow, false, 0xFFE8DC00, 0xFFE8DC00, 0xFF000000},
      {"yellow frame", kStatusYellow, true, kBoardColour, 0xFFC4BA00, 0xFF000000},
      {"green frame", kStatusGreen, true, kBoardColour, 0xFF22B14C, 0xFF000000},
  };
  const int x = 500, y = 500;
  int v = note("WWWW", x, y);
  node_show_content(v, false);
  board_select(note("other", 1200, 200));  // the bar is not selected: no frame around it
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    node_set_field(v, kFieldStatus, c.status);
    set_option(kOptionColourFrame, c.frame_mode);
    draw();
    int mid_x = x + kTitleBarWidth - 40;
    EXPECT_EQ(rgb(getpixel(mid_x, y + kTitleBarHeight / 2, img_)), rgb(c.fill));
    EXPECT_EQ(rgb(getpixel(mid_x, y, img_)), rgb(c.edge));
    EXPECT_EQ(rgb(getpixel(mid_x, y + kTitleBarHeight - 1, img_)), rgb(c.edge));
    EXPECT_TRUE(any_pixel(x + 16, y + 6, x + 60, y + 24, c.title)) << "title colour";
  }
  set_option(kOptionColourFrame, false);
}

TEST_F(LooksTest, LinkTabShowsOneRowPerLinkAndSurvivesReopening) {
  const int x = 300, y = 200;
  int card = note("card", x, y);
  note("甲", 900, 200);
  note("乙", 900, 450);
  note("丙", 900, 700);
  for (const char* t : {"甲", "乙", "丙"})
    link_toggle(view_address(card), view_address(view_titled(t)), 0);
  card = view_titled("card");
  board_select(card);

  // A click on the link tab: the body panel lists the three links.
  int tab_x = x + card_title_room() + kNodeTitleX + kTabWidth + kTabWidth / 2;
  int tab_y = y + 3 + kTabHeight / 2;
  ASSERT_EQ(card_part_at(card, tab_x, tab_y), kCardPartLinkTab);
  board_node_click(card, tab_x, tab_y);
  EXPECT_EQ(view_record(card)[kNodeDisplayModeOffset], kDisplayLinks);

  auto rows_listed = [&](int v) {
    int rows = 0;
    for (int r = 0; r < 5; r++) {
      int ry = y + kCardHeaderHeight + kLinkListTop + r * kLinkRowHeight + kLinkRowHeight / 2;
      if (board_link_row_at(v, x + 100, ry) == r) rows++;
    }
    return rows;
  };
  EXPECT_EQ(rows_listed(card), 3);
  draw();
  // Each of the three rows shows its strength icon; below them the panel
  // is empty.
  auto icon_drawn = [&](int r) {
    int ry = y + kCardHeaderHeight + kLinkListTop + r * kLinkRowHeight;
    int l = x + kCardBodyInset + 5, t = ry + 9;
    for (int yy = t; yy < t + 12; yy++)
      for (int xx = l; xx < l + 12; xx++)
        if (rgb(getpixel(xx, yy, img_)) != rgb(kCardPanelColour)) return true;
    return false;
  };
  for (int r = 0; r < 3; r++) EXPECT_TRUE(icon_drawn(r)) << "row " << r;
  EXPECT_FALSE(icon_drawn(3));
  // The row under the mouse lights up, and only that one.
  auto row_lit = [&](int r) {
    int ry = y + kCardHeaderHeight + kLinkListTop + r * kLinkRowHeight + kLinkRowHeight / 2;
    return rgb(getpixel(x + 200, ry, img_)) != rgb(kCardPanelColour);
  };
  for (int r = 0; r < 3; r++) EXPECT_FALSE(row_lit(r)) << "row " << r;
  board_hover(x + 100, y + kCardHeaderHeight + kLinkListTop + kLinkRowHeight + 10, card);
  draw();
  EXPECT_FALSE(row_lit(0));
  EXPECT_TRUE(row_lit(1));
  EXPECT_FALSE(row_lit(2));
  int below = y + kCardHeaderHeight + kLinkListTop + 3 * kLinkRowHeight + 5;
  EXPECT_EQ(board_link_row_at(card, x + 100, below), -1);

  reopen();
  card = view_titled("card");
  ASSERT_GE(card, 0);
  EXPECT_EQ(view_record(card)[kNodeDisplayModeOffset], kDisplayLinks);
  EXPECT_EQ(rows_listed(card), 3);

  // The note tab brings the text back.
  board_node_click(card, tab_x - kTabWidth, tab_y);
  EXPECT_EQ(view_record(card)[kNodeDisplayModeOffset], kDisplayText);
  EXPECT_EQ(rows_listed(card), 0);
}

// [SECTION] Photos and maps

TEST_F(LooksTest, CardBecomesPhotoAndMapOfThePictureUnderTheMouse) {
  int entry = -1;
  int v = picture_card("照片", 200, 150, &entry);
  ASSERT_GE(entry, 0);
  int px, py;
  first_line_point(v, &px, &py);
  EXPECT_EQ(board_picture_entry_at(v, px, py), entry);
  // The node menu there is the item's (with the photo and map commands).
  EXPECT_EQ(board_node_menu_kind(v, px, py), kNodeMenuItem);
  EXPECT_EQ(board_node_menu_kind(v, view_x(v) + 10, view_y(v) + 10), kNodeMenuBody);
  // Away from the picture line nothing happens.
  EXPECT_EQ(node_show_as_photo(v, view_x(v) + 10, view_y(v) + 10), 1);
  EXPECT_EQ(view_rep(v), kRepCard);
  // Only at scale 1.
  g_board.scale = kScaleMid;
  EXPECT_EQ(node_show_as_photo(v, px, py), 1);
  g_board.scale = kScaleNear;

  ASSERT_EQ(node_show_as_photo(v, px, py), 0);
  EXPECT_EQ(view_rep(v), kRepPhoto);
  EXPECT_EQ(view_record(v)[kNodePictureIndexOffset], entry);
  EXPECT_EQ(view_record(v)[kNodePictureScaleOffset], kPictureScaleFirst);
  EXPECT_EQ(g_board.views[v].width, kPicW);
  EXPECT_EQ(g_board.views[v].height, kPicH);
  board_select(note("other", 1200, 600));
  draw();
  EXPECT_TRUE(near_colour(getpixel(200 + kPicW / 2, 150 + kPicH / 2, img_), kPictureColour));
  EXPECT_EQ(rgb(getpixel(200 + kPicW, 150 + 100, img_)), rgb(kPictureShadowColour));

  v = view_titled("照片");
  ASSERT_EQ(node_show_as_map(v, 0, 0), 0);
  EXPECT_EQ(view_rep(v), kRepMap);
  EXPECT_EQ(node_show_as_map(v, 0, 0), 1);
  reopen();
  v = view_titled("照片");
  EXPECT_EQ(view_rep(v), kRepMap);
  EXPECT_EQ(g_board.views[v].width, kPicW);
  ASSERT_EQ(node_show_as_photo(v, 0, 0), 0);
  EXPECT_EQ(view_rep(v), kRepPhoto);
  // Back to the card: its body still holds the picture item.
  EXPECT_EQ(node_show_content(v, true), 0);
  EXPECT_EQ(view_rep(v), kRepCard);
  first_line_point(v, &px, &py);
  EXPECT_EQ(board_picture_entry_at(v, px, py), entry);
}

TEST_F(LooksTest, PictureScaleStepsByFiveWithinTenTo250) {
  int entry = -1;
  int v = picture_card("scale", 100, 100, &entry);
  int px, py;
  first_line_point(v, &px, &py);
  EXPECT_EQ(node_step_picture_scale(v, 1), 1) << "a card has no picture scale";
  ASSERT_EQ(node_show_as_photo(v, px, py), 0);
  struct Case {
    int start, direction, result, end;
  };
  const Case cases[] = {
      {100, +1, 0, 105}, {100, -1, 0, 95}, {245, +1, 0, 250}, {250, +1, 1, 250},
      {15, -1, 0, 10},   {10, -1, 1, 10},  {10, +1, 0, 15},   {250, -1, 0, 245},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " " << c.direction);
    view_record(v)[kNodePictureScaleOffset] = static_cast<uint8_t>(c.start);
    EXPECT_EQ(node_step_picture_scale(v, c.direction), c.result);
    EXPECT_EQ(view_record(v)[kNodePictureScaleOffset], c.end);
    EXPECT_EQ(g_board.views[v].width, kPicW * c.end / 100);
    EXPECT_EQ(g_board.views[v].height, kPicH * c.end / 100);
  }
  view_record(v)[kNodePictureScaleOffset] = 50;
  ASSERT_EQ(node_step_picture_scale(v, 1), 0);
  reopen();
  v = view_titled("scale");
  EXPECT_EQ(view_record(v)[kNodePictureScaleOffset], 55);
  EXPECT_EQ(g_board.views[v].width, kPicW * 55 / 100);
}

TEST_F(LooksTest, SelectedPhotoShowsItsScaleAfterTheTitle) {
  int entry = -1;
  int v = picture_card("P", 100, 100, &entry);
  int px, py;
  first_line_point(v, &px, &py);
  ASSERT_EQ(node_show_as_photo(v, px, py), 0);
  int other = note("other", 1200, 600);
  // The title line sits on the blended bar; the scale text reaches further
  // right than the one-letter title alone.
  auto title_reach = [&] {
    draw();
    int reach = 0;
    for (int x = 100 + 15; x < 100 + 200; x++)
      for (int y = 100 + 14; y < 100 + 30; y++)
        if (rgb(getpixel(x, y, img_)) == rgb(kPhotoTitleColour)) reach = x;
    return reach - 100;
  };
  board_select(other);
  int plain = title_reach();
  board_select(v);
  int with_scale = title_reach();
  EXPECT_GT(plain, 0);
  EXPECT_GT(with_scale, plain + 4 * kTitleFontWidth) << "\"P | 100%\" is longer than \"P\"";
}

// [SECTION] Pins

TEST_F(LooksTest, PinHitBoxIsFiveEachSideLeftTopInclusive) {
  int v = note("map", 300, 300);
  uint8_t* rec = view_record(v);
  set_rec_u16(rec, kNodePinCountOffset, 2);
  uint8_t* p0 = rec + kNodePinsOffset;
  set_rec_u16(p0, kPinXOffset, 50);
  set_rec_u16(p0, kPinYOffset, 40);
  uint8_t* p1 = p0 + kNodePinSize;
  set_rec_u16(p1, kPinXOffset, 54);  // overlaps pin 0: the first one wins
  set_rec_u16(p1, kPinYOffset, 40);
  struct Case {
    int dx, dy, pin;
  };
  const Case cases[] = {
      {0, 0, 0},  {4, 0, 0},  {5, 0, 1},   {-5, 0, 0}, {-6, 0, -1}, {0, 4, 0},
      {0, 5, -1}, {0, -5, 0}, {0, -6, -1}, {8, 0, 1},  {9, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    EXPECT_EQ(pin_hit(rec, 50 + c.dx, 40 + c.dy), c.pin);
  }
  // A point 5 pixels right of a lone pin misses it; 4 pixels right hits.
  set_rec_u16(rec, kNodePinCountOffset, 1);
  set_rec_u16(rec, kNodeRepresentationOffset, kRepMap);
  EXPECT_EQ(pin_at(v, 300 + 50 + 4, 300 + 40), 0);
  EXPECT_EQ(pin_at(v, 300 + 50 + 5, 300 + 40), -1);
  // Only maps have pins.
  set_rec_u16(rec, kNodeRepresentationOffset, kRepPhoto);
  EXPECT_EQ(pin_at(v, 300 + 50, 300 + 40), -1);
}

TEST_F(LooksTest, LinkDroppedOnAMapPinIsStoredBothWaysAndDrawnStraight) {
  int entry = -1;
  const int mx = 100, my = 120;
  int map = picture_card("地图", mx, my, &entry);
  int px, py;
  first_line_point(map, &px, &py);
  ASSERT_EQ(node_show_as_map(map, px, py), 0);
  uint8_t* rec = view_record(map);
  set_rec_u16(rec, kNodePinCountOffset, 2);
  const int pins[2][2] = {{80, 60}, {300, 200}};
  for (int i = 0; i < 2; i++) {
    uint8_t* p = rec + kNodePinsOffset + i * kNodePinSize;
    snprintf(reinterpret_cast<char*>(p), kPinLabelSize, "pin%d", i);
    set_rec_u16(p, kPinXOffset, pins[i][0]);
    set_rec_u16(p, kPinYOffset, pins[i][1]);
  }
  board_save_view(map);
  const int cx = 1100, cy = 600;
  int card = note("线索", cx, cy);

  // From the card, dropped 3 pixels off pin 1.
  board_start_link(card);
  ASSERT_EQ(link_finish_at(map, mx + 300 + 3, my + 200 - 2), 1);
  auto check_pin_links = [&](int m, int c) {
    for (auto [from, to] : {std::pair{m, c}, std::pair{c, m}}) {
      const uint8_t* r = view_record(from);
      int i = node_find_link(r, view_address(to));
      ASSERT_GE(i, 0);
      EXPECT_TRUE(link_is_pin_link(r, i));
      const uint8_t* pos = r + kNodeLinksCOffset + i * kNodeLinkEntrySize;
      EXPECT_EQ(rec_u16(pos, 0), 300);
      EXPECT_EQ(rec_u16(pos, 2), 200);
    }
  };
  check_pin_links(map, card);
  reopen();
  map = view_titled("地图");
  card = view_titled("线索");
  check_pin_links(map, card);

  // One straight line from the pin to the card's centre, over the map.
  board_select(card);
  draw();
  const int x0 = mx + 300, y0 = my + 200;
  const int x1 = cx + kCardWidth / 2, y1 = cy + kCardHeight / 2;
  for (double t : {0.1, 0.3, 0.5, 0.7}) {
    int x = static_cast<int>(std::lround(x0 + (x1 - x0) * t));
    int y = static_cast<int>(std::lround(y0 + (y1 - y0) * t));
    EXPECT_TRUE(any_pixel(x - 1, y - 1, x + 2, y + 2, kPinLinkColour)) << "t=" << t;
  }
  // No elbow: the selected card's own link drawing leaves it out.
  int elbow_y = cy + (my - cy) / 2;
  EXPECT_FALSE(any_pixel(x1 - 2, elbow_y - 2, x1 + 3, elbow_y + 3, kLooseLinkColour));

  // Dropped where no pin is: still a map link, without a pin position;
  // linking again undoes it in both directions.
  int other = note("另一个", 1100, 200);
  board_start_link(other);
  ASSERT_EQ(link_finish_at(map, mx + 200, my + 250), 1);
  int i = node_find_link(view_record(other), view_address(map));
  ASSERT_GE(i, 0);
  EXPECT_TRUE(link_is_pin_link(view_record(other), i));
  EXPECT_EQ(rec_u16(view_record(other) + kNodeLinksCOffset + i * kNodeLinkEntrySize, 0),
            kLinkNoPin);
  board_start_link(map);
  ASSERT_EQ(link_finish_at(other, 1100 + 50, 200 + 50), 1);
  EXPECT_LT(node_find_link(view_record(other), view_address(map)), 0);
  EXPECT_LT(node_find_link(view_record(map), view_address(other)), 0);
}

TEST_F(LooksTest, MapsStayBelowCardsAndDeletingOneSendsItToTheBottom) {
  int entry = -1;
  int map = picture_card("map", 100, 100, &entry);
  int px, py;
  first_line_point(map, &px, &py);
  ASSERT_EQ(node_show_as_map(map, px, py), 0);
  int card = note("card", 200, 200);  // lies on the map
  board_select(map);                  // the map is at the front of the order
  EXPECT_EQ(g_board.order[0], map);
  g_board.hovered = map;
  draw();
  // The card is drawn over the map although the map is in front.
  EXPECT_EQ(rgb(getpixel(200 + 100, 200 + 100, img_)), rgb(kCardPanelColour));
  EXPECT_TRUE(near_colour(getpixel(100 + 50, 100 + 250, img_), kPictureColour));

  EXPECT_EQ(node_delete(map), 0);
  EXPECT_EQ(g_board.count, 2);
  EXPECT_EQ(g_board.order[g_board.count - 1], map);
  EXPECT_EQ(view_rep(map), kRepMap);
  reopen();
  map = view_titled("map");
  ASSERT_GE(map, 0);
  EXPECT_EQ(g_board.order[g_board.count - 1], map);
  (void)card;
}

TEST_F(LooksTest, MissingPictureKeepsTheNodeUsable) {
  int entry = -1;
  int v = picture_card("gone", 100, 100, &entry);
  int px, py;
  first_line_point(v, &px, &py);
  ASSERT_EQ(node_show_as_photo(v, px, py), 0);
  char path[kStorePathCapacity];
  ASSERT_TRUE(item_picture_path(view_record(v), entry, path, sizeof path));
  ASSERT_EQ(remove(path), 0);
  picture_cache_clear();
  view_refresh_geometry(v);
  EXPECT_EQ(g_board.views[v].width, kCardWidth);
  draw();  // drawn as an empty frame, no crash
  EXPECT_EQ(board_pick(110, 110), v);
  EXPECT_EQ(node_show_as_map(v, 0, 0), 1) << "no picture to show";
  EXPECT_EQ(node_show_content(v, true), 0);
}

}  // namespace
