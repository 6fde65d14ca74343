#!/usr/bin/env bash
# Installs every Debian package the project needs that is not installed yet.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libbenchmark-dev
  libsdl1.2-dev liblua5.1-0-dev lua5.1 libtolua++5.1-dev
  libglew-dev libpng-dev zlib1g-dev libvorbisidec-dev
  fonts-dejavu-core libfreetype-dev  # the built-in GUI font, rendered at build time (and by the tests, as their oracle)
  libsqlite3-dev sqlite3
  netpbm libcaca-dev libogg-dev cmake-data  # PNG test fixtures ship in these
  xvfb xauth xdotool xclip xdg-utils python3
  clang-14 libclang-rt-14-dev  # test-only: the fuzz targets (libFuzzer and the sanitizer runtimes)
  libccd-dev qhull-bin  # test-only: collision oracles (overlap decisions, convex hulls); never linked into the engine
  libx11-dev  # test-only: the GUI program test asks the window to close through Xlib, as a window manager would
  psmisc  # test-only: its XPM pixmaps, read by the GUI tests beside netpbm's xpmtoppm
  libbullet-dev  # test-only: a physics oracle for the tests and the world benchmark; never linked into the engine
  sox alsa-utils  # test-only: WAV files made and measured by sox, and real WAV files (alsa-utils' sounds)
  vorbis-tools sound-theme-freedesktop  # test-only: Ogg Vorbis files encoded by oggenc, and real ones (the sound theme)
  libxmp-dev  # test-only: an XM rendering oracle for the module tests and the replay benchmark; never linked into the engine
)

# One query for the whole list: a package counts as there only when dpkg has
# it fully installed (one removed but for its configuration is missing).
declare -A installed=()
while read -r name status; do
  if [ "$status" = "install ok installed" ]; then installed[$name]=1; fi
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)

missing=()
for p in "${packages[@]}"; do
  if [ -z "${installed[$p]:-}" ]; then missing+=("$p"); fi
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y "${missing[@]}"
fi
