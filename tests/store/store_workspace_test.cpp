// The workspace store against real files in a temporary directory.
#include <fcntl.h>

#include <cstring>
#include <string>
#include <vector>

#include "store_fixture.h"

namespace {

// Reads the i-th section name from the loaded root image. Names lie kRootNameSize apart and are
// read up to their terminator.
std::string section_name(int i) {
  return reinterpret_cast<const char*>(g_store.root + kRootNamesOffset + i * kRootNameSize);
}
int root_count() { return rec_i32(g_store.root, kRootCountOffset); }
int section_entries(int s) { return rec_i32(g_store.sections[s].image, kSectionCountOffset); }
// The j-th stamp in section s's loaded image. Entries follow the count and are kStampSize apart.
const uint8_t* section_entry_at(int s, int j) {
  return g_store.sections[s].image + kSectionEntriesOffset + j * kStampSize;
}
// The section's file path is built from its stamp in the root's stamp table, which starts at byte
// 3204.
std::string section_file(int s) {
  return stamped_path(kKindSection, g_store.root + kRootStampsOffset + s * kStampSize);
}

// [SECTION] Paths

TEST(StorePaths, WorkspaceDirectoryFromDocumentPath) {
  // mkdtemp replaces the XXXXXX in place, which is why the string's own buffer is passed.
  std::string base = std::filesystem::temp_directory_path() / "brevix-paths-XXXXXX";
  ASSERT_NE(mkdtemp(base.data()), nullptr);
  // Gives the second case a real directory whose name contains a dot.
  std::filesystem::create_directory(base + "/my.dir");
  struct Case {
    std::string doc, ws;
  };
  // The workspace is the document path up to its last dot, plus a slash. In "my.dir/notes" that
  // dot is in the directory, so the result is ".../my/".
  const Case cases[] = {
      {base + "/notes.qdx", base + "/notes/"},
      {base + "/my.dir/notes", base + "/my/"},  // last "." anywhere in the path
      {base + "/a.b.qdx", base + "/a.b/"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(set_workspace(c.doc.c_str()), 0) << c.doc;
    EXPECT_EQ(std::string(g_store.workspace_dir), c.ws);
    EXPECT_EQ(std::string(g_store.document_path), c.doc);
    EXPECT_TRUE(std::filesystem::is_directory(c.ws)) << c.ws;
  }
  // The base plus 230 characters is refused with -1, as are a null path and a path with no dot.
  std::string too_long = base + "/" + std::string(230, 'x') + ".qdx";
  EXPECT_EQ(set_workspace(too_long.c_str()), -1);
  EXPECT_EQ(set_workspace(nullptr), -1);
  EXPECT_EQ(set_workspace((base + "/plain").c_str()), -1);  // no "." at all
  std::filesystem::remove_all(base);
}

// Zero is a real descriptor (here it is standard input): a store fresh from
// its reset must not take it for one of its own files.
TEST(StoreStart, UnloadingAResetStoreClosesNoDescriptor) {
  // If descriptor 0 is closed, opening /dev/null takes the lowest free descriptor (POSIX), so 0
  // again exists and could be closed by mistake.
  if (fcntl(0, F_GETFD) == -1) {
    ASSERT_EQ(open("/dev/null", O_RDONLY), 0);
  }
  // After a reset the store must not hold 0 as one of its own descriptors, or unloading would
  // close standard input.
  store_reset();
  unload_workspace();
  EXPECT_NE(fcntl(0, F_GETFD), -1) << "descriptor 0 was closed";
}

class StorePathTest : public StoreTest {};

// The random number 0x3A2F is printed as eight uppercase hex digits. Section files sit flat in
// 0/frame with underscores. Frames, nodes and pictures go into year/month/day directories, and the
// body adds _BODY. Building a path also creates its directories.
TEST_F(StorePathTest, FileNamesPrintTheRandomNumberWithEightDigits) {
  ASSERT_EQ(load_workspace(), kStoreFresh);
  uint8_t s[kStampSize] = {};
  set_stamp_random(s, 0x3A2F);
  put_u16(s + kStampYearOffset, 2024);
  s[kStampMonthOffset] = 1, s[kStampDayOffset] = 2, s[kStampHourOffset] = 3;
  s[kStampMinuteOffset] = 4, s[kStampSecondOffset] = 5;
  struct Case {
    int kind;
    bool body;
    std::string tail;
  };
  const Case cases[] = {
      {kKindSection, false, "0/frame/2024_01_02_030405_00003A2F"},
      {kKindFrame, false, "0/frame/2024/01/02/03_04_05_00003A2F.frame"},
      {kKindStickyNote, false, "1/case/2024/01/02/03_04_05_00003A2F.case"},
      {kKindNodeExtra, true, "1/case/2024/01/02/03_04_05_00003A2F_BODY.case"},
      {kKindPicture, false, "1/img/2024/01/02/03_04_05_00003A2F.jpg"},
  };
  for (const Case& c : cases) {
    char out[kStorePathCapacity];
    ASSERT_EQ(build_store_path(out, c.kind, s, c.body), 0) << c.kind;
    EXPECT_EQ(std::string(out), ws() + c.tail);
  }
  EXPECT_TRUE(std::filesystem::is_directory(ws() + "1/case/2024/01/02"));
  EXPECT_TRUE(std::filesystem::is_directory(ws() + "1/img/2024/01/02"));

  char out[kStorePathCapacity];
  // Error codes: -1 for no output buffer, -2 for no stamp, -3 for a kind that has no path (a
  // deleted frame or the unknown kind 111).
  EXPECT_EQ(build_store_path(nullptr, kKindFrame, s, false), -1);
  EXPECT_EQ(build_store_path(out, kKindFrame, nullptr, false), -2);
  EXPECT_EQ(build_store_path(out, kKindDeletedFrame, s, false), -3);
  EXPECT_EQ(build_loading_path(out, 111, s, false), -3);
  EXPECT_EQ(build_loading_path(out, kKindFrame, nullptr, false), -2);
}

// Seeding shared_random with 1 makes the next value 16807. It fits in 16 bits, so the stamp's
// random is 16807 itself. Prefilling with 0xEE checks that the zero byte, the sequence and the
// reserved field are all written.
TEST_F(StorePathTest, NewStampTakesTheNextRandomNumberAndLocalTime) {
  g_app.shared_random = 1;
  uint8_t s[kStampSize];
  memset(s, 0xEE, sizeof s);
  make_stamp(s, kKindFrame);
  EXPECT_EQ(stamp_kind(s), kKindFrame);
  EXPECT_EQ(stamp_random(s), 16807 & 0xFFFF);  // first step from 1
  EXPECT_EQ(s[kStampZeroOffset], 0);
  EXPECT_EQ(stamp_sequence(s), 0);
  EXPECT_EQ(get_u16(s + kStampReservedOffset), 0);
  // The local-date fields combined as yyyymmdd must equal today_date().
  EXPECT_EQ(get_u16(s + kStampYearOffset) * 10000 + s[kStampMonthOffset] * 100 + s[kStampDayOffset],
            today_date());
  EXPECT_LT(s[kStampSecondOffset], 60);
}

// [SECTION] Opening

class WorkspaceTest : public StoreTest {};

// The first load of an empty directory creates the directory tree. It writes a root of 4804 bytes
// holding one section, "new", with one frame, and leaves no temporary root.frame.new behind.
TEST_F(WorkspaceTest, FreshWorkspaceThenSecondOpeningAddsTwoSections) {
  EXPECT_EQ(check_workspace(), -1);  // nothing there yet
  ASSERT_EQ(load_workspace(), kStoreFresh);
  EXPECT_EQ(g_store.fresh_workspace, 1);
  EXPECT_EQ(g_app.load_progress, 100.0f);
  for (const char* dir : {"0", "0/frame", "1", "1/case", "1/img"})
    EXPECT_TRUE(std::filesystem::is_directory(ws() + dir)) << dir;
  EXPECT_FALSE(std::filesystem::exists(ws() + "0/frame/root.frame.new"));
  std::vector<uint8_t> root = read_bytes(root_path());
  ASSERT_EQ(root.size(), 4804u);
  EXPECT_EQ(rec_i32(root.data(), kRootCountOffset), 1);
  EXPECT_EQ(section_name(0), "new");
  std::vector<uint8_t> section = read_bytes(section_file(0));
  ASSERT_EQ(section.size(), 1604u);
  EXPECT_EQ(rec_i32(section.data(), kSectionCountOffset), 1);
  EXPECT_EQ(std::string(frame_name(frame_record_at(0, 0))), "我的文档");
  EXPECT_EQ(read_bytes(frame_file(0, 0)).size(), 24864u);

  // The flag is cleared so the test can show that the next load does not set it again.
  g_store.fresh_workspace = 0;
  // The second opening adds the two standard sections after "new", each with one named frame, and
  // saves the root with a count of 3.
  ASSERT_EQ(reopen(), 0);
  EXPECT_EQ(g_store.fresh_workspace, 0);
  ASSERT_EQ(root_count(), 3);
  // Expected section and frame names, in section order.
  const char* names[][2] = {{"new", "我的文档"}, {"任务", "我的任务"}, {"检查表", "我的检查表"}};
  for (int s = 0; s < 3; s++) {
    EXPECT_EQ(section_name(s), names[s][0]);
    EXPECT_EQ(section_entries(s), 1);
    ASSERT_NE(frame_record_at(s, 0), nullptr);
    EXPECT_EQ(std::string(frame_name(frame_record_at(s, 0))), names[s][1]);
  }
  EXPECT_EQ(rec_i32(read_bytes(root_path()).data(), kRootCountOffset), 3);

  ASSERT_EQ(reopen(), 0);
  EXPECT_EQ(root_count(), 3);  // the standard sections are added once
}

// Names of more than 20 characters, empty names and null names give -2, and a duplicate gives -3.
// None of these refusals touches the root file. Accepted sections return their index, 1 through
// 19, the twenty-first is refused with -1, and all twenty survive a reopen.
TEST_F(WorkspaceTest, SectionNamesAndTheTwentySectionLimit) {
  ASSERT_EQ(load_workspace(), kStoreFresh);
  const std::vector<uint8_t> before = read_bytes(root_path());
  EXPECT_EQ(create_section(std::string(21, 'n').c_str()), -2);
  EXPECT_EQ(create_section(""), -2);
  EXPECT_EQ(create_section(nullptr), -2);
  EXPECT_EQ(create_section("new"), -3);
  EXPECT_EQ(read_bytes(root_path()), before);  // refusals change nothing

  EXPECT_EQ(create_section(std::string(20, 'n').c_str()), 1);
  for (int i = 2; i < kMaxSections; i++)
    ASSERT_EQ(create_section(std::string("s").append(std::to_string(i)).c_str()), i);
  EXPECT_EQ(create_section("one too many"), -1);
  EXPECT_EQ(rec_i32(read_bytes(root_path()).data(), kRootCountOffset), 20);
  for (int i = 1; i < kMaxSections; i++) EXPECT_EQ(read_bytes(section_file(i)).size(), 1604u);
  ASSERT_EQ(reopen(), 0);
  EXPECT_EQ(root_count(), 20);
}

// [SECTION] Frames

TEST_F(WorkspaceTest, DeletedFrameSlotIsReused) {
  // delete_frame marks the entry's stamp as a deleted frame, both in memory and in the section
  // file (entry 1 is at 4 + 16). A later create with slot -1 takes that entry instead of
  // appending, so the count stays 3.
  ASSERT_EQ(load_workspace(), kStoreFresh);
  ASSERT_EQ(create_frame("two", nullptr, -1, 0).frame, 1);
  ASSERT_EQ(create_frame("three", nullptr, -1, 0).frame, 2);
  ASSERT_EQ(delete_frame(0, 1), 0);
  EXPECT_EQ(stamp_kind(section_entry_at(0, 1)), kKindDeletedFrame);
  EXPECT_EQ(stamp_kind(read_bytes(section_file(0)).data() + 4 + 16), kKindDeletedFrame);

  uint8_t stamp[kStampSize];
  make_stamp(stamp, kKindFrame);
  int random_before = stamp_random(stamp);
  NodeAddress a = create_frame("again", stamp, -1, 0);
  EXPECT_EQ(a.selector, 0);
  EXPECT_EQ(a.frame, 1);
  // The caller's stamp buffer is rewritten with a new random, and the section entry on disk
  // matches the rewritten buffer.
  EXPECT_NE(stamp_random(stamp), random_before);  // the caller's stamp follows
  EXPECT_EQ(section_entries(0), 3);
  std::vector<uint8_t> disk = read_bytes(section_file(0));
  EXPECT_EQ(rec_i32(disk.data(), 0), 3);
  EXPECT_EQ(memcmp(disk.data() + 4 + 16, stamp, kStampSize), 0);
  ASSERT_EQ(reopen(), 0);
  EXPECT_EQ(std::string(frame_name(frame_record_at(0, 1))), "again");
}

TEST_F(WorkspaceTest, DeletedFrameTakesNoRenameAndNoNewNode) {
  // Its record stays loaded until the slot is reused; a node added there
  // would be written and then never loaded again.
  ASSERT_EQ(load_workspace(), kStoreFresh);
  // A deleted frame stays loaded but is not live: renaming it and adding a node to it are both
  // refused, and neither its node count nor its name changes.
  ASSERT_EQ(create_frame("two", nullptr, -1, 0).frame, 1);
  ASSERT_EQ(delete_frame(0, 1), 0);
  ASSERT_NE(frame_record_at(0, 1), nullptr);
  EXPECT_EQ(live_frame_record_at(0, 1), nullptr);
  EXPECT_EQ(rename_frame("renamed", 0, 1), -1);
  uint8_t stamp[kStampSize];
  make_stamp(stamp, kKindStickyNote);
  EXPECT_EQ(create_node_record("lost", stamp, 0, 1).selector, -1);
  EXPECT_EQ(frame_node_count(frame_record_at(0, 1)), 0);
  EXPECT_STRNE(frame_name(frame_record_at(0, 1)), "renamed");
  // The live frame beside it still takes both.
  EXPECT_EQ(rename_frame("first", 0, 0), 0);
  EXPECT_EQ(create_node_record("kept", stamp, 0, 0).selector, 0);
}

TEST_F(WorkspaceTest, FrameLimitCountsDeletedEntries) {
  ASSERT_EQ(load_workspace(), kStoreFresh);
  // The fresh section already holds one frame, so two more reach the limit of 3 and the next
  // create gives -3. An explicit slot is refused while its entry is live, is accepted once that
  // entry is deleted, and an unknown section also gives -3.
  g_app.limits.frames_per_section = 3;
  ASSERT_EQ(create_frame("b", nullptr, -1, 0).selector, 0);
  ASSERT_EQ(create_frame("c", nullptr, -1, 0).selector, 0);
  NodeAddress full = create_frame("d", nullptr, -1, 0);
  EXPECT_EQ(full.selector, -3);
  EXPECT_EQ(section_entries(0), 3);
  // An explicit slot may only take a deleted entry.
  EXPECT_EQ(create_frame("x", nullptr, 1, 0).selector, -3);
  ASSERT_EQ(delete_frame(0, 2), 0);
  EXPECT_EQ(create_frame("x", nullptr, 2, 0).frame, 2);
  EXPECT_EQ(create_frame("y", nullptr, -1, 7).selector, -3);  // no such section
}

TEST_F(WorkspaceTest, DeleteFrameGuards) {
  ASSERT_EQ(load_workspace(), kStoreFresh);
  // After a reopen there are three sections of one frame each. Only section 0's single frame is
  // protected (-2). Deleting an already deleted frame or an out-of-range slot gives -1, and
  // deleted frames are not loaded again.
  ASSERT_EQ(reopen(), 0);             // three sections, one frame each
  EXPECT_EQ(delete_frame(0, 0), -2);  // the only frame of section 0
  EXPECT_EQ(stamp_kind(section_entry_at(0, 0)), kKindFrame);
  EXPECT_EQ(delete_frame(1, 0), 0);   // another section's only frame may go
  EXPECT_EQ(delete_frame(1, 0), -1);  // nothing left
  EXPECT_EQ(delete_frame(2, 5), -1);
  ASSERT_EQ(reopen(), 0);
  EXPECT_EQ(frame_record_at(1, 0), nullptr);  // skipped on load
}

TEST_F(WorkspaceTest, RenameAndSaveFrameRecord) {
  ASSERT_EQ(load_workspace(), kStoreFresh);
  // The origin change is only in memory. Renaming saves the whole record, so the change reaches
  // the file together with the 31-character name and its terminator.
  set_rec_i32(frame_record_at(0, 0), kFrameOriginXOffset, -321);
  ASSERT_EQ(rename_frame(std::string(31, 'r').c_str(), 0, 0), 0);
  std::vector<uint8_t> disk = read_bytes(frame_file(0, 0));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(disk.data() + 328)), std::string(31, 'r'));
  EXPECT_EQ(disk[328 + 31], 0);
  EXPECT_EQ(rec_i32(disk.data(), kFrameOriginXOffset), -321);
  // Saving keeps the modified stamp's random equal to the created one. save_frame_record with slot
  // 9 gives -2, and rename in section 4 gives -1.
  EXPECT_EQ(stamp_random(disk.data() + 312), stamp_random(disk.data() + 296));
  EXPECT_EQ(save_frame_record(0, 9), -2);
  EXPECT_EQ(rename_frame("x", 4, 0), -1);
}

// [SECTION] Nodes

TEST_F(WorkspaceTest, CreatedNodesLoadBackWithTheirBodies) {
  // Nodes take slots in order, and the frame's list gives them sequences from 1, so the second
  // entry is 2. Each node has a 65536-byte record file and a 65536-byte body file, and a new body
  // starts with "\n\n\n\0".
  ASSERT_EQ(load_workspace(), kStoreFresh);
  NodeAddress a = add_node(0, 0, "第一个便签");
  NodeAddress b = add_node(0, 0, "second");
  EXPECT_EQ(a.slot, 0);
  EXPECT_EQ(b.slot, 1);
  std::vector<uint8_t> frame = read_bytes(frame_file(0, 0));
  EXPECT_EQ(rec_i32(frame.data(), kFrameNodeCountOffset), 2);
  EXPECT_EQ(stamp_sequence(frame.data() + kFrameNodeListOffset + 16), 2);
  EXPECT_EQ(read_bytes(node_file(a)).size(), 65536u);
  std::vector<uint8_t> body = read_bytes(node_file(a, true));
  ASSERT_EQ(body.size(), 65536u);
  EXPECT_EQ(memcmp(body.data(), "\n\n\n\0", 4), 0);

  strcpy(reinterpret_cast<char*>(node_body(node_record_at(b))), "body text");
  set_rec_i32(node_record_at(b), kNodeXOffset, 77);
  // Mode 2 writes both the record and the body, so after reopening both the body text and the x
  // value come back.
  ASSERT_EQ(save_node(2, b), 0);
  ASSERT_EQ(reopen(), 0);
  EXPECT_STREQ(node_title(node_record_at(a)), "第一个便签");
  EXPECT_STREQ(reinterpret_cast<char*>(node_body(node_record_at(b))), "body text");
  EXPECT_EQ(rec_i32(node_record_at(b), kNodeXOffset), 77);
}

TEST_F(WorkspaceTest, NodeWithTheSameNameAsAnExistingOneGetsAFreshRandom) {
  ASSERT_EQ(load_workspace(), kStoreFresh);
  uint8_t stamp[kStampSize];
  make_stamp(stamp, kKindStickyNote);
  uint8_t copy[kStampSize];
  memcpy(copy, stamp, sizeof copy);
  NodeAddress a = create_node_record("first", stamp, 0, 0);
  // The copy has the same second and the same random, so it would name the same file. Creating the
  // node rewrites the copy's random, and both titles load back separately.
  NodeAddress b = create_node_record("second", copy, 0, 0);  // same second, same random
  ASSERT_EQ(b.selector, 0);
  EXPECT_NE(stamp_random(copy), stamp_random(stamp));
  ASSERT_EQ(reopen(), 0);
  EXPECT_STREQ(node_title(node_record_at(a)), "first");
  EXPECT_STREQ(node_title(node_record_at(b)), "second");
}

TEST_F(WorkspaceTest, NodeLimitAndMissingFrame) {
  ASSERT_EQ(load_workspace(), kStoreFresh);
  // With a limit of 2, a third node gives -3. A missing frame and a stamp whose kind is not a node
  // both give -1, and the count stays 2.
  g_app.limits.nodes_per_frame = 2;
  add_node(0, 0, "a");
  add_node(0, 0, "b");
  uint8_t stamp[kStampSize];
  make_stamp(stamp, kKindStickyNote);
  EXPECT_EQ(create_node_record("c", stamp, 0, 0).selector, -3);
  EXPECT_EQ(create_node_record("c", stamp, 0, 5).selector, -1);
  make_stamp(stamp, kKindFrame);
  EXPECT_EQ(create_node_record("c", stamp, 0, 0).selector, -1);  // not a node kind
  EXPECT_EQ(frame_node_count(frame_record_at(0, 0)), 2);
}

TEST_F(WorkspaceTest, SaveModes) {
  ASSERT_EQ(load_workspace(), kStoreFresh);
  NodeAddress a = add_node(0, 0, "n");
  const std::string rec_path = node_file(a), body_path = node_file(a, true);
  uint8_t* rec = node_record_at(a);
  set_rec_i32(rec, kNodeXOffset, 5);
  strcpy(reinterpret_cast<char*>(node_body(rec)), "changed");

  // Mode 1 changes memory only: the file still holds x = 0, and the modified stamp's random still
  // equals the created one.
  ASSERT_EQ(save_node(1, a), 0);  // memory only
  EXPECT_EQ(rec_i32(read_bytes(rec_path).data(), kNodeXOffset), 0);
  EXPECT_EQ(stamp_random(rec + kNodeModifiedOffset), stamp_random(rec + kNodeCreatedOffset));

  ASSERT_EQ(save_node(0, a), 0);  // record only
  EXPECT_EQ(rec_i32(read_bytes(rec_path).data(), kNodeXOffset), 5);
  EXPECT_EQ(read_bytes(body_path)[0], '\n');

  ASSERT_EQ(save_node(2, a), 0);  // record and body
  EXPECT_EQ(read_bytes(body_path)[0], 'c');
  EXPECT_EQ(read_bytes(body_path).size(), 65536u);

  // Addresses that name no loaded node give -1, and so does the unknown mode 3.
  EXPECT_EQ(save_node(0, NodeAddress{1, 0, 0, 0}), -1);
  EXPECT_EQ(save_node(3, a), -1);
  EXPECT_EQ(save_node(0, NodeAddress{0, 0, 0, 9}), -1);
  EXPECT_EQ(save_node_locked(a), 0);

  // Saves never create files.
  std::filesystem::remove(rec_path);
  EXPECT_EQ(save_node(0, a), -2);
  EXPECT_FALSE(std::filesystem::exists(rec_path));
}

// Reloading reads the disk over the existing buffer, so the record pointer stays the same and y
// becomes 1234. An unknown frame gives -1. A missing body gives -5 and leaves the record in memory
// as last loaded.
TEST_F(WorkspaceTest, ReloadFrameNodesKeepsBuffersAndReadsDisk) {
  ASSERT_EQ(load_workspace(), kStoreFresh);
  NodeAddress a = add_node(0, 0, "n");
  uint8_t* before = node_record_at(a);
  std::vector<uint8_t> disk = read_bytes(node_file(a));
  set_rec_i32(disk.data(), kNodeYOffset, 1234);
  write_bytes(node_file(a), disk);
  set_rec_i32(before, kNodeYOffset, -1);
  ASSERT_EQ(reload_frame_nodes(0, 0), 0);
  EXPECT_EQ(node_record_at(a), before);
  EXPECT_EQ(rec_i32(before, kNodeYOffset), 1234);
  EXPECT_EQ(reload_frame_nodes(0, 50), -1);
  std::filesystem::remove(node_file(a, true));
  EXPECT_EQ(reload_frame_nodes(0, 0), -5);
  EXPECT_EQ(rec_i32(before, kNodeYOffset), 1234);  // kept its memory copy
}

TEST_F(WorkspaceTest, CountEmbeddedItems) {
  ASSERT_EQ(load_workspace(), kStoreFresh);
  NodeAddress a = add_node(0, 0, "n");
  uint8_t* rec = node_record_at(a);
  // Marks the first n item slots as pictures and frees the rest.
  auto set_used = [rec](int n) {
    for (int i = 0; i < kNodeItemCapacity; i++)
      set_rec_i32(rec, kNodeItemsOffset + i * kNodeItemSize, i < n ? kItemPicture : kItemFree);
  };
  // Up to 99 used items are counted. With 100 used the call returns -1 instead of a count, and an
  // empty slot address gives -2.
  const int cases[][2] = {{0, 0}, {3, 3}, {99, 99}, {100, -1}};
  for (const auto& c : cases) {
    set_used(c[0]);
    EXPECT_EQ(count_embedded_items(a), c[1]) << c[0];
  }
  EXPECT_EQ(count_embedded_items(NodeAddress{0, 0, 0, 5}), -2);
}

// A node is deleted by its created stamp. c's buffer moves down to slot 1 and slot 2 becomes
// empty. The frame list is renumbered 1, 2 and saved, b's files stay on disk, and a second delete
// with the same stamp gives -1.
TEST_F(WorkspaceTest, DeletingANodeRenumbersAndKeepsFiles) {
  ASSERT_EQ(load_workspace(), kStoreFresh);
  add_node(0, 0, "a");
  NodeAddress b = add_node(0, 0, "b");
  NodeAddress c = add_node(0, 0, "c");
  const std::string b_path = node_file(b);
  uint8_t stamp[kStampSize];
  memcpy(stamp, node_record_at(b) + kNodeCreatedOffset, kStampSize);
  uint8_t* c_rec = node_record_at(c);
  ASSERT_EQ(delete_node_record(0, 0, stamp), 0);
  EXPECT_EQ(node_record_at(NodeAddress{0, 0, 0, 1}), c_rec);
  EXPECT_EQ(node_record_at(NodeAddress{0, 0, 0, 2}), nullptr);
  std::vector<uint8_t> frame = read_bytes(frame_file(0, 0));
  EXPECT_EQ(rec_i32(frame.data(), kFrameNodeCountOffset), 2);
  EXPECT_EQ(stamp_sequence(frame.data() + kFrameNodeListOffset), 1);
  EXPECT_EQ(stamp_sequence(frame.data() + kFrameNodeListOffset + 16), 2);
  EXPECT_TRUE(std::filesystem::exists(b_path));
  EXPECT_EQ(delete_node_record(0, 0, stamp), -1);
}

// [SECTION] Load-time repairs

TEST_F(WorkspaceTest, RenumberingOnlyWhenSequenceIsBroken) {
  // A list is renumbered to 1..n and saved only when its sequences are not already a permutation
  // of 1..n, as with a duplicate, a zero or a gap. {2, 3, 1} is kept as it is, and its file stays
  // byte-identical.
  struct Case {
    std::vector<int> seq, want;
    bool saved;
  };
  const Case cases[] = {
      {{1, 1, 3}, {1, 2, 3}, true},
      {{2, 3, 1}, {2, 3, 1}, false},
      {{0, 1, 2}, {1, 2, 3}, true},
      {{1, 2, 4}, {1, 2, 3}, true},
  };
  ASSERT_EQ(load_workspace(), kStoreFresh);
  for (int i = 0; i < 3; i++) add_node(0, 0, "n");
  const std::string path = frame_file(0, 0);
  for (const Case& c : cases) {
    std::vector<uint8_t> disk = read_bytes(path);
    for (int k = 0; k < 3; k++)
      set_stamp_sequence(disk.data() + kFrameNodeListOffset + 16 * k, c.seq[k]);
    write_bytes(path, disk);
    ASSERT_EQ(reopen(), 0);
    std::vector<uint8_t> after = read_bytes(path);
    for (int k = 0; k < 3; k++) {
      EXPECT_EQ(stamp_sequence(frame_node_entry(frame_record_at(0, 0), k)), c.want[k]);
      EXPECT_EQ(stamp_sequence(after.data() + kFrameNodeListOffset + 16 * k), c.want[k]);
    }
    EXPECT_EQ(after != disk, c.saved);
  }
}

// The check step renames a legacy ".pass" file to ".case" when only the legacy file exists. The
// lambda swaps the five-character ".case" suffix for ".pass".
TEST_F(WorkspaceTest, LegacyPassFilesAreRenamed) {
  ASSERT_EQ(load_workspace(), kStoreFresh);
  NodeAddress a = add_node(0, 0, "legacy");
  NodeAddress b = add_node(0, 0, "both");
  auto legacy = [](const std::string& p) { return p.substr(0, p.size() - 5) + ".pass"; };
  const std::string a_rec = node_file(a), a_body = node_file(a, true), b_rec = node_file(b);
  std::filesystem::rename(a_rec, legacy(a_rec));
  std::filesystem::rename(a_body, legacy(a_body));
  // Both names present: the ".case" file wins and the legacy one stays put.
  std::vector<uint8_t> stale(kNodeRecordSize, 0);
  write_bytes(legacy(b_rec), stale);

  unload_workspace();
  ASSERT_EQ(check_workspace(), 0);
  EXPECT_TRUE(std::filesystem::exists(a_rec));
  EXPECT_TRUE(std::filesystem::exists(a_body));
  EXPECT_FALSE(std::filesystem::exists(legacy(a_rec)));
  EXPECT_TRUE(std::filesystem::exists(legacy(b_rec)));
  ASSERT_EQ(load_workspace(), 0);
  EXPECT_STREQ(node_title(node_record_at(a)), "legacy");
  EXPECT_STREQ(node_title(node_record_at(b)), "both");
}

// With the workspace unloaded, the check step handles each kind of loss. A missing frame file has
// its section entry (at 4 + 16) marked deleted. A missing node record is dropped from the frame
// list, and c moves up to entry 1 while the file keeps its 24864 bytes. A node that lost only its
// body gets an empty body.
TEST_F(WorkspaceTest, IntegrityPassRepairsMissingFiles) {
  ASSERT_EQ(load_workspace(), kStoreFresh);
  create_frame("two", nullptr, -1, 0);
  create_frame("three", nullptr, -1, 0);
  add_node(0, 0, "a");
  NodeAddress b = add_node(0, 0, "b");
  NodeAddress c = add_node(0, 0, "c");
  const std::string frame2 = frame_file(0, 1), b_rec = node_file(b), c_body = node_file(c, true);
  const int c_random = stamp_random(node_record_at(c) + kNodeCreatedOffset);
  const std::string section0 = section_file(0);
  std::filesystem::remove(frame2);
  std::filesystem::remove(b_rec);
  std::filesystem::remove(c_body);

  unload_workspace();
  ASSERT_EQ(check_workspace(), 0);
  std::vector<uint8_t> section = read_bytes(section0);
  EXPECT_EQ(stamp_kind(section.data() + 4 + 16), kKindDeletedFrame);
  ASSERT_EQ(load_workspace(), 0);
  EXPECT_EQ(frame_record_at(0, 1), nullptr);
  ASSERT_NE(frame_record_at(0, 2), nullptr);
  std::vector<uint8_t> frame = read_bytes(frame_file(0, 0));
  EXPECT_EQ(rec_i32(frame.data(), kFrameNodeCountOffset), 2);
  EXPECT_EQ(stamp_random(frame.data() + kFrameNodeListOffset + 16), c_random);
  EXPECT_EQ(read_bytes(frame_file(0, 0)).size(), 24864u);
  // The node that lost only its body keeps its record and gets an empty body.
  EXPECT_STREQ(node_title(node_record_at(NodeAddress{0, 0, 0, 1})), "c");
  EXPECT_EQ(node_body(node_record_at(NodeAddress{0, 0, 0, 1}))[0], '\n');
}

// A missing section file gives -2 from both check and load, and a missing root gives -1.
TEST_F(WorkspaceTest, CheckReportsMissingRootAndSectionFiles) {
  ASSERT_EQ(load_workspace(), kStoreFresh);
  const std::string section = section_file(0);
  unload_workspace();
  std::filesystem::rename(section, section + ".away");
  EXPECT_EQ(check_workspace(), -2);
  EXPECT_EQ(load_workspace(), -2);
  unload_workspace();
  std::filesystem::rename(section + ".away", section);
  std::filesystem::rename(root_path(), root_path() + ".away");
  EXPECT_EQ(check_workspace(), -1);
}

// Load alone does no repair. A missing body gives -5, and once the record is also missing the
// result is -4.
TEST_F(WorkspaceTest, LoadReportsMissingNodeFiles) {
  ASSERT_EQ(load_workspace(), kStoreFresh);
  NodeAddress a = add_node(0, 0, "a");
  const std::string rec = node_file(a), body = node_file(a, true);
  unload_workspace();
  std::filesystem::rename(body, body + ".away");
  EXPECT_EQ(load_workspace(), -5);  // without the integrity pass
  std::filesystem::rename(rec, rec + ".away");
  EXPECT_EQ(load_workspace(), -4);
}

// On load a stored representation of 6 becomes 2 in memory.
TEST_F(WorkspaceTest, RepresentationSixLoadsAsPhoto) {
  ASSERT_EQ(load_workspace(), kStoreFresh);
  NodeAddress a = add_node(0, 0, "photo");
  std::vector<uint8_t> disk = read_bytes(node_file(a));
  set_rec_u16(disk.data(), kNodeRepresentationOffset, 6);
  write_bytes(node_file(a), disk);
  ASSERT_EQ(reopen(), 0);
  EXPECT_EQ(rec_u16(node_record_at(a), kNodeRepresentationOffset), 2);
}

// On load the overdue node gets status 1 and its file is rewritten. The node with no due date
// stays byte-identical on disk.
TEST_F(WorkspaceTest, DueDateRuleRewritesOverdueNodesOnLoad) {
  ASSERT_EQ(load_workspace(), kStoreFresh);
  NodeAddress due = add_node(0, 0, "due");
  NodeAddress none = add_node(0, 0, "none");
  for (NodeAddress a : {due, none}) {
    std::vector<uint8_t> disk = read_bytes(node_file(a));
    set_rec_i32(disk.data(), kNodeDueDateOffset, a.slot == due.slot ? 20200101 : 0);
    set_rec_i32(disk.data(), kNodeStatusTargetOffset, 1);
    write_bytes(node_file(a), disk);
  }
  const std::vector<uint8_t> untouched = read_bytes(node_file(none));
  ASSERT_EQ(reopen(), 0);
  EXPECT_EQ(node_record_at(due)[kNodeStatusOffset], 1);
  EXPECT_EQ(read_bytes(node_file(due))[kNodeStatusOffset], 1);
  EXPECT_EQ(node_record_at(none)[kNodeStatusOffset], 0);
  EXPECT_EQ(read_bytes(node_file(none)), untouched);
}

// [SECTION] Links

TEST_F(WorkspaceTest, LinkCheckDropsLinksToReplacedOrEmptySlots) {
  // append_link returns the new link's index. With the pin flag, link 1 carries the pin mark and
  // board byte 9 in array A and pin 34 at byte 2 of its array C entry.
  ASSERT_EQ(load_workspace(), kStoreFresh);
  NodeAddress a = add_node(0, 0, "a");
  NodeAddress b = add_node(0, 0, "b");
  NodeAddress c = add_node(0, 0, "c");
  ASSERT_EQ(append_link(a, b, false, 0, kLinkNoPin, kLinkNoPin), 0);
  ASSERT_EQ(append_link(a, c, true, 9, 12, 34), 1);
  ASSERT_EQ(append_link(a, b, false, 0, kLinkNoPin, kLinkNoPin), 2);
  // Link 2 points at an empty slot.
  set_rec_i32(node_link(node_record_at(a), kNodeLinksBOffset, 2), 12, 40);
  ASSERT_EQ(save_node(0, a), 0);
  const uint8_t* la = node_link(node_record_at(a), kNodeLinksAOffset, 1);
  EXPECT_EQ(la[kLinkPinMarkOffset], kLinkPinMark);
  EXPECT_EQ(la[kLinkBoardByteOffset], 9);
  EXPECT_EQ(get_u16(node_link(node_record_at(a), kNodeLinksCOffset, 1) + 2), 34);

  // Slot of c now holds a node created at another second.
  std::vector<uint8_t> disk = read_bytes(node_file(c));
  // Advancing the created second modulo 60 keeps it a valid second but makes it differ from the
  // stamp stored with the link.
  uint8_t* second = disk.data() + kNodeCreatedOffset + kStampSecondOffset;
  *second = static_cast<uint8_t>((*second + 1) % 60);
  write_bytes(node_file(c), disk);

  // On reload the link to the changed node and the link to the empty slot are dropped. Only the
  // link to b remains, and the count of 1 is saved to the file.
  ASSERT_EQ(reopen(), 0);
  uint8_t* rec = node_record_at(a);
  ASSERT_EQ(node_link_count(rec), 1);
  EXPECT_EQ(rec_i32(node_link(rec, kNodeLinksBOffset, 0), 12), b.slot);
  EXPECT_EQ(rec_i32(read_bytes(node_file(a)).data(), kNodeLinkCountOffset), 1);
  EXPECT_EQ(check_node_links(a), 0);  // the surviving link is sound
}

TEST_F(WorkspaceTest, LinkLimitAndRemoval) {
  ASSERT_EQ(load_workspace(), kStoreFresh);
  NodeAddress a = add_node(0, 0, "a");
  NodeAddress b = add_node(0, 0, "b");
  // Exactly kStartLinksPerNode links fit, and the next one gives -1. A target that does not exist
  // gives -2. A removal is saved to disk, an out-of-range index gives -1, and an unknown node
  // gives -2.
  for (int i = 0; i < kStartLinksPerNode; i++)
    ASSERT_EQ(append_link(a, b, false, 0, kLinkNoPin, kLinkNoPin), i);
  EXPECT_EQ(append_link(a, b, false, 0, kLinkNoPin, kLinkNoPin), -1);
  EXPECT_EQ(append_link(a, NodeAddress{0, 0, 0, 9}, false, 0, 0, 0), -2);
  ASSERT_EQ(remove_link(a, 0), 0);
  EXPECT_EQ(rec_i32(read_bytes(node_file(a)).data(), kNodeLinkCountOffset), kStartLinksPerNode - 1);
  EXPECT_EQ(remove_link(a, 50), -1);
  EXPECT_EQ(remove_link(NodeAddress{2, 0, 0, 0}, 0), -2);
}

// [SECTION] Damaged files

TEST_F(WorkspaceTest, DamagedCountsAreRepairedNotFollowed) {
  // The counts are damaged on disk while the workspace is unloaded. After the check and the load,
  // the frame lists one node, the link count is 0 and the section has one live frame.
  ASSERT_EQ(load_workspace(), kStoreFresh);
  NodeAddress a = add_node(0, 0, "a");
  const std::string frame = frame_file(0, 0), node = node_file(a), section = section_file(0);
  unload_workspace();
  std::vector<uint8_t> f = read_bytes(frame);
  set_rec_i32(f.data(), kFrameNodeCountOffset, 100000);
  write_bytes(frame, f);
  std::vector<uint8_t> n = read_bytes(node);
  set_rec_i32(n.data(), kNodeLinkCountOffset, -7);
  write_bytes(node, n);
  std::vector<uint8_t> s = read_bytes(section);
  set_rec_i32(s.data(), kSectionCountOffset, 5000);
  write_bytes(section, s);

  // The pass drops the entries that name no file; the real ones survive.
  ASSERT_EQ(check_workspace(), 0);
  ASSERT_EQ(load_workspace(), 0);
  EXPECT_EQ(frame_node_count(frame_record_at(0, 0)), 1);
  EXPECT_STREQ(node_title(node_record_at(a)), "a");
  EXPECT_EQ(node_link_count(node_record_at(a)), 0);
  EXPECT_EQ(live_frame_count(0), 1);
}

// A root whose first name has no terminator and whose file is cut to 100 bytes gives -2 from both
// check and load.
TEST_F(WorkspaceTest, TruncatedRootIndexIsRefusedCleanly) {
  ASSERT_EQ(load_workspace(), kStoreFresh);
  unload_workspace();
  std::vector<uint8_t> r = read_bytes(root_path());
  memset(r.data() + kRootNamesOffset, 'x', kRootNameSize);  // unterminated name
  r.resize(100);                                            // section stamp cut off
  write_bytes(root_path(), r);
  EXPECT_EQ(check_workspace(), -2);
  EXPECT_EQ(load_workspace(), -2);
}

}  // namespace
