#!/bin/bash
# A private Firebird 3 server for the tests, all state under one folder.
#
#   firebird-server.sh run DIR PORT ORVANTA_PASSWORD
#       Lays out DIR (private root with its own configuration, lock and temporary folders, a
#       security database with the users SYSDBA/masterkey, ORVANTA and VIEWER, the latter two
#       with ORVANTA_PASSWORD; schema.sql lets VIEWER read the log and nothing more), then
#       replaces itself with the SuperServer listening on 127.0.0.1:PORT in the foreground, so
#       the caller's child process is the server.
#   firebird-server.sh createdb DIR PORT DBFILE SCHEMA_SQL [CHARSET]
#       Creates DBFILE on the running server as SYSDBA, with the default character set CHARSET
#       (UTF8 unless given; NONE for databases of old suite versions), and runs SCHEMA_SQL in it.
set -eu
FBLIB=/usr/lib/x86_64-linux-gnu/firebird/3.0
cmd=$1 D=$2 PORT=$3
export FIREBIRD="$D/root" FIREBIRD_LOCK="$D/lock" FIREBIRD_TMP="$D/tmp"

case "$cmd" in
run)
  PASSWORD=$4
  mkdir -p "$D/root" "$D/lock" "$D/tmp" "$D/data"
  # The package root by symlinks (intl/ and plugins/ resolve against it), own configuration.
  for f in "$FBLIB"/*; do
    case "$(basename "$f")" in firebird.conf|databases.conf|intl) ;; *) ln -sfn "$f" "$D/root/" ;; esac
  done
  # The character sets module must be a file of the root itself: reached through a symlink it
  # loads, but its character sets ("WIN1252 is not installed") do not.
  mkdir -p "$D/root/intl"
  ln -sfn "$FBLIB/intl/fbintl.conf" "$D/root/intl/"
  cp -f "$FBLIB/intl/libfbintl.so" "$D/root/intl/"
  cat > "$D/root/firebird.conf" <<CONF
RemoteServicePort = $PORT
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $D/security3.fdb
ServerMode = Super
UdfAccess = None
CONF
  printf 'security.db = %s/security3.fdb\n' "$D" > "$D/root/databases.conf"
  if [ ! -e "$D/security3.fdb" ]; then
    # Users are created in embedded mode, before the server runs.
    echo "create database '$D/security3.fdb';" | isql-fb -q
    isql-fb -q -user SYSDBA "$D/security3.fdb" <<SQL
create user SYSDBA password 'masterkey' using plugin Srp;
create user Orvanta password '$PASSWORD' using plugin Srp;
create user Viewer password '$PASSWORD' using plugin Srp;
commit;
SQL
  fi
  exec /usr/sbin/firebird > "$D/server.out" 2>&1
  ;;
createdb)
  DBFILE=$4 SCHEMA=$5 CHARSET=${6:-UTF8}
  {
    printf "CREATE DATABASE '127.0.0.1/%s:%s' USER 'SYSDBA' PASSWORD 'masterkey' PAGE_SIZE 8192 DEFAULT CHARACTER SET %s;\n" "$PORT" "$DBFILE" "$CHARSET"
    cat "$SCHEMA"
  } > "$D/createdb.sql"
  isql-fb -q -ch UTF8 -bail -i "$D/createdb.sql"
  ;;
*)
  echo "usage: $0 run DIR PORT PASSWORD | createdb DIR PORT DBFILE SCHEMA_SQL [CHARSET]" >&2
  exit 2
  ;;
esac
