// The rename box (frames through the store) and the about box panel.
#include <mutex>

#include "core/state.h"
#include "store/store.h"
#include "tests/dialogs/dialogs_fixture.h"

namespace {

constexpr int kEnter = 13;

class RenameTest : public DialogTest {
 protected:
  // Opens the rename box for the frame at (0, 0), filled with that frame's current name, limited
  // to kFrameNameMaxText and anchored at (500, 300). It asserts the box is open, so every later
  // key and click goes to a live box.
  void open_frame_rename() {
    rename_box_open_for(kRenameFrame, 0, 0, frame_name(frame_record_at(0, 0)), kFrameNameMaxText,
                        500, 300);
    ASSERT_TRUE(rename_box_is_open());
  }
};

}  // namespace

TEST_F(RenameTest, RenamingAFrameWritesItsRecord) {
  open_frame_rename();
  EXPECT_EQ(std::string(g_rename.field.text), "我的文档") << "starts with the current name";
  EXPECT_EQ(g_rename.field.caret, g_rename.field.length);
  // After key(1), typed text replaces the filled-in name instead of following it: typing
  // "Timeline" leaves exactly "Timeline".
  key(1);
  type_text("Timeline");
  key(kEnter);
  EXPECT_FALSE(rename_box_is_open());
  EXPECT_STREQ(frame_name(frame_record_at(0, 0)), "Timeline");
  // Unloading and loading the workspace again shows the new name was written to the store, not
  // only to the record in memory.
  unload_workspace();
  ASSERT_EQ(load_workspace(), 0);
  EXPECT_STREQ(frame_name(frame_record_at(0, 0)), "Timeline");
}

TEST_F(RenameTest, FrameNamesStopAtTwentyBytes) {
  open_frame_rename();
  key(1);
  type_text("abcdefghijklmnopqrstuvwxyz");
  // The alphabet is 26 bytes long. Only the first 20 are kept, and the last six letters are
  // dropped silently.
  EXPECT_EQ(std::string(g_rename.field.text), "abcdefghijklmnopqrst");
}

// Each case leaves the box by a different path without changing the name. For "empty", key 8
// deletes the selected text, and OK on an empty field keeps the old name. The final run checks
// that OK still writes a non-empty name.
TEST_F(RenameTest, ButtonsCancelEscAndEmptyNames) {
  struct Case {
    const char* how;
  } cases[] = {{"cancel"}, {"esc"}, {"empty"}};
  for (const Case& c : cases) {
    open_frame_rename();
    key(1);
    std::string how = c.how;
    if (how == "cancel") {
      type_text("X");
      click_at(g_rename.cancel.x + 20, g_rename.cancel.y + 10);
    } else if (how == "esc") {
      type_text("X");
      key(kKeyEsc);
    } else {
      key(8);
      click_at(g_rename.ok.x + 50, g_rename.ok.y + 16);
    }
    EXPECT_FALSE(rename_box_is_open()) << how;
    EXPECT_STREQ(frame_name(frame_record_at(0, 0)), "我的文档") << how;
  }
  open_frame_rename();
  key(1);
  type_text("Y");
  click_at(g_rename.ok.x + 50, g_rename.ok.y + 16);
  EXPECT_STREQ(frame_name(frame_record_at(0, 0)), "Y");
}

TEST_F(RenameTest, ClickInTheFieldPlacesTheCaretAndButtonsLightUp) {
  open_frame_rename();
  key(1);
  type_text("abcd");
  // An x of one character width plus 2 lands just past the first cell of "abcd", so the caret goes
  // between "a" and "b".
  click_at(g_rename.field.x + kFieldCharWidth + 2, g_rename.field.y + 4);
  EXPECT_EQ(g_rename.field.caret, 1);
  move(g_rename.ok.x + 10, g_rename.ok.y + 10);
  hover_step();
  EXPECT_EQ(g_rename.ok.state, 1);
  // The point (10, 900) is outside the box, so the next hover step returns the OK button to state
  // 0.
  move(10, 900);
  hover_step();
  EXPECT_EQ(g_rename.ok.state, 0);
}

TEST_F(RenameTest, RenameBoxStaysInsideTheWindow) {
  // The anchor is only 10 pixels from the bottom-right corner. The box is pushed back so that its
  // right and bottom edges sit exactly on the window edges.
  rename_box_open_for(kRenameFrame, 0, 0, "n", kFrameNameMaxText, kW - 10, kH - 10);
  EXPECT_EQ(g_rename.right, kW);
  EXPECT_EQ(g_rename.bottom, kH);
}

// The rename box and the general box exclude each other, whichever of them opens second.
TEST_F(RenameTest, OpeningOneBoxClosesTheOther) {
  open_frame_rename();
  box_open(kBoxSetPassword, 0, kBoxNoAnchor, kBoxNoAnchor);
  EXPECT_FALSE(rename_box_is_open());
  open_frame_rename();
  EXPECT_FALSE(box_is_open());
}

TEST_F(DialogTest, AboutBoxDragsByItsBandAndClosesByItsCloseBox) {
  run_command(kCmdAbout);
  ASSERT_TRUE(panel_in_stack(kPanelAbout));
  // The about panel opens centred: its left edge is 300 left of the window middle and its top is
  // 190 above it.
  EXPECT_EQ(g_about.left, kW / 2 - 300);
  EXPECT_EQ(g_about.top, kH / 2 - 190);
  EXPECT_TRUE(panel_contains(kPanelAbout, g_about.left + 300, g_about.top + 200));
  int left = g_about.left, top = g_about.top;
  // The press at 50 below the top is in the band, so the drag of (15, -5) moves the box. The final
  // drag call and the release add nothing more, and the box ends 15 right and 5 up.
  about_box_press(left + 100, top + 50);
  about_box_drag(15, -5, false);
  about_box_drag(0, 0, true);
  about_box_release(left + 115, top + 45);
  EXPECT_EQ(g_about.left, left + 15);
  EXPECT_EQ(g_about.top, top - 5);
  // Column 599, row 1 of the moved box must still be inside the panel, so its hit area moved with
  // it.
  EXPECT_TRUE(panel_contains(kPanelAbout, left + 15 + 599, top - 5 + 1));
  // Below the band nothing drags.
  about_box_press(left + 100, top + 200);
  about_box_drag(40, 40, false);
  about_box_release(left + 140, top + 240);
  EXPECT_EQ(g_about.left, left + 15);
  // The close box.
  int cx = g_about.left + kAboutWidth - 20, cy = g_about.top + 10;
  about_box_press(cx, cy);
  about_box_release(cx, cy);
  EXPECT_FALSE(panel_in_stack(kPanelAbout));
}

TEST_F(DialogTest, AboutBoxDrawsItsBandAndCorners) {
  about_box_place(100, 100);
  drawto(g_app.canvas);
  about_box_draw();
  drawto(nullptr);
  // Masking with 0xFFFFFF drops the top byte, so only the red, green and blue values are compared.
  uint32_t band = theme_colour(kColourBand, kThemeWhite) & 0xFFFFFF;
  uint32_t back = theme_colour(kColourWindowBackground, kThemeWhite) & 0xFFFFFF;
  EXPECT_EQ(getpixel(100 + 300, 100 + 20, g_app.canvas) & 0xFFFFFF, band);
  EXPECT_EQ(getpixel(100 + 300, 100 + 350, g_app.canvas) & 0xFFFFFF, back);
  int text = 0;  // the product name on the band
  // Counts the pixels in a 200 by 40 strip of the band that are not band colour. More than 100 of
  // them means the product name was drawn there.
  for (int y = 150; y < 190; ++y)
    for (int x = 130; x < 330; ++x) text += (getpixel(x, y, g_app.canvas) & 0xFFFFFF) != band;
  EXPECT_GT(text, 100);
}

TEST_F(DialogTest, AboutBoxIsDrawnAndDraggedThroughTheMainWindow) {
  uint32_t band = theme_colour(kColourBand, kThemeWhite) & 0xFFFFFF;
  clearimage(g_app.canvas);
  draw_frame();
  // The point is 20 rows below the top of the centred box, inside its band.
  int x = kW / 2, y = kH / 2 - 190 + 20;
  EXPECT_NE(getpixel(x, y, g_app.canvas) & 0xFFFFFF, band) << "no box before the command";
  run_command(kCmdAbout);
  clearimage(g_app.canvas);
  draw_frame();
  EXPECT_EQ(getpixel(x, y, g_app.canvas) & 0xFFFFFF, band);
  // A press on its band and a move drag it through the mouse step.
  int left = g_about.left, top = g_about.top;
  // These go through the main window's mouse step, not the about box calls. Only the direction of
  // the move is checked, not its exact size.
  press(left + 100, top + 20);
  move(left + 130, top + 60);
  move(left + 160, top + 100);
  release(left + 160, top + 100);
  EXPECT_GT(g_about.left, left);
  EXPECT_GT(g_about.top, top);
}
