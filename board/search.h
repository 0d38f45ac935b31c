// Search: finds the nodes whose title, body text or embedded items hold a
// piece of text, in the open frame or in every frame of the main section,
// and keeps the text being typed, its history and the last results.
//
// Defines: g_search (SearchState). Main thread only; the node records it
// reads are the store's, which the main thread may read without StoreLock.
//
// A match starts only where a character starts. A plain byte search would
// find 愫 (BA C3) in 你好 (C4 E3 BA C3), where the trail byte of one
// character and the lead byte of the next happen to spell another one; and
// an ASCII letter would be found as the trail byte of a double-byte
// character. So the text is scanned for the needle's first bytes, and each
// place found is checked by walking from the last known character start.
//
// The search window that shows all this lives in ui/search_window.cpp.
#pragma once
#include <cstdint>

#include "store/store.h"

// [SECTION] CONSTANTS

constexpr int kSearchTextMax = 25;  // bytes of the search text
constexpr int kSearchTextCapacity = kSearchTextMax + 1;
constexpr int kSearchHistoryCount = 5;
constexpr int kSearchHistorySize = 64;
constexpr int kSearchResultCapacity = 100;
constexpr int kSearchPasteRead = 255;  // clipboard bytes read at most
constexpr int kSearchCountTextSize = 32;

enum SearchScope { kScopeFrame = 0, kScopeAll = 1, kScopeCount = 2 };
enum MatchKind { kMatchNone = 0, kMatchTitle = 1, kMatchBody = 2, kMatchItem = 3 };

// Texts (GBK at run time).
extern const char* const kScopeNames[kScopeCount];  // "当前文档", "全部"
extern const char kCountFormat[];                   // "%d 个结果"
extern const char kCountMoreFormat[];               // "%d+ 个结果": the list is full

// [SECTION] RECORDS

struct SearchResult {
  int kind;          // MatchKind
  NodeAddress node;  // {0, section, frame, slot}
};

struct SearchState {
  // The text being typed (the window's key handler writes).
  char text[kSearchTextCapacity];
  int length, caret;
  bool select_all;
  int scope;  // SearchScope

  char history[kSearchHistoryCount][kSearchHistorySize];  // newest first; "" unused

  // Results of the last search, in the order found.
  SearchResult results[kSearchResultCapacity];
  int count;
  bool more;  // more nodes matched than the list holds
  char count_text[kSearchCountTextSize];
  int runs;  // searches done; the window scrolls to the top when it changes
};

extern SearchState g_search;

// Start values: scope 0, empty text, history and results.
void search_reset();

// [SECTION] MATCHING

// Byte offset of the first match of needle that starts on a character
// boundary of text, or -1. Both are GBK; an empty needle never matches.
int gbk_find(const char* text, int text_len, const char* needle, int needle_len);
// How a node matches: title, else body, else an item in use whose first or
// second text holds the needle; kMatchNone.
int node_match_kind(const uint8_t* rec, const char* needle, int needle_len);

// [SECTION] SEARCHING

// Searches with the current text in the current scope. An empty text finds
// nothing and changes nothing (-1); otherwise the history takes the text,
// the results are replaced and their number is returned.
int search_run();
// The text becomes history entry 0 unless it is one of the entries already.
void search_remember(const char* text);
// The frame searched in scope 0: the open frame of the board, else the one
// it opens first. Frames of section 0 only.
int search_current_frame();

// [SECTION] EDITING

// Replaces the text (cut to the limit on a character boundary); caret at
// the end, select-all cleared.
void search_set_text(const char* text);
// Inserts bytes at the caret (with select-all they replace the text). Only
// whole characters go in, and only while the text stays within 25 bytes.
// Returns the bytes inserted.
int search_insert(const char* bytes, int len);
// Pastes clipboard text: nothing when the text is full (select-all or not);
// otherwise inserted
// (or replacing, with select-all) and the result cut to 25 bytes, never
// inside a character. Returns the new length.
int search_paste(const char* clip, int clip_len);
// Deletes the character before (backward) or after the caret; with
// select-all the whole text.
void search_delete(bool backward);
// Caret one character left (-1) or right (+1).
void search_move_caret(int direction);
// Length of the longest prefix of text (len bytes) within limit bytes that
// does not end inside a double-byte character.
int gbk_prefix_within(const char* text, int len, int limit);
