#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# in build/fuzz, seeds them, and runs each for a bounded time. Fails on any crash, leak or
# broken invariant, and leaves the input that did it in build/fuzz/crashes/.
# Usage: bash tests/fuzz/run.sh [SECONDS_PER_TARGET]   (default 15: about a minute in all)
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-15}

bash scripts/install-deps.sh cmake ninja-build clang libclang-rt-14-dev

build=build/fuzz
cmake -S tests/fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" > "$build/build.log" 2>&1 || { cat "$build/build.log"; exit 1; }
rm -rf "$build/seeds"
bash tests/fuzz/make_seeds.sh "$build/seeds"
bash tests/fuzz/make_draw_seeds.sh "$build/seeds"
mkdir -p "$build/crashes"

failed=0
for target in script_check multibyte line_reader listing history_reader settings_file path_pattern; do
  case $target in
    script_check) options=(-dict=tests/fuzz/script.dict -max_len=4096) ;;
    multibyte) options=(-dict=tests/fuzz/multibyte.dict -max_len=512) ;;
    line_reader) options=(-max_len=1024) ;;
    listing) options=(-dict=tests/fuzz/multibyte.dict -max_len=256) ;;
    history_reader) options=(-dict=tests/fuzz/history.dict -max_len=4096) ;;
    settings_file) options=(-dict=tests/fuzz/settings.dict -max_len=1024) ;;
    path_pattern) options=(-dict=tests/fuzz/pattern.dict -max_len=256) ;;
  esac
  corpus=$build/corpus/$target
  mkdir -p "$corpus"
  log=$build/$target.log
  # The corpus grows from run to run; the seeds are read, never written.
  if "$build/${target}_fuzz" "${options[@]}" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/crashes/$target-" \
      "$corpus" "$build/seeds/$target" > "$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "$target: ${runs:-?} inputs in ${seconds} s, no failure"
  else
    failed=1
    echo "$target: FAILED, see $log"
    grep -E "invariant broken|ERROR: |SUMMARY: |Test unit written" "$log" | head -5
  fi
done
exit $failed
