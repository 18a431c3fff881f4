#!/usr/bin/env python3
"""Flight benchmark of flysplit.

On the generated 1,000,000-line calibrating flight (the same flight and the same awk peer as
the splitter's benchmark, bench/bench_flysort.py), times in alternating rounds

  flysplit        --layout calibrating, the CSV tables and the log;
  flysplit-infer  the same flight without a layout (inference reads it twice);
  floor           flysplit_floor_tool: split by ID alone, lines copied as they stand into
                  buffered files, the same sync and rename at the end (the least work);
  awk             the awk peer that splits by ID with printf "%10.2f";

and reports median wall and CPU times, flysplit / awk against the targets (CPU 0.07, wall
0.12), the input per CPU second, the floor's CPU time beside flysplit's, what inference adds,
and flysplit's peak memory at 100,000 and 1,000,000 lines. With --callgrind it also counts
flysplit's instructions per line on the 100,000-line flight (independent of the machine's
load).

Standard library only. Run through scripts/bench-flysplit, which builds the programs first.
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys

from flysplit_bench import calibrating_flights, common, memory_spread, programs, work_folder

TARGET_AWK_CPU = 0.07
TARGET_AWK_WALL = 0.12
TARGET_INFER = 0.40  # inference adds at most this to the run's CPU time


def folder_bytes(folder, suffix):
    return sum(os.path.getsize(os.path.join(folder, f)) for f in os.listdir(folder)
               if f.endswith(suffix) and not f.endswith("_log.csv"))


def callgrind(flysplit, work, flight, out):
    """Instructions per line of flysplit on the flight, with and without a layout."""
    valgrind = shutil.which("valgrind")
    if not valgrind:
        print("\n(no valgrind: no instruction counts)")
        return
    with open(flight, "rb") as f:
        lines = sum(1 for _ in f)
    print(f"\n== Instructions (callgrind), {lines:,} lines ==")
    counts = {}
    for name, extra in (("flysplit", ["--layout", "calibrating"]), ("flysplit-infer", [])):
        log = os.path.join(work, name + ".callgrind")
        r = subprocess.run([valgrind, "--tool=callgrind", "--callgrind-out-file=/dev/null",
                            flysplit, "-q", *extra, "-o", out, flight],
                           capture_output=True, text=True)
        with open(log, "w") as f:
            f.write(r.stderr)
        m = re.search(r"Collected : (\d+)", r.stderr)
        if r.returncode != 0 or not m:
            sys.exit(f"{name} under callgrind failed; see {common.rel(log)}")
        counts[name] = int(m.group(1))
        print(f"  {name:15s} {counts[name] / lines:8.0f} instructions per line")
    print(f"  inference adds {(counts['flysplit-infer'] / counts['flysplit'] - 1) * 100:.0f} %")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(common.ROOT, "build", "release"))
    ap.add_argument("--rounds", type=int, default=5, help="timing rounds; 0 skips the timing")
    ap.add_argument("--callgrind", action="store_true",
                    help="also count instructions per line under valgrind --tool=callgrind")
    args = ap.parse_args()

    flysplit, gen, floor = programs(os.path.abspath(args.build), "flysplit/flysplit",
                                    "bench/flightgen_tool", "bench/flysplit_floor_tool")
    awk = shutil.which("awk")
    if not awk:
        sys.exit("no awk on this machine")

    work = work_folder()
    cr10 = calibrating_flights(gen, work)
    out = os.path.join(work, "flysplit1m")
    awk_dir = os.path.join(work, "awk1m-flysplit")
    floor_dir = os.path.join(work, "floor1m-flysplit")
    for d in (out, awk_dir, floor_dir):
        shutil.rmtree(d, ignore_errors=True)
        os.makedirs(d)
    script = os.path.join(work, "split_by_id.awk")
    with open(script, "w") as f:
        f.write(common.PEER_AWK)

    contenders = [
        ("flysplit", [flysplit, "-q", "--layout", "calibrating", "-o", out, cr10["cal1m"]]),
        ("flysplit-infer", [flysplit, "-q", "-o", out, cr10["cal1m"]]),
        ("floor", [floor, cr10["cal1m"], floor_dir]),
        ("awk", [awk, "-f", script, cr10["cal1m"]]),
    ]
    in_bytes = os.path.getsize(cr10["cal1m"])
    if args.rounds > 0:
        times = {name: [] for name, _ in contenders}
        print(f"\n== Timing: {args.rounds} alternating rounds, 1,000,000 lines "
              f"({in_bytes / 1e6:.1f} MB) each ==")
        for rnd in range(1, args.rounds + 1):
            cells = []
            for name, cmd in contenders:
                console = os.path.join(work, name + ".console")
                r = common.run(cmd, awk_dir if name == "awk" else work, console)
                common.check(name, r, console, False)
                times[name].append(r)
                cells.append(f"{name} {r.wall:6.2f}s")
            print(f"  round {rnd}: " + ", ".join(cells), flush=True)
        med = {n: statistics.median(r.wall for r in rs) for n, rs in times.items()}
        cpu = {n: statistics.median(r.user + r.sys for r in rs) for n, rs in times.items()}
        print("\n  program          median wall   median user+sys   input throughput")
        for name in times:
            print(f"  {name:15s} {med[name]:9.2f} s {cpu[name]:13.2f} s "
                  f"{in_bytes / 1e6 / med[name]:14.1f} MB/s")
        wall_ratio = med["flysplit"] / med["awk"]
        cpu_ratio = cpu["flysplit"] / cpu["awk"]
        infer = cpu["flysplit-infer"] / cpu["flysplit"] - 1
        verdict = lambda ok: "meets" if ok else "MISSES"  # noqa: E731
        print(f"\n  flysplit / awk: cpu {cpu_ratio:.3f} (target <= {TARGET_AWK_CPU}: "
              f"{verdict(cpu_ratio <= TARGET_AWK_CPU)}), wall {wall_ratio:.3f} "
              f"(target <= {TARGET_AWK_WALL}: {verdict(wall_ratio <= TARGET_AWK_WALL)})")
        print(f"  flysplit: {in_bytes / 1e6 / cpu['flysplit']:.0f} MB of input per CPU second "
              f"(target >= 150); floor {cpu['floor']:.2f} s CPU beside flysplit's "
              f"{cpu['flysplit']:.2f} s")
        print(f"  inference adds {infer * 100:.0f} % CPU (target <= {TARGET_INFER * 100:.0f} %): "
              + verdict(infer <= TARGET_INFER))
        print(f"  bytes written: flysplit tables {folder_bytes(out, '.csv'):,}, "
              f"floor {folder_bytes(floor_dir, '.csv'):,}")

    if args.callgrind:
        callgrind(flysplit, work, cr10["cal100k"], out)

    print("\n== Peak memory of flysplit --layout calibrating ==")
    memory_spread([(name, common.FLIGHTS[name][1],
                    [flysplit, "-q", "--layout", "calibrating", "-o", out, cr10[name]])
                   for name in ("cal100k", "cal1m")], work, "flysplit")

    for d in (out, awk_dir, floor_dir):
        shutil.rmtree(d, ignore_errors=True)


if __name__ == "__main__":
    main()
