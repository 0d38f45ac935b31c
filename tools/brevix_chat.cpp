// brevix-chat: sends one prompt through Brevix's own chat client and
// settings, and prints the answer while it streams. It is how a user checks
// a key and an address before opening a document, and how scripts use the
// same service.
//
//   brevix-chat [-c CONFIG] PROMPT
//   brevix-chat [-c CONFIG] -          (the prompt from standard input)
//
// PROMPT and the answer are UTF-8. CONFIG defaults to chat.cfg in the
// current directory. Exit status: 0 for a complete answer; 1 when the
// service or the transfer failed (a one-line message on standard error);
// 2 for a usage error.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "assist/chat.h"
#include "assist/chat_settings.h"
#include "platform/clock.h"
#include "platform/gbk.h"

namespace {

constexpr int kExitAnswer = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kPollMs = 20;
// Standard input beyond this is more than any question holds anyway.
constexpr size_t kPromptReadMax = 4u << 20;

constexpr char kUsage[] =
    "usage: brevix-chat [-c CONFIG] PROMPT|-\n"
    "Sends PROMPT (UTF-8; - reads standard input) to the chat service named in\n"
    "CONFIG (default: chat.cfg in the current directory) and prints the answer.\n";

int usage() {
  fputs(kUsage, stderr);
  return kExitUsage;
}

bool read_stdin(std::string* out) {
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, stdin)) > 0) {
    if (out->size() + n > kPromptReadMax) n = kPromptReadMax - out->size();
    out->append(buf, n);
    if (out->size() >= kPromptReadMax) break;
  }
  return !ferror(stdin);
}

// GBK text -> UTF-8 on a stream.
void write_utf8(FILE* f, const char* gbk, size_t len) {
  if (len == 0) return;
  std::vector<char> utf8(2 * len + 1);
  size_t n = gbk_to_utf8(gbk, len, utf8.data(), utf8.size());
  fwrite(utf8.data(), 1, n, f);
  fflush(f);
}

// Prints what the answer has gained since the last call. The answer only
// ever grows by whole characters, so its new tail converts on its own.
void print_new_text(size_t* printed, bool* ends_with_newline) {
  static char tail[kSlotReplySize];
  size_t n = 0;
  {
    std::lock_guard<std::recursive_mutex> hold(ChatDataLock);
    const char* reply = g_assistant_slots[0].reply;
    size_t len = strnlen(reply, kSlotReplySize);
    if (len > *printed) {
      n = len - *printed;
      memcpy(tail, reply + *printed, n);
      *printed = len;
    }
  }
  if (n == 0) return;
  write_utf8(stdout, tail, n);
  *ends_with_newline = tail[n - 1] == '\n';
}

bool job_running() {
  int32_t status = g_chat_job.status.load();
  return status == kChatStarted || status == kChatReceiving;
}

}  // namespace

int main(int argc, char** argv) {
  const char* config = kChatSettingsFileName;
  int at = 1;
  if (at < argc && strcmp(argv[at], "-c") == 0) {
    if (at + 1 >= argc) return usage();
    config = argv[at + 1];
    at += 2;
  }
  if (at + 1 != argc) return usage();

  std::string prompt = argv[at];
  if (prompt == "-") {
    prompt.clear();
    if (!read_stdin(&prompt)) {
      fputs("brevix-chat: cannot read standard input\n", stderr);
      return kExitUsage;
    }
  }
  if (strlen(config) >= sizeof g_chat.settings_path) {
    fputs("brevix-chat: the settings path is too long\n", stderr);
    return kExitUsage;
  }
  strcpy(g_chat.settings_path, config);

  // The prompt is the question of an assistant with no context, as a
  // question typed into an ask area would be.
  AssistantSlot& slot = g_assistant_slots[0];
  slot.context[0] = 0;
  utf8_to_gbk(prompt.data(), prompt.size(), slot.question, sizeof slot.question);
  if (chat_start(kOriginAssistant, kModeBoardContext, 0, -1, -1) != 0 &&
      g_chat_job.status.load() != kChatInitFailed) {
    fputs("brevix-chat: the chat job did not start\n", stderr);
    return kExitFailed;
  }

  size_t printed = 0;
  bool ends_with_newline = true;
  while (job_running()) {
    sleep_ms(kPollMs);
    print_new_text(&printed, &ends_with_newline);
  }
  print_new_text(&printed, &ends_with_newline);
  // A terminal's prompt should not follow the answer on its last line.
  if (printed > 0 && !ends_with_newline && isatty(STDOUT_FILENO)) fputc('\n', stdout);
  fflush(stdout);

  if (g_chat_job.result.load() == kChatOk) return kExitAnswer;
  fputs("brevix-chat: ", stderr);
  write_utf8(stderr, g_chat_job.message, strlen(g_chat_job.message));
  fputc('\n', stderr);
  return kExitFailed;
}
