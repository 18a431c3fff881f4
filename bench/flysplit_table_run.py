#!/usr/bin/env python3
"""Table-file benchmark of flysplit.

Side by side, in alternating rounds, flysplit splits

  mixed   the generated 1,000,000-line calibrating flight (flightgen_tool), --layout calibrating;
  table   a generated 1,000,000-line table file (tablegen_tool): TOA5, 30 numeric fields;

and reports median wall times, each input's throughput in MB/s (the target: the table file
at no fewer MB per second than the flight), and flysplit's peak memory on table files of
100,000 and 1,000,000 lines (the target: the same within 5 %).

Standard library only. Run through scripts/bench-flysplit-table, which builds the programs.
"""

import argparse
import os
import shutil
import statistics
import subprocess

from flysplit_bench import common, memory_spread, programs, work_folder

TABLES = {"toa5_1m": 1_000_000, "toa5_100k": 100_000}


def table_file(gen, work, name):
    lines = TABLES[name]
    path = os.path.join(work, name + ".dat")
    stamp_path = path + ".stamp"
    stamp = f"{lines} 1 {os.path.getmtime(gen)}\n"
    if os.path.exists(path) and os.path.exists(stamp_path):
        with open(stamp_path) as f:
            if f.read() == stamp:
                return path
    out = subprocess.run([gen, str(lines), "1", path], check=True, capture_output=True,
                         text=True).stdout
    print("  " + out.strip().replace(common.ROOT + os.sep, ""))
    with open(stamp_path, "w") as f:
        f.write(stamp)
    return path


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(common.ROOT, "build", "release"))
    ap.add_argument("--rounds", type=int, default=5, help="timing rounds; 0 skips the timing")
    args = ap.parse_args()

    flysplit, flightgen, tablegen = programs(os.path.abspath(args.build), "flysplit/flysplit",
                                             "bench/flightgen_tool", "bench/tablegen_tool")
    work = work_folder()
    print("== Inputs (in build/bench/) ==")
    cal1m = common.generate(flightgen, work, "cal1m")
    flight = os.path.join(cal1m, common.FLIGHTS["cal1m"][3])
    tables = {name: table_file(tablegen, work, name) for name in TABLES}
    out = os.path.join(work, "flysplit-table")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)

    contenders = [
        ("mixed", [flysplit, "-q", "--layout", "calibrating", "-o", out, flight], flight),
        ("table", [flysplit, "-q", "-o", out, tables["toa5_1m"]], tables["toa5_1m"]),
    ]
    if args.rounds > 0:
        times = {name: [] for name, _, _ in contenders}
        print(f"\n== Timing: {args.rounds} alternating rounds, 1,000,000 lines each ==")
        for rnd in range(1, args.rounds + 1):
            cells = []
            for name, cmd, _ in contenders:
                console = os.path.join(work, "table-bench-" + name + ".console")
                r = common.run(cmd, work, console)
                common.check(name, r, console, False)
                times[name].append(r)
                cells.append(f"{name} {r.wall:6.2f}s")
            print(f"  round {rnd}: " + ", ".join(cells), flush=True)
        rate = {}
        print("\n  input   size        median wall   median user+sys   throughput")
        for name, _, path in contenders:
            size = os.path.getsize(path)
            wall = statistics.median(r.wall for r in times[name])
            cpu = statistics.median(r.user + r.sys for r in times[name])
            rate[name] = size / 1e6 / wall
            print(f"  {name:7s} {size / 1e6:7.1f} MB {wall:9.2f} s {cpu:13.2f} s "
                  f"{rate[name]:12.1f} MB/s")
        print(f"\n  table / mixed throughput: {rate['table'] / rate['mixed']:.2f}, target >= 1: "
              + ("meets" if rate["table"] >= rate["mixed"] else "MISSES"))

    print("\n== Peak memory of flysplit on table files ==")
    memory_spread([(name, TABLES[name], [flysplit, "-q", "-o", out, tables[name]])
                   for name in ("toa5_100k", "toa5_1m")], work, "table")
    shutil.rmtree(out, ignore_errors=True)


if __name__ == "__main__":
    main()
