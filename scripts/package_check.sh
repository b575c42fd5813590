#!/usr/bin/env bash
# Checks the Debian package as a distribution would: makes it with cpack from a built tree, runs
# lintian (pedantic: errors, warnings, notes and pedantic remarks all fail it), validates
# the installed desktop entry and AppStream file, unpacks the package into a throw-away root and
# starts reelwright-cli from there.
# Usage: scripts/package_check.sh [build-dir]   (default: build; built already)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "package_check: $*" >&2
  exit 1
}

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || {
  cat "$work/cpack.log"
  fail "cpack failed"
}
deb=$(ls "$work"/out/reelwright_*.deb)
version=$(dpkg-deb -f "$deb" Version)
echo "package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB; debug information: $(ls "$work"/out/*.ddeb | xargs -n1 basename)"

# Notes and pedantic remarks fail as well.
status=0
lintian --pedantic --display-info --fail-on error,warning,info,pedantic "$deb" >"$work/lintian.log" 2>&1 || status=$?
grep -v '^running with root privileges' "$work/lintian.log" || true
[ "$status" -eq 0 ] || fail "lintian found problems (above)"

root=$work/root
dpkg-deb -x "$deb" "$root"
appstreamcli validate --pedantic --no-net "$root"/usr/share/metainfo/*.metainfo.xml
echo
desktop-file-validate "$root"/usr/share/applications/*.desktop

# The package, its changelog and its AppStream release name one version.
changelog_version=$(zcat "$root/usr/share/doc/reelwright/changelog.gz" | dpkg-parsechangelog -l - -S Version)
[ "$changelog_version" = "$version" ] || fail "changelog says $changelog_version, the package $version"
grep -q "<release version=\"$version\"" "$root"/usr/share/metainfo/*.metainfo.xml ||
  fail "the AppStream file has no release $version"

# The encoder link must reach the ffmpeg the package depends on once installed.
[ "$(readlink "$root/usr/lib/reelwright/wmaspi.dll")" = ../../bin/ffmpeg ] ||
  fail "wmaspi.dll links to $(readlink "$root/usr/lib/reelwright/wmaspi.dll"), not ../../bin/ffmpeg"
[ -x /usr/bin/ffmpeg ] || fail "no ffmpeg at /usr/bin/ffmpeg, where the link leads"

# Started from the unpacked root, with the user's folders in the throw-away place too.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data \
  XDG_STATE_HOME=$work/home/state
cli=$root/usr/bin/reelwright-cli
cli_version=$("$cli" --version)
[ "$cli_version" = "reelwright-cli $version" ] || fail "--version says \"$cli_version\""
profiles=$("$cli" --list-profiles)
[ -n "$profiles" ] || fail "--list-profiles lists nothing"
echo "$profiles" | grep -qx "MP4 - H.264 AAC" || fail "--list-profiles lacks \"MP4 - H.264 AAC\""

# A real conversion from the unpacked root: the stripped prober checks the output, and the encoder
# link reaches ffmpeg as it will once the dependency is installed.
ln -s /usr/bin/ffmpeg "$root/usr/bin/ffmpeg"
mkdir -p "$work/out/converted"
ffmpeg -v error -f lavfi -i testsrc=size=160x120:rate=10:duration=1 -f lavfi -i sine=duration=1 -shortest \
  "$work/clip.mp4"
"$cli" -q -p "MP4 - H.264 AAC" -o "$work/out/converted" "$work/clip.mp4" || fail "the conversion failed"
[ -s "$work/out/converted/clip.mp4" ] || fail "the conversion left no output"
echo "$cli_version; $(echo "$profiles" | wc -l) profiles; a clip converted"
echo "package_check: the package passed"
