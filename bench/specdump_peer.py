#!/usr/bin/env python3
"""A peer of specdump in plain Python, for the benchmark only.

Same dialogue (name-file name on standard input, spb file name in the name file), same
sizing through ./len and len.file, same console lines, dump file and point-count file,
written the ordinary Python way: struct to read the spb file, % formats to write.
"""
import struct
import subprocess
import sys


def main():
    name_file = sys.stdin.readline().split()[0]
    with open(name_file) as f:
        spb = f.read().split()[0]
    con = ["specdump: file=" + spb.ljust(80)]
    subprocess.run(["./len"] + spb.split())
    with open("len.file") as f:
        nbytes = int(f.read().split()[0])
    con.append("Number of bytes in spb file=%12d" % nbytes)

    n = nbytes // 8
    with open(spb, "rb") as f:
        data = f.read(n * 8)
    got = len(data) // 8
    x = list(struct.unpack("<%dd" % got, data[: got * 8]))
    err = 0 if got == n else -1
    con.append("%12d" % err)

    head = x[:4] + [0.0] * (4 - min(4, got))
    for i in range(4):
        con.append("  %5d%15.3f" % (i + 1, head[i]))
    nparam, npoints = int(head[2]), int(head[3])
    with open(spb[-7:-4].join(["NP", ".data"]), "w", newline="") as f:
        f.write("%5d %4d\r\n" % (npoints, 8))
    con.append(" Nparam, Npoints: %12d%12d" % (nparam, npoints))
    con.append(" " * 16)

    block = nparam + npoints
    count = ((nbytes - 4) // block) // 8
    x.extend([0.0] * max(0, 4 + count * block - len(x)))
    listed = []
    for k in range(1, count + 1):
        base = 4 + (k - 1) * block
        if nparam >= 1 and x[base] == 0.0:
            break
        p = x[base : base + nparam] + [0.0] * max(0, 7 - nparam)
        p[0] = p[0] / 1000.0 if nparam >= 1 else 0.0
        con.append(" Time Stamp: %12d%25r" % (k, p[0]))
        con.append(" Test: %25r%25r%25r" % (p[1], p[2], p[3]))
        con.append(" " * 8)
        listed.append((p, base + nparam))
    con.append(" " * 8)

    five = "  " + "%15.3f" * 5
    lines = []
    for k, (p, start) in enumerate(listed, 1):
        if p[0] == 0.0:
            break
        lines.append(" %5d %20.5f%9.3f%9.3f%9.3f%9.3f%9.3f%9.3f" % (k, *p[:7]))
        pts = x[start : start + npoints]
        whole = npoints - npoints % 5
        for i in range(0, whole, 5):
            lines.append(five % tuple(pts[i : i + 5]))
        if npoints == 0:
            lines.append("")
        elif npoints % 5:
            lines.append("  " + "%15.3f" * (npoints - whole) % tuple(pts[whole:]))
    with open(spb[-7:-4].join(["zor_", ".data"]), "w", newline="") as f:
        f.write("".join(line + "\r\n" for line in lines))

    con.append("error code=%12d" % err)
    if err:
        con.append("FAILED")
    sys.stdout.write("".join(line + "\r\n" for line in con))


if __name__ == "__main__":
    main()
