// The request: the prompt in UTF-8 and the JSON body around it.
#include <cstdio>
#include <cstring>

#include "assist/chat.h"
#include "platform/gbk.h"

namespace {

// Appends len bytes at *at in out (cap bytes, a NUL must still fit).
bool put(char* out, int cap, int* at, const char* text, int len) {
  if (len < 0 || *at + len >= cap) return false;
  memcpy(out + *at, text, static_cast<size_t>(len));
  *at += len;
  return true;
}

bool put_literal(char* out, int cap, int* at, const char* text) {
  return put(out, cap, at, text, static_cast<int>(strlen(text)));
}

// Escapes into out at *at.
bool put_escaped(char* out, int cap, int* at, const char* text, int len) {
  int n = json_escape(text, len, out + *at, cap - *at);
  if (n < 0) return false;
  *at += n;
  return true;
}

}  // namespace

int prepare_chat_request(const char* gbk_prompt, char* out, int cap) {
  if (cap <= 0) return 0;
  // The converter never splits a character, so an overlong prompt is cut
  // cleanly here.
  int n =
      static_cast<int>(gbk_to_utf8(gbk_prompt, strlen(gbk_prompt), out, static_cast<size_t>(cap)));
  for (int i = 0; i < n; i++)
    if (out[i] == '\n') out[i] = ' ';
  return n;
}

int json_escape(const char* text, int len, char* out, int cap) {
  int at = 0;
  for (int i = 0; i < len; i++) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    char esc[8];
    int n;
    if (c == '"' || c == '\\') {
      esc[0] = '\\';
      esc[1] = static_cast<char>(c);
      n = 2;
    } else if (c == '\r') {
      memcpy(esc, "\\r", 2);
      n = 2;
    } else if (c == '\t') {
      memcpy(esc, "\\t", 2);
      n = 2;
    } else if (c < 0x20) {
      n = snprintf(esc, sizeof esc, "\\u%04x", c);
    } else {
      esc[0] = static_cast<char>(c);
      n = 1;
    }
    if (at + n >= cap) return -1;
    memcpy(out + at, esc, static_cast<size_t>(n));
    at += n;
  }
  if (cap <= 0) return -1;
  out[at] = 0;
  return at;
}

int build_chat_body(const char* utf8_text, const char* model, char* out, int cap) {
  int at = 0;
  bool ok = put_literal(out, cap, &at, kBodyModelOpen) &&
            put_escaped(out, cap, &at, model, static_cast<int>(strlen(model))) &&
            put_literal(out, cap, &at, kBodyModelClose) &&
            put_literal(out, cap, &at, kBodyMessagesOpen) &&
            put_escaped(out, cap, &at, utf8_text, static_cast<int>(strlen(utf8_text))) &&
            put_literal(out, cap, &at, kBodyClose);
  if (!ok) {
    if (cap > 0) out[0] = 0;
    return -1;
  }
  out[at] = 0;
  return at;
}
