#!/usr/bin/env bash
# Runs one application test program as its users meet it: on a virtual X server of its own,
# through Qt's xcb platform at 96 dpi, with scratch home, data, runtime and temporary folders
# that are removed afterwards. CTest starts every application test program through this.
set -euo pipefail

scratch="$(mktemp -d "${TMPDIR:-/tmp}/quarlin-kax-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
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
# starts its search at a number of its own.
xvfb-run -a -n "$((100 + $$ % 20000))" -s "-screen 0 1280x1024x24" "$@" || status=$?
exit "$status"
