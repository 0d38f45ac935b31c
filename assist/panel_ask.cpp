// [SECTION] SENDING
// The ask panel (the ask area, the send and reset buttons), sending a
// question, and the per-frame step that follows the answer into the reply
// area and splits it into draft paragraphs when the job ends.
//
//   frame step .......... assist_frame_step: opening, dots, send request, answer
//   sending ............. assist_send, assist_reset_ask
//   pictures ............ assist_load_pictures
//   ask panel ........... drawing and the panel entry
#include <cstdio>
#include <cstring>
#include <mutex>

#include "assist/panels.h"
#include "core/state.h"
#include "gfx/gfx.h"
#include "gfx/theme.h"
#include "ui/ui.h"

namespace {

constexpr int kAskButtonSend = 0, kAskButtonReset = 1;
constexpr int kHeaderTextDx = 10, kHeaderTextDy = 9;
constexpr char kAskLabel[] = "ask: ";

// The writing panels open with the document: its frame assistants are
// made, the first goes on screen.
void open_with_document() {
  AssistPanels& p = g_assist;
  if (p.shown_once || !main_board() || g_app.load_progress < 100.0f) return;
  p.shown_once = true;
  assist_layout(g_app.window_width, g_app.window_height);
  assist_rebuild_frame_assistants();
  if (p.count == 0) return;
  assist_select(0);
  append_panel(kPanelAssistants);
  append_panel(kPanelAsk);
  append_panel(kPanelReply);
}

void advance_wait_dots() {
  AssistPanels& p = g_assist;
  if (++p.frames % kWaitPhaseFrames != 0) return;
  for (int i = 0; i < p.count; i++)
    if (g_assistant_slots[i].status.load() == kSlotAsking)
      p.slots[i].wait_phase = (p.slots[i].wait_phase + 1) % kWaitDotCount;
}

void copy_reply_to_area() {
  AssistPanels& p = g_assist;
  if (!p.reply_area || p.current < 0) return;
  std::lock_guard<std::recursive_mutex> hold(ChatDataLock);
  textarea_set_text(p.reply_area, g_assistant_slots[p.current].reply, kSlotReplySize);
}

void take_job_message() {
  snprintf(g_assist.message, sizeof g_assist.message, "%s", g_chat_job.message);
}

// Every frame while the job is an assistant's: the answer so far into the
// reply area of the assistant on screen; at the end the final copy, the
// slot replied and the reply area's text split into the draft.
void follow_answer() {
  AssistPanels& p = g_assist;
  if (g_chat_job.origin.load() != kOriginAssistant) return;
  int status = g_chat_job.status.load();
  bool on_screen = g_chat_job.slot.load() == p.current;
  if (status == kChatStarted || status == kChatReceiving) {
    if (on_screen) copy_reply_to_area();
    return;
  }
  if (status == kChatDone) {
    if (on_screen) copy_reply_to_area();
    take_job_message();
    chat_finish(kOriginAssistant);
    if (p.current >= 0 && p.reply_area) split_answer(textarea_text(p.reply_area), p.current);
    return;
  }
  if (status == kChatInitFailed) {
    int slot = g_chat_job.slot.load();
    take_job_message();
    if (slot >= 0 && slot < kMaxAssistants) g_assistant_slots[slot].status.store(kSlotReplied);
    g_chat_job.origin.store(kOriginNone);
    g_chat_job.status.store(kChatIdle);
  }
}

void take_send_request() {
  if (!g_text.send_request) return;
  g_text.send_request = 0;
  assist_send();
}

}  // namespace

void assist_frame_step() {
  // Not every change of the window size relays the panels out (a keyboard
  // resize does not): the column follows the window here.
  AssistPanels& p = g_assist;
  if (p.shown_once &&
      (p.laid_out_width != g_app.window_width || p.laid_out_height != g_app.window_height))
    assist_layout(g_app.window_width, g_app.window_height);
  open_with_document();
  advance_wait_dots();
  take_send_request();
  follow_answer();
}

int assist_send() {
  AssistPanels& p = g_assist;
  int s = p.current;
  if (s < 0) return -2;
  if (chat_busy()) return -1;  // ignored, nothing queued
  p.message[0] = 0;
  if (p.ask_area) p.slots[s].ask_state = static_cast<uint8_t>(p.ask_area->font_code);
  // The answer starts from nothing: a failed ask leaves the area empty.
  {
    std::lock_guard<std::recursive_mutex> hold(ChatDataLock);
    g_assistant_slots[s].reply[0] = 0;
  }
  if (p.reply_area) textarea_set_text(p.reply_area, "", 0);
  const char* question = p.ask_area ? textarea_text(p.ask_area) : "";
  int r = start_ask(s, question);
  p.slots[s].wait_phase = 0;
  assist_recreate_ask_area();
  node_table_build(s);
  if (r == -3) take_job_message();
  return r == 0 ? 0 : r == -1 ? -1 : -3;
}

void assist_reset_ask() {
  AssistPanels& p = g_assist;
  int s = p.current;
  if (s < 0 || chat_busy()) return;
  AssistantSlot& a = g_assistant_slots[s];
  a.question[0] = 0;
  {
    std::lock_guard<std::recursive_mutex> hold(ChatDataLock);
    a.reply[0] = 0;
  }
  a.status.store(kSlotNothingAsked);
  if (p.ask_area) p.slots[s].ask_state = static_cast<uint8_t>(p.ask_area->font_code);
  if (p.reply_area) p.slots[s].reply_state = static_cast<uint8_t>(p.reply_area->font_code);
  assist_recreate_ask_area();
  assist_recreate_reply_areas();
}

// [SECTION] PICTURES

void assist_load_pictures() {
  AssistPanels& p = g_assist;
  int theme = ui_theme();
  if (p.built_theme == theme) return;
  static const ElementId kTools[kReplyToolCount] = {kElToolsStop,  kElToolsOpen, kElToolsSave,
                                                    kElToolsReset, kElToolsCopy, kElToolsUnpack};
  load_element(&p.send, element_names(kElAskSend), theme);
  load_element(&p.ask_reset, element_names(kElToolsReset), theme);
  for (int t = 0; t < kReplyToolCount; t++)
    load_element(&p.tools[t], element_names(kTools[t]), theme);
  static const ElementId kTabs[kReplyTabCount] = {kElAskBoxReport, kElAskBoxDraft,
                                                  kElAskBoxSrcData};
  for (int t = 0; t < kReplyTabCount; t++) load_element(&p.tabs[t], element_names(kTabs[t]), theme);
  // The waiting dots are the dark set's in every theme.
  load_element(&p.wait_dots, element_names(kElSlotWait), kThemeBlack);
  p.built_theme = theme;
}

// [SECTION] ASK PANEL

void assist_draw_panel_back(const PanelBox& b) {
  fillcolor(kPanelBack);
  fillbox(b.left, b.top, b.right, b.bottom);
  pencolor(kPanelFrame);
  framebox(b.left, b.top, b.right, b.bottom);
}

bool assist_mouse_over(const Button& b) {
  MainBoardObject* mb = main_board();
  return mb && button_hit(&b, mb->mouse_x, mb->mouse_y);
}

void assist_draw_area(TextArea* a) {
  if (!a) return;
  textarea_draw(a);
  putimage(a->x, a->y, a->frame);
}

void assist_ask_draw() {
  AssistPanels& p = g_assist;
  assist_load_pictures();
  assist_draw_panel_back(p.ask);
  if (p.current >= 0) {
    char title[kAssistantNameSize + 8];
    snprintf(title, sizeof title, "%s%s", kAskLabel, g_assistant_slots[p.current].name);
    backmode(kBackTransparent);
    pencolor(kPanelText);
    usefont(-kPanelTitleHeight, 0, kFontFaces[kFontInterface]);
    textat(p.ask.left + kHeaderTextDx, p.ask.top + kHeaderTextDy, title);
  }
  // A job holds the one transfer: the send button shows it cannot send.
  p.send.state = chat_busy()                 ? kButtonPressed
                 : assist_mouse_over(p.send) ? kButtonOver
                                             : kButtonNormal;
  draw_button(&p.send);
  p.ask_reset.state = p.pressed == kAskButtonReset     ? kButtonPressed
                      : assist_mouse_over(p.ask_reset) ? kButtonOver
                                                       : kButtonNormal;
  draw_button(&p.ask_reset);
  assist_draw_area(p.ask_area);
}

namespace {

void ask_press(int x, int y) {
  AssistPanels& p = g_assist;
  p.pressed = -1;
  p.drag_area = nullptr;
  if (button_hit(&p.send, x, y)) {
    p.pressed = kAskButtonSend;
  } else if (button_hit(&p.ask_reset, x, y)) {
    p.pressed = kAskButtonReset;
  } else if (p.ask_area && textarea_contains(p.ask_area, x, y)) {
    textarea_focus(p.ask_area, 0, 0);
    textarea_mouse_down(p.ask_area, x, y);
    p.drag_area = p.ask_area;
    p.drag_x = x, p.drag_y = y;
  }
}

void ask_release(int x, int y) {
  AssistPanels& p = g_assist;
  int pressed = p.pressed;
  p.pressed = -1;
  if (p.drag_area) {
    textarea_mouse_up(p.drag_area, x, y);
    p.drag_area = nullptr;
  }
  if (pressed == kAskButtonSend && button_hit(&p.send, x, y)) {
    g_text.send_request = 1;
    g_text.send_request_slot = p.current;
  } else if (pressed == kAskButtonReset && button_hit(&p.ask_reset, x, y)) {
    assist_reset_ask();
  }
}

}  // namespace

// Drags and the wheel of the ask and reply panels go to their text area.
void assist_area_drag(int dx, int dy, bool finished) {
  AssistPanels& p = g_assist;
  if (!p.drag_area || finished) return;
  p.drag_x += dx, p.drag_y += dy;
  textarea_mouse_drag(p.drag_area, p.drag_x, p.drag_y, dx, dy);
}

namespace {

void ask_hover(int x, int y) {
  if (g_assist.ask_area) textarea_mouse_move(g_assist.ask_area, x, y);
}

void ask_wheel(int delta, int, int) {
  if (g_assist.ask_area) textarea_wheel(g_assist.ask_area, delta > 0 ? 1 : -1);
}

void ask_key(int code) {
  if (g_assist.ask_area) textarea_key(g_assist.ask_area, code);
}

bool ask_text_rect(int* l, int* t, int* r, int* b) {
  TextArea* a = g_assist.ask_area;
  if (!a) return false;
  *l = a->x, *t = a->y, *r = a->x + a->width, *b = a->y + a->height;
  return true;
}

void on_relayout(int w, int h) { assist_layout(w, h); }
void on_rebuild(bool) { assist_load_pictures(); }

}  // namespace

PanelEntry assist_ask_entry() {
  PanelEntry e{};
  e.draw = assist_ask_draw;
  e.relayout = on_relayout;
  e.rebuild = on_rebuild;
  e.press = ask_press;
  e.release = ask_release;
  e.drag = assist_area_drag;
  e.wheel = ask_wheel;
  e.hover = ask_hover;
  e.key = ask_key;
  e.text_rect = ask_text_rect;
  return e;
}
