// The main window of the ui fixture with real files behind it: a base
// directory with "config.cfg", an open document "doc.qdx" and its fresh
// workspace, all in a temporary directory. Keys and clicks go through the
// input queues and the frame steps.
#pragma once
#include <string>

#include "tests/ui/ui_fixture.h"
#include "ui/dialogs.h"

class DialogTest : public UiTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Each byte of GBK text as one character message, then the frames that
  // consume them (one key per frame).
  void type_text(const char* gbk);
  void key(int code);  // one character message (Ctrl+letter = 1-26)
  void nav(int vk);    // one key-down message (arrows, Home, End, Delete)
  void run_keys();     // frames until the key queue is empty
  // Press and release at one point; the next hover step hands the release
  // to an open box, as in the frame loop.
  void click_at(int x, int y);

  std::string field(int i) const { return g_box.fields[i].text; }
  // The document settings record and the options record as stored on disk.
  std::string stored_password_on_disk();
  int stored_option_on_disk(int option);
  int stored_u16_on_disk(int offset);

  std::string dir_, doc_;
};
