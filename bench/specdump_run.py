#!/usr/bin/env python3
"""Benchmark of specdump against a plain-Python peer (bench/specdump_peer.py).

The spb file holds 909,940 values: the header (x1, x2, Nparam = 4, Npoints = 248), 3600
spectra, and zeros up to the last value, the first of them the zero time stamp that ends
the spectra. Both programs run on it side by side, alternating, in folders of their own;
the dump and point-count files of the two must be the same bytes. Reports the median wall
time of each, their ratio (target: specdump / peer <= 0.2) and the peak resident memory
of each (limit for specdump: twice the spb file plus 16 MiB).

Usage: specdump_run.py SPECDUMP LEN WORKDIR [RUNS]   (default 11 runs)
Exit status 1 when the files differ or a target is missed.
"""
import os
import random
import shutil
import statistics
import struct
import sys

import bench_flysort as common

VALUES = 909_940
NPARAM = 4
NPOINTS = 248
SPECTRA = 3600
SPB = "bench360.spb"
TAG = "360"
RATIO_TARGET = 0.2
HERE = os.path.dirname(os.path.abspath(__file__))


def make_spb(path):
    rng = random.Random(909940)
    values = [20.0, 43200.0, float(NPARAM), float(NPOINTS)]
    for k in range(SPECTRA):
        values += [(43200.0 + k) * 1000.0, 293.0 + rng.random(), 1013.0 - rng.random() * 30.0,
                   0.99 + rng.random() * 0.02]
        values += [rng.random() * 5000.0 for _ in range(NPOINTS)]
    values += [0.0] * (VALUES - len(values))
    with open(path, "wb") as f:
        f.write(struct.pack("<%dd" % len(values), *values))


def prepare(folder, spb, len_exe):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    shutil.copyfile(spb, os.path.join(folder, SPB))
    with open(os.path.join(folder, "names.txt"), "w") as f:
        f.write(SPB + "\n")
    # Standard input: the name of the name file.
    with open(os.path.join(folder, "dialogue.txt"), "w") as f:
        f.write("names.txt\n")
    shutil.copy2(len_exe, os.path.join(folder, "len"))


def run_once(cmd, folder):
    """Runs cmd in folder with the dialogue on standard input; returns wall seconds."""
    console = os.path.join(folder, "console.txt")
    r = common.run(cmd, folder, console, stdin=os.path.join(folder, "dialogue.txt"))
    common.check(" ".join(cmd), r, console, False)
    return r.wall


def peak_rss(cmd, folder):
    """Peak resident memory of one run, in bytes."""
    kb, _ = common.max_rss_kb(cmd, folder, os.path.join(folder, "console.txt"), False,
                              stdin=os.path.join(folder, "dialogue.txt"))
    return kb * 1024


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    specdump, len_exe, work = (os.path.abspath(a) for a in sys.argv[1:4])
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 11
    os.makedirs(work, exist_ok=True)
    spb = os.path.join(work, SPB)
    make_spb(spb)
    spb_bytes = os.path.getsize(spb)

    ours = os.path.join(work, "specdump")
    peer = os.path.join(work, "peer")
    prepare(ours, spb, len_exe)
    prepare(peer, spb, len_exe)
    cmd_ours = [specdump]
    cmd_peer = [sys.executable, os.path.join(HERE, "specdump_peer.py")]

    # One warm-up run each, then the timed runs side by side, alternating the order.
    run_once(cmd_ours, ours)
    run_once(cmd_peer, peer)
    t_ours, t_peer = [], []
    for i in range(runs):
        pair = [(cmd_ours, ours, t_ours), (cmd_peer, peer, t_peer)]
        for cmd, folder, times in (pair if i % 2 == 0 else pair[::-1]):
            times.append(run_once(cmd, folder))

    same = all(read(os.path.join(ours, f)) == read(os.path.join(peer, f))
               for f in ("zor_%s.data" % TAG, "NP%s.data" % TAG))
    dump_size = os.path.getsize(os.path.join(ours, "zor_%s.data" % TAG))
    rss_ours = peak_rss(cmd_ours, ours)
    rss_peer = peak_rss(cmd_peer, peer)

    m_ours, m_peer = statistics.median(t_ours), statistics.median(t_peer)
    ratio = m_ours / m_peer
    limit = 2 * spb_bytes + 16 * 1024 * 1024
    print("spb file: %d values, %d bytes; %d spectra of %d parameters and %d points; "
          "dump file %d bytes" % (spb_bytes // 8, spb_bytes, SPECTRA, NPARAM, NPOINTS, dump_size))
    print("dump and point-count files of the two: %s" % ("identical" if same else "DIFFERENT"))
    print("median wall time over %d runs: specdump %.3f s, python peer %.3f s "
          "(fastest: %.3f s and %.3f s)" % (runs, m_ours, m_peer, min(t_ours), min(t_peer)))
    print("ratio specdump / peer: %.3f (target <= %.2f): %s"
          % (ratio, RATIO_TARGET, "met" if ratio <= RATIO_TARGET else "MISSED"))
    print("peak memory: specdump %.1f MiB, python peer %.1f MiB; limit for specdump %.1f MiB: %s"
          % (rss_ours / 2**20, rss_peer / 2**20, limit / 2**20,
             "met" if rss_ours <= limit else "MISSED"))
    sys.exit(0 if same and ratio <= RATIO_TARGET and rss_ours <= limit else 1)


if __name__ == "__main__":
    main()
