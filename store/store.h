// Workspace store: the directory of a document's workspace, the root index,
// the section files, and the frame and node records of an open workspace.
//
// Defines: g_store (StoreState) — the in-memory tables of the one open
// workspace, its load progress, the fresh-workspace flag and the report of
// what loading found damaged.
// Lock: StoreLock guards the loaded records once the workspace is loaded
// (node creation, deletion and saves from the UI and the second ticker).
// The load worker runs alone and does not take it. The load progress
// (g_app.load_progress and progress_item) is written under ProgressLock.
//
// Crash safety: whole records are replaced through a temporary file and a
// rename, so a killed process leaves each record either old or new. The
// in-place updates of a section file, the root index and a frame's node
// list are single writes; new files are complete before anything names them.
// A record that cannot be read whole is never written over before its bytes
// were copied aside ("<file>.damaged"); without a copy it is not written.
//
// Start reading at load_workspace() in store/workspace.cpp.
#pragma once
#include <atomic>
#include <cstdint>
#include <ctime>

#include "core/state.h"
#include "store/records.h"

// Buffers for built paths.
constexpr int kStorePathCapacity = 260;
constexpr int kProgressItemCapacity = 64;  // at most 63 bytes of text
constexpr float kProgressFullScale = 100.0f;
constexpr int kFileClosed = -1;
// How often a colliding file name is retried with a fresh random number.
constexpr int kNameCollisionRetries = 64;

// Result of path builders and operations.
constexpr int kStoreFresh = 1;

// Node address: selector 0 is the open workspace.
struct NodeAddress {
  int32_t selector;
  int32_t section;
  int32_t frame;
  int32_t slot;
};

struct SectionTableEntry {
  uint8_t image[kSectionFileSize];         // section file image
  int fd;                                  // section file, open while loaded
  uint8_t* frames[kSectionEntryCapacity];  // loaded frame records; null: deleted/unloaded
  // Per frame, set by the loader: kFrameRebuilt, kFrameUnsaved (the file
  // was damaged and could not be copied: it is not written while the
  // workspace is open). See store/damage.h.
  uint8_t damage[kSectionEntryCapacity];
};

// What loading found damaged and what it rebuilt. Written by the loader;
// the UI reads it once loading has finished and tells the user once
// (format_damage_notice).
struct DamageReport {
  int frames;  // frame records that failed to load
  // {0, section, frame, 0} of the frame that took the recovered nodes, and
  // its name; selector -1 when no frame was damaged.
  NodeAddress first_frame;
  char first_name[kFrameNameSize];
  int recovered;  // nodes listed again from files no intact frame lists
  int unlisted;   // recovered nodes no damaged frame had room for (still on disk)
  int nodes;      // nodes whose record or body failed to load (kept, repaired)
  int unsaved;    // damaged files that could not be copied: never written this session
};

// Name of a rebuilt frame whose own name was lost.
constexpr const char* kRecoveredFrameName = "恢复的文档";

struct StoreState {
  // Set by set_workspace (start page); constant while the workspace is open.
  char document_path[kStorePathCapacity];
  char workspace_dir[kStorePathCapacity];  // ends with '/'

  // Root table: written by the loader, then by section creation.
  uint8_t root[kRootFileSize];
  int root_fd;  // "root.frame", open for update while loaded

  SectionTableEntry sections[kRootEntryCapacity];

  // Node slot table: section, frame entry, slot. Each buffer is
  // kNodeBufferSize bytes: record image, then body.
  uint8_t* nodes[kRootEntryCapacity][kSectionEntryCapacity][kFrameNodeCapacity];

  // Written by the UI and the frame loader, read by the second ticker:
  // per-section selected (current) frame, current section.
  std::atomic<int> selected_frame[kRootEntryCapacity];
  std::atomic<int> current_section;

  // Load progress shown by the start page (percent is g_app.load_progress).
  char progress_item[kProgressItemCapacity];  // under ProgressLock
  float progress_full_scale;

  // 1 after a fresh workspace was made; the main board clears it.
  int fresh_workspace;

  // Zeroed by each load.
  DamageReport damage;
};

extern StoreState g_store;

// The user's message about g_store.damage: GBK lines separated by '\n',
// cut to fit cap. Returns the length of the full text, 0 when there is
// nothing to tell.
int format_damage_notice(const DamageReport& report, char* out, int cap);

// Test seams, null in the program. The write hook is called before every
// write to a workspace file (file creation, data write, rename); the clock
// replaces time() for new stamps.
extern void (*g_store_write_hook)();
extern time_t (*g_store_clock)();

// [SECTION] Stamps and paths (store/paths.cpp)

// A new stamp of `kind`: local time now, the next shared random number.
void make_stamp(uint8_t* stamp, int kind);
// Replaces bytes 4-5 with a fresh random number.
void refresh_stamp_random(uint8_t* stamp);

// Path of a stamped file. For node kinds and pictures the year/month/day
// folders are created first. 0; -1 no buffer (or path too long); -2 no
// stamp; -3 kind without a file.
int build_store_path(char* out, int kind, const uint8_t* stamp, bool body);
// The loading form: renames a legacy ".pass" node file to its ".case" name
// and reports 1; 0 otherwise; -1, -2, -3 as above. Creates no folders.
int build_loading_path(char* out, int kind, const uint8_t* stamp, bool body);
// Year/month/day folders of a frame record below "0/frame/".
int make_frame_folders(const uint8_t* stamp);

// [SECTION] Workspace (store/workspace.cpp)

// Derives the workspace directory from the document path, remembers both
// and creates the directory. 0, or -1 for a path without any "." or too
// long to hold.
int set_workspace(const char* document_path);
// Integrity pass. -1 root missing or unreadable, -2 section file, else 0.
int check_workspace();
// 1 fresh workspace made, 0 loaded; -1 root, -2 section, -3 frame,
// -4 node record, -5 node body (a file that cannot be opened). A record that
// opens but cannot be read whole does not stop the load: it is copied aside,
// rebuilt and reported in g_store.damage (store/damage.cpp).
int load_workspace();
// Closes every file and frees every record; tables zero.
void unload_workspace();
// The start value of g_store: no workspace, every file handle closed (zero
// is a real descriptor). Call once at start-up, before anything else uses
// the store; it frees and closes nothing.
void store_reset();

// New section index; -1 at 20 sections, -2 bad name, -3 duplicate name.
int create_section(const char* name);
// Address {0, section, slot, 0}; selector -3 on refusal. stamp may be null;
// a given stamp receives the fresh random number.
NodeAddress create_frame(const char* name, uint8_t* stamp, int slot, int section);
int rename_frame(const char* name, int section, int slot);
// 0; -2 the only frame of section 0; -1 a section without frames.
int delete_frame(int section, int slot);
// 0; -2 a section without frames (or no such frame); -3 write failed (or
// the frame's file is damaged and not to be written).
int save_frame_record(int section, int slot);
uint8_t* frame_record_at(int section, int slot);
// The same, but null for a deleted slot, whose record stays loaded until the
// slot is reused: nothing may be renamed in it or added to it.
uint8_t* live_frame_record_at(int section, int slot);
// Number of frames of a section that are not deleted.
int live_frame_count(int section);

// [SECTION] Nodes (store/nodes.cpp)

// Creates the node record and its initial body on disk and appends the
// node to the frame's list. Address {0, section, frame, slot}; selector -1
// no such frame, -2 files could not be written (or the frame's file is not
// to be written), -3 frame full.
NodeAddress create_node_record(const char* title, uint8_t* stamp, int section, int frame);
uint8_t* node_record_at(NodeAddress a);
// Mode 0 record, 1 memory only, 2 record and body. 0; -1 no node (or a
// selector other than 0); -2 a file is missing, cannot be written, or is
// damaged and not to be written (the other one is still saved).
int save_node(int mode, NodeAddress a);
int save_node_locked(NodeAddress a);
// Re-reads every node record and body of a frame. 0; -1 no such frame;
// -4 / -5 a record / body could not be read whole (that node keeps its
// memory copy; a damaged file is copied aside or left unwritten).
int reload_frame_nodes(int section, int frame);
// Leading used embedded-item entries; -1 when all 100 are used; -2 no node.
int count_embedded_items(NodeAddress a);
// Removes the node with the stamp's random number and time from the frame's list and
// frees it; files stay on disk. 0, or -1 when no such node.
int delete_node_record(int section, int frame, const uint8_t* stamp);

// Link check of one node: removes dangling links, saves when any was
// removed. Returns the number removed.
int check_node_links(NodeAddress a);
// Appends a link from node a to node target. pin_end marks a link that
// starts or ends at a map pin; pin_x/pin_y are the pin position or
// kLinkNoPin. New link index; -1 at the link limit; -2 no node or target.
int append_link(NodeAddress a, NodeAddress target, bool pin_end, uint8_t board_byte, uint16_t pin_x,
                uint16_t pin_y);
// Removes link i and saves the node. 0, -1 bad index, -2 no node.
int remove_link(NodeAddress a, int i);

// Load progress helpers (ProgressLock held inside).
void set_load_progress(float percent);
void add_load_progress(float delta);
void set_progress_item(const char* text);
