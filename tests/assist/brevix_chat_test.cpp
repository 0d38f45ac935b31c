// brevix-chat run as a user runs it, against a service of our own on
// 127.0.0.1: the answer streams to standard output, failures give a
// message on standard error and a non-zero status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tests/assist/chat_service.h"

namespace fs = std::filesystem;

namespace {

struct Child {
  pid_t pid = -1;
  int out = -1, err = -1;  // read ends
};

// Starts the tool in dir with args; its standard input is `input`.
Child start_tool(const std::string& dir, const std::vector<std::string>& args,
                 const std::string& input) {
  std::string in_path = dir + "/stdin.txt";
  write_text_file(in_path, input);
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(in_path.c_str(), O_RDONLY);
    dup2(in, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    if (chdir(dir.c_str()) != 0) _exit(127);
    std::vector<char*> argv;
    std::string tool = BREVIX_CHAT_TOOL;
    argv.push_back(tool.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(tool.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  return {pid, out[0], err[0]};
}

// Reads what is there within ms (appending); false once the pipe closed.
bool read_some(int fd, std::string* to, int ms) {
  pollfd p = {fd, POLLIN, 0};
  if (poll(&p, 1, ms) <= 0) return true;
  char buf[4096];
  ssize_t n = read(fd, buf, sizeof buf);
  if (n <= 0) return false;
  to->append(buf, static_cast<size_t>(n));
  return true;
}

struct Finished {
  int status;  // exit status, or -1
  std::string out, err;
};

Finished finish_tool(Child c, std::string out_so_far = "") {
  Finished f{-1, std::move(out_so_far), ""};
  while (read_some(c.out, &f.out, 100)) {
  }
  while (read_some(c.err, &f.err, 100)) {
  }
  close(c.out);
  close(c.err);
  int status = 0;
  waitpid(c.pid, &status, 0);
  f.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return f;
}

class BrevixChatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = local_chat_scratch("brevix-chattool");
    ASSERT_FALSE(dir_.empty());
    write_text_file(dir_ + "/chat.cfg", chat_cfg_for(server_, "", "sk-tool"));
  }
  void TearDown() override { fs::remove_all(dir_); }

  Finished run(const std::vector<std::string>& args, const std::string& input = "") {
    return finish_tool(start_tool(dir_, args, input));
  }
  // The pieces as events, a little apart.
  void serve_paced(const std::vector<std::string>& pieces) {
    CannedReply r{sse_head(), ReplyMode::kPaced};
    for (const std::string& p : pieces) r.parts.push_back(content_event(p));
    r.parts.push_back("data: [DONE]\n\n");
    r.pause_ms = 30;
    server_.serve(kChatTestPath, r);
  }
  std::string sent_content() {
    std::vector<std::string> bodies = server_.bodies();
    if (bodies.empty()) return "";
    nlohmann::json j = nlohmann::json::parse(bodies.back(), nullptr, false);
    return j.is_discarded() ? "" : j["messages"][0]["content"].get<std::string>();
  }

  TestServer server_;
  std::string dir_;
};

TEST_F(BrevixChatTest, StreamedOutputEqualsTheAnswer) {
  std::vector<std::string> pieces = {utf8(u8"你好！"), utf8(u8"我是一个模型。\n"), "Done: \"ok\"."};
  std::string answer;
  for (const std::string& p : pieces) answer += p;
  serve_paced(pieces);
  Finished f = run({utf8(u8"介绍一下你自己")});
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(f.out, answer);
  EXPECT_EQ(f.err, "");
  EXPECT_EQ(sent_content(), utf8(u8"介绍一下你自己"));
  ASSERT_EQ(server_.heads().size(), 1u);
  EXPECT_NE(server_.heads()[0].find("\r\nAuthorization: Bearer sk-tool\r\n"), std::string::npos);
}

TEST_F(BrevixChatTest, OutputArrivesWhileTheAnswerStreams) {
  CannedReply r{sse_head() + content_event(utf8(u8"先到")), ReplyMode::kPaced};
  r.parts = {content_event(utf8(u8"后到")) + "data: [DONE]\n\n"};
  r.pause_ms = 1500;  // the second part only after a long pause
  server_.serve(kChatTestPath, r);
  Child c = start_tool(dir_, {"hi"}, "");
  std::string out;
  double until = clock_ms() + 10000;
  while (out.size() < utf8(u8"先到").size() && clock_ms() < until && read_some(c.out, &out, 50)) {
  }
  EXPECT_EQ(out, utf8(u8"先到"));
  EXPECT_EQ(waitpid(c.pid, nullptr, WNOHANG), 0);  // still waiting for the rest
  Finished f = finish_tool(c, out);
  EXPECT_EQ(f.status, 0);
  EXPECT_EQ(f.out, utf8(u8"先到后到"));
}

TEST_F(BrevixChatTest, PromptFromStandardInputAndAnotherConfig) {
  serve_paced({"ok"});
  fs::create_directory(dir_ + "/other");
  write_text_file(dir_ + "/other/my.cfg", chat_cfg_for(server_, "tool-model"));
  fs::remove(dir_ + "/chat.cfg");
  std::string prompt = utf8(u8"第一行\n第二行 \"引号\"");
  Finished f = run({"-c", "other/my.cfg", "-"}, prompt);
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(f.out, "ok");
  EXPECT_EQ(sent_content(), utf8(u8"第一行 第二行 \"引号\""));
  EXPECT_NE(server_.bodies().back().find("\"model\": \"tool-model\","), std::string::npos);
}

TEST_F(BrevixChatTest, RefusedKeyGivesNonZeroStatusAndTheMessage) {
  server_.serve(kChatTestPath, {http_reply(R"({"error":{"message":"invalid user","code":"401"}})",
                                           "401 Unauthorized")});
  Finished f = run({"hello"});
  EXPECT_EQ(f.status, 1);
  EXPECT_EQ(f.out, "");
  EXPECT_EQ(f.err, "brevix-chat: " + utf8(u8"AI 服务返回 HTTP 401：invalid user") + "\n");
}

TEST_F(BrevixChatTest, UnreachableServiceGivesNonZeroStatus) {
  int port = 0;
  close(listen_on_loopback(1, &port));
  write_text_file(dir_ + "/chat.cfg", "url = http://127.0.0.1:" + std::to_string(port) + "/v1/x\n");
  Finished f = run({"hello"});
  EXPECT_EQ(f.status, 1);
  EXPECT_EQ(f.err.rfind("brevix-chat: " + utf8(u8"无法连接 AI 服务："), 0), 0u) << f.err;
}

TEST_F(BrevixChatTest, UsageErrors) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"-c"}, {"-c", "x.cfg"}, {"a", "b"}}) {
    Finished f = run(args);
    EXPECT_EQ(f.status, 2);
    EXPECT_EQ(f.err.rfind("usage: brevix-chat", 0), 0u);
  }
  EXPECT_EQ(server_.requests(), 0);
}

}  // namespace
