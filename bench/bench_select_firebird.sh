#!/bin/bash
# A Firebird select of ROWS log messages: ovlog's (the kind's result set, walked as
# `ovlog query --raw` walks it, printed as JSON) against the server's own isql-fb running the
# same statement, alternately, on the private server the tests use.
#
#   bench/bench_select_firebird.sh [OVLOG] [ROWS] [RUNS]     (100000 rows, 3 runs each)
#
# OVLOG defaults to build-rel's ovlog, else build's. Prints the median wall time of each and
# their ratio.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
. bench/find-ovlog.sh "${1:-}"
rows=${2:-100000}
runs=${3:-3}

# shellcheck source=bench/firebird-server.sh
. bench/firebird-server.sh
fb_workdir
FB_ORVANTA_PASSWORD=bench1 fb_start "$work"
fb_createdb "$work" bench
db=$work/fb/data/bench.fdb
export FIREBIRD=$work/fb/root FIREBIRD_LOCK=$work/fb/lock FIREBIRD_TMP=$work/fb/tmp
isql=(isql-fb -q -ch UTF8 -user Orvanta -password bench1 "127.0.0.1/$fb_port:$db")

fb_fill "$work" bench "$rows" bench1
printf '[FirebirdDb]\nServer=127.0.0.1/%s\nUser=Orvanta\nPassword=bench1\nDbFilename=%s\n' \
  "$fb_port" "$db" >"$work/DbCfg.ini"
echo "select first $rows * from \"V_SELECTLOGMESSAGES\" Order by \"TIMEOFMESSAGE\" Asc;" \
  >"$work/select.sql"

wall() {  # wall COMMAND...: seconds taken, output dropped
  local t0=$EPOCHREALTIME
  "$@" >/dev/null
  awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN {printf "%.3f\n", b - a}'
}
median() { sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
: >"$work/isql"
: >"$work/ovlog"
for _ in $(seq "$runs"); do
  wall "${isql[@]}" -i "$work/select.sql" >>"$work/isql"
  wall "$ovlog" query --db-config "$work/DbCfg.ini" --type Ov3Firebird --max "$rows" --raw \
    --format json >>"$work/ovlog"
done
i=$(median <"$work/isql")
o=$(median <"$work/ovlog")
echo "select of $rows log messages from Firebird 3 on loopback, median of $runs runs"
echo "isql-fb  $i s   ($(tr '\n' ' ' <"$work/isql"))"
echo "ovlog    $o s   ($(tr '\n' ' ' <"$work/ovlog"))"
awk -v o="$o" -v i="$i" 'BEGIN {printf "ovlog / isql-fb = %.2f\n", o / i}'
