#!/usr/bin/env bash
# Every test: the unit and command-line tests natively and under AddressSanitizer and
# UndefinedBehaviorSanitizer, those of reading in parallel under ThreadSanitizer, the fuzz targets for about a minute, the same unit tests
# cross-built for 32-bit Windows and run under Wine, the Windows program's resources and its
# dialog driven under Wine, and the check that both builds write the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --windows

for preset in linux asan; do
  echo "== $preset build and tests"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done

echo "== tsan build: the tests of reading in parallel, under ThreadSanitizer"
cmake --preset tsan >/dev/null
cmake --build --preset tsan
TSAN_OPTIONS="halt_on_error=1" ctest --preset tsan

echo "== fuzzing: each target for a bounded time, under the sanitizers"
bash tests/fuzz/run.sh 15

echo "== win32 build, tests under Wine"
cmake --preset win32 >/dev/null
cmake --build --preset win32
echo "== resources of Rovanta.exe"
/usr/bin/python3 tests/check_resources.py build/win32/shell/Rovanta.exe
(cd build/win32 && cpack >/dev/null)
/usr/bin/python3 tests/check_resources.py --zip build/win32/Rovanta-*-win32.zip

prefix=build/win32/wine-prefix
ROVANTA_EXPECTED_ACP=932 \
  scripts/run-wine-tests.sh "$prefix" build/win32/tests/rovanta_tests.exe -- --gtest_brief=1
echo "== win32 tests under Wine again, on a Windows whose code page is 1252"
ROVANTA_EXPECTED_ACP=1252 RUN_WINE_LOCALE=C.UTF-8 \
  scripts/run-wine-tests.sh "$prefix" build/win32/tests/rovanta_tests.exe -- --gtest_brief=1

echo "== the companion under Wine ends whole, start after start, while its readers end"
bash tests/wine_end_test.sh build/win32/cli/rovanta-cli.exe "$prefix"

echo "== the exclusive write under Wine holds against a native program creating the same names"
bash tests/publish_race_test.sh build/linux/tests/publish_race_rival \
  build/win32/tests/publish_race_publisher.exe "$prefix"

echo "== the dialog, driven under Wine on a display of its own"
bash tests/gui/run.sh build/win32

echo "== the Linux and Windows builds write the same bytes"
for locale in ja_JP.UTF-8 C.UTF-8; do
  bash tests/cross_platform_test.sh build/linux/cli/rovanta-cli build/win32/cli/rovanta-cli.exe \
    "$prefix" "$locale"
done
echo "All tests passed."
