#!/usr/bin/env bash
# The benchmarks, with their targets:
#   1. the catalogue build of a large synthetic engine folder, on a warm cache, against the
#      floor (the least work any correct scan must do on it): at most 1.15 times the floor;
#   2. one press with N = C = 32767, writing its file: at most 50 ms (shown beside N = 1024);
#   3. the peak memory of cataloguing 100,000 scripts: at most twice the bytes of their paths
#      and titles, plus 8 MiB.
# Builds everything optimised in build/bench (its own build folder), makes the folders there
# the first time (they are kept while their parameters stay the same), and prints the medians.
#
# Usage: bash bench/run.sh [--rounds N] [--cpu C | --no-pin]
#   --rounds N  alternating runs of the build and of the floor (default 31)
#   --cpu C     the CPU both run on; a process that moves between CPUs finds their caches
#               cold, which on a virtual machine blurs the figures by tens of percent, and
#               pinned, both meet the same CPU. By default the quietest of a few CPUs (the
#               one the floor runs fastest on, every time; never CPU 0, which takes most
#               interrupts)
#   --no-pin    let the system place them
# Exit status 0 when it ran, whatever the figures; 1 when a step failed.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=31
cpu=auto
usage() { echo "usage: bash bench/run.sh [--rounds N] [--cpu C | --no-pin]" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) [ $# -ge 2 ] || usage; rounds=$2; shift 2 ;;
    --cpu) [ $# -ge 2 ] || usage; cpu=$2; shift 2 ;;
    --no-pin) cpu=; shift ;;
    *) usage ;;
  esac
done
command -v taskset >/dev/null || cpu=

bash scripts/install-deps.sh cmake ninja-build g++ gcc libbenchmark-dev

build=build/bench
echo "== building (Release) in $build"
cmake -S bench -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" >/dev/null

# Makes (or keeps) a synthetic engine folder: the same generator and parameters give the same
# folder, so one made earlier is reused.
make_folder() { # dir args...
  local dir=$1; shift
  local stamp
  stamp="$(sha256sum bench/make_engine_folder.cc | cut -c1-16) $*"
  if [ -f "$dir.stamp" ] && [ "$(cat "$dir.stamp")" = "$stamp" ] && [ -d "$dir/script" ]; then
    return
  fi
  echo "== making $dir"
  rm -rf "$dir" "$dir.stamp"
  "$build/rovanta-bench-folder" --out "$dir" "$@" >/dev/null
  echo "$stamp" > "$dir.stamp"
}
field() { # key line
  sed -n "s/.*\\b$1=\\([0-9]*\\).*/\\1/p" <<< "$2"
}
median() { # numbers on standard input
  sort -n | awk '{v[NR] = $1} END {if (NR % 2) print v[(NR + 1) / 2]; else print int((v[NR / 2] + v[NR / 2 + 1]) / 2)}'
}
ms() { awk -v ns="$1" 'BEGIN {printf "%.1f", ns / 1e6}'; }
verdict() { # value limit
  awk -v v="$1" -v l="$2" 'BEGIN {print (v <= l) ? "met" : "MISSED"}'
}

engine=$build/engine
big=$build/engine-100k
make_folder "$engine" --seed 1
make_folder "$big" --seed 2 --folders 1000 --files 100000 --candidates 100000 --usable 100000 \
  --random 0 --large 0 --body-kib 1
expected=$(field usable "$(cat "$engine/bench-folder.txt")")

if [ "$cpu" = auto ]; then
  best=
  for ((c = 1; c < $(nproc) && c <= 8; c++)); do
    # A CPU is as good as its slowest of three runs: a quick one that is often disturbed is no
    # good either.
    t=$(for _ in 1 2 3; do taskset -c "$c" "$build/rovanta-bench-floor" "$engine"; done |
          sed -n 's/.*ns=//p' | sort -n | tail -1)
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; cpu=$c; fi
  done
  [ "$cpu" = auto ] && cpu=0
fi
pin=()
[ -n "$cpu" ] && pin=(taskset -c "$cpu")
where=""
[ ${#pin[@]} -gt 0 ] && where=", on CPU $cpu"
echo "== catalogue build against the floor, $rounds rounds, warm cache$where"
# One run of each first, and the system's writing done: the first reads of fresh files update
# their access times, and a folder just made is still being written out.
"${pin[@]}" "$build/rovanta-bench-floor" "$engine" >/dev/null
"${pin[@]}" "$build/rovanta-bench-scan" "$engine" >/dev/null
sync
floor_ns=()
build_ns=()
run_floor() { floor_ns+=("$(field ns "$("${pin[@]}" "$build/rovanta-bench-floor" "$engine")")"); }
run_build() {
  local line
  line=$("${pin[@]}" "$build/rovanta-bench-scan" "$engine")
  if [ "$(field scripts "$line")" != "$expected" ]; then
    echo "the catalogue holds $(field scripts "$line") scripts, not $expected: $line" >&2
    exit 1
  fi
  build_ns+=("$(field ns "$line")")
}
for ((r = 0; r < rounds; r++)); do
  # Each goes first every other round, so that neither always runs on the other's heels.
  if ((r % 2)); then run_floor; run_build; else run_build; run_floor; fi
done
floor_median=$(printf '%s\n' "${floor_ns[@]}" | median)
build_median=$(printf '%s\n' "${build_ns[@]}" | median)
build_ratio=$(awk -v b="$build_median" -v f="$floor_median" 'BEGIN {printf "%.3f", b / f}')

echo "== one press (Google Benchmark, medians of 10)"
press_dir=$build/press
rm -rf "$press_dir"
press_csv=$("${pin[@]}" "$build/rovanta-bench-press" --dir "$press_dir" --benchmark_repetitions=10 \
  --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null)
press_ms() { # N
  awk -F, -v n="$1" 'index($1, "N:" n "/") && $1 ~ /_median"?$/ {print $3}' <<< "$press_csv"
}
press_big=$(press_ms 32767)
press_small=$(press_ms 1024)
[ -n "$press_big" ] && [ -n "$press_small" ] || { echo "no press timings in: $press_csv" >&2; exit 1; }
press_ratio=$(awk -v a="$press_big" -v b="$press_small" 'BEGIN {printf "%.1f", a / b}')

echo "== memory of cataloguing $(field usable "$(cat "$big/bench-folder.txt")") scripts"
# Each in a process of its own, so that each peak is its own: the catalogue alone, and the
# start-up build, which also writes list.txt.
scan_line=$("$build/rovanta-bench-scan" "$big" --rss)
build_line=$("$build/rovanta-bench-scan" "$big" --build --rss)
scripts=$(field scripts "$build_line")
bytes=$(field catalogue_bytes "$build_line")
scan_peak=$(field peak_rss "$scan_line")
build_peak=$(field peak_rss "$build_line")
limit=$((2 * bytes + 8 * 1024 * 1024))
mib() { awk -v b="$1" 'BEGIN {printf "%.1f MiB", b / 1048576}'; }
of_limit() { awk -v p="$1" -v l="$limit" 'BEGIN {printf "%.2f", p / l}'; }

echo
echo "Catalogue build of $expected scripts among $(field files "$(cat "$engine/bench-folder.txt")") files:"
echo "  floor median   $(ms "$floor_median") ms"
echo "  build median   $(ms "$build_median") ms"
echo "  ratio          $build_ratio   (target <= 1.15: $(verdict "$build_ratio" 1.15))"
echo "One press, catalogue of 32767 scripts, writing the file:"
echo "  N = 32767      $(printf '%.2f' "$press_big") ms   (target <= 50 ms: $(verdict "$press_big" 50))"
echo "  N = 1024       $(printf '%.2f' "$press_small") ms"
echo "  ratio          $press_ratio"
echo "Peak memory of cataloguing $scripts scripts (paths and titles: $(mib "$bytes")):"
echo "  limit          $(mib "$limit")   (2 x paths and titles + 8 MiB)"
echo "  catalogue      $(mib "$scan_peak") peak RSS, $(of_limit "$scan_peak") of the limit: $(verdict "$scan_peak" "$limit")"
echo "  with list.txt  $(mib "$build_peak") peak RSS, $(of_limit "$build_peak") of the limit: $(verdict "$build_peak" "$limit")"

# The draws that know what was played: a start reading a history of 10,000 plural scripts
# against one that does not, and a press with every draw setting on (bench/draw_bench.cc).
echo
draw_out=$("$build/rovanta-bench-draw" "$build/draw-engine" "$rounds")
draw() { awk -v k="$1" '$1 == k {print $2}' <<< "$draw_out"; }
draw_ratio=$(awk -v f="$(draw start_fresh_ns)" -v p="$(draw start_plain_ns)" 'BEGIN {printf "%.3f", f / p}')
draw_press=$(awk -v n="$(draw press_all_settings_ns)" 'BEGIN {printf "%.2f", n / 1e6}')
echo "Draws that know what was played, $(draw scripts) scripts, $(draw history_files) plural scripts of 10 in the history:"
echo "  start          $(ms "$(draw start_plain_ns)") ms"
echo "  start, fresh   $(ms "$(draw start_fresh_ns)") ms"
echo "  ratio          $draw_ratio   (target <= 2: $(verdict "$draw_ratio" 2))"
echo "  press N = $(draw press_all_settings_n), fresh, even by folder, spread: $draw_press ms   (target <= 50 ms: $(verdict "$draw_press" 50))"
