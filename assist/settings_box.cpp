// chat.cfg behind the AI settings box: the box shows what the next job
// would use and saves only the values the user changed, so a value the
// box could not hold whole, and every line it does not know, stays.
#include "assist/settings_box.h"

#include <cstdio>
#include <cstring>

#include "assist/chat_settings.h"
#include "core/state.h"
#include "ui/dialogs.h"

namespace {

char* value_of(ChatSettings* s, int field) {
  return field == kChatFieldUrl ? s->url : field == kChatFieldModel ? s->model : s->key;
}

size_t size_of(int field) {
  return field == kChatFieldUrl     ? kChatUrlSize
         : field == kChatFieldModel ? kChatModelSize
                                    : kChatKeySize;
}

bool value_valid(int field, const char* v) {
  if (!v[0]) return true;  // empty: the default
  return field == kChatFieldUrl     ? chat_url_valid(v)
         : field == kChatFieldModel ? chat_model_valid(v)
                                    : chat_key_valid(v);
}

constexpr ChatSaveResult kInvalid[kChatFieldCount] = {kChatBadUrl, kChatBadModel, kChatBadKey};

bool read_for_box(char values[kChatFieldCount][kFieldCapacity]) {
  char path[kPathCapacity];
  if (chat_settings_path(path, sizeof path) != 0) return false;
  ChatSettings s;
  read_chat_settings(path, &s);  // missing or damaged: the defaults
  for (int f = 0; f < kChatFieldCount; ++f) {
    const char* v = value_of(&s, f);
    size_t n = strlen(v);
    // Never half a double-byte character at the cut.
    if (n >= kFieldCapacity) {
      n = kFieldCapacity - 1;
      size_t lead = 0;
      while (lead < n && (static_cast<unsigned char>(v[n - 1 - lead]) & 0x80)) ++lead;
      if (lead % 2) --n;
    }
    memcpy(values[f], v, n);
    values[f][n] = '\0';
  }
  return true;
}

int write_from_box(const char* const values[kChatFieldCount], const bool changed[kChatFieldCount]) {
  char path[kPathCapacity];
  if (chat_settings_path(path, sizeof path) != 0) return kChatNotWritten;
  ChatSettings s;
  read_chat_settings(path, &s);
  for (int f = 0; f < kChatFieldCount; ++f)
    if (changed[f]) snprintf(value_of(&s, f), size_of(f), "%s", values[f]);
  for (int f = 0; f < kChatFieldCount; ++f)
    if (!value_valid(f, value_of(&s, f))) return kInvalid[f];
  return write_chat_settings(path, &s) == 0 ? kChatSaved : kChatNotWritten;
}

}  // namespace

void assist_connect_settings_box() { set_chat_settings_access({read_for_box, write_from_box}); }
