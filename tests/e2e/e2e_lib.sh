# The end-to-end scripts' shared opening and helpers, sourced by every
# script: a private Xvfb display, the program under test started and
# stopped, mouse and keyboard input, screenshots and pixel questions, and
# waits that poll for what the program shows instead of sleeping.
#
# A script sets, before it uses the helpers:
#   xctl   the helper built from xctl.c (window lookup, pixels, closing)
#   out    the folder the screenshots go to
# and, to run Brevix, `brevix` (the executable) and `base` (its base folder).
#
# Positions given to the input and pixel helpers are window coordinates:
# they are added to X and Y, the origin of the window under test, which
# window_geometry sets. Positions in screenshot files stay screen
# coordinates.
#
# Every wait has a time limit (E2E_WAIT seconds unless given) and, when it
# runs out, fails naming what it waited for and what it saw last; await and
# shot_when, which wait for a screenshot to pass a check, leave the verdict
# to the caller. Sections: SETUP, WAITS, WINDOWS, SCREEN, INPUT, BREVIX.

# Leaks inside the system's X and D-Bus libraries are not ours.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

E2E_WAIT=${E2E_WAIT:-20}

# The interpreter behind python3: a version manager's shim in front of it
# costs up to a second a call on a loaded machine, and the pixel questions
# ask it often.
E2E_PYTHON=$(python3 -c 'import sys; print(sys.executable)')

# fail MESSAGE: ends the script; the screen as it was goes to
# $out/failed.png for whoever reads the log.
fail() {
  echo "FAIL: $*" >&2
  if [[ -n ${DISPLAY:-} && -n ${out:-} && -z ${E2E_FAILING:-} ]]; then
    E2E_FAILING=1
    import -window root "$out/failed.png" 2>/dev/null && echo "screen at the failure: $out/failed.png" >&2
  fi
  exit 1
}

# now_ms: the wall clock in milliseconds.
now_ms() {
  local us=${EPOCHREALTIME/[.,]/}
  echo $((us / 1000))
}

# [SECTION] SETUP

E2E_TRACKED=()

# start_xvfb W H [ATOM...]: a private display of W x H, with the atoms a
# window manager would have made. Ends, with every tracked process, when the
# script ends.
start_xvfb() {
  local w=${1:-1920} h=${2:-1080}
  shift 2 || true
  E2E_SCREEN_W=$w
  E2E_SCREEN_H=$h
  # Servers that pick their number at the same moment have been seen to
  # end up on one display: one start at a time, until the number is known.
  local lock=/tmp/brevix-xvfb-start.lock
  if [[ ! -e $lock || -w $lock ]]; then
    exec 8>>"$lock"
    flock 8
  else
    exec 8>/dev/null # another user's lock file: start unlocked
  fi
  exec 9< <(Xvfb -displayfd 1 -screen 0 "${w}x${h}x24" -nolisten tcp -noreset 2>/dev/null 8>&- & echo "PID $!"; wait)
  local line
  read -r line <&9
  XVFB_PID=${line#PID }
  read -r XVFB_NUM <&9
  flock -u 8
  exec 8>&-
  export DISPLAY=":$XVFB_NUM"
  # The programs' base directories go in here (scratch_dir); it goes with
  # the display when the script ends.
  E2E_SCRATCH=$(mktemp -d)
  trap e2e_cleanup EXIT
  local atom
  for atom in "$@"; do "$xctl" intern "$atom"; done
}

# track PID: a background process the script started, ended at exit if it
# still runs.
track() { E2E_TRACKED+=("$1"); }

e2e_cleanup() {
  local p
  for p in "${E2E_TRACKED[@]}"; do kill "$p" 2>/dev/null || true; done
  kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$E2E_SCRATCH"
}

# scratch_dir: a fresh directory removed when the script ends.
scratch_dir() { mktemp -d -p "$E2E_SCRATCH"; }

# [SECTION] WAITS

# A left press that the program has not yet been seen to handle: the next
# one keeps its distance (see press_gap).
E2E_PRESS_MS=0
E2E_PRESS_SEEN=1

# A condition that held: whatever was pressed before has been handled.
e2e_seen() {
  if ((!E2E_PRESS_SEEN)); then
    E2E_PRESS_MS=$(now_ms)
    E2E_PRESS_SEEN=1
  fi
}

# wait_for SECONDS WHAT CMD...: runs CMD until it succeeds; fails naming WHAT
# after SECONDS, with what CMD saw last if it put that in E2E_SAW.
E2E_SAW=
wait_for() {
  local limit=$1 what=$2 end
  shift 2
  end=$(($(now_ms) + limit * 1000))
  E2E_SAW=
  until "$@"; do
    (($(now_ms) < end)) || fail "waited ${limit} s for ${what}${E2E_SAW:+; last saw $E2E_SAW}"
    sleep 0.1
  done
  e2e_seen
}

# await SECONDS NAME CHECK...: screenshots $out/NAME.png (in SHOT) until
# CHECK, which reads $SHOT, passes. Status 1 after SECONDS, with a note of
# what it waited for; the caller says what that means.
SHOT=
await() {
  local limit=$1 end
  SHOT="$out/$2.png"
  shift 2
  end=$(($(now_ms) + limit * 1000))
  while :; do
    screenshot_to "$SHOT"
    if "$@"; then
      e2e_seen
      return 0
    fi
    if (($(now_ms) >= end)); then
      echo "waited ${limit} s for '$*' in $SHOT" >&2
      return 1
    fi
    sleep 0.1
  done
}

# shot_when NAME CHECK...: screenshots $out/NAME.png as soon as CHECK holds,
# or after E2E_WAIT seconds with a note; the checks that follow judge it.
shot_when() { await "$E2E_WAIT" "$@" || true; }

# [SECTION] WINDOWS

# wait_window PID [SECONDS]: sets wid to a mapped, viewable window of PID.
wait_window() {
  local limit=${2:-$E2E_WAIT} end
  end=$(($(now_ms) + limit * 1000))
  until wid=$("$xctl" window "$1"); do
    kill -0 "$1" 2>/dev/null || fail "process $1 ended before it showed a window"
    (($(now_ms) < end)) || fail "waited ${limit} s for a window of process $1"
    sleep 0.1
  done
}

# x_query CMD...: prints the output of an X query (xdotool, xprop). A window
# the query walks past can vanish under it (BadWindow): it is asked again
# for a while.
x_query() {
  local end out
  end=$(($(now_ms) + 5000))
  until out=$("$@" 2>/dev/null); do
    (($(now_ms) < end)) || fail "no answer from: $*"
    sleep 0.1
  done
  printf '%s\n' "$out"
}

# window_geometry WID: sets X, Y, WIDTH and HEIGHT.
window_geometry() {
  local g
  g=$(x_query xdotool getwindowgeometry --shell "$1")
  [[ $g == *WIDTH=* ]] || fail "window $1 has no geometry"
  eval "$g"
}

# window_name WID: the window's title.
window_name() { x_query xdotool getwindowname "$1"; }

window_size_is() {
  window_geometry "$1"
  E2E_SAW="$WIDTH x $HEIGHT"
  [[ "$WIDTH,$HEIGHT" == "$2,$3" ]]
}

# wait_window_size WID W H
wait_window_size() { wait_for "$E2E_WAIT" "window $1 to be $2 x $3" window_size_is "$@"; }

window_place_is() {
  window_geometry "$1"
  E2E_SAW="$X,$Y,$WIDTH,$HEIGHT"
  [[ $E2E_SAW == "$2" ]]
}

# wait_window_place WID X,Y,W,H: until the window has that position and size.
wait_window_place() { wait_for "$E2E_WAIT" "window $1 at $2" window_place_is "$@"; }

window_name_is() {
  E2E_SAW="'$(window_name "$1")'"
  [[ $E2E_SAW == "'$2'" ]]
}

# wait_title WID TEXT
wait_title() { wait_for "$E2E_WAIT" "the title '$2'" window_name_is "$@"; }

# finish PID: waits for the process and expects exit code 0.
finish() {
  local code=0
  wait "$1" || code=$?
  [[ $code -eq 0 ]] || fail "exit code $code"
}

# [SECTION] SCREEN

# screenshot_to FILE: the whole screen, or the box SHOT_CROP ("WxH+X+Y") of
# it. Asked again when a window vanishes under it.
SHOT_CROP=
screenshot_to() {
  local end crop=()
  [[ -n $SHOT_CROP ]] && crop=(-crop "$SHOT_CROP" +repage)
  end=$(($(now_ms) + 5000))
  until import -window root "${crop[@]}" "$1" 2>/dev/null; do
    (($(now_ms) < end)) || fail "no screenshot $1"
    sleep 0.1
  done
}

# screenshot NAME: $out/NAME.png, also in SHOT.
screenshot() {
  SHOT="$out/$1.png"
  screenshot_to "$SHOT"
}

# pixels_are X Y RGB [X Y RGB...]: the screen shows colour RGB ("R,G,B")
# at window point (X, Y), at each point given, now.
pixels_are() {
  local c
  while (($# >= 3)); do
    c=$("$xctl" pixel $((X + $1)) $((Y + $2))) || fail "cannot read the screen"
    E2E_SAW="colour $c at $1,$2"
    [[ $c == "$3" ]] || return 1
    shift 3
  done
}
pixel_is_not() { ! pixels_are "$@"; }

# wait_pixels WHAT X Y RGB [X Y RGB...]: until the window shows each colour
# at its point.
wait_pixels() {
  local what=$1
  shift
  wait_for "$E2E_WAIT" "$what (colours ${*})" pixels_are "$@"
}

# wait_pixel_gone WHAT X Y RGB: until the window no longer shows RGB there.
wait_pixel_gone() {
  wait_for "$E2E_WAIT" "$1 (colour $4 at $2,$3 to go)" pixel_is_not "$2" "$3" "$4"
}

# colour_count_is_at_least X Y W H RGB MIN: at least MIN pixels of the
# window's box show colour RGB now.
colour_count_is_at_least() {
  local n
  n=$("$xctl" count $((X + $1)) $((Y + $2)) "$3" "$4" "$5") || fail "cannot read the screen"
  E2E_SAW="$n pixels of colour $5"
  ((n >= $6))
}

# wait_colour WHAT X Y W H RGB MIN: until at least MIN pixels of the box
# show RGB.
wait_colour() {
  local what=$1
  shift
  wait_for "$E2E_WAIT" "$what ($6 pixels of colour $5 in ${3}x$4+$1+$2)" colour_count_is_at_least "$@"
}

# mark NAME X Y W H: remembers how a box of the window looks now.
declare -A E2E_MARK
mark() {
  local box="$((X + $2)) $((Y + $3)) $4 $5"
  # shellcheck disable=SC2086
  "$xctl" grab $box "$E2E_SCRATCH/$1.mark" || fail "cannot read the screen"
  E2E_MARK[$1]=$box
}

# marked_changed NAME: pixels of the marked box that differ from the mark.
marked_changed() {
  # shellcheck disable=SC2086
  "$xctl" changed "$E2E_SCRATCH/$1.mark" ${E2E_MARK[$1]}
}
mark_differs() {
  local n
  n=$(marked_changed "$1") || fail "cannot read the screen"
  E2E_SAW="$n pixels changed"
  ((n > ${2:-0}))
}
mark_matches() { ! mark_differs "$@"; }

# looks_alike X1 Y1 X2 Y2 W H: the W x H box at (X2, Y2) shows exactly what
# the one at (X1, Y1) shows.
looks_alike() {
  local n
  mark alike "$1" "$2" "$5" "$6"
  n=$("$xctl" changed "$E2E_SCRATCH/alike.mark" $((X + $3)) $((Y + $4)) "$5" "$6") ||
    fail "cannot read the screen"
  E2E_SAW="$n pixels differ"
  ((n == 0))
}

# wait_change WHAT NAME [MIN]: until more than MIN pixels of the marked box
# changed.
wait_change() {
  wait_for "$E2E_WAIT" "$1 (a change in box '$2')" mark_differs "$2" "${3:-0}"
}

# wait_unchanged WHAT NAME [MAX]: until the marked box looks as when it was
# marked again (MAX pixels aside).
wait_unchanged() {
  wait_for "$E2E_WAIT" "$1 (box '$2' as marked)" mark_matches "$2" "${3:-0}"
}

# wait_still WHAT X Y W H [MAX]: until the box shows the same picture twice,
# a quarter of a second (several frames) apart, MAX pixels aside: whatever
# moved there has come to rest.
box_rests() {
  mark still "$1" "$2" "$3" "$4"
  sleep 0.25
  mark_matches still "${5:-0}"
}
wait_still() {
  local what=$1
  shift
  wait_for "$E2E_WAIT" "$what to come to rest" box_rests "$@"
}

# colourful FILE X Y W H: pixels of the screen box (screen coordinates)
# of screenshot FILE that are clearly coloured (a photo), not grey or white.
colourful() {
  "$E2E_PYTHON" - "$@" <<'PY'
import subprocess, sys
f, x, y, w, h = sys.argv[1], *map(int, sys.argv[2:])
raw = subprocess.run(["convert", f, "-crop", f"{w}x{h}+{x}+{y}", "rgb:-"],
                     capture_output=True, check=True).stdout
n = 0
for i in range(0, len(raw) - 2, 3):
    r, g, b = raw[i], raw[i + 1], raw[i + 2]
    n += max(r, g, b) - min(r, g, b) > 60
print(n)
PY
}

# pixel_at FILE X Y -> "R,G,B" (0-255)
pixel_at() {
  convert "$1" -format '%[fx:int(255*p{'"$2,$3"'}.r)],%[fx:int(255*p{'"$2,$3"'}.g)],%[fx:int(255*p{'"$2,$3"'}.b)]' info:
}

# count_colour FILE X Y W H R G B -> number of pixels of that colour in the box
count_colour() {
  convert "$1" -crop "$4x$5+$2+$3" +repage -fill black +opaque "rgb($6,$7,$8)" \
    -fill white -opaque "rgb($6,$7,$8)" -format '%[fx:int(mean*w*h+0.5)]' info:
}

# count_dark FILE X Y W H PERCENT -> pixels darker than PERCENT grey in the box
count_dark() {
  convert "$1" -crop "$4x$5+$2+$3" +repage -colorspace gray -threshold "$6%" -negate \
    -format '%[fx:int(mean*w*h+0.5)]' info:
}

# changed FILE1 FILE2 X Y W H -> pixels that differ between two screenshots
# inside a box
changed() {
  convert "$1" "$2" -compose difference -composite -crop "$5x$6+$3+$4" +repage \
    -threshold 1% -format '%[fx:int(mean*w*h+0.5)]' info:
}

# [SECTION] INPUT

# The program tells a double click from two clicks by the time between the
# presses as it handles them: a left press waits until 0.4 s after the
# previous one was seen handled (a wait after it succeeded) or, if none was,
# sent.
press_gap() {
  local left=$((E2E_PRESS_MS + 400 - $(now_ms)))
  ((left <= 0)) || sleep "$(printf '0.%03d' "$left")"
}
pressed() {
  E2E_PRESS_MS=$(now_ms)
  E2E_PRESS_SEEN=0
}

# at X Y: the mouse to window point (X, Y).
at() { xdotool mousemove $((X + $1)) $((Y + $2)); }

# click_at X Y: a left click at window point (X, Y).
click_at() {
  press_gap
  xdotool mousemove $((X + $1)) $((Y + $2)) click 1
  pressed
}

# double_click_at X Y
double_click_at() {
  press_gap
  xdotool mousemove $((X + $1)) $((Y + $2)) click --repeat 2 --delay 80 1
  pressed
}

# right_click_at X Y
right_click_at() { xdotool mousemove $((X + $1)) $((Y + $2)) click 3; }

# press_at X Y: the left button down at window point (X, Y), until
# `xdotool mouseup 1`.
press_at() {
  press_gap
  at "$1" "$2"
  xdotool mousedown 1
  pressed
}

# drag X1 Y1 X2 Y2: the left button pressed at one window point, moved to
# the other in eight steps, released.
drag() {
  local i
  press_at "$1" "$2"
  for i in 1 2 3 4 5 6 7 8; do
    at $(($1 + ($3 - $1) * i / 8)) $(($2 + ($4 - $2) * i / 8))
  done
  xdotool mouseup 1
}

# Characters beyond ASCII are bound to spare keycodes once, for the rest of
# the script, because xdotool's own temporary binding races with the
# client's key lookup. Keycodes held by a modifier (Xvfb puts 203 and
# 205-207 there) are skipped: they would act as modifiers whatever they are
# bound to.
declare -A E2E_KEYSYM
E2E_NEXT_KEYCODE=210
E2E_MODIFIER_KEYCODES=

# bind_keys TEXT: binds TEXT's characters beyond ASCII now. A script that
# types them while the program runs binds them first, before the program
# starts, so no binding changes under it.
bind_keys() {
  local text=$1 i ch cp bindings=()
  if [[ -z $E2E_MODIFIER_KEYCODES ]]; then
    E2E_MODIFIER_KEYCODES=$(xmodmap -pm | grep -o '(0x[0-9a-f]*)' | tr -d '()' |
      xargs -n1 printf '%d\n')
  fi
  for ((i = 0; i < ${#text}; i++)); do
    ch=${text:i:1}
    printf -v cp '%04X' "'$ch"
    if ((16#$cp < 128)) || [[ -n ${E2E_KEYSYM[$ch]:-} ]]; then continue; fi
    while grep -qx "$E2E_NEXT_KEYCODE" <<<"$E2E_MODIFIER_KEYCODES"; do
      E2E_NEXT_KEYCODE=$((E2E_NEXT_KEYCODE + 1))
    done
    bindings+=(-e "keycode $E2E_NEXT_KEYCODE = U$cp U$cp")
    E2E_KEYSYM[$ch]=U$cp
    E2E_NEXT_KEYCODE=$((E2E_NEXT_KEYCODE + 1))
  done
  ((${#bindings[@]} == 0)) || xmodmap "${bindings[@]}" || fail "cannot bind keys for '$text'"
}

# type_text TEXT: types TEXT, ASCII with xdotool's type, the rest through
# the bound keycodes.
type_text() {
  local text=$1 i ch run='' keys=()
  bind_keys "$text"
  for ((i = 0; i <= ${#text}; i++)); do
    ch=${text:i:1}
    if [[ -n $ch && -z ${E2E_KEYSYM[$ch]:-} ]]; then
      ((${#keys[@]} == 0)) || xdotool key --delay 40 "${keys[@]}"
      keys=()
      run+=$ch
    else
      [[ -z $run ]] || xdotool type --delay 40 -- "$run"
      run=''
      [[ -z $ch ]] || keys+=("${E2E_KEYSYM[$ch]}")
    fi
  done
  ((${#keys[@]} == 0)) || xdotool key --delay 40 "${keys[@]}"
}

# [SECTION] BREVIX

# Colours of Brevix's screens (a fresh document's default set).
BREVIX_PAGE_RGB="252,252,252"   # the start page's background
BREVIX_DIALOG_RGB="227,232,236" # the file dialog's title bar
BREVIX_BAND_RGB="202,213,221"   # the main window's tool strip
BREVIX_SELECTED_RGB="60,141,222" # the frame of the selected note
BREVIX_BOX_RGB="230,240,247"    # the new-note box's title bar
BREVIX_CARET_RGB="1,1,1"        # the text caret, a colour nothing else uses

# window_shows WID W H X Y RGB: window WID is W x H, centred on the screen,
# and shows RGB at its point (X, Y). X, Y, WIDTH and HEIGHT are read afresh
# each time: a window that changes size moves a moment later.
window_shows() {
  window_place_is "$1" "$(((E2E_SCREEN_W - $2) / 2)),$(((E2E_SCREEN_H - $3) / 2)),$2,$3" &&
    pixels_are "$4" "$5" "$6"
}

# launch_brevix DIR [ARGS...]: starts "$brevix" in the base directory DIR
# (temp folder DIR/tmp), output to $brevix_log.out and .err if that is set.
# Returns with pid and wid set once the start page (1100 x 690, centred) is
# drawn, X and Y at its origin.
launch_brevix() {
  local dir=$1
  shift
  mkdir -p "$dir/tmp"
  if [[ -n ${brevix_log:-} ]]; then
    (cd "$dir" && TMPDIR="$dir/tmp" exec "$brevix" "$@") >"$brevix_log.out" 2>"$brevix_log.err" &
  else
    (cd "$dir" && TMPDIR="$dir/tmp" exec "$brevix" "$@") &
  fi
  pid=$!
  track "$pid"
  wait_window "$pid"
  wait_for "$E2E_WAIT" "the start page" window_shows "$wid" 1100 690 1050 400 "$BREVIX_PAGE_RGB"
}

# wait_main_window: until the main window (1800 x 950 by default, centred)
# shows its tool strip; sets X, Y, WIDTH and HEIGHT.
wait_main_window() {
  wait_for "$E2E_WAIT" "the main window" window_shows "$wid" 1800 950 600 138 "$BREVIX_BAND_RGB"
}

# create_document NAME: on the start page, "创建文档", type the name,
# Enter; returns once the main window is up. The note radar, on by
# default, is switched off (radar_off) unless E2E_RADAR is 1: its circles
# cross every part of the board the scripts look at.
create_document() {
  click_at 560 106
  wait_pixels "the file dialog" 400 125 "$BREVIX_DIALOG_RGB"
  type_text "$1"
  xdotool key Return
  wait_main_window
  [[ ${E2E_RADAR:-0} == 1 ]] || radar_off
}

# radar_off: the options panel ("选项", top right), its "便签雷达" switch
# off, the panel closed again. The option is kept with the program's
# options, for every later start in the same base folder.
radar_off() {
  local switch_x=325 switch_y=157 on="68,150,213" off="243,245,247" left_panel="202,213,221"
  click_at 1745 105
  switch_shown() { pixels_are $switch_x $switch_y "$on" || pixels_are $switch_x $switch_y "$off"; }
  wait_for "$E2E_WAIT" "the options panel's radar switch" switch_shown
  if pixels_are $switch_x $switch_y "$on"; then
    click_at $switch_x $switch_y
    wait_pixel_gone "the radar switched off" $switch_x $switch_y "$on"
  fi
  click_at 1745 105
  wait_pixels "the options panel to close" $switch_x $switch_y "$left_panel"
}

# start_brevix NAME: starts "$brevix" in "$base" and goes through the start
# page: the first run creates the document NAME, later runs open the first
# row of the recent list. Sets pid, wid and the window geometry.
start_brevix() {
  launch_brevix "$base"
  if [[ ! -f "$base/workspace/$1.qdx" ]]; then
    create_document "$1"
  else
    click_at 150 255
    wait_main_window
  fi
}

# new_note NAME ACTION...: ACTION (a key or a click) opens the new-note box
# (its title bar at (950, 415) while the first note's place is in view);
# types NAME into it and Enter. Returns once the new note lies over the
# first note's place, (767, 409) of the main window: there, or 24 px right
# of and below it while a note's corner holds that spot.
new_note() {
  local name=$1
  shift
  mark new_note_title 775 412 80 22 # the title of the note on that place
  "$@"
  wait_pixels "the new-note box" 950 415 "$BREVIX_BOX_RGB"
  type_text "$name"
  xdotool key Return
  wait_pixel_gone "the new-note box to close" 950 415 "$BREVIX_BOX_RGB"
  wait_change "the note '$name' on the first note's place" new_note_title 20
}

# wait_caret WHAT X Y W H: until the caret (2 x 14 px, shown every other
# half second) shows in the window's box; only the body that has the
# keyboard draws one.
wait_caret() { wait_colour "$1" "$2" "$3" "$4" "$5" "$BREVIX_CARET_RGB" 20; }

# stop_brevix: closes the window as a window manager would and expects exit
# code 0.
stop_brevix() {
  "$xctl" close "$wid"
  finish "$pid"
  pid=
}
