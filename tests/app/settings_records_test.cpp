// The options record and the recent-documents list: defaults at their byte
// offsets, round trips, damaged files and the list operations.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/state.h"
#include "platform/clock.h"
#include "tests/app/settings_test_util.h"

namespace {

using Options = SettingsFiles;
using Recent = SettingsFiles;

// [Options record]

TEST_F(Options, MissingFileIsCreatedWithDefaultsAtTheirOffsets) {
  // With no file present, reading creates config.cfg: a 4096-byte record in a 4376-byte container.
  read_options();
  std::string p = path("config.cfg");
  ASSERT_EQ(file_size(p), 4376);
  Bytes rec = decipher_file(p, 4096);
  ASSERT_EQ(rec.size(), 4096u);
  EXPECT_EQ(rec[0], 6);  // active slot
  // Slot 6 starts at 1801: code, then version 3.3.300.
  EXPECT_EQ(rec[1801], 5);
  EXPECT_EQ(le32(rec, 1802), 3u);
  EXPECT_EQ(le32(rec, 1806), 3u);
  EXPECT_EQ(le32(rec, 1810), 300u);
  const uint8_t defaults[9] = {1, 0, 1, 0, 0, 0, 0, 1, 1};
  for (int slot = 0; slot < 13; ++slot) {
    // The nine option bytes sit at 149 to 157 within each slot.
    for (int o = 0; o < 9; ++o) EXPECT_EQ(rec[1 + 300 * slot + 149 + o], defaults[o]) << slot;
    if (slot != 6) {
      EXPECT_EQ(rec[1 + 300 * slot], 0) << slot;  // code only in the active slot
    }
  }
  // Everything else is zero: rebuild the expected image byte by byte.
  Bytes want(4096, 0);
  want[0] = 6;
  for (int slot = 0; slot < 13; ++slot) memcpy(&want[1 + 300 * slot + 149], defaults, 9);
  want[1801] = 5;
  set_le32(want, 1802, 3);
  set_le32(want, 1806, 3);
  set_le32(want, 1810, 300);
  // Compares the whole record, so any extra non-zero byte fails.
  EXPECT_EQ(rec, want);
  EXPECT_EQ(Bytes(g_settings.options, g_settings.options + 4096), want);
  // The high-rate option is on by default, and reading it sets the app flag to match.
  EXPECT_TRUE(g_app.high_rate_option);
}

TEST_F(Options, DamagedFileReadsAsMissing) {
  std::string p = path("config.cfg");
  struct Case {
    const char* what;
    Bytes content;
  } cases[] = {
      {"empty", {}},
      {"short", Bytes(4000, 1)},
      {"garbage of the right size", Bytes(4376, 0xC3)},
  };
  for (const Case& c : cases) {
    // Each case starts from cleared memory, so the defaults come from the damaged file being
    // rejected.
    settings_reset();
    write_bytes(p, c.content);
    read_options();
    EXPECT_TRUE(option_on(kOptionNoteRadar)) << c.what;
    EXPECT_FALSE(option_on(kOptionSingleClick)) << c.what;
    // The code byte at the start of the active slot is 5 again after a damaged read.
    EXPECT_EQ(active_slot()[0], 5) << c.what;
    EXPECT_EQ(decipher_file(p, 4096).size(), 4096u) << c.what;  // rewritten valid
  }
  // A valid container of the wrong record length (a document file) too.
  settings_reset();
  Bytes doc(2068, 0x44);
  // A container that is valid but holds a 2068-byte record is rejected and replaced.
  write_container(p, doc);
  read_options();
  EXPECT_EQ(g_settings.options[0], 6);
  EXPECT_EQ(file_size(p), 4376);
}

TEST_F(Options, OptionsAndUserNameSurviveARestart) {
  read_options();
  set_option(kOptionSingleClick, true);
  set_option(kOptionHighRate, false);
  set_option(kOptionCounters, false);
  set_option(99, true);  // ignored
  set_option(-1, true);  // ignored
  // The return value is the number of name bytes stored.
  ASSERT_EQ(set_user_name("张三"), 4);
  EXPECT_FALSE(g_app.high_rate_option);

  Bytes rec = decipher_file(path("config.cfg"), 4096);
  ASSERT_EQ(rec.size(), 4096u);
  // Within slot 6, the single-click option is byte 150, high rate is 151 and counters is 157.
  EXPECT_EQ(rec[1801 + 150], 1);
  EXPECT_EQ(rec[1801 + 151], 0);
  EXPECT_EQ(rec[1801 + 157], 0);
  // The user name is stored at 3951.
  EXPECT_EQ(c_string(rec, 3951), "张三");

  settings_reset();
  read_options();
  EXPECT_TRUE(option_on(kOptionSingleClick));
  EXPECT_FALSE(option_on(kOptionHighRate));
  EXPECT_FALSE(option_on(kOptionCounters));
  EXPECT_TRUE(option_on(kOptionColourFrame));
  // Option 99 stays off after the restart, as its earlier set was ignored.
  EXPECT_FALSE(option_on(99));
  EXPECT_STREQ(user_name(), "张三");
  EXPECT_FALSE(g_app.high_rate_option);
}

TEST_F(Options, WriteStampsVersionAndHeader) {
  read_options();
  // Changes the header byte and both version words in memory, so the write has to put back 6 and
  // 3.x.300.
  g_settings.options[0] = 2;
  put_u32(active_slot() + 1, 1);
  put_u32(active_slot() + 9, 7);
  write_options();
  Bytes rec = decipher_file(path("config.cfg"), 4096);
  ASSERT_EQ(rec.size(), 4096u);
  EXPECT_EQ(rec[0], 6);
  EXPECT_EQ(le32(rec, 1802), 3u);
  EXPECT_EQ(le32(rec, 1810), 300u);
}

TEST_F(Options, UserNameKeepsAtMost24BytesAndWholeCharacters) {
  read_options();
  struct Case {
    std::string in;
    std::string kept;
  } cases[] = {
      {"", ""},
      {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwx"},
      // 'a' and twelve two-byte characters: the 12th would end at byte 25.
      {"a一二三四五六七八九十百千", "a一二三四五六七八九十百"},
      {"一二三四五六七八九十百千万", "一二三四五六七八九十百千"},
  };
  for (const Case& c : cases) {
    // The return value matches the stored byte count after truncation to 24 bytes, which never
    // splits a two-byte character.
    EXPECT_EQ(set_user_name(c.in.c_str()), static_cast<int>(c.kept.size())) << c.in;
    EXPECT_EQ(std::string(user_name()), c.kept);
  }
  // A longer name is cleared behind the new one, not left in the field.
  set_user_name("abcdefghij");
  set_user_name("xy");
  Bytes rec = decipher_file(path("config.cfg"), 4096);
  // Every byte of the 32-byte field after "xy" is zero in the stored record.
  for (int i = 2; i < 32; ++i) EXPECT_EQ(rec[3951 + i], 0) << i;
}

TEST_F(Options, UnwritableFileKeepsTheRecordInMemory) {
  // The folder does not exist, so the options file can be neither read nor written.
  snprintf(g_app.options_path, sizeof g_app.options_path, "%s/none/config.cfg", dir_.c_str());
  read_options();
  EXPECT_TRUE(option_on(kOptionHighRate));
  set_option(kOptionQuickNote, true);
  // Changes still take effect in memory without a file behind them.
  EXPECT_TRUE(option_on(kOptionQuickNote));
  EXPECT_EQ(g_settings.options[0], 6);
}

// [Recent-documents list]

// A document file that exists, and its list entry.
std::string touch_doc(const SettingsFiles& t, const std::string& path) {
  // A one-byte file is enough for an entry to count as existing. The fixture argument is not used.
  write_bytes(path, Bytes(1, 0));
  (void)t;
  return path;
}

std::string entry_path(int i) {
  // Reads the entry's path as a C string at its offset in the list record.
  return reinterpret_cast<const char*>(recent_entry(i) + kRecentPathOffset);
}
std::string entry_name(int i) {
  return reinterpret_cast<const char*>(recent_entry(i) + kRecentNameOffset);
}

void fill_list(const std::string& dir, int count) {
  for (int i = 0; i < count; ++i) {
    std::string name = "doc" + std::to_string(i) + ".qdx";
    // On a list with room, each add appends and returns the next index. On failure, ASSERT returns
    // only from this helper.
    ASSERT_EQ(add_recent(name.c_str(), (dir + "/" + name).c_str()), i);
  }
}

TEST_F(Recent, MissingFileIsCreatedEmpty) {
  read_recent();
  // The list record is a 4-byte count plus 20 entries of 2180 bytes, 4 + 20 × 2180 = 43604, held
  // in a 46360-byte container.
  EXPECT_EQ(file_size(path("table.cfg")), 46360);
  EXPECT_EQ(recent_count(), 0);
  EXPECT_EQ(decipher_file(path("table.cfg"), 43604), Bytes(43604, 0));
}

TEST_F(Recent, EntriesAreStoredAtTheirOffsets) {
  read_recent();
  ASSERT_EQ(add_recent("案件.qdx", "/home/u/案件.qdx"), 0);
  ASSERT_EQ(add_recent("b.qdx", "/b.qdx"), 1);
  recent_entry(1)[kRecentLockedOffset] = 1;
  recent_entry(1)[kRecentInUseOffset] = 1;
  write_recent();
  Bytes rec = decipher_file(path("table.cfg"), 43604);
  ASSERT_EQ(rec.size(), 43604u);
  EXPECT_EQ(le32(rec, 0), 2u);
  // Entry i starts at 4 + 2180 × i, with the name at +4 and the path at +132. The name is stored
  // without its extension.
  EXPECT_EQ(c_string(rec, 4 + 4), "案件");
  EXPECT_EQ(c_string(rec, 4 + 132), "/home/u/案件.qdx");
  // The locked flag is byte +0 of an entry and the in-use flag is byte +1.
  EXPECT_EQ(rec[4 + 2180], 1);      // locked
  EXPECT_EQ(rec[4 + 2180 + 1], 1);  // in use
  EXPECT_EQ(c_string(rec, 4 + 2180 + 4), "b");
  EXPECT_EQ(c_string(rec, 4 + 2180 + 132), "/b.qdx");
  EXPECT_EQ(rec[4 + 2 * 2180 + 4], 0);

  settings_reset();
  read_recent();
  EXPECT_EQ(recent_count(), 2);
  EXPECT_EQ(entry_name(0), "案件");
  EXPECT_EQ(entry_path(1), "/b.qdx");
  EXPECT_EQ(recent_entry(1)[kRecentLockedOffset], 1);
}

TEST_F(Recent, AddToAFullListOverwritesTheLastEntry) {
  read_recent();
  fill_list(dir_, 20);
  recent_entry(19)[kRecentLockedOffset] = 1;
  // A full list has no free slot, so the new entry replaces index 19.
  EXPECT_EQ(add_recent("new.qdx", "/x/new.qdx"), 19);
  EXPECT_EQ(recent_count(), 20);
  EXPECT_EQ(entry_path(19), "/x/new.qdx");
  EXPECT_EQ(entry_name(19), "new");
  // The whole entry is cleared before the new one is written.
  EXPECT_EQ(recent_entry(19)[kRecentLockedOffset], 0);  // nothing of the old entry stays
  EXPECT_EQ(entry_path(18), dir_ + "/doc18.qdx");
}

TEST_F(Recent, AddCutsTheExtensionAndRefusesUnstorablePaths) {
  read_recent();
  struct Case {
    std::string name, path;
    int index;
    std::string stored_name;
  } cases[] = {
      {"报告.qdx", "/a/报告.qdx", 0, "报告"},
      {"x.q", "/a/x.q", 1, ""},  // shorter than the cut
      {std::string(200, 'n') + ".qdx", "/a/long.qdx", 2, std::string(127, 'n')},
      {"p.qdx", std::string("/").append(258, 'p'), 3, "p"},  // 259 bytes: fits
      {"p.qdx", std::string("/").append(259, 'p'), -1, ""},  // 260 bytes: refused
      {"e.qdx", "", -1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(add_recent(c.name.c_str(), c.path.c_str()), c.index) << c.path.size();
    if (c.index >= 0) {
      EXPECT_EQ(entry_name(c.index), c.stored_name);
      EXPECT_EQ(entry_path(c.index), c.path);
    }
  }
  // Only the four accepted paths were added, and refused adds do not change the count.
  EXPECT_EQ(recent_count(), 4);
  EXPECT_EQ(add_recent(nullptr, "/a"), -1);
}

TEST_F(Recent, FindMatchesWholePathsOnly) {
  read_recent();
  EXPECT_EQ(find_recent("/a.qdx"), -1);  // empty list
  add_recent("a.qdx", "/a.qdx");
  add_recent("b.qdx", "/d/b.qdx");
  // A repeated add; find must still return 1, the first match.
  add_recent("b.qdx", "/d/b.qdx");
  struct Case {
    const char* path;
    int want;
  } cases[] = {
      {"/a.qdx", 0},  {"/d/b.qdx", 1}, {"/d/b.qd", -1}, {"/d/b.qdx/", -1},
      {"/A.qdx", -1}, {"", -1},        {nullptr, -1},
  };
  // The comparison is exact and case-sensitive: a prefix, an added slash or a different case does
  // not match.
  for (const Case& c : cases) EXPECT_EQ(find_recent(c.path), c.want) << (c.path ? c.path : "null");
}

TEST_F(Recent, PromoteMovesOneEntryToTheFront) {
  read_recent();
  fill_list(dir_, 8);
  recent_entry(5)[kRecentLockedOffset] = 1;
  promote_recent(5);
  // Entry 5 moves to the front, 0 to 4 shift down one place, and 6 and 7 stay where they were.
  const int order[8] = {5, 0, 1, 2, 3, 4, 6, 7};
  EXPECT_EQ(recent_count(), 8);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(entry_path(i), dir_ + "/doc" + std::to_string(order[i]) + ".qdx") << i;
  EXPECT_EQ(recent_entry(0)[kRecentLockedOffset], 1);  // flags travel with the entry
  // The slot past the count is still empty.
  EXPECT_EQ(entry_path(8), "");
  // The list was written.
  Bytes rec = decipher_file(path("table.cfg"), 43604);
  ASSERT_EQ(rec.size(), 43604u);
  EXPECT_EQ(c_string(rec, 4 + 132), dir_ + "/doc5.qdx");
  EXPECT_EQ(le32(rec, 0), 8u);
}

TEST_F(Recent, PromoteDoesNothingForTheFrontOrOutOfRange) {
  read_recent();
  fill_list(dir_, 8);
  Bytes before(g_settings.recent, g_settings.recent + kRecentSize);
  // Front, negative and past-the-count indexes leave every byte of the list unchanged.
  for (int index : {0, -1, 8, 20, 1000}) {
    promote_recent(index);
    EXPECT_EQ(Bytes(g_settings.recent, g_settings.recent + kRecentSize), before) << index;
  }
  // A one-entry list cannot change either.
  settings_reset();
  unlink(path("table.cfg").c_str());
  read_recent();
  fill_list(dir_, 1);
  // Index 1 is past the end of a one-entry list.
  promote_recent(1);
  EXPECT_EQ(recent_count(), 1);
  EXPECT_EQ(entry_path(0), dir_ + "/doc0.qdx");
}

TEST_F(Recent, PromoteOfTheLastEntryOfAFullList) {
  read_recent();
  fill_list(dir_, 20);
  promote_recent(19);
  EXPECT_EQ(recent_count(), 20);
  EXPECT_EQ(entry_path(0), dir_ + "/doc19.qdx");
  for (int i = 1; i < 20; ++i)
    EXPECT_EQ(entry_path(i), dir_ + "/doc" + std::to_string(i - 1) + ".qdx");
}

TEST_F(Recent, PruneDropsEntriesWhoseFileIsGone) {
  read_recent();
  fill_list(dir_, 6);
  // Only docs 0, 2 and 5 exist; fill_list creates no files.
  for (int i : {0, 2, 5}) touch_doc(*this, dir_ + "/doc" + std::to_string(i) + ".qdx");
  prune_recent();
  EXPECT_EQ(recent_count(), 3);
  EXPECT_EQ(entry_path(0), dir_ + "/doc0.qdx");
  EXPECT_EQ(entry_path(1), dir_ + "/doc2.qdx");
  EXPECT_EQ(entry_path(2), dir_ + "/doc5.qdx");
  // The freed slots after the count are cleared, name as well as path.
  EXPECT_EQ(entry_path(3), "");
  EXPECT_EQ(entry_name(3), "");
  settings_reset();
  read_recent();
  EXPECT_EQ(recent_count(), 3);
  EXPECT_EQ(entry_path(2), dir_ + "/doc5.qdx");
}

TEST_F(Recent, PruneWithNothingMissingWritesNothing) {
  read_recent();
  fill_list(dir_, 3);
  for (int i = 0; i < 3; ++i) touch_doc(*this, dir_ + "/doc" + std::to_string(i) + ".qdx");
  // With the file removed, any write by prune would create it again.
  unlink(path("table.cfg").c_str());
  prune_recent();
  EXPECT_EQ(recent_count(), 3);
  EXPECT_FALSE(file_exists(path("table.cfg")));
}

TEST_F(Recent, PruneOfEveryEntryLeavesAnEmptyList) {
  read_recent();
  fill_list(dir_, 20);
  prune_recent();
  EXPECT_EQ(recent_count(), 0);
  // Pruning every entry writes an all-zero record.
  EXPECT_EQ(decipher_file(path("table.cfg"), 43604), Bytes(43604, 0));
}

TEST_F(Recent, ImpossibleContentOfAValidFileIsMadeSafe) {
  struct Case {
    uint32_t count;
    int want;
  } cases[] = {{50, 20}, {0xFFFFFFFF, 0}, {3, 3}};
  for (const Case& c : cases) {
    Bytes rec(43604, 0);
    set_le32(rec, 0, c.count);
    // Every entry filled to the brim: no terminating zero anywhere.
    for (int i = 0; i < 20; ++i) memset(&rec[4 + 2180 * i + 4], 'a', 2176);
    write_container(path("table.cfg"), rec);
    settings_reset();
    read_recent();
    EXPECT_EQ(recent_count(), c.want) << c.count;
    EXPECT_EQ(le32(Bytes(g_settings.recent, g_settings.recent + 4), 0), uint32_t(c.want));
    for (int i = 0; i < c.want; ++i) {
      // Reading cuts each path at 259 bytes and each name at 127.
      EXPECT_EQ(entry_path(i).size(), 259u);
      EXPECT_EQ(entry_name(i).size(), 127u);
    }
    // Entries past the count are zeroed in memory.
    for (int i = c.want; i < 20; ++i) EXPECT_EQ(entry_path(i), "") << i;  // zero after the count
  }
}

TEST_F(Recent, DamagedListReadsAsEmpty) {
  // Bytes of the right container size that do not decipher give an empty list, and a valid empty
  // list is rewritten.
  write_bytes(path("table.cfg"), Bytes(46360, 0x99));
  read_recent();
  EXPECT_EQ(recent_count(), 0);
  EXPECT_EQ(decipher_file(path("table.cfg"), 43604), Bytes(43604, 0));
}

}  // namespace
