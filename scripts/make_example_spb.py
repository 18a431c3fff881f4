#!/usr/bin/env python3
"""Writes the example spectrum file examples/spectra/flt042.spb and its name file.

The spb file is a flat run of little-endian 8-byte reals: four header values (an
instrument number, the start time in seconds, Nparam and Npoints), then one block per
spectrum: Nparam parameters (the first the time stamp in milliseconds, then sample
temperature, pressure and flow) and Npoints counts. The content is computed, not random,
so every run of this script writes the same bytes.

Usage: scripts/make_example_spb.py [output folder]   (default examples/spectra)
"""
import math
import os
import struct
import sys

NPARAM = 4
NPOINTS = 24
SPECTRA = 12
START_SECONDS = 43200.0  # 12:00:00


def spectrum(k):
    """Parameters and points of spectrum k (from 0)."""
    stamp_ms = (START_SECONDS + 10.0 * k) * 1000.0
    temperature = round(293.15 + 0.35 * math.sin(k / 3.0), 3)
    pressure = round(1013.25 - 1.75 * k, 2)
    flow = round(0.998 + 0.004 * math.cos(k), 4)
    params = [stamp_ms, temperature, pressure, flow]
    # A log-normal size distribution that slowly grows and shifts.
    mode = 9.0 + 0.15 * k
    height = 1200.0 + 35.0 * k
    points = []
    for i in range(1, NPOINTS + 1):
        shape = math.exp(-((math.log(i) - math.log(mode)) ** 2) / 0.18)
        ripple = 1.0 + 0.03 * math.sin(7.0 * i + 3.0 * k)
        points.append(round(height * shape * ripple, 3))
    return params, points


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "examples", "spectra")
    os.makedirs(out, exist_ok=True)
    values = [17.0, START_SECONDS, float(NPARAM), float(NPOINTS)]
    for k in range(SPECTRA):
        params, points = spectrum(k)
        values += params + points
    with open(os.path.join(out, "flt042.spb"), "wb") as f:
        f.write(struct.pack("<%dd" % len(values), *values))
    with open(os.path.join(out, "names.txt"), "w", newline="\n") as f:
        f.write("flt042.spb\n")


if __name__ == "__main__":
    main()
