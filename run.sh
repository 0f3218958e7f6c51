#!/usr/bin/env bash
# Installs what is missing, builds, creates the demo installation on first
# start and starts qov in it.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"
tools/setup.sh
tools/build.sh
demo="$root/demo"
if [ ! -f "$demo/konf.dat" ] || [ ! -f "$demo/NETZUSER/maske.ini" ]; then
  echo "Lege die Demo-Installation an: $demo"
  "$root/build/apps/qovdemo" "$demo"
elif [ "$root/build/apps/qovdemo" -nt "$demo/konf.dat" ]; then
  echo "Hinweis: die Demo-Installation ist älter als qovdemo; für die neue: rm -rf \"$demo\""
fi
cd "$demo"
if [ "$#" -eq 0 ] && [ -f "$demo/ANGEBOTE/demo.qov" ]; then
  set -- "$demo/ANGEBOTE/demo.qov"
fi
# Without a display, a virtual one that only this machine reaches
# (tools/headless.sh says how to connect, also through an SSH tunnel).
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec "$root/tools/headless.sh" "$root/build/apps/qov" "$@"
fi
exec "$root/build/apps/qov" "$@"
