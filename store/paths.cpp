// Stamps and the names of workspace files.
#include <cstdio>
#include <ctime>

#include "store/files.h"
#include "store/store.h"

namespace {

constexpr const char* kFrameDir = "0/frame/";
constexpr const char* kCaseDir = "1/case/";
constexpr const char* kImageDir = "1/img/";
constexpr const char* kBodySuffix = "_BODY";

struct StampFields {
  unsigned year, month, day, hour, minute, second, random;
};

StampFields fields_of(const uint8_t* s) {
  return {get_u16(s + kStampYearOffset),
          s[kStampMonthOffset],
          s[kStampDayOffset],
          s[kStampHourOffset],
          s[kStampMinuteOffset],
          s[kStampSecondOffset],
          get_u16(s + kStampRandomOffset)};
}

// snprintf into a path buffer; false when it did not fit.
template <typename... Args>
bool format_path(char* out, const char* format, Args... args) {
  int n = snprintf(out, kStorePathCapacity, format, args...);
  return n >= 0 && n < kStorePathCapacity;
}

// "%s%s%04u/" then "%s%02u/" twice below `dir`.
int make_date_folders(const char* dir, const uint8_t* stamp) {
  // The year, month and day folders are made one level at a time, each level formatted from the
  // one above; only the day folder's make_directory result is returned, so a failure at an upper
  // level shows up there or when the file is created.
  StampFields f = fields_of(stamp);
  char path[kStorePathCapacity];
  if (!format_path(path, "%s%s%04u/", g_store.workspace_dir, dir, f.year)) return -1;
  make_directory(path);
  char next[kStorePathCapacity];
  // The two buffers take turns as source and destination because snprintf must not read from the
  // buffer it is writing into.
  if (!format_path(next, "%s%02u/", path, f.month)) return -1;
  make_directory(next);
  if (!format_path(path, "%s%02u/", next, f.day)) return -1;
  return make_directory(path);
}

// The shared name part of stamped files: 0, -1, -3.
int format_stamped(char* out, int kind, const uint8_t* stamp, bool body, const char* ext) {
  StampFields f = fields_of(stamp);
  const char* ws = g_store.workspace_dir;
  bool ok = false;
  if (kind == kKindSection) {
    // Section files get no date folders and no extension. The 16-bit random number is printed as
    // eight hex digits, so 0x1A2B becomes "00001A2B".
    ok = format_path(out, "%s%s%04u_%02u_%02u_%02u%02u%02u_%08X", ws, kFrameDir, f.year, f.month,
                     f.day, f.hour, f.minute, f.second, f.random);
  } else if (kind == kKindFrame) {
    ok = format_path(out, "%s%s%04u/%02u/%02u/%02u_%02u_%02u_%08X.frame", ws, kFrameDir, f.year,
                     f.month, f.day, f.hour, f.minute, f.second, f.random);
  } else if (is_node_kind(kind)) {
    // The body flag puts the suffix before the extension, so a record and its body differ only by
    // "_BODY". The extension comes from the caller, which lets the loader build both the ".case"
    // and ".pass" names.
    ok = format_path(out, "%s%s%04u/%02u/%02u/%02u_%02u_%02u_%08X%s%s", ws, kCaseDir, f.year,
                     f.month, f.day, f.hour, f.minute, f.second, f.random, body ? kBodySuffix : "",
                     ext);
  } else if (kind == kKindPicture) {
    ok = format_path(out, "%s%s%04u/%02u/%02u/%02u_%02u_%02u_%08X.jpg", ws, kImageDir, f.year,
                     f.month, f.day, f.hour, f.minute, f.second, f.random);
  } else {
    // Any other kind, such as kKindDeletedFrame, gets no name, and `out` is left unset.
    return -3;
  }
  return ok ? 0 : -1;
}

}  // namespace

// When set, make_stamp reads the time from this function instead of from time(nullptr).
time_t (*g_store_clock)() = nullptr;

void make_stamp(uint8_t* stamp, int kind) {
  time_t now = g_store_clock ? g_store_clock() : time(nullptr);
  tm t;
  localtime_r(&now, &t);
  // Clearing all 16 bytes first leaves the zero byte, the sequence and the reserved bytes at 0.
  for (int i = 0; i < kStampSize; i++) stamp[i] = 0;
  set_stamp_kind(stamp, kind);
  // tm_sec can reach 60 on a leap second; capping it at 59 keeps the stamp accepted by
  // node_stamp_well_formed.
  stamp[kStampSecondOffset] = static_cast<uint8_t>(t.tm_sec > 59 ? 59 : t.tm_sec);
  set_stamp_random(stamp, next_random() & 0xFFFF);
  put_u16(stamp + kStampYearOffset, static_cast<uint16_t>(t.tm_year + 1900));
  stamp[kStampMonthOffset] = static_cast<uint8_t>(t.tm_mon + 1);
  stamp[kStampDayOffset] = static_cast<uint8_t>(t.tm_mday);
  stamp[kStampHourOffset] = static_cast<uint8_t>(t.tm_hour);
  stamp[kStampMinuteOffset] = static_cast<uint8_t>(t.tm_min);
}

void refresh_stamp_random(uint8_t* stamp) { set_stamp_random(stamp, next_random() & 0xFFFF); }

int64_t stamp_time(const uint8_t* s) {
  StampFields f = fields_of(s);
  // The decimal packing makes integer order follow time order, but only to the second: two stamps
  // from the same second compare equal, which is why callers also compare the random number.
  return f.year * 10000000000LL + f.month * 100000000LL + f.day * 1000000LL + f.hour * 10000LL +
         f.minute * 100LL + f.second;
}

int make_frame_folders(const uint8_t* stamp) { return make_date_folders(kFrameDir, stamp); }

int build_store_path(char* out, int kind, const uint8_t* stamp, bool body) {
  if (!out) return -1;
  if (!stamp) return -2;
  // Node and picture folders are made on demand and their results are ignored; frames get theirs
  // through make_frame_folders.
  if (is_node_kind(kind)) make_date_folders(kCaseDir, stamp);
  if (kind == kKindPicture) make_date_folders(kImageDir, stamp);
  return format_stamped(out, kind, stamp, body, ".case");
}

int build_existing_path(char* out, int kind, const uint8_t* stamp, bool body) {
  if (!out) return -1;
  if (!stamp) return -2;
  return format_stamped(out, kind, stamp, body, ".case");
}

int build_loading_path(char* out, int kind, const uint8_t* stamp, bool body) {
  if (!out) return -1;
  if (!stamp) return -2;
  // The result is 1 only when a legacy ".pass" file was renamed to ".case". In every other case it
  // is 0, and `out` still names the ".case" file, so a failed rename shows up later as a failed
  // read.
  int r = format_stamped(out, kind, stamp, body, ".case");
  if (r != 0 || !is_node_kind(kind)) return r;
  char legacy[kStorePathCapacity];
  if (format_stamped(legacy, kind, stamp, body, ".pass") != 0) return 0;
  // A ".case" that already exists is newer than any legacy copy: keep it.
  if (!file_exists(legacy) || file_exists(out)) return 0;
  return rename(legacy, out) == 0 ? 1 : 0;
}
