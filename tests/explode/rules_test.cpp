// Rule files and bang.cfg in a scratch base folder: what start-up makes,
// how stale, foreign and damaged files are recovered, and the panel's
// changes as they reach the disk.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "explode/explode.h"
#include "tests/explode/bytes_fixture.h"

namespace {

bool exists(const std::string& path) { return std::filesystem::exists(path); }

// The default block spelled out byte by byte, independent of the code.
Bytes expected_default_block() {
  // Starts all zeros so every flag not listed below stays off; the three tables start at bytes 0,
  // 300 and 600, the same ranges the all-on test fills.
  Bytes b(kRuleBlockSize, 0);
  for (int i : {5, 7, 10, 23, 24}) b[i] = 1;  // , . ; ! ?
  b[300 + 1] = 1;                             // 。
  for (int i : {2, 3, 5, 6}) b[600 + i] = 1;  // ， ； ？ ！
  return b;
}

// bang.cfg naming a path: the path, then zeros to 1024 bytes.
Bytes bang_naming(const std::string& path) {
  Bytes b(kBangFileSize, 0);
  std::copy(path.begin(), path.end(), b.begin());
  return b;
}

// A rule block with only the given single-byte flags on.
Bytes block_with_single(std::initializer_list<int> on) {
  Bytes b(kRuleBlockSize, 0);
  for (int i : on) b[i] = 1;
  return b;
}

class RulesTest : public ::testing::Test {
 protected:
  // Resets the global rule state before each test so nothing loaded by an earlier test carries
  // over; mkdtemp replaces the XXXXXX in the writable string in place, so the folder name is read
  // back only after the call succeeds.
  void SetUp() override {
    rules_reset();
    std::string pattern = std::filesystem::temp_directory_path().string() + "/brevix_rules_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
  }
  // The error_code overload of remove_all lets a failed cleanup pass without throwing out of
  // TearDown.
  void TearDown() override {
    rules_reset();
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }
  std::string at(const std::string& name) const { return base_ + "/" + name; }
  // Copies the in-memory block into Bytes so it can be compared with file contents and expected
  // blocks through EXPECT_EQ.
  Bytes block() const { return Bytes(g_rules.block, g_rules.block + kRuleBlockSize); }

  std::string base_;
};

TEST_F(RulesTest, FirstStartMakesBothFilesWithTheirExactBytes) {
  // Across these tests rules_load returns 1 when it had to create or repair a file, 0 when it read
  // existing files unchanged, and -1 when the base folder is missing.
  EXPECT_EQ(rules_load(base_.c_str()), 1);
  EXPECT_EQ(read_bytes(at("default.br")), expected_default_block());
  EXPECT_EQ(read_bytes(at("bang.cfg")), bang_naming(at("default.br")));
  EXPECT_EQ(block(), expected_default_block());
  EXPECT_STREQ(g_rules.display_name, "default.br");
  EXPECT_EQ(std::string(g_rules.path), at("default.br"));

  // The second start reads what the first wrote.
  rules_reset();
  // Nothing needed repair this time, hence 0 rather than 1.
  EXPECT_EQ(rules_load(base_.c_str()), 0);
  EXPECT_EQ(block(), expected_default_block());
}

TEST_F(RulesTest, StaleBangCfgIsRewrittenToNameDefaultBr) {
  // A default.br the user changed is kept, not replaced.
  Bytes mine = block_with_single({0, 5});
  write_bytes(at("default.br"), mine);
  // A file that is not a rule file is never read, nor written over.
  write_bytes(at("notes.txt"), Bytes(10, 'x'));
  std::filesystem::create_directory(at("folder.br"));
  // Four ways bang.cfg can name nothing usable: a file that is gone, a file without the .br
  // suffix, a folder whose name ends in .br, and no name at all.
  const char* stale[] = {"deleted.br", "notes.txt", "folder.br", ""};
  for (const char* name : stale) {
    SCOPED_TRACE(name);
    rules_reset();
    // The empty case writes a bang.cfg that names nothing; at("") would have named the base folder
    // with a trailing slash instead.
    write_bytes(at("bang.cfg"), bang_naming(name[0] ? at(name) : ""));
    EXPECT_EQ(rules_load(base_.c_str()), 1);
    EXPECT_EQ(read_bytes(at("bang.cfg")), bang_naming(at("default.br")));
    EXPECT_EQ(read_bytes(at("default.br")), mine);
    EXPECT_EQ(block(), mine);
  }
  // Unlike the damaged rule files further down, the rejected notes.txt is neither rewritten nor
  // copied aside.
  EXPECT_EQ(read_bytes(at("notes.txt")), Bytes(10, 'x'));
  EXPECT_FALSE(exists(at("notes.txt.damaged")));
}

TEST_F(RulesTest, WindowsPathsAreLookedForUnderTheBaseFolder) {
  std::filesystem::create_directory(at("rules"));
  Bytes mine = block_with_single({7, 19, 20});
  write_bytes(at("rules/mine.br"), mine);
  struct Case {
    const char* bang;
    bool found;
  };
  const Case cases[] = {
      {"D:\\Tools\\Brevix\\rules\\mine.br", true},  // the folders before "rules" are not here
      {"C:\\rules\\mine.br", true},
      {"rules\\mine.br", true},
      {"C:\\..\\rules\\mine.br", true},  // ".." is dropped like any folder in front
      {"C:mine.br", false},              // only rules/mine.br exists, not base/mine.br
      {"E:\\Tools\\other.br", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bang);
    rules_reset();
    write_bytes(at("bang.cfg"), bang_naming(c.bang));
    // The return value is not checked here; each case is judged only by the chosen path, the block
    // and bang.cfg.
    rules_load(base_.c_str());
    if (c.found) {
      EXPECT_EQ(std::string(g_rules.path), at("rules/mine.br"));
      EXPECT_EQ(block(), mine);
      EXPECT_STREQ(g_rules.display_name, "mine.br");
      // bang.cfg stays as Windows wrote it.
      EXPECT_EQ(read_bytes(at("bang.cfg")), bang_naming(c.bang));
    } else {
      // When the name cannot be found under the base folder, the load falls back to default.br and
      // bang.cfg is rewritten to name it.
      EXPECT_EQ(std::string(g_rules.path), at("default.br"));
      EXPECT_EQ(read_bytes(at("bang.cfg")), bang_naming(at("default.br")));
    }
  }
}

TEST_F(RulesTest, WindowsPathsNeverLeadOutOfTheBaseFolder) {
  // A damaged rule file beside the base folder: reaching it would write it
  // over.
  std::filesystem::create_directory(at("inner"));
  // outside.br is ten bytes, so if the ".." were honoured the loader would treat it as damaged and
  // overwrite it; the check on it below shows it was never reached.
  write_bytes(at("outside.br"), Bytes(10, 'x'));
  std::string inner = at("inner");
  write_bytes(inner + "/bang.cfg", bang_naming("C:\\..\\outside.br"));
  rules_load(inner.c_str());
  EXPECT_EQ(std::string(g_rules.path), inner + "/default.br");
  EXPECT_EQ(read_bytes(at("outside.br")), Bytes(10, 'x'));
}

TEST_F(RulesTest, DamagedRuleFilesGiveTheDefaultsAndAreKeptAside) {
  struct Case {
    const char* what;
    size_t size;
  };
  const Case cases[] = {{"empty", 0},       {"one byte", 1},       {"one short", 1023},
                        {"one over", 1025}, {"four blocks", 4096}, {"a megabyte", 1 << 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rules_reset();
    // Filling with 1 makes any partial read show up as flags that differ from the defaults.
    Bytes damaged(c.size, 1);  // every flag on, as far as it goes
    write_bytes(at("mine.br"), damaged);
    write_bytes(at("bang.cfg"), bang_naming(at("mine.br")));
    // Clears the copy set aside by the previous case, so the read below shows only this case's
    // copy.
    std::filesystem::remove(at("mine.br.damaged"));
    EXPECT_EQ(rules_load(base_.c_str()), 1);
    // Never read in part: the defaults, whole.
    EXPECT_EQ(block(), expected_default_block());
    // The damaged bytes are kept under the name plus ".damaged", the original name is rewritten
    // with the defaults, and that file stays the active one rather than default.br.
    EXPECT_EQ(read_bytes(at("mine.br.damaged")), damaged);
    EXPECT_EQ(read_bytes(at("mine.br")), expected_default_block());
    EXPECT_EQ(std::string(g_rules.path), at("mine.br"));
  }
}

TEST_F(RulesTest, DamagedBangCfgIsKeptAsideAndNamesDefaultBr) {
  write_bytes(at("mine.br"), block_with_single({1}));
  struct Case {
    const char* what;
    Bytes bang;
  };
  // no_nul fills the whole size with no terminator; short_one and long_one are made from a valid
  // naming, long_one keeping the whole name padded with zeros, so it is rejected for its size
  // alone.
  Bytes no_nul(kBangFileSize, 'a');
  Bytes short_one = bang_naming(at("mine.br"));
  short_one.resize(100);
  Bytes long_one = bang_naming(at("mine.br"));
  long_one.resize(2000, 0);
  const Case cases[] = {
      {"empty", {}}, {"short", short_one}, {"long", long_one}, {"no NUL", no_nul}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rules_reset();
    write_bytes(at("bang.cfg"), c.bang);
    EXPECT_EQ(rules_load(base_.c_str()), 1);
    EXPECT_EQ(read_bytes(at("bang.cfg.damaged")), c.bang);
    EXPECT_EQ(read_bytes(at("bang.cfg")), bang_naming(at("default.br")));
    EXPECT_EQ(block(), expected_default_block());
  }
}

TEST_F(RulesTest, NoWritableBaseFolderLeavesTheDefaultsInMemory) {
  std::string missing = at("not-there");
  // A missing base folder is not created; the defaults stay in memory only.
  EXPECT_EQ(rules_load(missing.c_str()), -1);
  EXPECT_EQ(block(), expected_default_block());
  EXPECT_FALSE(exists(missing));
}

TEST_F(RulesTest, ToggleSavesAndTheTwoFixedMarksStayOn) {
  rules_load(base_.c_str());
  // The lambda captures nothing, so it reaches the local count through a static pointer set just
  // before it.
  int calls = 0;
  static int* counter;
  counter = &calls;
  g_rules.changed = [] { ++*counter; };
  int generation = g_rules.generation;

  rules_toggle(kRuleSingle, 5);  // "," off
  EXPECT_EQ(rule_flag(kRuleSingle, 5), 0);
  EXPECT_EQ(read_bytes(at("default.br"))[5], 0);
  rules_toggle(kRuleSingle, kBlankIndex);  // "Blank" on
  EXPECT_EQ(read_bytes(at("default.br"))[0], 1);

  rules_toggle(kRuleMarkA1, kAlwaysOnA1);  // "。"
  rules_toggle(kRuleMarkA3, kAlwaysOnA3);  // "，"
  EXPECT_EQ(rule_flag(kRuleMarkA1, kAlwaysOnA1), 1);
  EXPECT_EQ(rule_flag(kRuleMarkA3, kAlwaysOnA3), 1);
  rules_toggle(kRuleMarkA3, 0);  // "（" on
  EXPECT_EQ(read_bytes(at("default.br"))[600], 1);
  // Five toggles give five calls and five generation steps: a toggle of a fixed mark still counts
  // as a change even though its flag stays 1.
  EXPECT_EQ(calls, 5);
  EXPECT_EQ(g_rules.generation, generation + 5);

  // A flag byte that is neither 0 nor 1 counts as off and toggles on.
  g_rules.block[3] = 7;
  EXPECT_EQ(rule_flag(kRuleSingle, 3), 0);
  // single_delimiter reads the same byte, so the stray 7 also keeps '[' from cutting.
  EXPECT_EQ(single_delimiter('['), 0);
  rules_toggle(kRuleSingle, 3);
  EXPECT_EQ(g_rules.block[3], 1);
}

TEST_F(RulesTest, AllOffLeavesExactlyTheFixedMarksAndAllOnFillsTheThreeRanges) {
  rules_load(base_.c_str());
  // After all-off only bytes 301 and 602 stay 1, which are kAlwaysOnA1 and kAlwaysOnA3 within the
  // tables at 300 and 600.
  rules_all_off();
  Bytes off(kRuleBlockSize, 0);
  off[301] = 1;  // 。
  off[602] = 1;  // ，
  EXPECT_EQ(block(), off);
  EXPECT_EQ(read_bytes(at("default.br")), off);

  rules_all_on();
  Bytes on(kRuleBlockSize, 0);
  // Each table is 100 bytes long; bytes between and after the tables stay 0 even when everything
  // is on.
  for (int from : {0, 300, 600}) std::fill(on.begin() + from, on.begin() + from + 100, 1);
  EXPECT_EQ(block(), on);
  EXPECT_EQ(read_bytes(at("default.br")), on);
}

TEST_F(RulesTest, OnlyNamesEndingInDotBrFromTheirFirstDotAreRuleFiles) {
  struct Case {
    const char* path;
    bool accepted;
  };
  // The suffix is taken from the first dot of the last path part, and "/" or "\" both end a
  // folder: "rules.old.br" gives ".old.br" and is refused, while the dot in "my.rules" or "x.y"
  // does not count. The comparison is case-sensitive, so ".BR" is refused.
  const Case cases[] = {
      {"rules.br", true},
      {"rules.old.br", false},
      {"/home/u/my.rules/a.br", true},
      {"/home/u/my.rules/a", false},
      {"rules.BR", false},
      {"rules.br.bak", false},
      {"rules", false},
      {"", false},
      {"C:\\x.y\\rules.br", true},
  };
  for (const Case& c : cases) EXPECT_EQ(rule_file_name_accepted(c.path), c.accepted) << c.path;
}

TEST_F(RulesTest, OpeningARuleFileSwitchesBangCfgAndRefusesOtherNames) {
  rules_load(base_.c_str());
  Bytes old_rules = block_with_single({0, 1});
  Bytes new_rules = block_with_single({2, 3});
  write_bytes(at("rules.old.br"), old_rules);
  write_bytes(at("rules.br"), new_rules);

  // A refused name returns -1 and leaves both bang.cfg and the loaded block as they were.
  EXPECT_EQ(rules_open_file(at("rules.old.br").c_str()), -1);
  EXPECT_EQ(read_bytes(at("bang.cfg")), bang_naming(at("default.br")));
  EXPECT_EQ(block(), expected_default_block());

  EXPECT_EQ(rules_open_file(at("rules.br").c_str()), 0);
  EXPECT_EQ(read_bytes(at("bang.cfg")), bang_naming(at("rules.br")));
  EXPECT_EQ(block(), new_rules);
  EXPECT_STREQ(g_rules.display_name, "rules.br");

  // Changes now go to rules.br.
  rules_toggle(kRuleSingle, 7);
  EXPECT_EQ(read_bytes(at("rules.br"))[7], 1);
  EXPECT_EQ(read_bytes(at("default.br")), expected_default_block());
}

TEST_F(RulesTest, SaveAsWritesTheBlockAndKeepsTheActiveFile) {
  rules_load(base_.c_str());
  rules_toggle(kRuleSingle, 0);
  // Save-as writes the current block, including the toggle just made, but does not switch the
  // active file, so the later toggle of index 1 is not written to the copy.
  ASSERT_EQ(rules_save_as(at("copy.br").c_str()), 0);
  EXPECT_EQ(read_bytes(at("copy.br")), block());
  EXPECT_EQ(read_bytes(at("bang.cfg")), bang_naming(at("default.br")));
  rules_toggle(kRuleSingle, 1);
  EXPECT_EQ(read_bytes(at("copy.br"))[1], 0) << "the copy is not the active file";
}

TEST_F(RulesTest, DelimiterCodesFollowTheFlags) {
  struct Case {
    int table, index;
    uint8_t lead, second;  // lead 0: a single-byte delimiter in `second`
    int code_on;
  };
  // An enabled double-byte mark yields second * 256 + lead: lead 0xA1 with second 0xA3 gives
  // 0xA3A1; a single byte yields itself, so ' ' gives 0x20.
  const Case cases[] = {
      {kRuleSingle, 0, 0, ' ', ' '},         {kRuleSingle, 18, 0, '\\', '\\'},
      {kRuleSingle, 24, 0, '?', '?'},        {kRuleMarkA1, 1, 0xA1, 0xA3, 0xA3A1},  // 。
      {kRuleMarkA1, 15, 0xA1, 0xAD, 0xADA1},                                        // …
      {kRuleMarkA3, 2, 0xA3, 0xAC, 0xACA3},                                         // ，
      {kRuleMarkA3, 6, 0xA3, 0xA1, 0xA1A3},                                         // ！
  };
  // Works on the in-memory block only; no base folder was loaded in this test.
  rules_all_on();
  for (const Case& c : cases) {
    int got = c.lead ? chinese_delimiter(c.lead, c.second) : single_delimiter(c.second);
    EXPECT_EQ(got, c.code_on) << c.table << "/" << c.index;
  }
  rules_all_off();
  for (const Case& c : cases) {
    // The two fixed marks keep their codes even after all-off; every other case must give 0.
    bool fixed = (c.table == kRuleMarkA1 && c.index == kAlwaysOnA1) ||
                 (c.table == kRuleMarkA3 && c.index == kAlwaysOnA3);
    int got = c.lead ? chinese_delimiter(c.lead, c.second) : single_delimiter(c.second);
    EXPECT_EQ(got, fixed ? c.code_on : 0) << c.table << "/" << c.index;
  }
  // Bytes outside the tables, and 0xFF, never cut.
  rules_all_on();
  EXPECT_EQ(single_delimiter('a'), 0);
  EXPECT_EQ(single_delimiter(0xFF), 0);
  EXPECT_EQ(chinese_delimiter(0xA1, 0xFF), 0);
  // 0xB0 is not a lead byte of either mark table, so the pair is not looked up at all.
  EXPECT_EQ(chinese_delimiter(0xB0, 0xA1), 0);
  EXPECT_EQ(chinese_delimiter(0xA3, 0xB0), 0);  // ０ is not a mark
}

}  // namespace
