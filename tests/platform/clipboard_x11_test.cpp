// Pictures and file lists on the X11 clipboard, against real selection
// owners: a private Xvfb display and xclip processes holding the
// CLIPBOARD with the targets a file manager or an image editor offers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/picture.h"

// Two Xlib calls, declared here: Xlib's macros (None, Bool) clash with
// gtest's names.
extern "C" {
struct _XDisplay;
_XDisplay* XOpenDisplay(const char* name);
int XCloseDisplay(_XDisplay* display);
}

namespace {

bool have(const char* program) {
  std::string cmd = std::string("command -v ") + program + " >/dev/null 2>&1";
  return system(cmd.c_str()) == 0;
}

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Runs argv with stdin from `input_path`, in the background; returns its pid.
pid_t spawn(const std::vector<std::string>& args, const std::string& input_path) {
  pid_t pid = fork();
  if (pid == 0) {
    FILE* in = fopen(input_path.c_str(), "rb");
    if (in) dup2(fileno(in), 0);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

class X11ClipboardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { start_server(); }
  // A private Xvfb; display_ names it, empty when there is none.
  static void start_server() {
    display_.clear();
    if (!have("Xvfb") || !have("xclip")) return;
    // One server start at a time across processes, until its number is
    // known: servers picking a number at the same moment may share one.
    int lock = open("/tmp/brevix-xvfb-start.lock", O_CREAT | O_WRONLY | O_CLOEXEC, 0666);
    if (lock >= 0) flock(lock, LOCK_EX);
    start_xvfb();
    if (lock >= 0) close(lock);
  }
  static void start_xvfb() {
    int fds[2];
    if (pipe(fds) != 0) return;
    xvfb_ = fork();
    if (xvfb_ == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      int null_fd = open("/dev/null", O_WRONLY);
      dup2(null_fd, 2);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "320x240x24", "-nolisten",
             "tcp", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // Read up to the line feed: the server writes the number and the line
    // feed apart, and dies when the second write finds the pipe closed.
    char number[16] = {0};
    size_t n = 0;
    while (n < sizeof number - 1 && memchr(number, '\n', n) == nullptr) {
      ssize_t got = read(fds[0], number + n, sizeof number - 1 - n);
      if (got <= 0) break;
      n += static_cast<size_t>(got);
    }
    close(fds[0]);
    if (n == 0) return;
    display_ = std::string(":") + std::to_string(atoi(number));
    setenv("DISPLAY", display_.c_str(), 1);
    // A loaded machine may take a moment before the display answers.
    for (int i = 0; i < 750 && !server_answers(); i++) usleep(20000);
  }
  // Whether the display still takes connections (a loaded machine's
  // neighbours may take a display's name from under it).
  static bool server_answers() {
    _XDisplay* d = XOpenDisplay(display_.c_str());
    if (d) XCloseDisplay(d);
    return d != nullptr;
  }
  static void TearDownTestSuite() {
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
      xvfb_ = 0;
    }
    unsetenv("DISPLAY");
  }

  void SetUp() override {
    if (!display_.empty() && !server_answers()) {
      TearDownTestSuite();
      start_server();
    }
    if (display_.empty() || !server_answers()) GTEST_SKIP() << "no Xvfb or xclip";
    char tmpl[] = "/tmp/brevix-clip-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    drop_owner();
    if (!dir_.empty()) {
      std::string cmd = "rm -rf '" + dir_ + "'";
      if (system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
    }
  }

  // xclip holds the CLIPBOARD with `bytes` as `target` (plain text when
  // empty) until it is ended; returns once the clipboard offers `kinds`.
  void own(const std::string& target, const std::string& bytes, int kinds) {
    drop_owner();
    std::string path = dir_ + "/owned";
    std::ofstream(path, std::ios::binary) << bytes;
    std::vector<std::string> args = {"xclip", "-selection", "clipboard", "-i", "-quiet"};
    if (!target.empty()) args.insert(args.end(), {"-t", target});
    owner_ = spawn(args, path);
    usleep(50000);
    for (int i = 0; i < 100 && (clipboard_kinds() & kAny) != kinds; i++) usleep(20000);
  }
  void drop_owner() {
    if (owner_ > 0) {
      kill(owner_, SIGTERM);
      waitpid(owner_, nullptr, 0);
      owner_ = 0;
    }
  }

  static constexpr int kAny = kClipboardHasText | kClipboardHasPicture | kClipboardHasFiles;
  static pid_t xvfb_;
  static std::string display_;
  std::string dir_;
  pid_t owner_ = 0;
};

pid_t X11ClipboardTest::xvfb_ = 0;
std::string X11ClipboardTest::display_;

TEST_F(X11ClipboardTest, KindsByWhatTheOwnerOffers) {
  struct Case {
    const char* target;
    int kinds;
    int kind;
  } cases[] = {
      {"image/png", kClipboardHasPicture, kClipboardBitmap},
      {"image/jpeg", kClipboardHasPicture, kClipboardBitmap},
      {"image/bmp", kClipboardHasPicture, kClipboardBitmap},
      {"text/uri-list", kClipboardHasFiles, kClipboardFiles},
      {"x-special/gnome-copied-files", kClipboardHasFiles, kClipboardFiles},
      {"", kClipboardHasText, kClipboardText},
      {"image/tiff", 0, kClipboardNone},
  };
  for (const Case& c : cases) {
    own(c.target, "some bytes", c.kinds);
    EXPECT_EQ(clipboard_kinds() & kAny, c.kinds) << c.target;
    EXPECT_EQ(clipboard_kind(), c.kind) << c.target;
  }
  drop_owner();
  EXPECT_EQ(clipboard_kinds(), 0);
  EXPECT_EQ(clipboard_kind(), kClipboardNone);
}

TEST_F(X11ClipboardTest, PictureBytesArriveWholeEvenInPieces) {
  // A small answer comes in one property; a large one in INCR pieces.
  for (size_t size : {size_t{3000}, size_t{1500000}}) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; i++) bytes[i] = static_cast<char>((i * 7919) >> 3);
    own("image/png", bytes, kClipboardHasPicture);
    uint8_t* data = nullptr;
    size_t got = 0;
    ASSERT_EQ(clipboard_get_picture(&data, &got), 0) << size;
    ASSERT_EQ(got, size);
    EXPECT_EQ(memcmp(data, bytes.data(), size), 0);
    free(data);
  }
  drop_owner();
  uint8_t* data = nullptr;
  size_t got = 0;
  EXPECT_EQ(clipboard_get_picture(&data, &got), -1);
  EXPECT_EQ(data, nullptr);
}

TEST_F(X11ClipboardTest, FileListsBecomeLocalPaths) {
  struct Case {
    const char* target;
    const char* offered;
    const char* paths;
  } cases[] = {
      {"text/uri-list", "file:///tmp/a%20b.png\r\nfile:///tmp/c.txt\r\n",
       "/tmp/a b.png\n/tmp/c.txt\n"},
      {"x-special/gnome-copied-files", "copy\nfile:///home/u/%E7%85%A7.jpg",
       "/home/u/\xE7\x85\xA7.jpg\n"},
      {"text/uri-list", "# comment\nhttp://x.org/a\nfile://localhost/etc/x\n", "/etc/x\n"},
  };
  for (const Case& c : cases) {
    own(c.target, c.offered, kClipboardHasFiles);
    char out[512];
    int n = clipboard_get_files(out, sizeof out);
    EXPECT_EQ(std::string(out, n > 0 ? n : 0), c.paths) << c.offered;
  }
  own("text/uri-list", "http://only.remote/x\n", kClipboardHasFiles);
  char out[64];
  EXPECT_EQ(clipboard_get_files(out, sizeof out), -1);
}

TEST_F(X11ClipboardTest, PutPictureIsOfferedToOtherClients) {
  std::string png = dir_ + "/p.png";
  std::vector<uint32_t> px(40 * 30, 0xFF3366CC);
  ASSERT_EQ(picture_write_png(png.c_str(), px.data(), 40, 30), 0);
  ASSERT_EQ(clipboard_put_picture(png.c_str()), 1);
  EXPECT_EQ(clipboard_kinds() & kAny, kClipboardHasPicture);
  // Another program reads it as PNG.
  std::string got_path = dir_ + "/got.png";
  std::string cmd = "xclip -selection clipboard -t image/png -o > '" + got_path + "'";
  ASSERT_EQ(system(cmd.c_str()), 0);
  std::string bytes = read_all(got_path);
  Picture pic{};
  ASSERT_EQ(picture_decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &pic), 0);
  EXPECT_EQ(pic.width, 40);
  EXPECT_EQ(pic.height, 30);
  EXPECT_EQ(pic.pixels[0] & 0xFFFFFF, 0x3366CCu);
  picture_free(&pic);
  // A damaged file is not offered.
  std::ofstream(dir_ + "/bad.png") << "not a picture";
  EXPECT_EQ(clipboard_put_picture((dir_ + "/bad.png").c_str()), 0);
  EXPECT_EQ(clipboard_put_picture((dir_ + "/missing.png").c_str()), 0);
  // Another owner takes the clipboard over; ours lets go.
  own("", "text now", kClipboardHasText);
  EXPECT_EQ(clipboard_kinds() & kAny, kClipboardHasText);
}

TEST(UriList, PathsFromFileAddresses) {
  struct Case {
    std::string list, paths;
  } cases[] = {
      {"file:///a/b\n", "/a/b\n"},
      {"file:///a%2Fb%zz\n", "/a/b%zz\n"},  // a broken escape stays as written
      {"file://host/a\n", ""},              // another machine's file
      {"file:///nul%00here\nfile:///ok\n", "/ok\n"},
      {"FILE:///upper\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    char out[256];
    int n = uri_list_to_paths(c.list.data(), c.list.size(), out, sizeof out);
    EXPECT_EQ(std::string(out, n), c.paths) << c.list;
  }
  // A path longer than the room is left out, not cut.
  std::string longer = "file:///" + std::string(300, 'x') + "\nfile:///y\n";
  char out[64];
  int n = uri_list_to_paths(longer.data(), longer.size(), out, sizeof out);
  EXPECT_EQ(std::string(out, n), "/y\n");
}

}  // namespace
