# Sourced by the benchmarks: ovlog is $1 when given, else build-rel's, else build's.
ovlog=${1:-}
if [ -z "$ovlog" ]; then
  for b in build-rel build; do
    [ -x "$b/src/analyser/cli/ovlog" ] && { ovlog=$PWD/$b/src/analyser/cli/ovlog; break; }
  done
fi
[ -x "$ovlog" ] || { echo "no ovlog: build it first, or name it" >&2; exit 2; }
