// The main window's fixture on a fresh workspace whose first frame is open
// on the board, for the tests of what the window does with nodes, frames
// and the panels beside them.
#pragma once
#include <string>

#include "board/workers.h"
#include "tests/board/board_workspace.h"
#include "tests/ui/ui_fixture.h"

class WorkspaceUiTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    workers_reset();
    open_workspace_board(&dir_);
  }
  void TearDown() override {
    close_board(dir_);
    UiTest::TearDown();
  }

  std::string dir_;
};
