#!/usr/bin/env bash
# The Windows companion under Wine, started again and again on a folder large enough that its
# reader threads run: every start ends with status 0 and writes the same list.txt, its threads
# ended before the process ends. Windows ends the threads still running when a process ends,
# wherever they are, and a reader stopped inside the C runtime's own end of a thread made the
# process crash at its end now and then, its output lost.
#
# Usage: tests/wine_end_test.sh WINDOWS_CLI PREFIX [RUNS]  (60 runs by default: the crash came
# in about one start of twenty)
set -euo pipefail
windows=$(realpath "$1")
export WINEPREFIX=$(realpath -m "$2")
runs=${3:-60}
export WINEDEBUG=-all LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
work=$(mktemp -d)
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

# The bench's own folder of 5,000 files (1,250 candidates, 833 of them usable scripts, the
# rest every kind of file a walk meets, a few of them large): far more than the few dozen
# files after which readers start.
g++ -O1 -std=c++20 -o "$work/make-folder" "$(dirname "$0")/../bench/make_engine_folder.cc"
"$work/make-folder" --out "$work/engine" --seed 1 --files 5000 --folders 200 --candidates 1250 \
  --usable 833 >/dev/null
root="Z:$(echo "$work/engine" | tr / '\\')"
mkdir -p "$WINEPREFIX"
wineserver -p
failures=0
expected=
for run in $(seq 1 "$runs"); do
  # Every file read, by the readers; list.txt written, and nothing shown: the process ends
  # as soon as its start does, while its readers may still be ending.
  status=0
  timeout 120 wine "$windows" --root "$root" --no-cache create 0 >"$work/out.txt" \
    2>"$work/err.txt" </dev/null || status=$?
  if [[ $status -ne 0 ]]; then
    echo "FAIL: run $run ended with status $status: $(head -c 300 "$work/err.txt")"
    failures=$((failures + 1))
    continue
  fi
  if [[ -z $expected ]]; then
    expected=$(cat "$work/engine/list.txt")
    [[ $(wc -l <"$work/engine/list.txt") -eq 833 ]] ||
      { echo "FAIL: list.txt holds $(wc -l <"$work/engine/list.txt") scripts, not 833"; failures=$((failures + 1)); }
  elif [[ $(cat "$work/engine/list.txt") != "$expected" ]]; then
    echo "FAIL: run $run wrote another list.txt"
    failures=$((failures + 1))
  fi
done
[[ $failures -eq 0 ]] || exit 1
echo "wine end test passed: $runs starts of 833 scripts, each ended with status 0 and the same list.txt"
