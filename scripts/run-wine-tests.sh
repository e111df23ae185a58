#!/usr/bin/env bash
# Runs Windows test executables under Wine, as Japanese Windows would run them: the Japanese
# locale makes Wine's ANSI code page 932, the one most of the engine's players have.
#
# Usage: scripts/run-wine-tests.sh PREFIX_DIR EXE... [-- ARGS...]
#
#   PREFIX_DIR  The Wine prefix to use, created when missing (e.g. build/win32/wine-prefix).
#               Give "" to use a temporary one that is removed afterwards.
#   EXE...      The executables to run, one after another; all are run even when one fails.
#   ARGS...     Arguments given to every executable (e.g. --gtest_brief=1).
#
# Environment: RUN_WINE_TIMEOUT, seconds each executable may take (default 600).
#              RUN_WINE_TEST_LIMIT, seconds one test may take (default 120): the tests' own
#              watchdog (tests/test_main.cc) names a test that runs longer and ends the run
#              with exit status 3, where the limit above would end it naming none.
#              RUN_WINE_LOCALE, the locale to run in instead (C.UTF-8 gives code page
#              1252, as a Windows set to a Western language has).
#
# Exits 0 when every executable exited 0, else with the last non-zero exit status.

set -euo pipefail

if [[ $# -lt 2 ]]; then
  sed -n '2,19s/^# \{0,1\}//p' "$0" >&2
  exit 2
fi

prefix=$1
shift
exes=()
while [[ $# -gt 0 && $1 != -- ]]; do
  exes+=("$1")
  shift
done
[[ $# -gt 0 ]] && shift
args=("$@")
if [[ ${#exes[@]} -eq 0 ]]; then
  echo "run-wine-tests: no executable given" >&2
  exit 2
fi
for exe in "${exes[@]}"; do
  if [[ ! -f $exe ]]; then
    echo "run-wine-tests: no such executable: $exe" >&2
    exit 2
  fi
done

locale=${RUN_WINE_LOCALE:-ja_JP.UTF-8}
if [[ $locale == ja_JP.UTF-8 ]] && ! locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\{0,1\}8'; then
  echo "run-wine-tests: the locale ja_JP.UTF-8 is not generated; without it Wine's ANSI" \
    "code page is not 932. Generate it (locale-gen ja_JP.UTF-8) and try again." >&2
  exit 2
fi

temporary_prefix=
if [[ -z $prefix ]]; then
  prefix=$(mktemp -d)
  temporary_prefix=$prefix
fi
mkdir -p "$prefix"
WINEPREFIX=$(cd "$prefix" && pwd)
export WINEPREFIX
export WINEDEBUG=-all
export LANG=$locale
export LC_ALL=$locale
# Without these Wine offers to download Mono and Gecko, and waits for an answer.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Console programs need no display; an unset DISPLAY keeps Wine from looking for one.
unset DISPLAY
# Wine hands the environment on to the Windows program.
export ROVANTA_TEST_LIMIT=${RUN_WINE_TEST_LIMIT:-120}

links=
# shellcheck disable=SC2317  # Called by the trap below.
finish() {
  # Only this prefix's wineserver: others on the machine are none of our business.
  wineserver -k >/dev/null 2>&1 || true
  if [[ -n $temporary_prefix ]]; then rm -rf "$temporary_prefix"; fi
  if [[ -n $links ]]; then rm -rf "$links"; fi
}
trap finish EXIT

# Unix links, which a program under Wine cannot make, for the tests of what Wine makes of them
# (tests/win32_unix_links_test.cc); made afresh for each executable.
prepare_links() {
  if [[ -n $links ]]; then rm -rf "$links"; fi
  links=$(mktemp -d)
  mkdir -p "$links/engine/script/random"
  ln -s save.dat "$links/engine/list.txt.rovanta-1-0.tmp"
  ln -s ../../save.dat "$links/engine/script/random/1_1.txt.rovanta-1-0.tmp"
  ln -s /dev/tty "$links/tty.txt"
  mkdir -p "$links/real/script/random"
  ln -s real "$links/linked"
  mkdir -p "$links/case"
  : > "$links/case/KEPT.TXT"
  ln -s KEPT.TXT "$links/case/kept.txt"
  ln -s /dev/zero "$links/zero.cache"
  mkfifo "$links/fifo.cache"
  # A cache folder with a link named like a cache file, to a player's file that starts as a
  # cache file does, both long unused.
  mkdir -p "$links/cache"
  printf 'RovantaC the player keeps this' >"$links/kept.cache"
  ln -s ../kept.cache "$links/cache/00000000000000aa.cache"
  touch -h -d '200 days ago' "$links/kept.cache" "$links/cache/00000000000000aa.cache"
  # A history holding what Wine lists as files but no open reads: a FIFO, a link to a device.
  mkdir -p "$links/history/script/random"
  mkfifo "$links/history/script/random/fifo.txt"
  ln -s /dev/zero "$links/history/script/random/zero.txt"
  # Scripts that are no files, which Wine lists as files.
  mkdir -p "$links/device/script"
  mkfifo "$links/device/script/fifo.txt"
  ln -s /dev/zero "$links/device/script/zero.txt"
  # Files of one size and one last write that are other files: two engine folders whose names
  # differ only in case, and a folder link that is switched to another folder of such files.
  local header=$'\x93\x8C\x95\xFB\x92\x65\x96\x8B\x95\x97'
  for twin in Game:Alpha game:Bravo; do
    mkdir -p "$links/twins/${twin%%:*}/script"
    printf '#%s\r\n#Title[%s]\r\n#ScriptVersion[2]\r\n' "$header" "${twin#*:}" \
      >"$links/twins/${twin%%:*}/script/x.txt"
  done
  mkdir -p "$links/switch/script" "$links/switch/current" "$links/switch/other"
  printf '#%s\r\n#Title[Alpha]\r\n#ScriptVersion[2]\r\n' "$header" >"$links/switch/current/x.txt"
  printf '#%s\r\n#Title[Bravo]\r\n#ScriptVersion[2]\r\n' "$header" >"$links/switch/other/x.txt"
  ln -s ../current "$links/switch/script/stage"
  touch -d '2020-01-01 00:00:00' "$links"/twins/*/script/x.txt "$links"/switch/*/x.txt
  # Names Windows forbids, which a Unix folder may hold and Wine lists.
  mkdir -p "$links/names/script"
  : > "$links/names/script/a?b.txt"
  : > "$links/names/script/a:b.txt"
  # Wine's drive Z: is the Unix root.
  export ROVANTA_UNIX_LINKS="Z:${links//\//\\}"
}

echo "run-wine-tests: preparing the Wine prefix $WINEPREFIX"
timeout_seconds=${RUN_WINE_TIMEOUT:-600}
if ! timeout "$timeout_seconds" wineboot -i </dev/null >/dev/null ||
  ! timeout "$timeout_seconds" wineserver -w; then
  echo "run-wine-tests: wineboot could not prepare $WINEPREFIX" >&2
  exit 1
fi

status=0
for exe in "${exes[@]}"; do
  echo "run-wine-tests: running $exe ${args[*]}"
  prepare_links
  exe_status=0
  timeout --kill-after=10 "$timeout_seconds" wine "$exe" "${args[@]}" </dev/null || exe_status=$?
  if [[ $exe_status -eq 124 || $exe_status -eq 137 ]]; then
    echo "run-wine-tests: $exe did not finish within $timeout_seconds seconds" >&2
  elif [[ $exe_status -eq 3 ]]; then
    echo "run-wine-tests: $exe ended by its watchdog: a test ran past $ROVANTA_TEST_LIMIT" \
      "seconds (named above)" >&2
  fi
  if [[ $exe_status -ne 0 ]]; then
    echo "run-wine-tests: $exe failed with exit status $exe_status" >&2
    status=$exe_status
  fi
done
exit "$status"
