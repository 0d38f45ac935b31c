// The hand-off to Update: the document settings file is closed (its lock
// released) before Update starts, and shutdown waits until Update ends.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/settings.h"
#include "app/shell.h"
#include "core/state.h"

namespace {

// A stand-in Update: reports whether it can lock the document (only when
// Brevix let go of it), then takes a while before it writes "done".
constexpr const char* kFakeUpdate = R"(#!/usr/bin/env python3
import fcntl, os, sys, time
base = os.path.dirname(os.path.abspath(sys.argv[0]))
out = open(os.path.join(base, "update.log"), "w")
out.write("args=%d\n" % (len(sys.argv) - 1))
fd = os.open(os.path.join(base, "doc.qdx"), os.O_RDWR)
try:
    fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
    out.write("document=free\n")
except OSError:
    out.write("document=held\n")
out.flush()
time.sleep(0.5)
out.write("done\n")
)";

class HandOff : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/brevix-handoff-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base_ = pattern;
    app_state_reset();
    settings_reset();
    app_build_paths(base_.c_str());
    ASSERT_EQ(open_document_settings((base_ + "/doc.qdx").c_str()), 0);
  }
  void TearDown() override {
    close_document_settings();
    std::filesystem::remove_all(base_);
  }
  void install_update() {
    std::string path = base_ + "/Update";
    std::ofstream(path) << kFakeUpdate;
    chmod(path.c_str(), 0755);
  }
  std::string log() {
    std::ifstream in(base_ + "/update.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string base_;
};

TEST_F(HandOff, TheProbeSeesTheDocumentHeldWhileOpen) {
  install_update();
  ASSERT_EQ(system((base_ + "/Update").c_str()), 0);
  EXPECT_NE(log().find("document=held"), std::string::npos) << log();
}

TEST_F(HandOff, UpdateRunsAfterTheDocumentIsClosedAndIsWaitedFor) {
  install_update();
  shell_shutdown(kRunQuitAndUpdate);
  std::string l = log();
  EXPECT_NE(l.find("args=0"), std::string::npos) << l;
  EXPECT_NE(l.find("document=free"), std::string::npos) << l;
  EXPECT_NE(l.find("done"), std::string::npos) << "shutdown returned before Update ended";
}

TEST_F(HandOff, AnOrdinaryQuitStartsNothing) {
  install_update();
  shell_shutdown(kRunQuit);
  EXPECT_EQ(log(), "");
}

TEST_F(HandOff, AMissingUpdateIsSilent) {
  shell_shutdown(kRunQuitAndUpdate);
  EXPECT_FALSE(std::filesystem::exists(base_ + "/update.log"));
}

}  // namespace
