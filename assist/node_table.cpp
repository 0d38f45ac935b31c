// [SECTION] NODE TABLE
// What an assistant knows about the board: one row per context node, in
// the order they were collected, with its score and attributes and the
// people it is linked to. Rows scoring 5 or more are marked strong, from 3
// medium. Each column is as wide as its widest cell plus a margin.
#include <cstdio>
#include <cstring>
#include <mutex>

#include "assist/panels.h"
#include "gfx/gfx.h"
#include "gfx/theme.h"
#include "store/store.h"

namespace {

// Indexes into each row's cells and into the table's widths, in the same order as kHeadings.
enum Column { kColTitle, kColScore, kColDifficulty, kColStatus, kColCognition, kColPeople };

constexpr const char* kHeadings[kNodeTableColumns] = {"节点",     "重要性",   "难度",
                                                      "完成状态", "认知状态", "参与者"};
constexpr const char* kNoValue = "——";
constexpr const char* kDifficultyTexts[] = {"容易", "困难", "无法完成"};
constexpr const char* kStatusTexts[] = {"未知", "完成", "未完成", "暂停"};
constexpr const char* kCognitionTexts[] = {"未知", "了解", "存在疑问"};
constexpr char kPeopleSeparator[] = "，";
constexpr char kScoreFormat[] = "%.1f";
constexpr uint16_t kPersonType = 103;

// Maps an attribute value to its text. A value outside 0..N-1 (for example 3 or -1 with the three
// difficulty texts) gives an empty cell, so the table is never read past its end.
template <int N>
const char* label_of(const char* const (&texts)[N], int value) {
  return value >= 0 && value < N ? texts[value] : "";
}

void put_cell(NodeTableRow& row, int col, const char* text) {
  snprintf(row.cells[col], kNodeCellSize, "%s", text);
}

// Appends without cutting a double-byte character.
void append_cell(char* cell, const char* text) {
  int used = static_cast<int>(strlen(cell));
  // The room leaves one byte for the terminator. For example, a cell of 64 bytes holding 10 leaves
  // 53 bytes for the text.
  int room = kNodeCellSize - 1 - used;
  int n = 0, len = static_cast<int>(strlen(text));
  // Walks the text one character at a time. A byte of 0x81 or more that has a byte after it counts
  // as two. Example: with 3 bytes of room and two double-byte characters, n becomes 2, then 2 + 2
  // > 3 stops the loop, so only the first character goes in.
  while (n < len && n < room) {
    int step = static_cast<unsigned char>(text[n]) >= 0x81 && n + 1 < len ? 2 : 1;
    if (n + step > room) break;
    n += step;
  }
  memcpy(cell + used, text, static_cast<size_t>(n));
  cell[used + n] = 0;
}

// The node a link leads to, when it is still the node that was linked.
const uint8_t* linked_node(const uint8_t* rec, int i) {
  // Each link has an address here: four 32-bit values at bytes 0, 4, 8 and 12 of the entry. It
  // also has a creation stamp in the parallel array at kNodeLinksAOffset, and both arrays step by
  // kNodeLinkEntrySize.
  const uint8_t* b = rec + kNodeLinksBOffset + i * kNodeLinkEntrySize;
  NodeAddress a{rec_i32(b, 0), rec_i32(b, 4), rec_i32(b, 8), rec_i32(b, 12)};
  const uint8_t* t = node_record_at(a);
  const uint8_t* stamp = rec + kNodeLinksAOffset + i * kNodeLinkEntrySize;
  // If the stamps differ, the address now holds some other node, so the link counts as gone.
  return t && stamp_time(t + kNodeCreatedOffset) == stamp_time(stamp) ? t : nullptr;
}

void list_people(const ContextNode& n, char* cell) {
  cell[0] = 0;
  const uint8_t* rec = node_record_at(n.address);
  // The row's own node gets the same test. If its record is gone or was replaced after the context
  // was collected, the people cell stays empty.
  if (!rec || stamp_time(rec + kNodeCreatedOffset) != stamp_time(n.stamp)) return;
  int links = node_link_count(rec);
  // The stored count is clamped so the loop never indexes past the link arrays.
  if (links > kNodeLinkCapacity) links = kNodeLinkCapacity;
  bool first = true;
  for (int i = 0; i < links; i++) {
    const uint8_t* t = linked_node(rec, i);
    // Only links that still hold and lead to a person node are listed. Skipped links add no
    // separator.
    if (!t || rec_u16(t, kNodeTypeOffset) != kPersonType) continue;
    // The separator goes before every name but the first, so names read A，B，C.
    if (!first) append_cell(cell, kPeopleSeparator);
    append_cell(cell, node_title(t));
    first = false;
  }
}

void fill_row(NodeTableRow& row, const ContextNode& n) {
  put_cell(row, kColTitle, n.title);
  // One decimal place: a score of 7 shows as "7.0".
  snprintf(row.cells[kColScore], kNodeCellSize, kScoreFormat, static_cast<double>(n.score));
  // The thresholds are tested strongest first, so a score that meets both gets kRowStrong.
  row.mark = n.score >= kStrongScore   ? kRowStrong
             : n.score >= kMediumScore ? kRowMedium
                                       : kRowPlain;
  // Person rows show kNoValue in the three attribute columns instead of looked-up labels.
  bool person = n.type == kPersonType;
  put_cell(row, kColDifficulty, person ? kNoValue : label_of(kDifficultyTexts, n.difficulty));
  put_cell(row, kColStatus, person ? kNoValue : label_of(kStatusTexts, n.status));
  put_cell(row, kColCognition, person ? kNoValue : label_of(kCognitionTexts, n.cognition));
  list_people(n, row.cells[kColPeople]);
}

void measure_columns(NodeTable& t) {
  // measurewidth depends on the current font, so the drawing font is chosen first.
  usefont(-kNodeTableFontHeight, 0, kFontFaces[kFontInterface]);
  for (int c = 0; c < kNodeTableColumns; c++) {
    int w = measurewidth(kHeadings[c]);
    for (int r = 0; r < t.count; r++) {
      int cw = measurewidth(t.rows[r].cells[c]);
      if (cw > w) w = cw;
    }
    // Width is the widest of the heading and every cell, plus the margin. Example: heading 40,
    // widest cell 95, margin 16 gives 111.
    t.widths[c] = w + kNodeTableMargin;
  }
}

}  // namespace

// Rebuilds the table from the slot's context nodes, up to kMaxContextNodes rows. An out-of-range
// slot leaves the table empty but still records the slot, so drawing does not rebuild it every
// frame.
void node_table_build(int slot) {
  NodeTable& t = g_assist.table;
  t.slot = slot;
  t.count = 0;
  t.first_row = 0;
  // A negative first width marks the widths as stale, and node_table_draw measures them again.
  t.widths[0] = -1;  // measured when next drawn
  if (slot < 0 || slot >= kMaxAssistants) return;
  const AssistantContext& ctx = g_assistant_contexts[slot];
  // The store lock is held while the rows read node records through node_record_at.
  std::lock_guard<std::recursive_mutex> hold(StoreLock);
  for (int e = 0; e < ctx.node_count && e < kMaxContextNodes; e++)
    fill_row(t.rows[t.count++], ctx.nodes[e]);
}

void node_table_draw(const PanelBox& box) {
  NodeTable& t = g_assist.table;
  // The table is rebuilt whenever a different assistant is now on screen.
  if (t.slot != g_assist.current) node_table_build(g_assist.current);
  if (t.widths[0] < 0) measure_columns(t);
  fillcolor(kTabShown);
  fillbox(box.left, box.top, box.right, box.bottom);
  // Inside the clip box, positions count from its top-left corner.
  cliprect(box.left, box.top, box.right, box.bottom, 1);
  int width = box.right - box.left, height = box.bottom - box.top;
  // The wheel may have gone past the end: the last rows fill the box.
  int fit = (height - kNodeRowHeight - kNodeTableTextDy) / kNodeRowHeight;
  int last_first = t.count > fit ? t.count - fit : 0;
  if (t.first_row > last_first) t.first_row = last_first;
  backmode(kBackTransparent);
  usefont(-kNodeTableFontHeight, 0, kFontFaces[kFontInterface]);
  pencolor(kPanelText);
  // Each column starts half a margin in, then moves right by the width of the previous column.
  int x = kNodeTableMargin / 2;
  for (int c = 0; c < kNodeTableColumns; c++) {
    textat(x, kNodeTableTextDy, kHeadings[c]);
    x += t.widths[c];
  }
  // Data rows start one row height down, and the rule is drawn 2 pixels above the first of them.
  int y = kNodeRowHeight + kNodeTableTextDy;
  pencolor(kPanelFrame);
  drawline(0, y - 2, width, y - 2);
  for (int r = t.first_row; r < t.count && y < height; r++, y += kNodeRowHeight) {
    const NodeTableRow& row = t.rows[r];
    if (row.mark != kRowPlain) {
      fillcolor(row.mark == kRowStrong ? kStrongRow : kMediumRow);
      fillbox(0, y, width, y + kNodeRowHeight);
    }
    pencolor(kPanelText);
    x = kNodeTableMargin / 2;
    for (int c = 0; c < kNodeTableColumns; c++) {
      textat(x, y + kNodeCellTextDy, row.cells[c]);
      x += t.widths[c];
    }
  }
  // Resets the clip to the whole current image after the table's clip box.
  cliprect(0, 0, imagewidth(nullptr), imageheight(nullptr), 1);
}
