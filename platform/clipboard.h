// System clipboard text. Inside the program text is GBK with LF line ends;
// on the system clipboard it is UTF-8. CR LF pairs become LF on the way in
// and on the way out, so text moves cleanly between Brevix and other Linux
// programs. Works only once SDL video is up (the first window opens it);
// before that every call fails cleanly. Main thread only.
#pragma once

constexpr int kClipboardText = 1, kClipboardBitmap = 2, kClipboardFiles = 15;
constexpr int kClipboardNone = -1;
constexpr int kClipboardTextPresent = 1, kClipboardTextMissing = -1;
// GBK bytes taken from the clipboard at most: one text buffer's worth.
constexpr int kClipboardTextCapacity = 65536;

// Result of clipboard_get_text: status kClipboardTextPresent with an owned
// NUL-terminated copy (free it with clipboard_free_text), or
// kClipboardTextMissing with a null text.
struct ClipboardText {
  int status;
  int length;  // bytes, without the NUL
  char* text;
};

// Places `length` bytes of GBK text on the clipboard. 1 on success, -1 when
// there is no clipboard or the text could not be placed.
int clipboard_put_text(int length, const char* gbk);
// The clipboard's text as GBK, or status -1 when none is available.
ClipboardText clipboard_get_text();
void clipboard_free_text(ClipboardText* text);
// kClipboardText when text is available, else kClipboardNone (bitmaps and
// file lists are not offered to us through SDL).
int clipboard_kind();

// Folds every CR LF pair into LF in place; returns the new length.
int fold_crlf(char* text, int length);
