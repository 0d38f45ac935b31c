#!/usr/bin/env bash
# End to end: Update built without service hosts (the default build) shows
# "正在连接更新服务器……" at 0 % while it keeps trying to connect. Each way a
# user closes its window (Esc, Alt+F4, the window manager's close) ends it
# with exit status 0, and no file of its directory changes.
# usage: update_close_e2e.sh UPDATE UPDATE-CONFIG XCTL [OUT-DIR]
set -euo pipefail
update=$(realpath "$1")
config_tool=$(realpath "$2")
xctl=$(realpath "$3")
out=${4:-$(mktemp -d)}
mkdir -p "$out"
here=$(dirname "$(realpath "$0")")
source "$here/../e2e/e2e_lib.sh"
start_xvfb 1280 800

# Every file of a directory with its checksum.
listing() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 sha256sum); }

# not_background X Y W H: pixels of the window's box that are not the
# background (text is anti-aliased: any colour counts).
not_background() {
  local n
  n=$("$xctl" count $((X + $1)) $((Y + $2)) "$3" "$4" 21,21,21) || fail "cannot read the screen"
  echo $(($3 * $4 - n))
}
status_drawn() {
  E2E_SAW="$(not_background 30 40 300 30) status pixels"
  (($(not_background 30 40 300 30) > 100))
}
ended() { ! kill -0 "$pid" 2>/dev/null; }

close_by() {
  case $1 in
    esc) xdotool key --clearmodifiers Escape ;;
    # Alt held the way a hand holds it, across the press of F4.
    alt-f4) xdotool keydown alt && sleep 0.15 && xdotool key F4 && sleep 0.15 && xdotool keyup alt ;;
    window-manager) "$xctl" close "$wid" ;;
  esac
}

for way in esc alt-f4 window-manager; do
  dir=$(scratch_dir)
  cp "$update" "$dir/Update"
  "$config_tool" write "$dir/config.cfg" 6 3 3 300
  printf '#!/bin/sh\necho old build\n' >"$dir/Brevix"
  chmod 755 "$dir/Brevix"
  before=$(listing "$dir")

  (cd "$dir" && exec ./Update) &
  pid=$!
  track "$pid"
  wait_window "$pid" 30
  window_geometry "$wid"
  # Connecting, at 0 %: the status line and the percentage, no bar.
  wait_for "$E2E_WAIT" "the status line ($way)" status_drawn
  pixels_are 30 120 39,39,39 || fail "$way: a bar at 0 %: $E2E_SAW"
  (($(not_background 440 120 60 25) > 20)) || fail "$way: no percentage"
  screenshot "update-close-$way"
  # Still trying to connect a while later.
  sleep 1.5
  kill -0 "$pid" || fail "$way: Update ended by itself"

  xdotool windowfocus --sync "$wid" 2>/dev/null || true
  close_by "$way"
  wait_for 15 "Update to end after the close ($way)" ended
  finish "$pid"
  [[ "$(listing "$dir")" == "$before" ]] ||
    fail "$way: files changed: $(diff <(echo "$before") <(listing "$dir"))"
  echo "ok: $way"
done
echo "ok: screenshots in $out"
