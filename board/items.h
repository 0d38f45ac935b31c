// Embedded items on the board: files dropped on a card, pictures and file
// lists pasted from the clipboard, copying and opening the item under the
// mouse, fetched link titles brought into their cards.
//
// Defines: g_board_items (BoardItemsState). Main thread only.
#pragma once

struct BoardItemsState {
  int titles_seen;    // g_net.titles_finished when the cards last took titles in
  char message[512];  // GBK: a refused drop or paste to tell the user; empty none
};
extern BoardItemsState g_board_items;

// A file dropped at window (x, y): onto the card there, at its caret when it
// has the keyboard, else at the end of its body. Returns the items made.
int board_items_drop(int x, int y, const char* path);
// Paste into a card's body by clipboard kind (kClipboardText: as Ctrl+V,
// kClipboardBitmap: the picture, kClipboardFiles: the file list). Items or
// bytes made.
int board_items_paste(int view, int kind);
// The item on the card's body line at window y: opened with the system's
// handler, or its address put on the clipboard. 1 when done.
int board_items_open(int view, int x, int y);
int board_items_copy_address(int view, int x, int y);
// "复制": a photo's or map's picture, the picture line under (x, y) of a
// card, else the card body's selection. "剪切": the selection copied, then
// deleted. 1 when done.
int board_items_copy(int view, int x, int y);
int board_items_cut(int view);
// Once per frame: queued drops, and fetched titles into their cards.
void board_items_frame();
// The last refusal message (empty: none) and forgetting it.
const char* board_items_message();
void board_items_clear_message();
