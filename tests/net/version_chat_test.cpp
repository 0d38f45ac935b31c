// The chat password entry the version check picks, seen where it matters:
// in the bearer header the chat client sends to a chat service of the
// test's own, after a version service of the test's own answered 47 at
// offset 103 of its block.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "assist/chat.h"
#include "assist/chat_settings.h"
#include "core/settings.h"
#include "net/version.h"
#include "tests/assist/chat_service.h"

namespace {

// Answers one query with a block whose offset-103 value is `password`.
void answer_once(int listen_fd, int32_t password) {
  int c = accept(listen_fd, nullptr, nullptr);
  if (c < 0) return;
  uint8_t query[2 + kMainClientSize];
  size_t got = 0;
  while (got < sizeof query) {
    ssize_t n = recv(c, query + got, sizeof query - got, 0);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  uint8_t reply[2 + kVersionBlockSize + 4 * kReplyBlobCount] = {};
  uint8_t* block = reply + 2;
  put_u32(block + kBlockMajorOffset, 3);
  put_u32(block + kBlockMinorOffset, 3);
  put_u32(block + kBlockBuildOffset, 300);
  put_u32(block + kBlockPasswordOffset, static_cast<uint32_t>(password));
  send_all(c, reply, sizeof reply);
  close(c);
}

TEST(VersionChat, Offset103Value47MakesTheChatClientUseEntry1) {
  std::string dir = local_chat_scratch("brevix-version-chat");
  ASSERT_FALSE(dir.empty());
  TestServer chat;
  chat.serve(kChatTestPath, {sse_reply({"ok"})});
  snprintf(g_chat.settings_path, sizeof g_chat.settings_path, "%s/chat.cfg", dir.c_str());
  write_text_file(g_chat.settings_path, chat_cfg_for(chat));  // no key: the table's entry
  g_chat.timeouts.connect_ms = 2000;
  chat_job_reset();
  ServicePasswordIndex = 0;

  version_reset();
  snprintf(g_version.endpoints.host, kHostCapacity, "127.0.0.1");
  g_version.password_entry = &ServicePasswordIndex;
  int port = 0;
  int fd = listen_on_loopback(1, &port);
  g_version.endpoints.port = port;
  std::thread service(answer_once, fd, 47);
  ASSERT_EQ(run_version_check(), 0);
  service.join();
  close(fd);

  snprintf(g_assistant_slots[0].question, kQuestionSize, "abc");
  g_assistant_slots[0].context[0] = 0;
  ASSERT_EQ(chat_start(kOriginAssistant, kModeBoardContext, 0, -1, -1), 0);
  ASSERT_TRUE(eventually([] { return g_chat_job.status == kChatDone; }, 10000));
  chat_finish(kOriginAssistant);
  ASSERT_FALSE(chat.heads().empty());
  std::string head = chat.heads().back();
  EXPECT_NE(head.find(std::string("\r\nAuthorization: Bearer ") + ServicePasswordTable[1] + "\r\n"),
            std::string::npos)
      << head;
  free_draft_paragraphs(0);
  std::filesystem::remove_all(dir);
}

}  // namespace
