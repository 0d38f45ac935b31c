// The assistant panels in a main window on a real board, driven as a user
// drives them: clicks into the ask and reply areas, typed keys, Ctrl+Enter,
// the send and stop buttons, and the assistant list's menu. Questions go to
// a chat service of our own on 127.0.0.1; each test steps frames as the
// program's loop does until the job has ended.
#include "tests/assist/panels_fixture.h"

namespace {

const std::vector<std::string> kAnswer = {utf8(u8"第一段：信"), utf8(u8"没有署名。\n\n第二段"),
                                          utf8(u8"：仓库在城东。\n第三段：时间线。")};

TEST_F(AssistPanelsTest, OpensWithTheDocumentOnTheFramesAssistant) {
  EXPECT_TRUE(panel_in_stack(kPanelAssistants));
  EXPECT_TRUE(panel_in_stack(kPanelAsk));
  EXPECT_TRUE(panel_in_stack(kPanelReply));
  ASSERT_EQ(g_assist.count, 1);
  EXPECT_EQ(g_assist.current, 0);
  EXPECT_EQ(g_assistant_contexts[0].mode, kModeCaseContext);
  EXPECT_STREQ(g_assistant_slots[0].name,
               reinterpret_cast<const char*>(frame_record_at(0, 0) + kFrameNameOffset));
  ASSERT_NE(g_assist.ask_area, nullptr);
  EXPECT_STREQ(g_assist.ask_area->placeholder, "询问区...，Ctrl+Enter发送");
}

// Ctrl+Enter in the ask area: the question goes out after the context, the
// ask area empties, the answer arrives in the reply area and is split
// into paragraphs; the slot ends replied.
TEST_F(AssistPanelsTest, CtrlEnterInTheAskAreaSendsAndTheAnswerIsSplit) {
  server_.serve(kChatTestPath, {sse_reply(kAnswer)});
  click_in(g_assist.ask_area);
  type_text("谁写的信");
  ctrl_enter();
  EXPECT_EQ(area_text(g_assist.ask_area), "");  // emptied by the send
  ASSERT_TRUE(run_until_idle());
  std::string sent = last_request();
  EXPECT_NE(sent.find(utf8_of("这里列出")), std::string::npos) << sent;
  EXPECT_NE(sent.find(utf8_of("谁写的信")), std::string::npos) << sent;
  EXPECT_GT(sent.find(utf8_of("谁写的信")), sent.find(utf8_of("这里列出")));
  EXPECT_EQ(std::string(g_assistant_slots[0].question).substr(0, 8), "谁写的信");
  EXPECT_EQ(area_text(g_assist.reply_area),
            "第一段：信没有署名。\n\n第二段：仓库在城东。\n第三段：时间线。");
  EXPECT_EQ(g_assistant_slots[0].status.load(), kSlotReplied);
  ASSERT_EQ(g_drafts[0].count, 3);
  EXPECT_STREQ(g_drafts[0].paragraphs[1].text, "第二段：仓库在城东。");
  EXPECT_STREQ(g_assist.message, "");
}

// The reply area's own Ctrl+Enter sends the ask area's text, not its own;
// the send button does the same.
TEST_F(AssistPanelsTest, CtrlEnterInTheReplyAreaAndTheSendButtonSendTheAskText) {
  server_.serve(kChatTestPath, {sse_reply({utf8(u8"好")})});
  click_in(g_assist.ask_area);
  type_text("ask one");
  click_in(g_assist.reply_area);
  type_text("typed in reply");
  ctrl_enter();
  ASSERT_TRUE(run_until_idle());
  ASSERT_EQ(server_.requests(), 1);
  std::string sent = last_request();
  EXPECT_NE(sent.find("ask one"), std::string::npos) << sent;
  EXPECT_EQ(sent.find("typed in reply"), std::string::npos) << sent;

  click_in(g_assist.ask_area);
  type_text("ask two");
  click_button(g_assist.send);
  ASSERT_TRUE(run_until_idle());
  ASSERT_EQ(server_.requests(), 2);
  EXPECT_NE(last_request().find("ask two"), std::string::npos);
}

// Nothing typed: the context still goes out, with an empty question.
TEST_F(AssistPanelsTest, AnEmptyAskStillSendsTheContext) {
  server_.serve(kChatTestPath, {sse_reply({utf8(u8"好")})});
  click_button(g_assist.send);
  ASSERT_TRUE(run_until_idle());
  ASSERT_EQ(server_.requests(), 1);
  std::string sent = last_request();
  std::string context = utf8_of(g_assistant_slots[0].context);
  for (char& c : context)
    if (c == '\n') c = ' ';
  EXPECT_FALSE(context.empty());
  EXPECT_EQ(sent.substr(0, context.size()), context);
  std::string question = sent.substr(context.size());
  EXPECT_EQ(question.find_first_not_of(' '), std::string::npos) << "question: '" << question << "'";
}

// A send while a job runs is ignored, and queues nothing.
TEST_F(AssistPanelsTest, ASendWhileAJobRunsIsIgnored) {
  CannedReply slow{
      sse_head(), ReplyMode::kPaced, 0, {content_event(utf8(u8"慢")), "data: [DONE]\n\n"}, 400};
  server_.serve(kChatTestPath, slow);
  click_button(g_assist.send);
  ASSERT_TRUE(chat_busy());
  type_text("second");
  ctrl_enter();
  ASSERT_TRUE(run_until_idle());
  step();
  EXPECT_EQ(server_.requests(), 1);
  EXPECT_EQ(area_text(g_assist.ask_area), "second");
}

// Switching to another assistant while the answer streams: the visible
// reply area stays as the other assistant's, the answer lands in its own
// slot, which ends replied.
TEST_F(AssistPanelsTest, SwitchingWhileAnAnswerStreamsLeavesTheVisibleReplyAlone) {
  list_command(kCmdNewAssistant, 0);
  ASSERT_EQ(g_assist.count, 2);
  std::vector<std::string> parts;
  for (const std::string& p : kAnswer) parts.push_back(content_event(p));
  parts.push_back("data: [DONE]\n\n");
  server_.serve(kChatTestPath, {sse_head(), ReplyMode::kPaced, 0, parts, 150});
  click_in(g_assist.ask_area);
  type_text("q");
  ctrl_enter();
  ASSERT_TRUE(chat_busy());
  click(g_assist.list.left + 60, row_y(1));
  step();
  ASSERT_EQ(g_assist.current, 1);
  ASSERT_TRUE(run_until_idle());
  EXPECT_EQ(area_text(g_assist.reply_area), "");
  EXPECT_EQ(g_assistant_slots[0].status.load(), kSlotReplied);
  EXPECT_EQ(g_assistant_slots[1].status.load(), kSlotNothingAsked);
  EXPECT_EQ(std::string(g_assistant_slots[0].reply),
            "第一段：信没有署名。\n\n第二段：仓库在城东。\n第三段：时间线。");
  click(g_assist.list.left + 60, row_y(0));
  step();
  EXPECT_EQ(area_text(g_assist.reply_area),
            "第一段：信没有署名。\n\n第二段：仓库在城东。\n第三段：时间线。");
}

// "新建 assistant(N)" adds "Chat" assistants up to 30; rebuilding the
// frame assistants renames, never duplicates, and a new frame gets one.
TEST_F(AssistPanelsTest, ThirtyAssistantsAtMostAndNoDuplicateFrameAssistants) {
  for (int i = 0; i < kMaxAssistants + 3; i++) list_command(kCmdNewAssistant, 0);
  ASSERT_EQ(g_assist.count, kMaxAssistants);
  EXPECT_STREQ(g_assistant_slots[kMaxAssistants - 1].name, "Chat");
  EXPECT_EQ(g_assistant_contexts[kMaxAssistants - 1].mode, kModeBoardContext);
  std::vector<int32_t> ids;
  for (int i = 0; i < kMaxAssistants; i++) ids.push_back(g_assist.slots[i].id);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end()) << "ids repeat";

  // Room again: a new frame gets exactly one assistant, however often the
  // list is rebuilt.
  list_command(kCmdDeleteAssistant, 3);
  list_command(kCmdDeleteAssistant, 3);
  ASSERT_EQ(g_assist.count, kMaxAssistants - 2);
  ASSERT_GE(create_frame("第二个", nullptr, -1, 0).selector, 0);
  for (int i = 0; i < 3; i++) panels_refresh();
  EXPECT_EQ(g_assist.count, kMaxAssistants - 1);
  int for_frame[2] = {0, 0};
  for (int i = 0; i < g_assist.count; i++)
    if (g_assistant_contexts[i].mode == kModeCaseContext)
      for_frame[g_assistant_contexts[i].focus.frame]++;
  EXPECT_EQ(for_frame[0], 1);
  EXPECT_EQ(for_frame[1], 1);
}

// "删除(X)": the later assistants move up with their ids and drafts; the
// last one gone closes the ask and reply panels.
TEST_F(AssistPanelsTest, DeletingMovesTheLaterAssistantsUp) {
  list_command(kCmdNewAssistant, 0);
  list_command(kCmdNewAssistant, 0);
  ASSERT_EQ(g_assist.count, 3);
  ASSERT_GE(split_answer("a\nb\n", 2), 0);
  int32_t id2 = g_assist.slots[2].id;
  DraftParagraphText* draft2 = g_drafts[2].paragraphs;
  list_command(kCmdDeleteAssistant, 1);
  ASSERT_EQ(g_assist.count, 2);
  EXPECT_EQ(g_assist.slots[1].id, id2);
  EXPECT_EQ(g_drafts[1].paragraphs, draft2);
  EXPECT_EQ(g_drafts[1].count, 2);
  EXPECT_EQ(g_drafts[2].paragraphs, nullptr);
  list_command(kCmdDeleteAssistant, 0);
  list_command(kCmdDeleteAssistant, 0);
  EXPECT_EQ(g_assist.count, 0);
  EXPECT_FALSE(panel_in_stack(kPanelAsk));
  EXPECT_FALSE(panel_in_stack(kPanelReply));
}

// A failed ask shows the job's message in the reply panel; the next ask
// takes it away.
struct FailureCase {
  const char* name;
  bool unreachable;
  const char* status;
};

class AssistFailureTest : public AssistPanelsTest,
                          public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AssistFailureTest, TheMessageShowsAndTheNextAskClearsIt) {
  TestServer broken;
  if (GetParam().unreachable) {
    int port = 0;
    int fd = listen_on_loopback(1, &port);
    close(fd);
    write_text_file(g_chat.settings_path,
                    "url = http://127.0.0.1:" + std::to_string(port) + kChatTestPath + "\n");
  } else {
    broken.serve(kChatTestPath,
                 {http_reply("{\"error\":{\"message\":\"bad key\"}}", GetParam().status)});
    point_chat_at(broken);
  }
  click_in(g_assist.ask_area);
  type_text("q");
  ctrl_enter();
  ASSERT_TRUE(run_until_idle());
  EXPECT_STRNE(g_assist.message, "");
  EXPECT_EQ(area_text(g_assist.reply_area), "");
  EXPECT_EQ(g_drafts[0].count, 0);

  server_.serve(kChatTestPath, {sse_reply({utf8(u8"好")})});
  point_chat_at(server_);
  ctrl_enter();
  EXPECT_STREQ(g_assist.message, "");
  ASSERT_TRUE(run_until_idle());
  EXPECT_STREQ(g_assist.message, "");
  EXPECT_EQ(area_text(g_assist.reply_area), "好");
}

INSTANTIATE_TEST_SUITE_P(Failures, AssistFailureTest,
                         ::testing::Values(FailureCase{"Unreachable", true, nullptr},
                                           FailureCase{"HttpError", false, "401 Unauthorized"},
                                           FailureCase{"ServerError", false,
                                                       "500 Internal Server Error"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The stop button ends a job that would never end by itself; the answer so
// far stays, the slot ends replied.
TEST_F(AssistPanelsTest, TheStopButtonEndsTheJob) {
  ASSERT_NO_FATAL_FAILURE(ask_an_endless_answer());
  EXPECT_EQ(g_chat_job.status, kChatReceiving);
  click_button(g_assist.tools[kToolStop]);
  ASSERT_TRUE(run_until_idle());
  EXPECT_EQ(g_chat_job.result.load(), kChatStopped);
  EXPECT_EQ(g_assistant_slots[0].status.load(), kSlotReplied);
  EXPECT_EQ(area_text(g_assist.reply_area), "开始");
}

// The waiting dots of an asking assistant step every sixth frame.
TEST_F(AssistPanelsTest, TheWaitingDotsStepEverySixthFrame) {
  CannedReply slow{sse_head(), ReplyMode::kPaced, 0, {"data: [DONE]\n\n"}, 1500};
  server_.serve(kChatTestPath, slow);
  click_button(g_assist.send);
  ASSERT_EQ(g_assistant_slots[0].status.load(), kSlotAsking);
  int before = g_assist.slots[0].wait_phase;
  for (int i = 0; i < kWaitPhaseFrames; i++) assist_frame_step();
  EXPECT_EQ(g_assist.slots[0].wait_phase, (before + 1) % kWaitDotCount);
  for (int i = 0; i < 2 * kWaitPhaseFrames; i++) assist_frame_step();
  EXPECT_EQ(g_assist.slots[0].wait_phase, before);
}

}  // namespace
