#!/usr/bin/env bash
# Builds, with AddressSanitizer and UndefinedBehaviorSanitizer in build-san,
# every test program that opens no window (the label "nowindow", which the
# build gives each program that links no Qt Widgets: the libraries without
# Qt, the plain files of the widgets, and the peer tests of the table engine,
# the ZIP work and the FTP client) and every fuzz target's replayer, then runs
# them once each: the tests, and each fuzz corpus replayed. Any sanitizer
# report fails the run.
#
#   scripts/sanitizer-tests.sh [JOBS]     (default: the number of CPUs)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${1:-$(nproc)}"

flags="-O1 -g1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all"
launcher=()
if [ -n "${VANTLE_CCACHE:-}" ]; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# Build type None: only the flags above, so -O1 is not overridden. Line
# tables (-g1) are all a sanitizer report needs, and cost less to build.
cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=None "${launcher[@]}" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined"

# Every fuzz target: each has a replay test over its corpus folder.
mapfile -t fuzzers < <(ctest --test-dir build-san -N -L fuzz_replay |
                       sed -n 's/^ *Test *#[0-9]*: fuzz_replay\.\([A-Za-z0-9_]*\)$/\1/p')
if [ "${#fuzzers[@]}" -eq 0 ]; then
  echo "no fuzz replay tests found" >&2
  exit 1
fi
cmake --build build-san -j"$jobs" --target nowindow_tests "${fuzzers[@]}"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Leaks that system libraries keep for themselves (see the file).
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp"
# Each program once: the second locale's pass is the main build's.
selection=(-L '^(nowindow|fuzz_replay)$' -LE '^second_locale$')
listed=$(ctest --test-dir build-san -N "${selection[@]}")
if ! grep -q '^ *Test *#[0-9]*: [A-Za-z0-9_]*_tests\.' <<<"$listed"; then
  echo "no test program without a window found" >&2
  exit 1
fi
ctest --test-dir build-san "${selection[@]}" --output-on-failure -j"$jobs"
