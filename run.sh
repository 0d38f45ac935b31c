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
if [[ -z "${DISPLAY:-}" ]]; then
  echo "Brevix needs an X display and DISPLAY is not set; start it under Xvfb with: xvfb-run -a -s '-screen 0 1920x1080x24' ./run.sh"
  exit 1
fi
cd dist
exec ./Brevix "$@"
