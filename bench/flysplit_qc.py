#!/usr/bin/env python3
"""Quality-flag benchmark of flysplit.

On the generated 1,000,000-line calibrating flight (the splitter benchmark's flight), times
in alternating rounds

  plain  the calibrating layout, no tests                  --format csv;
  tested the same layout with all four tests (gross range, spike, rate of change, flat
         line) on every column of every array               --format csv;

and reports the median CPU and wall times, the CPU ratio tested / plain against its target
(at most 1.3), and the peak memory of the tested run at 100,000 and 1,000,000 lines (it
should not grow with the input).

Standard library only. Run through scripts/bench-qc, which builds the programs first.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tomllib

from flysplit_bench import calibrating_flights, common, memory_spread, programs, work_folder

TARGET_RATIO = 1.3

# Thresholds that values of the flight rarely reach: every test runs on every value.
TESTS = ("{ gross_range = { fail = [-1e9, 1e9], suspect = [-1e6, 1e6] }, "
         "spike = { suspect = 100, fail = 1000 }, rate_of_change = { suspect = 1000 }, "
         "flat_line = { tolerance = 0.001, suspect_seconds = 600, fail_seconds = 3600 } }")


def tested_layout(flysplit, work):
    """The calibrating layout as flysplit prints it, with a qc table per array testing
    every column; written to build/bench/ and its path returned."""
    text = subprocess.run([flysplit, "--layout", "calibrating", "--show-layout"],
                          check=True, capture_output=True, text=True).stdout
    layout = tomllib.loads(text)
    out = [text, "\n"]
    for key, array in layout.items():
        if not isinstance(array, dict) or not array.get("columns"):
            continue
        out.append(f"\n[{key}.qc]\nmax_gap_seconds = 3600\n")
        for column in array["columns"]:
            name = column if isinstance(column, str) else column["name"]
            out.append(f'"{name}" = {TESTS}\n')
    path = os.path.join(work, "qc-bench-layout.toml")
    with open(path, "w") as f:
        f.write("".join(out))
    return path


def split(flysplit, layout, flight, out, console):
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    cmd = [flysplit, "--layout", layout, "-q", "-o", out, flight]
    r = common.run(cmd, out, console)
    if r.status != 0:
        sys.exit(f"flysplit --layout {layout}: exit status {r.status}; see {common.rel(console)}")
    return r


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(common.ROOT, "build", "release"))
    ap.add_argument("--rounds", type=int, default=3, help="timing rounds")
    args = ap.parse_args()

    flysplit, gen = programs(os.path.abspath(args.build), "flysplit/flysplit",
                             "bench/flightgen_tool")
    work = work_folder()
    flights = calibrating_flights(gen, work)
    layouts = {"plain": "calibrating", "tested": tested_layout(flysplit, work)}
    console = os.path.join(work, "qc-bench.console")

    print(f"\n== Timing: {args.rounds} alternating rounds, 1,000,000 lines each ==")
    times = {name: [] for name in layouts}
    for rnd in range(1, args.rounds + 1):
        cells = []
        for name, layout in layouts.items():
            out = os.path.join(work, f"qc-bench-{name}")
            r = split(flysplit, layout, flights["cal1m"], out, console)
            times[name].append(r)
            cells.append(f"{name} {r.wall:.2f} s (cpu {r.user + r.sys:.2f} s)")
        print(f"  round {rnd}: " + ", ".join(cells))
    wall = {n: statistics.median(r.wall for r in rs) for n, rs in times.items()}
    cpu = {n: statistics.median(r.user + r.sys for r in rs) for n, rs in times.items()}
    ratio = cpu["tested"] / cpu["plain"]
    print(f"  median cpu: plain {cpu['plain']:.2f} s, tested {cpu['tested']:.2f} s; "
          f"wall: plain {wall['plain']:.2f} s, tested {wall['tested']:.2f} s")
    print(f"  tested / plain cpu = {ratio:.2f} (target at most {TARGET_RATIO:.1f}: "
          f"{'met' if ratio <= TARGET_RATIO else 'NOT met'})")

    print("\n== Peak memory of the tested run ==")
    runs = []
    for name, lines in (("cal100k", 100_000), ("cal1m", 1_000_000)):
        out = os.path.join(work, f"qc-bench-mem-{name}")
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        runs.append((name, lines, [flysplit, "--layout", layouts["tested"], "-q", "-o", out,
                                   flights[name]]))
    memory_spread(runs, work, "qc")


if __name__ == "__main__":
    main()
