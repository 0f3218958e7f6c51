#!/usr/bin/env bash
# Configures (once) and builds everything with Ninja and ccache.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true CCACHE_COMPILERCHECK=content
# TRELMOSKAR_WERROR=ON (as CI sets it) makes every compiler warning an error.
if [ ! -f "$root/build/build.ninja" ] || [ -n "${TRELMOSKAR_WERROR:-}" ]; then
  cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    ${TRELMOSKAR_WERROR:+-DTRELMOSKAR_WERROR="$TRELMOSKAR_WERROR"} >/dev/null
fi
cmake --build "$root/build" -- -j"$(nproc)"
