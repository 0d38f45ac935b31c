// Text explosion: cutting draft text into fragments the user picks with the
// mouse. Owns the one active rule set (which characters cut text), the rule
// files that hold it ("*.br") and the reference file "bang.cfg" naming the
// one in use, the tokenizer over one display line, the fragments of a draft
// area's display lines with their bars, picking a sentence under the mouse,
// Ctrl+click marking and the collection of marked fragments, copying, the
// rebuild of an area's text when a sentence reply arrives, and the rules
// panel (panel 12). The draft areas, the draft list and text files are
// explode/drafts.h.
//
// Defines: g_rules (RuleSet: the rule block, the files, the display name),
// g_collection (FragmentCollection, shared by both draft areas) and
// g_rules_panel (RulesPanel). Main thread only; no lock guards them. A
// FragmentTable and a FragmentPick belong to the area that owns them.
//
// Start reading at rules_load() (explode/rules.cpp), next_token()
// (explode/tokenize.cpp) and explode_area() (explode/fragments.cpp).
//
// Section index:
//   [SECTION] SIZES AND TABLES
//   [SECTION] RECORDS
//   [SECTION] RULES          (explode/rules.cpp, rules_files.cpp)
//   [SECTION] TOKENIZER      (explode/tokenize.cpp)
//   [SECTION] FRAGMENTS      (explode/fragments.cpp)
//   [SECTION] PICKING, MARKS AND THE COLLECTION (explode/fragments_pick.cpp)
//   [SECTION] SENTENCE REPLY (explode/fragments_reply.cpp)
//   [SECTION] DRAWING        (explode/fragments_draw.cpp)
//   [SECTION] RULES PANEL    (explode/panel_rules.cpp)
#pragma once
#include <cstdint>

#include "gfx/button.h"
#include "text/text.h"

// [SECTION] SIZES AND TABLES

// The rule block: one byte per flag, 1 = the character cuts text.
constexpr int kRuleBlockSize = 1024;
constexpr int kRuleOn = 1, kRuleOff = 0;
enum RuleTable : int { kRuleSingle = 0, kRuleMarkA1 = 1, kRuleMarkA3 = 2, kRuleTableCount = 3 };
constexpr int kSingleDelimiterCount = 25;
constexpr int kMarkA1Count = 22;
constexpr int kMarkA3Count = 7;
constexpr int kRuleTableCounts[kRuleTableCount] = {kSingleDelimiterCount, kMarkA1Count,
                                                   kMarkA3Count};
// Where each table's flags start in the block; "全选" and "全取消" cover
// kRuleTableSpan bytes from there.
constexpr int kRuleTableOffsets[kRuleTableCount] = {0, 300, 600};
constexpr int kRuleTableSpan = 100;
constexpr uint8_t kMarkLeadA1 = 0xA1, kMarkLeadA3 = 0xA3;
constexpr int kBlankIndex = 0, kTabIndex = 1;  // space and tab in the single-byte table

// Single-byte delimiters by index, and the second bytes of the marks.
constexpr uint8_t kSingleDelimiters[kSingleDelimiterCount] = {
    ' ', '\t', ':', '[',  ']', ',',  '=', '.', '(', ')', ';', '+', '-',
    '*', '/',  '%', '\'', '"', '\\', '{', '}', '<', '>', '!', '?'};
// 、 。 “ ” ‘ ’ 『 』 「 」 【 】 〔 〕 — … · ～ 《 》 〈 〉
constexpr uint8_t kMarkA1Seconds[kMarkA1Count] = {0xA2, 0xA3, 0xB0, 0xB1, 0xAE, 0xAF, 0xBA, 0xBB,
                                                  0xB8, 0xB9, 0xBE, 0xBF, 0xB2, 0xB3, 0xAA, 0xAD,
                                                  0xA4, 0xAB, 0xB6, 0xB7, 0xB4, 0xB5};
// （ ） ， ； ： ？ ！
constexpr uint8_t kMarkA3Seconds[kMarkA3Count] = {0xA8, 0xA9, 0xAC, 0xBB, 0xBA, 0xBF, 0xA1};

// Marks that cannot be switched off: "。" and "，".
constexpr int kAlwaysOnA1 = 1;  // 。
constexpr int kAlwaysOnA3 = 2;  // ，

// Delimiter codes: the byte for a single-byte delimiter, second * 256 +
// lead for a mark (all above 0xA100); 10 a line feed; 0 none (the line was
// wrapped inside the word).
constexpr int kCodeNone = 0, kCodeLineFeed = 10;
constexpr int kMarkCodeFloor = 0xA100;
constexpr int kWideCodeAbove = 99;  // codes above this end a token one cell early
constexpr int kMarkCodeFrom = 256;  // codes from here are two-byte marks
inline int mark_code(uint8_t lead, uint8_t second) { return second * 256 + lead; }

// Files. bang.cfg holds the active rule file's path, NUL-terminated and
// zero-filled to its size.
constexpr int kBangFileSize = 1024;
constexpr int kRulePathCapacity = kBangFileSize;
constexpr char kBangFileName[] = "bang.cfg";
constexpr char kDefaultRuleFileName[] = "default.br";
constexpr char kRuleFileSuffix[] = ".br";      // a rule file's name from its first dot
constexpr char kDamagedSuffix[] = ".damaged";  // a damaged file's copy kept aside
constexpr int kRuleDisplayNameCapacity = 256;

// Tokens and fragments.
constexpr int kTokenTextCapacity = 128;  // 127 bytes and the NUL
constexpr int kFragmentsPerLine = 100;
constexpr int kPickCapacity = 100;
constexpr int kCollectionCapacity = 9999;
constexpr int kSentenceReplyCapacity = 8192;  // a paragraph's sentence reply

// Fragment drawing (WHITE set).
constexpr int kBarGap = 2, kBarHeight = 3;  // bar from y + height + 2 to y + height + 5
constexpr uint32_t kFragmentColour = 0xFFB5CABF;
constexpr uint32_t kMarkedColour = 0xFFEFE4B0;
constexpr uint32_t kPickedBoxColour = 0xFFB5CABF;
constexpr uint32_t kPickedBarColour = 0xFF368D00;

// Rules panel geometry (panel coordinates unless said otherwise).
constexpr int kRulesPanelWidth = 500, kRulesPanelHeight = 475;
constexpr int kRulesPanelStartY = 131;
constexpr int kRulesTitleStrip = 30;
constexpr int kRulesCloseX = 454, kRulesCloseY = 1;
constexpr int kRulesNameCentreX = 250, kRulesNameY = 4;
constexpr int kRulesNameFontHeight = 14;
constexpr int kRulesBoxLeft = 35, kRulesBoxTop = 93;
constexpr int kRulesRowStep = 30, kRulesColumnStep = 80, kRulesColumns = 6;
constexpr int kRulesBoxHitWidth = 24, kRulesBoxHitHeight = 12;
constexpr int kRulesLabelDx = 18, kRulesLabelFontHeight = 16;
constexpr int kRulesButtonCount = 4;
constexpr int kRulesButtonStep = 50, kRulesButtonHeight = 18;
constexpr int kRulesButtonFontHeight = 14;
constexpr uint32_t kRulesButtonIdleColour = 0xFF5A5A5A;
constexpr uint8_t kRulesFixedBoxAlpha = 128;  // "。" and "，" at half opacity
enum RulesButton : int { kRulesOpen, kRulesSaveAs, kRulesAllOn, kRulesAllOff };
// Panel hover/press targets besides the check boxes.
constexpr int kRulesHitNone = -1, kRulesHitClose = -2, kRulesHitTitle = -3;
constexpr int kRulesHitButtonBase = 1000;  // + RulesButton
constexpr int kRulesBoxCount = kSingleDelimiterCount + kMarkA1Count + kMarkA3Count;

// [SECTION] RECORDS

// The one active rule set and where it lives.
struct RuleSet {
  uint8_t block[kRuleBlockSize];     // the flags; defaults until a file is read
  char base_dir[kRulePathCapacity];  // where bang.cfg and default.br live (rules_load)
  char bang_path[kRulePathCapacity];
  char path[kRulePathCapacity];  // the active rule file as bang.cfg names it, resolved
  char display_name[kRuleDisplayNameCapacity];  // the path after its last separator
  // The active file was damaged and could not be copied aside: it is
  // never written over (saves fail until another file is opened).
  bool keep_file;
  int generation;  // raised by every change of the flags: areas re-explode when it moves
  // Called after every change of the flags (toggle, open, all on, all off):
  // the draft areas lay themselves out again. May be null.
  void (*changed)();
};

// One token of a display line (next_token).
struct Token {
  int start;   // first byte of the token (spaces and tabs before it skipped)
  int end;     // just after everything consumed, its delimiter included
  int code;    // the delimiter that ended it (kCode*, a byte or a mark code)
  int length;  // bytes of text
  bool cut;    // a word longer than a token holds, ended early (code 0)
  char text[kTokenTextCapacity];
};

struct Fragment {
  uint8_t marked;          // 1 while collected
  int32_t x, y;            // canvas position: char width x start, line height x line index
  int32_t width, height;   // char width x cells, the font's own text height
  int32_t start;           // byte offset of the token in its display line
  int32_t last;            // token end - 1
  int32_t cells;           // see explode_area()
  uint8_t joins_previous;  // the fragment before it (text order) was open
  uint8_t open;            // code 0: the sentence goes on in the next fragment
  uint16_t code;
  char text[kTokenTextCapacity];
};

// The fragments of one area, per display line in line order: line L's
// fragments are items[line_first[L] .. line_first[L] + line_count[L]).
// Marks are kept per (line, index) slot in line_marks, so re-exploding keeps
// each slot's mark as it was.
struct FragmentTable {
  Fragment* items;
  int capacity;  // items allocated
  int count;     // items in use
  int32_t* line_first;
  int32_t* line_count;
  int32_t* line_start;                       // byte offset of each display line in the text
  uint64_t (*line_marks)[2];                 // one bit per fragment slot of a line
  int line_capacity;                         // lines allocated
  int lines;                                 // display lines exploded
  int char_width, line_height, font_height;  // of the last explode
};

struct FragmentRef {
  int32_t line, index;
};

// A picked sentence, in text order.
struct FragmentPick {
  bool active;
  FragmentRef clicked;
  int count;
  FragmentRef items[kPickCapacity];
};

struct CollectionEntry {
  uint32_t area_kind;  // 10 draft text area, 11 rewrite text area
  uint32_t line, index;
  char text[kTokenTextCapacity];
};

// Marked fragments of both draft areas, in the order they were marked.
struct FragmentCollection {
  int count;
  CollectionEntry entries[kCollectionCapacity];
};

struct RulesPanel {
  int x, y;         // top-left corner in the window
  bool placed;      // x was set for a window width (first layout) or by placing
  int hover;        // box index, kRulesHit*, or kRulesHitButtonBase + button
  int pressed;      // what the left button went down on
  bool dragging;    // the press was on the title strip
  int built_theme;  // -1: pictures not loaded
  Button close;     // close box pictures
  Button box;       // SW_BOX_0 / SW_BOX_1
  Button corners;   // the frame's four corner pictures
  IMAGE* frame;     // the panel's frame image, built per theme
  // Chooses a rule file to open or save; null uses the in-program file
  // dialog. 1 accepted (path set, bytes on disk), 0 cancelled.
  int (*choose_file)(bool save, char* path, int capacity);
};

extern RuleSet g_rules;
extern FragmentCollection g_collection;
extern RulesPanel g_rules_panel;

// [SECTION] RULES (explode/rules.cpp, explode/rules_files.cpp)

// The default flags into a block (all others 0).
void rules_default_block(uint8_t block[kRuleBlockSize]);
// Start values: the default flags, no files, no hook.
void rules_reset();

// The start-up and recovery sequence, on the base directory: defaults
// first; bang.cfg made when missing (naming default.br); a bang.cfg naming
// a file that does not exist, or a file whose name is not a rule file's,
// rewritten to name default.br, made when missing. A path written by the
// Windows form (drive letter, backslashes) that does not exist is looked
// for under the base directory, never above it. A rule file
// or bang.cfg that is not exactly 1024 bytes is damaged: it is copied aside
// (name + ".damaged") and written again with the defaults; the flags are
// never read in part. Returns 0 read; 1 the defaults were used (a file was
// made or recovered); -1 nothing could be written (defaults in memory).
int rules_load(const char* base_dir);
// Writes the block to the active rule file. 0, or -1.
int rules_save();
// Writes the block to another file; bang.cfg is not changed. 0, or -1.
int rules_save_as(const char* path);
// Whether a chosen file name is a rule file: from its first dot it is
// exactly ".br" ("rules.old.br" is not).
bool rule_file_name_accepted(const char* path);
// Makes a chosen rule file the active one: bang.cfg rewritten, rules_load.
// 0 opened; -1 the name is refused (nothing changes); -2 bang.cfg could
// not be written.
int rules_open_file(const char* path);

// Flag of one table entry: 1 on, 0 off (0 for indices out of range).
int rule_flag(int table, int index);
// The panel's actions; each saves the rules and calls the changed hook.
void rules_toggle(int table, int index);
void rules_all_on();
void rules_all_off();  // leaves "。" and "，" on

// Delimiter code of an enabled single-byte delimiter, else 0.
int single_delimiter(uint8_t byte);
// Delimiter code of an enabled mark, else 0.
int chinese_delimiter(uint8_t lead, uint8_t second);

// [SECTION] TOKENIZER (explode/tokenize.cpp)

// The token at `position` of one display line of `length` bytes. A line
// ends at its line feed or, when it was wrapped, at `length`, which counts
// as the NUL. Returns token->end; an empty token (start == end) is a line
// end or the end of the bytes. The caller stops once the position reaches
// the length. A word longer than 127 bytes ends at 127 bytes (at a
// character start) with code 0, so it joins the rest like a wrapped word.
int next_token(const char* line, int length, int position, Token* token);

// [SECTION] FRAGMENTS (explode/fragments.cpp)

void fragments_init(FragmentTable* t);
void fragments_free(FragmentTable* t);
// Explodes every display line of an area's text (text lines; item lines
// get no fragments). Call after every layout. cells = last - start, then
// raised to 1 below 1 (closing an open fragment before it), or lowered by
// one for a code above 99 (closing an open fragment before it when the
// result is below 2). Returns the fragment count, -1 when memory ran out
// (the table is then empty).
int explode_area(FragmentTable* t, const TextArea* area);
// The same over explicit lines: the core of explode_area.
int explode_lines(FragmentTable* t, const char* text, const DisplayLine* lines, int line_count,
                  int char_width, int line_height, int font_height);
// Fragments of a line (0 beyond the lines exploded), and one fragment
// (null beyond the line or its count).
int fragment_count(const FragmentTable* t, int line);
Fragment* fragment_at(FragmentTable* t, int line, int index);
const Fragment* fragment_at(const FragmentTable* t, int line, int index);

// [SECTION] PICKING, MARKS AND THE COLLECTION (explode/fragments_pick.cpp)

// The fragment under a point in the area's owner coordinates (as given to
// textarea_mouse_down). False when none.
bool fragment_under(const TextArea* area, const FragmentTable* t, int x, int y, FragmentRef* ref);
// The sentence of a fragment: the chain of fragments joined across wrapped
// lines, in text order. Returns the count (0 when ref names no fragment).
int pick_sentence(const FragmentTable* t, FragmentRef ref, FragmentPick* pick);
// Mouse down: clears the pick, then picks the sentence under the point.
// Returns the count picked (0 nothing).
int pick_at(const TextArea* area, const FragmentTable* t, FragmentPick* pick, int x, int y);
void pick_clear(FragmentPick* pick);
// Ctrl+click: flips each picked fragment's mark, adding it to the
// collection or removing it. Returns the fragments flipped.
int mark_pick(FragmentTable* t, const FragmentPick* pick, int area_kind);
// Clears every mark of a table.
void clear_marks(FragmentTable* t);
// Marks exactly the fragments the collection names for this area kind.
void remark(FragmentTable* t, int area_kind);
// Count 0, every entry zeroed.
void collection_clear();
// The collection's texts joined by single spaces. Returns the length (cut
// at the capacity, at a character boundary).
int collection_text(char* out, int capacity);
// The picked fragments' texts concatenated in pick order.
int pick_text(const FragmentTable* t, const FragmentPick* pick, char* out, int capacity);
// The collection to the clipboard: its text while a draft area has the
// focus, an empty text otherwise. 1 placed, -1 not.
int copy_collection(bool draft_area_focused);
// Ctrl+C in a draft area with the mouse at (x, y) (owner coordinates):
// over a marked fragment the collection; over another fragment the pick's
// text (nothing when the pick is empty); elsewhere the selection, else the
// collection. Returns 1 when something was placed, 0 nothing, -1 failure.
int explode_copy(TextArea* area, const FragmentTable* t, const FragmentPick* pick, int x, int y);
// A double click on a fragment: the copy rule of the fragment under it.
int explode_copy_fragment(const FragmentTable* t, const FragmentPick* pick, FragmentRef ref);

// [SECTION] SENTENCE REPLY (explode/fragments_reply.cpp)

// The text with the picked sentence replaced by the reply, trimmed as
// sentence replies are: the bytes from the first picked fragment's start to
// the end of the last one's text give way to the reply; its closing
// delimiter and everything else stay as they were. Returns the length
// written (cut at the capacity at a character boundary), -1 when the pick
// names no fragment of the table.
int rebuild_with_reply(const FragmentTable* t, const FragmentPick* pick, const char* reply,
                       const char* text, int length, char* out, int capacity);
// rebuild_with_reply into the area's text, then layout and explode.
// Returns the new length, -1 when the pick names no fragment (nothing
// changes).
int apply_sentence_reply(TextArea* area, FragmentTable* t, const FragmentPick* pick,
                         const char* reply);

// [SECTION] DRAWING (explode/fragments_draw.cpp)

// Adds the fragments to an area drawn by textarea_draw: marked boxes and
// picked boxes under the text, bars under every fragment of the visible
// lines; the caret kept on top. Copies the canvas to the area's frame.
void fragments_draw(TextArea* area, const FragmentTable* t, const FragmentPick* pick);

// [SECTION] RULES PANEL (explode/panel_rules.cpp)

// Enters panel 12 in the panel table.
void explode_register_panels();
// Start values of the panel (pictures released); the rule set untouched.
void rules_panel_reset();
void rules_panel_place(int x, int y);
void rules_panel_draw();
// Window coordinates of a check box (table, index) and of a button's
// centre, for the panel's own hit tests and for tests.
void rules_box_rect(int table, int index, int* left, int* top, int* right, int* bottom);
void rules_button_rect(int button, int* left, int* top, int* right, int* bottom);
