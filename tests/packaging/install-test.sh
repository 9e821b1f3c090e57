#!/usr/bin/env bash
# Installs the build into a staging folder and uses it as a user would: the validators of the
# desktop entry and the AppStream file, the programs' --version and --help, `ovlog kinds`, the
# man pages and the bash completion, all from the staged files.
set -euo pipefail
build=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$stage/usr" >/dev/null
share=$stage/usr/share
bin=$stage/usr/bin

desktop-file-validate "$share/applications/com.orvanta.LogAnalyser.desktop"
appstreamcli validate --no-net --pedantic "$share/metainfo/com.orvanta.LogAnalyser.metainfo.xml" >/dev/null ||
  appstreamcli validate --no-net "$share/metainfo/com.orvanta.LogAnalyser.metainfo.xml"
[ -s "$share/icons/hicolor/scalable/apps/com.orvanta.LogAnalyser.svg" ] || fail "no icon"
grep -q '^Icon=com.orvanta.LogAnalyser$' "$share/applications/com.orvanta.LogAnalyser.desktop" ||
  fail "the desktop entry names another icon"
for page in ovlog orvanta-log-analyser; do
  zcat "$share/man/man1/$page.1.gz" | head -3 | grep -q '^\.TH' || fail "man page $page(1) missing or not a man page"
done

kinds=$("$bin/ovlog" kinds)
[ "$(printf '%s\n' "$kinds" | cut -f1 | tr '\n' ' ')" = "Ov3DbSqlServer Ov3Firebird OvLogFiles " ] ||
  fail "installed ovlog kinds printed: $kinds"
"$bin/ovlog" --version | grep -qE '^ovlog [0-9]+\.[0-9]+' || fail "ovlog --version"
"$bin/ovlog" --help | grep -q '^usage: ovlog' || fail "ovlog --help"
"$bin/ovlog" help query | grep -q '^usage: ovlog query' || fail "ovlog help query"
"$bin/ovlog" stats --help | grep -q '^usage: ovlog stats' || fail "ovlog stats --help"
env -u DISPLAY -u WAYLAND_DISPLAY "$bin/orvanta-log-analyser" --version | grep -qE '^orvanta-log-analyser [0-9]' ||
  fail "orvanta-log-analyser --version"
env -u DISPLAY -u WAYLAND_DISPLAY "$bin/orvanta-log-analyser" --help | grep -q '^usage: orvanta-log-analyser' ||
  fail "orvanta-log-analyser --help"

# The completion, as bash asks it: the words on the line, the cursor in the last one.
complete_line() {
  bash -c '
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(( $# - 1 ))
    _ovlog; printf "%s\n" "${COMPREPLY[@]}"' _ "$share/bash-completion/completions/ovlog" "$@"
}
expect_completion() {  # expected word, then the line
  local want=$1; shift
  complete_line "$@" | grep -qx -- "$want" || fail "completing '$*' did not offer $want: $(complete_line "$@" | tr '\n' ' ')"
}
expect_completion query "$bin/ovlog" qu
expect_completion kinds "$bin/ovlog" ki
expect_completion --db-config "$bin/ovlog" query --db
expect_completion Ov3Firebird "$bin/ovlog" query --type Ov3F
expect_completion lcTimeStamp "$bin/ovlog" query --sort lcTime
expect_completion lcUserName,lcComputerName "$bin/ovlog" query --columns lcUserName,lcComp
expect_completion json "$bin/ovlog" query --format j
expect_completion stats "$bin/ovlog" st
expect_completion day,hour "$bin/ovlog" stats --by day,h
expect_completion --follow "$bin/ovlog" query --fol
expect_completion query "$bin/ovlog" help qu
expect_completion count "$bin/ovlog" stats --sort ""
# Each command is offered its own options only.
if complete_line "$bin/ovlog" export --fol | grep -qx -- --follow; then fail "export was offered --follow"; fi
if complete_line "$bin/ovlog" stats --col | grep -qx -- --columns; then fail "stats was offered --columns"; fi
# Every key the completion offers is one ovlog stats takes.
for k in $(complete_line "$bin/ovlog" stats --by ""); do
  "$bin/ovlog" stats --folder "$stage" --by "$k" --format tsv >/dev/null 2>&1 || fail "ovlog stats refuses key $k"
done
# Every column the completion offers is one ovlog takes.
for c in $(complete_line "$bin/ovlog" query --sort ""); do
  "$bin/ovlog" query --folder "$stage" --columns "$c" --format tsv >/dev/null 2>&1 || fail "ovlog refuses column $c"
done
[ "$(complete_line "$bin/ovlog" query --sort "" | wc -l)" -eq 17 ] || fail "the completion does not offer all 17 columns"
echo "install test passed"
