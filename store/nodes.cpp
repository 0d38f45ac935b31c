// Node records: creation, lookup, saves, reloading, links.
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "store/damage.h"
#include "store/files.h"
#include "store/store.h"

namespace {

constexpr int kSaveRecord = 0, kSaveMemoryOnly = 1, kSaveWithBody = 2;

bool address_in_range(NodeAddress a) {
  return a.selector == 0 && a.section >= 0 && a.section < kRootEntryCapacity && a.frame >= 0 &&
         a.frame < kSectionEntryCapacity && a.slot >= 0 && a.slot < kFrameNodeCapacity;
}

int frame_path_of(char* out, int section, int frame) {
  const uint8_t* f = frame_record_at(section, frame);
  if (!f) return -1;
  return build_existing_path(out, kKindFrame, f + kFrameCreatedOffset, false);
}

// Creates the record and body files of a new node, drawing a fresh random
// number while the name is taken: an existing node must never be
// overwritten by a newcomer created in the same second. 0 or -1.
int create_node_files(uint8_t* buf, uint8_t* stamp, const char* title) {
  char path[kStorePathCapacity];
  int kind = stamp_kind(stamp);
  for (int attempt = 0; attempt < kNameCollisionRetries; attempt++) {
    init_node_record(buf, title, stamp);
    if (build_store_path(path, kind, stamp, false) != 0) return -1;
    int r = create_file_whole(path, buf, kNodeRecordSize, true);
    if (r == 0) break;
    if (r == -1 || attempt + 1 == kNameCollisionRetries) return -1;
    refresh_stamp_random(stamp);
  }
  // The body exists before the frame lists the node, so a node that is
  // listed always loads.
  if (build_store_path(path, kind, stamp, true) != 0) return -1;
  return create_file_whole(path, node_body(buf), kNodeBodySize, false);
}

}  // namespace

int read_node_files(const uint8_t* entry, uint8_t* buf, int* damaged) {
  char path[kStorePathCapacity];
  int kind = stamp_kind(entry);
  bool whole = false;
  *damaged = 0;
  if (build_loading_path(path, kind, entry, false) < 0 ||
      read_file_prefix(path, buf, kNodeRecordSize, &whole) < 0)
    return -4;
  if (node_record_damaged(buf, whole)) *damaged |= kGuardRecord;
  if (build_loading_path(path, kind, entry, true) < 0 ||
      read_file_prefix(path, node_body(buf), kNodeBodySize, &whole) < 0)
    return -5;
  if (!whole) *damaged |= kGuardBody;
  normalize_node_record(buf);
  return 0;
}

NodeAddress create_node_record(const char* title, uint8_t* stamp, int section, int frame) {
  uint8_t* f = live_frame_record_at(section, frame);
  if (!f || !stamp || !is_node_kind(stamp_kind(stamp))) return NodeAddress{-1, section, frame, 0};
  int c = frame_node_count(f);
  int limit = g_app.limits.nodes_per_frame;
  if (limit > kFrameNodeCapacity) limit = kFrameNodeCapacity;
  if (c >= limit) return NodeAddress{-3, section, frame, c};
  // A frame whose damaged file could not be kept cannot take a node: the
  // node would be in no list on disk.
  if (g_store.sections[section].damage[frame] & kFrameUnsaved)
    return NodeAddress{-2, section, frame, c};

  uint8_t s[kStampSize];
  memcpy(s, stamp, kStampSize);
  set_stamp_sequence(s, 0);
  uint8_t* buf = static_cast<uint8_t*>(calloc(1, kNodeBufferSize));
  init_node_body(node_body(buf));
  char path[kStorePathCapacity];
  if (create_node_files(buf, s, title) != 0 || frame_path_of(path, section, frame) != 0) {
    free(buf);
    return NodeAddress{-2, section, frame, c};
  }

  // Count and list up to the new entry in one write: the frame file holds
  // either the old list or the new one, never a count without its entry.
  uint8_t list[4 + kFrameNodeCapacity * kStampSize];
  memcpy(list, f + kFrameNodeCountOffset, sizeof list);
  put_u32(list, static_cast<uint32_t>(c + 1));
  uint8_t* entry = list + 4 + c * kStampSize;
  memcpy(entry, s, kStampSize);
  set_stamp_sequence(entry, c + 1);
  if (write_path_at(path, kFrameNodeCountOffset, list, 4 + (c + 1) * kStampSize) != 0) {
    free(buf);
    return NodeAddress{-2, section, frame, c};
  }
  memcpy(f + kFrameNodeCountOffset, list, sizeof list);
  free(g_store.nodes[section][frame][c]);
  g_store.nodes[section][frame][c] = buf;
  memcpy(stamp, s, kStampSize);
  return NodeAddress{0, section, frame, c};
}

uint8_t* node_record_at(NodeAddress a) {
  if (!address_in_range(a)) return nullptr;
  return g_store.nodes[a.section][a.frame][a.slot];
}

int save_node(int mode, NodeAddress a) {
  uint8_t* rec = node_record_at(a);
  if (!rec || mode < kSaveRecord || mode > kSaveWithBody) return -1;
  const uint8_t* created = rec + kNodeCreatedOffset;
  uint8_t modified[kStampSize];
  make_stamp(modified, stamp_kind(created));
  set_stamp_random(modified, stamp_random(created));
  memcpy(rec + kNodeModifiedOffset, modified, kStampSize);
  if (mode == kSaveMemoryOnly) return 0;

  char path[kStorePathCapacity];
  int kind = stamp_kind(created);
  // A damaged file that could not be copied aside is left as it is.
  int result = 0;
  if (node_guard(rec) & kGuardRecord)
    result = -2;
  else if (build_existing_path(path, kind, created, false) != 0 ||
           replace_file_whole(path, rec, kNodeRecordSize) != 0)
    return -2;
  if (mode == kSaveWithBody) {
    if (node_guard(rec) & kGuardBody)
      result = -2;
    else if (build_existing_path(path, kind, created, true) != 0 ||
             replace_file_whole(path, node_body(rec), kNodeBodySize) != 0)
      return -2;
  }
  return result;
}

int save_node_locked(NodeAddress a) {
  std::lock_guard<std::recursive_mutex> hold(StoreLock);
  return save_node(kSaveRecord, a);
}

int reload_frame_nodes(int section, int frame) {
  uint8_t* f = frame_record_at(section, frame);
  if (!f) return -1;
  int result = 0;
  uint8_t* fresh = static_cast<uint8_t*>(malloc(kNodeBufferSize));
  for (int k = 0; k < frame_node_count(f); k++) {
    memset(fresh, 0, kNodeBufferSize);
    const uint8_t* entry = frame_node_entry(f, k);
    uint8_t*& slot = g_store.nodes[section][frame][k];
    int damaged = 0;
    int r = read_node_files(entry, fresh, &damaged);
    if (r == 0 && damaged) {
      // What memory holds was read whole: it stays, and the damaged file
      // is copied aside before a save writes over it, or never written.
      if (slot) {
        guard_damaged_node(entry, fresh, damaged, false, slot);
        r = damaged & kGuardRecord ? -4 : -5;
      } else {
        guard_damaged_node(entry, fresh, damaged, false, fresh);
      }
    }
    if (r < 0) {
      if (result == 0) result = r;
      continue;
    }
    // Copy into the existing buffer: views and text areas keep pointers.
    // What the store may not write stays noted with the buffer.
    uint8_t guard = slot ? node_guard(slot) : 0;
    if (!slot) slot = static_cast<uint8_t*>(malloc(kNodeBufferSize));
    memcpy(slot, fresh, kNodeBufferSize);
    node_guard(slot) = static_cast<uint8_t>(guard | node_guard(fresh));
  }
  free(fresh);
  return result;
}

int count_embedded_items(NodeAddress a) {
  const uint8_t* rec = node_record_at(a);
  if (!rec) return -2;
  for (int i = 0; i < kNodeItemCapacity; i++)
    if (rec_i32(rec, kNodeItemsOffset + i * kNodeItemSize + kItemTypeOffset) == kItemFree) return i;
  return -1;
}

int delete_node_record(int section, int frame, const uint8_t* stamp) {
  uint8_t* f = frame_record_at(section, frame);
  if (!f || !stamp) return -1;
  int c = frame_node_count(f);
  // Random numbers alone repeat between nodes made in different seconds.
  int k = 0;
  while (k < c && (stamp_random(frame_node_entry(f, k)) != stamp_random(stamp) ||
                   stamp_time(frame_node_entry(f, k)) != stamp_time(stamp)))
    k++;
  if (k == c) return -1;
  int removed = stamp_sequence(frame_node_entry(f, k));
  memmove(frame_node_entry(f, k), frame_node_entry(f, k + 1),
          static_cast<size_t>((c - 1 - k) * kStampSize));
  memset(frame_node_entry(f, c - 1), 0, kStampSize);
  set_rec_i32(f, kFrameNodeCountOffset, c - 1);
  for (int i = 0; i < c - 1; i++) {
    uint8_t* e = frame_node_entry(f, i);
    if (stamp_sequence(e) > removed) set_stamp_sequence(e, stamp_sequence(e) - 1);
  }
  save_frame_record(section, frame);
  uint8_t** slots = g_store.nodes[section][frame];
  free(slots[k]);
  memmove(slots + k, slots + k + 1,
          static_cast<size_t>(kFrameNodeCapacity - 1 - k) * sizeof *slots);
  slots[kFrameNodeCapacity - 1] = nullptr;
  return 0;
}

// [SECTION] Links

int check_node_links(NodeAddress a) {
  uint8_t* rec = node_record_at(a);
  if (!rec) return 0;
  int removed = 0;
  for (int i = 0; i < node_link_count(rec);) {
    const uint8_t* b = node_link(rec, kNodeLinksBOffset, i);
    NodeAddress target{rec_i32(b, 0), rec_i32(b, 4), rec_i32(b, 8), rec_i32(b, 12)};
    const uint8_t* t = node_record_at(target);
    if (!t ||
        stamp_time(t + kNodeCreatedOffset) != stamp_time(node_link(rec, kNodeLinksAOffset, i))) {
      remove_link_entry(rec, i);
      removed++;
      continue;
    }
    i++;
  }
  if (removed) save_node(kSaveRecord, a);
  return removed;
}

int append_link(NodeAddress a, NodeAddress target, bool pin_end, uint8_t board_byte, uint16_t pin_x,
                uint16_t pin_y) {
  uint8_t* rec = node_record_at(a);
  const uint8_t* t = node_record_at(target);
  if (!rec || !t) return -2;
  int l = node_link_count(rec);
  int limit = g_app.limits.links_per_node;
  if (limit > kNodeLinkCapacity) limit = kNodeLinkCapacity;
  if (l >= limit) return -1;
  uint8_t* la = node_link(rec, kNodeLinksAOffset, l);
  memcpy(la, t + kNodeCreatedOffset, kStampSize);
  la[kLinkPinMarkOffset] = pin_end ? kLinkPinMark : 0;
  la[kLinkBoardByteOffset] = board_byte;
  uint8_t* lb = node_link(rec, kNodeLinksBOffset, l);
  set_rec_i32(lb, 0, target.selector);
  set_rec_i32(lb, 4, target.section);
  set_rec_i32(lb, 8, target.frame);
  set_rec_i32(lb, 12, target.slot);
  uint8_t* lc = node_link(rec, kNodeLinksCOffset, l);
  memset(lc, 0, kNodeLinkEntrySize);
  put_u16(lc, pin_x);
  put_u16(lc + 2, pin_y);
  memset(node_link(rec, kNodeLinksDOffset, l), 0, kNodeLinkEntrySize);
  set_rec_i32(rec, kNodeLinkCountOffset, l + 1);
  save_node(kSaveRecord, a);
  return l;
}

int remove_link(NodeAddress a, int i) {
  uint8_t* rec = node_record_at(a);
  if (!rec) return -2;
  if (remove_link_entry(rec, i) != 0) return -1;
  save_node(kSaveRecord, a);
  return 0;
}
