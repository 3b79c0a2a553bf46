#!/bin/sh
# hls-compare.sh [BUILD_DIR] [SEGMENTS] [DELAY_MS]
# (BUILD_DIR: the first argument, else $BUILD_DIR, else build)
#
# Serves an on-demand HLS stream of SEGMENTS one-second segments (200) from
# 127.0.0.1, every answer held back DELAY_MS (20) milliseconds, and in the
# same run times hls-get against `ffmpeg -i URL -c copy` on it. Prints wall
# time and peak memory of both, the largest segment, hls-get's longest
# main-loop gap, and checks that hls-get's file equals the segments joined.
# Needs ffmpeg and a build with VELMORA_BENCH and the tests (for hls-serve).
set -eu

build=${1:-${BUILD_DIR:-build}}
segments=${2:-200}
delay=${3:-20}
get="$build/bench/hls-get"
serve="$build/bench/hls-serve"
for tool in "$get" "$serve"; do
  [ -x "$tool" ] || { echo "hls-compare: $tool is missing; build with -DVELMORA_BENCH=ON" >&2; exit 2; }
done

work=$(mktemp -d)
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

echo "making $segments segments..." >&2
mkdir -p "$work/media" "$work/get" "$work/ffmpeg"
ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i "testsrc2=size=640x360:rate=25" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000" -t "$segments" -c:v mpeg2video -b:v 4M -g 25 \
  -c:a mp2 -f hls -hls_time 1 -hls_list_size 0 -hls_playlist_type vod \
  -hls_segment_filename "$work/media/segment%d.ts" "$work/media/index.m3u8"

# The server runs until its standard input, held open here, closes.
mkfifo "$work/hold"
"$serve" "$work/media" "$delay" <"$work/hold" >"$work/address" &
server=$!
exec 3>"$work/hold"
while [ ! -s "$work/address" ]; do sleep 0.05; done
url="$(cat "$work/address")index.m3u8"

measure() { # NAME COMMAND...: wall seconds and peak kilobytes into $work/NAME.time
  name=$1; shift
  /usr/bin/time -f "%e %M" -o "$work/$name.time" "$@"
}

measure get "$get" "$url" "Compare" --folder "$work/get" --stats >/dev/null 2>"$work/get.stats"
measure ffmpeg ffmpeg -nostdin -hide_banner -loglevel error -i "$url" -c copy -f mpegts "$work/ffmpeg/out.ts"

joined="$work/joined.ts"
grep -v '^#' "$work/media/index.m3u8" | while read -r segment; do cat "$work/media/$segment"; done >"$joined"
if cmp -s "$joined" "$work/get/Compare.ts"; then same=yes; else same=no; fi

largest=$(find "$work/media" -name '*.ts' -printf '%s\n' | sort -n | tail -1)
read -r get_seconds get_kb <"$work/get.time"
read -r ffmpeg_seconds ffmpeg_kb <"$work/ffmpeg.time"
gap=$(sed -n 's/.*longest_main_loop_gap_ms=\([^ ]*\).*/\1/p' "$work/get.stats")
awk -v gs="$get_seconds" -v fs="$ffmpeg_seconds" -v gk="$get_kb" -v fk="$ffmpeg_kb" -v seg="$largest" \
    -v gap="$gap" -v same="$same" -v n="$segments" -v d="$delay" 'BEGIN {
  printf "segments=%d delay_ms=%d largest_segment_kb=%.0f\n", n, d, seg / 1024
  printf "hls-get: wall_s=%.2f peak_kb=%d longest_main_loop_gap_ms=%s identical=%s\n", gs, gk, gap, same
  printf "ffmpeg:  wall_s=%.2f peak_kb=%d\n", fs, fk
  printf "wall_ratio=%.3f (target <= 1.0) memory_budget_kb=%.0f (two segments + 30 MB)\n", gs / fs, 2 * seg / 1024 + 30 * 1024
}'
[ "$same" = yes ]
