// Stand-ins for the routing points of ui/routes.h. Each group names the
// piece of the program that will answer it; until then a call does nothing
// and a query reports that nothing is there.
#include "ui/routes.h"

#include <cstddef>

// [SECTION] What the dialog boxes ask of others: the board (nodes), the
// left panel (its lists) and the assistant panels (a frame's slot).
void left_panel_refresh() {}
void assistant_frame_created(int, int) {}

// [SECTION] Board view, nodes, links: node looks (photos, maps) and embedded
// items are still to come; the rest lives in board/.
void node_look_command(int, int) {}
void node_item_command(int, int, int, int) {}
// Clipboard (text import/export): text until it can tell pictures and files.
int clipboard_paste_command() { return 15; }

// [SECTION] Floating panels and the left panel: left panel, text panels,
// explosion panels, search, assistant panels. Drawing, presses and drags
// go through the panel router in ui/panels.cpp.
void panel_wheel(int, int, int, int) {}
void panel_key(int, int) {}
void panel_double_click(int, int, int) {}
void panels_relayout(int, int) {}
void panels_rebuild(bool) {}
bool text_focus_rect(int*, int*, int*, int*) { return false; }
void fragments_clear() {}
bool fragments_marked(int) { return false; }
void fragment_marks_refresh(int) {}
void copy_panel_text(int) {}
void draft_set_pending_action(int) {}
void left_panel_toggle_page() {}
LeftMenuQuery left_panel_menu_query(int, int) { return LeftMenuQuery{0, -1, false, false}; }
void left_panel_command(int, int) {}
const char* left_panel_item_text(int) { return nullptr; }
bool search_result_at(int, int) { return false; }
int search_result_node(int, int) { return -1; }
void assistant_add(const char*) {}
void assistant_delete_at(int, int) {}
bool assistant_slot_at(int, int) { return false; }

// [SECTION] Update box (update check). The document loader's step is the board's.
void update_box_place(int, int) {}
IMAGE* update_marker_picture() { return nullptr; }
int (*g_loader_step)() = nullptr;
