// The file dialog's folder: reading one into the entry table (folders
// first, the filter applied to files) and entering one (see ui/filedialog.h).
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ui/filedialog_internal.h"

namespace filedialog {
namespace {

constexpr const char* kTextCannotRead = "无法打开这个文件夹。";

const char* current_pattern() {
  FileDialogState& d = dlg();
  // The order matches the filter box: a typed pattern first, then the chosen filter, else
  // everything.
  if (d.typed_pattern[0]) return d.typed_pattern;
  if (d.filter_count > 0) return d.filters[d.filter_index].pattern;
  return "*";
}

bool entry_before(const FileDialogEntry& a, const FileDialogEntry& b) {
  // Folders come first, then names in case-insensitive GBK order. Equal names fall back to the
  // bytes on disk, so the order is strict.
  if (a.folder != b.folder) return a.folder;
  int c = strcasecmp(a.gbk, b.gbk);
  if (c != 0) return c < 0;
  return strcmp(a.disk, b.disk) < 0;
}

}  // namespace

void path_field_from_dir() {
  char shown[kFileDialogDirCapacity];
  disk_name_to_gbk(dlg().dir, shown, sizeof shown);
  edit_set(&dlg().path, shown);
}

}  // namespace filedialog

using namespace filedialog;

int file_dialog_list(const char* dir) {
  FileDialogState& d = dlg();
  // The table is emptied before the folder is opened, so a folder that cannot be read lists
  // nothing and returns -1.
  d.entry_count = 0;
  d.entries_cut = false;
  DIR* h = opendir(dir);
  if (!h) return -1;
  const char* pattern = current_pattern();
  while (struct dirent* e = readdir(h)) {
    const char* name = e->d_name;
    // Hidden entries, "." and ".." are not listed.
    if (name[0] == '.') continue;
    // Names too long for an entry are skipped.
    if (strlen(name) >= static_cast<size_t>(kFileDialogNameCapacity)) continue;
    char full[kFileDialogDirCapacity];
    if (!join(full, sizeof full, dir, name)) continue;
    struct stat st;
    // An entry whose stat fails is treated as a file, tested against the pattern, with size -1 and
    // time 0.
    bool known = stat(full, &st) == 0;
    bool folder = known && S_ISDIR(st.st_mode);
    char shown[kFileDialogNameCapacity];
    disk_name_to_gbk(name, shown, sizeof shown);
    // The pattern is tested against the GBK name and never hides folders.
    if (!folder && !file_pattern_match(pattern, shown)) continue;
    // Past capacity, further matches are only noted, which makes the cut notice appear.
    if (d.entry_count == kFileDialogEntryCapacity) {
      d.entries_cut = true;
      continue;
    }
    FileDialogEntry& en = d.entries[d.entry_count++];
    snprintf(en.disk, sizeof en.disk, "%s", name);
    snprintf(en.gbk, sizeof en.gbk, "%s", shown);
    en.folder = folder;
    en.size = known ? static_cast<long long>(st.st_size) : -1;
    en.modified = known ? st.st_mtime : 0;
  }
  closedir(h);
  std::sort(d.entries, d.entries + d.entry_count, entry_before);
  return 0;
}

int file_dialog_enter(const char* dir) {
  FileDialogState& d = dlg();
  char clean[kFileDialogDirCapacity];
  // The path is cleaned, checked and opened once before d.dir changes, so a failure leaves the
  // current folder and list as they were.
  if (!normalise_path(dir, clean, sizeof clean) || !is_folder(clean)) {
    set_message(kTextCannotRead);
    return -1;
  }
  DIR* probe = opendir(clean);
  if (!probe) {
    set_message(kTextCannotRead);
    return -1;
  }
  closedir(probe);
  snprintf(d.dir, sizeof d.dir, "%s", clean);
  file_dialog_list(d.dir);
  // Selection, scroll, hover and the double-click memory all refer to the old list, so they are
  // reset.
  d.selected = -1;
  d.first_row = 0;
  d.hover_row = -1;
  d.last_click_entry = -1;
  d.message[0] = 0;
  path_field_from_dir();
  return 0;
}
