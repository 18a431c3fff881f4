#!/usr/bin/python3
"""Reads a flysplit netCDF file back with netCDF4 and xarray and compares it with the CSV
tables of the same run and with values computed here.

  read_back.py DIR STEM CHECKS.json

DIR holds <STEM>.nc, <STEM>_<array>.csv and the input in.dat; CHECKS.json says what else
to expect (see the tests that write it): raw values, decoded values, attributes, variables'
types ("f4", "i2", ...), variables netCDF4 masks no value of, the log. Exit 0 when everything holds; each fault on
standard error.
"""
import csv
import datetime
import hashlib
import json
import math
import os
import sys

import netCDF4
import numpy as np
import xarray as xr

faults = []


def fault(what):
    faults.append(what)


def iso(t):
    """datetime64 to the CSV's ISO 8601 text, to the nearest microsecond (seconds since 1970
    in a double are a fraction of a microsecond off a millisecond)."""
    ns = int(t.astype("datetime64[ns]").astype(np.int64))
    dt = datetime.datetime(1970, 1, 1) + datetime.timedelta(microseconds=round(ns / 1000))
    s = dt.strftime("%Y-%m-%dT%H:%M:%S")
    if dt.microsecond:
        s += ("%.6f" % (dt.microsecond / 1e6))[1:].rstrip("0")
    return s + "Z"


def compare_with_csv(ds, folder, stem, array):
    """Every timed CSV row is an nc record, in order, with equal values; empty is masked."""
    with open(os.path.join(folder, f"{stem}_{array}.csv"), newline="") as f:
        rows = [r for r in csv.reader(f)]
    header, rows = rows[0], [r for r in rows[1:] if r[0]]
    times = ds[f"time_{array}"].values
    if len(times) != len(rows):
        fault(f"{array}: {len(times)} records for {len(rows)} timed CSV rows")
        return
    for i, r in enumerate(rows):
        if iso(times[i]) != r[0]:
            fault(f"{array} row {i}: time {iso(times[i])} for {r[0]}")
    for c, name in enumerate(header[1:], start=1):
        var = f"{array}_{name}"
        if var not in ds:
            continue  # status bits are one flag variable
        values = ds[var].values
        if values.dtype == object:  # text
            for i, r in enumerate(rows):
                if str(values[i]) != r[c]:
                    fault(f"{var}[{i}]: {values[i]!r} for the CSV's {r[c]!r}")
            continue
        if np.issubdtype(values.dtype, np.datetime64):
            for i, r in enumerate(rows):
                got = "" if np.isnat(values[i]) else iso(values[i])
                if got != r[c]:
                    fault(f"{var}[{i}]: {got} for the CSV's {r[c]!r}")
            continue
        # A float variable holds the nearest float to the CSV's text (its shortest).
        single = values.dtype == np.float32
        for i, r in enumerate(rows):
            want = float(r[c]) if r[c] else math.nan
            if single:
                want = float(np.float32(want))
            got = float(values[i])
            if not (got == want or (math.isnan(got) and math.isnan(want))):
                fault(f"{var}[{i}]: {got} for the CSV's {r[c]!r}")


def close(a, b):
    if a is None:
        return b is None or math.isnan(b)
    return b is not None and not math.isnan(b) and abs(a - b) < 1e-9


def main():
    folder, stem, checks_path = sys.argv[1:4]
    with open(checks_path) as f:
        checks = json.load(f)
    path = os.path.join(folder, stem + ".nc")
    ds = xr.open_dataset(path)
    for array in checks["arrays"]:
        compare_with_csv(ds, folder, stem, array)
    raw = netCDF4.Dataset(path)
    raw.set_auto_mask(False)
    for var, values in checks.get("raw", {}).items():
        got = [float(v) for v in raw[var][:]]
        if got != values:
            fault(f"{var} raw: {got}, not {values}")
    for var, values in checks.get("decoded", {}).items():
        got = [None if math.isnan(v) else v
               for v in np.atleast_1d(ds[var].values.astype(float))]
        if len(got) != len(values) or not all(close(w, g) for w, g in zip(values, got)):
            fault(f"{var}: {got}, not {values}")
    for var, attrs in checks.get("attributes", {}).items():
        holder = raw if var == "" else raw[var]
        for key, want in attrs.items():
            got = holder.getncattr(key) if key in holder.ncattrs() else None
            got = got.tolist() if hasattr(got, "tolist") else got
            if got != want:
                fault(f"{var or 'global'}:{key} is {got!r}, not {want!r}")
    for var, dtype in checks.get("types", {}).items():
        if raw[var].dtype.str[1:] != dtype:
            fault(f"{var} is of type {raw[var].dtype.str[1:]}, not {dtype}")
    masked = netCDF4.Dataset(path)
    for var in checks.get("unmasked", []):
        n = int(np.ma.count_masked(masked[var][:]))
        if n:
            fault(f"{var}: netCDF4 masks {n} values")
    masked.close()
    for var in checks.get("absent", []):
        if var in raw.variables:
            fault(f"{var} should not be in the file")
    with open(os.path.join(folder, "in.dat"), "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    if f"in.dat (SHA-256 {digest})" not in raw.getncattr("source"):
        fault(f"source {raw.getncattr('source')!r} lacks in.dat's SHA-256 {digest}")
    log = checks.get("log")
    if log is not None:
        kinds = raw["log_kind"].getncattr("flag_meanings").split()
        got = [[int(n), kinds[int(k)], str(t)] for n, k, t in
               zip(raw["log_line"][:], raw["log_kind"][:], raw["log_text"][:])]
        if got != log:
            fault(f"log: {got}, not {log}")
    raw.close()
    ds.close()
    for f in faults:
        print(f, file=sys.stderr)
    if not faults:
        print("read_back: ok")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
