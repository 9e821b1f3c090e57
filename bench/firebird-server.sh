# Sourced by the Firebird benchmarks: a private Firebird server for the run, as the tests make
# theirs (tests/support/firebird-server.sh), on a free loopback port. Needs the project root
# as the current folder.
#
#   fb_start WORK          starts the server with its state in WORK/fb; sets fb_port
#   fb_createdb WORK NAME  creates WORK/fb/data/NAME.fdb with the tests' log schema
#   fb_fill WORK NAME ROWS ORVANTA_PASSWORD
#                          fills NAME's log with ROWS messages like the suite's (texts in every
#                          column, a two-line parameters text, one per second)
#   fb_async WORK NAME     turns NAME's forced writes off: a commit then costs no page writes
#                          of its own, which on a virtual machine's disk take tenths of seconds
#   fb_stop                stops the server (call it from the script's EXIT trap)
#   fb_workdir             makes a temporary work folder in $work; at the script's exit the
#                          server stops and the folder goes

fb_server=""
fb_port=""

fb_stop() {
  if [ -n "$fb_server" ]; then
    kill -TERM "$fb_server" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$fb_server" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$fb_server" 2>/dev/null || true
    fb_server=""
  fi
}

fb_workdir() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/ovbench-XXXXXX")
  trap 'fb_stop; rm -rf "$work"' EXIT
}

fb_start() {
  fb_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  bash tests/support/firebird-server.sh run "$1/fb" "$fb_port" "${FB_ORVANTA_PASSWORD:-unused}" \
    >"$1/server.out" 2>&1 &
  fb_server=$!
  for _ in $(seq 200); do
    (exec 3<>"/dev/tcp/127.0.0.1/$fb_port") 2>/dev/null && return 0
    sleep 0.1
  done
  echo "the Firebird server did not start (see $1/server.out)" >&2
  return 1
}

fb_createdb() {
  bash tests/support/firebird-server.sh createdb "$1/fb" "$fb_port" "$1/fb/data/$2.fdb" \
    tests/firebird/schema.sql >/dev/null
}

fb_fill() {
  FIREBIRD=$1/fb/root FIREBIRD_LOCK=$1/fb/lock FIREBIRD_TMP=$1/fb/tmp \
    isql-fb -q -ch UTF8 -user Orvanta -password "$4" "127.0.0.1/$fb_port:$1/fb/data/$2.fdb" \
    >/dev/null <<SQL
SET TERM ^ ;
EXECUTE BLOCK AS DECLARE i INTEGER = 0;
BEGIN
  WHILE (i < $3) DO BEGIN
    INSERT INTO "LOGMESSAGE" ("FUNCTIONID", "CLINICID", "PATIENTID", "IMAGEID", "IMGVNUM",
      "LOGMESSAGE", "LOGPARAMETERS", "LOGRESULT", "OVVERSION", "LOGSOURCE", "USERNAME",
      "COMPUTERNAME", "CLIENTNAME", "LOCATIONNAME", "TIMEOFMESSAGE", "PROCID")
    VALUES (MOD(:i, 26) + 1, MOD(:i, 5), :i, :i * 7, 1, 'Opened patient ' || :i || ' from search',
      'Clinic=Smile Studio' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'Device=Sensor ' || MOD(:i, 9),
      MOD(:i, 2), '6.1.3.2', MOD(:i, 4), 'user' || MOD(:i, 300), 'WS0' || MOD(:i, 10), 'client',
      'Main street', DATEADD(:i SECOND TO TIMESTAMP '2020-01-01 08:00:00'), 18516);
    i = i + 1;
  END
END^
SET TERM ; ^
COMMIT;
SQL
}

fb_async() {
  FIREBIRD=$1/fb/root FIREBIRD_LOCK=$1/fb/lock FIREBIRD_TMP=$1/fb/tmp \
    gfix -write async -user SYSDBA -password masterkey "127.0.0.1/$fb_port:$1/fb/data/$2.fdb"
}
