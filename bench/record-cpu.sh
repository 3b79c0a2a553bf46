#!/usr/bin/env bash
# record-cpu.sh: what recording costs. Under one virtual X server and one
# private sound server, Velmora's player surface (record-play) plays a
# 1080p30 clip with a tone in a 700 × 430 window for 20 s (a) only playing,
# (b) recording Normal, (c) recording HD, drawn as the app draws where OpenGL
# is software only (mpv's software picture under GTK's cairo renderer, GDK's
# GL off), then
# (a) and (b) again on the GL area under GTK's GL renderer (gl_none,
# gl_normal); and (d) while it only plays, ffmpeg
# records the same screen rectangle with x11grab and the sound from
# @DEFAULT_MONITOR@ with libx264 and aac, as a yardstick. ffmpeg encodes as
# Velmora's writer does for that size (veryfast, zerolatency, High, a key
# picture every 60, the same average bit rate), so both spend alike on x264.
# Prints the CPU seconds of each, the pictures per second of recording in each
# file, the files' sizes, the playback frames dropped, and the longest
# main-loop gap.
#
# The machine's own load moves the figures from one run to the next, so the
# runs take turns for ROUNDS rounds (default 3) and medians are compared.
set -euo pipefail

seconds=20
width=700 height=430
# Velmora's writer: six bits a pixel, at least 4 Mbit/s.
bit_rate=$((width * height * 6 > 4000000 ? width * height * 6 : 4000000))
rounds=${ROUNDS:-3}
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "$0: ROUNDS must be a positive whole number" >&2; exit 2; }
bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$bench_dir")
# The build it makes and runs: BUILD_DIR, or build-bench in the source tree.
build=${BUILD_DIR:-"$root/build-bench"}
work=$(mktemp -d)
pulse_pid=
cleanup() {
  [[ -n $pulse_pid ]] && kill "$pulse_pid" 2>/dev/null && wait "$pulse_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

for tool in ffmpeg ffprobe xvfb-run pulseaudio; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing (see scripts/deps)" >&2; exit 1; }
done

if ! cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF >"$work/build.log" 2>&1 ||
   ! cmake --build "$build" --target record-play -j "${JOBS:-4}" >>"$work/build.log" 2>&1; then
  cat "$work/build.log" >&2
  echo "$0: building record-play failed" >&2
  exit 1
fi

# A sound server of the bench's own with a null sink, as the tests start one.
export XDG_RUNTIME_DIR="$work/runtime" PULSE_RUNTIME_PATH="$work/runtime/pulse"
mkdir -p "$PULSE_RUNTIME_PATH" && chmod 700 "$XDG_RUNTIME_DIR"
HOME="$work" pulseaudio -n --daemonize=no --exit-idle-time=-1 --load="module-null-sink sink_name=bench" \
  --load="module-native-protocol-unix auth-anonymous=1 socket=$PULSE_RUNTIME_PATH/native" >/dev/null 2>&1 &
pulse_pid=$!
export PULSE_SERVER="unix:$PULSE_RUNTIME_PATH/native"
for _ in $(seq 100); do [[ -S $PULSE_RUNTIME_PATH/native ]] && break; sleep 0.1; done
[[ -S $PULSE_RUNTIME_PATH/native ]] || { echo "$0: the sound server did not start" >&2; exit 1; }

clip="$work/clip-1080p30.mp4"
ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=1920x1080:rate=30" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000" -t $((seconds + 8)) \
  -c:v libx264 -preset veryfast -crf 23 -pix_fmt yuv420p -c:a aac "$clip"

cat >"$work/runs.sh" <<'RUNS'
set -euo pipefail
work=$1 seconds=$2 record_play=$3 clip=$4 rounds=$5 size=$6 bit_rate=$7
for ((round = 1; round <= rounds; ++round)); do
  for record in none normal hd gl_none gl_normal; do
    out="$work/$record-$round.mp4"
    drawing=(GSK_RENDERER=cairo GDK_DEBUG=gl-disable VELMORA_VIDEO_OUTPUT=software)
    [[ $record == gl_* ]] && drawing=(GSK_RENDERER=gl VELMORA_VIDEO_OUTPUT=gl)
    if ! line=$(env "${drawing[@]}" "$record_play" "$clip" --record "${record#gl_}" --out "$out" --seconds "$seconds" \
        2>"$work/velmora.log"); then
      cat "$work/velmora.log" >&2
      exit 1
    fi
    echo "velmora_$record $line"
  done
  # The window sits at the screen's top-left corner (no window manager runs),
  # and the player fills it, so ffmpeg grabs the same 700 × 430 rectangle.
  GSK_RENDERER=cairo GDK_DEBUG=gl-disable VELMORA_VIDEO_OUTPUT=software "$record_play" "$clip" --record none --seconds $((seconds + 4)) \
    >"$work/playing.log" 2>&1 &
  player=$!
  sleep 3
  # -benchmark reports its times at the info level.
  ffmpeg -nostdin -hide_banner -loglevel info -nostats -benchmark -y \
    -f x11grab -framerate 30 -video_size "$size" -draw_mouse 0 -i "$DISPLAY+0,0" \
    -f pulse -i @DEFAULT_MONITOR@ -t "$seconds" \
    -c:v libx264 -preset veryfast -tune zerolatency -profile:v high -g 60 -b:v "$bit_rate" -pix_fmt yuv420p \
    -c:a aac -b:a 192k \
    "$work/ffmpeg-$round.mp4" 2>"$work/ffmpeg.log" >/dev/null
  wait "$player"
  cpu=$(sed -n 's/^bench: utime=\([0-9.]*\)s stime=\([0-9.]*\)s.*/\1 \2/p' "$work/ffmpeg.log" |
    LC_ALL=C awk '{ printf "%.2f", $1 + $2 }')
  echo "ffmpeg record=x11grab cpu=$cpu"
done
RUNS
results=$(xvfb-run -a -s "-screen 0 1280x720x24" bash "$work/runs.sh" "$work" "$seconds" \
  "$build/bench/record-play" "$clip" "$rounds" "${width}x${height}" "$bit_rate")

field() { sed -n "s/^$1 .*$2=\([^ ]*\).*/\1/p" <<<"$results" | paste -sd ' '; }
median() {
  tr ' ' '\n' <<<"$1" | sort -g |
    LC_ALL=C awk '{ v[NR] = $1 } END { printf "%.2f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# Pictures in a file per second of its video track, counted packet by
# packet: Velmora's files give no frame count in their header.
rate() {
  ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets,duration \
    -of default=nw=1 "$1" |
    LC_ALL=C awk -F= '{ v[$1] = $2 } END { printf "%.1f", (v["duration"] > 0 ? v["nb_read_packets"] / v["duration"] : 0) }'
}
rates() {
  local list=()
  for ((round = 1; round <= rounds; ++round)); do list+=("$(rate "$work/$1-$round.mp4")"); done
  echo "${list[*]}"
}
# The files' sizes in kilobytes, with their median.
sizes() {
  local list=()
  for ((round = 1; round <= rounds; ++round)); do list+=("$(($(stat -c %s "$work/$1-$round.mp4") / 1000))"); done
  echo "${list[*]} (median $(median "${list[*]}"))"
}

none=$(median "$(field velmora_none cpu)") normal=$(median "$(field velmora_normal cpu)")
hd=$(median "$(field velmora_hd cpu)") grab=$(median "$(field ffmpeg cpu)")
echo "clip: 1920x1080 30 fps h264, ${seconds} s in a ${width}x${height} window, ${rounds} rounds;" \
  "ffmpeg at $((bit_rate / 1000)) kbit/s as Velmora Normal"
for run in none normal hd gl_none gl_normal; do
  printf '%-16s cpu=%s (median %s) dropped=%s gap_ms=%s' "velmora $run:" "$(field velmora_$run cpu)" \
    "$(median "$(field velmora_$run cpu)")" "$(field velmora_$run dropped)" "$(field velmora_$run gap)"
  [[ $run == *none ]] && echo || echo " file_fps=$(rates "$run") file_kb=$(sizes "$run")"
done
printf '%-16s cpu=%s (median %s) file_fps=%s file_kb=%s\n' "ffmpeg x11grab:" "$(field ffmpeg cpu)" "$grab" \
  "$(rates ffmpeg)" "$(sizes ffmpeg)"
gl_none=$(median "$(field velmora_gl_none cpu)") gl_normal=$(median "$(field velmora_gl_normal cpu)")
LC_ALL=C awk -v a="$none" -v b="$normal" -v c="$hd" -v g="$grab" -v ga="$gl_none" -v gb="$gl_normal" 'BEGIN {
  printf "overhead normal=%.2f s, hd=%.2f s, gl normal=%.2f s; ", b - a, c - a, gb - ga
  if (g > 0) printf "normal/ffmpeg=%.2f hd/ffmpeg=%.2f gl_normal/ffmpeg=%.2f\n", (b - a) / g, (c - a) / g, (gb - ga) / g
  else print "ffmpeg n/a" }'
