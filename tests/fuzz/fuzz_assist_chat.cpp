// Fuzzes the chat client's readers: arbitrary reply bytes through the event
// reader, delivered in pieces whose size comes from the first input byte,
// must give the same answer as one whole delivery, stay within ReplyText
// and end on a character boundary; the same bytes as a failed reply's body
// and as a chat.cfg must give a bounded one-line text and valid settings.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "assist/chat.h"
#include "assist/chat_settings.h"
#include "net/net.h"

namespace {

void check_answer(const ChatStream* s) {
  if (s->reply_len < 0 || s->reply_len > kReplyTextMax) abort();
  if (strlen(s->reply_text) != static_cast<size_t>(s->reply_len)) abort();
  if (gbk_cut_length(s->reply_text, s->reply_len, s->reply_len) != s->reply_len) abort();
  size_t error_len = strnlen(s->error, sizeof s->error);
  if (error_len >= sizeof s->error) abort();
  for (size_t i = 0; i < error_len; i++)
    if (static_cast<unsigned char>(s->error[i]) < ' ') abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ChatStream* pieces = new ChatStream;
  static ChatStream* whole = new ChatStream;
  const char* bytes = reinterpret_cast<const char*>(data);
  size_t piece = size > 0 ? static_cast<size_t>(data[0]) % 64 + 1 : 1;

  chat_stream_reset(pieces);
  int added = 0;
  for (size_t at = 0; at < size; at += piece)
    added += chat_stream_feed(pieces, bytes + at, size - at < piece ? size - at : piece);
  added += chat_stream_finish(pieces);
  check_answer(pieces);
  if (added != pieces->reply_len) abort();

  chat_stream_reset(whole);
  chat_stream_feed(whole, bytes, size);
  chat_stream_finish(whole);
  if (whole->reply_len != pieces->reply_len ||
      memcmp(whole->reply_text, pieces->reply_text, static_cast<size_t>(whole->reply_len)) != 0 ||
      strcmp(whole->error, pieces->error) != 0 || whole->done_seen != pieces->done_seen)
    abort();

  char text[kChatMessageSize];
  int n = chat_error_text(bytes, size, text, sizeof text);
  if (n < 0 || n >= kChatMessageSize || strlen(text) != static_cast<size_t>(n)) abort();
  if (gbk_cut_length(text, n, n) != n) abort();

  ChatSettings settings;
  int got = parse_chat_settings(bytes, size, &settings);
  if (got != 0 && got != -2) abort();
  if (!chat_url_valid(settings.url) || !chat_model_valid(settings.model) ||
      !chat_key_valid(settings.key))
    abort();
  return 0;
}
