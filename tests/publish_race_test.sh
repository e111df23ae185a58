#!/usr/bin/env bash
# Holds the exclusive write to its promise against another program: while the publisher
# writes files through the native file system, a native Linux rival creates the very names
# it is about to take, with an exclusive create, just before and just after the moment the
# publisher's finished file takes its name. Nothing may be replaced: every file the rival
# created still holds the rival's bytes, every file the publisher reports as written holds
# its own, and no name is claimed by both.
#
# Under Wine the rival must be a native process: two Wine programs share one server, which
# would put them one after the other and hide the fault.
#
# Usage: publish_race_test.sh RIVAL PUBLISHER [WINE_PREFIX]
#   PUBLISHER is run natively, or under Wine when WINE_PREFIX is given (a .exe).
set -u
rival=$(realpath "$1")
publisher=$(realpath "$2")
prefix=${3:-}
count=${PUBLISH_RACE_COUNT:-4000}
seconds=${PUBLISH_RACE_SECONDS:-3}
work=$(mktemp -d)
rival_pid=
finish() {
  if [ -n "$rival_pid" ]; then kill "$rival_pid" 2>/dev/null; wait "$rival_pid" 2>/dev/null; fi
  if [ -n "$prefix" ]; then wineserver -k >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap finish EXIT
mkdir "$work/race"

if [ -n "$prefix" ]; then
  WINEPREFIX=$(realpath -m "$prefix")
  export WINEPREFIX
  export WINEDEBUG=-all LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY
  run_publisher() { timeout --kill-after=10 120 wine "$publisher" "$@" </dev/null; }
  # The server up before the race starts, so that its start takes nothing from the race.
  timeout --kill-after=10 300 wineboot -i </dev/null >/dev/null 2>&1 ||
    { echo "FAIL: wineboot could not prepare $WINEPREFIX within 300 s"; exit 1; }
else
  run_publisher() { timeout --kill-after=10 120 "$publisher" "$@"; }
fi

"$rival" "$work/race" > "$work/rival.out" 2> "$work/rival.err" &
rival_pid=$!
for _ in $(seq 100); do grep -q ready "$work/rival.err" && break; sleep 0.05; done
grep -q ready "$work/rival.err" || { echo "FAIL: the rival did not start: $(cat "$work/rival.err")"; exit 1; }

(cd "$work" && run_publisher race "$count" "$seconds") > "$work/ours.raw" 2> "$work/publisher.err"
status=$?
if [ "$status" = 124 ] || [ "$status" = 137 ]; then
  echo "FAIL: the publisher ($publisher) did not finish within 120 s" >> "$work/publisher.err"
fi
kill "$rival_pid" 2>/dev/null
wait "$rival_pid" 2>/dev/null
rival_pid=
tr -d '\r' < "$work/ours.raw" > "$work/ours.out"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
[ "$status" = 0 ] || fail "the publisher failed ($status): $(cat "$work/publisher.err")"
grep -v '^ready$' "$work/rival.err" | grep -q . && fail "the rival failed: $(cat "$work/rival.err")"

ours=$(grep -c '^ours ' "$work/ours.out")
taken=$(grep -c '^taken ' "$work/ours.out")
rivals=$(grep -c '^rival ' "$work/rival.out")
# One pass over all the files: each name with the side whose bytes it holds.
ours_sum=$(printf 'ours\r\n' | md5sum | cut -d' ' -f1)
rival_sum=$(printf 'rival\r\n' | md5sum | cut -d' ' -f1)
(cd "$work/race" && find . -maxdepth 1 -type f -printf '%f\0' | xargs -0 -r md5sum) |
  awk -v o="$ours_sum" -v r="$rival_sum" \
    '{ print $2, ($1 == o ? "ours" : $1 == r ? "rival" : "other") }' | sort > "$work/held"
{ sed -n 's/^ours \(.*\)/\1 ours/p' "$work/ours.out"; sed 's/^rival \(.*\)/\1 rival/' "$work/rival.out"; } |
  sort > "$work/claimed"
both=$(cut -d' ' -f1 "$work/claimed" | uniq -d | wc -l)
[ "$both" = 0 ] || fail "$both names are claimed by both: $(cut -d" " -f1 "$work/claimed" | uniq -d | head -3 | tr "\n" " ")"
if ! cmp -s "$work/held" "$work/claimed"; then
  fail "files hold other bytes than their writer's (name, holds / name, written by):"
  diff "$work/held" "$work/claimed" | grep '^[<>]' | head -10
  echo "... $(diff "$work/held" "$work/claimed" | grep -c "^>") in all"
fi
# Without names that both went for, the race proves nothing.
[ "$taken" -gt 0 ] && [ "$ours" -gt 0 ] ||
  fail "no race took place: $ours written, $taken found taken, $rivals created by the rival"

echo "publish race: $ours files written, $taken names taken by the rival first, $rivals created by the rival"
[ "$failures" = 0 ] || exit 1
echo "publish race test passed"
