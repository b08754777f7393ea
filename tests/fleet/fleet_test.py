#!/usr/bin/env python3
"""Several offices, one catalog server: the offices' catalogs pushed to a
PostgreSQL server of the test's own (pgserver.py), against the real mvra.

    fleet_test.py MVRA

Each case makes a database of its own on one server. Skipped (77) without
PostgreSQL unless MVRA_REQUIRE_PG=1.
"""
import json
import os
import random
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pgserver import PgServer  # noqa: E402

MVRA = None
OFFICES = ("north", "south", "east")


def role_of(office):
    return "depot_" + office


class Office:
    """One office: its folder, settings, cards and local catalog."""

    def __init__(self, root, name, server):
        self.name = name
        self.work = os.path.join(root, name)
        os.makedirs(os.path.join(self.work, "log"))
        self.ini = os.path.join(self.work, "mvra.ini")
        self.set_server(server)
        self.cards = 0

    def set_server(self, server, office=None):
        lines = ["[PathName]", "FilePath=" + os.path.join(self.work, "log"),
                 "DataFolder=" + os.path.join(self.work, "data"), "LanguageFile=", "[Catalog]"]
        if server is not None:
            lines.append("Server=" + server)
        lines.append("Office=" + (self.name if office is None else office))
        with open(self.ini, "w") as f:
            f.write("\n".join(lines) + "\n")

    def run(self, *args, env=None):
        return subprocess.run([MVRA] + list(args) + ["--ini", self.ini], cwd=self.work,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              env=env, timeout=600)

    def new_card(self, seed, start):
        self.cards += 1
        card = os.path.join(self.work, "card%d.img" % self.cards)
        subprocess.run([MVRA, "simulate-card", card, "--days", "3", "--seed", str(seed),
                        "--start", start, "--force"], check=True, stdout=subprocess.DEVNULL,
                       cwd=self.work)
        return card

    def import_popen(self, card):
        env = dict(os.environ, VEXIO_CARD=card)
        return subprocess.Popen([MVRA, "import", "--ini", self.ini], cwd=self.work, env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def import_card(self, card):
        p = self.import_popen(card)
        out, err = p.communicate(timeout=600)
        check(p.returncode == 0, "%s: import failed: %s" % (self.name, err))
        return err

    def catalog_db(self):
        return os.path.join(self.work, "data", "mvra-catalog.sqlite")

    def local_records(self):
        """path -> (size, mtime) of the local catalog's records."""
        with sqlite3.connect(self.catalog_db()) as db:
            return {p: (s, m) for p, s, m in db.execute("SELECT path, size, mtime FROM records")}

    def queued(self):
        with sqlite3.connect(self.catalog_db()) as db:
            return db.execute("SELECT count(*) FROM queue").fetchone()[0]


class Failed(Exception):
    pass


def check(cond, what):
    if not cond:
        raise Failed(what)


def server_records(pg, db, office, table="records"):
    """key -> (size, mtime) of the live rows the server holds for `office`,
    and the number of rows per key (the primary key makes it one)."""
    rows = pg.query("SELECT key, (content->>'size'), (content->>'mtime') FROM mvra.%s "
                    "WHERE office = :'office' AND NOT deleted" % table,
                    database=db, params={"office": office})
    got = {}
    for key, size, mtime in rows:
        check(key not in got, "%s: %s twice on the server" % (office, key))
        got[key] = (int(size), int(mtime)) if size else None
    return got


def expect_in_step(pg, db, office):
    """The server holds every record of the office's catalog, once, as the
    catalog holds it, and nothing more; its findings and days too."""
    local = office.local_records()
    check(len(local) > 0, "%s: nothing catalogued" % office.name)
    remote = server_records(pg, db, office.name)
    missing = sorted(set(local) - set(remote))
    extra = sorted(set(remote) - set(local))
    check(not missing, "%s: not on the server: %s" % (office.name, missing[:3]))
    check(not extra, "%s: on the server, gone locally: %s" % (office.name, extra[:3]))
    for key, stamp in local.items():
        check(remote[key] == stamp, "%s: %s is %s on the server, %s locally" % (
            office.name, key, remote[key], stamp))
    for table in ("findings", "days"):
        keys = set(server_records(pg, db, office.name, table))
        check(keys == set(local), "%s: %s rows are not those of the records" % (office.name, table))
    check(office.queued() == 0, "%s: rows left in the queue" % office.name)


class Fleet:
    """A database on the server with the schema, the offices' roles mapped."""

    def __init__(self, pg, root, db, offices=OFFICES, init=True):
        self.pg = pg
        self.db = db
        pg.psql("CREATE DATABASE " + db, database="postgres")
        self.owner = Office(root, db + "-owner", pg.conninfo(database=db))
        if init:
            r = self.owner.run("catalog", "--init-server")
            check(r.returncode == 0, "--init-server failed: " + r.stderr)
        self.offices = []
        for name in offices:
            if init:
                r = self.owner.run("catalog", "--add-office", name, "--role", role_of(name))
                check(r.returncode == 0, "--add-office failed: " + r.stderr)
            self.offices.append(Office(os.path.join(root, db), name,
                                       pg.conninfo(user=role_of(name), database=db)))


# -- cases --------------------------------------------------------------------

def three_offices_side_by_side(pg, root):
    fleet = Fleet(pg, root, "side")
    for rnd in range(3):
        start = "2025-0%d-01" % (rnd + 3)
        cards = [o.new_card(seed=10 * rnd + k + 1, start=start)
                 for k, o in enumerate(fleet.offices)]
        running = [o.import_popen(c) for o, c in zip(fleet.offices, cards)]
        for o, p in zip(fleet.offices, running):
            _, err = p.communicate(timeout=600)
            check(p.returncode == 0, "%s: import failed: %s" % (o.name, err))
            check("catalog server" not in err, "%s: push complained: %s" % (o.name, err))
        for o in fleet.offices:
            expect_in_step(fleet.pg, fleet.db, o)
    # An office's records are its own: the same paths never mix offices.
    total = int(pg.query("SELECT count(*) FROM mvra.records WHERE NOT deleted",
                         database=fleet.db)[0][0])
    check(total == sum(len(o.local_records()) for o in fleet.offices),
          "the server holds rows of no office's catalog")


def server_stopped_midway(pg, root):
    fleet = Fleet(pg, root, "stopped", offices=("north",))
    office = fleet.offices[0]
    office.import_card(office.new_card(seed=3, start="2025-01-06"))
    # The server goes away while the next imports push.
    cards = [office.new_card(seed=4 + k, start="2025-02-%02d" % (3 + 5 * k)) for k in range(3)]
    running = office.import_popen(cards[0])
    time.sleep(random.uniform(0.0, 0.3))
    pg.stop(mode="immediate")
    _, err = running.communicate(timeout=600)
    check(running.returncode == 0, "import failed with the server stopping: " + err)
    for card in cards[1:]:
        err = office.import_card(card)
        said = [line for line in err.splitlines() if "does not answer" in line]
        check(len(said) == 1, "the server down is not said once: %r" % err)
    check(office.queued() > 0, "nothing queued while the server was down")
    # What is queued now is kept aside, to be queued again below as a
    # crash between the server's commit and the local mark leaves it.
    with sqlite3.connect(office.catalog_db()) as db:
        db.execute("CREATE TABLE saved AS SELECT * FROM queue")
    pg.start()
    r = office.run("catalog")
    check(r.returncode == 0 and "catalog server" not in r.stderr, "catalog: " + r.stderr)
    expect_in_step(pg, fleet.db, office)

    def revisions():
        return pg.query("SELECT key, revision, md5(content::text) FROM mvra.records "
                        "ORDER BY key", database=fleet.db)
    pushed = revisions()
    with sqlite3.connect(office.catalog_db()) as db:
        db.execute("INSERT INTO queue SELECT * FROM saved")
    r = office.run("catalog")
    check(r.returncode == 0 and office.queued() == 0, "pushing again: " + r.stderr)
    check(revisions() == pushed, "rows pushed twice changed the server")
    expect_in_step(pg, fleet.db, office)
    # Older revisions arriving after newer ones change nothing either.
    r = office.run("catalog", "--rebuild")
    check(r.returncode == 0, "catalog --rebuild: " + r.stderr)
    newer = revisions()
    check(newer != pushed, "a rebuild pushed no newer revisions")
    with sqlite3.connect(office.catalog_db()) as db:
        db.execute("INSERT INTO queue SELECT * FROM saved")
    r = office.run("catalog")
    check(r.returncode == 0 and revisions() == newer, "older revisions replaced newer ones")


def push_killed(pg, root):
    fleet = Fleet(pg, root, "killed", offices=("south",))
    office = fleet.offices[0]
    for k in range(5):
        office.import_card(office.new_card(seed=20 + k, start="2025-05-%02d" % (1 + 4 * k)))
    t0 = time.monotonic()
    r = office.run("catalog", "--rebuild")
    check(r.returncode == 0, "catalog --rebuild: " + r.stderr)
    full = time.monotonic() - t0
    files = sorted(office.local_records())
    for n in range(20):
        if n == 10:
            # A record gone: its rows become tombstones, also when killed.
            os.remove(files[0])
        p = subprocess.Popen([MVRA, "catalog", "--rebuild", "--ini", office.ini], cwd=office.work,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Anywhere in the run, and half of the times where it pushes, at its end.
        time.sleep(random.uniform(0.0, full * 1.1) if n % 2 else random.uniform(0.7, 1.05) * full)
        p.send_signal(signal.SIGKILL)
        p.wait()
    r = office.run("catalog")
    check(r.returncode == 0 and "catalog server" not in r.stderr, "catalog: " + r.stderr)
    expect_in_step(pg, fleet.db, office)
    gone = pg.query("SELECT deleted FROM mvra.records WHERE office = 'south' AND key = :'k'",
                    database=fleet.db, params={"k": files[0]})
    check(gone == [["t"]], "the removed record is not a tombstone: %r" % gone)


def rows_of_another_office(pg, root):
    fleet = Fleet(pg, root, "rls", offices=("north", "south"))
    for k, o in enumerate(fleet.offices):
        o.import_card(o.new_card(seed=40 + k, start="2025-06-02"))
    def snapshot():
        return pg.query("SELECT office, key, revision, deleted, md5(content::text) FROM mvra.records "
                        "ORDER BY office, key", database=fleet.db)
    before = snapshot()
    check(any(r[0] == "south" for r in before), "no rows of south")
    key = [r[1] for r in before if r[0] == "south"][0]
    attempts = [
        "UPDATE mvra.records SET revision = revision + 1000 WHERE office = 'south'",
        "UPDATE mvra.records SET office = 'north' WHERE office = 'south'",
        "DELETE FROM mvra.records WHERE office = 'south'",
        "DELETE FROM mvra.findings",
        "INSERT INTO mvra.records (office, key, revision) VALUES ('south', 'x', 1)",
        "INSERT INTO mvra.records AS t (office, key, revision) VALUES ('south', :'k', "
        "9223372036854775807) ON CONFLICT (office, key) DO UPDATE SET revision = excluded.revision",
        "UPDATE mvra.offices SET office = 'north' WHERE office = 'south'",
    ]
    for sql in attempts:
        pg.psql(sql, user=role_of("north"), database=fleet.db, check=False, params={"k": key})
    check(snapshot() == before, "north's role changed south's rows")
    # Its own rows it may change.
    rc, out = pg.psql("UPDATE mvra.records SET revision = revision WHERE office = 'north' "
                      "RETURNING 1", user=role_of("north"), database=fleet.db, check=False)
    check(rc == 0 and out.strip() != "", "north's role cannot change its own rows: " + out)
    # Head office reads every office and writes nothing.
    pg.psql("DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'auditor') THEN "
            "CREATE ROLE auditor LOGIN IN ROLE mvra_head; END IF; END $$", database=fleet.db)
    seen = pg.query("SELECT DISTINCT office FROM mvra.records ORDER BY 1", user="auditor",
                    database=fleet.db)
    check(seen == [["north"], ["south"]], "head office does not see every office: %r" % seen)
    rc, _ = pg.psql("DELETE FROM mvra.records", user="auditor", database=fleet.db, check=False)
    check(rc != 0 and snapshot() == before, "head office deleted rows")
    # An office configured with another office's name is refused, and keeps its queue.
    north = fleet.offices[0]
    north.set_server(pg.conninfo(user=role_of("north"), database=fleet.db), office="south")
    r = north.run("catalog")
    check(r.returncode == 0 and "row-level security" in r.stderr,
          "pushing as another office: %s" % r.stderr)
    check(snapshot() == before and north.queued() > 0, "rows pushed under another office")


def migration_from_first_version(pg, root):
    fleet = Fleet(pg, root, "migrate", offices=("east",), init=False)
    r = fleet.owner.run("catalog", "--init-server", "--print")
    check(r.returncode == 0 and "-- version 2" in r.stdout, "--print: " + r.stderr)
    first = r.stdout.split("-- version 2")[0]
    pg.psql(first, database=fleet.db)
    pg.psql("CREATE TABLE IF NOT EXISTS pg_temp.x (); SELECT mvra.add_office('east', :'r')",
            database=fleet.db, params={"r": role_of("east")})
    pg.psql("INSERT INTO mvra.records (office, key, revision, content) VALUES "
            "('east', '/kept.bin', 5, '{\"size\": 1, \"mtime\": 2}')", database=fleet.db)
    office = fleet.offices[0]
    err = office.import_card(office.new_card(seed=50, start="2025-07-07"))
    check("--init-server" in err and "version 1" in err,
          "an office on a version 1 server is not told to migrate: " + err)
    check(office.queued() > 0, "the rows left the queue unpushed")
    r = fleet.owner.run("catalog", "--init-server")
    check(r.returncode == 0 and "from version 1 to 2" in r.stdout, "migration: %s %s" % (
        r.stdout, r.stderr))
    kept = pg.query("SELECT key, revision FROM mvra.records", database=fleet.db)
    check(kept == [["/kept.bin", "5"]], "rows of version 1 not kept: %r" % kept)
    r = office.run("catalog")
    check(r.returncode == 0 and "catalog server" not in r.stderr, "catalog: " + r.stderr)
    pg.psql("DELETE FROM mvra.records WHERE key = '/kept.bin'", database=fleet.db)
    expect_in_step(pg, fleet.db, office)
    # A server of a later mvra: this one writes nothing, and --init-server leaves it.
    pg.psql("UPDATE mvra.schema_version SET version = 3", database=fleet.db)
    before = pg.query("SELECT count(*), max(revision) FROM mvra.records", database=fleet.db)
    r = office.run("catalog", "--rebuild")
    check(r.returncode == 0 and "later than this mvra" in r.stderr, "later server: " + r.stderr)
    check(pg.query("SELECT count(*), max(revision) FROM mvra.records", database=fleet.db) == before,
          "an older mvra wrote to a later server")
    r = fleet.owner.run("catalog", "--init-server")
    check(r.returncode != 0 and "later" in r.stderr, "--init-server on a later server: " + r.stderr)


def tls_and_password(pg, root):
    secret = "Pa55-not-to-be-seen"
    office = Office(root, "tls", None)
    office.run("catalog")
    cases = [
        # (Server=, what the message says)
        ("host=db.example.com dbname=fleet user=x password=" + secret, "sslmode=verify-full"),
        ("postgresql://x:%s@db.example.com/fleet" % secret, "sslmode=verify-full"),
        ("host=db.example.com dbname=fleet user=x sslmode=prefer password=" + secret,
         "does not require TLS"),
        ("host=10.1.2.3,127.0.0.1 dbname=fleet password=" + secret, "sslmode=verify-full"),
        # A local server that is not there: named, its password not.
        ("host=127.0.0.1 port=%d dbname=fleet user=x password=%s" % (pg.port + 1 if pg.port < 65535
                                                                      else 1, secret),
         "does not answer"),
        ("host=127.0.0.1 dbname='fleet password=%s" % secret, "not a libpq connection string"),
    ]
    for server, said in cases:
        office.set_server(server)
        # Something queued, so that the push is tried.
        office.import_card(office.new_card(seed=60, start="2025-08-04"))
        for args in (("catalog",), ("catalog", "--init-server"),
                     ("catalog", "--add-office", "a", "--role", "b")):
            r = office.run(*args)
            text = r.stdout + r.stderr
            check(said in text, "%s with %r: %r" % (args, server.replace(secret, "***"), text))
            check(secret not in text and secret not in read_logs(office),
                  "the password was shown by %s" % (args,))
            if args == ("catalog",):
                check(r.returncode == 0, "catalog failed over the server: " + r.stderr)
                check(len([l for l in r.stderr.splitlines() if said in l]) == 1,
                      "not said once: " + r.stderr)
            else:
                check(r.returncode != 0, "%s succeeded: %s" % (args, text))
    # A server without this office's name is said, even with nothing queued.
    office.set_server(pg.conninfo(database="postgres"), office="")
    r = office.run("catalog")
    check(r.returncode == 0 and "Office= is not" in r.stderr, "no office: " + r.stderr)
    # TLS is not asked of the loopback or a socket.
    office.set_server(pg.conninfo(tcp=False, database="postgres"))
    r = office.run("catalog", "--init-server")
    check("sslmode" not in r.stderr, "TLS asked of a local socket: " + r.stderr)


def read_logs(office):
    text = ""
    for folder, _, names in os.walk(office.work):
        for n in names:
            if n.endswith((".log", ".ini", ".txt")) and n != "mvra.ini":
                with open(os.path.join(folder, n), errors="replace") as f:
                    text += f.read()
    return text


CASES = [three_offices_side_by_side, server_stopped_midway, push_killed,
         rows_of_another_office, migration_from_first_version, tls_and_password]


def main():
    global MVRA
    if len(sys.argv) < 2:
        print("usage: fleet_test.py MVRA [CASE...]", file=sys.stderr)
        return 2
    MVRA = os.path.abspath(sys.argv[1])
    wanted = sys.argv[2:]
    root = tempfile.mkdtemp(prefix="mvra-fleet-")
    failures = 0
    try:
        with PgServer() as pg:
            for name in OFFICES:
                pg.psql("CREATE ROLE %s LOGIN" % role_of(name), database="postgres")
            for case in CASES:
                if wanted and case.__name__ not in wanted:
                    continue
                if not pg.running:
                    pg.start()
                try:
                    case(pg, root)
                    print("ok   " + case.__name__)
                except Exception:  # noqa: BLE001 -- every case runs, each failure is shown
                    failures += 1
                    print("FAIL " + case.__name__)
                    traceback.print_exc()
    finally:
        shutil.rmtree(root, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
