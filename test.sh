#!/usr/bin/env bash
# Builds everything with AddressSanitizer + UndefinedBehaviorSanitizer and
# runs every test (unit, end-to-end under Xvfb); then, with clang, builds the
# libFuzzer targets and runs each for a bounded time.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh tools/debian-packages.txt tools/debian-packages-test.txt
jobs=$(nproc)

# Includes go down the layers only.
tools/check-layers.sh

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBREVIX_SANITIZE=ON
cmake --build build/asan -j"$jobs"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Unit tests with leak detection: what a test or the program allocates is freed.
(cd build/asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  ctest --output-on-failure -j"$jobs" --timeout 600 -LE e2e)
# The end-to-end runs start the real program, whose X, font and sound
# libraries keep allocations of their own until the process ends.
(cd build/asan && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
  ctest --output-on-failure -j"$jobs" --timeout 600 -L e2e)

if command -v clang++ >/dev/null; then
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBREVIX_FUZZ=ON
  # Only the fuzz targets and what they link.
  mapfile -t fuzz_targets < <(ninja -C build/fuzz -t targets all | sed -n 's/^\(fuzz_[a-z_]*\): .*/\1/p' | sort -u)
  cmake --build build/fuzz -j"$jobs" --target "${fuzz_targets[@]}"
  (cd build/fuzz && ctest --output-on-failure -j"$jobs" --timeout 300)
fi

# The tests of the folders whose threads share records (the workers with the
# store, net, Update) again under ThreadSanitizer, with g++: a data race
# fails its test like a failed check.
CC=gcc CXX=g++ cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBREVIX_TSAN=ON \
  -DBREVIX_BENCH=OFF "-DBREVIX_TEST_DIRS=store;net;update"
# Only the test programs of those folders and what they link.
mapfile -t tsan_targets < <(ninja -C build/tsan -t targets all |
  sed -n 's|^tests/[a-z]*/\([a-z_]*\): CXX_EXECUTABLE_LINKER.*|\1|p' | sort -u)
cmake --build build/tsan -j"$jobs" --target "${tsan_targets[@]}"
(cd build/tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --output-on-failure -j"$jobs" --timeout 600)
