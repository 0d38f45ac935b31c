// [SECTION] CONTEXT MENU AND COMMANDS
// The one context menu: its texts, the two pictures of every command id,
// the contents offered per region, placement inside the window, hover,
// accelerators and drawing.
#include <cstdio>
#include <cstring>

#include "core/settings.h"
#include "core/state.h"
#include "gfx/gfx.h"
#include "gfx/theme.h"
#include "ui/routes.h"
#include "ui/ui.h"

namespace {

// Menu texts by command id, 64-byte GBK slots.
constexpr char kMenuTexts[kMenuTextCount][kMenuTextSlot] = {
    "+ 文档(N)...",
    "删除(X)",
    "改名(R)...",
    "+ 便签(N)...",
    "删除(X)",  // 0-4
    "删除(X)",
    "粘贴便签",
    "锁定(L)",
    "设置密码",
    "修改密码",  // 5-9
    "调整窗口大小",
    "显示内容",
    "隐藏内容",
    "复制(Y)",
    "剪切(T)",  // 10-14
    "粘贴(P)",
    "转为地图",
    "转为照片",
    "编辑",
    "放大",  // 15-19
    "缩小",
    "添加坐标",
    "删除坐标",
    "置底",
    "置底并锁定",  // 20-24
    "取消置底锁定",
    "固定",
    "取消固定",
    "绿色",
    "红色",  // 25-29
    "黄色",
    "灰色",
    "预览",
    "关闭",
    "复制链接",  // 30-34
    "在此新建「文档」",
    "导出图片",
    "开启协作服务",
    "关闭协作服务",  // 35-38
    "新建问题(N)...",
    "删除(X)",
    "修改描述(R)",
    "修改描述(R)",  // 39-42
    "取消状态",
    "Ok",
    "Bad",
    "Stop",
    "悬浮(Q)",  // 43-47
    "取消悬浮(Q)",
    "删除关联(X)",
    "关联(A)",
    "关联(A)",
    "梳理(S)...",  // 48-52
    "梳理(S)...",
    "粘贴图片",
    "粘贴文件（快捷方式）",
    "新建便签并粘贴...",  // 53-56
    "跳转(J)",
    "独立编辑",
    "预览(E)",
    "新建「节点」",
    "删除「节点」(X)",  // 57-61
    "新建「任务」",
    "在此新建「任务」",
    "删除「任务」(X)",
    "无",
    "人",  // 62-66
    "物",
    "事件",
    "普通",
    "注意",
    "关注",  // 67-71
    "重要",
    "要命",
    "松散关系",
    "紧密关系",
    "记忆评估(D)...",  // 72-76
    "问题评估(D)...",
    "新建岗哨(N)...",
    "删除(X)",
    "修改描述(R)",
    "重新投放",  // 77-81
    "任务",
    "简单",
    "困难",
    "无法完成",
    "未知",  // 82-86
    "了解",
    "存疑",
    "添加资源(N)...",
    "改名(R)...",
    "清空(C)",  // 87-91
    "同步到记忆",
    "同步到当前白板",
    "删除(X)",
    "改值(M)...",
    "改叠加值(K)...",  // 92-96
    "自动状态预留",
    "白板评估",
    "紧凑(Q)",
    "保持一定间隔(W)",
    "按状态(E)",  // 97-101
    "关于 Brevix(A)",
    "检查更新",
    "复制全部",
    "新建 assistant(N)",
    "删除(X)",  // 102-106
    "提交给Scrivle...",
    "提交给Scrivle...",
    "改写",
    "缩写",
    "扩写",  // 107-111
    "译：中文",
    "译：英文",
    "译：日文",
    "改写",
    "缩写",  // 112-116
    "扩写",
    "译：中文",
    "译：英文",
    "译：日文",  // 117-120
};

constexpr uint32_t kMenuNormal = 0xFFFCFCFC;
constexpr uint32_t kMenuHighlight = 0xFFDDE3E7;
constexpr uint32_t kMenuFrame = 0xFFCAD5DD;
constexpr uint32_t kMenuTextColour = 0xFF000000;
constexpr int kMenuFontHeight = 12;
constexpr const char* kMenuFace = kFontFaces[kFontInterface];
constexpr int kCornerSize = 7;
constexpr int kRoundPixels = 3;  // per corner of a highlighted picture
constexpr int kIconX = 22, kIconY = 5, kIconTextX = 45;
constexpr int kStarX = 56, kStarY = 5;
constexpr int kListTextX = 10, kListTextWidth = 170;
constexpr int kMarkerDx = 6, kMarkerDy = 7;
constexpr int kUpdateCommand = 103;

// Pictures in front of some texts.
IMAGE* g_icons[kCommandCount];
IMAGE* g_corners[4];
bool g_pictures_made;

const char* icon_name(int id) {
  switch (id) {
    case 31:
    case 43:
      return "PICK_STATUS_0";
    case 28:
    case 44:
      return "PICK_STATUS_1";
    case 29:
    case 45:
      return "PICK_STATUS_2";
    case 30:
    case 46:
      return "PICK_STATUS_3";
    case 69:
      return "AUTOMENU_STAR0";
    case 70:
      return "AUTOMENU_STAR1";
    case 71:
      return "AUTOMENU_STAR2";
    case 72:
      return "AUTOMENU_STAR3";
    case 73:
      return "AUTOMENU_STAR4";
    case 74:
      return "LINK_NEXUS_FAR";
    case 75:
      return "LINK_NEXUS_NEAR";
    default:
      return nullptr;
  }
}

bool is_star(int id) { return id >= 69 && id <= 73; }

MainBoardObject* mb() { return main_board(); }

IMAGE* load_picture(IMAGE* image, const char* name) {
  if (!image) image = makeimage();
  getimage(image, "IMGS", name);
  return image;
}

// Fills one item picture: colour, rounded corners when highlighted, the
// icon and the text.
void paint_item(IMAGE* pic, int id, bool highlighted) {
  fillcolor(highlighted ? kMenuHighlight : kMenuNormal, pic);
  fillbox(0, 0, kMenuPictureWidth, kMenuItemHeight, pic);
  if (highlighted) {
    const int w = kMenuPictureWidth, h = kMenuItemHeight;
    const int corner[4][2] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}};
    for (const auto& c : corner) {
      int sx = c[0] == 0 ? 1 : -1, sy = c[1] == 0 ? 1 : -1;
      setpixel(c[0], c[1], kMenuNormal, pic);
      setpixel(c[0] + sx, c[1], kMenuNormal, pic);
      setpixel(c[0], c[1] + sy, kMenuNormal, pic);
      static_assert(kRoundPixels == 3, "three pixels per corner");
    }
  }
  usefont(-kMenuFontHeight, 0, kMenuFace, pic);
  pencolor(kMenuTextColour, pic);
  backmode(kBackTransparent, pic);
  const char* text = command_text(id);
  if (id >= kListItemFirst) {
    if (!text) return;
    cliprect(0, 0, kListTextX + kListTextWidth, kMenuItemHeight, 1, pic);
    textat(kListTextX, kMenuTextY, text, pic);
    cliprect(0, 0, kMenuPictureWidth, kMenuItemHeight, 1, pic);
    return;
  }
  IMAGE* icon = g_icons[id];
  if (icon && !is_star(id)) {
    putimage_keyblend(pic, icon, kIconX, kIconY, 0x000000, 255);
    textat(kIconTextX, kMenuTextY, text, pic);
    return;
  }
  textat(kMenuTextIndent, kMenuTextY, text, pic);
  if (icon) putimage_keyblend(pic, icon, kStarX, kStarY, 0x000000, 255);
}

void make_item_pictures(int id) {
  ContextMenu& m = mb()->menu;
  for (int k = 0; k < 2; ++k) {
    if (!m.pictures[id][k])
      m.pictures[id][k] = makeimage(kMenuPictureWidth, kMenuItemHeight);
    else
      resize(m.pictures[id][k], kMenuPictureWidth, kMenuItemHeight);
    paint_item(m.pictures[id][k], id, k == 1);
  }
}

// [SECTION] Contents per region

struct Builder {
  MenuItem* items;
  int count;
  void add(int command, int accel = kMenuNoAccel) {
    if (count < kCommandCount) items[count++] = {command, accel};
  }
  void statuses() {
    add(31);
    add(28);
    add(29);
    add(30);
  }
};

bool has_lock_password() { return g_settings.doc[kDocPasswordOffset] != 0; }

void node_contents(Builder& b, int node, int x, int y) {
  bool zoom1 = mb()->zoom == 1.0f;
  int pin = board_node_pinned(node) ? 27 : 26;
  switch (board_node_menu_kind(node, x, y)) {
    case kNodeMenuTitle:
      b.statuses();
      b.add(50, 'a');
      b.add(2, 'r');
      b.add(pin);
      if (zoom1) b.add(18);
      b.add(4, 'x');
      break;
    case kNodeMenuPhoto:
    case kNodeMenuMap: {
      bool map = board_node_menu_kind(node, x, y) == kNodeMenuMap;
      b.statuses();
      if (!map) b.add(50, 'a');
      b.add(2, 'r');
      b.add(pin);
      b.add(12);
      b.add(13, 'y');
      b.add(32);
      if (zoom1) {
        b.add(18);
        b.add(map ? 17 : 16);
      }
      b.add(19);
      b.add(20);
      if (map) {
        if (board_node_bottom_locked(node)) {
          b.add(25);
        } else {
          b.add(23);
          b.add(24);
        }
      }
      break;
    }
    case kNodeMenuLinkLine:
      b.statuses();
      b.add(74);
      b.add(75);
      b.add(50, 'a');
      b.add(57, 'j');
      break;
    case kNodeMenuItem:
      b.add(32);
      b.add(34);
      break;
    case kNodeMenuBody: {
      b.statuses();
      b.add(50, 'a');
      int paste = clipboard_paste_command();
      b.add(paste, paste == 15 ? 'p' : kMenuNoAccel);
      b.add(2, 'r');
      b.add(pin);
      b.add(12);
      b.add(4, 'x');
      break;
    }
    case kNodeMenuBodySelection:
      b.add(13, 'y');
      b.add(14, 't');
      break;
    default:
      break;
  }
}

void left_panel_contents(Builder& b, int x, int y) {
  LeftMenuQuery q = left_panel_menu_query(x, y);
  if (q.list == 1) {
    b.add(0, 'n');
    if (q.entry < 0) return;
    if (q.deleted_entry) {
      b.add(35);
      return;
    }
    b.add(2, 'r');
    if (q.deletable) b.add(1, 'x');
  } else if (q.list == 2) {
    if (q.entry < 0) {
      b.add(3, 'n');
      return;
    }
    b.statuses();
    b.add(50, 'a');
    b.add(57, 'j');
    b.add(2, 'r');
    b.add(4, 'x');
  }
}

int build_contents(MenuItem* items, int region, int x, int y, int mode) {
  Builder b{items, 0};
  if (mode == 2) {
    b.add(99, 'q');
    b.add(100, 'w');
    b.add(101, 'e');
    return b.count;
  }
  if (mode == 6) {
    b.statuses();
    return b.count;
  }
  if (region >= kHitNodeBase) {
    node_contents(b, region - kHitNodeBase, x, y);
    return b.count;
  }
  switch (region) {
    case kRegionProgramMenu:
      b.add(103);
      b.add(102, 'a');
      break;
    case kHitTopBar:
      b.add(10);
      b.add(7, 'l');
      b.add(33);
      break;
    case kHitBoard:
      if (mb()->current_frame == 0) b.add(3, 'n');
      b.add(has_lock_password() ? 9 : 8);
      b.add(7, 'l');
      break;
    case kPanelSearch:
      if (search_result_at(x, y)) {
        b.statuses();
        b.add(50, 'a');
        b.add(57, 'j');
      }
      break;
    case kPanelReply:
      b.add(104, 'c');
      break;
    case kPanelDraftText:
    case kPanelRewrite:
      if (fragments_marked(region)) {
        int first = region == kPanelDraftText ? 109 : 115;
        for (int id = first; id < first + 6; ++id) b.add(id);
      } else {
        b.add(104, 'c');
      }
      break;
    case kPanelLeft:
      left_panel_contents(b, x, y);
      break;
    case kPanelAssistants:
      b.add(105, 'n');
      if (assistant_slot_at(x, y)) b.add(106, 'x');
      break;
    default:
      break;
  }
  return b.count;
}

void make_background(ContextMenu& m) {
  int w = m.right - m.left, h = m.bottom - m.top;
  if (!m.background)
    m.background = makeimage(w, h);
  else
    resize(m.background, w, h);
  fillcolor(kMenuNormal, m.background);
  fillbox(0, 0, w, h, m.background);
  pencolor(kMenuFrame, m.background);
  framebox(0, 0, w, h, m.background);
  const int at[4][2] = {
      {0, 0}, {0, h - kCornerSize}, {w - kCornerSize, 0}, {w - kCornerSize, h - kCornerSize}};
  for (int i = 0; i < 4; ++i)
    if (g_corners[i]) putimage_keyblend(m.background, g_corners[i], at[i][0], at[i][1], 0, 255);
}

void run_and_close(int command) {
  ContextMenu& m = mb()->menu;
  int region = m.region, x = m.mouse_x, y = m.mouse_y;
  close_context_menu();
  run_command_in(command, region, x, y);
}

}  // namespace

const char* command_text(int id) {
  if (id >= 0 && id < kMenuTextCount) return kMenuTexts[id];
  if (id >= kListItemFirst && id < kCommandCount) return left_panel_item_text(id - kListItemFirst);
  return nullptr;
}

bool command_has_action(int id) {
  if (id < 0 || id >= kCommandCount) return false;
  if (id >= kListItemFirst) return true;
  switch (id) {
    case 6:
    case 21:
    case 22:
    case 52:
    case 53:
    case 107:
    case 108:
      return false;
    default:
      break;
  }
  if (id >= 36 && id <= 49) return false;
  if (id >= 58 && id <= 64) return false;
  if (id >= 76 && id <= 81) return false;
  if (id >= 89 && id <= 98) return false;
  return true;
}

void build_menu_pictures() {
  MainBoardObject* board = mb();
  if (!board) return;
  int theme = ui_theme();
  for (int id = 0; id < kCommandCount; ++id) {
    const char* name = icon_name(id);
    if (name) g_icons[id] = load_picture(g_icons[id], name);
  }
  for (int i = 0; i < 4; ++i) {
    g_corners[i] =
        load_picture(g_corners[i], theme_name(element_names(kElAutomenuMargin), theme, i));
  }
  for (int id = 0; id < kCommandCount; ++id) {
    make_item_pictures(id);
    board->menu.enabled[id] = command_has_action(id);
  }
  g_pictures_made = true;
}

void release_menu_pictures() {
  MainBoardObject* board = mb();
  for (IMAGE*& p : g_icons) {
    dropimage(p);
    p = nullptr;
  }
  for (IMAGE*& p : g_corners) {
    dropimage(p);
    p = nullptr;
  }
  if (board)
    for (auto& pair : board->menu.pictures)
      for (IMAGE*& p : pair) {
        dropimage(p);
        p = nullptr;
      }
  g_pictures_made = false;
}

void set_list_item_text(int id, const char* /*text*/) {
  // The text itself comes from the left panel's list when painted.
  if (id < kListItemFirst || id >= kCommandCount || !mb() || !g_pictures_made) return;
  make_item_pictures(id);
}

bool menu_open() { return mb() && mb()->menu.region != kMenuClosed; }

void close_context_menu() {
  if (!mb()) return;
  ContextMenu& m = mb()->menu;
  m.region = kMenuClosed;
  m.origin = 0;
  m.item_count = 0;
  memset(m.highlight, 0, sizeof m.highlight);
}

void place_menu(ContextMenu* m, int width, int height) {
  if (m->bottom > height) {
    int up = m->bottom - (height - kMenuBottomMargin);
    m->top -= up;
    m->bottom -= up;
  }
  if (m->right > width) {
    int left = m->right - width;
    m->left -= left;
    m->right -= left;
  }
}

int open_context_menu(int region, int x, int y, int mode) {
  MainBoardObject* board = mb();
  if (!board) return mode == 1 ? -1 : 0;
  MenuItem items[kCommandCount];
  int n = build_contents(items, region, x, y, mode);
  if (mode == 1) {
    for (int i = 0; i < n; ++i)
      if (items[i].command == 50) return 50;
    return -1;
  }
  close_context_menu();
  if (n == 0) return 0;
  ContextMenu& m = board->menu;
  m.region = region;
  m.origin = mode == 2 || mode == 6 ? kHitStrip : (region == kHitTopBar ? kHitTopBar : 0);
  m.mouse_x = x;
  m.mouse_y = y;
  m.item_count = n;
  memcpy(m.items, items, n * sizeof(MenuItem));
  m.left = x;
  m.top = y;
  m.right = x + kMenuWidth;
  m.bottom = y + kMenuItemHeight * n + kMenuPad;
  place_menu(&m, g_app.window_width, g_app.window_height);
  for (int i = 0; i < n; ++i) {
    int id = items[i].command;
    m.item_x[id] = m.left + kMenuItemDx;
    m.item_y[id] = m.top + kMenuItemDy + kMenuItemHeight * i;
  }
  make_background(m);
  return n;
}

void open_program_menu(int x, int y) { open_context_menu(kRegionProgramMenu, x, y, -1); }

void menu_hover(int x, int y, bool released) {
  if (!menu_open()) return;
  ContextMenu& m = mb()->menu;
  memset(m.highlight, 0, sizeof m.highlight);
  if (!inside_strict(x, y, m.left, m.top, m.right, m.bottom)) return;
  for (int i = 0; i < m.item_count; ++i) {
    int id = m.items[i].command;
    if (!m.enabled[id]) continue;
    if (y >= m.item_y[id] && y < m.item_y[id] + kMenuItemHeight) {
      m.highlight[id] = true;
      if (released) run_and_close(id);
      return;
    }
  }
}

bool menu_accelerator(int c) {
  if (!menu_open()) return false;
  if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
  ContextMenu& m = mb()->menu;
  for (int i = 0; i < m.item_count; ++i) {
    int id = m.items[i].command;
    if (m.items[i].accel == c && m.enabled[id]) {
      run_and_close(id);
      return true;
    }
  }
  return false;
}

void draw_context_menu() {
  if (!menu_open()) return;
  ContextMenu& m = mb()->menu;
  IMAGE* canvas = g_app.canvas;
  if (m.background) putimage_keyblend(canvas, m.background, m.left, m.top, 0x000000, 255);
  for (int i = 0; i < m.item_count; ++i) {
    int id = m.items[i].command;
    int x = m.item_x[id], y = m.item_y[id];
    if (m.enabled[id]) {
      IMAGE* pic = m.pictures[id][m.highlight[id] ? 1 : 0];
      if (pic) putimage(x, y, pic);
    } else if (m.pictures[id][0]) {
      putimage_alphablend(canvas, m.pictures[id][0], x, y, kMenuDisabledAlpha);
    }
    if (id == kUpdateCommand) {
      IMAGE* marker = update_marker_picture();
      if (marker) putimage_keyblend(canvas, marker, x + kMarkerDx, y + kMarkerDy, 0x000000, 255);
    }
  }
}
