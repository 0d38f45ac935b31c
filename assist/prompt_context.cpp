// Context of an assistant: the nodes collected around its focus, their
// scores, the context text sent before a question, and the ask itself.
//
// Index:
// [SECTION] Node records
// [SECTION] Collecting (collect_context_nodes is below, after the scores)
// [SECTION] Scores
// [SECTION] Context text
// [SECTION] Asking
#include <cstdio>
#include <cstring>
#include <mutex>

#include "assist/prompt.h"
#include "assist/prompt_text.h"
#include "board/board.h"
#include "net/net.h"

AssistantContext g_assistant_contexts[kMaxAssistants];

namespace {

constexpr char kCountFormat[] = "这里列出%d个节点，分别是：";
constexpr char kTitleSeparator[] = "，";
constexpr char kTitlesEnd[] = "。\n";
constexpr char kDetailsHeading[] = "以下是所有节点详细信息：\n";
constexpr char kDetailMiddle[] = "的内容是：";  // "%s的内容是：%s。"
constexpr char kDetailEnd[] = "。";
constexpr int kCountTextSize = 64;

constexpr float kTightShare = 0.5f;  // of a neighbour's importance
constexpr float kLooseShare = 0.1f;

// A context covers at most one frame's capacity of nodes.
constexpr int kMaxDescribedNodes =
    kFrameNodeCapacity > kMaxContextNodes ? kFrameNodeCapacity : kMaxContextNodes;

// [SECTION] Node records

bool same_node(NodeAddress a, NodeAddress b) {
  return a.section == b.section && a.frame == b.frame && a.slot == b.slot;
}

int link_count_of(const uint8_t* rec) {
  int n = node_link_count(rec);
  return n < 0 ? 0 : n > kNodeLinkCapacity ? kNodeLinkCapacity : n;
}

NodeAddress link_address(const uint8_t* rec, int i) {
  const uint8_t* b = rec + kNodeLinksBOffset + i * kNodeLinkEntrySize;
  return NodeAddress{rec_i32(b, 0), rec_i32(b, 4), rec_i32(b, 8), rec_i32(b, 12)};
}

// Link i leads to the address: the slot, the field most likely to differ,
// first (the scores ask this of every link of every neighbour).
bool link_aims_at(const uint8_t* rec, int i, NodeAddress a) {
  const uint8_t* b = rec + kNodeLinksBOffset + i * kNodeLinkEntrySize;
  return rec_i32(b, 12) == a.slot && rec_i32(b, 8) == a.frame && rec_i32(b, 4) == a.section;
}

// Link i was made to this node (the creation times agree).
bool link_reaches(const uint8_t* rec, int i, const uint8_t* node) {
  const uint8_t* linked = rec + kNodeLinksAOffset + i * kNodeLinkEntrySize;
  return stamp_time(node + kNodeCreatedOffset) == stamp_time(linked);
}

// The node link i aims at, or null when no loaded node is there or the one
// there is not the node that was linked.
const uint8_t* link_target(const uint8_t* rec, int i, NodeAddress* target) {
  *target = link_address(rec, i);
  const uint8_t* t = node_record_at(*target);
  return t && link_reaches(rec, i, t) ? t : nullptr;
}

bool link_is_tight(const uint8_t* rec, int i) {
  return rec_u16(rec + kNodeLinksDOffset + i * kNodeLinkEntrySize, 0) == kLinkTight;
}

const char* body_of(const uint8_t* rec) {
  return reinterpret_cast<const char*>(rec + kNodeRecordSize);
}

// [SECTION] Collecting (collect_context_nodes is below, after the scores)

int add_entry(AssistantContext* ctx, NodeAddress a, const uint8_t* rec) {
  int e = ctx->node_count++;
  ContextNode& n = ctx->nodes[e];
  n.address = a;
  n.type = static_cast<uint16_t>(rec_u16(rec, kNodeTypeOffset));
  n.importance = static_cast<uint16_t>(rec_u16(rec, kNodeImportanceOffset));
  n.difficulty = static_cast<uint16_t>(rec_u16(rec, kNodeDifficultyOffset));
  n.cognition = static_cast<uint16_t>(rec_u16(rec, kNodeCognitionOffset));
  n.status = rec[kNodeStatusOffset];
  n.score = 0.0f;
  memcpy(n.stamp, rec + kNodeCreatedOffset, kStampSize);
  copy_text_field(reinterpret_cast<uint8_t*>(n.title), kContextTitleSize, node_title(rec));
  return e;
}

bool in_list(const AssistantContext* ctx, NodeAddress a) {
  for (int e = 0; e < ctx->node_count; e++)
    if (same_node(ctx->nodes[e].address, a)) return true;
  return false;
}

// [SECTION] Scores

float score_of(const AssistantContext* ctx, int e) {
  NodeAddress self = ctx->nodes[e].address;
  const uint8_t* rec = node_record_at(self);
  float score = ctx->nodes[e].importance;
  if (!rec) return score;
  for (int i = 0; i < link_count_of(rec); i++) {
    NodeAddress n;
    const uint8_t* neighbour = link_target(rec, i, &n);
    if (!neighbour) continue;
    for (int k = 0; k < link_count_of(neighbour); k++) {
      if (!link_aims_at(neighbour, k, self) || !link_reaches(neighbour, k, rec)) continue;
      float importance = static_cast<float>(rec_u16(neighbour, kNodeImportanceOffset));
      score += importance * (link_is_tight(neighbour, k) ? kTightShare : kLooseShare);
      break;
    }
  }
  return score;
}

// [SECTION] Context text

struct NodeList {
  const uint8_t* recs[kMaxDescribedNodes];
  int count;
};

void list_context_nodes(const AssistantContext* ctx, NodeList* list) {
  list->count = 0;
  for (int e = 0; e < ctx->node_count; e++) {
    const uint8_t* rec = node_record_at(ctx->nodes[e].address);
    if (rec) list->recs[list->count++] = rec;
  }
}

// Every node of the frame, in slot order.
void list_frame_nodes(int frame, NodeList* list) {
  list->count = 0;
  const uint8_t* f = live_frame_record_at(0, frame);
  if (!f) return;
  int count = frame_node_count(f);
  if (count > kFrameNodeCapacity) count = kFrameNodeCapacity;
  for (int k = 0; k < count; k++) {
    const uint8_t* rec = node_record_at(NodeAddress{0, 0, frame, k});
    if (rec) list->recs[list->count++] = rec;
  }
}

// The four pieces that describe the nodes; cut when they do not fit.
void describe_nodes(PromptText* t, const NodeList& list) {
  char count_text[kCountTextSize];
  snprintf(count_text, sizeof count_text, kCountFormat, list.count);
  prompt_append(t, count_text);
  for (int i = 0; i < list.count; i++) {
    if (i > 0) prompt_append(t, kTitleSeparator);
    prompt_append(t, node_title(list.recs[i]), kNodeTitleSize);
  }
  prompt_append(t, kTitlesEnd);
  prompt_append(t, kDetailsHeading);
  for (int i = 0; i < list.count && !t->cut; i++) {
    prompt_append(t, node_title(list.recs[i]), kNodeTitleSize);
    prompt_append(t, kDetailMiddle);
    prompt_append(t, body_of(list.recs[i]), kNodeBodySize);
    prompt_append(t, kDetailEnd);
  }
}

bool slot_in_range(int slot) { return slot >= 0 && slot < kMaxAssistants; }

// Builds the slot's context text so that a question of q_bytes (q_wire
// as UTF-8) still fits behind it in the request; the instruction at its
// end is kept whole, the node descriptions are cut first.
int build_context_within(int slot, int q_bytes, int q_wire) {
  AssistantContext& ctx = g_assistant_contexts[slot];
  bool board = ctx.mode == kModeBoardContext;
  char instruction[kInstructionSize];
  int i_len =
      instruction_text(board ? kActionAskBoard : kActionAskCase, instruction, sizeof instruction);
  int i_bytes, i_wire;
  measure_text(instruction, i_len, &i_bytes, &i_wire);

  int cap = kAskAssemblySize - q_bytes;
  if (cap > kContextTextSize) cap = kContextTextSize;
  PromptText t;
  prompt_text_start(&t, g_assistant_slots[slot].context, cap, kUtf8RequestSize - 1 - q_wire);

  std::lock_guard<std::recursive_mutex> hold(StoreLock);
  NodeList list;
  if (board) {
    collect_context_nodes(&ctx, ctx.focus);
    list_context_nodes(&ctx, &list);
  } else {
    ctx.node_count = 0;
    list_frame_nodes(ctx.focus.frame, &list);
  }
  prompt_text_hold(&t, i_bytes, i_wire);
  describe_nodes(&t, list);
  prompt_text_release(&t);
  prompt_append(&t, instruction, i_len);
  return list.count;
}

bool valid_mode(int slot) {
  int32_t mode = g_assistant_contexts[slot].mode;
  return mode == kModeBoardContext || mode == kModeCaseContext;
}

}  // namespace

int collect_context_nodes(AssistantContext* ctx, NodeAddress focus) {
  ctx->node_count = 0;
  std::lock_guard<std::recursive_mutex> hold(StoreLock);
  const uint8_t* rec = node_record_at(focus);
  if (!rec) return 0;
  add_entry(ctx, focus, rec);

  // Depth first: each entry on the path remembers the next link to follow.
  struct Visit {
    int entry, link;
  };
  Visit path[kMaxContextNodes];
  int depth = 0;
  path[depth++] = Visit{0, 0};
  while (depth > 0 && ctx->node_count < kMaxContextNodes) {
    Visit& v = path[depth - 1];
    const uint8_t* from = node_record_at(ctx->nodes[v.entry].address);
    if (!from || v.link >= link_count_of(from)) {
      depth--;
      continue;
    }
    NodeAddress target;
    const uint8_t* t = link_target(from, v.link++, &target);
    if (!t || in_list(ctx, target)) continue;
    path[depth++] = Visit{add_entry(ctx, target, t), 0};
  }

  for (int e = 0; e < ctx->node_count; e++) ctx->nodes[e].score = score_of(ctx, e);
  return ctx->node_count;
}

// [SECTION] Asking

int build_context(int slot) {
  if (!slot_in_range(slot) || !valid_mode(slot)) return -2;
  if (chat_busy() && g_chat_job.slot.load() == slot) return -1;
  return build_context_within(slot, 0, 0);
}

int prepare_ask(int slot, const char* question) {
  if (!slot_in_range(slot) || !valid_mode(slot)) return -2;
  if (chat_busy()) return -1;
  if (!question) question = "";
  AssistantSlot& a = g_assistant_slots[slot];
  int len = static_cast<int>(strnlen(question, kQuestionSize));
  len = gbk_cut_length(question, len, kQuestionSize - 1);
  memmove(a.question, question, static_cast<size_t>(len));
  a.question[len] = 0;
  int bytes, wire;
  measure_text(a.question, len, &bytes, &wire);
  build_context_within(slot, bytes, wire);
  return 0;
}

int start_ask(int slot, const char* question) {
  int r = prepare_ask(slot, question);
  if (r < 0) return r;
  return chat_start(kOriginAssistant, static_cast<ChatMode>(g_assistant_contexts[slot].mode), slot,
                    kNoAction, -1);
}
