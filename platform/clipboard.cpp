#include "platform/clipboard.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/gbk.h"

namespace {

// The clipboard belongs to SDL's video subsystem; without it every SDL
// clipboard call only sets an error, but we do not rely on that.
bool clipboard_available() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

}  // namespace

int fold_crlf(char* text, int length) {
  int out = 0;
  for (int i = 0; i < length; i++) {
    if (text[i] == '\r' && i + 1 < length && text[i + 1] == '\n') continue;
    text[out++] = text[i];
  }
  if (out < length) text[out] = 0;
  return out;
}

int clipboard_put_text(int length, const char* gbk) {
  if (!clipboard_available() || !gbk || length < 0) return -1;
  // A GBK character of two bytes becomes at most three UTF-8 bytes, a
  // four-byte GB18030 one four, a broken byte one '?'.
  size_t capacity = static_cast<size_t>(length) * 2 + 8;
  char* utf8 = static_cast<char*>(malloc(capacity));
  if (!utf8) return -1;
  size_t n = gbk_to_utf8(gbk, static_cast<size_t>(length), utf8, capacity);
  fold_crlf(utf8, static_cast<int>(n));
  int result = SDL_SetClipboardText(utf8) == 0 ? 1 : -1;
  free(utf8);
  return result;
}

ClipboardText clipboard_get_text() {
  ClipboardText result{kClipboardTextMissing, 0, nullptr};
  if (!clipboard_available() || !SDL_HasClipboardText()) return result;
  char* utf8 = SDL_GetClipboardText();  // "" on failure, always ours to free
  if (!utf8) return result;
  size_t utf8_length = strlen(utf8);
  if (utf8_length > 0) {
    // GBK is never longer than the UTF-8 it came from.
    size_t capacity = utf8_length + 1;
    if (capacity > static_cast<size_t>(kClipboardTextCapacity)) capacity = kClipboardTextCapacity;
    char* gbk = static_cast<char*>(malloc(capacity));
    if (gbk) {
      size_t n = utf8_to_gbk(utf8, utf8_length, gbk, capacity);
      int length = fold_crlf(gbk, static_cast<int>(n));
      if (length > 0) {
        result = {kClipboardTextPresent, length, gbk};
      } else {
        free(gbk);
      }
    }
  }
  SDL_free(utf8);
  return result;
}

void clipboard_free_text(ClipboardText* text) {
  if (!text) return;
  free(text->text);
  text->text = nullptr;
  text->length = 0;
  text->status = kClipboardTextMissing;
}

int clipboard_kind() {
  if (clipboard_available() && SDL_HasClipboardText()) return kClipboardText;
  int kinds = clipboard_kinds();
  if (kinds & kClipboardHasText) return kClipboardText;
  if (kinds & kClipboardHasPicture) return kClipboardBitmap;
  if (kinds & kClipboardHasFiles) return kClipboardFiles;
  return kClipboardNone;
}
