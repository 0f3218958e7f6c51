#!/usr/bin/env bash
# Builds every test with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-sanitize/ beside build/ and runs them all. Any report, also from a
# process a test starts, fails the run. Leaks inside the distribution's own
# libraries are silenced by tools/sanitize-leaks.supp; the project's never are.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tree="$root/build-sanitize"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true CCACHE_COMPILERCHECK=content
sanitizers="-fsanitize=address,undefined"
if [ ! -f "$tree/build.ninja" ]; then
  cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTRELMOSKAR_BENCH=OFF \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g -fno-omit-frame-pointer $sanitizers -fno-sanitize-recover=all" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" >/dev/null
fi
cmake --build "$tree" -- -j"$(nproc)"

reports="$tree/reports"
rm -rf "$reports" && mkdir -p "$reports" "$tree/tmp"
export TMPDIR="$tree/tmp"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:log_path=$reports/asan"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan"
export LSAN_OPTIONS="suppressions=$root/tools/sanitize-leaks.supp:print_suppressions=0"
status=0
ctest --test-dir "$tree" --output-on-failure -j"$(nproc)" || status=$?
if compgen -G "$reports/*" >/dev/null; then
  cat "$reports"/*
  echo "sanitize.sh: reports in $reports" >&2
  exit 1
fi
exit "$status"
