// The search window (panel 4): a small floating window over the board with
// the search box, the history and scope drop-downs, the search button, the
// result list with its scrollbar, a close box, a title bar that moves it
// and a bottom edge that resizes it. What it searches and keeps is the
// board's (board/search.h); this file shows it and hands it the keys.
//
// Defines: g_search_window (SearchWindow). Main thread only.
#pragma once

// [SECTION] CONSTANTS (window coordinates relative to the window's corner)

constexpr int kSearchWidth = 244, kSearchMinHeight = 300;
constexpr int kSearchTitleHeight = 30;
constexpr int kSearchCloseWidth = 30;
constexpr int kSearchBoxX = 8, kSearchBoxY = 38, kSearchBoxWidth = 170, kSearchBoxHeight = 26;
constexpr int kSearchHistoryX = 180;  // drop-down arrow of the history, 20 wide
constexpr int kSearchArrowWidth = 20;
constexpr int kSearchButtonX = 208, kSearchButtonY = 37, kSearchButtonSize = 28;
constexpr int kSearchScopeX = 8, kSearchScopeY = 70, kSearchScopeWidth = 90;
constexpr int kSearchScopeHeight = 22;
constexpr int kSearchCountX = 110;
constexpr int kSearchListTop = 100, kSearchListBottomInset = 8;
constexpr int kSearchRowHeight = 30;
constexpr int kSearchDropRowHeight = 26;
constexpr int kSearchScrollbarWidth = 10;
constexpr int kSearchGripHeight = 6;  // the bottom edge that resizes
constexpr int kSearchStatusMark = 10;
constexpr int kSearchRowTextX = 26;
constexpr int kSearchFontHeight = 14;
constexpr int kSearchFromRight = 264;  // a window never placed starts here

// Title colours by match kind (WHITE set).
constexpr unsigned kSearchTitleMatchColour = 0xFF1E5AA8;
constexpr unsigned kSearchBodyMatchColour = 0xFF202020;
constexpr unsigned kSearchItemMatchColour = 0xFF0E7C3A;

enum SearchDrop { kDropNone, kDropHistory, kDropScope };

// [SECTION] RECORDS

struct SearchWindow {
  int left, top, height;
  bool placed;    // position read from the document record
  int first_row;  // first visible result
  int seen_runs;  // the search whose results the list shows from the top
  int hovered_row, selected_row;
  int drop;  // SearchDrop
  int pressed_row;
  bool dragging, resizing, scrolling;
  int pending_lead;  // first half of a double-byte character, -1 none
  bool text_input;   // we turned the window's text input on
};

extern SearchWindow g_search_window;

// [SECTION] INTERFACE

// Registers panel 4.
void search_register_panel();
// The key handler (the topmost panel's keys while the window has them).
void search_window_key(int code);
// Result row under (x, y), -1 none.
int search_row_at(int x, int y);
// Opens result i: jumps to its node, loading its frame when another is open.
void search_open_result(int i);
// Visible result rows for the window's height.
int search_visible_rows();
