// The dialog boxes driven through the input queues and the frame steps:
// opening from their buttons and shortcuts, field focus, OK actions with
// their messages, the lock flow, the window-size box, drawing and
// re-centring.
#include <cstring>
#include <string>

#include "core/settings.h"
#include "core/state.h"
#include "platform/clipboard.h"
#include "platform/window.h"
#include "store/store.h"
#include "tests/dialogs/dialogs_fixture.h"
#include "ui/commands.h"

namespace {

// Buttons of a 1800 x 950 window.
constexpr int kPasswdButtonX = 1800 - 132 + 25, kStripButtonY = 109;
constexpr int kAddBoardX = 368 + 30;
// The window-size button is measured 135 pixels in from the right edge of the 1800-wide window,
// plus 20.
constexpr int kRewinX = 1800 - 135 + 20, kRewinY = 14;
// Boxes centred in it.
constexpr int kPwdOkX = 850 + 50, kPwdSetOkY = 520 + 16;
// Control letters arrive as character codes 1 to 26 in alphabet order, so Ctrl+A is 1, Ctrl+L is
// 12 and Ctrl+V is 22.
constexpr int kCtrlA = 1, kCtrlC = 3, kCtrlF = 6, kCtrlL = 12, kCtrlV = 22;
constexpr int kEnter = 13, kTab = 9;

// Pictures are blended in at 255/256: white comes out as 0xFEFEFE.
bool near_white(uint32_t p) {
  // Every channel must be at least 0xF8. Blended white at 0xFEFEFE passes, while grey borders and
  // darker antialiased edges fail.
  return (p >> 16) >= 0xF8 && ((p >> 8) & 0xFF) >= 0xF8 && (p & 0xFF) >= 0xF8;
}

std::string clipboard_text() {
  ClipboardText t = clipboard_get_text();
  std::string s = t.status == kClipboardTextPresent && t.text ? t.text : "<none>";
  clipboard_free_text(&t);
  return s;
}

class BoxTest : public DialogTest {
 protected:
  void open_password_box() { click_at(kPasswdButtonX, kStripButtonY); }
  // The same text goes in both fields. The closing assertion matters because the box stays open
  // when the texts differ or are empty, and then later disk checks would mean nothing.
  void set_password(const char* pw) {
    open_password_box();
    ASSERT_EQ(box_type(), kBoxSetPassword);
    type_text(pw);
    key(kTab);
    type_text(pw);
    key(kEnter);
    ASSERT_FALSE(box_is_open());
  }
  // Masking the top byte lets colours compare as 24-bit RGB.
  uint32_t canvas_pixel(int x, int y) { return getpixel(x, y, g_app.canvas) & 0xFFFFFF; }
};

}  // namespace

// [SECTION] Lock password

TEST_F(BoxTest, SettingThePasswordNeedsTwoEqualNonEmptyTexts) {
  struct Case {
    const char* password;
    const char* confirmation;
    int error;
  } cases[] = {
      {"", "", kMsgNoPassword},
      {"abc", "abd", kMsgPasswordsDiffer},
      {"", "abc", kMsgPasswordsDiffer},
      {"abc", "", kMsgPasswordsDiffer},
  };
  // Each case opens a box and closes it with Esc. In between it checks that the failed OK left the
  // box open, showed the expected message and put no password into the settings in memory.
  for (const Case& c : cases) {
    open_password_box();
    ASSERT_EQ(box_type(), kBoxSetPassword);
    type_text(c.password);
    key(kTab);
    type_text(c.confirmation);
    key(kEnter);
    EXPECT_TRUE(box_is_open()) << c.password << "/" << c.confirmation;
    EXPECT_EQ(g_box.error, c.error) << c.password << "/" << c.confirmation;
    EXPECT_EQ(g_settings.doc[kDocPasswordOffset], 0);
    key(kKeyEsc);
    EXPECT_FALSE(box_is_open());
  }
  EXPECT_STREQ(kBoxMessages[kMsgNoPassword], "没有密码");
  EXPECT_STREQ(kBoxMessages[kMsgPasswordsDiffer], "两次密码不同");

  // After all the failed attempts, a matching pair still succeeds and reaches the file, not just
  // memory.
  set_password("s3cret");
  EXPECT_EQ(stored_password_on_disk(), "s3cret");
}

TEST_F(BoxTest, ClickingOkActsOnlyWhenPressAndReleaseLandOnIt) {
  open_password_box();
  type_text("pw");
  key(kTab);
  type_text("pw");
  // The press lands on OK but the release lands at (700, 700). The action needs both ends of the
  // click on the button, so the box stays open.
  press(kPwdOkX, kPwdSetOkY);
  release(700, 700);
  hover_step();
  EXPECT_TRUE(box_is_open()) << "released away from OK";
  click_at(kPwdOkX, kPwdSetOkY);
  EXPECT_FALSE(box_is_open());
  EXPECT_EQ(stored_password_on_disk(), "pw");
}

TEST_F(BoxTest, ChangingThePasswordChecksTheOldOneFirst) {
  set_password("old");
  open_password_box();
  // Once a password is stored, the same button opens the three-field change box instead.
  ASSERT_EQ(box_type(), kBoxChangePassword) << "a document with a password gets the change box";
  // The first two cases show that the old password is checked before new and confirmation are
  // compared: "a"/"b" still reports the old-password message.
  struct Case {
    const char *old_pw, *new_pw, *confirmation;
    int error;
  } cases[] = {
      {"wrong", "a", "b", kMsgOldPasswordWrong},  // even when new and confirmation differ
      {"wrong", "a", "a", kMsgOldPasswordWrong},
      {"old", "a", "b", kMsgPasswordsDiffer},
  };
  for (const Case& c : cases) {
    // Esc closes whichever box is open, starting with the change box opened above, so each case
    // begins from a newly opened box.
    key(kKeyEsc);
    open_password_box();
    type_text(c.old_pw);
    key(kTab);
    type_text(c.new_pw);
    key(kTab);
    type_text(c.confirmation);
    key(kEnter);
    EXPECT_TRUE(box_is_open()) << c.old_pw << " " << c.new_pw << " " << c.confirmation;
    EXPECT_EQ(g_box.error, c.error) << c.old_pw << " " << c.new_pw << " " << c.confirmation;
  }
  EXPECT_STREQ(kBoxMessages[kMsgOldPasswordWrong], "原密码不正确");
  // None of the failed changes touched the stored password.
  EXPECT_EQ(stored_password_on_disk(), "old");
  // The message stays until the next OK.
  type_text("x");
  // Typing alone leaves the last case's message in place; only pressing OK again recomputes it.
  EXPECT_EQ(g_box.error, kMsgPasswordsDiffer);
  key(kKeyEsc);
  open_password_box();
  type_text("old");
  key(kTab);
  type_text("new");
  key(kTab);
  type_text("new");
  key(kEnter);
  EXPECT_FALSE(box_is_open());
  EXPECT_EQ(stored_password_on_disk(), "new");
}

TEST_F(BoxTest, LockingAndUnlocking) {
  set_password("open sesame");
  key(kCtrlL);
  // With a password stored, Ctrl+L locks at once and opens the lock box.
  ASSERT_EQ(mb()->locked, 1);
  ASSERT_EQ(box_type(), kBoxLock);

  key(kKeyEsc);
  EXPECT_EQ(box_type(), kBoxLock) << "Esc never closes the lock box";
  key(kCtrlF);
  // Ctrl+F would otherwise push the search panel onto the panel stack.
  EXPECT_FALSE(panel_in_stack(kPanelSearch)) << "shortcuts sleep while locked";

  // The text is one letter short, so the document stays locked and shows the wrong-password
  // message.
  type_text("open sesam");
  key(kEnter);
  EXPECT_EQ(mb()->locked, 1);
  EXPECT_EQ(box_type(), kBoxLock);
  EXPECT_EQ(g_box.error, kMsgPasswordWrong);
  EXPECT_STREQ(kBoxMessages[kMsgPasswordWrong], "密码不正确");

  type_text("open sesame");
  key(kEnter);
  EXPECT_EQ(mb()->locked, 0);
  EXPECT_FALSE(box_is_open());
}

// Without a password the lock command asks for one first; only once it is
// set is the document locked, and only that password opens it.
TEST_F(BoxTest, LockingWithoutAPasswordSetsOneFirst) {
  key(kCtrlL);
  // Without a password, Ctrl+L only opens the set-password box; locking waits until a password
  // exists.
  EXPECT_EQ(mb()->locked, 0) << "nothing would protect it";
  ASSERT_EQ(box_type(), kBoxSetPassword);
  key(kKeyEsc);
  EXPECT_FALSE(box_is_open());
  EXPECT_EQ(mb()->locked, 0) << "cancelled: not locked";

  // The command path used by the lock button and the menu item behaves like the shortcut.
  run_command(kCmdLock);  // the lock button and the menu item
  ASSERT_EQ(box_type(), kBoxSetPassword);
  type_text("abc");
  key(kTab);
  type_text("abd");
  key(kEnter);
  EXPECT_EQ(box_type(), kBoxSetPassword) << "the passwords differ";
  EXPECT_EQ(mb()->locked, 0);
  // Backspace (8) removes the trailing 'd' from the confirmation field, which still has focus
  // after Tab, so both fields then read "abc".
  key(8);
  type_text("c");
  key(kEnter);
  EXPECT_EQ(stored_password_on_disk(), "abc");
  // A password set through the lock command goes straight on to lock the document and opens the
  // lock box.
  EXPECT_EQ(mb()->locked, 1);
  EXPECT_EQ(box_type(), kBoxLock);
  key(kEnter);
  EXPECT_EQ(mb()->locked, 1) << "an empty field does not unlock";
  type_text("abc");
  key(kEnter);
  EXPECT_EQ(mb()->locked, 0);
}

TEST_F(BoxTest, AWrongPasswordIsClearedFromTheField) {
  set_password("right");
  key(kCtrlL);
  type_text("wrong");
  key(kEnter);
  EXPECT_EQ(g_box.error, kMsgPasswordWrong);
  // The field is emptied as well as flagged, in both text and length, so the next attempt does not
  // append to the wrong text.
  EXPECT_EQ(field(0), "");
  EXPECT_EQ(g_box.fields[0].length, 0);
  type_text("right");
  key(kEnter);
  EXPECT_EQ(mb()->locked, 0) << "the next try starts from an empty field";
}

// However the document is opened, a stored password locks it before its
// board is drawn.
TEST_F(BoxTest, ADocumentWithAPasswordOpensLocked) {
  set_password("kept");
  // Destroying and recreating the main board reruns the opening path with the password already
  // stored.
  mainboard_destroy();
  mainboard_create();
  EXPECT_EQ(mb()->locked, 1);
  EXPECT_EQ(box_type(), kBoxLock);
  draw_frame();
  // The strip is normally drawn at (400, 100); the backdrop colour there shows that only the lock
  // box was drawn.
  EXPECT_EQ(canvas_pixel(400, 100), kBackdropColour & 0xFFFFFF) << "no strip, no board";
  type_text("kept");
  key(kEnter);
  EXPECT_EQ(mb()->locked, 0);
}

TEST_F(BoxTest, PasswordBoxesKeepTheClipboardOut) {
  // The clipboard is seeded with text that must survive the password box untouched.
  ASSERT_EQ(clipboard_put_text(4, "keep"), 1);
  open_password_box();
  type_text("secret");
  key(kCtrlA);
  key(kCtrlC);
  EXPECT_EQ(clipboard_text(), "keep") << "Ctrl+C in a password box copies nothing";
  key(kCtrlV);
  EXPECT_EQ(field(0), "secret") << "Ctrl+V in a password box inserts nothing";
  key(kKeyEsc);

  // The same keys in a name box do use the clipboard.
  click_at(kAddBoardX, kStripButtonY);
  ASSERT_EQ(box_type(), kBoxNewFrame);
  type_text("plan");
  // Without Ctrl+A first, Ctrl+C still copies the whole field here.
  key(kCtrlC);
  EXPECT_EQ(clipboard_text(), "plan");
  ASSERT_EQ(clipboard_put_text(5, "notes"), 1);
  // Ctrl+A marks the whole field, so Ctrl+V replaces "plan" instead of inserting into it.
  key(kCtrlA);
  key(kCtrlV);
  EXPECT_EQ(field(0), "notes");
}

TEST_F(BoxTest, TabAndArrowsMoveBetweenFields) {
  set_password("p");
  open_password_box();
  ASSERT_EQ(box_type(), kBoxChangePassword);
  // Navigation steps go through nav() as key-down messages, and the others go through key() as
  // characters. Tab wraps from the last field back to the first, but the arrows stop at the ends:
  // Up on field 0 and Down on field 2 leave focus where it is.
  struct Step {
    int code;
    bool navigation;
    int active;
  } steps[] = {
      {kTab, false, 1},         {kTab, false, 2},         {kTab, false, 0},
      {kKeyArrowUp, true, 0},   {kKeyArrowDown, true, 1}, {kKeyArrowDown, true, 2},
      {kKeyArrowDown, true, 2}, {kKeyArrowUp, true, 1},
  };
  for (const Step& s : steps) {
    if (s.navigation)
      nav(s.code == kKeyArrowUp ? VK_UP : VK_DOWN);
    else
      key(s.code);
    EXPECT_EQ(g_box.active, s.active) << s.code;
  }
  // Typing after the steps lands in field 1, which shows that focus moves where typing goes, not
  // just the index.
  type_text("z");
  EXPECT_EQ(field(1), "z");
}

TEST_F(BoxTest, ClickInAFieldFocusesItAndPlacesTheCaret) {
  open_password_box();
  type_text("abcd");
  const TextField& second = g_box.fields[1];
  // A click a few pixels into field 1 moves focus there and leaves field 0's "abcd" as it was.
  click_at(second.x + 3, second.y + 5);
  EXPECT_EQ(g_box.active, 1);
  type_text("x");
  EXPECT_EQ(field(1), "x");
  const TextField& first = g_box.fields[0];
  // 2 * kFieldCharWidth + 1 is just past the second column, so the caret goes between 'b' and 'c'
  // and the dash is inserted there.
  click_at(first.x + 2 * kFieldCharWidth + 1, first.y + 5);
  EXPECT_EQ(g_box.active, 0);
  type_text("-");
  EXPECT_EQ(field(0), "ab-cd");
}

// [SECTION] Window size

TEST_F(BoxTest, WindowSizeIsClampedStoredAndApplied) {
  WindowRect wa = work_area();
  // Width 100 is raised to 300 and width 5000 is lowered to 3840. An empty or "0" width falls back
  // to the work-area width, and height 9 is raised to 300. Only when both fields are empty is the
  // window maximised.
  struct Case {
    const char *width, *height;
    int w, h;
    bool maximised;
  } cases[] = {
      {"100", "600", 300, 600, false},   {"5000", "2000", 3840, 2000, false},
      {"1024", "768", 1024, 768, false}, {"", "", wa.width, wa.height, true},
      {"", "700", wa.width, 700, false}, {"0", "9", wa.width, 300, false},
  };
  for (const Case& c : cases) {
    // These values are reset before each case because OK sets run_state to kRunRelayout and writes
    // the typed size into the settings.
    g_app.run_state = kRunRunning;
    put_u16(g_settings.doc + kDocWidthOffset, 1111);
    put_u16(g_settings.doc + kDocHeightOffset, 888);
    click_at(kRewinX, kRewinY);
    ASSERT_EQ(box_type(), kBoxWindowSize) << c.width << "x" << c.height;
    type_text(c.width);
    key(kTab);
    type_text(c.height);
    key(kEnter);
    std::string name = std::string(c.width) + "x" + c.height;
    EXPECT_FALSE(box_is_open()) << name;
    EXPECT_EQ(g_app.window_width, c.w) << name;
    EXPECT_EQ(g_app.window_height, c.h) << name;
    EXPECT_EQ(g_app.run_state, kRunRelayout) << name;
    EXPECT_EQ(mb()->top_bar.maximised, c.maximised) << name;
    // Maximising clears keep_position to 0; an explicit size sets it to -1.
    EXPECT_EQ(g_app.keep_position, c.maximised ? 0 : -1) << name;
    // Only what was typed (non-zero) is stored; the rest keeps its value.
    int stored_w = c.width[0] && c.width[0] != '0' ? c.w : 1111;
    int stored_h = c.height[0] && c.height[0] != '0' ? c.h : 888;
    EXPECT_EQ(stored_u16_on_disk(kDocWidthOffset), stored_w) << name;
    EXPECT_EQ(stored_u16_on_disk(kDocHeightOffset), stored_h) << name;
    // The fixture's window size is restored so the next case starts from the same window.
    g_app.window_width = kW;
    g_app.window_height = kH;
  }
}

TEST_F(BoxTest, WindowSizeHintShowsTheStoredSize) {
  put_u16(g_settings.doc + kDocWidthOffset, 1600);
  put_u16(g_settings.doc + kDocHeightOffset, 900);
  click_at(kRewinX, kRewinY);
  ASSERT_EQ(box_type(), kBoxWindowSize);
  EXPECT_STREQ(g_box.size_hint, "当前: 1600 x 900 (不填则最大化)");
  type_text("123456");
  // The width field takes four digits, so "123456" stops at "1234".
  EXPECT_EQ(field(0), "1234") << "four digits at most";
}

// [SECTION] New document, new note, user name

TEST_F(BoxTest, NewDocumentBoxCreatesAFrameInTheStore) {
  // The fresh workspace starts with one live frame in section 0.
  ASSERT_EQ(live_frame_count(0), 1);
  click_at(kAddBoardX, kStripButtonY);
  ASSERT_EQ(box_type(), kBoxNewFrame);
  type_text("案情");
  key(kEnter);
  EXPECT_FALSE(box_is_open());
  ASSERT_EQ(live_frame_count(0), 2);
  ASSERT_NE(frame_record_at(0, 1), nullptr);
  EXPECT_STREQ(frame_name(frame_record_at(0, 1)), "案情");

  // On disk: a fresh load finds it.
  unload_workspace();
  ASSERT_EQ(check_workspace(), 0);
  ASSERT_EQ(load_workspace(), 0);
  ASSERT_EQ(live_frame_count(0), 2);
  EXPECT_STREQ(frame_name(frame_record_at(0, 1)), "案情");
}

TEST_F(BoxTest, EmptyNameOrCancelCreatesNothing) {
  click_at(kAddBoardX, kStripButtonY);
  key(kEnter);
  EXPECT_FALSE(box_is_open());
  click_at(kAddBoardX, kStripButtonY);
  type_text("x");
  // The button is copied before the click because clicking Cancel closes the box.
  const BoxButton cancel = g_box.cancel;
  click_at(cancel.x + 10, cancel.y + 10);
  EXPECT_FALSE(box_is_open());
  click_at(kAddBoardX, kStripButtonY);
  type_text("y");
  key(kKeyEsc);
  EXPECT_FALSE(box_is_open());
  EXPECT_EQ(live_frame_count(0), 1);
}

TEST_F(BoxTest, UserNameBoxWritesTheOptionsRecord) {
  // Anchored at (20, 300), the box's left edge is the anchor x, and its field sits kNameFieldDx
  // further right.
  box_open(kBoxUserName, 0, 20, 300);
  EXPECT_EQ(g_box.left, 20);
  EXPECT_EQ(g_box.fields[0].x, 20 + kNameFieldDx);
  type_text("李雷");
  key(kEnter);
  EXPECT_FALSE(box_is_open());
  EXPECT_STREQ(user_name(), "李雷");
  // Clearing the name in memory before read_options proves that the value comes back from the
  // file.
  g_settings.options[kOptUserNameOffset] = 0;
  read_options();
  EXPECT_STREQ(user_name(), "李雷") << "read back from config.cfg";
}

// [SECTION] Geometry, drawing, input method

TEST_F(BoxTest, BoxesSitWhereTheirTypeSays) {
  // The options box fills the left 440 columns at full window height. The other boxes are centred;
  // for example, the set-password box is 1053 - 748 = 305 wide and 565 - 385 = 180 tall.
  struct Case {
    BoxType type;
    int left, top, right, bottom;
  } cases[] = {
      {kBoxOptions, 0, 0, 440, kH},           {kBoxNewFrame, 767, 409, 1034, 541},
      {kBoxSetPassword, 748, 385, 1053, 565}, {kBoxChangePassword, 748, 361, 1053, 589},
      {kBoxLock, 783, 459, 1017, 491},        {kBoxWindowSize, 773, 385, 1028, 565},
  };
  for (const Case& c : cases) {
    box_open(c.type, 0, kBoxNoAnchor, kBoxNoAnchor);
    EXPECT_EQ(g_box.left, c.left) << c.type;
    EXPECT_EQ(g_box.top, c.top) << c.type;
    EXPECT_EQ(g_box.right, c.right) << c.type;
    EXPECT_EQ(g_box.bottom, c.bottom) << c.type;
  }
  box_open(kBoxLock, 0, kBoxNoAnchor, kBoxNoAnchor);
  // The lock field sits 109 pixels left of the window centre and 7 pixels above it.
  EXPECT_EQ(g_box.fields[0].x, kW / 2 - 109);
  EXPECT_EQ(g_box.fields[0].y, kH / 2 - 7);
  box_open(kBoxWindowSize, 0, kBoxNoAnchor, kBoxNoAnchor);
  EXPECT_EQ(g_box.ok.x, kW / 2 - 50);
  EXPECT_EQ(g_box.ok.y, 565 - 45);
  EXPECT_EQ(g_box.cancel.x, 1028 - 47);
  // The note box anchored at (100, 200) puts its OK button 83 pixels right of and 87 pixels below
  // the anchor.
  box_open(kBoxNewNote, kNoteKind, 100, 200);
  EXPECT_EQ(g_box.ok.x, 183);
  EXPECT_EQ(g_box.ok.y, 287);
}

TEST_F(BoxTest, RelayoutRecentresAndAnchoredBoxesKeepTheirAnchor) {
  box_open(kBoxSetPassword, 0, kBoxNoAnchor, kBoxNoAnchor);
  type_text("abc");
  // Recentring the 305 by 180 box in a 1200 by 800 window gives left 600 - 152 and top 400 - 90.
  // The field keeps its offset of 65, and the typed text survives.
  box_recentre(1200, 800);
  EXPECT_EQ(g_box.left, 600 - 152);
  EXPECT_EQ(g_box.top, 400 - 90);
  EXPECT_EQ(g_box.fields[0].x, 600 - 152 + 65);
  EXPECT_EQ(field(0), "abc");

  box_open(kBoxNewFrame, 0, 300, 200);
  // An anchored box keeps its anchor in a larger window; in a 400 by 300 window it is pushed in
  // until its right edge is 400.
  box_recentre(1200, 800);
  EXPECT_EQ(g_box.left, 300);
  EXPECT_EQ(g_box.top, 200);
  box_recentre(400, 300);
  EXPECT_EQ(g_box.right, 400) << "kept inside a smaller window";

  box_open(kBoxOptions, 0, kBoxNoAnchor, kBoxNoAnchor);
  // The options panel follows the new window height.
  box_recentre(1200, 640);
  EXPECT_EQ(g_box.bottom, 640);
}

TEST_F(BoxTest, TitleBandDragsTheBox) {
  box_open(kBoxSetPassword, 0, kBoxNoAnchor, kBoxNoAnchor);
  int left = g_box.left, top = g_box.top, fx = g_box.fields[0].x;
  // The press at top + 10 is in the title band. The box follows the last move, not the first, so
  // it ends 30 pixels right and 35 pixels down, and its field moves with it.
  press(left + 150, top + 10);
  move(left + 170, top + 40);
  move(left + 180, top + 45);
  release(left + 180, top + 45);
  hover_step();
  EXPECT_EQ(g_box.left, left + 30);
  EXPECT_EQ(g_box.top, top + 35);
  EXPECT_EQ(g_box.fields[0].x, fx + 30);
  // A press in the body (not the band) drags nothing.
  press(g_box.left + 20, g_box.top + 150);
  move(g_box.left + 60, g_box.top + 170);
  release(g_box.left + 60, g_box.top + 170);
  hover_step();
  EXPECT_EQ(g_box.left, left + 30);
}

TEST_F(BoxTest, DrawingShowsTheBoxMaskedTextAndMessage) {
  open_password_box();
  type_text("xx");
  key(kTab);
  type_text("yy");
  key(kEnter);
  ASSERT_EQ(g_box.error, kMsgPasswordsDiffer);
  draw_frame();
  const TextField& f = g_box.fields[0];
  // The field area of the white picture, left of any text.
  EXPECT_TRUE(near_white(canvas_pixel(f.x + 100, f.y + 4)));
  // Dark pixels are counted over the first two character cells, where the two masked stars go. Red
  // pixels are counted in the band 145 to 160 pixels below the top, where the message is drawn.
  int dark = 0, red = 0;
  for (int y = f.y; y < f.y + 16; ++y)
    for (int x = f.x; x < f.x + 2 * kFieldCharWidth; ++x) dark += canvas_pixel(x, y) < 0x808080;
  for (int y = g_box.top + 145; y < g_box.top + 160; ++y)
    for (int x = g_box.left + 8; x < g_box.left + 90; ++x) {
      uint32_t p = canvas_pixel(x, y);
      red += (p >> 16) > 0xC0 && ((p >> 8) & 0xFF) < 0xA0;
    }
  EXPECT_GT(dark, 4) << "masked characters in the field";
  EXPECT_GT(red, 10) << "the message under the fields";
}

TEST_F(BoxTest, LockScreenShowsOnlyTheLockBox) {
  set_password("yes");
  // The search panel is placed and stacked so the test can check that locking hides it too.
  set_panel_rect(kPanelSearch, 1000, 200, 1300, 400);
  append_panel(kPanelSearch);
  key(kCtrlL);
  type_text("nope");
  key(kEnter);
  draw_frame();
  // Backdrop where the strip and the panels would be; the white field.
  EXPECT_EQ(canvas_pixel(400, 100), kBackdropColour & 0xFFFFFF);
  EXPECT_EQ(canvas_pixel(1200, 300), kBackdropColour & 0xFFFFFF);
  // The lock field's white area is sampled 16 pixels down, 150 pixels in from the box's left edge.
  EXPECT_TRUE(near_white(canvas_pixel(g_box.left + 150, g_box.top + 16)));
  int red = 0;
  for (int y = g_box.top + 50; y < g_box.top + 72; ++y)
    for (int x = g_box.left + 4; x < g_box.left + 100; ++x)
      red += canvas_pixel(x, y) == (kMessageColour & 0xFFFFFF) ? 1 : 0;
  EXPECT_GT(red, 5) << "\"密码不正确\" under the lock box";
}

TEST_F(BoxTest, InputMethodIsOnWhileAFieldHasFocus) {
  // Text input starts off. The box turns it on, and Esc restores whatever state it had before,
  // whether off or on.
  window_text_input(false);
  open_password_box();
  EXPECT_TRUE(g_window.text_input);
  key(kKeyEsc);
  EXPECT_FALSE(g_window.text_input) << "back as it was before the box";
  window_text_input(true);
  click_at(kAddBoardX, kStripButtonY);
  key(kKeyEsc);
  EXPECT_TRUE(g_window.text_input) << "a text area that had it keeps it";
  // The test ends with text input off, as it began.
  window_text_input(false);
}
