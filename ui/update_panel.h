// The update panel (panel 2): what the version check learnt, the link to
// the maker's update page and the "立即更新" button that ends the program
// and hands over to Update; and the badge the left panel's menu button and
// the program menu's item show while a newer build waits.
//
// Defines: g_update_panel (UpdatePanel). Main thread only. It reads
// g_version (net/version.h) once the check has published its record.
#pragma once
#include <cstdint>

struct IMAGE;

// [SECTION] CONSTANTS

constexpr int kUpdatePanelWidth = 400, kUpdatePanelHeight = 100;
constexpr int kUpdateCorner = 8;
constexpr int kUpdateTextX = 20, kUpdateHeadY = 16, kUpdateSummaryY = 42;
constexpr int kUpdateFontHeight = 15;
constexpr int kUpdateButtonWidth = 60, kUpdateButtonHeight = 19;
constexpr int kUpdateButtonX = 320, kUpdateButtonY = 70;  // "立即更新"
constexpr int kUpdateLinkX = 240, kUpdateLinkY = 70;      // "查看更新"
constexpr int kUpdateCloseWidth = 45, kUpdateCloseHeight = 20;
constexpr uint32_t kUpdateHotColour = 0xff7272fd;   // link and button under the mouse
constexpr uint32_t kUpdateColdColour = 0xff0707c6;  // otherwise
constexpr int kUpdateBadgeSize = 10;
constexpr uint32_t kUpdateBadgeColour = 0xFFE02020;
constexpr const char* kUpdatePagePath = "/update/";

// Hit areas.
enum UpdateHit { kUpdateHitNone = -1, kUpdateHitButton, kUpdateHitClose, kUpdateHitLink };

// Texts (GBK at run time).
extern const char kUpdateFoundFormat[];    // "发现新版本！%s"
extern const char kUpdateSummaryFormat[];  // "简要：%s"
extern const char kUpdateLatestFormat[];   // "已是最新版本。%s"
extern const char kUpdateLinkText[];       // "查看更新"
extern const char kUpdateButtonText[];     // "立即更新"

// [SECTION] RECORDS

struct UpdatePanel {
  int left, top;
  int hovered;  // UpdateHit
  int pressed;  // UpdateHit the left press went down on
  bool dragging;
  IMAGE* badge;  // made on first need
  // Opens the maker's page in the system browser; tests replace it.
  int (*open_url)(const char* url);
};

extern UpdatePanel g_update_panel;

// [SECTION] INTERFACE

// Registers panel 2 and the left panel's menu badge.
void update_register_panel();
// True while the check has seen a newer build.
bool update_offered();
// The texts the panel shows now: the first line and (with an offer) the
// summary line; summary is "" without one.
void update_panel_texts(char* head, int head_cap, char* summary, int summary_cap);
// Hit area under (x, y), window coordinates.
int update_panel_hit(int x, int y);
// The page the link opens.
void update_page_url(char* out, int cap);
