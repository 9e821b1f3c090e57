#!/usr/bin/env python3
"""A small SQL Server stand-in for the tests: speaks TDS 7.4 as far as the FreeTDS ODBC driver
needs it, and runs the statements in SQLite.

Usage: tds_server.py --data DIR [--port N] [--sa-password PW] [--encryption MODE]
                     [--collation cp1252|utf8] [--browser-port N --instance NAME] [--silent]

By default it is as demanding as a real server: it requires encryption (TLS inside the
pre-login exchange, with a certificate made by openssl in DIR/tls: ca.pem signs server.pem,
which names localhost and 127.0.0.1; other-ca.pem signs nothing), announces the Windows-1252
collation (varchar columns keep what that code page can hold, other characters become "?"),
and enforces NOT NULL. --encryption supported offers TLS for the login only (a stock server),
--encryption none has no certificate. --browser-port answers SQL Server Browser requests for
--instance on UDP loopback. --silent accepts connections and never answers.

Each database is the SQLite file DIR/<name>.sqlite; the server-wide logins and permissions live
in DIR/srv.sqlite and are attached to every session as schema "srv". Prints "PORT <n>" once it
listens. The administrator login "sa" holds every permission and may run the administrative
statements: CREATE DATABASE, CREATE LOGIN ... WITH PASSWORD, CREATE USER ... FOR LOGIN (a
database user adds nothing to its login here), GRANT/DENY ... [ON object] TO
(on the database, or on one table, view or procedure: a statement needs its permission on every
object it names, as on the real server, so a login may read a view and nothing else), CREATE
PROCEDURE ... AS INSERT ..., OV_STALL_NEXT_RESULT n: the next result of more than n rows sends n
of them and then nothing more, and OV_COUNTS login: what the sessions of that login sent since
the server started (requests, that is round trips; prepares; executions; the parameter
declarations of the prepares), with OV_RESET_COUNTS to start again. sys.dm_exec_sessions lists
the sessions with the application name of their login. Other statements are translated from
T-SQL where the
dialects differ (TOP n, EXEC of a procedure, @Pn parameters, string "+", fn_my_permissions,
HAS_PERMS_BY_NAME, QUOTENAME, INFORMATION_SCHEMA, sys.databases/sys.master_files) and run by
SQLite; the answers are computed from the data.
"""

import argparse
import datetime
import os
import re
import socket
import socketserver
import sqlite3
import ssl
import struct
import subprocess
import threading

# Packet types
PT_BATCH, PT_RPC, PT_REPLY, PT_ATTENTION, PT_LOGIN7, PT_TRANS, PT_PRELOGIN = (
    0x01, 0x03, 0x04, 0x06, 0x10, 0x0E, 0x12)
# Latin1_General_100_CI_AS_SC_UTF8: byte 3 carries the UTF-8 flag (0x04).
UTF8_COLLATION = bytes([0x09, 0x04, 0xD0, 0x24, 0x00])
# SQL_Latin1_General_CP1_CI_AS: code page 1252.
CP1252_COLLATION = bytes([0x09, 0x04, 0xD0, 0x00, 0x34])
# Pre-login encryption flags.
ENCRYPT_OFF, ENCRYPT_ON, ENCRYPT_NOT_SUP, ENCRYPT_REQ = 0, 1, 2, 3
PRODUCT = "Orvanta TDS test server"
DONE_MORE, DONE_ERROR, DONE_COUNT, DONE_ATTN = 0x01, 0x02, 0x10, 0x20

RPC_NAMES = {1: "sp_cursor", 2: "sp_cursoropen", 3: "sp_cursorprepare", 4: "sp_cursorexecute",
             5: "sp_cursorprepexec", 6: "sp_cursorunprepare", 7: "sp_cursorfetch",
             8: "sp_cursoroption", 9: "sp_cursorclose", 10: "sp_executesql", 11: "sp_prepare",
             12: "sp_execute", 13: "sp_prepexec", 14: "sp_prepexecrpc", 15: "sp_unprepare"}


class SqlError(Exception):
    def __init__(self, message, number=50000, klass=16):
        super().__init__(message)
        self.number = number
        self.klass = klass


# ---------------------------------------------------------------- SQLite side

def _conv_datetime(b):
    text = b.decode()
    for fmt in ("%Y-%m-%d %H:%M:%S.%f", "%Y-%m-%d %H:%M:%S", "%Y-%m-%dT%H:%M:%S.%f",
                "%Y-%m-%dT%H:%M:%S", "%Y-%m-%d"):
        try:
            return datetime.datetime.strptime(text, fmt)
        except ValueError:
            pass
    return text


def _conv_bit(b):
    try:
        return bool(int(b))
    except ValueError:
        return b.decode()


class Varchar(str):
    """A text of a varchar column: it travels in the server's code page."""


for _name in ("DATETIME", "DATETIME2", "SMALLDATETIME"):
    sqlite3.register_converter(_name, _conv_datetime)
sqlite3.register_converter("BIT", _conv_bit)
for _name in ("VARCHAR", "CHAR"):
    sqlite3.register_converter(_name, lambda b: Varchar(b.decode()))


def datetime_text(dt):
    """The one stored form of a date-time: milliseconds, so text comparison orders them."""
    return dt.strftime("%Y-%m-%d %H:%M:%S.%f")[:23]


def object_name(securable):
    """An object's name without brackets and without the schema dbo."""
    name = securable.replace("[", "").replace("]", "")
    return name[4:] if name.lower().startswith("dbo.") else name


def statement_objects(sql):
    """The tables and views a statement reads or changes, by name."""
    names = re.findall(r"(?i)\b(?:from|join|into|update)\s+((?:\[?\w+\]?\.)?\[?\w+\]?)", sql)
    return [object_name(n) for n in names]


def quotename(s):
    return None if s is None else "[" + str(s).replace("]", "]]") + "]"


class Server:
    def __init__(self, data_dir, sa_password, collation="cp1252"):
        self.data_dir = os.path.abspath(data_dir)
        self.code_page = collation if collation != "utf8" else None
        self.collation = CP1252_COLLATION if self.code_page else UTF8_COLLATION
        self.stall_lock = threading.Lock()
        self.stall_after = None
        self.counts_lock = threading.Lock()
        self.counts = {}
        self.sessions = {}
        self.next_session_id = 51
        self.encryption = "required"
        self.silent = False
        self._tls = None
        srv = sqlite3.connect(self.srv_path())
        srv.executescript("""
            create table if not exists logins(name text primary key collate nocase,
                                              password text not null);
            create table if not exists permissions(login text collate nocase,
                db text collate nocase, permission_name text collate nocase,
                object text collate nocase default '');
            create table if not exists denied(login text collate nocase, db text collate nocase,
                permission_name text collate nocase, object text collate nocase);
            create table if not exists databases(database_id integer primary key,
                name text unique collate nocase);
        """)
        srv.execute("insert or replace into logins values('sa', ?)", (sa_password,))
        srv.execute("insert or ignore into databases(database_id, name) values(1, 'master')")
        srv.commit()
        srv.close()

    def srv_path(self):
        return os.path.join(self.data_dir, "srv.sqlite")

    def tls_context(self):
        """TLS 1.2, as SQL Server speaks it inside TDS 7.x; no session tickets after the
        handshake, which would travel outside the pre-login packets."""
        if self._tls is None:
            folder = os.path.join(self.data_dir, "tls")
            ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            ctx.maximum_version = ssl.TLSVersion.TLSv1_2
            ctx.load_cert_chain(os.path.join(folder, "server.pem"),
                                os.path.join(folder, "server.key"))
            self._tls = ctx
        return self._tls

    def to_code_page(self, value):
        """What a varchar column keeps of a text: the code page's characters, "?" for others."""
        if self.code_page is None or not isinstance(value, str):
            return value
        return value.encode(self.code_page, errors="replace").decode(self.code_page)

    def take_stall(self, row_count):
        """The number of rows to send before stalling, once armed, for a result that long."""
        with self.stall_lock:
            if self.stall_after is None or row_count <= self.stall_after:
                return None
            n, self.stall_after = self.stall_after, None
            return n

    def db_path(self, name):
        return os.path.join(self.data_dir, name + ".sqlite")

    def count(self, login, key, declaration=None):
        """Adds one to a login's counter; a prepare's parameter declaration is kept too."""
        with self.counts_lock:
            c = self.counts.setdefault(login.lower(), {"requests": 0, "prepares": 0,
                                                       "executions": 0, "declarations": []})
            c[key] += 1
            if declaration is not None and declaration not in c["declarations"]:
                c["declarations"].append(declaration)

    def counts_of(self, login):
        with self.counts_lock:
            c = self.counts.get(login.lower(), {"requests": 0, "prepares": 0, "executions": 0,
                                                "declarations": []})
            return (c["requests"], c["prepares"], c["executions"], "|".join(c["declarations"]))

    def add_session(self, login, program, host):
        with self.counts_lock:
            sid = self.next_session_id
            self.next_session_id += 1
            self.sessions[sid] = (login, program, host)
            return sid

    def drop_session(self, sid):
        with self.counts_lock:
            self.sessions.pop(sid, None)

    def session_rows(self):
        with self.counts_lock:
            return [(sid,) + info for sid, info in sorted(self.sessions.items())]


class Session:
    """One login's SQLite connection and the T-SQL translation."""

    def __init__(self, server, login, database):
        self.server = server
        self.login = login
        self.database = database or "master"
        self.prepared = {}
        self.next_handle = 1
        self.encrypted = False
        self.db = None
        self.open_database()

    def open_database(self):
        path = self.server.db_path(self.database)
        if self.database.lower() != "master" and not os.path.exists(path):
            raise SqlError('Cannot open database "%s" requested by the login. The login failed.'
                           % self.database, 4060, 11)
        self.db = sqlite3.connect(path, isolation_level=None, detect_types=sqlite3.PARSE_DECLTYPES,
                                  check_same_thread=False)
        self.db.execute("attach database ? as srv", (self.server.srv_path(),))
        self.db.execute("attach database ':memory:' as information_schema")
        self.db.execute("attach database ':memory:' as sys")
        self.db.executescript("""
            create table if not exists main.sys_procedures(name text primary key collate nocase,
                params text, body text);
            create table information_schema.columns(TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME,
                COLUMN_NAME, ORDINAL_POSITION, DATA_TYPE);
            create table information_schema.tables(TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME,
                TABLE_TYPE);
            create table information_schema.routines(SPECIFIC_CATALOG, SPECIFIC_SCHEMA,
                SPECIFIC_NAME, ROUTINE_CATALOG, ROUTINE_SCHEMA, ROUTINE_NAME, ROUTINE_TYPE);
            create table sys.databases(name, database_id);
            create table sys.master_files(database_id, file_id, type, name, physical_name);
            create table sys.dm_exec_connections(session_id, net_transport, encrypt_option);
            create table sys.dm_exec_sessions(session_id, login_name, program_name, host_name);
        """)
        self.db.create_function("QUOTENAME", 1, quotename)
        self.db.create_function("HAS_PERMS_BY_NAME", 3, self.has_perms_by_name)
        self.db.create_function("SUSER_NAME", 0, lambda: self.login)
        self.db.create_function("DB_NAME", 0, lambda: self.database)
        self.db.create_function("OV_CODE_PAGE", 1, self.server.to_code_page)

    def close(self):
        if self.db is not None:
            if self.db.in_transaction:
                self.db.execute("rollback")
            self.db.close()
            self.db = None

    # -- permissions, answered from srv.permissions and srv.denied

    def is_sa(self):
        return self.login.lower() == "sa"

    def has_perms_by_name(self, securable, klass, permission):
        if self.is_sa():
            return 1
        if securable is None:
            return None
        obj = object_name(securable)
        match = "(object=? or object='dbo.'||?)"
        denied = self.db.execute(
            "select 1 from srv.denied where login=? and db=? and permission_name=? and " + match,
            (self.login, self.database, permission, obj, obj)).fetchone()
        if denied:
            return 0
        # A database-wide grant (object '') covers every object, as on the real server.
        granted = self.db.execute(
            "select 1 from srv.permissions where login=? and db=? and permission_name=? and "
            "(object='' or " + match + ")",
            (self.login, self.database, permission, obj, obj)).fetchone()
        return 1 if granted else 0

    def check_permission(self, permission, sql):
        """A statement needs the permission on every object it names: a grant on the database
        or on the object, as on the real server (a SELECT of values alone needs none)."""
        if self.is_sa():
            return
        for obj in statement_objects(sql):
            if self.has_perms_by_name(obj, "OBJECT", permission) != 1:
                raise SqlError("The %s permission was denied on the object '%s', database '%s', "
                               "schema 'dbo'." % (permission, obj, self.database), 229, 14)

    # -- catalogue views, refreshed before a statement that reads them

    def refresh_catalogue(self, sql):
        low = sql.lower()
        if "information_schema" in low:
            db = self.db
            for t in ("columns", "tables", "routines"):
                db.execute("delete from information_schema." + t)
            objs = db.execute("select name, type from main.sqlite_master where type in "
                              "('table','view') and name not like 'sqlite_%' and "
                              "name <> 'sys_procedures'").fetchall()
            for name, typ in objs:
                db.execute("insert into information_schema.tables values(?, 'dbo', ?, ?)",
                           (self.database, name, "VIEW" if typ == "view" else "BASE TABLE"))
                cols = db.execute("select * from pragma_table_info(?)", (name,)).fetchall()
                for cid, cname, ctype, _nn, _dflt, _pk in cols:
                    db.execute("insert into information_schema.columns values(?,?,?,?,?,?)",
                               (self.database, "dbo", name, cname, cid + 1,
                                (ctype or "").lower()))
            for (pname,) in db.execute("select name from main.sys_procedures").fetchall():
                db.execute("insert into information_schema.routines values(?,?,?,?,?,?,?)",
                           (self.database, "dbo", pname, self.database, "dbo", pname,
                            "PROCEDURE"))
        if "sys.dm_exec_sessions" in low:
            self.db.execute("delete from sys.dm_exec_sessions")
            self.db.executemany("insert into sys.dm_exec_sessions values(?, ?, ?, ?)",
                                self.server.session_rows())
        if "sys.dm_exec_connections" in low:
            self.db.execute("delete from sys.dm_exec_connections")
            self.db.execute("insert into sys.dm_exec_connections values(1, 'TCP', ?)",
                            ("TRUE" if self.encrypted else "FALSE",))
        if "sys." in low:
            self.db.execute("delete from sys.databases")
            self.db.execute("delete from sys.master_files")
            for dbid, name in self.db.execute("select database_id, name from srv.databases"):
                self.db.execute("insert into sys.databases values(?, ?)", (name, dbid))
                self.db.execute("insert into sys.master_files values(?, 1, 0, ?, ?)",
                                (dbid, name, self.server.db_path(name)))
                self.db.execute("insert into sys.master_files values(?, 2, 1, ?, ?)",
                                (dbid, name + "_log", self.server.db_path(name) + "-journal"))

    # -- statements

    def execute_batch(self, sql, params=None):
        """Runs a batch; returns a list of (columns, rows, rowcount)."""
        results = []
        for stmt in split_statements(sql):
            results.append(self.execute(stmt, params or []))
        return results

    def execute(self, sql, params):
        # Every session is number 1 to itself.
        sql = re.sub(r"(?i)@@spid\b", "1", sql.strip())
        admin = self.admin_statement(sql)
        if admin is not None:
            return admin
        m = re.match(r"(?is)^exec(?:ute)?\s+(?:dbo\.)?(\w+)\s*(.*)$", sql)
        if m:
            return self.exec_procedure(m.group(1), m.group(2), params)
        low = sql.lower()
        m = re.match(r"(?is)^sp_datatype_info(?:_100)?\s+(-?\d+)", sql)
        if m:
            return self.datatype_info(int(m.group(1)))
        if low.startswith("set "):
            return ([], [], -1)
        verb = low.split(None, 1)[0] if low else ""
        needed = {"select": "SELECT", "insert": "INSERT", "update": "UPDATE",
                  "delete": "DELETE"}.get(verb)
        if needed and not self.touches_only_catalogue(low):
            self.check_permission(needed, sql)
        self.refresh_catalogue(sql)
        return self.run_sqlite(translate(sql), params)

    @staticmethod
    def touches_only_catalogue(low):
        return ("information_schema." in low or "fn_my_permissions" in low
                or "sys.databases" in low or "sys.dm_exec_connections" in low
                or "sys.dm_exec_sessions" in low
                ) and "from settings" not in low

    def run_sqlite(self, sql, params):
        try:
            cur = self.db.execute(sql, bind_values(sql, params))
            if cur.description is None:
                return ([], [], cur.rowcount)
            cols = [d[0] for d in cur.description]
            rows = cur.fetchall()
            return (cols, rows, len(rows))
        except sqlite3.Error as e:
            raise sqlite_error(e)
        finally:
            m = re.match(r"(?is)^create\s+table\s+\"?(\w+)", sql)
            if m:
                self.add_code_page_triggers(m.group(1))

    def add_code_page_triggers(self, table):
        """Varchar columns keep what the server's code page can hold, as on a real server."""
        cols = [r[1] for r in self.db.execute("select * from pragma_table_info(?)", (table,))
                if re.match(r"(?i)^(var)?char\b", r[2] or "")]
        if not cols:
            return
        sets = ", ".join('"%s" = OV_CODE_PAGE("%s")' % (c, c) for c in cols)
        for event in ("INSERT", "UPDATE"):
            self.db.execute('create trigger if not exists "ov_cp_%s_%s" after %s on "%s" begin '
                            'update "%s" set %s where rowid = new.rowid; end'
                            % (table, event.lower(), event, table, table, sets))

    def exec_procedure(self, name, args_text, params):
        row = self.db.execute("select params, body from main.sys_procedures where name=?",
                              (name,)).fetchone()
        if row is None:
            raise SqlError("Could not find stored procedure '%s'." % name, 2812, 16)
        if not self.is_sa() and self.has_perms_by_name("dbo." + name, "OBJECT", "EXECUTE") != 1:
            raise SqlError("The EXECUTE permission was denied on the object '%s', database "
                           "'%s', schema 'dbo'." % (name, self.database), 229, 14)
        names = [p for p in row[0].split(",") if p]
        values = [literal_or_param(a, params) for a in split_args(args_text)]
        if len(values) != len(names):
            raise SqlError("Procedure or function '%s' expects %d parameters, %d given."
                           % (name, len(names), len(values)), 201, 16)
        body = row[1]
        bound = {n.lower(): datetime_text(v) if isinstance(v, datetime.datetime) else v
                 for n, v in zip(names, values)}

        def sub(mm):
            return ":" + mm.group(1).lower()
        body_sql = re.sub(r"@(\w+)", sub, body)
        try:
            cur = self.db.execute(body_sql, bound)
        except sqlite3.Error as e:
            raise sqlite_error(e)
        return ([], [], cur.rowcount)

    def datatype_info(self, data_type):
        # The client asks for the timestamp type's precision: 27 lets it send fractions.
        rows = []
        if data_type in (11, 93, 0):
            rows.append(("datetime2", 93, 27, "'", "'", None, 1, 0, 3, None, 0, None,
                         "datetime2", 0, 7, 9, 3, None, None, 42, None))
        cols = ["TYPE_NAME", "DATA_TYPE", "PRECISION", "LITERAL_PREFIX", "LITERAL_SUFFIX",
                "CREATE_PARAMS", "NULLABLE", "CASE_SENSITIVE", "SEARCHABLE",
                "UNSIGNED_ATTRIBUTE", "MONEY", "AUTO_INCREMENT", "LOCAL_TYPE_NAME",
                "MINIMUM_SCALE", "MAXIMUM_SCALE", "SQL_DATA_TYPE", "SQL_DATETIME_SUB",
                "NUM_PREC_RADIX", "INTERVAL_PRECISION", "USERTYPE", "LENGTH"]
        return (cols, rows, len(rows))

    def admin_statement(self, sql):
        m = re.match(r"(?is)^ov_counts\s+(\w+)\s*$", sql)
        if m:
            self.require_sa()
            return (["requests", "prepares", "executions", "declarations"],
                    [self.server.counts_of(m.group(1))], 1)
        if re.match(r"(?is)^ov_reset_counts\s*$", sql):
            self.require_sa()
            with self.server.counts_lock:
                self.server.counts.clear()
            return ([], [], -1)
        m = re.match(r"(?is)^ov_stall_next_result\s+(\d+)\s*$", sql)
        if m:
            self.require_sa()
            with self.server.stall_lock:
                self.server.stall_after = int(m.group(1))
            return ([], [], -1)
        m = re.match(r"(?is)^create\s+database\s+\[?(\w+)\]?\s*$", sql)
        if m:
            self.require_sa()
            name = m.group(1)
            if os.path.exists(self.server.db_path(name)):
                raise SqlError("Database '%s' already exists. Choose a different database name."
                               % name, 1801, 16)
            sqlite3.connect(self.server.db_path(name)).close()
            self.db.execute("insert into srv.databases(name) values(?)", (name,))
            return ([], [], -1)
        m = re.match(r"(?is)^create\s+login\s+\[?(\w+)\]?\s+with\s+password\s*=\s*'((?:[^']|'')*)'"
                     r"\s*$", sql)
        if m:
            self.require_sa()
            self.db.execute("insert or replace into srv.logins values(?, ?)",
                            (m.group(1), m.group(2).replace("''", "'")))
            return ([], [], -1)
        m = re.match(r"(?is)^create\s+user\s+\[?(\w+)\]?\s+for\s+login\s+\[?(\w+)\]?\s*$", sql)
        if m:
            # Logins hold their permissions here; a database user only has to name a login.
            self.require_sa()
            if not self.db.execute("select 1 from srv.logins where name=?",
                                   (m.group(2),)).fetchone():
                raise SqlError("'%s' is not a valid login or you do not have permission."
                               % m.group(2), 15007, 16)
            return ([], [], -1)
        m = re.match(r"(?is)^(grant|deny)\s+(.+?)(?:\s+on\s+(\S+))?\s+to\s+\[?(\w+)\]?\s*$", sql)
        if m:
            self.require_sa()
            perms = [p.strip() for p in m.group(2).split(",") if p.strip()]
            obj = (m.group(3) or "").replace("[", "").replace("]", "")
            table = "permissions" if m.group(1).lower() == "grant" else "denied"
            for p in perms:
                self.db.execute("insert into srv.%s values(?,?,?,?)" % table,
                                (m.group(4), self.database, p, obj))
            return ([], [], -1)
        m = re.match(r"(?is)^create\s+proc(?:edure)?\s+(?:dbo\.)?(\w+)\s+(.*?)\s+as\s+(insert\b.*)$",
                     sql)
        if m:
            self.require_sa()
            names = re.findall(r"@(\w+)", m.group(2))
            self.db.execute("insert or replace into main.sys_procedures values(?,?,?)",
                            (m.group(1), ",".join(names), m.group(3)))
            return ([], [], -1)
        return None

    def require_sa(self):
        if not self.is_sa():
            raise SqlError("User does not have permission to perform this action.", 15247, 16)

    # -- transactions

    def begin(self):
        if not self.db.in_transaction:
            self.db.execute("begin")

    def commit(self, begin_new):
        if self.db.in_transaction:
            self.db.execute("commit")
        if begin_new:
            self.db.execute("begin")

    def rollback(self, begin_new):
        if self.db.in_transaction:
            self.db.execute("rollback")
        if begin_new:
            self.db.execute("begin")


def sqlite_error(e):
    """SQL Server's number and text for an SQLite failure."""
    text = str(e)
    m = re.match(r"no such table: (?:\w+\.)?(\w+)", text)
    if m:
        return SqlError("Invalid object name '%s'." % m.group(1), 208)
    m = re.match(r"no such column: (.+)", text)
    if m:
        return SqlError("Invalid column name '%s'." % m.group(1), 207)
    m = re.match(r"NOT NULL constraint failed: (\w+)\.(\w+)", text)
    if m:
        return SqlError("Cannot insert the value NULL into column '%s', table 'dbo.%s'; column "
                        "does not allow nulls. INSERT fails." % (m.group(2), m.group(1)), 515)
    return SqlError(text, 102)


# ---------------------------------------------------------------- T-SQL to SQLite

TOKEN = re.compile(r"""(--[^\n]*)|('(?:[^']|'')*')|("[^"]*")|(\[[^\]]*\])|(@\w+)|(\w+)|(\s+)|(.)""",
                   re.S)


def tokens(sql):
    """The tokens of a text; comments ("--" to the line end) are left out."""
    return [m.group(0) for m in TOKEN.finditer(sql) if not m.group(1)]


def split_statements(sql):
    """The statements of a batch; a trigger's body, between BEGIN and END, stays whole."""
    parts, cur = [], []
    in_body = False
    for t in tokens(sql):
        up = t.upper()
        head = [w.upper() for w in "".join(cur).split()[:2]]
        if up == "BEGIN" and head == ["CREATE", "TRIGGER"]:
            in_body = True
        elif up == "END":
            in_body = False
        if t == ";" and not in_body:
            parts.append("".join(cur))
            cur = []
        else:
            cur.append(t)
    parts.append("".join(cur))
    return [p for p in parts if p.strip() and p.strip().upper() != "GO"]


def split_args(text):
    args, cur, depth = [], [], 0
    for t in tokens(text):
        if t == "," and depth == 0:
            args.append("".join(cur).strip())
            cur = []
            continue
        depth += t == "("
        depth -= t == ")"
        cur.append(t)
    if "".join(cur).strip():
        args.append("".join(cur).strip())
    return args


def literal_or_param(arg, params):
    m = re.match(r"^@P(\d+)$", arg, re.I)
    if m:
        return params[int(m.group(1)) - 1]
    if arg.upper() == "NULL":
        return None
    if arg.startswith("N'"):
        arg = arg[1:]
    if arg.startswith("'"):
        return arg[1:-1].replace("''", "'")
    try:
        return int(arg)
    except ValueError:
        return float(arg)


def translate(sql):
    """T-SQL to SQLite: TOP n becomes LIMIT n, @Pn becomes ?n, '+' next to a string literal
    becomes '||', N'..' literals lose their N, [names] become "names", fn_my_permissions(a,b)
    a subquery over the permission table."""
    toks = tokens(sql)
    out = []
    limit = None
    # TOP inside a parenthesised subquery: its LIMIT goes before the closing parenthesis.
    depth = 0
    inner_limits = {}
    i = 0

    def neighbour(pos, step):
        k = pos + step
        while 0 <= k < len(toks) and toks[k].isspace():
            k += step
        return toks[k] if 0 <= k < len(toks) else ""
    while i < len(toks):
        t = toks[i]
        up = t.upper()
        if t == "(":
            depth += 1
        elif t == ")" and depth > 0:
            if depth in inner_limits:
                out.append(" LIMIT " + inner_limits.pop(depth))
            depth -= 1
        if up == "TOP" and (limit is None or depth > 0):
            j = i + 1
            while toks[j].isspace():
                j += 1
            paren = toks[j] == "("
            if paren:
                j += 1
            n = toks[j]
            if n.startswith("@"):
                n = "?" + n[2:]
            if depth > 0:
                inner_limits[depth] = n
            else:
                limit = n
            j += 1
            if paren:
                j += 1
            i = j
            continue
        if up == "FN_MY_PERMISSIONS":
            j = sql_find_close(toks, i + 1)
            args = split_args("".join(toks[i + 2:j]))
            a = translate(args[0]) if args else "NULL"
            b = translate(args[1]) if len(args) > 1 else "NULL"
            # Database permissions of the current login ("sa" holds them all).
            cond = "(%s) is null and upper(%s)='DATABASE'" % (a, b)
            out.append("(select permission_name from srv.permissions where login=suser_name() "
                       "and db=db_name() and object='' and %s union select column1 from "
                       "(values('SELECT'),('INSERT'),('UPDATE'),('DELETE'),('EXECUTE')) where "
                       "upper(suser_name())='SA' and %s)" % (cond, cond))
            i = j + 1
            continue
        if t.startswith("@") and re.match(r"@P\d+$", t, re.I):
            out.append("?" + t[2:])
        elif t.startswith("["):
            out.append('"' + t[1:-1] + '"')
        elif up == "N" and i + 1 < len(toks) and toks[i + 1].startswith("'"):
            pass
        elif t == "+" and (neighbour(i, -1).startswith("'") or neighbour(i, 1).startswith("'")):
            out.append("||")
        else:
            out.append(t)
        i += 1
    text = "".join(out).strip()
    if limit is not None:
        text += " LIMIT " + limit
    return text


def sql_find_close(toks, open_index):
    depth = 0
    for k in range(open_index, len(toks)):
        if toks[k] == "(":
            depth += 1
        elif toks[k] == ")":
            depth -= 1
            if depth == 0:
                return k
    raise SqlError("Incorrect syntax near '('.", 102)


def bind_values(sql, params):
    """SQLite's ?NNN parameters take the same numbers as @Pn."""
    n = max([int(x) for x in re.findall(r"\?(\d+)", sql)] or [0])
    vals = list(params[:n])
    while len(vals) < n:
        vals.append(None)
    return [datetime_text(v) if isinstance(v, datetime.datetime) else v for v in vals]


# ---------------------------------------------------------------- TDS encoding

def us_varchar(s):
    b = s.encode("utf-16-le")
    return struct.pack("<H", len(b) // 2) + b


def b_varchar(s):
    b = s.encode("utf-16-le")
    return struct.pack("<B", len(b) // 2) + b


def token_envchange(kind, new, old):
    body = bytes([kind]) + b_varchar(new) + b_varchar(old)
    return b"\xe3" + struct.pack("<H", len(body)) + body


def token_message(token, number, state, klass, text, line=1):
    body = (struct.pack("<iBB", number, state, klass) + us_varchar(text) + b_varchar(PRODUCT)
            + b_varchar("") + struct.pack("<i", line))
    return bytes([token]) + struct.pack("<H", len(body)) + body


def token_done(status=0, curcmd=0, count=0, token=0xFD):
    return bytes([token]) + struct.pack("<HHQ", status, curcmd, count)


DT_EPOCH = datetime.date(1, 1, 1)


def column_kind(values):
    kinds = set()
    for v in values:
        if v is None:
            continue
        if isinstance(v, bool):
            kinds.add("bit")
        elif isinstance(v, int):
            kinds.add("bigint" if not -2 ** 31 <= v < 2 ** 31 else "int")
        elif isinstance(v, float):
            kinds.add("float")
        elif isinstance(v, datetime.datetime):
            kinds.add("datetime")
        elif isinstance(v, bytes):
            kinds.add("binary")
        elif isinstance(v, Varchar):
            kinds.add("varchar")
        else:
            kinds.add("nvarchar")
    if not kinds:
        return "nvarchar"
    if len(kinds) == 1:
        return kinds.pop()
    if kinds <= {"int", "bigint"}:
        return "bigint"
    if kinds <= {"int", "bigint", "float", "bit"}:
        return "float"
    return "nvarchar"


def is_long(values, kind):
    if kind == "binary":
        return any(v is not None and len(v) > 8000 for v in values)
    if kind == "varchar":
        return any(v is not None and len(str(v).encode()) > 8000 for v in values)
    return any(v is not None and len(str(v)) > 4000 for v in values)


def encode_result(cols, rows, server):
    """COLMETADATA and ROW tokens; texts of varchar columns in the server's code page."""
    kinds = [column_kind([r[i] for r in rows]) for i in range(len(cols))]
    kinds = [k + "(max)" if k in ("binary", "nvarchar", "varchar")
             and is_long([r[i] for r in rows], k) else k for i, k in enumerate(kinds)]
    meta = bytearray(b"\x81" + struct.pack("<H", len(cols)))
    for name, kind in zip(cols, kinds):
        meta += struct.pack("<IH", 0, 0x0001)  # user type; nullable
        if kind == "int":
            meta += b"\x26\x04"
        elif kind == "bigint":
            meta += b"\x26\x08"
        elif kind == "bit":
            meta += b"\x68\x01"
        elif kind == "float":
            meta += b"\x6d\x08"
        elif kind == "datetime":
            meta += b"\x2a\x07"
        elif kind == "binary":
            meta += b"\xa5\x40\x1f"
        elif kind == "binary(max)":
            meta += b"\xa5\xff\xff"
        elif kind == "nvarchar":
            meta += b"\xe7\x40\x1f" + server.collation
        elif kind == "varchar":
            meta += b"\xa7\x40\x1f" + server.collation
        elif kind == "varchar(max)":
            meta += b"\xa7\xff\xff" + server.collation
        else:
            meta += b"\xe7\xff\xff" + server.collation
        meta += b_varchar(name or "")
    out = bytearray(meta)
    for row in rows:
        out += b"\xd1"
        for v, kind in zip(row, kinds):
            out += encode_value(v, kind, server.code_page or "utf-8")
    return bytes(out)


def plp(data):
    if data is None:
        return b"\xff" * 8
    out = struct.pack("<Q", len(data))
    if data:
        out += struct.pack("<I", len(data)) + data
    return out + b"\x00\x00\x00\x00"


def encode_value(v, kind, code_page):
    if kind in ("int", "bigint", "bit", "float", "datetime") and v is None:
        return b"\x00"
    if kind == "int":
        return b"\x04" + struct.pack("<i", int(v))
    if kind == "bigint":
        return b"\x08" + struct.pack("<q", int(v))
    if kind == "bit":
        return b"\x01" + bytes([1 if v else 0])
    if kind == "float":
        return b"\x08" + struct.pack("<d", float(v))
    if kind == "datetime":
        t = v.time()
        ticks = ((t.hour * 3600 + t.minute * 60 + t.second) * 10 ** 7 + t.microsecond * 10)
        days = (v.date() - DT_EPOCH).days
        return b"\x08" + ticks.to_bytes(5, "little") + days.to_bytes(3, "little")
    if kind.startswith("binary"):
        raw = None if v is None else bytes(v)
    else:
        if isinstance(v, datetime.datetime):
            v = datetime_text(v)
        encoding = code_page if kind.startswith("varchar") else "utf-16-le"
        raw = None if v is None else str(v).encode(encoding, errors="replace")
    if kind.endswith("(max)"):
        return plp(raw)
    return b"\xff\xff" if raw is None else struct.pack("<H", len(raw)) + raw


# ---------------------------------------------------------------- TDS decoding

class Reader:
    def __init__(self, data, pos=0):
        self.data = data
        self.pos = pos

    def take(self, n):
        if self.pos + n > len(self.data):
            raise SqlError("Malformed request", 4002)
        b = self.data[self.pos:self.pos + n]
        self.pos += n
        return b

    def u8(self):
        return self.take(1)[0]

    def u16(self):
        return struct.unpack("<H", self.take(2))[0]

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def u64(self):
        return struct.unpack("<Q", self.take(8))[0]

    def b_varchar(self):
        return self.take(self.u8() * 2).decode("utf-16-le")

    def plp(self):
        total = self.u64()
        if total == 0xFFFFFFFFFFFFFFFF:
            return None
        out = bytearray()
        while True:
            n = self.u32()
            if n == 0:
                break
            out += self.take(n)
        return bytes(out)


def decode_text(raw, collation, unicode):
    if raw is None:
        return None
    if unicode:
        return raw.decode("utf-16-le")
    if collation and len(collation) == 5 and collation[3] & 0x04:
        return raw.decode("utf-8")
    return raw.decode("cp1252", errors="replace")


def read_typed_value(r):
    """TYPE_INFO followed by the value, as in RPC parameters."""
    t = r.u8()
    fixed = {0x30: 1, 0x32: 1, 0x34: 2, 0x38: 4, 0x7F: 8, 0x3B: 4, 0x3E: 8, 0x3D: 8, 0x3A: 4,
             0x3C: 8, 0x7A: 4, 0x1F: 0}
    if t in fixed:
        return decode_fixed(t, r.take(fixed[t]))
    if t in (0x26, 0x68, 0x6D, 0x6F, 0x6E, 0x24):
        r.u8()
        n = r.u8()
        return None if n == 0 else decode_fixed({0x26: {1: 0x30, 2: 0x34, 4: 0x38, 8: 0x7F}[n]
                                                 if n in (1, 2, 4, 8) else 0x38,
                                                 0x68: 0x32, 0x6D: 0x3B if n == 4 else 0x3E,
                                                 0x6F: 0x3A if n == 4 else 0x3D,
                                                 0x6E: 0x7A if n == 4 else 0x3C,
                                                 0x24: 0x24}[t], r.take(n))
    if t in (0x6A, 0x6C):
        r.u8()
        r.u8()
        scale = r.u8()
        n = r.u8()
        if n == 0:
            return None
        raw = r.take(n)
        value = int.from_bytes(raw[1:], "little") * (1 if raw[0] else -1)
        return value / 10 ** scale if scale else value
    if t == 0x28:
        n = r.u8()
        return None if n == 0 else decode_date(r.take(n))
    if t in (0x29, 0x2A, 0x2B):
        scale = r.u8()
        n = r.u8()
        if n == 0:
            return None
        raw = r.take(n)
        tlen = 3 if scale <= 2 else 4 if scale <= 4 else 5
        ticks = int.from_bytes(raw[:tlen], "little") * 10 ** (7 - scale)
        micro = ticks // 10
        tm = datetime.timedelta(microseconds=micro)
        if t == 0x29:
            return str((datetime.datetime.min + tm).time())
        d = decode_date(raw[tlen:tlen + 3])
        return datetime.datetime.combine(d, datetime.time()) + tm
    if t in (0xA7, 0xAF, 0xE7, 0xEF, 0xA5, 0xAD):
        maxlen = r.u16()
        collation = r.take(5) if t in (0xA7, 0xAF, 0xE7, 0xEF) else None
        if maxlen == 0xFFFF:
            raw = r.plp()
        else:
            n = r.u16()
            raw = None if n == 0xFFFF else r.take(n)
        if t in (0xA5, 0xAD):
            return raw
        return decode_text(raw, collation, t in (0xE7, 0xEF))
    if t in (0x23, 0x63, 0x22):
        r.u32()
        collation = r.take(5) if t != 0x22 else None
        n = r.u32()
        raw = None if n == 0xFFFFFFFF else r.take(n)
        if t == 0x22:
            return raw
        return decode_text(raw, collation, t == 0x63)
    raise SqlError("Unsupported parameter type 0x%02X" % t, 8016)


def decode_fixed(t, raw):
    if t in (0x30,):
        return raw[0]
    if t == 0x32:
        return raw[0] != 0
    if t in (0x34, 0x38, 0x7F):
        return int.from_bytes(raw, "little", signed=True)
    if t == 0x3B:
        return struct.unpack("<f", raw)[0]
    if t == 0x3E:
        return struct.unpack("<d", raw)[0]
    if t == 0x3D:
        days, ticks = struct.unpack("<iI", raw)
        return (datetime.datetime(1900, 1, 1) + datetime.timedelta(days=days)
                + datetime.timedelta(milliseconds=round(ticks * 10 / 3)))
    if t == 0x3A:
        days, minutes = struct.unpack("<HH", raw)
        return datetime.datetime(1900, 1, 1) + datetime.timedelta(days=days, minutes=minutes)
    if t in (0x3C, 0x7A):
        if len(raw) == 8:
            hi, lo = struct.unpack("<iI", raw)
            return ((hi << 32) + lo) / 10000
        return struct.unpack("<i", raw)[0] / 10000
    if t == 0x24:
        return raw
    return None


def decode_date(raw):
    return DT_EPOCH + datetime.timedelta(days=int.from_bytes(raw, "little"))


def skip_all_headers(r):
    total = struct.unpack("<I", r.data[r.pos:r.pos + 4])[0]
    if 4 <= total <= len(r.data) - r.pos:
        r.pos += total


def parse_rpc(data):
    r = Reader(data)
    skip_all_headers(r)
    calls = []
    while r.pos < len(r.data):
        n = r.u16()
        name = RPC_NAMES.get(r.u16(), "?") if n == 0xFFFF else r.take(n * 2).decode("utf-16-le")
        r.u16()  # option flags
        params = []
        while r.pos < len(r.data) and r.data[r.pos] not in (0x80, 0xFF, 0xFE):
            pname = r.b_varchar()
            status = r.u8()
            params.append((pname, status, read_typed_value(r)))
        calls.append((name, params))
        if r.pos < len(r.data):
            r.pos += 1
    return calls


# ---------------------------------------------------------------- connection handler

class PlainChannel:
    """The connection's bytes as they are."""

    def __init__(self, sock):
        self.sock = sock

    def recv(self, n):
        return self.sock.recv(n)

    def sendall(self, data):
        self.sock.sendall(data)


class TlsChannel:
    """The connection's bytes inside TLS records, after the handshake."""

    def __init__(self, sock, tls, incoming, outgoing):
        self.sock, self.tls, self.incoming, self.outgoing = sock, tls, incoming, outgoing

    def recv(self, n):
        while True:
            try:
                return self.tls.read(n)
            except ssl.SSLWantReadError:
                data = self.sock.recv(16384)
                if not data:
                    return b""
                self.incoming.write(data)
            except (ssl.SSLZeroReturnError, ssl.SSLEOFError):
                return b""

    def sendall(self, data):
        self.tls.write(data)
        self.sock.sendall(self.outgoing.read())


class Stall(Exception):
    """A result cut short: these bytes go out, then nothing more."""

    def __init__(self, partial):
        super().__init__("stall")
        self.partial = partial


class Handler(socketserver.BaseRequestHandler):
    def setup(self):
        self.request.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.session = None
        self.session_id = None
        self.packet_size = 4096
        self.channel = PlainChannel(self.request)

    def finish(self):
        if self.session_id is not None:
            self.server.ov.drop_session(self.session_id)
        if self.session is not None:
            self.session.close()

    def recv_exact(self, n):
        buf = bytearray()
        while len(buf) < n:
            chunk = self.channel.recv(n - len(buf))
            if not chunk:
                return None
            buf += chunk
        return bytes(buf)

    def read_message(self):
        data = bytearray()
        while True:
            head = self.recv_exact(8)
            if head is None:
                return None, None
            ptype, status, length = head[0], head[1], struct.unpack(">H", head[2:4])[0]
            body = self.recv_exact(length - 8) if length > 8 else b""
            if body is None:
                return None, None
            data += body
            if status & 0x01:
                return ptype, bytes(data)

    def send(self, payload, ptype=PT_REPLY, last=True):
        chunk = self.packet_size - 8
        parts = [payload[i:i + chunk] for i in range(0, len(payload), chunk)] or [b""]
        out = bytearray()
        for k, part in enumerate(parts):
            status = 0x01 if last and k == len(parts) - 1 else 0x00
            out += struct.pack(">BBHHBB", ptype, status, len(part) + 8, 0, k + 1 & 0xFF, 0)
            out += part
        self.channel.sendall(out)

    def hold_silently(self):
        """Reads and drops whatever comes until the client goes away; answers nothing."""
        try:
            while self.request.recv(65536):
                pass
        except OSError:
            pass

    def handle(self):
        if self.server.ov.silent:
            self.hold_silently()
            return
        while True:
            ptype, data = self.read_message()
            if ptype is None:
                return
            if self.session is not None and ptype in (PT_BATCH, PT_RPC, PT_TRANS):
                self.server.ov.count(self.session.login, "requests")
            try:
                if ptype == PT_PRELOGIN:
                    if not self.prelogin(data):
                        return
                elif ptype == PT_LOGIN7:
                    if not self.login(data):
                        return
                elif self.session is None:
                    return
                elif ptype == PT_BATCH:
                    r = Reader(data)
                    skip_all_headers(r)
                    sql = r.data[r.pos:].decode("utf-16-le")
                    self.send(self.run_batch(sql))
                elif ptype == PT_RPC:
                    self.send(self.run_rpc(data))
                elif ptype == PT_TRANS:
                    self.send(self.transaction(data))
                elif ptype == PT_ATTENTION:
                    self.send(token_done(DONE_ATTN))
                else:
                    self.send(token_message(0xAA, 4002, 1, 16, "Unsupported packet type")
                              + token_done(DONE_ERROR))
            except SqlError as e:
                self.send(token_message(0xAA, e.number, 1, e.klass, str(e))
                          + token_done(DONE_ERROR, token=0xFE if ptype == PT_RPC else 0xFD))
            except Stall as stall:
                self.send(stall.partial, last=False)
                self.hold_silently()
                return

    def prelogin(self, data):
        """Answers the client's encryption flag by the server's mode; sets up TLS when agreed.
        False ends the connection."""
        offered = prelogin_option(data, 0x01)
        client = offered[0] if offered else ENCRYPT_NOT_SUP
        mode = self.server.ov.encryption
        if mode == "none" or (mode == "supported" and client == ENCRYPT_NOT_SUP):
            self.send(prelogin_reply(ENCRYPT_NOT_SUP))
            return True
        if mode == "required":
            self.send(prelogin_reply(ENCRYPT_REQ))
            # A client that cannot encrypt is turned away, as the protocol says.
            return client != ENCRYPT_NOT_SUP and self.start_tls(login_only=False)
        answer = ENCRYPT_ON if client in (ENCRYPT_ON, ENCRYPT_REQ) else ENCRYPT_OFF
        self.send(prelogin_reply(answer))
        return self.start_tls(login_only=answer == ENCRYPT_OFF)

    def start_tls(self, login_only):
        """The TLS handshake travels inside pre-login packets; then the login (and, unless
        login_only, everything after it) travels in TLS records."""
        incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
        tls = self.server.ov.tls_context().wrap_bio(incoming, outgoing, server_side=True)
        while True:
            try:
                tls.do_handshake()
                break
            except ssl.SSLWantReadError:
                pending = outgoing.read()
                if pending:
                    self.send(pending, PT_PRELOGIN)
                ptype, data = self.read_message()
                if ptype is None:
                    return False
                incoming.write(data)
            except ssl.SSLError:
                return False
        pending = outgoing.read()
        if pending:
            self.send(pending, PT_PRELOGIN)
        plain = self.channel
        self.channel = TlsChannel(self.request, tls, incoming, outgoing)
        if login_only:
            ptype, data = self.read_message()
            self.channel = plain
            if ptype != PT_LOGIN7:
                return False
            return self.login(data)
        return True

    def login(self, data):
        def field(off_pos):
            off, n = struct.unpack("<HH", data[off_pos:off_pos + 4])
            return data[off:off + n * 2]
        self.packet_size = max(512, min(32767, struct.unpack("<I", data[8:12])[0]))
        user = field(40).decode("utf-16-le")
        pw_raw = bytes((((b ^ 0xA5) >> 4) | (((b ^ 0xA5) & 0x0F) << 4)) for b in field(44))
        password = pw_raw.decode("utf-16-le")
        database = field(68).decode("utf-16-le")
        program = field(48).decode("utf-16-le")
        host = field(36).decode("utf-16-le")
        server = self.server.ov
        srv = sqlite3.connect(server.srv_path())
        row = srv.execute("select password from logins where name=?", (user,)).fetchone()
        srv.close()
        if row is None or row[0] != password:
            self.send(token_message(0xAA, 18456, 1, 14, "Login failed for user '%s'." % user)
                      + token_done(DONE_ERROR))
            return False
        try:
            self.session = Session(server, user, database)
            self.session.encrypted = isinstance(self.channel, TlsChannel)
            self.session_id = server.add_session(user, program, host)
        except SqlError as e:
            self.send(token_message(0xAA, e.number, 1, e.klass, str(e)) + token_done(DONE_ERROR))
            return False
        reply = (token_envchange(1, self.session.database, "master")
                 + token_message(0xAB, 5701, 2, 0,
                                 "Changed database context to '%s'." % self.session.database)
                 + b"\xe3" + struct.pack("<H", 1 + 1 + 5 + 1) + b"\x07\x05" + server.collation
                 + b"\x00"
                 + token_envchange(2, "us_english", "")
                 + login_ack(data[4:8])
                 + token_envchange(4, str(self.packet_size), "4096")
                 + token_done(0))
        self.send(reply)
        return True

    def run_batch(self, sql):
        out = bytearray()
        results = self.session.execute_batch(sql)
        for k, (cols, rows, count) in enumerate(results):
            more = DONE_MORE if k < len(results) - 1 else 0
            if cols:
                out += self.encode_result(out, cols, rows)
                out += token_done(DONE_COUNT | more, 0xC1, len(rows))
            else:
                out += token_done((DONE_COUNT if count >= 0 else 0) | more, 0xC3,
                                  max(count, 0))
        return bytes(out or token_done(0))

    def encode_result(self, before, cols, rows):
        """A result's tokens; when a stall is armed for it, what goes out before the stall."""
        stall_at = self.server.ov.take_stall(len(rows))
        if stall_at is not None:
            raise Stall(bytes(before) + encode_result(cols, rows[:stall_at], self.server.ov))
        return encode_result(cols, rows, self.server.ov)

    def run_rpc(self, data):
        """Runs each call of the request on its own, as the server does: a call that fails
        answers with its error, and the calls after it still run."""
        out = bytearray()
        calls = parse_rpc(data)
        for k, (name, params) in enumerate(calls):
            try:
                reply = self.rpc(name.lower(), params)
            except SqlError as e:
                reply = (token_message(0xAA, e.number, 1, e.klass, str(e))
                         + token_done(DONE_ERROR, token=0xFE))
            out += with_more(reply) if k < len(calls) - 1 else reply
        return bytes(out)

    def rpc(self, name, params):
        values = [p[2] for p in params]
        session = self.session
        handle = None
        count = self.server.ov.count
        if name in ("sp_prepexec", "sp_prepare"):
            count(session.login, "prepares", values[1])
        if name not in ("sp_prepare", "sp_unprepare") and not name.startswith("sp_cursor"):
            count(session.login, "executions")
        if name == "sp_prepexec":
            stmt = values[2]
            handle = session.next_handle
            session.next_handle += 1
            session.prepared[handle] = stmt
            args = values[3:]
        elif name == "sp_prepare":
            handle = session.next_handle
            session.next_handle += 1
            session.prepared[handle] = values[2]
            return rpc_reply(b"", handle, params[0][0])
        elif name == "sp_execute":
            stmt = session.prepared.get(values[0])
            if stmt is None:
                raise SqlError("Could not find prepared statement with handle %s." % values[0],
                               8179)
            args = values[1:]
        elif name == "sp_executesql":
            stmt = values[0]
            args = values[2:]
        elif name == "sp_unprepare":
            session.prepared.pop(values[0] if values else None, None)
            return rpc_reply(b"", None, None)
        elif name.startswith("sp_cursor"):
            # Scrollable statements are not served; answering keeps the client going.
            return rpc_reply(b"", None, None)
        else:
            stmt = "EXEC " + name + " " + ",".join("@P%d" % (k + 1) for k in range(len(values)))
            args = values
        body = bytearray()
        results = session.execute_batch(stmt, args)
        for cols, rows, count in results:
            if cols:
                body += self.encode_result(body, cols, rows)
                body += token_done(DONE_COUNT | DONE_MORE, 0xC1, len(rows), token=0xFF)
            else:
                body += token_done((DONE_COUNT if count >= 0 else 0) | DONE_MORE, 0xC3,
                                   max(count, 0), token=0xFF)
        return rpc_reply(bytes(body), handle, params[0][0] if handle is not None else None)

    def transaction(self, data):
        r = Reader(data)
        skip_all_headers(r)
        request = r.u16()
        begin_new = False
        if request in (7, 8) and r.pos < len(r.data):
            begin_new = r.u8() == 1
        s = self.session
        if request == 5:
            s.begin()
            env = 8
        elif request == 7:
            s.commit(begin_new)
            env = 9
        elif request == 8:
            s.rollback(begin_new)
            env = 10
        else:
            raise SqlError("Unsupported transaction request %d" % request, 4002)
        descriptor = struct.pack("<Q", 1)
        if env == 8:
            body = bytes([env, 8]) + descriptor + b"\x00"
        else:
            body = bytes([env, 0, 8]) + descriptor
        out = b"\xe3" + struct.pack("<H", len(body)) + body
        if begin_new:
            nb = bytes([8, 8]) + descriptor + b"\x00"
            out += b"\xe3" + struct.pack("<H", len(nb)) + nb
        return out + token_done(0)


def with_more(reply):
    """The reply with its final DONEPROC saying that more follows, as every answer but the
    last of a request says."""
    status, curcmd, rows = struct.unpack("<HHQ", reply[-12:])
    return reply[:-13] + token_done(status | DONE_MORE, curcmd, rows, token=reply[-13])


def rpc_reply(body, handle, handle_name):
    out = bytearray(body)
    out += b"\x79" + struct.pack("<i", 0)
    if handle is not None:
        out += (b"\xac" + struct.pack("<H", 0) + b_varchar(handle_name or "@handle") + b"\x01"
                + struct.pack("<IH", 0, 0x0001) + b"\x26\x04\x04" + struct.pack("<i", handle))
    out += token_done(0, 0xE0, 0, token=0xFE)
    return bytes(out)


def login_ack(tds_version_le):
    version_be = bytes(reversed(tds_version_le))
    body = b"\x01" + version_be + b_varchar(PRODUCT) + b"\x0f\x00\x07\xd0"
    return b"\xad" + struct.pack("<H", len(body)) + body


def prelogin_option(data, token):
    """The value of one option of a pre-login message, or None."""
    for i in range(0, len(data) - 4, 5):
        if data[i] == 0xFF:
            break
        off, n = struct.unpack(">HH", data[i + 1:i + 5])
        if data[i] == token:
            return data[off:off + n]
    return None


def prelogin_reply(encryption):
    opts = [(0x00, b"\x0f\x00\x07\xd0\x00\x00"), (0x01, bytes([encryption])), (0x02, b"\x00"),
            (0x03, b""), (0x04, b"\x00")]
    head = bytearray()
    body = bytearray()
    base = len(opts) * 5 + 1
    for token, value in opts:
        head += struct.pack(">BHH", token, base + len(body), len(value))
        body += value
    return bytes(head + b"\xff" + body)


def make_certificates(folder):
    """A test CA, a server certificate it signs for localhost and 127.0.0.1, and a second CA
    that signs nothing; made once per folder with openssl."""
    if os.path.exists(os.path.join(folder, "server.pem")):
        return
    os.makedirs(folder, exist_ok=True)

    def run(*args):
        subprocess.run(["openssl"] + list(args), cwd=folder, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    key = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    for name, subject in (("ca", "/CN=Orvanta Test CA"), ("other-ca", "/CN=Other Test CA")):
        run("req", "-x509", *key, "-keyout", name + ".key", "-out", name + ".pem", "-days", "3650",
            "-subj", subject, "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    with open(os.path.join(folder, "server.ext"), "w") as f:
        f.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                "extendedKeyUsage=serverAuth\nsubjectAltName=DNS:localhost,IP:127.0.0.1\n")
    run("req", *key, "-keyout", "server.key.tmp", "-out", "server.csr", "-subj", "/CN=localhost")
    run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
        "-CAcreateserial", "-out", "server.pem.tmp", "-days", "3650", "-extfile", "server.ext")
    os.replace(os.path.join(folder, "server.key.tmp"), os.path.join(folder, "server.key"))
    os.replace(os.path.join(folder, "server.pem.tmp"), os.path.join(folder, "server.pem"))


def serve_browser(port, instance, tcp_port):
    """SQL Server Browser on UDP loopback: answers a request for the instance with its port."""
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", port))
    answer = ("ServerName;%s;InstanceName;%s;IsClustered;No;Version;16.0.1000.6;tcp;%d;;"
              % (socket.gethostname().upper(), instance, tcp_port)).encode("ascii")
    reply = b"\x05" + struct.pack("<H", len(answer)) + answer

    def loop():
        while True:
            data, peer = sock.recvfrom(4096)
            asked = data[1:].split(b"\x00")[0].decode("ascii", "replace")
            if data[:1] == b"\x03" or (data[:1] == b"\x04" and asked.lower() == instance.lower()):
                sock.sendto(reply, peer)
    threading.Thread(target=loop, daemon=True).start()


class TcpServer(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--data", required=True)
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--sa-password", default="sa")
    ap.add_argument("--encryption", choices=("required", "supported", "none"), default="required")
    ap.add_argument("--collation", choices=("cp1252", "utf8"), default="cp1252")
    ap.add_argument("--browser-port", type=int, default=0)
    ap.add_argument("--instance", default="SQLEXPRESS")
    ap.add_argument("--silent", action="store_true")
    args = ap.parse_args()
    os.makedirs(args.data, exist_ok=True)
    server = TcpServer(("127.0.0.1", args.port), Handler)
    server.ov = Server(args.data, args.sa_password, args.collation)
    server.ov.encryption = args.encryption
    server.ov.silent = args.silent
    if args.encryption != "none":
        make_certificates(os.path.join(args.data, "tls"))
    if args.browser_port:
        serve_browser(args.browser_port, args.instance, server.server_address[1])
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
