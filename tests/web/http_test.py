#!/usr/bin/env python3
"""HTTP tests of mvra serve: every API route, the login and session rules,
the CSRF check, and the bad requests, each refused with nothing changed in
the data folder or on the card.

Either starts the server itself:
    http_test.py --mvra BUILD/bin/mvra --work DIR
(a scratch data folder, settings file and two simulated cards in DIR, port
0), or runs against a server already started (the Windows build under Wine):
    http_test.py --url http://127.0.0.1:PORT/ --work DIR
where DIR was prepared by `http_test.py --prepare --mvra MVRA --work DIR`
(the settings file DIR/mvra.ini, cards DIR/card1.img and DIR/card2.img).
"""
import argparse
import hashlib
import http.client
import json
import os
import re
import signal
import socket
import subprocess
import sys
import time
import unittest
import urllib.parse

ARGS = None
SERVER = None  # the Server under test

USER = "clerk"
PASSWORD = "evening-shift"


def windows_path(path):
    """A Linux path as a program under Wine names it (drive Z: is /)."""
    return "Z:" + path.replace("/", "\\")


def write_ini(work, admins, data=None, windows=False):
    data = data or os.path.join(work, "data")
    log = os.path.join(work, "log")
    if windows:
        data, log = windows_path(data), windows_path(log)
    lines = ["[General]"]
    for i, (name, password) in enumerate(admins, 1):
        lines += ["AdminName%d=%s" % (i, name), "AdminPass%d=%s" % (i, password)]
    lines += ["LeftStamp=Manager", "RightStamp=Operator", "[PathName]",
              "DataFolder=%s" % data, "FilePath=%s" % log,
              "[FileName]", "CrewMasterFile=Crew.csv", "CarMasterFile=Car.csv", ""]
    path = os.path.join(work, "mvra.ini")
    with open(path, "w") as f:
        f.write("\n".join(lines))
    return path


def prepare(mvra, work, windows=False):
    """The data folder, settings file and cards of a run."""
    os.makedirs(os.path.join(work, "data"), exist_ok=True)
    os.makedirs(os.path.join(work, "log"), exist_ok=True)
    write_ini(work, [(USER, PASSWORD)], windows=windows)
    for slot, seed in ((1, 3), (2, 5)):
        subprocess.run([mvra, "simulate-card", os.path.join(work, "card%d.img" % slot),
                        "--days", "2", "--seed", str(seed), "--force"],
                       check=True, stdout=subprocess.DEVNULL)


def snapshot(*roots):
    """Every file below `roots` with its content's hash."""
    files = {}
    for root in roots:
        if os.path.isfile(root):
            with open(root, "rb") as f:
                files[root] = hashlib.sha256(f.read()).hexdigest()
            continue
        for folder, _, names in os.walk(root):
            for n in names:
                p = os.path.join(folder, n)
                if n.endswith(".log"):
                    continue  # the library's diagnostic log grows with every call
                with open(p, "rb") as f:
                    files[p] = hashlib.sha256(f.read()).hexdigest()
    return files


class Server:
    def __init__(self, url, work, process=None, stderr_path=None):
        parsed = urllib.parse.urlparse(url)
        self.host, self.port = parsed.hostname, parsed.port
        self.work = work
        self.data = os.path.join(work, "data")
        self.process = process
        self.stderr_path = stderr_path

    @staticmethod
    def start(mvra, work, extra_env=None, ini=None, listen="127.0.0.1:0"):
        env = dict(os.environ)
        env["VEXIO_CARD"] = os.path.join(work, "card1.img")
        env["VEXIO_CARD2"] = os.path.join(work, "card2.img")
        env.update(extra_env or {})
        err_path = os.path.join(work, "serve.err")
        err = open(err_path, "wb")
        p = subprocess.Popen([mvra, "serve", "--ini", ini or os.path.join(work, "mvra.ini"),
                              "--listen", listen],
                             stdout=subprocess.PIPE, stderr=err, env=env, cwd=work)
        err.close()
        line = p.stdout.readline().decode()
        m = re.match(r"listening on (http://[^/]+/)\n$", line)
        if not m:
            p.kill()
            p.wait()
            with open(err_path) as f:
                raise RuntimeError("mvra serve did not start: %r %s" % (line, f.read()))
        return Server(m.group(1), work, p, err_path)

    def stop(self):
        if self.process is None:
            return None
        self.process.send_signal(signal.SIGTERM)
        rc = self.process.wait(timeout=60)
        self.process.stdout.close()
        return rc

    def card(self, slot):
        return os.path.join(self.work, "card%d.img" % slot)

    def connection(self):
        return http.client.HTTPConnection(self.host, self.port, timeout=60)


class Answer:
    def __init__(self, response, body):
        self.status = response.status
        self.headers = response.headers
        self.body = body

    def json(self):
        return json.loads(self.body.decode("utf-8"))


class Client:
    """One browser: its cookie and CSRF token."""

    def __init__(self, server):
        self.server = server
        self.cookie = None
        self.csrf = None

    def request(self, method, path, body=None, headers=None, csrf=True, content_type=None):
        h = dict(headers or {})
        if self.cookie:
            h["Cookie"] = self.cookie
        if csrf and self.csrf and method != "GET":
            h["X-CSRF-Token"] = self.csrf
        if isinstance(body, (dict, list)):
            body = json.dumps(body)
            h.setdefault("Content-Type", "application/json")
        if content_type:
            h["Content-Type"] = content_type
        if isinstance(body, str):
            body = body.encode("utf-8")
        c = self.server.connection()
        try:
            c.request(method, path, body=body, headers=h)
            r = c.getresponse()
            answer = Answer(r, r.read())
        finally:
            c.close()
        check_security_headers(answer, path)
        return answer

    def login(self, user=USER, password=PASSWORD):
        a = self.request("POST", "/api/v1/login", {"user": user, "password": password})
        if a.status == 200:
            cookie = a.headers["Set-Cookie"]
            self.cookie = cookie.split(";")[0]
            self.csrf = a.json()["csrf"]
        return a


def check_security_headers(answer, path):
    policy = answer.headers.get("Content-Security-Policy", "")
    problems = []
    if "default-src 'self'" not in policy or "frame-ancestors 'none'" not in policy:
        problems.append("Content-Security-Policy %r" % policy)
    if "unsafe-inline" in policy:
        problems.append("inline script or style allowed")
    if answer.headers.get("X-Content-Type-Options") != "nosniff":
        problems.append("no nosniff")
    if answer.headers.get("Referrer-Policy") != "no-referrer":
        problems.append("no Referrer-Policy")
    if problems:
        raise AssertionError("%s: %s" % (path, "; ".join(problems)))


class ServeTest(unittest.TestCase):
    """Runs against SERVER; one logged-in client shared, in order."""

    @classmethod
    def setUpClass(cls):
        cls.server = SERVER
        cls.anon = Client(SERVER)
        cls.clerk = Client(SERVER)
        a = cls.clerk.login()
        assert a.status == 200, (a.status, a.body)

    def assertUnchanged(self, before, what):
        self.assertEqual(snapshot(self.server.data, self.server.card(1), self.server.card(2)),
                         before, what + " changed a file")

    def state(self):
        return snapshot(self.server.data, self.server.card(1), self.server.card(2))

    def records(self, query=""):
        a = self.clerk.request("GET", "/api/v1/records" + query)
        self.assertEqual(a.status, 200, a.body)
        return a.json()["records"]

    def first_operation(self):
        ops = [r for r in self.records() if r["kind"] == "operation"]
        self.assertTrue(ops, "no operation record imported")
        return ops[0]

    # -- sessions -------------------------------------------------------

    def test_01_without_a_session_the_api_answers_401_and_pages_go_to_login(self):
        before = self.state()
        routes = [
            ("GET", "/api/v1/records"), ("GET", "/api/v1/findings"),
            ("GET", "/api/v1/totals"), ("GET", "/api/v1/matrix"),
            ("GET", "/api/v1/records/0123456789abcdef"),
            ("GET", "/api/v1/records/0123456789abcdef/series"),
            ("GET", "/api/v1/records/0123456789abcdef/basic-info"),
            ("PATCH", "/api/v1/records/0123456789abcdef/basic-info"),
            ("GET", "/api/v1/records/0123456789abcdef/backups"),
            ("POST", "/api/v1/records/0123456789abcdef/backups/1/restore"),
            ("GET", "/api/v1/cards/1"), ("GET", "/api/v1/cards/1/progress"),
            ("POST", "/api/v1/cards/1/import"), ("POST", "/api/v1/cards/1/init"),
            ("GET", "/api/v1/images"), ("POST", "/api/v1/images/0123456789abcdef/restore"),
            ("POST", "/api/v1/logout"), ("GET", "/api/v1/session"),
            ("GET", "/api/v1/prune"), ("POST", "/api/v1/prune"),
            ("GET", "/api/v1/names"), ("POST", "/api/v1/names/refresh"),
        ]
        for method, path in routes:
            with self.subTest(route=method + " " + path):
                a = self.anon.request(method, path, {"driver_code": 1, "force": True}
                                      if method != "GET" else None)
                self.assertEqual(a.status, 401, a.body)
        # A forged or stale cookie is no session.
        forged = Client(self.server)
        forged.cookie = "mvra_session=" + "0" * 64
        self.assertEqual(forged.request("GET", "/api/v1/records").status, 401)
        a = self.anon.request("GET", "/")
        self.assertEqual(a.status, 303)
        self.assertEqual(a.headers["Location"], "/login")
        self.assertEqual(self.anon.request("GET", "/login").status, 200)
        # A page asked for goes to the login with its path and query, so the
        # login leads back to it.
        for target in ("/records?driver=%E5%B1%B1&from=2024-04-01", "/totals?by=car&per=week"):
            with self.subTest(target=target):
                a = self.anon.request("GET", target)
                self.assertEqual(a.status, 303)
                location = urllib.parse.urlsplit(a.headers["Location"])
                self.assertEqual(location.path, "/login")
                self.assertEqual(urllib.parse.parse_qs(location.query)["next"], [target])
        self.assertUnchanged(before, "a request without a session")

    def test_02_login_gives_a_strict_http_only_cookie_and_refuses_what_is_wrong(self):
        fresh = Client(self.server)
        a = fresh.login()
        self.assertEqual(a.status, 200, a.body)
        attributes = [p.strip().lower() for p in a.headers["Set-Cookie"].split(";")]
        for wanted in ("httponly", "samesite=strict", "path=/"):
            self.assertIn(wanted, attributes)
        token = attributes[0].split("=", 1)[1]
        self.assertRegex(token, r"^[0-9a-f]{64}$")
        self.assertNotEqual(token, self.clerk.cookie.split("=", 1)[1], "tokens repeat")
        self.assertRegex(a.json()["csrf"], r"^[0-9a-f]{64}$")
        self.assertEqual(fresh.request("GET", "/api/v1/session").json()["user"], USER)
        cases = [
            ("wrong password", {"user": USER, "password": PASSWORD + "x"}, None, 401),
            ("wrong user", {"user": USER + "x", "password": PASSWORD}, None, 401),
            ("prefix of the password", {"user": USER, "password": PASSWORD[:-1]}, None, 401),
            ("empty password", {"user": USER, "password": ""}, None, 401),
            ("unknown field", {"user": USER, "password": PASSWORD, "admin": True}, None, 400),
            ("missing password", {"user": USER}, None, 400),
            ("password not a text", {"user": USER, "password": 12345678}, None, 400),
            ("malformed JSON", '{"user": "clerk", "password": ', "application/json", 400),
            ("not an object", '["clerk"]', "application/json", 400),
            ("a form, not JSON", "user=clerk&password=evening-shift",
             "application/x-www-form-urlencoded", 415),
        ]
        for what, body, ctype, status in cases:
            with self.subTest(what):
                c = Client(self.server)
                a = c.request("POST", "/api/v1/login", body, content_type=ctype)
                self.assertEqual(a.status, status, a.body)
                self.assertNotIn("Set-Cookie", a.headers)
                self.assertNotIn(PASSWORD.encode(), a.body)
        # A good login clears the count of failures from this address.
        self.assertEqual(Client(self.server).login().status, 200)

    # -- CSRF -------------------------------------------------------------

    def test_03_a_change_without_the_csrf_token_is_403_and_changes_nothing(self):
        record = self.first_operation()
        before = self.state()
        changes = [
            ("PATCH", "/api/v1/records/%s/basic-info" % record["id"], {"szEtcTollName1": "Tomei"}),
            ("POST", "/api/v1/cards/1/import", None),
            ("POST", "/api/v1/cards/2/init", {"driver_code": 7, "force": True}),
            ("POST", "/api/v1/records/%s/backups/1/restore" % record["id"], None),
            ("POST", "/api/v1/logout", None),
        ]
        for token in (None, "", "0" * 64, self.clerk.csrf[:-1]):
            for method, path, body in changes:
                with self.subTest(route=method + " " + path, token=token):
                    headers = {} if token is None else {"X-CSRF-Token": token}
                    a = self.clerk.request(method, path, body, headers=headers, csrf=False)
                    self.assertEqual(a.status, 403, a.body)
        self.assertUnchanged(before, "a change without the CSRF token")
        self.assertEqual(self.clerk.request("GET", "/api/v1/session").status, 200,
                         "a refused logout ended the session")

    # -- records ----------------------------------------------------------

    def test_04_records_list_the_imported_files_each_with_an_id(self):
        records = self.records()
        self.assertGreater(len(records), 0)
        ids = [r["id"] for r in records]
        for r in records:
            self.assertRegex(r["id"], r"^[0-9a-f]{16}$")
            self.assertNotIn(r["id"], r["file"])
        self.assertEqual(len(set(ids)), len(ids), "two records share an id")
        driver = records[0]["driver"]["code"]
        only = self.records("?driver=%d" % driver)
        self.assertTrue(only)
        self.assertTrue(all(r["driver"]["code"] == driver for r in only))
        self.assertLess(len(only), len(records), "the fixture should hold more than one driver")
        day = records[0]["date"]
        self.assertTrue(all(r["date"] == day for r in self.records("?from=%s&to=%s" % (day, day))))
        for query, status in (("?to=2024-13-40", 400), ("?from=yesterday", 400),
                              ("?path=/etc/passwd", 400), ("?driver=%zz", 400)):
            with self.subTest(query=query):
                self.assertEqual(self.clerk.request("GET", "/api/v1/records" + query).status, status)

    def test_05_a_record_is_named_by_its_id_never_by_a_path(self):
        record = self.first_operation()
        a = self.clerk.request("GET", "/api/v1/records/" + record["id"])
        self.assertEqual(a.status, 200, a.body)
        detail = a.json()
        self.assertEqual(detail["file"], record["file"])
        before = self.state()
        bad = [
            ("/api/v1/records/zz", 400), ("/api/v1/records/0123456789ABCDEF", 400),
            ("/api/v1/records/0123456789abcde", 400),
            ("/api/v1/records/..%2F..%2Fetc%2Fpasswd", 400),
            ("/api/v1/records/%2e%2e", 400), ("/api/v1/records/../records", 400),
            ("/api/v1/records/.%5C..%5Cmvra.ini", 400),
            ("/api/v1/records/" + urllib.parse.quote(record["file"], safe=""), 400),
            ("/api/v1/records/%00", 400), ("/api/v1/records/%", 400),
            ("/api/v1/records/fedcba9876543210", 404),
            ("/api/v1/records/fedcba9876543210/series", 404),
            ("/api/v1/records/fedcba9876543210/basic-info", 404),
            ("/api/v1/nothing", 404),
        ]
        for path, status in bad:
            with self.subTest(path=path):
                a = self.clerk.request("GET", path)
                self.assertEqual(a.status, status, a.body)
        self.assertUnchanged(before, "a bad record id")

    def test_06_series_keep_at_most_n_points_and_every_spike(self):
        records = [r for r in self.records() if r["kind"] == "operation"]
        for record in records[:3]:
            for n in (2, 9, 50):
                with self.subTest(record=record["id"], points=n):
                    a = self.clerk.request("GET", "/api/v1/records/%s/series?points=%d"
                                           % (record["id"], n))
                    self.assertEqual(a.status, 200, a.body)
                    s = a.json()
                    self.assertGreater(s["samples"], n)
                    for name in ("speed_kmh", "rpm", "distance_km"):
                        self.assertLessEqual(len(s[name]), n, name)
                        times = [p[0] for p in s[name]]
                        self.assertEqual(times, sorted(times), name + " out of order")
                    # The highest speed and the distance driven survive.
                    self.assertEqual(max(v for _, v in s["speed_kmh"]), record["max_speed_kmh"])
                    self.assertAlmostEqual(max(v for _, v in s["distance_km"]),
                                           record["distance_km"], places=2)
        record = records[0]
        whole = self.clerk.request("GET", "/api/v1/records/%s/series?points=100000"
                                   % record["id"]).json()
        self.assertEqual(len(whole["speed_kmh"]), whole["samples"])
        for q in ("points=1", "points=0", "points=-4", "points=abc", "points=100001",
                  "from=noon", "width=3"):
            with self.subTest(query=q):
                a = self.clerk.request("GET", "/api/v1/records/%s/series?%s" % (record["id"], q))
                self.assertEqual(a.status, 400, a.body)

    def test_06a_a_zoom_gives_the_window_as_a_decode_of_that_window(self):
        # The server keeps the last record's decoded series and cuts a zoom
        # out of it: each window must be what the CLI's decode of that
        # window exports, the distance counted from the window's start.
        if not ARGS.mvra or ARGS.url:
            self.skipTest("the CLI runs beside a server started here")
        ini = os.path.join(self.server.work, "mvra.ini")
        record = [r for r in self.records() if r["kind"] == "operation"][0]
        url = "/api/v1/records/%s/series?points=100000" % record["id"]
        times = [t for t, _ in self.clerk.request("GET", url).json()["speed_kmh"]]
        moving = [t for t, v in self.clerk.request("GET", url).json()["distance_km"] if v > 0]
        self.assertTrue(moving, "the record never moves")
        n = len(times)
        for first, last in ((times[n // 3], times[2 * n // 3]), (times[0], times[n // 2]),
                            (moving[len(moving) // 2], times[-1]), (times[n // 2], times[n // 2])):
            with self.subTest(first=first, last=last):
                bounds = {"from": first.replace("T", " "), "to": last.replace("T", " ")}
                a = self.clerk.request("GET", url + "&" + urllib.parse.urlencode(bounds))
                self.assertEqual(a.status, 200, a.body)
                zoom = a.json()
                cli = subprocess.run([ARGS.mvra, "export", native(record["file"]), "--json",
                                      "--from", bounds["from"], "--to", bounds["to"],
                                      "--ini", ini], check=True, capture_output=True)
                samples = json.loads(cli.stdout)["samples"]
                self.assertEqual(zoom["samples"], len(samples))
                self.assertEqual((zoom["start"], zoom["end"]),
                                 (samples[0]["time"], json.loads(cli.stdout)["end"]))
                for name in ("speed_kmh", "distance_km"):
                    self.assertEqual(zoom[name], [[x["time"], x[name]] for x in samples], name)
                if zoom["rpm"] is not None:
                    self.assertEqual(zoom["rpm"], [[x["time"], x["rpm"]] for x in samples])
        late = self.clerk.request("GET", url + "&from=2037-01-01")
        self.assertEqual(late.status, 404, late.body)
        self.assertIn("no data between", late.json()["error"])

    def test_07_basic_info_edits_are_checked_backed_up_and_restorable(self):
        record = self.first_operation()
        base = "/api/v1/records/%s" % record["id"]
        shown = self.clerk.request("GET", base + "/basic-info")
        self.assertEqual(shown.status, 200)
        old_toll = shown.json()["basic_info"]["szEtcTollName1"]
        before = self.state()
        refused = [
            ("a negative distance", {"lRecEndDistance": -5}, 422, "lRecEndDistance"),
            ("a text too long", {"szEtcTollName1": "x" * 200}, 422, "szEtcTollName1"),
            ("a text not in the code page", {"szEtcTollName1": "\U0001F600"}, 422,
             "szEtcTollName1"),
            ("a value neither text nor number", {"szEtcTollName1": [1]}, 422, "szEtcTollName1"),
            ("half-second flag out of range", {"lMaxSpdTime05sec": 7}, 422, "lMaxSpdTime05sec"),
            ("an unknown field", {"szTollName1": "Tomei"}, 400, "szTollName1"),
            ("one good and one refused", {"szEtcTollName2": "Ok", "lRecEndDistance": -1}, 422,
             "lRecEndDistance"),
            # A friendly name is refused under the name it was sent by.
            ("a friendly name's text too long", {"toll1": "x" * 200}, 422, "toll1"),
            ("a friendly code not a number", {"driver": "abc"}, 422, "driver"),
            ("a friendly and a record name", {"toll2": "Ok", "end-odometer": -1}, 422,
             "end-odometer"),
        ]
        for what, body, status, field in refused:
            with self.subTest(what):
                a = self.clerk.request("PATCH", base + "/basic-info", body)
                self.assertEqual(a.status, status, a.body)
                self.assertEqual(a.json()["field"], field)
        for what, body, ctype in (("malformed JSON", '{"szEtcTollName1": ', "application/json"),
                                  ("an empty object", "{}", "application/json"),
                                  ("not JSON", "szEtcTollName1=x", "text/plain")):
            with self.subTest(what):
                a = self.clerk.request("PATCH", base + "/basic-info", body, content_type=ctype)
                self.assertIn(a.status, (400, 415), a.body)
        big = {"szEtcTollName1": "x" * (70 * 1024)}
        self.assertEqual(self.clerk.request("PATCH", base + "/basic-info", big).status, 413)
        self.assertUnchanged(before, "a refused basic-info change")

        a = self.clerk.request("PATCH", base + "/basic-info", {"toll2": "中央道"})
        self.assertEqual(a.status, 200, a.body)
        self.assertEqual(a.json()["basic_info"]["szEtcTollName2"], "中央道")
        a = self.clerk.request("PATCH", base + "/basic-info", {"szEtcTollName1": "東名高速"})
        self.assertEqual(a.status, 200, a.body)
        self.assertEqual(a.json()["basic_info"]["szEtcTollName1"], "東名高速")
        self.assertEqual(self.clerk.request("GET", base + "/basic-info")
                         .json()["basic_info"]["szEtcTollName1"], "東名高速")
        backups = self.clerk.request("GET", base + "/backups").json()["backups"]
        numbered = [b for b in backups if b["number"] > 0]
        self.assertTrue(numbered, backups)
        last = max(b["number"] for b in numbered)
        for n, status in (("abc", 400), ("99999", 404), ("-1", 400)):
            with self.subTest(backup=n):
                self.assertEqual(self.clerk.request(
                    "POST", base + "/backups/%s/restore" % n).status, status)
        a = self.clerk.request("POST", base + "/backups/%d/restore" % last)
        self.assertEqual(a.status, 200, a.body)
        self.assertEqual(self.clerk.request("GET", base + "/basic-info")
                         .json()["basic_info"]["szEtcTollName1"], old_toll)
        # What the restore replaced is kept as a further backup.
        after = self.clerk.request("GET", base + "/backups").json()["backups"]
        self.assertEqual(max(b["number"] for b in after), last + 1)

    def test_08_findings_are_the_check_document(self):
        a = self.clerk.request("GET", "/api/v1/findings")
        self.assertEqual(a.status, 200, a.body)
        doc = a.json()
        self.assertIn("rules", doc)
        self.assertIn("findings", doc)
        driver = self.first_operation()["driver"]["code"]
        only = self.clerk.request("GET", "/api/v1/findings?driver=%d" % driver).json()
        for f in only["findings"]:
            self.assertEqual(f["driver"], driver)
        for q in ("?from=noon", "?speed=1", "?to=2024-02-30", "?format=xlsx"):
            with self.subTest(query=q):
                self.assertEqual(self.clerk.request("GET", "/api/v1/findings" + q).status, 400)
        # The same findings for a spreadsheet: check --csv's document.
        c = self.clerk.request("GET", "/api/v1/findings?format=csv&driver=%d" % driver)
        self.assertEqual(c.status, 200, c.body)
        self.assertTrue(c.headers["Content-Type"].startswith("text/csv"))
        self.assertIn("attachment", c.headers["Content-Disposition"])
        self.assertTrue(c.body.startswith(b"\xef\xbb\xbf"), c.body[:16])
        lines = c.body[3:].decode("utf-8").splitlines()
        self.assertEqual(lines[0], "rule,driver,car,start,end,value,unit,file")
        self.assertEqual(sorted(line.split(",")[0] for line in lines[1:]),
                         sorted(f["rule"] for f in only["findings"]))
        self.assertTrue(only["findings"], "the simulated card has no finding to compare")

    def test_08a_totals_are_the_list_by_period_document_and_its_csv(self):
        before = self.state()
        a = self.clerk.request("GET", "/api/v1/totals?by=driver&per=day")
        self.assertEqual(a.status, 200, a.body)
        doc = a.json()
        self.assertEqual((doc["by"], doc["per"]), ("driver", "day"))
        self.assertTrue(doc["rows"], doc)
        for column in ("driver", "name", "period", "days_worked", "driving_s", "binding_s",
                       "shortest_rest_s", "distance_km", "findings"):
            self.assertIn(column, doc["rows"][0])
        self.assertEqual(doc["total"]["period"], "total")
        self.assertEqual(doc["total"]["days_worked"], sum(r["days_worked"] for r in doc["rows"]))
        # The same rows for a spreadsheet: the byte-order mark, the columns,
        # the total row last.
        c = self.clerk.request("GET", "/api/v1/totals?by=driver&per=day&format=csv")
        self.assertEqual(c.status, 200, c.body)
        self.assertTrue(c.headers["Content-Type"].startswith("text/csv"))
        self.assertIn("attachment", c.headers["Content-Disposition"])
        self.assertTrue(c.body.startswith(b"\xef\xbb\xbf"), c.body[:16])
        lines = c.body[3:].decode("utf-8").splitlines()
        self.assertEqual(lines[0], "driver,name,period,days_worked,driving_s,binding_s,"
                                   "shortest_rest_s,distance_km,findings")
        self.assertEqual(len(lines), len(doc["rows"]) + 2)
        self.assertTrue(lines[-1].startswith(",,total,"), lines[-1])
        # Per month by car, and the filter as list takes it.
        driver = self.first_operation()["driver"]["code"]
        only = self.clerk.request("GET", "/api/v1/totals?per=month&driver=%d" % driver).json()
        self.assertEqual({r["driver"] for r in only["rows"]}, {driver})
        self.assertTrue(all(re.match(r"^\d{4}-\d{2}$", r["period"]) for r in only["rows"]))
        cars = self.clerk.request("GET", "/api/v1/totals?by=car&per=week").json()
        self.assertEqual(cars["by"], "car")
        self.assertTrue(all(re.match(r"^\d{4}-W\d{2}$", r["period"]) for r in cars["rows"]))
        # The matrix as CSV: a row per driver, three columns per day.
        m = self.clerk.request("GET", "/api/v1/matrix?from=2024-04-01&to=2024-04-07")
        self.assertEqual(m.status, 200, m.body)
        self.assertTrue(m.body.startswith(b"\xef\xbb\xbf"))
        header = m.body[3:].decode("utf-8").splitlines()[0].split(",")
        self.assertEqual(header[:3], ["driver", "name", "2024-04-01 driving_s"])
        self.assertEqual(len(header), 2 + 7 * 3)
        self.assertUnchanged(before, "the totals and the matrix")

    def test_08b_totals_and_matrix_refuse_each_bad_parameter_by_name(self):
        before = self.state()
        cases = [
            ("/api/v1/totals?by=day", "by"), ("/api/v1/totals?by=driver%20", "by"),
            ("/api/v1/totals?per=year", "per"), ("/api/v1/totals?per=DAY", "per"),
            ("/api/v1/totals?format=xlsx", "format"), ("/api/v1/totals?from=noon", "from"),
            ("/api/v1/totals?to=2024-02-30", "to"), ("/api/v1/totals?speed=1", "speed"),
            ("/api/v1/totals?from=2024-05-01&to=2024-04-01", "from"),
            ("/api/v1/totals?driver=" + "9" * 300, "driver"),
            ("/api/v1/matrix?format=json", "format"), ("/api/v1/matrix?by=driver", "by"),
            ("/api/v1/matrix?from=2023-01-01&to=2024-04-01", "to"),
            ("/api/v1/matrix?from=2024-04-01T25:00", "from"),
        ]
        for path, field in cases:
            with self.subTest(path=path):
                a = self.clerk.request("GET", path)
                self.assertEqual(a.status, 400, a.body)
                self.assertEqual(a.json().get("field"), field, a.body)
        for path in ("/api/v1/totals", "/api/v1/matrix"):
            with self.subTest(method="POST " + path):
                self.assertEqual(self.clerk.request("POST", path, {}).status, 405)
        self.assertUnchanged(before, "a refused totals or matrix request")

    def test_08c_the_login_page_leads_only_to_a_path_of_this_server(self):
        fresh = Client(self.server)
        self.assertEqual(fresh.login().status, 200)
        for next_path, goes in [("/totals?by=car", "/totals?by=car"), ("//evil.example/", "/"),
                                ("/\\evil.example/", "/"), ("https://evil.example/", "/"),
                                ("/\t/evil.example/", "/"), ("javascript:alert(1)", "/"),
                                ("records", "/")]:
            with self.subTest(next=next_path):
                query = "?next=" + urllib.parse.quote(next_path, safe="")
                # Logged in, the login page sends on at once.
                a = fresh.request("GET", "/login" + query)
                self.assertEqual(a.status, 303)
                self.assertEqual(a.headers["Location"], goes)
                # Not logged in, its form leads there after the login.
                page = self.anon.request("GET", "/login" + query).body.decode("utf-8")
                m = re.search(r'data-next="([^"]*)"', page)
                self.assertIsNotNone(m, page)
                self.assertEqual(m.group(1).replace("&amp;", "&"), goes)

    # -- cards --------------------------------------------------------------

    def test_09_cards_show_their_directory_and_bad_slots_are_refused(self):
        a = self.clerk.request("GET", "/api/v1/cards/2")
        self.assertEqual(a.status, 200, a.body)
        self.assertIn("driver_code", a.json())
        before = self.state()
        for slot in ("0", "3", "x", "01", "1%00"):
            for method, tail in (("GET", ""), ("GET", "/progress"), ("POST", "/import"),
                                 ("POST", "/init")):
                with self.subTest(slot=slot, route=tail):
                    body = {"driver_code": 1} if tail == "/init" else None
                    self.assertEqual(self.clerk.request(method, "/api/v1/cards/" + slot + tail,
                                                        body).status, 400)
        self.assertUnchanged(before, "a bad slot")
        p = self.clerk.request("GET", "/api/v1/cards/1/progress").json()
        self.assertFalse(p["running"])

    def test_10_init_refuses_a_card_holding_a_recording_unless_forced(self):
        card2_driver = "%08d" % self.clerk.request("GET", "/api/v1/cards/2").json()["driver_code"]
        before = self.state()
        for what, body, status in (
                ("not forced", {"driver_code": 7}, 409),
                ("force not a flag", {"driver_code": 7, "force": "yes"}, 422),
                ("no driver code", {"force": True}, 422),
                ("driver code too large", {"driver_code": 100000000, "force": True}, 422),
                ("unknown field", {"driver_code": 7, "force": True, "wipe": True}, 400)):
            with self.subTest(what):
                a = self.clerk.request("POST", "/api/v1/cards/2/init", body)
                self.assertEqual(a.status, status, a.body)
        self.assertUnchanged(before, "a refused initialisation")
        a = self.clerk.request("POST", "/api/v1/cards/2/init", {"driver_code": 7, "force": True})
        self.assertEqual(a.status, 200, a.body)
        done = a.json()
        self.assertTrue(done["forced"])
        self.assertIsNotNone(done["image"], done)
        self.assertTrue(os.path.isfile(native(done["image"])), done["image"])
        self.assertEqual(self.clerk.request("GET", "/api/v1/cards/2").json()["driver_code"], 7)
        images = self.clerk.request("GET", "/api/v1/images").json()["images"]
        mine = [i for i in images if i["file"] == done["image"]]
        self.assertEqual(len(mine), 1, images)
        a = self.clerk.request("POST", "/api/v1/images/%s/restore" % mine[0]["id"])
        self.assertEqual(a.status, 200, a.body)
        restored = a.json()
        self.assertTrue(os.path.isfile(native(restored["card"])))
        self.assertEqual(os.path.getsize(native(restored["card"])), restored["card_size_bytes"])
        self.assertEqual(restored["driver_code"], card2_driver)
        before = self.state()
        a = self.clerk.request("POST", "/api/v1/images/%s/restore" % mine[0]["id"])
        self.assertEqual(a.status, 409, a.body)
        for path, status in (("/api/v1/images/zz/restore", 400),
                             ("/api/v1/images/fedcba9876543210/restore", 404)):
            with self.subTest(path=path):
                self.assertEqual(self.clerk.request("POST", path).status, status)
        self.assertUnchanged(before, "a refused image restore")

    # -- bad requests -------------------------------------------------------

    def test_11_bad_requests_get_a_status_and_block_nobody(self):
        before = self.state()
        # A request that never ends its headers, kept open meanwhile.
        slow = socket.create_connection((self.server.host, self.server.port), timeout=120)
        slow.sendall(b"GET /api/v1/records HTTP/1.1\r\nHost: x\r\nX-Slow: ")
        half = socket.create_connection((self.server.host, self.server.port), timeout=120)
        half.sendall(b"PATCH /api/v1/records/0123456789abcdef/basic-info HTTP/1.1\r\n"
                     b"Host: x\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{")
        self.assertEqual(self.clerk.request("GET", "/api/v1/session").status, 200,
                         "a slow request held up another")
        raw_cases = [
            ("not HTTP", b"HELLO\r\n\r\n", 400),
            ("a header past the limit", b"GET / HTTP/1.1\r\nHost: x\r\nX-Big: " +
             b"a" * 20000 + b"\r\n\r\n", 431),
            ("a body past the limit", b"POST /api/v1/login HTTP/1.1\r\nHost: x\r\n"
             b"Content-Type: application/json\r\nContent-Length: 10000000\r\n\r\n{", 413),
            ("a method not served", b"PUT /api/v1/records HTTP/1.1\r\nHost: x\r\n\r\n", 405),
            ("a target that is no path", b"GET http://elsewhere/ HTTP/1.1\r\nHost: x\r\n\r\n",
             400),
        ]
        for what, data, status in raw_cases:
            with self.subTest(what):
                self.assertEqual(raw_status(self.server, data), status)
        # Both slow requests end: the server closes them.
        for s in (slow, half):
            self.assertEqual(read_until_closed(s), b"", "a half-sent request was answered")
            s.close()
        self.assertUnchanged(before, "a bad request")

    def test_12_connections_past_the_bound_are_refused_and_the_server_goes_on(self):
        held = []
        try:
            status = None
            for _ in range(200):
                s = socket.create_connection((self.server.host, self.server.port), timeout=60)
                held.append(s)
                s.sendall(b"GET /login HTTP/1.1\r\nHost: x\r\n")  # never finished
                probe = raw_status(self.server, b"GET /login HTTP/1.1\r\nHost: x\r\n\r\n")
                if probe == 503:
                    status = probe
                    break
            self.assertEqual(status, 503, "no connection was refused")
        finally:
            for s in held:
                s.close()
        # The server sees the closed connections as it reads them; until
        # then (at most the request time) a new one may still be refused.
        for _ in range(300):
            status = self.clerk.request("GET", "/api/v1/session").status
            if status != 503:
                break
            time.sleep(0.1)
        self.assertEqual(status, 200)

    # -- import and logout --------------------------------------------------

    def test_13_import_answers_the_import_document(self):
        # Slot 1 was imported when the test started; an import of it again
        # saves nothing new but answers the same document.
        a = self.clerk.request("POST", "/api/v1/cards/1/import")
        self.assertEqual(a.status, 200, a.body)
        doc = a.json()
        for key in ("status", "saved", "replaced", "kept"):
            self.assertIn(key, doc)
        p = self.clerk.request("GET", "/api/v1/cards/1/progress").json()
        self.assertFalse(p["running"])
        self.assertEqual(p["done"], p["total"])
        self.assertEqual(self.clerk.request("POST", "/api/v1/cards/1/import",
                                            "[]", content_type="application/json").status, 400)

    def test_14_logout_ends_the_session(self):
        c = Client(self.server)
        self.assertEqual(c.login().status, 200)
        self.assertEqual(c.request("POST", "/api/v1/logout").status, 200)
        self.assertEqual(c.request("GET", "/api/v1/records").status, 401)
        self.assertEqual(self.clerk.request("GET", "/api/v1/session").status, 200,
                         "one logout ended another session")

    def test_15_failed_logins_are_slowed_down_per_user_and_per_address(self):
        c = Client(self.server)
        statuses = [c.login("nobody", "guess%d" % i).status for i in range(8)]
        self.assertEqual(statuses[0], 401)
        self.assertIn(429, statuses, statuses)
        a = c.login("nobody", "guess")
        self.assertEqual(a.status, 429)
        self.assertGreater(int(a.headers["Retry-After"]), 0)
        # The address is slowed down too: the right password waits as well,
        # and is not even compared meanwhile.
        self.assertEqual(c.login().status, 429)
        if self.server.stderr_path:
            with open(self.server.stderr_path, "rb") as f:
                log = f.read()
            self.assertNotIn(PASSWORD.encode(), log, "a password reached the log")
            self.assertNotIn(self.clerk.csrf.encode(), log, "a token reached the log")

    def test_16_what_mvra_commands_write_beside_the_server_shows_on_the_next_load(self):
        # The server keeps its listing between requests: a CLI import (new
        # files) and a CLI edit (a file rewritten) must each show at once,
        # in the API's document and on the records page.
        if not ARGS.mvra or ARGS.url or self.server.process is None:
            self.skipTest("the CLI runs beside a server started here")
        ini = os.path.join(self.server.work, "mvra.ini")
        before = self.records()
        page = self.clerk.request("GET", "/records")
        self.assertIn("%d record files" % len(before), page.body.decode())
        card = os.path.join(self.server.work, "card-cli.img")
        subprocess.run([ARGS.mvra, "simulate-card", card, "--days", "1", "--seed", "11", "--force"],
                       check=True, stdout=subprocess.DEVNULL)
        env = dict(os.environ, VEXIO_CARD=card)
        subprocess.run([ARGS.mvra, "import", "--ini", ini], env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        after = self.records()
        self.assertGreater(len(after), len(before), "the CLI's import is not listed")
        self.assertIn("%d record files" % len(after),
                      self.clerk.request("GET", "/records").body.decode())
        new = [r for r in after if r["id"] not in {b["id"] for b in before}]
        self.assertTrue(new)
        self.assertEqual(self.clerk.request("GET", "/api/v1/records/%s" % new[0]["id"]).status, 200)
        record = [r for r in after if r["kind"] == "operation"][0]
        subprocess.run([ARGS.mvra, "basic-info", native(record["file"]), "--set",
                        "driver-name=Beside", "--ini", ini], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shown = [r for r in self.records() if r["id"] == record["id"]]
        self.assertEqual(shown[0]["driver"]["name"], "Beside", "the CLI's edit is not listed")
        page = self.clerk.request("GET", "/records?driver=%d" % record["driver"]["code"])
        self.assertIn("Beside", page.body.decode())

    def test_17_the_day_page_offers_the_listed_drivers_and_days_and_reports_a_day(self):
        # The day page takes its choices and its records from the listing
        # the server keeps: they must be those of the API's document, the
        # CLI's import of test 16 included.
        records = self.records()
        page = self.clerk.request("GET", "/day")
        self.assertEqual(page.status, 200)
        body = page.body.decode()
        select = body[body.index("<select"):body.index("</select>")]
        datalist = body[body.index('<datalist id="days">'):body.index("</datalist>")]
        codes = {(r["driver"] or {"code": 0})["code"] for r in records}
        self.assertEqual({int(c) for c in re.findall(r'<option value="(\d+)"', select)}, codes)
        self.assertEqual(set(re.findall(r'<option value="([^"]*)"', datalist)),
                         {r["date"] for r in records})
        record = self.first_operation()
        code, date = record["driver"]["code"], record["date"]
        day = self.clerk.request("GET", "/day?driver=%d&date=%s" % (code, date)).body.decode()
        self.assertIn("<title>Daily report %s" % date, day)
        self.assertNotIn("No record of this driver", day)
        self.assertIn('<td class="file">%s</td>' % re.split(r"[\\/]", record["file"])[-1], day)
        none = self.clerk.request("GET", "/day?driver=%d&date=1999-01-01" % code).body.decode()
        self.assertIn("No record of this driver starts on 1999-01-01.", none)
        for query, message in (("driver=x&date=%s" % date, "Choose a driver by the code."),
                               ("driver=%d&date=someday" % code, "Give the day as YYYY-MM-DD.")):
            self.assertIn(message, self.clerk.request("GET", "/day?" + query).body.decode())


def native(path):
    """A path the server gave, as this test opens it (Wine's Z: is /)."""
    if re.match(r"^[A-Za-z]:\\", path):
        return path[2:].replace("\\", "/") if path[0] in "zZ" else path
    return path


def raw_status(server, data):
    s = socket.create_connection((server.host, server.port), timeout=60)
    try:
        s.sendall(data)
        head = b""
        while b"\r\n" not in head:
            chunk = s.recv(4096)
            if not chunk:
                break
            head += chunk
    finally:
        s.close()
    m = re.match(rb"HTTP/1\.[01] (\d{3})", head)
    return int(m.group(1)) if m else None


def read_until_closed(s):
    data = b""
    while True:
        try:
            chunk = s.recv(4096)
        except ConnectionResetError:
            return data
        if not chunk:
            return data
        data += chunk


class HousekeepingTest(unittest.TestCase):
    """The records past SavePeriod and their archive, the names of the
    masters and their refresh, on a server of their own (needs --mvra):
    one card of an old fortnight, one of this week, in order."""

    @classmethod
    def setUpClass(cls):
        import datetime
        work = cls.work = os.path.join(ARGS.work, "housekeeping")
        os.makedirs(os.path.join(work, "data"), exist_ok=True)
        os.makedirs(os.path.join(work, "log"), exist_ok=True)
        write_ini(work, [(USER, PASSWORD)])
        cls.write_crew("山田 太郎")
        with open(os.path.join(work, "log", "Car.csv"), "wb") as f:
            f.write("4321,品川 1 号車\r\n".encode("cp932"))
        recent = (datetime.date.today() - datetime.timedelta(days=3)).isoformat()
        for slot, start, seed in ((1, "2024-04-01", 3), (2, recent, 5)):
            subprocess.run([ARGS.mvra, "simulate-card", os.path.join(work, "card%d.img" % slot),
                            "--days", "1", "--seed", str(seed), "--start", start,
                            "--driver-code", "12345678", "--car", "4321", "--force"],
                           check=True, stdout=subprocess.DEVNULL)
        cls.server = Server.start(ARGS.mvra, work)
        cls.clerk = Client(cls.server)
        assert cls.clerk.login().status == 200
        for slot in (1, 2):
            a = cls.clerk.request("POST", "/api/v1/cards/%d/import" % slot)
            assert a.status == 200, (a.status, a.body)
        cls.archive = os.path.join(work, "archive")

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    @classmethod
    def write_crew(cls, name):
        with open(os.path.join(cls.work, "log", "Crew.csv"), "wb") as f:
            f.write(("12345678,%s,,配送,,1\r\n" % name).encode("cp932"))

    def state(self):
        return snapshot(self.server.data, self.archive)

    def test_1_prune_lists_the_old_records_with_their_companions(self):
        before = self.state()
        a = self.clerk.request("GET", "/api/v1/prune")
        self.assertEqual(a.status, 200, a.body)
        doc = a.json()
        self.assertEqual(doc["save_period_days"], 400)
        due = doc["records"]
        self.assertTrue(due, doc)
        self.assertTrue(all(r["start"] < "2024-04-03" for r in due), due)
        for r in due:
            self.assertEqual(r["files"][0], {"file": r["file"], "to": None})
            self.assertTrue(all(os.path.exists(f["file"]) for f in r["files"]), r)
        # This week's records stay.
        listed = {r["file"] for r in due}
        recent = [r for r in self.clerk.request("GET", "/api/v1/records").json()["records"]
                  if r["date"] >= doc["started_before"]]
        self.assertTrue(recent)
        self.assertFalse(listed & {os.path.abspath(r["file"]) for r in recent})
        self.assertEqual(self.clerk.request("GET", "/api/v1/prune?dry=1").status, 400)
        self.assertUnchanged(before, "listing the old records")

    def assertUnchanged(self, before, what):
        self.assertEqual(self.state(), before, what + " changed a file")

    def test_2_an_archive_folder_from_outside_is_checked_and_refused_by_name(self):
        records = os.path.join(self.server.data, "Data", "Public", "RecData")
        a_file = os.path.join(self.work, "a-file")
        with open(a_file, "w") as f:
            f.write("not a folder")
        link = os.path.join(self.work, "a-link")
        if not os.path.lexists(link):
            os.symlink(self.work, link)
        before = self.state()
        cases = [
            ("relative", {"archive": "archive"}, 422),
            ("dot-relative", {"archive": "./archive"}, 422),
            ("inside the records", {"archive": os.path.join(records, "old")}, 422),
            ("the records' folder", {"archive": records}, 422),
            ("above the records", {"archive": self.server.data}, 422),
            ("a control character", {"archive": self.archive + "\n"}, 422),
            ("a file", {"archive": a_file}, 422),
            ("a link", {"archive": link}, 422),
            ("empty", {"archive": ""}, 422),
            ("not a text", {"archive": 7}, 422),
            ("an unknown field", {"archive": self.archive, "force": True}, 400),
            ("not an object", ["archive"], 400),
        ]
        for what, body, status in cases:
            with self.subTest(what):
                a = self.clerk.request("POST", "/api/v1/prune", body)
                self.assertEqual(a.status, status, a.body)
                self.assertEqual(a.json().get("field"), "force" if "force" in body else
                                 ("archive" if status == 422 else None), a.body)
                self.assertTrue(a.json()["error"])
        for what, kwargs in (("no CSRF token", {"csrf": False}),
                             ("not JSON", {"content_type": "text/plain"})):
            with self.subTest(what):
                a = self.clerk.request("POST", "/api/v1/prune", {"archive": self.archive},
                                       **kwargs)
                self.assertIn(a.status, (403, 415), a.body)
        self.assertUnchanged(before, "a refused archive")
        self.assertFalse(os.path.exists(self.archive))

    def test_3_a_taken_name_refuses_the_whole_move(self):
        due = self.clerk.request("GET", "/api/v1/prune").json()["records"]
        records = os.path.join(self.server.data, "Data", "Public", "RecData")
        last = due[-1]["files"][-1]["file"]
        taken = os.path.join(self.archive, os.path.relpath(last, records))
        os.makedirs(os.path.dirname(taken), exist_ok=True)
        with open(taken, "w") as f:
            f.write("someone's file")
        before = self.state()
        a = self.clerk.request("POST", "/api/v1/prune", {"archive": self.archive})
        self.assertEqual(a.status, 409, a.body)
        self.assertEqual(a.json()["taken"], [taken])
        self.assertIn("nothing was moved", a.json()["error"])
        self.assertUnchanged(before, "a refused archive")
        os.remove(taken)

    def test_4_archive_moves_each_old_record_with_its_files_and_says_where(self):
        due = self.clerk.request("GET", "/api/v1/prune").json()["records"]
        contents = {}
        for r in due:
            for f in r["files"]:
                with open(f["file"], "rb") as fh:
                    contents[f["file"]] = fh.read()
        kept = [r for r in self.clerk.request("GET", "/api/v1/records").json()["records"]
                if r["file"] not in {d["file"] for d in due}]
        a = self.clerk.request("POST", "/api/v1/prune", {"archive": self.archive})
        self.assertEqual(a.status, 200, a.body)
        doc = a.json()
        self.assertEqual(doc["archive"], self.archive)
        moved = {m["from"]: m["to"] for m in doc["archived"]}
        self.assertEqual(set(moved), set(contents))
        for source, data in contents.items():
            self.assertFalse(os.path.exists(source), source)
            self.assertTrue(moved[source].startswith(self.archive + "/"), moved[source])
            with open(moved[source], "rb") as fh:
                self.assertEqual(fh.read(), data, moved[source])
        for r in doc["records"]:
            self.assertEqual([f["to"] for f in r["files"]],
                             [moved[f["file"]] for f in r["files"]])
        # Nothing is due any more; the records left are this week's.
        self.assertEqual(self.clerk.request("GET", "/api/v1/prune").json()["records"], [])
        left = self.clerk.request("GET", "/api/v1/records").json()["records"]
        self.assertEqual(sorted(r["file"] for r in left), sorted(r["file"] for r in kept))

    def test_5_names_lists_what_the_masters_would_change_and_refresh_writes_it(self):
        self.assertEqual(self.clerk.request("GET", "/api/v1/names").json()["records"], [])
        self.write_crew("山田 次郎")
        before = self.state()
        a = self.clerk.request("GET", "/api/v1/names")
        self.assertEqual(a.status, 200, a.body)
        doc = a.json()
        self.assertTrue(doc["dry_run"])
        self.assertTrue(doc["records"], doc)
        for r in doc["records"]:
            self.assertEqual(r["fields"], [{"field": "szDriverName", "friendly": "driver-name",
                                            "before": "山田 太郎", "after": "山田 次郎"}])
            self.assertIsNone(r["backup"])
        for what, body, kwargs, status in (
                ("a field", {"dry_run": True}, {}, 400),
                ("no CSRF token", None, {"csrf": False}, 403),
                ("malformed JSON", "{", {"content_type": "application/json"}, 400)):
            with self.subTest(what):
                self.assertEqual(self.clerk.request("POST", "/api/v1/names/refresh", body,
                                                    **kwargs).status, status)
        self.assertEqual(self.clerk.request("GET", "/api/v1/names?dry-run=1").status, 400)
        self.assertUnchanged(before, "listing or a refused refresh of the names")

        a = self.clerk.request("POST", "/api/v1/names/refresh")
        self.assertEqual(a.status, 200, a.body)
        done = a.json()
        self.assertFalse(done["dry_run"])
        self.assertEqual([r["file"] for r in done["records"]],
                         [r["file"] for r in doc["records"]])
        for r in done["records"]:
            self.assertTrue(r["backup"].startswith(r["file"] + ".bak."), r)
            self.assertTrue(os.path.exists(r["backup"]))
        ids = {r["file"]: r["id"] for r in
               self.clerk.request("GET", "/api/v1/records").json()["records"]}
        for r in done["records"]:
            info = self.clerk.request("GET", "/api/v1/records/%s/basic-info" % ids[r["file"]])
            self.assertEqual(info.json()["basic_info"]["szDriverName"], "山田 次郎")
        self.assertEqual(self.clerk.request("GET", "/api/v1/names").json()["records"], [])

    def test_6_a_changed_driver_code_takes_its_name_from_the_master(self):
        with open(os.path.join(self.work, "log", "Crew.csv"), "ab") as f:
            f.write("23456789,佐藤 花子,,配送,,2\r\n".encode("cp932"))
        record = self.clerk.request("GET", "/api/v1/records").json()["records"][0]
        base = "/api/v1/records/%s/basic-info" % record["id"]
        a = self.clerk.request("PATCH", base, {"driver": 23456789})
        self.assertEqual(a.status, 200, a.body)
        info = a.json()["basic_info"]
        self.assertEqual((info["lDriverCode"], info["szDriverName"]), (23456789, "佐藤 花子"))
        # A name given beside the code is the one written.
        a = self.clerk.request("PATCH", base, {"driver": "12345678", "driver-name": "代理"})
        self.assertEqual(a.status, 200, a.body)
        info = a.json()["basic_info"]
        self.assertEqual((info["lDriverCode"], info["szDriverName"]), (12345678, "代理"))


class StartTest(unittest.TestCase):
    """The listen and administrator rules, and the clean stop (needs --mvra)."""

    def test_refuses_to_start_without_a_safe_administrator(self):
        cases = [
            ("no administrator", [], "127.0.0.1:0", "AdminName1"),
            ("an administrator without a password, even on the loopback",
             [("a", "long-enough"), ("b", "")], "127.0.0.1:0", "has no password"),
            ("another address, short password", [("a", "pw-7chr")], "0.0.0.0:0", "8 characters"),
            ("another address, one short password of two",
             [("a", "long-enough"), ("b", "1234567")], "0.0.0.0:0", "8 characters"),
            ("not an address", [("a", "long-enough")], "example:80", "IP address"),
            ("no port", [("a", "long-enough")], "127.0.0.1", "ADDR:PORT"),
        ]
        for what, admins, listen, message in cases:
            with self.subTest(what):
                work = os.path.join(ARGS.work, "start")
                os.makedirs(work, exist_ok=True)
                ini = write_ini(work, admins)
                p = subprocess.run([ARGS.mvra, "serve", "--ini", ini, "--listen", listen],
                                   capture_output=True, timeout=60)
                self.assertNotEqual(p.returncode, 0)
                self.assertEqual(p.stdout, b"")
                self.assertIn(message, p.stderr.decode())
                for _, password in admins:
                    if password:
                        self.assertNotIn(password.encode(), p.stderr)

    def test_serves_another_address_with_long_passwords_and_stops_cleanly(self):
        work = os.path.join(ARGS.work, "start2")
        os.makedirs(work, exist_ok=True)
        ini = write_ini(work, [("a", "long-enough")])
        s = Server.start(ARGS.mvra, work, ini=ini, listen="0.0.0.0:0")
        try:
            c = Client(Server("http://127.0.0.1:%d/" % s.port, work))
            self.assertEqual(c.request("GET", "/login").status, 200)
        finally:
            self.assertEqual(s.stop(), 0)


def main():
    global ARGS, SERVER
    parser = argparse.ArgumentParser()
    parser.add_argument("--mvra")
    parser.add_argument("--url")
    parser.add_argument("--work", required=True)
    parser.add_argument("--prepare", action="store_true")
    parser.add_argument("--windows", action="store_true",
                        help="with --prepare: paths in the settings file as Wine names them")
    ARGS, rest = parser.parse_known_args()
    ARGS.work = os.path.abspath(ARGS.work)
    if ARGS.mvra:
        ARGS.mvra = os.path.abspath(ARGS.mvra)
    if ARGS.prepare:
        prepare(ARGS.mvra, ARGS.work, windows=ARGS.windows)
        return 0
    if ARGS.url:
        SERVER = Server(ARGS.url, ARGS.work)
    else:
        import shutil
        shutil.rmtree(ARGS.work, ignore_errors=True)
        os.makedirs(ARGS.work)
        prepare(ARGS.mvra, ARGS.work)
        SERVER = Server.start(ARGS.mvra, ARGS.work)
    # The first import, as the clerk's evening starts.
    clerk = Client(SERVER)
    assert clerk.login().status == 200
    a = clerk.request("POST", "/api/v1/cards/1/import")
    assert a.status == 200, (a.status, a.body)
    suite = unittest.TestSuite()
    loader = unittest.TestLoader()
    suite.addTests(loader.loadTestsFromTestCase(ServeTest))
    if ARGS.mvra and not ARGS.url:
        suite.addTests(loader.loadTestsFromTestCase(HousekeepingTest))
        suite.addTests(loader.loadTestsFromTestCase(StartTest))
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    rc = 0 if result.wasSuccessful() else 1
    if SERVER.process is not None:
        stopped = SERVER.stop()
        if stopped != 0:
            print("mvra serve exited %d on SIGTERM" % stopped, file=sys.stderr)
            rc = 1
    return rc


if __name__ == "__main__":
    sys.exit(main())
