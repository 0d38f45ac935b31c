// Embedded items: the entry table of a node record, the paths of pictures,
// and creating link, picture and file items at a body's caret.
//
// Index:
//   [SECTION] ENTRIES AND PATHS
//   [SECTION] MARKERS
//   [SECTION] CREATING ITEMS
//   [SECTION] PATH LISTS
#include "text/items.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/state.h"
#include "net/net.h"
#include "platform/gbk.h"
#include "store/files.h"
#include "store/store.h"
#include "text/textarea_internal.h"

namespace {

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool ends_with_nocase(const char* s, int len, const char* suffix) {
  int n = static_cast<int>(strlen(suffix));
  if (len < n) return false;
  for (int i = 0; i < n; i++)
    if (lower_ascii(s[len - n + i]) != suffix[i]) return false;
  return true;
}

void copy_cut(char* out, int capacity, const char* src, int limit) {
  if (!out || capacity <= 0) return;
  int n = static_cast<int>(strnlen(src, static_cast<size_t>(limit)));
  if (n > capacity - 1) n = capacity - 1;
  memcpy(out, src, static_cast<size_t>(n));
  out[n] = 0;
}

// Writes one of an entry's texts: `len` bytes of src, zero-filled to 256.
void put_entry_text(uint8_t* entry, int offset, const char* src, int len) {
  if (len > kItemTextSize - 1) len = kItemTextSize - 1;
  memcpy(entry + offset, src, static_cast<size_t>(len));
  memset(entry + offset + len, 0, static_cast<size_t>(kItemTextSize - len));
}

}  // namespace

// [SECTION] ENTRIES AND PATHS

uint8_t* item_entry(uint8_t* rec, int index) {
  if (!rec || index < 0 || index >= kNodeItemCapacity) return nullptr;
  return rec + kNodeItemsOffset + index * kNodeItemSize;
}

const uint8_t* item_entry(const uint8_t* rec, int index) {
  return item_entry(const_cast<uint8_t*>(rec), index);
}

int item_type(const uint8_t* rec, int index) {
  const uint8_t* e = item_entry(rec, index);
  return e ? static_cast<int>(web_link_type(e)) : kItemFree;
}

void item_first_text(const uint8_t* rec, int index, char* out, int capacity) {
  const uint8_t* e = item_entry(rec, index);
  if (!e) {
    if (out && capacity > 0) out[0] = 0;
    return;
  }
  copy_cut(out, capacity, reinterpret_cast<const char*>(e + kItemFirstTextOffset),
           kItemTextSize - 1);
}

void item_second_text(const uint8_t* rec, int index, char* out, int capacity) {
  const uint8_t* e = item_entry(rec, index);
  if (!e) {
    if (out && capacity > 0) out[0] = 0;
    return;
  }
  copy_cut(out, capacity, reinterpret_cast<const char*>(e + kItemSecondTextOffset),
           kItemTextSize - 1);
}

bool item_picture_path(const uint8_t* rec, int index, char* out, int capacity) {
  if (item_type(rec, index) != kItemPicture || !out || capacity <= 0) return false;
  char relative[kItemTextSize];
  item_second_text(rec, index, relative, sizeof relative);
  if (!relative[0]) return false;
  // Records written on Windows separate folders with '\'.
  for (char* p = relative; *p; p++)
    if (*p == '\\') *p = '/';
  int n = snprintf(out, static_cast<size_t>(capacity), "%s%s", g_store.workspace_dir, relative);
  return n > 0 && n < capacity;
}

bool item_preview_path(const char* picture_path, char* out, int capacity) {
  if (!picture_path || !out || capacity <= 0) return false;
  int n = snprintf(out, static_cast<size_t>(capacity), "%s%s", picture_path, kPreviewSuffix);
  return n > 0 && n < capacity;
}

bool item_target(const uint8_t* rec, int index, char* out, int capacity) {
  int type = item_type(rec, index);
  if (type == kItemFree || !out || capacity <= 0) return false;
  if (type == kItemPicture) return item_picture_path(rec, index, out, capacity);
  item_second_text(rec, index, out, capacity);
  return out[0] != 0;
}

int item_next_picture(const uint8_t* rec, int after) {
  if (!rec) return -1;
  if (after < -1 || after >= kNodeItemCapacity) after = -1;
  for (int k = 1; k <= kNodeItemCapacity; k++) {
    int i = (after + k) % kNodeItemCapacity;
    if (item_type(rec, i) == kItemPicture) return i;
  }
  return -1;
}

int item_free_index(const uint8_t* rec) {
  for (int i = 0; i < kNodeItemCapacity; i++)
    if (item_type(rec, i) == kItemFree) return i;
  return -1;
}

bool is_picture_path(const char* path) {
  if (!path) return false;
  int len = static_cast<int>(strlen(path));
  for (const char* ext : {".bmp", ".jpg", ".png", ".gif", ".jpeg"})
    if (ends_with_nocase(path, len, ext)) return true;
  return false;
}

bool is_web_address(const char* text, int len) {
  if (!text || len <= kLinkMinLength) return false;
  const char* scheme = "http";
  for (int i = 0; i < 4; i++)
    if (lower_ascii(text[i]) != scheme[i]) return false;
  return true;
}

// [SECTION] MARKERS

namespace {

// Whether the body has room for a marker and a line feed before it.
bool marker_fits(const TextArea* a) { return a->length + kMarkerSize <= kPasteLengthLimit; }

// The caret below a tall picture line would scroll the picture out of
// sight: the view keeps the new item in it, with the caret row too when
// both fit.
void show_item_line(TextArea* a, int line) {
  int item_row = a->lines[line].row;
  int want = a->lines[a->caret_line].row - a->visible_rows + 1;
  if (want > item_row) want = item_row;
  if (want < 0) want = 0;
  if (want >= a->top_row) return;
  a->top_row = want;
  clamp_top_row(a);
  a->thumb_position = thumb_position_for(a, a->top_row);
  a->first_visible_line = line_of_row(a, a->top_row);
  write_view_state(a);
}

// Inserts the marker of entry `index` at the caret: past an item line when
// the caret is on one, with a line feed in front when text precedes it on
// its line. The caret ends after the marker. False when it did not fit.
bool insert_marker(TextArea* a, const char* tag, int index) {
  textarea_clear_selection(a);
  int at = a->caret;
  if (a->line_count > 0) {
    const DisplayLine& line = a->lines[textarea_line_of(a, at)];
    if (line.kind != kLineText) at = line.start + line.length;
  }
  if (at > a->length) at = a->length;
  char marker[16];
  bool feed = at > 0 && a->text[at - 1] != '\n';
  int n = snprintf(marker, sizeof marker, "%s%s%02d\n", feed ? "\n" : "", tag, index);
  if (replace_bytes(a, at, 0, marker, n) != 0) return false;
  a->caret = at + n;
  mark_changed(a);
  a->remembered_column = -1;
  place_caret(a);
  show_item_line(a, textarea_line_of(a, at + n - kMarkerSize));
  take_snapshot(a);
  return true;
}

// Fills a free entry under StoreLock.
void fill_entry(uint8_t* entry, int type, const char* first, int first_len, const char* second,
                int second_len) {
  std::lock_guard<std::recursive_mutex> hold(StoreLock);
  put_entry_text(entry, kItemFirstTextOffset, first, first_len);
  put_entry_text(entry, kItemSecondTextOffset, second, second_len);
  record_put_i32(entry, kItemTypeOffset, type);
}

void clear_entry(uint8_t* entry) {
  std::lock_guard<std::recursive_mutex> hold(StoreLock);
  memset(entry, 0, kNodeItemSize);
}

// A free entry of a node body's record, or the reason there is none.
int reserve_entry(TextArea* a, int* index) {
  if (!a || a->variant != kVariantNodeBody) return kItemTableFull;
  if (!marker_fits(a)) return kItemTextFull;
  *index = item_free_index(a->record);
  return *index < 0 ? kItemTableFull : kItemDone;
}

// Bytes of the part of a path after its last separator.
const char* base_name(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; p++)
    if (*p == '/' || *p == '\\') name = p + 1;
  return name;
}

}  // namespace

// [SECTION] CREATING ITEMS

int items_add_link(TextArea* a, const char* address, int len, int* out_index) {
  int index = -1;
  int r = reserve_entry(a, &index);
  if (r != kItemDone) return r;
  uint8_t* entry = item_entry(a->record, index);
  int address_len = gbk_cut_length(address, len, kItemAddressCut);
  fill_entry(entry, kItemWebLinkPending, kPendingTitle, static_cast<int>(strlen(kPendingTitle)),
             address, address_len);
  if (!insert_marker(a, kTagLink, index)) {
    clear_entry(entry);
    return kItemTextFull;
  }
  if (out_index) *out_index = index;
  start_title_worker(entry);
  return kItemDone;
}

int items_add_file(TextArea* a, const char* path, int* out_index) {
  if (!path || !file_exists(path)) return kItemMissingFile;
  int index = -1;
  int r = reserve_entry(a, &index);
  if (r != kItemDone) return r;
  // The name is shown (GBK); the path is kept as the file system spells it.
  const char* name = base_name(path);
  char shown[kItemTextSize];
  size_t shown_len = utf8_to_gbk(name, strlen(name), shown, sizeof shown);
  int name_len = gbk_cut_length(shown, static_cast<int>(shown_len), kItemNameCut);
  int path_len = static_cast<int>(strlen(path));
  if (path_len > kItemAddressCut) return kItemPathTooLong;  // a cut path names nothing
  uint8_t* entry = item_entry(a->record, index);
  fill_entry(entry, kItemFile, shown, name_len, path, path_len);
  if (!insert_marker(a, kTagFile, index)) {
    clear_entry(entry);
    return kItemTextFull;
  }
  if (out_index) *out_index = index;
  return kItemDone;
}

int items_add_picture(TextArea* a, const char* path, int* out_index) {
  if (!path || !file_exists(path)) return kItemMissingFile;
  if (!g_store.workspace_dir[0]) return kItemNoWorkspace;
  int index = -1;
  int r = reserve_entry(a, &index);
  if (r != kItemDone) return r;
  uint8_t stamp[kStampSize];
  make_stamp(stamp, kKindPicture);
  char relative[kItemTextSize];
  r = items_store_picture(path, stamp, relative, sizeof relative);
  if (r != kItemDone) return r;
  char name[16];
  int name_len = snprintf(name, sizeof name, "%08X.jpg", stamp_random(stamp));
  uint8_t* entry = item_entry(a->record, index);
  fill_entry(entry, kItemPicture, name, name_len, relative, static_cast<int>(strlen(relative)));
  if (!insert_marker(a, kTagPicture, index)) {
    clear_entry(entry);
    return kItemTextFull;
  }
  if (out_index) *out_index = index;
  return kItemDone;
}

int items_paste_text(TextArea* a, const char* text, int len) {
  if (!a || !text || len <= 0) return -1;
  if (a->variant != kVariantNodeBody || !is_web_address(text, len))
    return textarea_paste_text(a, text, len);
  int before = a->length;
  items_add_link(a, text, len, nullptr);
  return a->length - before;
}

// [SECTION] PATH LISTS

namespace {

const char* refusal_text(int error) {
  switch (error) {
    case kItemTableFull:
      return "附件已满（最多100个）";
    case kItemTextFull:
      return "正文已满";
    case kItemMissingFile:
      return "找不到文件";
    case kItemBadPicture:
      return "图片无法读取";
    case kItemPictureTooBig:
      return "图片太大（超过一亿像素）";
    case kItemWriteFailed:
      return "图片无法保存";
    case kItemNoWorkspace:
      return "没有打开的文档";
    case kItemPathTooLong:
      return "文件路径太长";
    default:
      return "";
  }
}

void note_refusal(ItemListReport* report, int error, const char* path) {
  report->refused++;
  if (report->first_error != kItemDone) return;
  report->first_error = error;
  // The path as the user knows it: file names are UTF-8 on disk.
  char shown[300];
  utf8_to_gbk(base_name(path), strlen(base_name(path)), shown, sizeof shown);
  snprintf(report->message, sizeof report->message, "%s：%s", refusal_text(error), shown);
}

}  // namespace

int items_add_path_list(TextArea* a, const char* list, int len, ItemListReport* report) {
  ItemListReport local{};
  if (!report) report = &local;
  *report = ItemListReport{};
  if (!a || !list) return 0;
  char path[kStorePathCapacity];
  int p = 0;
  while (p < len && list[p]) {
    int end = p;
    while (end < len && list[end] && list[end] != '\n') end++;
    int n = end - p;
    if (n > 0 && list[p + n - 1] == '\r') n--;
    if (n > 0 && n < static_cast<int>(sizeof path)) {
      memcpy(path, list + p, static_cast<size_t>(n));
      path[n] = 0;
      int r = is_picture_path(path) ? items_add_picture(a, path, nullptr)
                                    : items_add_file(a, path, nullptr);
      if (r == kItemDone) {
        (is_picture_path(path) ? report->pictures : report->files)++;
      } else {
        note_refusal(report, r, path);
      }
    } else if (n > 0) {
      note_refusal(report, kItemPathTooLong, "");
    }
    p = end + 1;
  }
  return report->pictures + report->files;
}
