#!/usr/bin/env bash
# End to end: a test build of Brevix asks a version service of the test's
# own on 127.0.0.1, which offers 3.3.301 with summary 5. The update panel,
# opened from the program menu of the left panel (whose menu button carries
# the update badge), shows "发现新版本！3.3.301" and its summary; "立即更新"
# ends Brevix, which starts Update from its program directory and waits for
# it. Update (the Update end-to-end test's build, pointed at that test's
# services) replaces Brevix with the package's content; when its window is
# closed Update ends, and then Brevix, with 0.
set -euo pipefail
brevix=$(realpath "$1")
update=$(realpath "$2")
pack=$(realpath "$3")
config_tool=$(realpath "$4")
xctl=$(realpath "$5")
out=${6:-$(mktemp -d)}
here=$(dirname "$(realpath "$0")")
# shellcheck source=../e2e/e2e_lib.sh
source "$here/../e2e/e2e_lib.sh"
start_xvfb 1920 1080 _MOTIF_WM_HINTS

base=$(scratch_dir)
"$config_tool" write "$base/config.cfg" 6 3 3 300

# The Update end-to-end test's services: the version offer and the package.
{
  printf '#!/bin/sh\necho new build 3.3.301\n'
  for i in $(seq 1 40); do printf '# line %02d of the new build\n' "$i"; done
} >"$out/new-Brevix"
"$pack" pack "$out/new-Brevix" "$out/package.BIN"
log="$out/services.log"
: >"$log"
rm -f "$out/ports" "$out/version_port"
"$E2E_PYTHON" "$here/../e2e_update/fake_services.py" "$out/package.BIN" "$out/ports" "$log" &
track $!
# The main program's own version service.
"$E2E_PYTHON" "$here/version_service.py" "$out/version_port" "$log" 3 3 301 5 &
track $!
wait_for "$E2E_WAIT" "the services to start" test -s "$out/ports" -a -s "$out/version_port"
read -r update_version_port package_port <"$out/ports"
read -r main_version_port <"$out/version_port"

# Update in the program directory: the test build, told where the services are.
cp "$update" "$base/Update.bin"
printf '#!/bin/sh\nexec "$(dirname "$0")/Update.bin" 127.0.0.1 %s %s\n' \
  "$update_version_port" "$package_port" >"$base/Update"
chmod +x "$base/Update"

# Brevix runs from the program directory, where Update replaces it.
cp "$brevix" "$base/Brevix"
brevix="$base/Brevix"
launch_brevix "$base" 127.0.0.1 "$main_version_port"
wait_for "$E2E_WAIT" "the version query in $log" grep -q '^query 8200 version 3030300 product 6 language 2052$' "$log"
create_document case1
screenshot u_main

# The left panel's menu button carries the badge: a red disc at (26, 10).
badge_red() {
  local r g b
  IFS=, read -r r g b <<<"$("$xctl" pixel $((X + 31)) $((Y + 15)))"
  E2E_SAW="colour $r,$g,$b"
  ((r > 200 && g < 60 && b < 60))
}
wait_for "$E2E_WAIT" "the update badge on the menu button" badge_red

# The program menu: its first item opens the update panel at (W - 410, H - 100).
mark program_menu 40 40 80 20
click_at 20 15
wait_change "the program menu" program_menu 20
at 70 49
sleep 0.5
click_at 70 49
panel_x=$((1800 - 410)) panel_y=$((950 - 100))
# button_ink FILE COLD|HOT: pixels of the "立即更新" box near 0xff0707c6
# (cold) or 0xff7272fd (hot); the text is smoothed, so near, not equal.
button_ink() {
  local rule='(b > 0.6 && r < 0.2) ? 1 : 0'
  [[ $2 == HOT ]] && rule='(b > 0.9 && r > 0.3 && r < 0.6) ? 1 : 0'
  convert "$1" -crop "60x19+$((X + panel_x + 320))+$((Y + panel_y + 70))" +repage \
    -fx "$rule" -format '%[fx:int(mean*w*h+0.5)]' info:
}
panel_shown() {
  screenshot u_panel
  E2E_SAW="$(button_ink "$SHOT" COLD) button pixels"
  (($(button_ink "$SHOT" COLD) > 10))
}
wait_for "$E2E_WAIT" "the update panel's button in 0xff0707c6" panel_shown
convert "$SHOT" -crop "400x100+$((X + panel_x))+$((Y + panel_y))" +repage "$out/update-panel.png"
# Text is drawn: the head and the summary rows hold pixels that are not
# the panel's background (234, 239, 243).
[[ $(count_colour "$SHOT" $((X + panel_x + 20)) $((Y + panel_y + 14)) 200 20 234 239 243) -lt 3800 ]] ||
  fail "no head text"
[[ $(count_colour "$SHOT" $((X + panel_x + 20)) $((Y + panel_y + 40)) 250 20 234 239 243) -lt 4800 ]] ||
  fail "no summary text"
# Under the mouse the button takes 0xff7272fd. The hover step looks at the
# position the frame before took: a second, one-pixel move gives it one
# frame with the mouse already over the button.
at $((panel_x + 349)) $((panel_y + 79))
sleep 0.3
at $((panel_x + 350)) $((panel_y + 79))
button_hot() {
  screenshot u_panel_hot
  (($(button_ink "$SHOT" HOT) > 10 && $(button_ink "$SHOT" COLD) == 0))
}
wait_for "$E2E_WAIT" "the button's hover colour 0xff7272fd" button_hot

# "立即更新": Brevix ends and starts Update, which shows its window.
brevix_pid=$pid
click_at $((panel_x + 350)) $((panel_y + 79))
update_pid() { pgrep -f "$base/Update.bin" | head -1 | grep .; }
wait_for 30 "Update to start" eval "update_pid >/dev/null"
upid=$(update_pid)
wait_window "$upid" 30
uwid=$wid
kill -0 "$brevix_pid" || fail "Brevix did not wait for Update"
! xdotool search --onlyvisible --pid "$brevix_pid" >/dev/null 2>&1 || fail "Brevix's window is still shown"
new_version_recorded() { [[ "$("$config_tool" read "$base/config.cfg")" == "6 3.3.301 "* ]]; }
wait_for 30 "config.cfg to record 3.3.301" new_version_recorded
cmp "$base/Brevix" "$out/new-Brevix" || fail "Brevix is not the package's content"
screenshot u_update
grep -q '^hello 8201 product 6 tag update$' "$log" || fail "Update's hello: $(cat "$log")"
grep -q '^request 8208 corvale/3/3.301.BIN$' "$log" || fail "package request: $(cat "$log")"
# Closing Update ends it, and then Brevix, with 0.
"$xctl" close "$uwid"
finish "$brevix_pid"
echo "ok: screenshots $out/update-panel.png $out/u_update.png"
