#!/usr/bin/env bash
# Builds, with AddressSanitizer and UndefinedBehaviorSanitizer in build-san,
# every test program that needs no window system (the libraries without Qt,
# the plain files of the widgets, and the peer tests of the table engine, the
# ZIP work and the FTP client) and every fuzz target's replayer, then runs
# them: the tests, and each fuzz corpus replayed once. Any sanitizer report
# fails the run.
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

# The test programs that open no window (the JPEG decoding links Qt's image
# classes only).
tests=(base_tests rvf_tests rtf_tests dbase_tests dbase_locale_tests dbase_interop_tests
       dbase_memo_interop_tests dbase_index_interop_tests book_tests net_tests sheet_tests
       media_formats_tests web_logic_tests widgets_files_tests zipftp_zip_tests zipftp_ftp_tests
       platform_tests)
# Every fuzz target: each has a replay test over its corpus folder.
mapfile -t fuzzers < <(ctest --test-dir build-san -N -L fuzz_replay |
                       sed -n 's/^ *Test *#[0-9]*: fuzz_replay\.\([A-Za-z0-9_]*\)$/\1/p')
if [ "${#fuzzers[@]}" -eq 0 ]; then
  echo "no fuzz replay tests found" >&2
  exit 1
fi
cmake --build build-san -j"$jobs" --target "${tests[@]}" "${fuzzers[@]}"

pattern="^($(IFS='|'; echo "${tests[*]}"))\\.|^fuzz_replay\\."
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Leaks that system libraries keep for themselves (see the file).
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp"
ctest --test-dir build-san -R "$pattern" --output-on-failure -j"$jobs"
