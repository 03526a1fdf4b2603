#!/usr/bin/env bash
# Builds the tests of the libraries that link no Qt (base, rvf, dbase, book
# with platformbase and the FTP/HTTP client) and every fuzz replayer with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-san, then runs
# them: the unit tests, the peer tests of the table engine, and each fuzz
# corpus replayed once. Any sanitizer report fails the run.
#
#   scripts/sanitizer-tests.sh [JOBS]     (default: the number of CPUs)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${1:-$(nproc)}"

flags="-O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all"
launcher=()
if [ -n "${VANTLE_CCACHE:-}" ]; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# Build type None: only the flags above, so -O1 is not overridden.
cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=None "${launcher[@]}" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"

tests=(base_tests rvf_tests dbase_tests dbase_interop_tests dbase_memo_interop_tests
       dbase_index_interop_tests book_tests net_tests)
fuzzers=(rvf_reader_fuzzer rvf_component_stream_fuzzer fuzz_action_lines fuzz_book_archive
         fuzz_key_expression fuzz_index_file fuzz_dbf_table fuzz_memo_file)
cmake --build build-san -j"$jobs" --target "${tests[@]}" "${fuzzers[@]}"

pattern="^($(IFS='|'; echo "${tests[*]}"))\\.|^fuzz_replay\\.($(IFS='|'; echo "${fuzzers[*]}"))\$"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build-san -R "$pattern" --output-on-failure -j"$jobs"
