#!/usr/bin/env bash
# Drives rovanta-cli as a player or a batch job would, on engine folders made here.
# Usage: cli_test.sh PATH_TO_ROVANTA_CLI VERSION
set -u
cli=$(realpath "$1")
version=$2
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
failures=0
# The cache of what a run learned lives in the user's folders: here, never the real ones.
export HOME=$work/home XDG_CACHE_HOME=$work/xdg-cache
mkdir -p "$HOME"

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_status() { # expected actual what
  [ "$1" = "$2" ] || fail "$3: exit status $2, expected $1"
}

header=$'#\x93\x8C\x95\xFB\x92\x65\x96\x8B\x95\x97'   # the engine header in code page 932
script() { printf '%s\r\n#Title[%s]\r\n#ScriptVersion[2]\r\n' "$header" "$2" > "$1"; }

engine=$work/engine
mkdir -p "$engine/script/stage1"
script "$engine/script/a.txt" "Alpha"
script "$engine/script/stage1/$(printf '\xE6\x98\x9F').txt" $'\x90\xAF\x82\xCC\x89\x4A'   # 星.txt, 星の雨
script "$engine/script/stage1/b.c" "Beta"
printf '#\xE6\x9D\xB1\xE6\x96\xB9\xE5\xBC\xBE\xE5\xB9\x95\xE9\xA2\xA8\r\n#ScriptVersion[2]\r\n' \
  > "$engine/script/utf8.txt"
printf 'notes\r\n' > "$engine/script/notes.txt"

# Usage errors: status 2 and one sentence on standard error, nothing written.
for args in "" "frobnicate" "create" "create x" "create -1" "create 1 --seed" "list 3" \
            "list --seed 1" "--bogus list"; do
  # shellcheck disable=SC2086
  (cd "$engine" && "$cli" $args >/dev/null 2>"$work/err")
  expect_status 2 $? "rovanta-cli $args"
  grep -q "^rovanta-cli: " "$work/err" || fail "rovanta-cli $args says nothing useful"
done
[ -e "$engine/list.txt" ] && fail "a usage error wrote list.txt"
"$cli" --help | grep -q "create COUNT" || fail "--help shows no usage"
"$cli" --help | grep -q -- "--version" || fail "--help does not tell of --version"

# --version: the version of the resources, in the form command-line users expect, alone or
# with anything else.
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "the build's version is $version"
for args in "--version" "--version list" "--root /nowhere create 1 --version"; do
  # shellcheck disable=SC2086
  out=$("$cli" $args 2>"$work/err")
  expect_status 0 $? "rovanta-cli $args"
  [ "$out" = "rovanta-cli $version" ] || fail "rovanta-cli $args prints: $out"
  [ -s "$work/err" ] && fail "rovanta-cli $args says on standard error: $(cat "$work/err")"
done

# A folder with no script folder in it is no engine folder: every command says so, exits 1
# and writes nothing, with DIR as it was given.
mkdir -p "$work/bare" "$work/filed"
printf 'x' > "$work/filed/script"
for dir in "$work/nowhere" "$work/bare" "$work/filed" bare "$work/bare/"; do
  for args in "list" "check" "create 1" "create 0"; do
    # shellcheck disable=SC2086
    out=$(cd "$work" && "$cli" --root "$dir" $args 2>"$work/err")
    expect_status 1 $? "--root $dir $args"
    [ -z "$out" ] || fail "--root $dir $args printed: $out"
    [ "$(cat "$work/err")" = "rovanta-cli: $dir has no script folder" ] ||
      fail "--root $dir $args says: $(cat "$work/err")"
  done
done
[ -e "$work/nowhere" ] && fail "create made the missing folder"
[ -z "$(ls "$work/bare")" ] || fail "create wrote into a folder without scripts: $(ls "$work/bare")"
[ "$(ls "$work/filed")" = script ] || fail "create wrote beside a file named script: $(ls "$work/filed")"
(cd "$work/bare" && "$cli" list >/dev/null 2>"$work/err")
expect_status 1 $? "list in a folder without scripts"
[ "$(cat "$work/err")" = "rovanta-cli: . has no script folder" ] ||
  fail "list in a folder without scripts says: $(cat "$work/err")"

# list and check write nothing.
out=$("$cli" --root "$engine" list)
expect_status 0 $? "list"
expected=$(printf '0\tscript\\a.txt\tAlpha\n1\tscript\\stage1\\b.c\tBeta\n2\tscript\\stage1\\\xE6\x98\x9F.txt\t\xE6\x98\x9F\xE3\x81\xAE\xE9\x9B\xA8')
[ "$out" = "$expected" ] || fail "list shows: $out"
out=$("$cli" --root "$engine" check 2>/dev/null)
expect_status 0 $? "check"
echo "$out" | grep -q "/script/utf8.txt: saved as UTF-8" || fail "check misses the UTF-8 script: $out"
echo "$out" | grep -q "/script/notes.txt: no header" || fail "check misses notes.txt: $out"
[ -e "$engine/list.txt" ] || [ -e "$engine/script/random" ] && fail "list or check wrote something"

# A listing of many pieces (each line long, in a folder with a long name), to a file and to a
# pipe, is every line once and in order, the same bytes either way.
large=$work/large
long_folder=a-folder-whose-name-is-long-enough-to-make-each-line-of-the-listing-a-long-one
mkdir -p "$large/script/$long_folder"
for n in $(seq 1000 2999); do script "$large/script/$long_folder/s$n.txt" $'\x90\xAF'"$n"; done
expected_large=$work/large-expected
for n in $(seq 1000 2999); do
  printf '%d\tscript\\%s\\s%d.txt\t\xE6\x98\x9F%d\n' $((n - 1000)) "$long_folder" "$n" "$n"
done > "$expected_large"
[ "$(wc -c < "$expected_large")" -gt 200000 ] || fail "the large listing is not large"
"$cli" --root "$large" list > "$work/large-file"
expect_status 0 $? "list of 2,000 scripts to a file"
cmp -s "$expected_large" "$work/large-file" || fail "list of 2,000 scripts to a file differs"
"$cli" --root "$large" list | cat > "$work/large-pipe"
cmp -s "$expected_large" "$work/large-pipe" || fail "list of 2,000 scripts to a pipe differs"

# create: the build, then one file per press, the same for the same seed.
out=$(cd "$engine" && "$cli" create 3 --seed 42 --repeat 2)
expect_status 0 $? "create"
[ "$(echo "$out" | wc -l)" = 2 ] || fail "create printed: $out"
for f in $out; do
  [ -f "$engine/$f" ] || fail "create printed $f, which is not there"
  [ "$(grep -c $'\r$' "$engine/$f")" = 14 ] || fail "$f does not hold 14 CR LF lines"
done
printf 'script\\a.txt\r\nscript\\stage1\\b.c\r\nscript\\stage1\\\x90\xAF.txt\r\n' | cmp -s - "$engine/list.txt" ||
  fail "list.txt is not the catalogue in code page 932 with CR LF"
cp -r "$engine" "$work/twin" && rm -r "$work/twin/script/random" "$work/twin/list.txt"
again=$(cd "$work/twin" && "$cli" create 3 --seed 42 --repeat 2)
[ "$again" = "$out" ] || fail "the same seed wrote other names: $again"
for f in $out; do cmp -s "$engine/$f" "$work/twin/$f" || fail "the same seed wrote other bytes in $f"; done

# A count of 0 writes nothing; one above the catalogue is refused.
before=$(ls "$engine/script/random" | wc -l)
out=$("$cli" --root "$engine" create 0)
expect_status 0 $? "create 0"
[ -z "$out" ] || fail "create 0 printed $out"
"$cli" --root "$engine" create 4 >/dev/null 2>"$work/err"
expect_status 1 $? "create 4 of 3"
grep -q "from 1 to 3" "$work/err" || fail "create 4 says: $(cat "$work/err")"
[ "$(ls "$engine/script/random" | wc -l)" = "$before" ] || fail "a refused count wrote a file"

# A read-only list.txt is the player's: it keeps its bytes and its mark, whoever runs the
# program (root too), and the presses still use the catalogue.
mkdir -p "$engine/script/later"
script "$engine/script/later/c.txt" "Gamma"   # The catalogue no longer matches the old list.
cp "$engine/list.txt" "$work/old-list"
for mode in a-w 444 400 0; do
  chmod "$mode" "$engine/list.txt"
  before=$(stat -c %a "$engine/list.txt")
  out=$("$cli" --root "$engine" create 4 2>"$work/err")
  expect_status 1 $? "create with list.txt read-only ($mode)"
  grep -q "list.txt: .*read-only" "$work/err" || fail "no word of a read-only list.txt: $(cat "$work/err")"
  [ "$(stat -c %a "$engine/list.txt")" = "$before" ] || fail "list.txt lost its mode $before"
  chmod u+r "$engine/list.txt"   # For the comparison only, when not run as root.
  cmp -s "$work/old-list" "$engine/list.txt" || fail "the read-only list.txt ($mode) was changed"
  [ -n "$out" ] && [ -f "$out" ] || fail "the press did not go on with the catalogue of 4: $out"
  ls "$engine" | grep -q tmp && fail "a temporary file was left: $(ls "$engine")"
done
chmod 644 "$engine/list.txt"
"$cli" --root "$engine" create 0 2>"$work/err"
expect_status 0 $? "create with list.txt writable again"
[ "$(grep -c $'\r$' "$engine/list.txt")" = 4 ] || fail "a writable list.txt was not replaced"
rm -r "$engine/script/later"

# A failed write does what it still can and exits 1: list.txt cannot replace a folder.
rm "$engine/list.txt" && mkdir -p "$engine/list.txt/keep"
out=$("$cli" --root "$engine" create 1 2>"$work/err")
expect_status 1 $? "create with list.txt unwritable"
grep -q "list.txt" "$work/err" || fail "no word about list.txt: $(cat "$work/err")"
[ -n "$out" ] && [ -f "$out" ] || fail "the press did not go on after list.txt failed"
[ -d "$engine/list.txt/keep" ] || fail "the folder in the way was harmed"
ls "$engine" | grep -q tmp && fail "a temporary file was left: $(ls "$engine")"
rm -r "$engine/list.txt"
rm -r "$engine/script/random"
printf 'x' > "$engine/script/random"   # A file where the output folder should be.
"$cli" --root "$engine" create 1 >/dev/null 2>"$work/err"
expect_status 1 $? "create with the output folder taken by a file"
# The cause, once: not the new file's path, which the system only says was not found.
[ "$(grep -c "error: cannot use the output folder $engine/script/random: it is a file, not a folder" "$work/err")" = 1 ] ||
  fail "the failed press says: $(cat "$work/err")"
grep -q "script/random/1_" "$work/err" && fail "the failed press names the new file: $(cat "$work/err")"

# check names what keeps a script out that a player would take for one: CR-only line ends,
# names Windows keeps for devices, folders whose names Windows shortens.
names=$work/names
mkdir -p "$names/script/dot." "$names/script/dot" "$names/script/sp "
printf '%s\r#Title[cr]\r#ScriptVersion[2]\r' "$header" > "$names/script/cr.txt"
for f in aux.txt Com1.c com10.txt dot./x.txt dot/x.txt "sp /y.c"; do script "$names/script/$f" "$f"; done
out=$("$cli" --root "$names" check 2>/dev/null)
expect_status 0 $? "check of the names"
for line in "/script/cr.txt: line ends are CR only" \
    "/script/aux.txt: name not representable (the name is one Windows reserves for a device" \
    "/script/Com1.c: name not representable (the name is one Windows reserves for a device" \
    "/script/dot.: name not representable (the name ends in a dot or a space" \
    "/script/sp : name not representable (the name ends in a dot or a space"; do
  echo "$out" | grep -qF "$line" || fail "check does not say [$line]: $out"
done
out=$("$cli" --root "$names" list)
expected=$(printf '0\tscript\\com10.txt\tcom10.txt\n1\tscript\\dot\\x.txt\tdot/x.txt')
[ "$out" = "$expected" ] || fail "the list of the names shows: $out"

# The draws that know what was played, the filters, the spread, the settings file.
draws=$work/draws
mkdir -p "$draws/script/many" "$draws/script/extra" "$draws/script/stage1"
for k in $(seq 1 97); do script "$draws/script/many/s$k.txt" "s$k"; done
paths_of() { grep -a '^#ScriptPath\[' "$1" | tr -d '\r' | sort; }

# Least played first: ten runs of 10 from 97, each a new process that sees the files of the
# runs before it: runs 1 to 9 never repeat, run 10 takes the 7 left and 3 others.
for seed in 1 77 4000000000; do
  rm -rf "$draws/script/random"
  : > "$work/seen"
  for run in $(seq 1 10); do
    out=$("$cli" --root "$draws" create 10 --fresh --seed $((seed + run)) 2>"$work/err")
    expect_status 0 $? "fresh run $run of seed $seed"
    paths_of "$out" > "$work/run"
    [ "$(wc -l < "$work/run")" = 10 ] || fail "fresh run $run of seed $seed: $(cat "$work/run")"
    repeats=$(sort "$work/seen" "$work/run" | uniq -d | wc -l)
    if [ "$run" -lt 10 ]; then
      [ "$repeats" = 0 ] || fail "fresh run $run of seed $seed repeats $repeats scripts"
    else
      [ "$repeats" = 3 ] || fail "fresh run 10 of seed $seed repeats $repeats scripts, not 3"
    fi
    cat "$work/run" >> "$work/seen"
  done
  [ "$(sort -u "$work/seen" | wc -l)" = 97 ] || fail "ten fresh runs of seed $seed left scripts out"
done
rm -rf "$draws/script/random"

script "$draws/script/extra/x1.txt" "x1"
script "$draws/script/extra/x2.txt" "x2"
script "$draws/script/stage1/$(printf '\xE6\x98\x9F').txt" $'\x90\xAF'   # 星.txt
script "$draws/script/stage1/b.txt" "b"

# The filters: the pool as list shows it, with the catalogue's indices; list.txt stays the
# whole catalogue; a pattern in UTF-8 on Linux matches the code page 932 name.
out=$("$cli" --root "$draws" list --only 'script/stage1/*' --only '*X2.TXT')
expect_status 0 $? "list --only"
expected=$(printf '97\tscript\\extra\\x2.txt\tx2\n99\tscript\\stage1\\b.txt\tb\n100\tscript\\stage1\\\xE6\x98\x9F.txt\t\xE6\x98\x9F')
full=$("$cli" --root "$draws" list)
[ "$(echo "$full" | wc -l)" = 101 ] || fail "list without filters shows $(echo "$full" | wc -l) entries"
expected=$(echo "$full" | grep -P '\tscript\\(stage1\\|extra\\x2)')
[ "$out" = "$expected" ] || fail "list --only shows: $out; expected: $expected"
out=$("$cli" --root "$draws" list --only "script/stage1/$(printf '\xE6\x98\x9F')*")
[ "$(echo "$out" | cut -f3)" = "$(printf '\xE6\x98\x9F')" ] || fail "a UTF-8 pattern matched: $out"
for seed in 3 1000 2000000000 4294967295; do
  out=$("$cli" --root "$draws" create 99 --exclude 'script/extra/*' --seed "$seed" --repeat 3)
  expect_status 0 $? "create --exclude, seed $seed"
  for f in $out; do
    grep -aq 'script\\extra\\' "$f" && fail "--exclude drew from script\\extra: $f"
  done
done
[ "$(grep -c $'\r$' "$draws/list.txt")" = 101 ] || fail "with filters list.txt is not the whole catalogue"
before=$(ls "$draws/script/random" | wc -l)
"$cli" --root "$draws" create 4 --only 'script/stage1/*' --only '*x1*' --repeat 2 >"$work/out" 2>"$work/err"
expect_status 1 $? "create 4 of a pool of 3"
grep -q "from 1 to 3" "$work/err" || fail "create 4 of a pool of 3 says: $(cat "$work/err")"
[ -s "$work/out" ] && fail "a refused count printed: $(cat "$work/out")"
[ "$(ls "$draws/script/random" | wc -l)" = "$before" ] || fail "a count above the pool wrote a file"
[ "$(grep -c $'\r$' "$draws/list.txt")" = 101 ] || fail "a count above the pool changed list.txt"

# Spread: 8 folders of 5 scripts, COUNT 20: no two neighbours from one folder, and the same
# set as without it.
spread=$work/spread
for f in $(seq 1 8); do
  mkdir -p "$spread/script/f$f"
  for k in $(seq 1 5); do script "$spread/script/f$f/s$k.txt" "f$f s$k"; done
done
for seed in 5 6 7 8 3000000000; do
  plain=$("$cli" --root "$spread" create 20 --seed "$seed")
  spread_out=$("$cli" --root "$spread" create 20 --seed "$seed" --spread)
  [ "$(paths_of "$plain")" = "$(paths_of "$spread_out")" ] ||
    fail "--spread changed the set drawn with seed $seed"
  neighbours=$(grep -a '^#ScriptPath\[' "$spread_out" | sed 's/\\[^\\]*$//' | uniq -d | wc -l)
  [ "$neighbours" = 0 ] || fail "--spread with seed $seed left neighbours of one folder"
  neighbours=$(grep -a '^#ScriptPath\[' "$plain" | sed 's/\\[^\\]*$//' | uniq -d | wc -l)
  [ "$seed" != 7 ] || [ "$neighbours" != 0 ] || fail "seed 7 shows nothing: its plain draw has no neighbours"
done

# The seed a run used is told, and gives the same file again.
rm -rf "$draws/script/random"
out=$("$cli" --root "$draws" create 5 --fresh --even-by folder --spread 2>"$work/err")
expect_status 0 $? "create without --seed"
seed=$(sed -n 's/^seed \([0-9]*\)$/\1/p' "$work/err")
[ -n "$seed" ] || fail "create without --seed does not tell the seed: $(cat "$work/err")"
mv "$out" "$work/first"
again=$("$cli" --root "$draws" create 5 --fresh --even-by folder --spread --seed "$seed" 2>"$work/err")
[ "$again" = "$out" ] && cmp -s "$work/first" "$again" || fail "--seed $seed did not repeat the run"
[ -s "$work/err" ] && fail "create --seed says: $(cat "$work/err")"

# The settings file: its settings apply, the command line overrides them, --no-settings
# ignores it; what it gets wrong is told and ignored.
printf '[Rovanta]\r\nOnly=script\\stage1\\*; *x1.txt\r\nFresh=maybe\r\nColour=red\r\n' > "$draws/Rovanta.ini"
out=$("$cli" --root "$draws" list 2>"$work/err" | cut -f2)
[ "$out" = "$(printf 'script\\extra\\x1.txt\nscript\\stage1\\b.txt\nscript\\stage1\\\xE6\x98\x9F.txt')" ] ||
  fail "list under Only= shows: $out"
grep -q "Rovanta.ini line 3: Fresh=maybe: ignored; expected on, off" "$work/err" ||
  fail "the bad value is not told: $(cat "$work/err")"
grep -q "Rovanta.ini line 4: Colour=red: ignored" "$work/err" || fail "the unknown key is not told"
out=$("$cli" --root "$draws" list --only '*x2*' 2>/dev/null | cut -f2)
[ "$out" = 'script\extra\x2.txt' ] || fail "--only does not replace Only=: $out"
[ "$("$cli" --root "$draws" --no-settings list 2>"$work/err" | wc -l)" = 101 ] || fail "--no-settings kept Only="
[ -s "$work/err" ] && fail "--no-settings still read the file: $(cat "$work/err")"
# Notepad saves UTF-8 without a byte order mark: a Japanese pattern matches all the same, and
# one with a character Shift-JIS lacks (the wave dash) is told and left out, the line's other
# pattern kept. Lines end in CR alone here.
printf '; \xE8\xA8\xAD\xE5\xAE\x9A\r[Rovanta]\rOnly=script\\stage1\\\xE6\x98\x9F*; script\\\xE6\xB3\xA2\xE3\x80\x9C*\r' > "$draws/Rovanta.ini"
out=$("$cli" --root "$draws" list 2>"$work/err" | cut -f2)
[ "$out" = "$(printf 'script\\stage1\\\xE6\x98\x9F.txt')" ] || fail "list under a UTF-8 Only= shows: $out"
[ "$(cat "$work/err")" = "$(printf 'rovanta-cli: warning: %s line 3: Only=script\\\xE6\xB3\xA2?*: ignored; expected a pattern whose characters code page 932 can hold (no script'"'"'s path can match this one)' "$draws/Rovanta.ini")" ] ||
  fail "the UTF-8 Only= says: $(cat "$work/err")"
# The examples the ZIP ships: the Japanese one in code page 932 with CR LF as CPack makes it,
# and as it is kept here in UTF-8 with LF; the English one in UTF-8 with the byte-order mark
# and CR LF as CPack makes it, also with its Language= line taken in: every setting off,
# nothing told, the draws those of no file at all.
example=$(dirname "$0")/../packaging/Rovanta.ini.example.utf8
example_en=$(dirname "$0")/../packaging/Rovanta.ini.example.en.utf8
rm -rf "$draws/script/random"
"$cli" --root "$draws" --no-settings create 3 --seed 5 --repeat 2 > "$work/no-file" 2>&1
for form in cp932 utf8 en en-language; do
  case $form in
    cp932) sed 's/$/\r/' "$example" | iconv -f UTF-8 -t CP932 > "$draws/Rovanta.ini" ;;
    utf8) cp "$example" "$draws/Rovanta.ini" ;;
    en) { printf '\xEF\xBB\xBF'; sed 's/$/\r/' "$example_en"; } > "$draws/Rovanta.ini" ;;
    en-language)
      grep -q '^; Language=en$' "$example_en" || fail "the English example has no Language=en line"
      { printf '\xEF\xBB\xBF'; sed 's/^; Language=en$/Language=en/; s/$/\r/' "$example_en"; } > "$draws/Rovanta.ini" ;;
  esac
  rm -rf "$draws/script/random"
  "$cli" --root "$draws" create 3 --seed 5 --repeat 2 > "$work/with-file" 2>&1
  cmp -s "$work/no-file" "$work/with-file" ||
    fail "the $form example changes the run: $(diff "$work/no-file" "$work/with-file")"
done
printf '[Rovanta]\r\nExclude=script\\many\\*\r\nFresh=on\r\n' > "$draws/Rovanta.ini"
out=$("$cli" --root "$draws" list --exclude '*.c' | wc -l)
[ "$out" = 101 ] || fail "--exclude does not replace Exclude=: $out entries"
rm -rf "$draws/script/random"
for run in 1 2; do "$cli" --root "$draws" create 2 --seed 9 >/dev/null 2>&1; done
[ "$(cat "$draws"/script/random/*.txt | paths_of /dev/stdin | uniq -d | wc -l)" = 0 ] ||
  fail "Fresh=on in the file did not go on through the pool"
rm -rf "$draws/script/random"
for run in 1 2; do "$cli" --root "$draws" create 2 --no-fresh --seed 9 >/dev/null 2>&1; done
[ "$(cat "$draws"/script/random/*.txt | paths_of /dev/stdin | uniq -d | wc -l)" = 2 ] ||
  fail "--no-fresh did not draw the same as the run before"
rm "$draws/Rovanta.ini"

# check names the files of the history that do not count, and why.
rm -rf "$draws/script/random" && mkdir "$draws/script/random"
printf '\xEF\xBB\xBF#\xE6\x9D\xB1\xE6\x96\xB9\xE5\xBC\xBE\xE5\xB9\x95\xE9\xA2\xA8[Plural]\r\n' > "$draws/script/random/saved.txt"
printf '%s[Plural]\r\n#ScriptPathData\r\n#ScriptPath[script\\many\\s1.txt]\r\n' "$header" > "$draws/script/random/cut.txt"
# A device name the engine would open as the device, and lines ending in CR alone, which the
# engine reads as one line: neither counts.
printf '%s[Plural]\r\n#ScriptPathData\r\n#ScriptPath[script\\many\\s2.txt]\r\n#EndScriptPathData\r\n' "$header" > "$draws/script/random/aux.txt"
printf '%s[Plural]\r#ScriptPathData\r#ScriptPath[script\\many\\s3.txt]\r#EndScriptPathData\r' "$header" > "$draws/script/random/cr.txt"
out=$("$cli" --root "$draws" check 2>"$work/err")
expect_status 0 $? "check with a history"
echo "$out" | grep -qF "/script/random/aux.txt: name not representable: not counted (the name is one Windows reserves for a device, so the engine would open the device instead)" ||
  fail "check misses aux.txt: $out"
echo "$out" | grep -qF "/script/random/cr.txt: line ends are CR only: one line to the engine, nothing counted" ||
  fail "check misses cr.txt: $out"
echo "$out" | grep -qF "/script/random/saved.txt: saved as UTF-8, not Shift-JIS" || fail "check misses saved.txt: $out"
echo "$out" | grep -qF "/script/random/cut.txt: cut short: counted with the lines it holds" || fail "check misses cut.txt: $out"
grep -q "history: 1 plural scripts counted, 4 files skipped or counted in part" "$work/err" ||
  fail "check sums up: $(cat "$work/err")"

# The engine opens a script by its folder's full path, a separator and the path list.txt holds,
# in at most 259 bytes (under Wine the folder is below drive Z:, two bytes more): a longer one
# is left out and told, whether the folder is given or is the current one, and so is the first
# folder below which nothing could fit, however deep it goes.
run() { head -c "$1" /dev/zero | tr '\0' "$2"; }  # A name of $1 bytes of the letter $2.
long=$work/long
room=$((259 - 2 - ${#long} - 1 - 7))
mkdir -p "$long/script"
script "$long/script/$(run $((room - 4)) f).txt" "fits"
script "$long/script/$(run $((room - 3)) o).txt" "over"
deep=$long/script
for letter in d e g h i j k; do deep=$deep/$(run 100 "$letter"); done
mkdir -p "$deep" && script "$deep/x.txt" "deep"
[ $((${#deep} + 6)) -ge 652 ] || fail "the deep script is only $((${#deep} + 6)) bytes down"
for how in given current; do
  if [ "$how" = given ]; then
    out=$("$cli" --root "$long" check 2>/dev/null); listed=$("$cli" --root "$long" list 2>/dev/null)
  else
    out=$(cd "$long" && "$cli" check 2>/dev/null); listed=$(cd "$long" && "$cli" list 2>/dev/null)
  fi
  echo "$out" | grep -qF "$(run $((room - 3)) o).txt: the path is too long for the engine (the engine would open it by a path of 260 bytes, and it opens at most 259)" ||
    fail "check ($how folder) does not tell of the script a byte too long: $out"
  echo "$out" | grep -qF "/$(run 100 g): the path is too long for the engine (the engine would open every script below it by a path of more than 259 bytes)" ||
    fail "check ($how folder) does not tell of the folder too deep: $out"
  [ "$(echo "$out" | grep -c 'too long for the engine')" = 2 ] || fail "check ($how folder) tells more: $out"
  [ "$(echo "$listed" | cut -f3)" = "fits" ] || fail "list ($how folder) shows [$listed]"
done
(cd "$long" && "$cli" create 1 --seed 5 --repeat 3 >/dev/null 2>"$work/err") || fail "create in the long folder: $(cat "$work/err")"
[ "$(cat "$long/list.txt")" = "script\\$(run $((room - 4)) f).txt"$'\r' ] || fail "list.txt of the long folder: $(cat "$long/list.txt")"
[ "$(cat "$long"/script/random/1_* | grep -c 'ScriptPath\[')" = 3 ] && ! grep -q 'ScriptPath\[script\\[^f]' "$long"/script/random/1_* ||
  fail "the draws in the long folder: $(cat "$long"/script/random/1_*)"

# Usage errors of the draw options.
for args in "create 1 --even-by size" "list --only" "create 1 --exclude ''"; do
  eval "\"\$cli\" --root \"\$draws\" $args" >/dev/null 2>"$work/err"
  expect_status 2 $? "rovanta-cli $args"
  grep -q "^rovanta-cli: " "$work/err" || fail "rovanta-cli $args says nothing useful"
done

# The cache: in $XDG_CACHE_HOME/rovanta (or ~/.cache/rovanta), one file per engine folder,
# never a file in the engine folder; what a run shows is the same with it and without it.
# --no-cache, Cache=off and check write none.
# A cache folder of its own: the runs above kept caches of their engine folders.
export XDG_CACHE_HOME=$work/xdg-cache-own
cache_dir=$XDG_CACHE_HOME/rovanta
cached=$work/cached
mkdir -p "$cached/script/stage1"
script "$cached/script/a.txt" "Alpha"
script "$cached/script/stage1/b.c" "Beta"
printf 'notes\r\n' > "$cached/script/notes.txt"
touch -d '-1 hour' "$cached"/script/*.txt "$cached/script/stage1/b.c"
"$cli" --root "$cached" --no-cache list > "$work/plain-list" 2>&1 || fail "--no-cache list failed"
for args in "--no-cache create 0" "check" "--no-cache list"; do
  # shellcheck disable=SC2086
  "$cli" --root "$cached" $args > /dev/null 2>&1
  [ -e "$cache_dir" ] && fail "rovanta-cli $args made $cache_dir"
done
printf '[Rovanta]\r\nCache=off\r\n' > "$cached/Rovanta.ini"
"$cli" --root "$cached" create 0 --seed 1 > /dev/null 2>"$work/err" || fail "create with Cache=off failed"
[ -s "$work/err" ] && fail "Cache=off was told: $(cat "$work/err")"
[ -e "$cache_dir" ] && fail "Cache=off made $cache_dir"
printf '[Rovanta]\r\nCache=maybe\r\n' > "$cached/Rovanta.ini"
"$cli" --root "$cached" --no-cache list > /dev/null 2>"$work/err"
grep -q "Cache=maybe: ignored; expected on, off" "$work/err" || fail "Cache=maybe was not told: $(cat "$work/err")"
rm "$cached/Rovanta.ini"
(cd "$cached" && find . | sort) > "$work/engine-files-before"
"$cli" --root "$cached" create 0 > /dev/null 2>&1 || fail "create with the cache failed"
(cd "$cached" && find . | sort) > "$work/engine-files-after"
diff "$work/engine-files-before" "$work/engine-files-after" > /dev/null ||
  fail "the cache left a file in the engine folder: $(diff "$work/engine-files-before" "$work/engine-files-after")"
if [ -z "$(ls -A "$cache_dir" 2>/dev/null)" ]; then
  fail "create 0 kept no cache in $cache_dir"
else
  [ "$(ls "$cache_dir" | grep -c '^[0-9a-f]\{16\}\.cache$')" = 1 ] || fail "cache files: $(ls "$cache_dir")"
  cache_file=$(ls "$cache_dir"/*.cache)
  cp "$cache_file" "$work/cache-before"
  "$cli" --root "$cached" list > "$work/cached-list" 2>&1 || fail "list with the cache failed"
  cmp -s "$work/cached-list" "$work/plain-list" || fail "list with the cache differs"
  cmp -s "$cache_file" "$work/cache-before" || fail "list rewrote the cache"
  for args in "--no-cache create 0" "check"; do
    # shellcheck disable=SC2086
    "$cli" --root "$cached" $args > /dev/null 2>&1
    cmp -s "$cache_file" "$work/cache-before" || fail "rovanta-cli $args rewrote the cache"
  done
  # A damaged cache is ignored, never told, and written anew.
  printf 'damaged' > "$cache_file"
  "$cli" --root "$cached" list > "$work/cached-list" 2>&1 || fail "list with a damaged cache failed"
  cmp -s "$work/cached-list" "$work/plain-list" || fail "list with a damaged cache differs"
  "$cli" --root "$cached" create 0 --seed 1 > /dev/null 2>"$work/err" || fail "create over a damaged cache failed"
  [ -s "$work/err" ] && fail "a damaged cache was told: $(cat "$work/err")"
  [ "$(head -c 8 "$cache_file")" = RovantaC ] || fail "a damaged cache was not written anew"
  # Without XDG_CACHE_HOME, ~/.cache/rovanta.
  XDG_CACHE_HOME='' "$cli" --root "$cached" create 0 > /dev/null 2>&1
  [ -n "$(ls -A "$HOME/.cache/rovanta" 2>/dev/null)" ] || fail "no cache in ~/.cache/rovanta"
fi

# check reads every script, whatever the cache holds. No change to a file can leave it a
# verdict a start believes (its change time cannot be set back), so the cache is given one
# as a start of this version writes it: notes.txt taken for a script, which a plain start
# then believes and check must not.
export XDG_CACHE_HOME=$work/xdg-cache-stale
stale=$work/stale
mkdir -p "$stale/script"
script "$stale/script/a.txt" "Alpha"
printf 'notes\r\n' > "$stale/script/notes.txt"
sleep 4.5 # The cache believes no file changed within a few seconds before its walk.
"$cli" --root "$stale" create 0 > /dev/null 2>&1 || fail "create 0 for the stale cache failed"
stale_cache=$(find "$XDG_CACHE_HOME/rovanta" -name "*.cache" 2>/dev/null)
if ! python3 - "$stale_cache" <<'EOF'; then
import sys

M, OFFSET, PRIME = (1 << 64) - 1, 0xCBF29CE484222325, 0x100000001B3

def checksum(data):  # ScriptCacheChecksum
    lanes = [OFFSET + i for i in range(4)]
    whole = len(data) // 32 * 32
    for at in range(0, whole, 32):
        for i in range(4):
            word = int.from_bytes(data[at + 8 * i:at + 8 * i + 8], "little")
            mixed = ((lanes[i] ^ word) * PRIME) & M
            lanes[i] = mixed ^ (mixed >> 29)
    value = OFFSET
    for lane in lanes:
        value = ((value ^ lane) * PRIME) & M
    for byte in data[whole:]:
        value = ((value ^ byte) * PRIME) & M
    return ((value ^ len(data)) * PRIME) & M

path = sys.argv[1]
data = bytearray(open(path, "rb").read())
body = data[:-8]
assert int.from_bytes(data[-8:], "little") == checksum(body), "the checksum is not understood"
name = b"notes.txt"
at = body.find(bytes([len(name)]) + name) - 1  # Its kind, before its name.
assert at > 0, "no entry for notes.txt"
kind = body[at]
assert kind & 0x0F == 3, "notes.txt is not kept as without the header"  # 1 + kNoHeader

def varint_end(i):
    while body[i] & 0x80:
        i += 1
    return i + 1

end = varint_end(at + 2 + len(name))  # The size.
end = end + 8 if kind & 0x20 else varint_end(end)  # The last write.
end = end + 8 if kind & 0x80 else varint_end(end)  # The change.
end = varint_end(end)  # Identity.
if not kind & 0x10:
    end = varint_end(end)  # A volume of its own.
body[at] = (kind & 0xF0) | 1  # kAccepted...
body[end:end] = b"\x00"  # ...with an empty title.
open(path, "wb").write(bytes(body) + checksum(body).to_bytes(8, "little"))
EOF
  fail "the stale verdict could not be put in the cache $stale_cache"
fi
"$cli" --root "$stale" list > "$work/stale-list" 2>&1
grep -qF 'script\notes.txt' "$work/stale-list" ||
  fail "a plain start does not believe the stale cache, so check is not tried: $(cat "$work/stale-list")"
"$cli" --root "$stale" check > "$work/stale-check" 2>&1
if ! grep -qxF "$stale/script/notes.txt: no header" "$work/stale-check" ||
  ! grep -qF "1 scripts catalogued, 1 entries left out" "$work/stale-check"; then
  fail "check believed the cache: $(cat "$work/stale-check")"
fi
grep -qF "the cache of the last run held what 1 file no longer says" "$work/stale-check" ||
  fail "check did not tell the stale cache: $(cat "$work/stale-check")"
"$cli" --root "$stale" list > "$work/stale-list" 2>&1
grep -qF 'script\notes.txt' "$work/stale-list" &&
  fail "the cache check wrote still takes notes.txt for a script: $(cat "$work/stale-list")"

# A cache that is wrong, and check mending it. On tmpfs a write through a shared memory mapping
# leaves a file's times as they were, which no cache can see: list then shows the old title,
# check tells the stale entry and writes the cache anew, and list is true again.
shm=$(mktemp -d /dev/shm/rovanta-cli-test-XXXXXX 2>/dev/null || true)
if [ -n "$shm" ]; then
  mkdir -p "$shm/script"
  script "$shm/script/a.txt" "Alpha"
  script "$shm/script/b.txt" "Bravo"
  # What changed less than a few seconds before a start is read again at the next.
  sleep 4.5
  "$cli" --root "$shm" create 0 > /dev/null 2>&1 || fail "create 0 on tmpfs failed"
  before=$(stat -c '%Y.%y %Z.%z %s' "$shm/script/a.txt")
  python3 -c 'import mmap, sys
with open(sys.argv[1], "r+b") as f:
    m = mmap.mmap(f.fileno(), 0)
    at = m.find(b"Alpha")
    m[at:at + 5] = b"Omega"
    m.flush()
    m.close()' "$shm/script/a.txt"
  if [ "$(stat -c '%Y.%y %Z.%z %s' "$shm/script/a.txt")" != "$before" ]; then
    echo "note: this tmpfs stamps writes through a mapping; the stale cache case is not tried"
  else
    "$cli" --root "$shm" list > "$work/stale-list" 2>&1
    grep -q Alpha "$work/stale-list" || fail "the stale case shows no stale entry: $(cat "$work/stale-list")"
    "$cli" --root "$shm" check > /dev/null 2>"$work/err" || fail "check over a stale cache failed"
    grep -q "the cache of the last run held what 1 file no longer says (.*a.txt); it is written anew" \
      "$work/err" || fail "check told no stale cache: $(cat "$work/err")"
    "$cli" --root "$shm" list > "$work/mended-list" 2>&1
    grep -q Omega "$work/mended-list" || fail "the cache check wrote is stale: $(cat "$work/mended-list")"
    "$cli" --root "$shm" check > /dev/null 2>"$work/err"
    grep -q "cache" "$work/err" && fail "check told a true cache: $(cat "$work/err")"
  fi
  rm -rf "$shm"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "cli tests passed"
