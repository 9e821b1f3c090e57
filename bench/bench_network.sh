#!/bin/bash
# The database kinds across a clinic's network: a relay of the project's own
# (tests/support/latency_relay.py) holds each direction DELAY_MS, so a round trip costs twice
# that, as across a LAN. In one run, over the relay and on loopback:
#
#   - the Firebird load of ROWS messages (`ovlog query --max ROWS --format json`), beside the
#     floor: the same rows selected without their text blob and fetched through the kind's
#     client layer (bench_firebird_fetch);
#   - the Firebird write of WRITES messages (`ovlog write`), in messages a second, into a
#     database without forced writes (this machine's disk takes up to half a second for the
#     synchronous page writes of a commit, which would swamp what the link costs);
#   - the SQL Server write of WRITES messages into the TDS test server, with the round trips
#     that the server counted for them (as "writer", a login that is not the administrator);
#   - the newest half of each (`ovlog query --newest`): the server orders and cuts.
#
#   bench/bench_network.sh [OVLOG] [ROWS] [WRITES] [DELAY_MS]      (20000, 2000, 0.5)
#
# OVLOG defaults to build-rel's ovlog, else build's; bench_firebird_fetch is taken from the
# same build tree (or FETCH). Not part of the test run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
. bench/find-ovlog.sh "${1:-}"
rows=${2:-20000}
writes=${3:-2000}
delay=${4:-0.5}
fetch=${FETCH:-$(dirname "$ovlog")/../../../bench/bench_firebird_fetch}
[ -x "$fetch" ] || { echo "no bench_firebird_fetch beside $ovlog: build it, or set FETCH" >&2; exit 2; }

# shellcheck source=bench/firebird-server.sh
. bench/firebird-server.sh
fb_workdir
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; fb_stop; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

# background VAR COMMAND...: starts a helper that prints "PORT n"; VAR gets that port.
background() {
  local var=$1 out=$work/helper${#pids[@]}.out
  shift
  "$@" >"$out" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    grep -q '^PORT ' "$out" 2>/dev/null && break
    sleep 0.1
  done
  printf -v "$var" '%s' "$(awk '/^PORT /{print $2}' "$out")"
  [ -n "${!var}" ] || { echo "$* did not start: $(cat "$out")" >&2; exit 1; }
}
relay() {  # relay VAR PORT: VAR gets the port of a relay to the local PORT
  background "$1" python3 tests/support/latency_relay.py --target "127.0.0.1:$2" \
    --delay-ms "$delay"
}
wall() {  # wall COMMAND...: seconds taken, output dropped
  local t0=$EPOCHREALTIME
  "$@" >/dev/null
  awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN {printf "%.2f", b - a}'
}

# Firebird: the server, the rows to load, a database per write.
FB_ORVANTA_PASSWORD=bench1 fb_start "$work"
fb_createdb "$work" load
fb_fill "$work" load "$rows" bench1
relay fbRelay "$fb_port"
fbcfg() {  # fbcfg PORT DB: a DbCfg.ini for the database through that port
  local file=$work/fb-$1-$2.ini
  echo bench1 | "$ovlog" config --db-config "$file" --type Ov3Firebird \
    --set "Server=127.0.0.1/$1" --set "DbFilename=$work/fb/data/$2.fdb" --set User=Orvanta \
    --password-stdin >/dev/null
  echo "$file"
}
# The messages to write: those of the load, as JSON Lines.
"$ovlog" query --db-config "$(fbcfg "$fb_port" load)" --type Ov3Firebird --max "$writes" 2>/dev/null \
  --format json >"$work/messages.jsonl"
# Every column of the view but the text blob LOGPARAMETERS.
columns='"LOGID", "FUNCTIONID", "CLINICID", "PATIENTID", "PATIENTLINK", "IMAGEID", "IMGVNUM",
  "LOGMESSAGE", "LOGRESULT", "ERRORTEXT", "OVVERSION", "LOGSOURCE", "USERNAME", "COMPUTERNAME",
  "CLIENTNAME", "LINKUSER", "LOCATIONNAME", "TIMEOFMESSAGE", "PROCID"'
floor="select first $rows $columns from \"V_SELECTLOGMESSAGES\" Order by \"TIMEOFMESSAGE\" Asc"

# SQL Server: the TDS test server, without TLS (what is measured is round trips).
sa='Bench-1'
background tdsPort python3 tests/support/tds_server.py --data "$work/tds" --sa-password "$sa" \
  --encryption none
relay tdsRelay "$tdsPort"
tsql() {  # tsql DATABASE: runs standard input as "sa"
  isql -k "DRIVER=FreeTDS;SERVER=127.0.0.1;PORT=$tdsPort;UID=sa;PWD=$sa;DATABASE=$1;TDS_Version=7.4;Encryption=off" \
    -b -n -d'|' "${@:2}"
}
sqlcfg() {  # sqlcfg PORT DB: a DbCfg.ini for a new database with the log schema
  printf 'CREATE DATABASE %s;\n' "$2" | tsql master >/dev/null
  { cat tests/sqlserver/schema.sql
    printf "CREATE TABLE Settings(ScopeID int, SettingsGroupID int, Name nvarchar(100), Value nvarchar(100));\n"
    printf "INSERT INTO Settings VALUES(NULL, NULL, 'CurrentVersion', '6.0');\n"
    printf "CREATE LOGIN writer WITH PASSWORD = 'Writer1';\nGRANT SELECT, UPDATE, INSERT, DELETE TO writer;\nGRANT EXECUTE TO writer;\n"
  } | tsql "$2" >/dev/null
  local file=$work/sql-$2.ini
  printf '[SqlServerDac]\nDataSource=127.0.0.1\nPort=%s\nInitialCatalog=%s\nUseIntegratedSecurity=0\nUserName=writer\nPassword=Writer1\nEncryption=off\n' \
    "$1" "$2" >"$file"
  echo "$file"
}

echo "Across a link that holds each direction $delay ms, and on loopback ($(basename "$ovlog"): $ovlog)"
n=0
for link in relayed loopback; do
  if [ $link = relayed ]; then fbp=$fbRelay; sqlp=$tdsRelay; else fbp=$fb_port; sqlp=$tdsPort; fi
  n=$((n + 1))
  load=$(wall "$ovlog" query --db-config "$(fbcfg "$fbp" load)" --type Ov3Firebird --max "$rows" \
    --format json)
  read -r floorSeconds floorRows _ < <("$fetch" "127.0.0.1/$fbp" "$work/fb/data/load.fdb" Orvanta \
    bench1 "$floor")
  [ "$floorRows" = "$rows" ] || { echo "the floor read $floorRows rows" >&2; exit 1; }
  fb_createdb "$work" "write$n"
  fb_async "$work" "write$n"
  fbWrite=$(wall "$ovlog" write --db-config "$(fbcfg "$fbp" "write$n")" --type Ov3Firebird \
    <"$work/messages.jsonl")
  echo 'OV_RESET_COUNTS;' | tsql master >/dev/null
  sqlFile=$(sqlcfg "$sqlp" "write$n")
  sqlWrite=$(wall "$ovlog" write --db-config "$sqlFile" --type Ov3DbSqlServer <"$work/messages.jsonl")
  counts=$(echo 'OV_COUNTS writer;' | tsql master | grep -E '^[0-9]+\|' | head -1)
  requests=${counts%%|*}
  # The newest half: the server orders and cuts, only the rows kept cross the link.
  fbNewest=$(wall "$ovlog" query --db-config "$(fbcfg "$fbp" load)" --type Ov3Firebird \
    --max $((rows / 2)) --newest --format json)
  sqlNewest=$(wall "$ovlog" query --db-config "$sqlFile" --type Ov3DbSqlServer \
    --max $((writes / 2)) --newest --format json)
  awk -v link=$link -v rows="$rows" -v load="$load" -v floor="$floorSeconds" -v w="$writes" \
    -v fbw="$fbWrite" -v sqlw="$sqlWrite" -v req="$requests" -v fbn="$fbNewest" \
    -v sqln="$sqlNewest" 'BEGIN {
      printf "%-9s Firebird load of %d: %6.2f s, floor %5.2f s (%.2f times)\n", link, rows, load,
        floor, load / floor
      printf "%-9s Firebird write of %d: %6.2f s, %6.0f messages/s\n", link, w, fbw, w / fbw
      printf "%-9s SQL Server write of %d: %6.2f s, %d round trips (%.1f messages each)\n",
        link, w, sqlw, req, w / req
      printf "%-9s Firebird newest %d of %d: %6.2f s; SQL Server newest %d of %d: %6.2f s\n",
        link, rows / 2, rows, fbn, w / 2, w, sqln }'
done
