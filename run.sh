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
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  port=""
  for p in $(seq 5900 5999); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then port=$p; break; fi
  done
  : "${port:?kein freier VNC-Port zwischen 5900 und 5999}"
  echo "Kein Bildschirm (weder DISPLAY noch WAYLAND_DISPLAY gesetzt)."
  echo "qov läuft auf Qts VNC-Plattform: mit einem VNC-Viewer an localhost:$port verbinden."
  export QT_QPA_PLATFORM="vnc:port=$port"
fi
cd "$demo"
if [ "$#" -eq 0 ] && [ -f "$demo/ANGEBOTE/demo.qov" ]; then
  set -- "$demo/ANGEBOTE/demo.qov"
fi
exec "$root/build/apps/qov" "$@"
