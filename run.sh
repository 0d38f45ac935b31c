#!/usr/bin/env bash
# Builds Brevix (Release), installs Brevix and Update into dist/ and starts
# Brevix there. dist/ is the program directory and the base directory.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh tools/debian-packages.txt
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBREVIX_TESTS=OFF -DBREVIX_BENCH=OFF >/dev/null
targets=(Brevix brevix-chat)
[[ -f update/CMakeLists.txt ]] && targets+=(Update)
cmake --build build/release --target "${targets[@]}"
mkdir -p dist
install -m 755 build/release/Brevix dist/Brevix
install -m 755 build/release/tools/brevix-chat dist/brevix-chat
if [[ -f build/release/update/Update ]]; then install -m 755 build/release/update/Update dist/Update; fi
# A desktop entry and its icon (the note card of the tool strip's picture),
# for the applications menu; the window's class is Brevix too.
dist_dir=$(cd dist && pwd)
icon=gfx/res/BLACK_T_ADD_CASE_0.png
if command -v convert >/dev/null; then
  convert "$icon" -crop 26x26+17+4 +repage -filter point -resize 64x64 dist/brevix.png
else
  install -m 644 "$icon" dist/brevix.png
fi
cat >dist/brevix.desktop <<EOF
[Desktop Entry]
Type=Application
Name=Brevix
Comment=Case boards and AI-assisted writing
Exec="$dist_dir/Brevix"
Path=$dist_dir
Icon=$dist_dir/brevix.png
Terminal=false
Categories=Office;
StartupWMClass=Brevix
EOF
if [[ -z "${DISPLAY:-}" ]]; then
  echo "Brevix needs an X display and DISPLAY is not set; start it under Xvfb with: xvfb-run -a -s '-screen 0 1920x1080x24' ./run.sh"
  exit 1
fi
cd dist
exec ./Brevix "$@"
