// Chat service settings: the plain-text file chat.cfg (one "name = value"
// per line, ASCII/UTF-8) naming the service address, the model and the key.
// Every chat job reads the file when it starts, so what was saved between
// two jobs is used by the next one. The file holds a secret: it is written
// with mode 0600, whole, beside itself and renamed over; lines this program
// does not know are kept when it is rewritten.
//
// Defines: ChatSettings and its reader and writer; no process-wide state.
#pragma once
#include <cstddef>

#include "assist/chat.h"

constexpr char kChatSettingsFileName[] = "chat.cfg";
constexpr char kChatServicePath[] = "/v1/chat/completions";
constexpr char kDefaultChatModel[] = "lite";

constexpr int kChatUrlSize = 512;
constexpr int kChatKeySize = 512;
// A file larger than this is not a settings file.
constexpr int kChatSettingsFileMax = 65536;

// Names of the three settings.
constexpr char kChatUrlName[] = "url";
constexpr char kChatModelName[] = "model";
constexpr char kChatKeyName[] = "key";

struct ChatSettings {
  char url[kChatUrlSize];      // "https://" or "http://" address of chat completions
  char model[kChatModelSize];  // model name sent in the body
  char key[kChatKeySize];      // bearer token; empty: the ServicePasswordTable entry
};

// "https://" + the build's BREVIX_CHAT_HOST + kChatServicePath.
const char* chat_default_url();
void chat_settings_defaults(ChatSettings* s);

// Value checks: a url is http:// or https:// with no space or control byte;
// a model is non-empty printable text; a key is printable ASCII without
// spaces (it goes into a header line), or empty.
bool chat_url_valid(const char* url);
bool chat_model_valid(const char* model);
bool chat_key_valid(const char* key);

// Reads settings text of len bytes into s, starting from the defaults: a
// later line of a name wins; an empty or invalid value keeps the default.
// Returns 0; -2 when the text is damaged (NUL bytes, too large, or an
// invalid value): what could not be read is the default.
int parse_chat_settings(const char* text, size_t len, ChatSettings* s);
// The file at path: 0 read; -1 missing or unreadable; -2 damaged. s holds
// the defaults for everything not read.
int read_chat_settings(const char* path, ChatSettings* s);
// Writes the three values over path, keeping every other line of the file
// in place (a damaged file's lines are dropped). An empty value is written
// empty and reads back as the default. Returns 0; -1 when the file cannot
// be written (the old one stays); -2 when a value is invalid (nothing
// written).
int write_chat_settings(const char* path, const ChatSettings* s);

// The settings file in use into out (cap bytes): g_chat.settings_path when
// set, else chat.cfg in g_app.base_dir. 0, or -1 when it does not fit.
int chat_settings_path(char* out, size_t cap);
