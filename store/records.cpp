// Record images: initialisation, load-time normalisation, the due-date rule
// and link-array edits.
#include <cstring>
#include <ctime>

#include "platform/gbk.h"
#include "store/records.h"

namespace {

// remove_link_entry shifts these four arrays the same way, so index i names the same link in each
// of them.
constexpr int kLinkArrays[] = {kNodeLinksAOffset, kNodeLinksBOffset, kNodeLinksCOffset,
                               kNodeLinksDOffset};
constexpr uint8_t kInitialBody[] = {'\n', '\n', '\n'};

// Example: -5 becomes 0, and 200 with cap 70 becomes 70.
int clamp_count(int32_t v, int cap) { return v < 0 ? 0 : (v > cap ? cap : v); }

}  // namespace

void copy_text_field(uint8_t* field, int cap, const char* text) {
  memset(field, 0, static_cast<size_t>(cap));
  if (!text) return;
  int i = 0;
  while (text[i] && i < cap - 1) {
    // A lead byte followed by NUL is copied as a single byte. Example: with cap 4 and the text
    // "ab" followed by a double-byte character, the character needs bytes 2 and 3, but 2 + 2 > 3,
    // so the field stays "ab" and NUL.
    bool wide = gbk_lead(static_cast<unsigned char>(text[i])) && text[i + 1];
    int width = wide ? 2 : 1;
    if (i + width > cap - 1) break;
    memcpy(field + i, text + i, static_cast<size_t>(width));
    i += width;
  }
}

void init_frame_record(uint8_t* rec, const char* name, const uint8_t* stamp) {
  memset(rec, 0, kFrameRecordSize);
  put_u32(rec + kFrameSizeOffset, kFrameRecordSize);
  rec[kFrameByte5Offset] = 0;
  memcpy(rec + kFrameCreatedOffset, stamp, kStampSize);
  memcpy(rec + kFrameModifiedOffset, stamp, kStampSize);
  set_rec_i32(rec, kFrameReservedAOffset, -1);
  set_rec_i32(rec, kFrameReservedBOffset, -1);
  copy_text_field(rec + kFrameNameOffset, kFrameNameSize, name);
}

void init_node_record(uint8_t* rec, const char* title, const uint8_t* stamp) {
  memset(rec, 0, kNodeRecordSize);
  put_u32(rec + kNodeSizeOffset, kNodeRecordSize);
  rec[kNodeByte4Offset] = 1;
  rec[kNodeStatusOffset] = 0;
  memcpy(rec + kNodeCreatedOffset, stamp, kStampSize);
  memcpy(rec + kNodeModifiedOffset, stamp, kStampSize);
  set_rec_i32(rec, kNodeReservedAOffset, -1);
  set_rec_i32(rec, kNodeReservedBOffset, -1);
  copy_text_field(rec + kNodeTitleOffset, kNodeTitleSize, title);
}

void init_node_body(uint8_t* body) {
  memset(body, 0, kNodeBodySize);
  memcpy(body, kInitialBody, sizeof kInitialBody);
}

void normalize_node_record(uint8_t* rec) {
  // Only the low two bits survive: 6 becomes 2, so the value always names one of the four
  // representations.
  set_rec_u16(rec, kNodeRepresentationOffset, rec_u16(rec, kNodeRepresentationOffset) & 3);
  set_rec_i32(rec, kNodeLinkCountOffset,
              clamp_count(rec_i32(rec, kNodeLinkCountOffset), kNodeLinkCapacity));
  if (rec_u16(rec, kNodePinCountOffset) > kNodePinCapacity)
    set_rec_u16(rec, kNodePinCountOffset, kNodePinCapacity);
  // The last title byte is forced to NUL, so node_title yields a terminated string even when the
  // file filled the field.
  rec[kNodeTitleOffset + kNodeTitleSize - 1] = 0;
  // The last four bytes hold no data; keep them zero so saves write zero.
  memset(rec + kNodeBodyRefOffset, 0, kNodeRecordSize - kNodeBodyRefOffset);
  node_body(rec)[kNodeBodySize - 1] = 0;
}

void normalize_frame_record(uint8_t* rec) {
  set_rec_i32(rec, kFrameNodeCountOffset,
              clamp_count(rec_i32(rec, kFrameNodeCountOffset), kFrameNodeCapacity));
  rec[kFrameNameOffset + kFrameNameSize - 1] = 0;
}

bool node_stamp_well_formed(const uint8_t* s) {
  // The day is checked against 1..31 whatever the month; the year and the random number are not
  // checked.
  return is_node_kind(stamp_kind(s)) && s[kStampMonthOffset] >= 1 && s[kStampMonthOffset] <= 12 &&
         s[kStampDayOffset] >= 1 && s[kStampDayOffset] <= 31 && s[kStampHourOffset] <= 23 &&
         s[kStampMinuteOffset] <= 59 && s[kStampSecondOffset] <= 59;
}

bool frame_record_damaged(const uint8_t* rec, bool whole) {
  if (!whole || rec_i32(rec, kFrameSizeOffset) != kFrameRecordSize) return true;
  int32_t c = rec_i32(rec, kFrameNodeCountOffset);
  if (c < 0 || c > kFrameNodeCapacity) return true;
  // Every writer keeps the entries past the count zero, so a count that
  // lost its value shows itself there.
  static const uint8_t kZero[kStampSize] = {};
  for (int k = 0; k < kFrameNodeCapacity; k++) {
    const uint8_t* e = rec + kFrameNodeListOffset + k * kStampSize;
    // Example: with count 3, entries 0..2 must be well-formed node stamps and entries 3..109 must
    // be all zero bytes.
    if (k < c ? !node_stamp_well_formed(e) : memcmp(e, kZero, kStampSize) != 0) return true;
  }
  return false;
}

bool node_record_damaged(const uint8_t* rec, bool whole) {
  // Only the length and the size field are checked; the fields inside the record are left to
  // normalize_node_record.
  return !whole || rec_i32(rec, kNodeSizeOffset) != kNodeRecordSize;
}

int apply_due_date_rule(uint8_t* rec, int today) {
  int32_t due = rec_i32(rec, kNodeDueDateOffset);
  // A due date of 0 means none. The rule acts only once the due date lies strictly before today.
  if (due == 0 || due >= today) return 0;
  // A status date of today or later means the status was already set today, and the rule leaves it
  // alone.
  if (rec_i32(rec, kNodeStatusDateOffset) >= today) return 0;
  // Statuses are 0-3; a negative target must not become 253..255.
  int32_t target = rec_i32(rec, kNodeStatusTargetOffset) % 4;
  if (target < 0) target += 4;
  // Returning 0 when the status already matches spares the caller a save.
  if (rec[kNodeStatusOffset] == target) return 0;
  rec[kNodeStatusOffset] = static_cast<uint8_t>(target);
  return 1;
}

int remove_link_entry(uint8_t* rec, int i) {
  // Clamping keeps a count read from a damaged file from driving memmove past the 70 entries.
  int count = clamp_count(node_link_count(rec), kNodeLinkCapacity);
  if (i < 0 || i >= count) return -1;
  for (int array : kLinkArrays) {
    uint8_t* base = rec + array;
    memmove(base + i * kNodeLinkEntrySize, base + (i + 1) * kNodeLinkEntrySize,
            static_cast<size_t>((count - 1 - i) * kNodeLinkEntrySize));
    // The vacated last slot is zeroed, so entries past the count stay zero in every array.
    memset(base + (count - 1) * kNodeLinkEntrySize, 0, kNodeLinkEntrySize);
  }
  set_rec_i32(rec, kNodeLinkCountOffset, count - 1);
  return 0;
}

int today_date() {
  time_t now = time(nullptr);
  tm t;
  localtime_r(&now, &t);
  // Packed as yyyymmdd to match the status and due-date fields, so they can be compared as plain
  // integers.
  return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
}

namespace {
// Bytes 0x40..0xFE, excluding 0x7F, can follow a GBK lead byte.
bool gbk_trail_byte(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }
}  // namespace

int frame_name_text(const uint8_t* f, char* out, int cap) {
  if (!out || cap <= 0) return 0;
  out[0] = 0;
  if (!f) return 0;
  const uint8_t* name = f + kFrameNameOffset;
  int n = 0;
  while (n < kFrameNameSize && name[n]) n++;
  int len = 0;
  for (int i = 0; i < n;) {
    // A lead byte whose next byte is not a valid trail byte does not form a pair; that next byte
    // is then looked at on its own.
    bool pair = gbk_lead(name[i]) && i + 1 < n && gbk_trail_byte(name[i + 1]);
    int step = pair ? 2 : 1;
    // Output stops at whichever limit comes first, cap - 1 or 31 bytes. Example: name "abcd" with
    // cap 4 gives "abc".
    if (len + step > cap - 1 || len + step > kFrameNameSize - 1) break;
    if (pair) {
      out[len++] = static_cast<char>(name[i]);
      out[len++] = static_cast<char>(name[i + 1]);
    } else {
      // Single bytes from 0x20 to 0x7F pass through unchanged; control bytes and high bytes
      // outside a pair show as '?'.
      out[len++] = name[i] >= 0x20 && name[i] < 0x80 ? static_cast<char>(name[i]) : '?';
    }
    i += step;
  }
  out[len] = 0;
  return len;
}
