#!/usr/bin/env bash
# Runs every command in the README's sh code blocks as a reader would type it at the root of
# a clone after `make test`, and checks that the README's layout section names the tree.
#   ReadmeCommands.sh SOURCE_DIR BUILD_DIR
# The commands run in a scratch copy of the root (links to the sources, `build` linked to
# BUILD_DIR) with a scratch HOME and XDG_DATA_HOME, so nothing they write reaches the clone or
# the player's save. `make` lines are the entry points that run this very test: they are listed,
# not run.
set -uo pipefail
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
readme="$src/README.md"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quibo-readme.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

root="$scratch/root"
mkdir -p "$root" "$scratch/home" "$scratch/data"
for entry in "$src"/* "$src"/.[!.]*; do
  name=$(basename "$entry")
  case "$name" in build|build-*|.git) continue ;; esac
  ln -s "$entry" "$root/$name"
done
ln -s "$build" "$root/build"

failures=0
ran=0

# The lines of the sh/bash/shell fenced blocks, one command a line (a trailing \ continues it).
commands=$(awk '
  /^```(sh|bash|shell)[[:space:]]*$/ { inblock = 1; next }
  /^```/ { inblock = 0; next }
  inblock {
    line = $0
    if (cont != "") { line = cont " " line; cont = "" }
    if (line ~ /\\$/) { sub(/\\$/, "", line); cont = line; next }
    if (line ~ /^[[:space:]]*(#|$)/) next
    print line
  }' "$readme")

while IFS= read -r cmd; do
  [ -z "$cmd" ] && continue
  if [[ "$cmd" =~ ^[[:space:]]*make([[:space:]]|$) ]]; then
    echo "listed, not run (an entry point of this test): $cmd"
    continue
  fi
  ran=$((ran + 1))
  echo "running: $cmd"
  if ! (cd "$root" && env HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" \
        SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
        timeout 300 bash -c "$cmd" >"$scratch/out.txt" 2>&1); then
    echo "FAILED: $cmd"
    sed 's/^/    /' "$scratch/out.txt" | tail -20
    failures=$((failures + 1))
  fi
done <<<"$commands"

# The layout block: top-level folders at the line start, their sub-folders indented. Every
# folder it names must exist, and every tracked top-level folder (and every folder directly
# under engine/ and game/) must be named.
layout=$(awk '
  /^## Layout/ { inlayout = 1; next }
  inlayout && /^```/ { if (inblock) exit; inblock = 1; next }
  inblock { print }' "$readme")
if [ -z "$layout" ]; then
  echo "FAILED: the README has no layout block"
  failures=$((failures + 1))
fi
listed=$(awk '
  /^[^[:space:]]/ { split($1, a, " "); if ($1 ~ /\/$/) { top = $1; print top } ; next }
  /^[[:space:]]+[^[:space:]]+\// {
    # An indented line names sub-folders of the last top-level folder; it may list several.
    for (i = 1; i <= NF; i++) { if ($i ~ /^[A-Za-z0-9_.-]+\/$/) print top $i; else break }
  }' <<<"$layout" | sed 's:/$::')
while IFS= read -r dir; do
  [ -z "$dir" ] && continue
  if [ ! -d "$src/$dir" ]; then
    echo "FAILED: the layout names $dir/, which is not in the tree"
    failures=$((failures + 1))
  fi
done <<<"$listed"
tracked=$(cd "$src" && git ls-files 2>/dev/null | awk -F/ '
  NF > 1 && $1 !~ /^\./ { print $1 }
  NF > 2 && ($1 == "engine" || $1 == "game") { print $1 "/" $2 }' | sort -u)
while IFS= read -r dir; do
  [ -z "$dir" ] && continue
  if ! grep -qx "$dir" <<<"$listed"; then
    echo "FAILED: $dir/ is in the tree but not in the README's layout"
    failures=$((failures + 1))
  fi
done <<<"$tracked"

echo "README: $ran commands run, layout checked: $failures failed"
[ "$failures" -eq 0 ]
