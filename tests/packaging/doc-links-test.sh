#!/usr/bin/env bash
# Installs the build into a staging folder and walks its documentation as a reader would
# (check-doc-links.py): every link resolves there, every picture is shown.
set -euo pipefail
build=$1
here=$(dirname "$0")
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cmake --install "$build" --prefix "$stage/usr" >/dev/null
share=$stage/usr/share
python3 "$here/check-doc-links.py" "$share/doc/orvanta-log-analyser" "$share/man/man1" \
  "$share/metainfo/com.orvanta.LogAnalyser.metainfo.xml"
