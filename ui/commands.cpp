// [SECTION] COMMANDS
// The command executor: one switch over the command ids of the context
// menu, the shortcuts and the buttons. Commands on nodes, panels and boxes
// go to their owners through ui/routes.h.
#include "core/settings.h"
#include "core/state.h"
#include "ui/routes.h"
#include "ui/ui.h"

namespace {

constexpr int kAboutDx = 300, kAboutDy = 190;
constexpr int kUpdateFromRight = 410, kUpdateFromBottom = 100;
constexpr const char* kNewAssistantName = "Chat";

void open_centred_box(int type, int value) {
  int ax = g_app.window_width / 2 - kBoxAnchorDx, ay = g_app.window_height / 2 - kBoxAnchorDy;
  box_open(type, value, ax, ay);
}

void show_panel_on_top(int id) {
  append_panel(id);
  raise_panel(id);
}

// The node a command acts on: the node under the menu, or the node a
// search row refers to.
int command_node(int region, int x, int y) {
  if (region >= kHitNodeBase) return region - kHitNodeBase;
  if (region == kPanelSearch) return search_result_node(x, y);
  MainBoardObject* mb = main_board();
  return mb ? mb->selected_node : -1;
}

bool is_left_list_command(int id) {
  switch (id) {
    case 1:
    case 2:
    case 4:
    case 5:
    case 28:
    case 29:
    case 30:
    case 31:
    case 35:
    case 50:
    case 57:
      return true;
    default:
      return false;
  }
}

}  // namespace

void run_command(int id) {
  MainBoardObject* mb = main_board();
  if (!mb) return;
  const ContextMenu& m = mb->menu;
  if (m.region != kMenuClosed)
    run_command_in(id, m.region, m.mouse_x, m.mouse_y);
  else
    run_command_in(id, g_ui.hovered, mb->mouse_x, mb->mouse_y);
}

void run_command_in(int id, int region, int x, int y) {
  MainBoardObject* mb = main_board();
  if (!mb || id < 0 || id >= kCommandCount) return;
  g_ui.last_command = id;
  if (id >= kListItemFirst) {
    left_panel_command(id, id - kListItemFirst);
    return;
  }
  if (region == kPanelLeft && is_left_list_command(id)) {
    left_panel_command(id, left_panel_menu_query(x, y).entry);
    return;
  }
  int node = command_node(region, x, y);
  int w = g_app.window_width, h = g_app.window_height;
  switch (id) {
    case 0:
      open_centred_box(1, mb->current_frame);
      break;
    case 1:
    case 5:
    case 35:
      left_panel_command(id, -1);
      break;
    case 2:
      rename_box_open(region, x, y);
      break;
    case 3:
      if (option_on(kOptionQuickNote))
        node_create_note(false);
      else
        open_centred_box(2, kNoteKind);
      break;
    case 4:
    case 19:
    case 20:
    case 28:
    case 29:
    case 30:
    case 31:
      node_attribute_command(id, node);
      break;
    case 7:
      mb->locked = 1;
      box_open(5, 0, -1, -1);
      break;
    case 8:
      box_open(3, 0, -1, -1);
      break;
    case 9:
      box_open(4, 0, -1, -1);
      break;
    case 10:
      box_open(8, 0, -1, -1);
      break;
    case 11:
    case 12:
    case 18:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
    case 50:
    case 51:
    case 57:
    case 74:
    case 75:
      board_view_command(id, node);
      break;
    case 13:
    case 14:
    case 15:
    case 34:
    case 54:
    case 55:
      node_item_command(id, node, x, y);
      break;
    case 16:
    case 17:
      node_look_command(id, node);
      break;
    case 32: {
      int kind = node >= 0 ? board_node_menu_kind(node, x, y) : -1;
      if (kind == kNodeMenuPhoto || kind == kNodeMenuMap)
        node_look_command(id, node);
      else
        node_item_command(id, node, x, y);
      break;
    }
    case 33:
      request_quit();
      break;
    case 56:
      node_create_note(true);
      break;
    case 99:
    case 100:
    case 101:
      board_arrange(id);
      break;
    case 102:
      if (panel_in_stack(kPanelAbout)) {
        close_panel(kPanelAbout);
      } else {
        about_box_place(w / 2 - kAboutDx, h / 2 - kAboutDy);
        show_panel_on_top(kPanelAbout);
      }
      break;
    case 103:
      update_box_place(w - kUpdateFromRight, h - kUpdateFromBottom);
      show_panel_on_top(kPanelUpdate);
      break;
    case 104:
      copy_panel_text(region);
      break;
    case 105:
      assistant_add(kNewAssistantName);
      break;
    case 106:
      assistant_delete_at(x, y);
      break;
    default:
      if (id >= 65 && id <= 73)
        node_attribute_command(id, node);
      else if (id >= 82 && id <= 88)
        node_attribute_command(id, node);
      else if (id >= 109 && id <= 120)
        draft_set_pending_action(id - 100);
      // Every other id does nothing.
      break;
  }
}
