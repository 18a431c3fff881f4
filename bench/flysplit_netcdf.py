#!/usr/bin/env python3
"""netCDF benchmark of flysplit.

On the generated 1,000,000-line calibrating flight (the splitter benchmark's flight), times
in alternating rounds, side by side,

  csv         --layout calibrating --format csv         the CSV tables and the log;
  netcdf      --layout calibrating --format netcdf      the netCDF file and the log;
  csv,netcdf  --layout calibrating --format csv,netcdf  both;

and reports median wall and CPU times, the ratios netcdf / csv and csv,netcdf / csv against
their targets, the netCDF file's size against the CSV tables' together, and the peak memory
of each at 100,000 and 1,000,000 lines (the netCDF runs' should not grow with the input).

Standard library only. Run through scripts/bench-netcdf, which builds the programs first.
"""

import argparse
import os
import shutil
import statistics
import sys

from flysplit_bench import calibrating_flights, common, programs, work_folder

FORMATS = ("csv", "netcdf", "csv,netcdf")
# Wall time against --format csv's.
TARGET_RATIO = {"netcdf": 1.5, "csv,netcdf": 1.8}


def folder_name(fmt):
    return fmt.replace(",", "-")


def split(flysplit, flight, out, fmt, console):
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    cmd = [flysplit, "--layout", "calibrating", "--format", fmt, "-q", "-o", out, flight]
    r = common.run(cmd, out, console)
    if r.status != 0:
        sys.exit(f"flysplit --format {fmt}: exit status {r.status}; see {common.rel(console)}")
    return r


def timing(flysplit, flight, outs, console, rounds):
    print(f"\n== Timing: {rounds} alternating rounds, 1,000,000 lines each ==")
    times = {fmt: [] for fmt in FORMATS}
    for rnd in range(1, rounds + 1):
        cells = []
        for fmt in FORMATS:
            r = split(flysplit, flight, outs[fmt], fmt, console)
            times[fmt].append(r)
            cells.append(f"{fmt} {r.wall:.2f} s (cpu {r.user + r.sys:.2f} s)")
        print(f"  round {rnd}: " + ", ".join(cells))
    wall = {fmt: statistics.median(r.wall for r in rs) for fmt, rs in times.items()}
    cpu = {fmt: statistics.median(r.user + r.sys for r in rs) for fmt, rs in times.items()}
    print("  median wall: " + ", ".join(f"{fmt} {wall[fmt]:.2f} s" for fmt in FORMATS))
    print("  median cpu:  " + ", ".join(f"{fmt} {cpu[fmt]:.2f} s" for fmt in FORMATS))
    for fmt, target in TARGET_RATIO.items():
        ratio = wall[fmt] / wall["csv"]
        print(f"  {fmt} / csv = {ratio:.2f} wall, {cpu[fmt] / cpu['csv']:.2f} cpu "
              f"(target at most {target:.1f} wall: {'met' if ratio <= target else 'NOT met'})")


def sizes(outs):
    print("\n== Size ==")
    csv_bytes = sum(os.path.getsize(os.path.join(outs["csv"], n))
                    for n in os.listdir(outs["csv"]) if n.endswith(".csv") and "_log" not in n)
    nc_bytes = sum(os.path.getsize(os.path.join(outs["netcdf"], n))
                   for n in os.listdir(outs["netcdf"]) if n.endswith(".nc"))
    print(f"  CSV tables {csv_bytes / 1e6:.1f} MB, netCDF file {nc_bytes / 1e6:.1f} MB "
          f"({nc_bytes / csv_bytes:.2f} of the CSV; target at most 1: "
          f"{'met' if nc_bytes <= csv_bytes else 'NOT met'})")


def memory(flysplit, flights, work, console):
    print("\n== Peak memory ==")
    for fmt in FORMATS:
        peaks = {}
        for name in ("cal100k", "cal1m"):
            out = os.path.join(work, f"netcdf-bench-mem-{folder_name(fmt)}-{name}")
            shutil.rmtree(out, ignore_errors=True)
            os.makedirs(out)
            cmd = [flysplit, "--layout", "calibrating", "--format", fmt, "-q", "-o", out,
                   flights[name]]
            peaks[name], how = common.max_rss_kb(cmd, out, console, want_stop_line=False)
        print(f"  {fmt}: {peaks['cal100k'] / 1024:.1f} MB at 100,000 lines, "
              f"{peaks['cal1m'] / 1024:.1f} MB at 1,000,000 ({how})")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(common.ROOT, "build", "release"))
    ap.add_argument("--rounds", type=int, default=5, help="timing rounds")
    args = ap.parse_args()

    flysplit, gen = programs(os.path.abspath(args.build), "flysplit/flysplit",
                             "bench/flightgen_tool")
    work = work_folder()
    flights = calibrating_flights(gen, work)
    outs = {fmt: os.path.join(work, f"netcdf-bench-{folder_name(fmt)}") for fmt in FORMATS}
    console = os.path.join(work, "netcdf-bench.console")
    timing(flysplit, flights["cal1m"], outs, console, args.rounds)
    sizes(outs)
    memory(flysplit, flights, work, console)
    print("  (rows are held one chunk of 16,384 per array at most)")


if __name__ == "__main__":
    main()
