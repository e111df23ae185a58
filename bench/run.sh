#!/usr/bin/env bash
# The benchmarks, with their targets:
#   1. the catalogue build of a large synthetic engine folder, on a warm cache, against the
#      floor (the least work any correct scan must do on it): at most 1.15 times the floor;
#   2. one press with N = C = 32767, writing its file: at most 50 ms (shown beside N = 1024);
#   3. the peak memory of cataloguing 100,000 scripts: at most twice the bytes of their paths
#      and titles, plus 8 MiB;
#   4. the catalogue build on a cold cache (the page cache dropped before every run, as root;
#      else each file's pages dropped with posix_fadvise, and labelled so) against the same
#      floor, run where the system places them: at most 0.6 times the floor, and the catalogue
#      the same as the warm build's;
#   5. under Wine: `rovanta-cli.exe list` against the least a Win32 scan asks of Windows
#      (win32_floor.c), both whole processes in the same prefix, warm: at most 1.25 times.
# Builds everything optimised in build/bench (its own build folder), makes the folders there
# the first time (they are kept while their parameters stay the same), and prints the medians.
#
# Usage: bash bench/run.sh [--rounds N] [--cold-rounds N] [--wine-rounds N] [--no-wine]
#                           [--cpu C | --no-pin]
#   --rounds N  alternating runs of the build and of the floor (default 31)
#   --cold-rounds N, --wine-rounds N  the same for the cold and the Wine figures (default 7
#               and 5)
#   --no-wine   leave the Wine figures out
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
cold_rounds=7
wine_rounds=5
wine=yes
cpu=auto
usage() {
  echo "usage: bash bench/run.sh [--rounds N] [--cold-rounds N] [--wine-rounds N] [--no-wine]" \
    "[--cpu C | --no-pin]" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) [ $# -ge 2 ] || usage; rounds=$2; shift 2 ;;
    --cold-rounds) [ $# -ge 2 ] || usage; cold_rounds=$2; shift 2 ;;
    --wine-rounds) [ $# -ge 2 ] || usage; wine_rounds=$2; shift 2 ;;
    --no-wine) wine=; shift ;;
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
  warm_digest=$(sed -n 's/.*digest=\([0-9a-f]*\).*/\1/p' <<< "$line")
}
for ((r = 0; r < rounds; r++)); do
  # Each goes first every other round, so that neither always runs on the other's heels.
  if ((r % 2)); then run_floor; run_build; else run_build; run_floor; fi
done
floor_median=$(printf '%s\n' "${floor_ns[@]}" | median)
build_median=$(printf '%s\n' "${build_ns[@]}" | median)
build_ratio=$(awk -v b="$build_median" -v f="$floor_median" 'BEGIN {printf "%.3f", b / f}')

# A cold start: nothing of the folder in memory. Each run starts after the cache is dropped,
# and neither is pinned: a build that reads in parallel must have the CPUs to wait on.
if { sync && echo 3 > /proc/sys/vm/drop_caches; } 2>/dev/null; then
  cold_how="page cache dropped before each run"
  make_cold() { sync; echo 3 > /proc/sys/vm/drop_caches; }
else
  cold_how="NOT dropped (no right to): each file's pages dropped by posix_fadvise, folders and inodes still cached"
  make_cold() { "$build/rovanta-bench-evict" "$engine"; }
fi
echo "== catalogue build against the floor, $cold_rounds rounds, cold: $cold_how"
cold_floor_ns=()
cold_build_ns=()
for ((r = 0; r < cold_rounds; r++)); do
  for which in $( ((r % 2)) && echo "floor build" || echo "build floor"); do
    make_cold
    if [ "$which" = floor ]; then
      cold_floor_ns+=("$(field ns "$("$build/rovanta-bench-floor" "$engine")")")
    else
      line=$("$build/rovanta-bench-scan" "$engine")
      digest=$(sed -n 's/.*digest=\([0-9a-f]*\).*/\1/p' <<< "$line")
      if [ "$digest" != "$warm_digest" ]; then
        echo "the cold catalogue is not the warm one: $line (warm digest $warm_digest)" >&2
        exit 1
      fi
      cold_build_ns+=("$(field ns "$line")")
    fi
  done
done
cold_floor_median=$(printf '%s\n' "${cold_floor_ns[@]}" | median)
cold_build_median=$(printf '%s\n' "${cold_build_ns[@]}" | median)
cold_ratio=$(awk -v b="$cold_build_median" -v f="$cold_floor_median" 'BEGIN {printf "%.3f", b / f}')

# Under Wine every call the backend makes is a trip to the Wine server: the companion is
# timed whole, as a player's start is, against the least Win32 scan of the same folder, in the
# same prefix and with its server kept running, so that both pay the same start of a process.
wine_floor_median=
wine_cli_median=
wine_ratio=
if [ -n "$wine" ]; then
  echo "== rovanta-cli.exe list against the Win32 floor under Wine, $wine_rounds rounds, warm"
  bash scripts/install-deps.sh --windows >/dev/null
  cmake --preset win32 >/dev/null
  cmake --build --preset win32 --target rovanta-cli >/dev/null
  i686-w64-mingw32-gcc -O2 -std=c11 -municode -o "$build/rovanta-bench-floor-win32.exe" \
    bench/win32_floor.c
  WINEPREFIX=$(mkdir -p "$build/wine-prefix" && cd "$build/wine-prefix" && pwd)
  export WINEPREFIX WINEDEBUG=-all LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
  export WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY
  # Only this prefix's server, kept for the rounds and ended after them.
  wineserver -p
  wineboot -i </dev/null >/dev/null 2>&1
  trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
  win_root="Z:$(cd "$engine" && pwd | tr / '\\')"
  cli=build/win32/cli/rovanta-cli.exe
  wall_ns() { # command...; its standard output goes to $build/wine-out.txt
    local start end
    start=$(date +%s%N)
    wine "$@" > "$build/wine-out.txt" 2>/dev/null </dev/null
    end=$(date +%s%N)
    echo $((end - start))
  }
  # One of each first: the first run of a program in a prefix loads and maps more.
  wall_ns "$build/rovanta-bench-floor-win32.exe" "$win_root" >/dev/null
  wall_ns "$cli" --root "$win_root" list >/dev/null
  if [ "$(wc -l < "$build/wine-out.txt")" != "$expected" ]; then
    echo "rovanta-cli.exe listed $(wc -l < "$build/wine-out.txt") scripts, not $expected" >&2
    exit 1
  fi
  wine_floor_ns=()
  wine_cli_ns=()
  for ((r = 0; r < wine_rounds; r++)); do
    if ((r % 2)); then
      wine_floor_ns+=("$(wall_ns "$build/rovanta-bench-floor-win32.exe" "$win_root")")
      wine_cli_ns+=("$(wall_ns "$cli" --root "$win_root" list)")
    else
      wine_cli_ns+=("$(wall_ns "$cli" --root "$win_root" list)")
      wine_floor_ns+=("$(wall_ns "$build/rovanta-bench-floor-win32.exe" "$win_root")")
    fi
  done
  wineserver -k >/dev/null 2>&1 || true
  trap - EXIT
  wine_floor_median=$(printf '%s\n' "${wine_floor_ns[@]}" | median)
  wine_cli_median=$(printf '%s\n' "${wine_cli_ns[@]}" | median)
  wine_ratio=$(awk -v b="$wine_cli_median" -v f="$wine_floor_median" 'BEGIN {printf "%.3f", b / f}')
fi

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

# The draws that know what was played: a start reading a history of 10,000 plural scripts
# against one that does not, and a press with every draw setting on (bench/draw_bench.cc).
draw_out=$("$build/rovanta-bench-draw" "$build/draw-engine" "$rounds")
draw() { awk -v k="$1" '$1 == k {print $2}' <<< "$draw_out"; }
draw_ratio=$(awk -v f="$(draw start_fresh_ns)" -v p="$(draw start_plain_ns)" 'BEGIN {printf "%.3f", f / p}')
draw_press=$(awk -v n="$(draw press_all_settings_ns)" 'BEGIN {printf "%.2f", n / 1e6}')

echo
echo "Catalogue build of $expected scripts among $(field files "$(cat "$engine/bench-folder.txt")") files; press; memory ($(nproc) CPUs):"
row() { printf '  %-44s %12s  %s\n' "$1" "$2" "$3"; }
row "what" "figure" "target"
row "warm floor (median, $rounds rounds$where)" "$(ms "$floor_median") ms" ""
row "warm build" "$(ms "$build_median") ms" ""
row "warm build / floor" "$build_ratio" "<= 1.15: $(verdict "$build_ratio" 1.15)"
row "cold floor (median, $cold_rounds rounds)" "$(ms "$cold_floor_median") ms" ""
row "cold build" "$(ms "$cold_build_median") ms" ""
row "cold build / floor" "$cold_ratio" "<= 0.6: $(verdict "$cold_ratio" 0.6)"
row "  (cold: $cold_how)" "" ""
if [ -n "$wine" ]; then
  row "Wine: Win32 floor (median, $wine_rounds rounds)" "$(ms "$wine_floor_median") ms" ""
  row "Wine: rovanta-cli.exe list" "$(ms "$wine_cli_median") ms" ""
  row "Wine: list / floor" "$wine_ratio" "<= 1.25: $(verdict "$wine_ratio" 1.25)"
fi
row "press, N = 32767, writing the file" "$(printf '%.2f' "$press_big") ms" "<= 50 ms: $(verdict "$press_big" 50)"
row "press, N = 1024" "$(printf '%.2f' "$press_small") ms" "(ratio $press_ratio)"
row "memory limit, $scripts scripts" "$(mib "$limit")" "(2 x $(mib "$bytes") + 8 MiB)"
row "peak RSS, catalogue" "$(mib "$scan_peak")" "$(of_limit "$scan_peak") of it: $(verdict "$scan_peak" "$limit")"
row "peak RSS, with list.txt" "$(mib "$build_peak")" "$(of_limit "$build_peak") of it: $(verdict "$build_peak" "$limit")"
row "draws: start, $(draw scripts) scripts" "$(ms "$(draw start_plain_ns)") ms" ""
row "draws: start, fresh ($(draw history_files) plural scripts of 10 in the history)" "$(ms "$(draw start_fresh_ns)") ms" ""
row "draws: fresh / plain" "$draw_ratio" "<= 2: $(verdict "$draw_ratio" 2)"
row "draws: press N = $(draw press_all_settings_n), every setting on" "$draw_press ms" "<= 50 ms: $(verdict "$draw_press" 50)"
