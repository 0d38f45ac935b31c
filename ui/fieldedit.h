// The single-line field editor of the dialog boxes and the rename box: one
// NUL-terminated GBK text of at most 128 bytes with a byte caret that moves
// by whole characters, Ctrl+A / Ctrl+C / Ctrl+V, double-byte input arriving
// as two character messages, and a masked copy for password boxes.
//
// Owns no process-wide record: the boxes keep their fields and the one
// FieldEditState of the field that has the keys. Main thread only.
#pragma once

constexpr int kFieldCapacity = 128;
constexpr int kFieldCharWidth = 7;  // fixed pitch of every field face
constexpr int kFieldCaretHeight = 15;
constexpr int kPasteLimit = 255;  // bytes taken from the clipboard at most
constexpr char kMaskChar = '*';
// The GBK middle dot.
constexpr unsigned char kMiddleDotLead = 0xA1, kMiddleDotTrail = 0xA4;

struct TextField {
  char text[kFieldCapacity];    // NUL-terminated GBK
  char masked[kFieldCapacity];  // one '*' per byte of text, for password boxes
  int x, y;                     // window position of the first character
  int width;                    // clickable width of the field
  int caret;                    // byte index
  int length;
  int max_length;  // the text stays below this (it counts the NUL)
};

// Editing state of the field that receives keys; rebuilt with every edit.
struct FieldEditState {
  int glyph_starts[kFieldCapacity + 1];  // byte offsets of the characters, then length
  int glyph_count;
  int pending_lead;  // first byte of a double-byte character, 0 none
  bool all_selected;
};

// What a key left for the box to do.
enum FieldKeyResult {
  kFieldKeyHandled,  // edited, moved, or ignored
  kFieldKeyOk,       // Enter
  kFieldKeyCancel,   // Esc
  kFieldKeyNext,     // Tab
  kFieldKeyUp,       // Up arrow
  kFieldKeyDown,     // Down arrow
};

// Empties the field and sets its limits; max_length is clamped to the
// capacity.
void field_reset(TextField* f, int max_length);
// Replaces the text (cut at the limit without splitting a character) and
// puts the caret at its end.
void field_set_text(TextField* f, const char* text);
void field_edit_reset(FieldEditState* st, const TextField* f);
// Rebuilds the glyph starts and the masked copy after an edit.
void field_refresh(FieldEditState* st, TextField* f);

// One key code (the key codes of the keyboard step). clipboard: whether
// Ctrl+C and Ctrl+V work in this box (never in password boxes).
FieldKeyResult field_key(FieldEditState* st, TextField* f, int code, bool clipboard);

// Inserts up to kPasteLimit bytes of text at the caret, cut at the limit and
// at the first control character, never splitting a double-byte character.
// Returns the number of bytes inserted.
int field_insert_text(FieldEditState* st, TextField* f, const char* text, int length);

// Caret to the character boundary under window x (character width 7).
void field_place_caret(FieldEditState* st, TextField* f, int x);

// Strictly inside the field's clickable rectangle.
bool field_contains(const TextField* f, int x, int y);

// Draws text or its masked copy, and the caret when `caret` is set. The
// face must be chosen by the caller.
void field_draw(const TextField* f, bool masked, bool caret, unsigned int colour);

// Moves the input method's candidate window to the caret.
void field_place_ime(const TextField* f);
