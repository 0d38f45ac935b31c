// Undo of node deletion: what node_delete takes away is copied here first
// (the record with its body, and every link other nodes held to it), and
// Ctrl+Z makes the node again through the store's own creation, fills it
// with the copy and puts the links back where they were.
//
// [SECTION] STATE       g_board_undo, clearing
// [SECTION] REMEMBER    undo_remember_deleted
// [SECTION] RESTORE     board_undo_delete
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "board/board.h"
#include "core/message.h"
#include "core/state.h"

BoardUndo g_board_undo;

namespace {

constexpr int kUndoCopySize = kNodeRecordSize + kNodeBodySize;
constexpr int kLinkArrays[4] = {kNodeLinksAOffset, kNodeLinksBOffset, kNodeLinksCOffset,
                                kNodeLinksDOffset};
constexpr int kTitleShown = 40;  // GBK bytes of a title in a message

bool same_stamp(const uint8_t* a, const uint8_t* b) {
  return stamp_time(a) == stamp_time(b) && stamp_random(a) == stamp_random(b);
}

void drop_entry(int i) {
  free(g_board_undo.entries[i].node);
  memmove(&g_board_undo.entries[i], &g_board_undo.entries[i + 1],
          static_cast<size_t>(g_board_undo.count - 1 - i) * sizeof(UndoEntry));
  g_board_undo.count--;
  g_board_undo.entries[g_board_undo.count] = UndoEntry{};
}

// Calls fn(address, record) for every loaded node of the workspace.
template <typename Fn>
void for_each_node(Fn fn) {
  for (int s = 0; s < kRootEntryCapacity; s++)
    for (int f = 0; f < kSectionEntryCapacity; f++) {
      if (!g_store.sections[s].frames[f]) continue;
      for (int k = 0; k < kFrameNodeCapacity; k++)
        if (uint8_t* rec = g_store.nodes[s][f][k]) fn(NodeAddress{0, s, f, k}, rec);
    }
}

// The loaded node with the creation stamp; selector -1 when there is none.
NodeAddress find_node(const uint8_t* stamp) {
  NodeAddress found{-1, 0, 0, 0};
  for_each_node([&](NodeAddress a, uint8_t* rec) {
    if (found.selector != 0 && same_stamp(rec + kNodeCreatedOffset, stamp)) found = a;
  });
  return found;
}

void put_address(uint8_t* b, NodeAddress a) {
  set_rec_i32(b, 0, a.selector);
  set_rec_i32(b, 4, a.section);
  set_rec_i32(b, 8, a.frame);
  set_rec_i32(b, 12, a.slot);
}

// A short title for a message: whole characters, "…" when cut.
void short_title(const uint8_t* rec, char* out, int cap) {
  const char* t = node_title(rec);
  int n = 0;
  while (t[n] && n < kTitleShown && n < cap - 4) {
    int step = static_cast<unsigned char>(t[n]) >= 0x81 && t[n + 1] ? 2 : 1;
    if (n + step > kTitleShown) break;
    n += step;
  }
  memcpy(out, t, static_cast<size_t>(n));
  out[n] = 0;
  if (t[n]) strcat(out, "…");
}

// The node's outgoing links aim at their targets by stamp: slots moved
// since, and a target that is gone takes its link with it.
void retarget_outgoing(uint8_t* rec) {
  for (int i = 0; i < node_link_count(rec);) {
    NodeAddress t = find_node(rec + kNodeLinksAOffset + i * kNodeLinkEntrySize);
    if (t.selector != 0) {
      remove_link_entry(rec, i);
      continue;
    }
    put_address(rec + kNodeLinksBOffset + i * kNodeLinkEntrySize, t);
    i++;
  }
}

// Puts a link back into its holder's list at its old place (or the end,
// when the list got shorter). False when the holder is gone or full.
bool insert_incoming(const UndoIncoming& in, NodeAddress restored, const uint8_t* created) {
  NodeAddress h = find_node(in.holder);
  uint8_t* rec = node_record_at(h);
  if (h.selector != 0 || !rec) return false;
  int count = node_link_count(rec);
  int limit = g_app.limits.links_per_node;
  if (limit > kNodeLinkCapacity || limit <= 0) limit = kNodeLinkCapacity;
  if (count < 0 || count >= limit) return false;
  int at = in.index < count ? in.index : count;
  for (int k = 0; k < 4; k++) {
    uint8_t* base = rec + kLinkArrays[k];
    memmove(base + (at + 1) * kNodeLinkEntrySize, base + at * kNodeLinkEntrySize,
            static_cast<size_t>((count - at) * kNodeLinkEntrySize));
    memcpy(base + at * kNodeLinkEntrySize, in.entry[k], kNodeLinkEntrySize);
  }
  // The node came back under a stamp whose random number may be new.
  set_stamp_random(rec + kNodeLinksAOffset + at * kNodeLinkEntrySize, stamp_random(created));
  put_address(rec + kNodeLinksBOffset + at * kNodeLinkEntrySize, restored);
  set_rec_i32(rec, kNodeLinkCountOffset, count + 1);
  save_node(0, h);
  return true;
}

// The older deleted nodes name this one by its old stamp: in their own
// links and as the holder of links to them.
void rename_in_older(const uint8_t* old_stamp, const uint8_t* created) {
  for (int e = 0; e < g_board_undo.count; e++) {
    UndoEntry& u = g_board_undo.entries[e];
    for (int i = 0; i < node_link_count(u.node); i++) {
      uint8_t* a = u.node + kNodeLinksAOffset + i * kNodeLinkEntrySize;
      if (same_stamp(a, old_stamp)) set_stamp_random(a, stamp_random(created));
    }
    for (int i = 0; i < u.incoming_count; i++)
      if (same_stamp(u.incoming[i].holder, old_stamp))
        set_stamp_random(u.incoming[i].holder, stamp_random(created));
  }
}

}  // namespace

// [SECTION] STATE

void board_undo_clear() {
  for (int i = 0; i < g_board_undo.count; i++) free(g_board_undo.entries[i].node);
  for (UndoEntry& e : g_board_undo.entries) e = UndoEntry{};
  g_board_undo.count = 0;
}

int board_undo_count() {
  int n = 0;
  for (int i = 0; i < g_board_undo.count; i++)
    if (g_board.open && g_board_undo.entries[i].section == g_board.section &&
        g_board_undo.entries[i].frame == g_board.frame)
      n++;
  return n;
}

// [SECTION] REMEMBER

void undo_remember_deleted(int v) {
  const uint8_t* rec = view_record(v);
  if (!rec) return;
  uint8_t* copy = static_cast<uint8_t*>(malloc(kUndoCopySize));
  if (!copy) return;
  if (g_board_undo.count == kDeletedUndoCapacity) drop_entry(0);  // the oldest goes
  UndoEntry& e = g_board_undo.entries[g_board_undo.count];
  e = UndoEntry{};
  e.section = g_board.section;
  e.frame = g_board.frame;
  e.node = copy;
  memcpy(copy, rec, kUndoCopySize);
  // Zoomed out, the record shows a title; the node comes back as it was.
  if (g_board.views[v].remembered_rep >= 0)
    set_rec_u16(copy, kNodeRepresentationOffset, g_board.views[v].remembered_rep);
  NodeAddress gone = view_address(v);
  const uint8_t* gone_stamp = rec + kNodeCreatedOffset;
  for_each_node([&](NodeAddress a, uint8_t* holder) {
    if (a.section == gone.section && a.frame == gone.frame && a.slot == gone.slot) return;
    for (int i = 0; i < node_link_count(holder); i++) {
      const uint8_t* b = holder + kNodeLinksBOffset + i * kNodeLinkEntrySize;
      if (rec_i32(b, 0) != 0 || rec_i32(b, 4) != gone.section || rec_i32(b, 8) != gone.frame ||
          rec_i32(b, 12) != gone.slot)
        continue;
      if (stamp_time(holder + kNodeLinksAOffset + i * kNodeLinkEntrySize) != stamp_time(gone_stamp))
        continue;
      if (e.incoming_count == kDeletedIncomingCapacity) return;
      UndoIncoming& in = e.incoming[e.incoming_count++];
      memcpy(in.holder, holder + kNodeCreatedOffset, kStampSize);
      in.index = i;
      for (int k = 0; k < 4; k++)
        memcpy(in.entry[k], holder + kLinkArrays[k] + i * kNodeLinkEntrySize, kNodeLinkEntrySize);
    }
  });
  g_board_undo.count++;
  char title[kTitleShown + 8], text[kUserMessageCapacity];
  short_title(copy, title, sizeof title);
  snprintf(text, sizeof text, "已删除「%s」，按 Ctrl+Z 恢复", title);
  post_user_message(text);
}

// [SECTION] RESTORE

int board_undo_delete() {
  if (!g_board.open) return -1;
  int i = g_board_undo.count - 1;
  while (i >= 0 && (g_board_undo.entries[i].section != g_board.section ||
                    g_board_undo.entries[i].frame != g_board.frame))
    i--;
  if (i < 0) return -1;
  UndoEntry& e = g_board_undo.entries[i];
  const uint8_t* f = frame_record_at(g_board.section, g_board.frame);
  if (!f || frame_node_count(f) >= g_app.limits.nodes_per_frame ||
      frame_node_count(f) >= kFrameNodeCapacity) {
    post_user_message("这个画板的便签已满，无法恢复");
    return -2;
  }

  std::lock_guard<std::recursive_mutex> hold(StoreLock);
  // The old files stay on disk, so the stamp usually gets a new random number.
  uint8_t old_stamp[kStampSize], stamp[kStampSize];
  memcpy(old_stamp, e.node + kNodeCreatedOffset, kStampSize);
  memcpy(stamp, old_stamp, kStampSize);
  NodeAddress a = create_node_record(node_title(e.node), stamp, e.section, e.frame);
  if (a.selector != 0) return -2;
  uint8_t* rec = node_record_at(a);
  uint8_t created[kStampSize];
  memcpy(created, rec + kNodeCreatedOffset, kStampSize);
  memcpy(rec, e.node, kUndoCopySize);
  memcpy(rec + kNodeCreatedOffset, created, kStampSize);
  retarget_outgoing(rec);
  save_node(kSaveModeWithBody, a);
  for (int k = 0; k < e.incoming_count; k++) insert_incoming(e.incoming[k], a, created);

  char title[kTitleShown + 8], text[kUserMessageCapacity];
  short_title(rec, title, sizeof title);
  drop_entry(i);
  rename_in_older(old_stamp, created);

  // On the board as a new node is: at the end of the order, then in front.
  board_show_new_node(a);
  for (int k = 0; k < g_board.count; k++) g_board.views[k].area_dirty = true;
  // The keyboard stays with the board: the next Ctrl+Z brings back the
  // one deleted before, not the restored card's typing.
  board_select(a.slot);
  board_give_focus(kNoView);
  board_focus_body(kNoView);
  snprintf(text, sizeof text, "已恢复「%s」", title);
  post_user_message(text);
  return a.slot;
}
