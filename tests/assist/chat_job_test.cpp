// Chat jobs end to end against a service of our own on 127.0.0.1: the bytes
// on the wire, streaming into each destination, failures with their
// messages, time-outs, stopping, and one job at a time.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "assist/chat.h"
#include "assist/chat_settings.h"
#include "platform/clock.h"
#include "tests/assist/chat_service.h"

namespace fs = std::filesystem;

namespace {

constexpr int kJobWaitMs = 10000;

// A port nothing listens on.
int closed_port() {
  int port = 0;
  int fd = listen_on_loopback(1, &port);
  close(fd);
  return port;
}

std::string slot_reply(int slot) {
  std::lock_guard<std::recursive_mutex> hold(ChatDataLock);
  return g_assistant_slots[slot].reply;
}

class ChatJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = local_chat_scratch("brevix-chat");
    ASSERT_FALSE(dir_.empty());
    snprintf(g_chat.settings_path, sizeof g_chat.settings_path, "%s/chat.cfg", dir_.c_str());
    write_text_file(g_chat.settings_path, chat_cfg_for(server_));
    g_chat.timeouts.connect_ms = 2000;
    g_chat.timeouts.low_speed_s = 5;
    ServicePasswordIndex = 0;
    chat_job_reset();
    for (int i = 0; i < 3; i++) {
      free_draft_paragraphs(i);
      g_assistant_slots[i].status = kSlotNothingAsked;
      g_assistant_slots[i].context[0] = 0;
      g_assistant_slots[i].question[0] = 0;
      g_assistant_slots[i].reply[0] = 0;
    }
  }
  void TearDown() override {
    // No job may outlive its test: stop it and wait for its end.
    if (g_chat_job.status == kChatStarted || g_chat_job.status == kChatReceiving) {
      chat_request_stop();
      eventually([] { return g_chat_job.status == kChatDone; }, kJobWaitMs);
    }
    for (int i = 0; i < 3; i++) free_draft_paragraphs(i);
    fs::remove_all(dir_);
  }

  void serve(CannedReply reply) { server_.serve(kChatTestPath, std::move(reply)); }

  int ask(int slot, const std::string& question, const std::string& context = "") {
    snprintf(g_assistant_slots[slot].context, kContextTextSize, "%s", context.c_str());
    snprintf(g_assistant_slots[slot].question, kQuestionSize, "%s", question.c_str());
    return chat_start(kOriginAssistant, kModeBoardContext, slot, -1, -1);
  }

  // Waits for Done; false on a job that never ends.
  bool wait_done() {
    return eventually([] { return g_chat_job.status == kChatDone; }, kJobWaitMs);
  }

  // Asks and waits; the finished job is handed back to Idle.
  void ask_and_finish(int slot, const std::string& question, const std::string& context = "") {
    ASSERT_EQ(ask(slot, question, context), 0);
    ASSERT_TRUE(wait_done());
    EXPECT_TRUE(chat_finish(kOriginAssistant));
  }

  std::string last_body() {
    std::vector<std::string> bodies = server_.bodies();
    return bodies.empty() ? "" : bodies.back();
  }
  std::string last_head() {
    std::vector<std::string> heads = server_.heads();
    return heads.empty() ? "" : heads.back();
  }

  TestServer server_;
  std::string dir_;
};

const std::string kAbcBody =
    "{\n            \"model\": \"lite\",\n            \"stream\": true,\n"
    "            \"temperature\": 1.2,\n            \"max_tokens\" : 4096,\n        "
    "\n    \"messages\": [{\"role\": \"user\", \"content\": \"abc\"}]\n}";

// [SECTION] The request on the wire

TEST_F(ChatJobTest, AbcIsSentAsThe187ByteBodyWithTheTwoHeaders) {
  serve({sse_reply({utf8(u8"你"), utf8(u8"好")})});
  ask_and_finish(0, "abc");
  ASSERT_EQ(server_.paths(), std::vector<std::string>{kChatTestPath});
  EXPECT_EQ(last_body().size(), 187u);
  EXPECT_EQ(last_body(), kAbcBody);
  std::string head = last_head();
  EXPECT_EQ(head.rfind("POST ", 0), 0u);
  size_t auth =
      head.find("\r\nAuthorization: Bearer HarborLanternWillowB:CopperMeadowThistleQ\r\n");
  size_t type = head.find("\r\nContent-Type: application/json\r\n");
  ASSERT_NE(auth, std::string::npos) << head;
  ASSERT_NE(type, std::string::npos) << head;
  EXPECT_LT(auth, type);
  EXPECT_EQ(slot_reply(0), "你好");
  EXPECT_EQ(g_assistant_slots[0].status, kSlotReplied);
  EXPECT_EQ(g_chat_job.result, kChatOk);
  EXPECT_STREQ(g_chat_job.message, "");
  EXPECT_EQ(g_chat_job.status, kChatIdle);
  EXPECT_EQ(g_chat_job.origin, kOriginNone);
}

TEST_F(ChatJobTest, KeyOfTheSettingsOrTheTableEntryInUse) {
  serve({sse_reply({"ok"})});
  ServicePasswordIndex = 7;
  ask_and_finish(0, "abc");
  EXPECT_NE(last_head().find(std::string("Authorization: Bearer ") + ServicePasswordTable[7]),
            std::string::npos);
  write_text_file(g_chat.settings_path, chat_cfg_for(server_, "", "sk-test-key"));
  ask_and_finish(0, "abc");
  EXPECT_NE(last_head().find("\r\nAuthorization: Bearer sk-test-key\r\n"), std::string::npos);
}

TEST_F(ChatJobTest, ContextAndQuestionWithLineFeedsQuotesBackslashesGiveValidJson) {
  serve({sse_reply({"ok"})});
  ask_and_finish(0, "问题 \"引用\" C:\\路径\n第二行", "背景\n");
  nlohmann::json j = nlohmann::json::parse(last_body(), nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << last_body();
  EXPECT_EQ(j["messages"][0]["content"].get<std::string>(),
            utf8(u8"背景 问题 \"引用\" C:\\路径 第二行"));
}

TEST_F(ChatJobTest, ModelOfTheSettingsChangesTheBodyOnlyInThatName) {
  serve({sse_reply({"ok"})});
  write_text_file(g_chat.settings_path, "# local model\nproxy = none\n" +
                                            chat_cfg_for(server_, "qwen2.5:7b") + "extra line\n");
  ask_and_finish(0, "abc");
  std::string expected = kAbcBody;
  expected.replace(expected.find("lite"), 4, "qwen2.5:7b");
  EXPECT_EQ(last_body(), expected);
  // Saved between two jobs: the next job reads the new file.
  ChatSettings s;
  read_chat_settings(g_chat.settings_path, &s);
  snprintf(s.model, sizeof s.model, "%s", "next-model");
  ASSERT_EQ(write_chat_settings(g_chat.settings_path, &s), 0);
  ask_and_finish(0, "abc");
  EXPECT_NE(last_body().find("\"model\": \"next-model\","), std::string::npos);
}

TEST_F(ChatJobTest, DamagedKeyLineFallsBackToTheTableEntry) {
  serve({sse_reply({"ok"})});
  write_text_file(g_chat.settings_path, chat_cfg_for(server_) + "key = two words\n");
  ask_and_finish(0, "abc");
  EXPECT_NE(last_head().find(std::string("Authorization: Bearer ") + ServicePasswordTable[0]),
            std::string::npos);
  EXPECT_EQ(last_body(), kAbcBody);
}

TEST_F(ChatJobTest, OverlongQuestionIsCutAtACharacterBoundary) {
  serve({sse_reply({"ok"})});
  std::string question;
  for (int i = 0; i < 32767; i++) question += "中";  // fills the question: 98,301 UTF-8 bytes
  ask_and_finish(0, question);
  nlohmann::json j = nlohmann::json::parse(last_body(), nullptr, false);
  ASSERT_FALSE(j.is_discarded());
  std::string sent = j["messages"][0]["content"];
  EXPECT_EQ(sent.size(), 65535u);  // 21,845 whole characters
  std::string expected;
  for (int i = 0; i < 21845; i++) expected += utf8(u8"中");
  EXPECT_EQ(sent, expected);
}

// [SECTION] Answers into their destinations

TEST_F(ChatJobTest, AnswerStreamedInPacedPartsArrivesWhole) {
  // Parts cut inside events and inside a character.
  std::string events =
      content_event(utf8(u8"第一段，")) + content_event(utf8(u8"第二段。")) + "data: [DONE]\n\n";
  CannedReply r{sse_head(), ReplyMode::kPaced};
  for (size_t at = 0; at < events.size(); at += 13) r.parts.push_back(events.substr(at, 13));
  r.pause_ms = 10;
  serve(r);
  ask_and_finish(1, "abc");
  EXPECT_EQ(slot_reply(1), "第一段，第二段。");
  EXPECT_EQ(g_chat_job.result, kChatOk);
}

TEST_F(ChatJobTest, DraftActionsWriteTheParagraphFieldOfTheirKind) {
  serve({sse_reply({utf8(u8"改写结果")})});
  DraftParagraph* draft = create_draft_paragraphs(2);
  ASSERT_NE(draft, nullptr);
  snprintf(g_assistant_slots[2].reply, kSlotReplySize, "%s", "answer before");
  struct Case {
    int action;
    bool sentence;
  };
  for (Case c : {Case{kActionRewriteParagraph, false}, Case{kActionParagraphToJapanese, false},
                 Case{kFirstSentenceAction, true}, Case{kLastSentenceAction, true}}) {
    SCOPED_TRACE(c.action);
    memset(draft[5].ai_rewrite, 0, kAiRewriteSize);
    memset(draft[5].sentence_reply, 0, kSentenceReplySize);
    snprintf(DraftRequestText, kDraftRequestSize, "%s", "请改写");
    ASSERT_EQ(chat_start(kOriginDraft, kModeDraftAction, 2, c.action, 5), 0);
    ASSERT_TRUE(wait_done());
    EXPECT_FALSE(chat_finish(kOriginAssistant));  // not its job
    EXPECT_TRUE(chat_finish(kOriginDraft));
    std::lock_guard<std::recursive_mutex> hold(ChatDataLock);
    EXPECT_STREQ(c.sentence ? draft[5].sentence_reply : draft[5].ai_rewrite, "改写结果");
    EXPECT_STREQ(c.sentence ? draft[5].ai_rewrite : draft[5].sentence_reply, "");
    EXPECT_STREQ(g_assistant_slots[2].reply, "answer before");
    EXPECT_STREQ(draft[4].ai_rewrite, "");
  }
  nlohmann::json j = nlohmann::json::parse(last_body(), nullptr, false);
  EXPECT_EQ(j["messages"][0]["content"], utf8(u8"请改写"));
}

TEST_F(ChatJobTest, StartRefusesWhatHasNoDestination) {
  EXPECT_EQ(chat_start(kOriginDraft, kModeDraftAction, 0, kActionRewriteParagraph, 0),
            -2);  // no draft
  create_draft_paragraphs(0);
  EXPECT_EQ(chat_start(kOriginDraft, kModeDraftAction, 0, 3, 0), -2);  // no action 3
  EXPECT_EQ(chat_start(kOriginDraft, kModeDraftAction, 0, 21, 0), -2);
  EXPECT_EQ(chat_start(kOriginDraft, kModeDraftAction, 0, 9, kParagraphsPerDraft), -2);
  EXPECT_EQ(chat_start(kOriginAssistant, kModeBoardContext, kMaxAssistants, -1, -1), -2);
  EXPECT_EQ(chat_start(kOriginNone, kModeBoardContext, 0, -1, -1), -2);
  EXPECT_EQ(chat_start(kOriginAssistant, kModeNone, 0, -1, -1), -2);
  EXPECT_EQ(g_chat_job.status, kChatIdle);
  EXPECT_EQ(server_.requests(), 0);
}

TEST_F(ChatJobTest, AnswerLongerThanItsDestinationIsCutAtACharacterBoundary) {
  // 6,000 two-byte characters after one ASCII byte: 12,001 bytes of answer.
  std::string piece = "a";
  for (int i = 0; i < 6000; i++) piece += utf8(u8"字");
  serve({sse_reply({piece})});
  DraftParagraph* draft = create_draft_paragraphs(0);
  snprintf(DraftRequestText, kDraftRequestSize, "%s", "x");
  ASSERT_EQ(chat_start(kOriginDraft, kModeDraftAction, 0, kFirstSentenceAction, 0), 0);
  ASSERT_TRUE(wait_done());
  std::string got = draft[0].sentence_reply;
  EXPECT_EQ(got.size(), 8191u);  // "a" and 4,095 characters
  EXPECT_EQ(got.substr(got.size() - 2), "字");
  EXPECT_EQ(g_chat_job.result, kChatAnswerCut);
  EXPECT_STREQ(g_chat_job.message, "回答太长，超出的部分已舍去");
  chat_finish(kOriginDraft);

  ASSERT_EQ(chat_start(kOriginDraft, kModeDraftAction, 0, kActionRewriteParagraph, 0), 0);
  ASSERT_TRUE(wait_done());
  EXPECT_EQ(strlen(draft[0].ai_rewrite), 12001u);
  EXPECT_EQ(g_chat_job.result, kChatOk);
}

TEST_F(ChatJobTest, AnswerBeyondTheReplyCapStopsThere) {
  std::vector<std::string> pieces(70, "b");
  for (std::string& p : pieces)
    for (int i = 0; i < 500; i++) p += utf8(u8"长");  // 1,001 GBK bytes each
  serve({sse_reply(pieces)});
  ask_and_finish(0, "abc");
  std::string got = slot_reply(0);
  EXPECT_LE(got.size(), static_cast<size_t>(kReplyTextMax));
  EXPECT_GT(got.size(), static_cast<size_t>(kReplyTextMax) - 2);
  // Pieces are 1,001 bytes: 65 whole ones, then "b" and 234 characters;
  // the next piece's "b" would fit the last byte but is not the answer.
  EXPECT_EQ(got.size(), 65u * 1001u + 1u + 2u * 234u);
  EXPECT_EQ(got.substr(got.size() - 2), "长");
  EXPECT_EQ(g_chat_job.result, kChatAnswerCut);
}

// [SECTION] Failures

TEST_F(ChatJobTest, Http401WithErrorBodyLeavesTheAnswerAndSaysWhy) {
  serve({http_reply(R"({"error":{"message":"invalid user","type":"invalid_request_error"}})",
                    "401 Unauthorized", "Content-Type: application/json\r\n")});
  snprintf(g_assistant_slots[0].reply, kSlotReplySize, "%s", "earlier answer");
  ask_and_finish(0, "abc");
  EXPECT_EQ(slot_reply(0), "earlier answer");
  EXPECT_EQ(g_chat_job.result, kChatHttpError);
  EXPECT_STREQ(g_chat_job.message, "AI 服务返回 HTTP 401：invalid user");
}

TEST_F(ChatJobTest, FailuresEndAsDoneWithTheirMessage) {
  struct Case {
    const char* name;
    std::string reply;
    int result;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"HTTP 500 without a body", http_reply("", "500 Internal Server Error"), kChatHttpError,
       "AI 服务返回 HTTP 500"},
      {"HTTP 429 as an event",
       http_reply("data: {\"error\":{\"message\":\"rate limit\"}}\n\n", "429 Too Many Requests"),
       kChatHttpError, "AI 服务返回 HTTP 429：rate limit"},
      {"error code in the stream",
       sse_head() + "data:" + utf8(u8R"({"code":10013,"message":"内容审核不通过"})") + "\n\n",
       kChatServiceError, "AI 服务报错：内容审核不通过"},
      {"error object with 200", http_reply(R"({"error":{"message":"model not found"}})"),
       kChatServiceError, "AI 服务报错：model not found"},
      {"a stream with no content", sse_head() + "data: [DONE]\n\n", kChatNoAnswer,
       "AI 服务没有返回回答"},
      {"a page that is no stream", http_reply("<html>hello</html>"), kChatNoAnswer,
       "AI 服务没有返回回答"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    serve({c.reply});
    snprintf(g_assistant_slots[0].reply, kSlotReplySize, "%s", "kept");
    ask_and_finish(0, "abc");
    EXPECT_EQ(slot_reply(0), "kept");
    EXPECT_EQ(g_chat_job.result, c.result);
    EXPECT_EQ(std::string(g_chat_job.message), c.message);
  }
}

TEST_F(ChatJobTest, UnreachableServiceEndsAsDoneWithTheDestinationUnchanged) {
  write_text_file(g_chat.settings_path, "url = http://127.0.0.1:" + std::to_string(closed_port()) +
                                            "/v1/chat/completions\n");
  ASSERT_EQ(ask(0, "abc"), 0);
  ASSERT_TRUE(wait_done());
  EXPECT_EQ(slot_reply(0), "");
  EXPECT_EQ(g_chat_job.result, kChatUnreachable);
  EXPECT_EQ(std::string(g_chat_job.message).rfind("无法连接 AI 服务：http://127.0.0.1:", 0), 0u)
      << g_chat_job.message;
  EXPECT_EQ(g_assistant_slots[0].status, kSlotReplied);
  EXPECT_TRUE(chat_finish(kOriginAssistant));
}

TEST_F(ChatJobTest, UnusableAddressSaysSo) {
  // The reader checks the form only; libcurl finds this one unusable.
  write_text_file(g_chat.settings_path, "url = http://[::1/bad\n");
  ChatSettings s;
  EXPECT_EQ(read_chat_settings(g_chat.settings_path, &s), 0);
  ASSERT_EQ(ask(0, "abc"), 0);
  ASSERT_TRUE(wait_done());
  EXPECT_EQ(g_chat_job.result, kChatBadAddress);
  EXPECT_EQ(std::string(g_chat_job.message), "AI 服务地址无效：http://[::1/bad");
  EXPECT_EQ(server_.requests(), 0);
}

TEST_F(ChatJobTest, ServiceThatNeverAcceptsEndsByTheConnectTimeOut) {
  // A listener with a full queue: the system drops further connection
  // attempts, so connecting to it waits.
  int port = 0;
  int listener = listen_on_loopback(0, &port);
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  std::vector<int> fillers;
  for (int i = 0; i < 4; i++) {
    fillers.push_back(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
    connect(fillers.back(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  }
  sleep_ms(100);
  write_text_file(g_chat.settings_path,
                  "url = http://127.0.0.1:" + std::to_string(port) + "/v1/chat/completions\n");
  g_chat.timeouts.connect_ms = 500;
  ASSERT_EQ(ask(0, "abc"), 0);
  ASSERT_TRUE(wait_done());
  EXPECT_EQ(g_chat_job.result, kChatTimedOut);
  EXPECT_EQ(std::string(g_chat_job.message),
            "连接 AI 服务超时：http://127.0.0.1:" + std::to_string(port) + "/v1/chat/completions");
  for (int fd : fillers) close(fd);
  close(listener);
}

TEST_F(ChatJobTest, SilentServiceEndsByTheLowSpeedLimit) {
  serve({"", ReplyMode::kStall});
  g_chat.timeouts.low_speed_s = 1;
  double start = clock_ms();
  ASSERT_EQ(ask(0, "abc"), 0);
  ASSERT_TRUE(wait_done());
  double took = clock_ms() - start;
  EXPECT_GE(took, 900);
  EXPECT_LT(took, 3000);
  EXPECT_EQ(g_chat_job.result, kChatStalled);
  EXPECT_STREQ(g_chat_job.message, "AI 服务 1 秒没有传来数据，已中断");
  EXPECT_EQ(server_.requests(), 1);
}

TEST_F(ChatJobTest, StreamThatGoesSilentKeepsItsAnswerAndEnds) {
  std::string bytes = sse_reply({utf8(u8"开头")});
  serve({bytes, ReplyMode::kStallAfter, bytes.find("data: [DONE]")});
  g_chat.timeouts.low_speed_s = 1;
  ask_and_finish(0, "abc");
  EXPECT_EQ(slot_reply(0), "开头");
  EXPECT_EQ(g_chat_job.result, kChatStalled);
}

// [SECTION] Stop and one job at a time

CannedReply slow_stream(int events, int pause_ms) {
  CannedReply r{sse_head(), ReplyMode::kPaced};
  for (int i = 0; i < events; i++) r.parts.push_back(content_event(utf8(u8"慢")));
  r.parts.push_back("data: [DONE]\n\n");
  r.pause_ms = pause_ms;
  return r;
}

TEST_F(ChatJobTest, StopEndsASlowStreamWithinASecond) {
  serve(slow_stream(100, 200));
  ASSERT_EQ(ask(0, "abc"), 0);
  ASSERT_TRUE(eventually([] { return slot_reply(0).size() >= 4; }, kJobWaitMs));
  EXPECT_EQ(g_chat_job.status, kChatReceiving);
  double asked = clock_ms();
  chat_request_stop();
  ASSERT_TRUE(wait_done());
  EXPECT_LT(clock_ms() - asked, 1500);
  EXPECT_EQ(g_chat_job.result, kChatStopped);
  EXPECT_STREQ(g_chat_job.message, "已停止回答");
  EXPECT_EQ(g_chat_job.stop_request, kStopNone);
  std::string got = slot_reply(0);
  EXPECT_GE(got.size(), 4u);
  EXPECT_LT(got.size(), 200u);
  // What arrived before the stop, in whole characters.
  ASSERT_EQ(got.size() % 2, 0u);
  for (size_t at = 0; at < got.size(); at += 2) EXPECT_EQ(got.substr(at, 2), "慢");
  EXPECT_TRUE(chat_finish(kOriginAssistant));
}

TEST_F(ChatJobTest, StopIsRaisedOnlyWhileAJobRuns) {
  chat_request_stop();
  EXPECT_EQ(g_chat_job.stop_request, kStopNone);
  serve({sse_reply({"ok"})});
  ask_and_finish(0, "abc");
  EXPECT_EQ(g_chat_job.result, kChatOk);
  EXPECT_EQ(g_chat_job.stop_request, kStopNone);
}

TEST_F(ChatJobTest, SecondStartWhileOneRunsIsRefused) {
  serve(slow_stream(50, 100));
  ASSERT_EQ(ask(0, "first"), 0);
  ASSERT_TRUE(eventually([] { return g_chat_job.status == kChatReceiving; }, kJobWaitMs));
  EXPECT_EQ(ask(1, "second"), -1);
  EXPECT_TRUE(chat_busy());
  EXPECT_EQ(g_chat_job.slot, 0);
  EXPECT_EQ(g_assistant_slots[1].status, kSlotNothingAsked);
  chat_request_stop();
  ASSERT_TRUE(wait_done());
  // Done still holds the job until its panel has finished it.
  EXPECT_EQ(ask(1, "second"), -1);
  EXPECT_FALSE(chat_finish(kOriginDraft));
  EXPECT_TRUE(chat_finish(kOriginAssistant));
  EXPECT_FALSE(chat_busy());
  EXPECT_EQ(server_.requests(), 1);
  serve({sse_reply({"ok"})});
  ask_and_finish(1, "second");
  EXPECT_EQ(server_.requests(), 2);
  EXPECT_EQ(slot_reply(1), "ok");
}

}  // namespace
