#!/usr/bin/env bash
# Sets up a Debian 12 machine for Quarlin and builds it.
#   scripts/setup.sh run [FILE...]   install packages, build, start the program on the files
#   scripts/setup.sh test   install packages, build with ASan/UBSan, run every test through CTest
# Run as root or through sudo. Installing is skipped when every package is present.
set -euo pipefail

mode="${1:-run}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
  mapfile -t wanted < <(grep -v -E '^\s*(#|$)' "$root/scripts/packages.txt")
  local missing=()
  for p in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ "${#missing[@]}" -gt 0 ]; then
    echo "== Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
  fi
  # Number handling is tested under a German locale as well as "C".
  if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    echo "== Generating the de_DE.UTF-8 locale"
    as_root sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
    as_root locale-gen >/dev/null
  fi
  # The default page size follows the user's currency: tested under US, Canadian and German
  # locales. Token building is tested under a Turkish locale (its dotted and dotless i).
  local want=()
  for l in en_US en_CA tr_TR; do
    locale -a 2>/dev/null | grep -qi "^$l\.utf-\?8\$" || want+=("$l")
  done
  if [ "${#want[@]}" -gt 0 ]; then
    echo "== Generating the locales: ${want[*]}"
    for l in "${want[@]}"; do
      as_root sed -i "s/^# *\($l.UTF-8 UTF-8\)/\1/" /etc/locale.gen
      grep -q "^$l.UTF-8 UTF-8" /etc/locale.gen || echo "$l.UTF-8 UTF-8" | as_root tee -a /etc/locale.gen >/dev/null
    done
    as_root locale-gen >/dev/null
  fi
}

# Compiler-cache hits across checkouts in other folders (a CI clone, a second work tree):
# paths below the repository are hashed relative to it.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
# Units that include a precompiled header are cached too: without this ccache compiles each of
# them afresh every time (the application's library and every test program).
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"

configure_and_build() {
  local dir="$1"; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
}

install_packages
# The PDF library's data folder (CMaps, CMYK profile, Dingbats font) from Debian packages.
bash "$root/scripts/make_data.sh" "$root/data"

case "$mode" in
  run)
    configure_and_build "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARLIN_TESTS=OFF
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      echo "Quarlin is a desktop program that needs a display (DISPLAY or WAYLAND_DISPLAY); neither is set."
      echo "Without one, a virtual display starts it: xvfb-run -a build/Kax/quarlin FILE.pdf"
      exit 1
    fi
    # The files named after "run" are opened, as a desktop's "Open with" passes them.
    exec "$root/build/Kax/quarlin" "${@:2}"
    ;;
  test)
    # clang 19 compiles the instrumented build in about half the time GCC takes with the same
    # sanitizers. A test folder configured with another compiler is configured afresh.
    cache="$root/build-tests/CMakeCache.txt"
    if [ -f "$cache" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++-19$' "$cache"; then
      rm -rf "$cache" "$root/build-tests/CMakeFiles"
    fi
    configure_and_build "$root/build-tests" -DCMAKE_BUILD_TYPE=Sanitize -DQUARLIN_SANITIZE=ON -DQUARLIN_TESTS=ON \
      -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19
    cd "$root/build-tests"
    # Fresh allocations are not filled with a marker byte: the fill only makes reads of
    # uninitialised memory repeatable, which no check relies on, and costs a tenth to a fifth
    # of the test time on the many small objects of parsed PDF files.
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:max_malloc_fill_size=0" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
      ctest -j "$jobs" --output-on-failure --timeout 600
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
