#!/usr/bin/env bash
# Builds the Debian package, installs it on this machine, starts the
# installed program under a real X server and waits for its main window.
# usage: test_package.sh BUILD_DIR
set -euo pipefail
build=$1

if [ "$(id -u)" -ne 0 ] && ! sudo -n true 2>/dev/null; then
  echo "SKIP: installing a package needs root or password-less sudo"
  exit 0
fi
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo -n)

cd "$build"
rm -f petario_*.deb
cpack -G DEB > cpack.log 2>&1 || { cat cpack.log; exit 1; }
deb=$(ls petario_*.deb)
echo "built $deb"

# What the package says it needs: the Qt libraries, the SVG plugin, a font.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in libqt6widgets6 libqt6gui6 libqt6core6 libqt6svg6 fonts-ipafont-gothic; do
  grep -q "$needed" <<<"$depends" || { echo "FAIL: Depends lacks $needed"; exit 1; }
done

"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" >/dev/null
trap '"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq petario >/dev/null 2>&1 || true' EXIT

for f in /usr/bin/petario /usr/bin/petario-rtf /usr/share/applications/petario.desktop \
         /usr/share/icons/hicolor/32x32/apps/petario.png /usr/share/icons/hicolor/scalable/apps/petario.svg; do
  [ -e "$f" ] || { echo "FAIL: $f was not installed"; exit 1; }
done
grep -q '^Exec=petario %f$' /usr/share/applications/petario.desktop
grep -q '^Categories=.*TextEditor' /usr/share/applications/petario.desktop
# Scrap files are a kind of their own, opened by petario from a file manager.
grep -q '^MimeType=application/x-petario-scrap;application/rtf;text/rtf;' /usr/share/applications/petario.desktop
[ -e /usr/share/mime/packages/petario.xml ] || { echo "FAIL: the scrap file type was not installed"; exit 1; }
if command -v update-mime-database >/dev/null; then
  [ -e /usr/share/mime/application/x-petario-scrap.xml ] \
    || { echo "FAIL: the MIME database does not know scrap files"; exit 1; }
  echo "the MIME database knows .ssf as application/x-petario-scrap"
fi

# Start the installed program as the desktop entry does, and wait for its window.
cd /tmp
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  /usr/bin/petario & pid=$!
  if timeout 60 xdotool search --sync --onlyvisible --name "ペタリオ" >/dev/null; then
    echo "the installed program shows its window"
    kill $pid; wait $pid 2>/dev/null || true; exit 0
  fi
  kill $pid 2>/dev/null; exit 1
'

# A scrap file opened as a file manager opens it: xdg-open finds its type
# in the MIME database and petario through the desktop entry, and the
# window's title names the file.
if command -v xdg-open >/dev/null && command -v update-desktop-database >/dev/null; then
  "${sudo[@]}" update-desktop-database -q /usr/share/applications
  scrap=$(mktemp -d)
  printf '{\\rtf1\\ansi xdg-open\\par}' > "$scrap/メモ.ssf"
  kind=$(xdg-mime query filetype "$scrap/メモ.ssf")
  [ "$kind" = application/x-petario-scrap ] || { echo "FAIL: xdg-mime takes .ssf for $kind"; exit 1; }
  handler=$(xdg-mime query default application/x-petario-scrap)
  [ "$handler" = petario.desktop ] || { echo "FAIL: scrap files open with '$handler'"; exit 1; }
  HOME=$scrap XDG_CONFIG_HOME=$scrap/config XDG_STATE_HOME=$scrap/state \
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    xdg-open "$0/メモ.ssf" &
    if timeout 60 xdotool search --sync --onlyvisible --name "^メモ.ssf — ペタリオ$" >/dev/null; then
      echo "xdg-open opens a scrap file in petario"
      pkill -x petario; exit 0
    fi
    pkill -x petario; exit 1
  ' "$scrap" || { echo "FAIL: xdg-open did not show the file in petario"; exit 1; }
  rm -rf "$scrap"
fi
