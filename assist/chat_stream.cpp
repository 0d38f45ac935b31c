// The event reader: server-sent event lines in, GBK answer text out.
//
// Services differ in the details, so the reader is lenient: "data:" with or
// without a space, CR LF line ends, comment lines and other fields skipped,
// a bare JSON object line read like a data line. Each event object is
// parsed whole; the streamed text is choices[0].delta.content (or a
// top-level content), and a non-empty reasoning_content beside it means the
// event is the model thinking aloud, not the answer.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "assist/chat.h"
#include "net/net.h"
#include "platform/gbk.h"

namespace {

using nlohmann::json;

constexpr char kDataField[] = "data:";
constexpr char kDoneMark[] = "[DONE]";

// [SECTION] Event objects

const std::string* string_member(const json& obj, const char* key) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_string()) return nullptr;
  return it->get_ptr<const std::string*>();
}

// Where an event's text is: the first choice's delta (or whole message),
// or the event itself when it has no choices.
const json* text_holder(const json& ev) {
  auto choices = ev.find("choices");
  if (choices == ev.end() || !choices->is_array() || choices->empty()) return &ev;
  const json& first = (*choices)[0];
  for (const char* key : {"delta", "message"}) {
    auto it = first.is_object() ? first.find(key) : first.end();
    if (it != first.end() && it->is_object()) return &*it;
  }
  return nullptr;
}

// The service's error text in an object: an "error" member (object with a
// message, or a string), or a non-zero "code" with its "message". A failed
// reply's body may also carry only a "message" or "detail".
bool error_text(const json& ev, bool failed_reply, std::string* text) {
  if (!ev.is_object()) return false;
  auto err = ev.find("error");
  if (err != ev.end() && (err->is_object() || err->is_string())) {
    if (err->is_string()) {
      *text = err->get<std::string>();
    } else if (const std::string* m = string_member(*err, "message")) {
      *text = *m;
    } else {
      *text = err->dump(-1, ' ', false, json::error_handler_t::replace);
    }
    return true;
  }
  auto code = ev.find("code");
  if (code != ev.end() && code->is_number_integer() && code->get<long long>() != 0) {
    const std::string* m = string_member(ev, "message");
    *text = m ? *m : "code " + std::to_string(code->get<long long>());
    return true;
  }
  if (failed_reply) {
    for (const char* key : {"message", "detail"}) {
      if (const std::string* m = string_member(ev, key)) {
        *text = *m;
        return true;
      }
    }
  }
  return false;
}

// A byte sequence that is not UTF-8 becomes '?', as the converter would
// read it; the JSON parser refuses such text outright.
std::string repair_utf8(const char* p, size_t len) {
  std::string out;
  out.reserve(len);
  size_t i = 0;
  while (i < len) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    size_t n = c < 0x80                 ? 1
               : c >= 0xC2 && c <= 0xDF ? 2
               : c >= 0xE0 && c <= 0xEF ? 3
               : c >= 0xF0 && c <= 0xF4 ? 4
                                        : 0;
    bool ok = n > 0 && i + n <= len;
    for (size_t k = 1; ok && k < n; k++) ok = (static_cast<unsigned char>(p[i + k]) & 0xC0) == 0x80;
    if (ok) {
      out.append(p + i, n);
      i += n;
    } else {
      out += kGbkReplacement;
      i++;
    }
  }
  return out;
}

json parse_object(const char* p, size_t len) {
  json ev = json::parse(p, p + len, nullptr, false);
  if (ev.is_discarded()) {
    std::string fixed = repair_utf8(p, len);
    if (fixed.size() != len || memcmp(fixed.data(), p, len) != 0)
      ev = json::parse(fixed, nullptr, false);
  }
  return ev;
}

// UTF-8 text -> GBK into out (cap bytes), on one line: control bytes
// become spaces. Returns the length.
int one_line_gbk(const std::string& utf8, char* out, int cap) {
  if (cap <= 0) return 0;
  std::string clean = utf8;
  for (char& c : clean)
    if (static_cast<unsigned char>(c) < ' ') c = ' ';
  int n = static_cast<int>(utf8_to_gbk(clean.data(), clean.size(), out, static_cast<size_t>(cap)));
  return n;
}

// [SECTION] Appending

int append_content(ChatStream* s, const std::string& content) {
  // The answer stays a prefix: once a piece was cut, later ones are lost too.
  if (s->reply_cut) return 0;
  // A NUL would end the text early for every reader of it.
  std::string text = content;
  text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
  int len =
      static_cast<int>(utf8_to_gbk(text.data(), text.size(), s->converted, sizeof s->converted));
  int room = kReplyTextMax - s->reply_len;
  int keep = gbk_cut_length(s->converted, len, room);
  if (keep < len) s->reply_cut = true;
  memcpy(s->reply_text + s->reply_len, s->converted, static_cast<size_t>(keep));
  s->reply_len += keep;
  s->reply_text[s->reply_len] = 0;
  if (keep > 0) s->content_events++;
  return keep;
}

int read_event(ChatStream* s, const json& ev) {
  if (!ev.is_object()) return 0;
  std::string err;
  if (!s->error[0] && error_text(ev, false, &err))
    one_line_gbk(err.empty() ? std::string("?") : err, s->error, sizeof s->error);
  const json* holder = text_holder(ev);
  if (!holder) return 0;
  const std::string* reasoning = string_member(*holder, "reasoning_content");
  if (reasoning && !reasoning->empty()) return 0;
  const std::string* content = string_member(*holder, "content");
  if (!content || content->empty()) return 0;
  return append_content(s, *content);
}

// [SECTION] Lines

bool is_space(char c) { return c == ' ' || c == '\t'; }

int read_line(ChatStream* s, const char* p, size_t len) {
  if (len > 0 && p[len - 1] == '\r') len--;
  if (len == 0 || p[0] == ':') return 0;  // event end, or a comment
  if (len >= sizeof kDataField - 1 && memcmp(p, kDataField, sizeof kDataField - 1) == 0) {
    p += sizeof kDataField - 1;
    len -= sizeof kDataField - 1;
  } else if (p[0] != '{') {
    return 0;  // event:, id:, retry: and anything else
  }
  while (len > 0 && is_space(p[0])) p++, len--;
  while (len > 0 && is_space(p[len - 1])) len--;
  if (len == sizeof kDoneMark - 1 && memcmp(p, kDoneMark, len) == 0) {
    s->done_seen = true;
    return 0;
  }
  return chat_stream_event(s, p, len);
}

// Adds bytes of the current line; a line that outgrows the buffer is
// dropped whole.
void take_line_bytes(ChatStream* s, const char* p, size_t n) {
  if (s->line_too_long) return;
  if (n > static_cast<size_t>(kEventLineSize - s->line_len)) {
    s->line_too_long = true;
    return;
  }
  memcpy(s->line + s->line_len, p, n);
  s->line_len += static_cast<int>(n);
}

int end_line(ChatStream* s) {
  int added = s->line_too_long ? 0 : read_line(s, s->line, static_cast<size_t>(s->line_len));
  s->line_len = 0;
  s->line_too_long = false;
  return added;
}

}  // namespace

void chat_stream_reset(ChatStream* s) {
  s->line_len = 0;
  s->line_too_long = false;
  s->reply_text[0] = 0;
  s->reply_len = 0;
  s->reply_cut = false;
  s->done_seen = false;
  s->content_events = 0;
  s->error[0] = 0;
}

int chat_stream_feed(ChatStream* s, const char* data, size_t n) {
  int added = 0;
  size_t at = 0;
  while (at < n) {
    const char* lf = static_cast<const char*>(memchr(data + at, '\n', n - at));
    size_t end = lf ? static_cast<size_t>(lf - data) : n;
    take_line_bytes(s, data + at, end - at);
    if (!lf) break;  // deliveries can end mid-line: the rest comes next time
    added += end_line(s);
    at = end + 1;
  }
  return added;
}

int chat_stream_finish(ChatStream* s) {
  if (s->line_len == 0 && !s->line_too_long) return 0;
  return end_line(s);
}

int chat_stream_event(ChatStream* s, const char* text, size_t len) {
  // The JSON library reports through exceptions in a few corners (memory);
  // a bad event adds nothing and never takes the transfer down with it.
  try {
    return read_event(s, parse_object(text, len));
  } catch (...) {
    return 0;
  }
}

int chat_error_text(const char* body, size_t len, char* out, int cap) {
  if (cap <= 0) return 0;
  out[0] = 0;
  try {
    std::string text;
    bool found = error_text(parse_object(body, len), true, &text);
    // Else an event stream: the first line whose object names an error.
    size_t at = 0;
    while (!found && at < len) {
      const char* lf = static_cast<const char*>(memchr(body + at, '\n', len - at));
      size_t end = lf ? static_cast<size_t>(lf - body) : len;
      const char* p = body + at;
      size_t n = end - at;
      at = end + 1;
      if (n >= sizeof kDataField - 1 && memcmp(p, kDataField, sizeof kDataField - 1) == 0) {
        p += sizeof kDataField - 1;
        n -= sizeof kDataField - 1;
      }
      while (n > 0 && (is_space(p[0]))) p++, n--;
      if (n == 0 || p[0] != '{') continue;
      found = error_text(parse_object(p, n), true, &text);
    }
    if (!found || text.empty()) return 0;
    return one_line_gbk(text, out, cap);
  } catch (...) {
    out[0] = 0;
    return 0;
  }
}
