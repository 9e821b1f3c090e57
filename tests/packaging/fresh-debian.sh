#!/usr/bin/env bash
# By hand, as root, with network: installs the package with apt into a fresh minimal Debian 12
# (debootstrap into a folder), then starts the window (offscreen, for five seconds) and runs
# ovlog as an ordinary user there. Not part of scripts/test: it downloads about 300 MB.
#   tests/packaging/fresh-debian.sh PACKAGE.deb [ROOT]
set -euo pipefail
deb=$(realpath "$1")
root=${2:-/tmp/ov-fresh-bookworm}
command -v debootstrap >/dev/null || apt-get install -y debootstrap
[ -x "$root/bin/bash" ] || debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian
cp "$deb" "$root/tmp/package.deb"
mountpoint -q "$root/proc" || mount -t proc proc "$root/proc"
trap 'umount "$root/proc"' EXIT
chroot "$root" bash -euc '
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q >/dev/null
  apt-get install -y -q /tmp/package.deb >/dev/null
  ovlog --version
  ovlog kinds
  id clinic >/dev/null 2>&1 || useradd -m clinic
  su clinic -c "cd ~ && mkdir -p logs && ovlog query --folder logs --format tsv >/dev/null &&
    { QT_QPA_PLATFORM=offscreen timeout 5 orvanta-log-analyser; test \$? -eq 124; } &&
    test -d ~/.config/orvanta-log-analyser"
  echo "fresh Debian 12: installed, the window started, ovlog ran"'
