#!/usr/bin/env bash
# Runs one application test program as its users meet it: on a virtual X server of its own,
# through Qt's xcb platform at 96 dpi, with scratch home, data, runtime and temporary folders
# that are removed afterwards. CTest starts every application test program through this.
set -euo pipefail

scratch="$(mktemp -d "${TMPDIR:-/tmp}/quarlin-kax-XXXXXX")"
# The office that the tests' checkers keep up for the whole test program is ended by a watcher
# of its own once the program has ended, and may still write to its profile in the scratch
# folder then: it and its watcher (both named by a path in that folder) are ended first, so
# that the folder goes whole. What is left of it fails no run.
clean_up() {
  local pid
  for pid in $(pgrep -f -- "$scratch/" || true); do
    kill -KILL "$pid" 2>/dev/null || continue
    timeout 10 tail --pid="$pid" -s 0.05 -f /dev/null || true
  done
  rm -rf "$scratch" 2>/dev/null || rm -rf "$scratch" 2>/dev/null || true
}
trap clean_up EXIT
mkdir -m 700 "$scratch/home" "$scratch/data" "$scratch/runtime" "$scratch/tmp"

export HOME="$scratch/home"
export XDG_DATA_HOME="$scratch/data"
export XDG_RUNTIME_DIR="$scratch/runtime"
export TMPDIR="$scratch/tmp"
export QT_QPA_PLATFORM=xcb
export QT_FONT_DPI=96
# What the system libraries under Qt keep until exit is not ours to report.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/kax-lsan.supp"

status=0
# -a takes the first free display from -n on; test programs start side by side, and two that
# start their search at the same number can both pick one display and one of them fails, so each
# starts its search at a number of its own. Both outputs are kept apart to be read after a
# failure: the output as it comes, the error output (the sanitizers' reports, Qt's warnings) after
# it, since the test lister reads the output alone.
set -o pipefail
xvfb-run -a -n "$((100 + $$ % 20000))" -s "-screen 0 1280x1024x24" "$@" \
  2> "$scratch/errors" | tee "$scratch/output" || status=$?
cat "$scratch/errors" >&2
# A run whose tests all passed and whose only fault is a leak report of allocations the system
# libraries made alone, with no frame of this program's code (tests/cmake/foreignleaks.py),
# does not fail: Qt keeps such objects until exit now and then.
if [ "$status" -ne 0 ] && /usr/bin/python3 "$here/foreignleaks.py" "$scratch/output" "$scratch/errors"; then
  status=0
fi
exit "$status"
