#!/usr/bin/python3
"""Whole-process times of one page drawn by pdfrender and by the peers, in one run.

usage: wholeprocess.py [-n RUNS] [-p NAME=PDFRENDER]... FILE:PAGE:DPI...

For each case every tool draws the page RUNS times (default 5), the tools taking turns so
that a change in the machine's load falls on all of them alike. Printed per case and tool:
the median wall time and the median CPU time (user and system, the process and its
children) in milliseconds. The tools: each pdfrender given with -p (default: the one
rendercompare would find, named "ours"), `pdftoppm -png` and `mutool draw` to PNG.
"""
import glob
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))


def timed(command):
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    return wall * 1000, (usage.ru_utime + usage.ru_stime) * 1000, os.waitstatus_to_exitcode(status)


def main(argv):
    runs, tools, cases = 5, [], []
    i = 0
    while i < len(argv):
        if argv[i] == "-n" and i + 1 < len(argv):
            runs = int(argv[i + 1])
            i += 2
        elif argv[i] == "-p" and i + 1 < len(argv):
            name, path = argv[i + 1].split("=", 1)
            tools.append((name, path))
            i += 2
        else:
            cases.append(argv[i])
            i += 1
    if not cases:
        print(__doc__, file=sys.stderr)
        return 2
    if not tools:
        found = sorted(glob.glob(os.path.join(ROOT, "build*", "tests", "pdfrender")))
        tools = [("ours", found[0])] if found else []
    out = tempfile.mkdtemp(prefix="quarlin-wholeprocess-")
    for case in cases:
        path, page, dpi = case.rsplit(":", 2)
        commands = [(name, [exe, "-r", dpi, "-f", page, "-l", page, path, os.path.join(out, name)])
                    for name, exe in tools]
        commands.append(("pdftoppm", ["pdftoppm", "-r", dpi, "-f", page, "-l", page, "-png", "-singlefile", path,
                                      os.path.join(out, "poppler")]))
        commands.append(("mutool", ["mutool", "draw", "-q", "-r", dpi, "-o", os.path.join(out, "mupdf.png"), path,
                                    page]))
        figures = {name: ([], []) for name, _ in commands}
        for _ in range(runs):
            for name, command in commands:
                wall, cpu, code = timed(command)
                if code != 0:
                    print("FAILED %s %s" % (name, case))
                figures[name][0].append(wall)
                figures[name][1].append(cpu)
        for name, _ in commands:
            print("CASE %s page=%s dpi=%s tool=%s wall_ms=%.0f cpu_ms=%.0f" %
                  (os.path.basename(path), page, dpi, name, statistics.median(figures[name][0]),
                   statistics.median(figures[name][1])))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
