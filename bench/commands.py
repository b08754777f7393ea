#!/usr/bin/env python3
"""Whole-command timings of what users wait for, each against its floor.

Builds its inputs in BUILD/bench-commands from the simulator's realistic
duties: a 14-day long-haul card (`simulate-card --profile long-haul`), and
an office's fleet (`simulate-fleet --drivers 25 --cars 10 --weeks 4`: about
50 cards, about 1,000 record files, the crew and car masters in place)
imported card by card into one data folder. Then it times, RUNS times,
each command and the floor of the same work right next to it (in turns:
the command first in odd runs, the floor first in even ones), and prints
each row as the ratio command / floor of the same run, the least and the
median over the runs, with the least times:

  import     `mvra import` of the 14-day card, against copying the files
             it wrote with an fsync of each file and of each folder
  rebuild    `mvra catalog --rebuild` of the fleet, against reading every
             record file's bytes
  export     `mvra export RECORD --csv -o` of the card's longest
             operation, against copying the CSV it wrote as the export
             writes it (a new file flushed, renamed into place, its folder
             flushed), and its MB/s; `export-nf` against a copy that
             flushes nothing (the floor of earlier rounds)
  report     `mvra report FOLDER -o` of the fleet, against
             `mvra check FOLDER --no-catalog` of the same folder, with the
             peak memory (maximum resident set) of both
  decode     the decode of a 15-day recording of each duty, and
  info       MVRA_GetExpandDataInfo after it: the `expand15/DUTY` and
             `info/DUTY` ratios of `mvra_decode_timer` (to the memset of
             the work buffer in the same run)

--old-inputs builds the inputs of before instead (the sample card of
`simulate-card --days 14`, a fleet of --cards such cards, the fleet's
longest operation for the export, the timer's `expand15fleet` and
`info/fleet`), so that figures stay comparable with earlier runs.

The machine is shared: read only the ratios, never the times alone.

  bench/commands.py [BUILD_DIR] [--drivers N] [--weeks N] [--runs N] [--reuse]
                    [--old-inputs [--cards N]]

--reuse times the inputs of an earlier run again.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time


def run(argv, env=None, check=True):
    """Runs argv with its output discarded; returns (seconds, peak KiB, exit code)."""
    t0 = time.perf_counter()
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.perf_counter() - t0
    proc.returncode = os.waitstatus_to_exitcode(status)
    if check and proc.returncode != 0:
        sys.exit(f"failed ({proc.returncode}): {' '.join(argv)}")
    return seconds, usage.ru_maxrss, proc.returncode


def timed(fn):
    t0 = time.perf_counter()
    fn()
    return time.perf_counter() - t0


def files_under(folder):
    out = []
    for root, _, names in os.walk(folder):
        out.extend(os.path.join(root, n) for n in sorted(names))
    return sorted(out)


def copy_synced(src, dst):
    """Copies the tree src to dst, each file and folder flushed to the disk."""
    for root, dirs, names in os.walk(src):
        rel = os.path.relpath(root, src)
        to = os.path.join(dst, rel)
        os.makedirs(to, exist_ok=True)
        for n in names:
            with open(os.path.join(root, n), "rb") as f:
                data = f.read()
            fd = os.open(os.path.join(to, n), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
            try:
                os.write(fd, data)
                os.fsync(fd)
            finally:
                os.close(fd)
    for root, dirs, _ in os.walk(dst, topdown=False):
        fd = os.open(root, os.O_RDONLY)
        try:
            os.fsync(fd)
        finally:
            os.close(fd)


def read_all(paths):
    total = 0
    for p in paths:
        with open(p, "rb") as f:
            total += len(f.read())
    return total


def ini(path, work, data):
    os.makedirs(os.path.join(work, "log"), exist_ok=True)
    with open(path, "w") as f:
        f.write(f"[PathName]\nFilePath={os.path.join(work, 'log')}\nDataFolder={data}\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("build", nargs="?", default="build")
    ap.add_argument("--cards", type=int, default=20, help="with --old-inputs: cards in the fleet")
    ap.add_argument("--drivers", type=int, default=25)
    ap.add_argument("--cars", type=int, default=10)
    ap.add_argument("--weeks", type=int, default=4)
    ap.add_argument("--old-inputs", action="store_true")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--reuse", action="store_true")
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    mvra = os.path.join(build, "bin", "mvra")
    timer = os.path.join(build, "bin", "mvra_decode_timer")
    if not os.access(mvra, os.X_OK):
        sys.exit(f"no {mvra}: build first")
    work = os.path.join(build, "bench-commands-old" if a.old_inputs else "bench-commands")
    card_ini = os.path.join(work, "card.ini")
    card_data = os.path.join(work, "card-data")
    fleet_ini = os.path.join(work, "fleet.ini")
    fleet_data = os.path.join(work, "fleet-data")
    haul_ini = os.path.join(work, "haul.ini")
    haul_data = os.path.join(work, "haul-data")
    pristine = os.path.join(work, "card14.img")
    card = os.path.join(work, "card.img")
    env = dict(os.environ, VEXIO_CARD=card)

    def import_card(image, settings):
        shutil.copyfile(image, card)
        run([mvra, "import", "--ini", settings, "--log", "bench"], env=env)

    if not (a.reuse and os.path.isdir(fleet_data) and os.path.exists(pristine)):
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        ini(card_ini, work, card_data)
        ini(fleet_ini, work, fleet_data)
        ini(haul_ini, work, haul_data)
        if a.old_inputs:
            run([mvra, "simulate-card", pristine, "--force", "--days", "14", "--seed", "1"])
            print(f"importing {a.cards} simulated cards of 14 days...", flush=True)
            for s in range(1, a.cards + 1):
                run([mvra, "simulate-card", card, "--force", "--days", "14", "--seed", str(s),
                     "--driver-code", str(10000000 + s % 8)])
                run([mvra, "import", "--ini", fleet_ini, "--log", "bench"], env=env)
        else:
            # The card's driver and car are the fleet's first, whom the
            # masters name.
            run([mvra, "simulate-card", pristine, "--force", "--days", "14", "--seed", "1",
                 "--profile", "long-haul", "--driver-code", "10000001", "--car", "1101"])
            images = os.path.join(work, "fleet-cards")
            run([mvra, "simulate-fleet", images, "--drivers", str(a.drivers), "--cars", str(a.cars),
                 "--weeks", str(a.weeks), "--seed", "1"])
            # The masters go where the settings look for them, beside the log.
            for m in ("Crew.csv", "Car.csv"):
                shutil.copyfile(os.path.join(images, m), os.path.join(work, "log", m))
            import_card(pristine, haul_ini)
            cards = sorted(n for n in os.listdir(images) if n.endswith(".img"))
            print(f"importing the fleet's {len(cards)} cards...", flush=True)
            for n in cards:
                import_card(os.path.join(images, n), fleet_ini)
            shutil.rmtree(images)
    fleet_files = [p for p in files_under(fleet_data) if p.endswith(".bin")]
    print(f"fleet: {len(fleet_files)} record files", flush=True)

    # The longest operation: the largest record file that exports, of the
    # long-haul card (of the fleet with the old inputs).
    csv = os.path.join(work, "export.csv")
    csv_copy = os.path.join(work, "export-copy.csv")
    export_ini = fleet_ini if a.old_inputs else haul_ini
    candidates = fleet_files if a.old_inputs else [
        p for p in files_under(haul_data) if p.endswith(".bin")]
    longest = None
    for p in sorted(candidates, key=os.path.getsize, reverse=True)[:40]:
        if run([mvra, "export", p, "--csv", "-o", csv, "--force", "--ini", export_ini, "--log", "bench"],
               check=False)[2] == 0:
            longest = p
            break
    if longest is None:
        sys.exit("no record file exports")
    html = os.path.join(work, "report.html")
    copy = os.path.join(work, "copy")

    rows = {k: [] for k in ("import", "rebuild", "export", "export-nf", "report")}
    extra = {"export_mbs": [], "report_kib": [], "check_kib": []}
    for r in range(a.runs):
        first = r % 2 == 0

        def pair(command, floor):
            if first:
                c = command()
                f = floor()
            else:
                f = floor()
                c = command()
            return c, f

        # import
        def do_import():
            shutil.rmtree(card_data, ignore_errors=True)
            shutil.copyfile(pristine, card)
            return run([mvra, "import", "--ini", card_ini, "--log", "bench"], env=env)[0]

        def floor_import():
            shutil.rmtree(copy, ignore_errors=True)
            if not os.path.isdir(card_data):
                do_import()
            return timed(lambda: copy_synced(card_data, copy))

        rows["import"].append(pair(do_import, floor_import))

        # catalog --rebuild
        rows["rebuild"].append(pair(
            lambda: run([mvra, "catalog", "--rebuild", "--ini", fleet_ini, "--log", "bench"])[0],
            lambda: timed(lambda: read_all(fleet_files))))

        # export --csv -o
        def do_export():
            return run([mvra, "export", longest, "--csv", "-o", csv, "--force", "--ini", export_ini,
                        "--log", "bench"])[0]

        def floor_export():
            return timed(lambda: shutil.copyfile(csv, csv_copy))

        def floor_export_synced():
            def copy():
                tmp = csv_copy + ".tmp"
                with open(csv, "rb") as f:
                    data = f.read()
                fd = os.open(tmp, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
                try:
                    os.write(fd, data)
                    os.fsync(fd)
                finally:
                    os.close(fd)
                os.replace(tmp, csv_copy)
                fd = os.open(os.path.dirname(csv_copy), os.O_RDONLY)
                try:
                    os.fsync(fd)
                finally:
                    os.close(fd)
            return timed(copy)

        c, f = pair(do_export, floor_export_synced)
        rows["export"].append((c, f))
        rows["export-nf"].append((c, floor_export()))
        extra["export_mbs"].append(os.path.getsize(csv) / c / 1e6)

        # report FOLDER -o against check FOLDER --no-catalog
        peak = {}

        def do_report():
            s, kib, _ = run([mvra, "report", fleet_data, "-o", html, "--force", "--ini", fleet_ini,
                             "--log", "bench"])
            peak["report"] = kib
            return s

        def do_check():
            s, kib, code = run([mvra, "check", fleet_data, "--no-catalog", "--ini", fleet_ini,
                                "--log", "bench"], check=False)
            if code not in (0, 1):  # findings are no failure
                sys.exit(f"check failed ({code})")
            peak["check"] = kib
            return s

        rows["report"].append(pair(do_report, do_check))
        extra["report_kib"].append(peak["report"])
        extra["check_kib"].append(peak["check"])
        print(f"run {r + 1} of {a.runs} done", flush=True)

    # decode and info, from the decoder's own timer (its ratios are to the
    # memset of its own run)
    duties = ["fleet"] if a.old_inputs else ["long-haul", "regional", "city-bus"]
    decode = {d: [] for d in duties}
    info = {d: [] for d in duties}
    if os.access(timer, os.X_OK):
        for _ in range(a.runs):
            out = subprocess.run([timer, "11"], capture_output=True, text=True, cwd=work,
                                 check=True).stdout
            for line in out.splitlines():
                f = line.split()
                if len(f) != 3:
                    continue
                for d in duties:
                    if f[0] == ("expand15fleet" if d == "fleet" else f"expand15/{d}"):
                        decode[d].append(float(f[2]))
                    if f[0] == f"info/{d}":
                        info[d].append(float(f[2]))

    def line(name, pairs, floor_name, note=""):
        ratios = [c / f for c, f in pairs]
        cmin = min(c for c, _ in pairs)
        fmin = min(f for _, f in pairs)
        print(f"{name:<10} {min(ratios):6.2f} {statistics.median(ratios):7.2f}   "
              f"{cmin * 1e3:9.1f} ms {fmin * 1e3:9.1f} ms   {floor_name}{note}")

    print(f"\n{'row':<10} {'least':>6} {'median':>7}   {'command':>12} {'floor':>12}   floor (least ratio, median ratio over {a.runs} runs)")
    line("import", rows["import"], "copy of the files written, fsync of each file and folder")
    line("rebuild", rows["rebuild"], f"reading the {len(fleet_files)} record files")
    line("export", rows["export"], "copy of the CSV, flushed, renamed, its folder flushed",
         f"; {os.path.getsize(csv) / 1e6:.1f} MB at {max(extra['export_mbs']):.0f} MB/s at best")
    line("export-nf", rows["export-nf"], "copy of the CSV, nothing flushed")
    line("report", rows["report"], "check FOLDER --no-catalog",
         f"; peak {max(extra['report_kib']) / 1024:.0f} MiB (check: {max(extra['check_kib']) / 1024:.0f} MiB)")
    for d in duties:
        for name, got, figure in (("decode", decode[d], "expand15fleet" if d == "fleet" else
                                   f"expand15/{d}"), ("info", info[d], f"info/{d}")):
            if got:
                print(f"{name:<10} {min(got):6.2f} {statistics.median(got):7.2f}   "
                      f"{'':>12} {'':>12}   memset of the work buffer (mvra_decode_timer {figure})")
            else:
                print(f"{name:<10} no {figure} in this build's mvra_decode_timer")


if __name__ == "__main__":
    main()
