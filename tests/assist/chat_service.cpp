/*
 * Helpers for tests that stand in for a chat-completions service. They build the event-stream
 * reply bytes that a test server sends, and the chat.cfg text that points the client at that
 * server. They also convert between UTF-8 and GBK and read and write whole files. content_event
 * builds each event, and sse_reply wraps those events between sse_head and the final [DONE] event.
 */
#include "tests/assist/chat_service.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/gbk.h"

std::string utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

std::string gbk(const std::string& utf8_text) {
  // The buffer is sized from the UTF-8 length plus one, and resize then keeps only the byte count
  // that utf8_to_gbk reports.
  std::string out(utf8_text.size() + 1, '\0');
  out.resize(utf8_to_gbk(utf8_text.data(), utf8_text.size(), out.data(), out.size()));
  return out;
}

std::string sse_head() {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n";
}

std::string content_event(const std::string& piece) {
  std::string escaped;
  for (char c : piece) {
    // Quotes and backslashes get a backslash and a line feed becomes the two characters \n, so the
    // piece stays inside one JSON string on one data line.
    if (c == '"' || c == '\\') escaped += '\\';
    if (c == '\n') {
      escaped += "\\n";
      continue;
    }
    escaped += c;
  }
  return "data: {\"id\":\"t\",\"choices\":[{\"index\":0,\"delta\":{\"role\":\"assistant\","
         "\"content\":\"" +
         escaped + "\"}}]}\n\n";
}

std::string sse_reply(const std::vector<std::string>& pieces) {
  std::string out = sse_head();
  for (const std::string& p : pieces) out += content_event(p);
  return out + "data: [DONE]\n\n";
}

std::string chat_cfg_for(const TestServer& server, const std::string& model,
                         const std::string& key) {
  std::string text = "url = " + server.url(kChatTestPath) + "\n";
  if (!model.empty()) text += "model = " + model + "\n";
  if (!key.empty()) text += "key = " + key + "\n";
  return text;
}

std::string local_chat_scratch(const char* prefix) {
  // Both spellings are set because environment readers differ on which case they look up.
  setenv("no_proxy", "127.0.0.1", 1);
  setenv("NO_PROXY", "127.0.0.1", 1);
  std::string tmpl = std::string("/tmp/") + prefix + "-XXXXXX";
  // mkdtemp rewrites the XXXXXX in place, so on success tmpl already holds the created folder's
  // name.
  return mkdtemp(tmpl.data()) ? tmpl : std::string();
}

void write_text_file(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
}

std::string read_text_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
