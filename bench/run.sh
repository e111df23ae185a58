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
# Beside them, with no target, the floors the next speed work is measured against, native
# warm and cold and under Wine warm: read8 (the listing, then one open and one 4 KiB read of
# each candidate on 8 threads), stat8 (the listing, then one stat of each candidate on 8
# threads: natively only) and walk (the listing alone), with the start as a ratio to read8
# and to walk. read8 and stat8 are bench/floor.c's; under Wine read8 is bench/win32_floor.c,
# whose readers read while the walk goes on.
# And what a player's stopwatch sees, each figure beside its target, at 5,000 and 50,000 files
# (and 500,000 with --500k), every program a whole process, pinned to CPUs 0-7 with its floor:
#   6. the peak memory of a second start (`rovanta-cli list` on the cache `create 0` left) at
#      most 2 x (the bytes of the catalogue's paths and titles) + 8 MiB, natively and under
#      Wine less Wine's own (the peak of a start on an empty script folder), the first start's
#      beside it; the cache file at most 48 bytes a candidate plus the candidates' names;
#   7. the first start (`rovanta-cli --no-cache list`) at most 1.1 x read8 and the second start
#      at most 1.1 x stat8, natively warm (bench/floor.c --threads 8, and with --stat, each
#      timed whole too; their own in-process times beside);
#   8. under Wine, Rovanta.exe to its dialog at most 1.1 x `rovanta-cli.exe create 0`, both
#      reading every file, with a window manager (openbox) on the display, as a desktop has.
# Every folder is made at a short path, where the engine's 259-byte paths take in every
# script; the one-thread catalogue of each must hold every usable script the generator made,
# and the script stops where it does not.
# Builds everything optimised in build/bench (its own build folder), makes the folders the
# first time (they are kept while their parameters stay the same), and prints the medians.
#
# Usage: bash bench/run.sh [--rounds N] [--cold-rounds N] [--wine-rounds N] [--no-wine]
#                           [--no-dialog] [--files N] [--folders DIR] [--cpu C | --no-pin]
#                           [--process-rounds N] [--sizes "N..."] [--500k] [--cpus LIST]
#                           [--display N] [--desktop]
#   --rounds N  alternating runs of the build and of the floor (default 31)
#   --cold-rounds N, --wine-rounds N  the same for the cold and the Wine figures (default 7
#               and 5)
#   --no-wine   leave the Wine figures out
#   --no-dialog leave out the dialog's figures under Wine (the rest of Wine's stays)
#   --files N   the size of the folder timed (default 50000): N files in N / 25 folders, a
#               quarter of them candidates and two thirds of those usable scripts, as in the
#               default folder
#   --folders DIR  where the folders are made and kept (default /tmp/rb-UID, short): the
#               generator cuts its names to the room the engine's 259-byte paths leave below
#               it, and stops when DIR leaves none
#   --cpu C     the CPU both run on; a process that moves between CPUs finds their caches
#               cold, which on a virtual machine blurs the figures by tens of percent, and
#               pinned, both meet the same CPU. By default the quietest of a few CPUs (the
#               one the floor runs fastest on, every time; never CPU 0, which takes most
#               interrupts)
#   --no-pin    let the system place them
#   --process-rounds N  rounds of the whole processes against read8 and stat8 (default 11)
#   --sizes "N..."  the folders of the whole-process figures (default "5000 50000")
#   --500k      add 500,000 files to them (the dialog's too: about 10 minutes more)
#   --cpus LIST the CPUs the whole processes and their floors are pinned to (default 0-7)
#   --display N the X display number the dialog's Xvfb takes (default: a free one)
#   --desktop   also time the dialog in a Wine virtual desktop (no window manager)
# Exit status 0 when it ran, whatever the figures; 1 when a step failed.
set -euo pipefail
# A step that fails inside $(...) ends the script too.
shopt -s inherit_errexit
cd "$(dirname "$0")/.."

rounds=31
cold_rounds=7
wine_rounds=5
wine=yes
dialog=yes
cpu=auto
size=50000
folders=
process_rounds=11
sizes="5000 50000"
cpus=0-7
display=
desktop=
usage() {
  echo "usage: bash bench/run.sh [--rounds N] [--cold-rounds N] [--wine-rounds N] [--no-wine]" \
    "[--no-dialog] [--files N] [--folders DIR] [--cpu C | --no-pin] [--process-rounds N]" \
    "[--sizes \"N...\"] [--500k] [--cpus LIST] [--display N] [--desktop]" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) [ $# -ge 2 ] || usage; rounds=$2; shift 2 ;;
    --cold-rounds) [ $# -ge 2 ] || usage; cold_rounds=$2; shift 2 ;;
    --wine-rounds) [ $# -ge 2 ] || usage; wine_rounds=$2; shift 2 ;;
    --no-wine) wine=; shift ;;
    --no-dialog) dialog=; shift ;;
    --files) [ $# -ge 2 ] || usage; size=$2; shift 2 ;;
    --folders) [ $# -ge 2 ] || usage; folders=$2; shift 2 ;;
    --cpu) [ $# -ge 2 ] || usage; cpu=$2; shift 2 ;;
    --no-pin) cpu=; shift ;;
    --process-rounds) [ $# -ge 2 ] || usage; process_rounds=$2; shift 2 ;;
    --sizes) [ $# -ge 2 ] || usage; sizes=$2; shift 2 ;;
    --500k) sizes="$sizes 500000"; shift ;;
    --cpus) [ $# -ge 2 ] || usage; cpus=$2; shift 2 ;;
    --display) [ $# -ge 2 ] || usage; display=$2; shift 2 ;;
    --desktop) desktop=yes; shift ;;
    *) usage ;;
  esac
done
[[ $size =~ ^[0-9]+$ ]] && [ "$size" -ge 100 ] || { echo "--files takes a number of at least 100" >&2; exit 2; }
for n in $sizes; do
  [[ $n =~ ^[0-9]+$ ]] && [ "$n" -ge 100 ] || { echo "--sizes takes numbers of at least 100" >&2; exit 2; }
done
[[ $process_rounds =~ ^[1-9][0-9]*$ ]] || { echo "--process-rounds takes a number" >&2; exit 2; }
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
# Waits until the folder's files are past the cache's racy window: the start that writes the
# cache trusts no file written within 2 s of the time its list.txt stamps less 2 s more, and
# a cache that trusted nothing stays so while nothing changes. A small folder is made faster,
# and the second start's rounds with changes (bench/cache_bench.cc) set files' times to now.
settled() { # dir
  local newest age
  newest=$(find "$1/script" -type f -printf '%T@\n' | sort -n | tail -n1)
  age=$(($(date +%s) - ${newest%.*}))
  [ "$age" -ge 6 ] || sleep $((6 - age))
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

# A short path, where the generator's names need cutting least.
[ -n "$folders" ] || folders=${TMPDIR:-/tmp}/rb-$(id -u)
mkdir -p "$folders"
# The folder of N files: the default one at 50,000, the same make scaled otherwise.
folder_of() { # files -> sets $made
  if [ "$1" = 50000 ]; then
    made=$folders/engine
    make_folder "$made" --seed 1
  else
    made=$folders/engine-$1
    make_folder "$made" --seed 1 --files "$1" --folders $(($1 / 25)) \
      --candidates $(($1 / 4)) --usable $(($1 / 6))
  fi
  # The dialog's rounds leave a Rovanta.ini turning the cache off while they run; one left by
  # a run that was stopped there would turn it off for every start after.
  rm -f "$made/Rovanta.ini"
}
folder_of "$size"
engine=$made
big=$folders/engine-100k
make_folder "$big" --seed 2 --folders 1000 --files 100000 --candidates 100000 --usable 100000 \
  --random 0 --large 0 --body-kib 1
# What every timed start must give: the catalogue of the walk judging every file itself,
# which must hold every usable script the generator made: a script left out (a path too long
# for the engine, a file lost or added since) would time a start of another folder.
reference_of() { # folder -> the one-thread scan's line
  local line usable
  line=$("$build/rovanta-bench-scan" "$1" --threads 0 --rss)
  usable=$(field usable "$(cat "$1/bench-folder.txt")")
  if [ -z "$usable" ] || [ "$(field scripts "$line")" != "$usable" ]; then
    echo "$1: the catalogue holds $(field scripts "$line") scripts, not the $usable usable ones" \
      "the folder was made with ($line); make it again (rm -rf $1)" >&2
    exit 1
  fi
  echo "$line"
}
reference=$(reference_of "$engine")
expected=$(field scripts "$reference")
reference_digest=$(sed -n 's/.*digest=\([0-9a-f]*\).*/\1/p' <<< "$reference")
all_files=$(field files "$(cat "$engine/bench-folder.txt")")
all_candidates=$(field candidates "$(cat "$engine/bench-folder.txt")")
# A floor's time, once its line shows it looked at every file and opened (or stat'ed) what it
# must: a floor that skipped work would be a floor too low.
checked() { # line opened-expected
  if [ "$(field files "$1")" != "$all_files" ] || [ "$(field opened "$1")" != "$2" ]; then
    echo "a floor missed work: $1 (not files=$all_files opened=$2)" >&2
    exit 1
  fi
  field ns "$1"
}
floor_ns() { # how (read, read8, stat8 or walk) [command before it...]
  local how=$1 line
  shift
  case $how in
    read) line=$("$@" "$build/rovanta-bench-floor" "$engine") ;;
    read8) line=$("$@" "$build/rovanta-bench-floor" "$engine" --threads 8) ;;
    stat8) line=$("$@" "$build/rovanta-bench-floor" "$engine" --threads 8 --stat) ;;
    walk) line=$("$@" "$build/rovanta-bench-floor" "$engine" --walk) ;;
  esac
  checked "$line" "$([ "$how" = walk ] && echo 0 || echo "$all_candidates")"
}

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
read8_ns=()
stat8_ns=()
walk_ns=()
run_floor() { floor_ns+=("$(floor_ns read "${pin[@]}")"); }
# The floors on 8 threads are not pinned (8 threads on one CPU would measure nothing); the
# listing alone, one thread, is.
run_read8() { read8_ns+=("$(floor_ns read8)"); }
run_stat8() { stat8_ns+=("$(floor_ns stat8)"); }
run_walk() { walk_ns+=("$(floor_ns walk "${pin[@]}")"); }
# A start's line, once its catalogue is the one-thread one.
start_checked() { # line
  if [ "$(field scripts "$1")" != "$expected" ] ||
     [ "$(sed -n 's/.*digest=\([0-9a-f]*\).*/\1/p' <<< "$1")" != "$reference_digest" ]; then
    echo "the catalogue is not the one-thread one ($expected scripts, digest $reference_digest): $1" >&2
    exit 1
  fi
  field ns "$1"
}
run_build() { build_ns+=("$(start_checked "$("${pin[@]}" "$build/rovanta-bench-scan" "$engine")")"); }
# The start against read8 runs where the system places it, as read8 does: its reader threads
# pinned to one CPU with the walk would only take turns.
start_ns=()
run_start() { start_ns+=("$(start_checked "$("$build/rovanta-bench-scan" "$engine")")"); }
warm_digest=$reference_digest
for ((r = 0; r < rounds; r++)); do
  # Each goes first every other round, so that neither always runs on the other's heels.
  if ((r % 2)); then run_floor; run_build; else run_build; run_floor; fi
  # And the floors of the next work, in a turning order.
  case $((r % 3)) in
    0) run_read8; run_start; run_stat8; run_walk ;;
    1) run_stat8; run_start; run_walk; run_read8 ;;
    2) run_walk; run_read8; run_stat8; run_start ;;
  esac
done
floor_median=$(printf '%s\n' "${floor_ns[@]}" | median)
build_median=$(printf '%s\n' "${build_ns[@]}" | median)
start_median=$(printf '%s\n' "${start_ns[@]}" | median)
read8_median=$(printf '%s\n' "${read8_ns[@]}" | median)
stat8_median=$(printf '%s\n' "${stat8_ns[@]}" | median)
walk_median=$(printf '%s\n' "${walk_ns[@]}" | median)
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
cold_read8_ns=()
cold_stat8_ns=()
cold_walk_ns=()
orders=("build floor read8 stat8 walk" "walk stat8 read8 floor build" "read8 walk build stat8 floor")
for ((r = 0; r < cold_rounds; r++)); do
  for which in ${orders[r % 3]}; do
    make_cold
    if [ "$which" = floor ]; then
      cold_floor_ns+=("$(floor_ns read)")
    elif [ "$which" = read8 ]; then
      cold_read8_ns+=("$(floor_ns read8)")
    elif [ "$which" = stat8 ]; then
      cold_stat8_ns+=("$(floor_ns stat8)")
    elif [ "$which" = walk ]; then
      cold_walk_ns+=("$(floor_ns walk)")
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
cold_read8_median=$(printf '%s\n' "${cold_read8_ns[@]}" | median)
cold_stat8_median=$(printf '%s\n' "${cold_stat8_ns[@]}" | median)
cold_walk_median=$(printf '%s\n' "${cold_walk_ns[@]}" | median)
cold_ratio=$(awk -v b="$cold_build_median" -v f="$cold_floor_median" 'BEGIN {printf "%.3f", b / f}')

# A second start: the program's own start (Session, writing list.txt) with the cache the start
# before it wrote, nothing changed since, against the same start with no cache and against
# stat8 and the walk, each a process of its own, turn about; warm, then cold. The cache's
# folder is the benchmark's own, made by a start before the rounds (the folder's files are
# older than the racy window by then).
echo "== the second start with its cache against stat8 and the walk, $rounds rounds warm, $cold_rounds cold"
second_cache=$build/second-start-cache
rm -rf "$second_cache"
settled "$engine"
"$build/rovanta-bench-cache" "$engine" --once cached --cache-folder "$second_cache" >/dev/null
second_checked() { # way
  local line
  line=$("$build/rovanta-bench-cache" "$engine" --once "$1" --cache-folder "$second_cache")
  if [ "$(sed -n 's/.*digest=\([0-9a-f]*\).*/\1/p' <<< "$line")" != "$reference_digest" ]; then
    echo "the second start's catalogue is not the one-thread one: $line" >&2
    exit 1
  fi
  if [ "$1" = cached ] && [ "$(field trusted "$line")" = 0 ]; then
    echo "the second start trusted nothing of its cache: $line" >&2
    exit 1
  fi
  field ns "$line"
}
second_ns=()
second_none_ns=()
second_stat8_ns=()
second_walk_ns=()
for ((r = 0; r < rounds; r++)); do
  case $((r % 2)) in
    0) second_ns+=("$(second_checked cached)"); second_none_ns+=("$(second_checked none)")
       second_stat8_ns+=("$(floor_ns stat8)"); second_walk_ns+=("$(floor_ns walk)") ;;
    1) second_walk_ns+=("$(floor_ns walk)"); second_stat8_ns+=("$(floor_ns stat8)")
       second_none_ns+=("$(second_checked none)"); second_ns+=("$(second_checked cached)") ;;
  esac
done
cold_second_ns=()
cold_second_none_ns=()
cold_second_stat8_ns=()
for ((r = 0; r < cold_rounds; r++)); do
  for which in cached none stat8; do
    make_cold
    case $which in
      stat8) cold_second_stat8_ns+=("$(floor_ns stat8)") ;;
      none) cold_second_none_ns+=("$(second_checked none)") ;;
      cached) cold_second_ns+=("$(second_checked cached)") ;;
    esac
  done
done
second_median=$(printf '%s\n' "${second_ns[@]}" | median)
second_none_median=$(printf '%s\n' "${second_none_ns[@]}" | median)
second_stat8_median=$(printf '%s\n' "${second_stat8_ns[@]}" | median)
second_walk_median=$(printf '%s\n' "${second_walk_ns[@]}" | median)
cold_second_median=$(printf '%s\n' "${cold_second_ns[@]}" | median)
cold_second_none_median=$(printf '%s\n' "${cold_second_none_ns[@]}" | median)
cold_second_stat8_median=$(printf '%s\n' "${cold_second_stat8_ns[@]}" | median)
# And one percent of the candidates changed before each start (bench/cache_bench.cc, its own
# rounds, each after a pause past the racy window).
second_changed_line=$("$build/rovanta-bench-cache" "$engine" --runs 5 --changed 1 | grep '^warm-changed')

# What a player's stopwatch sees: every start a whole process, as a player starts it, and the
# floors too (their own in-process times kept beside), all pinned to the same CPUs, at each
# size of --sizes. The first start reads every file (`--no-cache list`) against read8; the
# second start (`list` on the cache that `create 0` wrote, nothing changed since) against
# stat8. Each keeps the peak of its memory, and the cache file its size.
cli_native=$build/rovanta/cli/rovanta-cli
ppin=()
[ -n "$cpus" ] && ppin=(taskset -c "$cpus")
# One process's "ns peak_rss", its standard output into the file given.
process() { # out-file command...
  local line
  if ! line=$("$build/rovanta-bench-process" --out "$1" --err "$build/process-err.txt" -- "${@:2}"); then
    echo "failed: ${*:2}: $line $(head -c 2000 "$build/process-err.txt")" >&2
    exit 1
  fi
  echo "$(field ns "$line") $(field peak_rss "$line")"
}
declare -A whole
echo "== whole processes, $process_rounds rounds, pinned to CPUs ${cpus:-(any)}, at $sizes files"
for n in $sizes; do
  folder_of "$n"
  dir=$made
  line=$(reference_of "$dir")
  made_with=$(cat "$dir/bench-folder.txt")
  whole[$n:scripts]=$(field scripts "$line")
  whole[$n:bytes]=$(field catalogue_bytes "$line")
  whole[$n:candidates]=$(field candidates "$made_with")
  n_files=$(field files "$made_with")
  # The candidates' names, as the cache may hold each once (bytes, less the newlines).
  whole[$n:names]=$(find "$dir/script" -type f \( -name '*.txt' -o -name '*.c' \) -printf '%f\n' |
    wc -c)
  whole[$n:names]=$((whole[$n:names] - whole[$n:candidates]))
  # Absolute: a relative XDG_CACHE_HOME is no cache folder at all.
  xdg=$PWD/$build/xdg-$n
  rm -rf "$xdg"
  mkdir -p "$xdg"
  export XDG_CACHE_HOME=$xdg
  floor_whole() { # out-file floor-args... -> "ns in-process-ns"
    local got
    got=$(process "$build/floor-out.txt" "${ppin[@]}" "$build/rovanta-bench-floor" "$dir" "$@")
    local l
    l=$(cat "$build/floor-out.txt")
    if [ "$(field files "$l")" != "$n_files" ] || [ "$(field opened "$l")" != "${whole[$n:candidates]}" ]; then
      echo "a floor missed work: $l (not files=$n_files opened=${whole[$n:candidates]})" >&2
      exit 1
    fi
    echo "${got% *} $(field ns "$l")"
  }
  # One of each first; then the files are past the racy window of the cache `create 0` writes,
  # which the second start must trust.
  process "$build/first-out.txt" "${ppin[@]}" "$cli_native" --root "$dir" --no-cache list >/dev/null
  if [ "$(wc -l < "$build/first-out.txt")" != "${whole[$n:scripts]}" ]; then
    echo "rovanta-cli listed $(wc -l < "$build/first-out.txt") scripts of $dir, not ${whole[$n:scripts]}" >&2
    exit 1
  fi
  cp "$build/first-out.txt" "$build/listed.txt"
  settled "$dir"
  process "$build/create-out.txt" "${ppin[@]}" "$cli_native" --root "$dir" create 0 >/dev/null
  cache_file=$(find "$xdg/rovanta" -maxdepth 1 -name '*.cache' -type f | head -n1)
  [ -n "$cache_file" ] || { echo "create 0 of $dir wrote no cache file in $xdg/rovanta" >&2; exit 1; }
  whole[$n:cache]=$(stat -c %s "$cache_file")
  # The same start in-process tells how many candidates the cache let it trust: all of them,
  # or the second start would be timed reading what it need not.
  line=$("$build/rovanta-bench-cache" "$dir" --once cached --cache-folder "$xdg/rovanta")
  if [ "$(field trusted "$line")" != "${whole[$n:candidates]}" ]; then
    echo "the cache of $dir let a start trust $(field trusted "$line") of ${whole[$n:candidates]} candidates: $line" >&2
    exit 1
  fi
  first=() second=() read8=() read8_in=() stat8=() stat8_in=() first_peak=() second_peak=()
  run_first() {
    local got
    got=$(process "$build/first-out.txt" "${ppin[@]}" "$cli_native" --root "$dir" --no-cache list)
    cmp -s "$build/first-out.txt" "$build/listed.txt" ||
      { echo "a first start of $dir listed another catalogue" >&2; exit 1; }
    first+=("${got% *}")
    first_peak+=("${got#* }")
  }
  run_second() {
    local got
    got=$(process "$build/second-out.txt" "${ppin[@]}" "$cli_native" --root "$dir" list)
    cmp -s "$build/second-out.txt" "$build/listed.txt" ||
      { echo "a second start of $dir listed another catalogue than the first" >&2; exit 1; }
    second+=("${got% *}")
    second_peak+=("${got#* }")
  }
  run_read8() { local got; got=$(floor_whole --threads 8); read8+=("${got% *}"); read8_in+=("${got#* }"); }
  run_stat8() { local got; got=$(floor_whole --threads 8 --stat); stat8+=("${got% *}"); stat8_in+=("${got#* }"); }
  floor_whole --threads 8 >/dev/null
  for ((r = 0; r < process_rounds; r++)); do
    case $((r % 4)) in
      0) run_first; run_read8; run_second; run_stat8 ;;
      1) run_read8; run_first; run_stat8; run_second ;;
      2) run_second; run_stat8; run_first; run_read8 ;;
      3) run_stat8; run_second; run_read8; run_first ;;
    esac
  done
  [ "$(stat -c %s "$cache_file")" = "${whole[$n:cache]}" ] ||
    { echo "the cache file changed during the rounds: list wrote it" >&2; exit 1; }
  for k in first second read8 read8_in stat8 stat8_in first_peak second_peak; do
    declare -n values=$k
    whole[$n:$k]=$(printf '%s\n' "${values[@]}" | median)
    unset -n values
  done
done
unset XDG_CACHE_HOME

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
  cmake --build --preset win32 -j6 --target rovanta-cli Rovanta >/dev/null
  i686-w64-mingw32-gcc -O2 -std=c11 -municode -o "$build/rovanta-bench-floor-win32.exe" \
    bench/win32_floor.c
  i686-w64-mingw32-gcc -O2 -std=c11 -municode -o "$build/rovanta-bench-launch.exe" \
    bench/win32_launch.c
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
    # Standard error into a file too: under Wine each write to /dev/null, a device, costs
    # about 0.3 ms, and the companion warns of every path too long for the engine (1,714
    # lines at 50,000 files here), which would time the device rather than the start.
    wine "$@" > "$build/wine-out.txt" 2>"$build/wine-err.txt" </dev/null
    end=$(date +%s%N)
    echo $((end - start))
  }
  # One of each first: the first run of a program in a prefix loads and maps more.
  wall_ns "$build/rovanta-bench-floor-win32.exe" "$win_root" >/dev/null
  wall_ns "$cli" --root "$win_root" --no-cache list >/dev/null
  if [ "$(wc -l < "$build/wine-out.txt")" != "$expected" ]; then
    echo "rovanta-cli.exe listed $(wc -l < "$build/wine-out.txt") scripts, not $expected" >&2
    exit 1
  fi
  wine_floor_ns=()
  wine_cli_ns=()
  wine_read8_ns=()
  wine_walk_ns=()
  # The Wine floors' lines are checked as the native ones are; the times are the processes'.
  run_wine_read8() {
    wine_read8_ns+=("$(wall_ns "$build/rovanta-bench-floor-win32.exe" "$win_root" --threads 8)")
    checked "$(cat "$build/wine-out.txt")" "$all_candidates" >/dev/null
  }
  run_wine_walk() {
    wine_walk_ns+=("$(wall_ns "$build/rovanta-bench-floor-win32.exe" "$win_root" --walk)")
    checked "$(cat "$build/wine-out.txt")" 0 >/dev/null
  }
  for ((r = 0; r < wine_rounds; r++)); do
    if ((r % 2)); then
      wine_floor_ns+=("$(wall_ns "$build/rovanta-bench-floor-win32.exe" "$win_root")")
      wine_cli_ns+=("$(wall_ns "$cli" --root "$win_root" --no-cache list)")
      run_wine_walk
      run_wine_read8
    else
      wine_cli_ns+=("$(wall_ns "$cli" --root "$win_root" --no-cache list)")
      wine_floor_ns+=("$(wall_ns "$build/rovanta-bench-floor-win32.exe" "$win_root")")
      run_wine_read8
      run_wine_walk
    fi
  done
  # The second start under Wine: create 0 with the cache the one before it wrote in the
  # prefix's local application data folder, against create 0 without it and the walk.
  wall_ns "$cli" --root "$win_root" create 0 >/dev/null
  wine_second_ns=()
  wine_second_none_ns=()
  for ((r = 0; r < wine_rounds; r++)); do
    if ((r % 2)); then
      wine_second_none_ns+=("$(wall_ns "$cli" --root "$win_root" --no-cache create 0)")
      wine_second_ns+=("$(wall_ns "$cli" --root "$win_root" create 0)")
      run_wine_walk
    else
      run_wine_walk
      wine_second_ns+=("$(wall_ns "$cli" --root "$win_root" create 0)")
      wine_second_none_ns+=("$(wall_ns "$cli" --root "$win_root" --no-cache create 0)")
    fi
  done
  # The memory of a start under Wine, at each size: `list` on the cache `create 0` wrote, and
  # `--no-cache list`, each less the peak of Wine's own (the same start on a folder whose script
  # folder is empty: the loader, the system DLLs and the C library).
  echo "== memory of a start under Wine, at $sizes files"
  empty=$folders/engine-empty
  mkdir -p "$empty/script"
  wine_peak() { # out-file windows-args... -> the median peak of 3 runs
    local peaks=() got
    for _ in 1 2 3; do
      got=$(process "$1" wine "$cli" "${@:2}")
      peaks+=("${got#* }")
    done
    printf '%s\n' "${peaks[@]}" | median
  }
  wine_own=$(wine_peak "$build/wine-out.txt" --root "Z:$(cd "$empty" && pwd | tr / '\\')" --no-cache list)
  for n in $sizes; do
    folder_of "$n"
    root="Z:$(cd "$made" && pwd | tr / '\\')"
    wine_peak "$build/wine-out.txt" --root "$root" create 0 >/dev/null
    whole[$n:wine_second_peak]=$(wine_peak "$build/wine-out.txt" --root "$root" list)
    if [ "$(wc -l < "$build/wine-out.txt")" != "${whole[$n:scripts]}" ]; then
      echo "rovanta-cli.exe listed $(wc -l < "$build/wine-out.txt") scripts of $made, not ${whole[$n:scripts]}" >&2
      exit 1
    fi
    whole[$n:wine_first_peak]=$(wine_peak "$build/wine-out.txt" --root "$root" --no-cache list)
  done
  wine_second_median=$(printf '%s\n' "${wine_second_ns[@]}" | median)
  wine_second_none_median=$(printf '%s\n' "${wine_second_none_ns[@]}" | median)
  wineserver -k >/dev/null 2>&1 || true
  wine_read8_median=$(printf '%s\n' "${wine_read8_ns[@]}" | median)
  wine_walk_median=$(printf '%s\n' "${wine_walk_ns[@]}" | median)

  if [ -n "$dialog" ]; then
  # The dialog: Rovanta.exe started in the folder until its dialog is visible, beside
  # `rovanta-cli.exe create 0` (the same catalogue and list.txt, no window), both started by
  # bench/win32_launch.c in one Wine process, turn about, at each size of --sizes, on an Xvfb
  # of our own with a window manager running, as a player's desktop has one: on a bare X
  # server Wine waits up to 2 s in DestroyWindow for a captioned window to be unmapped, which
  # no player meets. Both read every file (Cache=off in the folder's Rovanta.ini), as a first
  # start does, and neither runs on the other's cache.
  bash scripts/install-deps.sh openbox >/dev/null
  echo "== Rovanta.exe to its dialog, and rovanta-cli.exe create 0, under Wine with a window manager, $wine_rounds rounds each, at $sizes files"
  dialog_dirs=()
  for n in $sizes; do
    folder_of "$n"
    dialog_dirs+=("$made")
    cp build/win32/shell/Rovanta.exe "$made/Rovanta.exe"
    printf '[Rovanta]\r\nCache=off\r\n' > "$made/Rovanta.ini"
  done
  rm -f "$build/display"
  # -displayfd tells when the server is ready, with the number it took.
  Xvfb ${display:+":$display"} -displayfd 3 -screen 0 1024x768x24 -nolisten tcp \
    3>"$build/display" 2>"$build/xvfb.log" &
  xvfb_pid=$!
  wm_pid=
  dialog_end() {
    wineserver -k >/dev/null 2>&1 || true
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
    for d in "${dialog_dirs[@]}"; do rm -f "$d/Rovanta.ini"; done
  }
  trap dialog_end EXIT
  for _ in $(seq 100); do [ -s "$build/display" ] && break; sleep 0.1; done
  [ -s "$build/display" ] || { echo "Xvfb gave no display: $(cat "$build/xvfb.log")" >&2; exit 1; }
  export DISPLAY=:$(head -n1 "$build/display")
  openbox --sm-disable >"$build/wm.log" 2>&1 &
  wm_pid=$!
  # Running once it has claimed the screen (the property every such manager sets on the root).
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' ||
    { echo "the window manager did not start: $(cat "$build/wm.log")" >&2; exit 1; }
  wineserver -p
  winpath() { echo "Z:$(cd "$1" && pwd | tr / '\\')"; }
  win_cli="Z:$(cd "$(dirname "$cli")" && pwd | tr / '\\')\\rovanta-cli.exe"
  launch() { # folder
    timeout 1800 wine "$build/rovanta-bench-launch.exe" "$(winpath "$1")" "$win_cli" \
      "$wine_rounds" 2>"$build/launch-err.txt" </dev/null ||
      { echo "the launch timing failed: $(cat "$build/launch-err.txt")" >&2; exit 1; }
  }
  declare -A launched
  # The first start in a display maps more; its figures are not kept.
  launch "${dialog_dirs[0]}" >/dev/null
  # By the folders made above: folder_of would take their Rovanta.ini away.
  launch_all() { # where
    local i=0 n
    for n in $sizes; do
      # With the cache on, each would time a second start instead.
      grep -q '^Cache=off' "${dialog_dirs[i]}/Rovanta.ini" ||
        { echo "${dialog_dirs[i]}/Rovanta.ini does not turn the cache off" >&2; exit 1; }
      launched[$1:$n]=$(launch "${dialog_dirs[i]}")
      i=$((i + 1))
    done
  }
  launch_all wm
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$desktop" ]; then
    # The same with no window manager, in a prefix of its own set to a Wine virtual desktop,
    # where Wine manages its windows itself.
    kill "$wm_pid" 2>/dev/null || true
    wait "$wm_pid" 2>/dev/null || true
    wm_pid=
    export WINEPREFIX=$(mkdir -p "$build/wine-prefix-desktop" && cd "$build/wine-prefix-desktop" && pwd)
    printf '%s\r\n' 'REGEDIT4' '' '[HKEY_CURRENT_USER\Software\Wine\Explorer]' \
      '"Desktop"="Default"' '' '[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]' \
      '"Default"="800x600"' >"$build/desktop.reg"
    # Its server left to end by itself once the settings are in, so that the next start makes
    # the virtual desktop.
    timeout 120 wineboot -i </dev/null >/dev/null 2>&1
    timeout 60 wine regedit /S "$(winpath "$build")\\desktop.reg" </dev/null >/dev/null 2>&1
    timeout 60 wineserver -w
    wineserver -p
    launch "${dialog_dirs[0]}" >/dev/null
    launch_all desktop
  fi
  dialog_end
  [ -n "$wm_pid" ] && wait "$wm_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  trap - EXIT
  unset DISPLAY
  launch_median() { # kind key output
    grep "^$1 " <<< "$3" | sed -n "s/.*\b$2=\([0-9]*\).*/\1/p" | median
  }
  for k in "${!launched[@]}"; do
    out=${launched[$k]}
    whole[$k:dialog]=$(launch_median dialog ns "$out")
    whole[$k:dialog_end]=$(launch_median dialog end_ns "$out")
    whole[$k:progress]=$(grep -c 'progress=1' <<< "$out" || true)
    # Only the rounds whose start showed the progress window tell it (the others say -1).
    after=$(grep '^dialog ' <<< "$out" | grep -v 'after_progress_ns=-' || true)
    whole[$k:after]=
    [ -n "$after" ] && whole[$k:after]=$(launch_median dialog after_progress_ns "$after")
    whole[$k:create0]=$(launch_median create0 ns "$out")
  done
  fi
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

echo
echo "Floors for the next work, on the same folder (read8 and stat8 on 8 threads, not pinned;" \
  "walk on one thread$where warm):"
x() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
floors() { # label start read8 stat8 walk
  local label=$1 start=$2 r8=$3 s8=$4 w=$5
  row "$label: start" "$(ms "$start") ms" "$(x "$start" "$r8") x read8, $(x "$start" "$w") x walk"
  row "$label: read8" "$(ms "$r8") ms" "$(x "$r8" "$w") x walk"
  [ -n "$s8" ] && row "$label: stat8" "$(ms "$s8") ms" "$(x "$s8" "$r8") x read8, $(x "$s8" "$w") x walk"
  row "$label: walk" "$(ms "$w") ms" ""
}
floors "native warm ($rounds rounds)" "$start_median" "$read8_median" "$stat8_median" "$walk_median"
floors "native cold ($cold_rounds rounds)" "$cold_build_median" "$cold_read8_median" \
  "$cold_stat8_median" "$cold_walk_median"
row "second start, native warm: with the cache" "$(ms "$second_median") ms" \
  "$(x "$second_median" "$second_stat8_median") x stat8 (<= 1.1: $(verdict "$(x "$second_median" "$second_stat8_median")" 1.1)), $(x "$second_median" "$second_walk_median") x walk"
row "second start, native warm: without it" "$(ms "$second_none_median") ms" \
  "$(x "$second_none_median" "$second_stat8_median") x stat8"
row "second start, native warm: stat8 / walk" "$(ms "$second_stat8_median") / $(ms "$second_walk_median") ms" ""
row "second start, native cold: with the cache" "$(ms "$cold_second_median") ms" \
  "$(x "$cold_second_median" "$cold_second_stat8_median") x stat8 (<= 1.1: $(verdict "$(x "$cold_second_median" "$cold_second_stat8_median")" 1.1))"
row "second start, native cold: without it" "$(ms "$cold_second_none_median") ms" \
  "$(x "$cold_second_none_median" "$cold_second_stat8_median") x stat8"
row "second start, native cold: stat8" "$(ms "$cold_second_stat8_median") ms" ""
row "second start, 1 % changed ($(field changed "$second_changed_line") files)" \
  "$(ms "$(field ns "$second_changed_line")") ms" "(bench/cache_bench.cc, its own rounds)"
row "  (second start: the program's own start, list.txt written, each a process)" "" ""
if [ -n "$wine" ]; then
  floors "Wine warm ($wine_rounds rounds)" "$wine_cli_median" "$wine_read8_median" "" \
    "$wine_walk_median"
  row "  (Wine: start is rovanta-cli.exe --no-cache list, each a whole process)" "" ""
  row "Wine: second start, create 0 with the cache" "$(ms "$wine_second_median") ms" \
    "$(x "$wine_second_median" "$wine_walk_median") x walk (<= 1.3: $(verdict "$(x "$wine_second_median" "$wine_walk_median")" 1.3))"
  row "Wine: create 0 without it" "$(ms "$wine_second_none_median") ms" \
    "$(x "$wine_second_none_median" "$wine_walk_median") x walk"
fi

echo
echo "What a player's stopwatch sees: whole processes, medians of $process_rounds rounds natively" \
  "(pinned to CPUs ${cpus:-(any)}, warm) and $wine_rounds under Wine, each with its target:"
row "what" "figure" "target"
for n in $sizes; do
  row "$n files, ${whole[$n:scripts]} scripts, ${whole[$n:candidates]} candidates:" "" ""
  label="  $n"
  r=$(x "${whole[$n:first]}" "${whole[$n:read8]}")
  row "$label: first start" "$(ms "${whole[$n:first]}") ms" \
    "$r x read8 (<= 1.1: $(verdict "$r" 1.1))"
  row "  $n: read8, whole / in-process" "$(ms "${whole[$n:read8]}") ms" "$(ms "${whole[$n:read8_in]}") ms"
  r=$(x "${whole[$n:second]}" "${whole[$n:stat8]}")
  row "$label: second start (cached list)" "$(ms "${whole[$n:second]}") ms" \
    "$r x stat8 (<= 1.1: $(verdict "$r" 1.1))"
  row "  $n: stat8, whole / in-process" "$(ms "${whole[$n:stat8]}") ms" "$(ms "${whole[$n:stat8_in]}") ms"
  limit=$((2 * whole[$n:bytes] + 8 * 1024 * 1024))
  row "  $n: memory limit" "$(mib "$limit")" "(2 x $(mib "${whole[$n:bytes]}") + 8 MiB)"
  row "  $n: peak memory, second start" "$(mib "${whole[$n:second_peak]}")" \
    "$(x "${whole[$n:second_peak]}" "$limit") of it: $(verdict "${whole[$n:second_peak]}" "$limit")"
  row "  $n: peak memory, first start" "$(mib "${whole[$n:first_peak]}")" \
    "$(x "${whole[$n:first_peak]}" "$limit") of it"
  if [ -n "$wine" ] && [ -n "${whole[$n:wine_second_peak]:-}" ]; then
    w2=$((whole[$n:wine_second_peak] - wine_own))
    w1=$((whole[$n:wine_first_peak] - wine_own))
    row "  $n: Wine, second start less Wine's" "$(mib "$w2")" \
      "$(x "$w2" "$limit") of it: $(verdict "$w2" "$limit")"
    row "  $n: Wine, first start less Wine's" "$(mib "$w1")" "(Wine's own: $(mib "$wine_own"))"
  fi
  per=$(awk -v b="${whole[$n:cache]}" -v c="${whole[$n:candidates]}" 'BEGIN {printf "%.1f", b / c}')
  cache_limit=$((48 * whole[$n:candidates] + whole[$n:names]))
  per_limit=$(awk -v b="$cache_limit" -v c="${whole[$n:candidates]}" 'BEGIN {printf "%.1f", b / c}')
  row "  $n: cache file" "$(mib "${whole[$n:cache]}")" \
    "$per B each; <= 48 + names = $per_limit: $(verdict "${whole[$n:cache]}" "$cache_limit")"
  if [ -n "$wine" ] && [ -n "$dialog" ]; then
    for where in wm desktop; do
      [ -n "${whole[$where:$n:dialog]:-}" ] || continue
      w="$n: Wine, openbox"
      [ $where = desktop ] && w="$n: Wine desktop"
      r=$(x "${whole[$where:$n:dialog]}" "${whole[$where:$n:create0]}")
      target="$r x create 0"
      [ $where = wm ] && [ "$n" -ge 5000 ] && target="$target (<= 1.1: $(verdict "$r" 1.1))"
      row "  $w: to the dialog" "$(ms "${whole[$where:$n:dialog]}") ms" "$target"
      row "  $w: create 0" "$(ms "${whole[$where:$n:create0]}") ms" ""
      after="no progress window"
      [ -n "${whole[$where:$n:after]}" ] && after="$(ms "${whole[$where:$n:after]}") ms from the progress window to it"
      row "  $w: progress window" "${whole[$where:$n:progress]} of $wine_rounds" "$after"
      row "  $w: closed, to the end" "$(ms "${whole[$where:$n:dialog_end]}") ms" ""
    done
  fi
done
echo "  (load average at the end: $(cut -d' ' -f1-3 /proc/loadavg))"
