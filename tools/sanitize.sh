#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-sanitize/ beside build/ and runs them. It fails on a sanitizer report,
# also from a process a test starts, and on a failed test; nothing else.
# Leaks inside the distribution's own libraries are silenced by
# tools/sanitize-leaks.supp; the project's never are.
#
#   tools/sanitize.sh                       every test binary
#   tools/sanitize.sh platform_tests ...    only these (built and run)
#
# It builds and runs with one job per core, at most four (SANITIZE_JOBS sets
# another count); the binaries that run stations against the record engine's
# lock limits never run at once (CTest's resource lock "stations"), and each
# binary may take an hour, the sanitizers' slowdown on a loaded machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tree="$root/build-sanitize"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true CCACHE_COMPILERCHECK=content
sanitizers="-fsanitize=address,undefined"
if [ -n "${SANITIZE_JOBS:-}" ]; then
  jobs=$SANITIZE_JOBS
else
  jobs=$(nproc)
  if ((jobs > 4)); then jobs=4; fi
fi

cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTRELMOSKAR_BENCH=OFF \
  -DTRELMOSKAR_TEST_TIMEOUT=3600 \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g -fno-omit-frame-pointer $sanitizers -fno-sanitize-recover=all" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" >/dev/null
selection=()
if (($#)); then
  cmake --build "$tree" --target "$@" -- -j"$jobs"
  pattern=$(IFS='|'; echo "$*")
  selection=(-R "^($pattern)\$")
else
  cmake --build "$tree" -- -j"$jobs"
fi

reports="$tree/reports"
rm -rf "$reports" && mkdir -p "$reports" "$tree/tmp"
export TMPDIR="$tree/tmp"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:log_path=$reports/asan"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan"
export LSAN_OPTIONS="suppressions=$root/tools/sanitize-leaks.supp:print_suppressions=0"
status=0
start=$SECONDS
ctest --test-dir "$tree" --output-on-failure -j"$jobs" "${selection[@]}" || status=$?
echo "sanitize.sh: tests ran $((SECONDS - start)) s with $jobs jobs" >&2
if compgen -G "$reports/*" >/dev/null; then
  cat "$reports"/*
  echo "sanitize.sh: reports in $reports" >&2
  exit 1
fi
exit "$status"
