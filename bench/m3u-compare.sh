#!/usr/bin/env bash
# m3u-compare.sh FILE: parse time of m3u-bench against the npm package
# iptv-playlist-parser on the same list. The package is installed under
# bench/node/ (ignored by git) on first use; it is never part of the app.
set -euo pipefail

if [[ $# -ne 1 ]]; then
  echo "usage: $0 FILE" >&2
  exit 2
fi
file=$1
[[ -r $file ]] || { echo "$0: cannot read $file" >&2; exit 1; }

bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$bench_dir")
# The build it makes and runs: BUILD_DIR, or build-bench in the source tree.
build=${BUILD_DIR:-"$root/build-bench"}

# The build speaks only when it fails.
build_log=$(mktemp)
trap 'rm -f "$build_log"' EXIT
if ! { [[ -f $build/CMakeCache.txt ]] ||
       cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF; } \
       >"$build_log" 2>&1 ||
   ! cmake --build "$build" --target m3u-bench -j "${JOBS:-$(nproc)}" >>"$build_log" 2>&1; then
  cat "$build_log" >&2
  echo "$0: building m3u-bench failed" >&2
  exit 1
fi

if [[ ! -f $bench_dir/node/node_modules/iptv-playlist-parser/package.json ]]; then
  npm install --no-save --no-audit --no-fund --prefix "$bench_dir/node" iptv-playlist-parser >&2
fi

velmora=$("$build/bench/m3u-bench" "$file")
node_line=$(node "$bench_dir/parse-with-node.js" "$file")

echo "velmora: $velmora"
echo "node:    $node_line"
LC_ALL=C awk -v v="$velmora" -v n="$node_line" '
  function seconds(line,   i, fields, count) {
    count = split(line, fields, " ")
    for (i = 1; i <= count; i++)
      if (fields[i] ~ /^seconds=/) return substr(fields[i], 9) + 0
    return -1
  }
  BEGIN {
    vs = seconds(v); ns = seconds(n)
    if (vs <= 0 || ns < 0) { print "ratio=n/a"; exit }
    printf "ratio=%.1f\n", ns / vs
  }'
