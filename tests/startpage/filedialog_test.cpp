// The file dialog driven through the input queues, frame by frame, in a
// scratch folder.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx/gfx.h"
#include "platform/input.h"
#include "tests/startpage/fixture.h"
#include "ui/filedialog.h"

namespace {

const FileFilter kFilters[] = {{"Brevix文档(*.qdx)", "*.qdx"}, {"All Files(*.*)", "*.*"}};

class FileDialogTest : public ::testing::Test {
 protected:
  std::string dir;

  void SetUp() override {
    dir = make_scratch("fd");
    ASSERT_FALSE(dir.empty());
    openwindow(1100, 690, kWindowFlagsProgram);
    input_clear();
    g_file_dialog.now_ms = test_clock;
  }
  void TearDown() override {
    file_dialog_end();
    input_clear();
    remove_tree(dir);
  }

  void begin(bool save, bool confirm = false, const char* initial = nullptr) {
    FileDialogOptions o{};
    o.title = "创建文档...";
    o.filters = kFilters;
    o.filter_count = 2;
    o.initial_dir = initial ? initial : dir.c_str();
    o.save = save;
    o.confirm_overwrite = confirm;
    ASSERT_EQ(file_dialog_begin(&o), kFileDialogRunning);
  }
  int step() { return file_dialog_step(); }
  int key(int vk) {
    push_key(vk);
    return step();
  }
  int type(const char* gbk) {
    push_text(gbk);
    return step();
  }
  // Screen point of list row k (0 = first visible).
  int row_x() { return g_file_dialog.x + kFdMargin + 100; }
  int row_y(int k) {
    return g_file_dialog.y + kFdListTop + 1 + k * kFdRowHeight + kFdRowHeight / 2;
  }
  void click(int x, int y) {
    push_mouse(kMouseDown, x, y);
    push_mouse(kMouseUp, x, y);
    step();
  }
  std::vector<std::string> shown() {
    std::vector<std::string> v;
    for (int i = 0; i < g_file_dialog.entry_count; i++) v.push_back(g_file_dialog.entries[i].gbk);
    return v;
  }
  std::string in(const char* name) { return dir + "/" + name; }
};

// A tree with folders and files of mixed case, a hidden file, and a folder
// that looks like a document.
void make_mixed_tree(const std::string& d) {
  make_folder(d + "/beta");
  make_folder(d + "/Alpha");
  make_folder(d + "/zeta.qdx");
  make_file(d + "/b.qdx");
  make_file(d + "/A.qdx");
  make_file(d + "/c.txt");
  make_file(d + "/.hidden.qdx");
}

TEST_F(FileDialogTest, ListsFoldersFirstThenFilesByNameThroughTheFilter) {
  make_mixed_tree(dir);
  begin(false);
  EXPECT_EQ(shown(), (std::vector<std::string>{"Alpha", "beta", "zeta.qdx", "A.qdx", "b.qdx"}));
  EXPECT_TRUE(g_file_dialog.entries[2].folder);
  EXPECT_FALSE(g_file_dialog.entries[3].folder);

  // The second filter, chosen from the drop list, shows every file.
  int fx = g_file_dialog.x + kFdMargin + kFdLabelWidth + 20;
  int fy = g_file_dialog.y + g_file_dialog.height - kFdTypeRowInset + kFdFieldHeight / 2;
  click(fx, fy);
  EXPECT_TRUE(g_file_dialog.drop_open);
  // Drop rows sit above the box; the last one (All Files) is right above it.
  click(fx, fy - kFdFieldHeight / 2 - kFdDropRowHeight / 2);
  EXPECT_FALSE(g_file_dialog.drop_open);
  EXPECT_EQ(g_file_dialog.filter_index, 1);
  EXPECT_EQ(shown(),
            (std::vector<std::string>{"Alpha", "beta", "zeta.qdx", "A.qdx", "b.qdx", "c.txt"}));

  // A wildcard typed as the name becomes the filter.
  type("*.TXT");
  key(VK_RETURN);
  EXPECT_EQ(shown(), (std::vector<std::string>{"Alpha", "beta", "zeta.qdx", "c.txt"}));
  EXPECT_EQ(g_file_dialog.outcome, kFileDialogRunning);
  EXPECT_EQ(g_file_dialog.name.length, 0);
}

TEST(FilePattern, MatchesLikeTheSystemDialog) {
  struct Case {
    const char* patterns;
    const char* name;
    bool match;
  } cases[] = {
      {"*.qdx", "a.qdx", true},
      {"*.qdx", "A.QDX", true},  // case does not matter
      {"*.qdx", "a.qdx.bak", false},
      {"*.qdx", "qdx", false},
      {"*.*", "README", true},  // names without a dot too
      {"*.txt;*.qdx", "x.qdx", true},
      {" *.txt ; *.br ", "r.br", true},
      {"*.txt;*.br", "r.qdx", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"?.txt", "笔.txt", true},  // '?' takes a whole double-byte character
      {"??.txt", "笔.txt", false},
      {"*记.qdx", "笔记.qdx", true},
      {"", "a", false},
      {";;", "a", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(file_pattern_match(c.patterns, c.name), c.match) << c.patterns << " / " << c.name;
}

TEST_F(FileDialogTest, ArrowsEnterBackspaceAndEscapeNavigate) {
  make_mixed_tree(dir);
  make_file(dir + "/beta/inner.qdx");
  begin(false);
  key(VK_DOWN);
  EXPECT_EQ(g_file_dialog.selected, 0);
  EXPECT_EQ(g_file_dialog.focus, kFdFocusList);
  key(VK_UP);  // stays on the first
  EXPECT_EQ(g_file_dialog.selected, 0);
  key(VK_DOWN);
  EXPECT_STREQ(g_file_dialog.entries[g_file_dialog.selected].gbk, "beta");
  key(VK_RETURN);  // opens the folder
  EXPECT_EQ(std::string(g_file_dialog.dir), dir + "/beta");
  EXPECT_EQ(shown(), (std::vector<std::string>{"inner.qdx"}));
  key(VK_BACK);  // up again, with the folder we came from selected
  EXPECT_EQ(std::string(g_file_dialog.dir), dir);
  EXPECT_STREQ(g_file_dialog.entries[g_file_dialog.selected].gbk, "beta");
  key(VK_END);
  EXPECT_EQ(g_file_dialog.selected, g_file_dialog.entry_count - 1);
  // Selecting a file puts its name in the name field.
  EXPECT_STREQ(g_file_dialog.name.text, "b.qdx");
  key(VK_DOWN);  // stays on the last
  EXPECT_EQ(g_file_dialog.selected, g_file_dialog.entry_count - 1);
  EXPECT_EQ(key(VK_ESCAPE), kFileDialogCancelled);
}

TEST_F(FileDialogTest, BackspaceEditsTheNameAndGoesUpOnlyWhenItIsEmpty) {
  make_folder(dir + "/sub");
  begin(true, false, (dir + "/sub").c_str());
  type("ab");
  key(VK_BACK);
  EXPECT_STREQ(g_file_dialog.name.text, "a");
  EXPECT_EQ(std::string(g_file_dialog.dir), dir + "/sub");
  key(VK_BACK);
  EXPECT_STREQ(g_file_dialog.name.text, "");
  key(VK_BACK);
  EXPECT_EQ(std::string(g_file_dialog.dir), dir);
  // Editing keys work on double-byte characters whole.
  type("笔记");
  key(VK_LEFT);
  key(VK_BACK);
  EXPECT_STREQ(g_file_dialog.name.text, "记");
  key(VK_END);
  type("x");
  key(VK_HOME);
  key(VK_DELETE);
  EXPECT_STREQ(g_file_dialog.name.text, "x");
}

TEST_F(FileDialogTest, DoubleClickOpensFoldersAndAcceptsFiles) {
  make_folder(dir + "/docs");
  make_file(dir + "/docs/a.qdx");
  begin(false);
  click(row_x(), row_y(0));
  EXPECT_EQ(std::string(g_file_dialog.dir), dir);  // one click only selects
  EXPECT_EQ(g_file_dialog.selected, 0);
  g_test_now_ms += 100;
  click(row_x(), row_y(0));
  EXPECT_EQ(std::string(g_file_dialog.dir), dir + "/docs");

  // Two clicks too far apart are two single clicks.
  click(row_x(), row_y(0));
  g_test_now_ms += kFdDoubleClickMs + 1;
  click(row_x(), row_y(0));
  EXPECT_EQ(g_file_dialog.outcome, kFileDialogRunning);
  g_test_now_ms += 100;
  click(row_x(), row_y(0));
  EXPECT_EQ(g_file_dialog.outcome, kFileDialogAccepted);
  EXPECT_EQ(std::string(g_file_dialog.result.path), dir + "/docs/a.qdx");
  EXPECT_STREQ(g_file_dialog.result.name, "a.qdx");
}

TEST_F(FileDialogTest, WheelScrollsByThreeRowsWithinTheList) {
  for (int i = 0; i < 40; i++)
    make_file(in(std::string("f").append(std::to_string(100 + i)).append(".qdx").c_str()));
  begin(false);
  file_dialog_draw(nullptr);
  int visible = (g_file_dialog.height - kFdListBottomInset - kFdListTop - 2) / kFdRowHeight;
  push_mouse(kMouseWheel, row_x(), row_y(2), 0, -kWheelStep);
  step();
  EXPECT_EQ(g_file_dialog.first_row, kFdWheelRows);
  push_mouse(kMouseWheel, row_x(), row_y(2), 0, 2 * kWheelStep);
  step();
  EXPECT_EQ(g_file_dialog.first_row, 0);
  push_mouse(kMouseWheel, row_x(), row_y(2), 0, -20 * kWheelStep);
  step();
  EXPECT_EQ(g_file_dialog.first_row, 40 - visible);
  // The wheel outside the list does nothing.
  push_mouse(kMouseWheel, g_file_dialog.x + 5, g_file_dialog.y + 5, 0, 5 * kWheelStep);
  step();
  EXPECT_EQ(g_file_dialog.first_row, 40 - visible);
  // Keyboard selection keeps the selected row in view.
  key(VK_HOME);
  key(VK_DOWN);
  EXPECT_EQ(g_file_dialog.first_row, 0);
}

TEST_F(FileDialogTest, TypedNamesAcceptOrNavigate) {
  make_folder(dir + "/sub");
  make_file(dir + "/sub/old.qdx");
  begin(true);
  type("sub");
  key(VK_RETURN);  // a folder's name opens it
  EXPECT_EQ(std::string(g_file_dialog.dir), dir + "/sub");
  type("../notes");
  EXPECT_EQ(key(VK_RETURN), kFileDialogAccepted);
  EXPECT_EQ(std::string(g_file_dialog.result.path), dir + "/notes");
  EXPECT_STREQ(g_file_dialog.result.name, "notes");
}

TEST_F(FileDialogTest, OpenModeRefusesMissingFilesAndFolders) {
  begin(false);
  type("missing.qdx");
  EXPECT_EQ(key(VK_RETURN), kFileDialogRunning);
  EXPECT_STREQ(g_file_dialog.message, "找不到这个文件，请检查文件名。");
  // Typing clears the message.
  type("x");
  EXPECT_STREQ(g_file_dialog.message, "");
  key(VK_HOME);
  for (int i = 0; i < 12; i++) key(VK_DELETE);
  type("nope/a.qdx");
  EXPECT_EQ(key(VK_RETURN), kFileDialogRunning);
  EXPECT_STREQ(g_file_dialog.message, "这个文件夹不存在。");
}

TEST_F(FileDialogTest, PathsLongerThanTheProgramHoldsAreRefused) {
  std::string deep = dir;
  while (deep.size() < 250) {
    deep += "/dddddddddddddddddddd";
    make_folder(deep);
  }
  begin(true, false, deep.c_str());
  type("a_name_that_does_not_fit.qdx");
  EXPECT_EQ(key(VK_RETURN), kFileDialogRunning);
  EXPECT_STREQ(g_file_dialog.message, "路径太长（最多 259 个字节）。");
}

TEST_F(FileDialogTest, NamesOnDiskShowAsGbkAndComeBackAsTheirBytes) {
  make_file(in(U(u8"笔记.qdx")));
  // A name written as GBK bytes (not UTF-8) is shown as it is.
  make_file(in("旧文档.qdx"));
  make_folder(in(U(u8"资料")));
  begin(false);
  // Folders first; GBK order among the files.
  EXPECT_EQ(shown(), (std::vector<std::string>{"资料", "笔记.qdx", "旧文档.qdx"}));
  // The path field shows the folder in GBK too.
  make_file(in(U(u8"资料")) + "/a.qdx");
  type("资料");
  key(VK_RETURN);
  EXPECT_EQ(std::string(g_file_dialog.dir), in(U(u8"资料")));
  EXPECT_EQ(std::string(g_file_dialog.path.text), dir + "/资料");
  key(VK_BACK);

  type("笔记.qdx");
  EXPECT_EQ(key(VK_RETURN), kFileDialogAccepted);
  EXPECT_EQ(std::string(g_file_dialog.result.path), in(U(u8"笔记.qdx")));
  EXPECT_EQ(std::string(g_file_dialog.result.gbk_path), dir + "/笔记.qdx");
  EXPECT_STREQ(g_file_dialog.result.name, "笔记.qdx");
  struct stat st;
  EXPECT_EQ(stat(g_file_dialog.result.path, &st), 0);
}

TEST_F(FileDialogTest, LegacyGbkNamesOpenByTheirOwnBytes) {
  make_file(in("旧文档.qdx"));
  begin(false);
  key(VK_DOWN);
  EXPECT_EQ(key(VK_RETURN), kFileDialogAccepted);
  EXPECT_EQ(std::string(g_file_dialog.result.path), in("旧文档.qdx"));
  EXPECT_STREQ(g_file_dialog.result.name, "旧文档.qdx");
}

TEST_F(FileDialogTest, NewChineseNamesBecomeUtf8OnDisk) {
  begin(true);
  input_text_utf8(U(u8"新文档"));
  step();
  EXPECT_STREQ(g_file_dialog.name.text, "新文档");
  EXPECT_EQ(key(VK_RETURN), kFileDialogAccepted);
  EXPECT_EQ(std::string(g_file_dialog.result.path), in(U(u8"新文档")));
  EXPECT_STREQ(g_file_dialog.result.name, "新文档");
}

TEST(FileNames, Utf8ValidityAndConversion) {
  struct Case {
    const char* bytes;
    bool valid;
  } cases[] = {
      {"plain", true},
      {"\xE7\xAC\x94", true},      // 笔
      {"\xF0\x9F\x98\x80", true},  // outside the BMP
      {"\xC0\x80", false},         // overlong
      {"\xE0\x80\x80", false},     // overlong
      {"\xED\xA0\x80", false},     // surrogate
      {"\xE7\xAC", false},         // cut short
      {"\xF5\x80\x80\x80", false},
      {"\xB1\xCA", false},  // GBK bytes
      {"\x80", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_valid_utf8(c.bytes, static_cast<int>(strlen(c.bytes))), c.valid) << c.bytes;

  char out[64];
  disk_name_to_gbk(U(u8"/home/笔记/旧.qdx"), out, sizeof out);
  EXPECT_STREQ(out, "/home/笔记/旧.qdx");
  // Mixed: a GBK component stays as it is beside a UTF-8 one.
  std::string mixed = std::string("/") + "旧" + "/" + U(u8"新");
  disk_name_to_gbk(mixed.c_str(), out, sizeof out);
  EXPECT_STREQ(out, "/旧/新");
  // A small buffer is never overrun and never ends in half a character.
  char small[6];
  disk_name_to_gbk(U(u8"/笔记本"), small, sizeof small);
  EXPECT_STREQ(small, "/笔记");
  gbk_name_to_disk("笔记", out, sizeof out);
  EXPECT_STREQ(out, U(u8"笔记"));
}

TEST_F(FileDialogTest, OverwriteIsConfirmedOnlyWhenAskedFor) {
  make_file(in("a.txt"), "keep");
  begin(true, true);
  type("a.txt");
  EXPECT_EQ(key(VK_RETURN), kFileDialogRunning);
  EXPECT_TRUE(g_file_dialog.asking);
  // Enter takes the default answer, which is "no".
  EXPECT_EQ(key(VK_RETURN), kFileDialogRunning);
  EXPECT_FALSE(g_file_dialog.asking);
  key(VK_RETURN);
  EXPECT_TRUE(g_file_dialog.asking);
  EXPECT_EQ(key(VK_ESCAPE), kFileDialogRunning);
  EXPECT_FALSE(g_file_dialog.asking);
  key(VK_RETURN);
  EXPECT_EQ(type("y"), kFileDialogAccepted);
  EXPECT_EQ(std::string(g_file_dialog.result.path), in("a.txt"));

  // A new name is never asked about.
  file_dialog_end();
  begin(true, true);
  type("b.txt");
  EXPECT_EQ(key(VK_RETURN), kFileDialogAccepted);

  // Without the flag an existing name is taken at once.
  file_dialog_end();
  begin(true, false);
  type("a.txt");
  EXPECT_EQ(key(VK_RETURN), kFileDialogAccepted);
}

TEST_F(FileDialogTest, TheQuestionsButtonsAnswerWithTheMouse) {
  make_file(in("a.txt"));
  begin(true, true);
  type("a.txt");
  key(VK_RETURN);
  ASSERT_TRUE(g_file_dialog.asking);
  int ax = g_file_dialog.x + (g_file_dialog.width - kFdAskWidth) / 2;
  int ay = g_file_dialog.y + (g_file_dialog.height - kFdAskHeight) / 2 + kFdAskButtonY + 10;
  // "否" is the right-hand button.
  click(ax + kFdAskWidth - kFdMargin - kFdButtonWidth / 2, ay);
  EXPECT_FALSE(g_file_dialog.asking);
  EXPECT_EQ(g_file_dialog.outcome, kFileDialogRunning);
  key(VK_RETURN);
  click(ax + kFdAskWidth - 2 * kFdMargin - kFdButtonWidth - kFdButtonWidth / 2, ay);
  EXPECT_EQ(g_file_dialog.outcome, kFileDialogAccepted);
}

TEST_F(FileDialogTest, ButtonsCancelAndAccept) {
  make_file(in("a.qdx"));
  begin(false);
  int by = g_file_dialog.y + g_file_dialog.height - kFdTypeRowInset + kFdFieldHeight / 2;
  int right = g_file_dialog.x + g_file_dialog.width - kFdMargin;
  type("a.qdx");
  click(right - kFdButtonWidth - kFdMargin - kFdButtonWidth / 2, by);  // "打开"
  EXPECT_EQ(g_file_dialog.outcome, kFileDialogAccepted);
  file_dialog_end();
  begin(false);
  click(right - kFdButtonWidth / 2, by);  // "取消"
  EXPECT_EQ(g_file_dialog.outcome, kFileDialogCancelled);
  file_dialog_end();
  begin(false);
  // A press on the close box released elsewhere is no click.
  push_mouse(kMouseDown, g_file_dialog.x + g_file_dialog.width - 10, g_file_dialog.y + 10);
  push_mouse(kMouseUp, g_file_dialog.x + 100, g_file_dialog.y + 10);
  EXPECT_EQ(step(), kFileDialogRunning);
  click(g_file_dialog.x + g_file_dialog.width - 10, g_file_dialog.y + 10);
  EXPECT_EQ(g_file_dialog.outcome, kFileDialogCancelled);
}

TEST_F(FileDialogTest, AMissingStartFolderFallsBackToTheCurrentOne) {
  begin(false, false, (dir + "/gone").c_str());
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_STREQ(g_file_dialog.dir, cwd);
}

TEST_F(FileDialogTest, AFolderBeyondTheCapacityIsCutAndSaysSo) {
  for (int i = 0; i < kFileDialogEntryCapacity + 5; i++)
    make_file(in(std::string("n").append(std::to_string(10000 + i)).append(".qdx").c_str()));
  begin(false);
  EXPECT_EQ(g_file_dialog.entry_count, kFileDialogEntryCapacity);
  EXPECT_TRUE(g_file_dialog.entries_cut);
}

TEST_F(FileDialogTest, DrawingShadesTheWindowAndKeepsItsDrawingState) {
  make_file(in("a.qdx"));
  begin(false);
  IMAGE* w = windowimage();
  fillcolor(0xFFFFFFFF, w);
  fillbox(0, 0, imagewidth(w), imageheight(w), w);
  pencolor(0xFF123456, w);
  usefont(30, 0, "Tahoma", w);
  file_dialog_draw(w);
  // Outside the dialog: white shaded by the dialog's shade.
  EXPECT_EQ(getpixel(2, 2, w) & 0xFFFFFF,
            blend_pixel(0xFFFFFFFF, kFdShade, kFdShadeAlpha) & 0xFFFFFF);
  // The title bar and the list's background.
  EXPECT_EQ(getpixel(g_file_dialog.x + 200, g_file_dialog.y + 5, w) & 0xFFFFFF,
            kFdTitleBack & 0xFFFFFF);
  EXPECT_EQ(getpixel(g_file_dialog.x + g_file_dialog.width / 2, row_y(3), w) & 0xFFFFFF,
            kFdFieldBack & 0xFFFFFF);
  // The window's own drawing state is as it was.
  EXPECT_EQ(w->line_colour, 0xFF123456u);
  EXPECT_EQ(w->font.lfHeight, 30);
  EXPECT_EQ(w->viewport.right, imagewidth(w));
}

TEST_F(FileDialogTest, ASmallWindowGetsASmallerDialogInsideIt) {
  openwindow(500, 360, kWindowFlagsProgram);
  begin(false);
  file_dialog_draw(nullptr);
  EXPECT_GE(g_file_dialog.x, 0);
  EXPECT_GE(g_file_dialog.y, 0);
  EXPECT_LE(g_file_dialog.x + g_file_dialog.width, 500);
  EXPECT_LE(g_file_dialog.y + g_file_dialog.height, 360);
  openwindow(1100, 690, kWindowFlagsProgram);
}

}  // namespace
