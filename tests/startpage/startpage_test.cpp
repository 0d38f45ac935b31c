// The start page driven through the input queues in a scratch base
// directory, with the document opener run in place of its thread.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/workers.h"
#include "core/settings.h"
#include "core/state.h"
#include "gfx/gfx.h"
#include "platform/window.h"
#include "store/store.h"
#include "tests/startpage/fixture.h"
#include "ui/dialogs.h"
#include "ui/startpage.h"

namespace {

// Holds the URLs the page asked to open, recorded by record_url in place of a browser. SetUp
// clears it, and the link test clears it for each case.
std::vector<std::string> g_urls;
int record_url(const char* url) {
  g_urls.push_back(url);
  return 0;
}

// Stand-ins for the opener's outcome.
void opener_refused_in_use() {
  // With document_ready set, the page sees a finished opening whose result is kOpenRefused. The
  // tests below expect the entry to be marked in use and the page to return to idle.
  g_workers.settings_result = -2;
  g_workers.open_result = kOpenRefused;
  g_workers.document_ready = 1;
}
// Leaves document_ready unset, so the page keeps waiting in kStartLoading.
void opener_still_loading() {}
void opener_workspace_damaged() {
  // The settings are really opened here, so the test can check that an open_result of -1 makes the
  // page close them again and leave doc_path empty.
  open_document_settings(g_store.document_path);
  g_workers.settings_result = 0;
  g_workers.open_result = -1;
  g_workers.document_ready = 1;
}

class StartPageTest : public ::testing::Test {
 protected:
  std::string base;
  std::string workspace;

  // The global state is reset before app_build_paths, so the workspace and the recent list come
  // from this test's scratch base. read_recent runs after the paths exist. The clock, URL and
  // opener hooks are swapped in before start_page_begin.
  void SetUp() override {
    base = make_scratch("start");
    ASSERT_FALSE(base.empty());
    app_state_reset();
    settings_reset();
    workers_reset();
    store_reset();
    app_build_paths(base.c_str());
    workspace = g_app.workspace_dir;
    read_recent();
    input_clear();
    g_urls.clear();
    g_start.now_ms = test_clock;
    g_start.open_url = record_url;
    g_start.start_opener = open_document_now;
    // Cleared so that a test comparing the posted notice sees only what its own opening posted.
    g_box.notice_posted[0] = '\0';
    g_file_dialog.now_ms = test_clock;
    start_page_begin();
  }
  void TearDown() override {
    start_page_end();
    close_document_settings();
    unload_workspace();
    input_clear();
    // Tests swap the opener, so it is put back here for the next test.
    g_start.start_opener = open_document_now;
    remove_tree(base);
  }

  int step() { return start_page_step(); }
  // Both press and release are queued before one step, so the page handles the whole click in a
  // single frame.
  void click(int x, int y) {
    push_mouse(kMouseDown, x, y);
    push_mouse(kMouseUp, x, y);
    step();
  }
  void move(int x, int y) {
    // Flags 0 means no button is held, so this only hovers.
    push_mouse(kMouseMove, x, y, 0);
    step();
  }
  // A row's centre on the page (k visible rows from the top).
  static int row_y(int k) { return kStartListY + kStartRowPitch * k + kStartRowPitch / 2; }
  // 100 pixels into the list, which falls inside any row horizontally.
  static constexpr int kRowX = kStartListX + 100;

  // Creates through the page: the button, a typed name, Enter, and the
  // frames that follow.
  int create(const char* typed) {
    click(kStartNewX + 90, kStartButtonY + 16);
    EXPECT_EQ(g_start.dialog, kStartCreateDialog);
    push_text(typed);
    push_key(VK_RETURN);
    // Both steps are needed because accepting the dialog and reporting the opening happen in
    // separate frames. The second step's result is what callers compare with kStartOpened.
    step();  // the dialog accepts; the opener runs
    return step();
  }
  // Only list entries named docN.qdx under the workspace are added, and write_recent saves them to
  // disk. No document files are created.
  void fill_recent(int n, int from = 0) {
    for (int i = from; i < from + n; i++) {
      std::string name = "doc" + std::to_string(i) + ".qdx";
      add_recent(name.c_str(), (workspace + "/" + name).c_str());
    }
    write_recent();
  }
  std::string entry_name(int i) {
    // Name and path sit at fixed offsets inside the raw entry bytes, and each is read up to its
    // terminating NUL.
    return reinterpret_cast<const char*>(recent_entry(i) + kRecentNameOffset);
  }
  std::string entry_path(int i) {
    return reinterpret_cast<const char*>(recent_entry(i) + kRecentPathOffset);
  }
  uint32_t page_pixel(int x, int y) {
    start_page_draw();
    // The page is redrawn first so the pixel reflects the current state. The mask drops the top
    // byte before comparing with the colour constants.
    return getpixel(x, y, g_start.page) & 0xFFFFFF;
  }
  std::vector<uint32_t> region(int x0, int y0, int w, int h) {
    start_page_draw();
    std::vector<uint32_t> v;
    for (int y = y0; y < y0 + h; y++)
      for (int x = x0; x < x0 + w; x++) v.push_back(getpixel(x, y, g_start.page) & 0xFFFFFF);
    return v;
  }
  // Pixels near a colour (text edges are blended with what is behind).
  int count_colour(int x0, int y0, int w, int h, uint32_t colour) {
    int n = 0;
    for (uint32_t p : region(x0, y0, w, h)) {
      bool near = true;
      // Each of the three low bytes must differ by less than 40 in either direction. For example,
      // 0x303030 against 0x101010 differs by 32 per channel and is counted.
      for (int shift : {0, 8, 16}) {
        int a = (p >> shift) & 0xFF, b = (colour >> shift) & 0xFF;
        near = near && a - b < 40 && b - a < 40;
      }
      n += near;
    }
    return n;
  }
};

TEST(StartPageRules, NamesBecomeDocumentsOrAreIgnored) {
  struct Case {
    const char* chosen;
    const char* created;  // after creating
    bool loadable;        // accepted when loading
  } cases[] = {
      {"notes", "notes.qdx", false},
      {"notes.qdx", "notes.qdx", true},
      {"my.notes", "my.notes.qdx", false},
      {"a.b.qdx", "a.b.qdx.qdx", false},  // from the first '.' on
      {"a.QDX", "a.QDX.qdx", false},
      {"trail.", "trail..qdx", false},
      {"笔记", "笔记.qdx", false},
      {"笔记.qdx", "笔记.qdx", true},
  };
  // Each chosen name is fixed up as a new document and also checked as a name to load. The
  // expected results treat ".qdx" as the extension only when it starts at the first '.' and is
  // lower case.
  for (const Case& c : cases) {
    char path[kFileDialogPathCapacity];
    char name[kFileDialogNameCapacity];
    snprintf(path, sizeof path, "/w/%s", c.chosen);
    snprintf(name, sizeof name, "%s", c.chosen);
    // start_fix_new_name returns 1 when it appended ".qdx" and 0 when the name already qualified.
    bool appended = strcmp(c.chosen, c.created) != 0;
    EXPECT_EQ(start_fix_new_name(path, sizeof path, name, sizeof name), appended ? 1 : 0);
    EXPECT_STREQ(name, c.created);
    EXPECT_EQ(std::string(path), std::string("/w/") + c.created);
    EXPECT_EQ(start_name_is_document(c.chosen), c.loadable) << c.chosen;
  }
  // No room for the extension: refused, nothing changed.
  char path[8] = "/w/abc";
  // "/w/abc" plus ".qdx" needs 11 bytes with the NUL, but the buffers hold 8, so the call returns
  // -1.
  char name[8] = "abc";
  EXPECT_EQ(start_fix_new_name(path, sizeof path, name, sizeof name), -1);
  EXPECT_STREQ(path, "/w/abc");
}

TEST(StartPageRules, ThumbIsTheTrackTimesEightRowsOverTheCount) {
  struct Case {
    int n, height;
  } cases[] = {{0, 430}, {1, 430}, {4, 430}, {8, 430}, {9, 382}, {16, 215}, {20, 172}};
  // Eight rows always fit, so up to 8 entries get the full 430 pixels. Beyond that the height is
  // 430 * 8 / n in integers: for 9 it is 3440 / 9 = 382, and for 20 it is 172.
  for (const Case& c : cases) EXPECT_EQ(start_thumb_height(c.n), c.height) << c.n;
}

// Centred where the page fits; on a smaller screen its top-left corner
// stays on the screen (a 1024 x 768 screen used to cut off its title).
TEST(StartPagePlace, CentredButNeverOffTheTopLeft) {
  struct Case {
    int sx, sy, sw, sh, x, y;
  } cases[] = {
      {0, 0, 1920, 1080, 410, 195}, {0, 0, 1366, 768, 133, 39},    {0, 0, 1024, 768, 0, 39},
      {0, 0, 800, 600, 0, 0},       {1920, 0, 1024, 600, 1920, 0},  // a second screen to the right
  };
  // The expected values fit a page 1100 by 690. On 1920 x 1080, (1920 - 1100) / 2 = 410 and (1080
  // - 690) / 2 = 195. At a width of 1024 the centred x would be -38, so it is held at the screen's
  // left edge, which for the second screen is 1920.
  for (const Case& c : cases) {
    int x = -1, y = -1;
    start_page_origin(c.sx, c.sy, c.sw, c.sh, &x, &y);
    EXPECT_EQ(x, c.x) << c.sw << "x" << c.sh;
    EXPECT_EQ(y, c.y) << c.sw << "x" << c.sh;
  }
}

TEST_F(StartPageTest, ANameTypedAsNotesBecomesNotesQdxListedAsNotes) {
  EXPECT_EQ(create("notes"), kStartOpened);
  std::string path = workspace + "/notes.qdx";
  ASSERT_EQ(recent_count(), 1);
  EXPECT_EQ(entry_name(0), "notes");
  EXPECT_EQ(entry_path(0), path);
  EXPECT_STREQ(g_settings.doc_path, path.c_str());
  EXPECT_STREQ(start_page_document_name(), "notes");
  struct stat st;
  // Creating also makes a folder with the bare name beside the document file.
  EXPECT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, kDocFileSize);
  EXPECT_EQ(stat((workspace + "/notes").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The list on disk holds it too.
  read_recent();
  EXPECT_EQ(find_recent(path.c_str()), 0);
}

TEST_F(StartPageTest, WithTwentyEntriesANewDocumentReplacesTheLastAndMovesToTheTop) {
  fill_recent(kRecentMax);
  std::string last = entry_path(kRecentMax - 1);
  std::vector<std::string> before;
  for (int i = 0; i < kRecentMax - 1; i++) before.push_back(entry_path(i));
  EXPECT_EQ(create("fresh"), kStartOpened);
  EXPECT_EQ(recent_count(), kRecentMax);
  EXPECT_EQ(entry_name(0), "fresh");
  // Each earlier entry moved down by one place, and the old last entry fell off.
  for (int i = 1; i < kRecentMax; i++) EXPECT_EQ(entry_path(i), before[i - 1]) << i;
  EXPECT_EQ(find_recent(last.c_str()), -1);
}

TEST_F(StartPageTest, ChoosingAListedDocumentMovesItToTheTopWithoutAddingIt) {
  fill_recent(5);
  std::string third = entry_path(2);
  click(kRowX, row_y(2));
  // The click frame starts the opening, and this next step reports it finished. The list length
  // stays 5, so the entry was moved rather than added twice.
  EXPECT_EQ(step(), kStartOpened);
  EXPECT_EQ(recent_count(), 5);
  EXPECT_EQ(entry_path(0), third);
  EXPECT_STREQ(g_settings.doc_path, third.c_str());
}

TEST_F(StartPageTest, LoadingIgnoresNamesThatAreNotDocuments) {
  // These files exist, so their refusal comes from the name alone and not from a missing file.
  make_file(workspace + "/notes.txt");
  make_file(workspace + "/a.b.qdx");
  struct Case {
    const char* name;
    bool opens;
  } cases[] = {{"notes.txt", false}, {"a.b.qdx", false}};
  for (const Case& c : cases) {
    click(kStartOpenX + 90, kStartButtonY + 16);
    ASSERT_EQ(g_start.dialog, kStartLoadDialog);
    push_text(c.name);
    push_key(VK_RETURN);
    step();
    EXPECT_EQ(g_start.dialog, kStartNoDialog) << c.name;
    EXPECT_EQ(g_start.mode, kStartIdle) << c.name;
    EXPECT_EQ(recent_count(), 0) << c.name;
  }
  // A real document loads.
  int fd = open((workspace + "/real.qdx").c_str(), O_WRONLY | O_CREAT, 0644);
  close(fd);
  click(kStartOpenX + 90, kStartButtonY + 16);
  push_text("real.qdx");
  push_key(VK_RETURN);
  step();
  EXPECT_EQ(step(), kStartOpened);
  EXPECT_EQ(entry_name(0), "real");
}

TEST_F(StartPageTest, CancellingTheDialogLeavesThePageAsItWas) {
  fill_recent(2);
  click(kStartNewX + 90, kStartButtonY + 16);
  push_key(VK_ESCAPE);
  // Escape closes the dialog within the frame, and the page keeps running with the list untouched.
  EXPECT_EQ(step(), kStartRunning);
  EXPECT_EQ(g_start.dialog, kStartNoDialog);
  EXPECT_EQ(g_start.mode, kStartIdle);
  EXPECT_EQ(recent_count(), 2);
}

TEST_F(StartPageTest, TheReleaseThatFollowsTheDialogIsNoClickOnThePage) {
  make_file(workspace + "/a.qdx");
  make_file(workspace + "/b.qdx");
  make_file(workspace + "/x.qdx");
  // The opener does nothing, so the page stays up while loading and could still receive the
  // release.
  g_start.start_opener = opener_still_loading;  // the page stays up, loading
  click(kStartOpenX + 90, kStartButtonY + 16);
  start_page_draw();  // places the dialog
  // Row 2 of the dialog lies over the first article link of the page.
  int x = kStartLearnTextX + 10;
  // The dialog top, the list offset, the 1-pixel border and two rows reach row 2. The final
  // kFdRowHeight - 4 puts the point near that row's bottom, where it overlaps the link.
  int y = g_file_dialog.y + kFdListTop + 1 + 2 * kFdRowHeight + kFdRowHeight - 4;
  ASSERT_GT(y, 258);
  click(x, y);
  g_test_now_ms += 100;
  // Within 100 ms of the first click, a second press on the same row accepts it. The dialog closes
  // on that press, and the release that follows must not reach the link underneath.
  push_mouse(kMouseDown, x, y);  // the second press accepts x.qdx
  step();
  EXPECT_EQ(g_start.dialog, kStartNoDialog);
  push_mouse(kMouseUp, x, y);
  step();
  EXPECT_TRUE(g_urls.empty());
  EXPECT_EQ(entry_name(0), "x");
}

TEST_F(StartPageTest, ADocumentInUseShowsTheLockAndCannotBeOpened) {
  fill_recent(3);
  // Another copy of the program holds entry 1.
  std::string held = entry_path(1);
  int fd = open(held.c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  // An open-file-description lock on the whole file conflicts with other descriptions, even in the
  // same process. The page's own probe therefore sees it as held by another copy until this fd is
  // closed.
  ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &fl), 0);

  std::vector<uint32_t> free_row = region(kStartListX + kStartLockDx, row_y(1) - 13, 16, 16);
  // The clock is moved on by the probe interval so that the next step looks at the files again.
  g_test_now_ms += kStartInUseProbeMs;  // the page looks again
  step();
  EXPECT_NE(recent_entry(1)[kRecentInUseOffset], 0);
  std::vector<uint32_t> held_row = region(kStartListX + kStartLockDx, row_y(1) - 13, 16, 16);
  int changed = 0;
  for (size_t i = 0; i < free_row.size(); i++) changed += free_row[i] != held_row[i];
  // The lock picture must alter more than 20 of the 256 pixels in the 16 x 16 box.
  EXPECT_GT(changed, 20);  // the lock picture
  move(kRowX, row_y(1));
  EXPECT_EQ(g_start.hover_row, 1);
  // Hovering a held row shows a message drawn in kStartMessageColour.
  EXPECT_GT(count_colour(kStartMessageX, kStartMessageY, 300, 24, kStartMessageColour), 20);
  click(kRowX, row_y(1));
  EXPECT_EQ(step(), kStartRunning);
  EXPECT_EQ(g_start.mode, kStartIdle);
  EXPECT_EQ(entry_path(1), held);  // not moved
  EXPECT_STREQ(g_settings.doc_path, "");

  // Creating the same path again finds its entry and refuses it too.
  EXPECT_EQ(start_choose_document(held.c_str(), "doc1.qdx"), -1);
  EXPECT_EQ(recent_count(), 3);

  // The other copy closes it: the next look clears the flag and it opens.
  close(fd);
  g_test_now_ms += kStartInUseProbeMs;
  step();
  EXPECT_EQ(recent_entry(1)[kRecentInUseOffset], 0);
  click(kRowX, row_y(1));
  EXPECT_EQ(step(), kStartOpened);
  EXPECT_EQ(entry_path(0), held);
}

TEST_F(StartPageTest, AFlagSetAtStartRefusesEvenBeforeTheNextLook) {
  fill_recent(2);
  std::string held = entry_path(0);
  int fd = open(held.c_str(), O_RDWR | O_CREAT, 0644);
  struct flock fl {};
  fl.l_type = F_WRLCK;
  ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &fl), 0);
  // scan_recent_flags marks held entries at once, so the click is refused without moving the clock
  // forward.
  scan_recent_flags();
  click(kRowX, row_y(0));
  EXPECT_EQ(g_start.mode, kStartIdle);
  close(fd);
}

TEST_F(StartPageTest, TheOpenersRefusalBringsThePageBack) {
  fill_recent(2);
  g_start.start_opener = opener_refused_in_use;
  click(kRowX, row_y(1));  // the stand-in answers within the same frame
  EXPECT_EQ(g_start.outcome, kStartRunning);
  EXPECT_EQ(g_start.mode, kStartIdle);
  // The entry moved to the top when chosen, and the refusal then marked it in use.
  EXPECT_NE(recent_entry(0)[kRecentInUseOffset], 0);  // it had moved to the top

  // The next attempt waits for its own opener, not the refusal left behind.
  g_start.start_opener = opener_still_loading;
  click(kRowX, row_y(1));
  step();
  // The page is waiting in kStartLoading, so the stale document_ready from the refused attempt did
  // not end this one.
  EXPECT_EQ(g_start.mode, kStartLoading);
}

TEST_F(StartPageTest, AWorkspaceThatCannotBeLoadedIsNotHandedOver) {
  fill_recent(1);
  g_start.start_opener = opener_workspace_damaged;
  click(kRowX, row_y(0));
  EXPECT_EQ(step(), kStartRunning);
  EXPECT_EQ(g_start.mode, kStartIdle);
  EXPECT_STREQ(g_settings.doc_path, "");  // the document was closed again
  EXPECT_GT(count_colour(kStartMessageX, kStartMessageY, 300, 24, kStartMessageColour), 20);
  // Once kStartMessageMs has passed, the message is no longer drawn.
  g_test_now_ms += kStartMessageMs;
  EXPECT_EQ(count_colour(kStartMessageX, kStartMessageY, 300, 24, kStartMessageColour), 0);
}

// The opener loaded the document but found a damaged frame record and a
// settings record it could not read.
void opener_found_damage() {
  open_document_now();
  g_settings.doc_unsaved = true;
  DamageReport& d = g_store.damage;
  d.frames = 1;
  // The third field, 3, is the frame that the test expects the board to start on.
  d.first_frame = {0, 0, 3, 0};
  snprintf(d.first_name, sizeof d.first_name, "%s", "plans");
  d.recovered = 2;
}

TEST_F(StartPageTest, WhatTheOpenerFoundIsPostedOnceForTheMainWindow) {
  fill_recent(1);
  g_start.start_opener = opener_found_damage;
  click(kRowX, row_y(0));
  EXPECT_EQ(step(), kStartOpened);
  char damage[512];
  ASSERT_GT(format_damage_notice(g_store.damage, damage, sizeof damage), 0);
  // The posted notice is the unsaved text, a newline, then the same damage notice
  // format_damage_notice builds.
  EXPECT_EQ(std::string(g_box.notice_posted), std::string(kDocUnsavedText) + "\n" + damage);
  // The board starts on the frame that took the recovered notes.
  EXPECT_EQ(get_u32(g_settings.doc + kDocFrameIndexOffset), 3u);
  ASSERT_TRUE(box_show_posted_notice());
  EXPECT_EQ(box_type(), kBoxNotice);
  box_close();
  // Showing the posted notice consumes it, so a second call finds nothing.
  EXPECT_FALSE(box_show_posted_notice()) << "told once";
}

TEST_F(StartPageTest, AnOpeningWithNothingWrongPostsNothing) {
  fill_recent(1);
  click(kRowX, row_y(0));
  EXPECT_EQ(step(), kStartOpened);
  EXPECT_STREQ(g_box.notice_posted, "");
}

TEST_F(StartPageTest, TheScrollBarShowsOnlyWhenRowsDoNotFit) {
  fill_recent(4);
  for (int y : {5, 100, 300}) {
    // With 4 entries everything fits, so neither the thumb colour nor the track colour appears in
    // the bar.
    EXPECT_NE(page_pixel(kStartScrollX + 5, kStartScrollY + y), kStartThumb & 0xFFFFFF);
    EXPECT_NE(page_pixel(kStartScrollX + 5, kStartScrollY + y), kStartTrack & 0xFFFFFF);
  }
  fill_recent(12, 4);  // 16 entries
  // Thumb 215 high at the top, track below it.
  EXPECT_EQ(page_pixel(kStartScrollX + 5, kStartScrollY + 5), kStartThumb & 0xFFFFFF);
  EXPECT_EQ(page_pixel(kStartScrollX + 5, kStartScrollY + 213), kStartThumb & 0xFFFFFF);
  EXPECT_EQ(page_pixel(kStartScrollX + 5, kStartScrollY + 217), kStartTrack & 0xFFFFFF);
}

TEST_F(StartPageTest, WheelAndThumbScrollByWholeRowsWithinTheList) {
  fill_recent(16);
  // A negative wheel moves down by one row per kWheelStep, so -3 steps give first_row 3.
  push_mouse(kMouseWheel, kRowX, row_y(1), 0, -3 * kWheelStep);
  step();
  EXPECT_EQ(g_start.first_row, 3);
  push_mouse(kMouseWheel, kRowX, row_y(1), 0, -30 * kWheelStep);
  step();
  // 30 steps would pass the end, so first_row is held at 16 - 8 = 8, the last place where eight
  // rows fill the list.
  EXPECT_EQ(g_start.first_row, 8);  // n - 8
  EXPECT_EQ(page_pixel(kStartScrollX + 5, kStartScrollY + kStartScrollHeight - 3),
            kStartThumb & 0xFFFFFF);
  push_mouse(kMouseWheel, kRowX, row_y(1), 0, 30 * kWheelStep);
  step();
  EXPECT_EQ(g_start.first_row, 0);
  // Dragging the thumb: 107 pixels down is four rows of 26.9.
  push_mouse(kMouseDown, kStartScrollX + 5, kStartScrollY + 100);
  push_mouse(kMouseMove, kStartScrollX + 5, kStartScrollY + 207, kButtonLeft);
  step();
  EXPECT_EQ(g_start.first_row, 4);
  push_mouse(kMouseMove, kStartScrollX + 5, kStartScrollY + 900, kButtonLeft);
  push_mouse(kMouseUp, kStartScrollX + 5, kStartScrollY + 900);
  step();
  // Dragging far below the track clamps at 8, and the release in the same frame ends the drag.
  EXPECT_EQ(g_start.first_row, 8);
  EXPECT_FALSE(g_start.thumb_drag);
  // The rows follow: the first visible row is entry 8.
  click(kRowX, row_y(0));
  EXPECT_EQ(step(), kStartOpened);
  EXPECT_EQ(entry_name(0), "doc8");
}

TEST_F(StartPageTest, TheLinksOpenTheirArticles) {
  struct Case {
    int x, y, article;
  } cases[] = {{503, 266, 66}, {503, 296, 67}, {503, 326, 68},
               {747, 266, 69}, {497, 431, 70}, {497, 461, 71}};
  for (const Case& c : cases) {
    g_urls.clear();
    click(c.x, c.y);
    ASSERT_EQ(g_urls.size(), 1u) << c.article;
    // Each link opens BREVIX_SITE_URL followed by the quick article path and its number.
    EXPECT_EQ(g_urls[0],
              std::string(BREVIX_SITE_URL) + "/quick/?article_id=" + std::to_string(c.article));
  }
  // Empty slots are not links.
  g_urls.clear();
  // These points sit in slots with no article, and clicking them records no URL.
  click(625, 266);
  click(717, 431);
  EXPECT_TRUE(g_urls.empty());
}

TEST(StartPageBrowser, SpawnsWithoutWaitingAndReportsAMissingProgram) {
  // 0 means "true" was started without waiting for it; -1 means the program could not be run.
  EXPECT_EQ(spawn_detached("true", "x"), 0);
  EXPECT_EQ(spawn_detached("/nonexistent/browser", "x"), -1);
}

TEST_F(StartPageTest, CloseEndsThePageOnlyWhileIdle) {
  fill_recent(1);
  // The mode is set directly to simulate a load in progress without running any opener.
  g_start.mode = kStartLoading;
  click(kStartCloseX + 20, kStartBoxY + 14);
  EXPECT_EQ(g_start.outcome, kStartRunning);
  g_start.mode = kStartIdle;
  click(kStartCloseX + 20, kStartBoxY + 14);
  EXPECT_EQ(g_start.outcome, kStartClosed);
}

TEST_F(StartPageTest, TheButtonsAndRowsDoNothingWhileLoading) {
  fill_recent(2);
  g_start.mode = kStartLoading;
  click(kStartNewX + 90, kStartButtonY + 16);
  click(kStartOpenX + 90, kStartButtonY + 16);
  click(kRowX, row_y(1));
  EXPECT_EQ(g_start.dialog, kStartNoDialog);
  EXPECT_EQ(entry_name(0), "doc0");
  // The page is set back to idle before TearDown ends it.
  g_start.mode = kStartIdle;
}

TEST_F(StartPageTest, TheTopBandMovesTheWindowAndTheMinimiseBoxMinimises) {
  int x0 = g_window.x, y0 = g_window.y;
  push_mouse(kMouseDown, 700, 40);
  push_mouse(kMouseMove, 750, 60, kButtonLeft);
  push_mouse(kMouseUp, 750, 60);
  step();
  // A press in the top band followed by a drag moves the window by the mouse offset, here 50 and
  // 20.
  EXPECT_EQ(g_window.x, x0 + 50);
  EXPECT_EQ(g_window.y, y0 + 20);
  EXPECT_FALSE(g_start.window_drag);
  click(kStartMinX + 20, kStartBoxY + 14);
  EXPECT_TRUE(g_window.minimised);
  // The window is restored so that later tests start unminimised.
  window_restore();
}

TEST_F(StartPageTest, LoadingShowsTheBarAndThePercentageLine) {
  g_start.mode = kStartLoading;
  g_app.load_progress = 50.0f;
  snprintf(g_store.progress_item, sizeof g_store.progress_item, "%s", "第一节");
  // At 50 percent the bar ends 50 * kStartProgressPerPercent pixels from its left. The pixels 2
  // either side of that end show where the fill stops.
  int bar_end = kStartProgressX + static_cast<int>(50 * kStartProgressPerPercent);
  EXPECT_EQ(page_pixel(kStartProgressX + 2, kStartProgressBottom - 2),
            kStartProgressBar & 0xFFFFFF);
  EXPECT_EQ(page_pixel(bar_end - 2, kStartProgressBottom - 2), kStartProgressBar & 0xFFFFFF);
  EXPECT_EQ(page_pixel(bar_end + 2, kStartProgressBottom - 2), kStartBackground & 0xFFFFFF);
  EXPECT_GT(count_colour(kStartProgressTextX, kStartProgressTextY, 200, 20, kStartProgressText),
            10);
  g_start.mode = kStartIdle;
  // In idle mode the bar is not drawn, and the plain background shows in its place.
  EXPECT_EQ(page_pixel(kStartProgressX + 2, kStartProgressBottom - 2), kStartBackground & 0xFFFFFF);
  g_app.load_progress = 0;
}

TEST_F(StartPageTest, PathsTheStoreCannotHoldAreRefusedBeforeTheyAreListed) {
  std::string longer = workspace + "/" + std::string(210, 'n') + ".qdx";
  // A 210-character name makes the path too long for the store, so the call returns -2. Nothing is
  // listed and no loading starts.
  EXPECT_EQ(start_choose_document(longer.c_str(), "long.qdx"), -2);
  EXPECT_EQ(recent_count(), 0);
  EXPECT_EQ(g_start.mode, kStartIdle);
}

}  // namespace
