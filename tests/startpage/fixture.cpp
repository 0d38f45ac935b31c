/*
 * Test helpers: a clock that the tests move by hand through g_test_now_ms, a scratch folder made
 * by mkdtemp under TMPDIR or /tmp, files and folders created in it under gtest assertions, and
 * keyboard and mouse input pushed into the platform queues.
 */
#include "tests/startpage/fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/window.h"

double g_test_now_ms = 100000;
double test_clock() { return g_test_now_ms; }

std::string make_scratch(const char* tag) {
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/brevix_" + tag + "_XXXXXX";
  std::string buf = pattern;
  // mkdtemp fills in the XXXXXX in place. On failure the empty string comes back, and remove_tree
  // skips it.
  if (!mkdtemp(buf.data())) return "";
  return buf;
}

void remove_tree(const std::string& path) {
  std::error_code ec;
  if (!path.empty()) std::filesystem::remove_all(path, ec);
}

void make_file(const std::string& path, const char* content) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(write(fd, content, strlen(content)), static_cast<ssize_t>(strlen(content)));
  close(fd);
}

void make_folder(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; }

void push_key(int vk) {
  input_key_event(vk, true);
  int c = control_char_for_key(vk, false);
  if (c) input_push_key({c, kKeyChar, 0});
  input_key_event(vk, false);
}

void push_text(const char* gbk) {
  // The unsigned char cast keeps GBK bytes above 127 positive.
  for (const char* p = gbk; *p; p++) input_push_key({static_cast<unsigned char>(*p), kKeyChar, 0});
}

void push_mouse(int msg, int x, int y, int flags, int wheel) {
  input_push_mouse({x, y, msg, flags, wheel});
}
