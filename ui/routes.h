// Routing points from the main window to the panels and subsystems that
// live elsewhere: the board, the left panel, the text panels, the dialog
// boxes, the assistant panels, the update box and the document loader.
//
// Each function is the one place the main window calls for that piece of
// work. Until the owning subsystem defines it for real, ui/routes.cpp holds
// a do-nothing version (queries answer "nothing there"); the owner moves the
// definition into its own folder and deletes the stand-in.
#pragma once

struct IMAGE;

// [SECTION] Dialog boxes, rename box, about box
void box_open(int type, int value, int anchor_x, int anchor_y);  // anchor -1: centred
bool box_is_open();
void box_key(int code);
void box_mouse(int x, int y, bool pressed);
void box_hover(int x, int y, bool released);
bool box_contains(int x, int y);
void box_drag(int dx, int dy);
void box_draw();
void box_recentre(int width, int height);
bool rename_box_is_open();
void rename_box_open(int region, int x, int y);
void rename_box_key(int code);
void rename_box_hover(int x, int y, bool released);
void rename_box_draw();
void about_box_place(int x, int y);
// What the boxes ask of the board, the left panel and the assistants.
void node_create_titled(int kind, const char* title);  // a new node at the window centre
const char* board_node_title(int node);                // null: no such node
void board_node_rename(int node, const char* title);   // renames and writes the node record
void left_panel_refresh();                             // frame list, node list, user name
void assistant_frame_created(int section, int slot);   // the new frame's assistant slot

// [SECTION] Board view, nodes, links
void board_draw(bool ctrl_view);
void board_hover(int x, int y);
void board_animate();
int board_node_at(int x, int y);  // topmost shown node index, -1 none
int board_topmost_node();         // -1 when the frame has no node
void board_select_node(int node);
void board_bring_to_front(int node);
void board_node_click(int node, int x, int y);
void board_node_double_click(int node, int x, int y);
void board_press(int x, int y);
void board_pan(int dx, int dy, bool finished);
void board_node_drag(int node, int dx, int dy, bool finished);
void board_zoom_wheel(int delta, int x, int y);
void board_node_wheel(int node, int delta, int x, int y);
bool board_link_active();
void board_cancel_link();
bool board_link_menu_open();
void board_link_menu_hover(int x, int y, bool released);
void board_clear_selection_rect();
void board_scroll_to_origin();
void board_arrange(int command);  // 99 compact, 100 spacing 20, 101 by status
void board_hover_tooltip_draw();
void board_ctrl_preview(int x, int y, bool active);
void board_ctrl_preview_draw();
void board_rebuild(bool theme_changed);
void board_save_current_frame();
// Node commands by their owners: attributes, view, looks, embedded items.
void node_attribute_command(int command, int node);
void board_view_command(int command, int node);
void node_look_command(int command, int node);
void node_item_command(int command, int node, int x, int y);
void node_create_note(bool paste_clipboard);
void node_editor_key(int node, int code);  // the node body's text area
// What the node under the menu offers (NodeMenuKind).
enum NodeMenuKind {
  kNodeMenuTitle,
  kNodeMenuPhoto,
  kNodeMenuMap,
  kNodeMenuLinkLine,
  kNodeMenuItem,
  kNodeMenuBody,
  kNodeMenuBodySelection
};
int board_node_menu_kind(int node, int x, int y);
bool board_node_pinned(int node);
bool board_node_bottom_locked(int node);
// Counts for the tool strip's counter badges.
int board_frames_in_section();
int board_nodes_on_frame();
int board_selected_links();
// The status filter buttons on the top bar: drawn after the title; a
// release on one toggles its status (true when one was hit).
void board_status_filter_draw(int window_width);
bool board_status_filter_click(int x, int y, int window_width);
// Clipboard content: 15 text, 54 picture, 55 file.
int clipboard_paste_command();

// [SECTION] Floating panels and the left panel
void panel_draw(int id);
void panel_mouse(int id, int x, int y, bool pressed);
void panel_drag(int id, int dx, int dy, bool finished);
void panel_wheel(int id, int delta, int x, int y);
void panel_key(int id, int code);
void panel_double_click(int id, int x, int y);
void panels_relayout(int width, int height);
void panels_rebuild(bool theme_changed);
// The focused text area's rectangle (window coordinates); false when none.
bool text_focus_rect(int* left, int* top, int* right, int* bottom);
void fragments_clear();
bool fragments_marked(int panel);
void fragment_marks_refresh(int panel);
void copy_panel_text(int panel);
void draft_set_pending_action(int action);
void left_panel_toggle_page();
struct LeftMenuQuery {
  int list;            // 0 nothing, 1 frame list, 2 node list
  int entry;           // entry under the mouse, -1 none
  bool deleted_entry;  // a deleted-entry slot of the frame list
  bool deletable;      // the section has more than one frame, not the first entry
};
LeftMenuQuery left_panel_menu_query(int x, int y);
void left_panel_command(int command, int entry);
const char* left_panel_item_text(int index);  // items of ids 121-151; null none
bool search_result_at(int x, int y);
int search_result_node(int x, int y);
void assistant_add(const char* name);
void assistant_delete_at(int x, int y);
bool assistant_slot_at(int x, int y);

// [SECTION] Update box, document loader
void update_box_place(int x, int y);
IMAGE* update_marker_picture();  // null while no update is available
// Builds up to `nodes` node views of the frame being loaded. The loader
// lives above this folder (the spine's workers), so the spine installs it.
void loader_advance(int nodes);
extern int (*g_loader_step)();
