// Byte layouts of the workspace files: stamps, the root index, section files,
// frame records, node records and node bodies. Every record lives in memory
// as its file image; fields are reached through the named offsets and the
// accessors below, never through struct overlays.
//
// All integers are little-endian. Offsets not named here are reserved: zero
// when a record is made, kept as read, written back unchanged.
#pragma once
#include <cstdint>

#include "core/settings.h"  // get_u32 / put_u32 / get_u16 / put_u16

// [SECTION] Stamp (16 bytes): names and identifies every stored item.
constexpr int kStampSize = 16;
constexpr int kStampKindOffset = 0;      // u16
constexpr int kStampZeroOffset = 2;      // u8, always 0 (a link copy reuses it)
constexpr int kStampSecondOffset = 3;    // u8
constexpr int kStampRandomOffset = 4;    // u16
constexpr int kStampSequenceOffset = 6;  // u16, drawing order in a node list
constexpr int kStampReservedOffset = 8;  // 2 bytes, written 0
constexpr int kStampYearOffset = 10;     // u16
constexpr int kStampMonthOffset = 12;    // u8
constexpr int kStampDayOffset = 13;      // u8
constexpr int kStampHourOffset = 14;     // u8
constexpr int kStampMinuteOffset = 15;   // u8

// Stamp kinds.
constexpr int kKindSection = 1;
constexpr int kKindFrame = 32753;
constexpr int kKindDeletedFrame = 32768;
constexpr int kKindPicture = 109;
constexpr int kKindStickyNote = 102;
constexpr int kKindNodeFirst = 101, kKindNodeLast = 108, kKindNodeExtra = 110;

inline bool is_node_kind(int kind) {
  return (kind >= kKindNodeFirst && kind <= kKindNodeLast) || kind == kKindNodeExtra;
}

inline int stamp_kind(const uint8_t* s) { return get_u16(s + kStampKindOffset); }
inline int stamp_random(const uint8_t* s) { return get_u16(s + kStampRandomOffset); }
inline int stamp_sequence(const uint8_t* s) { return get_u16(s + kStampSequenceOffset); }
inline void set_stamp_kind(uint8_t* s, int v) {
  put_u16(s + kStampKindOffset, static_cast<uint16_t>(v));
}
inline void set_stamp_random(uint8_t* s, int v) {
  put_u16(s + kStampRandomOffset, static_cast<uint16_t>(v));
}
inline void set_stamp_sequence(uint8_t* s, int v) {
  put_u16(s + kStampSequenceOffset, static_cast<uint16_t>(v));
}

// year*10^10 + month*10^8 + day*10^6 + hour*10^4 + minute*100 + second.
int64_t stamp_time(const uint8_t* s);

// [SECTION] Root index "root.frame" (4804 bytes).
constexpr int kRootFileSize = 4804;
constexpr int kRootCountOffset = 0;
constexpr int kRootNamesOffset = 4;
constexpr int kRootNameSize = 32;
constexpr int kRootNameMaxText = 20;
constexpr int kRootStampsOffset = 3204;
constexpr int kRootEntryCapacity = 100;
constexpr int kMaxSections = 20;
static_assert(kRootNamesOffset + kRootEntryCapacity * kRootNameSize == kRootStampsOffset);
static_assert(kRootStampsOffset + kRootEntryCapacity * kStampSize == kRootFileSize);

// [SECTION] Section file (1604 bytes), named by the section stamp.
constexpr int kSectionFileSize = 1604;
constexpr int kSectionCountOffset = 0;
constexpr int kSectionEntriesOffset = 4;
constexpr int kSectionEntryCapacity = 100;
static_assert(kSectionEntriesOffset + kSectionEntryCapacity * kStampSize == kSectionFileSize);

// [SECTION] Frame record (24864 bytes).
constexpr int kFrameRecordSize = 24864;
constexpr int kFrameSizeOffset = 0;         // u32, always kFrameRecordSize
constexpr int kFrameByte5Offset = 5;        // u8, 0
constexpr int kFrameOriginXOffset = 20;     // i32, board scroll position
constexpr int kFrameOriginYOffset = 28;     // i32
constexpr int kFrameReservedAOffset = 280;  // i32, -1 at creation
constexpr int kFrameReservedBOffset = 284;  // i32, -1 at creation
constexpr int kFrameCreatedOffset = 296;    // stamp
constexpr int kFrameModifiedOffset = 312;   // stamp
constexpr int kFrameNameOffset = 328;       // char[32]
constexpr int kFrameNameSize = 32;
constexpr int kFrameNodeCountOffset = 23100;  // u32
constexpr int kFrameNodeListOffset = 23104;   // 110 stamps
constexpr int kFrameNodeCapacity = 110;
static_assert(kFrameNodeListOffset + kFrameNodeCapacity * kStampSize == kFrameRecordSize);
// A list append writes the count and the entries in one call.
static_assert(kFrameNodeCountOffset + 4 == kFrameNodeListOffset);
static_assert(kSectionCountOffset + 4 == kSectionEntriesOffset);

// [SECTION] Node record (65536 bytes) and node body (65536 bytes).
constexpr int kNodeRecordSize = 65536;
constexpr int kNodeBodySize = 65536;
constexpr int kNodeSizeOffset = 0;             // u32, always kNodeRecordSize
constexpr int kNodeByte4Offset = 4;            // u8, 1 at creation
constexpr int kNodeStatusOffset = 5;           // u8, completion status 0-3
constexpr int kNodeDisplayModeOffset = 6;      // u8, 0 or 1
constexpr int kNodeStatusDateOffset = 8;       // i32, yyyymmdd
constexpr int kNodeField12Offset = 12;         // u16
constexpr int kNodeRepresentationOffset = 14;  // u16, 0 card 1 title 2 photo 3 map
constexpr int kNodeXOffset = 16;               // i32, board units
constexpr int kNodeYOffset = 24;               // i32
constexpr int kNodeViewStateOffset = 32;       // 14 x i32
constexpr int kNodeViewStateCount = 14;
constexpr int kNodePinnedOffset = 89;          // u8
constexpr int kNodePictureIndexOffset = 112;   // u8
constexpr int kNodePictureScaleOffset = 122;   // u8, percent 10-250
constexpr int kNodeTextWidthOffset = 130;      // i32
constexpr int kNodeTextHeightOffset = 134;     // i32
constexpr int kNodeBottomLockOffset = 138;     // u8, 255 locked
constexpr int kNodeFontSizeOffset = 140;       // u8, 2 at creation
constexpr int kNodeStatusTargetOffset = 2002;  // i32, status the due-date rule sets
constexpr int kNodeDueDateOffset = 2006;       // i32, yyyymmdd or 0
constexpr int kNodeTypeOffset = 2612;          // u16
constexpr int kNodeImportanceOffset = 2614;    // u16
constexpr int kNodeDifficultyOffset = 2616;    // u16
constexpr int kNodeCognitionOffset = 2618;     // u16
constexpr int kNodeReservedAOffset = 2628;     // i32, -1 at creation
constexpr int kNodeReservedBOffset = 2632;     // i32, -1 at creation
constexpr int kNodePinCountOffset = 2640;      // u16
constexpr int kNodeCreatedOffset = 2644;       // stamp
constexpr int kNodeModifiedOffset = 2660;      // stamp
constexpr int kNodeTitleOffset = 2676;         // char[160]
constexpr int kNodeTitleSize = 160;
constexpr int kNodePinsOffset = 2836;  // 50 x 20
constexpr int kNodePinSize = 20;
constexpr int kNodePinCapacity = 50;
constexpr int kPinLabelSize = 16, kPinXOffset = 16, kPinYOffset = 18;
constexpr int kNodeItemsOffset = 3836;  // 100 x 516
constexpr int kNodeItemSize = 516;
constexpr int kNodeItemCapacity = 100;
constexpr int kItemTypeOffset = 0;          // i32
constexpr int kItemFirstTextOffset = 4;     // char[256]
constexpr int kItemSecondTextOffset = 260;  // char[256]
constexpr int kItemTextSize = 256;
constexpr int kItemFree = 0, kItemFile = 0x1011, kItemPicture = 0x1012;
constexpr int kItemWebLink = 0x1020, kItemWebLinkPending = 0x1021;
constexpr int kNodeLinkCountOffset = 58800;  // u32
constexpr int kNodeLinksAOffset = 58804;     // 70 x 16: target stamp
constexpr int kNodeLinksBOffset = 59924;     // 70 x 16: target address
constexpr int kNodeLinksCOffset = 61044;     // 70 x 16: u16 pin x, u16 pin y
constexpr int kNodeLinksDOffset = 62164;     // 70 x 16: u16 strength
constexpr int kNodeLinkEntrySize = 16;
constexpr int kNodeLinkCapacity = 70;
constexpr int kNodeBodyRefOffset = 65532;  // no data on disk; always 0 here
static_assert(kNodePinsOffset + kNodePinCapacity * kNodePinSize == kNodeItemsOffset);
static_assert(kNodeTitleOffset + kNodeTitleSize == kNodePinsOffset);
static_assert(kNodeLinksAOffset + kNodeLinkCapacity * kNodeLinkEntrySize == kNodeLinksBOffset);
static_assert(kNodeLinksBOffset + kNodeLinkCapacity * kNodeLinkEntrySize == kNodeLinksCOffset);
static_assert(kNodeLinksCOffset + kNodeLinkCapacity * kNodeLinkEntrySize == kNodeLinksDOffset);
static_assert(kNodeItemsOffset + kNodeItemCapacity * kNodeItemSize <= kNodeLinkCountOffset);

// Link array A reuses two stamp bytes: byte 2 marks a map-pin end, byte 8
// holds a byte the board supplies.
constexpr int kLinkPinMarkOffset = kStampZeroOffset;
constexpr int kLinkPinMark = 3;
constexpr int kLinkBoardByteOffset = kStampReservedOffset;
constexpr uint16_t kLinkNoPin = 0xFFFF;

// [SECTION] Field access.
inline int32_t rec_i32(const uint8_t* rec, int off) {
  return static_cast<int32_t>(get_u32(rec + off));
}
inline void set_rec_i32(uint8_t* rec, int off, int32_t v) {
  put_u32(rec + off, static_cast<uint32_t>(v));
}
inline int rec_u16(const uint8_t* rec, int off) { return get_u16(rec + off); }
inline void set_rec_u16(uint8_t* rec, int off, int v) {
  put_u16(rec + off, static_cast<uint16_t>(v));
}

inline int frame_node_count(const uint8_t* f) { return rec_i32(f, kFrameNodeCountOffset); }
inline uint8_t* frame_node_entry(uint8_t* f, int k) {
  return f + kFrameNodeListOffset + k * kStampSize;
}
inline const char* frame_name(const uint8_t* f) {
  return reinterpret_cast<const char*>(f + kFrameNameOffset);
}

// A node record buffer carries its body right behind the record image, so
// the body "hangs from the record" without a pointer inside the image.
// Behind the body the store notes which of the node's files it must not
// write this session (kGuard* bits): files that were damaged and could not
// be copied aside. None of it is ever written to disk.
constexpr int kNodeGuardOffset = kNodeRecordSize + kNodeBodySize;
constexpr int kNodeGuardSize = 8;
constexpr int kNodeBufferSize = kNodeGuardOffset + kNodeGuardSize;
constexpr uint8_t kGuardRecord = 1, kGuardBody = 2;
inline uint8_t* node_body(uint8_t* rec) { return rec + kNodeRecordSize; }
inline uint8_t& node_guard(uint8_t* buf) { return buf[kNodeGuardOffset]; }
inline int node_kind(const uint8_t* n) { return stamp_kind(n + kNodeCreatedOffset); }
inline int node_link_count(const uint8_t* n) { return rec_i32(n, kNodeLinkCountOffset); }
inline const char* node_title(const uint8_t* n) {
  return reinterpret_cast<const char*>(n + kNodeTitleOffset);
}
inline uint8_t* node_link(uint8_t* n, int array_offset, int i) {
  return n + array_offset + i * kNodeLinkEntrySize;
}

// [SECTION] Record operations (store/records.cpp).

// Copies GBK text into a field of `cap` bytes: at most cap - 1 bytes, never
// splitting a double-byte character, NUL-padded to the end of the field.
void copy_text_field(uint8_t* field, int cap, const char* text);

void init_frame_record(uint8_t* rec, const char* name, const uint8_t* stamp);
void init_node_record(uint8_t* rec, const char* title, const uint8_t* stamp);
// "\n\n\n" followed by zeros.
void init_node_body(uint8_t* body);

// Brings a record read from disk into a shape the rest of the program can
// index safely: representation low two bits, counts clamped to capacity,
// texts terminated. Returns nothing; the record changes only in memory.
void normalize_node_record(uint8_t* rec);
void normalize_frame_record(uint8_t* rec);

// Whether a record read from disk holds together. A node stamp is well
// formed when it can name a node file: a node kind, month, day, hour, minute
// and second in range. A frame record is damaged when the file did not hold
// exactly kFrameRecordSize bytes (`whole` false), its size field is wrong,
// its node count lies outside 0..110, an entry below the count is not a
// well-formed node stamp, or an entry at or past the count is not zero.
// A node record is damaged when its file is not kNodeRecordSize bytes or its
// size field is wrong; a body when its file is not kNodeBodySize bytes.
bool node_stamp_well_formed(const uint8_t* s);
bool frame_record_damaged(const uint8_t* rec, bool whole);
bool node_record_damaged(const uint8_t* rec, bool whole);

// Due-date rule: 1 when the status byte was changed (the caller saves).
int apply_due_date_rule(uint8_t* rec, int today);

// Removes link i from all four arrays (no save). 0, or -1 for a bad index.
int remove_link_entry(uint8_t* rec, int i);

// Local date as year*10000 + month*100 + day.
int today_date();

// A frame's name as text to show (GBK, NUL-terminated, at most
// kFrameNameSize - 1 bytes): the name as stored where it reads as GBK
// characters; a byte that begins no character (a lone lead byte, a control
// byte) shows as '?', so a damaged or foreign name never reaches the screen
// as raw bytes. Returns the length.
int frame_name_text(const uint8_t* f, char* out, int cap);
