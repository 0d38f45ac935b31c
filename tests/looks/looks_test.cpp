// Themes, name tables and image buttons, against the built-in pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gfx/button.h"
#include "gfx/gfx.h"
#include "gfx/theme.h"

namespace {

// Masks off alpha so drawn pixels are compared by colour only.
constexpr uint32_t kRgb = 0x00FFFFFF;
// Opaque panel colour that fills each draw target. Pixels where nothing is drawn must keep it.
constexpr uint32_t kPanel = 0xFF336699;

// Name slots are fixed-size char arrays that need not end in a null byte. strnlen reads at most
// kNameSlot bytes.
std::string slot(const char* s) { return std::string(s, strnlen(s, kNameSlot)); }

// The load result is ignored, so a missing resource leaves the 1x1 image. Callers detect that with
// a width check. The caller must call dropimage.
IMAGE* load_resource(const char* name) {
  IMAGE* im = makeimage(1, 1);
  getimage(im, "IMGS", name);
  return im;
}

bool same_pixels(const IMAGE* a, const IMAGE* b) {
  if (a->width != b->width || a->height != b->height) return false;
  return memcmp(a->pixels, b->pixels, sizeof(uint32_t) * a->width * a->height) == 0;
}

// What a key blend at the buttons' alpha leaves where a picture pixel
// is drawn over the destination pixel d.
uint32_t drawn_over(uint32_t d, uint32_t s) { return blend_pixel(d, s, kButtonAlpha) & kRgb; }

// Fills every pixel with the colour, alpha included. The caller owns the image.
IMAGE* filled(int w, int h, uint32_t colour) {
  IMAGE* im = makeimage(w, h);
  for (int i = 0; i < w * h; ++i) im->pixels[i] = colour;
  return im;
}

// A button whose pictures are made by the test, not loaded.
struct ButtonFixture : ::testing::Test {
  // Images a test puts into button are freed by release_button in TearDown.
  Button button{};
  IMAGE* target = nullptr;
  void SetUp() override {
    // A 20x20 panel made the current target, so draw_button, which takes no image, draws into it.
    target = filled(20, 20, kPanel);
    drawto(target);
  }
  void TearDown() override {
    release_button(&button);
    // The target is cleared and then dropped, so no later test starts with a freed target.
    drawto(nullptr);
    dropimage(target);
  }
};

// [SECTION] NAME TABLES

struct BorrowedRow {
  // id, theme and index select one picture name, and name is what theme_name must return for it.
  ElementId id;
  int theme, index;
  const char* name;
};

// The rows where a set borrows another theme's picture, and neighbours that
// must not borrow.
constexpr BorrowedRow kBorrowedRows[] = {
    {kElSearch, kThemeWorkday, 0, "BLACK_SEARCH_0"},
    {kElSearch, kThemeWorkday, 3, "BLACK_SEARCH_REM"},
    {kElSearch, kThemeStars, 0, "STARS_SEARCH_0"},
    {kElArrow, kThemeWorkday, 2, "BLACK_ARROW_2"},
    {kElRenboxYes, kThemeWorkday, 1, "BLACK_RENBOX_YES_1"},
    {kElRenboxNo, kThemeWorkday, 0, "BLACK_RENBOX_NO_0"},
    {kElUpdateYes, kThemeWorkday, 0, "BLACK_UPDATE_YES_0"},
    {kElUpdateNo, kThemeWorkday, 1, "BLACK_UPDATE_NO_1"},
    {kElTZoomOut, kThemeWorkday, 1, "BLACK_T_ZOOM_OUT_1"},
    {kElTZoomOut, kThemeWorkday, 0, "WORKDAY_T_ZOOM_OUT_0"},
    {kElTZoomOut, kThemeWorkday, 2, "WORKDAY_T_ZOOM_OUT_2"},
    {kElResize, kThemeBlack, 0, "BLACK_RESIZE"},
    {kElResize, kThemeWorkday, 0, "BLACK_RESIZE"},
    {kElResize, kThemeStars, 0, "BLACK_RESIZE"},
    {kElResize, kThemeWhite, 0, "BLACK_RESIZE"},
    {kElSwBox, kThemeWorkday, 1, "WHITE_SW_BOX_1"},
    {kElSwBox, kThemeStars, 0, "WHITE_SW_BOX_0"},
    {kElSwBox, kThemeBlack, 0, "BLACK_SW_BOX_0"},
    {kElBangFragment, kThemeStars, 0, "WHITE_BANG_FRAGMENT_0"},
    {kElBangSmall, kThemeWorkday, 3, "WHITE_BANG_SMALL_REM"},
    {kElBangLarge, kThemeStars, 2, "WHITE_BANG_LARGE_2"},
    {kElLeftOp, kThemeWorkday, 0, "WHITE_LEFT_OP_0"},
    {kElLeftOp, kThemeStars, 2, "WHITE_LEFT_OP_2"},
    {kElLeftOp, kThemeBlack, 1, "BLACK_LEFT_OP_1"},
};

// Each expected name carries the prefix of the theme that supplies the picture. For example,
// Workday SEARCH 0 must read BLACK_SEARCH_0, while neighbours such as Workday T_ZOOM_OUT 0 keep
// WORKDAY.
TEST(NameTables, BorrowedRowsNameTheOtherThemesPicture) {
  for (const BorrowedRow& r : kBorrowedRows)
    EXPECT_EQ(theme_name(element_names(r.id), r.theme, r.index), std::string(r.name))
        << element_names(r.id)->element;
}

TEST(NameTables, WorkdayRowNamingBlackLoadsTheBlackPicture) {
  // For elements whose Workday row names Black pictures, loading under Workday must give the same
  // pixels as loading the Black name directly.
  for (ElementId id : {kElSearch, kElArrow, kElRenboxYes, kElUpdateNo}) {
    Button b{};
    load_element(&b, element_names(id), kThemeWorkday);
    std::string black = theme_name(element_names(id), kThemeBlack, 0);
    IMAGE* expected = load_resource(black.c_str());
    // A width above 1 shows the resource decoded, since a failed load leaves 1x1.
    ASSERT_GT(expected->width, 1) << black;
    EXPECT_TRUE(same_pixels(b.images[0], expected)) << black;
    dropimage(expected);
    release_button(&b);
  }
}

TEST(NameTables, ThemeIndexSelectsItsColumnAndStrayIndexesReadAsWhite) {
  struct Case {
    int theme;
    const char* name;
  } cases[] = {{0, "BLACK_TOP_CLOSE_1"},  {1, "WORKDAY_TOP_CLOSE_1"}, {2, "STARS_TOP_CLOSE_1"},
               {3, "WHITE_TOP_CLOSE_1"},  {-1, "WHITE_TOP_CLOSE_1"},  {4, "WHITE_TOP_CLOSE_1"},
               {255, "WHITE_TOP_CLOSE_1"}};
  for (const Case& c : cases)
    EXPECT_EQ(theme_name(element_names(kElTopClose), c.theme, 1), std::string(c.name)) << c.theme;
  // An index outside the row, 4 or -1, gives an empty name instead of a neighbouring slot.
  EXPECT_STREQ(theme_name(element_names(kElTopClose), 0, 4), "");
  EXPECT_STREQ(theme_name(element_names(kElTopClose), 0, -1), "");
  EXPECT_EQ(theme_colour(kColourTopBar, kThemeStars), 0xFF0D1B22u);
  EXPECT_EQ(theme_colour(kColourTopBar, 9), 0xFFEAEFF3u);
}

TEST(NameTables, EveryNamedPictureIsBuiltIn) {
  int checked = 0;
  // check counts a name only when it exists under IMGS and decodes to more than one pixel.
  auto check = [&](const std::string& name, const char* where) {
    const Resource* r = find_resource("IMGS", name.c_str());
    EXPECT_NE(r, nullptr) << where << ": " << name;
    if (!r) return;
    IMAGE* im = load_resource(name.c_str());
    EXPECT_GT(im->width * im->height, 1) << name << " does not decode";
    dropimage(im);
    ++checked;
  };
  // Each element's slots are kThemeCount rows of per_theme names, walked in order.
  for (const ElementNames& e : kElementNames)
    for (int k = 0; k < kThemeCount * e.per_theme; ++k) check(slot(e.slots[k]), e.element);
  for (int k = 0; k < kPlainNameCount; ++k) check(slot(kPlainNames[k]), "plain");
  EXPECT_GT(checked, kElementCount * kThemeCount);
}

TEST(NameTables, EntriesAreCompleteAndFollowTheirIds) {
  for (int i = 0; i < kElementCount; ++i) {
    const ElementNames& e = kElementNames[i];
    ASSERT_NE(e.element, nullptr) << "entry " << i;
    // Looking the name up must return this same entry, so no name appears in two entries.
    EXPECT_EQ(find_element_names(e.element), &e) << e.element << " listed twice";
    EXPECT_GT(e.stride, 0) << e.element;
    // per_theme must be a whole multiple of stride, states must stay within kButtonMaxStates, and
    // tooltip must be below stride.
    EXPECT_EQ(e.per_theme % e.stride, 0) << e.element;
    EXPECT_LE(e.states, kButtonMaxStates) << e.element;
    EXPECT_LT(e.tooltip, e.stride) << e.element;
    // Names of a row carry the element's name.
    std::string first = slot(e.slots[kThemeWhite * e.per_theme]);
    EXPECT_NE(first.find(e.element), std::string::npos) << first;
  }
  struct Pin {
    ElementId id;
    const char* element;
  } pins[] = {{kElTopClose, "TOP_CLOSE"},
              {kElTopMax, "TOP_MAX"},
              {kElTOption, "T_OPTION"},
              {kElTSlotArrow, "T_SLOT_ARROW"},
              {kElArgs, "ARGS"},
              {kElResize, "RESIZE"},
              {kElAutomenuMargin, "AUTOMENU_MARGIN"}};
  // Fixes a few ids to their names, so a shift between the enum and the table is caught.
  for (const Pin& p : pins) EXPECT_STREQ(element_names(p.id)->element, p.element);
  EXPECT_EQ(find_element_names("NO_SUCH_ELEMENT"), nullptr);
}

TEST(NameTables, BoardToolStripButtonsInStripOrder) {
  // kStripButtons must list the strip elements in exactly this order.
  const char* order[kStripButtonCount] = {"T_ADD_BOARD", "T_ADD_CASE", "T_TRIM",   "T_ZOOM_BAR",
                                          "T_PIN",       "T_SHOW",     "T_STATUS", "T_LINK",
                                          "T_CUSTOM",    "T_PASSWD",   "T_OPTION"};
  for (int i = 0; i < kStripButtonCount; ++i)
    EXPECT_STREQ(element_names(kStripButtons[i])->element, order[i]) << i;
}

TEST(NameTables, FontsTableNamesTheFacesInGbk) {
  // The face names are compared as the bytes of these source strings, which the test name says are
  // GBK.
  EXPECT_STREQ(kFontFaces[kFontInterface], "微软雅黑");
  EXPECT_STREQ(kFontFaces[kFontContent], "宋体");
  EXPECT_STREQ(kFontFaces[kFontHeading], "黑体");
  EXPECT_STREQ(kFontFaces[kFontCode], "Consolas");
  EXPECT_STREQ(kFontFaces[kFontReadout], "Tahoma");
  EXPECT_STREQ(kFontFaces[kFontDefault], "SimSun");
}

// [SECTION] LOADING

TEST(Loading, ReloadReplacesImagesAndSizes) {
  Button b{};
  load_element(&b, element_names(kElTopClose), kThemeWhite);
  // TOP_CLOSE under White has three states of 45x29 and a tooltip.
  ASSERT_EQ(b.state_count, 3);
  EXPECT_EQ(imagewidth(b.images[0]), 45);
  EXPECT_EQ(imageheight(b.images[0]), 29);
  ASSERT_NE(b.tooltip, nullptr);

  // Loading into the same Button replaces its images. T_ADD_BOARD's three states are 60x50.
  load_element(&b, element_names(kElTAddBoard), kThemeWhite);
  EXPECT_EQ(b.state_count, 3);
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(imagewidth(b.images[s]), 60) << s;
    EXPECT_EQ(imageheight(b.images[s]), 50) << s;
  }
  // An element without a tooltip and with fewer states leaves none behind.
  load_element(&b, element_names(kElNewboxYes), kThemeWhite);
  EXPECT_EQ(b.state_count, 2);
  // The third slot becomes null on reload, so no image from the earlier element is left behind.
  EXPECT_EQ(b.images[2], nullptr);
  EXPECT_EQ(b.tooltip, nullptr);
  EXPECT_EQ(imagewidth(b.images[1]), 100);

  release_button(&b);
  // release_button nulls every image slot and zeroes state_count, so a second call finds nothing
  // to free.
  for (IMAGE* im : b.images) EXPECT_EQ(im, nullptr);
  EXPECT_EQ(b.state_count, 0);
  release_button(&b);  // twice is harmless
}

TEST(Loading, MaximiseButtonCarriesRestoreStates) {
  Button b{};
  load_element(&b, element_names(kElTopMax), kThemeWhite);
  // Six states: images 0 and 3 must differ, and so must images 1 and 4.
  ASSERT_EQ(b.state_count, 6);
  EXPECT_FALSE(same_pixels(b.images[0], b.images[3]));
  EXPECT_FALSE(same_pixels(b.images[1], b.images[4]));
  release_button(&b);
}

TEST(Loading, ButtonSetsLoadTheIndexedButton) {
  Button b{};
  const ElementNames* zu = element_names(kElToolsZu);
  // TOOLS_ZU holds two buttons, and the last argument of load_element picks which one loads.
  ASSERT_EQ(element_buttons(zu), 2);
  load_element(&b, zu, kThemeBlack, 1);  // no theme choice: WHITE for every theme
  // Button 1 of the set gets WHITE_TOOLS_ZU_11 as its state 1 picture and WHITE_TOOLS_ZU_10_REM as
  // its tooltip.
  IMAGE* expected = load_resource("WHITE_TOOLS_ZU_11");
  EXPECT_TRUE(same_pixels(b.images[1], expected));
  IMAGE* tip = load_resource("WHITE_TOOLS_ZU_10_REM");
  ASSERT_NE(b.tooltip, nullptr);
  EXPECT_TRUE(same_pixels(b.tooltip, tip));
  dropimage(expected);
  dropimage(tip);

  const ElementNames* args = element_names(kElArgs);
  // ARGS holds 13 buttons. Button 0's state 1 picture is WHITE_ARGS_001.
  EXPECT_EQ(element_buttons(args), 13);
  load_element(&b, args, kThemeWhite, 0);
  expected = load_resource("WHITE_ARGS_001");
  EXPECT_TRUE(same_pixels(b.images[1], expected));
  dropimage(expected);
  release_button(&b);
}

TEST_F(ButtonFixture, MissingPictureStaysOneByOneAndDrawsNothing) {
  // One name has no picture and the other is empty. Both states must still get a 1x1 image rather
  // than null.
  const NameSlot table[] = {{"NO_SUCH_PICTURE_0"}, {""}};
  load_state_images(&button, table, 2, 2, kThemeBlack);
  // Theme 0 of a one-row table: slots 0 and 1.
  ASSERT_EQ(button.state_count, 2);
  for (int s = 0; s < 2; ++s) {
    ASSERT_NE(button.images[s], nullptr);
    EXPECT_EQ(imagewidth(button.images[s]), 1);
    EXPECT_EQ(imageheight(button.images[s]), 1);
  }
  button.x = 5;
  button.y = 5;
  for (int s = 0; s < 2; ++s) {
    button.state = s;
    draw_button(&button);
  }
  // Drawing a 1x1 placeholder in either state must leave every panel pixel as it was.
  for (int i = 0; i < 20 * 20; ++i) ASSERT_EQ(target->pixels[i], kPanel) << i;
}

// [SECTION] DRAWING

TEST_F(ButtonFixture, PureBlackShowsThePanelAndDarkColoursDraw) {
  // Opaque pure black counts as see-through, while 0x010101, one step above it, draws.
  button.images[0] = filled(4, 2, 0xFF000000);
  button.images[0]->pixels[1] = 0xFF010101;  // darkest real colour
  button.images[0]->pixels[2] = 0xFFF0A000;
  // Pixel 5 is (1,1) of the picture and lands at (4,5). A fully clear pixel must leave the panel
  // there too.
  button.images[0]->pixels[5] = 0x00000000;  // clear pixel of a PNG
  button.state_count = 1;
  button.x = 3;
  button.y = 4;
  draw_button(&button);
  // Drops alpha so each check compares colour only.
  auto at = [&](int x, int y) { return target->pixels[y * 20 + x] & kRgb; };
  EXPECT_EQ(at(3, 4), kPanel & kRgb);
  // A drawn pixel must equal blend_pixel of the panel and the picture colour at kButtonAlpha.
  EXPECT_EQ(at(4, 4), drawn_over(kPanel, 0x010101));
  EXPECT_NE(at(4, 4), kPanel & kRgb);
  EXPECT_EQ(at(5, 4), drawn_over(kPanel, 0xF0A000));
  EXPECT_EQ(at(4, 5), kPanel & kRgb);
  EXPECT_EQ(at(6, 5), kPanel & kRgb);
  EXPECT_EQ(at(2, 4), kPanel & kRgb);  // outside the picture
}

TEST_F(ButtonFixture, StripKeyColourIsTransparentInstead) {
  // With draw_button_key, the given band colour is the see-through key and pure black draws like
  // any other colour.
  const uint32_t band = 0xFFCAD5DD;
  button.images[0] = filled(2, 1, band);
  button.images[0]->pixels[1] = 0xFF000000;  // black is a colour here
  button.state_count = 1;
  draw_button_key(&button, band);
  // The keyed pixel leaves the panel whole, alpha included, while pixel 1 is blended black.
  EXPECT_EQ(target->pixels[0], kPanel);
  EXPECT_EQ(target->pixels[1] & kRgb, drawn_over(kPanel, 0));
}

TEST_F(ButtonFixture, OutOfRangeStateDrawsTheNormalPicture) {
  button.images[0] = filled(1, 1, 0xFF112233);
  button.images[1] = filled(1, 1, 0xFF445566);
  button.state_count = 2;
  // State 5 is past state_count 2, so the state 0 picture must be drawn.
  button.state = 5;
  draw_button(&button);
  EXPECT_EQ(target->pixels[0] & kRgb, drawn_over(kPanel, 0x112233));
}

// The built-in pictures: see-through parts are pure black, so the panel
// shows there; the strip pictures are keyed by the band colour instead.
TEST_F(ButtonFixture, BuiltInButtonShowsThePanelAroundItsRoundedBackground) {
  load_element(&button, element_names(kElToolsCopy), kThemeWhite);
  button.state = kButtonOver;
  IMAGE* big = filled(40, 40, kPanel);
  // A larger 40x40 target drawn at (2,2) gives room for the whole picture.
  drawto(big);
  button.x = 2;
  button.y = 2;
  draw_button(&button);
  const IMAGE* pic = button.images[kButtonOver];
  int clear = 0, drawn = 0;
  for (int y = 0; y < pic->height; ++y)
    for (int x = 0; x < pic->width; ++x) {
      uint32_t s = pic->pixels[y * pic->width + x] & kRgb;
      uint32_t d = big->pixels[(y + 2) * 40 + x + 2] & kRgb;
      // Picture pixels whose colour is 0 must leave the panel, and all others must be blended.
      if (s == 0) {
        EXPECT_EQ(d, kPanel & kRgb);
        ++clear;
      } else {
        EXPECT_EQ(d, drawn_over(kPanel, s));
        ++drawn;
      }
    }
  EXPECT_GT(clear, 0) << "the rounded corners are see-through";
  EXPECT_GT(drawn, clear);
  // Switches back to target before dropping big, so TearDown acts on the fixture's target.
  drawto(target);
  dropimage(big);
}

TEST(Pictures, StripPicturesAreKeyedByTheBandColour) {
  for (int theme = 0; theme < kThemeCount; ++theme) {
    // Pixel 0 of each theme's T_PIN picture must be that theme's band colour, the key that
    // draw_button_key is given.
    IMAGE* im = load_resource(theme_name(element_names(kElTPin), theme, 0));
    uint32_t band = theme_colour(kColourBand, theme) & kRgb;
    EXPECT_EQ(im->pixels[0] & kRgb, band) << theme;
    dropimage(im);
  }
}

TEST(Buttons, HitTestIsStrictOnAllSides) {
  Button b{};
  b.x = 10;
  b.y = 20;
  b.width = 45;
  b.height = 29;
  struct Case {
    int x, y;
    bool hit;
  } cases[] = {{10, 30, false}, {11, 30, true}, {54, 30, true}, {55, 30, false},
               {30, 20, false}, {30, 21, true}, {30, 48, true}, {30, 49, false}};
  for (const Case& c : cases) EXPECT_EQ(button_hit(&b, c.x, c.y), c.hit) << c.x << "," << c.y;
}

}  // namespace
