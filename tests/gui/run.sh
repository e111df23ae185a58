#!/usr/bin/env bash
# The GUI test: Rovanta.exe in an engine folder of Japanese scripts, driven by keystrokes and
# a click under Wine on a display of its own, then what it wrote checked byte for byte. It runs
# in two fresh Wine prefixes: one set up only with the font mapping the players get
# (packaging/rovanta-wine-fonts.reg), where every text fits the template's layout, and one
# with no mapping at all, where Wine's fallback font is wider and the dialog must make room;
# and a third under an English locale, without the mapping, where every text must be the
# English face's. Then the first prefix runs the draws that remember what was played, one
# process a run; the second, given the mapping, starts in a folder of every problem at once on
# three screens, 1024 x 768, 800 x 600 and 1024 x 768 at 144 DPI, in each face, where the
# message box must fit the work area; and last the first runs the starts whose progress is
# shown, or not, on its virtual desktop and then straight on the bare display, and the third
# the same on its desktop in English.
#
# Usage: tests/gui/run.sh BUILD_DIR [SCREENSHOT_PNG]
#        ROVANTA_GUI_DISPLAY=N takes display :N rather than the first free one; the prefixes
#        go in a folder made in TMPDIR (default /tmp)
#
#   BUILD_DIR       a win32 build: BUILD_DIR/shell/Rovanta.exe, BUILD_DIR/tests/gui/gui_driver.exe
#   SCREENSHOT_PNG  where the screenshot with the shipped mapping goes (default
#                   BUILD_DIR/tests/gui/dialog.png); the one without goes beside it, -nomapping
#
# Needs Xvfb, Wine (32-bit), ImageMagick, python3, the IPA fonts and the ja_JP.UTF-8 locale.
# Exits 0 when every check passed.

set -euo pipefail

if [[ $# -lt 1 || $# -gt 2 ]]; then
  sed -n '2,21s/^# \{0,1\}//p' "$0" >&2
  exit 2
fi
build=$(realpath "$1")
screenshot=$(realpath -m "${2:-$build/tests/gui/dialog.png}")
here=$(cd "$(dirname "$0")" && pwd)
rovanta=$build/shell/Rovanta.exe
driver=$build/tests/gui/gui_driver.exe
draw_driver=$build/tests/gui/draw_driver.exe
progress_driver=$build/tests/gui/progress_driver.exe
fit_driver=$build/tests/gui/fit_driver.exe
mapping=$build/packaging/rovanta-wine-fonts.reg

fail() {
  echo "gui test: $*" >&2
  exit 1
}
for file in "$rovanta" "$driver" "$draw_driver" "$progress_driver" "$fit_driver" "$mapping"; do
  [[ -f $file ]] || fail "no $file: build the win32 preset first"
done
for tool in Xvfb wine wineboot wineserver convert python3; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done
# Whole outputs, not pipes into grep -q: under pipefail its early exit would fail the test.
grep -qix 'ja_JP\.utf-\{0,1\}8' <<<"$(locale -a 2>/dev/null)" ||
  fail "the locale ja_JP.UTF-8 is not generated (locale-gen ja_JP.UTF-8)"
[[ -n $(fc-list IPAPGothic 2>/dev/null) ]] || fail "the font IPAPGothic is missing (fonts-ipafont-gothic)"

started=$SECONDS
work=$(mktemp -d "${TMPDIR:-/tmp}/rovanta-gui.XXXXXX")
[[ -d $work ]] || fail "no working folder"
xvfb_pid=
# shellcheck disable=SC2317  # Called by the trap below.
finish() {
  # Our prefixes' wineservers and every Wine process under them, and our own Xvfb: nothing else.
  for prefix in "$work"/*/prefix; do
    if [[ -d $prefix ]]; then WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true; fi
  done
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 130' INT TERM HUP

# A display of our own: Xvfb picks a free number and tells it on the descriptor given, or
# takes ROVANTA_GUI_DISPLAY's where a shared machine hands out numbers.
if [[ -n ${ROVANTA_GUI_DISPLAY:-} ]]; then
  Xvfb ":${ROVANTA_GUI_DISPLAY#:}" -screen 0 1024x768x24 -nolisten tcp 2>"$work/xvfb.log" &
  wanted=${ROVANTA_GUI_DISPLAY#:}
else
  wanted=
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
fi
xvfb_pid=$!
for _ in $(seq 100); do
  if [[ -n ${wanted:-} && -S /tmp/.X11-unix/X$wanted ]]; then echo "$wanted" >"$work/display"; fi
  [[ -s $work/display ]] && break
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  sleep 0.1
done
[[ -s $work/display ]] || fail "Xvfb gave no display number within 10 s"
DISPLAY=:$(head -n1 "$work/display")
export DISPLAY

export WINEDEBUG=-all
# use_locale ja|en: the locale of the Wine processes started next. Japanese Windows: Wine's ANSI
# code page is then 932, the one the engine's names use, and its interface language Japanese.
# An English one: Wine takes the interface language from LANG; LC_CTYPE keeps the file names
# UTF-8, which without a generated en_US.UTF-8 Wine would read as ASCII.
use_locale() {
  if [[ $1 == en ]]; then
    # LC_CTYPE first: bash itself would warn of the missing locale for the one between.
    unset LC_ALL
    export LC_CTYPE=C.UTF-8 LANG=en_US.UTF-8
  else
    unset LC_CTYPE
    export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
  fi
}
use_locale ja
# Without these Wine offers to download Mono and Gecko, and waits for an answer.
export WINEDLLOVERRIDES="mscoree,mshtml="

# A virtual desktop of 800 x 600, so that Wine itself draws the caption and the close box (the
# bare display has no window manager), on the smallest screen the dialog and its message boxes
# must fit. Nothing here touches the fonts: that is the shipped mapping's part alone.
printf '%s\r\n' 'REGEDIT4' '' '[HKEY_CURRENT_USER\Software\Wine\Explorer]' \
  '"Desktop"="Default"' '' '[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]' \
  '"Default"="800x600"' >"$work/desktop.reg"

windows() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }

# The folders every prefix's driver works in besides the engine folder: a large one for the
# number box, and one whose scan meets many long names.
large_count=12000
long_problems=30
python3 "$here/fixture.py" many "$work/large" "$large_count" >/dev/null
python3 "$here/fixture.py" long "$work/long" "$long_problems" >/dev/null
# And the folders whose start-up tells what the player can put right: no script folder, no
# usable script, scripts saved in another encoding, a Rovanta.ini gone wrong.
mkdir -p "$work/no-script"
empty_candidates=$(python3 "$here/fixture.py" empty "$work/empty")
encodings_count=$(python3 "$here/fixture.py" encodings "$work/encodings")
settings_count=$(python3 "$here/fixture.py" settings "$work/settings")
for folder in large long no-script empty encodings settings; do cp "$rovanta" "$work/$folder/Rovanta.exe"; done
cp "$driver" "$work/gui_driver.exe"

status=0
# run_in_prefix NAME FACE LAYOUT SCREENSHOT [REG_FILE]: a fresh prefix in the locale of FACE
# (ja or en) with the desktop settings and, when given, REG_FILE imported the way the README
# tells the players; then the driver, which expects FACE.
run_in_prefix() {
  local name=$1 face=$2 layout=$3 shot=$4 reg=${5:-}
  local dir=$work/$name
  mkdir -p "$dir"
  use_locale "$face"
  export WINEPREFIX=$dir/prefix
  echo "gui test: [$name] preparing the Wine prefix on display $DISPLAY"
  timeout 120 wineboot -i </dev/null >/dev/null 2>&1 || fail "[$name] wineboot could not prepare the prefix"
  timeout 60 wine regedit /S "$(windows "$work/desktop.reg")" </dev/null >/dev/null 2>&1 ||
    fail "[$name] the desktop settings could not be imported"
  if [[ -n $reg ]]; then
    timeout 60 wine regedit "$(windows "$reg")" </dev/null >/dev/null 2>&1 ||
      fail "[$name] $reg could not be imported"
  fi
  # wineboot's desktop is already up without the settings: wait for it to go, so that the next
  # start makes the virtual one.
  timeout 60 wineserver -w || fail "[$name] the Wine processes of the preparation did not end"
  # Wine draws the caption buttons with Marlett and the caption with Tahoma; Debian's Wine does
  # not find its own copies, so they go where every Windows font is looked for.
  for font in marlett.ttf tahoma.ttf tahomabd.ttf; do
    for fonts in /usr/share/wine/fonts /usr/lib/wine/fonts; do
      if [[ -f $fonts/$font ]]; then
        cp "$fonts/$font" "$WINEPREFIX/drive_c/windows/Fonts/"
        break
      fi
    done
  done

  # The engine folder, itself under a Japanese name as it often is.
  local engine=$dir/ゲーム count
  mkdir -p "$engine"
  count=$(python3 "$here/fixture.py" make "$engine" "$dir/expected_list.txt")
  cp "$rovanta" "$engine/Rovanta.exe"

  echo "gui test: [$name] driving Rovanta.exe ($count usable scripts, then $large_count, then" \
    "$long_problems problems)"
  local driver_status=0
  timeout --kill-after=5 210 wine "$work/gui_driver.exe" "$(windows "$engine")" "$count" \
    "$(windows "$dir/expected_list.txt")" "$(windows "$dir/presses.txt")" \
    "$(windows "$dir/dialog.bmp")" "$layout" "$(windows "$work/large")" "$large_count" \
    "$(windows "$work/long")" "$long_problems" "$(windows "$work/no-script")" \
    "$(windows "$work/empty")" "$empty_candidates" "$(windows "$work/encodings")" \
    "$encodings_count" "$(windows "$work/settings")" "$settings_count" "$face" </dev/null \
    >"$dir/driver.log" 2>&1 ||
    driver_status=$?
  sed "s/^/[$name] /" "$dir/driver.log"
  if [[ $driver_status -eq 124 || $driver_status -eq 137 ]]; then
    echo "FAIL: [$name] the driver did not finish within 210 s"
  fi
  [[ $driver_status -eq 0 ]] || status=1

  if [[ -s $dir/dialog.bmp ]]; then
    mkdir -p "$(dirname "$shot")"
    if convert "$dir/dialog.bmp" "$shot"; then
      echo "gui test: [$name] the screenshot is $shot"
    else
      echo "FAIL: [$name] the screenshot could not be converted to PNG"
      status=1
    fi
  fi

  if [[ -f $dir/presses.txt ]]; then
    python3 "$here/fixture.py" check "$engine" "$dir/presses.txt" >"$dir/check.log" ||
      status=1
    sed "s/^/[$name] /" "$dir/check.log"
  else
    echo "FAIL: [$name] the driver recorded no press"
    status=1
  fi
  # The press made after the start's message box, in a folder of its own.
  if [[ -f $work/encodings.presses.txt ]]; then
    python3 "$here/fixture.py" check "$work/encodings" "$work/encodings.presses.txt" \
      >"$dir/check-encodings.log" || status=1
    sed "s/^/[$name] after the start's message box: /" "$dir/check-encodings.log"
  else
    echo "FAIL: [$name] the driver recorded no press after the start's message box"
    status=1
  fi
  timeout 60 wineserver -k >/dev/null 2>&1 || true
  use_locale ja
}

run_in_prefix shipped-mapping ja template "$screenshot" "$mapping"
run_in_prefix no-mapping ja fitted "${screenshot%.png}-nomapping.png"
# The shell dialog font every Windows has holds the English template's texts as they are.
run_in_prefix english en template "${screenshot%.png}-english.png"

# Least played first, as Rovanta.ini beside the program sets it: ten runs of 10 from 97,
# each a new process that finds the history in the files of the runs before, then two presses
# in one run that go on through a catalogue of 20. The prefix with the shipped mapping is
# prepared already; its wineserver was ended with its driver, so this is a start of its own.
fresh_runs=97 fresh_pair=20 fresh_count=10
python3 "$here/fixture.py" fresh "$work/fresh-runs" "$fresh_runs"
python3 "$here/fixture.py" fresh "$work/fresh-pair" "$fresh_pair"
for folder in fresh-runs fresh-pair; do cp "$rovanta" "$work/$folder/Rovanta.exe"; done
cp "$draw_driver" "$work/draw_driver.exe"
export WINEPREFIX=$work/shipped-mapping/prefix
echo "gui test: [fresh] $((fresh_runs / fresh_count + 1)) runs of $fresh_count from $fresh_runs," \
  "then two presses of $fresh_count from $fresh_pair in one run"
draw_status=0
timeout --kill-after=5 120 wine "$work/draw_driver.exe" "$(windows "$work/fresh-runs")" \
  $((fresh_runs / fresh_count + 1)) "$(windows "$work/fresh-pair")" "$fresh_count" \
  "$(windows "$work/fresh.txt")" </dev/null >"$work/fresh.log" 2>&1 || draw_status=$?
sed 's/^/[fresh] /' "$work/fresh.log"
if [[ $draw_status -eq 124 || $draw_status -eq 137 ]]; then
  echo "FAIL: [fresh] the driver did not finish within 120 s"
fi
[[ $draw_status -eq 0 ]] || status=1
if [[ -f $work/fresh.txt ]]; then
  python3 "$here/fixture.py" fresh-check "$work/fresh-runs" "$fresh_runs" "$work/fresh-pair" \
    "$fresh_pair" "$work/fresh.txt" >"$work/fresh-check.log" || status=1
  sed 's/^/[fresh] /' "$work/fresh-check.log"
else
  echo "FAIL: [fresh] the driver recorded no press"
  status=1
fi
timeout 60 wineserver -k >/dev/null 2>&1 || true

# A start that meets every kind of problem at once tells them in a message box that must fit
# the work area: on the 1024 x 768 screen, on the 800 x 600 desktop and at 144 DPI. The prefix
# without the mapping is done with: it gets the players' mapping, then each screen in turn.
fit_started=$SECONDS
python3 "$here/fixture.py" worst "$work/worst" "$(windows "$work/worst")"
cp "$rovanta" "$work/worst/Rovanta.exe"
cp "$fit_driver" "$work/fit_driver.exe"
export WINEPREFIX=$work/no-mapping/prefix
timeout 60 wine regedit "$(windows "$mapping")" </dev/null >/dev/null 2>&1 ||
  fail "[fit] $mapping could not be imported"
# run_fit TAG WIDTH HEIGHT DPI: the desktop and the resolution set, then the driver in each face.
run_fit() {
  local tag=$1 width=$2 height=$3 dpi=$4 face
  printf '%s\r\n' 'REGEDIT4' '' '[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]' \
    "\"Default\"=\"${width}x${height}\"" '' '[HKEY_CURRENT_USER\Control Panel\Desktop]' \
    "\"LogPixels\"=dword:$(printf '%08x' "$dpi")" '' \
    '[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts]' \
    "\"LogPixels\"=dword:$(printf '%08x' "$dpi")" >"$work/$tag.reg"
  timeout 60 wine regedit /S "$(windows "$work/$tag.reg")" </dev/null >/dev/null 2>&1 ||
    fail "[$tag] the screen settings could not be imported"
  timeout 60 wineserver -w || fail "[$tag] the Wine processes of the setting did not end"
  for face in ja en; do
    local fit_status=0
    use_locale "$face"
    echo "gui test: [$tag-$face] every kind of problem at once, on ${width} x ${height} at $dpi DPI"
    timeout --kill-after=5 60 wine "$work/fit_driver.exe" "$(windows "$work/worst")" "$width" \
      "$height" "$dpi" "$face" </dev/null >"$work/$tag-$face.log" 2>&1 || fit_status=$?
    sed "s/^/[$tag-$face] /" "$work/$tag-$face.log"
    if [[ $fit_status -eq 124 || $fit_status -eq 137 ]]; then
      echo "FAIL: [$tag-$face] the driver did not finish within 60 s"
    fi
    [[ $fit_status -eq 0 ]] || status=1
    timeout 60 wineserver -k >/dev/null 2>&1 || true
  done
  use_locale ja
}
run_fit fit-1024 1024 768 96
run_fit fit-800 800 600 96
run_fit fit-144dpi 1024 768 144
echo "gui test: [fit] $((SECONDS - fit_started)) s"
# Back to the prefix with the mapping and the 800 x 600 desktop, the one the progress runs take.
export WINEPREFIX=$work/shipped-mapping/prefix

# A start that takes long shows how far it has come in a window of its own, gone when the
# dialog comes up; a quick one shows none. Thirty thousand scripts take some seconds under
# Wine, well over the half second the window waits for, even on a fast machine.
progress_slow=30000
progress_started=$SECONDS
python3 "$here/fixture.py" many "$work/progress-slow" "$progress_slow" >/dev/null
python3 "$here/fixture.py" many "$work/progress-fast" 20 >/dev/null
for folder in progress-slow progress-fast; do cp "$rovanta" "$work/$folder/Rovanta.exe"; done
cp "$progress_driver" "$work/progress_driver.exe"
# run_progress TAG [FACE]: the progress driver on both folders in the locale of FACE (default
# ja), its lines tagged.
run_progress() {
  local tag=$1 face=${2:-ja} progress_status=0
  use_locale "$face"
  echo "gui test: [$tag] a start of $progress_slow scripts, then one of 20"
  timeout --kill-after=5 120 wine "$work/progress_driver.exe" "$(windows "$work/progress-slow")" \
    "$progress_slow" "$(windows "$work/progress-fast")" "$face" </dev/null >"$work/$tag.log" 2>&1 ||
    progress_status=$?
  sed "s/^/[$tag] /" "$work/$tag.log"
  if [[ $progress_status -eq 124 || $progress_status -eq 137 ]]; then
    echo "FAIL: [$tag] the driver did not finish within 120 s"
  fi
  [[ $progress_status -eq 0 ]] || status=1
  timeout 60 wineserver -k >/dev/null 2>&1 || true
  use_locale ja
}
run_progress progress
# The English face's window, on the English prefix's desktop.
export WINEPREFIX=$work/english/prefix
run_progress progress-english en
export WINEPREFIX=$work/shipped-mapping/prefix
# Again straight on the display, which has no window manager: no virtual desktop, so that Wine
# leaves the windows to a manager that is not there, as on a bare X server. The prefix is the
# last run's, its desktop setting taken out.
timeout 60 wine reg delete 'HKCU\Software\Wine\Explorer' /v Desktop /f </dev/null >/dev/null 2>&1 ||
  fail "[progress] the desktop setting could not be taken out"
timeout 60 wineserver -w || fail "[progress] the Wine processes of the setting did not end"
run_progress progress-bare
echo "gui test: [progress] $((SECONDS - progress_started)) s"

echo "gui test: $((SECONDS - started)) s"
if [[ $status -ne 0 ]]; then
  echo "gui test: FAILED"
  exit 1
fi
echo "gui test: passed"
