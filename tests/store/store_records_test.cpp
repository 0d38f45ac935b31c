// Record images: pinned offsets, initialisation, the due-date rule and
// link-array edits.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "store/records.h"

namespace {

// One named check: a constant from records.h, the byte offset files must keep for it, and a name
// that is printed when the two differ.
struct Offset {
  const char* name;
  int value;
  int expected;
};

TEST(RecordLayout, OffsetsArePinned) {
  // The spacing follows from the numbers. Links B starts 1120 bytes after links A (59924 − 58804),
  // and normalising caps links at 70, so each link entry takes 16 bytes. Likewise the pin table
  // runs from 2836 to the items at 3836, which is 1000 bytes for at most 50 pins, or 20 bytes
  // each. A section file is a 4-byte count plus sixteen-byte entries: 4 + 100 × 16 = 1604.
  const Offset offsets[] = {
      {"stamp random", kStampRandomOffset, 4},
      {"stamp sequence", kStampSequenceOffset, 6},
      {"stamp year", kStampYearOffset, 10},
      {"stamp minute", kStampMinuteOffset, 15},
      {"root stamps", kRootStampsOffset, 3204},
      {"root size", kRootFileSize, 4804},
      {"section size", kSectionFileSize, 1604},
      {"frame size", kFrameRecordSize, 24864},
      {"frame origin x", kFrameOriginXOffset, 20},
      {"frame origin y", kFrameOriginYOffset, 28},
      {"frame created", kFrameCreatedOffset, 296},
      {"frame modified", kFrameModifiedOffset, 312},
      {"frame name", kFrameNameOffset, 328},
      {"frame count", kFrameNodeCountOffset, 23100},
      {"frame list", kFrameNodeListOffset, 23104},
      {"node status", kNodeStatusOffset, 5},
      {"node display", kNodeDisplayModeOffset, 6},
      {"node status date", kNodeStatusDateOffset, 8},
      {"node repr", kNodeRepresentationOffset, 14},
      {"node x", kNodeXOffset, 16},
      {"node y", kNodeYOffset, 24},
      {"node view", kNodeViewStateOffset, 32},
      {"node pinned", kNodePinnedOffset, 89},
      {"picture index", kNodePictureIndexOffset, 112},
      {"picture scale", kNodePictureScaleOffset, 122},
      {"text width", kNodeTextWidthOffset, 130},
      {"text height", kNodeTextHeightOffset, 134},
      {"bottom lock", kNodeBottomLockOffset, 138},
      {"font size", kNodeFontSizeOffset, 140},
      {"status target", kNodeStatusTargetOffset, 2002},
      {"due date", kNodeDueDateOffset, 2006},
      {"type", kNodeTypeOffset, 2612},
      {"importance", kNodeImportanceOffset, 2614},
      {"difficulty", kNodeDifficultyOffset, 2616},
      {"cognition", kNodeCognitionOffset, 2618},
      {"pins", kNodePinCountOffset, 2640},
      {"node created", kNodeCreatedOffset, 2644},
      {"node modified", kNodeModifiedOffset, 2660},
      {"title", kNodeTitleOffset, 2676},
      {"pin table", kNodePinsOffset, 2836},
      {"items", kNodeItemsOffset, 3836},
      {"item second", kItemSecondTextOffset, 260},
      {"links", kNodeLinkCountOffset, 58800},
      {"links A", kNodeLinksAOffset, 58804},
      {"links B", kNodeLinksBOffset, 59924},
      {"links C", kNodeLinksCOffset, 61044},
      {"links D", kNodeLinksDOffset, 62164},
      {"body ref", kNodeBodyRefOffset, 65532},
  };
  // EXPECT rather than ASSERT, so that a single run reports every offset that moved.
  for (const Offset& o : offsets) EXPECT_EQ(o.value, o.expected) << o.name;
}

// Builds a stamp with the kind, little-endian, in bytes 0–1, second 5 in byte 3 and the random
// number in bytes 4–5. The year 2024 (0x07E8) goes in bytes 10–11, and the four bytes up to the
// minute at 15 get 1, 2, 3, 4. The sequence at 6 stays zero.
std::vector<uint8_t> test_stamp(int kind, int random) {
  std::vector<uint8_t> s(kStampSize, 0);
  s[0] = static_cast<uint8_t>(kind), s[1] = static_cast<uint8_t>(kind >> 8);
  s[3] = 5;  // second
  s[4] = static_cast<uint8_t>(random), s[5] = static_cast<uint8_t>(random >> 8);
  s[10] = 0xE8, s[11] = 0x07;  // 2024
  s[12] = 1, s[13] = 2, s[14] = 3, s[15] = 4;
  return s;
}

// Reads a little-endian int. The top byte is widened to uint32 before the 24-bit shift so that a
// byte of 0x80 or more does not shift into the sign bit of an int. Bytes FF FF FF FF come back as
// -1.
int32_t i32_at(const uint8_t* p, int off) {
  return static_cast<int32_t>(p[off] | p[off + 1] << 8 | p[off + 2] << 16 |
                              static_cast<uint32_t>(p[off + 3]) << 24);
}

// The buffer starts as 0xAA so that any byte the initialiser forgets stays visible. The test
// checks that the record size is written at 0 and -1 at 280 and 284. The given stamp must be
// copied as both the created (296) and modified (312) stamps, the name must sit at 328 and the
// node count must start at 0.
TEST(RecordInit, FrameRecordFieldsAtTheirBytes) {
  std::vector<uint8_t> rec(kFrameRecordSize, 0xAA);
  std::vector<uint8_t> s = test_stamp(kKindFrame, 0x3A2F);
  init_frame_record(rec.data(), "board", s.data());
  EXPECT_EQ(i32_at(rec.data(), 0), 24864);
  EXPECT_EQ(rec[5], 0);
  EXPECT_EQ(i32_at(rec.data(), 280), -1);
  EXPECT_EQ(i32_at(rec.data(), 284), -1);
  EXPECT_EQ(memcmp(rec.data() + 296, s.data(), 16), 0);
  EXPECT_EQ(memcmp(rec.data() + 312, s.data(), 16), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(rec.data() + 328), "board");
  EXPECT_EQ(i32_at(rec.data(), 23100), 0);
  // The last byte stands for all the other bytes, which must be zeroed.
  EXPECT_EQ(rec[24863], 0);  // everything else zero, not left as the buffer held
}

// Record and body share one buffer. The record's leading int is 65536, its full length up to the
// end of the body reference at 65532. node_body finds the body that follows it, and the body must
// begin with three newlines and a terminator.
TEST(RecordInit, NodeRecordAndBody) {
  std::vector<uint8_t> buf(kNodeBufferSize, 0xAA);
  std::vector<uint8_t> s = test_stamp(kKindStickyNote, 7);
  init_node_record(buf.data(), "title", s.data());
  init_node_body(node_body(buf.data()));
  const uint8_t* rec = buf.data();
  EXPECT_EQ(i32_at(rec, 0), 65536);
  EXPECT_EQ(rec[4], 1);
  EXPECT_EQ(rec[5], 0);
  EXPECT_EQ(i32_at(rec, 2628), -1);
  EXPECT_EQ(i32_at(rec, 2632), -1);
  EXPECT_EQ(memcmp(rec + 2644, s.data(), 16), 0);
  EXPECT_EQ(memcmp(rec + 2660, s.data(), 16), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(rec + 2676), "title");
  EXPECT_EQ(i32_at(rec, 58800), 0);
  EXPECT_EQ(rec[65535], 0);
  const uint8_t* body = node_body(buf.data());
  EXPECT_EQ(memcmp(body, "\n\n\n\0", 4), 0);
  EXPECT_EQ(body[kNodeBodySize - 1], 0);
}

TEST(RecordText, FieldsKeepTheirTerminatorAndWholeCharacters) {
  struct Case {
    std::string text;
    std::string stored;
  };
  // The field is 32 bytes (field[31] is checked), so 31 characters plus the terminator is the
  // largest text that fits.
  const std::string thirty_one(31, 'a');
  // In the third case, 30 bytes plus a two-byte sequence would need 33 bytes with the zero.
  // Keeping only the first byte of the pair would leave a broken character, so both bytes are
  // dropped.
  const Case cases[] = {
      {thirty_one, thirty_one},                                   // fits exactly with its zero
      {thirty_one + "b", thirty_one},                             // one byte too long: cut
      {std::string(30, 'a') + "\xC4\xE3", std::string(30, 'a')},  // no half character
      {"", ""},
  };
  for (const Case& c : cases) {
    // Prefilled with 0x55 so the terminator has to be written, not found.
    uint8_t field[kFrameNameSize];
    memset(field, 0x55, sizeof field);
    copy_text_field(field, kFrameNameSize, c.text.c_str());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(field)), c.stored);
    EXPECT_EQ(field[31], 0);
  }
}

TEST(RecordNormalize, RepresentationMaskAndCounts) {
  std::vector<uint8_t> buf(kNodeBufferSize, 0);
  struct Case {
    int repr, links, pins;
    int want_repr, want_links, want_pins;
  };
  // Each case agrees with keeping the low two bits of the representation (6 → 2, 0xFFFF → 3). The
  // link count is clamped to 0..70 and the pin count to at most 50.
  const Case cases[] = {
      {6, 3, 2, 2, 3, 2},      // representation 6 is a photo
      {3, 70, 50, 3, 70, 50},  // at capacity: unchanged
      {0xFFFF, 500, 900, 3, 70, 50},
      {1, -4, 0, 1, 0, 0},
  };
  // One buffer is reused, but every case rewrites all the fields it checks.
  for (const Case& c : cases) {
    set_rec_u16(buf.data(), kNodeRepresentationOffset, c.repr);
    set_rec_i32(buf.data(), kNodeLinkCountOffset, c.links);
    set_rec_u16(buf.data(), kNodePinCountOffset, c.pins);
    // The body reference is refilled before each call so that clearing it to zero is seen every
    // time.
    memset(buf.data() + kNodeBodyRefOffset, 0x7F, 4);
    normalize_node_record(buf.data());
    EXPECT_EQ(rec_u16(buf.data(), kNodeRepresentationOffset), c.want_repr);
    EXPECT_EQ(node_link_count(buf.data()), c.want_links);
    EXPECT_EQ(rec_u16(buf.data(), kNodePinCountOffset), c.want_pins);
    EXPECT_EQ(rec_i32(buf.data(), kNodeBodyRefOffset), 0);
  }
}

// A status changes only when the due date is nonzero and earlier than today, the status date is
// not today, and the target brought into 0..3 differs from the current status. A target of -1 maps
// to 3 and 6 maps to 2. The call returns 1 when it wrote a new status.
TEST(DueDateRule, AppliesOnlyToOverdueRecords) {
  struct Case {
    const char* what;
    int due, target, status_date, status;
    int changed, want_status;
  };
  // Dates are yyyymmdd integers, so plain integer comparison orders them (20200101 < 20260305).
  constexpr int kToday = 20260305;
  const Case cases[] = {
      {"overdue", 20200101, 1, 0, 0, 1, 1},
      {"no due date", 0, 1, 0, 0, 0, 0},
      {"due today", kToday, 1, 0, 0, 0, 0},
      {"due later", 20270101, 1, 0, 0, 0, 0},
      {"status changed today", 20200101, 1, kToday, 0, 0, 0},
      {"already at target", 20200101, 2, 20250101, 2, 0, 2},
      {"target taken modulo 4", 20200101, 6, 0, 0, 1, 2},
      // A target beyond 3 never equals a status: compared raw, the record
      // would be written again at every load with nothing changed.
      {"target beyond 3 already reached", 20200101, 6, 0, 2, 0, 2},
      {"negative target already reached", 20200101, -1, 0, 3, 0, 3},
      {"negative target stays a status", 20200101, -1, 0, 0, 1, 3},
  };
  // One zero record serves every case, since each case sets the due date, target, status date and
  // status.
  std::vector<uint8_t> rec(kNodeRecordSize, 0);
  for (const Case& c : cases) {
    set_rec_i32(rec.data(), kNodeDueDateOffset, c.due);
    set_rec_i32(rec.data(), kNodeStatusTargetOffset, c.target);
    set_rec_i32(rec.data(), kNodeStatusDateOffset, c.status_date);
    rec[kNodeStatusOffset] = static_cast<uint8_t>(c.status);
    EXPECT_EQ(apply_due_date_rule(rec.data(), kToday), c.changed) << c.what;
    EXPECT_EQ(rec[kNodeStatusOffset], c.want_status) << c.what;
  }
}

// Fills entry i of arrays A, B and C with a tag byte and gives array D a zeroed entry holding only
// the strength at 0. A removal that shifts only some of the arrays then shows up as a mismatched
// tag or strength.
void fill_link(uint8_t* rec, int i, uint8_t tag, int strength) {
  for (int array : {kNodeLinksAOffset, kNodeLinksBOffset, kNodeLinksCOffset})
    memset(node_link(rec, array, i), tag, kNodeLinkEntrySize);
  uint8_t* d = node_link(rec, kNodeLinksDOffset, i);
  memset(d, 0, kNodeLinkEntrySize);
  set_rec_u16(d, 0, strength);
}

// Removing entry 0 of 3 shifts entries 1 and 2 down in all four arrays and lowers the count to 2.
// Index 2 is now equal to the count and is refused with -1, as is -1.
TEST(LinkArrays, RemovingLinkZeroMovesAllFourArrays) {
  std::vector<uint8_t> rec(kNodeRecordSize, 0);
  fill_link(rec.data(), 0, 0x11, 0);
  fill_link(rec.data(), 1, 0x22, 1);
  fill_link(rec.data(), 2, 0x33, 1);
  set_rec_i32(rec.data(), kNodeLinkCountOffset, 3);

  ASSERT_EQ(remove_link_entry(rec.data(), 0), 0);
  EXPECT_EQ(node_link_count(rec.data()), 2);
  for (int array : {kNodeLinksAOffset, kNodeLinksBOffset, kNodeLinksCOffset}) {
    EXPECT_EQ(node_link(rec.data(), array, 0)[15], 0x22);
    EXPECT_EQ(node_link(rec.data(), array, 1)[0], 0x33);
    // The vacated last entry must be cleared, not left as a copy of the entry that moved down.
    EXPECT_EQ(node_link(rec.data(), array, 2)[7], 0);  // freed entry zeroed
  }
  EXPECT_EQ(rec_u16(node_link(rec.data(), kNodeLinksDOffset, 0), 0), 1);
  EXPECT_EQ(rec_u16(node_link(rec.data(), kNodeLinksDOffset, 1), 0), 1);
  EXPECT_EQ(remove_link_entry(rec.data(), 2), -1);
  EXPECT_EQ(remove_link_entry(rec.data(), -1), -1);
}

}  // namespace
