# Shared helpers for the end-to-end tests: a private Xvfb display, pixel
# reads from screenshots. Sourced by the test scripts.

# Leaks inside the system's X and D-Bus libraries are not ours.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

start_xvfb() {
  local w=${1:-1920} h=${2:-1080}
  exec 9< <(Xvfb -displayfd 1 -screen 0 "${w}x${h}x24" -nolisten tcp -noreset 2>/dev/null & echo "PID $!"; wait)
  local line
  read -r line <&9
  XVFB_PID=${line#PID }
  read -r XVFB_NUM <&9
  export DISPLAY=":$XVFB_NUM"
  # The programs' base directories go in here (scratch_dir); it goes with
  # the display when the script ends.
  E2E_SCRATCH=$(mktemp -d)
  trap e2e_cleanup EXIT
}

e2e_cleanup() {
  kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$E2E_SCRATCH"
}

# scratch_dir: a fresh directory removed when the script ends.
scratch_dir() { mktemp -d -p "$E2E_SCRATCH"; }

# pixel_at FILE X Y -> "R,G,B" (0-255)
pixel_at() {
  convert "$1" -format '%[fx:int(255*p{'"$2,$3"'}.r)],%[fx:int(255*p{'"$2,$3"'}.g)],%[fx:int(255*p{'"$2,$3"'}.b)]' info:
}

# count_colour FILE X Y W H R G B -> number of pixels of that colour in the box
count_colour() {
  convert "$1" -crop "$4x$5+$2+$3" +repage -fill black +opaque "rgb($6,$7,$8)" \
    -fill white -opaque "rgb($6,$7,$8)" -format '%[fx:int(mean*w*h+0.5)]' info:
}

fail() { echo "FAIL: $*" >&2; exit 1; }

# type_text TEXT: types ASCII with xdotool; every other character is first
# bound to a spare keycode for the rest of the test, because xdotool's own
# temporary binding races with the client's key lookup. Keycodes held by a
# modifier (Xvfb puts 203 and 205-207 there) are skipped: they would act as
# modifiers whatever they are bound to.
declare -A XKB_BOUND
XKB_NEXT_KEYCODE=210
type_text() {
  local text=$1 i ch cp busy
  for ((i = 0; i < ${#text}; i++)); do
    ch=${text:i:1}
    cp=$(printf '%s' "$ch" | python3 -c 'import sys; print("%04X" % ord(sys.stdin.read()))')
    if [[ $((16#$cp)) -lt 128 ]]; then
      xdotool type --delay 40 -- "$ch"
      continue
    fi
    if [[ -z "${XKB_BOUND[$cp]:-}" ]]; then
      busy=$(xmodmap -pm | grep -o '(0x[0-9a-f]*)' | tr -d '()' | xargs -n1 printf '%d\n')
      while grep -qx "$XKB_NEXT_KEYCODE" <<<"$busy"; do XKB_NEXT_KEYCODE=$((XKB_NEXT_KEYCODE + 1)); done
      xmodmap -e "keycode $XKB_NEXT_KEYCODE = U$cp U$cp" 2>/dev/null
      XKB_BOUND[$cp]=1
      XKB_NEXT_KEYCODE=$((XKB_NEXT_KEYCODE + 1))
      sleep 0.2
    fi
    xdotool key --delay 40 "U$cp"
  done
}

# Brevix's start page is 1100 x 690, centred on the screen.
start_page_origin() {
  local sw sh
  read -r sw sh < <(xdpyinfo | sed -n 's/.*dimensions: *\([0-9]*\)x\([0-9]*\).*/\1 \2/p')
  PAGE_X=$(((sw - 1100) / 2))
  PAGE_Y=$(((sh - 690) / 2))
}

# wait_window_size WID W H: up to 15 s.
wait_window_size() {
  local i
  for ((i = 0; i < 150; i++)); do
    eval "$(xdotool getwindowgeometry --shell "$1")"
    [[ "$WIDTH,$HEIGHT" == "$2,$3" ]] && return 0
    sleep 0.1
  done
  fail "window is $WIDTH x $HEIGHT, not $2 x $3"
}

# create_document WID NAME: on the start page, "创建文档", type the name,
# Enter; returns once the main window (1800 x 950 by default) is up.
create_document() {
  start_page_origin
  xdotool mousemove $((PAGE_X + 560)) $((PAGE_Y + 106)) click 1
  sleep 1
  type_text "$2"
  xdotool key Return
  wait_window_size "$1" 1800 950
  sleep 0.5
}

# start_brevix NAME: starts "$brevix" in the base directory "$base" (temp
# folder "$base/tmp") and goes through the start page: the first run
# creates the document NAME, later runs open the first row of the recent
# list. Sets pid, wid and the window geometry (X, Y, WIDTH, HEIGHT).
start_brevix() {
  (cd "$base" && TMPDIR="$base/tmp" exec "$brevix") &
  pid=$!
  wid=$(xdotool search --sync --onlyvisible --pid "$pid" | head -1)
  [[ -n "$wid" ]] || fail "no window"
  sleep 1
  if [[ ! -f "$base/workspace/$1.qdx" ]]; then
    create_document "$wid" "$1"
  else
    start_page_origin
    xdotool mousemove $((PAGE_X + 150)) $((PAGE_Y + 255)) click 1
    wait_window_size "$wid" 1800 950
  fi
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$wid")"
}

# stop_brevix: closes the window as a window manager would ("$xclose") and
# expects exit code 0.
stop_brevix() {
  "$xclose" "$wid"
  local code=0
  wait "$pid" || code=$?
  pid=
  [[ $code -eq 0 ]] || fail "exit code $code"
}
