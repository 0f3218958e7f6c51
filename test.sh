#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh
tools/build.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"
# The text browser's benchmark (headless; it reports its bars, it never fails the run).
if [ -x build/bench/textbrow_bench ]; then
  QT_QPA_PLATFORM=offscreen build/bench/textbrow_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
fi
