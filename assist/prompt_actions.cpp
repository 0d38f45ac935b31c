// Style choices, the instruction texts of the actions, the draft requests
// and the one pending draft action.
//
// Index:
// [SECTION] Styles
// [SECTION] Instructions
// [SECTION] Draft requests
// [SECTION] Pending action
#include <cstring>
#include <iterator>

#include "assist/prompt.h"
#include "assist/prompt_text.h"

static_assert(kStyleGroupCount == 4);  // one start value per group below
// Each group starts Empty; the options are value-initialised to 0, which is kOptionOff, so the
// state is consistent with recompute_group.
StyleChoices g_style{{kGroupEmpty, kGroupEmpty, kGroupEmpty, kGroupEmpty}, {}};
// Slot and paragraph are -1 whenever no action waits.
PendingAction g_pending_action{kNoAction, -1, -1};

// [SECTION] Styles

const char kStyleOptions[kStyleGroupCount][kMaxStyleOptions][kStyleOptionSize] = {
    {"文案专家"},
    {"小学生", "键盘侠", "女生"},
    {"严谨", "丰富", "惜字如金", "浪漫"},
    {"小红书", "朋友圈", "报告", "论文"},
};
// A group's part is its chosen options followed by this clause, so each clause ends in a separator
// that lets the next group's part follow directly.
const char* const kStyleClauses[kStyleGroupCount] = {
    "的角色、",
    "的表达方式，",
    "的书写风格，",
    "的正文风格，",
};

namespace {

// Opens a styled instruction only for actions whose styled text does not replace the whole
// instruction; kAskPlain already carries the same opening for the unstyled case.
constexpr char kStyledOpening[] = "以上是提交给你的内容，请根据我给出的行业，要求你以";
constexpr char kOptionJoin[] = "+";

bool group_in_range(int group) { return group >= 0 && group < kStyleGroupCount; }

// A group is Chosen while at least one option is On. Example: Manner with only 女生 On, toggled off,
// falls back to Empty.
void recompute_group(int group) {
  g_style.group[group] = kGroupEmpty;
  for (int o = 0; o < kMaxStyleOptions; o++)
    if (g_style.option[group][o] == kOptionOn) g_style.group[group] = kGroupChosen;
}

}  // namespace

// Counts options up to the first empty string, giving 1, 3, 4 and 4 for the four groups. An
// out-of-range group gives 0.
int style_option_count(int group) {
  if (!group_in_range(group)) return 0;
  int n = 0;
  while (n < kMaxStyleOptions && kStyleOptions[group][n][0]) n++;
  return n;
}

void style_clear_group(int group) {
  if (!group_in_range(group)) return;
  g_style.group[group] = kGroupEmpty;
  for (int o = 0; o < kMaxStyleOptions; o++) g_style.option[group][o] = kOptionOff;
}

void style_toggle_option(int group, int option) {
  // Because the count is 0 for a group out of range, this single check also rejects bad groups
  // before they index g_style.
  if (option < 0 || option >= style_option_count(group)) return;
  int32_t& state = g_style.option[group][option];
  state = state == kOptionOn ? kOptionOff : kOptionOn;
  recompute_group(group);
}

bool style_any_chosen() {
  for (int g = 0; g < kStyleGroupCount; g++)
    if (g_style.group[g] != kGroupEmpty) return true;
  return false;
}

// [SECTION] Instructions

namespace {

constexpr char kAskPlain[] = "以上是提交给你的内容，请根据我给出的行业，回答以下问题：\n";
constexpr char kAskStyled[] = "回答以下问题：\n";
// The comma after 这段内容 is ASCII and followed by a space.
constexpr char kRewriteParagraphPlain[] =
    "以上是提交给你的内容，改写以下这段内容, 字数上下不超过30%：\n";
constexpr char kRewriteParagraphStyled[] = "改写以下内容，字数上下不超过30%：\n";
constexpr char kShortenParagraphPlain[] = "理解以下这段内容，将它缩写为一半字数：\n";
constexpr char kShortenParagraphStyled[] = "将以下内容进行缩写，要求为一半字数，不需要注释：\n";
constexpr char kExpandParagraphPlain[] = "理解以下这段内容，将它扩展写一倍字数：\n";
constexpr char kExpandParagraphStyled[] = "将以下内容进行扩写，要求扩写50到100字，不需要注释：\n";
constexpr char kRewriteSentencePlain[] =
    "改写以下这句话，要求字数不超过原句，不要加其他说明，不要扩展内容，不要理解为标题，"
    "不要写一篇文章，句尾不要加任何标点符号：\n";
// Here the comma after 这句话 is ASCII and followed by a space.
constexpr char kRewriteSentenceStyled[] =
    "改写以下这句话, 要求字数不超过原句，不要加其他说明，不要扩展内容，不要理解为标题，"
    "不要写一篇文章，句尾不要加任何标点符号：\n";
constexpr char kShortenSentence[] =
    "缩写以下这句话，不要加其他说明，不要扩展内容，不要理解为标题，不要写一篇文章，"
    "句尾不要加任何标点符号：\n";
constexpr char kExpandSentence[] =
    "扩写以下这句话，要求扩写字数不超过100字，不要加其他说明，不要理解为标题，"
    "不要写一篇文章，句尾不要加任何标点符号：\n";
constexpr char kSentenceToChinese[] =
    "把以下这段内容翻译成中文，不要加其他说明，不要扩展内容，不要理解为标题，"
    "不要写一篇文章，句尾不要加任何标点符号：\n";
constexpr char kSentenceToEnglish[] =
    "把以下这段内容翻译成英文，不要加其他说明，不要扩展内容，不要理解为标题，"
    "不要写一篇文章，句尾不要加任何标点符号：\n";
constexpr char kSentenceToJapanese[] =
    "把以下这段内容翻译成日文，不要加其他说明，不要扩展内容，不要理解为标题，"
    "不要写一篇文章，句尾不要加任何标点符号：\n";

// Checks that the opening plus the longest text that follows the clauses fits in the space left
// after four full group parts, so the action's own words are never cut.
static_assert(sizeof kStyledOpening + sizeof kRewriteSentenceStyled <
              kInstructionSize - kStyleGroupCount * kStylePartSize);

// With a style chosen, the styled text follows the opening and the style
// clauses, or (replaces) stands alone.
struct Instruction {
  // instruction_text's wording is chosen from the style state: plain when nothing is chosen,
  // otherwise styled.
  const char* plain;  // null: the action has no instruction
  const char* styled;
  // When true, a chosen style makes the styled text stand alone, without the opening and clauses.
  bool replaces;
};

// Actions 0 to 14; 15 to 20 are 9 to 14 on the rewrite area.
constexpr Instruction kInstructions[] = {
    {kAskPlain, kAskStyled, false},                            // 0 ask, board
    {kAskPlain, kAskStyled, false},                            // 1 ask, case
    {kRewriteParagraphPlain, kRewriteParagraphStyled, false},  // 2
    {nullptr, nullptr, false},                                 // 3
    {kShortenParagraphPlain, kShortenParagraphStyled, true},   // 4
    {kExpandParagraphPlain, kExpandParagraphStyled, true},     // 5
    {nullptr, nullptr, false},                                 // 6, 7, 8 translate a
    {nullptr, nullptr, false},                                 // paragraph without
    {nullptr, nullptr, false},                                 // an instruction
    {kRewriteSentencePlain, kRewriteSentenceStyled, false},    // 9
    {kShortenSentence, kShortenSentence, true},                // 10
    {kExpandSentence, kExpandSentence, true},                  // 11
    {kSentenceToChinese, kSentenceToChinese, true},            // 12
    {kSentenceToEnglish, kSentenceToEnglish, true},            // 13
    {kSentenceToJapanese, kSentenceToJapanese, true},          // 14
};
// One entry for each action below the rewrite-area range, so instruction_of can index directly
// after mapping.
static_assert(std::size(kInstructions) == kFirstRewriteAreaAction);

const Instruction* instruction_of(int action) {
  // Maps the rewrite-area actions onto the sentence actions: 17 minus 6 gives 11, expand a
  // sentence.
  if (action >= kFirstRewriteAreaAction && action < kActionCount) action -= kSentenceActionsPerArea;
  // Null for negative numbers, numbers past 20, and the entries without text (3, 6, 7, 8).
  if (action < 0 || action >= kFirstRewriteAreaAction || !kInstructions[action].plain)
    return nullptr;
  return &kInstructions[action];
}

// One group's part: its chosen options joined by "+", then its clause.
void append_group_part(PromptText* t, int group) {
  // The part is built in its own buffer so that one group's options can pass at most
  // kStylePartSize and cannot push the action text out of the instruction.
  char part[kStylePartSize];
  PromptText p;
  prompt_text_start(&p, part, sizeof part, kUtf8PerWide * kStylePartSize);
  bool first = true;
  for (int o = 0; o < style_option_count(group); o++) {
    if (g_style.option[group][o] != kOptionOn) continue;
    if (!first) prompt_append(&p, kOptionJoin);
    prompt_append(&p, kStyleOptions[group][o], kStyleOptionSize);
    first = false;
  }
  prompt_append(&p, kStyleClauses[group]);
  // Appends only p.len bytes, the part as it was actually kept.
  prompt_append(t, part, p.len);
}

}  // namespace

// Example: no style chosen, action 0 gives kAskPlain. With only 女生 chosen, action 10 gives
// kShortenSentence alone. With only 女生 chosen, action 0 gives the opening, then "女生的表达方式，", then
// "回答以下问题：\n".
int instruction_text(int action, char* out, int cap) {
  const Instruction* found = instruction_of(action);
  if (!found) return -1;
  const Instruction& in = *found;
  PromptText t;
  prompt_text_start(&t, out, cap, kUtf8PerWide * cap);
  if (!style_any_chosen()) {
    prompt_append(&t, in.plain);
  } else if (in.replaces) {
    prompt_append(&t, in.styled);
  } else {
    prompt_append(&t, kStyledOpening);
    for (int g = 0; g < kStyleGroupCount; g++)
      if (g_style.group[g] == kGroupChosen) append_group_part(&t, g);
    prompt_append(&t, in.styled);
  }
  return t.len;
}

// [SECTION] Draft requests

namespace {

constexpr char kRawHeading[] = "以下是原始信息：\n";
constexpr char kRawEnd[] = "。";  // "%s。" per node
constexpr char kRequestEnd[] = "\n";
// Actions 6, 7, 8: the prefix, then the paragraph, and nothing after it.
constexpr const char* kTranslatePrefix[] = {
    "把以下这段内容翻译成中文：",
    "把以下这段内容翻译成英文：",
    "把以下这段内容翻译成日文：",
};
static_assert(std::size(kTranslatePrefix) ==
              kActionParagraphToJapanese - kActionParagraphToChinese + 1);

// The action's own part of a request, kept whole.
char g_action_part[kDraftRequestSize];

// A node is known by the random number and time of its creation stamp.
bool same_creation(const uint8_t* a, const uint8_t* b) {
  // Both the random part and the time part of the stamps must agree for the node to count as the
  // same one.
  return stamp_random(a) == stamp_random(b) && stamp_time(a) == stamp_time(b);
}

bool is_translation(int action) {
  return action >= kActionParagraphToChinese && action <= kActionParagraphToJapanese;
}

void write_action_part(PromptText* t, int action, const char* text) {
  // Translations (6, 7, 8) send only the prefix and the paragraph: no instruction and no closing
  // newline.
  if (is_translation(action)) {
    prompt_append(t, kTranslatePrefix[action - kActionParagraphToChinese]);
    prompt_append(t, text);
    return;
  }
  char instruction[kInstructionSize];
  // Every draft action that reaches here has an instruction, so n is not -1.
  int n = instruction_text(action, instruction, sizeof instruction);
  prompt_append(t, instruction, n);
  prompt_append(t, text);
  prompt_append(t, kRequestEnd);
}

// "以下是原始信息：" and the body of every context node still there.
void write_raw_information(PromptText* t, const AssistantContext& ctx) {
  // A case-context slot keeps node_count 0, so its request has no raw-information heading.
  if (ctx.node_count <= 0) return;
  prompt_append(t, kRawHeading);
  std::lock_guard<std::recursive_mutex> hold(StoreLock);
  // Stops once the text is cut, because later nodes could no longer fit.
  for (int e = 0; e < ctx.node_count && !t->cut; e++) {
    uint8_t* rec = node_record_at(ctx.nodes[e].address);
    // Skips entries whose address now holds no node or a different node than the one collected.
    if (!rec || !same_creation(rec + kNodeCreatedOffset, ctx.nodes[e].stamp)) continue;
    prompt_append(t, reinterpret_cast<const char*>(node_body(rec)), kNodeBodySize);
    prompt_append(t, kRawEnd);
  }
}

}  // namespace

// The request is the raw information followed by the action part. The action part is built first,
// and its size is held back so that only the node bodies get cut.
int build_draft_request(int action, int slot, const char* text) {
  if (!is_draft_action(action) || slot < 0 || slot >= kMaxAssistants) return -2;
  // Refused while a job runs, because the chat thread may be reading DraftRequestText.
  if (chat_busy()) return -1;
  if (!text) text = "";
  PromptText part;
  // g_action_part has the same capacities as the request, so the held size always leaves room to
  // append it whole afterwards.
  prompt_text_start(&part, g_action_part, kDraftRequestSize, kUtf8RequestSize - 1);
  write_action_part(&part, action, text);

  PromptText t;
  prompt_text_start(&t, DraftRequestText, kDraftRequestSize, kUtf8RequestSize - 1);
  prompt_text_hold(&t, part.len, part.wire);
  write_raw_information(&t, g_assistant_contexts[slot]);
  prompt_text_release(&t);
  prompt_append(&t, g_action_part, part.len);
  return t.len;
}

// [SECTION] Pending action

int request_draft_action(int action, int slot, int paragraph) {
  if (!is_draft_action(action) || slot < 0 || slot >= kMaxAssistants || paragraph < 0 ||
      paragraph >= kParagraphsPerDraft)
    return -2;
  // Only tool strip actions are refused. Sentence actions (9 to 20) may be queued during a job and
  // start once it ends.
  if (is_tool_strip_action(action) && chat_busy()) return -1;
  g_pending_action = PendingAction{action, slot, paragraph};
  return 0;
}

int run_pending_action(ActionTextSource source, void* user) {
  // Returns 0 without touching the pending action, so it waits for a later frame.
  if (g_pending_action.action == kNoAction || chat_busy()) return 0;
  PendingAction p = g_pending_action;
  // The pending action is cleared before building, so an action that fails to start is dropped
  // instead of being retried every frame.
  g_pending_action = PendingAction{kNoAction, -1, -1};
  const char* text = source ? source(p.action, p.slot, p.paragraph, user) : nullptr;
  // The paragraphs must exist before the job starts, since the chat client writes into the slot's
  // draft.
  if (!create_draft_texts(p.slot) || build_draft_request(p.action, p.slot, text) < 0) return -2;
  int r = chat_start(kOriginDraft, kModeDraftAction, p.slot, p.action, p.paragraph);
  if (r == 0) return 1;
  // Any failure of chat_start other than -3 is reported as a dropped action.
  return r == -3 ? -3 : -2;
}

void prompt_reset() {
  for (int s = 0; s < kMaxAssistants; s++) {
    // Frees each slot's draft before clearing its context, leaving paragraphs null as after
    // start-up.
    free_draft(s);
    g_assistant_contexts[s] = AssistantContext{};
  }
  for (int g = 0; g < kStyleGroupCount; g++) style_clear_group(g);
  g_pending_action = PendingAction{kNoAction, -1, -1};
}
