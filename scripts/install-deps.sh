#!/usr/bin/env bash
# Installs every Debian package that building, running and testing petario needs.
# Does nothing when all of them are already there.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-l10n-tools
  libx11-dev  # Caps Lock state read through XKB
  libsqlite3-dev zlib1g-dev  # the search index: SQLite with FTS5, and its compressed text
  libuchardet-dev  # the character set of text that doesn't say which
  # packaging
  dpkg-dev file
  # benchmarks and their generated inputs
  python3
  # running: the Qt platform plugins, SVG icons, WebP and other dropped pictures, Japanese fonts
  qt6-qpa-plugins qt6-image-formats-plugins qt6-translations-l10n libqt6svg6 fonts-ipafont-gothic fonts-ipafont-mincho fonts-noto-cjk
  # testing under a real X server and looking at the result; the MIME
  # database the package test registers scrap files in, and opening one as
  # a file manager does
  xvfb xauth xdotool x11-utils imagemagick shared-mime-info
  xdg-utils libfile-mimeinfo-perl desktop-file-utils
  # RTF peers for the interoperability tests
  libreoffice-writer-nogui abiword pandoc
  # fuzzing the reader
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
