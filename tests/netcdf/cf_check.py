#!/usr/bin/python3
"""Checks a netCDF file against the CF-1.11 and ACDD-1.3 rules that flysplit's files use.

  cf_check.py FILE.nc...   exit 0 when every file passes; each fault on standard error.

Read with netCDF4; units checked with UDUNITS-2's own C library (through ctypes), the
library CF names for units. No CF checker can be installed here, so this is the check.
"""
import ctypes
import ctypes.util
import sys

import netCDF4
import numpy as np

ACDD_RECOMMENDED = ["title", "summary", "keywords", "history", "source", "date_created",
                    "time_coverage_start", "time_coverage_end"]
FEATURE_TYPES = {"timeSeries", "trajectory"}
TIME_UNITS = "seconds since 1970-01-01 00:00:00"


class Units:
    def __init__(self):
        lib = ctypes.CDLL(ctypes.util.find_library("udunits2") or "libudunits2.so.0")
        lib.ut_read_xml.restype = ctypes.c_void_p
        lib.ut_read_xml.argtypes = [ctypes.c_char_p]
        lib.ut_parse.restype = ctypes.c_void_p
        lib.ut_parse.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        lib.ut_free.argtypes = [ctypes.c_void_p]
        lib.ut_set_error_message_handler.argtypes = [ctypes.c_void_p]
        lib.ut_set_error_message_handler(ctypes.cast(lib.ut_ignore, ctypes.c_void_p))
        self.lib = lib
        self.system = lib.ut_read_xml(None)
        if not self.system:
            sys.exit("cf_check: UDUNITS-2 cannot read its unit database")

    def parses(self, text):
        unit = self.lib.ut_parse(self.system, text.encode(), 2)  # UT_UTF8
        if not unit:
            return False
        self.lib.ut_free(unit)
        return True


def check(path, units):
    faults = []

    def fault(where, what):
        faults.append(f"{path}: {where}: {what}")

    ds = netCDF4.Dataset(path)
    if ds.groups:
        fault("file", "has groups; the file must be flat")
    g = {k: ds.getncattr(k) for k in ds.ncattrs()}
    if g.get("Conventions") != "CF-1.11 ACDD-1.3":
        fault("Conventions", repr(g.get("Conventions")))
    for name in ACDD_RECOMMENDED:
        if name not in g:
            fault(name, "missing global attribute")
    for name in ("date_created", "time_coverage_start", "time_coverage_end"):
        if name in g and not (isinstance(g[name], str) and g[name].endswith("Z")):
            fault(name, "not ISO 8601 UTC with Z: " + repr(g[name]))
    feature = g.get("featureType")
    if feature is not None and feature not in FEATURE_TYPES:
        fault("featureType", repr(feature))
    for name, var in ds.variables.items():
        check_variable(ds, name, var, feature, units, fault)
    for a in ("latitude", "longitude"):
        if feature == "timeSeries" and a not in ds.variables:
            fault(a, "a timeSeries needs the scalar variable")
    ds.close()
    return faults


def check_variable(ds, name, var, feature, units, fault):
    attrs = {k: var.getncattr(k) for k in var.ncattrs()}
    if "units" in attrs and not units.parses(attrs["units"]):
        fault(name, "units UDUNITS-2 cannot parse: " + repr(attrs["units"]))
    if "_FillValue" in attrs and var.dtype != str and \
            np.asarray(attrs["_FillValue"]).dtype != var.dtype:
        fault(name, "_FillValue of another type than the variable")
    if var.dimensions == (name,):
        check_coordinate(name, var, attrs, fault)
    if "flag_masks" in attrs or "flag_values" in attrs:
        check_flags(name, var, attrs, fault)
    if "missing_value" in attrs and np.atleast_1d(attrs["missing_value"]).size > 1:
        fault(name, "several missing values: readers decode them all to one NaN with a warning")
    if "ancillary_variables" in attrs:
        check_ancillary(ds, name, var, attrs, fault)
    if "coordinates" in attrs:
        for c in attrs["coordinates"].split():
            if c not in ds.variables:
                fault(name, f"coordinates names {c}, which is not in the file")
            elif ds.variables[c].dimensions not in ((), var.dimensions):
                fault(name, f"coordinate {c} is along other dimensions")
    elif feature and var.dimensions and var.dimensions[0].startswith("time_") and \
            var.dimensions != (name,) and not name.endswith(("_latitude", "_longitude",
                                                             "_altitude")):
        fault(name, "no coordinates attribute in a file with a featureType")


def check_coordinate(name, var, attrs, fault):
    if "_FillValue" in attrs or "missing_value" in attrs:
        fault(name, "a coordinate variable has a fill value")
    if name.startswith("time_"):
        for key, want in (("units", TIME_UNITS), ("calendar", "standard"),
                          ("standard_name", "time"), ("axis", "T")):
            if attrs.get(key) != want:
                fault(name, f"{key} is {attrs.get(key)!r}, not {want!r}")
    values = var[:]
    if np.ma.is_masked(values) or np.isnan(np.asarray(values, dtype=float)).any():
        fault(name, "a coordinate variable holds missing values")
    increasing = bool(np.all(np.diff(np.asarray(values, dtype=float)) > 0))
    if not increasing and "comment" not in attrs:
        fault(name, "not strictly increasing, and no comment says so")
    if increasing and "comment" in attrs:
        fault(name, "strictly increasing, yet its comment says otherwise")


QUALITY_FLAGS = [1, 2, 3, 4, 9]
QUALITY_MEANINGS = "GOOD UNKNOWN SUSPECT FAIL MISSING"
QUALITY_STANDARD_NAMES = {"aggregate_quality_flag", "gross_range_test_quality_flag",
                          "spike_test_quality_flag", "rate_of_change_test_quality_flag",
                          "flat_line_test_quality_flag", None}


def check_ancillary(ds, name, var, attrs, fault):
    """Each variable named is in the file along the data's dimensions, a quality flag with
    the flags and meanings, a standard name CF has for it (or none), and no fill value:
    every value is flagged."""
    for a in attrs["ancillary_variables"].split():
        if a not in ds.variables:
            fault(name, f"ancillary_variables names {a}, which is not in the file")
            continue
        flag = ds.variables[a]
        fa = {k: flag.getncattr(k) for k in flag.ncattrs()}
        if flag.dimensions != var.dimensions:
            fault(a, "an ancillary variable along other dimensions than its data")
        if flag.dtype != np.int8:
            fault(a, f"a quality flag of type {flag.dtype}, not byte")
        if [int(v) for v in np.atleast_1d(fa.get("flag_values", []))] != QUALITY_FLAGS:
            fault(a, f"flag_values {fa.get('flag_values')!r}, not {QUALITY_FLAGS}")
        if fa.get("flag_meanings") != QUALITY_MEANINGS:
            fault(a, f"flag_meanings {fa.get('flag_meanings')!r}")
        if fa.get("standard_name") not in QUALITY_STANDARD_NAMES:
            fault(a, f"standard_name {fa.get('standard_name')!r} is no quality flag's")
        if not fa.get("long_name"):
            fault(a, "no long_name")
        if "_FillValue" in fa or "missing_value" in fa:
            fault(a, "a quality flag with a fill value")
        values = np.asarray(flag[:])
        if values.size and not np.isin(values, QUALITY_FLAGS).all():
            fault(a, "a value that is no flag")


def check_flags(name, var, attrs, fault):
    meanings = str(attrs.get("flag_meanings", "")).split()
    if "flag_masks" in attrs:
        masks = [int(m) for m in np.atleast_1d(attrs["flag_masks"])]
        if np.asarray(attrs["flag_masks"]).dtype != var.dtype:
            fault(name, "flag_masks of another type than the variable")
        if masks != [1 << b for b in range(len(masks))]:
            fault(name, f"flag_masks {masks} are not the bits 1, 2, 4, ...")
        if len(masks) != len(meanings):
            fault(name, f"{len(masks)} flag_masks for {len(meanings)} flag_meanings")
    if "flag_values" in attrs:
        if np.asarray(attrs["flag_values"]).dtype != var.dtype:
            fault(name, "flag_values of another type than the variable")
        values = list(np.atleast_1d(attrs["flag_values"]))
        if len(values) != len(meanings) or len(set(values)) != len(values):
            fault(name, "flag_values do not match flag_meanings one to one")
    if len(set(meanings)) != len(meanings):
        fault(name, "a flag meaning twice")


def main():
    units = Units()
    faults = []
    for path in sys.argv[1:]:
        faults += check(path, units)
    for f in faults:
        print(f, file=sys.stderr)
    if not faults:
        print(f"cf_check: {len(sys.argv) - 1} files pass")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
