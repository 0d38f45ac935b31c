// chat.cfg: reading, checking and rewriting the chat service settings.
#include "assist/chat_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/state.h"

#ifndef BREVIX_CHAT_HOST
#define BREVIX_CHAT_HOST "spark-api-open.xf-yun.com"
#endif

namespace {

constexpr char kHttps[] = "https://";
constexpr char kHttp[] = "http://";
constexpr char kDefaultUrl[] = "https://" BREVIX_CHAT_HOST "/v1/chat/completions";
static_assert(sizeof kDefaultUrl <= kChatUrlSize);
// First line of a file this program creates; the rest is ours or the user's.
constexpr char kNewFileComment[] =
    "# Brevix chat service: url, model, key. The key is a secret: keep this file private.";
constexpr mode_t kPrivateMode = 0600;

enum Known { kUrl, kModel, kKey, kKnownCount };
constexpr const char* kKnownNames[kKnownCount] = {kChatUrlName, kChatModelName, kChatKeyName};

// [SECTION] Text pieces

struct Piece {
  const char* p;
  size_t len;
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

Piece trim(Piece s) {
  while (s.len > 0 && is_blank(s.p[0])) s.p++, s.len--;
  while (s.len > 0 && is_blank(s.p[s.len - 1])) s.len--;
  return s;
}

bool starts_with_nocase(const char* text, const char* prefix) {
  for (; *prefix; text++, prefix++) {
    char a = *text >= 'A' && *text <= 'Z' ? static_cast<char>(*text - 'A' + 'a') : *text;
    if (a != *prefix) return false;
  }
  return true;
}

// The next line of text from *at (its end without the line feed and a
// carriage return before it); false at the end.
bool next_line(const char* text, size_t len, size_t* at, Piece* line) {
  if (*at >= len) return false;
  const char* start = text + *at;
  const char* lf = static_cast<const char*>(memchr(start, '\n', len - *at));
  size_t n = lf ? static_cast<size_t>(lf - start) : len - *at;
  *at += n + (lf ? 1 : 0);
  if (n > 0 && start[n - 1] == '\r') n--;
  *line = {start, n};
  return true;
}

// Which of the three settings a line sets (its value in *value), or
// kKnownCount for any other line: comments, blank lines, other names.
int known_line(Piece line, Piece* value) {
  Piece t = trim(line);
  if (t.len == 0 || t.p[0] == '#') return kKnownCount;
  const char* eq = static_cast<const char*>(memchr(t.p, '=', t.len));
  if (!eq) return kKnownCount;
  Piece name = trim({t.p, static_cast<size_t>(eq - t.p)});
  for (int k = 0; k < kKnownCount; k++) {
    if (name.len == strlen(kKnownNames[k]) && memcmp(name.p, kKnownNames[k], name.len) == 0) {
      *value = trim({eq + 1, t.len - static_cast<size_t>(eq + 1 - t.p)});
      return k;
    }
  }
  return kKnownCount;
}

bool printable_ascii_no_space(const char* s) {
  for (; *s; s++) {
    unsigned char c = static_cast<unsigned char>(*s);
    if (c <= ' ' || c >= 0x7F) return false;
  }
  return true;
}

char* field_of(ChatSettings* s, int k) {
  return k == kUrl ? s->url : k == kModel ? s->model : s->key;
}
const char* field_of(const ChatSettings* s, int k) {
  return k == kUrl ? s->url : k == kModel ? s->model : s->key;
}
size_t field_size(int k) {
  return k == kUrl ? kChatUrlSize : k == kModel ? kChatModelSize : kChatKeySize;
}
bool field_valid(int k, const char* v) {
  return k == kUrl ? chat_url_valid(v) : k == kModel ? chat_model_valid(v) : chat_key_valid(v);
}

void set_default(ChatSettings* s, int k) {
  ChatSettings d;
  chat_settings_defaults(&d);
  memcpy(field_of(s, k), field_of(&d, k), field_size(k));
}

// Takes a value for setting k: an empty one means the default. False when
// the value does not fit or is invalid (the default is taken then too).
bool take_value(ChatSettings* s, int k, Piece value) {
  set_default(s, k);
  if (value.len == 0) return true;
  if (value.len >= field_size(k)) return false;
  char v[kChatUrlSize > kChatKeySize ? kChatUrlSize : kChatKeySize];
  memcpy(v, value.p, value.len);
  v[value.len] = 0;
  if (strlen(v) != value.len || !field_valid(k, v)) return false;
  memcpy(field_of(s, k), v, value.len + 1);
  return true;
}

// [SECTION] Files

// Whole file into out: 0; -1 missing or unreadable; -2 not a regular file
// or larger than kChatSettingsFileMax.
int read_small_file(const char* path, std::string* out) {
  out->clear();
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  int result = 0;
  if (fstat(fd, &st) != 0) {
    result = -1;
  } else if (!S_ISREG(st.st_mode) || st.st_size > kChatSettingsFileMax) {
    result = -2;
  } else {
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) {
      out->append(buf, static_cast<size_t>(n));
      if (out->size() > static_cast<size_t>(kChatSettingsFileMax)) {
        result = -2;  // grew while we read
        break;
      }
    }
    if (n < 0) result = -1;
  }
  close(fd);
  return result;
}

// Writes bytes to a private temporary file beside path and renames it over
// path: the old file stays whole until the new one is complete.
int replace_file_private(const char* path, const std::string& bytes) {
  std::string tmpl = std::string(path) + ".XXXXXX";
  int fd = mkstemp(tmpl.data());
  if (fd < 0) return -1;
  bool ok = fchmod(fd, kPrivateMode) == 0;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0)
      ok = false;
    else
      done += static_cast<size_t>(n);
  }
  if (ok && fsync(fd) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  if (ok && rename(tmpl.c_str(), path) != 0) ok = false;
  if (!ok) unlink(tmpl.c_str());
  return ok ? 0 : -1;
}

void append_setting(std::string* out, int k, const ChatSettings* s) {
  *out += kKnownNames[k];
  *out += " = ";
  *out += field_of(s, k);
  *out += '\n';
}

}  // namespace

// [SECTION] Values

const char* chat_default_url() { return kDefaultUrl; }

void chat_settings_defaults(ChatSettings* s) {
  memset(s, 0, sizeof *s);
  memcpy(s->url, kDefaultUrl, sizeof kDefaultUrl);
  memcpy(s->model, kDefaultChatModel, sizeof kDefaultChatModel);
}

bool chat_url_valid(const char* url) {
  size_t scheme = starts_with_nocase(url, kHttps)  ? sizeof kHttps - 1
                  : starts_with_nocase(url, kHttp) ? sizeof kHttp - 1
                                                   : 0;
  size_t len = strlen(url);
  return scheme > 0 && len > scheme && len < kChatUrlSize && printable_ascii_no_space(url);
}

bool chat_model_valid(const char* model) {
  size_t len = strlen(model);
  if (len == 0 || len >= kChatModelSize) return false;
  for (const char* p = model; *p; p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c < ' ' || c == 0x7F) return false;
  }
  return true;
}

bool chat_key_valid(const char* key) {
  return strlen(key) < kChatKeySize && printable_ascii_no_space(key);
}

// [SECTION] Reading

int parse_chat_settings(const char* text, size_t len, ChatSettings* s) {
  chat_settings_defaults(s);
  if (len > static_cast<size_t>(kChatSettingsFileMax) || memchr(text, 0, len)) return -2;
  int result = 0;
  size_t at = 0;
  Piece line;
  while (next_line(text, len, &at, &line)) {
    Piece value;
    int k = known_line(line, &value);
    if (k != kKnownCount && !take_value(s, k, value)) result = -2;
  }
  return result;
}

int read_chat_settings(const char* path, ChatSettings* s) {
  chat_settings_defaults(s);
  std::string text;
  int got = read_small_file(path, &text);
  if (got != 0) return got;
  return parse_chat_settings(text.data(), text.size(), s);
}

int chat_settings_path(char* out, size_t cap) {
  if (g_chat.settings_path[0]) {
    size_t n = strnlen(g_chat.settings_path, sizeof g_chat.settings_path);
    if (n >= cap) {
      if (cap) out[0] = 0;
      return -1;
    }
    memcpy(out, g_chat.settings_path, n + 1);
    return 0;
  }
  return join_path(out, cap, g_app.base_dir, kChatSettingsFileName);
}

// [SECTION] Writing

int write_chat_settings(const char* path, const ChatSettings* s) {
  for (int k = 0; k < kKnownCount; k++) {
    const char* v = field_of(s, k);
    if (strnlen(v, field_size(k)) >= field_size(k)) return -2;
    if (v[0] && !field_valid(k, v)) return -2;
  }
  std::string old;
  int got = read_small_file(path, &old);
  bool keep_old = got == 0 && !memchr(old.data(), 0, old.size());

  std::string out;
  bool written[kKnownCount] = {};
  if (keep_old) {
    size_t at = 0;
    Piece line;
    while (next_line(old.data(), old.size(), &at, &line)) {
      Piece value;
      int k = known_line(line, &value);
      if (k == kKnownCount) {
        out.append(line.p, line.len);
        out += '\n';
      } else if (!written[k]) {  // later lines of the same name would override it
        append_setting(&out, k, s);
        written[k] = true;
      }
    }
  } else {
    out += kNewFileComment;
    out += '\n';
  }
  for (int k = 0; k < kKnownCount; k++)
    if (!written[k]) append_setting(&out, k, s);

  // Other lines never push ours out of a readable file.
  if (out.size() > static_cast<size_t>(kChatSettingsFileMax)) {
    out.clear();
    for (int k = 0; k < kKnownCount; k++) append_setting(&out, k, s);
  }
  return replace_file_private(path, out);
}
