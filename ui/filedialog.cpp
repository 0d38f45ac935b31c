// The file dialog (see ui/filedialog.h): its start, its steps, its end and
// the modal loop. The rest lives in the filedialog_*.cpp files listed in
// ui/filedialog_internal.h.
#include "ui/filedialog.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/state.h"
#include "gfx/gfx.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "ui/filedialog_internal.h"
#include "ui/ui.h"

// There is one dialog state, and file_dialog_begin wipes it on every start.
FileDialogState g_file_dialog;

using namespace filedialog;

namespace {

// Frame rates of the modal loop; the higher one applies when the high-rate option is on.
constexpr int kFdRate = 30, kFdHighRate = 60;

double real_now_ms() { return clock_ms(); }

}  // namespace

int file_dialog_begin(const FileDialogOptions* o) {
  FileDialogState& d = dlg();
  if (!o || !o->title || o->filter_count < 0) return kFileDialogRefused;
  // The clock pointer is saved across the wipe, so a clock set by tests survives. Otherwise the
  // real clock is used.
  double (*clock)() = d.now_ms ? d.now_ms : real_now_ms;
  memset(&d, 0, sizeof d);
  d.now_ms = clock;
  // -1 means no lead byte is waiting.
  d.pending_lead = -1;
  d.active = true;
  d.save = o->save;
  d.confirm_overwrite = o->confirm_overwrite;
  snprintf(d.title, sizeof d.title, "%s", o->title);
  d.filter_count = std::min(o->filter_count, kFileDialogFilterCapacity);
  // Filters are copied into the state's own text, so the caller's strings need not outlive this
  // call. A null description becomes "" and a null pattern "*", and filters past the capacity are
  // dropped.
  for (int i = 0; i < d.filter_count; i++) {
    const FileFilter& f = o->filters[i];
    snprintf(d.filter_text[i][0], sizeof d.filter_text[i][0], "%s",
             f.description ? f.description : "");
    snprintf(d.filter_text[i][1], sizeof d.filter_text[i][1], "%s", f.pattern ? f.pattern : "*");
    d.filters[i] = {d.filter_text[i][0], d.filter_text[i][1]};
  }
  d.selected = d.hover_row = d.last_click_entry = -1;
  d.focus = kFdFocusName;
  d.outcome = kFileDialogRunning;
  // A wildcard initial name becomes the typed filter and leaves the name field empty.
  if (o->initial_name && has_wildcard(o->initial_name))
    snprintf(d.typed_pattern, sizeof d.typed_pattern, "%s", o->initial_name);
  else if (o->initial_name)
    edit_set(&d.name, o->initial_name);
  // Only an absolute initial folder is tried. After it come the current directory, then "/".
  bool entered =
      o->initial_dir && o->initial_dir[0] == '/' && file_dialog_enter(o->initial_dir) == 0;
  if (!entered) {
    char cwd[kFileDialogDirCapacity];
    if (!getcwd(cwd, sizeof cwd) || file_dialog_enter(cwd) != 0) file_dialog_enter("/");
  }
  IMAGE* w = windowimage();
  // Placement before the first draw uses the window image's size, or the default size when there
  // is no window image.
  place(w ? imagewidth(w) : kFdWidth, w ? imageheight(w) : kFdHeight);
  window_text_input(true);
  text_input_at_field();
  return kFileDialogRunning;
}

int file_dialog_step() {
  FileDialogState& d = dlg();
  if (!d.active) return kFileDialogCancelled;
  // Keys are drained first, then the mouse. Each loop stops once the outcome leaves Running, so
  // later messages stay queued. Character messages pass on only their low byte.
  while (d.outcome == kFileDialogRunning && keywaiting()) {
    KeyMessage k = nextkey();
    if (k.msg == kKeyDown) key_down(k.key);
    if (k.msg == kKeyChar) key_char(k.key & 0xFF);
  }
  while (d.outcome == kFileDialogRunning && mousewaiting()) mouse(nextmouse());
  text_input_at_field();
  return d.outcome;
}

void file_dialog_end() {
  dlg().active = false;
  window_text_input(false);
}

int file_dialog_run(const FileDialogOptions* options, FileDialogResult* result) {
  if (file_dialog_begin(options) != kFileDialogRunning) return -1;
  IMAGE* win = windowimage();
  if (!win) {
    file_dialog_end();
    return -1;
  }
  // What the window showed stays behind the dialog.
  window_image_catch_up();
  // The backdrop is painted back before each draw so the dialog's shade does not pile up frame
  // after frame. After a resize the sizes differ and the restore is skipped.
  IMAGE* backdrop = makeimage(imagewidth(win), imageheight(win));
  memcpy(backdrop->pixels, win->pixels,
         sizeof(uint32_t) * static_cast<size_t>(win->width) * static_cast<size_t>(win->height));
  int r = kFileDialogRunning;
  while (r == kFileDialogRunning) {
    if (!windowalive()) {
      r = kFileDialogCancelled;
      break;
    }
    r = file_dialog_step();
    if (win->width == backdrop->width && win->height == backdrop->height)
      memcpy(win->pixels, backdrop->pixels,
             sizeof(uint32_t) * static_cast<size_t>(win->width) * static_cast<size_t>(win->height));
    // The frame that ends the dialog is not drawn.
    if (r == kFileDialogRunning) file_dialog_draw(win);
    pacefps(g_app.high_rate_option ? kFdHighRate : kFdRate);
  }
  dropimage(backdrop);
  // result is written only on acceptance.
  if (r == kFileDialogAccepted && result) *result = g_file_dialog.result;
  file_dialog_end();
  return r == kFileDialogAccepted ? 1 : 0;
}
