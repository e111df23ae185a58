#!/usr/bin/env bash
# The GUI test: Rovanta.exe in an engine folder of Japanese scripts, driven by keystrokes and
# a click under Wine on a display of its own, then what it wrote checked byte for byte.
#
# Usage: tests/gui/run.sh BUILD_DIR [SCREENSHOT_PNG]
#
#   BUILD_DIR       a win32 build: BUILD_DIR/shell/Rovanta.exe, BUILD_DIR/tests/gui/gui_driver.exe
#   SCREENSHOT_PNG  where the dialog's screenshot goes (default BUILD_DIR/tests/gui/dialog.png)
#
# Needs Xvfb, Wine (32-bit), ImageMagick, python3, the IPA fonts and the ja_JP.UTF-8 locale.
# Exits 0 when every check passed.

set -euo pipefail

if [[ $# -lt 1 || $# -gt 2 ]]; then
  sed -n '2,11s/^# \{0,1\}//p' "$0" >&2
  exit 2
fi
build=$(realpath "$1")
screenshot=$(realpath -m "${2:-$build/tests/gui/dialog.png}")
here=$(cd "$(dirname "$0")" && pwd)
rovanta=$build/shell/Rovanta.exe
driver=$build/tests/gui/gui_driver.exe

fail() {
  echo "gui test: $*" >&2
  exit 1
}
for file in "$rovanta" "$driver"; do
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
work=$(mktemp -d /tmp/rovanta-gui.XXXXXX)
xvfb_pid=
# shellcheck disable=SC2317  # Called by the trap below.
finish() {
  # This prefix's wineserver and every Wine process under it, and our own Xvfb: nothing else.
  if [[ -d $work/prefix ]]; then WINEPREFIX=$work/prefix wineserver -k >/dev/null 2>&1 || true; fi
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 130' INT TERM HUP

# A display of our own: Xvfb picks a free number and tells it on the descriptor given.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s $work/display ]] && break
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  sleep 0.1
done
[[ -s $work/display ]] || fail "Xvfb gave no display number within 10 s"
DISPLAY=:$(head -n1 "$work/display")
export DISPLAY

export WINEPREFIX=$work/prefix
export WINEDEBUG=-all
# Japanese Windows: Wine's ANSI code page is then 932, the one the engine's names use.
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
# Without these Wine offers to download Mono and Gecko, and waits for an answer.
export WINEDLLOVERRIDES="mscoree,mshtml="

echo "gui test: preparing the Wine prefix on display $DISPLAY"
timeout 120 wineboot -i </dev/null >/dev/null 2>&1 || fail "wineboot could not prepare the prefix"
# A virtual desktop, so that Wine itself draws the caption and the close box (the bare display
# has no window manager); the dialog's font drawn by a proportional Japanese face, as on
# Japanese Windows.
cat >"$work/settings.reg" <<'EOF'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]
"Default"="800x600"

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"MS UI Gothic"="IPAPGothic"
EOF
timeout 60 wine regedit /S "$work/settings.reg" </dev/null >/dev/null 2>&1 ||
  fail "the registry settings could not be imported"
# wineboot's desktop is already up without the settings: wait for it to go, so that the next
# start makes the virtual one.
timeout 60 wineserver -w || fail "the Wine processes of the preparation did not end"
# Wine draws the caption buttons with Marlett and the caption with Tahoma; Debian's Wine does
# not find its own copies, so they go where every Windows font is looked for.
for font in marlett.ttf tahoma.ttf tahomabd.ttf; do
  for dir in /usr/share/wine/fonts /usr/lib/wine/fonts; do
    if [[ -f $dir/$font ]]; then
      cp "$dir/$font" "$WINEPREFIX/drive_c/windows/Fonts/"
      break
    fi
  done
done

# The engine folder, itself under a Japanese name as it often is.
engine=$work/ゲーム
mkdir -p "$engine"
count=$(python3 "$here/fixture.py" make "$engine" "$work/expected_list.txt")
cp "$rovanta" "$engine/Rovanta.exe"
cp "$driver" "$work/gui_driver.exe"

windows() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }

echo "gui test: driving Rovanta.exe ($count usable scripts)"
status=0
timeout --kill-after=5 100 wine "$work/gui_driver.exe" "$(windows "$engine")" "$count" \
  "$(windows "$work/expected_list.txt")" "$(windows "$work/presses.txt")" \
  "$(windows "$work/dialog.bmp")" </dev/null >"$work/driver.log" 2>&1 || status=$?
cat "$work/driver.log"
if [[ $status -eq 124 || $status -eq 137 ]]; then
  echo "FAIL: the driver did not finish within 100 s"
fi

if [[ -s $work/dialog.bmp ]]; then
  mkdir -p "$(dirname "$screenshot")"
  if convert "$work/dialog.bmp" "$screenshot"; then
    echo "gui test: the screenshot is $screenshot"
  else
    echo "FAIL: the screenshot could not be converted to PNG"
    status=1
  fi
fi

if [[ -f $work/presses.txt ]]; then
  python3 "$here/fixture.py" check "$engine" "$work/presses.txt" || status=1
else
  echo "FAIL: the driver recorded no press"
  status=1
fi

echo "gui test: $((SECONDS - started)) s"
if [[ $status -ne 0 ]]; then
  echo "gui test: FAILED"
  exit 1
fi
echo "gui test: passed"
