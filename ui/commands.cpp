// [SECTION] COMMANDS
// The command table and the one place a command runs. A menu item, an
// accelerator, a shortcut or a button names a command id; run_command_in()
// offers it to the panel whose menu it came from, then runs the table's
// entry for it, which calls the owner (the board, a box, a panel) directly.
//
//   handlers ........... one small function per kind of action
//   table .............. kCommands, one row per id
//   running ............ run_command, run_command_in, command_for_key
#include "board/board.h"
#include "board/items.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/clipboard.h"
#include "ui/dialogs.h"
#include "ui/ui.h"

namespace {

constexpr int kAboutDx = 300, kAboutDy = 190;
constexpr int kUpdateFromRight = 410, kUpdateFromBottom = 100;

// [SECTION] HANDLERS

bool acts() { return true; }
bool silent() { return false; }

void open_centred_box(BoxType type, int value) {
  int ax = g_app.window_width / 2 - kBoxAnchorDx, ay = g_app.window_height / 2 - kBoxAnchorDy;
  box_open(type, value, ax, ay);
}

void open_panel_at(int id, int x, int y) {
  const PanelEntry& e = panel_entry(id);
  if (e.place) e.place(x, y);
  show_panel_on_top(id);
}

// The link of a card's list under the menu: only when the menu is over
// that card.
int link_under_menu(const CommandTarget& t) {
  if (t.region < kHitNodeBase) return -1;
  return board_link_row_at(t.node, t.x, t.y);
}

void new_frame_box(const CommandTarget&, int) {
  open_centred_box(kBoxNewFrame, board_current_frame());
}

void open_rename_box(const CommandTarget& t, int) { rename_box_open(t.region, t.x, t.y); }

// A note at once where the menu was opened (or at the mouse, for the
// shortcut), or the new-note box. From the top bar or the tool strip the
// note goes to the window centre instead.
void new_note(const CommandTarget& t, int paste) {
  if (!paste && !option_on(kOptionQuickNote)) {
    open_centred_box(kBoxNewNote, kNoteKind);
    return;
  }
  int x = t.x, y = t.y;
  if (y < kStripBottom) {
    x = g_app.window_width / 2 - kFirstNodeDx;
    y = g_app.window_height / 2 - kFirstNodeDy;
  }
  node_create_note(paste != 0, x, y);
}

void delete_node(const CommandTarget& t, int) { node_delete(t.node); }

void lock(const CommandTarget&, int) { lock_document(); }

void open_box(const CommandTarget&, int type) {
  box_open(static_cast<BoxType>(type), 0, kBoxNoAnchor, kBoxNoAnchor);
}

void show_content(const CommandTarget& t, int shown) { node_show_content(t.node, shown != 0); }
void picture_scale(const CommandTarget& t, int step) { node_step_picture_scale(t.node, step); }
// The picture under the menu (on a card) or the node's own (photo, map).
void show_as_map(const CommandTarget& t, int) { node_show_as_map(t.node, t.x, t.y); }
void show_as_photo(const CommandTarget& t, int) { node_show_as_photo(t.node, t.x, t.y); }
void preview(const CommandTarget& t, int) { node_preview(t.node, t.x, t.y); }

// Embedded items: only from a node's own menu. A refusal (a damaged
// picture, a full item table) is told in the notice box.
void tell_item_refusal() {
  if (!board_items_message()[0]) return;
  box_post_notice(board_items_message());
  board_items_clear_message();
  box_show_posted_notice();
}
void item_copy(const CommandTarget& t, int) {
  if (t.region >= kHitNodeBase) board_items_copy(t.node, t.x, t.y);
}
void item_cut(const CommandTarget& t, int) {
  if (t.region >= kHitNodeBase) board_items_cut(t.node);
}
void item_paste(const CommandTarget& t, int kind) {
  if (t.region < kHitNodeBase) return;
  board_items_paste(t.node, kind);
  tell_item_refusal();
}
void item_copy_address(const CommandTarget& t, int) {
  if (t.region >= kHitNodeBase) board_items_copy_address(t.node, t.x, t.y);
}
void to_bottom(const CommandTarget& t, int locked) { node_send_to_bottom(t.node, locked != 0); }
void release_bottom(const CommandTarget& t, int) { node_release_bottom_lock(t.node); }
void set_pinned(const CommandTarget& t, int on) { node_set_field(t.node, kFieldPinned, on); }
void set_status(const CommandTarget& t, int s) { node_set_field(t.node, kFieldStatus, s); }
void set_type(const CommandTarget& t, int type) { node_set_field(t.node, kFieldType, type); }
void set_importance(const CommandTarget& t, int v) { node_set_field(t.node, kFieldImportance, v); }
void set_difficulty(const CommandTarget& t, int v) { node_set_field(t.node, kFieldDifficulty, v); }
void set_cognition(const CommandTarget& t, int v) { node_set_field(t.node, kFieldCognition, v); }

void set_link_strength(const CommandTarget& t, int strength) {
  int link = link_under_menu(t);
  if (link >= 0) node_set_link_strength(t.node, link, strength);
}

void start_link(const CommandTarget& t, int) { board_start_link(t.node); }

// On a link of a card's list: to the link's target; else to the node.
void jump(const CommandTarget& t, int) {
  int link = link_under_menu(t);
  if (link >= 0)
    board_jump_to_link(t.node, link);
  else
    board_jump_to_view(t.node);
}

void quit(const CommandTarget&, int) { request_quit(); }

void arrange(const CommandTarget&, int mode) {
  board_arrange_views(static_cast<ArrangeMode>(mode));
}

void about(const CommandTarget&, int) {
  if (panel_in_stack(kPanelAbout)) {
    close_panel(kPanelAbout);
    return;
  }
  open_panel_at(kPanelAbout, g_app.window_width / 2 - kAboutDx, g_app.window_height / 2 - kAboutDy);
}

void check_update(const CommandTarget&, int) {
  open_panel_at(kPanelUpdate, g_app.window_width - kUpdateFromRight,
                g_app.window_height - kUpdateFromBottom);
}

// The left panel's items: their texts come from the panel, and what they
// do is its own.
constexpr Command list_item(int n) {
  return {static_cast<CommandId>(kCmdListItem + n), nullptr, 0, 0, kPicNone, acts, nullptr, 0};
}

// The node a command acts on: the node under the menu, the node a search
// result refers to, else the selected node.
int target_node(int region, int x, int y) {
  if (region >= kHitNodeBase) return region - kHitNodeBase;
  if (region == kPanelSearch) return panel_spot(kPanelSearch, x, y).node;
  return board_selected_view();
}

}  // namespace

// [SECTION] TABLE
// Columns: id, menu text, accelerator, shortcut key, picture, enabled test,
// handler, handler argument. A row without a handler belongs to the panel
// whose menu offers it (the left panel's frames and items, copy-all, the
// assistant list, the draft areas), or to an owner still to come (embedded
// items, node looks), or has no action at all (its enabled test is silent).

constexpr Command kCommands[kCommandCount] = {
    {kCmdNewFrame, "+ 文档(N)...", 'n', 0, kPicNone, acts, new_frame_box, 0},
    {kCmdDeleteFrame, "删除(X)", 'x', 0, kPicNone, acts, nullptr, 0},
    {kCmdRename, "改名(R)...", 'r', 0, kPicNone, acts, open_rename_box, 0},
    {kCmdNewNote, "+ 便签(N)...", 'n', kKeyCtrlN, kPicNone, acts, new_note, 0},
    {kCmdDeleteNode, "删除(X)", 'x', 0, kPicNone, acts, delete_node, 0},
    {kCmdDeleteFrameNodes, "删除(X)", 'x', 0, kPicNone, acts, nullptr, 0},
    {kCmdPasteNote, "粘贴便签", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdLock, "锁定(L)", 'l', kKeyCtrlL, kPicNone, acts, lock, 0},
    {kCmdSetPassword, "设置密码", 0, 0, kPicNone, acts, open_box, kBoxSetPassword},
    {kCmdChangePassword, "修改密码", 0, 0, kPicNone, acts, open_box, kBoxChangePassword},
    {kCmdWindowSize, "调整窗口大小", 0, 0, kPicNone, acts, open_box, kBoxWindowSize},
    {kCmdShowContent, "显示内容", 0, 0, kPicNone, acts, show_content, 1},
    {kCmdHideContent, "隐藏内容", 0, 0, kPicNone, acts, show_content, 0},
    {kCmdCopy, "复制(Y)", 'y', 0, kPicNone, acts, item_copy, 0},
    {kCmdCut, "剪切(T)", 't', 0, kPicNone, acts, item_cut, 0},
    {kCmdPaste, "粘贴(P)", 'p', 0, kPicNone, acts, item_paste, kClipboardText},
    {kCmdToMap, "转为地图", 0, 0, kPicNone, acts, show_as_map, 0},
    {kCmdToPhoto, "转为照片", 0, 0, kPicNone, acts, show_as_photo, 0},
    {kCmdEdit, "编辑", 0, 0, kPicNone, acts, show_content, 1},
    {kCmdPictureLarger, "放大", 0, 0, kPicNone, acts, picture_scale, +1},
    {kCmdPictureSmaller, "缩小", 0, 0, kPicNone, acts, picture_scale, -1},
    {kCmdAddPin, "添加坐标", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdDeletePin, "删除坐标", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdToBottom, "置底", 0, 0, kPicNone, acts, to_bottom, 0},
    {kCmdToBottomLocked, "置底并锁定", 0, 0, kPicNone, acts, to_bottom, 1},
    {kCmdReleaseBottomLock, "取消置底锁定", 0, 0, kPicNone, acts, release_bottom, 0},
    {kCmdPin, "固定", 0, 0, kPicNone, acts, set_pinned, 1},
    {kCmdUnpin, "取消固定", 0, 0, kPicNone, acts, set_pinned, 0},
    {kCmdStatusGreen, "绿色", 0, 0, kPicStatusGreen, acts, set_status, kStatusGreen},
    {kCmdStatusRed, "红色", 0, 0, kPicStatusRed, acts, set_status, kStatusRed},
    {kCmdStatusYellow, "黄色", 0, 0, kPicStatusYellow, acts, set_status, kStatusYellow},
    {kCmdStatusGrey, "灰色", 0, 0, kPicStatusGrey, acts, set_status, kStatusGrey},
    {kCmdPreview, "预览", 0, 0, kPicNone, acts, preview, 0},
    {kCmdQuit, "关闭", 0, 0, kPicNone, acts, quit, 0},
    {kCmdCopyLink, "复制链接", 0, 0, kPicNone, acts, item_copy_address, 0},
    {kCmdNewFrameHere, "在此新建「文档」", 0, 0, kPicNone, acts, nullptr, 0},
    {kCmdExportPicture, "导出图片", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdStartSharing, "开启协作服务", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdStopSharing, "关闭协作服务", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdNewQuestion, "新建问题(N)...", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdDeleteQuestion, "删除(X)", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdEditDescription, "修改描述(R)", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdEditDescriptionToo, "修改描述(R)", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdClearStatus, "取消状态", 0, 0, kPicStatusGrey, silent, nullptr, 0},
    {kCmdMarkOk, "Ok", 0, 0, kPicStatusGreen, silent, nullptr, 0},
    {kCmdMarkBad, "Bad", 0, 0, kPicStatusRed, silent, nullptr, 0},
    {kCmdMarkStop, "Stop", 0, 0, kPicStatusYellow, silent, nullptr, 0},
    {kCmdFloat, "悬浮(Q)", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdUnfloat, "取消悬浮(Q)", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdDeleteLink, "删除关联(X)", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdLink, "关联(A)", 'a', 0, kPicNone, acts, start_link, 0},
    {kCmdLinkOther, "关联(A)", 0, 0, kPicNone, acts, start_link, 0},
    {kCmdOrganise, "梳理(S)...", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdOrganiseToo, "梳理(S)...", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdPastePicture, "粘贴图片", 0, 0, kPicNone, acts, item_paste, kClipboardBitmap},
    {kCmdPasteFile, "粘贴文件（快捷方式）", 0, 0, kPicNone, acts, item_paste, kClipboardFiles},
    {kCmdNewNoteAndPaste, "新建便签并粘贴...", 0, 0, kPicNone, acts, new_note, 1},
    {kCmdJump, "跳转(J)", 'j', 0, kPicNone, acts, jump, 0},
    {kCmdEditAlone, "独立编辑", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdPreviewText, "预览(E)", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdNewOutlineNode, "新建「节点」", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdDeleteOutlineNode, "删除「节点」(X)", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdNewTask, "新建「任务」", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdNewTaskHere, "在此新建「任务」", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdDeleteTask, "删除「任务」(X)", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdTypeNone, "无", 0, 0, kPicNone, acts, set_type, kTypeNone},
    {kCmdTypePerson, "人", 0, 0, kPicNone, acts, set_type, kTypePerson},
    {kCmdTypeThing, "物", 0, 0, kPicNone, acts, set_type, kTypeThing},
    {kCmdTypeEvent, "事件", 0, 0, kPicNone, acts, set_type, kTypeEvent},
    {kCmdImportanceNormal, "普通", 0, 0, kPicStar0, acts, set_importance, 0},
    {kCmdImportanceNotice, "注意", 0, 0, kPicStar1, acts, set_importance, 1},
    {kCmdImportanceWatch, "关注", 0, 0, kPicStar2, acts, set_importance, 2},
    {kCmdImportanceHigh, "重要", 0, 0, kPicStar3, acts, set_importance, 3},
    {kCmdImportanceCritical, "要命", 0, 0, kPicStar4, acts, set_importance, 4},
    {kCmdLinkLoose, "松散关系", 0, 0, kPicLinkLoose, acts, set_link_strength, kLinkLoose},
    {kCmdLinkTight, "紧密关系", 0, 0, kPicLinkTight, acts, set_link_strength, kLinkTight},
    {kCmdMemoryReview, "记忆评估(D)...", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdQuestionReview, "问题评估(D)...", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdNewSentry, "新建岗哨(N)...", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdDeleteSentry, "删除(X)", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdEditSentry, "修改描述(R)", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdRedeploy, "重新投放", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdTypeTask, "任务", 0, 0, kPicNone, acts, set_type, kTypeTask},
    {kCmdDifficultyEasy, "简单", 0, 0, kPicNone, acts, set_difficulty, 0},
    {kCmdDifficultyHard, "困难", 0, 0, kPicNone, acts, set_difficulty, 1},
    {kCmdDifficultyBeyond, "无法完成", 0, 0, kPicNone, acts, set_difficulty, 2},
    {kCmdCognitionUnknown, "未知", 0, 0, kPicNone, acts, set_cognition, 0},
    {kCmdCognitionKnown, "了解", 0, 0, kPicNone, acts, set_cognition, 1},
    {kCmdCognitionDoubtful, "存疑", 0, 0, kPicNone, acts, set_cognition, 2},
    {kCmdAddResource, "添加资源(N)...", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdRenameResource, "改名(R)...", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdClearResources, "清空(C)", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdSyncToMemory, "同步到记忆", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdSyncToBoard, "同步到当前白板", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdDeleteResource, "删除(X)", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdChangeValue, "改值(M)...", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdChangeStackedValue, "改叠加值(K)...", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdChatSettings, "AI 服务设置...", 0, 0, kPicNone, chat_box_available, open_box,
     kBoxChatSettings},
    {kCmdBoardReview, "白板评估", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdArrangeCompact, "紧凑(Q)", 'q', kKeyCtrl1, kPicNone, acts, arrange, kArrangeCompact},
    {kCmdArrangeSpaced, "保持一定间隔(W)", 'w', kKeyCtrl2, kPicNone, acts, arrange, kArrangeSpaced},
    {kCmdArrangeByStatus, "按状态(E)", 'e', kKeyCtrl3, kPicNone, acts, arrange, kArrangeByStatus},
    {kCmdAbout, "关于 Brevix(A)", 'a', 0, kPicNone, acts, about, 0},
    {kCmdCheckUpdate, "检查更新", 0, 0, kPicNone, acts, check_update, 0},
    {kCmdCopyAll, "复制全部", 'c', 0, kPicNone, acts, nullptr, 0},
    {kCmdNewAssistant, "新建 assistant(N)", 'n', 0, kPicNone, acts, nullptr, 0},
    {kCmdDeleteAssistant, "删除(X)", 'x', 0, kPicNone, acts, nullptr, 0},
    {kCmdSubmit, "提交给Brevix...", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdSubmitToo, "提交给Brevix...", 0, 0, kPicNone, silent, nullptr, 0},
    {kCmdDraftRewrite, "改写", 0, 0, kPicNone, acts, nullptr, 0},
    {kCmdDraftShorten, "缩写", 0, 0, kPicNone, acts, nullptr, 0},
    {kCmdDraftExpand, "扩写", 0, 0, kPicNone, acts, nullptr, 0},
    {kCmdDraftToChinese, "译：中文", 0, 0, kPicNone, acts, nullptr, 0},
    {kCmdDraftToEnglish, "译：英文", 0, 0, kPicNone, acts, nullptr, 0},
    {kCmdDraftToJapanese, "译：日文", 0, 0, kPicNone, acts, nullptr, 0},
    {kCmdRewriteRewrite, "改写", 0, 0, kPicNone, acts, nullptr, 0},
    {kCmdRewriteShorten, "缩写", 0, 0, kPicNone, acts, nullptr, 0},
    {kCmdRewriteExpand, "扩写", 0, 0, kPicNone, acts, nullptr, 0},
    {kCmdRewriteToChinese, "译：中文", 0, 0, kPicNone, acts, nullptr, 0},
    {kCmdRewriteToEnglish, "译：英文", 0, 0, kPicNone, acts, nullptr, 0},
    {kCmdRewriteToJapanese, "译：日文", 0, 0, kPicNone, acts, nullptr, 0},
    list_item(0),
    list_item(1),
    list_item(2),
    list_item(3),
    list_item(4),
    list_item(5),
    list_item(6),
    list_item(7),
    list_item(8),
    list_item(9),
    list_item(10),
    list_item(11),
    list_item(12),
    list_item(13),
    list_item(14),
    list_item(15),
    list_item(16),
    list_item(17),
    list_item(18),
    list_item(19),
    list_item(20),
    list_item(21),
    list_item(22),
    list_item(23),
    list_item(24),
    list_item(25),
    list_item(26),
    list_item(27),
    list_item(28),
    list_item(29),
    list_item(30),
};
static_assert(sizeof kCommands / sizeof kCommands[0] == kCommandCount, "one row per command id");

// Rows stand at their ids: a reader finds id n at kCommands[n].
constexpr bool rows_in_id_order() {
  for (int i = 0; i < kCommandCount; ++i)
    if (kCommands[i].id != i) return false;
  return true;
}
static_assert(rows_in_id_order(), "kCommands rows are in id order");

// [SECTION] RUNNING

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
  if (!main_board() || id < 0 || id >= kCommandCount) return;
  g_ui.last_command = id;
  // A command chosen in a panel's menu goes to that panel first: its rows
  // (frames, results, assistants, fragments) are its own.
  const PanelEntry& panel = panel_entry(region);
  if (panel.command && panel.command(id, x, y)) return;
  const Command& c = kCommands[id];
  if (c.run) c.run(CommandTarget{id, region, x, y, target_node(region, x, y)}, c.arg);
}

int command_for_key(int code) {
  if (code == 0) return -1;
  for (const Command& c : kCommands)
    if (c.key == code) return c.id;
  return -1;
}

int command_accel(int id) {
  if (id < 0 || id >= kCommandCount || kCommands[id].accel == 0) return kMenuNoAccel;
  return kCommands[id].accel;
}

bool command_has_action(int id) { return id >= 0 && id < kCommandCount && kCommands[id].enabled(); }
