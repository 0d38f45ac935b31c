#!/usr/bin/env bash
# End to end: set a lock password through the password box, lock with
# Ctrl+L, see "密码不正确" under the lock box for a wrong password, unlock
# with the right one; after a restart the stored password still unlocks.
set -euo pipefail
brevix=$(realpath "$1")
xclose=$(realpath "$2")
out=${3:-$(mktemp -d)}
here=$(dirname "$0")
source "$here/../e2e/xvfb_lib.sh"
start_xvfb 1920 1080
"$xclose" -intern _MOTIF_WM_HINTS

base=$(scratch_dir)
mkdir -p "$base/tmp"
pid=
wid=
# The first run creates "notes" on the start page, later runs open it.
open_notes() {
  start_brevix notes
  [[ "$WIDTH,$HEIGHT" == "1800,950" ]] || fail "window size $WIDTH x $HEIGHT"
  xdotool windowfocus --sync "$wid" 2>/dev/null || true
}
shot() { sleep 0.6; import -window root "$out/$1.png"; }

# Screen coordinates of window points.
sx() { echo $((X + $1)); }
sy() { echo $((Y + $1)); }
cx=$((1800 / 2)) cy=$((950 / 2))
band="202,213,221"      # the tool strip in the WHITE set
backdrop="22,20,24"     # the lock screen
strip_x=600 strip_y=138 # a strip point no button covers

locked() { [[ $(pixel_at "$out/$1.png" "$(sx $strip_x)" "$(sy $strip_y)") == "$backdrop" ]]; }
unlocked() { [[ $(pixel_at "$out/$1.png" "$(sx $strip_x)" "$(sy $strip_y)") == "$band" ]]; }
# Pixels darker than middle grey in a box.
dark_pixels() {
  convert "$1" -crop "$4x$5+$2+$3" +repage -colorspace gray -threshold 50% -negate \
    -format '%[fx:int(mean*w*h+0.5)]' info:
}
# Pixels of the message colour 0xFC5454 under the lock box.
message_pixels() {
  count_colour "$out/$1.png" "$(sx $((cx - 117)))" "$(sy $((cy - 16 + 45)))" 200 40 252 84 84
}

open_notes
shot start
unlocked start || fail "not the main window at start: $(pixel_at "$out/start.png" "$(sx $strip_x)" "$(sy $strip_y)")"

# 1. The password box from the strip's password button: set "pw12".
xdotool mousemove "$(sx $((1800 - 132 + 25)))" "$(sy 109)" click 1
sleep 0.5
type_text "pw12"
xdotool key Tab
type_text "pw12"
shot password_box
n=$(dark_pixels "$out/password_box.png" "$(sx $((cx - 152 + 65)))" "$(sy $((cy - 90 + 48)))" 40 16)
(( n > 3 )) || fail "no masked text in the password field ($n)"
xdotool key Return
shot password_set
unlocked password_set || fail "password box did not close"

# 2. Ctrl+L locks: only the lock screen and the lock box are drawn.
xdotool key ctrl+l
shot locked
locked locked || fail "Ctrl+L did not lock: $(pixel_at "$out/locked.png" "$(sx $strip_x)" "$(sy $strip_y)")"
[[ $(message_pixels locked) -eq 0 ]] || fail "a message before any try"

# 3. A wrong password shows "密码不正确" and stays locked.
type_text "pw1"
xdotool key Return
shot wrong
locked wrong || fail "a wrong password unlocked"
n=$(message_pixels wrong)
(( n > 20 )) || fail "no message under the lock box ($n pixels)"
xdotool key Escape
shot escape
locked escape || fail "Esc left the lock screen"

# 4. The right one unlocks.
xdotool key BackSpace BackSpace BackSpace
type_text "pw12"
xdotool key Return
shot unlocked
unlocked unlocked || fail "the right password did not unlock"
stop_brevix

# 5. The password was written to the document: it still unlocks after a restart.
open_notes
xdotool key ctrl+l
type_text "zz"
xdotool key Return
shot restart_wrong
locked restart_wrong || fail "after restart a wrong password unlocked"
xdotool key BackSpace BackSpace
type_text "pw12"
xdotool key Return
shot restart_unlocked
unlocked restart_unlocked || fail "after restart the stored password did not unlock"
stop_brevix
echo "ok: screenshots in $out"
