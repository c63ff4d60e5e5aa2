#!/usr/bin/python3
"""Whole-process sweep of the corpus folders: tests/tools/rendercompare run on every PDF file
of the folders at one resolution, several files at a time, and its PAGE lines summed.

usage: corpussweep.py [-r DPI] [-j JOBS] [-o PAGES.tsv] FOLDER...

Each file is one rendercompare run (our pdfrender, pdftoppm and mutool draw, each a whole
process per page, timed alike). Printed: per folder and in all, the pages, their verdicts
and the three tools' summed wall and CPU times with our ratio to each peer (below 1: we
are faster); then every page whose verdict is low or error. With -o, every page's line goes
to a tab-separated file (file, page, verdict, the three wall times and the three CPU times in
ms) so that two sweeps can be compared page by page. pdfrender is the one rendercompare finds (PDFRENDER in the
environment picks another).
"""
import concurrent.futures
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
COMPARE = os.path.join(HERE, "..", "..", "..", "tests", "tools", "rendercompare")
PAGE = re.compile(r"^PAGE (.*) (\d+) psnr_ours_poppler=\S+ psnr_ours_mupdf=\S+ psnr_mupdf_poppler=\S+ "
                  r"ms_ours=(\d+) ms_poppler=(\d+) ms_mupdf=(\d+) verdict=(\S+)"
                  r"(?: cpu_ours=(\d+) cpu_poppler=(\d+) cpu_mupdf=(\d+))?")


def run(path, dpi):
    result = subprocess.run(["/usr/bin/python3", COMPARE, "-r", str(dpi), path], capture_output=True, text=True)
    pages = []
    for line in result.stdout.splitlines():
        m = PAGE.match(line)
        if m:
            cpu = tuple(int(m.group(g) or 0) for g in (7, 8, 9))
            pages.append((m.group(1), int(m.group(2)), m.group(6), int(m.group(3)), int(m.group(4)), int(m.group(5)))
                         + cpu)
    return path, pages


def main(argv):
    dpi, jobs, out, folders = 72, 4, None, []
    i = 0
    while i < len(argv):
        if argv[i] in ("-r", "-j", "-o") and i + 1 < len(argv):
            if argv[i] == "-r":
                dpi = float(argv[i + 1])
            elif argv[i] == "-j":
                jobs = int(argv[i + 1])
            else:
                out = argv[i + 1]
            i += 2
            continue
        folders.append(argv[i])
        i += 1
    if not folders:
        print(__doc__, file=sys.stderr)
        return 2
    files = []
    for folder in folders:
        for root, _, names in os.walk(folder):
            files += [os.path.join(root, n) for n in sorted(names) if n.lower().endswith(".pdf")]
    results = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for path, pages in pool.map(lambda f: run(f, dpi), files):
            results[path] = pages
    totals = {}
    bad = []
    lines = []
    for path in files:
        folder = next(f for f in folders if path.startswith(f))
        t = totals.setdefault(folder, {"pages": 0, "verdicts": {}, "ours": 0, "poppler": 0, "mupdf": 0,
                                       "cpu_ours": 0, "cpu_poppler": 0, "cpu_mupdf": 0})
        for name, page, verdict, ours, poppler, mupdf, cpu_ours, cpu_poppler, cpu_mupdf in results[path]:
            kind = verdict.split(":")[0]
            t["pages"] += 1
            t["verdicts"][kind] = t["verdicts"].get(kind, 0) + 1
            t["ours"] += ours
            t["poppler"] += poppler
            t["mupdf"] += mupdf
            t["cpu_ours"] += cpu_ours
            t["cpu_poppler"] += cpu_poppler
            t["cpu_mupdf"] += cpu_mupdf
            lines.append("%s\t%d\t%s\t%d\t%d\t%d\t%d\t%d\t%d"
                         % (name, page, verdict, ours, poppler, mupdf, cpu_ours, cpu_poppler, cpu_mupdf))
            if kind in ("low", "error"):
                bad.append("%s %d %s" % (name, page, verdict))
    every = {"pages": 0, "verdicts": {}, "ours": 0, "poppler": 0, "mupdf": 0, "cpu_ours": 0, "cpu_poppler": 0,
             "cpu_mupdf": 0}
    for folder, t in totals.items():
        for k in ("pages", "ours", "poppler", "mupdf", "cpu_ours", "cpu_poppler", "cpu_mupdf"):
            every[k] += t[k]
        for v, n in t["verdicts"].items():
            every["verdicts"][v] = every["verdicts"].get(v, 0) + n
    for name, t in list(totals.items()) + [("ALL", every)]:
        verdicts = " ".join("%s=%d" % kv for kv in sorted(t["verdicts"].items()))
        print("SWEEP %s dpi=%g pages=%d %s s_ours=%.1f s_poppler=%.1f s_mupdf=%.1f ratio_poppler=%.2f ratio_mupdf=%.2f"
              " cpu_s_ours=%.1f cpu_s_poppler=%.1f cpu_s_mupdf=%.1f cpu_ratio_poppler=%.2f cpu_ratio_mupdf=%.2f"
              % (name, dpi, t["pages"], verdicts, t["ours"] / 1000, t["poppler"] / 1000, t["mupdf"] / 1000,
                 t["ours"] / max(t["poppler"], 1), t["ours"] / max(t["mupdf"], 1), t["cpu_ours"] / 1000,
                 t["cpu_poppler"] / 1000, t["cpu_mupdf"] / 1000, t["cpu_ours"] / max(t["cpu_poppler"], 1),
                 t["cpu_ours"] / max(t["cpu_mupdf"], 1)))
    for line in bad:
        print("BAD " + line)
    if out:
        with open(out, "w") as f:
            f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
