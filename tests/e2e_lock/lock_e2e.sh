#!/usr/bin/env bash
# End to end: set a lock password through the password box, lock with
# Ctrl+L, see "密码不正确" under the lock box for a wrong password, unlock
# with the right one; after a restart the document opens locked and the
# stored password unlocks it.
set -euo pipefail
brevix=$(realpath "$1")
xctl=$(realpath "$2")
out=${3:-$(mktemp -d)}
here=$(dirname "$0")
# shellcheck source=../e2e/e2e_lib.sh
source "$here/../e2e/e2e_lib.sh"
start_xvfb 1920 1080 _MOTIF_WM_HINTS

base=$(scratch_dir)
pid=
wid=
# The first run creates "notes" on the start page, later runs open it.
open_notes() {
  start_brevix notes
  [[ "$WIDTH,$HEIGHT" == "1800,950" ]] || fail "window size $WIDTH x $HEIGHT"
  xdotool windowfocus --sync "$wid" 2>/dev/null || true
}

# Screen coordinates of window points.
sx() { echo $((X + $1)); }
sy() { echo $((Y + $1)); }
cx=$((1800 / 2)) cy=$((950 / 2))
band="202,213,221"      # the tool strip in the WHITE set
backdrop="22,20,24"     # the lock screen
strip_x=600 strip_y=138 # a strip point no button covers
box_title_x=950 box_title_y=395 box_title="232,240,247" # the password box's title bar
field_x=$((cx - 152 + 65)) field_y=$((cy - 90 + 48))     # its first field; the second is 48 lower

locked() { [[ $(pixel_at "$out/$1.png" "$(sx $strip_x)" "$(sy $strip_y)") == "$backdrop" ]]; }
unlocked() { [[ $(pixel_at "$out/$1.png" "$(sx $strip_x)" "$(sy $strip_y)") == "$band" ]]; }
# Pixels of the message colour 0xFC5454 under the lock box.
message_pixels() {
  count_colour "$out/$1.png" "$(sx $((cx - 117)))" "$(sy $((cy - 16 + 45)))" 200 40 252 84 84
}
message_shown() { (($(message_pixels "$(basename "$SHOT" .png)") > 20)); }

open_notes
screenshot start
unlocked start || fail "not the main window at start: $(pixel_at "$out/start.png" "$(sx $strip_x)" "$(sy $strip_y)")"

# 1. The password box from the strip's password button: set "pw12".
click_at $((1800 - 132 + 25)) 109
wait_pixels "the password box" $box_title_x $box_title_y "$box_title"
type_text "pw12"
xdotool key Tab
type_text "pw12"
# Both fields masked alike (the caret aside): all eight keys are in.
wait_for "$E2E_WAIT" "the second field to match the first" \
  looks_alike $field_x $field_y $field_x $((field_y + 48)) 40 16
screenshot password_box
n=$(count_dark "$out/password_box.png" "$(sx $field_x)" "$(sy $field_y)" 40 16 50)
(( n > 3 )) || fail "no masked text in the password field ($n)"
xdotool key Return
wait_pixel_gone "the password box to close" $box_title_x $box_title_y "$box_title"
screenshot password_set
unlocked password_set || fail "password box did not close"

# 2. Ctrl+L locks: only the lock screen and the lock box are drawn.
xdotool key ctrl+l
wait_pixels "Ctrl+L to lock" $strip_x $strip_y "$backdrop"
screenshot locked
locked locked || fail "Ctrl+L did not lock: $(pixel_at "$out/locked.png" "$(sx $strip_x)" "$(sy $strip_y)")"
[[ $(message_pixels locked) -eq 0 ]] || fail "a message before any try"

# 3. A wrong password shows "密码不正确" and stays locked.
type_text "pw1"
xdotool key Return
shot_when wrong message_shown
locked wrong || fail "a wrong password unlocked"
n=$(message_pixels wrong)
(( n > 20 )) || fail "no message under the lock box ($n pixels)"
xdotool key Escape
# Esc must change nothing, so there is nothing to wait for: give the
# program a few frames to (wrongly) act on it.
sleep 0.5
screenshot escape
locked escape || fail "Esc left the lock screen"

# 4. The right one unlocks.
xdotool key BackSpace BackSpace BackSpace
type_text "pw12"
xdotool key Return
wait_pixels "the right password to unlock" $strip_x $strip_y "$band"
screenshot unlocked
unlocked unlocked || fail "the right password did not unlock"
stop_brevix

# 5. The password was written to the document: opened again from the
#    recent list it shows the lock screen before anything of the board, and
#    only the stored password opens it. A wrong try leaves an empty field.
launch_brevix "$base"
click_at 150 255
wait_for "$E2E_WAIT" "the document to open locked" window_shows "$wid" 1800 950 \
  $strip_x $strip_y "$backdrop"
xdotool windowfocus --sync "$wid" 2>/dev/null || true
screenshot restart_locked
type_text "zz"
xdotool key Return
shot_when restart_wrong message_shown
locked restart_wrong || fail "after restart a wrong password unlocked"
type_text "pw12"
xdotool key Return
wait_pixels "the stored password to unlock after the restart" $strip_x $strip_y "$band"
screenshot restart_unlocked
unlocked restart_unlocked || fail "after restart the stored password did not unlock"
stop_brevix
echo "ok: screenshots in $out"
