// Without any font that has Chinese characters Brevix says once on standard
// error which Debian packages bring one; with one it says nothing. Each case
// runs in a child process with its own fontconfig configuration.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/font.h"

namespace {

// Runs font use in a child with FONTCONFIG_FILE set to `config` (empty: the
// system's) and returns what it wrote on standard error.
std::string child_stderr(const std::string& config) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 2);
    close(fds[0]);
    if (!config.empty()) setenv("FONTCONFIG_FILE", config.c_str(), 1);
    LOGFONTA lf{};
    lf.lfHeight = -16;
    lf.lfWeight = kFontWeightNormal;
    snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "\xCB\xCE\xCC\xE5");  // 宋体
    font_resolve(&lf);
    font_resolve(&lf);  // a second font: still one line
    _exit(0);
  }
  close(fds[1]);
  std::string text;
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return text;
}

TEST(FontMissing, NoChineseFontPrintsOneLineNamingThePackages) {
  char dir[] = "/tmp/brevix-fonts-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string config = std::string(dir) + "/fonts.conf";
  std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << dir << "</dir><cachedir>"
                        << dir << "/cache</cachedir></fontconfig>\n";
  std::string err = child_stderr(config);
  EXPECT_EQ(err, std::string(kNoChineseFontLine) + "\n");
  EXPECT_NE(err.find("fonts-wqy-microhei"), std::string::npos);
  EXPECT_NE(err.find("apt install"), std::string::npos);
  std::remove(config.c_str());
  std::string cleanup = std::string("rm -rf ") + dir;
  EXPECT_EQ(system(cleanup.c_str()), 0);
}

TEST(FontMissing, WithAChineseFontNothingIsPrinted) {
  // Asked of fc-list, so that this process keeps fontconfig unstarted.
  FILE* list = popen("fc-list ':charset=4e2d' file 2>/dev/null | head -n 1", "r");
  ASSERT_NE(list, nullptr);
  char line[512] = "";
  bool any = fgets(line, sizeof line, list) != nullptr;
  pclose(list);
  if (!any) GTEST_SKIP() << "this machine has no Chinese font";
  EXPECT_EQ(child_stderr(""), "");
}

}  // namespace
