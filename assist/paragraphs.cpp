// An assistant's draft: splitting an answer into paragraphs, naming them,
// and trimming the answer of a sentence action before it replaces the
// selected sentences.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assist/prompt.h"
#include "net/net.h"
#include "platform/gbk.h"

AssistantDraft g_drafts[kMaxAssistants];

namespace {

constexpr char kParagraphNameFormat[] = "段落%d";
constexpr int kNameTextBytes = kParagraphNameSize - 1;

// Marks a sentence reply may end with: one byte, or one GBK character.
constexpr char kTrimBytes[] = " \t:[]";
constexpr const char* kTrimMarks[] = {"、", "（", "）", "，", "；"};

int paragraph_limit() {
  int limit = g_app.limits.paragraphs_per_draft;
  return limit < 0 ? 0 : limit > kParagraphsPerDraft ? kParagraphsPerDraft : limit;
}

// The four states of the reader.
enum SplitState {
  kSplitStart,   // before a paragraph: a gap is skipped, anything else starts one
  kSplitInside,  // in a paragraph: a line end ends it
  kSplitSkip,    // in a gap: line ends and spaces are skipped
  kSplitFull,    // the paragraph limit is reached: the rest is not read
};

bool is_line_end(char c) { return c == '\n' || c == '\r'; }
bool is_gap(char c) { return is_line_end(c) || c == ' '; }

// Splitting into one draft: the paragraph being filled and the count.
struct Splitter {
  DraftParagraphText* paragraphs;
  int limit;
  int count;
  int len;        // bytes of the open paragraph
  bool overflow;  // the open paragraph passed its capacity; the rest is dropped
};

void open_paragraph(Splitter* s) {
  s->len = 0;
  s->overflow = false;
}

void append_byte(Splitter* s, char c) {
  if (s->len < kParagraphTextSize - 1)
    s->paragraphs[s->count].text[s->len++] = c;
  else
    s->overflow = true;
}

// Ends the open paragraph. A paragraph cut at its capacity loses a half
// character at the cut.
void close_paragraph(Splitter* s) {
  char* text = s->paragraphs[s->count].text;
  if (s->overflow) s->len = gbk_cut_length(text, s->len, kParagraphTextSize - 1);
  text[s->len] = 0;
  s->count++;
}

// Start of the last character of text[0, end): characters are read from the
// start, since a trail byte can look like a single-byte character.
int last_character(const char* text, int end) {
  int i = 0;
  while (true) {
    int step = gbk_lead(static_cast<unsigned char>(text[i])) && i + 1 < end ? 2 : 1;
    if (i + step >= end) return i;
    i += step;
  }
}

}  // namespace

DraftParagraphText* create_draft_texts(int slot) {
  if (slot < 0 || slot >= kMaxAssistants) return nullptr;
  AssistantDraft& d = g_drafts[slot];
  if (!d.paragraphs) {
    d.paragraphs =
        static_cast<DraftParagraphText*>(calloc(kParagraphsPerDraft, sizeof(DraftParagraphText)));
    if (!d.paragraphs) return nullptr;
    for (int k = 0; k < kParagraphsPerDraft; k++) name_paragraph(&d.paragraphs[k], k);
  }
  // The chat client's half: the answers of the draft actions.
  return create_draft_paragraphs(slot) ? d.paragraphs : nullptr;
}

void free_draft(int slot) {
  if (slot < 0 || slot >= kMaxAssistants) return;
  free(g_drafts[slot].paragraphs);
  g_drafts[slot] = AssistantDraft{};
  free_draft_paragraphs(slot);
}

void name_paragraph(DraftParagraphText* p, int index) {
  if (!p->text[0]) {
    snprintf(p->name, sizeof p->name, kParagraphNameFormat, index + kParagraphNumberFrom);
    return;
  }
  int len = static_cast<int>(strnlen(p->text, kParagraphNameSize));
  int n = gbk_cut_length(p->text, len, kNameTextBytes);
  memcpy(p->name, p->text, static_cast<size_t>(n));
  p->name[n] = 0;
}

int split_answer(const char* answer, int slot) {
  DraftParagraphText* paragraphs = create_draft_texts(slot);
  if (!paragraphs) return -1;
  if (!answer) answer = "";
  Splitter s{paragraphs, paragraph_limit(), 0, 0, false};
  SplitState state = s.limit > 0 ? kSplitStart : kSplitFull;
  for (const char* p = answer; *p && state != kSplitFull;) {
    char c = *p;
    switch (state) {
      case kSplitStart:
        if (is_gap(c)) {
          state = kSplitSkip;
          p++;
        } else {
          open_paragraph(&s);
          state = kSplitInside;  // the byte is read again there
        }
        break;
      case kSplitInside:
        if (is_line_end(c)) {
          close_paragraph(&s);
          state = s.count == s.limit ? kSplitFull : kSplitSkip;
        } else {
          append_byte(&s, c);
        }
        p++;
        break;
      case kSplitSkip:
        if (is_gap(c))
          p++;
        else
          state = kSplitStart;
        break;
      case kSplitFull:
        break;
    }
  }
  if (state == kSplitInside) close_paragraph(&s);

  for (int k = 0; k < kParagraphsPerDraft; k++) {
    if (k >= s.count) paragraphs[k].text[0] = 0;
    name_paragraph(&paragraphs[k], k);
  }
  AssistantDraft& d = g_drafts[slot];
  d.count = s.count;
  if (d.current < 0 || d.current >= s.count) d.current = 0;
  return s.count;
}

int trim_sentence_reply(char* text) {
  int len = static_cast<int>(strlen(text));
  int end = len;
  while (end > 0 && text[end - 1] == '\n') end--;
  if (end <= 1) return len;
  int last = last_character(text, end);
  if (end - last == 1) {
    if (!strchr(kTrimBytes, text[last])) return len;
  } else {
    bool mark = false;
    for (const char* m : kTrimMarks) mark = mark || memcmp(text + last, m, 2) == 0;
    if (!mark) return len;
  }
  text[last] = 0;
  return last;
}
