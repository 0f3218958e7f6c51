#!/usr/bin/env bash
# Runs a program on a virtual X display that only this machine can reach:
# Xvnc (tigervnc-standalone-server, installed by tools/setup.sh) serves it on
# the loopback address alone, asks for a password made for this start, and
# listens on no other address and for no X clients over the network. The X
# display itself takes only clients that show the cookie made for this start,
# which lies in a directory of the starting user alone, so other local users
# can neither see nor drive the program. Prints
# how to connect, also from another machine through an SSH tunnel, and stops
# the display when the program ends.
#   tools/headless.sh program [arguments ...]
set -euo pipefail
if (($# == 0)); then
  echo "Aufruf: tools/headless.sh Programm [Argumente ...]" >&2
  exit 2
fi
if ! command -v Xvnc >/dev/null || ! command -v tigervncpasswd >/dev/null || ! command -v xauth >/dev/null; then
  echo "Xvnc, tigervncpasswd oder xauth fehlt: tools/setup.sh installiert sie." >&2
  exit 1
fi

private=$(mktemp -d)
xvnc=""
cleanup() {
  if [ -n "$xvnc" ]; then kill "$xvnc" 2>/dev/null || true; wait "$xvnc" 2>/dev/null || true; fi
  rm -rf "$private"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# No secret of this start is ever an argument of a process (every local user
# reads those): each goes to its tool through standard input or in a file of
# the private directory.
# VNC passwords are at most eight characters.
password=$(tr -dc 'A-Za-z0-9' </dev/urandom | head -c 8 || true)
(umask 077 && printf '%s\n' "$password" | tigervncpasswd -f >"$private/passwd")
# The display's cookie: 128 random bits, known to the server and the program.
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
export XAUTHORITY="$private/Xauthority"

# The first free display and port; another start may take them first, so a
# server that does not come up is tried on the next pair.
display="" port=""
for n in $(seq 20 99); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
  p=$((5900 + n))
  if (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then continue; fi
  # xauth reads the cookie from its standard input: an argument would show
  # in the process list, which every local user reads. printf is the
  # shell's own, no process of its own.
  (umask 077 && : >"$XAUTHORITY" &&
    printf 'add :%s MIT-MAGIC-COOKIE-1 %s\n' "$n" "$cookie" | xauth -q -f "$XAUTHORITY" source -)
  Xvnc ":$n" -auth "$XAUTHORITY" -localhost -interface 127.0.0.1 -rfbport "$p" -nolisten tcp \
    -SecurityTypes VncAuth -rfbauth "$private/passwd" \
    -geometry 1280x1024 -depth 24 -desktop Trelmoskar >"$private/xvnc.log" 2>&1 &
  xvnc=$!
  for _ in $(seq 1 50); do
    [ -S "/tmp/.X11-unix/X$n" ] && break
    kill -0 "$xvnc" 2>/dev/null || break
    sleep 0.1
  done
  if [ -S "/tmp/.X11-unix/X$n" ] && kill -0 "$xvnc" 2>/dev/null; then
    display=$n port=$p
    break
  fi
  kill "$xvnc" 2>/dev/null || true
  wait "$xvnc" 2>/dev/null || true
  xvnc=""
done
if [ -z "$display" ]; then
  echo "Kein virtueller Bildschirm konnte gestartet werden." >&2
  [ -f "$private/xvnc.log" ] && cat "$private/xvnc.log" >&2
  exit 1
fi

echo "Kein Bildschirm: $(basename "$1") läuft auf einem virtuellen Bildschirm, erreichbar nur von diesem Rechner."
echo "  VNC-Viewer an localhost:$port, Passwort: $password"
echo "  Von einem anderen Rechner durch einen SSH-Tunnel:"
echo "    ssh -N -L $port:localhost:$port $(id -un)@$(hostname -f 2>/dev/null || hostname)"
echo "  und dort den VNC-Viewer an localhost:$port."
export DISPLAY=":$display"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
status=0
"$@" || status=$?
exit "$status"
