#!/usr/bin/env bash
# Builds the Debian package with CPack and checks its file list and control fields: the programs,
# the demo, the desktop files and man pages are in it, and its dependencies were computed from
# the libraries the programs link (Qt, FFmpeg, SDL2) plus the ones loaded at run time.
# usage: check_deb.sh BUILD
set -euo pipefail
build="$1"
fail() { echo "FAIL: $*"; exit 1; }
command -v dpkg-shlibdeps > /dev/null || { echo "no dpkg-shlibdeps (dpkg-dev)"; exit 77; }
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" > "$out/cpack.log" 2>&1) || { cat "$out/cpack.log"; fail "cpack"; }
deb="$(ls "$out"/railvane_*.deb)"
[ -f "$deb" ] || fail "no package"
case "$(basename "$deb")" in railvane_*_amd64.deb|railvane_*_arm64.deb|railvane_*_*.deb) ;; esac
files="$(dpkg-deb -c "$deb")"
for f in ./usr/bin/railvane ./usr/bin/railvane-headless ./usr/share/railvane/demo/railvane.dat \
         ./usr/share/applications/railvane.desktop \
         ./usr/share/metainfo/io.github.railvane.railvane.metainfo.xml \
         ./usr/share/icons/hicolor/256x256/apps/railvane.png \
         ./usr/share/man/man6/railvane.6 ./usr/share/doc/railvane/copyright; do
  grep -q " $f\$" <<< "$files" || fail "$f is not in the package"
done
info="$(dpkg-deb --info "$deb")"
echo "$info"
grep -q "^ Package: railvane$" <<< "$info" || fail "package name"
depends="$(grep "^ Depends:" <<< "$info")" || fail "no Depends"
for lib in libqt6widgets6 libavcodec libsdl2 qt6-qpa-plugins fonts-ipafont-gothic; do
  grep -q "$lib" <<< "$depends" || fail "Depends does not name $lib: $depends"
done
grep -q "^ Section: games$" <<< "$info" || fail "section"
# The licence in the package's copyright file, in Debian's machine-readable format.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/railvane/copyright > "$out/copyright"
grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$" \
  "$out/copyright" || fail "the copyright file is not in Debian's format"
grep -q "^License: GPL-3.0-or-later$" "$out/copyright" || fail "the copyright file's licence"
echo "package OK: $(basename "$deb"), $(wc -l <<< "$files") entries"
