#!/usr/bin/env bash
# End to end: the Update program in a program directory with config.cfg
# (product 6 at 3.3.300) and a dummy Brevix. Services of the test's own on
# 127.0.0.1 (given to the test build of Update on its command line) offer
# 3.3.301 with a package made by brevix-pack. Update shows its captioned
# 500 x 200 window centred on the screen, fills the bar, replaces Brevix with
# the package's content (executable), records 3.3.301 in config.cfg, keeps
# the window open and exits with 0 when it is closed.
set -euo pipefail
update=$(realpath "$1")
pack=$(realpath "$2")
config_tool=$(realpath "$3")
xctl=$(realpath "$4")
out=${5:-$(mktemp -d)}
here=$(dirname "$(realpath "$0")")
# shellcheck source=../e2e/e2e_lib.sh
source "$here/../e2e/e2e_lib.sh"
start_xvfb 1920 1080

dir=$(scratch_dir)
cp "$update" "$dir/Update"
"$config_tool" write "$dir/config.cfg" 6 3 3 300
printf '#!/bin/sh\necho old build\n' >"$dir/Brevix"
chmod 644 "$dir/Brevix"
{
  printf '#!/bin/sh\necho new build 3.3.301\n'
  for i in $(seq 1 60); do printf '# line %02d of the new build, to give the package some length\n' "$i"; done
} >"$out/new-Brevix"
"$pack" pack "$out/new-Brevix" "$out/package.BIN"

log="$out/services.log"
: >"$log"
rm -f "$out/ports"
"$E2E_PYTHON" "$here/fake_services.py" "$out/package.BIN" "$out/ports" "$log" &
track $!
wait_for "$E2E_WAIT" "the services to start (their ports in $out/ports)" test -s "$out/ports"
read -r version_port package_port <"$out/ports" || fail "services did not start"

services_at=(127.0.0.1 "$version_port" "$package_port")
(cd "$dir" && exec ./Update "${services_at[@]}") &
pid=$!
track "$pid"
# SDL stores the title as UTF8_STRING, which xdotool's --name does not
# read: find the window by process, then check its caption.
wait_window "$pid" 30
caption=$(x_query xprop -id "$wid" _NET_WM_NAME)
[[ $caption == '_NET_WM_NAME(UTF8_STRING) = "Update..."' ]] || fail "caption: $caption"
window_geometry "$wid"
[[ "$WIDTH x $HEIGHT" == "500 x 200" ]] || fail "window size $WIDTH x $HEIGHT"
[[ "$X,$Y" == "710,440" ]] || fail "window position $X,$Y, not centred"

# The new version is recorded last, after the executable was replaced.
new_version_recorded() { [[ "$("$config_tool" read "$dir/config.cfg")" == "6 3.3.301 "* ]]; }
wait_for 30 "config.cfg to record 3.3.301" new_version_recorded
[[ "$("$config_tool" read "$dir/config.cfg")" == "6 3.3.301 "* ]] || fail "config.cfg: $("$config_tool" read "$dir/config.cfg")"
cmp "$dir/Brevix" "$out/new-Brevix" || fail "Brevix is not the package's content"
[[ -x "$dir/Brevix" ]] || fail "new Brevix is not executable"
[[ "$("$dir/Brevix")" == "new build 3.3.301" ]] || fail "new Brevix does not run"
[[ ! -e "$dir/bin" && ! -e "$dir/3.3.301.BIN" && ! -e "$dir/Brevix.new" ]] || fail "left-overs: $(ls "$dir")"

# The window: full bar over the track, percentage and status text.
wait_pixels "the full bar" 429 149 "0,168,0"
screenshot update
shot=$SHOT
[[ $(pixel_at "$shot" $((X + 30)) $((Y + 120))) == "0,168,0" ]] || fail "bar start $(pixel_at "$shot" $((X + 30)) $((Y + 120)))"
[[ $(pixel_at "$shot" $((X + 429)) $((Y + 149))) == "0,168,0" ]] || fail "bar end $(pixel_at "$shot" $((X + 429)) $((Y + 149)))"
[[ $(pixel_at "$shot" $((X + 430)) $((Y + 135))) == "21,21,21" ]] || fail "past the bar $(pixel_at "$shot" $((X + 430)) $((Y + 135)))"
[[ $(count_colour "$shot" $((X + 30)) $((Y + 120)) 400 30 0 168 0) -eq 12000 ]] || fail "bar is not 400 x 30"
# Text is anti-aliased: count the pixels that are not background.
[[ $(count_colour "$shot" $((X + 440)) $((Y + 120)) 60 25 21 21 21) -lt 1450 ]] || fail "no percentage text"
[[ $(count_colour "$shot" $((X + 30)) $((Y + 40)) 300 30 21 21 21) -lt 8900 ]] || fail "no status text"
convert "$shot" -crop "500x200+$X+$Y" +repage "$out/update-window.png"

grep -q '^hello 8201 product 6 tag update$' "$log" || fail "hello: $(cat "$log")"
grep -q '^request 8208 corvale/3/3.301.BIN$' "$log" || fail "request: $(cat "$log")"
wait_for "$E2E_WAIT" "a keep-alive in $log" grep -q '^keepalive' "$log"

# The window stays until it is closed. A second copy meanwhile ends at
# once with 0 and opens no window.
kill -0 "$pid" || fail "Update ended before its window was closed"
code=0
(cd "$dir" && timeout 20 ./Update "${services_at[@]}") || code=$?
[[ $code -eq 0 ]] || fail "second copy: exit code $code"
[[ $(x_query xdotool search --onlyvisible --class Update | wc -l) -eq 1 ]] || fail "a second window"
"$xctl" close "$wid"
code=0
wait "$pid" || code=$?
[[ $code -eq 0 ]] || fail "exit code $code"
# Without config.cfg there is nothing to update: exit 0, no window.
bare=$(scratch_dir)
cp "$update" "$bare/Update"
code=0
(cd "$bare" && timeout 20 ./Update "${services_at[@]}") || code=$?
[[ $code -eq 0 ]] || fail "without config.cfg: exit code $code"
[[ -z "$(ls -A "$bare" | grep -v '^Update$')" ]] || fail "files made without config.cfg: $(ls "$bare")"
echo "ok: screenshot $shot"
