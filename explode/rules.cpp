// [SECTION] RULES
// The delimiter tables, the flags of the active rule block and the panel's
// changes to them. Every change is saved to the active rule file at once
// and tells the draft areas to re-explode.
#include <cstring>

#include "explode/explode.h"

namespace {

// Default flags: , . ; ! ? and 。 ， ； ？ ！
constexpr int kDefaultSingle[] = {5, 7, 10, 23, 24};
constexpr int kDefaultA1[] = {1};
constexpr int kDefaultA3[] = {2, 3, 5, 6};

constexpr RuleSet make_default_rules() {
  RuleSet r{};
  for (int i : kDefaultSingle) r.block[kRuleTableOffsets[kRuleSingle] + i] = kRuleOn;
  for (int i : kDefaultA1) r.block[kRuleTableOffsets[kRuleMarkA1] + i] = kRuleOn;
  for (int i : kDefaultA3) r.block[kRuleTableOffsets[kRuleMarkA3] + i] = kRuleOn;
  return r;
}
constexpr RuleSet kDefaultRules = make_default_rules();

// Index of each byte in the single-byte table, -1 for none: the tokenizer
// asks for every byte of a line.
struct SingleIndex {
  int8_t of[256];
};
constexpr SingleIndex make_single_index() {
  SingleIndex s{};
  for (int b = 0; b < 256; b++) s.of[b] = -1;
  for (int i = 0; i < kSingleDelimiterCount; i++)
    s.of[kSingleDelimiters[i]] = static_cast<int8_t>(i);
  return s;
}
constexpr SingleIndex kSingleIndex = make_single_index();

bool in_table(int table, int index) {
  return table >= 0 && table < kRuleTableCount && index >= 0 && index < kRuleTableCounts[table];
}

uint8_t& flag_byte(int table, int index) { return g_rules.block[kRuleTableOffsets[table] + index]; }

void keep_always_on() {
  flag_byte(kRuleMarkA1, kAlwaysOnA1) = kRuleOn;
  flag_byte(kRuleMarkA3, kAlwaysOnA3) = kRuleOn;
}

void rules_changed() {
  rules_save();
  g_rules.generation++;
  if (g_rules.changed) g_rules.changed();
}

void fill_spans(uint8_t value) {
  for (int t = 0; t < kRuleTableCount; t++)
    memset(g_rules.block + kRuleTableOffsets[t], value, kRuleTableSpan);
}

}  // namespace

// The tokenizer works before any file is read: the defaults from the start.
constinit RuleSet g_rules = kDefaultRules;

void rules_default_block(uint8_t block[kRuleBlockSize]) {
  memcpy(block, kDefaultRules.block, kRuleBlockSize);
}

void rules_reset() { g_rules = kDefaultRules; }

int rule_flag(int table, int index) {
  return in_table(table, index) && flag_byte(table, index) == kRuleOn ? 1 : 0;
}

void rules_toggle(int table, int index) {
  if (!in_table(table, index)) return;
  uint8_t& f = flag_byte(table, index);
  // 0 and 1 swap; any other value counts as off and becomes on.
  f = f == kRuleOn ? kRuleOff : kRuleOn;
  if (table != kRuleSingle) keep_always_on();
  rules_changed();
}

void rules_all_on() {
  fill_spans(kRuleOn);
  rules_changed();
}

void rules_all_off() {
  fill_spans(kRuleOff);
  keep_always_on();
  rules_changed();
}

int single_delimiter(uint8_t byte) {
  int i = kSingleIndex.of[byte];
  return i >= 0 && flag_byte(kRuleSingle, i) == kRuleOn ? byte : 0;
}

int chinese_delimiter(uint8_t lead, uint8_t second) {
  if (second == 0xFF) return 0;
  int table;
  const uint8_t* seconds;
  if (lead == kMarkLeadA1) {
    table = kRuleMarkA1;
    seconds = kMarkA1Seconds;
  } else if (lead == kMarkLeadA3) {
    table = kRuleMarkA3;
    seconds = kMarkA3Seconds;
  } else {
    return 0;
  }
  for (int i = 0; i < kRuleTableCounts[table]; i++)
    if (seconds[i] == second) return flag_byte(table, i) == kRuleOn ? mark_code(lead, second) : 0;
  return 0;
}
