// The rules panel in a main window, reached from the board tool strip and
// driven by clicks through the panel table: check boxes, the four buttons
// (the file dialog answered through the input queues), dragging and the
// close box.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "explode/explode.h"
#include "platform/input.h"
#include "platform/window.h"
#include "tests/explode/bytes_fixture.h"
#include "tests/ui/ui_fixture.h"
#include "ui/filedialog.h"
#include "ui/panels.h"

namespace {

Bytes bang_naming(const std::string& path) {
  Bytes b(kBangFileSize, 0);
  std::copy(path.begin(), path.end(), b.begin());
  return b;
}

uint32_t pixel(int x, int y) { return getpixel(x, y, g_app.canvas) & 0xFFFFFF; }

class RulesPanelTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    std::string pattern = std::filesystem::temp_directory_path().string() + "/brevix_rpanel_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
    rules_reset();
    rules_panel_reset();
    explode_register_panels();
    ASSERT_GE(rules_load(base_.c_str()), 0);
    static int* counter;
    counter = &changes_;
    g_rules.changed = [] { ++*counter; };
  }
  void TearDown() override {
    file_dialog_end();
    rules_panel_reset();
    rules_reset();
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
    UiTest::TearDown();
  }

  std::string at(const char* name) const { return base_ + "/" + name; }

  // Shown the way the user shows it: the strip's rules button.
  void open_panel() {
    const Button& custom = mb()->strip.buttons[kStripCustom];
    click(custom.x + 10, custom.y + 10);
    ASSERT_TRUE(panel_in_stack(kPanelRules));
    ASSERT_EQ(topmost_panel(), kPanelRules);
  }

  void click_box(int table, int index) {
    int l, t, r, b;
    rules_box_rect(table, index, &l, &t, &r, &b);
    click((l + r) / 2, (t + b) / 2);
  }

  // A button click; keys the file dialog left unread are dropped.
  void click_button(int button) {
    int l, t, r, b;
    rules_button_rect(button, &l, &t, &r, &b);
    click((l + r) / 2, (t + b) / 2);
    input_clear();
  }

  // Keys the file dialog reads once the button has opened it; an Esc after
  // them ends a dialog that did not accept.
  void answer_dialog(const char* name) {
    for (const char* p = name; *p; p++)
      input_push_key({static_cast<unsigned char>(*p), kKeyChar, 0});
    push_vk(VK_RETURN);
    push_vk(VK_ESCAPE);
  }
  void push_vk(int vk) {
    input_key_event(vk, true);
    int c = control_char_for_key(vk, false);
    if (c) input_push_key({c, kKeyChar, 0});
    input_key_event(vk, false);
  }

  std::string base_;
  int changes_ = 0;
};

TEST_F(RulesPanelTest, StripButtonShowsThePanelAndTheCloseBoxClosesIt) {
  open_panel();
  EXPECT_EQ(g_rules_panel.y, kRulesPanelStartY);
  draw_frame();
  // The close box sits at the panel's top right.
  click(g_rules_panel.x + kRulesCloseX + 20, g_rules_panel.y + kRulesCloseY + 10);
  EXPECT_FALSE(panel_in_stack(kPanelRules));
  EXPECT_EQ(changes_, 0) << "closing does not change the rules";
}

TEST_F(RulesPanelTest, CheckBoxesToggleFlagsAndSaveAtOnce) {
  open_panel();
  struct Case {
    int table, index;
    int after;  // flag after one click
  };
  const Case cases[] = {
      {kRuleSingle, 5, 0},            // "," was on
      {kRuleSingle, kBlankIndex, 1},  // "Blank" was off
      {kRuleSingle, 24, 0},           // "?"
      {kRuleMarkA1, 0, 1},            // "、"
      {kRuleMarkA1, kAlwaysOnA1, 1},  // "。" stays on
      {kRuleMarkA3, kAlwaysOnA3, 1},  // "，" stays on
      {kRuleMarkA3, 6, 0},            // "！"
  };
  int expected_changes = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table * 100 + c.index);
    click_box(c.table, c.index);
    EXPECT_EQ(rule_flag(c.table, c.index), c.after);
    EXPECT_EQ(read_bytes(at("default.br"))[kRuleTableOffsets[c.table] + c.index], c.after);
    EXPECT_EQ(changes_, ++expected_changes);
  }
  // A press on a box released elsewhere changes nothing.
  int l, t, r, b;
  rules_box_rect(kRuleSingle, 5, &l, &t, &r, &b);
  press(l + 2, t + 2);
  release(l + 200, t + 200);
  EXPECT_EQ(rule_flag(kRuleSingle, 5), 0);
}

TEST_F(RulesPanelTest, AllOffAndAllOnButtons) {
  open_panel();
  click_button(kRulesAllOff);
  for (int t = 0; t < kRuleTableCount; t++)
    for (int i = 0; i < kRuleTableCounts[t]; i++) {
      bool fixed = (t == kRuleMarkA1 && i == kAlwaysOnA1) || (t == kRuleMarkA3 && i == kAlwaysOnA3);
      EXPECT_EQ(rule_flag(t, i), fixed ? 1 : 0) << t << "/" << i;
    }
  click_button(kRulesAllOn);
  Bytes saved = read_bytes(at("default.br"));
  ASSERT_EQ(saved.size(), static_cast<size_t>(kRuleBlockSize));
  for (int k = 0; k < kRuleBlockSize; k++) {
    bool in_range = k < 100 || (k >= 300 && k < 400) || (k >= 600 && k < 700);
    EXPECT_EQ(saved[k], in_range ? 1 : 0) << k;
  }
  EXPECT_EQ(changes_, 2);
}

TEST_F(RulesPanelTest, CheckBoxPicturesFollowTheFlags) {
  open_panel();
  draw_frame();
  int l, t, r, b;
  rules_box_rect(kRuleSingle, 5, &l, &t, &r, &b);
  std::vector<uint32_t> on, off;
  for (int y = t; y < t + 16; y++)
    for (int x = l; x < l + 16; x++) on.push_back(pixel(x, y));
  click_box(kRuleSingle, 5);
  draw_frame();
  for (int y = t; y < t + 16; y++)
    for (int x = l; x < l + 16; x++) off.push_back(pixel(x, y));
  EXPECT_NE(on, off);
}

TEST_F(RulesPanelTest, OpenTakesARuleFileThroughTheFileDialog) {
  Bytes mine(kRuleBlockSize, 0);
  mine[0] = mine[1] = 1;
  write_bytes(at("rules.br"), mine);
  write_bytes(at("rules.old.br"), Bytes(kRuleBlockSize, 1));
  open_panel();

  answer_dialog("rules.old.br");
  click_button(kRulesOpen);
  EXPECT_EQ(read_bytes(at("bang.cfg")), bang_naming(at("default.br"))) << "refused";
  EXPECT_EQ(rule_flag(kRuleSingle, 0), 0);

  answer_dialog("rules.br");
  click_button(kRulesOpen);
  EXPECT_EQ(read_bytes(at("bang.cfg")), bang_naming(at("rules.br")));
  EXPECT_EQ(rule_flag(kRuleSingle, 0), 1);
  EXPECT_EQ(rule_flag(kRuleSingle, 5), 0);
  EXPECT_STREQ(g_rules.display_name, "rules.br");
  EXPECT_EQ(changes_, 1);
  input_clear();
}

TEST_F(RulesPanelTest, SaveAsWritesANewFileAndKeepsTheActiveOne) {
  open_panel();
  click_box(kRuleSingle, kBlankIndex);
  answer_dialog("copy");  // no suffix: ".br" is added
  click_button(kRulesSaveAs);
  Bytes copy = read_bytes(at("copy.br"));
  ASSERT_EQ(copy.size(), static_cast<size_t>(kRuleBlockSize));
  EXPECT_EQ(copy[0], 1);
  EXPECT_EQ(read_bytes(at("bang.cfg")), bang_naming(at("default.br")));
  input_clear();
}

TEST_F(RulesPanelTest, TitleStripDragsThePanel) {
  open_panel();
  int x0 = g_rules_panel.x, y0 = g_rules_panel.y;
  // Below the board tool strip's band, which lies over the panel's top.
  press(x0 + 100, y0 + 20);
  move(x0 + 130, y0 + 60);
  move(x0 + 160, y0 + 100);
  release(x0 + 160, y0 + 100);
  EXPECT_EQ(g_rules_panel.x, x0 + 60);
  EXPECT_EQ(g_rules_panel.y, y0 + 80);
  // The boxes went with it.
  click_box(kRuleSingle, kBlankIndex);
  EXPECT_EQ(rule_flag(kRuleSingle, kBlankIndex), 1);
  EXPECT_EQ(panel_at(x0 + 60 + 5, y0 + 80 + 5), kPanelRules);
}

}  // namespace
