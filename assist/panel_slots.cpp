// [SECTION] ASSISTANTS
// The assistants the panels show: creating them (the user's "Chat" ones and
// one per frame), deleting with the later ones moving up, choosing the one
// on screen, the panels' layout and their registration.
//
//   records ............. assist_reset, adding one
//   frame assistants .... assist_rebuild_frame_assistants
//   deleting ............ assist_delete_assistant
//   on screen ........... assist_select, the areas made again
//   layout .............. assist_layout
#include <cstdio>
#include <cstring>
#include <mutex>

#include "assist/panels.h"
#include "core/state.h"
#include "store/store.h"
#include "ui/panels.h"

AssistPanels g_assist;

// Entries of the three panels (panel_list.cpp, panel_ask.cpp, panel_reply.cpp).
PanelEntry assist_list_entry();
PanelEntry assist_ask_entry();
PanelEntry assist_reply_entry();

namespace {

// The first node of the first frame.
constexpr NodeAddress kFirstNode = {0, 0, 0, 0};

// Returns lo below the range and hi above it; for example clamp_int(1600 / 4, 240, 460) is 400 and
// clamp_int(800 / 4, 240, 460) is 240.
int clamp_int(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Reads at most max bytes of name, so name need not end within max, then cuts to
// kAssistantNameSize - 1 bytes so the terminator always fits.
void set_name(AssistantSlot& s, const char* name, int max) {
  int n = static_cast<int>(strnlen(name, static_cast<size_t>(max)));
  if (n > kAssistantNameSize - 1) n = kAssistantNameSize - 1;
  memcpy(s.name, name, static_cast<size_t>(n));
  s.name[n] = 0;
}

// Appends at index count and returns it; at kMaxAssistants nothing changes and -1 is returned.
int add_assistant(const char* name, int name_max, ChatMode mode, NodeAddress focus) {
  if (g_assist.count >= kMaxAssistants) return -1;
  int i = g_assist.count++;
  AssistantSlot& s = g_assistant_slots[i];
  s.status.store(kSlotNothingAsked);
  set_name(s, name, name_max);
  s.context[0] = 0;
  s.question[0] = 0;
  {
    // The reply is the part a chat job may write, so it is cleared under ChatDataLock.
    std::lock_guard<std::recursive_mutex> hold(ChatDataLock);
    s.reply[0] = 0;
  }
  AssistantContext& c = g_assistant_contexts[i];
  c.mode = mode;
  c.focus = focus;
  c.node_count = 0;
  // New id from next_random; both font codes and the wait phase start at 0.
  g_assist.slots[i] = AssistantPanelSlot{next_random(), 0, 0, 0};
  // Called only after mode and focus are set, since the context is built for this index.
  build_context(i);
  return i;
}

// Slot `from` takes the place of slot `to`, with its draft and panel data.
void move_slot(int to, int from) {
  AssistantSlot& a = g_assistant_slots[to];
  AssistantSlot& b = g_assistant_slots[from];
  a.status.store(b.status.load());
  memcpy(a.name, b.name, sizeof a.name);
  memcpy(a.context, b.context, sizeof a.context);
  memcpy(a.question, b.question, sizeof a.question);
  memcpy(a.reply, b.reply, sizeof a.reply);
  a.draft = b.draft;
  g_assistant_contexts[to] = g_assistant_contexts[from];
  g_drafts[to] = g_drafts[from];
  g_assist.slots[to] = g_assist.slots[from];
}

// Frees nothing: the caller frees the draft first or has already moved its ownership elsewhere.
void clear_slot(int i) {
  AssistantSlot& s = g_assistant_slots[i];
  s.status.store(kSlotNothingAsked);
  s.name[0] = s.context[0] = s.question[0] = s.reply[0] = 0;
  s.draft = nullptr;
  g_assistant_contexts[i] = AssistantContext{};
  g_drafts[i] = AssistantDraft{};
  g_assist.slots[i] = AssistantPanelSlot{};
}

void release_pictures() {
  AssistPanels& p = g_assist;
  release_button(&p.send);
  release_button(&p.ask_reset);
  release_button(&p.wait_dots);
  for (Button& b : p.tools) release_button(&b);
  for (Button& b : p.tabs) release_button(&b);
}

// Text is not written back here, so callers run assist_save_areas first; the pointers are nulled
// so no later call reaches destroyed areas.
void drop_areas() {
  textarea_destroy(g_assist.ask_area);
  textarea_destroy(g_assist.reply_area);
  textarea_destroy(g_assist.composition_area);
  g_assist.ask_area = g_assist.reply_area = g_assist.composition_area = nullptr;
}

// True only while a chat job runs and its slot is this index.
bool job_holds(int slot) { return chat_busy() && g_chat_job.slot.load() == slot; }

// The area spans the box minus kPanelInset on both sides and runs from top down to the inset above
// the bottom; height is at least 1. A box from 1188 to 1588 gives x 1196 and width 384.
TextArea* make_area(int variant, int slot, char* text, int capacity, uint8_t* font,
                    const char* initial, const PanelBox& box, int top) {
  TextBinding b{};
  b.variant = variant;
  b.slot = slot;
  b.text = text;
  b.text_capacity = capacity;
  b.font_code = font;
  b.initial_text = initial;
  int x = box.left + kPanelInset, w = box.right - box.left - 2 * kPanelInset;
  int h = box.bottom - kPanelInset - top;
  return textarea_create(&b, x, top, w, h < 1 ? 1 : h);
}

int reply_area_top() {
  // Below the header, the reply tool row and the failure message line: top + 34 + 26 + 22.
  return g_assist.reply.top + kPanelHeaderHeight + kToolHeight + kMessageHeight;
}
int ask_area_top() { return g_assist.ask.top + kPanelHeaderHeight; }

// A null area is skipped; the geometry matches make_area.
void place_area(TextArea* a, const PanelBox& box, int top) {
  if (!a) return;
  int w = box.right - box.left - 2 * kPanelInset, h = box.bottom - kPanelInset - top;
  textarea_move(a, box.left + kPanelInset, top);
  textarea_resize(a, w, h < 1 ? 1 : h);
}

}  // namespace

// Areas, pictures and drafts are released before g_assist is overwritten, because afterwards their
// pointers are lost; layout runs only for a positive window size.
void assist_reset() {
  drop_areas();
  release_pictures();
  for (int i = 0; i < kMaxAssistants; i++) {
    free_draft(i);
    clear_slot(i);
  }
  int w = g_app.window_width, h = g_app.window_height;
  g_assist = AssistPanels{};
  g_assist.current = g_assist.hovered = -1;
  g_assist.table.slot = -1;
  g_assist.built_theme = -1;
  g_assist.pressed = -1;
  if (w > 0 && h > 0) assist_layout(w, h);
}

void assist_register_panels() {
  register_panel(kPanelAssistants, assist_list_entry());
  register_panel(kPanelAsk, assist_ask_entry());
  register_panel(kPanelReply, assist_reply_entry());
}

int assist_new_assistant() {
  return add_assistant(kUserAssistantName, kAssistantNameSize, kModeBoardContext, kFirstNode);
}

// [SECTION] FRAME ASSISTANTS

int assist_rebuild_frame_assistants() {
  // StoreLock is held for the whole loop so the frame records stay live while names are read.
  std::lock_guard<std::recursive_mutex> hold(StoreLock);
  for (int f = 0; f < kSectionEntryCapacity; f++) {
    const uint8_t* rec = live_frame_record_at(0, f);
    if (!rec) continue;
    char name[kFrameNameSize];
    frame_name_text(rec, name, sizeof name);
    int found = -1;
    // A frame's assistant is the first case-context one focused on section 0, this frame, slot 0;
    // a match is renamed, any other frame gets a new one, and at capacity add_assistant's -1
    // leaves that frame without one.
    for (int i = 0; i < g_assist.count && found < 0; i++) {
      const AssistantContext& c = g_assistant_contexts[i];
      if (c.mode == kModeCaseContext && c.focus.section == 0 && c.focus.frame == f &&
          c.focus.slot == 0)
        found = i;
    }
    if (found >= 0)
      set_name(g_assistant_slots[found], name, kFrameNameSize);
    else
      add_assistant(name, kFrameNameSize, kModeCaseContext, NodeAddress{0, 0, f, 0});
  }
  return g_assist.count;
}

// [SECTION] DELETING

int assist_delete_assistant(int index) {
  AssistPanels& p = g_assist;
  if (index < 0 || index >= p.count) return -1;
  // The chat thread holds its slot by index until the job ends; nothing
  // moves under it.
  if (chat_busy()) return -1;
  // The on-screen assistant's ask area gets an Esc key before its text is saved.
  if (index == p.current && p.ask_area) textarea_key(p.ask_area, kCodeEsc);
  // Areas are bound to a slot index, so they are saved and dropped before indices shift.
  assist_save_areas();
  drop_areas();
  {
    std::lock_guard<std::recursive_mutex> hold(ChatDataLock);
    // Example: count 4, deleting 1 moves 2 to 1 and 3 to 2, then clears 3; count becomes 3.
    free_draft(index);
    for (int i = index; i + 1 < p.count; i++) move_slot(i, i + 1);
    clear_slot(p.count - 1);
  }
  p.count--;
  if (p.hovered >= p.count) p.hovered = -1;
  int shown = p.current;
  // Setting current to -1 keeps assist_select from taking its early return, so areas are rebuilt.
  p.current = -1;
  // With no assistants left the panels from kPanelAsk through kPanelRewrite close and the node
  // table is emptied.
  if (p.count == 0) {
    for (int id = kPanelAsk; id <= kPanelRewrite; id++) close_panel(id);
    p.table.slot = -1;
    p.table.count = 0;
    return 0;
  }
  // A later shown index moves up with its assistant; if the deleted one was shown, the next takes
  // its place, or with the last deleted the clamp picks the new last, e.g. count 3, delete 2 shows
  // 1.
  if (shown > index) shown--;
  assist_select(clamp_int(shown, 0, p.count - 1));
  return 0;
}

// [SECTION] ON SCREEN

void assist_save_areas() {
  AssistPanels& p = g_assist;
  int s = p.current;
  // The composition area is saved even when no assistant is on screen.
  if (p.composition_area) textarea_save_back(p.composition_area);
  if (s < 0) return;
  // For the job's slot only the area's font code is kept; its texts are not written back while the
  // job may read them.
  bool held = job_holds(s);
  if (p.ask_area) {
    if (held)
      p.slots[s].ask_state = static_cast<uint8_t>(p.ask_area->font_code);
    else
      textarea_save_back(p.ask_area);
  }
  if (p.reply_area) {
    if (held)
      p.slots[s].reply_state = static_cast<uint8_t>(p.reply_area->font_code);
    else
      textarea_save_back(p.reply_area);
  }
}

void assist_recreate_ask_area() {
  AssistPanels& p = g_assist;
  // Focus is noted before the area is destroyed so the new area can take it back.
  bool focused = p.ask_area && g_text.focused == p.ask_area;
  textarea_destroy(p.ask_area);
  p.ask_area = nullptr;
  int s = p.current;
  if (s < 0) return;
  AssistantSlot& a = g_assistant_slots[s];
  // While the job reads the question the area starts empty.
  const char* initial = job_holds(s) ? "" : nullptr;
  p.ask_area = make_area(kVariantAsk, s, a.question, kQuestionSize, &p.slots[s].ask_state, initial,
                         p.ask, ask_area_top());
  if (focused) textarea_focus(p.ask_area, 0, 0);
}

void assist_recreate_reply_areas() {
  AssistPanels& p = g_assist;
  // Focus on either reply-side area is restored to whichever area the visible tab shows.
  bool focused =
      g_text.focused && (g_text.focused == p.reply_area || g_text.focused == p.composition_area);
  textarea_destroy(p.reply_area);
  p.reply_area = nullptr;
  int s = p.current;
  if (s >= 0) {
    AssistantSlot& a = g_assistant_slots[s];
    // The reply is read under ChatDataLock since a job may be writing it.
    std::lock_guard<std::recursive_mutex> hold(ChatDataLock);
    p.reply_area = make_area(kVariantReply, s, a.reply, kSlotReplySize, &p.slots[s].reply_state,
                             nullptr, p.reply, reply_area_top());
  }
  // The composition area uses the panels' own buffer, not a slot's, so it is kept across
  // assistants and made only when missing.
  if (!p.composition_area)
    p.composition_area = make_area(kVariantComposition, 0, p.composition, kTextBufferSize,
                                   &p.composition_font, nullptr, p.reply, reply_area_top());
  if (focused) textarea_focus(assist_visible_area(), 0, 0);
}

int assist_select(int index) {
  AssistPanels& p = g_assist;
  if (index < 0 || index >= p.count) return -1;
  // Already on screen with both areas: nothing to rebuild.
  if (index == p.current && p.ask_area && p.reply_area) return 0;
  assist_save_areas();
  p.current = index;
  assist_recreate_ask_area();
  assist_recreate_reply_areas();
  node_table_build(index);
  return 0;
}

// [SECTION] LAYOUT

void assist_layout(int width, int height) {
  AssistPanels& p = g_assist;
  p.laid_out_width = width;
  p.laid_out_height = height;
  // Example 1600 x 900: col 400, right 1588, left 1188, bottom 876, avail 726, list_h 181, ask_h
  // 145; list 150 to 331, ask 339 to 484, reply 492 to 876.
  int col = clamp_int(width / kColumnWidthShare, kColumnMinWidth, kColumnMaxWidth);
  int right = width - kColumnRightMargin, left = right - col;
  int bottom = height - kColumnBottomMargin;
  int avail = bottom - kColumnTop;
  int list_h = clamp_int(avail / kListShare, kListMinHeight, kListMaxHeight);
  int ask_h = clamp_int(avail / kAskShare, kAskMinHeight, kAskMaxHeight);
  p.list = PanelBox{left, kColumnTop, right, kColumnTop + list_h};
  p.ask = PanelBox{left, p.list.bottom + kPanelGap, right, p.list.bottom + kPanelGap + ask_h};
  p.reply = PanelBox{left, p.ask.bottom + kPanelGap, right, bottom};
  set_panel_rect(kPanelAssistants, p.list.left, p.list.top, p.list.right, p.list.bottom);
  set_panel_rect(kPanelAsk, p.ask.left, p.ask.top, p.ask.right, p.ask.bottom);
  set_panel_rect(kPanelReply, p.reply.left, p.reply.top, p.reply.right, p.reply.bottom);
  // Areas move after the boxes are set, since their places come from the new boxes; reply and
  // composition areas share one place.
  place_area(p.ask_area, p.ask, ask_area_top());
  place_area(p.reply_area, p.reply, reply_area_top());
  place_area(p.composition_area, p.reply, reply_area_top());
  // Send sits at the right of the ask header, centred: (34 - 30) / 2 = 2 below the top.
  int x = p.ask.right - kPanelInset - kSendWidth,
      y = p.ask.top + (kPanelHeaderHeight - kSendHeight) / 2;
  p.send.x = x, p.send.y = y, p.send.width = kSendWidth, p.send.height = kSendHeight;
  p.ask_reset.x = x - kToolGap - kToolWidth, p.ask_reset.y = p.ask.top + 4;
  p.ask_reset.width = kToolWidth, p.ask_reset.height = kToolHeight;
  // Reply tools form one row under the reply header, each 32 pixels right of the last.
  for (int t = 0; t < kReplyToolCount; t++) {
    Button& b = p.tools[t];
    b.x = p.reply.left + kPanelInset + t * (kToolWidth + kToolGap);
    b.y = p.reply.top + kPanelHeaderHeight;
    b.width = kToolWidth, b.height = kToolHeight;
  }
}
