#!/usr/bin/env python3
"""Starts the program on every PDF of a folder, one file a run, as a user would: waits for its
first page on the screen, a message (a failure to open, a page that could not be drawn) or the
password entry, closes it with SIGTERM and checks that it exits with status 0.

    tests/tools/programcorpus.py [--build DIR] [--corpus DIR] [--jobs N] [--timeout S]

--build is the build tree (default build-tests beside this script's repository), whose
Kax/quarlin, data folder and tests/xwindows are used; --corpus defaults to ../shared/corpus
beside the repository; --jobs (default 3) runs that many files at once, each worker on a
virtual X server of its own (Xvfb); --timeout (default 60) is how long a run may take to show
its first page or a message; --verbose prints a line for every file as it ends.

Each run has scratch home, data, runtime and temporary folders. A crash is an exit status other
than 0 or a sanitizer report on the standard error; a hang is a run that shows nothing within
the time-out or does not end within 30 s of the signal. One line is printed per file that went
wrong, then the totals and the median time from the start to the first page. Exit status 1 when
a run crashed or hung, 2 for a usage error.
"""

import argparse
import concurrent.futures
import os
import pathlib
import queue
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

PAGE_DRAWN = re.compile(rb"Emit that rendering of page +1 +is finished")
PASSWORD = re.compile(rb"OnWrongPasswordForDocOpen[^\n]*end")
# The titles of the program's message boxes: a failure to open, an error, an information, and
# the error dialog that names a library's error with its details.
MESSAGE_TITLES = {"Quarlin", "Error", "Error!", "Information"}
SANITIZER = re.compile(rb"Sanitizer|runtime error")


def start_display():
    """An Xvfb on the first free display number; returns (process, ":N")."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as pipe:
        while not number.endswith(b"\n"):
            chunk = pipe.read(1)
            if not chunk:
                break
            number += chunk
    if not number.strip():
        server.kill()
        raise RuntimeError("Xvfb did not start")
    return server, ":" + number.decode().strip()


def message_shown(xwindows, display):
    listing = subprocess.run([xwindows, "list"], env=dict(os.environ, DISPLAY=display),
                             capture_output=True, text=True).stdout
    return any(line in MESSAGE_TITLES for line in listing.splitlines())


def run_one(path, display, options):
    """Runs the program on one file, a second time when it could not reach its X server (the
    toolkit then aborts before anything of the program runs); returns (outcome, seconds to the
    outcome, status, note)."""
    result = run_once(path, display, options)
    if result[2] not in (0, None) and "could not connect to display" in result[3]:
        result = run_once(path, display, options)
    return result


def run_once(path, display, options):
    scratch = pathlib.Path(tempfile.mkdtemp(prefix="quarlin-corpus-"))
    try:
        for folder in ("data", "tmp", "home", "runtime"):
            (scratch / folder).mkdir(mode=0o700)
        log = scratch / "data" / "Velmora Inc" / "Qelt" / "7.0" / "Qelt.log"
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", QT_FONT_DPI="96",
                   XDG_DATA_HOME=str(scratch / "data"), TMPDIR=str(scratch / "tmp"),
                   HOME=str(scratch / "home"), XDG_RUNTIME_DIR=str(scratch / "runtime"),
                   QUARLIN_DATA_DIR=str(options.build / "data"),
                   LSAN_OPTIONS="suppressions=" + str(options.repository / "tests/cmake/kax-lsan.supp"))
        errors = open(scratch / "stderr", "wb")
        started = time.monotonic()
        program = subprocess.Popen([str(options.build / "Kax" / "quarlin"), str(path)], env=env,
                                   stdout=subprocess.DEVNULL, stderr=errors)
        outcome, seconds = "none", None
        next_look = started
        while time.monotonic() - started < options.timeout and program.poll() is None:
            text = log.read_bytes() if log.exists() else b""
            now = time.monotonic()
            if PAGE_DRAWN.search(text):
                outcome = "page"
            elif PASSWORD.search(text):
                outcome = "password"
            elif now >= next_look:
                # Message boxes are found on the screen, a few times a second.
                next_look = now + 0.25
                if message_shown(options.xwindows, display):
                    outcome = "message"
            if outcome != "none":
                seconds = now - started
                break
            time.sleep(0.02)
        if program.poll() is None:
            program.send_signal(signal.SIGTERM)
            try:
                status = program.wait(30)
            except subprocess.TimeoutExpired:
                program.kill()
                program.wait()
                return outcome, seconds, None, "did not end within 30 s of SIGTERM"
        else:
            status = program.returncode
            outcome = "ended"
        errors.close()
        report = SANITIZER.search((scratch / "stderr").read_bytes())
        note = ""
        lines = [line for line in (scratch / "stderr").read_text(errors="replace").splitlines() if line.strip()]
        if report:
            note = next((line for line in lines if "SUMMARY" in line or "runtime error" in line), lines[0])
        elif status != 0 and lines:
            # What the program said first, for a crash without a sanitizer's report.
            note = lines[0]
        return outcome, seconds, status, note
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    repository = pathlib.Path(__file__).resolve().parents[2]
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", type=pathlib.Path, default=repository / "build-tests")
    parser.add_argument("--corpus", type=pathlib.Path, default=repository.parent / "shared" / "corpus")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("--verbose", action="store_true", help="a line for every file, as it ends")
    options = parser.parse_args()
    options.repository = repository
    options.build = options.build.resolve()
    options.xwindows = str(options.build / "tests" / "xwindows")
    for needed in (options.build / "Kax" / "quarlin", pathlib.Path(options.xwindows)):
        if not needed.exists():
            print(f"{needed} is not built", file=sys.stderr)
            return 2
    if shutil.which("Xvfb") is None:
        print("Xvfb is not installed", file=sys.stderr)
        return 2
    files = sorted(p for p in options.corpus.rglob("*") if p.is_file() and p.suffix.lower() == ".pdf")
    if not files:
        print(f"no PDF under {options.corpus}", file=sys.stderr)
        return 2

    servers = []
    displays = queue.Queue()
    for _ in range(max(1, options.jobs)):
        server, display = start_display()
        servers.append(server)
        displays.put(display)
    printing = threading.Lock()
    counts = {"page": 0, "message": 0, "password": 0, "crash": 0, "hang": 0}
    times = []

    def work(path):
        display = displays.get()
        try:
            outcome, seconds, status, note = run_one(path, display, options)
        finally:
            displays.put(display)
        name = path.relative_to(options.corpus)
        with printing:
            if status is None or outcome == "none":
                counts["hang"] += 1
                print(f"HANG {name}: {note or f'nothing shown within {options.timeout:g} s'}", flush=True)
            if status is not None and (status != 0 or note):
                counts["crash"] += 1
                print(f"CRASH {name}: status {status} {note}".rstrip(), flush=True)
            if outcome == "ended":
                print(f"ENDED {name}: the program ended by itself, status {status}", flush=True)
            if outcome in ("page", "message", "password"):
                counts[outcome] += 1
            if outcome == "page":
                times.append(seconds)
            if options.verbose:
                took = f" {seconds:.2f} s" if seconds is not None else ""
                print(f"{outcome} {name}{took} status {status}", flush=True)

    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, options.jobs)) as pool:
            list(pool.map(work, files))
    finally:
        for server in servers:
            server.terminate()
            server.wait()
    print(f"files {len(files)}: first page {counts['page']}, message {counts['message']}, "
          f"password {counts['password']}, crashes {counts['crash']}, hangs {counts['hang']}")
    if times:
        print(f"time to the first page: median {statistics.median(times):.2f} s, "
              f"slowest {max(times):.2f} s")
    return 1 if counts["crash"] or counts["hang"] else 0


if __name__ == "__main__":
    sys.exit(main())
