// The AI settings box with chat.cfg behind it, opened as a user opens it
// (the options panel's row, the program menu), and the notice box the
// main window shows once.
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "assist/chat_settings.h"
#include "assist/settings_box.h"
#include "core/settings.h"
#include "core/state.h"
#include "gfx/gfx.h"
#include "tests/dialogs/dialogs_fixture.h"
#include "ui/commands.h"
#include "ui/ui.h"

namespace {

// The options button on the top strip; open_from_options clicks it first and expects the options
// box to open.
constexpr int kOptionButtonX = 1800 - 80 + 25, kStripButtonY = 109;
// Ctrl+A arrives as the control code 1 and selects all of the active field, so the typing that
// follows replaces the field's text instead of adding to it.
constexpr int kCtrlA = 1;
// Enter (carriage return) saves and closes the settings box, or leaves it open with an error; it
// also closes the notice box.
constexpr int kEnterKey = 13;

// Installed as the box's blink function before drawing, so every drawn frame sees the same caret
// state and pixel comparisons repeat exactly.
int caret_off() { return 0; }

class ChatBoxTest : public DialogTest {
 protected:
  void SetUp() override {
    // Installed before the main window builds its menu, as at start-up.
    assist_connect_settings_box();
    DialogTest::SetUp();
    // Built after the base set-up, from the directory the fixture works in.
    cfg_ = dir_ + "/chat.cfg";
  }
  void TearDown() override {
    DialogTest::TearDown();
    // Clears the access installed in SetUp, so it does not carry into later tests.
    set_chat_settings_access({});
  }

  // Each ASSERT here returns only from this helper, not from the calling test, so a test that goes
  // on after a failed open will report further failures.
  void open_from_options() {
    click_at(kOptionButtonX, kStripButtonY);
    ASSERT_EQ(box_type(), kBoxOptions);
    click_at(kOptionChatButtonX + kOptionChatButtonWidth / 2, kOptionChatRowY + 10);
    ASSERT_EQ(box_type(), kBoxChatSettings);
  }
  void open_from_menu() {
    open_program_menu(10, 10);
    const ContextMenu& m = main_board()->menu;
    // A disabled menu item would ignore the click, so this is checked before clicking.
    ASSERT_TRUE(m.enabled[kCmdChatSettings]);
    click_at(m.item_x[kCmdChatSettings] + 20, m.item_y[kCmdChatSettings] + 5);
    ASSERT_EQ(box_type(), kBoxChatSettings);
  }
  // Clicks a field, selects all and types over it.
  void replace_field(int i, const char* text) {
    click_at(g_box.fields[i].x + 3, g_box.fields[i].y + 5);
    // The click must make this field active before Ctrl+A, or the select-all and typing would land
    // in another field.
    ASSERT_EQ(g_box.active, i);
    key(kCtrlA);
    type_text(text);
  }
  void write_cfg(const std::string& text) {
    // Binary mode keeps the bytes exactly as written, since the junk case and the kept-lines
    // checks compare file contents.
    std::ofstream(cfg_, std::ios::binary) << text;
    // Sets a known mode regardless of the umask, so a save's change to 0600 can be seen and a
    // cancel's lack of change can be checked against 0644.
    chmod(cfg_.c_str(), 0644);
  }
  std::string read_cfg() {
    std::ifstream in(cfg_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  int cfg_mode() {
    struct stat st;
    // Only the permission bits; -1 when the file does not exist, which is how the cancel test
    // proves no file was created.
    return stat(cfg_.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
  }
  ChatSettings settings_on_disk() {
    ChatSettings s;
    read_chat_settings(cfg_.c_str(), &s);
    return s;
  }

  std::string cfg_;
};

// Three files: none, a complete one, and one with a junk line and an ftp address, where the
// address falls back to the default while the valid model line still counts.
TEST_F(ChatBoxTest, TheBoxShowsWhatTheNextJobWouldUse) {
  struct Case {
    const char* file;  // null: no file
    const char* url;
    const char* model;
    const char* key;
  } cases[] = {
      {nullptr, chat_default_url(), kDefaultChatModel, ""},
      {"url = http://127.0.0.1:8080/v1/chat/completions\nmodel = qwen\nkey = k-1\n",
       "http://127.0.0.1:8080/v1/chat/completions", "qwen", "k-1"},
      {"model = m2\n\x01\x02 junk\nurl = ftp://nope\n", chat_default_url(), "m2", ""},
  };
  for (const Case& c : cases) {
    // Fails harmlessly when the previous round left no file.
    remove(cfg_.c_str());
    if (c.file) write_cfg(c.file);
    open_from_options();
    EXPECT_EQ(field(kChatFieldUrl), c.url);
    EXPECT_EQ(field(kChatFieldModel), c.model);
    EXPECT_EQ(field(kChatFieldKey), c.key);
    EXPECT_EQ(g_box.active, kChatFieldUrl);
    key(kKeyEsc);
    EXPECT_FALSE(box_is_open());
  }
}

// Every line naming old goes (both the old address and the old key), while the comment line and
// the unknown proxy line stay; the mode goes from 0644 to 0600.
TEST_F(ChatBoxTest, SavingWritesThePrivateFileAndKeepsUnknownLines) {
  write_cfg("# my service\nproxy = socks5://x\nurl = http://old/v1/chat/completions\nkey = old\n");
  open_from_menu();
  replace_field(kChatFieldUrl, "http://127.0.0.1:9/v1/chat/completions");
  // Tab moves the active field from the address to the model to the key, the order the keystrokes
  // below rely on.
  key('\t');
  EXPECT_EQ(g_box.active, kChatFieldModel);
  key(kCtrlA);
  type_text("qwen2.5");
  key('\t');
  key(kCtrlA);
  type_text("sk-test-1");
  key(kEnterKey);
  EXPECT_FALSE(box_is_open());

  EXPECT_EQ(cfg_mode(), 0600);
  ChatSettings s = settings_on_disk();
  EXPECT_STREQ(s.url, "http://127.0.0.1:9/v1/chat/completions");
  EXPECT_STREQ(s.model, "qwen2.5");
  EXPECT_STREQ(s.key, "sk-test-1");
  std::string text = read_cfg();
  EXPECT_NE(text.find("# my service\n"), std::string::npos) << text;
  EXPECT_NE(text.find("proxy = socks5://x\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("old"), std::string::npos) << text;
}

// Fields left untouched are saved with the defaults the box showed.
TEST_F(ChatBoxTest, AFirstSaveCreatesTheFileWithMode0600ThroughTheOkButton) {
  remove(cfg_.c_str());
  open_from_options();
  replace_field(kChatFieldKey, "abc");
  click_at(g_box.ok.x + kOkWidth / 2, g_box.ok.y + kOkHeight / 2);
  EXPECT_FALSE(box_is_open());
  EXPECT_EQ(cfg_mode(), 0600);
  ChatSettings s = settings_on_disk();
  EXPECT_STREQ(s.key, "abc");
  EXPECT_STREQ(s.model, kDefaultChatModel);
  EXPECT_STREQ(s.url, chat_default_url());
}

TEST_F(ChatBoxTest, CancelLeavesTheFileAlone) {
  const std::string before = "url = http://a/v1/chat/completions\nextra = 1\n";
  // Both ways of cancelling, Escape and the Cancel button, must leave the contents and the 0644
  // mode as written.
  for (bool by_button : {false, true}) {
    write_cfg(before);
    open_from_options();
    replace_field(kChatFieldModel, "other");
    if (by_button)
      click_at(g_box.cancel.x + kCancelWidth / 2, g_box.cancel.y + kCancelHeight / 2);
    else
      key(kKeyEsc);
    EXPECT_FALSE(box_is_open());
    EXPECT_EQ(read_cfg(), before);
    EXPECT_EQ(cfg_mode(), 0644);
  }
  // With no file, cancelling creates none.
  remove(cfg_.c_str());
  open_from_menu();
  replace_field(kChatFieldKey, "zzz");
  key(kKeyEsc);
  EXPECT_EQ(cfg_mode(), -1);
}

// The box keeps the error as a negated code; the file must stay as it was, and Escape closes the
// box before the next round writes it again.
TEST_F(ChatBoxTest, AnInvalidValueKeepsTheBoxOpenWithItsMessage) {
  struct Case {
    int field;
    const char* typed;
    int error;
  } cases[] = {
      {kChatFieldUrl, "ftp://host/x", -kChatBadUrl},
      {kChatFieldUrl, "http://a b", -kChatBadUrl},
      {kChatFieldKey, "two words", -kChatBadKey},
  };
  const std::string before = "model = keep\n";
  for (const Case& c : cases) {
    write_cfg(before);
    open_from_options();
    replace_field(c.field, c.typed);
    key(kEnterKey);
    EXPECT_EQ(box_type(), kBoxChatSettings) << c.typed;
    EXPECT_EQ(g_box.error, c.error) << c.typed;
    EXPECT_EQ(read_cfg(), before) << c.typed;
    key(kKeyEsc);
  }
}

TEST_F(ChatBoxTest, AValueTooLongForItsFieldSurvivesWhenLeftAlone) {
  std::string long_key(300, 'k');
  write_cfg("key = " + long_key + "\n");
  open_from_options();
  // The 300-byte key is cut to the field's capacity less one byte, the room for the terminating
  // NUL.
  EXPECT_EQ(field(kChatFieldKey).size(), static_cast<size_t>(kFieldCapacity - 1));
  replace_field(kChatFieldModel, "m3");
  key(kEnterKey);
  ASSERT_FALSE(box_is_open());
  ChatSettings s = settings_on_disk();
  // Since the key field was not edited, saving keeps the full value from the file, not the cut
  // text.
  EXPECT_EQ(std::string(s.key), long_key);
  EXPECT_STREQ(s.model, "m3");
}

// The key field shows one '*' per character whatever was typed; the
// address field, given the same texts, shows them.
TEST_F(ChatBoxTest, TheKeyIsDrawnMasked) {
  remove(cfg_.c_str());
  // Sets a field's text, draws a frame, and packs the 24-bit colours of eight character widths of
  // the field into a string, so whole regions compare with one equality.
  auto field_pixels = [&](int i, const char* text) {
    field_set_text(&g_box.fields[i], text);
    field_refresh(&g_box.edit, &g_box.fields[i]);
    g_box.blink = caret_off;
    draw_frame();
    std::string px;
    const TextField& f = g_box.fields[i];
    for (int y = f.y; y < f.y + kFieldCaretHeight; ++y)
      for (int x = f.x; x < f.x + 8 * kFieldCharWidth; ++x) {
        uint32_t p = getpixel(x, y, g_app.canvas) & 0xFFFFFF;
        px.append(reinterpret_cast<const char*>(&p), sizeof p);
      }
    return px;
  };
  open_from_options();
  // Narrow and wide letters of the same count draw alike only if masked; a shorter text still
  // differs, and the address field shows the difference.
  EXPECT_EQ(field_pixels(kChatFieldKey, "iiiiii"), field_pixels(kChatFieldKey, "WWWWWW"));
  EXPECT_NE(field_pixels(kChatFieldKey, "iiiiii"), field_pixels(kChatFieldKey, "iii"));
  EXPECT_NE(field_pixels(kChatFieldUrl, "iiiiii"), field_pixels(kChatFieldUrl, "WWWWWW"));
}

TEST_F(ChatBoxTest, TheKeyIsNeverCopiedOutButCanBePastedIn) {
  open_from_options();
  replace_field(kChatFieldUrl, "http://x/v1");
  constexpr int kCtrlC = 3, kCtrlV = 22;
  key(kCtrlA);
  key(kCtrlC);
  replace_field(kChatFieldKey, "secret");
  key(kCtrlA);
  key(kCtrlC);  // ignored: the clipboard still holds the address
  // Emptied first, so after the paste the field holds exactly what the clipboard has.
  replace_field(kChatFieldModel, "");
  key(kCtrlV);
  EXPECT_EQ(field(kChatFieldModel), "http://x/v1");
}

class NoticeBoxTest : public DialogTest {};

TEST_F(NoticeBoxTest, APostedNoticeShowsOnceInTheMainWindow) {
  EXPECT_FALSE(box_show_posted_notice()) << "nothing posted";
  box_post_notice("第一行\n第二行");
  box_post_notice("第三行");
  // Repeated text is added once; distinct notices are joined with a newline, so the embedded
  // newline makes three lines.
  box_post_notice("第三行");  // the same text again: once
  ASSERT_TRUE(box_show_posted_notice());
  EXPECT_EQ(box_type(), kBoxNotice);
  EXPECT_STREQ(g_box.notice, "第一行\n第二行\n第三行");
  EXPECT_EQ(g_box.notice_lines, 3);
  // Height grows with the lines: top margin plus three line heights plus the bottom margin.
  EXPECT_EQ(g_box.bottom - g_box.top, kNoticeTextDy + 3 * kNoticeLineHeight + kNoticeBottom);
  // Its lines are drawn inside the box (text colour, not the box's fill).
  draw_frame();
  // Counts dark pixels where the lines should be drawn; more than 30 shows text was drawn, not
  // only the box's fill.
  int inked = 0;
  for (int x = g_box.left + kNoticeTextDx; x < g_box.left + kNoticeTextDx + 60; ++x)
    for (int y = g_box.top + kNoticeTextDy; y < g_box.top + kNoticeTextDy + 3 * kNoticeLineHeight;
         ++y)
      inked += (getpixel(x, y, g_app.canvas) & 0xFFFFFF) < 0x404040;
  EXPECT_GT(inked, 30);
  key(kEnterKey);
  EXPECT_FALSE(box_is_open());
  EXPECT_FALSE(box_show_posted_notice()) << "told once";
}

TEST_F(NoticeBoxTest, ANoticeNeverCoversTheLockBox) {
  // Copies the password with its NUL, three bytes, so the lock box has a password to check.
  memcpy(g_settings.doc + kDocPasswordOffset, "pw", 3);
  main_board()->locked = 1;
  box_open(kBoxLock, 0, kBoxNoAnchor, kBoxNoAnchor);
  box_post_notice("x");
  EXPECT_FALSE(box_show_posted_notice());
  EXPECT_EQ(box_type(), kBoxLock);
  type_text("pw");
  key(kEnterKey);
  EXPECT_EQ(main_board()->locked, 0);
  // The posted notice waited while the lock box was open and appears once the right password
  // closes it.
  EXPECT_EQ(box_type(), kBoxNotice) << "shown once the lock box has closed";
  EXPECT_STREQ(g_box.notice, "x");
}

TEST_F(NoticeBoxTest, TheOkButtonClosesIt) {
  box_post_notice("x");
  ASSERT_TRUE(box_show_posted_notice());
  // A click at the button's centre.
  click_at(g_box.ok.x + kOkWidth / 2, g_box.ok.y + kOkHeight / 2);
  EXPECT_FALSE(box_is_open());
}

}  // namespace
