#!/usr/bin/env bash
# finder-open.sh: the stream finder's panel opened from the main window's
# globe, and a page typed into its address field, against a bare window with
# one WebKit view loading the same page (see FinderOpenBench.cpp). Each
# measurement is a fresh process from an empty home, under one virtual X
# server with openbox (the panel hides when it loses the focus, which needs a
# window manager to mean anything). The finder and the bare window take
# turns for ROUNDS rounds (default 5), each round in the other order than
# the last, so that the machine's own load moves both alike; the medians are
# printed, with the load average before and after.
#   finder-open.sh [BUILD_DIR]   (else $BUILD_DIR, else build; a build with the
#                                 tests, for the loopback server)
set -euo pipefail

rounds=${ROUNDS:-5}
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "$0: ROUNDS must be a positive whole number" >&2; exit 2; }
bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$bench_dir")
build=${1:-${BUILD_DIR:-"$root/build"}}
bench="$build/bench/finder-open"
[[ -x $bench ]] || { echo "$0: $bench is missing (cmake --build $build --target finder-open)" >&2; exit 2; }
for tool in xvfb-run openbox; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing (see scripts/deps)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/runs.sh" <<'RUNS'
set -euo pipefail
bench=$1 rounds=$2 work=$3
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null || true' EXIT
sleep 1
for ((round = 1; round <= rounds; ++round)); do
  if ((round % 2)); then order=(finder bare); else order=(bare finder); fi
  for kind in "${order[@]}"; do
    home="$work/home-$kind-$round"
    mkdir -p "$home/config" "$home/cache" "$home/data" "$home/runtime"
    chmod 700 "$home/runtime"
    if line=$(HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" XDG_DATA_HOME="$home/data" \
              XDG_RUNTIME_DIR="$home/runtime" GTK_A11Y=none timeout 120 "$bench" "$kind" 2>>"$work/log"); then
      echo "$kind $line" >>"$work/figures"
    else
      echo "$kind failed in round $round (see the log below)" >&2
    fi
    rm -rf "$home"
    sleep 0.5
  done
done
RUNS

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
xvfb-run -a -s "-screen 0 1600x1000x24" bash "$work/runs.sh" "$bench" "$rounds" "$work"
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
[[ -s $work/figures ]] || { cat "$work/log" >&2; echo "$0: no run finished" >&2; exit 1; }

# The median of field `name` over the lines of `kind`.
median() {
  awk -v kind="$1" -v name="$2" '$1 == kind { for (i = 2; i < NF; i += 2) if ($i == name) print $(i + 1) }' \
    "$work/figures" | sort -n >"$work/sorted"
  local count
  count=$(wc -l <"$work/sorted")
  ((count > 0)) || { echo "-"; return; }
  sed -n "$(((count + 1) / 2))p" "$work/sorted"
}

runs_finder=$(awk '$1 == "finder"' "$work/figures" | wc -l)
runs_bare=$(awk '$1 == "bare"' "$work/figures" | wc -l)
echo "finder-open: medians of $runs_finder finder and $runs_bare bare processes, ms" \
  "(load average $load_before before, $load_after after)"
printf '  %-44s %9s %9s %9s\n' "" finder bare difference
row() {
  local finder bare
  finder=$(median finder "$2")
  bare=$(median bare "$2")
  printf '  %-44s %9s %9s %9s\n' "$1" "$finder" "$bare" \
    "$(awk -v f="$finder" -v b="$bare" 'BEGIN { if (f == "-" || b == "-") print "-"; else printf "%+.1f", f - b }')"
}
row "click to the first frame of the window" first-paint
row "click to shown with one empty tab / view" open
row "  longest main-loop turn meanwhile" open-gap
row "  its CPU time" open-gap-cpu
row "address typed to the page painted" page
row "  longest main-loop turn meanwhile" page-gap
gap=$(awk -v f="$(median finder open-gap)" -v b="$(median bare open-gap)" 'BEGIN { printf "%.1f", f - b }')
verdict=$(awk -v d="$gap" 'BEGIN { print (d <= 20 ? "within" : "beyond") }')
echo "  the panel's longest turn while opening is $gap ms over the bare window's: $verdict the 20 ms allowed"
