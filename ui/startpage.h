// The start page: the first thing the program shows. A 1100 x 690 page in
// the borderless window with the recent documents, the buttons that create
// and load a document (through the file dialog, ui/filedialog.h), the
// article links, and, once a document is chosen, the progress of loading it.
// It refuses a document that another running copy holds open.
//
// Defines: g_start (StartPageState). Main thread only. The load progress it
// shows is the loader's: g_app.load_progress and g_store.progress_item, read
// under ProgressLock.
//
// Start reading at run_start_page(); tests drive start_page_begin() and
// start_page_step() through the input queues.
#pragma once
#include <cstdint>

#include "gfx/button.h"
#include "ui/filedialog.h"

struct IMAGE;

// The maker's web site; the build sets it (CMake cache BREVIX_SITE_URL).
#ifndef BREVIX_SITE_URL
#define BREVIX_SITE_URL "https://www.example.com"
#endif

// [SECTION] CONSTANTS

constexpr int kStartWidth = 1100, kStartHeight = 690;
constexpr const char* kStartTitle = "起始页 - Brevix";

// Page modes.
constexpr int kStartIdle = -1, kStartLoading = 0;

// Results of start_page_step / run_start_page.
constexpr int kStartRunning = -1;
constexpr int kStartOpened = 0;  // a document is loaded and handed over
constexpr int kStartClosed = 1;  // the user closed the page

// Layout (page coordinates).
constexpr int kStartBandWidth = 408;
constexpr int kStartNameX = 40, kStartNameY = 70, kStartNameHeight = 42;
constexpr int kStartHeadingX = 41, kStartHeadingY = 175, kStartHeadingHeight = 24;
constexpr int kStartListX = 40, kStartListY = 230, kStartListWidth = 320, kStartListHeight = 430;
constexpr int kStartRowPitch = 50, kStartRowTextDy = 12, kStartRowTextHeight = 20;
constexpr int kStartRowTextDx = 22;  // from the list's left edge
constexpr int kStartVisibleRows = 8;
constexpr int kStartSelectHalf = 160;  // width of each selection picture
constexpr int kStartLockDx = 296;      // lock picture, from the list's left edge
constexpr int kStartLockDy = 12;
constexpr int kStartScrollX = 397, kStartScrollY = 200, kStartScrollWidth = 10;
constexpr int kStartScrollHeight = 430;
constexpr int kStartThumbRule = 3440;  // thumb height = 3440 / n, at most the track
constexpr int kStartNewX = 470, kStartOpenX = 680, kStartButtonY = 90;
constexpr int kStartButtonWidth = 180, kStartButtonHeight = 32;
constexpr int kStartButtonTextDx = 36, kStartButtonTextHeight = 24;
constexpr int kStartMinX = 1009, kStartCloseX = 1054, kStartBoxY = 1;
constexpr int kStartBoxWidth = 45, kStartBoxHeight = 29;
constexpr int kStartLinkLeft = 480, kStartLinkRight = 1000, kStartLinkLineY = 178;
constexpr int kStartLearnIconY = 203, kStartLearnTextX = 498, kStartLearnTextY = 218;
constexpr int kStartQuickIconY = 368, kStartQuickTextY = 383;
constexpr int kStartGroupHeadingHeight = 20, kStartLinkHeight = 16;
constexpr int kStartProgressX = 492, kStartProgressTop = 584, kStartProgressBottom = 616;
constexpr double kStartProgressPerPercent = 4.9;
constexpr int kStartProgressTextX = 498, kStartProgressTextY = 590;
constexpr int kStartProgressTextHeight = 17;
constexpr int kStartMessageX = 500, kStartMessageY = 570, kStartMessageHeight = 17;
constexpr int kStartVersionRight = 1093, kStartVersionBottom = 685, kStartVersionHeight = 12;
constexpr int kStartDragBand = 90;        // the top band that moves the window
constexpr double kStartMessageMs = 4000;  // how long a refusal stays shown
constexpr double kStartInUseProbeMs = 1000;

// Colours (0xAARRGGBB).
constexpr uint32_t kStartBackground = 0xFFFCFCFC;
constexpr uint32_t kStartBand = 0xFFD8DBDE;
constexpr uint32_t kStartNameColour = 0xFF2D2D2D;
constexpr uint32_t kStartRowColour = 0xFF5A5A5A, kStartRowHoverColour = 0xFF000000;
constexpr uint32_t kStartTrack = 0xFFDDE0E3, kStartThumb = 0xFFCBCED1;
constexpr uint32_t kStartThumbHover = 0xFFBCBFC2;
constexpr uint32_t kStartButtonText = 0xFF2D2D2D, kStartButtonTextHover = 0xFF000000;
constexpr uint32_t kStartLine = 0xFFC3C3C3;
constexpr uint32_t kStartHeadingColour = 0xFF2D2D2D;
constexpr uint32_t kStartLinkColour = 0xFF3A6EA5, kStartLinkHover = 0xFF0B84FF;
constexpr uint32_t kStartProgressBar = 0xFFCFE4F7;
constexpr uint32_t kStartProgressText = 0xFF050505;
constexpr uint32_t kStartMessageColour = 0xFFB0413E;
constexpr uint32_t kStartVersionShadow = 0xFFE6E6E6, kStartVersionColour = 0xFF787878;

// Article links: two groups of slots on the maker's "/quick/" page.
constexpr int kStartLinkCount = 6;
constexpr int kStartLearnSlots = 9, kStartQuickSlots = 6;
constexpr const char* kStartArticlePath = "/quick/?article_id=";

struct StartLink {
  int group;  // 0 "了解", 1 "快速入门"
  int slot;
  const char* text;
  int article;
};

extern const StartLink kStartLinks[kStartLinkCount];

// Pictures of the page.
enum StartPicture {
  kPicMin0,
  kPicMin1,
  kPicMin2,
  kPicClose0,
  kPicClose1,
  kPicClose2,
  kPicNew0,
  kPicNew1,
  kPicOpen0,
  kPicOpen1,
  kPicFeat,
  kPicAbc,
  kPicWallpaper,
  kPicLock,
  kPicSelectLeft,
  kPicSelectRight,
  kStartPictureCount,
};

// What the page's mouse is over or holding.
enum StartHit {
  kStartHitNone,
  kStartHitMin,
  kStartHitClose,
  kStartHitNew,
  kStartHitOpen,
  kStartHitRow,
  kStartHitScroll,
  kStartHitLink,
  kStartHitDragBand,
};

// Which file dialog the page has open.
enum StartDialog { kStartNoDialog, kStartCreateDialog, kStartLoadDialog };

// [SECTION] RECORDS

struct StartPageState {
  // Set by start_page_begin, dropped by start_page_end.
  bool active;
  IMAGE* pictures[kStartPictureCount];
  IMAGE* page;  // the page is drawn here, then copied to the window

  int mode;        // kStartIdle, kStartLoading; other values show the name line only
  int first_row;   // first visible list row
  int hover_row;   // -1 none
  int hover;       // StartHit under the mouse
  int hover_link;  // index into kStartLinks, -1 none
  int pressed;     // StartHit where the left button went down
  bool thumb_drag;
  int thumb_grab;  // pixels from the thumb's top where it was taken
  bool window_drag;
  int grab_x, grab_y;  // client position where the window drag began

  int dialog;  // StartDialog while the file dialog is open
  // After the dialog closes, the release of the press that closed it is
  // not a click on the page.
  bool ignore_release;

  // A refusal shown where the in-use message goes, until message_until.
  char message[kFileDialogMessageCapacity];
  double message_until;
  double next_probe_ms;  // when the in-use flags are looked at again

  // Loading: the entry chosen (0 after it moved to the top), its name.
  char document_name[kFileDialogNameCapacity];
  bool opener_started;

  int outcome;  // kStartRunning until opened or closed

  // Seams for tests: the clock, the browser launcher and the opener.
  double (*now_ms)();
  int (*open_url)(const char* url);  // 0 started, -1 not
  void (*start_opener)();
};

extern StartPageState g_start;

// [SECTION] SPINE INTERFACE

// The whole start-page phase, before the main window. 0: a document is open and
// loaded, its settings record read, the window titled with its name and
// the page's pictures released. 1: the user closed the page (exit with 0).
int run_start_page();

// The document's name as shown (GBK) once run_start_page returned 0.
const char* start_page_document_name();

// [SECTION] STEPS (tests drive these)

// Places the window, loads the pictures, resets the page state.
void start_page_begin();
// One frame's input and state: queued mouse and key messages (to the file
// dialog while it is open), the opener's progress. Returns kStartRunning,
// kStartOpened or kStartClosed.
int start_page_step();
// Draws the page (and the open file dialog) into the window's image.
void start_page_draw();
// Releases the pictures and the page image.
void start_page_end();

// [SECTION] RULES (exposed for tests)

// Where the page opens on a screen: centred, but never with its top-left
// corner off the screen, so the title and the recent list stay in sight.
void start_page_origin(int screen_x, int screen_y, int screen_w, int screen_h, int* x, int* y);
// Thumb height for n entries (n taken as 1 when 0).
int start_thumb_height(int n);
// "Creating": a name whose text from its first '.' is not exactly ".qdx"
// gets ".qdx" appended (to the path as well). 1 appended, 0 already a
// document name, -1 no room for it (nothing changed).
int start_fix_new_name(char* path, int path_capacity, char* name, int name_capacity);
// "Loading": the name's text from its first '.' is exactly ".qdx".
bool start_name_is_document(const char* name);
// Chooses the document at `path` shown as `name` (GBK): finds or adds its
// recent entry, refuses it while in use, otherwise opens it. 0 opening;
// -1 refused (in use); -2 the list or the store cannot take the path.
int start_choose_document(const char* path, const char* name);
// Opens the document of a recent entry (a list row). 0 opening, -1 in use,
// -2 the path cannot be used.
int start_open_entry(int index);
// Starts a program with one argument without waiting for it; the child is
// reaped by a detached thread. 0 started, -1 not.
int spawn_detached(const char* program, const char* argument);
// The page address of an article.
void start_article_url(int article, char* out, int capacity);
