#!/usr/bin/python3
"""Opens flysplit netCDF files the way users do: netCDF4 reads every variable and attribute,
xarray opens and decodes the file (times, masks, strings) and loads every value, without
a SerializationWarning.

  opens.py FILE.nc...   exit 0 when every file opens; each fault on standard error.
"""
import sys
import warnings

import netCDF4
import xarray as xr
from xarray.coding.variables import SerializationWarning

# A SerializationWarning (several fill values, a value xarray cannot decode) is a fault of
# the file. Others come from xarray's own arithmetic (a missing time cast on its way to
# NaT) and say nothing of the file.
warnings.simplefilter("ignore")
warnings.simplefilter("error", SerializationWarning)
faults = []
for path in sys.argv[1:]:
    try:
        with netCDF4.Dataset(path) as ds:
            for name in ds.ncattrs():
                ds.getncattr(name)
            for var in ds.variables.values():
                for name in var.ncattrs():
                    var.getncattr(name)
                var[:]
    except Exception as e:  # noqa: BLE001 - any failure to read is the fault reported
        faults.append(f"{path}: netCDF4: {type(e).__name__}: {e}")
    try:
        with xr.open_dataset(path) as ds:
            ds.load()
    except Exception as e:  # noqa: BLE001
        faults.append(f"{path}: xarray: {type(e).__name__}: {e}")
for f in faults:
    print(f, file=sys.stderr)
sys.exit(1 if faults else 0)
