#!/usr/bin/env bash
# startup.sh: launch to first picture. Under one virtual X server, Velmora,
# mpv (--vo=gpu --gpu-sw, the same software OpenGL Velmora gets there) and,
# when installed, Celluloid each open a 640 × 360 red clip from the command
# line; first-frame-watch times each launch until red is on the screen.
# The players take turns for ROUNDS rounds (default 7) and the medians are
# printed, so that the machine's own load moves all of them alike.
set -euo pipefail

rounds=${ROUNDS:-7}
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "$0: ROUNDS must be a positive whole number" >&2; exit 2; }
bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$bench_dir")
# The build it makes and runs: BUILD_DIR, or build-bench in the source tree.
build=${BUILD_DIR:-"$root/build-bench"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in ffmpeg mpv xvfb-run; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 1; }
done
# Velmora runs as it chooses for this machine, and again forced to its GL
# area (VELMORA_VIDEO_OUTPUT=gl, GTK's GL renderer). Beside them, two bare
# player surfaces: surface-play (the OpenGL area the app
# uses) and the prototype surface-play-sw (libmpv's software renderer into a
# memory texture), under GTK's OpenGL renderer and under its cairo renderer,
# which starts no EGL at all, once opening the clip before GTK starts (which
# only the software renderer allows) and once after the window is shown; and
# the same bare window with a GL area as the app draws (surface-play-sw --gl-area).
players=(velmora velmora-gl surface-gl gl-area surface-sw-gl surface-sw-cairo surface-sw-cairo-late mpv)
if command -v celluloid >/dev/null; then
  players+=(celluloid)
else
  echo "celluloid is not installed (apt-get install celluloid): compared with mpv only"
fi

if ! cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF >"$work/build.log" 2>&1 ||
   ! cmake --build "$build" --target velmora surface-play surface-play-sw first-frame-watch -j "${JOBS:-4}" >>"$work/build.log" 2>&1; then
  cat "$work/build.log" >&2
  echo "$0: building failed" >&2
  exit 1
fi

clip="$work/red.mp4"
ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "color=c=red:size=640x360:rate=30" -t 20 \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -an "$clip"

# Every player starts from an empty home, as on a first launch.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_CACHE_HOME="$work/home/cache"
export XDG_DATA_HOME="$work/home/data" XDG_RUNTIME_DIR="$work/runtime" GTK_A11Y=none
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

cat >"$work/runs.sh" <<'RUNS'
set -euo pipefail
watch=$1 velmora=$2 clip=$3 rounds=$4 out=$5 bench=$6; shift 6
for ((round = 1; round <= rounds; ++round)); do
  for player in "$@"; do
    case $player in
      velmora) command=("$velmora" "$clip") ;;
      velmora-gl) command=(env VELMORA_VIDEO_OUTPUT=gl "$velmora" "$clip") ;;
      surface-gl) command=("$bench/surface-play" "$clip" --seconds 60) ;;
      gl-area) command=("$bench/surface-play-sw" "$clip" --gl-area --seconds 0) ;;
      surface-sw-gl) command=(env GSK_RENDERER=gl "$bench/surface-play-sw" "$clip" --seconds 0) ;;
      surface-sw-cairo) command=(env GSK_RENDERER=cairo "$bench/surface-play-sw" "$clip" --seconds 0) ;;
      surface-sw-cairo-late)
        command=(env GSK_RENDERER=cairo "$bench/surface-play-sw" "$clip" --seconds 0 --open-after-window) ;;
      mpv) command=(mpv --no-config --really-quiet --vo=gpu --gpu-sw --ao=null "$clip") ;;
      celluloid) command=(celluloid --new-window "$clip") ;;
    esac
    if ms=$("$watch" 30 -- "${command[@]}" 2>>"$out.log"); then
      echo "$player $ms" >>"$out"
    else
      echo "$player failed (see the log below)" >&2
    fi
    sleep 0.5
  done
done
RUNS
xvfb-run -a -s "-screen 0 1280x720x24" \
  bash "$work/runs.sh" "$build/bench/first-frame-watch" "$build/src/velmora" "$clip" "$rounds" "$work/times" "$build/bench" \
  "${players[@]}"

[[ -s $work/times ]] || { cat "$work/times.log" >&2; echo "$0: no launch showed a picture" >&2; exit 1; }
echo "launch to first picture, ms (median of $rounds; min, max):"
for player in "${players[@]}"; do
  sort -n <(awk -v p="$player" '$1 == p { print $2 }' "$work/times") >"$work/$player.sorted"
  count=$(wc -l <"$work/$player.sorted")
  (( count > 0 )) || { echo "  $player: no run showed a picture"; continue; }
  median=$(sed -n "$(( (count + 1) / 2 ))p" "$work/$player.sorted")
  printf '  %-22s %6s  (%s, %s; %d runs)\n' "$player" "$median" "$(head -1 "$work/$player.sorted")" \
    "$(tail -1 "$work/$player.sorted")" "$count"
done
