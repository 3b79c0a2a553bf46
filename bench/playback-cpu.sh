#!/usr/bin/env bash
# playback-cpu.sh: CPU time and dropped frames while playing a 1080p30 clip for
# 20 s in Velmora's player surface (surface-play), in Normal and in Smart
# Reframe, in Velmora's main window (control bar shown, its time moving) drawn
# with OpenGL and with mpv's software renderer (VELMORA_VIDEO_OUTPUT), the
# latter also under GTK's cairo renderer with GDK's GL off (what the app
# chooses where OpenGL is software only), that one also at full screen, where every frame decoded
# must also be painted (rendered = paints), and
# in a prototype surface drawn by libmpv's software renderer into a memory
# texture (surface-play-sw), under GTK's OpenGL renderer and under its cairo
# renderer, beside the same bare window with a GL area drawn by mpv's OpenGL
# render API as the app draws (surface-play-sw --gl-area), and in Debian's mpv player (software OpenGL), all under one virtual X server. mpv is installed with apt on first use; it is only a yardstick,
# never a dependency of Velmora or its tests.
#
# The machine's own load moves every figure by a tenth or more from one run
# to the next, so the three players take turns for ROUNDS rounds (default 3)
# and the ratios are taken between medians.
set -euo pipefail

seconds=20
rounds=${ROUNDS:-3}
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "$0: ROUNDS must be a positive whole number" >&2; exit 2; }
bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$bench_dir")
# The build it makes and runs: BUILD_DIR, or build-bench in the source tree.
build=${BUILD_DIR:-"$root/build-bench"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in ffmpeg xvfb-run; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing (see scripts/deps)" >&2; exit 1; }
done
if ! command -v mpv >/dev/null; then
  sudo=(); [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  "${sudo[@]}" apt-get install -y --no-install-recommends mpv >&2
fi

# The build speaks only when it fails.
if ! cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF >"$work/build.log" 2>&1 ||
   ! cmake --build "$build" --target surface-play surface-play-sw -j "${JOBS:-$(nproc)}" >>"$work/build.log" 2>&1; then
  cat "$work/build.log" >&2
  echo "$0: building surface-play failed" >&2
  exit 1
fi

# A schematic frontal face (light oval, dark eyes and brows, nose, mouth on a
# dark ground, softened) that OpenCV's frontal cascade finds, drawn by ffmpeg
# so no picture is kept in the repository. It sits right of the middle, so
# Smart Reframe pans to it and searches a picture with a face in it.
ellipse() { echo "lte(pow((X-$1)/$3,2)+pow((Y-$2)/$4,2),1)"; }
face="if($(ellipse 320 499 76 17),60,if($(ellipse 320 412 26 13),110,"
face+="if($(ellipse 234 268 54 9)+$(ellipse 406 268 54 9),70,"
face+="if($(ellipse 234 315 54 22)+$(ellipse 406 315 54 22),40,if($(ellipse 320 380 216 281),200,60)))))"
ffmpeg -nostdin -hide_banner -loglevel error -y \
  -f lavfi -i "color=c=black:s=640x760,format=gray,geq=lum='$face',boxblur=10:3" -frames:v 1 "$work/face.png"

# A moving test picture with the face, scaled to a 320 × 380 patch at 0.7 of
# the width, over it: small enough that the clip costs about as much to
# decode as the bare test picture, large enough to be found. A little longer
# than the run, so no player reaches the end. Every run plays this same clip.
clip="$work/clip-1080p30.mp4"
codec=(-c:v mpeg4 -q:v 4)
# Read whole first: grep -q leaving early would fail the pipeline.
encoders=$(ffmpeg -hide_banner -encoders 2>/dev/null)
[[ $encoders == *" libx264 "* ]] && codec=(-c:v libx264 -preset veryfast -crf 23)
ffmpeg -nostdin -hide_banner -loglevel error -y \
  -f lavfi -i "testsrc2=size=1920x1080:rate=30" -loop 1 -framerate 30 -i "$work/face.png" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000" \
  -filter_complex "[1:v]scale=320:380[face];[0:v][face]overlay=1184:350:shortest=1,format=yuv420p[v]" \
  -map "[v]" -map 2:a \
  -t $((seconds + 5)) "${codec[@]}" -c:a aac "$clip"

# mpv reads its counters and quits after $seconds s of playback, as
# surface-play does, so both play the same stretch; the counters are read
# while the video still runs. frame-drop-count (late frames the video output
# threw away) and decoder-frame-drop-count (frames the decoder skipped to
# catch up) are the counters surface-play adds up too.
cat >"$work/stop.lua" <<'LUA'
local started = false
mp.register_event("playback-restart", function()
  if started then return end
  started = true
  mp.add_timeout(tonumber(mp.get_opt("bench-seconds")), function()
    local drops = (mp.get_property_number("frame-drop-count") or 0)
      + (mp.get_property_number("decoder-frame-drop-count") or 0)
    -- Past the end of mpv's status line, which ends in a carriage return.
    io.stderr:write("\ndrops=" .. drops .. "\n")
    mp.command("quit")
  end)
end)
LUA

# Every run under one virtual X server, one after the other. surface-play
# prints its own line; for mpv, bash's `times` gives the user and system
# time of the waited-for children (all their threads).
cat >"$work/runs.sh" <<'RUNS'
set -euo pipefail
work=$1 seconds=$2 surface_play=$3 clip=$4 rounds=$5 surface_play_sw=$6
for ((round = 1; round <= rounds; ++round)); do
  for mode in normal smart; do
    if ! line=$("$surface_play" "$clip" --mode "$mode" --seconds "$seconds" 2>"$work/velmora-$mode.log"); then
      cat "$work/velmora-$mode.log" >&2
      exit 1
    fi
    echo "velmora_$mode $line"
  done
  for output in gl software software_cairo; do
    drawing=(); [[ $output == *_cairo ]] && drawing=(GSK_RENDERER=cairo GDK_DEBUG=gl-disable)
    if ! line=$(env "${drawing[@]}" VELMORA_VIDEO_OUTPUT=${output%_cairo} "$surface_play" "$clip" --window main \
        --seconds "$seconds" 2>"$work/velmora-main.log"); then
      cat "$work/velmora-main.log" >&2
      exit 1
    fi
    echo "velmora_main_$output $line"
  done
  if ! line=$(GSK_RENDERER=cairo GDK_DEBUG=gl-disable VELMORA_VIDEO_OUTPUT=software "$surface_play" "$clip" --window main --full-screen \
      --seconds "$seconds" 2>"$work/velmora-main.log"); then
    cat "$work/velmora-main.log" >&2
    exit 1
  fi
  echo "velmora_full_software_cairo $line"
  for renderer in gl cairo; do
    if ! line=$(GSK_RENDERER=$renderer "$surface_play_sw" "$clip" --seconds "$seconds" 2>"$work/velmora-sw.log"); then
      cat "$work/velmora-sw.log" >&2
      exit 1
    fi
    echo "velmora_sw_$renderer $line"
  done
  if ! line=$("$surface_play_sw" "$clip" --gl-area --seconds "$seconds" 2>"$work/velmora-sw.log"); then
    cat "$work/velmora-sw.log" >&2
    exit 1
  fi
  echo "velmora_gl_area $line"
  # Velmora opens at 700 × 430; mpv draws the same area, so both scale the
  # picture to the same size.
  # Children's time counts every waited-for descendant, the runs above too, so
  # mpv's is the difference across its run. Written by this shell itself: a
  # subshell starts with no children's time of its own.
  times >"$work/times-before"
  mpv --no-config --vo=gpu --gpu-sw --ao=null --no-audio-display --geometry=700x430 \
    --script="$work/stop.lua" --script-opts=bench-seconds="$seconds" "$clip" >/dev/null 2>"$work/mpv.log"
  times >"$work/times-after"
  # The last line of `times` is the children's user and system time, as 1m2.345s.
  LC_ALL=C awk 'FNR == 2 { for (i = 1; i <= 2; ++i) { split($i, ms, /[ms]/); total[FILENAME] += ms[1] * 60 + ms[2] } }
    END { printf "mpv cpu=%.2f", total[ARGV[2]] - total[ARGV[1]] }' "$work/times-before" "$work/times-after"
  echo " dropped=$(sed -n 's/^drops=\([0-9]*\)$/\1/p' "$work/mpv.log" | tail -n 1)"
done
RUNS
results=$(xvfb-run -a -s "-screen 0 1920x1080x24" bash "$work/runs.sh" "$work" "$seconds" \
  "$build/bench/surface-play" "$clip" "$rounds" "$build/bench/surface-play-sw")

# The values of one field of one player, one per round, in round order.
field() { sed -n "s/^$1 .*$2=\([^ ]*\).*/\1/p" <<<"$results" | paste -sd ' '; }
median() {
  tr ' ' '\n' <<<"$1" | sort -g |
    LC_ALL=C awk '{ v[NR] = $1 } END { printf "%.2f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
normal_cpu=$(median "$(field velmora_normal cpu)") smart_cpu=$(median "$(field velmora_smart cpu)")
main_cpu=$(median "$(field velmora_main_gl cpu)") main_sw_cpu=$(median "$(field velmora_main_software cpu)")
main_sw_cairo_cpu=$(median "$(field velmora_main_software_cairo cpu)") mpv_cpu=$(median "$(field mpv cpu)")
sw_gl_cpu=$(median "$(field velmora_sw_gl cpu)") sw_cairo_cpu=$(median "$(field velmora_sw_cairo cpu)")
gl_area_cpu=$(median "$(field velmora_gl_area cpu)")
echo "clip:           1920x1080 30 fps ${codec[1]} with a face, ${seconds} s played, ${rounds} rounds"
for player in velmora_normal velmora_smart velmora_main_gl velmora_main_software velmora_main_software_cairo velmora_full_software_cairo velmora_sw_gl velmora_sw_cairo velmora_gl_area; do
  printf '%-28s cpu=%s (median %s) dropped=%s rendered=%s paints=%s\n' "${player/_/ }:" "$(field $player cpu)" \
    "$(median "$(field $player cpu)")" "$(field $player dropped)" "$(field $player rendered)" "$(field $player paints)"
done
printf '%-28s cpu=%s (median %s) dropped=%s\n' "mpv:" "$(field mpv cpu)" "$mpv_cpu" "$(field mpv dropped)"
LC_ALL=C awk -v v="$normal_cpu" -v s="$smart_cpu" -v w="$main_cpu" -v ws="$main_sw_cpu" -v wc="$main_sw_cairo_cpu" -v m="$mpv_cpu" \
  -v g="$sw_gl_cpu" -v c="$sw_cairo_cpu" -v a="$gl_area_cpu" 'BEGIN {
  if (m > 0) printf "ratio=%.2f (median velmora normal / median mpv)\n", v / m; else print "ratio=n/a"
  if (m > 0) printf "main_window_ratio=%.2f main_window_software_ratio=%.2f main_window_software_cairo_ratio=%.2f (median velmora main window / median mpv)\n", w / m, ws / m, wc / m
  else print "main_window_ratio=n/a"
  if (m > 0) printf "sw_gl_ratio=%.2f sw_cairo_ratio=%.2f gl_area_ratio=%.2f (median bare window / median mpv)\n", g / m, c / m, a / m
  else print "sw_ratio=n/a"
  if (v > 0) printf "smart_overhead=%.1f%% (median smart / median normal - 1)\n", (s / v - 1) * 100
  else print "smart_overhead=n/a" }'
