#!/bin/bash
# Bulk writes into Firebird: the folder-to-database pipeline
#   ovlog query --folder X --format json | ovlog write --db-config F --type Ov3Firebird
# against the private Firebird server the tests use (tests/support/firebird-server.sh, the
# schema of tests/firebird/schema.sql), in batches of 1,000 (the default) and, for comparison,
# one message per transaction.
#
#   bench/bench_write.sh [OVLOG] [MESSAGES]
#
# OVLOG defaults to build-rel's ovlog, else build's; MESSAGES to 20000. Prints messages per
# second for each run and checks that every message arrived.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
. bench/find-ovlog.sh "${1:-}"
count=${2:-20000}
single=$((count / 20))

# shellcheck source=bench/firebird-server.sh
. bench/firebird-server.sh
fb_workdir

# The server and three empty databases.
fb_start "$work"
port=$fb_port
for db in pipeline batch single; do fb_createdb "$work" "$db"; done

# The messages: a log folder as the clinics have them, read into JSON Lines. Versioned patient
# identifiers (v and a number) have no place in the schema's numeric column; those messages
# are left out, so that every message of the run is stored.
python3 bench/gen_logs.py --out "$work/logs" --computers 4 --months 1 --lines "$count" \
  --start 2024-01 --cp1252 0.05 >/dev/null
"$ovlog" query --folder "$work/logs" --format json --max 100000000 |
  grep -v -e '"PatID":"v' -e '"ImgID":"v' >"$work/all.jsonl"
head -n "$single" "$work/all.jsonl" >"$work/some.jsonl"
total=$(wc -l <"$work/all.jsonl")

config() {  # config FILE DB: a DbCfg.ini for the database, the password enciphered
  echo masterkey | "$ovlog" config --db-config "$1" --type Ov3Firebird \
    --set "Server=127.0.0.1/$port" --set "DbFilename=$work/fb/data/$2.fdb" --set User=SYSDBA \
    --password-stdin >/dev/null
}
stored() {  # stored DB: the rows of the database
  FIREBIRD=$work/fb/root FIREBIRD_LOCK=$work/fb/lock FIREBIRD_TMP=$work/fb/tmp \
    isql-fb -q -user SYSDBA -password masterkey "127.0.0.1/$port:$work/fb/data/$1.fdb" \
    <<<'select count(*) from "LOGMESSAGE";' | awk 'NF==1 && $1 ~ /^[0-9]+$/ {print $1}'
}
report() {  # report NAME DB EXPECTED START END
  local got
  got=$(stored "$2")
  [ "$got" = "$3" ] || { echo "$1: $got of $3 messages stored" >&2; exit 1; }
  python3 -c "import sys; n,s,e=int(sys.argv[1]),float(sys.argv[2]),float(sys.argv[3]); \
print(f'{sys.argv[4]:<34} {n:>7} messages  {e-s:7.2f} s  {n/(e-s):9.0f} messages/s')" \
    "$3" "$4" "$5" "$1"
}
run() {  # run NAME DB INPUT [options]: time one write and report it
  local name=$1 db=$2 input=$3
  shift 3
  config "$work/$db.ini" "$db"
  local start end
  start=$(date +%s.%N)
  "$ovlog" write --db-config "$work/$db.ini" --type Ov3Firebird "$@" <"$input"
  end=$(date +%s.%N)
  report "$name" "$db" "$(wc -l <"$input")" "$start" "$end"
}

echo "ovlog write into Firebird 3 on loopback ($total messages)"
config "$work/pipeline.ini" pipeline
start=$(date +%s.%N)
"$ovlog" query --folder "$work/logs" --format json --max 100000000 |
  grep -v -e '"PatID":"v' -e '"ImgID":"v' |
  "$ovlog" write --db-config "$work/pipeline.ini" --type Ov3Firebird
end=$(date +%s.%N)
report "folder | write, batches of 1000" pipeline "$total" "$start" "$end"
run "write, batches of 1000 (default)" batch "$work/all.jsonl"
run "write, one transaction each" single "$work/some.jsonl" --batch 1
