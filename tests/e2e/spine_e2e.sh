#!/usr/bin/env bash
# End to end: Brevix started in an empty base directory creates its files
# and folders, shows a borderless window of the stored size centred on the
# work area, and exits with 0 when the window is closed; extra arguments
# change nothing.
set -euo pipefail
brevix=$(realpath "$1")
xctl=$(realpath "$2")
out=${3:-$(mktemp -d)}
here=$(dirname "$0")
# shellcheck source=e2e_lib.sh
source "$here/e2e_lib.sh"
# Without a window manager nobody has created the decoration-hints atom,
# and SDL only sets hints whose atom exists: create it.
start_xvfb 1920 1080 _MOTIF_WM_HINTS

run_once() {
  local base=$1
  shift
  launch_brevix "$base" "$@"
  create_document notes
  window_geometry "$wid"
  [[ "$WIDTH x $HEIGHT" == "1800 x 950" ]] || fail "window size $WIDTH x $HEIGHT"
  [[ "$X,$Y" == "60,65" ]] || fail "window position $X,$Y"
  xprop -id "$wid" _MOTIF_WM_HINTS | grep -q '0x2, 0x0, 0x0' || fail "window has decorations: $(xprop -id "$wid" _MOTIF_WM_HINTS)"
  # The colours the checks below expect, at the same points of the screen.
  # Right of the left panel: the top bar, the tool strip, the board.
  wait_pixels "the main window drawn" 380 10 "234,239,243" 380 100 "202,213,221" \
    380 435 "234,239,243" -30 -35 "0,0,0"
  screenshot spine
  [[ $(pixel_at "$out/spine.png" 440 75) == "234,239,243" ]] || fail "top bar colour $(pixel_at "$out/spine.png" 440 75)"
  [[ $(pixel_at "$out/spine.png" 440 165) == "202,213,221" ]] || fail "band colour $(pixel_at "$out/spine.png" 440 165)"
  [[ $(pixel_at "$out/spine.png" 440 500) == "234,239,243" ]] || fail "background colour"
  [[ $(pixel_at "$out/spine.png" 30 30) == "0,0,0" ]] || fail "outside the window is not black"
  "$xctl" close "$wid"
  local code=0
  wait "$pid" || code=$?
  [[ $code -eq 0 ]] || fail "exit code $code"
  [[ $(stat -c %s "$base/config.cfg") -eq 4376 ]] || fail "config.cfg size"
  [[ $(stat -c %s "$base/table.cfg") -eq 46360 ]] || fail "table.cfg size"
  [[ -d "$base/workspace" ]] || fail "no workspace folder"
  [[ -d "$base/tmp/{0319-0407-0119-0418-dc85ec87209e}" ]] || fail "no temp folder"
}

base1=$(scratch_dir)
run_once "$base1"
base2=$(scratch_dir)
run_once "$base2" --help extra "arguments 中文"
# Workspace file names carry times and random numbers: compare the shape.
shape() { (cd "$1" && find . -printf '%y %d %s\n' | sort); }
cmp <(shape "$base1") <(shape "$base2") || fail "arguments changed what was created"

# A termination request (logout, kill) closes the window: the program shuts
# down normally and ends with 0, in the main window as on the start page.
base=$base1
start_brevix notes
kill -TERM "$pid"
code=0
wait "$pid" || code=$?
[[ $code -eq 0 ]] || fail "exit code $code after SIGTERM in the main window"
launch_brevix "$base1"
kill -TERM "$pid"
code=0
wait "$pid" || code=$?
[[ $code -eq 0 ]] || fail "exit code $code after SIGTERM on the start page"
echo "ok: screenshot $out/spine.png"
