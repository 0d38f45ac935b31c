// [SECTION] CONTEXT MENU
// The one context menu: the two pictures of every command id, the contents
// offered per region, placement inside the window, hover, accelerators and
// drawing. Texts, accelerators and pictures come from the command table.
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "core/settings.h"
#include "core/state.h"
#include "gfx/gfx.h"
#include "gfx/theme.h"
#include "platform/clipboard.h"
#include "ui/ui.h"

namespace {

constexpr uint32_t kMenuNormal = 0xFFFCFCFC;
constexpr uint32_t kMenuHighlight = 0xFFDDE3E7;
constexpr uint32_t kMenuFrame = 0xFFCAD5DD;
constexpr uint32_t kMenuTextColour = 0xFF000000;
constexpr int kMenuFontHeight = 12;
constexpr const char* kMenuFace = kFontFaces[kFontInterface];
constexpr int kCornerSize = 7;
// Only the static_assert below reads this. The corner loop sets its three pixels directly, so
// changing the count means changing that loop.
constexpr int kRoundPixels = 3;  // per corner of a highlighted picture
// An icon in front of the text sits at kIconX, and the text then starts at kIconTextX instead of
// kMenuTextIndent.
constexpr int kIconX = 22, kIconY = 5, kIconTextX = 45;
constexpr int kStarX = 56, kStarY = 5;
// List-item text is clipped at kListTextX + kListTextWidth, which is 180 pixels from the picture's
// left edge.
constexpr int kListTextX = 10, kListTextWidth = 170;
constexpr int kMarkerDx = 6, kMarkerDy = 7;

// Resource names of the item pictures, by MenuPicture.
constexpr const char* kMenuPictureNames[kMenuPictureCount] = {
    nullptr,          "PICK_STATUS_0",  "PICK_STATUS_1",  "PICK_STATUS_2",
    "PICK_STATUS_3",  "AUTOMENU_STAR0", "AUTOMENU_STAR1", "AUTOMENU_STAR2",
    "AUTOMENU_STAR3", "AUTOMENU_STAR4", "LINK_NEXUS_FAR", "LINK_NEXUS_NEAR",
};

// Stars follow the text; the other pictures stand in front of it.
bool after_text(MenuPicture p) { return p >= kPicStar0 && p <= kPicStar4; }

// Indexed by MenuPicture. build_menu_pictures loads only from kPicNone + 1 on, so lower slots stay
// null and their items paint text only.
IMAGE* g_icons[kMenuPictureCount];
// The theme's frame corners, in the order make_background places them: top-left, bottom-left,
// top-right, bottom-right.
IMAGE* g_corners[4];
// True from build_menu_pictures until release_menu_pictures. While it is false, set_list_item_text
// only stores text.
bool g_pictures_made;

// May be null before the board exists. The exported functions below check it before they touch the
// menu.
MainBoardObject* mb() { return main_board(); }

// Reuses the given image, so a theme change reloads pixels into the same object. Only a null image
// gets a new one.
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
  // Rounds the highlight: at each corner, the corner pixel and its two edge neighbours go back to
  // kMenuNormal. For the top-right corner (w-1, 0), sx = -1 and sy = 1, so (w-1,0), (w-2,0) and
  // (w-1,1) are repainted.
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
  // Font, colour and transparent text background are set before both branches, because list slots
  // and commands draw text the same way.
  usefont(-kMenuFontHeight, 0, kMenuFace, pic);
  pencolor(kMenuTextColour, pic);
  backmode(kBackTransparent, pic);
  const char* text = command_text(id);
  // Ids from kCmdListItem on are list slots whose text the board supplies. An empty slot leaves
  // only the fill colour.
  if (id >= kCmdListItem) {
    if (!text) return;
    // The clip stops long list text at 180 pixels. The full clip is then restored so later drawing
    // on this picture is not cut.
    cliprect(0, 0, kListTextX + kListTextWidth, kMenuItemHeight, 1, pic);
    textat(kListTextX, kMenuTextY, text, pic);
    cliprect(0, 0, kMenuPictureWidth, kMenuItemHeight, 1, pic);
    return;
  }
  MenuPicture which = kCommands[id].picture;
  IMAGE* icon = g_icons[which];
  // A picture in front of the text pushes the text right to kIconTextX. Stars go after the text,
  // at kStarX.
  if (icon && !after_text(which)) {
    // Black is the key colour, so the icon's black pixels let the item colour through.
    putimage_keyblend(pic, icon, kIconX, kIconY, 0x000000, 255);
    textat(kIconTextX, kMenuTextY, text, pic);
    return;
  }
  // Stars and items without a picture start the text at kMenuTextIndent. With a null icon, nothing
  // follows the text.
  textat(kMenuTextIndent, kMenuTextY, text, pic);
  if (icon) putimage_keyblend(pic, icon, kStarX, kStarY, 0x000000, 255);
}

// Index 0 holds the normal picture and 1 the highlighted one. Existing images are resized and
// repainted rather than made again.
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
  void add(CommandId command) {
    // Stops at kCommandCount, the size of the array open_context_menu passes in. Each item takes
    // its accelerator when the menu is built.
    if (count < kCommandCount) items[count++] = {command, command_accel(command)};
  }
  // The four status commands in one fixed order, shared by every menu that offers them.
  void statuses() {
    add(kCmdStatusGrey);
    add(kCmdStatusGreen);
    add(kCmdStatusRed);
    add(kCmdStatusYellow);
  }
};

// A non-zero byte at kDocPasswordOffset counts as a password being set. It picks Change password
// over Set password on the board menu.
bool has_lock_password() { return g_settings.doc[kDocPasswordOffset] != 0; }

// node is the board view index, and x, y pick the part of the node the menu is for. Edit and the
// photo/map switch appear only at kScaleNear.
void node_contents(Builder& b, int node, int x, int y) {
  bool scale_one = board_scale() == kScaleNear;
  CommandId pin = board_node_pinned(node) ? kCmdUnpin : kCmdPin;
  NodeMenuKind kind = board_node_menu_kind(node, x, y);
  switch (kind) {
    case kNodeMenuTitle:
      b.statuses();
      b.add(kCmdLink);
      b.add(kCmdRename);
      b.add(pin);
      if (scale_one) b.add(kCmdEdit);
      b.add(kCmdDeleteNode);
      break;
    case kNodeMenuPhoto:
    case kNodeMenuMap: {
      // Photo and map share one list. A map gets no Link and is offered the switch to photo; a
      // photo is offered the switch to map.
      bool map = kind == kNodeMenuMap;
      b.statuses();
      if (!map) b.add(kCmdLink);
      b.add(kCmdRename);
      b.add(pin);
      b.add(kCmdHideContent);
      b.add(kCmdCopy);
      b.add(kCmdPreview);
      if (scale_one) {
        b.add(kCmdEdit);
        b.add(map ? kCmdToPhoto : kCmdToMap);
      }
      b.add(kCmdPictureLarger);
      b.add(kCmdPictureSmaller);
      // A bottom-locked map offers only the release. Otherwise it offers both ways of sending the
      // map to the bottom.
      if (map) {
        if (board_node_bottom_locked(node)) {
          b.add(kCmdReleaseBottomLock);
        } else {
          b.add(kCmdToBottom);
          b.add(kCmdToBottomLocked);
        }
      }
      break;
    }
    case kNodeMenuLinkLine:
      b.statuses();
      b.add(kCmdLinkLoose);
      b.add(kCmdLinkTight);
      b.add(kCmdLink);
      b.add(kCmdJump);
      break;
    case kNodeMenuItem:
      b.add(kCmdPreview);
      b.add(kCmdCopyLink);
      // A picture item can become the node's photo or map.
      if (scale_one && board_picture_entry_at(node, x, y) >= 0) {
        b.add(kCmdToPhoto);
        b.add(kCmdToMap);
      }
      break;
    case kNodeMenuBody:
      b.statuses();
      b.add(kCmdLink);
      // The paste items follow the clipboard's content.
      b.add(kCmdPaste);
      {
        // kCmdPaste is always offered. The picture and file variants appear only when their bit is
        // set at the moment the menu opens.
        int kinds = clipboard_kinds();
        if (kinds & kClipboardHasPicture) b.add(kCmdPastePicture);
        if (kinds & kClipboardHasFiles) b.add(kCmdPasteFile);
      }
      b.add(kCmdRename);
      b.add(pin);
      b.add(kCmdHideContent);
      b.add(kCmdDeleteNode);
      break;
    case kNodeMenuBodySelection:
      b.add(kCmdCopy);
      b.add(kCmdCut);
      break;
  }
}

// In the frame list, New frame is always offered. A deleted slot adds only New frame here; a live
// row adds rename, plus delete when deletable. In the node list, empty space offers New note and a
// row offers the node commands. Other lists give nothing.
void left_panel_contents(Builder& b, int x, int y) {
  PanelSpot q = panel_spot(kPanelLeft, x, y);
  if (q.list == kListFrames) {
    b.add(kCmdNewFrame);
    if (q.entry < 0) return;
    if (q.deleted) {
      b.add(kCmdNewFrameHere);
      return;
    }
    b.add(kCmdRename);
    if (q.deletable) b.add(kCmdDeleteFrame);
  } else if (q.list == kListNodes) {
    if (q.entry < 0) {
      b.add(kCmdNewNote);
      return;
    }
    b.statuses();
    b.add(kCmdLink);
    b.add(kCmdJump);
    b.add(kCmdRename);
    b.add(kCmdDeleteNode);
  }
}

// Returns the item count, and 0 means no menu opens. Group modes ignore region and point.
int build_contents(MenuItem* items, int region, int x, int y, MenuMode mode) {
  Builder b{items, 0};
  if (mode == kMenuArrangeGroup) {
    b.add(kCmdArrangeCompact);
    b.add(kCmdArrangeSpaced);
    b.add(kCmdArrangeByStatus);
    return b.count;
  }
  if (mode == kMenuStatusGroup) {
    b.statuses();
    return b.count;
  }
  // Regions from kHitNodeBase on are nodes, numbered from 0 once the base is subtracted.
  if (region >= kHitNodeBase) {
    node_contents(b, region - kHitNodeBase, x, y);
    return b.count;
  }
  switch (region) {
    case kRegionProgramMenu:
      b.add(kCmdCheckUpdate);
      b.add(kCmdChatSettings);
      b.add(kCmdAbout);
      break;
    case kHitTopBar:
      b.add(kCmdWindowSize);
      b.add(kCmdLock);
      b.add(kCmdQuit);
      break;
    case kHitBoard:
      if (board_current_frame() == 0) b.add(kCmdNewNote);
      b.add(has_lock_password() ? kCmdChangePassword : kCmdSetPassword);
      b.add(kCmdLock);
      break;
    case kPanelSearch:
      if (panel_spot(kPanelSearch, x, y).entry >= 0) {
        b.statuses();
        b.add(kCmdLink);
        b.add(kCmdJump);
      }
      break;
    case kPanelReply:
      b.add(kCmdCopyAll);
      break;
    case kPanelDraftText:
    case kPanelRewrite:
      if (panel_spot(region, x, y).marked) {
        int first = region == kPanelDraftText ? kCmdDraftRewrite : kCmdRewriteRewrite;
        // The loop spans as many ids as the draft block from kCmdDraftRewrite to
        // kCmdDraftToJapanese, starting at the panel's own first id. The rewrite block must
        // therefore keep the same count and order.
        for (int id = first; id <= first + (kCmdDraftToJapanese - kCmdDraftRewrite); ++id)
          b.add(static_cast<CommandId>(id));
      } else {
        b.add(kCmdCopyAll);
      }
      break;
    case kPanelLeft:
      left_panel_contents(b, x, y);
      break;
    case kPanelAssistants:
      b.add(kCmdNewAssistant);
      if (panel_spot(kPanelAssistants, x, y).entry >= 0) b.add(kCmdDeleteAssistant);
      break;
    default:
      break;
  }
  return b.count;
}

// Sized from the menu rectangle, so it must run after place_menu. With kCornerSize 7 and a 200 by
// 100 menu, the corners land at (0,0), (0,93), (193,0) and (193,93). Missing corner pictures are
// skipped.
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

// Region and point are copied before close_context_menu resets the menu. The command then acts at
// the point where the menu opened, not where the item was chosen.
void run_and_close(int command) {
  ContextMenu& m = mb()->menu;
  int region = m.region, x = m.mouse_x, y = m.mouse_y;
  close_context_menu();
  run_command_in(command, region, x, y);
}

}  // namespace

// Fixed commands read the table and list slots read the board. An empty slot, a missing board, or
// an id outside both ranges (negatives included) gives null.
const char* command_text(int id) {
  if (id >= 0 && id < kCmdListItem) return kCommands[id].text;
  if (id < kCmdListItem || id >= kCommandCount || !mb()) return nullptr;
  const char* text = mb()->menu.list_item_texts[id - kCmdListItem];
  return text[0] ? text : nullptr;
}

// Without a board nothing is built and g_pictures_made keeps its value. Otherwise icons and
// corners reload into their images, and each command's two pictures are repainted with its enabled
// flag taken from command_has_action.
void build_menu_pictures() {
  MainBoardObject* board = mb();
  if (!board) return;
  int theme = ui_theme();
  for (int p = kPicNone + 1; p < kMenuPictureCount; ++p)
    g_icons[p] = load_picture(g_icons[p], kMenuPictureNames[p]);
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

// Each pointer is nulled after dropping, so the next build makes fresh images instead of reusing
// released ones.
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

// Ids outside the list slots, or a missing board, are ignored. snprintf truncates to kMenuTextSlot
// - 1 characters. A null text stores an empty slot, which command_text reports as null.
void set_list_item_text(int id, const char* text) {
  if (id < kCmdListItem || id >= kCommandCount || !mb()) return;
  snprintf(mb()->menu.list_item_texts[id - kCmdListItem], kMenuTextSlot, "%s", text ? text : "");
  if (g_pictures_made) make_item_pictures(id);
}

bool menu_open() { return mb() && mb()->menu.region != kMenuClosed; }

// With item_count at 0, the loops in hover, accelerator and drawing do nothing. Pictures and
// background stay for the next menu.
void close_context_menu() {
  if (!mb()) return;
  ContextMenu& m = mb()->menu;
  m.region = kMenuClosed;
  m.origin = 0;
  m.item_count = 0;
  memset(m.highlight, 0, sizeof m.highlight);
}

// Shifts the menu rather than shrinking it. In a window 800 wide, a right edge at 900 moves both
// left and right 100 to the left. Overflow at the bottom lifts the menu to kMenuBottomMargin above
// the window's bottom.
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
  // Taller than the window: the first rows stay reachable, the last go.
  if (m->top < 0) {
    m->bottom -= m->top;
    m->top = 0;
  }
  // A menu wider than the window keeps its left edge at 0 and loses its right part.
  if (m->left < 0) {
    m->right -= m->left;
    m->left = 0;
  }
}

int open_context_menu(int region, int x, int y, MenuMode mode) {
  MainBoardObject* board = mb();
  // With no board, an ask gets -1, as for a menu without Link, and an open gets 0 items.
  if (!board) return mode == kMenuAskLink ? -1 : 0;
  MenuItem items[kCommandCount];
  int n = build_contents(items, region, x, y, mode);
  // Ask mode only reports whether Link would be offered here (kCmdLink, else -1) and leaves any
  // open menu untouched.
  if (mode == kMenuAskLink) {
    for (int i = 0; i < n; ++i)
      if (items[i].command == kCmdLink) return kCmdLink;
    return -1;
  }
  // Any open menu closes first, even when the new one turns out empty and 0 is returned.
  close_context_menu();
  if (n == 0) return 0;
  ContextMenu& m = board->menu;
  m.region = region;
  bool group = mode == kMenuArrangeGroup || mode == kMenuStatusGroup;
  // Records what opened the menu: kHitStrip for the group menus, kHitTopBar for the top bar, else
  // 0.
  m.origin = group ? kHitStrip : (region == kHitTopBar ? kHitTopBar : 0);
  m.mouse_x = x;
  m.mouse_y = y;
  m.item_count = n;
  memcpy(m.items, items, n * sizeof(MenuItem));
  m.left = x;
  m.top = y;
  m.right = x + kMenuWidth;
  m.bottom = y + kMenuItemHeight * n + kMenuPad;
  place_menu(&m, g_app.window_width, g_app.window_height);
  // Row positions are kept per command id and computed after place_menu, so they follow the
  // shifted rectangle.
  for (int i = 0; i < n; ++i) {
    int id = items[i].command;
    m.item_x[id] = m.left + kMenuItemDx;
    m.item_y[id] = m.top + kMenuItemDy + kMenuItemHeight * i;
  }
  make_background(m);
  return n;
}

void open_program_menu(int x, int y) { open_context_menu(kRegionProgramMenu, x, y, kMenuOpen); }

void menu_hover(int x, int y, bool released) {
  if (!menu_open()) return;
  ContextMenu& m = mb()->menu;
  // Highlights are cleared on every call, so leaving an item or the menu unhighlights it.
  memset(m.highlight, 0, sizeof m.highlight);
  if (!inside_strict(x, y, m.left, m.top, m.right, m.bottom)) return;
  for (int i = 0; i < m.item_count; ++i) {
    int id = m.items[i].command;
    // A disabled item is never highlighted or run.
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
  // Letters fold to lowercase before the compare, and the first enabled item with that accelerator
  // wins. Returns false when the menu is closed or nothing matches.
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
    // An enabled item shows the picture for its highlight state. A disabled item blends its normal
    // picture at kMenuDisabledAlpha.
    if (m.enabled[id]) {
      IMAGE* pic = m.pictures[id][m.highlight[id] ? 1 : 0];
      if (pic) putimage(x, y, pic);
    } else if (m.pictures[id][0]) {
      putimage_alphablend(canvas, m.pictures[id][0], x, y, kMenuDisabledAlpha);
    }
    // The update box marks its item while a newer version is waiting.
    if (id == kCmdCheckUpdate) {
      // An unbuilt update panel yields the all-null entry, so no badge is drawn.
      const PanelEntry& update = panel_entry(kPanelUpdate);
      IMAGE* marker = update.menu_badge ? update.menu_badge() : nullptr;
      if (marker) putimage_keyblend(canvas, marker, x + kMarkerDx, y + kMarkerDy, 0x000000, 255);
    }
  }
}
