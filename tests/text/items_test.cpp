// Embedded items in node bodies: link items from pasted addresses with
// their title fetch, markers in the layout, Backspace freeing entries,
// copying, picture and file items from path lists, and opening items.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "net/net.h"
#include "platform/clipboard.h"
#include "platform/picture.h"
#include "platform/window.h"
#include "store/store.h"
#include "text/items.h"
#include "text/text.h"

namespace {

// Copies exactly length bytes, so padding and embedded line feeds are included.
std::string text_of(const TextArea* a) { return std::string(a->text, a->length); }

// Polls every 10 ms for ms/10 rounds (10 s by default) and then checks once more, so a condition
// that turns true at the very end still counts.
bool wait_for(const std::function<bool()>& done, int ms = 10000) {
  for (int i = 0; i < ms / 10; i++) {
    if (done()) return true;
    usleep(10000);
  }
  return done();
}

bool exists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

// Creates or truncates the file. Binary mode keeps the bytes untranslated.
void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A picture with a gradient, so a scaled preview is not one colour.
void write_picture(const std::string& path, int w, int h, bool jpeg) {
  // Opaque pixels whose red grows with x and green with y. For example, x = 320 of 640 gives red
  // 127.
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      px[static_cast<size_t>(y) * w + x] = 0xFF000000u | (x * 255 / w) << 16 | (y * 255 / h) << 8;
  // ASSERT inside a void helper returns from the helper only; the calling test goes on.
  if (jpeg)
    ASSERT_EQ(picture_write_jpeg(path.c_str(), px.data(), w, h, 90), 0);
  else
    ASSERT_EQ(picture_write_png(path.c_str(), px.data(), w, h), 0);
}

// An address nothing listens on: the fetch fails at once.
std::string dead_address() {
  // Binding to port 0 lets the kernel pick a free port, and getsockname reads back which one. Once
  // the socket is closed nothing listens there, so a connect is refused at once.
  int port = 0;
  {
    // Bind a port, then let it go: nobody listens there afterwards.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    port = ntohs(sa.sin_port);
    close(fd);
  }
  return "http://127.0.0.1:" + std::to_string(port) + "/page";
}

class ItemsTest : public ::testing::Test {
 protected:
  // Each test gets its own temporary tree. workspace_dir ends in '/' because relative item paths
  // are appended to it directly, as the picture test compares.
  void SetUp() override {
    g_text = TextState{};
    char tmpl[] = "/tmp/brevix-items-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    snprintf(g_store.workspace_dir, sizeof g_store.workspace_dir, "%s/ws/", tmpl);
    // The folders a workspace is made with.
    for (const char* sub : {"/ws", "/ws/1", "/ws/1/img"}) mkdir((dir_ + sub).c_str(), 0755);
    // Every picture of a test in the same second, with the shared random
    // generator unseeded: stamps collide unless the store steps past them.
    g_store_clock = [] { return static_cast<time_t>(1767225600); };
    // Short timeouts let every failing title fetch end well within wait_for's ten seconds.
    g_net.timeouts.connect_ms = 2000;
    g_net.timeouts.title_ms = 4000;
  }
  // Each record is handed to forget_title_targets before its area is destroyed. The record buffers
  // themselves live in the fixture's vectors.
  void TearDown() override {
    for (TextArea* a : areas_) {
      forget_title_targets(a->record, kNodeRecordSize);
      textarea_destroy(a);
    }
    g_text = TextState{};
    g_store.workspace_dir[0] = 0;
    g_store_clock = nullptr;
    // The quoted path goes to the shell, and a failing removal is reported as a test failure.
    std::string cmd = "rm -rf '" + dir_ + "'";
    if (system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
  }

  // The record and body are zero-filled buffers of fixed size, and the text is copied into the
  // start of the body. Their data pointers stay valid when records_ or bodies_ grow, because
  // moving a std::vector keeps its heap buffer.
  TextArea* make_node(const std::string& text) {
    records_.emplace_back(kNodeRecordSize, 0);
    bodies_.emplace_back(kNodeBodySize, 0);
    memcpy(bodies_.back().data(), text.data(), text.size());
    TextBinding b{kVariantNodeBody,       0,      0, bodies_.back().data(), kNodeBodySize, nullptr,
                  records_.back().data(), nullptr};
    TextArea* a = textarea_create(&b, 0, 0, 272, 154);
    areas_.push_back(a);
    return a;
  }

  std::string dir_;
  std::vector<std::vector<uint8_t>> records_;
  std::vector<std::vector<char>> bodies_;
  std::vector<TextArea*> areas_;
};

// Reads item i's first text into a buffer of kItemTextSize.
std::string first_text(const TextArea* a, int i) {
  char t[kItemTextSize];
  item_first_text(a->record, i, t, sizeof t);
  return t;
}
// Same as above, for the item's second text.
std::string second_text(const TextArea* a, int i) {
  char t[kItemTextSize];
  item_second_text(a->record, i, t, sizeof t);
  return t;
}

// [SECTION] links

TEST_F(ItemsTest, LinkAtColumnZeroWaitsThenShowsTheFailureTitle) {
  TextArea* a = make_node("");
  std::string address = dead_address();
  int finished = g_net.titles_finished.load();
  ASSERT_GT(items_paste_text(a, address.data(), static_cast<int>(address.size())), 0);
  EXPECT_EQ(text_of(a).substr(0, kMarkerSize), "**htp:00\n");
  EXPECT_EQ(second_text(a, 0), address);
  ASSERT_TRUE(wait_for([&] { return g_net.titles_finished.load() > finished; }));
  EXPECT_EQ(item_type(a->record, 0), kItemWebLink);
  EXPECT_EQ(first_text(a, 0), "没有取到标题");
  textarea_layout(a, false);
  EXPECT_EQ(a->lines[0].kind, kLineLinkItem);
  EXPECT_EQ(items_line_entry(a, 0), 0);
  EXPECT_EQ(a->caret_line, 1);  // after the marker
}

TEST_F(ItemsTest, PastedAddressesByScheme) {
  struct Case {
    const char* text;
    bool link;
  } cases[] = {
      {"HTTPS://EXAMPLE.ORG/A", true}, {"http://a.bc", true}, {"HtTp://x.y/z", true},
      {"ftp://files.org/a", false},    {"http://", false},    {"https:/", false},
      {"www.example.org", false},      {"http:/a.b", true},  // scheme test only looks at "http"
  };
  for (const Case& c : cases) {
    TextArea* a = make_node("");
    int n = static_cast<int>(strlen(c.text));
    g_net.title_done_hook = nullptr;
    items_paste_text(a, c.text, n);
    if (c.link) {
      EXPECT_EQ(text_of(a).substr(0, 9), "**htp:00\n") << c.text;
      EXPECT_NE(item_type(a->record, 0), kItemFree) << c.text;
    } else {
      EXPECT_EQ(text_of(a).substr(0, n), c.text) << c.text;
      EXPECT_EQ(item_type(a->record, 0), kItemFree) << c.text;
    }
  }
}

// A marker always starts a line of its own: mid-line, a line feed goes in front. When text follows
// the caret, the caret lands 3 before the end of the expected text. For "abcdef" at 3, the
// expected text has 16 bytes, so the caret is 13, just after the marker line. For "abc" it is 13
// as well, the end.
TEST_F(ItemsTest, MarkerPlacementByCaret) {
  struct Case {
    const char* body;
    int caret;
    const char* expected;  // text before the padding
  } cases[] = {
      {"", 0, "**htp:00\n"},
      {"abc", 3, "abc\n**htp:00\n"},          // mid-line: a line feed in front
      {"abcdef", 3, "abc\n**htp:00\ndef"},    // in the middle of the line
      {"abc\nxyz", 4, "abc\n**htp:00\nxyz"},  // column 0 of a later line
  };
  std::string address = dead_address();
  for (const Case& c : cases) {
    TextArea* a = make_node(c.body);
    a->caret = c.caret;
    items_paste_text(a, address.data(), static_cast<int>(address.size()));
    EXPECT_EQ(text_of(a).substr(0, strlen(c.expected)), c.expected) << c.body;
    EXPECT_EQ(a->caret, static_cast<int>(strlen(c.expected)) - (c.body[c.caret] ? 3 : 0)) << c.body;
  }
}

// A caret anywhere on an item line puts the new item after that line, so the second marker gets
// index 01 below the first.
TEST_F(ItemsTest, CaretOnAnItemLineInsertsAfterTheItem) {
  TextArea* a = make_node("");
  std::string address = dead_address();
  items_paste_text(a, address.data(), static_cast<int>(address.size()));
  a->caret = 0;  // on the item line
  textarea_layout(a, false);
  items_paste_text(a, address.data(), static_cast<int>(address.size()));
  EXPECT_EQ(text_of(a).substr(0, 18), "**htp:00\n**htp:01\n");
}

// Every entry is marked used, so pasting returns 0 and leaves the text alone, and adding a link
// reports kItemTableFull. A body within 8 bytes of the paste limit has no room for a 9-byte marker
// line, so it gives kItemTextFull and entry 0 stays free.
TEST_F(ItemsTest, FullTableOrFullTextChangesNothing) {
  TextArea* a = make_node("abc");
  for (int i = 0; i < kNodeItemCapacity; i++)
    a->record[kNodeItemsOffset + i * kNodeItemSize] = static_cast<uint8_t>(kItemFile);
  std::string before = text_of(a);
  std::string address = "https://example.org/";
  EXPECT_EQ(items_paste_text(a, address.data(), static_cast<int>(address.size())), 0);
  EXPECT_EQ(text_of(a), before);
  EXPECT_EQ(items_add_link(a, address.data(), 20, nullptr), kItemTableFull);

  std::string big(kPasteLengthLimit - 8, 'x');
  TextArea* full = make_node(big);
  EXPECT_EQ(items_add_link(full, address.data(), 20, nullptr), kItemTextFull);
  EXPECT_EQ(item_type(full->record, 0), kItemFree);
}

// Markers start at 0, 9 and 18, so caret 18 sits just after marker 01. Backspace removes that
// whole line, moves the caret to 9 and clears entry 1's type and both texts. The next link reuses
// the lowest free index, 1. The final wait keeps pending fetches from outliving the records.
TEST_F(ItemsTest, BackspaceFreesTheEntryAndTheLowestIndexIsReused) {
  TextArea* a = make_node("");
  std::string address = dead_address();
  for (int i = 0; i < 3; i++) items_paste_text(a, address.data(), static_cast<int>(address.size()));
  ASSERT_EQ(text_of(a).substr(0, 27), "**htp:00\n**htp:01\n**htp:02\n");
  a->caret = 18;  // after the marker of entry 1
  textarea_layout(a, false);
  EXPECT_EQ(textarea_key(a, kCodeBackspace), 1);
  EXPECT_EQ(text_of(a).substr(0, 18), "**htp:00\n**htp:02\n");
  EXPECT_EQ(a->caret, 9);
  EXPECT_EQ(item_type(a->record, 1), kItemFree);
  EXPECT_EQ(first_text(a, 1), "");
  EXPECT_EQ(second_text(a, 1), "");
  int index = -1;
  a->caret = 18;
  textarea_layout(a, false);
  ASSERT_EQ(items_add_link(a, address.data(), static_cast<int>(address.size()), &index), kItemDone);
  EXPECT_EQ(index, 1);
  // Every fetch ends before the records go away.
  ASSERT_TRUE(wait_for([&] {
    for (int i = 0; i < 3; i++)
      if (item_type(a->record, i) == kItemWebLinkPending) return false;
    return true;
  }));
}

TEST_F(ItemsTest, CaretStepsOverAnItemLineWhole) {
  TextArea* a = make_node("ab\n**fle:00\ncd");
  a->record[kNodeItemsOffset] = static_cast<uint8_t>(kItemFile);
  a->record[kNodeItemsOffset + 1] = static_cast<uint8_t>(kItemFile >> 8);
  textarea_layout(a, false);
  ASSERT_EQ(a->lines[1].kind, kLineFileItem);
  a->caret = 3;
  textarea_layout(a, false);
  textarea_key(a, kCodeRight);
  EXPECT_EQ(a->caret, 12);  // the next line's start
  textarea_key(a, kCodeLeft);
  EXPECT_EQ(a->caret, 3);  // the item line's start
  textarea_key(a, kCodeUp);
  EXPECT_EQ(a->caret_line, 0);
}

// In the copied text an item line is replaced by its address, following the text before it.
TEST_F(ItemsTest, CopyGivesTextThenTheAddress) {
  TextArea* a = make_node("");
  std::string address = dead_address();
  textarea_paste_text(a, "line one", 8);
  items_paste_text(a, address.data(), static_cast<int>(address.size()));
  textarea_select_all(a);
  char out[1024];
  int n = items_copy_selection(a, out, sizeof out);
  EXPECT_EQ(std::string(out, n).substr(0, 9 + address.size()), "line one\n" + address);
  ASSERT_TRUE(wait_for([&] { return item_type(a->record, 0) == kItemWebLink; }));
}

// The item line covers bytes 3 to 11 of "ab\n**htp:00\ncd". A range reaching into it is cut back:
// 1..5 removes only 'b'. A range inside it removes nothing, and only a range covering the whole
// line removes it. The last 3 bytes are padding and are dropped before comparing. The entry keeps
// its type even after its line is gone.
TEST_F(ItemsTest, DeletingASelectionNeverCutsAMarker) {
  struct Case {
    int from, to;
    const char* left;  // before the padding
  } cases[] = {
      {1, 5, "a\n**htp:00\ncd"},   // into the item line: it stays whole
      {3, 12, "ab\ncd"},           // the whole item line goes
      {5, 14, "ab\n**htp:00\n"},   // from inside the item to the end
      {6, 8, "ab\n**htp:00\ncd"},  // inside the item only
      {0, 2, "\n**htp:00\ncd"},    // text only
  };
  for (const Case& c : cases) {
    TextArea* a = make_node("ab\n**htp:00\ncd");
    a->record[kNodeItemsOffset] = static_cast<uint8_t>(kItemWebLink);
    a->record[kNodeItemsOffset + 1] = static_cast<uint8_t>(kItemWebLink >> 8);
    textarea_layout(a, false);
    ASSERT_EQ(a->lines[1].kind, kLineLinkItem);
    a->anchor = c.from;
    a->selection_end = c.to - 1;  // the character under the far end is in
    a->selection_state = kSelectionMade;
    textarea_mouse_up(a, 0, 0);
    a->selection_from = c.from;
    a->selection_to = c.to;
    textarea_delete_selection(a);
    std::string left = text_of(a);
    EXPECT_EQ(left.substr(0, left.size() - 3), c.left) << c.from << ".." << c.to;
    EXPECT_EQ(item_type(a->record, 0), kItemWebLink);  // a deleted item keeps its entry
  }
}

// The three GBK characters take 6 bytes, and 7 with the line feed, before the address.
TEST_F(ItemsTest, CopyThroughTheClipboardGivesTheAddress) {
  if (!window_open(200, 100, 0, 0, true, false) || !g_window.video) GTEST_SKIP() << "no video";
  TextArea* a = make_node("");
  std::string address = dead_address();
  textarea_paste_text(a, "第一行", 6);
  items_paste_text(a, address.data(), static_cast<int>(address.size()));
  textarea_select_all(a);
  EXPECT_GT(textarea_copy(a), 0);
  ClipboardText t = clipboard_get_text();
  ASSERT_EQ(t.status, kClipboardTextPresent);
  EXPECT_EQ(std::string(t.text, t.length).substr(0, 7 + address.size()), "第一行\n" + address);
  clipboard_free_text(&t);
  ASSERT_TRUE(wait_for([&] { return item_type(a->record, 0) == kItemWebLink; }));
}

// Only a known tag with a one- or two-digit index makes an item line, even after text on the same
// line. Three digits, no digits, a non-digit, an unknown tag or an overflowing number stay text.
// An img marker whose picture file is missing stays text too.
TEST_F(ItemsTest, MarkersNamingNothingStayText) {
  struct Case {
    const char* body;
    int kind;  // of line 0
  } cases[] = {
      {"**htp:05\n", kLineLinkItem},      {"**fle:7\n", kLineFileItem},
      {"**htp:100\n", kLineText},         {"**htp:\n", kLineText},
      {"**htp:0x\n", kLineText},          {"**img:00\n", kLineText},  // no picture file
      {"ab**fle:01\n", kLineFileItem},    {"**xyz:00\n", kLineText},
      {"**htp:99999999999\n", kLineText},
  };
  for (const Case& c : cases) {
    TextArea* a = make_node(c.body);
    EXPECT_EQ(a->lines[0].kind, c.kind) << c.body;
    textarea_draw(a);  // an item line naming a free entry draws nothing harmful
  }
}

// [SECTION] pictures and files

TEST(PicturePaths, ExtensionsInAnyCase) {
  struct Case {
    const char* path;
    bool picture;
  } cases[] = {{"A.JPEG", true}, {"a.Png", true},     {"a.tif", false},      {"x.gif", true},
               {"y.BMP", true},  {"z.jpg", true},     {"x.jpeg.txt", false}, {"jpg", false},
               {"", false},      {"/a/b.png/", false}};
  for (const Case& c : cases) EXPECT_EQ(is_picture_path(c.path), c.picture) << c.path;
}

// The list accepts CR LF and LF separators and skips blank lines. Two pictures and one file are
// added, and the missing path is refused with a message naming it. Pictures are copied into 1/img/
// as JPEG at full size. Previews are at most 160 wide, keeping the ratio: 640×480 becomes 160×120,
// while 100×50 stays as it is.
TEST_F(ItemsTest, PathListMakesPicturesAndFilesAndRefusesTheMissing) {
  std::string png = dir_ + "/scene.png", jpg = dir_ + "/PHOTO.JPG";
  std::string txt = dir_ + "/notes.txt", gone = dir_ + "/gone.png";
  write_picture(png, 640, 480, false);
  write_picture(jpg, 100, 50, true);
  write_bytes(txt, "hello");
  std::string list = png + "\r\n" + jpg + "\n" + txt + "\n\n" + gone + "\n";
  TextArea* a = make_node("");
  ItemListReport report{};
  EXPECT_EQ(items_add_path_list(a, list.data(), static_cast<int>(list.size()), &report), 3);
  EXPECT_EQ(report.pictures, 2);
  EXPECT_EQ(report.files, 1);
  EXPECT_EQ(report.refused, 1);
  EXPECT_EQ(report.first_error, kItemMissingFile);
  EXPECT_NE(std::string(report.message).find("找不到文件"), std::string::npos) << report.message;
  EXPECT_NE(std::string(report.message).find("gone.png"), std::string::npos);
  EXPECT_EQ(text_of(a).substr(0, 27), "**img:00\n**img:01\n**fle:02\n");

  for (int i = 0; i < 2; i++) {
    ASSERT_EQ(item_type(a->record, i), kItemPicture);
    std::string rel = second_text(a, i);
    EXPECT_EQ(rel.rfind("1/img/", 0), 0u) << rel;
    char path[kStorePathCapacity], preview[kStorePathCapacity];
    ASSERT_TRUE(item_picture_path(a->record, i, path, sizeof path));
    ASSERT_TRUE(item_preview_path(path, preview, sizeof preview));
    EXPECT_EQ(std::string(path), g_store.workspace_dir + rel);
    EXPECT_TRUE(exists(path)) << path;
    EXPECT_TRUE(exists(preview)) << preview;
    // The stored picture is a JPEG at full size; the preview at most 160 wide.
    uint8_t* data = nullptr;
    size_t size = 0;
    Picture pic{};
    ASSERT_EQ(read_whole_file(path, &data, &size), 0);
    // FF D8 is the JPEG start-of-image marker, so the PNG was stored re-encoded.
    EXPECT_EQ(data[0], 0xFF);
    EXPECT_EQ(data[1], 0xD8);
    ASSERT_EQ(picture_decode(data, size, &pic), 0);
    EXPECT_EQ(pic.width, i == 0 ? 640 : 100);
    picture_free(&pic);
    free(data);
    ASSERT_EQ(read_whole_file(preview, &data, &size), 0);
    ASSERT_EQ(picture_decode(data, size, &pic), 0);
    EXPECT_EQ(pic.width, i == 0 ? 160 : 100);
    EXPECT_EQ(pic.height, i == 0 ? 120 : 50);
    picture_free(&pic);
    free(data);
    // The name is the stamp's random number, as the file's tail says.
    std::string name = first_text(a, i);
    EXPECT_EQ(name.size(), 12u);
    EXPECT_NE(rel.find(name.substr(0, 8)), std::string::npos) << rel << " " << name;
  }
  EXPECT_EQ(item_type(a->record, 2), kItemFile);
  EXPECT_EQ(first_text(a, 2), "notes.txt");
  EXPECT_EQ(second_text(a, 2), txt);

  // A path the entry cannot hold whole is refused, never cut.
  std::string deep = dir_ + "/" + std::string(200, 'd');
  mkdir(deep.c_str(), 0755);
  std::string far = deep + "/" + std::string(60, 'f') + ".txt";
  write_bytes(far, "x");
  ItemListReport far_report{};
  EXPECT_EQ(items_add_path_list(a, far.data(), static_cast<int>(far.size()), &far_report), 0);
  EXPECT_EQ(far_report.first_error, kItemPathTooLong);
  EXPECT_EQ(item_type(a->record, 3), kItemFree);

  // The picture lines are laid out as tall as their previews.
  textarea_layout(a, true);
  EXPECT_EQ(a->lines[0].kind, kLinePictureItem);
  EXPECT_EQ(a->lines[0].pixel_height, 120);
  EXPECT_GT(a->lines[0].rows, 1);
  EXPECT_EQ(a->lines[2].kind, kLineFileItem);
  textarea_draw(a);
}

// Each bad picture is refused with its own message, leaves entry 0 free and leaves the body as
// only its padding.
TEST_F(ItemsTest, BadPicturesGiveAMessageAndNoItem) {
  std::string damaged = dir_ + "/damaged.png", huge = dir_ + "/huge.png";
  std::string truncated = dir_ + "/cut.jpg";
  write_picture(damaged, 64, 64, false);
  {
    std::ifstream in(damaged, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // XOR on every seventh byte from offset 40 damages the data past the file's start.
    for (size_t i = 40; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    write_bytes(damaged, bytes);
  }
  // A header that claims 10000 x 10001 pixels: refused before decoding.
  std::string header("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x27\x10\0\0\x27\x11\x08\x06\0\0\0", 29);
  write_bytes(huge, header + std::string(100, '\0'));
  write_picture(truncated, 300, 200, true);
  // Cutting the JPEG to 300 bytes leaves a header but no whole image.
  truncate(truncated.c_str(), 300);
  struct Case {
    std::string path;
    int error;
    const char* words;
  } cases[] = {{damaged, kItemBadPicture, "图片无法读取"},
               {huge, kItemPictureTooBig, "图片太大"},
               {truncated, kItemBadPicture, "图片无法读取"}};
  for (const Case& c : cases) {
    TextArea* a = make_node("");
    ItemListReport report{};
    EXPECT_EQ(items_add_path_list(a, c.path.data(), static_cast<int>(c.path.size()), &report), 0);
    EXPECT_EQ(report.first_error, c.error) << c.path;
    EXPECT_NE(std::string(report.message).find(c.words), std::string::npos) << report.message;
    EXPECT_EQ(item_type(a->record, 0), kItemFree);
    EXPECT_EQ(text_of(a), "\n\n\n");
  }
  // Nothing half-written is left in the workspace.
  std::string cmd = "find '" + std::string(g_store.workspace_dir) + "' -type f | grep -q .";
  ASSERT_TRUE(exists(std::string(g_store.workspace_dir) + "1/img"));
  EXPECT_NE(system(cmd.c_str()), 0);
}

// Sizes are read from headers alone. A negative BMP height (a top-down image) gives its absolute
// value. JPEG segments are walked until the SOF0 height and width. A segment that claims more
// bytes than are present, or data that is no picture, gives −1.
TEST(PictureHeader, SizesFromHeaders) {
  uint8_t bmp[26] = {'B', 'M'};
  bmp[18] = 0x20, bmp[22] = 0xF0, bmp[23] = 0xFF, bmp[24] = 0xFF, bmp[25] = 0xFF;  // -16
  long long w = 0, h = 0;
  ASSERT_EQ(picture_header_size(bmp, sizeof bmp, &w, &h), 0);
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 16);
  // JPEG: an APP0 segment, then SOF0 with height 0x0102, width 0x0304.
  uint8_t jpg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0, 0xFF, 0xC0, 0, 11, 8, 1, 2, 3, 4};
  ASSERT_EQ(picture_header_size(jpg, sizeof jpg, &w, &h), 0);
  EXPECT_EQ(w, 0x0304);
  EXPECT_EQ(h, 0x0102);
  uint8_t cut[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x40, 0};  // a segment longer than the data
  EXPECT_EQ(picture_header_size(cut, sizeof cut, &w, &h), -1);
  uint8_t text[] = "plain text";
  EXPECT_EQ(picture_header_size(text, sizeof text, &w, &h), -1);
}

// (i + i/4) % 2 shifts the pattern by one in the second row, so each 2×2 block holds two black and
// two white pixels. Their mean, 127.5, comes out as 128 ± 1 with alpha kept opaque.
TEST(PictureScale, AreaAverageKeepsTheMeanOfABlock) {
  // A 4 x 2 checkerboard of black and white halves to 2 x 1 mid grey.
  uint32_t src[8], dst[2];
  for (int i = 0; i < 8; i++) src[i] = ((i + i / 4) % 2) ? 0xFFFFFFFF : 0xFF000000;
  scale_pixels_down(src, 4, 2, dst, 2, 1);
  for (uint32_t c : dst) {
    EXPECT_EQ(c >> 24, 0xFFu);
    EXPECT_NEAR(static_cast<int>(c & 0xFF), 128, 1);
  }
}

// Right after the add, the caret follows the marker. Backspace removes the item, empties its
// preview slot and frees the entry.
TEST_F(ItemsTest, BackspaceOverAPictureDropsItsPreview) {
  std::string png = dir_ + "/p.png";
  write_picture(png, 200, 100, false);
  TextArea* a = make_node("");
  ASSERT_EQ(items_add_picture(a, png.c_str(), nullptr), kItemDone);
  textarea_layout(a, false);
  ASSERT_NE(a->previews, nullptr);
  ASSERT_NE(a->previews->images[0], nullptr);
  EXPECT_EQ(textarea_key(a, kCodeBackspace), 1);
  EXPECT_EQ(a->previews->images[0], nullptr);
  EXPECT_EQ(item_type(a->record, 0), kItemFree);
  EXPECT_EQ(text_of(a), "\n\n\n");
}

// [SECTION] opening

TEST_F(ItemsTest, OpeningRunsXdgOpenWithTheTarget) {
  // A fake xdg-open first on PATH writes down what it was asked to open.
  std::string bin = dir_ + "/bin", log = dir_ + "/opened";
  // The fake opener writes to a temporary file and renames it, so the log appears only with its
  // whole line. Its directory goes first on PATH, and PATH is restored at the end.
  mkdir(bin.c_str(), 0755);
  write_bytes(bin + "/xdg-open",
              "#!/bin/sh\necho \"$1\" > '" + log + ".tmp'; mv '" + log + ".tmp' '" + log + "'\n");
  chmod((bin + "/xdg-open").c_str(), 0755);
  std::string old_path = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", (bin + ":" + old_path).c_str(), 1);

  std::string txt = dir_ + "/doc.txt";
  write_bytes(txt, "x");
  TextArea* a = make_node("first line\n");
  a->caret = 11;
  textarea_layout(a, false);
  ASSERT_EQ(items_add_file(a, txt.c_str(), nullptr), kItemDone);
  // One pixel into the second row, which holds the item line. y = 0 falls on the text line and
  // opens nothing.
  int y = a->text_inset + a->line_height + 1;  // second row: the item line
  EXPECT_EQ(items_open_at(a, 0), 0);           // a text line opens nothing
  EXPECT_EQ(items_open_at(a, y), 1);
  // The opener runs without being waited on, so the test polls for its log.
  EXPECT_TRUE(wait_for([&] { return exists(log); }));
  std::ifstream in(log);
  std::string opened;
  std::getline(in, opened);
  EXPECT_EQ(opened, txt);
  setenv("PATH", old_path.c_str(), 1);
}

}  // namespace
