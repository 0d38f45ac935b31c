// [SECTION] PANELS AND AREAS
// The two draft areas of the paragraph on screen: making them from the
// paragraph's fields and storing them back, following the assistant and
// paragraph on screen and a new split of the answer, the layout beside the
// assistant column, and the per-frame work of the draft actions: starting
// the pending one and bringing its answer into the areas.
//
//   records ............. drafts_reset, drafts_register_panels
//   areas ............... drafts_recreate_areas, drafts_store, drafts_explode
//   layout .............. drafts_layout
//   frame step .......... drafts_frame_step: screen, split, pending action, answer
//   actions ............. tools, sentence commands, copy-all, replace, composition, files
#include <cstdio>
#include <cstring>
#include <mutex>

#include "assist/panels.h"
#include "core/state.h"
#include "explode/drafts.h"
#include "net/net.h"
#include "platform/clipboard.h"
#include "ui/filedialog.h"
#include "ui/panels.h"
#include "ui/ui.h"

// This is the shared record of the three draft panels: both areas, the list state and their boxes.
// The list's drawing and input code read it every frame.
DraftPanels g_draft_panels;

namespace {

DraftParagraphText* paragraphs_of(int slot) {
  return slot >= 0 && slot < kMaxAssistants ? g_drafts[slot].paragraphs : nullptr;
}

// The paragraph an area was made for, null when its draft is gone.
DraftParagraphText* paragraph_of(const DraftArea& da) {
  // The check uses the slot and paragraph recorded in the area when it was made, not the ones now
  // on screen.
  DraftParagraphText* ps = paragraphs_of(da.slot);
  if (!ps || da.paragraph < 0 || da.paragraph >= kParagraphsPerDraft) return nullptr;
  return &ps[da.paragraph];
}

// Any value other than kDraftText selects the rewrite field.
char* field_of(DraftParagraphText* p, int which) {
  return which == kDraftText ? p->text : p->stored_rewrite;
}

uint8_t* font_of(DraftParagraphText* p, int which) {
  return which == kDraftText ? &p->draft_font : &p->rewrite_font;
}

int panel_of(int which) { return which == kDraftText ? kPanelDraftText : kPanelRewrite; }

// Only trailing '\n' characters are dropped. For example, "abc\n\n" of length 5 gives 3.
int length_without_line_feeds(const char* text, int length) {
  while (length > 0 && text[length - 1] == '\n') length--;
  return length;
}

// The area sits below the kDraftHeaderHeight header, inset by kPanelInset at the sides and bottom.
// Its width and height are never below 1.
void place_area(DraftArea& da) {
  if (!da.area) return;
  const PanelBox& b = da.box;
  int w = b.right - b.left - 2 * kPanelInset;
  int h = b.bottom - kPanelInset - (b.top + kDraftHeaderHeight);
  textarea_move(da.area, b.left + kPanelInset, b.top + kDraftHeaderHeight);
  textarea_resize(da.area, w < 1 ? 1 : w, h < 1 ? 1 : h);
}

// The tool buttons are laid out left to right inside the header and centred vertically in it.
void place_tools(int which) {
  DraftArea& da = g_draft_panels.areas[which];
  for (int t = 0; t < kDraftToolCounts[which]; t++) {
    Button& b = da.tools[t];
    b.x = da.box.left + kDraftToolsDx + t * (kToolWidth + kToolGap);
    b.y = da.box.top + (kDraftHeaderHeight - kToolHeight) / 2;
    b.width = kToolWidth, b.height = kToolHeight;
  }
}

// The old area is always destroyed and the new one is bound to the slot and paragraph now on
// screen. The function stops without an area when there is no slot, when create_draft_texts fails,
// or when the paragraph is missing. The binding makes the area edit the paragraph's own field
// (kParagraphTextSize bytes) and font byte.
void make_area(int which) {
  DraftPanels& d = g_draft_panels;
  DraftArea& da = d.areas[which];
  textarea_destroy(da.area);
  da.area = nullptr;
  da.slot = d.slot, da.paragraph = d.paragraph;
  pick_clear(&da.pick);
  pick_clear(&da.menu_pick);
  da.loaded[0] = 0;
  if (d.slot < 0 || !create_draft_texts(d.slot)) return;
  DraftParagraphText* p = paragraph_of(da);
  if (!p) return;
  TextBinding b{};
  b.variant = kVariantDraft;
  b.sub_kind = kDraftSubKind[which];
  b.slot = d.slot;
  b.text = field_of(p, which);
  b.text_capacity = kParagraphTextSize;
  b.font_code = font_of(p, which);
  const PanelBox& box = da.box;
  int w = box.right - box.left - 2 * kPanelInset;
  int h = box.bottom - kPanelInset - (box.top + kDraftHeaderHeight);
  da.area = textarea_create(&b, box.left + kPanelInset, box.top + kDraftHeaderHeight, w < 1 ? 1 : w,
                            h < 1 ? 1 : h);
  if (!da.area) return;
  da.area->area_kind = which == kDraftText ? kAreaKindDraftText : kAreaKindRewrite;
  // loaded is a snapshot of the field, which follow_split compares to detect changes made outside
  // the area.
  snprintf(da.loaded, sizeof da.loaded, "%s", field_of(p, which));
  // The fragments are rebuilt for the new text, so sentence picks match it.
  drafts_explode(which);
}

// [SECTION] FRAME STEP

// The assistant or its current paragraph changed: the areas follow.
void follow_screen() {
  DraftPanels& d = g_draft_panels;
  int slot = g_assist.current;
  int paragraph = -1;
  if (slot >= 0 && slot < kMaxAssistants) {
    paragraph = g_drafts[slot].current;
    // A current paragraph that is out of range falls back to 0.
    if (paragraph < 0 || paragraph >= kParagraphsPerDraft) paragraph = 0;
  }
  // The areas are left alone when the slot and paragraph are unchanged and the areas exist. With
  // no assistant (slot < 0), no areas are expected, so nothing is rebuilt every frame.
  if (slot == d.slot && paragraph == d.paragraph && (slot < 0 || d.areas[kDraftText].area)) return;
  // Assistants move up when one is deleted: an area whose slot now holds
  // another assistant does not write into it.
  bool same_assistant =
      d.slot >= 0 && d.slot < g_assist.count && g_assist.slots[d.slot].id == d.slot_id;
  // Edits are written back before the areas are destroyed and rebuilt.
  if (same_assistant) drafts_store_all();
  bool new_slot = slot != d.slot;
  d.slot = slot, d.paragraph = paragraph;
  d.slot_id = slot >= 0 ? g_assist.slots[slot].id : 0;
  // For a newly shown assistant, seen_count starts at its current count, so follow_split does not
  // raise the panels just because of the switch.
  if (new_slot) d.seen_count = slot >= 0 ? g_drafts[slot].count : 0;
  drafts_recreate_areas();
}

// A new split writes the paragraph fields under the areas: they show it,
// and the draft panels come up when the answer brought paragraphs.
void follow_split() {
  DraftPanels& d = g_draft_panels;
  if (d.slot < 0) return;
  int count = g_drafts[d.slot].count;
  // The panels are appended only when the reply panel is in the stack and the new split has
  // paragraphs.
  if (count != d.seen_count) {
    d.seen_count = count;
    if (count > 0 && panel_in_stack(kPanelReply)) {
      append_panel(kPanelDraftList);
      append_panel(kPanelDraftText);
      append_panel(kPanelRewrite);
    }
  }
  for (int w = 0; w < kDraftAreaCount; w++) {
    DraftArea& da = d.areas[w];
    DraftParagraphText* p = da.area ? paragraph_of(da) : nullptr;
    // An area is reloaded only when its field no longer matches the snapshot. The reload also
    // refreshes the snapshot and clears the pick.
    if (!p || strcmp(field_of(p, w), da.loaded) == 0) continue;
    const char* field = field_of(p, w);
    textarea_set_text(da.area, field, static_cast<int>(strnlen(field, kParagraphTextSize)));
    snprintf(da.loaded, sizeof da.loaded, "%s", field);
    pick_clear(&da.pick);
  }
}

// What a pending action works on, read when it starts.
const char* action_text(int action, int slot, int paragraph, void*) {
  static char text[kTextBufferSize];
  DraftPanels& d = g_draft_panels;
  text[0] = 0;
  bool on_screen = slot == d.slot && paragraph == d.paragraph;
  if (action >= kFirstSentenceAction && action <= kLastSentenceAction) {
    if (!on_screen) return text;
    int which = action < kFirstRewriteAreaAction ? kDraftText : kDraftRewrite;
    DraftArea& da = d.areas[which];
    pick_text(&da.fragments, &da.menu_pick, text, sizeof text);
    return text;
  }
  if (on_screen && d.areas[kDraftText].area) {
    TextArea* a = d.areas[kDraftText].area;
    int n = length_without_line_feeds(a->text, a->length);
    memcpy(text, a->text, static_cast<size_t>(n));
    text[n] = 0;
    return text;
  }
  DraftParagraphText* ps = paragraphs_of(slot);
  if (ps && paragraph >= 0 && paragraph < kParagraphsPerDraft)
    snprintf(text, sizeof text, "%s", ps[paragraph].text);
  return text;
}

// Runs under ChatDataLock because the chat side writes ai_rewrite. It is called each frame while
// an answer streams, so the rewrite area shows the partial answer.
void copy_ai_rewrite(int slot, int paragraph) {
  TextArea* a = g_draft_panels.areas[kDraftRewrite].area;
  if (!a) return;
  std::lock_guard<std::recursive_mutex> hold(ChatDataLock);
  DraftParagraph* draft = g_assistant_slots[slot].draft;
  if (!draft) return;
  const char* r = draft[paragraph].ai_rewrite;
  textarea_set_text(a, r, static_cast<int>(strnlen(r, kAiRewriteSize)));
  pick_clear(&g_draft_panels.areas[kDraftRewrite].pick);
}

// The reply is copied under the lock and applied after the lock is released. If applying fails,
// nothing is marked or stored. On success the area is marked changed, the picks are cleared and
// the text is stored to the paragraph.
void apply_reply(int which, int slot, int paragraph) {
  DraftArea& da = g_draft_panels.areas[which];
  if (!da.area) return;
  static char reply[kSentenceReplySize];
  {
    std::lock_guard<std::recursive_mutex> hold(ChatDataLock);
    DraftParagraph* draft = g_assistant_slots[slot].draft;
    if (!draft) return;
    snprintf(reply, sizeof reply, "%s", draft[paragraph].sentence_reply);
  }
  // The fragments are rebuilt from the current area text before the reply is applied, so the saved
  // pick indexes the same sentences.
  drafts_explode(which);
  if (apply_sentence_reply(da.area, &da.fragments, &da.menu_pick, reply) < 0) return;
  da.area->changed.store(1);
  pick_clear(&da.pick);
  pick_clear(&da.menu_pick);
  drafts_store(which);
}

// This relies on the paragraph actions from shorten through to Japanese having consecutive values.
bool is_paragraph_action(int action) {
  return action == kActionRewriteParagraph ||
         (action >= kActionShortenParagraph && action <= kActionParagraphToJapanese);
}

// Every frame while the job is a draft action's: a paragraph action's
// answer streams into the rewrite area; at the end a sentence action's
// answer replaces the picked sentence. An answer for a paragraph no longer
// on screen stays in the paragraph's fields.
void follow_job() {
  DraftPanels& d = g_draft_panels;
  // Jobs started from other places are left to their own code.
  if (g_chat_job.origin.load() != kOriginDraft) return;
  int status = g_chat_job.status.load();
  int action = g_chat_job.action.load();
  int slot = g_chat_job.slot.load(), paragraph = g_chat_job.paragraph.load();
  bool on_screen = slot == d.slot && paragraph == d.paragraph && slot >= 0;
  if (status == kChatStarted || status == kChatReceiving) {
    if (on_screen && is_paragraph_action(action)) copy_ai_rewrite(slot, paragraph);
    return;
  }
  if (status == kChatDone) {
    if (on_screen) {
      // Sentence actions are split by range between the two areas; anything else here is a
      // paragraph action, whose final answer is copied once more.
      if (action >= kFirstSentenceAction && action < kFirstRewriteAreaAction)
        apply_reply(kDraftText, slot, paragraph);
      else if (action >= kFirstRewriteAreaAction && action <= kLastSentenceAction)
        apply_reply(kDraftRewrite, slot, paragraph);
      else
        copy_ai_rewrite(slot, paragraph);
    }
    snprintf(g_assist.message, sizeof g_assist.message, "%s", g_chat_job.message);
    // The message is kept whether or not the paragraph is on screen.
    chat_finish(kOriginDraft);
    return;
  }
  // A failed start marks the slot as replied and frees the job directly, without chat_finish. Any
  // other status does nothing.
  if (status == kChatInitFailed) {
    snprintf(g_assist.message, sizeof g_assist.message, "%s", g_chat_job.message);
    if (slot >= 0 && slot < kMaxAssistants) g_assistant_slots[slot].status.store(kSlotReplied);
    g_chat_job.origin.store(kOriginNone);
    g_chat_job.status.store(kChatIdle);
  }
}

// The column of assistant panels moved by the divider: the three panels
// and what sits in them follow its new left edge.
void move_assistant_column(int left) {
  AssistPanels& a = g_assist;
  PanelBox* boxes[] = {&a.list, &a.ask, &a.reply};
  // Only the left edges move, so each panel narrows or widens by the same amount.
  for (PanelBox* b : boxes) b->left = left;
  set_panel_rect(kPanelAssistants, a.list.left, a.list.top, a.list.right, a.list.bottom);
  set_panel_rect(kPanelAsk, a.ask.left, a.ask.top, a.ask.right, a.ask.bottom);
  set_panel_rect(kPanelReply, a.reply.left, a.reply.top, a.reply.right, a.reply.bottom);
  struct Placed {
    TextArea* area;
    const PanelBox* box;
  };
  const Placed placed[] = {
      {a.ask_area, &a.ask}, {a.reply_area, &a.reply}, {a.composition_area, &a.reply}};
  for (const Placed& p : placed) {
    if (!p.area) continue;
    // The text areas keep their y and height; only x and width follow the column. The composition
    // area shares the reply box.
    textarea_move(p.area, p.box->left + kPanelInset, p.area->y);
    textarea_resize(p.area, p.box->right - p.box->left - 2 * kPanelInset, p.area->height);
  }
  for (int t = 0; t < kReplyToolCount; t++)
    a.tools[t].x = a.reply.left + kPanelInset + t * (kToolWidth + kToolGap);
}

// The draft areas start just right of the left panel when that panel is in the stack, and at the
// fixed kDraftPanelsLeft otherwise.
int writing_left() {
  if (!panel_in_stack(kPanelLeft)) return kDraftPanelsLeft;
  return g_panels.panels[kPanelLeft].rect.right + kDraftPanelsGap;
}

// The layout is stale when the window size changed, when the list no longer sits a gap left of the
// assistant column, or when the left panel moved the areas' start.
bool layout_stale() {
  const DraftPanels& d = g_draft_panels;
  return d.laid_out_width != g_app.window_width || d.laid_out_height != g_app.window_height ||
         d.list.right != g_assist.list.left - kDraftPanelsGap ||
         d.areas[kDraftText].box.left != writing_left();
}

}  // namespace

// [SECTION] RECORDS

void drafts_reset() {
  DraftPanels& d = g_draft_panels;
  for (DraftArea& da : d.areas) {
    textarea_destroy(da.area);
    da.area = nullptr;
    fragments_free(&da.fragments);
    for (Button& b : da.tools) release_button(&b);
  }
  for (Button& b : d.transfers) release_button(&b);
  release_button(&d.check);
  release_button(&d.check_x);
  release_button(&d.row_highlight);
  d = DraftPanels{};
  d.slot = d.paragraph = -1;
  d.hovered = -1;
  d.column_left = -1;
  d.built_theme = -1;
  for (DraftArea& da : d.areas) {
    fragments_init(&da.fragments);
    da.slot = da.paragraph = -1;
    da.pressed = -1;
  }
}

void drafts_register_panels() {
  register_panel(kPanelDraftList, draftlist_entry());
  register_panel(kPanelDraftText, drafts_area_entry(kDraftText));
  register_panel(kPanelRewrite, drafts_area_entry(kDraftRewrite));
}

// [SECTION] AREAS

void drafts_recreate_areas() {
  for (int w = 0; w < kDraftAreaCount; w++) make_area(w);
}

void drafts_store(int which) {
  DraftArea& da = g_draft_panels.areas[which];
  DraftParagraphText* p = da.area ? paragraph_of(da) : nullptr;
  if (!p) return;
  char* field = field_of(p, which);
  // The fields are smaller than an area: the cut never splits a character.
  int n = gbk_cut_length(da.area->text, da.area->length, kParagraphTextSize - 1);
  memcpy(field, da.area->text, static_cast<size_t>(n));
  field[n] = 0;
  *font_of(p, which) = static_cast<uint8_t>(da.area->font_code);
  // The paragraph's name is derived from the draft text only.
  if (which == kDraftText) name_paragraph(p, da.paragraph);
  // The snapshot is updated with the stored text, including its terminator, so follow_split does
  // not reload the area from its own write.
  memcpy(da.loaded, field, static_cast<size_t>(n) + 1);
}

void drafts_store_all() {
  for (int w = 0; w < kDraftAreaCount; w++) drafts_store(w);
}

void drafts_explode(int which) {
  DraftArea& da = g_draft_panels.areas[which];
  if (!da.area) return;
  explode_area(&da.fragments, da.area);
}

// Returns 0 or 1 for one of the two draft areas, and -1 for null or any other area.
int drafts_area_index(const TextArea* area) {
  for (int w = 0; w < kDraftAreaCount; w++)
    if (area && g_draft_panels.areas[w].area == area) return w;
  return -1;
}

// Both areas are stored before the index changes, so edits go to the old paragraph. The draft text
// panel is raised last.
int drafts_switch_paragraph(int index) {
  DraftPanels& d = g_draft_panels;
  if (d.slot < 0 || index < 0 || index >= kParagraphsPerDraft) return -1;
  collection_clear();
  for (DraftArea& da : d.areas) clear_marks(&da.fragments);
  drafts_store_all();
  g_drafts[d.slot].current = index;
  d.paragraph = index;
  drafts_recreate_areas();
  raise_panel(kPanelRewrite);
  raise_panel(kPanelDraftText);
  return 0;
}

// [SECTION] LAYOUT

void drafts_layout(int width, int height) {
  DraftPanels& d = g_draft_panels;
  d.laid_out_width = width, d.laid_out_height = height;
  const AssistPanels& a = g_assist;
  // The divider never leaves the column at 0: a record not yet reset
  // (all zero) keeps the assistants' own layout too.
  if (d.column_left > 0 && a.list.left != d.column_left) move_assistant_column(d.column_left);
  int top = a.list.top, bottom = a.reply.bottom;
  if (bottom <= top) return;  // the assistant column is not laid out yet
  int right = a.list.left - kDraftPanelsGap;
  d.list = PanelBox{right - kDraftListWidth, top, right, bottom};
  int left = writing_left();
  int areas_right = d.list.left - kDraftPanelsGap;
  int text_bottom = top + (bottom - top) / 2 + kDraftTextExtra;
  d.areas[kDraftText].box = PanelBox{left, top, areas_right, text_bottom};
  d.areas[kDraftRewrite].box = PanelBox{left, text_bottom, areas_right, bottom};
  set_panel_rect(kPanelDraftList, d.list.left, d.list.top, d.list.right, d.list.bottom);
  for (int w = 0; w < kDraftAreaCount; w++) {
    const PanelBox& b = d.areas[w].box;
    set_panel_rect(panel_of(w), b.left, b.top, b.right, b.bottom);
    place_area(d.areas[w]);
    place_tools(w);
  }
}

// [SECTION] FRAME STEP

void drafts_frame_step() {
  // The layout is refreshed first so the later steps use current boxes. follow_screen runs before
  // follow_split, so a split is compared against the areas of the paragraph now shown.
  if (layout_stale()) drafts_layout(g_app.window_width, g_app.window_height);
  follow_screen();
  follow_split();
  follow_job();
  if (g_pending_action.action != kNoAction) {
    // The areas are stored before a pending action starts, so the stored fields that action_text
    // falls back to are current.
    drafts_store_all();
    run_pending_action(action_text, nullptr);
  }
}

// [SECTION] ACTIONS

int drafts_sentence_command(int which, int command) {
  DraftPanels& d = g_draft_panels;
  DraftArea& da = d.areas[which];
  int first = which == kDraftText ? kCmdDraftRewrite : kCmdRewriteRewrite;
  int n = command - first;
  if (n < 0 || n >= kSentenceActionsPerArea || !da.pick.active || da.pick.count <= 0) return -1;
  da.menu_pick = da.pick;
  int action = (which == kDraftText ? static_cast<int>(kFirstSentenceAction)
                                    : static_cast<int>(kFirstRewriteAreaAction)) +
               n;
  return request_draft_action(action, d.slot, d.paragraph) == 0 ? 0 : -1;
}

int drafts_copy_all(int which) {
  TextArea* a = g_draft_panels.areas[which].area;
  if (!a) return -1;
  // Returns the copied length when clipboard_put_text reports 1, and -1 otherwise.
  return clipboard_put_text(a->length, a->text) == 1 ? a->length : -1;
}

int drafts_replace_paragraph() {
  DraftPanels& d = g_draft_panels;
  TextArea* from = d.areas[kDraftRewrite].area;
  TextArea* to = d.areas[kDraftText].area;
  if (!from || !to) return -1;
  // Trailing line feeds are dropped from the rewrite. If the rewrite is only line feeds, one
  // character is kept, so "\n\n" copies one line feed.
  int n = length_without_line_feeds(from->text, from->length);
  if (n < 1) n = from->length > 0 ? 1 : 0;
  static char text[kTextBufferSize];
  memcpy(text, from->text, static_cast<size_t>(n));
  textarea_set_text(to, text, n);
  to->changed.store(1);
  pick_clear(&d.areas[kDraftText].pick);
  // The new draft text is stored and its fragments are rebuilt at once.
  drafts_store(kDraftText);
  drafts_explode(kDraftText);
  return 0;
}

int drafts_send_to_composition(int which) {
  TextArea* a = g_draft_panels.areas[which].area;
  if (!a) return -1;
  return assist_send_to_composition(a->text, a->length);
}

// Loading is refused while a chat job runs. Only the draft text is stored at once; the rewrite
// area waits for the next store.
int drafts_load_file(int which, const char* path) {
  DraftArea& da = g_draft_panels.areas[which];
  if (!da.area || chat_busy()) return -1;
  int n = assist_load_text_file(da.area, path);
  if (n < 0) return -1;
  pick_clear(&da.pick);
  if (which == kDraftText) drafts_store(kDraftText);
  return n;
}

int drafts_save_file(int which, const char* path) {
  TextArea* a = g_draft_panels.areas[which].area;
  if (!a || chat_busy()) return -1;
  return assist_save_text_file(a, path);
}

int drafts_tool(int which, int tool) {
  DraftPanels& d = g_draft_panels;
  DraftArea& da = d.areas[which];
  // The two strips share their first three buttons.
  if (tool == kDraftToolStop) {
    if (!chat_busy()) return -1;
    chat_request_stop();
    return 0;
  }
  if (tool == kDraftToolOpen || tool == kDraftToolSave) {
    if (!da.area || chat_busy()) return -1;
    bool save = tool == kDraftToolSave;
    char path[kFileDialogPathCapacity];
    // The choose_file hook of the record, when set, replaces the default file chooser.
    auto choose = d.choose_file ? d.choose_file : assist_choose_text_file;
    if (!choose(save, path, sizeof path)) return -1;
    return (save ? drafts_save_file(which, path) : drafts_load_file(which, path)) < 0 ? -1 : 0;
  }
  int copy = which == kDraftText ? static_cast<int>(kDraftToolCopy) : kRewriteToolCopy;
  int rewrite = which == kDraftText ? static_cast<int>(kDraftToolRewrite) : kRewriteToolRewrite;
  if (tool == copy) {
    const Button& b = da.tools[tool];
    // The copy tool opens the area's context menu at the button's centre.
    open_context_menu(panel_of(which), b.x + b.width / 2, b.y + b.height / 2, kMenuOpen);
    return 0;
  }
  if (tool == rewrite) return drafts_send_to_composition(which) < 0 ? -1 : 0;
  // In the rewrite area, replace is the only remaining tool.
  if (which == kDraftRewrite) return tool == kRewriteToolReplace ? drafts_replace_paragraph() : -1;
  // The table is indexed by tool. The -1 entries cover the tools handled above and any tool
  // without a paragraph action.
  static const int kActions[kDraftTextToolCount] = {-1,
                                                    -1,
                                                    -1,
                                                    kActionRewriteParagraph,
                                                    kActionShortenParagraph,
                                                    kActionExpandParagraph,
                                                    -1,
                                                    -1,
                                                    kActionParagraphToChinese,
                                                    kActionParagraphToEnglish,
                                                    kActionParagraphToJapanese};
  if (tool < 0 || tool >= kDraftTextToolCount || kActions[tool] < 0 || d.slot < 0) return -1;
  // The areas are stored so the request sees the paragraph's latest text.
  drafts_store_all();
  return request_draft_action(kActions[tool], d.slot, d.paragraph) == 0 ? 0 : -1;
}
