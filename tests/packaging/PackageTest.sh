#!/usr/bin/env bash
# Builds the .deb from BUILD_DIR, unpacks it into a scratch root as dpkg would install it, and
# plays a scene headless with the installed game: the dump must show the scene, and the run
# must not open anything under the source tree. Then checks what a desktop expects of the
# package (desktop entry, metainfo, icons, manual pages, stripped programs with their symbols
# in the -dbgsym package) and that lintian reports no error.
#   PackageTest.sh SOURCE_DIR BUILD_DIR VERSION
set -uo pipefail
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
version=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/quibo-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

if ! cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAILED: cpack"
  exit 1
fi
deb="$work/out/quibo_${version}_amd64.deb"
ddeb="$work/out/quibo-dbgsym_${version}_amd64.ddeb"
[ -f "$deb" ] || { ls "$work/out"; echo "FAILED: no $deb"; exit 1; }
[ -f "$ddeb" ] || fail "no debug symbols package $ddeb"

root="$work/root"
dpkg-deb -x "$deb" "$root" || { echo "FAILED: dpkg-deb -x"; exit 1; }
game="$root/usr/games/quibo"
[ -x "$game" ] || fail "the package has no usr/games/quibo"
[ -x "$root/usr/games/quibo-save" ] || fail "the package has no usr/games/quibo-save"
[ -f "$root/usr/share/quibo/project.json" ] || fail "the package has no usr/share/quibo/project.json"

got=$("$game" --version)
[ "$got" = "quibo $version" ] || fail "--version printed '$got', not 'quibo $version'"

# The installed game on a scene by name, with nothing of the player's reachable.
mkdir -p "$work/home" "$work/data"
run=(env HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
     "$game" --headless --scene Playground --frames 30 --dump-state "$work/dump.json" --data-dir "$work/data")
tracer=()
# Only where tracing is allowed: containers often refuse ptrace, and that is no fault of the game.
if command -v strace >/dev/null && strace -qq -o /dev/null true 2>/dev/null; then
  tracer=(strace -f -qq -e trace=%file -o "$work/files.trace")
fi
if ! "${tracer[@]}" "${run[@]}" >"$work/run.log" 2>&1; then
  cat "$work/run.log"
  fail "the installed quibo --headless exited non-zero"
fi
grep -q '"scene": *"Playground"' "$work/dump.json" 2>/dev/null || fail "the dump does not name the scene Playground"
grep -q '"frame": *30' "$work/dump.json" 2>/dev/null || fail "the dump is not of frame 30"
grep -q '"path": *"Main Camera"' "$work/dump.json" 2>/dev/null || fail "the dump has no scene objects"
if [ -f "$work/files.trace" ] && grep -F "\"$src/" "$work/files.trace" | grep -v ENOENT >/dev/null; then
  grep -F "\"$src/" "$work/files.trace" | head -5
  fail "the installed game read files from the source tree"
fi

desktop="$root/usr/share/applications/org.quibo.Quibo.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.quibo.Quibo.metainfo.xml" >"$work/as.log" 2>&1 \
  || { cat "$work/as.log"; fail "appstreamcli validate"; }
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/org.quibo.Quibo.metainfo.xml" \
  || fail "the metainfo's release is not $version"
[ -f "$root/usr/share/icons/hicolor/scalable/apps/org.quibo.Quibo.svg" ] || fail "no scalable icon"
for size in 48 128 256 512; do
  png="$root/usr/share/icons/hicolor/${size}x${size}/apps/org.quibo.Quibo.png"
  file "$png" 2>/dev/null | grep -q "PNG image data, $size x $size" || fail "no ${size}x${size} PNG icon"
done
for page in quibo quibo-save; do
  man="$root/usr/share/man/man6/$page.6.gz"
  [ -f "$man" ] || { fail "no manual page $page(6)"; continue; }
  warnings=$(MANWIDTH=80 man --warnings -l "$man" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page(6): $warnings"
done
for program in quibo quibo-save; do
  file "$root/usr/games/$program" | grep -q ', stripped' || fail "usr/games/$program is not stripped"
done

if command -v lintian >/dev/null; then
  lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1
  cat "$work/lintian.log"
  if grep -q '^E:' "$work/lintian.log"; then fail "lintian reports errors"; fi
else
  fail "lintian is missing (scripts/install-deps installs it)"
fi

echo "package: $(basename "$deb") checked: $failures failed"
[ "$failures" -eq 0 ]
