"""What the flysplit benchmarks share: their programs, the generated calibrating flights, and
the check that peak memory does not grow with the input. The flights and the run helpers are
the splitter benchmark's (bench_flysort.py beside this file).

Standard library only.
"""

import os
import sys

import bench_flysort as common

TARGET_MEMORY_SPREAD = 0.05  # peak memory at 1,000,000 lines within this of 100,000's


def programs(build, *names):
    """The programs `names` (paths below the build folder); exits when one is missing."""
    paths = [os.path.join(build, name) for name in names]
    for prog in paths:
        if not os.access(prog, os.X_OK):
            sys.exit(f"missing {common.rel(prog)}: build the release preset first")
    return paths


def work_folder():
    """build/bench/, where the inputs and outputs of the benchmarks go."""
    work = os.path.join(common.ROOT, "build", "bench")
    os.makedirs(work, exist_ok=True)
    return work


def calibrating_flights(gen, work):
    """The generated flights of 1,000,000 and 100,000 lines: their data files by name."""
    print("== Flights (flightgen_tool, in build/bench/) ==")
    return {name: os.path.join(common.generate(gen, work, name), common.FLIGHTS[name][3])
            for name in ("cal1m", "cal100k")}


def memory_spread(runs, work, what):
    """Peak memory of each run (name, lines, command), the smaller input first, and whether
    the last stays within TARGET_MEMORY_SPREAD of the first."""
    rss = []
    for name, lines, cmd in runs:
        console = os.path.join(work, f"memory-{what}-{name}.console")
        kb, how = common.max_rss_kb(cmd, work, console, want_stop_line=False)
        rss.append(kb)
        print(f"  {lines:>9,} lines: {kb:6d} KiB  ({how})")
    spread = abs(rss[-1] - rss[0]) / rss[0]
    print(f"  difference {spread * 100:.1f} % (target within {TARGET_MEMORY_SPREAD * 100:.0f} %): "
          + ("meets" if spread <= TARGET_MEMORY_SPREAD else "MISSES"))
