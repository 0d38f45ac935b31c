// Damaged records: a frame record, node record or node body that cannot be
// read whole is copied aside before anything is written over it, what can
// be rebuilt is rebuilt (a damaged frame lists again the node files that no
// intact frame lists), the rest of the workspace loads, and the store says
// what happened. Without a copy the file is never written.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "store_fixture.h"
#include "tests/store/stamp_model.h"

namespace {

// take_copy_names writes this many names, and DamagedFrameWithoutACopyIsNeverWritten checks the
// same count afterwards, so every name the store could fall back on is already taken.
constexpr int kCopyNames = 9;  // "<file>.damaged", "<file>.damaged2" ...

// A note as the test wrote it and as the tables hold it. The defaulted comparison orders by key
// first, so sorted() puts notes in creation-stamp order whatever order a rebuilt frame lists them
// in.
struct Note {
  Key key;
  std::string title, body;
  int x, y;
  auto operator<=>(const Note&) const = default;
};

// Only the first name has no number: copy_name("x.frame", 1) is "x.frame.damaged" and
// copy_name("x.frame", 3) is "x.frame.damaged3".
std::string copy_name(const std::string& file, int k) {
  return file + ".damaged" + (k == 1 ? std::string() : std::to_string(k));
}

// Takes every copy name of a file, so that no copy of it can be made.
void take_copy_names(const std::string& file) {
  // Each placeholder holds the single byte k, so the final checks can tell that none of them was
  // overwritten or swapped.
  for (int k = 1; k <= kCopyNames; ++k) write_bytes(copy_name(file, k), {uint8_t(k)});
}

class DamageTest : public StoreTest {
 protected:
  // A document of its own: seven notes on the first frame and two on a
  // second, each with its own position, title and body on disk; opened a
  // second time, as the program does, so that the standard sections exist.
  void make_board(const std::string& name) {
    // SetUp has already opened doc.qdx, so it is closed first. Each case gets its own document
    // name, so the damage from one case cannot reach the next.
    unload_workspace();
    ASSERT_EQ(set_workspace((dir_ + "/" + name + ".qdx").c_str()), 0);
    ASSERT_EQ(load_workspace(), kStoreFresh);
    // Slot -1 with no stamp puts the second frame in the next free slot of section 0, which is
    // slot 1 on a fresh board.
    ASSERT_EQ(create_frame("second", nullptr, -1, 0).selector, 0);
    first_.clear();
    second_.clear();
    // The second frame's notes use k 10 and 11, so no title, body or position repeats across the
    // board.
    for (int k = 0; k < 7; ++k) first_.push_back(add_note(0, 0, k));
    for (int k = 0; k < 2; ++k) second_.push_back(add_note(0, 1, 10 + k));
    ASSERT_EQ(reopen(), 0);
  }

  // The position follows k, so each note can be told apart: k = 2 gives x = 203 and y = -80. The
  // key is read back from the record because add_node makes its own stamp. Mode 2 saves the record
  // and the body together.
  Note add_note(int s, int f, int k) {
    Note n{{},
           "便签 " + std::to_string(k),
           "正文 " + std::to_string(k) + "\n第二行",
           100 * k + 3,
           -40 * k};
    NodeAddress a = add_node(s, f, n.title.c_str());
    uint8_t* rec = node_record_at(a);
    EXPECT_NE(rec, nullptr);
    // With no record the note keeps an empty key; the failure is already recorded and the test
    // goes on.
    if (!rec) return n;
    n.key = stamp_key(rec + kNodeCreatedOffset);
    set_rec_i32(rec, kNodeXOffset, n.x);
    set_rec_i32(rec, kNodeYOffset, n.y);
    strcpy(reinterpret_cast<char*>(node_body(rec)), n.body.c_str());
    EXPECT_EQ(save_node(2, a), 0);
    return n;
  }

  // The notes a frame lists now, in its order, as the tables hold them.
  static std::vector<Note> listed(int s, int f) {
    std::vector<Note> out;
    const uint8_t* frame = frame_record_at(s, f);
    if (!frame) return out;
    // Each frame entry must carry the same stamp as the record in that slot. A rebuild that lists
    // entries in one order and loads records in another fails here.
    for (int k = 0; k < frame_node_count(frame); ++k) {
      uint8_t* rec = node_record_at({0, s, f, k});
      EXPECT_NE(rec, nullptr) << k;
      if (!rec) continue;
      EXPECT_EQ(stamp_key(frame_node_entry(const_cast<uint8_t*>(frame), k)),
                stamp_key(rec + kNodeCreatedOffset));
      // The body is read up to its first NUL, so a cut body compares by what survives.
      out.push_back({stamp_key(rec + kNodeCreatedOffset), node_title(rec),
                     reinterpret_cast<const char*>(node_body(rec)), rec_i32(rec, kNodeXOffset),
                     rec_i32(rec, kNodeYOffset)});
    }
    return out;
  }

  // A rebuilt frame gives no promised order, so comparisons against it go through sort on both
  // sides.
  static std::vector<Note> sorted(std::vector<Note> v) {
    std::sort(v.begin(), v.end());
    return v;
  }

  // Finds a note by its key across every slot address of selector 0, because a rebuild may have
  // moved it. With body set, it returns the body file rather than the record file.
  std::string note_file(const Note& n, bool body = false) {
    for (int s = 0; s < kRootEntryCapacity; ++s)
      for (int f = 0; f < kSectionEntryCapacity; ++f)
        for (int k = 0; k < kFrameNodeCapacity; ++k)
          if (const uint8_t* rec = node_record_at({0, s, f, k}))
            if (stamp_key(rec + kNodeCreatedOffset) == n.key) return node_file({0, s, f, k}, body);
    ADD_FAILURE() << "no node " << n.title;
    return {};
  }

  // Notes in creation order, which is the slot order of frames 0 and 1 of section 0.
  std::vector<Note> first_, second_;
};

using Bytes = std::vector<uint8_t>;

// [SECTION] Frame records

TEST_F(DamageTest, DamagedFrameRecordListsItsNodesAgain) {
  // Damage to the frame file of frame 0. Only "cut to nothing" loses the header with the name. The
  // node-list cut keeps three whole 16-byte entries plus 5 bytes of a fourth. The last case turns
  // the fifth entry's stamp into a frame stamp.
  struct Case {
    const char* what;
    void (*damage)(Bytes&);
    bool name_kept;
  } cases[] = {
      {"cut to nothing", [](Bytes& b) { b.clear(); }, false},
      {"cut inside the header", [](Bytes& b) { b.resize(1000); }, true},
      {"cut inside the node list", [](Bytes& b) { b.resize(kFrameNodeListOffset + 16 * 3 + 5); },
       true},
      {"size field wrong", [](Bytes& b) { set_rec_i32(b.data(), kFrameSizeOffset, 12345); }, true},
      {"count beyond the list", [](Bytes& b) { set_rec_i32(b.data(), kFrameNodeCountOffset, 500); },
       true},
      {"count too small", [](Bytes& b) { set_rec_i32(b.data(), kFrameNodeCountOffset, 2); }, true},
      {"an entry that names no node",
       [](Bytes& b) { set_stamp_kind(b.data() + kFrameNodeListOffset + 4 * 16, kKindFrame); },
       true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(make_board("doc" + std::to_string(n++)));
    const std::string frame = frame_file(0, 0);
    Bytes damaged = read_bytes(frame);
    c.damage(damaged);
    // The board was reopened once inside make_board, so the next reopen is the first load to meet
    // the damage.
    write_bytes(frame, damaged);

    ASSERT_EQ(reopen(), 0);
    EXPECT_EQ(sorted(listed(0, 0)), sorted(first_));
    EXPECT_EQ(listed(0, 1), second_);
    // A fresh workspace names its first frame this way. A rebuild keeps that name while the header
    // survives and falls back to kRecoveredFrameName otherwise.
    EXPECT_EQ(std::string(frame_name(frame_record_at(0, 0))),
              c.name_kept ? "我的文档" : kRecoveredFrameName);
    // The copy holds the damaged bytes exactly, not the rebuilt record.
    EXPECT_EQ(read_bytes(frame + ".damaged"), damaged) << "the damaged bytes are kept";
    Bytes rebuilt = read_bytes(frame);
    // The rebuilt record is written back at full size with all seven nodes counted, not just held
    // in memory.
    ASSERT_EQ(rebuilt.size(), size_t(kFrameRecordSize));
    EXPECT_EQ(rec_i32(rebuilt.data(), kFrameNodeCountOffset), 7);
    const DamageReport& d = g_store.damage;
    EXPECT_EQ(d.frames, 1);
    EXPECT_EQ(d.first_frame.selector, 0);
    EXPECT_EQ(d.first_frame.section, 0);
    EXPECT_EQ(d.first_frame.frame, 0);
    EXPECT_STREQ(d.first_name, frame_name(frame_record_at(0, 0)));
    EXPECT_EQ(d.recovered, 7);
    EXPECT_EQ(d.unlisted, 0);
    EXPECT_EQ(d.nodes, 0);
    EXPECT_EQ(d.unsaved, 0);

    // The board saves its frame at exit; the next opening finds it whole.
    ASSERT_EQ(save_frame_record(0, 0), 0);
    ASSERT_EQ(reopen(), 0);
    EXPECT_EQ(sorted(listed(0, 0)), sorted(first_));
    EXPECT_EQ(g_store.damage.frames, 0);
    EXPECT_FALSE(std::filesystem::exists(frame + ".damaged2"));
  }
}

// Both frames are cut to 100 bytes. The nine notes (7 + 2) all go into frame 0, the first damaged
// frame, and frame 1 is left empty. Each file gets its own 100-byte copy.
TEST_F(DamageTest, SeveralDamagedFramesRecoverEverythingIntoTheFirst) {
  ASSERT_NO_FATAL_FAILURE(make_board("doc"));
  const std::string frames[] = {frame_file(0, 0), frame_file(0, 1)};
  for (const std::string& f : frames) {
    Bytes b = read_bytes(f);
    b.resize(100);
    write_bytes(f, b);
  }
  ASSERT_EQ(reopen(), 0);
  std::vector<Note> all = first_;
  all.insert(all.end(), second_.begin(), second_.end());
  EXPECT_EQ(sorted(listed(0, 0)), sorted(all));
  EXPECT_TRUE(listed(0, 1).empty());
  EXPECT_EQ(g_store.damage.frames, 2);
  EXPECT_EQ(g_store.damage.first_frame.frame, 0);
  EXPECT_EQ(g_store.damage.recovered, 9);
  for (const std::string& f : frames) EXPECT_EQ(read_bytes(f + ".damaged").size(), 100u);
}

// Node files stay on disk when their node is deleted, so a note the user
// deleted cannot be told from one a damaged frame lost, and it comes back
// too; the nodes of a deleted frame stay with it.
TEST_F(DamageTest, NodesOfADeletedFrameStayAway) {
  ASSERT_NO_FATAL_FAILURE(make_board("doc"));
  ASSERT_EQ(create_frame("gone", nullptr, -1, 0).selector, 0);
  Note gone = add_note(0, 2, 20);
  // The deleted frame's note must not return into frame 0, because its file stays with the deleted
  // frame.
  ASSERT_EQ(delete_frame(0, 2), 0);
  uint8_t stamp[kStampSize];
  memcpy(stamp, node_record_at({0, 0, 0, 6}) + kNodeCreatedOffset, kStampSize);
  // The seventh note is deleted, yet first_ still holds it: its files stay on disk and no intact
  // frame lists it, so the rebuild brings it back and the comparison below expects all seven.
  ASSERT_EQ(delete_node_record(0, 0, stamp), 0);
  const std::string frame = frame_file(0, 0);
  write_bytes(frame, {});

  ASSERT_EQ(reopen(), 0);
  std::vector<Note> got = listed(0, 0);
  EXPECT_EQ(sorted(got), sorted(first_));
  EXPECT_EQ(std::count(got.begin(), got.end(), gone), 0);
}

TEST_F(DamageTest, DamagedFrameWithoutACopyIsNeverWritten) {
  ASSERT_NO_FATAL_FAILURE(make_board("doc"));
  const std::string frame = frame_file(0, 0);
  Bytes damaged = read_bytes(frame);
  damaged.resize(1000);
  write_bytes(frame, damaged);
  // With every copy name taken, the store can set no copy aside, so it must never write this frame
  // file.
  take_copy_names(frame);
  auto case_files = [this] {
    int n = 0;
    // Counts the regular files under ws() + "1/case", so a refused node creation that still left
    // files there would show up.
    for (const auto& e : std::filesystem::recursive_directory_iterator(ws() + "1/case"))
      n += e.is_regular_file();
    return n;
  };

  // The loop runs twice so that the second opening meets the same uncopied damage and refuses in
  // the same way.
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    ASSERT_EQ(reopen(), 0);
    EXPECT_EQ(sorted(listed(0, 0)), sorted(first_)) << "shown, though not saved";
    EXPECT_EQ(g_store.damage.unsaved, 1);
    int files = case_files();
    // A save is refused with -3, and rename and delete succeed in memory only; the file bytes are
    // checked right after.
    EXPECT_EQ(save_frame_record(0, 0), -3);
    EXPECT_EQ(rename_frame("new name", 0, 0), 0);
    uint8_t stamp[kStampSize];
    make_stamp(stamp, kKindStickyNote);
    EXPECT_EQ(create_node_record("refused", stamp, 0, 0).selector, -2);
    EXPECT_EQ(case_files(), files) << "a refused node leaves no files";
    memcpy(stamp, node_record_at({0, 0, 0, 0}) + kNodeCreatedOffset, kStampSize);
    EXPECT_EQ(delete_node_record(0, 0, stamp), 0);
    EXPECT_EQ(read_bytes(frame), damaged);
    // The other frames are written as usual.
    EXPECT_EQ(save_frame_record(0, 1), 0);
    // Frame 1 lists the new node, so the rebuild of frame 0 at the next opening does not take it
    // in.
    EXPECT_EQ(add_node(0, 1, "more").selector, 0);
  }
  for (int k = 1; k <= kCopyNames; ++k)
    EXPECT_EQ(read_bytes(copy_name(frame, k)), Bytes{uint8_t(k)});
}

// [SECTION] Node records and bodies

TEST_F(DamageTest, DamagedNodeRecordOrBodyIsKeptAsideAndRepaired) {
  // The flags say what survives the damage. A record cut at 20 bytes loses its title and y, which
  // fall back to empty and 0. A body cut to 7 bytes keeps exactly its first 7 bytes.
  struct Case {
    const char* what;
    bool body;
    void (*damage)(Bytes&);
    bool title_kept, y_kept, body_kept;
  } cases[] = {
      {"record cut after the title", false, [](Bytes& b) { b.resize(3000); }, true, true, true},
      {"record cut before its stamp", false, [](Bytes& b) { b.resize(20); }, false, false, true},
      {"record size field wrong", false,
       [](Bytes& b) { set_rec_i32(b.data(), kNodeSizeOffset, 7); }, true, true, true},
      {"body cut", true, [](Bytes& b) { b.resize(7); }, true, true, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(make_board("doc" + std::to_string(n++)));
    // A link to the damaged note must survive its repair.
    ASSERT_EQ(append_link({0, 0, 0, 0}, {0, 0, 0, 3}, false, 0, kLinkNoPin, kLinkNoPin), 0);
    const std::string file = note_file(first_[3], c.body);
    Bytes damaged = read_bytes(file);
    c.damage(damaged);
    write_bytes(file, damaged);

    ASSERT_EQ(reopen(), 0);
    std::vector<Note> got = listed(0, 0);
    ASSERT_EQ(got.size(), 7u);
    const Note& want = first_[3];
    EXPECT_EQ(got[3].key, want.key);
    EXPECT_EQ(got[3].x, want.x);
    EXPECT_EQ(got[3].title, c.title_kept ? want.title : "");
    EXPECT_EQ(got[3].y, c.y_kept ? want.y : 0);
    // The body starts with two three-byte UTF-8 characters, so for note 3 substr(0, 7) is those
    // two characters and the space.
    EXPECT_EQ(got[3].body, c.body_kept ? want.body : want.body.substr(0, 7));
    for (int k : {0, 1, 2, 4, 5, 6}) EXPECT_EQ(got[k], first_[k]) << k;
    EXPECT_EQ(node_link_count(node_record_at({0, 0, 0, 0})), 1);
    EXPECT_EQ(read_bytes(file + ".damaged"), damaged);
    // The repaired file goes back at full size, and a second reopen below must then report no
    // damage and read the same note.
    EXPECT_EQ(read_bytes(file).size(), 65536u) << "written whole again";
    EXPECT_EQ(g_store.damage.nodes, 1);
    EXPECT_EQ(g_store.damage.frames, 0);
    EXPECT_EQ(g_store.damage.unsaved, 0);
    ASSERT_EQ(reopen(), 0);
    EXPECT_EQ(g_store.damage.nodes, 0);
    EXPECT_EQ(listed(0, 0)[3], got[3]);
  }
}

// Runs the same checks for a record file cut to 3000 bytes and a body file cut to 5, each with
// every copy name taken.
TEST_F(DamageTest, DamagedNodeFilesWithoutACopyAreNeverWritten) {
  for (bool body : {false, true}) {
    SCOPED_TRACE(body ? "body" : "record");
    ASSERT_NO_FATAL_FAILURE(make_board(body ? "body" : "record"));
    const std::string record = note_file(first_[2]), body_file = note_file(first_[2], true);
    const std::string file = body ? body_file : record;
    Bytes damaged = read_bytes(file);
    damaged.resize(body ? 5 : 3000);
    write_bytes(file, damaged);
    take_copy_names(file);

    ASSERT_EQ(reopen(), 0);
    NodeAddress a{0, 0, 0, 2};
    ASSERT_NE(node_record_at(a), nullptr);
    EXPECT_EQ(g_store.damage.unsaved, 1);
    set_rec_i32(node_record_at(a), kNodeXOffset, 999);
    strcpy(reinterpret_cast<char*>(node_body(node_record_at(a))), "edited");
    Bytes record_before = read_bytes(record);
    // Mode 0 writes the record only, so it succeeds when only the body is damaged. Mode 2 is
    // refused either way, but it still saves whichever file is whole, as the checks below show.
    EXPECT_EQ(save_node(0, a), body ? 0 : -2);
    EXPECT_EQ(save_node(2, a), -2);
    EXPECT_EQ(read_bytes(file), damaged);
    if (body) {
      EXPECT_EQ(rec_i32(read_bytes(record).data(), kNodeXOffset), 999) << "the record is saved";
    } else {
      EXPECT_EQ(read_bytes(body_file).size(), 65536u);
      EXPECT_STREQ(reinterpret_cast<const char*>(read_bytes(body_file).data()), "edited")
          << "the body is saved";
    }
    // Reloading reports that a damaged file is still there: -4 for the record and -5 for the body.
    // The file itself is left untouched.
    EXPECT_EQ(reload_frame_nodes(0, 0), body ? -5 : -4);
    EXPECT_EQ(read_bytes(file), damaged);
  }
}

// [SECTION] What the user is told

TEST(DamageNotice, SaysWhichFrameAndHowManyNotesCameBack) {
  // The reports follow the field order seen above: frames, first_frame, first_name, recovered,
  // unlisted, nodes, unsaved. With frames 3 the text names the other 2 frames, and the 4 unlisted
  // notes appear as left on disk.
  struct Case {
    const char* what;
    DamageReport report;
    const char* text;
  } cases[] = {
      {"nothing", {0, {-1, 0, 0, 0}, "", 0, 0, 0, 0}, ""},
      {"one frame",
       {1, {0, 0, 2, 0}, "案件甲", 7, 0, 0, 0},
       "文档“案件甲”的记录已损坏，找回了 7 个便签。\n损坏的原文件已另存为 .damaged 文件。"},
      {"several frames, no room for all",
       {3, {0, 1, 0, 0}, "a", 110, 4, 0, 0},
       "文档“a”的记录已损坏，找回了 110 个便签。\n另有 2 "
       "个文档的记录也已损坏，找回的便签都放进了“a”。\n"
       "还有 4 个便签放不下，仍保存在磁盘上。\n损坏的原文件已另存为 .damaged 文件。"},
      {"nodes without copies",
       {0, {-1, 0, 0, 0}, "", 0, 0, 2, 1},
       "2 个便签的内容已损坏，已尽量恢复。\n有 1 个损坏的文件无法备份，这次不会保存对它们的修改。"},
  };
  for (const Case& c : cases) {
    char out[1024];
    int n = format_damage_notice(c.report, out, sizeof out);
    EXPECT_STREQ(out, c.text) << c.what;
    // The return value counts the bytes of the text, without the terminator.
    EXPECT_EQ(n, static_cast<int>(strlen(c.text))) << c.what;
  }
  char tiny[10];
  DamageReport one{1, {0, 0, 0, 0}, "x", 1, 0, 0, 0};
  // A 10-byte buffer cuts the text short but still ends it inside the buffer.
  EXPECT_GT(format_damage_notice(one, tiny, sizeof tiny), 0);
  EXPECT_LT(strlen(tiny), sizeof tiny);
}

}  // namespace
