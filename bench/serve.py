#!/usr/bin/env python3
"""Server times of `mvra serve` over a year of a fleet's catalog.

Builds, once, a fleet of DRIVERS drivers sharing CARS cars for WEEKS weeks
(`mvra simulate-fleet` in stretches of at most 26 weeks, each imported card
by card and its images removed), plus one record of nearly 15 days
(`mvra_long_card`: one operation with the recorder on from the first
morning to the last evening, the longest series a decode holds), in
BUILD/bench-serve/NAME; later runs reuse it. Then it starts `mvra serve`
on port 0 over that data folder, logs in, and asks every page and GET
route REQUESTS times in each of ROUNDS rounds (the routes in turn within a
round, one request first that is not counted), on one kept-alive loopback
connection. For each route it prints the least and the median of the wall
time (request sent to answer read) and of the server's own time (its
Server-Timing header), the goal and whether the median meets it:

  pages and API routes   under 100 ms
  series                 under 20 ms (the 15-day record reduced to 2,000 points)

The machine is shared: the least is what the code costs, the median what
the load made of it. Nothing here asserts a time.

  bench/serve.py [BUILD_DIR] [--drivers N] [--cars M] [--weeks W] [--seed S]
                 [--rounds R] [--requests N] [--rebuild] [--json FILE] [--only TEXT]
"""
import argparse
import datetime
import http.client
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import time
import urllib.parse

USER = "clerk"
PASSWORD = "evening-shift"
PAGE_GOAL_MS = 100.0
SERIES_GOAL_MS = 20.0
FLEET_START = datetime.date(2024, 4, 1)
LONG_START = datetime.date(2024, 3, 15)  # the 15-day record ends before the fleet begins
LONG_DRIVER = 10000001
LONG_CAR = 1101


def run(argv, env=None):
    p = subprocess.run(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if p.returncode != 0:
        sys.exit("failed (%d): %s\n%s" % (p.returncode, " ".join(argv), p.stderr.decode()))
    return p.stdout.decode()


def write_ini(work):
    lines = ["[General]", "AdminName1=%s" % USER, "AdminPass1=%s" % PASSWORD,
             "LeftStamp=Manager", "RightStamp=Operator",
             "[PathName]", "DataFolder=%s" % os.path.join(work, "data"),
             "FilePath=%s" % os.path.join(work, "log"), "LanguageFile=",
             "[FileName]", "CrewMasterFile=Crew.csv", "CarMasterFile=Car.csv", ""]
    path = os.path.join(work, "mvra.ini")
    with open(path, "w") as f:
        f.write("\n".join(lines))
    return path


def build(bindir, work, args):
    """Makes the data folder of the fleet in `work` (removed first)."""
    mvra = os.path.join(bindir, "mvra")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, "data"))
    os.makedirs(os.path.join(work, "log"))
    ini = write_ini(work)
    t0 = time.perf_counter()
    weeks_done = 0
    stretch = 0
    cards = 0
    while weeks_done < args.weeks:
        weeks = min(26, args.weeks - weeks_done)
        start = FLEET_START + datetime.timedelta(weeks=weeks_done)
        folder = os.path.join(work, "fleet")
        shutil.rmtree(folder, ignore_errors=True)
        run([mvra, "simulate-fleet", folder, "--drivers", str(args.drivers), "--cars",
             str(args.cars), "--weeks", str(weeks), "--seed", str(args.seed + stretch),
             "--start", start.isoformat()])
        # The masters name the same drivers and cars whatever the seed.
        for master in ("Crew.csv", "Car.csv"):
            shutil.copy(os.path.join(folder, master), os.path.join(work, "log", master))
        images = sorted(n for n in os.listdir(folder) if n.endswith(".img"))
        for n in images:
            env = dict(os.environ, VEXIO_CARD=os.path.join(folder, n))
            run([mvra, "import", "--ini", ini, "--log", "bench"], env=env)
        cards += len(images)
        print("  %d weeks from %s: %d cards imported" % (weeks, start, len(images)), flush=True)
        shutil.rmtree(folder)
        weeks_done += weeks
        stretch += 1
    long_img = os.path.join(work, "long.img")
    print("  " + run([os.path.join(bindir, "mvra_long_card"), long_img, "--driver",
                      str(LONG_DRIVER), "--car", str(LONG_CAR), "--start",
                      LONG_START.isoformat()]).strip(), flush=True)
    run([mvra, "import", "--ini", ini, "--log", "bench"], env=dict(os.environ, VEXIO_CARD=long_img))
    os.remove(long_img)
    # The card the slots show: a small one, as a clerk's evening has.
    run([mvra, "simulate-card", os.path.join(work, "card1.img"), "--days", "2", "--seed", "3",
         "--force"])
    # The catalog up to date, as after any import.
    run([mvra, "list", "--ini", ini, "--log", "bench"])
    with open(os.path.join(work, "built.json"), "w") as f:
        json.dump({"drivers": args.drivers, "cars": args.cars, "weeks": args.weeks,
                   "seed": args.seed, "cards": cards + 1,
                   "seconds": round(time.perf_counter() - t0, 1)}, f)


class Server:
    def __init__(self, bindir, work):
        env = dict(os.environ, VEXIO_CARD=os.path.join(work, "card1.img"))
        env.pop("VEXIO_CARD2", None)
        self.err = open(os.path.join(work, "serve.err"), "wb")
        self.process = subprocess.Popen(
            [os.path.join(bindir, "mvra"), "serve", "--ini", os.path.join(work, "mvra.ini"),
             "--listen", "127.0.0.1:0"],
            stdout=subprocess.PIPE, stderr=self.err, env=env, cwd=work)
        line = self.process.stdout.readline().decode()
        m = re.match(r"listening on http://([^/]+):(\d+)/\n$", line)
        if not m:
            self.process.kill()
            sys.exit("mvra serve did not start: %r (see %s/serve.err)" % (line, work))
        self.host, self.port = m.group(1), int(m.group(2))
        self.conn = http.client.HTTPConnection(self.host, self.port, timeout=300)
        self.cookie = None

    def request(self, method, path, body=None):
        headers = {}
        if self.cookie:
            headers["Cookie"] = self.cookie
        if body is not None:
            body = json.dumps(body).encode()
            headers["Content-Type"] = "application/json"
        t0 = time.perf_counter()
        self.conn.request(method, path, body=body, headers=headers)
        r = self.conn.getresponse()
        data = r.read()
        wall = (time.perf_counter() - t0) * 1000.0
        server = None
        m = re.search(r"dur=([0-9.]+)", r.headers.get("Server-Timing", ""))
        if m:
            server = float(m.group(1))
        return r, data, wall, server

    def login(self):
        r, data, _, _ = self.request("POST", "/api/v1/login", {"user": USER, "password": PASSWORD})
        if r.status != 200:
            sys.exit("login failed: %d %s" % (r.status, data[:200]))
        self.cookie = r.headers["Set-Cookie"].split(";")[0]

    def stop(self):
        self.conn.close()
        self.process.terminate()
        self.process.wait(timeout=120)
        self.process.stdout.close()
        self.err.close()


def routes_of(server):
    """The routes to time, with what each names (ids, a driver, a day)."""
    r, data, _, _ = server.request("GET", "/api/v1/records")
    if r.status != 200:
        sys.exit("GET /api/v1/records: %d" % r.status)
    records = json.loads(data)["records"]
    ops = [x for x in records if x.get("kind") == "operation"]
    longest = max(ops, key=lambda x: x.get("running_time_s", 0) or 0)
    long_rec = next((x for x in ops if "%s/%08d_%08d_001" % (LONG_START.strftime("%Y%m%d"),
                                                              LONG_DRIVER, LONG_CAR)
                     in x["file"].replace("\\", "/")), longest)
    # A usual record: the operation in the middle of the year.
    ops_by_start = sorted((x for x in ops if x is not long_rec), key=lambda x: x.get("start", ""))
    usual = ops_by_start[len(ops_by_start) // 2]
    driver = str(usual["driver"]["code"])
    date = usual["date"]
    q = urllib.parse.urlencode
    rid, lid = usual["id"], long_rec["id"]
    pages = [
        ("/", None), ("/evening", None), ("/records", None),
        ("/records?" + q({"driver": driver}), None),
        ("/records/" + rid, None), ("/records/" + lid, "the 15-day record"),
        ("/day?" + q({"driver": driver, "date": date}), None),
        ("/check", None), ("/check?" + q({"driver": driver}), None),
        ("/card", None), ("/settings", None),
    ]
    api = [
        ("/api/v1/session", None), ("/api/v1/records", None),
        ("/api/v1/records?" + q({"driver": driver}), None),
        ("/api/v1/findings", None), ("/api/v1/findings?" + q({"driver": driver}), None),
        ("/api/v1/records/" + rid, None), ("/api/v1/records/" + lid, "the 15-day record"),
        ("/api/v1/records/%s/basic-info" % rid, None), ("/api/v1/records/%s/backups" % rid, None),
        ("/api/v1/cards/1", None), ("/api/v1/cards/1/progress", None), ("/api/v1/images", None),
    ]
    series = [
        ("/api/v1/records/%s/series?points=2000" % rid, None),
        ("/api/v1/records/%s/series?points=2000" % lid, "the 15-day record"),
    ]
    routes = [(p, n, PAGE_GOAL_MS, "page") for p, n in pages]
    routes += [(p, n, PAGE_GOAL_MS, "api") for p, n in api]
    routes += [(p, n, SERIES_GOAL_MS, "series") for p, n in series]
    about = {"records": len(records), "operations": len(ops), "usual": usual["file"],
             "long": long_rec["file"], "driver": driver, "date": date}
    return routes, about


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("build", nargs="?", default="build")
    ap.add_argument("--drivers", type=int, default=20)
    ap.add_argument("--cars", type=int, default=8)
    ap.add_argument("--weeks", type=int, default=52)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--requests", type=int, default=10, help="per route and round")
    ap.add_argument("--rebuild", action="store_true", help="make the data folder again")
    ap.add_argument("--json", help="also write the figures to this file")
    ap.add_argument("--only", help="time only the routes whose path holds this text")
    args = ap.parse_args()
    bindir = os.path.join(os.path.abspath(args.build), "bin")
    for tool in ("mvra", "mvra_long_card"):
        if not os.access(os.path.join(bindir, tool), os.X_OK):
            sys.exit("no %s in %s: build first" % (tool, bindir))
    name = "d%d-c%d-w%d-s%d" % (args.drivers, args.cars, args.weeks, args.seed)
    work = os.path.join(os.path.abspath(args.build), "bench-serve", name)
    if args.rebuild or not os.path.exists(os.path.join(work, "built.json")):
        print("building %s (once; later runs reuse it)..." % work, flush=True)
        build(bindir, work, args)
    with open(os.path.join(work, "built.json")) as f:
        built = json.load(f)

    server = Server(bindir, work)
    try:
        server.login()
        routes, about = routes_of(server)
        if args.only:
            routes = [r for r in routes if args.only in r[0]]
        print("%d records (%d operations) from %d cards; usual record %s, 15-day record %s, "
              "driver %s, day %s" % (about["records"], about["operations"], built["cards"],
                                     os.path.basename(about["usual"]),
                                     os.path.basename(about["long"]), about["driver"],
                                     about["date"]), flush=True)
        walls = {r[0]: [] for r in routes}
        own = {r[0]: [] for r in routes}
        sizes = {}
        for _ in range(args.rounds):
            for path, _, _, _ in routes:
                r, data, _, _ = server.request("GET", path)  # not counted
                if r.status != 200:
                    sys.exit("GET %s: %d %s" % (path, r.status, data[:300]))
                sizes[path] = len(data)
                for _ in range(args.requests):
                    _, _, wall, mine = server.request("GET", path)
                    walls[path].append(wall)
                    if mine is not None:
                        own[path].append(mine)
    finally:
        server.stop()

    rows = []
    for path, note, goal, kind in routes:
        w, s = walls[path], own[path]
        row = {"route": path, "kind": kind, "note": note, "bytes": sizes[path],
               "least_ms": min(w), "median_ms": statistics.median(w),
               "server_least_ms": min(s) if s else None,
               "server_median_ms": statistics.median(s) if s else None, "goal_ms": goal}
        row["met"] = ("yes" if row["median_ms"] < goal else
                      "least only" if row["least_ms"] < goal else "no")
        rows.append(row)

    def short(path):
        return re.sub(r"[0-9a-f]{16}", "{id}", path)

    width = max(len(short(r["route"])) + (len(r["note"]) + 3 if r["note"] else 0) for r in rows)
    print("%-*s %9s %9s %9s %9s %6s  %s" % (width, "route", "least", "median", "srv least",
                                          "srv med", "goal", "met"))
    for r in rows:
        label = short(r["route"]) + (" (%s)" % r["note"] if r["note"] else "")
        srv = ("%9.2f %9.2f" % (r["server_least_ms"], r["server_median_ms"])
               if r["server_least_ms"] is not None else "%9s %9s" % ("-", "-"))
        print("%-*s %9.2f %9.2f %s %6.0f  %s" % (width, label, r["least_ms"], r["median_ms"], srv,
                                               r["goal_ms"], r["met"]))
    print("times in ms: wall time of a request on the loopback, and the server's own "
          "(Server-Timing); %d rounds of %d requests per route" % (args.rounds, args.requests))
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"built": built, "about": about, "rows": rows}, f, indent=1)


if __name__ == "__main__":
    main()
