// Damaged records: a frame record, node record or node body that opens but
// cannot be read whole. Nothing is written over such a file before its bytes
// were copied aside; what can be rebuilt is rebuilt, and g_store.damage says
// what happened.
//
// A damaged frame loses the list that names its nodes, but the node files
// are still there. Node files are never deleted, so every node record on
// disk that no intact frame lists belongs to a damaged frame, to a frame
// whose entry was reused, or to a node the user deleted; the three cannot be
// told apart, and all of them are listed again, in the first damaged frame.
//
// [SECTION] NODES     guard_damaged_node
// [SECTION] FRAMES    rebuild_damaged_frame
// [SECTION] ORPHANS   listed keys, the node files on disk, relist_orphan_nodes
// [SECTION] NOTICE    format_damage_notice
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/gbk.h"
#include "store/damage.h"
#include "store/files.h"
#include "store/store.h"
#include "store/writer.h"

namespace {

constexpr const char* kCaseDir = "1/case/";
constexpr const char* kCaseSuffix = ".case";
constexpr int kNodeFileNameFields = 5;  // hour, minute, second, random, suffix
constexpr int kRandomMax = 0xFFFF;
// A node record's head, enough to hold its creation stamp.
constexpr int kNodeHeadSize = kNodeCreatedOffset + kStampSize;

int clamp(int32_t v, int cap) { return v < 0 ? 0 : (v > cap ? cap : v); }
int section_count() { return clamp(rec_i32(g_store.root, kRootCountOffset), kRootEntryCapacity); }
int entry_count(int s) {
  return clamp(rec_i32(g_store.sections[s].image, kSectionCountOffset), kSectionEntryCapacity);
}
const uint8_t* section_entry(int s, int j) {
  return g_store.sections[s].image + kSectionEntriesOffset + j * kStampSize;
}
bool section_named(int s) { return g_store.root[kRootNamesOffset + s * kRootNameSize] != 0; }

bool same_key(const uint8_t* a, const uint8_t* b) {
  return stamp_time(a) == stamp_time(b) && stamp_random(a) == stamp_random(b);
}

int compare_keys(const uint8_t* a, const uint8_t* b) {
  int64_t ta = stamp_time(a), tb = stamp_time(b);
  if (ta != tb) return ta < tb ? -1 : 1;
  return stamp_random(a) - stamp_random(b);
}

int compare_stamps(const void* a, const void* b) {
  return compare_keys(static_cast<const uint8_t*>(a), static_cast<const uint8_t*>(b));
}

// A growing array of stamps (16 bytes each).
struct StampList {
  uint8_t* stamps;
  int count, capacity;
};

bool push_stamp(StampList* list, const uint8_t* stamp) {
  if (list->count == list->capacity) {
    int grown = list->capacity ? list->capacity * 2 : 256;
    uint8_t* more = static_cast<uint8_t*>(realloc(list->stamps, size_t(grown) * kStampSize));
    if (!more) return false;
    list->stamps = more;
    list->capacity = grown;
  }
  memcpy(list->stamps + size_t(list->count) * kStampSize, stamp, kStampSize);
  list->count++;
  return true;
}

void sort_stamps(StampList* list) {
  if (list->count > 1) qsort(list->stamps, size_t(list->count), kStampSize, compare_stamps);
}

// Index of the stamp with the same key in a sorted list, or -1.
int find_stamp(const StampList& list, const uint8_t* key) {
  int lo = 0, hi = list.count - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = compare_keys(list.stamps + size_t(mid) * kStampSize, key);
    if (c == 0) return mid;
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return -1;
}

// [SECTION] NODES

// The record keeps what was read; what a whole record always has is put back.
void repair_node_record(uint8_t* buf, const uint8_t* entry) {
  set_rec_i32(buf, kNodeSizeOffset, kNodeRecordSize);
  uint8_t* created = buf + kNodeCreatedOffset;
  if (!is_node_kind(stamp_kind(created)) || !same_key(created, entry)) {
    memcpy(created, entry, kStampSize);
    set_stamp_sequence(created, 0);
  }
  normalize_node_record(buf);
}

// [SECTION] FRAMES

void mark_frame(int s, int j, uint8_t bits) { g_store.sections[s].damage[j] |= bits; }

bool frame_rebuilt(int s, int j) { return g_store.sections[s].damage[j] & kFrameRebuilt; }

}  // namespace

int guard_damaged_node(const uint8_t* entry, uint8_t* buf, int damaged, bool write_repair,
                       uint8_t* guarded) {
  if (!damaged) return 0;
  g_store.damage.nodes++;
  if (damaged & kGuardRecord) repair_node_record(buf, entry);
  int unwritten = 0;
  for (uint8_t part : {kGuardRecord, kGuardBody}) {
    if (!(damaged & part)) continue;
    bool body = part == kGuardBody;
    char path[kStorePathCapacity];
    if (build_existing_path(path, stamp_kind(entry), entry, body) != 0 ||
        !keep_damaged_file(path)) {
      node_guard(guarded) |= part;
      g_store.damage.unsaved++;
      unwritten |= part;
      continue;
    }
    if (write_repair) {
      const uint8_t* data = body ? node_body(buf) : buf;
      replace_file_whole(path, data, body ? kNodeBodySize : kNodeRecordSize);
    }
  }
  return unwritten;
}

void rebuild_damaged_frame(int s, int j, uint8_t* rec, int got, const char* path) {
  uint8_t* read = static_cast<uint8_t*>(malloc(kFrameRecordSize));
  if (!read) return;
  memcpy(read, rec, kFrameRecordSize);
  if (got < 0) got = 0;

  uint8_t stamp[kStampSize];
  memcpy(stamp, section_entry(s, j), kStampSize);
  set_stamp_kind(stamp, kKindFrame);
  set_stamp_sequence(stamp, 0);
  char name[kFrameNameSize];
  memcpy(name, read + kFrameNameOffset, kFrameNameSize);
  name[kFrameNameSize - 1] = 0;
  if (got < kFrameNameOffset + kFrameNameSize || !name[0])
    snprintf(name, sizeof name, "%s", kRecoveredFrameName);
  init_frame_record(rec, name, stamp);
  // What was read of the header (origin, reserved fields) stays.
  int header_end = got < kFrameCreatedOffset ? got : kFrameCreatedOffset;
  if (header_end > kFrameSizeOffset + 4)
    memcpy(rec + kFrameSizeOffset + 4, read + kFrameSizeOffset + 4, header_end - 4);
  int middle = kFrameNameOffset + kFrameNameSize;
  int middle_end = got < kFrameNodeCountOffset ? got : kFrameNodeCountOffset;
  if (middle_end > middle) memcpy(rec + middle, read + middle, middle_end - middle);

  // The entries that were read whole and still name a node, in their order.
  int c = 0;
  for (int k = 0; k < kFrameNodeCapacity; k++) {
    const uint8_t* e = read + kFrameNodeListOffset + k * kStampSize;
    if (kFrameNodeListOffset + (k + 1) * kStampSize > got || !node_stamp_well_formed(e)) continue;
    memcpy(frame_node_entry(rec, c), e, kStampSize);
    set_stamp_sequence(frame_node_entry(rec, c), 0);
    c++;
  }
  set_rec_i32(rec, kFrameNodeCountOffset, c);
  free(read);

  mark_frame(s, j, kFrameRebuilt);
  g_store.damage.frames++;
  if (!keep_damaged_file(path)) {
    mark_frame(s, j, kFrameUnsaved);
    g_store.damage.unsaved++;
  }
}

// [SECTION] ORPHANS

namespace {

// The key of every node an intact frame lists. A deleted frame's file still
// names the nodes that went with it: every well-formed entry of it counts,
// whatever its count says.
bool collect_listed(StampList* listed) {
  uint8_t* frame = static_cast<uint8_t*>(malloc(kFrameRecordSize));
  if (!frame) return false;
  bool ok = true;
  for (int s = 0; s < section_count() && ok; s++) {
    if (!section_named(s)) continue;
    for (int j = 0; j < entry_count(s) && ok; j++) {
      if (frame_rebuilt(s, j)) continue;
      const uint8_t* entry = section_entry(s, j);
      int c = kFrameNodeCapacity;
      const uint8_t* list = nullptr;
      if (stamp_kind(entry) == kKindDeletedFrame) {
        char path[kStorePathCapacity];
        memset(frame, 0, kFrameRecordSize);
        if (build_existing_path(path, kKindFrame, entry, false) != 0 ||
            read_file_prefix(path, frame, kFrameRecordSize) < 0)
          continue;
        list = frame;
      } else if (const uint8_t* loaded = g_store.sections[s].frames[j]) {
        c = frame_node_count(loaded);
        list = loaded;
      } else {
        continue;
      }
      for (int k = 0; k < c && ok; k++) {
        const uint8_t* e = list + kFrameNodeListOffset + k * kStampSize;
        if (node_stamp_well_formed(e)) ok = push_stamp(listed, e);
      }
    }
  }
  free(frame);
  sort_stamps(listed);
  return ok;
}

// Whole-number folder name of at most `digits` digits, or -1.
long folder_number(const char* name, size_t digits) {
  size_t n = strlen(name);
  if (n == 0 || n > digits || strspn(name, "0123456789") != n) return -1;
  return strtol(name, nullptr, 10);
}

// The stamp a node record file name stands for, when the name is exactly
// the one the store gives that stamp. Kind: the record's own when its
// creation stamp matches the name, else a sticky note.
bool stamp_of_node_file(const char* dir, const char* file, long year, long month, long day,
                        uint8_t* stamp) {
  unsigned hour, minute, second, random;
  char suffix[8];
  if (sscanf(file, "%2u_%2u_%2u_%8X%7s", &hour, &minute, &second, &random, suffix) !=
          kNodeFileNameFields ||
      strcmp(suffix, kCaseSuffix) != 0 || random > kRandomMax || year > 0xFFFF)
    return false;
  memset(stamp, 0, kStampSize);
  set_stamp_kind(stamp, kKindStickyNote);
  stamp[kStampSecondOffset] = static_cast<uint8_t>(second);
  set_stamp_random(stamp, static_cast<int>(random));
  put_u16(stamp + kStampYearOffset, static_cast<uint16_t>(year));
  stamp[kStampMonthOffset] = static_cast<uint8_t>(month);
  stamp[kStampDayOffset] = static_cast<uint8_t>(day);
  stamp[kStampHourOffset] = static_cast<uint8_t>(hour);
  stamp[kStampMinuteOffset] = static_cast<uint8_t>(minute);
  if (!node_stamp_well_formed(stamp) || hour > 99 || minute > 99 || second > 99) return false;
  char built[kStorePathCapacity], found[kStorePathCapacity];
  if (build_existing_path(built, kKindStickyNote, stamp, false) != 0) return false;
  int n = snprintf(found, sizeof found, "%s%s", dir, file);
  if (n < 0 || n >= static_cast<int>(sizeof found) || strcmp(built, found) != 0) return false;
  uint8_t head[kNodeHeadSize] = {};
  if (read_file_prefix(found, head, kNodeHeadSize) == kNodeHeadSize) {
    const uint8_t* created = head + kNodeCreatedOffset;
    if (is_node_kind(stamp_kind(created)) && same_key(created, stamp))
      set_stamp_kind(stamp, stamp_kind(created));
  }
  return true;
}

// Walks "1/case/<year>/<month>/<day>/" for node record files (not bodies).
bool collect_node_files(StampList* files) {
  char base[kStorePathCapacity];
  int n = snprintf(base, sizeof base, "%s%s", g_store.workspace_dir, kCaseDir);
  if (n < 0 || n >= static_cast<int>(sizeof base)) return false;
  bool ok = true;
  store_writer_flush();  // no half-written temporary files in the walk
  DIR* years = opendir(base);
  if (!years) return true;
  while (dirent* y = readdir(years)) {
    long year = folder_number(y->d_name, 5);
    if (year < 0) continue;
    char ydir[kStorePathCapacity];
    if (snprintf(ydir, sizeof ydir, "%s%s/", base, y->d_name) >= static_cast<int>(sizeof ydir))
      continue;
    DIR* months = opendir(ydir);
    if (!months) continue;
    while (dirent* m = readdir(months)) {
      long month = folder_number(m->d_name, 2);
      if (month < 0) continue;
      char mdir[kStorePathCapacity];
      if (snprintf(mdir, sizeof mdir, "%s%s/", ydir, m->d_name) >= static_cast<int>(sizeof mdir))
        continue;
      DIR* days = opendir(mdir);
      if (!days) continue;
      while (dirent* d = readdir(days)) {
        long day = folder_number(d->d_name, 2);
        if (day < 0) continue;
        char ddir[kStorePathCapacity];
        if (snprintf(ddir, sizeof ddir, "%s%s/", mdir, d->d_name) >= static_cast<int>(sizeof ddir))
          continue;
        DIR* names = opendir(ddir);
        if (!names) continue;
        while (dirent* f = readdir(names)) {
          uint8_t stamp[kStampSize];
          char path[kStorePathCapacity];
          if (!stamp_of_node_file(ddir, f->d_name, year, month, day, stamp) ||
              build_existing_path(path, kKindStickyNote, stamp, false) != 0)
            continue;
          if (file_exists(path) && !push_stamp(files, stamp)) ok = false;
        }
        closedir(names);
      }
      closedir(days);
    }
    closedir(months);
  }
  closedir(years);
  sort_stamps(files);
  return ok;
}

}  // namespace

void relist_orphan_nodes() {
  StampList listed{}, files{}, order{};
  collect_listed(&listed);
  collect_node_files(&files);
  // Node files no intact frame lists; used[] marks those already placed.
  bool* used = static_cast<bool*>(calloc(size_t(files.count) + 1, sizeof(bool)));
  for (int i = 0; used && i < files.count; i++)
    used[i] = find_stamp(listed, files.stamps + size_t(i) * kStampSize) >= 0;

  // First what the damaged files still listed, in their order.
  int first_s = -1, first_j = -1;
  for (int s = 0; used && s < section_count(); s++)
    for (int j = 0; j < entry_count(s); j++) {
      if (!frame_rebuilt(s, j)) continue;
      if (first_s < 0) first_s = s, first_j = j;
      uint8_t* rec = g_store.sections[s].frames[j];
      for (int k = 0; rec && k < frame_node_count(rec); k++) {
        int i = find_stamp(files, frame_node_entry(rec, k));
        if (i < 0 || used[i]) continue;
        used[i] = true;
        push_stamp(&order, files.stamps + size_t(i) * kStampSize);
      }
    }
  // Then the rest, oldest first.
  for (int i = 0; used && i < files.count; i++)
    if (!used[i]) push_stamp(&order, files.stamps + size_t(i) * kStampSize);

  // Fill the rebuilt frames in order, each as far as its list reaches.
  int next = 0;
  for (int s = 0; s < section_count(); s++)
    for (int j = 0; j < entry_count(s); j++) {
      uint8_t* rec = g_store.sections[s].frames[j];
      if (!frame_rebuilt(s, j) || !rec) continue;
      memset(rec + kFrameNodeListOffset, 0, kFrameNodeCapacity * kStampSize);
      int c = 0;
      for (; c < kFrameNodeCapacity && next < order.count; c++, next++) {
        uint8_t* e = frame_node_entry(rec, c);
        memcpy(e, order.stamps + size_t(next) * kStampSize, kStampSize);
        set_stamp_sequence(e, c + 1);
      }
      set_rec_i32(rec, kFrameNodeCountOffset, c);
    }

  DamageReport& report = g_store.damage;
  report.unlisted = order.count - next;
  if (first_s >= 0) {
    report.first_frame = NodeAddress{0, first_s, first_j, 0};
    if (const uint8_t* rec = g_store.sections[first_s].frames[first_j])
      frame_name_text(rec, report.first_name, kFrameNameSize);
  }
  free(used);
  free(listed.stamps);
  free(files.stamps);
  free(order.stamps);
}

// [SECTION] NOTICE

namespace {

constexpr const char* kNoticeFrame = "文档“%s”的记录已损坏，找回了 %d 个便签。";
constexpr const char* kNoticeMoreFrames = "另有 %d 个文档的记录也已损坏，找回的便签都放进了“%s”。";
constexpr const char* kNoticeUnlisted = "还有 %d 个便签放不下，仍保存在磁盘上。";
constexpr const char* kNoticeNodes = "%d 个便签的内容已损坏，已尽量恢复。";
constexpr const char* kNoticeUnsaved = "有 %d 个损坏的文件无法备份，这次不会保存对它们的修改。";
constexpr const char* kNoticeCopies = "损坏的原文件已另存为 .damaged 文件。";

// Appends one line (after a '\n' when something precedes it); returns the
// length the whole text now has, whether or not it fit.
template <typename... Args>
int add_line(char* out, int cap, int len, const char* format, Args... args) {
  char line[512];
  int n = snprintf(line, sizeof line, format, args...);
  if (n < 0) return len;
  if (n >= static_cast<int>(sizeof line)) n = static_cast<int>(sizeof line) - 1;
  int sep = len > 0 ? 1 : 0;
  if (len < cap) {
    int room = cap - len;
    snprintf(out + len, static_cast<size_t>(room), "%s%s", sep ? "\n" : "", line);
  }
  return len + sep + n;
}

}  // namespace

int format_damage_notice(const DamageReport& r, char* out, int cap) {
  if (!out || cap <= 0) return 0;
  out[0] = 0;
  int len = 0;
  char name[kFrameNameSize];
  memcpy(name, r.first_name, kFrameNameSize);
  name[kFrameNameSize - 1] = 0;
  if (r.frames > 0) len = add_line(out, cap, len, kNoticeFrame, name, r.recovered);
  if (r.frames > 1) len = add_line(out, cap, len, kNoticeMoreFrames, r.frames - 1, name);
  if (r.unlisted > 0) len = add_line(out, cap, len, kNoticeUnlisted, r.unlisted);
  if (r.nodes > 0) len = add_line(out, cap, len, kNoticeNodes, r.nodes);
  if (r.unsaved > 0)
    len = add_line(out, cap, len, kNoticeUnsaved, r.unsaved);
  else if (r.frames > 0 || r.nodes > 0)
    len = add_line(out, cap, len, "%s", kNoticeCopies);
  if (len >= cap) {
    // Cut: never leave half a double-byte character at the end.
    int keep = 0;
    for (int i = 0; i < cap - 1;) {
      int step = gbk_lead(static_cast<unsigned char>(out[i])) ? 2 : 1;
      if (i + step > cap - 1) break;
      i += step;
      keep = i;
    }
    out[keep] = 0;
  }
  return len;
}
