// Workspace directory, root index, section files and frames.
//
// [SECTION] TABLES      reset_tables, accessors
// [SECTION] SET/CHECK   set_workspace, check_workspace
// [SECTION] LOAD        load_workspace, create_fresh_workspace, renumber
// [SECTION] SECTIONS    create_section
// [SECTION] FRAMES      create_frame, rename_frame, delete_frame, save_frame_record
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "store/damage.h"
#include "store/files.h"
#include "store/store.h"

StoreState g_store;

namespace {

constexpr const char* kRootFileName = "root.frame";
constexpr const char* kRootTempName = "root.frame.new";
constexpr const char* kFrameSideDir = "0/";
constexpr const char* kFrameDir = "0/frame/";
constexpr const char* kNodeSideDir = "1/";
constexpr const char* kCaseDir = "1/case/";
constexpr const char* kImageDir = "1/img/";

// Names the store gives to the sections and frames it makes itself.
constexpr const char* kFirstSectionName = "new";
constexpr const char* kFirstFrameName = "我的文档";
constexpr const char* kTasksSectionName = "任务";
constexpr const char* kTasksFrameName = "我的任务";
constexpr const char* kChecklistSectionName = "检查表";
constexpr const char* kChecklistFrameName = "我的检查表";

int clamp(int32_t v, int cap) { return v < 0 ? 0 : (v > cap ? cap : v); }

// [SECTION] TABLES

uint8_t* root_name(int i) { return g_store.root + kRootNamesOffset + i * kRootNameSize; }
uint8_t* root_stamp(int i) { return g_store.root + kRootStampsOffset + i * kStampSize; }
int section_count() { return clamp(rec_i32(g_store.root, kRootCountOffset), kRootEntryCapacity); }
int entry_count(int s) {
  return clamp(rec_i32(g_store.sections[s].image, kSectionCountOffset), kSectionEntryCapacity);
}
uint8_t* section_entry(int s, int j) {
  return g_store.sections[s].image + kSectionEntriesOffset + j * kStampSize;
}
bool section_usable(int s) { return s >= 0 && s < section_count() && root_name(s)[0] != 0; }

void free_frame_nodes(int s, int j) {
  for (uint8_t*& node : g_store.nodes[s][j]) {
    free(node);
    node = nullptr;
  }
}

// Frees every record and closes every file; tables zero, handles closed.
void reset_tables() {
  for (int s = 0; s < kRootEntryCapacity; s++) {
    SectionTableEntry& sec = g_store.sections[s];
    close_fd(&sec.fd);
    for (int j = 0; j < kSectionEntryCapacity; j++) {
      // Nodes are only ever loaded below a loaded frame record.
      if (!sec.frames[j]) continue;
      free(sec.frames[j]);
      free_frame_nodes(s, j);
    }
  }
  close_fd(&g_store.root_fd);
  memset(g_store.root, 0, sizeof g_store.root);
  memset(g_store.sections, 0, sizeof g_store.sections);
  memset(g_store.nodes, 0, sizeof g_store.nodes);
  for (std::atomic<int>& frame : g_store.selected_frame) frame = 0;
  g_store.current_section = 0;
  g_store.root_fd = kFileClosed;
  for (SectionTableEntry& sec : g_store.sections) sec.fd = kFileClosed;
}

bool workspace_path(char* out, const char* a, const char* b = "") {
  int n = snprintf(out, kStorePathCapacity, "%s%s%s", g_store.workspace_dir, a, b);
  return n >= 0 && n < kStorePathCapacity;
}

int section_path(char* out, int s) {
  return build_existing_path(out, kKindSection, root_stamp(s), false);
}
int frame_path(char* out, int s, int j) {
  return build_existing_path(out, kKindFrame, section_entry(s, j), false);
}

bool workspace_exists() {
  char dir[kStorePathCapacity], root[kStorePathCapacity];
  if (!workspace_path(dir, kFrameDir) || !workspace_path(root, kFrameDir, kRootFileName))
    return false;
  return file_exists(root);
}

int open_section_file(int s) {
  char path[kStorePathCapacity];
  if (section_path(path, s) != 0) return -1;
  int fd = open_for_update(path);
  if (fd < 0) return -1;
  SectionTableEntry& sec = g_store.sections[s];
  sec.fd = fd;
  memset(sec.image, 0, sizeof sec.image);
  read_fd_prefix(fd, sec.image, kSectionFileSize);
  return 0;
}

int open_root_file() {
  char path[kStorePathCapacity];
  if (!workspace_path(path, kFrameDir, kRootFileName)) return -1;
  g_store.root_fd = open_for_update(path);
  if (g_store.root_fd < 0) return -1;
  read_fd_prefix(g_store.root_fd, g_store.root, kRootFileSize);
  // Names are at most 20 bytes; a damaged file must still end each one.
  for (int i = 0; i < kRootEntryCapacity; i++) root_name(i)[kRootNameSize - 1] = 0;
  return 0;
}

// Removes node entry k from a frame record image (no save).
void remove_node_entry(uint8_t* frame, int k) {
  int c = frame_node_count(frame);
  memmove(frame_node_entry(frame, k), frame_node_entry(frame, k + 1),
          static_cast<size_t>((c - 1 - k) * kStampSize));
  memset(frame_node_entry(frame, c - 1), 0, kStampSize);
  set_rec_i32(frame, kFrameNodeCountOffset, c - 1);
}

// [SECTION] SET/CHECK

// Integrity pass over one frame record: drops entries whose node file is
// gone, renames legacy files and gives a node whose body is lost a fresh
// empty body so the workspace keeps loading. A record that does not hold
// together is left as it is: loading keeps it and rebuilds its list.
void check_frame_nodes(const char* path) {
  uint8_t* frame = static_cast<uint8_t*>(calloc(1, kFrameRecordSize));
  bool whole = false;
  if (read_file_prefix(path, frame, kFrameRecordSize, &whole) < 0 ||
      frame_record_damaged(frame, whole)) {
    free(frame);
    return;
  }
  normalize_frame_record(frame);
  bool changed = false;
  for (int k = 0; k < frame_node_count(frame);) {
    const uint8_t* entry = frame_node_entry(frame, k);
    char node[kStorePathCapacity], body[kStorePathCapacity];
    int kind = stamp_kind(entry);
    if (build_loading_path(node, kind, entry, false) < 0 || !file_exists(node)) {
      remove_node_entry(frame, k);
      changed = true;
      continue;
    }
    if (build_loading_path(body, kind, entry, true) >= 0 && !file_exists(body)) {
      uint8_t* fresh = static_cast<uint8_t*>(malloc(kNodeBodySize));
      init_node_body(fresh);
      create_file_whole(body, fresh, kNodeBodySize, true);
      free(fresh);
    }
    k++;
  }
  if (changed) replace_file_whole(path, frame, kFrameRecordSize);
  free(frame);
}

// [SECTION] LOAD

void renumber_nodes(int s, int j) {
  uint8_t* frame = g_store.sections[s].frames[j];
  int c = frame_node_count(frame);
  int seen[kFrameNodeCapacity + 1] = {};
  for (int k = 0; k < c; k++) {
    int seq = stamp_sequence(frame_node_entry(frame, k));
    if (seq >= 1 && seq <= c) seen[seq]++;
  }
  bool ok = true;
  for (int seq = 1; seq <= c; seq++) ok = ok && seen[seq] == 1;
  if (ok) return;
  for (int k = 0; k < c; k++) set_stamp_sequence(frame_node_entry(frame, k), k + 1);
  save_frame_record(s, j);
}

// Reads one node (record and body) into a new buffer: 0, -4, -5. A file
// that is not whole is copied aside and written again repaired, or, without
// a copy, never written.
int load_node(int s, int j, int k, int today) {
  uint8_t* buf = static_cast<uint8_t*>(calloc(1, kNodeBufferSize));
  const uint8_t* entry = frame_node_entry(g_store.sections[s].frames[j], k);
  int damaged = 0;
  int r = read_node_files(entry, buf, &damaged);
  if (r < 0) {
    free(buf);
    return r;
  }
  guard_damaged_node(entry, buf, damaged, true, buf);
  free(g_store.nodes[s][j][k]);
  g_store.nodes[s][j][k] = buf;
  if (apply_due_date_rule(buf, today)) save_node(0, NodeAddress{0, s, j, k});
  set_progress_item(node_title(buf));
  return 0;
}

// Reads frame j of section s and its nodes: 0, -3, -4, -5.
int load_frame(int s, int j, float step, int today) {
  SectionTableEntry& sec = g_store.sections[s];
  free(sec.frames[j]);
  sec.frames[j] = nullptr;
  free_frame_nodes(s, j);
  if (stamp_kind(section_entry(s, j)) == kKindDeletedFrame) {
    add_load_progress(step);
    return 0;
  }
  char path[kStorePathCapacity];
  uint8_t* frame = static_cast<uint8_t*>(calloc(1, kFrameRecordSize));
  bool whole = false;
  int got =
      frame_path(path, s, j) == 0 ? read_file_prefix(path, frame, kFrameRecordSize, &whole) : -1;
  if (got < 0) {
    free(frame);
    return -3;
  }
  if (frame_record_damaged(frame, whole)) {
    // Its nodes are listed again once every intact frame is known.
    rebuild_damaged_frame(s, j, frame, got, path);
    sec.frames[j] = frame;
    set_progress_item(frame_name(frame));
    add_load_progress(step);
    return 0;
  }
  normalize_frame_record(frame);
  sec.frames[j] = frame;
  set_progress_item(frame_name(frame));
  int c = frame_node_count(frame);
  if (c == 0) add_load_progress(step);
  renumber_nodes(s, j);
  for (int k = 0; k < c; k++) {
    int r = load_node(s, j, k, today);
    if (r < 0) return r;
    add_load_progress(step / static_cast<float>(c));
  }
  return 0;
}

// The frames rebuilt during this load take the node files no intact frame
// lists; a node that does not load is dropped from the list again. The
// rebuilt record is saved unless its damaged file could not be copied.
void recover_damaged_frames(int today) {
  bool any = false;
  for (int s = 0; s < section_count() && !any; s++)
    for (int j = 0; j < entry_count(s) && !any; j++)
      any = g_store.sections[s].damage[j] & kFrameRebuilt;
  if (!any) return;
  relist_orphan_nodes();
  for (int s = 0; s < section_count(); s++) {
    for (int j = 0; j < entry_count(s); j++) {
      uint8_t* frame = g_store.sections[s].frames[j];
      if (!(g_store.sections[s].damage[j] & kFrameRebuilt) || !frame) continue;
      for (int k = 0; k < frame_node_count(frame);) {
        const uint8_t* entry = frame_node_entry(frame, k);
        char body[kStorePathCapacity];
        // A node file without its body gets an empty one, as the integrity
        // pass gives a listed node.
        if (build_existing_path(body, stamp_kind(entry), entry, true) == 0 && !file_exists(body)) {
          uint8_t* fresh = static_cast<uint8_t*>(malloc(kNodeBodySize));
          init_node_body(fresh);
          create_file_whole(body, fresh, kNodeBodySize, true);
          free(fresh);
        }
        if (load_node(s, j, k, today) == 0) {
          k++;
          continue;
        }
        remove_node_entry(frame, k);
        for (int i = k; i < frame_node_count(frame); i++)
          set_stamp_sequence(frame_node_entry(frame, i), i + 1);
      }
      g_store.damage.recovered += frame_node_count(frame);
      save_frame_record(s, j);
    }
  }
}

void check_all_links() {
  for (int s = 0; s < kRootEntryCapacity; s++)
    for (int j = 0; j < kSectionEntryCapacity; j++) {
      if (!g_store.sections[s].frames[j]) continue;  // no nodes below a frame not loaded
      for (int k = 0; k < kFrameNodeCapacity; k++)
        if (g_store.nodes[s][j][k]) check_node_links(NodeAddress{0, s, j, k});
    }
}

// Adds a section with one frame; used for the sections the store makes.
void add_standard_section(const char* section, const char* frame) {
  int s = create_section(section);
  if (s >= 0) create_frame(frame, nullptr, -1, s);
}

// The root index is built under a temporary name and renamed into place
// last, so an interrupted creation is simply made again on the next open.
int create_fresh_workspace() {
  reset_tables();
  char path[kStorePathCapacity], temp[kStorePathCapacity];
  const char* dirs[] = {kFrameSideDir, kFrameDir, kNodeSideDir, kCaseDir, kImageDir};
  for (const char* dir : dirs) {
    if (!workspace_path(path, dir) || make_directory(path) != 0) return -1;
  }
  if (!workspace_path(path, kFrameDir, kRootFileName) ||
      !workspace_path(temp, kFrameDir, kRootTempName))
    return -1;
  if (create_file_whole(temp, g_store.root, kRootFileSize, false) != 0) return -1;
  g_store.root_fd = open_for_update(temp);
  if (g_store.root_fd < 0) return -1;
  if (create_section(kFirstSectionName) != 0) return -1;
  if (create_frame(kFirstFrameName, nullptr, -1, 0).selector != 0) return -1;
  if (g_store_write_hook) g_store_write_hook();
  if (rename(temp, path) != 0) return -1;
  g_store.fresh_workspace = 1;
  set_load_progress(kProgressFullScale);
  return kStoreFresh;
}

}  // namespace

int live_frame_count(int section) {
  if (!section_usable(section)) return 0;
  int live = 0;
  for (int j = 0; j < entry_count(section); j++)
    if (stamp_kind(section_entry(section, j)) != kKindDeletedFrame) live++;
  return live;
}

uint8_t* frame_record_at(int section, int slot) {
  if (section < 0 || section >= kRootEntryCapacity || slot < 0 || slot >= kSectionEntryCapacity)
    return nullptr;
  return g_store.sections[section].frames[slot];
}

uint8_t* live_frame_record_at(int section, int slot) {
  uint8_t* rec = frame_record_at(section, slot);
  if (!rec || slot >= entry_count(section)) return nullptr;
  return stamp_kind(section_entry(section, slot)) == kKindDeletedFrame ? nullptr : rec;
}

void set_load_progress(float percent) {
  std::lock_guard<std::recursive_mutex> hold(ProgressLock);
  g_app.load_progress = percent;
}

void add_load_progress(float delta) {
  std::lock_guard<std::recursive_mutex> hold(ProgressLock);
  g_app.load_progress = g_app.load_progress + delta;
}

void set_progress_item(const char* text) {
  std::lock_guard<std::recursive_mutex> hold(ProgressLock);
  copy_text_field(reinterpret_cast<uint8_t*>(g_store.progress_item), kProgressItemCapacity, text);
}

int set_workspace(const char* document_path) {
  if (!document_path || !*document_path) return -1;
  size_t len = strlen(document_path);
  // Leave room below the workspace for the longest file name it holds.
  constexpr size_t kLongestName = 64;
  if (len + kLongestName >= kStorePathCapacity) return -1;
  memcpy(g_store.document_path, document_path, len + 1);
  // Documents always carry an extension; without any "." the directory
  // would have the document's own name.
  const char* dot = strrchr(document_path, '.');
  if (!dot) return -1;
  size_t stem = static_cast<size_t>(dot - document_path);
  snprintf(g_store.workspace_dir, sizeof g_store.workspace_dir, "%.*s/", static_cast<int>(stem),
           document_path);
  g_store.progress_full_scale = kProgressFullScale;
  char dir[kStorePathCapacity];
  snprintf(dir, sizeof dir, "%.*s", static_cast<int>(strlen(g_store.workspace_dir) - 1),
           g_store.workspace_dir);
  return make_directory(dir);
}

int check_workspace() {
  reset_tables();
  if (!workspace_exists() || open_root_file() != 0) {
    reset_tables();
    return -1;
  }
  for (int s = 0; s < section_count(); s++) {
    if (root_name(s)[0] == 0) continue;
    if (open_section_file(s) != 0) {
      reset_tables();
      return -2;
    }
    for (int j = 0; j < entry_count(s); j++) {
      char path[kStorePathCapacity];
      if (frame_path(path, s, j) != 0 || !file_exists(path)) {
        delete_frame(s, j);
        continue;
      }
      check_frame_nodes(path);
    }
    close_fd(&g_store.sections[s].fd);
  }
  reset_tables();
  return 0;
}

int load_workspace() {
  set_load_progress(0);
  g_store.damage = DamageReport{};
  g_store.damage.first_frame.selector = -1;
  if (!workspace_exists()) return create_fresh_workspace();
  reset_tables();
  if (open_root_file() != 0) return -1;
  // A root index without sections (damaged) gets the first section back.
  if (section_count() == 0) add_standard_section(kFirstSectionName, kFirstFrameName);
  if (section_count() == 1) {
    add_standard_section(kTasksSectionName, kTasksFrameName);
    add_standard_section(kChecklistSectionName, kChecklistFrameName);
  }
  int today = today_date();
  for (int s = 0; s < section_count(); s++) {
    if (root_name(s)[0] == 0) continue;
    SectionTableEntry& sec = g_store.sections[s];
    if (sec.fd >= 0) close_fd(&sec.fd);
    if (open_section_file(s) != 0) return -2;
    set_progress_item(reinterpret_cast<const char*>(root_name(s)));
    set_load_progress(0);
    int m = entry_count(s);
    float step = m > 0 ? kProgressFullScale / static_cast<float>(m) : 0.0f;
    for (int j = 0; j < m; j++) {
      int r = load_frame(s, j, step, today);
      if (r < 0) return r;
    }
  }
  recover_damaged_frames(today);
  check_all_links();
  set_load_progress(kProgressFullScale);
  return 0;
}

void unload_workspace() { reset_tables(); }

void store_reset() {
  g_store.document_path[0] = 0;
  g_store.workspace_dir[0] = 0;
  memset(g_store.root, 0, sizeof g_store.root);
  memset(g_store.sections, 0, sizeof g_store.sections);
  memset(g_store.nodes, 0, sizeof g_store.nodes);
  for (std::atomic<int>& frame : g_store.selected_frame) frame = 0;
  g_store.current_section = 0;
  g_store.progress_item[0] = 0;
  g_store.progress_full_scale = 0.0f;
  g_store.fresh_workspace = 0;
  g_store.damage = DamageReport{};
  // Zero is a real descriptor: closed handles are marked before anything can
  // close or write through them.
  g_store.root_fd = kFileClosed;
  for (SectionTableEntry& sec : g_store.sections) sec.fd = kFileClosed;
}

// [SECTION] SECTIONS

int create_section(const char* name) {
  int n = section_count();
  if (n >= kMaxSections) return -1;
  if (!name || !*name || strlen(name) > static_cast<size_t>(kRootNameMaxText)) return -2;
  for (int i = 0; i < n; i++)
    if (strcmp(reinterpret_cast<const char*>(root_name(i)), name) == 0) return -3;
  if (g_store.root_fd < 0) return -4;

  uint8_t stamp[kStampSize];
  make_stamp(stamp, kKindSection);
  uint8_t image[kSectionFileSize] = {};
  char path[kStorePathCapacity];
  // The section file exists before the root index names it.
  int r = -2;
  for (int attempt = 0; attempt < kNameCollisionRetries && r == -2; attempt++) {
    refresh_stamp_random(stamp);
    if (build_existing_path(path, kKindSection, stamp, false) != 0) return -4;
    r = create_file_whole(path, image, kSectionFileSize, true);
  }
  if (r != 0) return -4;
  int fd = open_for_update(path);
  if (fd < 0) return -4;

  uint8_t root[kRootFileSize];
  memcpy(root, g_store.root, sizeof root);
  copy_text_field(root + kRootNamesOffset + n * kRootNameSize, kRootNameSize, name);
  memcpy(root + kRootStampsOffset + n * kStampSize, stamp, kStampSize);
  set_rec_i32(root, kRootCountOffset, n + 1);
  if (write_fd_at(g_store.root_fd, 0, root, kRootFileSize) != 0) {
    close(fd);
    return -4;
  }
  memcpy(g_store.root, root, sizeof root);
  SectionTableEntry& sec = g_store.sections[n];
  memset(sec.image, 0, sizeof sec.image);
  sec.fd = fd;
  return n;
}

// [SECTION] FRAMES

NodeAddress create_frame(const char* name, uint8_t* stamp, int slot, int section) {
  NodeAddress refused{-3, section, slot, 0};
  if (!section_usable(section) || g_store.sections[section].fd < 0) return refused;
  int m = entry_count(section);
  int limit = g_app.limits.frames_per_section;
  if (limit > kSectionEntryCapacity) limit = kSectionEntryCapacity;
  if (slot == -1) {
    if (m >= limit) return refused;
    slot = m;
    for (int j = 0; j < m; j++) {
      if (stamp_kind(section_entry(section, j)) == kKindDeletedFrame) {
        slot = j;
        break;
      }
    }
  } else if (slot < 0 || slot > m || (slot == m && m >= limit) ||
             (slot < m && stamp_kind(section_entry(section, slot)) != kKindDeletedFrame)) {
    return refused;  // never overwrite a frame that is still in use
  }

  uint8_t s[kStampSize];
  if (stamp)
    memcpy(s, stamp, kStampSize);
  else
    make_stamp(s, kKindFrame);
  set_stamp_kind(s, kKindFrame);
  set_stamp_sequence(s, 0);
  make_frame_folders(s);

  uint8_t* rec = static_cast<uint8_t*>(malloc(kFrameRecordSize));
  char path[kStorePathCapacity];
  int r = -2;
  for (int attempt = 0; attempt < kNameCollisionRetries && r == -2; attempt++) {
    refresh_stamp_random(s);
    init_frame_record(rec, name, s);
    if (build_existing_path(path, kKindFrame, s, false) != 0) break;
    r = create_file_whole(path, rec, kFrameRecordSize, true);
  }
  if (r != 0) {
    free(rec);
    return refused;
  }

  // One write: a reused entry alone, or the count together with the entries
  // up to the new one, so a killed program leaves the old or the new list.
  SectionTableEntry& sec = g_store.sections[section];
  uint8_t image[kSectionFileSize];
  memcpy(image, sec.image, sizeof image);
  int entry_offset = kSectionEntriesOffset + slot * kStampSize;
  memcpy(image + entry_offset, s, kStampSize);
  int from = entry_offset, to = entry_offset + kStampSize;
  if (slot == m) {
    set_rec_i32(image, kSectionCountOffset, m + 1);
    from = kSectionCountOffset;
  }
  if (write_fd_at(sec.fd, from, image + from, to - from) != 0) {
    free(rec);
    return refused;
  }
  memcpy(sec.image, image, sizeof image);
  if (stamp) memcpy(stamp, s, kStampSize);
  free(sec.frames[slot]);
  free_frame_nodes(section, slot);
  sec.frames[slot] = rec;
  sec.damage[slot] = 0;
  return NodeAddress{0, section, slot, 0};
}

// The name reaches the file with the whole record in one replacement; a
// separate in-place name write first would leave a half-renamed record if
// the program died between the two.
int rename_frame(const char* name, int section, int slot) {
  uint8_t* rec = live_frame_record_at(section, slot);
  if (!rec) return -1;
  copy_text_field(rec + kFrameNameOffset, kFrameNameSize, name);
  save_frame_record(section, slot);
  return 0;
}

int delete_frame(int section, int slot) {
  int live = live_frame_count(section);
  if (live == 0 || slot < 0 || slot >= entry_count(section)) return -1;
  uint8_t* entry = section_entry(section, slot);
  if (stamp_kind(entry) == kKindDeletedFrame) return 0;
  if (section == 0 && live == 1) return -2;
  set_stamp_kind(entry, kKindDeletedFrame);
  if (uint8_t* rec = g_store.sections[section].frames[slot])
    set_rec_i32(rec, kFrameNodeCountOffset, 0);
  SectionTableEntry& sec = g_store.sections[section];
  write_fd_at(sec.fd, 0, sec.image, kSectionFileSize);
  return 0;
}

int save_frame_record(int section, int slot) {
  uint8_t* rec = frame_record_at(section, slot);
  if (!rec || slot >= entry_count(section)) return -2;
  uint8_t* created = rec + kFrameCreatedOffset;
  uint8_t modified[kStampSize];
  make_stamp(modified, stamp_kind(created));
  set_stamp_random(modified, stamp_random(created));
  memcpy(rec + kFrameModifiedOffset, modified, kStampSize);
  if (g_store.sections[section].damage[slot] & kFrameUnsaved) return -3;
  char path[kStorePathCapacity];
  if (frame_path(path, section, slot) != 0) return -3;
  return replace_file_whole(path, rec, kFrameRecordSize) == 0 ? 0 : -3;
}
