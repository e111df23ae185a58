#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, as root, leaving alone what is
# already there. With --windows it adds the MinGW-w64 cross compiler, Wine and the Japanese
# locale that gives Wine code page 932; further arguments name more packages to make sure of.
# Usage: scripts/install-deps.sh [--windows] [PACKAGE...]
set -euo pipefail

windows=false
if [ "${1:-}" = "--windows" ]; then
  windows=true
  shift
fi

packages=(cmake ninja-build g++ googletest "$@")
if $windows; then
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  packages+=(g++-mingw-w64-i686 wine wine32:i386 fonts-wine locales python3-pefile python3
             xvfb imagemagick fonts-ipafont-gothic fontconfig)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q "${missing[@]}"
fi

if $windows && ! locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\?8'; then
  sed -i 's/^# *ja_JP.UTF-8 UTF-8/ja_JP.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen
fi
