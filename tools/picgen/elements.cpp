// The list of elements: what every picture shows, its size and its names.
// Expanded by list_pictures into one job per picture; main.cpp checks that
// the program's name tables name nothing outside this list.
#include <cstdio>
#include <cstring>

#include "gfx/theme.h"
#include "tools/picgen/picgen.h"

// [SECTION] PALETTES
// window, topbar, band, border, list come from the colour rows; the rest
// is chosen to sit well with them.

const Palette kPalettes[4] = {
    // BLACK: warm charcoal with amber.
    {"BLACK", 0xAAAA96, 0x080A07, 0x424339, 0x080A07, 0x424339, 0x35362F, 0x2A2B25, 0x4A4B42,
     0x5A5B51, 0xE6E6DA, 0x9C9D8C, 0xE3A83B, 0x1C1D18, 0x1E1F1A, 0x5A5B51, 0xE6E6DA, 0x1C1D18,
     0xD7D7CA},
    // WORKDAY: neutral grey with teal.
    {"WORKDAY", 0xD0D0CC, 0x080A07, 0x444440, 0x080A07, 0x3B3B3B, 0xE2E2DE, 0xF5F5F3, 0xE6E6E1,
     0xB4B4AE, 0x262624, 0x76766F, 0x2A8C82, 0xFFFFFF, 0xFFFFFF, 0xB4B4AE, 0x2C2C2A, 0xF2F2F0,
     0xEBEBEB},
    // STARS: night blue with sky blue.
    {"STARS", 0x2D393E, 0x0D1B22, 0x172931, 0x121212, 0x0F181C, 0x1C2E37, 0x15232A, 0x22394A,
     0x366B8F, 0xE2EEF4, 0x7E9DAE, 0x4FC3F7, 0x0D1B22, 0x0F1A20, 0x366B8F, 0xE2EEF4, 0x0D1B22,
     0xEBEBEB},
    // WHITE: light blue-grey with blue.
    {"WHITE", 0xEAEFF3, 0xEAEFF3, 0xCAD5DD, 0xACB7BF, 0x96A7B1, 0xCAD5DD, 0xF9FAFB, 0xDBE4EB,
     0xCAD5DD, 0x1B2733, 0x6F8596, 0x1E84D2, 0xFFFFFF, 0xFFFFFF, 0xC0CBD3, 0x27333D, 0xF3F6F8,
     0x33414D},
};

// The start page and the marks are light, like the WHITE set.
const Palette kPlainPalette = {"",       0xFCFCFC, 0xFCFCFC, 0xD8DBDE, 0xC3C3C3, 0xDDE0E3, 0xFCFCFC,
                               0xFCFCFC, 0xDBE4EB, 0xCAD5DD, 0x2D2D2D, 0x787878, 0x1E84D2, 0xFFFFFF,
                               0xFFFFFF, 0xC3C3C3, 0x27333D, 0xF3F6F8, 0x2D2D2D};

// [SECTION] ELEMENTS

namespace {

// Font Awesome 4 code points.
constexpr uint32_t kIcTimes = 0xF00D, kIcMinus = 0xF068, kIcMaximize = 0xF2D0, kIcRestore = 0xF2D2,
                   kIcExpand = 0xF065, kIcCompress = 0xF066, kIcLock = 0xF023, kIcFile = 0xF15B,
                   kIcNote = 0xF249, kIcIdCard = 0xF2C2, kIcSitemap = 0xF0E8, kIcPlus = 0xF067,
                   kIcThumbtack = 0xF08D, kIcEye = 0xF06E, kIcCheckCircle = 0xF058,
                   kIcLink = 0xF0C1, kIcWrench = 0xF0AD, kIcKey = 0xF084, kIcCog = 0xF013,
                   kIcMagic = 0xF0D0, kIcSearch = 0xF002, kIcChevronLeft = 0xF053,
                   kIcChevronRight = 0xF054, kIcCaretDown = 0xF0D7, kIcCaretUp = 0xF0D8,
                   kIcCaretRight = 0xF0DA, kIcBars = 0xF0C9, kIcPencil = 0xF040, kIcReply = 0xF112,
                   kIcPaperPlane = 0xF1D8, kIcTags = 0xF02C, kIcLightbulb = 0xF0EB,
                   kIcGraduation = 0xF19D, kIcQuestion = 0xF059, kIcDatabase = 0xF1C0,
                   kIcImage = 0xF03E, kIcStepForward = 0xF051, kIcCopy = 0xF0C5,
                   kIcFolderOpen = 0xF115, kIcTrash = 0xF1F8, kIcExchange = 0xF0EC,
                   kIcUndo = 0xF0E2, kIcArrowCircleRight = 0xF0A9, kIcSave = 0xF0C7,
                   kIcStop = 0xF04D, kIcRandom = 0xF074, kIcList = 0xF03A, kIcFileText = 0xF15C,
                   kIcEdit = 0xF044, kIcSliders = 0xF1DE, kIcPlay = 0xF04B, kIcCodeFork = 0xF126,
                   kIcArrowsAlt = 0xF0B2, kIcFileTextO = 0xF0F6, kIcWindowClose = 0xF2D4,
                   kIcArrowRight = 0xF061, kIcUser = 0xF007, kIcTasks = 0xF0AE, kIcCheck = 0xF00C,
                   kIcBan = 0xF05E, kIcPause = 0xF04C, kIcCircle = 0xF111, kIcCrosshairs = 0xF05B,
                   kIcMapMarker = 0xF041, kIcMousePointer = 0xF245, kIcHandPaper = 0xF256,
                   kIcInfoCircle = 0xF05A, kIcBook = 0xF02D, kIcTimesCircle = 0xF057,
                   kIcFolderPlus = 0xF0FE, kIcChainBroken = 0xF127, kIcComment = 0xF075,
                   kIcHistory = 0xF1DA;

// Colours in 0xRRGGBB form, placed in the colour field of the rows below. The four status colours
// paint the LEFT_SW_, CASE_ and STATUS_ sets in matching grey, green, red and yellow. kAlertRed
// goes on close buttons such as TOP_CLOSE and NEWBOX_NO, and on MAP_MARK, MAP_POS and TACI_00.
// Changing one value changes every element that names it, in every theme.
constexpr uint32_t kStatusGrey = 0x9AA5AE, kStatusGreen = 0x2EBD63, kStatusRed = 0xE0464E,
                   kStatusYellow = 0xE8B923, kAlertRed = 0xE5484D;

}  // namespace

// name, rows, suffixes, width, height, look, place, icon, text, tooltip, colour
const Element kPicElements[] = {
    // Top bar.
    {"TOP_CLOSE", kRowsOwn, kSufB3R, 45, 29, kLookWindowButton, kOnTopBar, kIcTimes, nullptr,
     "关闭", kAlertRed},
    {"TOP_MIN", kRowsOwn, kSufB3R, 45, 29, kLookWindowButton, kOnTopBar, kIcMinus, nullptr,
     "最小化", 0},
    {"TOP_MAX", kRowsOwn, kSufMax, 45, 29, kLookWindowButton, kOnTopBar, kIcMaximize, nullptr,
     "最大化 / 还原", 0},
    {"TOP_REWIN", kRowsOwn, kSufB3R, 45, 29, kLookWindowButton, kOnTopBar, kIcExpand, nullptr,
     "窗口大小", 0},
    {"TOP_LOCK", kRowsOwn, kSufB3R, 26, 20, kLookWindowButton, kOnTopBar, kIcLock, nullptr,
     "锁定文档", 0},
    {"TOP_CLOSE", kRowsPlain, kSufB3, 45, 29, kLookWindowButton, kOnPage, kIcTimes, nullptr,
     nullptr, kAlertRed},

    // Board tool strip.
    {"T_ADD_BOARD", kRowsOwn, kSufB3R, 60, 50, kLookTool, kOnBand, kIcFile, "新文档", "新建文档",
     0},
    {"T_ADD_CASE", kRowsOwn, kSufB3R, 60, 50, kLookTool, kOnBand, kIcNote, "便签", "新建便签", 0},
    {"T_ADD_INFO", kRowsOwn, kSufB3R, 60, 50, kLookTool, kOnBand, kIcIdCard, "情报", "新建情报", 0},
    {"T_TRIM", kRowsOwn, kSufB3R, 107, 24, kLookTool, kOnBand, kIcSitemap, "整理排列", "整理排列",
     0},
    {"T_ZOOM_IN", kRowsOwn, kSufB3R, 18, 18, kLookTool, kOnBand, kIcPlus, nullptr, "放大", 0},
    {"T_ZOOM_OUT", kRowsZoomOut, kSufB3R, 18, 18, kLookTool, kOnBand, kIcMinus, nullptr, "缩小", 0},
    {"T_ZOOM_BAR", kRowsOwn, kSufNone, 75, 11, kLookTrack, kOnBand, 0, nullptr, nullptr, 0},
    {"T_ZOOM_MOVE", kRowsOwn, kSufB3, 11, 11, kLookKnob, kOnBand, 0, nullptr, nullptr, 0},
    {"T_PIN", kRowsOwn, kSufB3R, 30, 24, kLookTool, kOnBand, kIcThumbtack, nullptr, "悬浮", 0},
    {"T_SHOW", kRowsOwn, kSufB3R, 30, 24, kLookTool, kOnBand, kIcEye, nullptr, "显示内容", 0},
    {"T_STATUS", kRowsOwn, kSufB3R, 79, 24, kLookTool, kOnBand, kIcCheckCircle, "状态", "完成状态",
     0},
    {"T_LINK", kRowsOwn, kSufB3R, 30, 24, kLookTool, kOnBand, kIcLink, nullptr, "关联", 0},
    {"T_CUSTOM", kRowsOwn, kSufB3R, 74, 50, kLookTool, kOnBand, kIcWrench, "拆分规则", "拆分规则",
     0},
    {"T_PASSWD", kRowsOwn, kSufB3R, 50, 50, kLookTool, kOnBand, kIcKey, "密码", "文档密码", 0},
    {"T_OPTION", kRowsOwn, kSufB3R, 50, 50, kLookTool, kOnBand, kIcCog, "选项", "选项", 0},
    {"T_AI", kRowsOwn, kSufB3R, 50, 50, kLookTool, kOnBand, kIcMagic, "AI", "AI 助手", 0},
    {"T_FIND", kRowsOwn, kSufB3R, 50, 50, kLookTool, kOnBand, kIcSearch, "搜索", "搜索", 0},
    {"T_LEFT", kRowsOwn, kSufB3R, 18, 50, kLookTool, kOnBand, kIcChevronLeft, nullptr, "向左", 0},
    {"T_RIGHT", kRowsOwn, kSufB3R, 18, 50, kLookTool, kOnBand, kIcChevronRight, nullptr, "向右", 0},
    {"T_SLOT_ARROW", kRowsOwn, kSufB3, 14, 14, kLookTool, kOnBand, kIcCaretDown, nullptr, nullptr,
     0},

    // Left panel.
    {"LEFT_BAR", kRowsOwn, kSufB2, 268, 34, kLookRow, kOnPanel, 0, nullptr, nullptr, 0},
    {"LEFT_PREVIEW", kRowsOwn, kSufB3R, 28, 28, kLookTool, kOnPanel, kIcImage, nullptr, "总览", 0},
    {"LEFT_OP", kRowsMiddleFromWhite, kSufB3, 28, 29, kLookTool, kOnPanel, kIcBars, nullptr,
     nullptr, 0},
    {"LEFT_NEW", kRowsOwn, kSufB2, 64, 23, kLookPrimary, kOnSurface, kIcPlus, "新建", nullptr, 0},
    {"LEFT_NOTE", kRowsOwn, kSufB3R, 28, 28, kLookTool, kOnPanel, kIcNote, nullptr, "便签", 0},
    {"LEFT_REN", kRowsOwn, kSufB2, 23, 23, kLookTool, kOnSurface, kIcPencil, nullptr, nullptr, 0},
    {"LEFT_REPLY", kRowsOwn, kSufB3R, 28, 28, kLookTool, kOnPanel, kIcReply, nullptr, "回复", 0},
    {"LEFT_SEND", kRowsOwn, kSufB3R, 28, 28, kLookTool, kOnPanel, kIcPaperPlane, nullptr, "发送",
     0},
    {"LEFT_ATTR", kRowsOwn, kSufB3R, 28, 28, kLookTool, kOnPanel, kIcTags, nullptr, "属性", 0},
    {"LEFT_TOAI", kRowsOwn, kSufB3R, 28, 28, kLookTool, kOnPanel, kIcLightbulb, nullptr, "交给 AI",
     0},
    {"LEFT_WEXLEY", kRowsOwn, kSufB3R, 28, 28, kLookTool, kOnPanel, kIcGraduation, nullptr,
     "写作助手", 0},
    {"LEFT_WAIT", kRowsOwn, kSufB3, 24, 8, kLookWait, kOnPanel, 0, nullptr, nullptr, 0},
    {"LEFT_PROC_LEFT", kRowsOwn, kSufNone, 6, 12, kLookProgressEnd, kOnPanel, 0, nullptr, nullptr,
     0},
    {"LEFT_PROC_RIGHT", kRowsOwn, kSufNone, 6, 12, kLookProgressEnd, kOnPanel, 0, nullptr, nullptr,
     1},
    {"LEFT_HEAD", kRowsOwn, kSufNone, 90, 90, kLookAvatar, kOnSurface, kIcUser, nullptr, nullptr,
     0},
    {"LEFT_HEAD_BACK2", kRowsOwn, kSufNone, 90, 90, kLookAvatarRing, kOnSurface, 0, nullptr,
     nullptr, 0},
    {"LEFT_HELP", kRowsOwn, kSufB3R, 28, 28, kLookTool, kOnPanel, kIcQuestion, nullptr, "帮助", 0},
    {"LEFT_MEMORY", kRowsOwn, kSufB3R, 28, 28, kLookTool, kOnPanel, kIcDatabase, nullptr, "记忆",
     0},
    {"LEFT_NAME", kRowsOwn, kSufB2, 200, 26, kLookRow, kOnSurface, 0, nullptr, nullptr, 0},
    {"LEFT_SW_RED", kRowsOwn, kSufB2, 14, 14, kLookDot, kOnSurface, 0, nullptr, nullptr,
     kStatusRed},
    {"LEFT_SW_GREEN", kRowsOwn, kSufB2, 14, 14, kLookDot, kOnSurface, 0, nullptr, nullptr,
     kStatusGreen},
    {"LEFT_SW_YELLOW", kRowsOwn, kSufB2, 14, 14, kLookDot, kOnSurface, 0, nullptr, nullptr,
     kStatusYellow},
    {"LEFT_SW_NULL", kRowsOwn, kSufB2, 14, 14, kLookDot, kOnSurface, 0, nullptr, nullptr,
     kStatusGrey},

    // Text tool strips.
    {"TOOLS_ADD", kRowsOwn, kSufB3R, 28, 26, kLookTool, kOnPanel, kIcPlus, nullptr, "添加", 0},
    {"TOOLS_CHINESE", kRowsOwn, kSufB3R, 28, 26, kLookTool, kOnPanel, 0, "中", "译成中文", 0},
    {"TOOLS_CONTINUE", kRowsOwn, kSufB3R, 28, 26, kLookTool, kOnPanel, kIcStepForward, nullptr,
     "续写", 0},
    {"TOOLS_COPY", kRowsOwn, kSufB3R, 28, 26, kLookTool, kOnPanel, kIcCopy, nullptr, "复制全部", 0},
    {"TOOLS_ENGLISH", kRowsOwn, kSufB3R, 28, 26, kLookTool, kOnPanel, 0, "EN", "译成英文", 0},
    {"TOOLS_JAPANESE", kRowsOwn, kSufB3R, 28, 26, kLookTool, kOnPanel, 0, "日", "译成日文", 0},
    {"TOOLS_MODIFY", kRowsOwn, kSufB3R, 28, 26, kLookTool, kOnPanel, kIcPencil, nullptr, "改写", 0},
    {"TOOLS_OPEN", kRowsOwn, kSufB3R, 28, 26, kLookTool, kOnPanel, kIcFolderOpen, nullptr,
     "打开文本文件", 0},
    {"TOOLS_REMOVE", kRowsOwn, kSufB3R, 28, 26, kLookTool, kOnPanel, kIcTrash, nullptr, "删除", 0},
    {"TOOLS_REPLACE", kRowsOwn, kSufB3R, 28, 26, kLookTool, kOnPanel, kIcExchange, nullptr,
     "替换段落", 0},
    {"TOOLS_RESET", kRowsOwn, kSufB3R, 28, 26, kLookTool, kOnPanel, kIcUndo, nullptr, "重置", 0},
    {"TOOLS_REWRITE", kRowsOwn, kSufB3R, 28, 26, kLookTool, kOnPanel, kIcArrowCircleRight, nullptr,
     "送到正文组合", 0},
    {"TOOLS_SAVE", kRowsOwn, kSufB3R, 28, 26, kLookTool, kOnPanel, kIcSave, nullptr,
     "保存为文本文件", 0},
    {"TOOLS_STOP", kRowsOwn, kSufB3R, 28, 26, kLookTool, kOnPanel, kIcStop, nullptr, "停止", 0},
    {"TOOLS_SWITCH", kRowsOwn, kSufB3R, 28, 26, kLookTool, kOnPanel, kIcRandom, nullptr, "切换", 0},
    {"TOOLS_UNPACK", kRowsOwn, kSufB3R, 28, 26, kLookTool, kOnPanel, kIcList, nullptr,
     "拆成草稿段落", 0},
    {"TOOLS_ZOOM_IN", kRowsOwn, kSufB3R, 28, 26, kLookTool, kOnPanel, kIcExpand, nullptr, "扩写",
     0},
    {"TOOLS_ZOOM_OUT", kRowsOwn, kSufB3R, 28, 26, kLookTool, kOnPanel, kIcCompress, nullptr, "缩写",
     0},
    {"TOOLS_ZU", kRowsWhiteOnly, kSufZu, 28, 26, kLookTool, kOnSurface, kIcFileText, nullptr,
     nullptr, 0},
    {"BANG_FRAGMENT", kRowsMiddleFromWhite, kSufB3R, 48, 24, kLookChip, kOnPanel, 0, "碎片",
     "按碎片拆分", 0},
    {"BANG_SMALL", kRowsMiddleFromWhite, kSufB3R, 48, 24, kLookChip, kOnPanel, 0, "短句",
     "按短句拆分", 0},
    {"BANG_LARGE", kRowsMiddleFromWhite, kSufB3R, 48, 24, kLookChip, kOnPanel, 0, "长句",
     "按长句拆分", 0},
    {"DRAFT_BOX_REPORT", kRowsOwn, kSufB3R, 64, 24, kLookChip, kOnSurface, 0, "报告", "报告", 0},
    {"DRAFT_CHECK", kRowsOwn, kSufB2, 16, 16, kLookCheck, kOnSurface, 0, nullptr, nullptr, 0},
    {"DRAFT_CHECK_X", kRowsOwn, kSufNone, 16, 16, kLookCheck, kOnSurface, 0, nullptr, nullptr, 1},
    {"DRAFT_SETUP", kRowsOwn, kSufB3R, 28, 28, kLookTool, kOnSurface, kIcCog, nullptr, "草稿设置",
     0},
    {"DRAFT_SETUP2", kRowsOwn, kSufB3R, 28, 28, kLookTool, kOnSurface, kIcSliders, nullptr,
     "段落设置", 0},
    {"DRAFT_TEXT", kRowsOwn, kSufNone, 240, 34, kLookRow, kOnSurface, 0, nullptr, nullptr, 1},
    {"DRAFT_TEXT2", kRowsOwn, kSufNone, 240, 34, kLookRow, kOnSurface, 0, nullptr, nullptr, 0},
    {"SW_BOX", kRowsMiddleFromWhite, kSufB2, 16, 16, kLookCheck, kOnSurface, 0, nullptr, nullptr,
     0},
    {"ARGS", kRowsOwn, kSufArgs, 38, 26, kLookChip, kOnPanel, 0, nullptr, nullptr, 0},

    // Assistants and the AI panels.
    {"SLOT_ALLSTART", kRowsOwn, kSufB3R, 28, 28, kLookTool, kOnSurface, kIcPlay, nullptr,
     "全部开始", 0},
    {"SLOT_MERGE", kRowsOwn, kSufB3R, 28, 28, kLookTool, kOnSurface, kIcCodeFork, nullptr, "合并",
     0},
    {"SLOT_WAIT", kRowsOwn, kSufB3, 6, 6, kLookWait, kOnSurface, 0, nullptr, nullptr, 0},
    {"SLOT_RESET", kRowsOwn, kSufB3R, 28, 28, kLookTool, kOnSurface, kIcUndo, nullptr, "重置", 0},
    {"SLOT_RESIZE", kRowsOwn, kSufB3R, 28, 28, kLookTool, kOnSurface, kIcArrowsAlt, nullptr,
     "调整大小", 0},
    {"SLOT_AI_LEFT", kRowsOwn, kSufB3R, 28, 28, kLookTool, kOnSurface, kIcChevronLeft, nullptr,
     "上一个助手", 0},
    {"SLOT_AI_RIGHT", kRowsOwn, kSufB3R, 28, 28, kLookTool, kOnSurface, kIcChevronRight, nullptr,
     "下一个助手", 0},
    {"SLOT_MARGIN", kRowsOwn, kSufCorners1, 8, 8, kLookCorner, kOnSurface, 0, nullptr, nullptr, 0},
    {"SLOT_MARGIN_ASK", kRowsOwn, kSufCorners1, 8, 8, kLookCorner, kOnSurface, 0, nullptr, nullptr,
     0},
    {"SLOT_MARGIN_BAR", kRowsOwn, kSufBarEnds, 8, 32, kLookBarEnd, kOnSurface, 0, nullptr, nullptr,
     0},
    {"SLOT_MARGIN_REPLY", kRowsOwn, kSufCorners1, 8, 8, kLookCorner, kOnSurface, 0, nullptr,
     nullptr, 0},
    {"ASK_TITLE", kRowsOwn, kSufNone, 120, 30, kLookText, kOnSurface, kIcComment, "提问", nullptr,
     0},
    {"ASK_NOTE", kRowsOwn, kSufNone, 200, 20, kLookText, kOnSurface, 0, "Ctrl + Enter 发送",
     nullptr, 1},
    {"ASK_SEND", kRowsOwn, kSufB3R, 72, 30, kLookPrimary, kOnSurface, kIcPaperPlane, "发送",
     "发送 (Ctrl + Enter)", 0},
    {"ASK_BOX_SRCDATA", kRowsOwn, kSufB3R, 64, 24, kLookChip, kOnSurface, 0, "资料", "附带资料", 0},
    {"ASK_BOX_REPORT", kRowsOwn, kSufB3R, 64, 24, kLookChip, kOnSurface, 0, "报告", "附带报告", 0},
    {"ASK_BOX_DRAFT", kRowsOwn, kSufB3R, 64, 24, kLookChip, kOnSurface, 0, "草稿", "附带草稿", 0},
    {"REPLY_BUILD", kRowsOwn, kSufB3R, 28, 28, kLookTool, kOnSurface, kIcFileTextO, nullptr,
     "生成报告", 0},
    {"REPLY_REPORT", kRowsOwn, kSufB3R, 64, 24, kLookChip, kOnSurface, 0, "报告区", "报告区", 0},
    {"REPLY_BOX_TEXT", kRowsOwn, kSufB3R, 64, 24, kLookChip, kOnSurface, 0, "正文", "正文组合区",
     0},
    {"REPLY_CLOSE", kRowsOwn, kSufB3R, 24, 24, kLookTool, kOnSurface, kIcTimes, nullptr, "关闭", 0},
    {"REPLY_MAX", kRowsOwn, kSufB3R, 24, 24, kLookTool, kOnSurface, kIcExpand, nullptr, "放大", 0},
    {"REPLY_MIN", kRowsOwn, kSufB3R, 24, 24, kLookTool, kOnSurface, kIcCompress, nullptr, "缩小",
     0},

    // Board and cards.
    {"CASE_GREEN", kRowsOwn, kSufCorners0, 8, 8, kLookCaseCorner, kOnDark, 0, nullptr, nullptr,
     kStatusGreen},
    {"CASE_RED", kRowsOwn, kSufCorners0, 8, 8, kLookCaseCorner, kOnDark, 0, nullptr, nullptr,
     kStatusRed},
    {"CASE_YELLOW", kRowsOwn, kSufCorners0, 8, 8, kLookCaseCorner, kOnDark, 0, nullptr, nullptr,
     kStatusYellow},
    {"CASE_NULL", kRowsOwn, kSufCorners0, 8, 8, kLookCaseCorner, kOnDark, 0, nullptr, nullptr,
     kStatusGrey},
    {"CASE_MAR", kRowsOwn, kSufMar, 8, 8, kLookCorner, kOnDark, 0, nullptr, nullptr, 1},
    {"CASE_PULL", kRowsOwn, kSufB3, 16, 16, kLookTool, kOnCard, kIcCaretDown, nullptr, nullptr, 0},
    {"CASE_TAB_LINK", kRowsOwn, kSufB2, 40, 26, kLookTab, kOnCard, kIcLink, nullptr, nullptr, 0},
    {"CASE_TAB_NOTE", kRowsOwn, kSufB2, 40, 26, kLookTab, kOnCard, kIcFileText, nullptr, nullptr,
     0},
    {"CASE_VIEWLINK", kRowsOwn, kSufB2, 89, 21, kLookTab, kOnCard, kIcCaretDown, "关联", nullptr,
     0},
    {"RULER_MIDDLE", kRowsOwn, kSufNone, 9, 9, kLookIcon, kOnDark, kIcCrosshairs, nullptr, nullptr,
     0},
    {"MAP_MARK", kRowsOwn, kSufNone, 11, 11, kLookDot, kOnDark, 0, nullptr, nullptr, kAlertRed},
    {"MAP_POS", kRowsOwn, kSufNone, 16, 16, kLookIcon, kOnDark, kIcMapMarker, nullptr, nullptr,
     kAlertRed},
    {"MAP_UNMARK", kRowsOwn, kSufNone, 11, 11, kLookDot, kOnDark, 0, nullptr, nullptr, 1},
    {"LIST_PULL", kRowsOwn, kSufB3, 16, 16, kLookTool, kOnSurface, kIcCaretDown, nullptr, nullptr,
     0},
    {"SEARCH", kRowsWorkdayFromBlack, kSufB3R, 28, 28, kLookTool, kOnSurface, kIcSearch, nullptr,
     "查找", 0},
    {"SEARCH_MARGIN", kRowsOwn, kSufCorners0, 8, 8, kLookCorner, kOnSurface, 0, nullptr, nullptr,
     0},
    {"ARROW", kRowsWorkdayFromBlack, kSufB3, 16, 16, kLookTool, kOnSurface, kIcArrowRight, nullptr,
     nullptr, 0},
    {"RESIZE", kRowsBlackOnly, kSufNone, 16, 16, kLookGrip, kOnDark, 0, nullptr, nullptr, 0},

    // Dialog boxes.
    {"NEWBOX_TITLE", kRowsOwn, kSufNone, 363, 142, kLookDialog, kOnDark, kIcUser, "你的名字",
     nullptr, 9},
    {"NEWBOX_BOARD", kRowsOwn, kSufNone, 267, 132, kLookDialog, kOnDark, kIcFile, "新建文档",
     nullptr, 1},
    {"NEWBOX_CASE", kRowsOwn, kSufNone, 267, 132, kLookDialog, kOnDark, kIcNote, "+ 便签", nullptr,
     2},
    {"NEWBOX_LOCK", kRowsOwn, kSufNone, 234, 32, kLookDialog, kOnDark, kIcLock, nullptr, nullptr,
     5},
    {"NEWBOX_RESIZE", kRowsOwn, kSufNone, 255, 180, kLookDialog, kOnDark, kIcExpand, "窗口大小",
     nullptr, 8},
    {"NEWBOX_PWDSET", kRowsOwn, kSufNone, 305, 180, kLookDialog, kOnDark, kIcKey, "设置密码",
     nullptr, 3},
    {"NEWBOX_PWDRESET", kRowsOwn, kSufNone, 305, 228, kLookDialog, kOnDark, kIcKey, "修改密码",
     nullptr, 4},
    {"NEWBOX_YES", kRowsOwn, kSufB2, 100, 32, kLookPrimary, kOnSurface, 0, "确定", nullptr, 0},
    {"NEWBOX_NO", kRowsOwn, kSufB2, 45, 20, kLookWindowButton, kOnSurface, kIcTimes, nullptr,
     nullptr, kAlertRed},
    {"OPTION_OPEN", kRowsOwn, kSufNone, 44, 20, kLookSwitch, kOnSurface, 0, nullptr, nullptr, 1},
    {"OPTION_CLOSE", kRowsOwn, kSufNone, 44, 20, kLookSwitch, kOnSurface, 0, nullptr, nullptr, 0},
    {"RENBOX_GEN", kRowsOwn, kSufNone, 267, 131, kLookDialog, kOnDark, 0, nullptr, nullptr, 10},
    {"RENBOX_YES", kRowsWorkdayFromBlack, kSufB2, 100, 32, kLookPrimary, kOnSurface, 0, "确定",
     nullptr, 0},
    {"RENBOX_NO", kRowsWorkdayFromBlack, kSufB2, 45, 20, kLookWindowButton, kOnSurface, kIcTimes,
     nullptr, nullptr, kAlertRed},
    {"ABOUT_MARGIN", kRowsOwn, kSufCorners0, 8, 8, kLookCorner, kOnSurface, 0, nullptr, nullptr, 0},
    {"UPDATE_MARGIN", kRowsOwn, kSufCorners0, 8, 8, kLookCorner, kOnSurface, 0, nullptr, nullptr,
     0},
    {"UPDATE_YES", kRowsWorkdayFromBlack, kSufB2, 100, 32, kLookPrimary, kOnSurface, 0, "立即更新",
     nullptr, 0},
    {"UPDATE_NO", kRowsWorkdayFromBlack, kSufB2, 45, 29, kLookWindowButton, kOnSurface, kIcTimes,
     nullptr, nullptr, kAlertRed},

    // Context menu.
    {"AUTOMENU_MARGIN", kRowsOwn, kSufCorners0, 7, 7, kLookCorner, kOnSurface, 0, nullptr, nullptr,
     0},
    {"AUTOMENU_POINT", kRowsPlain, kSufNone, 8, 10, kLookIcon, kOnPage, kIcCaretRight, nullptr,
     nullptr, 0},
    {"AUTOMENU_POINTU", kRowsPlain, kSufNone, 10, 8, kLookIcon, kOnPage, kIcCaretUp, nullptr,
     nullptr, 0},
    {"AUTOMENU_STAR", kRowsPlain, kSufStars, 70, 12, kLookStars, kOnPage, 0, nullptr, nullptr,
     kStatusYellow},

    // Start page.
    {"START_CLOSE", kRowsPlain, kSufB3, 45, 29, kLookWindowButton, kOnPage, kIcTimes, nullptr,
     nullptr, kAlertRed},
    {"START_MIN", kRowsPlain, kSufB3, 45, 29, kLookWindowButton, kOnPage, kIcMinus, nullptr,
     nullptr, 0},
    {"START_NEW", kRowsPlain, kSufB2, 180, 32, kLookRow, kOnPage, kIcFolderPlus, nullptr, nullptr,
     2},
    {"START_OPEN", kRowsPlain, kSufB2, 180, 32, kLookRow, kOnPage, kIcFolderOpen, nullptr, nullptr,
     2},
    {"START_FEAT", kRowsPlain, kSufNone, 16, 16, kLookIcon, kOnPage, kIcInfoCircle, nullptr,
     nullptr, 0x1E84D2},
    {"START_ABC", kRowsPlain, kSufNone, 16, 16, kLookIcon, kOnPage, kIcBook, nullptr, nullptr,
     0x1E84D2},
    {"START_LOCK", kRowsPlain, kSufNone, 16, 16, kLookIcon, kOnPage, kIcLock, nullptr, nullptr,
     0x9AA5AE},
    {"START_NICK", kRowsPlain, kSufNone, 16, 16, kLookIcon, kOnPage, kIcUser, nullptr, nullptr,
     0x787878},
    {"START_OK", kRowsPlain, kSufNone, 16, 16, kLookIcon, kOnPage, kIcCheckCircle, nullptr, nullptr,
     kStatusGreen},
    {"START_NO", kRowsPlain, kSufNone, 16, 16, kLookIcon, kOnPage, kIcTimesCircle, nullptr, nullptr,
     kAlertRed},
    {"START_SELECT_LEFT", kRowsPlain, kSufNone, 160, 40, kLookRow, kOnPage, 0, nullptr, nullptr, 3},
    {"START_SELECT_RIGHT", kRowsPlain, kSufNone, 160, 40, kLookRow, kOnPage, 0, nullptr, nullptr,
     4},
    {"START_WALLPAPER", kRowsPlain, kSufNone, 408, 690, kLookWallpaper, kOnPage, 0, nullptr,
     nullptr, 0},

    // Selection, status and link marks.
    {"PICK_ARROW", kRowsPlain, kSufNone, 16, 16, kLookIcon, kOnPage, kIcMousePointer, nullptr,
     nullptr, 0x2D2D2D},
    {"PICK_CLOSE", kRowsPlain, kSufB3, 24, 24, kLookWindowButton, kOnPage, kIcTimes, nullptr,
     nullptr, kAlertRed},
    {"PICK_MIN", kRowsPlain, kSufB3, 24, 24, kLookWindowButton, kOnPage, kIcMinus, nullptr, nullptr,
     0},
    {"PICK_MODE", kRowsPlain, kSufB2, 30, 24, kLookTool, kOnPage, kIcArrowsAlt, nullptr, nullptr,
     0},
    {"PICK_MODE_WHITE", kRowsPlain, kSufB2, 30, 24, kLookTool, kOnPage, kIcHandPaper, nullptr,
     nullptr, 0},
    {"PICK_PCON_BACK", kRowsPlain, kSufNone, 180, 12, kLookHue, kOnPage, 0, nullptr, nullptr, 0},
    {"PICK_PCON_BALL", kRowsPlain, kSufNone, 12, 12, kLookKnob, kOnPage, 0, nullptr, nullptr, 0},
    {"PICK_SELECT_BOX", kRowsPlain, kSufNone, 24, 24, kLookSelect, kOnDark, 0, nullptr, nullptr,
     0x1E84D2},
    {"PICK_STATUS", kRowsPlain, kSufPickStatus, 14, 14, kLookDot, kOnPage, 0, nullptr, nullptr, 0},
    {"PICK_STATUS_ALL", kRowsPlain, kSufNone, 14, 14, kLookDot, kOnPage, 0, nullptr, nullptr, 2},
    {"STATUS_NULL", kRowsPlain, kSufNone, 14, 14, kLookDot, kOnDark, kIcCircle, nullptr, nullptr,
     kStatusGrey},
    {"STATUS_OK", kRowsPlain, kSufNone, 14, 14, kLookDot, kOnDark, kIcCheck, nullptr, nullptr,
     kStatusGreen},
    {"STATUS_BAD", kRowsPlain, kSufNone, 14, 14, kLookDot, kOnDark, kIcTimes, nullptr, nullptr,
     kStatusRed},
    {"STATUS_BREAK", kRowsPlain, kSufNone, 14, 14, kLookDot, kOnDark, kIcPause, nullptr, nullptr,
     kStatusYellow},
    {"STATUS_HUMAN", kRowsPlain, kSufNone, 14, 14, kLookIcon, kOnDark, kIcUser, nullptr, nullptr,
     0x7FB3E0},
    {"STATUS_HUMAN2", kRowsPlain, kSufNone, 14, 14, kLookIcon, kOnDark, kIcUser, nullptr, nullptr,
     0x1E6FB0},
    {"STATUS_TASK", kRowsPlain, kSufNone, 14, 14, kLookIcon, kOnDark, kIcTasks, nullptr, nullptr,
     0xE8B923},
    {"STATUS_TASK2", kRowsPlain, kSufNone, 14, 14, kLookIcon, kOnDark, kIcTasks, nullptr, nullptr,
     0xB07A10},
    {"LINK_NEXUS_FAR", kRowsPlain, kSufNone, 12, 12, kLookIcon, kOnPage, kIcChainBroken, nullptr,
     nullptr, 0x6F8596},
    {"LINK_NEXUS_NEAR", kRowsPlain, kSufNone, 12, 12, kLookIcon, kOnPage, kIcLink, nullptr, nullptr,
     0x1E84D2},

    // List scrolling, counters, the pin stroke.
    {"TURN_UP", kRowsPlain, kSufB2, 16, 12, kLookTool, kOnPage, kIcCaretUp, nullptr, nullptr, 0},
    {"TURN_DOWN", kRowsPlain, kSufB2, 16, 12, kLookTool, kOnPage, kIcCaretDown, nullptr, nullptr,
     0},
    {"TURN_LINE", kRowsPlain, kSufNone, 6, 40, kLookProgressEnd, kOnPage, 0, nullptr, nullptr, 2},
    {"CNT", kRowsPlain, kSufCounter, 24, 15, kLookBadge, kOnDark, 0, nullptr, nullptr, 0},
    {"TACI_00", kRowsPlain, kSufNone, 40, 20, kLookIcon, kOnDark, kIcThumbtack, nullptr, nullptr,
     kAlertRed},
};

// The element count comes from the array size, so adding or removing a row needs no other edit
// here. list_pictures walks exactly this many rows, in array order, and the job list keeps that
// order.
const int kPicElementCount = sizeof kPicElements / sizeof kPicElements[0];

// [SECTION] EXPANSION

namespace {

// Name prefixes for themed pictures, in the same order as the names in kPalettes. The index into
// this array is the theme number that list_pictures passes to theme_draws and add_job, so theme 2
// gives names that begin "STARS_".
const char* const kThemes[4] = {"BLACK", "WORKDAY", "STARS", "WHITE"};

// Writes the suffix strings for one Suffixes kind into out and returns how many there are. Several
// kinds reuse a leading part of a shared table instead of having their own: kSufB3 takes "_0",
// "_1", "_2" from b3r, kSufB2 only "_0", "_1", kSufBarEnds the "_1", "_2" of c1 and kSufCounter
// the "_00", "_01" of mar. out needs room for the longest list, the 26 entries of kSufArgs.
int suffixes_of(Suffixes s, const char** out) {
  // Shared by kSufB3R (all four entries), kSufB3, kSufB2 and kSufCorners0, so reordering it
  // changes several kinds at once.
  static const char* const b3r[] = {"_0", "_1", "_2", "_REM"};
  // Six numbered pictures plus _REM, seven in all. Only TOP_MAX uses kSufMax, and as a kRowsOwn
  // row it yields 4 × 7 = 28 jobs.
  static const char* const max[] = {"_0", "_1", "_2", "_3", "_4", "_5", "_REM"};
  // Numbered from 1, unlike b3r. kSufCorners1 takes all four entries and kSufBarEnds takes the
  // first two.
  static const char* const c1[] = {"_1", "_2", "_3", "_4"};
  // Used in full by kSufMar (CASE_MAR_00 to _03), and its first two entries by kSufCounter.
  static const char* const mar[] = {"_00", "_01", "_02", "_03"};
  // Two groups of three, _00/_01/_00_REM and _10/_11/_10_REM. Only TOOLS_ZU uses it, and that row
  // is drawn for WHITE alone, so it yields six jobs.
  static const char* const zu[] = {"_00", "_01", "_00_REM", "_10", "_11", "_10_REM"};
  // 26 three-digit suffixes. The count 26 in the kSufArgs case must match this table, because the
  // copy loop reads exactly n entries. ARGS is a kRowsOwn element, so it yields 4 × 26 = 104 jobs.
  static const char* const args[] = {"_000", "_001", "_010", "_011", "_110", "_111", "_120",
                                     "_121", "_130", "_131", "_210", "_211", "_220", "_221",
                                     "_230", "_231", "_240", "_241", "_310", "_311", "_320",
                                     "_321", "_330", "_331", "_340", "_341"};
  // No leading underscore: the suffix joins the element name directly, giving AUTOMENU_STAR0 to
  // AUTOMENU_STAR4.
  static const char* const stars[] = {"0", "1", "2", "3", "4"};
  // Eight suffixes for PICK_STATUS, a plain element. Its names run from PICK_STATUS_0 to
  // PICK_STATUS_13 with no theme prefix.
  static const char* const pick[] = {"_0", "_1", "_2", "_3", "_10", "_11", "_12", "_13"};
  // One empty suffix, so a kSufNone element yields exactly one picture per drawn theme, named by
  // the element name alone.
  static const char* const none[] = {""};
  // The default for kSufNone and for any value the switch does not list.
  const char* const* list = none;
  int n = 1;
  // Each case picks a table and how many of its leading entries apply. n must not exceed the
  // table's length, because the copy below reads list[0] to list[n-1].
  switch (s) {
    case kSufNone:
      break;
    // All of b3r: _0, _1, _2 and _REM, the common button set.
    case kSufB3R:
      list = b3r, n = 4;
      break;
    case kSufB3:
      list = b3r, n = 3;
      break;
    // Only _0 and _1 of b3r. The LEFT_SW_ dots and the YES buttons of the dialogs use this set.
    case kSufB2:
      list = b3r, n = 2;
      break;
    case kSufMax:
      list = max, n = 7;
      break;
    // Takes _0, _1 and _2 from b3r. The fourth corner, _3, has no entry in b3r and is added after
    // the copy.
    case kSufCorners0:
      list = b3r, n = 3;
      break;  // completed below
    // Corners numbered _1 to _4, unlike kSufCorners0, which counts from _0.
    case kSufCorners1:
      list = c1, n = 4;
      break;
    case kSufBarEnds:
      list = c1, n = 2;
      break;
    case kSufMar:
      list = mar, n = 4;
      break;
    case kSufZu:
      list = zu, n = 6;
      break;
    // 26 must equal the length of args; a larger number would read past the table.
    case kSufArgs:
      list = args, n = 26;
      break;
    case kSufStars:
      list = stars, n = 5;
      break;
    case kSufPickStatus:
      list = pick, n = 8;
      break;
    // CNT is the only kSufCounter element, so this gives CNT_00 and CNT_01.
    case kSufCounter:
      list = mar, n = 2;
      break;
  }
  // Copies pointers to the static strings. The caller's array can keep them after this returns
  // because the tables are static.
  for (int i = 0; i < n; ++i) out[i] = list[i];
  // Adds the fourth corner after the copy, so kSufCorners0 yields _0, _1, _2, _3. out[3] is
  // written here although n was 3, so out needs at least four slots.
  if (s == kSufCorners0) out[3] = "_3", n = 4;
  return n;
}

// Tells whether a theme gets its own picture for one element and suffix. theme is the 0 to 3 index
// that list_pictures passes, and it is compared directly with kThemeBlack, kThemeWorkday and
// kThemeWhite. Only a false result here drops a themed job; kRowsOwn keeps all four themes.
bool theme_draws(Rows rows, int theme, const char* suffix) {
  switch (rows) {
    case kRowsOwn:
      return true;
    // Every theme except WORKDAY. SEARCH, with kSufB3R, gives 3 × 4 = 12 jobs instead of 16.
    case kRowsWorkdayFromBlack:
      return theme != kThemeWorkday;
    // Only BLACK and WHITE. LEFT_OP, with kSufB3, yields 2 × 3 = 6 jobs.
    case kRowsMiddleFromWhite:
      return theme == kThemeBlack || theme == kThemeWhite;
    case kRowsWhiteOnly:
      return theme == kThemeWhite;
    case kRowsBlackOnly:
      return theme == kThemeBlack;
    // Drops a single picture, the WORKDAY one with suffix _1, so T_ZOOM_OUT with kSufB3R gives 16
    // − 1 = 15 jobs. strcmp compares the text, so the suffix need not be the same pointer as the
    // table entry.
    case kRowsZoomOut:
      return theme != kThemeWorkday || strcmp(suffix, "_1") != 0;
    // false here matches list_pictures, which gives plain rows only the theme −1 pass and never
    // calls this for them.
    case kRowsPlain:
      return false;
  }
  // Reached only for a Rows value outside the listed cases. Such an element gets no themed
  // pictures.
  return false;
}

// Appends one job to jobs and bumps *count. Returns false without writing anything when *count has
// reached capacity. The job stores a pointer to the element, which points into the static
// kPicElements array.
bool add_job(PictureJob* jobs, int capacity, int* count, const Element* e, int theme,
             const char* suffix) {
  // When the list is full, the job is dropped and *count stays at capacity. list_pictures ignores
  // the return value, so it never reports more than capacity jobs.
  if (*count >= capacity) return false;
  // Post-increment: the new job goes into slot *count, and the count then includes it.
  PictureJob& j = jobs[(*count)++];
  j.element = e;
  j.theme = theme;
  // snprintf bounds the copy to the buffer and ends it with a terminator, so an over-long suffix
  // is cut short rather than overrunning the buffer.
  snprintf(j.suffix, sizeof j.suffix, "%s", suffix);
  // Theme −1 marks a plain element, whose name has no theme prefix. The plain TOP_CLOSE row gives
  // TOP_CLOSE_0, while the kRowsOwn TOP_CLOSE row gives BLACK_TOP_CLOSE_0. The two rows with the
  // same name therefore never produce the same picture name.
  if (theme < 0)
    snprintf(j.name, sizeof j.name, "%s%s", e->name, suffix);
  else
    snprintf(j.name, sizeof j.name, "%s_%s%s", kThemes[theme], e->name, suffix);
  return true;
}

}  // namespace

// Expands kPicElements into picture jobs, writes at most capacity of them into jobs and returns
// how many it wrote. Jobs come out in element order, then theme order (plain −1 first, then BLACK
// to WHITE), then suffix order. For example, the kRowsOwn TOP_CLOSE row with kSufB3R gives 4
// themes × 4 suffixes = 16 jobs. RESIZE, a kRowsBlackOnly row with kSufNone, gives one job,
// BLACK_RESIZE.
int list_pictures(PictureJob* jobs, int capacity) {
  int count = 0;
  for (int i = 0; i < kPicElementCount; ++i) {
    const Element* e = &kPicElements[i];
    // 32 slots: enough for the longest suffix list (26, for kSufArgs) and for the fourth corner
    // that suffixes_of writes for kSufCorners0.
    const char* suffixes[32];
    int n = suffixes_of(e->suffixes, suffixes);
    // −1 is the pass for plain elements; 0 to 3 index kThemes.
    for (int theme = -1; theme < 4; ++theme) {
      // Plain elements run only in the −1 pass, and themed ones only in passes 0 to 3. Each
      // element therefore gets exactly one kind of naming, never both.
      if ((theme < 0) != (e->rows == kRowsPlain)) continue;
      // A plain element takes every suffix without calling theme_draws. A themed one keeps only
      // the suffixes its Rows value allows for that theme.
      for (int k = 0; k < n; ++k)
        if (theme < 0 || theme_draws(e->rows, theme, suffixes[k]))
          add_job(jobs, capacity, &count, e, theme, suffixes[k]);
    }
  }
  // The number of jobs kept. When the list overflowed, this equals capacity, and the jobs of the
  // last elements are missing from the array.
  return count;
}
