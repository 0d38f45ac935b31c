// The options record ("config.cfg") and the recent-documents list
// ("table.cfg"): defaults, reading, writing and the list operations.
// The container is in settings_container.cpp, the document settings record
// and its lock in settings_document.cpp.
//
// [SECTION] Shared helpers
// [SECTION] Options record
// [SECTION] Recent-documents list

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "core/settings.h"
#include "core/state.h"
#include "platform/gbk.h"

SettingsState g_settings;

// [SECTION] Shared helpers

namespace {

// Longest prefix of s[0..len) of at most max bytes that does not end in the
// middle of a double-byte character.
size_t gbk_fit(const char* s, size_t len, size_t max) {
  size_t i = 0;
  while (i < len) {
    size_t step = gbk_lead(static_cast<unsigned char>(s[i])) && i + 1 < len ? 2 : 1;
    if (i + step > max) break;
    i += step;
  }
  return i;
}

// Stores text in a zero-filled field, keeping at most max_text bytes.
size_t store_text(uint8_t* field, int capacity, const char* text, size_t len, int max_text) {
  memset(field, 0, static_cast<size_t>(capacity));
  size_t keep = gbk_fit(text, len, static_cast<size_t>(max_text));
  memcpy(field, text, keep);
  return keep;
}

}  // namespace

void settings_reset() {
  close_document_settings();
  memset(&g_settings, 0, sizeof g_settings);
  g_settings.doc_fd = -1;
}

// [SECTION] Options record

namespace {

void default_options(uint8_t* rec) {
  memset(rec, 0, kOptionsSize);
  for (int slot = 0; slot < kOptSlotCount; ++slot)
    memcpy(rec + kOptSlotsOffset + slot * kOptSlotSize + kSlotOptionBytesOffset, kOptionDefaults,
           kOptionCount);
  rec[kOptActiveSlotOffset] = kOptActiveSlot;
  rec[kOptSlotsOffset + kOptActiveSlot * kOptSlotSize + kSlotCodeOffset] = kOptDefaultSlotCode;
}

void mirror_options() { g_app.high_rate_option = option_on(kOptionHighRate); }

}  // namespace

uint8_t* active_slot() {
  return g_settings.options + kOptSlotsOffset + kOptActiveSlot * kOptSlotSize;
}

void read_options() {
  if (read_record_file(g_app.options_path, g_settings.options, kOptionsSize) != 0) {
    default_options(g_settings.options);
    write_options();
    // Read back what was written; when writing failed the defaults stay.
    read_record_file(g_app.options_path, g_settings.options, kOptionsSize);
  }
  // The name field must stay a C string whatever the file held.
  g_settings.options[kOptUserNameOffset + kOptUserNameCapacity - 1] = 0;
  mirror_options();
}

void write_options() {
  uint8_t* slot = active_slot();
  put_u32(slot + kSlotVersionMajorOffset, kVersionMajor);
  put_u32(slot + kSlotVersionMinorOffset, kVersionMinor);
  put_u32(slot + kSlotVersionBuildOffset, kVersionBuild);
  g_settings.options[kOptActiveSlotOffset] = kOptActiveSlot;
  write_record_file(g_app.options_path, g_settings.options, kOptionsSize);
}

bool option_on(int option) {
  if (option < 0 || option >= kOptionByteCount) return false;
  return active_slot()[kSlotOptionBytesOffset + option] != 0;
}

void set_option(int option, bool on) {
  if (option < 0 || option >= kOptionByteCount) return;
  active_slot()[kSlotOptionBytesOffset + option] = on ? 1 : 0;
  mirror_options();
  write_options();
}

const char* user_name() {
  g_settings.options[kOptUserNameOffset + kOptUserNameCapacity - 1] = 0;
  return reinterpret_cast<const char*>(g_settings.options + kOptUserNameOffset);
}

int set_user_name(const char* name) {
  if (!name) name = "";
  size_t kept = store_text(g_settings.options + kOptUserNameOffset, kOptUserNameCapacity, name,
                           strlen(name), kOptUserNameMaxText);
  write_options();
  return static_cast<int>(kept);
}

// [SECTION] Recent-documents list

namespace {

uint8_t* entry_at(int index) {
  return g_settings.recent + kRecentEntriesOffset + static_cast<size_t>(index) * kRecentEntrySize;
}

void set_recent_count(int count) { put_u32(g_settings.recent, static_cast<uint32_t>(count)); }

bool entry_filled(const uint8_t* e) {
  return e[kRecentNameOffset] != 0 && e[kRecentPathOffset] != 0;
}

void clear_name_and_path(uint8_t* e) {
  memset(e + kRecentNameOffset, 0, kRecentNameCapacity);
  memset(e + kRecentPathOffset, 0, kRecentPathCapacity);
}

// Keeps the entries with a name and a path, in order, zeroes the rest and
// returns how many were kept.
int compact_recent() {
  int kept = 0;
  for (int i = 0; i < kRecentMax; ++i) {
    if (!entry_filled(entry_at(i))) continue;
    if (kept != i) memcpy(entry_at(kept), entry_at(i), kRecentEntrySize);
    ++kept;
  }
  for (int i = kept; i < kRecentMax; ++i) memset(entry_at(i), 0, kRecentEntrySize);
  return kept;
}

// A list read from a file keeps its promises: a count of 0-20, zero entries
// after it, and texts that stay C strings fitting the callers' path buffers.
void sanitize_recent() {
  int count = recent_count();
  set_recent_count(count);
  for (int i = 0; i < kRecentMax; ++i) {
    uint8_t* e = entry_at(i);
    if (i >= count) memset(e, 0, kRecentEntrySize);
    e[kRecentNameOffset + kRecentNameCapacity - 1] = 0;
    e[kRecentPathOffset + kRecentPathMaxText] = 0;
  }
}

bool file_gone(const char* path) {
  struct stat st;
  if (stat(path, &st) == 0) return false;
  return errno == ENOENT || errno == ENOTDIR;
}

}  // namespace

void read_recent() {
  if (read_record_file(g_app.recent_path, g_settings.recent, kRecentSize) != 0) {
    memset(g_settings.recent, 0, kRecentSize);
    write_recent();
    read_record_file(g_app.recent_path, g_settings.recent, kRecentSize);
  }
  sanitize_recent();
}

void write_recent() { write_record_file(g_app.recent_path, g_settings.recent, kRecentSize); }

int recent_count() {
  int32_t n = static_cast<int32_t>(get_u32(g_settings.recent));
  if (n < 0) return 0;
  return n > kRecentMax ? kRecentMax : n;
}

uint8_t* recent_entry(int index) {
  if (index < 0 || index >= kRecentMax) return nullptr;
  return entry_at(index);
}

int add_recent(const char* file_name, const char* path) {
  if (!file_name || !path || !*path) return -1;
  size_t path_len = strlen(path);
  // A cut path would name another file; refuse what the field cannot hold.
  if (path_len > static_cast<size_t>(kRecentPathMaxText)) return -1;
  int count = recent_count();
  int index = count == kRecentMax ? kRecentMax - 1 : count;
  uint8_t* e = entry_at(index);
  memset(e, 0, kRecentEntrySize);
  // Drop the extension before fitting, so a long name loses its end, not ".qdx".
  size_t name_len = strlen(file_name);
  name_len = name_len > 4 ? name_len - 4 : 0;
  store_text(e + kRecentNameOffset, kRecentNameCapacity, file_name, name_len,
             kRecentNameCapacity - 1);
  memcpy(e + kRecentPathOffset, path, path_len);
  if (count < kRecentMax) set_recent_count(count + 1);
  return index;
}

int find_recent(const char* path) {
  if (!path) return -1;
  int count = recent_count();
  for (int i = 0; i < count; ++i)
    if (strcmp(reinterpret_cast<const char*>(entry_at(i) + kRecentPathOffset), path) == 0) return i;
  return -1;
}

void promote_recent(int index) {
  int count = recent_count();
  if (index <= 0 || index >= count || count < 2) return;
  static uint8_t moved[kRecentEntrySize];
  memcpy(moved, entry_at(index), kRecentEntrySize);
  clear_name_and_path(entry_at(index));
  memmove(entry_at(1), entry_at(0), static_cast<size_t>(index) * kRecentEntrySize);
  memcpy(entry_at(0), moved, kRecentEntrySize);
  // Normally every entry is filled and the count stays; if one was not, the
  // count follows what the list really holds.
  set_recent_count(compact_recent());
  write_recent();
}

void prune_recent() {
  int count = recent_count();
  bool any = false;
  for (int i = 0; i < count; ++i) {
    uint8_t* e = entry_at(i);
    if (file_gone(reinterpret_cast<const char*>(e + kRecentPathOffset))) {
      clear_name_and_path(e);
      any = true;
    }
  }
  if (!any) return;
  set_recent_count(compact_recent());
  write_recent();
}

void scan_recent_flags() {
  static uint8_t doc[kDocSettingsSize];
  int count = recent_count();
  for (int i = 0; i < count; ++i) {
    uint8_t* e = entry_at(i);
    const char* path = reinterpret_cast<const char*>(e + kRecentPathOffset);
    e[kRecentInUseOffset] = document_in_use(path) ? 1 : 0;
    bool locked =
        read_record_file(path, doc, kDocSettingsSize) == 0 && doc[kDocPasswordOffset] != 0;
    e[kRecentLockedOffset] = locked ? 1 : 0;
  }
}
