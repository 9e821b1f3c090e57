#!/usr/bin/env python3
"""Runs the examples of the documentation as written, and fails on the first that does not do
what its page says.

  run-examples.py --source SOURCE_DIR --bin DIR_OF_OVLOG [--keep] [--run COMMAND]

With --run, the clinic is set up and COMMAND runs in it instead of the examples (to try what
a page describes by hand).

An example is a fenced code block whose info string holds the word "example":

  ```sh example             a shell command or script; its status must be 0
  ```sh example status=3    ... must be 3
  ```sh example interrupt   ... runs until it is sent SIGINT (Ctrl+C) after 3 s: status 130
  ```sql example sqlserver  statements that an administrator runs on the SQL Server (as sa)
  ```sql example firebird   ... on the Firebird server (as SYSDBA)

A block ```text output (or ```text error) after an example, with no other block between them,
is what the example prints on standard output (standard error), exactly. Other ```sh blocks (installing packages, mounting
shares, editing system files) are not run; bash checks their syntax.

The examples run in a clinic of their own: a private mount, network and process namespace
(unshare) in which the names the pages use are real. /srv/orvanta/logs is a demo log folder,
db01 and imaging-srv name this computer, the private Firebird server (tests/support) listens
on the suite's port 30500 with its database at /var/lib/firebird/3.0/data/ORVANTA.FDB, and the
TDS test server (tests/support) on 1433 holds the suite's database OrvantaDb, whose login
orvanta has the password "the password", as has the Firebird user REPORTS. Every SQL example
runs before the commands, as an administrator sets the servers up before users come. Each page
runs its commands in order, in a working folder and a home folder of its own; the home folder
holds a window's settings that read /srv/orvanta/logs.
"""

import argparse
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

NAMESPACE_MARK = "OV_DOC_EXAMPLES_INSIDE"
FIREBIRD_PORT = 30500
FIREBIRD_DB = "/var/lib/firebird/3.0/data/ORVANTA.FDB"
SQLSERVER_PORT = 1433
SA_PASSWORD = "Sa-for-docs1"
SUITE_PASSWORD = "the password"
TIMEOUT = 120
INTERRUPT_AFTER = 3
FENCE = re.compile(r"^```(.*)$")


class Failed(Exception):
    pass


def run(args, **kw):
    """A setup step: its failure ends the run with what it printed."""
    r = subprocess.run(args, capture_output=True, text=True, timeout=TIMEOUT, **kw)
    if r.returncode != 0:
        raise Failed("%s: status %d\n%s%s" % (" ".join(args), r.returncode, r.stdout, r.stderr))
    return r.stdout


def enter_namespaces():
    """Runs this script again inside new mount, network and process namespaces; the servers
    die with it, the mounts and ports are nobody else's."""
    if os.environ.get(NAMESPACE_MARK):
        return
    if not shutil.which("unshare"):
        sys.exit("run-examples: unshare (util-linux) is needed")
    args = ["unshare", "--mount", "--net", "--pid", "--fork", "--mount-proc", "--kill-child"]
    if os.geteuid() != 0:
        args.append("--map-root-user")
    os.environ[NAMESPACE_MARK] = "1"
    os.execvp("unshare", args + [sys.executable, os.path.abspath(__file__)] + sys.argv[1:])


def make_clinic(scratch):
    run(["ip", "link", "set", "lo", "up"])
    for folder in ("/srv", os.path.dirname(FIREBIRD_DB)):
        os.makedirs(folder, exist_ok=True)
        run(["mount", "-t", "tmpfs", "tmpfs", folder])
    hosts = os.path.join(scratch, "hosts")
    with open(hosts, "w") as f:
        f.write("127.0.0.1\tlocalhost db01 imaging-srv\n::1\tlocalhost\n")
    run(["mount", "--bind", hosts, "/etc/hosts"])


def make_demo_folder(source):
    os.makedirs("/srv/orvanta/logs")
    run([sys.executable, os.path.join(source, "bench/gen_logs.py"), "--out", "/srv/orvanta/logs",
         "--computers", "4", "--months", "2", "--lines", "4000", "--start", "2026-11",
         "--legacy", "0.05", "--cp1252", "0.05"])


def wait_for_port(port, what, process):
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise Failed("%s ended with status %d" % (what, process.returncode))
        with socket.socket() as s:
            if s.connect_ex(("127.0.0.1", port)) == 0:
                return
        time.sleep(0.1)
    raise Failed("%s does not listen on port %d after 30 s" % (what, port))


def firebird_sql(sql, scratch):
    script = os.path.join(scratch, "firebird.sql")
    with open(script, "w") as f:
        f.write(sql)
    return run(["isql-fb", "-q", "-bail", "-ch", "UTF8", "-user", "SYSDBA", "-password", "masterkey",
                "127.0.0.1/%d:%s" % (FIREBIRD_PORT, FIREBIRD_DB), "-i", script])


def start_firebird(source, scratch):
    script = os.path.join(source, "tests/support/firebird-server.sh")
    folder = os.path.join(scratch, "firebird")
    server = subprocess.Popen(["bash", script, "run", folder, str(FIREBIRD_PORT), "viewer-pw"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for_port(FIREBIRD_PORT, "the Firebird server", server)
    run(["bash", script, "createdb", folder, str(FIREBIRD_PORT), FIREBIRD_DB,
         os.path.join(source, "tests/firebird/schema.sql")])
    firebird_sql("CREATE USER REPORTS PASSWORD '%s';\n"
                 "GRANT SELECT ON \"V_SELECTLOGMESSAGES\" TO USER REPORTS;\n"
                 "GRANT SELECT ON \"SETTING\" TO USER REPORTS;\n"
                 "GRANT EXECUTE ON PROCEDURE \"P_INSERTLOGMESSAGE\" TO USER REPORTS;\n"
                 "COMMIT;\n" % SUITE_PASSWORD, scratch)
    return server


def sqlserver_sql(sql, database="master"):
    """One batch as sa; the unixODBC shell sends a line as a statement, so the batch is one
    line."""
    batch = " ".join(line for line in sql.splitlines() if not line.strip().startswith("--"))
    connection = ("DRIVER=FreeTDS;SERVER=127.0.0.1;PORT=%d;UID=sa;PWD=%s;DATABASE=%s;"
                  "TDS_Version=7.4;Encryption=require" % (SQLSERVER_PORT, SA_PASSWORD, database))
    out = run(["isql", connection, "-k", "-b"], input=batch + "\n\n")
    if "[ISQL]ERROR" in out or "ERROR" in out.upper().split("\n", 1)[0]:
        raise Failed("SQL Server refused: %s\n%s" % (batch, out))
    return out


def start_sqlserver(source, scratch):
    folder = os.path.join(scratch, "sqlserver")
    os.makedirs(folder)
    server = subprocess.Popen([sys.executable, os.path.join(source, "tests/support/tds_server.py"),
                               "--data", folder, "--port", str(SQLSERVER_PORT),
                               "--sa-password", SA_PASSWORD],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for_port(SQLSERVER_PORT, "the TDS test server", server)
    sqlserver_sql("CREATE DATABASE OrvantaDb")
    with open(os.path.join(source, "tests/sqlserver/schema.sql")) as f:
        schema = f.read()
    sqlserver_sql(schema +
                  "\nCREATE TABLE Settings(SettingsID INTEGER PRIMARY KEY, ScopeID int, "
                  "SettingsGroupID int, Name nvarchar(100), Value nvarchar(100));\n"
                  "INSERT INTO Settings(ScopeID, SettingsGroupID, Name, Value) "
                  "VALUES(NULL, NULL, 'CurrentVersion', '6.0');\n"
                  "CREATE LOGIN orvanta WITH PASSWORD = '%s';\n"
                  "GRANT SELECT, UPDATE, INSERT, DELETE TO orvanta;\n"
                  "GRANT EXECUTE TO orvanta;\n" % SUITE_PASSWORD, "OrvantaDb")
    return server


class Example:
    def __init__(self, page, line, info, text):
        self.page, self.line, self.text = page, line, text
        words = info.split()
        self.language = words[0] if words else ""
        self.words = words[1:]
        self.output = None
        self.error = None

    def where(self):
        return "%s:%d" % (self.page, self.line)

    def option(self, name, default=None):
        for word in self.words:
            if word == name:
                return True
            if word.startswith(name + "="):
                return word.split("=", 1)[1]
        return default


def blocks(path):
    """The fenced blocks of a page: (line of the fence, info string, text)."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    out, i = [], 0
    while i < len(lines):
        m = FENCE.match(lines[i].strip())
        if not m:
            i += 1
            continue
        start, info, body = i + 1, m.group(1).strip(), []
        i += 1
        while i < len(lines) and lines[i].strip() != "```":
            body.append(lines[i])
            i += 1
        out.append((start, info, "\n".join(body) + "\n"))
        i += 1
    return out


def examples_of(source, page):
    """The page's examples with the output they show, and its other shell blocks."""
    found, shells = [], []
    last = None
    for start, info, text in blocks(os.path.join(source, page)):
        words = info.split()
        if words in (["text", "output"], ["text", "error"]) and last is not None:
            setattr(last, words[1], text)
        elif "example" in words:
            last = Example(page, start, info, text)
            found.append(last)
        else:
            last = None
            if words[:1] == ["sh"]:
                shells.append((start, text))
    return found, shells


def run_sql(example, scratch):
    kind = "sqlserver" if example.option("sqlserver") else "firebird" if example.option(
        "firebird") else None
    if kind == "sqlserver":
        sqlserver_sql(example.text, "OrvantaDb")
    elif kind == "firebird":
        firebird_sql(example.text, scratch)
    else:
        raise Failed("%s: an SQL example names its server: sqlserver or firebird" % example.where())


def run_shell(example, work, env):
    script = os.path.join(work, ".example.sh")
    with open(script, "w") as f:
        f.write(example.text)
    shell = ["sh", script] if example.text.startswith("#!") else [
        "bash", "-e", "-o", "pipefail", script]
    process = subprocess.Popen(shell, cwd=work, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True, start_new_session=True)
    interrupt = example.option("interrupt")
    try:
        out, err = process.communicate(timeout=INTERRUPT_AFTER if interrupt else TIMEOUT)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGINT if interrupt else signal.SIGKILL)
        out, err = process.communicate(timeout=10)
    expected = 130 if interrupt else int(example.option("status", "0"))
    problems = []
    if process.returncode != expected:
        problems.append("status %d, the page expects %d" % (process.returncode, expected))
    if example.output is not None and out != example.output:
        problems.append("standard output differs from the page's:\n%s" % out)
    if example.error is not None and err != example.error:
        problems.append("standard error differs from the page's:\n%s" % err)
    if problems:
        raise Failed("%s: %s\n--- the example:\n%s--- its standard error:\n%s" % (
            example.where(), "; ".join(problems), example.text, err[-2000:]))


def page_folders(scratch, page):
    base = os.path.join(scratch, "pages", page.replace("/", "_"))
    work, home = os.path.join(base, "work"), os.path.join(base, "home")
    config = os.path.join(home, ".config", "orvanta-log-analyser")
    os.makedirs(work)
    os.makedirs(config)
    with open(os.path.join(config, "orvanta-log-analyser.ini"), "w") as f:
        f.write("[DB]\nTypeID=OvLogFiles\n")
    with open(os.path.join(config, "DbCfg.ini"), "w") as f:
        f.write("[LogFiles]\nLogFilesRoot=/srv/orvanta/logs\n")
    os.chmod(os.path.join(config, "DbCfg.ini"), 0o600)
    return work, home


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--source", required=True)
    ap.add_argument("--bin", required=True)
    ap.add_argument("--keep", action="store_true", help="keep the scratch folder")
    ap.add_argument("--run", help="instead of the examples, run this shell command in the clinic")
    a = ap.parse_args()
    enter_namespaces()
    pages = ["README.md"] + sorted(
        "docs/" + p for p in os.listdir(os.path.join(a.source, "docs")) if p.endswith(".md"))
    examples, shells = {}, {}
    for page in pages:
        examples[page], shells[page] = examples_of(a.source, page)
    count = sum(len(e) for e in examples.values())
    if count == 0:
        print("run-examples: no examples found in %s" % a.source, file=sys.stderr)
        return 1
    scratch = tempfile.mkdtemp(prefix="ov-doc-examples-")
    failures = []
    try:
        make_clinic(scratch)
        make_demo_folder(a.source)
        start_firebird(a.source, scratch)
        start_sqlserver(a.source, scratch)
        if a.run:
            env = dict(os.environ, PATH=os.path.abspath(a.bin) + os.pathsep + os.environ["PATH"])
            return subprocess.run(["bash", "-c", a.run], env=env).returncode
        for page in pages:
            for e in examples[page]:
                if e.language == "sql":
                    run_sql(e, scratch)
                    print("ok   %s (SQL)" % e.where())
        for page in pages:
            work, home = page_folders(scratch, page)
            env = {"PATH": os.path.abspath(a.bin) + os.pathsep + os.environ.get("PATH", ""),
                   "HOME": home, "LANG": "C.UTF-8", "USER": "root", "SHELL": "/bin/bash"}
            for e in examples[page]:
                if e.language == "sql":
                    continue
                try:
                    run_shell(e, work, env)
                    print("ok   %s" % e.where())
                except Failed as f:
                    failures.append(str(f))
                    print("FAIL %s" % e.where())
            for line, text in shells[page]:
                r = subprocess.run(["bash", "-n"], input=text, capture_output=True, text=True)
                if r.returncode != 0:
                    failures.append("%s:%d: not a valid shell command: %s" % (page, line,
                                                                              r.stderr))
    except Failed as f:
        failures.append("the clinic could not be set up: %s" % f)
    finally:
        if not a.keep:
            shutil.rmtree(scratch, ignore_errors=True)
    for f in failures:
        print("\n" + f, file=sys.stderr)
    print("%d examples, %d failed" % (count, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
