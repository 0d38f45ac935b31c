// A main window on a real board with the assistant panels registered and
// the chat client pointed at a service of the test's own on 127.0.0.1;
// input goes through the same queues as the program's, and step() runs one
// pass of the frame loop.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "assist/panels.h"
#include "platform/gbk.h"
#include "tests/assist/chat_service.h"
#include "tests/ui/workspace_fixture.h"

inline constexpr int kWaitMs = 10000;

inline std::string utf8_of(const std::string& gbk_text) {
  std::string out(gbk_text.size() * 3 + 1, '\0');
  out.resize(gbk_to_utf8(gbk_text.data(), gbk_text.size(), out.data(), out.size()));
  return out;
}

// The text of the one user message of a request body.
inline std::string message_content(const std::string& body) {
  const std::string open = "\"content\": \"";
  size_t from = body.find(open);
  if (from == std::string::npos) return "";
  from += open.size();
  size_t to = body.rfind("\"}]");
  return to == std::string::npos || to < from ? "" : body.substr(from, to - from);
}

inline std::string area_text(TextArea* a) {
  std::string s = a ? std::string(a->text, static_cast<size_t>(a->length)) : "";
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

class AssistPanelsTest : public WorkspaceUiTest {
 protected:
  void SetUp() override {
    WorkspaceUiTest::SetUp();
    chat_job_reset();
    prompt_reset();
    assist_reset();
    assist_register_panels();
    point_chat_at(server_);
    step();  // the document is open: the panels come up
  }

  void TearDown() override {
    chat_request_stop();
    eventually([] { return !chat_busy() || g_chat_job.status == kChatDone; }, kWaitMs);
    chat_job_reset();
    assist_reset();
    prompt_reset();
    g_chat.settings_path[0] = 0;
    WorkspaceUiTest::TearDown();
  }

  void point_chat_at(const TestServer& server) {
    snprintf(g_chat.settings_path, sizeof g_chat.settings_path, "%s/chat.cfg", dir_.c_str());
    write_text_file(g_chat.settings_path, chat_cfg_for(server));
  }

  // One pass of the frame loop: input, then the assistant's frame step.
  void step() {
    frame();
    assist_frame_step();
  }

  // Steps frames until the job is idle again. False after the time limit.
  bool run_until_idle() {
    for (int waited = 0; waited < kWaitMs; waited += 5) {
      step();
      if (g_chat_job.status.load() == kChatIdle) return true;
      usleep(5000);
    }
    return false;
  }

  // Sends the ask to an answer that gives its first words, "开始", and then
  // never ends; returns once those words are on screen.
  void ask_an_endless_answer() {
    CannedReply endless{sse_head() + content_event(utf8(u8"开始")), ReplyMode::kStallAfter};
    endless.cut_at = endless.bytes.size();
    server_.serve(kChatTestPath, endless);
    click_button(g_assist.send);
    // Receiving starts with the reply's head; the first words follow.
    ASSERT_TRUE(eventually(
        [&] {
          step();
          return area_text(g_assist.reply_area) == "开始";
        },
        kWaitMs));
  }

  void click_in(TextArea* a) {
    ASSERT_NE(a, nullptr);
    click(a->x + 40, a->y + 30);
    step();
  }

  void click_button(const Button& b) {
    click(b.x + b.width / 2, b.y + b.height / 2);
    step();
  }

  void type_text(const std::string& gbk_text) {
    for (char c : gbk_text) {
      type(static_cast<unsigned char>(c));
      step();
    }
  }

  void ctrl_enter() {
    type(kCodeCtrlEnter);
    step();
  }

  int row_y(int index) {
    return g_assist.list.top + kListRowsTop + index * kAssistantRowHeight + kAssistantRowHeight / 2;
  }

  // The assistant list's menu at a row, and one of its items clicked.
  void list_command(CommandId id, int row) {
    int x = g_assist.list.left + 60, y = row_y(row);
    move(x, y);
    input_push_mouse(MouseMessage{x, y, kMouseUp, kButtonRight, 0});
    mouse_step();
    const ContextMenu& m = mb()->menu;
    ASSERT_EQ(m.region, kPanelAssistants);
    int ix = m.left + 50, iy = m.item_y[id] + 5;
    move(ix, iy);
    press(ix, iy);
    release(ix, iy);
    hover_step();
  }

  std::string last_request() {
    std::vector<std::string> bodies = server_.bodies();
    return bodies.empty() ? "" : message_content(bodies.back());
  }

  TestServer server_;
};
