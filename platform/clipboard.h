// System clipboard text. Inside the program text is GBK with LF line ends;
// on the system clipboard it is UTF-8. CR LF pairs become LF on the way in
// and on the way out, so text moves cleanly between Brevix and other Linux
// programs. Works only once SDL video is up (the first window opens it);
// before that every call fails cleanly. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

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
// What the clipboard holds, checked in this order: kClipboardText,
// kClipboardBitmap (a picture), kClipboardFiles (a file list), else
// kClipboardNone.
int clipboard_kind();

// [SECTION] Pictures and file lists (platform/clipboard_x11.cpp)
// SDL offers only text: these ask the X11 CLIPBOARD owner directly over a
// connection of their own, opened and closed within each call. Any thread;
// each call waits at most a second for an owner that does not answer.

constexpr int kClipboardHasText = 1, kClipboardHasPicture = 2, kClipboardHasFiles = 4;
constexpr size_t kClipboardPictureLimit = 256u << 20;
// Bit set of kClipboardHas*: what the owner offers (image/png, image/jpeg or
// image/bmp for a picture; text/uri-list or x-special/gnome-copied-files for
// files). 0 without a display or an owner.
int clipboard_kinds();
// The picture's encoded bytes (PNG preferred, then JPEG, then BMP) in a
// malloc'd buffer the caller frees. 0, or -1 when there is none.
int clipboard_get_picture(uint8_t** data, size_t* size);
// The file list as local paths, one per line ending in '\n', as the file
// system spells them. Bytes written, or -1 when the clipboard has none.
int clipboard_get_files(char* out, int capacity);
// Offers a picture file on the clipboard (image/png, and image/jpeg for a
// JPEG) until another client takes the clipboard. 1 on success, 0 when the
// picture cannot be read or there is no display.
int clipboard_put_picture(const char* path);
// "file://" addresses (one per line; other lines skipped, %XX decoded,
// only local hosts) as paths, one per line. Bytes written.
int uri_list_to_paths(const char* list, size_t len, char* out, int capacity);

// Folds every CR LF pair into LF in place; returns the new length.
int fold_crlf(char* text, int length);
