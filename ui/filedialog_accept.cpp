// The file dialog's outcomes: selecting and entering folders, accepting
// what the name field names (with the overwrite question), choosing a
// filter and going where the path field says (see ui/filedialog.h).
#include <cstdio>
#include <cstring>

#include "ui/filedialog_internal.h"

namespace filedialog {
namespace {

constexpr const char* kTextNotFound = "找不到这个文件，请检查文件名。";
constexpr const char* kTextNoFolder = "这个文件夹不存在。";
// 259 is kFileDialogPathCapacity less the NUL, the limit accept_name checks.
constexpr const char* kTextTooLong = "路径太长（最多 259 个字节）。";

// Sets the outcome to accepted, which ends the step loops. The name is the last component of the
// GBK path.
void finish(const char* disk_path) {
  FileDialogState& d = dlg();
  FileDialogResult& r = d.result;
  snprintf(r.path, sizeof r.path, "%s", disk_path);
  disk_name_to_gbk(r.path, r.gbk_path, sizeof r.gbk_path);
  snprintf(r.name, sizeof r.name, "%s", base_name(r.gbk_path));
  r.filter_index = d.filter_index;
  d.outcome = kFileDialogAccepted;
}

// What the name field names, as a path on disk. Names shown in the folder
// map back to their bytes on disk; anything else typed becomes UTF-8.
bool typed_path(const char* text, char* out, int capacity) {
  FileDialogState& d = dlg();
  // A bare name equal to a listed entry's shown name maps back to that entry's bytes on disk, so a
  // name that is not UTF-8 on disk still resolves.
  if (!strchr(text, '/'))
    for (int i = 0; i < d.entry_count; i++)
      if (strcmp(d.entries[i].gbk, text) == 0) {
        char joined[kFileDialogDirCapacity];
        return join(joined, sizeof joined, d.dir, d.entries[i].disk) &&
               normalise_path(joined, out, capacity);
      }
  char disk[kFileDialogDirCapacity];
  // Any other text becomes UTF-8. An absolute path is kept and a relative one is joined to the
  // folder shown. The result is false when the join or the normalisation does not fit.
  gbk_name_to_disk(text, disk, sizeof disk);
  char joined[kFileDialogDirCapacity];
  if (disk[0] == '/') {
    snprintf(joined, sizeof joined, "%s", disk);
  } else if (!join(joined, sizeof joined, d.dir, disk)) {
    return false;
  }
  return normalise_path(joined, out, capacity);
}

}  // namespace

void select_entry(int entry) {
  FileDialogState& d = dlg();
  // An index out of range is ignored. A folder is selected without changing the name field.
  if (entry < 0 || entry >= d.entry_count) return;
  d.selected = entry;
  if (!d.entries[entry].folder) edit_set(&d.name, d.entries[entry].gbk);
  ensure_visible(entry);
}

void go_up() {
  FileDialogState& d = dlg();
  // Entering the parent rewrites the folder: both are taken from copies.
  char parent[kFileDialogDirCapacity], here[kFileDialogDirCapacity];
  copy_field(parent, d.dir);
  copy_field(here, d.dir);
  char* slash = strrchr(parent, '/');
  // Nothing happens at "/" or when there is no slash.
  if (!slash || strcmp(parent, "/") == 0) return;
  // "/home" gives "/" and "/home/u" gives "/home", with came_from "u".
  if (slash == parent)
    parent[1] = 0;
  else
    *slash = 0;
  // Select the folder we came from.
  const char* came_from = base_name(here);
  // If the parent cannot be read, the folder shown stays and nothing is selected.
  if (file_dialog_enter(parent) != 0) return;
  for (int i = 0; i < d.entry_count; i++)
    if (d.entries[i].folder && strcmp(d.entries[i].disk, came_from) == 0) {
      d.selected = i;
      ensure_visible(i);
      break;
    }
}

void open_selected_folder() {
  FileDialogState& d = dlg();
  // Only a selected folder opens.
  if (d.selected < 0 || !d.entries[d.selected].folder) return;
  char next[kFileDialogDirCapacity];
  if (!join(next, sizeof next, d.dir, d.entries[d.selected].disk)) {
    set_message(kTextTooLong);
    return;
  }
  file_dialog_enter(next);
}

void accept_name() {
  FileDialogState& d = dlg();
  char field[kFileDialogEditCapacity];
  copy_field(field, d.name.text);
  char* text = field;
  while (is_space(*text)) text++;
  int n = static_cast<int>(strlen(text));
  while (n > 0 && is_space(text[n - 1])) text[--n] = 0;
  // An empty name opens the selected folder, if one is selected.
  if (n == 0) {
    open_selected_folder();
    return;
  }
  // A wildcard name becomes the typed filter and the folder is listed again.
  if (has_wildcard(text)) {
    copy_cut(d.typed_pattern, sizeof d.typed_pattern, text);
    edit_set(&d.name, "");
    file_dialog_enter(d.dir);
    return;
  }
  char full[kFileDialogDirCapacity];
  if (!typed_path(text, full, sizeof full)) {
    set_message(kTextTooLong);
    return;
  }
  if (is_folder(full)) {
    // The name field is cleared only when the folder could be entered.
    if (file_dialog_enter(full) == 0) edit_set(&d.name, "");
    return;
  }
  char parent[kFileDialogDirCapacity];
  snprintf(parent, sizeof parent, "%s", full);
  char* slash = strrchr(parent, '/');
  // The parent of "/x" stays "/".
  if (slash == parent)
    slash[1] = 0;
  else if (slash)
    *slash = 0;
  if (!is_folder(parent)) {
    set_message(kTextNoFolder);
    return;
  }
  bool present = exists(full);
  // An open dialog needs an existing file, while a save dialog accepts a new one.
  if (!d.save && !present) {
    set_message(kTextNotFound);
    return;
  }
  // Deeper paths may be browsed, so the length is checked against the result buffer only here.
  if (strlen(full) >= static_cast<size_t>(kFileDialogPathCapacity)) {
    set_message(kTextTooLong);
    return;
  }
  if (d.save && present && d.confirm_overwrite) {
    // The path waits in result.path until answer_ask.
    copy_cut(d.result.path, sizeof d.result.path, full);
    d.asking = true;
    d.ask_yes = false;  // replacing is never the default
    d.ask_hover = 0;
    return;
  }
  finish(full);
}

void answer_ask(bool yes) {
  FileDialogState& d = dlg();
  d.asking = false;
  if (!yes) {
    d.focus = kFdFocusName;
    return;
  }
  char keep[kFileDialogPathCapacity];
  // finish writes result.path from its argument, so the stashed path must first be copied out of
  // that same buffer.
  copy_field(keep, d.result.path);
  finish(keep);
}

void choose_filter(int index) {
  FileDialogState& d = dlg();
  if (index < 0 || index >= d.filter_count) return;
  d.filter_index = index;
  // Choosing a listed filter drops a typed wildcard pattern, then lists the folder again.
  d.typed_pattern[0] = 0;
  d.drop_open = false;
  file_dialog_enter(d.dir);
}

void navigate_path_field() {
  FileDialogState& d = dlg();
  char disk[kFileDialogDirCapacity];
  gbk_name_to_disk(d.path.text, disk, sizeof disk);
  char full[kFileDialogDirCapacity];
  char joined[kFileDialogDirCapacity];
  // A join that does not fit leaves joined empty.
  if (disk[0] == '/')
    snprintf(joined, sizeof joined, "%s", disk);
  else if (!join(joined, sizeof joined, d.dir, disk))
    joined[0] = 0;
  // A path that names the folder shown reads back as itself, whatever its
  // encoding on disk.
  char shown[kFileDialogDirCapacity];
  disk_name_to_gbk(d.dir, shown, sizeof shown);
  if (strcmp(shown, d.path.text) == 0 || !normalise_path(joined, full, sizeof full) ||
      !is_folder(full)) {
    // Any text other than the folder shown must normalise to an existing folder. Otherwise the
    // message is shown and nothing moves.
    if (strcmp(shown, d.path.text) != 0) {
      set_message(kTextNoFolder);
      return;
    }
    copy_field(full, d.dir);
  }
  // Focus returns to the name field only when the folder could be read.
  if (file_dialog_enter(full) == 0) d.focus = kFdFocusName;
}

}  // namespace filedialog
