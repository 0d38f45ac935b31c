// AI assistant: what is sent. Builds every prompt text, in GBK, from the
// fixed instruction texts, the user's style choices and the nodes of the
// board; splits a finished answer into draft paragraphs; remembers the one
// pending draft action and starts it when the chat job is free. The chat
// client (assist/chat.h) sends what is built here.
//
// Defines: g_assistant_contexts (AssistantContext, one per assistant slot:
// mode, focus and the collected context nodes), g_drafts (AssistantDraft,
// one per slot: the paragraphs split from the answer, the fields of a
// paragraph the chat client does not write), g_style (StyleChoices, set by
// the creation page) and g_pending_action (PendingAction).
//
// Locks: all of these belong to the main thread. Node records are read
// under StoreLock. The slot's context and question and DraftRequestText are
// read by the chat thread once a job has started, so they are not rebuilt
// while a job runs on them (the builders refuse).
//
// Texts that would pass their capacity are cut at a character boundary,
// the part the user wrote last: the question of an ask and the paragraph or
// sentences of a draft action are kept whole, the board's content is cut
// first. Capacities count twice: the GBK bytes of the buffer, and the bytes
// the text can take as UTF-8 in the chat client's request buffer.
//
// Start reading at prepare_ask() (assist/prompt_context.cpp) and
// run_pending_action() (assist/prompt_actions.cpp).
//
// Section index:
//   [SECTION] SIZES AND NUMBERS
//   [SECTION] RECORDS
//   [SECTION] CONTEXT    (assist/prompt_context.cpp)
//   [SECTION] STYLES AND INSTRUCTIONS (assist/prompt_actions.cpp)
//   [SECTION] DRAFT ACTIONS (assist/prompt_actions.cpp)
//   [SECTION] PARAGRAPHS (assist/paragraphs.cpp)
#pragma once
#include <cstdint>

#include "assist/chat.h"
#include "store/store.h"

// [SECTION] SIZES AND NUMBERS

constexpr int kMaxContextNodes = 100;
constexpr int kContextTitleSize = 40;  // the copy kept in a context node entry

constexpr int kStyleGroupCount = 4;
constexpr int kMaxStyleOptions = 4;
constexpr int kStyleOptionSize = 32;
constexpr int kStylePartSize = 1024;  // one group's options and clause
// The opening, four group parts and the longest action text.
constexpr int kInstructionSize = kStyleGroupCount * kStylePartSize + 1024;

constexpr int kParagraphNameSize = 32;
constexpr int kParagraphTextSize = 20480;
constexpr int kStoredRewriteSize = 20480;
constexpr int kParagraphNumberFrom = 1;  // "段落%d" counts from 1

// Prompt actions: 0 and 1 are the two assistant asks, the rest draft
// actions (assist/chat.h names the paragraph actions 2, 4 to 8).
enum PromptAction : int32_t {
  kNoAction = -1,
  kActionAskBoard = 0,
  kActionAskCase = 1,
  kActionRewriteSentence = 9,
  kActionShortenSentence = 10,
  kActionExpandSentence = 11,
  kActionSentenceToChinese = 12,
  kActionSentenceToEnglish = 13,
  kActionSentenceToJapanese = 14,
  kFirstRewriteAreaAction = 15,  // 15 to 20: 9 to 14 on the rewrite area
  kActionCount = 21,
};
constexpr int kSentenceActionsPerArea =
    static_cast<int>(kFirstRewriteAreaAction) - static_cast<int>(kFirstSentenceAction);

// Style groups and their states. A group is Empty while none of its
// options is chosen; an option is On while chosen.
enum StyleGroup : int32_t {
  kStyleRole = 0,
  kStyleManner = 1,
  kStyleWriting = 2,
  kStyleBody = 3,
};
constexpr int32_t kGroupChosen = 0, kGroupEmpty = 3;
constexpr int32_t kOptionOff = 0, kOptionOn = 3;

// [SECTION] RECORDS

// One node of an assistant's context, as collected.
struct ContextNode {
  NodeAddress address;
  uint8_t stamp[kStampSize];  // creation stamp: a later lookup by address
                              // checks that the node there is still this one
  uint16_t type, importance, difficulty, cognition;
  float score;     // importance plus what linked neighbours that link back add
  uint8_t status;  // completion status 0-3
  char title[kContextTitleSize];
};

// The parts of an assistant that prompts use (indexed like
// g_assistant_slots). The assistant panel sets mode and focus.
struct AssistantContext {
  int32_t mode;                         // kModeBoardContext or kModeCaseContext
  NodeAddress focus;                    // BoardContext: the node described with its network;
                                        // CaseContext: only the frame is used (section 0)
  int node_count;                       // BoardContext: entries collected; CaseContext: 0
  ContextNode nodes[kMaxContextNodes];  // collection order, focus first
};

// A paragraph of a draft: the fields besides the two the chat client
// writes (DraftParagraph, same index).
struct DraftParagraphText {
  int32_t ticked;                           // 1 when ticked in the draft list
  uint8_t draft_font;                       // font size code of the draft text area
  uint8_t rewrite_font;                     // font size code of the rewrite text area
  char name[kParagraphNameSize];            // "段落%d" while empty, else the text's start
  char text[kParagraphTextSize];            // as split from the answer, or as edited
  char stored_rewrite[kStoredRewriteSize];  // the rewrite area as last stored
};

// An assistant's draft. paragraphs is null until the first split.
struct AssistantDraft {
  int count;    // paragraphs found by the last split, at most kParagraphsPerDraft
  int current;  // the paragraph on screen
  int ticked;   // paragraphs ticked in the draft list
  DraftParagraphText* paragraphs;  // kParagraphsPerDraft entries
};

struct StyleChoices {
  int32_t group[kStyleGroupCount];                     // kGroupChosen / kGroupEmpty
  int32_t option[kStyleGroupCount][kMaxStyleOptions];  // kOptionOn / kOptionOff
};

// A draft action waiting for the chat job: one at a time, a later request
// replaces it. action is kNoAction when none waits.
struct PendingAction {
  int32_t action;
  int32_t slot;
  int32_t paragraph;
};

extern AssistantContext g_assistant_contexts[kMaxAssistants];
extern AssistantDraft g_drafts[kMaxAssistants];
extern StyleChoices g_style;  // the creation page's style buttons write it
extern PendingAction g_pending_action;

// Start values of all four: no context, no draft (freed), no style chosen,
// nothing pending. Only while no chat job runs.
void prompt_reset();

// [SECTION] CONTEXT (assist/prompt_context.cpp)

// Collects the context nodes of a focus node into ctx: the focus first,
// then depth first along links (each node once), at most kMaxContextNodes;
// then scores them. A focus that names no loaded node leaves the list
// empty. Returns the number collected.
int collect_context_nodes(AssistantContext* ctx, NodeAddress focus);

// Builds the slot's context text (and, for BoardContext, its context
// nodes) from its mode and focus: when an assistant is made. Returns the
// number of nodes described; -1 while a job runs on this slot; -2 for a
// slot or mode out of range.
int build_context(int slot);

// Before an ask: copies the question (cut only when it passes its own
// capacity) into the slot and builds the context again, cut so that
// context and question together fit the request. 0; -1 while any job
// runs; -2 slot or mode out of range.
int prepare_ask(int slot, const char* question);
// prepare_ask, then the chat job. 0; -1 a job runs; -2 out of range; -3
// no thread could start.
int start_ask(int slot, const char* question);

// [SECTION] STYLES AND INSTRUCTIONS (assist/prompt_actions.cpp)

// Option texts ("" past a group's last option) and clause words.
extern const char kStyleOptions[kStyleGroupCount][kMaxStyleOptions][kStyleOptionSize];
extern const char* const kStyleClauses[kStyleGroupCount];
int style_option_count(int group);

// The style panel's buttons: the group's first button clears it, the
// others toggle one option; the group state follows.
void style_clear_group(int group);
void style_toggle_option(int group, int option);
bool style_any_chosen();

// Writes the instruction of an action into out (cap bytes with the NUL).
// Returns its length; -1 for an action without an instruction (3, 6, 7, 8
// and numbers outside 0-20).
int instruction_text(int action, char* out, int cap);

// [SECTION] DRAFT ACTIONS (assist/prompt_actions.cpp)

inline bool is_draft_action(int action) {
  return action == kActionRewriteParagraph ||
         (action >= kActionShortenParagraph && action <= kLastSentenceAction);
}
// Actions of the draft tool strip (2, 4 to 8): ignored while a job runs.
inline bool is_tool_strip_action(int action) {
  return action == kActionRewriteParagraph ||
         (action >= kActionShortenParagraph && action <= kActionParagraphToJapanese);
}

// Writes DraftRequestText for an action of the slot. `text` is what the
// action works on: the draft area's text (2, 4, 5), the current
// paragraph's text (6, 7, 8), the selected sentences of the draft area (9
// to 14) or of the rewrite area (15 to 20). Returns the length; -1 while a
// job runs (the chat thread may be reading the text); -2 for an action or
// slot out of range.
int build_draft_request(int action, int slot, const char* text);

// Remembers an action as the pending one (replacing any). A tool strip
// action is refused while a job runs. 0; -1 refused; -2 out of range.
int request_draft_action(int action, int slot, int paragraph);

// The text an action works on (see build_draft_request), asked for when a
// pending action starts; valid until the call returns. Null counts as "".
using ActionTextSource = const char* (*)(int action, int slot, int paragraph, void* user);

// Called by the draft panel every frame. When an action is pending and no
// job runs, clears it, builds its request and starts the job (making the
// slot's draft paragraphs when missing). 1 started; 0 nothing to start yet;
// -2 the action could not start (dropped); -3 no thread could start.
int run_pending_action(ActionTextSource source, void* user);

// [SECTION] PARAGRAPHS (assist/paragraphs.cpp)

// Makes the slot's paragraphs (zeroed, named) when missing. Null when the
// slot is out of range or memory is short.
DraftParagraphText* create_draft_texts(int slot);
// Frees them (with the chat client's part) and empties the draft.
void free_draft(int slot);

// Splits an answer into the slot's draft: one paragraph per line, blank
// lines and leading spaces skipped, at most the paragraph limit. Sets the
// count and names every paragraph. Returns the number found, -1 when the
// paragraphs could not be made.
int split_answer(const char* answer, int slot);

// Names a paragraph from its text: its first 31 bytes without a half
// character, or "段落%d" with number index + 1 when it is empty.
void name_paragraph(DraftParagraphText* p, int index);

// Removes one trailing mark of a sentence reply in place. Returns the new
// length.
int trim_sentence_reply(char* text);
