#!/usr/bin/env bash
# Remakes the hint clips from their input scripts: each script is replayed headless in the
# scene it explains (its save defaults from NAME.setup.json), every frame is written as a PNG
# and ffmpeg's Theora encoder turns them into assets/video/NAME.ogv.
#   tools/hintclips/make-clips.sh [BUILD_DIR] [NAME...]
# When the creature or the level has changed so that a script no longer does what it shows,
# record the scripts again first:  BUILD_DIR/quibo-hintscripts assets/video
# A new hint page is added to tools/hintclips/main.cpp, played where its board stands.
# Needs ffmpeg (Debian package ffmpeg); the build itself does not.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
shift || true
video="$root/assets/video"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

command -v ffmpeg >/dev/null || { echo "make-clips: ffmpeg is missing (apt-get install ffmpeg)" >&2; exit 1; }
[ -x "$build/quibo" ] || { echo "make-clips: no $build/quibo: build the game first" >&2; exit 1; }

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for setup in "$video"/*.setup.json; do names+=("$(basename "$setup" .setup.json)"); done
fi

for name in "${names[@]}"; do
  setup="$video/$name.setup.json"
  [ -f "$setup" ] && [ -f "$video/$name.input" ] || { echo "make-clips: no script for $name" >&2; exit 1; }
  # The scene as the script was recorded in: its save defaults changed as the setup says.
  read -r frames skip < <(python3 - "$root/assets" "$setup" "$work/$name.json" <<'PY'
import json, sys
assets, setup_path, out = sys.argv[1:4]
setup = json.load(open(setup_path))
scene = json.load(open(f"{assets}/{setup['scene']}"))
for o in scene["objects"]:
    if o.get("name") == "SaveManager":
        o["components"][0]["defaultSaveData"].update(setup["defaults"])
json.dump(scene, open(out, "w"))
print(setup["frames"], setup.get("skip", 0))
PY
)
  rm -rf "$work/frames" && mkdir -p "$work/frames"
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$build/quibo" --headless --fps 50 --size 1280x720 \
    --scene "$work/$name.json" --input "$video/$name.input" --frames "$frames" \
    --frames-out "$work/frames" --data-dir "$work/data" >/dev/null
  # 25 frames a second at 384 × 216: small enough to ship, sharp enough for the panel. The
  # scene's fade-in (the first `skip` frames) is left out, so the loop never flashes dark.
  ffmpeg -loglevel error -y -framerate 50 -start_number "$skip" -i "$work/frames/frame_%05d.png" \
    -vf "fps=25,scale=384:216:flags=area" -c:v libtheora -q:v 4 -pix_fmt yuv420p "$video/$name.ogv"
  echo "$name.ogv: $(stat -c %s "$video/$name.ogv") bytes, $frames frames replayed, the first $skip left out"
done
