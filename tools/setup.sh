#!/usr/bin/env bash
# Installs what the build, the tests and the benchmark need and are missing.
set -euo pipefail
packages=(g++ binutils cmake ninja-build ccache pkg-config qt6-base-dev libqt6dbus6 qt6-qpa-plugins libjpeg-dev
  libgtest-dev libgmock-dev libtiff-dev fonts-liberation fonts-dejavu-core
  libbenchmark-dev libsqlite3-dev liblmdb-dev poppler-utils qt6-translations-l10n xvfb xdg-utils cups-daemon cups-client libcups2-dev
  tigervnc-standalone-server tigervnc-tools xauth x11-utils util-linux)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installiere: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
