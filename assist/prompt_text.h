// Assembling a prompt text within two limits: the bytes of its GBK buffer
// and the bytes it may take as UTF-8 (the chat client converts every
// prompt into a buffer of its own). Appending stops at the first character
// that would pass either limit, and nothing is appended after that, so a
// text never holds a later piece behind a cut one. The prompt builders'
// own helper.
#pragma once

// A double-byte GBK character is at most three bytes of UTF-8, and so is a
// lone byte of 0x80 or more.
constexpr int kUtf8PerWide = 3;

struct PromptText {
  char* out;
  int len;              // GBK bytes written; out[len] is 0
  int limit;            // at most this many bytes
  int wire;             // UTF-8 bytes the text can take at most
  int wire_limit;       // at most this many
  int held, held_wire;  // room kept back for the last piece
  bool cut;             // a piece did not fit: nothing more is appended
};

// Starts an empty text in out (cap bytes with the NUL) that may take
// wire_limit bytes of UTF-8.
void prompt_text_start(PromptText* t, char* out, int cap, int wire_limit);

// Appends text up to its NUL or max_len bytes, cut at a character boundary
// when it does not fit. False when it was cut (or the text already was).
bool prompt_append(PromptText* t, const char* text, int max_len);
bool prompt_append(PromptText* t, const char* text);

// Keeps room at the end for a piece that must come whole after pieces that
// may be cut; release gives it back, and the text takes pieces again.
void prompt_text_hold(PromptText* t, int bytes, int wire);
void prompt_text_release(PromptText* t);

// Bytes and UTF-8 bound of text up to its NUL or max_len bytes.
void measure_text(const char* text, int max_len, int* bytes, int* wire);
