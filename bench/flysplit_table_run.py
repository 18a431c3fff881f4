#!/usr/bin/env python3
"""Table-file benchmark of flysplit.

Side by side, in alternating rounds, flysplit splits

  mixed   the generated 1,000,000-line calibrating flight (flightgen_tool), --layout calibrating;
  table   a generated 1,000,000-line table file (tablegen_tool): TOA5, 30 numeric fields;
  tob3    a generated 1,000,000-record binary table file (tobgen_tool): TOB3, 30 IEEE4 fields;
  twin    the same table as a TOA5 file (tobgen_tool writes both);

and reports median wall times, each input's throughput in MB/s (the target: the table file
at no fewer MB per second than the flight), and flysplit's peak memory on table files of
100,000 and 1,000,000 lines (the target: the same within 5 %); and the binary file's records
per second against its TOA5 twin's (the target: no fewer), with the peak memory of both.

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


def tob3_files(gen, work):
    """The generated TOB3 file of 1,000,000 records and its TOA5 twin."""
    tob3 = os.path.join(work, "tob3_1m.dat")
    twin = os.path.join(work, "tob3_1m_toa5.dat")
    if not (os.path.exists(tob3) and os.path.exists(twin)
            and os.path.getmtime(tob3) > os.path.getmtime(gen)):
        subprocess.run([gen, "1000000", "1", tob3, twin], check=True, capture_output=True)
    return tob3, twin


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(common.ROOT, "build", "release"))
    ap.add_argument("--rounds", type=int, default=5, help="timing rounds; 0 skips the timing")
    args = ap.parse_args()

    flysplit, flightgen, tablegen, tobgen = programs(
        os.path.abspath(args.build), "flysplit/flysplit", "bench/flightgen_tool",
        "bench/tablegen_tool", "bench/tobgen_tool")
    work = work_folder()
    print("== Inputs (in build/bench/) ==")
    cal1m = common.generate(flightgen, work, "cal1m")
    flight = os.path.join(cal1m, common.FLIGHTS["cal1m"][3])
    tables = {name: table_file(tablegen, work, name) for name in TABLES}
    tob3, twin = tob3_files(tobgen, work)
    out = os.path.join(work, "flysplit-table")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)

    contenders = [
        ("mixed", [flysplit, "-q", "--layout", "calibrating", "-o", out, flight], flight),
        ("table", [flysplit, "-q", "-o", out, tables["toa5_1m"]], tables["toa5_1m"]),
        ("tob3", [flysplit, "-q", "-o", out, tob3], tob3),
        ("twin", [flysplit, "-q", "-o", out, twin], twin),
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
        # The same records either way: records per second is the inverse of the wall time.
        ratio = statistics.median(r.wall for r in times["twin"]) / statistics.median(
            r.wall for r in times["tob3"])
        print(f"  TOB3 / TOA5 twin records per second: {ratio:.2f}, target >= 1: "
              + ("meets" if ratio >= 1 else "MISSES"))

    print("\n== Peak memory of flysplit on table files ==")
    memory_spread([(name, TABLES[name], [flysplit, "-q", "-o", out, tables[name]])
                   for name in ("toa5_100k", "toa5_1m")], work, "table")
    print("\n== Peak memory of flysplit on the binary file and its twin ==")
    for name, path in (("tob3", tob3), ("twin", twin)):
        console = os.path.join(work, f"memory-{name}.console")
        kb, how = common.max_rss_kb([flysplit, "-q", "-o", out, path], work, console,
                                    want_stop_line=False)
        print(f"  {name}: {kb} KiB ({how})")
    shutil.rmtree(out, ignore_errors=True)


if __name__ == "__main__":
    main()
