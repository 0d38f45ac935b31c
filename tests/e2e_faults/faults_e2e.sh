#!/usr/bin/env bash
# End to end: faults found by using the program, each met as a user meets
# it, with a document named in Chinese (案件甲).
#   1. A frame record cut short on disk: opened again, the notes come back
#      and the user is told; the damaged record is kept aside.
#   2. Ctrl+L without a lock password opens the password box, not a lock
#      screen an empty Enter would open; set there, the document locks.
#      What is typed into the lock field can be seen (masked) on the light
#      field, and a wrong password is cleared from it.
#   3. Set, locked, and closed from the lock screen: started again and
#      opened from the recent list, the document asks for its password
#      before any of its board shows.
#   4. The .qdx cut short: its key (at the file's end) is gone with it, so
#      no password can be read back; the document opens with the defaults,
#      the damaged file kept aside.
set -euo pipefail
brevix=$(realpath "$1")
xctl=$(realpath "$2")
out=${3:-$(mktemp -d)}
mkdir -p "$out"
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../e2e/e2e_lib.sh
source "$here/../e2e/e2e_lib.sh"
start_xvfb 1920 1080 _MOTIF_WM_HINTS

doc="案件甲"
bind_keys "$doc线索一二"
base=$(scratch_dir)
brevix_log=$out/brevix
ws=$base/workspace/$doc

# 1. The document with three notes.
start_brevix "$doc"
screenshot f1_created
# A note's stamp counts seconds, and a rebuilt frame lists the notes it
# finds oldest first: each note gets a second of its own, so the rebuilt
# board stacks them as they were made.
next_second() {
  local s=$EPOCHSECONDS
  while ((EPOCHSECONDS == s)); do sleep 0.05; done
}
next_second
new_note "线索一" xdotool key ctrl+n
next_second
new_note "线索二" xdotool key ctrl+n
screenshot f1_notes
notes_shot=$SHOT
stop_brevix
find "$base/workspace" -type f | sort > "$out/files.txt"

# The notice box of the main window: the band colour over the board, its
# OK button.
notice_bg_x=700 notice_bg_y=480 notice_ok_x=900 notice_ok_y=524
ok_rgb="31,133,211"
# The title bars of the three cards, one above the other (their bodies
# show a caret or a passing effect depending on the moment).
notes_box="560 405 440 80"

# 2. The frame record cut short on disk.
frame_file=$(find "$ws/0/frame" -name '*.frame' | head -n 1)
[[ -n $frame_file ]] || fail "no frame record in $ws"
cp "$frame_file" "$out/frame.before"
size=$(stat -c %s "$frame_file")
truncate -s $((size / 3)) "$frame_file"
start_brevix "$doc"
wait_pixels "the notice that the frame was damaged" \
  $notice_bg_x $notice_bg_y "$BREVIX_BAND_RGB" $notice_ok_x $notice_ok_y "$ok_rgb"
screenshot f2_told
ls "$frame_file".damaged* >/dev/null 2>&1 || fail "the damaged frame record was not kept aside"
cmp -s "$frame_file".damaged "$out/frame.before" && fail "the copy kept aside is not the damaged file"
[[ $(stat -c %s "$frame_file".damaged) -eq $((size / 3)) ]] || fail "the copy kept aside is not the damaged file"
xdotool key Return
wait_pixel_gone "the notice to close" $notice_ok_x $notice_ok_y "$ok_rgb"
at 1000 800
# shellcheck disable=SC2086
wait_still "the board" $notes_box
screenshot f2_recovered
# shellcheck disable=SC2086
n=$(changed "$notes_shot" "$SHOT" $(echo $notes_box | awk -v x="$X" -v y="$Y" '{print $1 + x, $2 + y, $3, $4}'))
((n < 200)) || fail "the board after the recovery does not show the three notes ($n pixels differ)"
echo "faults: the recovered board differs from the board before the damage in $n pixels"
stop_brevix
# Written back whole: the next opening finds nothing wrong.
[[ $(stat -c %s "$frame_file") -eq $size ]] || fail "the recovered frame record was not written back whole"
start_brevix "$doc"
sleep 1
pixels_are $notice_ok_x $notice_ok_y "$ok_rgb" && fail "a notice again at the next opening"
# shellcheck disable=SC2086
wait_still "the board" $notes_box
screenshot f2_next_opening
# shellcheck disable=SC2086
n=$(changed "$notes_shot" "$SHOT" $(echo $notes_box | awk -v x="$X" -v y="$Y" '{print $1 + x, $2 + y, $3, $4}'))
((n < 200)) || fail "the notes are gone at the next opening ($n pixels differ)"
echo "faults: a damaged frame record comes back with its notes"

# 3. Ctrl+L with no lock password: the password box, no lock screen.
strip_x=600 strip_y=138 backdrop="22,20,24"
box_title_x=950 box_title_y=395 box_title="232,240,247"
xdotool key ctrl+l
wait_pixels "Ctrl+L without a password to open the password box" \
  $box_title_x $box_title_y "$box_title" $strip_x $strip_y "$BREVIX_BAND_RGB"
screenshot f3_password_box
type_text "pw12"
xdotool key Tab
type_text "pw12"
sleep 0.3
xdotool key Return
# Set, then locked.
wait_pixels "the new password to lock the document" $strip_x $strip_y "$backdrop"
screenshot f3_locked

# The lock field shows what is typed, masked, in a colour that stands out
# from the field; a wrong password is cleared from the field.
lock_field="800 464 180 22"
# shellcheck disable=SC2086
mark lock_field_empty $lock_field
type_text "zz9"
# shellcheck disable=SC2086
wait_change "the typed password to show in the lock field" lock_field_empty 10
sleep 0.5
screenshot f3_typed
# The masked characters are dark on the light field (the caret, in its
# own colour, does not count).
# shellcheck disable=SC2086
field=$(echo $lock_field | awk -v x="$X" -v y="$Y" '{print $1 + x, $2 + y, $3, $4}')
# shellcheck disable=SC2086
ink=$(($(count_dark "$SHOT" $field 60) - $(count_colour "$SHOT" $field ${BREVIX_CARET_RGB//,/ })))
echo "faults: the masked password shows $ink dark pixels in the lock field"
((ink >= 8)) || fail "the typed password cannot be seen in the lock field ($ink dark pixels)"
xdotool key Return
wait_unchanged "the wrong password to be cleared from the lock field" lock_field_empty 40
pixels_are $strip_x $strip_y "$backdrop" || fail "a wrong password unlocked"
screenshot f3_wrong_cleared

# 4. Closed from the lock screen (the window's close button, where the top
# bar has it), started again, opened from the recent list: the password
# first.
click_at 1777 14
finish "$pid"
pid=
launch_brevix "$base"
click_at 150 255
wait_for "$E2E_WAIT" "the document to open locked" window_shows "$wid" 1800 950 \
  $strip_x $strip_y "$backdrop"
screenshot f4_restart_locked
type_text "pw12"
xdotool key Return
wait_pixels "the password to unlock after the restart" $strip_x $strip_y "$BREVIX_BAND_RGB"
screenshot f4_unlocked
stop_brevix
echo "faults: the lock holds across a close from the lock screen"

# 5. The .qdx cut short. Its key is in the last bytes of the file, so
# nothing of it, the password included, can be read back: the damaged file
# is kept aside whole, the document opens with the default settings
# (unlocked), and its board is all there.
qdx=$base/workspace/$doc.qdx
half=$(($(stat -c %s "$qdx") / 2))
truncate -s $half "$qdx"
launch_brevix "$base"
click_at 150 255
wait_main_window
# shellcheck disable=SC2086
wait_still "the board" $notes_box
screenshot f5_opened
[[ -f $qdx.damaged && $(stat -c %s "$qdx.damaged") -eq $half ]] ||
  fail "the cut .qdx was not kept aside as it was"
# shellcheck disable=SC2086
n=$(changed "$notes_shot" "$SHOT" $(echo $notes_box | awk -v x="$X" -v y="$Y" '{print $1 + x, $2 + y, $3, $4}'))
((n < 200)) || fail "the notes are gone after the .qdx was cut ($n pixels differ)"
stop_brevix
echo "faults: a cut .qdx opens with its board, the damaged file kept aside"
echo "e2e_faults: ok"
