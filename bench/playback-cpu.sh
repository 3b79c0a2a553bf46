#!/usr/bin/env bash
# playback-cpu.sh: CPU time and dropped frames while playing a 1080p30 clip for
# 20 s in Velmora and in Debian's mpv player (software OpenGL), both under the
# same virtual X server. mpv is installed with apt on first use; it is only a
# yardstick, never a dependency of Velmora or its tests.
set -euo pipefail

seconds=20
bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$bench_dir")
build="$root/build-bench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in ffmpeg xvfb-run; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing (see scripts/deps)" >&2; exit 1; }
done
if ! command -v mpv >/dev/null; then
  sudo=(); [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  "${sudo[@]}" apt-get install -y --no-install-recommends mpv >&2
fi

# The build speaks only when it fails. Always configured: a build tree made
# before the app existed has no velmora target until it is.
if ! cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF >"$work/build.log" 2>&1 ||
   ! cmake --build "$build" --target velmora -j "$(nproc)" >>"$work/build.log" 2>&1; then
  cat "$work/build.log" >&2
  echo "$0: building velmora failed" >&2
  exit 1
fi

# A little longer than the run, so neither player reaches the end.
clip="$work/clip-1080p30.mp4"
codec=(-c:v mpeg4 -q:v 4)
# Read whole first: grep -q leaving early would fail the pipeline.
encoders=$(ffmpeg -hide_banner -encoders 2>/dev/null)
[[ $encoders == *" libx264 "* ]] && codec=(-c:v libx264 -preset veryfast -crf 23)
ffmpeg -nostdin -hide_banner -loglevel error -y \
  -f lavfi -i "testsrc2=size=1920x1080:rate=30" -f lavfi -i "sine=frequency=440:sample_rate=48000" \
  -t $((seconds + 5)) "${codec[@]}" -pix_fmt yuv420p -c:a aac "$clip"

# mpv tells its dropped frames as it quits; by then the video is gone, so the
# count is followed while it plays.
cat >"$work/drops.lua" <<'LUA'
local drops = 0
mp.observe_property("frame-drop-count", "number", function(_, value) if value then drops = value end end)
mp.register_event("shutdown", function() io.stderr:write("drops=" .. drops .. "\n") end)
LUA

# measure COMMAND...: runs it for $seconds s under the virtual X server, then
# ends it; prints "cpu=SECONDS" (user + system, all threads) on stdout.
measure() {
  xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
    seconds=$1; shift
    "$@" >/dev/null 2>"$BENCH_LOG" &
    pid=$!
    sleep "$seconds"
    read -r -a stat < "/proc/$pid/stat"
    kill -TERM "$pid"; wait "$pid" || true
    # Fields 14 and 15 of /proc/PID/stat (after the command name) are utime and stime in clock ticks.
    ticks=$(getconf CLK_TCK)
    awk -v u="${stat[13]}" -v s="${stat[14]}" -v t="$ticks" "BEGIN { printf \"cpu=%.2f\n\", (u + s) / t }"
  ' measure "$seconds" "$@"
}

# Velmora has no audio option: with no sound server reachable, mpv inside it
# finds no audio device and plays the picture alone.
velmora_cpu=$(BENCH_LOG="$work/velmora.log" PULSE_SERVER=unix:/nonexistent PIPEWIRE_REMOTE=/nonexistent \
  measure "$build/src/velmora" "$clip")
# Velmora opens at its default 700 × 430 window; mpv draws the same area, so
# both scale the picture to the same size.
mpv_cpu=$(BENCH_LOG="$work/mpv.log" measure mpv --no-config --vo=gpu --gpu-sw --ao=null --no-audio-display \
  --geometry=700x430 --script="$work/drops.lua" "$clip")
mpv_drops=$(sed -n 's/^drops=\([0-9]*\)$/\1/p' "$work/mpv.log" | tail -n 1)

echo "clip:    1920x1080 30 fps ${codec[1]}, ${seconds} s played"
echo "velmora: ${velmora_cpu} dropped=n/a"
echo "mpv:     ${mpv_cpu} dropped=${mpv_drops:-n/a}"
LC_ALL=C awk -v v="${velmora_cpu#cpu=}" -v m="${mpv_cpu#cpu=}" '
  BEGIN { if (m <= 0) { print "ratio=n/a"; exit } printf "ratio=%.2f (velmora / mpv)\n", v / m }'
