#!/usr/bin/env bash
# Drives rovanta-cli as a player or a batch job would, on engine folders made here.
# Usage: cli_test.sh PATH_TO_ROVANTA_CLI VERSION
set -u
cli=$(realpath "$1")
version=$2
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
failures=0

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
grep -q "script/random/1_" "$work/err" || fail "the failed press says: $(cat "$work/err")"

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

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "cli tests passed"
