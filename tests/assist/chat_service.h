// A chat-completions service of the tests' own: the loopback test server
// with event-stream replies, and the chat.cfg that points the client at it.
#pragma once
#include <string>
#include <vector>

#include "tests/net/test_server.h"

constexpr char kChatTestPath[] = "/v1/chat/completions";

// UTF-8 text of a u8 literal.
std::string utf8(const char8_t* s);
// GBK text of UTF-8 text.
std::string gbk(const std::string& utf8_text);

// Head of a 200 event-stream reply that ends when the connection closes.
std::string sse_head();
// One event carrying a content piece (UTF-8), as "data: {...}\n\n".
std::string content_event(const std::string& piece);
// A whole reply: head, one event per piece, "data: [DONE]".
std::string sse_reply(const std::vector<std::string>& pieces);

// chat.cfg text pointing at the server, with optional model and key lines.
std::string chat_cfg_for(const TestServer& server, const std::string& model = "",
                         const std::string& key = "");
void write_text_file(const std::string& path, const std::string& text);
// A fresh folder under /tmp named from `prefix` ("" when it cannot be made).
// The chat service is local: a proxy from the environment must not take it,
// so this also sets no_proxy for 127.0.0.1.
std::string local_chat_scratch(const char* prefix);
std::string read_text_file(const std::string& path);
