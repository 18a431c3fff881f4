#!/usr/bin/env python3
"""Flight benchmark of the splitter programs.

Generates calibrating, dated and basic flights with flightgen_tool in build/bench/, then times,
in alternating rounds, flysort on a 1,000,000-line calibrating flight against two yardsticks
on the same file:

  awk    the machine's awk running a short split-by-ID script, the program a user might write
         instead (time columns and every value edited with printf "%10.2f", a file per ID);
  floor  floor_tool, which writes the same number of records of the same lengths to the same
         fifteen files with one write() per record and edits nothing;

and flysort_dated and flysort_basic on 1,000,000-line flights of their own. It reports median
wall times, the ratios against the targets, each edition against the floor on a 300,000-line
flight, instructions per line under callgrind on 30,000-line flights, peak memory at 100,000
and 1,000,000 lines, and a profile of flysort.

Standard library only. Run through scripts/bench-flysort, which builds the programs first.
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Targets: flysort against awk and the floor, and the other editions against flysort.
TARGET_AWK = 0.5
TARGET_FLOOR = 1.3
TARGET_EDITION = 1.2
TARGET_MEMORY_SPREAD = 0.05

# name: (edition kind, lines, seed, CR10 file name)
FLIGHTS = {
    "cal1m": ("calibrating", 1_000_000, 1, "F1M.DAT"),
    "cal100k": ("calibrating", 100_000, 2, "F100K.DAT"),
    "dated1m": ("dated", 1_000_000, 3, "D1M.DAT"),
    "basic1m": ("basic", 1_000_000, 4, "X090612A.DAT"),
    "cal300k": ("calibrating", 300_000, 5, "F300K.DAT"),
    "dated300k": ("dated", 300_000, 6, "D300K.DAT"),
    "basic300k": ("basic", 300_000, 7, "X090612A.DAT"),
    "cal30k": ("calibrating", 30_000, 8, "F30K.DAT"),
    "dated30k": ("dated", 30_000, 9, "D30K.DAT"),
    "basic30k": ("basic", 30_000, 10, "X090612A.DAT"),
}

# Goals on the 300,000-line flights and under callgrind on the 30,000-line ones.
TARGET_FLOOR_300K = 1.25
TARGET_INSTRUCTIONS_PER_LINE = 6000

# program: (flight for the floor ratio, flight for the instruction count)
EDITION_FLIGHTS = {
    "flysort": ("cal300k", "cal30k"),
    "flysort_dated": ("dated300k", "dated30k"),
    "flysort_basic": ("basic300k", "basic30k"),
}

# The awk peer: split by ID, time columns in front, every value edited %10.2f.
PEER_AWK = r"""
BEGIN { FS = "," }
NF == 0 { next }
{
    id = $1
    if (id == 100 || id == 200) { day = $3; hhmm = $4; sec = $5 }
    else if (id == 201) { day = $2; hhmm = $3; sec = $4 }
    hour = int(hhmm / 100); minute = int(hhmm - 100 * hour)
    if (!started && (id == 100 || id == 201)) { refday = day; started = 1 }
    t = hour * 3600 + minute * 60 + sec + (day - refday) * 86400
    rec = sprintf("%10.1f  %3d  %2d  %2d  %5.2f", t, day, hour, minute, sec)
    for (i = 2; i <= NF; i++) rec = rec sprintf("%10.2f", $i)
    printf "%s\r\n", rec > ("A" id)
}
"""


def rel(path):
    return os.path.relpath(path, ROOT)


class Run:
    def __init__(self, wall, user, sys_, maxrss_kb, status):
        self.wall = wall
        self.user = user
        self.sys = sys_
        self.maxrss_kb = maxrss_kb
        self.status = status


def run(cmd, cwd, console, stdin=None):
    """Runs cmd in cwd with its output in the file console (and the file stdin, if given, on
    its standard input); wall time and the child's rusage. Every benchmark of bench/ times
    its runs with this.

    The child's peak memory in the rusage counts the interpreter's pages from before the exec,
    so peak memory is taken with /usr/bin/time where it is installed (max_rss_kb)."""
    with open(console, "wb") as out, open(stdin or os.devnull, "rb") as given:
        start = time.perf_counter()
        proc = subprocess.Popen(cmd, cwd=cwd, stdin=given, stdout=out,
                                stderr=subprocess.STDOUT)
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    return Run(wall, usage.ru_utime, usage.ru_stime, usage.ru_maxrss, proc.returncode)


def check(name, r, console, want_stop_line):
    if r.status != 0:
        sys.exit(f"{name}: exit status {r.status}; see {rel(console)}")
    if want_stop_line:
        with open(console, "rb") as f:
            lines = f.read().splitlines()
        if not lines or lines[-1].strip() != b"0":
            sys.exit(f"{name}: the run did not end with the final stop; see {rel(console)}")


def generate(gen, work, name):
    kind, lines, seed, cr10 = FLIGHTS[name]
    folder = os.path.join(work, name)
    stamp_path = os.path.join(folder, ".flightgen")
    stamp = f"{kind} {lines} {seed} {cr10} {os.path.getmtime(gen)}\n"
    if os.path.exists(stamp_path) and os.path.exists(os.path.join(folder, cr10)):
        with open(stamp_path) as f:
            if f.read() == stamp:
                return folder
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    out = subprocess.run([gen, kind, str(lines), str(seed), os.path.join(folder, cr10)],
                         check=True, capture_output=True, text=True).stdout
    print("  " + out.strip().replace(ROOT + os.sep, ""))
    with open(stamp_path, "w") as f:
        f.write(stamp)
    return folder


def summary_lines(console):
    with open(console, "rb") as f:
        text = f.read().decode("ascii", "replace").replace("\r", "")
    return [ln for ln in text.split("\n") if ln.strip()][-4:]


def folder_bytes(folder, names=None):
    total = 0
    for entry in os.scandir(folder):
        if entry.is_file() and (names is None or entry.name in names):
            total += entry.stat().st_size
    return total


def max_rss_kb(cmd, cwd, console, want_stop_line=True, stdin=None):
    """Peak resident memory of one run: /usr/bin/time -v when installed, else the rusage."""
    if os.access("/usr/bin/time", os.X_OK):
        report = console + ".time"
        r = run(["/usr/bin/time", "-v", "-o", report] + cmd, cwd, console, stdin)
        check(" ".join(cmd), r, console, want_stop_line)
        with open(report) as f:
            for line in f:
                if "Maximum resident set size" in line:
                    return int(line.split(":")[1]), "/usr/bin/time -v"
    r = run(cmd, cwd, console, stdin)
    check(" ".join(cmd), r, console, want_stop_line)
    return r.maxrss_kb, "rusage of the child"


def profile(flysort, work, flights, top):
    print("\n== Profile of flysort ==")
    cal1m, cal100k = flights["cal1m"], flights["cal100k"]
    done = False
    perf = shutil.which("perf")
    if perf:
        data = os.path.join(work, "perf.data")
        console = os.path.join(work, "perf.console")
        with open(console, "wb") as f:
            rec = subprocess.run([perf, "record", "-q", "-F", "999", "-o", data, "--", flysort],
                                 cwd=cal1m, stdout=f, stderr=subprocess.PIPE, text=True)
        if rec.returncode == 0:
            rep = subprocess.run([perf, "report", "-i", data, "--stdio", "--no-children",
                                  "--sort", "dso,symbol", "--percent-limit", "0.5"],
                                 capture_output=True, text=True)
            rows = [ln for ln in rep.stdout.splitlines() if ln.strip() and not ln.startswith("#")]
            if rows:
                print(f"perf, flysort on the 1,000,000-line flight, self time, top {top}:")
                for ln in rows[:top]:
                    cells = ln.split()
                    while cells and cells[-1] == "-":
                        cells.pop()
                    print("  " + " ".join(cells))
                done = True
        if not done:
            why = rec.stderr.strip().splitlines()
            print("  perf could not sample here" + (": " + why[-1] if why else ""))
    valgrind = shutil.which("valgrind")
    annotate = shutil.which("callgrind_annotate")
    if valgrind and annotate:
        out = os.path.join(work, "callgrind.out")
        console = os.path.join(work, "callgrind.console")
        with open(console, "wb") as f:
            subprocess.run([valgrind, "--tool=callgrind", "--callgrind-out-file=" + out, flysort],
                           cwd=cal100k, stdout=f, stderr=subprocess.STDOUT, check=True)
        rep = subprocess.run([annotate, "--inclusive=no", out], capture_output=True,
                             text=True).stdout.splitlines()
        total = [ln for ln in rep if "PROGRAM TOTALS" in ln]
        rows = []
        seen_header = False
        for ln in rep:
            if "file:function" in ln:
                seen_header = True
                continue
            if seen_header and ln.strip() and not ln.startswith("-"):
                rows.append(ln.rstrip())
        print(f"\ncallgrind, flysort on the 100,000-line flight, instructions (self), top {top}:")
        for ln in total:
            print("  " + ln.strip())
        for ln in rows[:top]:
            # Drop the object file and the argument list: the function's name is enough.
            ln = re.sub(r" \[[^]]*\]$", "", ln.strip())
            ln = re.sub(r"(?<=[\w>])\(.*", "", ln.replace("(anonymous namespace)", "{anon}"))
            print("  " + ln.replace("???:", ""))
        done = True
    if not done:
        print("  neither perf nor valgrind is usable on this machine")


def timing(contenders, rounds, work, awk_name, cal1m, awk_dir, floor_dir):
    """Alternating rounds of every contender; medians, ratios and the consoles."""
    times = {name: [] for name, _, _, _ in contenders}
    print(f"\n== Timing: {rounds} alternating rounds, 1,000,000 lines each "
          f"(awk is {awk_name}) ==")
    for rnd in range(1, rounds + 1):
        cells = []
        for name, cmd, cwd, stop in contenders:
            console = os.path.join(work, name + ".console")
            r = run(cmd, cwd, console)
            check(name, r, console, stop)
            times[name].append(r)
            cells.append(f"{name} {r.wall:6.2f}s")
        print(f"  round {rnd}: " + ", ".join(cells), flush=True)

    med = {name: statistics.median(r.wall for r in rs) for name, rs in times.items()}
    cpu = {name: statistics.median(r.user + r.sys for r in rs) for name, rs in times.items()}
    print("\n  program          median wall   median user+sys")
    for name in times:
        print(f"  {name:15s} {med[name]:9.2f} s {cpu[name]:13.2f} s")

    def verdict(ratio, target):
        return "meets" if ratio <= target else "MISSES"

    r_awk = med["flysort"] / med["awk"]
    r_floor = med["flysort"] / med["floor"]
    r_dated = med["flysort_dated"] / med["flysort"]
    r_basic = med["flysort_basic"] / med["flysort"]
    print("\n  ratio                     wall    (cpu)   target")
    rows = [
        ("flysort / awk", r_awk, cpu["flysort"] / cpu["awk"], TARGET_AWK),
        ("flysort / floor", r_floor, cpu["flysort"] / cpu["floor"], TARGET_FLOOR),
        ("flysort_dated / flysort", r_dated, cpu["flysort_dated"] / cpu["flysort"],
         TARGET_EDITION),
        ("flysort_basic / flysort", r_basic, cpu["flysort_basic"] / cpu["flysort"],
         TARGET_EDITION),
    ]
    for label, wall, c, target in rows:
        print(f"  {label:24s} {wall:5.2f}   ({c:5.2f})   <= {target:.1f}  {verdict(wall, target)}")

    fly_out = folder_bytes(cal1m) - folder_bytes(
        cal1m, {FLIGHTS["cal1m"][3], "infile", ".flightgen"} |
        {f"calfac{200 + k}.txt" for k in range(1, 5)})
    print(f"\n  bytes written: flysort {fly_out:,}, floor {folder_bytes(floor_dir):,}, "
          f"awk {folder_bytes(awk_dir):,}")
    for name in ("flysort", "flysort_dated", "flysort_basic"):
        lines = summary_lines(os.path.join(work, name + ".console"))
        print(f"  {name} console: " + " | ".join(" ".join(ln.split()) for ln in lines))



def floor_ratios(programs, floor, flights, rounds, work):
    """Each edition against the write floor on its own 300,000-line flight, alternating.

    floor_tool writes the calibrating edition's record set; on the dated and basic flights it
    is the same yardstick run on their lines."""
    print(f"\n== Write floor: {rounds} alternating rounds, 300,000 lines ==")
    print("  program          median wall   floor wall   ratio   target")
    for name, prog in programs.items():
        flight = flights[EDITION_FLIGHTS[name][0]]
        cr10 = os.path.join(flight, FLIGHTS[EDITION_FLIGHTS[name][0]][3])
        floor_dir = os.path.join(work, "floor300k")
        shutil.rmtree(floor_dir, ignore_errors=True)
        os.makedirs(floor_dir)
        walls = {"prog": [], "floor": []}
        for _ in range(rounds):
            console = os.path.join(work, name + "-300k.console")
            r = run([prog], flight, console)
            check(name, r, console, True)
            walls["prog"].append(r.wall)
            console = os.path.join(work, "floor-300k.console")
            r = run([floor, cr10, "."], floor_dir, console)
            check("floor", r, console, True)
            walls["floor"].append(r.wall)
        shutil.rmtree(floor_dir, ignore_errors=True)
        p, f = statistics.median(walls["prog"]), statistics.median(walls["floor"])
        verdict = "meets" if p / f <= TARGET_FLOOR_300K else "MISSES"
        print(f"  {name:15s} {p:9.3f} s {f:10.3f} s {p / f:7.2f}   <= {TARGET_FLOOR_300K}  {verdict}")


def instructions_per_line(programs, flights, work):
    """Instructions per CR10 line under callgrind, each edition on its 30,000-line flight."""
    valgrind = shutil.which("valgrind")
    if not valgrind:
        print("\n  (no valgrind: instructions per line not counted)")
        return
    print("\n== Instructions per line (callgrind, 30,000 lines) ==")
    for name, prog in programs.items():
        key = EDITION_FLIGHTS[name][1]
        log = os.path.join(work, name + "-callgrind.log")
        out = os.path.join(work, name + "-callgrind.out")
        with open(os.path.join(work, name + "-callgrind.console"), "wb") as console:
            subprocess.run([valgrind, "--tool=callgrind", "--callgrind-out-file=" + out,
                            "--log-file=" + log, prog], cwd=flights[key], stdout=console,
                           stderr=subprocess.STDOUT, check=True)
        with open(log) as f:
            m = re.search(r"Collected : (\d+)", f.read())
        os.remove(out)
        per_line = int(m.group(1)) / FLIGHTS[key][1]
        verdict = "meets" if per_line <= TARGET_INSTRUCTIONS_PER_LINE else "MISSES"
        print(f"  {name:15s} {per_line:8,.0f}   target <= {TARGET_INSTRUCTIONS_PER_LINE:,}  {verdict}")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.environ.get("FLYSORT_BUILD",
                                                      os.path.join(ROOT, "build", "release")))
    ap.add_argument("--rounds", type=int, default=5, help="timing rounds; 0 skips the timing")
    ap.add_argument("--no-profile", action="store_true")
    ap.add_argument("--keep-output", action="store_true",
                    help="keep the files the programs wrote in build/bench/")
    args = ap.parse_args()

    build = os.path.abspath(args.build)
    flysort = os.path.join(build, "splitter", "flysort")
    dated = os.path.join(build, "splitter", "flysort_dated")
    basic = os.path.join(build, "splitter", "flysort_basic")
    gen = os.path.join(build, "bench", "flightgen_tool")
    floor = os.path.join(build, "bench", "floor_tool")
    awk = shutil.which("awk")
    for prog in (flysort, dated, basic, gen, floor):
        if not os.access(prog, os.X_OK):
            sys.exit(f"missing {rel(prog)}: build the release preset first")
    if not awk:
        sys.exit("no awk on this machine")

    work = os.path.join(ROOT, "build", "bench")
    os.makedirs(work, exist_ok=True)
    print("== Flights (flightgen_tool, in build/bench/) ==")
    flights = {name: generate(gen, work, name) for name in FLIGHTS}
    cal1m = flights["cal1m"]
    cr10_1m = os.path.join(cal1m, FLIGHTS["cal1m"][3])
    awk_dir = os.path.join(work, "awk1m")
    floor_dir = os.path.join(work, "floor1m")
    for d in (awk_dir, floor_dir):
        shutil.rmtree(d, ignore_errors=True)
        os.makedirs(d)
    script = os.path.join(work, "split_by_id.awk")
    with open(script, "w") as f:
        f.write(PEER_AWK)

    awk_name = os.path.realpath(awk)
    contenders = [
        ("flysort", [flysort], cal1m, True),
        ("awk", [awk, "-f", script, cr10_1m], awk_dir, False),
        ("floor", [floor, cr10_1m, "."], floor_dir, True),
        ("flysort_dated", [dated], flights["dated1m"], True),
        ("flysort_basic", [basic], flights["basic1m"], True),
    ]
    if args.rounds > 0:
        timing(contenders, args.rounds, work, awk_name, cal1m, awk_dir, floor_dir)

    editions = {"flysort": flysort, "flysort_dated": dated, "flysort_basic": basic}
    if args.rounds > 0:
        floor_ratios(editions, floor, flights, args.rounds, work)
    instructions_per_line(editions, flights, work)

    print("\n== Peak memory of flysort ==")
    rss = {}
    for name in ("cal100k", "cal1m"):
        console = os.path.join(work, "memory-" + name + ".console")
        kb, how = max_rss_kb([flysort], flights[name], console)
        rss[name] = kb
        print(f"  {FLIGHTS[name][1]:>9,} lines: {kb:6d} KiB  ({how})")
    spread = abs(rss["cal1m"] - rss["cal100k"]) / rss["cal100k"]
    print(f"  difference {spread * 100:.1f} % (target within {TARGET_MEMORY_SPREAD * 100:.0f} %): "
          + ("meets" if spread <= TARGET_MEMORY_SPREAD else "MISSES"))

    if not args.no_profile:
        profile(flysort, work, flights, 15)

    if not args.keep_output:
        # The flights stay for the next run; the output files (about 2 GB) go.
        shutil.rmtree(awk_dir, ignore_errors=True)
        shutil.rmtree(floor_dir, ignore_errors=True)
        for name, folder in flights.items():
            keep = {FLIGHTS[name][3], "infile", ".flightgen"} | {
                f"calfac{200 + k}.txt" for k in range(1, 5)}
            for entry in os.scandir(folder):
                if entry.is_file() and entry.name not in keep:
                    os.remove(entry.path)
        for leftover in ("perf.data", "perf.data.old", "callgrind.out"):
            path = os.path.join(work, leftover)
            if os.path.exists(path):
                os.remove(path)


if __name__ == "__main__":
    main()
