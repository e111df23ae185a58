#!/usr/bin/env bash
# The main job: builds the command-line companion, lets it catalogue the example engine folder
# and write one plural script there, and shows that script (its bytes are code page 932; it
# is shown here in UTF-8).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset linux >/dev/null
cmake --build --preset linux --target rovanta-cli >/dev/null

engine=examples/engine
echo "Catalogue of $engine:"
build/linux/cli/rovanta-cli --root "$engine" list
written=$(build/linux/cli/rovanta-cli --root "$engine" create 3)
echo
echo "Written: $written"
echo
iconv -f CP932 -t UTF-8 "$written" | tr -d '\r'
