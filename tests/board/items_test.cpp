// Embedded items on the board of a real workspace: files dropped on cards
// through the window's drop queue (at the caret of the card with the
// keyboard, else at the end of the body), refusals told once, the picture's
// files and the body kept after reopening, and fetched link titles taken
// into the card that waits for them.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/items.h"
#include "core/settings.h"
#include "net/net.h"
#include "platform/input.h"
#include "platform/picture.h"
#include "tests/board/board_workspace.h"
#include "text/items.h"
#include "text/text.h"

namespace {

int fake_today() { return 20260305; }

std::string body_of(int v) {
  TextArea* a = view_area(v);
  return a ? std::string(a->text, a->length) : std::string();
}

class BoardItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    open_fresh_board(&dir_, 777,
                     {kLinksPerNode, kFramesPerSection, kNodesPerFrame, kParagraphsPerDraft},
                     fake_today);
    g_board_items = BoardItemsState{};
    g_board_items.titles_seen = g_net.titles_finished.load();
    DropMessage stale;
    while (input_pop_drop(&stale)) {
    }
    png_ = dir_ + "/photo.png";
    std::vector<uint32_t> px(320 * 200, 0xFF2060C0);
    ASSERT_EQ(picture_write_png(png_.c_str(), px.data(), 320, 200), 0);
  }
  void TearDown() override {
    for (int v = 0; v < g_board.count; v++)
      if (view_record(v)) forget_title_targets(view_record(v), kNodeRecordSize);
    board_focus_body(kNoView);
    close_board(dir_);
  }

  int card(const char* title, int x, int y, const char* text) {
    int v = node_create(title, x, y);
    EXPECT_GE(v, 0);
    view_move_to(v, static_cast<float>(x), static_cast<float>(y));
    board_store_position(v);
    TextArea* a = view_area(v);
    textarea_set_text(a, text, static_cast<int>(strlen(text)));
    return v;
  }
  void reopen() {
    board_save_bodies(true);
    board_close_frame();
    unload_workspace();
    ASSERT_EQ(check_workspace(), 0);
    ASSERT_EQ(load_workspace(), 0);
    board_open_frame(0, 0);
  }
  // Drops `path` at window point (x, y) the way the window reports it.
  void drop(int x, int y, const std::string& path) {
    input_push_drop(x, y, path.c_str());
    board_items_frame();
  }

  std::string dir_, png_;
};

TEST_F(BoardItemsTest, DropGoesToTheEndOfABodyWithoutTheKeyboard) {
  int v = card("证物", 600, 300, "hello");
  board_focus_body(kNoView);
  drop(view_x(v) + 100, view_y(v) + 90, png_);
  EXPECT_EQ(body_of(v).substr(0, 15), "hello\n**img:00\n");
  EXPECT_EQ(item_type(view_record(v), 0), kItemPicture);
  EXPECT_STREQ(board_items_message(), "");
  char path[kStorePathCapacity], preview[kStorePathCapacity];
  ASSERT_TRUE(item_picture_path(view_record(v), 0, path, sizeof path));
  ASSERT_TRUE(item_preview_path(path, preview, sizeof preview));
  EXPECT_TRUE(file_exists(path));
  EXPECT_TRUE(file_exists(preview));

  // The body and its entry are on disk: reopened, the card shows the item.
  std::string title = "证物";
  reopen();
  int w = -1;
  for (int k = 0; k < g_board.count; k++)
    if (title == node_title(view_record(k))) w = k;
  ASSERT_GE(w, 0);
  EXPECT_EQ(body_of(w).substr(0, 15), "hello\n**img:00\n");
  EXPECT_EQ(item_type(view_record(w), 0), kItemPicture);
  TextArea* a = view_area(w);
  EXPECT_EQ(a->lines[1].kind, kLinePictureItem);
}

TEST_F(BoardItemsTest, DropGoesToTheCaretOfTheCardWithTheKeyboard) {
  int v = card("照片", 600, 300, "hello");
  board_focus_body(v);
  TextArea* a = view_area(v);
  a->caret = 0;
  textarea_layout(a, false);
  drop(view_x(v) + 100, view_y(v) + 90, png_);
  EXPECT_EQ(body_of(v).substr(0, 14), "**img:00\nhello");
}

TEST_F(BoardItemsTest, DropsBesideCardsOrThatFailAreRefused) {
  int v = card("a", 600, 300, "x");
  int first = g_board.count;
  drop(100, 900, png_);  // the empty board
  EXPECT_EQ(body_of(v).substr(0, 1), "x");
  EXPECT_EQ(item_type(view_record(v), 0), kItemFree);
  EXPECT_EQ(g_board.count, first);
  EXPECT_STREQ(board_items_message(), "");

  std::string damaged = dir_ + "/damaged.jpg";
  FILE* f = fopen(damaged.c_str(), "wb");
  fputs("\xFF\xD8\xFF\xE0 not really a jpeg", f);
  fclose(f);
  drop(view_x(v) + 100, view_y(v) + 90, damaged);
  EXPECT_EQ(item_type(view_record(v), 0), kItemFree);
  EXPECT_NE(std::string(board_items_message()).find("damaged.jpg"), std::string::npos);
  board_items_clear_message();
  EXPECT_STREQ(board_items_message(), "");

  // A path too long for the drop queue never arrives.
  input_push_drop(view_x(v) + 100, view_y(v) + 90, std::string(kDropPathCapacity, 'a').c_str());
  DropMessage m;
  EXPECT_FALSE(input_pop_drop(&m));
}

TEST_F(BoardItemsTest, AFetchedTitleIsTakenInAndSaved) {
  int v = card("网页", 600, 300, "");
  board_focus_body(v);
  TextArea* a = view_area(v);
  // A port nobody listens on: the fetch fails fast with the failure title.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  socklen_t len = sizeof sa;
  getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  close(fd);
  std::string url = "http://127.0.0.1:" + std::to_string(ntohs(sa.sin_port)) + "/x";
  int finished = g_net.titles_finished.load();
  ASSERT_EQ(items_add_link(a, url.data(), static_cast<int>(url.size()), nullptr), kItemDone);
  EXPECT_EQ(a->lines[0].kind, kLineLinkPendingItem);
  for (int i = 0; i < 1000 && g_net.titles_finished.load() == finished; i++) usleep(10000);
  ASSERT_GT(g_net.titles_finished.load(), finished);
  a->changed = 0;
  g_board.views[v].area_dirty = false;
  board_items_frame();
  EXPECT_EQ(a->lines[0].kind, kLineLinkItem);
  EXPECT_EQ(a->changed.load(), 1);
  EXPECT_TRUE(g_board.views[v].area_dirty);
  // Nothing new: the next frame leaves the card alone.
  a->changed = 0;
  board_items_frame();
  EXPECT_EQ(a->changed.load(), 0);
}

}  // namespace
