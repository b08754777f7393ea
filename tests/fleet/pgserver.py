"""A PostgreSQL server of its own for a test: initdb in a temporary folder,
run as an unprivileged user (the `postgres` user when the test runs as
root, since initdb refuses root), listening on 127.0.0.1 at a free port and
on a socket in that folder, stopped at the end, also when the test fails.

    with PgServer() as pg:
        pg.psql("SELECT 1")              # as the superuser, over the socket
        pg.conninfo(user="depot_a")      # a libpq connection string

Without PostgreSQL's programs the test is skipped (exit 77), unless
MVRA_REQUIRE_PG=1, when that is a failure.
"""
import glob
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

SKIP = 77


def find_bin():
    """The folder of initdb, pg_ctl and postgres; None when not installed."""
    found = shutil.which("pg_ctl")
    if found:
        return os.path.dirname(found)
    for folder in sorted(glob.glob("/usr/lib/postgresql/*/bin"), reverse=True):
        if os.access(os.path.join(folder, "pg_ctl"), os.X_OK):
            return folder
    return None


def skip_or_fail(why):
    if os.environ.get("MVRA_REQUIRE_PG") == "1":
        print("FAIL: " + why + " (MVRA_REQUIRE_PG=1)", file=sys.stderr)
        sys.exit(1)
    print("skipped: " + why, file=sys.stderr)
    sys.exit(SKIP)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class PgServer:
    SUPERUSER = "mvra_owner"
    DATABASE = "fleet"

    def __init__(self):
        self.bin = find_bin()
        if self.bin is None or shutil.which("psql") is None:
            skip_or_fail("PostgreSQL (initdb, pg_ctl, psql) is not installed")
        self.as_user = []
        if os.geteuid() == 0:
            if shutil.which("runuser") is None:
                skip_or_fail("running as root without runuser")
            try:
                import pwd
                pw = pwd.getpwnam("postgres")
            except KeyError:
                skip_or_fail("running as root and there is no postgres user")
            self.as_user = ["runuser", "-u", "postgres", "--"]
            self.uid, self.gid = pw.pw_uid, pw.pw_gid
        self.folder = None
        self.port = None
        self.running = False

    # -- life ---------------------------------------------------------------
    def __enter__(self):
        self.folder = tempfile.mkdtemp(prefix="mvra-pg-")
        os.chmod(self.folder, 0o755)
        self.data = os.path.join(self.folder, "data")
        self.socket_dir = os.path.join(self.folder, "sock")
        os.mkdir(self.socket_dir)
        if self.as_user:
            os.chown(self.folder, self.uid, self.gid)
            os.chown(self.socket_dir, self.uid, self.gid)
        self._run([os.path.join(self.bin, "initdb"), "-D", self.data, "-U", self.SUPERUSER,
                   "--auth=trust", "-E", "UTF8", "--locale=C", "--no-sync"])
        self.port = free_port()
        self.start()
        self.psql("CREATE DATABASE " + self.DATABASE, database="postgres")
        return self

    def __exit__(self, *exc):
        try:
            self.stop()
        finally:
            shutil.rmtree(self.folder, ignore_errors=True)
        return False

    def start(self):
        opts = "-c listen_addresses=127.0.0.1 -c port=%d -k %s -c fsync=off" % (
            self.port, self.socket_dir)
        self._run([os.path.join(self.bin, "pg_ctl"), "-D", self.data, "-w", "-t", "60",
                   "-l", os.path.join(self.folder, "server.log"), "-o", opts, "start"])
        self.running = True

    def stop(self, mode="fast"):
        if not self.running:
            return
        self._run([os.path.join(self.bin, "pg_ctl"), "-D", self.data, "-w", "-t", "60",
                   "-m", mode, "stop"], check=False)
        self.running = False

    def _run(self, argv, check=True):
        p = subprocess.run(self.as_user + argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           text=True, cwd=self.folder)
        if check and p.returncode != 0:
            raise RuntimeError("%s failed (%d):\n%s" % (argv[0], p.returncode, p.stdout))
        return p

    # -- use ----------------------------------------------------------------
    def conninfo(self, user=None, database=None, tcp=True):
        """A libpq connection string: over TCP to 127.0.0.1, or the socket."""
        host = "127.0.0.1" if tcp else self.socket_dir
        return "host=%s port=%d dbname=%s user=%s" % (
            host, self.port, database or self.DATABASE, user or self.SUPERUSER)

    def psql(self, sql, user=None, database=None, check=True, params=None):
        """Runs `sql` through psql over the socket; returns (rc, output).
        `params` are psql variables (-v name=value), for :'name' in sql."""
        argv = ["psql", "-X", "-q", "-At", "-v", "ON_ERROR_STOP=1",
                "-h", self.socket_dir, "-p", str(self.port),
                "-U", user or self.SUPERUSER, "-d", database or self.DATABASE]
        for k, v in (params or {}).items():
            argv += ["-v", "%s=%s" % (k, v)]
        p = subprocess.run(argv, input=sql, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           text=True)
        if check and p.returncode != 0:
            raise RuntimeError("psql failed (%d): %s\n%s" % (p.returncode, sql, p.stderr))
        return p.returncode, p.stdout + p.stderr

    def query(self, sql, **kw):
        """The rows of `sql`, each a list of its columns as text."""
        _, out = self.psql(sql, **kw)
        return [line.split("|") for line in out.splitlines() if line]
