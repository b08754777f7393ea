#!/usr/bin/env python3
"""Head office reads the fleet: two offices push to a PostgreSQL server of
the test's own (pgserver.py), and head office's list, check and report
--all-offices and mvra serve's office filter read what they pushed, each
row with its office, against the real mvra.

    read_test.py MVRA

Skipped (77) without PostgreSQL unless MVRA_REQUIRE_PG=1.
"""
import csv
import http.client
import io
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import traceback
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pgserver import PgServer  # noqa: E402

MVRA = None
DB = "offices"
HEAD_ROLE = "auditor"
USER, PASSWORD = "head", "compliance-officer-1"


class Failed(Exception):
    pass


def check(cond, what):
    if not cond:
        raise Failed(what)


class Office:
    """A folder with its settings, data folder and card."""

    def __init__(self, root, name, server, office=None):
        self.name = name
        self.work = os.path.join(root, name)
        os.makedirs(os.path.join(self.work, "log"), exist_ok=True)
        self.data = os.path.join(self.work, "data")
        self.ini = os.path.join(self.work, "mvra.ini")
        self.write_ini(server, office if office is not None else name)

    def write_ini(self, server, office):
        lines = ["[General]", "AdminName1=" + USER, "AdminPass1=" + PASSWORD, "[PathName]",
                 "FilePath=" + os.path.join(self.work, "log"), "DataFolder=" + self.data,
                 "LanguageFile=", "[Catalog]"]
        if server is not None:
            lines.append("Server=" + server)
        if office:
            lines.append("Office=" + office)
        with open(self.ini, "w") as f:
            f.write("\n".join(lines) + "\n")

    def run(self, *args):
        return subprocess.run([MVRA] + list(args) + ["--ini", self.ini], cwd=self.work,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              timeout=600)

    def import_card(self, seed, start):
        card = os.path.join(self.work, "card-%d.img" % seed)
        subprocess.run([MVRA, "simulate-card", card, "--days", "4", "--seed", str(seed),
                        "--start", start, "--force"], check=True, stdout=subprocess.DEVNULL)
        p = subprocess.run([MVRA, "import", "--ini", self.ini], cwd=self.work,
                           env=dict(os.environ, VEXIO_CARD=card), stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, text=True, timeout=600)
        check(p.returncode == 0, "%s: import failed: %s" % (self.name, p.stderr))
        check("catalog server" not in p.stderr, "%s: push complained: %s" % (self.name, p.stderr))

    def json(self, *args):
        r = self.run(*args)
        check(r.returncode == 0, "%s %s: %s" % (self.name, args, r.stderr))
        return json.loads(r.stdout)


def without(row, *keys):
    return {k: v for k, v in row.items() if k not in keys}


def make_fleet(pg, root):
    """North and south push a card each; head office reads as a mvra_head role."""
    pg.psql("CREATE DATABASE " + DB, database="postgres")
    owner = Office(root, "owner", pg.conninfo(database=DB), office="")
    r = owner.run("catalog", "--init-server")
    check(r.returncode == 0, "--init-server: " + r.stderr)
    offices = []
    for name, seed in (("north", 3), ("south", 5)):
        role = "depot_" + name
        pg.psql("CREATE ROLE %s LOGIN" % role, database="postgres")
        r = owner.run("catalog", "--add-office", name, "--role", role)
        check(r.returncode == 0, "--add-office: " + r.stderr)
        office = Office(root, name, pg.conninfo(user=role, database=DB))
        # The two cards share driver codes: the totals must stay each office's.
        office.import_card(seed, "2025-03-03")
        offices.append(office)
    pg.psql("CREATE ROLE %s LOGIN IN ROLE mvra_head" % HEAD_ROLE, database="postgres")
    head = Office(root, "head", pg.conninfo(user=HEAD_ROLE, database=DB), office="head")
    return offices, head


# -- cases --------------------------------------------------------------------

def list_and_check_every_office(pg, root, offices, head):
    listed = head.json("list", "--all-offices", "--json")["records"]
    for office in offices:
        own = office.json("list", "--json")["records"]
        check(len(own) > 0, "%s lists nothing" % office.name)
        theirs = [without(r, "office") for r in listed if r.get("office") == office.name]
        check(theirs == own, "%s: head office lists %r, the office %r" % (
            office.name, theirs[:1], own[:1]))
    check({r.get("office") for r in listed} == {o.name for o in offices},
          "offices listed: %r" % {r.get("office") for r in listed})

    found = head.json("check", "--all-offices", "--json")
    for office in offices:
        own = office.json("check", office.data, "--json")
        check(len(own["findings"]) > 0, "%s: no findings to compare" % office.name)
        theirs = [without(f, "office") for f in found["findings"] if f["office"] == office.name]
        check(theirs == own["findings"], "%s: head office finds %d, the office %d" % (
            office.name, len(theirs), len(own["findings"])))
        check(found["rules"] == own["rules"], "the rules differ")

    # CSV: the office's own columns, then "office".
    for args, own_args in ((("list",), ("list",)), (("check",), ("check", offices[0].data))):
        r = head.run(*args, "--all-offices", "--csv")
        check(r.returncode == 0, "%s --csv: %s" % (args, r.stderr))
        rows = list(csv.reader(io.StringIO(r.stdout.lstrip("\ufeff"))))
        own = list(csv.reader(io.StringIO(offices[0].run(*own_args, "--csv").stdout.lstrip("\ufeff"))))
        check(rows[0] == own[0] + ["office"], "%s --csv header: %r" % (args, rows[0]))
        north = [row[:-1] for row in rows[1:] if row[-1] == "north"]
        check(north == own[1:], "%s --csv: north's rows differ from its own" % (args,))

    # Totals are each office's own, even for a driver both offices have.
    totals = head.json("list", "--all-offices", "--by", "driver", "--json")["totals"]
    for office in offices:
        own = office.json("list", "--by", "driver", "--json")["totals"]
        theirs = [without(t, "office") for t in totals if t["office"] == office.name]
        check(theirs == own, "%s: totals by driver differ" % office.name)

    # Text: an office column first.
    r = head.run("list", "--all-offices")
    check(r.returncode == 0 and r.stdout.splitlines()[0].startswith("office"), r.stdout[:200])
    check(any(line.startswith("south") for line in r.stdout.splitlines()), r.stdout[:400])

    # Findings of a record alone cannot be remade without the file.
    r = head.run("check", "--all-offices", "--speed-limit", "70")
    check(r.returncode != 0 and "speed-limit=90" in r.stderr, "other limits: " + r.stderr)
    # The rules over several records take any limits.
    strict = head.json("check", "--all-offices", "--json", "--binding-time", "1h")
    check(len(strict["findings"]) > len(found["findings"]), "--binding-time made no finding")


def report_of_every_office(pg, root, offices, head):
    out = os.path.join(head.work, "fleet.html")
    r = head.run("report", "--all-offices", "-o", out)
    check(r.returncode == 0, "report: " + r.stderr)
    with open(out, encoding="utf-8") as f:
        html = f.read()
    for office in offices:
        check("Office %s</h2>" % office.name in html, "no pages of " + office.name)
        check(re.search(r'class="file">%s: [0-9_]+\.bin' % office.name, html),
              "no finding named with " + office.name)
    r = head.run("report", "--all-offices", "-o", out)
    check(r.returncode != 0, "an existing report was replaced without --force")


def without_a_server(pg, root, offices, head):
    lone = Office(root, "lone", None, office="")
    for args in (("list",), ("check",), ("report", "-o", os.path.join(lone.work, "r.html"))):
        r = lone.run(*args, "--all-offices")
        check(r.returncode == 2 and "[Catalog] Server=" in r.stderr, "%s: %d %s" % (
            args, r.returncode, r.stderr))
    check(not os.path.exists(os.path.join(lone.work, "r.html")), "a report without a server")
    # --all-offices takes no folder.
    r = head.run("list", offices[0].data, "--all-offices")
    check(r.returncode == 2, "a folder with --all-offices: " + r.stderr)


def server_not_answering(pg, root, offices, head):
    pg.stop(mode="immediate")
    try:
        out = os.path.join(head.work, "down.html")
        for args in (("list", "--json"), ("check",), ("report", "-o", out)):
            r = head.run(*args, "--all-offices")
            check(r.returncode == 1 and "does not answer" in r.stderr, "%s: %d %s" % (
                args, r.returncode, r.stderr))
            check(r.stdout == "", "%s printed with the server down: %r" % (args, r.stdout[:200]))
        check(not os.path.exists(out), "a report with the server down")
        # An office lists its own as ever.
        r = offices[0].run("list")
        check(r.returncode == 0, "the office's own list with the server down: " + r.stderr)
    finally:
        pg.start()


def rows_the_server_holds_badly(pg, root, offices, head):
    """What an office pushed is outside text to head office: rows of the
    wrong shape are left out, named, and never stop the others."""
    north = offices[0]
    good = head.json("list", "--all-offices", "--json")["records"]
    some = next(r for r in good if r["office"] == "north")
    content = json.loads(pg.query("SELECT content FROM mvra.records WHERE office = 'north' AND "
                                  "key = :'k'", database=DB, params={"k": some["file"]})[0][0])
    bad = {
        "/bad/not-an-object.bin": [],
        "/bad/path-a-number.bin": dict(content, path=5),
        "/bad/name-not-hex.bin": dict(content, driver_name="ZZ"),
        "/bad/start-too-big.bin": dict(content, start=2 ** 40),
        "/bad/name-too-long.bin": dict(content, driver_name="41" * 5000),
        "/bad/stops-cut.bin": dict(content, stops="00112233"),
    }
    # Each its own operation, so that none is taken for a copy of another.
    for k, doc in enumerate(bad.values()):
        if isinstance(doc, dict):
            doc["rec_start"] = content["rec_start"] + 7200 * (k + 1)
    role = "depot_north"
    try:
        for key, doc in bad.items():
            pg.psql("INSERT INTO mvra.records (office, key, revision, content) VALUES "
                    "('north', :'k', 1, :'c')", user=role, database=DB,
                    params={"k": key, "c": json.dumps(doc)})
        pg.psql("INSERT INTO mvra.findings (office, key, revision, content) VALUES "
                "('north', :'k', 1, :'c')", user=role, database=DB,
                params={"k": "/bad/stops-cut.bin",
                        "c": json.dumps({"findings": [{"rule": "no-such-rule"}]})})
        r = head.run("list", "--all-offices", "--json")
        check(r.returncode == 0, "list with bad rows: %d %s" % (r.returncode, r.stderr))
        doc = json.loads(r.stdout)
        listed = {x["file"] for x in doc["records"]}
        check({x["file"] for x in good} <= listed, "good rows lost to bad ones")
        unreadable = {x["file"] for x in doc["unreadable"]}
        for key in ("/bad/not-an-object.bin", "/bad/path-a-number.bin", "/bad/name-not-hex.bin",
                    "/bad/start-too-big.bin"):
            check(key in unreadable and key not in listed, "%s: not left out" % key)
        # A name longer than its field is cut to it, as the file's would be.
        long_name = [x for x in doc["records"] if x["file"] == "/bad/name-too-long.bin"]
        check(long_name and len(long_name[0]["driver"]["name"]) < 100, "a long name not cut")
        # The check leaves out what it cannot check, says so, and fails.
        r = head.run("check", "--all-offices", "--json")
        check(r.returncode == 1 and "/bad/stops-cut.bin" in r.stderr,
              "check with a row without rule data: %d %s" % (r.returncode, r.stderr))
        check(len(json.loads(r.stdout)["findings"]) > 0, "no findings of the good rows")
    finally:
        pg.psql("DELETE FROM mvra.records WHERE key LIKE '/bad/%'; "
                "DELETE FROM mvra.findings WHERE key LIKE '/bad/%'", database=DB)


# -- serve --------------------------------------------------------------------

class Serve:
    def __init__(self, office):
        err_path = os.path.join(office.work, "serve.err")
        with open(err_path, "wb") as err:
            self.p = subprocess.Popen([MVRA, "serve", "--ini", office.ini, "--listen",
                                       "127.0.0.1:0"], stdout=subprocess.PIPE, stderr=err,
                                      cwd=office.work)
        line = self.p.stdout.readline().decode()
        m = re.match(r"listening on http://([^/:]+):(\d+)/\n$", line)
        if not m:
            self.stop()
            with open(err_path) as f:
                raise Failed("mvra serve did not start: %r %s" % (line, f.read()))
        self.host, self.port = m.group(1), int(m.group(2))
        self.cookie = None
        a = self.request("POST", "/api/v1/login", {"user": USER, "password": PASSWORD})
        check(a[0] == 200, "login: %r" % (a,))

    def request(self, method, path, body=None):
        h = {}
        if self.cookie:
            h["Cookie"] = self.cookie
        if body is not None:
            body = json.dumps(body)
            h["Content-Type"] = "application/json"
        c = http.client.HTTPConnection(self.host, self.port, timeout=60)
        try:
            c.request(method, path, body=body, headers=h)
            r = c.getresponse()
            data = r.read().decode("utf-8")
            if r.getheader("Set-Cookie"):
                self.cookie = r.getheader("Set-Cookie").split(";")[0]
            return r.status, data
        finally:
            c.close()

    def get_json(self, path):
        status, body = self.request("GET", path)
        return status, (json.loads(body) if body.startswith("{") else body)

    def stop(self):
        self.p.send_signal(signal.SIGTERM)
        self.p.wait(timeout=60)
        self.p.stdout.close()


def serve_office_filter(pg, root, offices, head):
    north, south = offices
    # Served at head office, whose role reads every office (an office's
    # role sees its own rows only): its own records as ever, and the fleet
    # through the filter.
    s = Serve(head)
    try:
        status, own = s.get_json("/api/v1/records")
        check(status == 200 and own["records"] == [], "without office=: %r" % (own,))
        status, everyone = s.get_json("/api/v1/records?office=all")
        check(status == 200, "office=all: %r" % (everyone,))
        check({r["office"] for r in everyone["records"]} == {"north", "south"},
              "office=all lists %r" % {r.get("office") for r in everyone["records"]})
        status, only = s.get_json("/api/v1/records?office=south")
        check(status == 200 and only["records"] and
              all(r["office"] == "south" for r in only["records"]), "office=south: %r" % (only,))
        check([without(r, "office", "id") for r in only["records"]] ==
              [without(r, "id") for r in south.json("list", "--json")["records"]],
              "office=south is not south's own listing")

        status, found = s.get_json("/api/v1/findings?office=south")
        check(status == 200 and found["findings"] and
              all(f["office"] == "south" for f in found["findings"]), "findings: %r" % (found,))
        status, totals = s.get_json("/api/v1/totals?office=south&by=driver&per=day")
        check(status == 200, "totals of south: %r" % (totals,))
        status, _ = s.get_json("/api/v1/totals?office=all")
        check(status == 400, "totals of every office: %d" % status)
        for bad in ("no%20such", "..%2Fetc", "x" * 65, "a%27b"):
            for route in ("records", "findings", "totals"):
                status, body = s.get_json("/api/v1/%s?office=%s" % (route, bad))
                check(status == 400 and body.get("field") == "office",
                      "%s office=%s: %d %r" % (route, bad, status, body))

        # The pages: an office column, and another office's record page.
        status, page = s.request("GET", "/records?office=all")
        check(status == 200 and '<td class="office">south</td>' in page, "records page")
        status, page = s.request("GET", "/check?office=south")
        check(status == 200 and '<td class="office">south</td>' in page, "check page")
        status, page = s.request("GET", "/totals?office=south")
        check(status == 200 and "office" in page, "totals page")
        other = only["records"][0]
        status, page = s.request("GET", "/records/" + other["id"])
        check(status == 200, "south's record page: %d %s" % (status, page[:300]))
        check("is in office <b>south</b>" in page and
              os.path.basename(other["file"]) in page, "the page does not say where the file is")
        check(other["distance_km"] is not None and "%s km" % other["distance_km"] in page,
              "the page lacks the server's figures")
        # South's file exists on this computer too (the test's offices share
        # it): the page shows the server's row, never the file's decode.
        check('id="basic-info-form"' not in page and 'id="chart-title"' not in page and
              "<h2>Stops</h2>" not in page, "south's file was decoded")
        for route in ("", "/series", "/basic-info", "/backups"):
            status, _ = s.get_json("/api/v1/records/" + other["id"] + route)
            check(status == 404, "GET records/{id}%s of another office: %d" % (route, status))
    finally:
        s.stop()
    # Served where no server is set: office= is refused, the rest as ever.
    lone = Office(root, "lone-serve", None, office="")
    s = Serve(lone)
    try:
        status, body = s.get_json("/api/v1/records?office=all")
        check(status == 400 and "[Catalog] Server=" in body.get("error", ""), "no server: %r" % (body,))
        status, page = s.request("GET", "/records")
        check(status == 200 and 'name="office"' not in page, "the filter shown without a server")
    finally:
        s.stop()


CASES = [list_and_check_every_office, report_of_every_office, without_a_server,
         rows_the_server_holds_badly, serve_office_filter, server_not_answering]


def main():
    global MVRA
    if len(sys.argv) < 2:
        print("usage: read_test.py MVRA [CASE...]", file=sys.stderr)
        return 2
    MVRA = os.path.abspath(sys.argv[1])
    wanted = sys.argv[2:]
    root = tempfile.mkdtemp(prefix="mvra-fleet-read-")
    failures = 0
    try:
        with PgServer() as pg:
            offices, head = make_fleet(pg, root)
            for case in CASES:
                if wanted and case.__name__ not in wanted:
                    continue
                try:
                    case(pg, root, offices, head)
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
