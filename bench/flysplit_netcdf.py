#!/usr/bin/env python3
"""netCDF benchmark of flysplit.

On the generated 1,000,000-line calibrating flight (the splitter benchmark's flight), times
in alternating rounds

  csv     --layout calibrating --format csv      the CSV tables and the log;
  netcdf  --layout calibrating --format netcdf   the netCDF file and the log;

and reports median wall and CPU times, the ratio netcdf / csv against its target (no
slower), the netCDF file's size against the CSV tables' together, and the peak memory of
--format netcdf at 100,000 and 1,000,000 lines (it should not grow with the input).

Standard library only. Run through scripts/bench-netcdf, which builds the programs first.
"""

import argparse
import os
import shutil
import statistics
import sys

from flysplit_bench import calibrating_flights, common, programs, work_folder

TARGET_RATIO = 1.0


def split(flysplit, flight, out, fmt, console):
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    cmd = [flysplit, "--layout", "calibrating", "--format", fmt, "-q", "-o", out, flight]
    r = common.run(cmd, out, console)
    if r.status != 0:
        sys.exit(f"flysplit --format {fmt}: exit status {r.status}; see {common.rel(console)}")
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
    outs = {fmt: os.path.join(work, f"netcdf-bench-{fmt}") for fmt in ("csv", "netcdf")}
    console = os.path.join(work, "netcdf-bench.console")

    print(f"\n== Timing: {args.rounds} alternating rounds, 1,000,000 lines each ==")
    times = {fmt: [] for fmt in outs}
    for rnd in range(1, args.rounds + 1):
        cells = []
        for fmt, out in outs.items():
            r = split(flysplit, flights["cal1m"], out, fmt, console)
            times[fmt].append(r)
            cells.append(f"{fmt} {r.wall:.2f} s (cpu {r.user + r.sys:.2f} s)")
        print(f"  round {rnd}: " + ", ".join(cells))
    wall = {fmt: statistics.median(r.wall for r in rs) for fmt, rs in times.items()}
    cpu = {fmt: statistics.median(r.user + r.sys for r in rs) for fmt, rs in times.items()}
    ratio = wall["netcdf"] / wall["csv"]
    print(f"  median wall: csv {wall['csv']:.2f} s, netcdf {wall['netcdf']:.2f} s; "
          f"cpu: csv {cpu['csv']:.2f} s, netcdf {cpu['netcdf']:.2f} s")
    print(f"  netcdf / csv = {ratio:.2f} (target at most {TARGET_RATIO:.1f}: "
          f"{'met' if ratio <= TARGET_RATIO else 'NOT met'})")

    print("\n== Size ==")
    csv_bytes = sum(os.path.getsize(os.path.join(outs["csv"], n))
                    for n in os.listdir(outs["csv"]) if n.endswith(".csv") and "_log" not in n)
    nc_bytes = sum(os.path.getsize(os.path.join(outs["netcdf"], n))
                   for n in os.listdir(outs["netcdf"]) if n.endswith(".nc"))
    print(f"  CSV tables {csv_bytes / 1e6:.1f} MB, netCDF file {nc_bytes / 1e6:.1f} MB "
          f"({nc_bytes / csv_bytes:.2f} of the CSV; target at most 1: "
          f"{'met' if nc_bytes <= csv_bytes else 'NOT met'})")

    print("\n== Peak memory of --format netcdf ==")
    peaks = {}
    for name in ("cal100k", "cal1m"):
        out = os.path.join(work, f"netcdf-bench-mem-{name}")
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        cmd = [flysplit, "--layout", "calibrating", "--format", "netcdf", "-q", "-o", out,
               flights[name]]
        peaks[name], how = common.max_rss_kb(cmd, out, console, want_stop_line=False)
        print(f"  {name}: {peaks[name] / 1024:.1f} MB ({how})")
    print(f"  1,000,000 / 100,000 lines: {peaks['cal1m'] / peaks['cal100k']:.2f} "
          "(bounded: rows are held one chunk of 65,536 per array at most)")


if __name__ == "__main__":
    main()
