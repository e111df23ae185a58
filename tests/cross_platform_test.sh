#!/usr/bin/env bash
# Holds the two builds of the companion to one promise: on the same engine folder, the Linux
# build and the Windows build under Wine write the same list.txt and, for the same seed, the
# same plural scripts, byte for byte, and both tell the same version.
# Usage: cross_platform_test.sh NATIVE_CLI WINDOWS_CLI_EXE WINE_PREFIX [WINDOWS_LOCALE]
#   WINDOWS_LOCALE  The locale Wine runs the Windows build in (default ja_JP.UTF-8, code page
#                   932); the engine's code page is 932 whatever the system's, so C.UTF-8
#                   (code page 1252) must give the same bytes.
# Environment: CROSS_PLATFORM_TIMEOUT, seconds each run of either build may take (default 300).
set -euo pipefail
native=$(realpath "$1")
windows=$(realpath "$2")
export WINEPREFIX=$(realpath -m "$3")
windows_locale=${4:-ja_JP.UTF-8}
export WINEDEBUG=-all LANG=$windows_locale LC_ALL=$windows_locale WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
work=$(mktemp -d)
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
# The Linux build keeps its cache in the user's folders: every run of it here has a home and
# a cache folder inside the test's, so that nothing is written into the real ones. The Windows
# build keeps its in the prefix's local application data folder, as it would on Windows.
mkdir -p "$work/bin" "$work/home"
printf '#!/bin/sh\nHOME=%q XDG_CACHE_HOME=%q exec %q "$@"\n' "$work/home" "$work/xdg-cache" "$native" \
  > "$work/bin/rovanta-cli"
chmod +x "$work/bin/rovanta-cli"
native=$work/bin/rovanta-cli
native_cache=$work/xdg-cache/rovanta

# Every run of either build is bounded: a run that hangs fails the test and is named, and the
# timeout ends only the process it started (the prefix's wineserver goes at exit).
limit=${CROSS_PLATFORM_TIMEOUT:-300}
exec 3>&2  # The test's own standard error, which the runs' redirections leave alone.
bounded() {
  local status=0
  timeout --kill-after=10 "$limit" "$@" || status=$?
  if [[ $status -eq 124 || $status -eq 137 ]]; then
    echo "FAIL: [$*] did not finish within $limit s" >&3
  fi
  return "$status"
}

header=$'#\x93\x8C\x95\xFB\x92\x65\x96\x8B\x95\x97'
script() {
  mkdir -p "$(dirname "$1")"
  printf '%s\r\n#Title[%s]\r\n#ScriptVersion[2]\r\n' "$header" "$2" > "$1"
}
u() { printf "$1"; }  # A UTF-8 name from its escaped bytes.

engine=$work/engine
# Names whose order differs between a byte sort, an ASCII-only case-blind sort, the Unicode
# case-blind sort of Windows and Wine, and creation order.
for name in b.txt _x.txt A.txt Z.c 9.txt 10.txt "$(u '\xE8\xA1\xA8').txt" "$(u '\xE3\x81\x82').txt" \
    "$(u '\xCE\xB1').txt" "$(u '\xCE\x92').txt" "$(u '\xEF\xBD\x81').txt" "$(u '\xEF\xBC\xA2').txt"; do
  script "$engine/script/$name" "title of $name"
done
script "$engine/script/$(u '\xE6\x98\x9F')/$(u '\xE9\xAB\x99').txt" $'\x90\xAF'   # 星/髙.txt
script "$engine/script/$(u '\xE3\x80\x9C').txt" "wave dash"                         # 〜.txt: left out
script "$engine/script/sub/deep/x.c" "deep"
# Names the Linux build can hold but the engine could not open on Windows: devices, folders
# whose trailing dot or space Windows drops (opening dot.\x.txt opens dot\x.txt), characters
# code page 932 lacks. All are left out; their look-alikes and twins are catalogued once.
for name in aux.txt Com1.c com10.txt auxiliary.txt dot./x.txt dot/x.txt "sp /y.c" \
    "$(u '\xE6\xB3\xA2\xE3\x80\x9C\xE7\xB7\x9A').txt" "$(u '\xC3\xA9').txt"; do       # 波〜線.txt é.txt
  script "$engine/script/$name" "title of $name"
done
printf 'not a script\r\n' > "$engine/script/notes.txt"
cp -r "$engine" "$work/on-wine"

# The engines of the cache's runs, made now and their times set back a minute, so that by the
# time they run (after the runs below, seconds later) every file is old enough for the cache
# to believe, on Linux by its inode change time too.
for side in native wine; do
  c=$work/cache-$side
  for name in a b c; do script "$c/script/$name.txt" "title $name"; done
  script "$c/script/$(u '\xE8\xA1\xA8').txt" "hyou"                             # 表.txt
  script "$c/script/$(u '\xE6\x98\x9F')/$(u '\xE9\x9D\xA2').c" $'\x90\xAF'        # 星/面.c
  printf 'not a script\r\n' > "$c/script/notes.txt"
  find "$c" -exec touch -d '1 minute ago' {} +
done
cache_made=$(date +%s)

(cd "$engine" && bounded "$native" create 4 --seed 2024 --repeat 3 > "$work/native.out" 2>/dev/null)
# A device opened as a script waits for ever.
(cd "$work/on-wine" && bounded wine "$windows" create 4 --seed 2024 --repeat 3 \
  > "$work/wine.out" 2>"$work/wine.err") </dev/null ||
  { echo "FAIL: the Windows build failed or did not finish: $(cat "$work/wine.err")"; exit 1; }

failures=0
# A Japanese folder given on the command line reaches the Windows build whole, whatever the
# system's code page: the arguments are taken wide and read in code page 932.
named=$work/$(u '\xE9\x81\x8A\xE6\x88\xAF')   # 遊戯
cp -r "$engine" "$named" && rm -r "$named/list.txt" "$named/script/random"
bounded wine "$windows" --root "Z:${named//\//\\}" create 0 </dev/null \
  >/dev/null 2>"$work/named.err" || { echo "FAIL: --root $named: $(cat "$work/named.err")"; failures=$((failures + 1)); }
cmp -s "$engine/list.txt" "$named/list.txt" ||
  { echo "FAIL: list.txt of a Japanese --root differs"; failures=$((failures + 1)); }
cmp "$engine/list.txt" "$work/on-wine/list.txt" || {
  echo "FAIL: list.txt differs"
  echo "native:"; iconv -f CP932 -t UTF-8 "$engine/list.txt" || cat "$engine/list.txt"
  echo "wine:"; iconv -f CP932 -t UTF-8 "$work/on-wine/list.txt" || cat "$work/on-wine/list.txt"
  failures=$((failures + 1))
}
[ "$(wc -l < "$engine/list.txt")" = 17 ] || { echo "FAIL: native list.txt has $(wc -l < "$engine/list.txt") lines"; failures=$((failures + 1)); }
native_files=$(cd "$engine/script/random" && ls)
wine_files=$(cd "$work/on-wine/script/random" && ls)
[ "$native_files" = "$wine_files" ] && [ "$(echo "$native_files" | wc -l)" = 3 ] || {
  echo "FAIL: the plural scripts have other names: native [$native_files] wine [$wine_files]"
  failures=$((failures + 1))
}
for f in $native_files; do
  cmp "$engine/script/random/$f" "$work/on-wine/script/random/$f" ||
    { echo "FAIL: $f differs"; failures=$((failures + 1)); }
done
native_version=$(bounded "$native" --version)
wine_version=$(bounded wine "$windows" --version </dev/null | tr -d '\r')
[ "$native_version" = "$wine_version" ] && [[ $native_version =~ ^rovanta-cli\ [0-9.]+$ ]] || {
  echo "FAIL: the versions differ: native [$native_version] wine [$wine_version]"
  failures=$((failures + 1))
}
# What check tells of names code page 932 cannot hold: each by its real name, as the player
# can find it. Linux shows its UTF-8 names as they are; the Windows build shows them wide on a
# console (Wine's, in a terminal) and, into a file, the code page 932 bytes with <U+XXXX> for
# each character the code page lacks, which no Windows name holds.
(cd "$engine" && bounded "$native" check > "$work/native-check.out" 2>/dev/null) ||
  { echo "FAIL: native check failed"; failures=$((failures + 1)); }
(cd "$work/on-wine" && bounded wine "$windows" check > "$work/wine-check.out" 2>/dev/null) </dev/null ||
  { echo "FAIL: wine check failed"; failures=$((failures + 1)); }
(cd "$work/on-wine" && bounded script -qec "wine '$windows' check" /dev/null > "$work/wine-console.out" 2>&1) </dev/null ||
  { echo "FAIL: wine check on a console failed"; failures=$((failures + 1)); }
wine_check=$(iconv -f CP932 -t UTF-8 "$work/wine-check.out" 2>&1)
for name in "$(u '\xC3\xA9').txt" "$(u '\xE6\xB3\xA2\xE3\x80\x9C\xE7\xB7\x9A').txt"; do   # é.txt 波〜線.txt
  grep -qF "/script/$name: name not representable" "$work/native-check.out" ||
    { echo "FAIL: native check does not show $name: $(cat "$work/native-check.out")"; failures=$((failures + 1)); }
  grep -aqF "\\script\\$name: name not representable" "$work/wine-console.out" ||
    { echo "FAIL: wine check on a console does not show $name: $(cat -v "$work/wine-console.out")"; failures=$((failures + 1)); }
done
for name in '<U+00E9>.txt' "$(u '\xE6\xB3\xA2')<U+301C>$(u '\xE7\xB7\x9A').txt"; do
  grep -qF "\\script\\$name: name not representable" <<< "$wine_check" ||
    { echo "FAIL: wine check into a file does not show $name: $wine_check"; failures=$((failures + 1)); }
done

# Folders whose last character ends in the byte of a backslash (表 95 5C, ソ 83 5C, 代表 ..95 5C)
# in code page 932: the script folder's own folders, a nested pair, and the program folder
# itself, given by --root as a player types it. A player's file beside it, named as list.txt
# would be if the 0x5C were taken for a separator, must stay as it is.
hyou=$(u '\xE8\xA1\xA8')
for side in native wine; do
  root=$work/roots-$side/$hyou
  script "$root/script/$hyou/a.txt" "in hyou"
  script "$root/script/$hyou/b.c" "in hyou too"
  script "$root/script/$(u '\xE4\xBB\xA3\xE8\xA1\xA8')/$(u '\xE3\x82\xBD')/c.txt" "nested"
  script "$root/script/$(u '\xE4\xBA\x88').txt" "named yo"
  script "$root/script/top.txt" "top"
  printf "the player's own\r\n" > "$work/roots-$side/${hyou}list.txt"
done
(cd "$work/roots-native" && bounded "$native" --root "$hyou" create 3 --seed 7 --repeat 2 > "$work/native-root.out" 2>"$work/native-root.err") ||
  { echo "FAIL: native create with --root $hyou: $(cat "$work/native-root.err")"; failures=$((failures + 1)); }
(cd "$work/roots-wine" && bounded wine "$windows" --root "$hyou" create 3 --seed 7 --repeat 2 > "$work/wine-root.out" 2>"$work/wine-root.err") </dev/null ||
  { echo "FAIL: wine create with --root $hyou: $(iconv -f CP932 -t UTF-8 "$work/wine-root.err")"; failures=$((failures + 1)); }
for side in native wine; do
  base=$work/roots-$side
  [ "$(printf "the player's own\r\n")" = "$(cat "$base/${hyou}list.txt")" ] ||
    { echo "FAIL: $side replaced ${hyou}list.txt beside the program folder"; failures=$((failures + 1)); }
  [ "$(cd "$base" && ls | sort | tr '\n' ' ')" = "$(printf '%s\n' "$hyou" "${hyou}list.txt" | sort | tr '\n' ' ')" ] ||
    { echo "FAIL: $side wrote beside the program folder: $(ls "$base")"; failures=$((failures + 1)); }
  [ "$(cat "$base/$hyou/list.txt" 2>/dev/null | wc -l)" = 5 ] ||
    { echo "FAIL: $side list.txt under --root $hyou: $(iconv -f CP932 -t UTF-8 "$base/$hyou/list.txt" 2>&1)"; failures=$((failures + 1)); }
done
cmp "$work/roots-native/$hyou/list.txt" "$work/roots-wine/$hyou/list.txt" || {
  echo "FAIL: list.txt under --root $hyou differs"
  for side in native wine; do echo "$side:"; iconv -f CP932 -t UTF-8 "$work/roots-$side/$hyou/list.txt"; done
  failures=$((failures + 1))
}
root_native=$(cd "$work/roots-native/$hyou/script/random" 2>/dev/null && ls)
root_wine=$(cd "$work/roots-wine/$hyou/script/random" 2>/dev/null && ls)
[ "$root_native" = "$root_wine" ] && [ "$(echo "$root_native" | wc -w)" = 2 ] || {
  echo "FAIL: the plural scripts under --root $hyou: native [$root_native] wine [$root_wine]"
  failures=$((failures + 1))
}
for f in $root_native; do
  cmp "$work/roots-native/$hyou/script/random/$f" "$work/roots-wine/$hyou/script/random/$f" ||
    { echo "FAIL: $f under --root $hyou differs"; failures=$((failures + 1)); }
done

# Every draw setting at once, from Rovanta.ini (a code page 932 pattern in it) and from the
# command line, over the history the runs above wrote: the same names and bytes again.
for side in native wine; do
  cp -r "$engine" "$work/draws-$side"
  printf '[Rovanta]\r\nFresh=on\r\nEvenBy=folder\r\nSpread=on\r\nExclude=script\\\x90\xAF\\*\r\n' \
    > "$work/draws-$side/Rovanta.ini"
done
(cd "$work/draws-native" && bounded "$native" create 3 --seed 4000000001 --repeat 5 --only '*.txt' \
  > "$work/native-draws.out" 2>"$work/native-draws.err") ||
  { echo "FAIL: native create with every setting: $(cat "$work/native-draws.err")"; failures=$((failures + 1)); }
(cd "$work/draws-wine" && bounded wine "$windows" create 3 --seed 4000000001 --repeat 5 --only '*.txt' \
  > "$work/wine-draws.out" 2>"$work/wine-draws.err") </dev/null ||
  { echo "FAIL: wine create with every setting: $(cat "$work/wine-draws.err")"; failures=$((failures + 1)); }
draws_native=$(cd "$work/draws-native/script/random" && ls)
draws_wine=$(cd "$work/draws-wine/script/random" && ls)
[ "$draws_native" = "$draws_wine" ] && [ "$(echo "$draws_native" | wc -w)" = 8 ] || {
  echo "FAIL: the plural scripts with every setting: native [$draws_native] wine [$draws_wine]"
  failures=$((failures + 1))
}
for f in $draws_native; do
  cmp "$work/draws-native/script/random/$f" "$work/draws-wine/script/random/$f" ||
    { echo "FAIL: $f with every setting differs"; failures=$((failures + 1)); }
done
# The same run with the file's Exclude= replaced does draw from script\星, so the first did
# leave it out.
cp -r "$engine" "$work/draws-unfiltered" && cp "$work/draws-native/Rovanta.ini" "$work/draws-unfiltered"
(cd "$work/draws-unfiltered" && bounded "$native" create 3 --seed 4000000001 --repeat 5 --only '*.txt' \
  --exclude 'nothing' >/dev/null 2>&1)
grep -aqF $'script\\\x90\xAF\\' "$work"/draws-native/script/random/3_* &&
  { echo "FAIL: Exclude= of Rovanta.ini was not applied"; failures=$((failures + 1)); }
grep -aqF $'script\\\x90\xAF\\' "$work"/draws-unfiltered/script/random/3_* ||
  { echo "FAIL: without Exclude= the run does not draw from the excluded folder"; failures=$((failures + 1)); }
# A fresh draw over a history the engine could not read in part: plural scripts named after a
# device and with a character code page 932 lacks count on neither build (Windows cannot open
# them, so Linux must not count them), nor does one whose lines end in CR alone. Rovanta.ini is
# saved as UTF-8 without a byte order mark, with CR alone ending its lines, as editors save it:
# both builds read its Japanese pattern alike and refuse the one with the wave dash.
men=$(u '\xE9\x9D\xA2')   # 面
plural_of() { printf '%s[Plural]\r\n#ScriptPathData\r\n' "$header"; for p; do printf '#ScriptPath[script\\%s]\r\n' "$p"; done; printf '#EndScriptPathData\r\n'; }
for side in native wine; do
  h=$work/history-$side
  for name in a b c d; do script "$h/script/$name.txt" "$name"; done
  script "$h/script/$men/e.txt" "e"
  script "$h/script/$men/f.txt" "f"
  mkdir -p "$h/script/random"
  plural_of a.txt b.txt > "$h/script/random/aux.txt"
  plural_of c.txt $'\x96\xCA\\e.txt' > "$h/script/random/$(u '\xE6\xB3\xA2\xE3\x80\x9C\xE7\xB7\x9A').txt"   # 波〜線.txt
  plural_of d.txt > "$h/script/random/1_1.txt"
  plural_of a.txt | tr -d '\n' > "$h/script/random/cr.txt"
  printf '; %s\r[Rovanta]\rFresh=on\rExclude=script\\%s\\f.txt; script\\%s*\r' \
    "$(u '\xE8\xA8\xAD\xE5\xAE\x9A')" "$men" "$(u '\xE3\x80\x9C')" > "$h/Rovanta.ini"
done
(cd "$work/history-native" && bounded "$native" create 2 --seed 9 --repeat 2 > "$work/native-history.out" 2>"$work/native-history.err") ||
  { echo "FAIL: native create over the history: $(cat "$work/native-history.err")"; failures=$((failures + 1)); }
(cd "$work/history-wine" && bounded wine "$windows" create 2 --seed 9 --repeat 2 \
  > "$work/wine-history.out" 2>"$work/wine-history.err") </dev/null ||
  { echo "FAIL: wine create over the history: $(cat "$work/wine-history.err")"; failures=$((failures + 1)); }
history_native=$(cd "$work/history-native/script/random" && ls 2_*)
history_wine=$(cd "$work/history-wine/script/random" && ls 2_*)
[ "$history_native" = "$history_wine" ] && [ "$(echo "$history_native" | wc -w)" = 2 ] || {
  echo "FAIL: the fresh draws over the history: native [$history_native] wine [$history_wine]"
  failures=$((failures + 1))
}
for f in $history_native; do
  cmp "$work/history-native/script/random/$f" "$work/history-wine/script/random/$f" ||
    { echo "FAIL: $f of the fresh draw differs"; failures=$((failures + 1)); }
done
# Four scripts were never played in a file the engine can open; two presses play them all.
drawn=$(cat "$work"/history-native/script/random/2_* | grep -a '^#ScriptPath\[' | tr -d '\r' | LC_ALL=C sort | tr '\n' ' ')
[ "$drawn" = "$(printf '#ScriptPath[script\\%s] ' a.txt b.txt c.txt $'\x96\xCA\\e.txt')" ] ||
  { echo "FAIL: the fresh draws over the history play [$drawn]"; failures=$((failures + 1)); }
for side in native wine; do
  grep -aq "line 4: Exclude=script" "$work/$side-history.err" ||
    { echo "FAIL: $side does not tell the Exclude= pattern it cannot hold: $(cat "$work/$side-history.err")"; failures=$((failures + 1)); }
done

# The engine opens a script by its folder's full path, a separator and the path list.txt holds,
# in at most 259 bytes of code page 932. Wine shows the Unix folder below Z:, and the Linux
# build counts it so: both leave out the same scripts at the very boundary, started in the
# folder with no --root. Two folders of one length, one for each build.
run() { head -c "$1" /dev/zero | tr '\0' "$2"; }  # A name of $1 bytes of the letter $2.
for side in n w; do
  long=$work/long-$side
  room=$((259 - 2 - ${#long} - 1 - 7))  # Z:, the folder, a separator, script\
  script "$long/script/$(run $((room - 4)) f).txt" "fits"
  script "$long/script/$(run $((room - 3)) o).txt" "over"
  script "$long/script/$(run 200 d)/$(run 100 e)/x.txt" "deep"
done
(cd "$work/long-n" && bounded "$native" create 0 >/dev/null 2>&1 && bounded "$native" check > "$work/long-n.check" 2>/dev/null) ||
  { echo "FAIL: native create or check in the long folder"; failures=$((failures + 1)); }
(cd "$work/long-w" && bounded wine "$windows" create 0 >/dev/null 2>&1 && bounded wine "$windows" check > "$work/long-w.check" 2>/dev/null) </dev/null ||
  { echo "FAIL: wine create or check in the long folder"; failures=$((failures + 1)); }
cmp "$work/long-n/list.txt" "$work/long-w/list.txt" && [ "$(wc -l < "$work/long-n/list.txt")" = 1 ] || {
  echo "FAIL: list.txt of the long folders: native [$(cat "$work/long-n/list.txt")] wine [$(cat "$work/long-w/list.txt")]"
  failures=$((failures + 1))
}
too_long() { grep -a 'too long for the engine' "$1" | tr -d '\r' | tr '\\' '/'; }
[ "$(too_long "$work/long-n.check")" = "$(too_long "$work/long-w.check")" ] &&
  [ "$(too_long "$work/long-n.check" | wc -l)" = 2 ] || {
  echo "FAIL: check of the long folders: native [$(too_long "$work/long-n.check")] wine [$(too_long "$work/long-w.check")]"
  failures=$((failures + 1))
}
# The history is held to the engine's rules as the scripts are: a plural script whose path the
# engine could not open for its length counts on neither build, nor does a FIFO or a link to a
# device, which Wine lists as files. Two files too long name a and b, one that fits names c
# and d: a fresh draw of two plays a and b, and `check` then tells the history (the draw
# counted too) alike on both.
for side in n w; do
  h=$work/hist-$side
  for name in a b c d; do script "$h/script/$name.txt" "$name"; done
  mkdir -p "$h/script/random"
  room=$((259 - 2 - ${#h} - 1 - 14))  # Z:, the folder, a separator, script\random\
  plural_of a.txt b.txt > "$h/script/random/$(run $((room - 3)) o).txt"
  plural_of b.txt a.txt > "$h/script/random/$(run $((room - 5)) p)_1.txt"
  plural_of c.txt d.txt > "$h/script/random/$(run $((room - 4)) f).txt"
  mkfifo "$h/script/random/fifo.txt"
  ln -s /dev/zero "$h/script/random/zero.txt"
done
(cd "$work/hist-n" && bounded "$native" create 2 --fresh --seed 3 > /dev/null 2>"$work/hist-n.err" &&
  bounded "$native" check > "$work/hist-n.check" 2>"$work/hist-n.summary") ||
  { echo "FAIL: native create or check over a history too long: $(cat "$work/hist-n.err")"; failures=$((failures + 1)); }
(cd "$work/hist-w" && bounded wine "$windows" create 2 --fresh --seed 3 > /dev/null 2>"$work/hist-w.err" &&
  bounded wine "$windows" check > "$work/hist-w.check" 2>"$work/hist-w.summary") </dev/null ||
  { echo "FAIL: wine create or check over a history too long: $(cat "$work/hist-w.err")"; failures=$((failures + 1)); }
hist_n=$(cd "$work/hist-n/script/random" && ls 2_*)
hist_w=$(cd "$work/hist-w/script/random" && ls 2_*)
[ "$hist_n" = "$hist_w" ] && [ "$(echo "$hist_n" | wc -w)" = 1 ] &&
  cmp "$work/hist-n/script/random/$hist_n" "$work/hist-w/script/random/$hist_w" || {
  echo "FAIL: the fresh draws over a history too long: native [$hist_n] wine [$hist_w]"
  failures=$((failures + 1))
}
drawn=$(grep -a '^#ScriptPath\[' "$work/hist-n/script/random/$hist_n" | tr -d '\r' | LC_ALL=C sort | tr '\n' ' ')
[ "$drawn" = "$(printf '#ScriptPath[script\\%s] ' a.txt b.txt)" ] ||
  { echo "FAIL: the fresh draw over a history too long plays [$drawn]"; failures=$((failures + 1)); }
# What check says of the history comes last, one line for each file the summary counts.
history_lines() {  # SIDE: the history's lines of check, the folder's own name taken out.
  local skipped text=(cat)
  skipped=$(tr -d '\r' < "$work/hist-$1.summary" | sed -n 's/.*plural scripts counted, \([0-9]*\) files skipped.*/\1/p')
  [ "$1" = n ] || text=(iconv -f CP932 -t UTF-8)
  "${text[@]}" < "$work/hist-$1.check" | tr -d '\r' | tr '\\' '/' | tail -n "${skipped:-0}" | sed "s|^.*/hist-$1/||"
}
for side in n w; do
  grep -aq "history: 2 plural scripts counted, 4 files skipped" "$work/hist-$side.summary" ||
    { echo "FAIL: $side check's history over a history too long: $(cat "$work/hist-$side.summary")"; failures=$((failures + 1)); }
done
[ "$(history_lines n)" = "$(history_lines w)" ] &&
  [ "$(history_lines n | grep -c 'the path is too long for the engine (the engine would open it by a path of 260 bytes')" = 2 ] &&
  [ "$(history_lines n | grep -c 'not a regular file (it is a FIFO, socket or device)')" = 2 ] || {
  echo "FAIL: check's history lines over a history too long: native [$(history_lines n)] wine [$(history_lines w)]"
  failures=$((failures + 1))
}
# Started in a folder with no --root, the Windows build counts the folder's full path, as its
# calls do: 203 bytes as Wine names it start, 204 are refused, and nothing is written there.
for bytes in 203 204; do
  folder=$work/cwd-$bytes
  folder=$folder/$(run $((bytes - 2 - ${#folder} - 1)) c)
  script "$folder/script/a.txt" "a"
  status=0
  (cd "$folder" && bounded wine "$windows" create 1 >/dev/null 2>"$work/cwd.err") </dev/null || status=$?
  if [ "$bytes" = 203 ]; then
    [ "$status" = 0 ] && [ -e "$folder/list.txt" ] ||
      { echo "FAIL: a folder of 203 bytes is refused: $(cat "$work/cwd.err")"; failures=$((failures + 1)); }
  else
    [ "$status" = 1 ] && grep -aq "is 204 bytes long, but the file functions of this system take at most 203 bytes" "$work/cwd.err" &&
      [ "$(cd "$folder" && ls)" = script ] && [ "$(cd "$folder/script" && ls)" = a.txt ] ||
      { echo "FAIL: a folder of 204 bytes: status $status: $(cat "$work/cwd.err")"; failures=$((failures + 1)); }
  fi
done

# The cache of a second start: with it, a second start and one after a change show and write
# what a start that reads every file does (--no-cache), on both builds alike.
while [ $(($(date +%s) - cache_made)) -lt 3 ]; do sleep 1; done
wine_cache=$WINEPREFIX/drive_c/users/$(whoami)/AppData/Local/Rovanta
cached_runs() {  # SIDE RUN...: one stage of the cache's runs on one build; its outputs kept.
  local side=$1 stage=$2 cli
  shift 2
  if [ "$side" = native ]; then cli=("$native"); else cli=(wine "$windows"); fi
  (cd "$work/cache-$side" &&
    bounded "${cli[@]}" create 2 --seed "$1" "${@:2}" > /dev/null 2>"$work/cache-$side.err" &&
    cp list.txt "$work/cache-$side-$stage.list.txt" &&
    bounded "${cli[@]}" list "${@:2}" > "$work/cache-$side-$stage.list" 2>>"$work/cache-$side.err" &&
    bounded "${cli[@]}" check > "$work/cache-$side-$stage.check" 2>>"$work/cache-$side.err") </dev/null ||
    { echo "FAIL: $side $stage: $(cat "$work/cache-$side.err")"; failures=$((failures + 1)); }
  # Into a file the Windows build writes code page 932 and CR LF, the Linux build UTF-8.
  local text=(cat)
  [ "$side" = native ] || text=(iconv -f CP932 -t UTF-8)
  { "${text[@]}" < "$work/cache-$side-$stage.check" | tr -d '\r' | tr '\\' '/'; } \
    > "$work/cache-$side-$stage.check.n" 2>/dev/null || true
  { "${text[@]}" < "$work/cache-$side-$stage.list" | tr -d '\r'; } > "$work/cache-$side-$stage.list.n" 2>/dev/null || true
}
for side in native wine; do
  cached_runs "$side" first 11
  cached_runs "$side" second 12
done
# The first run wrote a cache on each side, where each keeps it, and the engine folder none.
[ -n "$(ls "$native_cache" 2>/dev/null)" ] && [ -n "$(ls "$wine_cache" 2>/dev/null)" ] || {
  echo "FAIL: no cache was written: native [$(ls "$native_cache" 2>&1)] wine [$(ls "$wine_cache" 2>&1)]"
  failures=$((failures + 1))
}
for side in native wine; do
  c=$work/cache-$side/script
  mv "$c/a.txt" "$c/d.txt"                                    # renamed
  rm "$c/c.txt"                                               # removed
  script "$c/e.txt" "title e"                                 # new
  script "$c/$(u '\xE8\xA1\xA8').txt" "hyou, longer now"     # rewritten, another size
  mv "$c/$(u '\xE6\x98\x9F')" "$c/$(u '\xE9\x81\x8A')"           # a Japanese folder renamed
  cached_runs "$side" changed 13
  cached_runs "$side" unchanged 14
  cached_runs "$side" no-cache 15 --no-cache
done
for stage in first second changed unchanged no-cache; do
  for what in list.txt list.n check.n; do
    cmp "$work/cache-native-$stage.$what" "$work/cache-wine-$stage.$what" || {
      echo "FAIL: $what of the cache's $stage run differs:"
      echo "native:"; cat -v "$work/cache-native-$stage.$what"; echo "wine:"; cat -v "$work/cache-wine-$stage.$what"
      failures=$((failures + 1))
    }
  done
done
# With the cache and without, after the change: the same (check never reads the cache).
for what in list.txt list.n; do
  cmp -s "$work/cache-native-unchanged.$what" "$work/cache-native-no-cache.$what" ||
    { echo "FAIL: $what with the cache and with --no-cache differ"; failures=$((failures + 1)); }
done
grep -aq 'hyou, longer now' "$work/cache-native-changed.list.n" &&
  [ "$(wc -l < "$work/cache-native-changed.list.txt")" = 5 ] ||
  { echo "FAIL: the run after the change did not see it: $(cat -v "$work/cache-native-changed.list.n")"; failures=$((failures + 1)); }
cache_native=$(cd "$work/cache-native/script/random" && ls)
cache_wine=$(cd "$work/cache-wine/script/random" && ls)
[ "$cache_native" = "$cache_wine" ] && [ "$(echo "$cache_native" | wc -w)" = 5 ] || {
  echo "FAIL: the plural scripts of the cache's runs: native [$cache_native] wine [$cache_wine]"
  failures=$((failures + 1))
}
for f in $cache_native; do
  cmp "$work/cache-native/script/random/$f" "$work/cache-wine/script/random/$f" ||
    { echo "FAIL: $f of the cache's runs differs"; failures=$((failures + 1)); }
done
# Nothing of the Linux runs went outside the test's folder: every cache file is in its own.
for f in "$native_cache"/*; do
  [[ $f == "$work"/* ]] || { echo "FAIL: a cache outside the test's folder: $f"; failures=$((failures + 1)); }
done
[ ! -e "$work/home/.cache" ] || { echo "FAIL: HOME's cache was used though XDG_CACHE_HOME is set"; failures=$((failures + 1)); }

[ "$failures" = 0 ] || exit 1
echo "cross-platform test passed ($windows_locale on Wine): list.txt and $(echo $native_files | wc -w) plural scripts are identical, and so are those under --root $hyou, those drawn with every setting on, the fresh draws over a history in part unreadable, those over a history with files too long for the engine, a FIFO and a link to a device, and the runs with the cache"
