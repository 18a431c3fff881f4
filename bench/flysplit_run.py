#!/usr/bin/env python3
"""Flight benchmark of flysplit.

On the generated 1,000,000-line calibrating flight (the same flight and the same awk peer as
the splitter's benchmark, scripts/bench_flysort.py), times in alternating rounds

  flysplit        --layout calibrating, the CSV tables and the log;
  flysplit-infer  the same flight without a layout (inference reads it twice);
  awk             the awk peer that splits by ID with printf "%10.2f";

and reports median wall times, the ratio flysplit / awk against its target, the input
throughput, and flysplit's peak memory at 100,000 and 1,000,000 lines.

Standard library only. Run through scripts/bench-flysplit, which builds the programs first.
"""

import argparse
import os
import shutil
import statistics
import sys

# The flights, the awk peer and the run helpers are the splitter benchmark's.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "scripts"))
import bench_flysort as common  # noqa: E402

TARGET_AWK = 0.2
TARGET_MEMORY_SPREAD = 0.05


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(common.ROOT, "build", "release"))
    ap.add_argument("--rounds", type=int, default=5, help="timing rounds; 0 skips the timing")
    args = ap.parse_args()

    build = os.path.abspath(args.build)
    flysplit = os.path.join(build, "flysplit", "flysplit")
    gen = os.path.join(build, "bench", "flightgen_tool")
    awk = shutil.which("awk")
    for prog in (flysplit, gen):
        if not os.access(prog, os.X_OK):
            sys.exit(f"missing {common.rel(prog)}: build the release preset first")
    if not awk:
        sys.exit("no awk on this machine")

    work = os.path.join(common.ROOT, "build", "bench")
    os.makedirs(work, exist_ok=True)
    print("== Flights (flightgen_tool, in build/bench/) ==")
    flights = {name: common.generate(gen, work, name) for name in ("cal1m", "cal100k")}
    cr10 = {name: os.path.join(flights[name], common.FLIGHTS[name][3]) for name in flights}
    out = os.path.join(work, "flysplit1m")
    awk_dir = os.path.join(work, "awk1m-flysplit")
    for d in (out, awk_dir):
        shutil.rmtree(d, ignore_errors=True)
        os.makedirs(d)
    script = os.path.join(work, "split_by_id.awk")
    with open(script, "w") as f:
        f.write(common.PEER_AWK)

    contenders = [
        ("flysplit", [flysplit, "-q", "--layout", "calibrating", "-o", out, cr10["cal1m"]]),
        ("flysplit-infer", [flysplit, "-q", "-o", out, cr10["cal1m"]]),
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
        ratio = med["flysplit"] / med["awk"]
        print(f"\n  flysplit / awk: {ratio:.3f} wall ({cpu['flysplit'] / cpu['awk']:.3f} cpu), "
              f"target <= {TARGET_AWK}: " + ("meets" if ratio <= TARGET_AWK else "MISSES"))

    print("\n== Peak memory of flysplit --layout calibrating ==")
    rss = {}
    for name in ("cal100k", "cal1m"):
        console = os.path.join(work, "memory-flysplit-" + name + ".console")
        cmd = [flysplit, "-q", "--layout", "calibrating", "-o", out, cr10[name]]
        kb, how = common.max_rss_kb(cmd, work, console, want_stop_line=False)
        rss[name] = kb
        print(f"  {common.FLIGHTS[name][1]:>9,} lines: {kb:6d} KiB  ({how})")
    spread = abs(rss["cal1m"] - rss["cal100k"]) / rss["cal100k"]
    print(f"  difference {spread * 100:.1f} % (target within {TARGET_MEMORY_SPREAD * 100:.0f} %): "
          + ("meets" if spread <= TARGET_MEMORY_SPREAD else "MISSES"))

    shutil.rmtree(out, ignore_errors=True)
    shutil.rmtree(awk_dir, ignore_errors=True)


if __name__ == "__main__":
    main()
