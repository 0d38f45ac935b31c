// Damaged records, inside the store: what loading does with a frame record,
// node record or node body that opens but cannot be read whole. The report
// the user interface reads is g_store.damage (store/store.h).
#pragma once
#include <cstdint>

// Frame damage bits, per section entry (SectionTableEntry::damage).
constexpr uint8_t kFrameRebuilt = 1;  // rebuilt at load; its list is made again from node files
constexpr uint8_t kFrameUnsaved = 2;  // damaged and not copied aside: never written

// Frame j of section s was read into rec (`got` bytes, the rest zero) and
// does not hold together. Copies the file aside (or marks it unsaved) and
// rebuilds rec in place: the section entry's stamp, the header, name and
// origin as far as they were read (kRecoveredFrameName for a lost name), and
// provisionally the well-formed node entries that were read. The list is
// made final by relist_orphan_nodes().
void rebuild_damaged_frame(int s, int j, uint8_t* rec, int got, const char* path);

// Gives the frames rebuilt during this load every node record on disk that
// no intact frame lists (deleted frames count as intact): first the entries
// their own damaged files still held, then the others in order of creation,
// the first rebuilt frame first. Sets the report's first frame and unlisted
// count; the caller loads the nodes.
void relist_orphan_nodes();

// After read_node_files reported damage (kGuard* bits) for the node named
// by entry: counts it, repairs the record in memory (size, creation stamp
// from the entry), and copies each damaged file aside. With write_repair the
// repaired file is then written whole; a file that could not be copied is
// marked in node_guard(guarded) and never written. Returns the bits of the
// files that stay unwritten.
int guard_damaged_node(const uint8_t* entry, uint8_t* buf, int damaged, bool write_repair,
                       uint8_t* guarded);
