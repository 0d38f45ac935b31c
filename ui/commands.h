// The commands: every action a context-menu item, an accelerator, a
// keyboard shortcut or a tool-strip button can start, named by one id, and
// the one table that says for each id its menu text, accelerator, shortcut,
// picture, whether its item is enabled, and what runs it.
//
// Defines: kCommands (the table, ui/commands.cpp). run_command_in()
// (ui/commands.cpp) is the only place a command runs: the menu, the
// accelerators, the shortcuts and the buttons all end there.
#pragma once

enum CommandId {
  kCmdNewFrame,            // "+ 文档(N)...": the new-document box
  kCmdDeleteFrame,         // the frame under the menu
  kCmdRename,              // the rename box for the item under the menu
  kCmdNewNote,             // "+ 便签(N)...": a note at once, or the new-note box
  kCmdDeleteNode,          // the node under the menu (a map only sinks)
  kCmdDeleteFrameNodes,    // every node of the frame under the menu
  kCmdPasteNote,           // "粘贴便签"
  kCmdLock,                // lock the document
  kCmdSetPassword,         // the lock-password box, set
  kCmdChangePassword,      // the lock-password box, change
  kCmdWindowSize,          // the window-size box
  kCmdShowContent,         // the card shows its body
  kCmdHideContent,         // the card shows its title only
  kCmdCopy,                // the embedded item or the body's selection
  kCmdCut,                 // the body's selection
  kCmdPaste,               // clipboard text into the body
  kCmdToMap,               // a photo becomes a map
  kCmdToPhoto,             // a map becomes a photo
  kCmdEdit,                // "编辑": shows the body, as kCmdShowContent
  kCmdPictureLarger,       // photo or map picture scale up
  kCmdPictureSmaller,      // and down
  kCmdAddPin,              // "添加坐标"
  kCmdDeletePin,           // "删除坐标"
  kCmdToBottom,            // to the bottom of the draw order
  kCmdToBottomLocked,      // and locked there
  kCmdReleaseBottomLock,   // "取消置底锁定"
  kCmdPin,                 // keeps its screen place while the board pans
  kCmdUnpin,               //
  kCmdStatusGreen,         // completion status 1
  kCmdStatusRed,           // 2
  kCmdStatusYellow,        // 3
  kCmdStatusGrey,          // 0
  kCmdPreview,             // photo or map preview; else opens the item under the mouse
  kCmdQuit,                // "关闭"
  kCmdCopyLink,            // the path or address of the item under the mouse
  kCmdNewFrameHere,        // "在此新建「文档」": the new-document box for that section
  kCmdExportPicture,       // "导出图片"
  kCmdStartSharing,        // "开启协作服务"
  kCmdStopSharing,         // "关闭协作服务"
  kCmdNewQuestion,         // "新建问题(N)..."
  kCmdDeleteQuestion,      // "删除(X)"
  kCmdEditDescription,     // "修改描述(R)"
  kCmdEditDescriptionToo,  // "修改描述(R)"
  kCmdClearStatus,         // "取消状态"
  kCmdMarkOk,              // "Ok"
  kCmdMarkBad,             // "Bad"
  kCmdMarkStop,            // "Stop"
  kCmdFloat,               // "悬浮(Q)"
  kCmdUnfloat,             // "取消悬浮(Q)"
  kCmdDeleteLink,          // "删除关联(X)"
  kCmdLink,                // starts the link gesture
  kCmdLinkOther,           // the gesture's second mode
  kCmdOrganise,            // "梳理(S)..."
  kCmdOrganiseToo,         // "梳理(S)..."
  kCmdPastePicture,        // clipboard picture into the body
  kCmdPasteFile,           // clipboard file (as a link) into the body
  kCmdNewNoteAndPaste,     // a note with the clipboard in its body
  kCmdJump,                // to the frame and node the item refers to
  kCmdEditAlone,           // "独立编辑"
  kCmdPreviewText,         // "预览(E)"
  kCmdNewOutlineNode,      // "新建「节点」"
  kCmdDeleteOutlineNode,   // "删除「节点」(X)"
  kCmdNewTask,             // "新建「任务」"
  kCmdNewTaskHere,         // "在此新建「任务」"
  kCmdDeleteTask,          // "删除「任务」(X)"
  kCmdTypeNone,            // node type 0
  kCmdTypePerson,          // 103
  kCmdTypeThing,           // 101
  kCmdTypeEvent,           // 106
  kCmdImportanceNormal,    // importance 0
  kCmdImportanceNotice,    // 1
  kCmdImportanceWatch,     // 2
  kCmdImportanceHigh,      // 3
  kCmdImportanceCritical,  // 4
  kCmdLinkLoose,           // the link under the menu becomes loose
  kCmdLinkTight,           // or tight
  kCmdMemoryReview,        // "记忆评估(D)..."
  kCmdQuestionReview,      // "问题评估(D)..."
  kCmdNewSentry,           // "新建岗哨(N)..."
  kCmdDeleteSentry,        // "删除(X)"
  kCmdEditSentry,          // "修改描述(R)"
  kCmdRedeploy,            // "重新投放"
  kCmdTypeTask,            // node type 110
  kCmdDifficultyEasy,      // difficulty 0
  kCmdDifficultyHard,      // 1
  kCmdDifficultyBeyond,    // 2
  kCmdCognitionUnknown,    // cognition 0
  kCmdCognitionKnown,      // 1
  kCmdCognitionDoubtful,   // 2
  kCmdAddResource,         // "添加资源(N)..."
  kCmdRenameResource,      // "改名(R)..."
  kCmdClearResources,      // "清空(C)"
  kCmdSyncToMemory,        // "同步到记忆"
  kCmdSyncToBoard,         // "同步到当前白板"
  kCmdDeleteResource,      // "删除(X)"
  kCmdChangeValue,         // "改值(M)..."
  kCmdChangeStackedValue,  // "改叠加值(K)..."
  kCmdChatSettings,        // the AI settings box (an id that had no action)
  kCmdBoardReview,         // "白板评估"
  kCmdArrangeCompact,      // every node as a title, in rows
  kCmdArrangeSpaced,       // in rows 20 pixels apart
  kCmdArrangeByStatus,     // in status groups
  kCmdAbout,               // shows or hides the about box
  kCmdCheckUpdate,         // the update box
  kCmdCopyAll,             // the whole text of the panel's area
  kCmdNewAssistant,        // an assistant named "Chat"
  kCmdDeleteAssistant,     // the assistant under the menu
  kCmdSubmit,              // "提交给Brevix..."
  kCmdSubmitToo,           // "提交给Brevix..."
  kCmdDraftRewrite,        // the draft area's marked fragments: rewrite
  kCmdDraftShorten,        // shorten
  kCmdDraftExpand,         // expand
  kCmdDraftToChinese,      // translate
  kCmdDraftToEnglish,      //
  kCmdDraftToJapanese,     //
  kCmdRewriteRewrite,      // the rewrite area's marked fragments: rewrite
  kCmdRewriteShorten,      // shorten
  kCmdRewriteExpand,       // expand
  kCmdRewriteToChinese,    // translate
  kCmdRewriteToEnglish,    //
  kCmdRewriteToJapanese,   //
  kCmdListItem,            // the left panel's item list: item 0 ...
  kCmdListItemLast = kCmdListItem + 30,
  kCommandCount
};
static_assert(kCmdLinkLoose == 74 && kCmdArrangeCompact == 99 && kCmdListItem == 121);
static_assert(kCommandCount == 152);
constexpr int kListItemCount = kCmdListItemLast - kCmdListItem + 1;

// Pictures in front of (status, link strength) or after (stars) an item's text.
enum MenuPicture {
  kPicNone,
  kPicStatusGrey,
  kPicStatusGreen,
  kPicStatusRed,
  kPicStatusYellow,
  kPicStar0,
  kPicStar1,
  kPicStar2,
  kPicStar3,
  kPicStar4,
  kPicLinkLoose,
  kPicLinkTight,
  kMenuPictureCount
};

// Where a command was chosen: the region the menu was opened for (a hit
// id), the point it was opened at, and the node it acts on (-1 none).
struct CommandTarget {
  int command;
  int region;
  int x, y;
  int node;
};

struct Command {
  CommandId id;
  const char* text;     // menu text, GBK; null for the left panel's items
  char accel;           // lower-case accelerator in a menu, 0 none
  int key;              // key code of its shortcut, 0 none
  MenuPicture picture;  // drawn with the text
  bool (*enabled)();    // its menu item takes clicks and its accelerator
  // What runs it, with `arg`. Null: the panel whose menu offers it runs it
  // (the panel takes a command before this table), or its owner is not
  // built yet, or it has no action.
  void (*run)(const CommandTarget& target, int arg);
  int arg;
};

extern const Command kCommands[kCommandCount];

// Runs a command for the menu's region and position when the menu is open,
// else for the region under the mouse. Unknown ids do nothing.
void run_command(int id);
// Runs a command for a region and the position the menu was opened at.
void run_command_in(int id, int region, int x, int y);
// The command a key code runs, -1 none.
int command_for_key(int code);
// Menu text of an id (ids of the left panel's items: the text it set).
const char* command_text(int id);
int command_accel(int id);  // lower-case character, kMenuNoAccel none
// Whether the command's menu item is enabled.
bool command_has_action(int id);
