#!/usr/bin/env python3
"""Quick-look benchmark of flysplit.

On the generated 1,000,000-line calibrating flight (the flight generator of the splitter's
benchmark), times in alternating rounds

  csv   flysplit --layout calibrating (the CSV tables and the log);
  look  the same with --look (the quick-look page too);

and reports the median wall times, what --look adds against its target (at most 30 %), the
page's size against its target (at most 5 MB), and the peak memory of a --look run at
100,000 and 1,000,000 lines, which should not grow with the input.

Standard library only. Run through scripts/bench-look, which builds the programs first.
"""

import argparse
import os
import shutil
import statistics

from flysplit_bench import calibrating_flights, common, memory_spread, programs, work_folder

TARGET_ADDED = 0.30
TARGET_PAGE_MB = 5.0


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(common.ROOT, "build", "release"))
    ap.add_argument("--rounds", type=int, default=5, help="timing rounds; 0 skips the timing")
    args = ap.parse_args()

    flysplit, gen = programs(os.path.abspath(args.build), "flysplit/flysplit",
                             "bench/flightgen_tool")
    work = work_folder()
    cr10 = calibrating_flights(gen, work)
    out = os.path.join(work, "look1m")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)

    base = [flysplit, "-q", "--layout", "calibrating", "-o", out, "--stem", "flight"]
    contenders = [("csv", base + [cr10["cal1m"]]), ("look", base + ["--look", cr10["cal1m"]])]
    if args.rounds > 0:
        times = {name: [] for name, _ in contenders}
        print(f"\n== Timing: {args.rounds} alternating rounds, 1,000,000 lines ==")
        for rnd in range(1, args.rounds + 1):
            cells = []
            for name, cmd in contenders:
                console = os.path.join(work, "look-" + name + ".console")
                r = common.run(cmd, work, console)
                common.check(name, r, console, False)
                times[name].append(r)
                cells.append(f"{name} {r.wall:6.2f}s")
            print(f"  round {rnd}: " + ", ".join(cells), flush=True)
        med = {n: statistics.median(r.wall for r in rs) for n, rs in times.items()}
        added = med["look"] / med["csv"] - 1
        print(f"\n  median wall: csv {med['csv']:.2f} s, look {med['look']:.2f} s")
        print(f"  --look adds {added * 100:.1f} % (target <= {TARGET_ADDED * 100:.0f} %): "
              + ("meets" if added <= TARGET_ADDED else "MISSES"))

    page = os.path.join(out, "flight_look.html")
    if not os.path.exists(page):
        common.run(contenders[1][1], work, os.path.join(work, "look-look.console"))
    mb = os.path.getsize(page) / 1e6
    print(f"\n== The page ==\n  {mb:.2f} MB (target <= {TARGET_PAGE_MB:.0f} MB): "
          + ("meets" if mb <= TARGET_PAGE_MB else "MISSES"))

    print("\n== Peak memory of flysplit --layout calibrating --look ==")
    memory_spread([(name, common.FLIGHTS[name][1], base + ["--look", cr10[name]])
                   for name in ("cal100k", "cal1m")], work, "look")
    shutil.rmtree(out, ignore_errors=True)


if __name__ == "__main__":
    main()
