#!/usr/bin/env bash
# Builds and runs the libFuzzer targets of fuzz/ with clang-14 in build-fuzz.
#   scripts/fuzz.sh check [N]           every target over its regression inputs (tests/data/fuzz/<target>)
#                                       and seeds, then N more mutated inputs (default 1000; at most two
#                                       minutes a target); fails on a finding
#   scripts/fuzz.sh run TARGET [SECS]   one target for SECS seconds (default 600), its corpus kept in
#                                       build-fuzz/corpus/TARGET; findings land in build-fuzz/findings/TARGET
#   scripts/fuzz.sh build               only build
# Seeds are made from ../shared/corpus (QUARLIN_CORPUS overrides) into build-fuzz/seeds at each call.
# QUARLIN_FUZZ_BUILD names another build folder (for example one configured from a clean checkout).
set -euo pipefail

mode="${1:-check}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUARLIN_FUZZ_BUILD:-$root/build-fuzz}"
corpus="${QUARLIN_CORPUS:-$root/../shared/corpus}"
jobs="$(nproc 2>/dev/null || echo 2)"

# Sanitizer reports must stop the run, leaks included.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
limits=(-rss_limit_mb=2048 -timeout=10)

targets() {
  local f
  for f in "$root"/fuzz/*_fuzz.cpp; do basename "$f" .cpp; done
}

build_targets() {
  if [ "$build" = "$root/build-fuzz" ] || [ ! -f "$build/build.ninja" ]; then
    CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQUARLIN_FUZZ=ON -DQUARLIN_TESTS=OFF >/dev/null
  fi
  mapfile -t names < <(targets)
  cmake --build "$build" -j "$jobs" --target "${names[@]}"
}

make_seeds() {
  rm -rf "$build/seeds"
  python3 "$root/scripts/fuzz_seeds.py" "$corpus" "$build/seeds" "$root/tests/data"
}

# The options and input folders of one target: the token dictionary for the targets that read
# PDF syntax, then the regression inputs and the seeds that exist.
target_args() {
  local name="${1%_fuzz}"
  case "$name" in
    readobject | document | contentstream | security) echo "-dict=$root/fuzz/pdf.dict" ;;
  esac
  [ -d "$root/tests/data/fuzz/$name" ] && echo "$root/tests/data/fuzz/$name"
  [ -d "$build/seeds/$name" ] && echo "$build/seeds/$name"
  return 0
}

case "$mode" in
  build)
    build_targets
    ;;
  check)
    extra="${2:-1000}"
    build_targets
    make_seeds
    failed=()
    for t in $(targets); do
      mapfile -t args < <(target_args "$t")
      inputs=0
      for a in "${args[@]}"; do
        [ -d "$a" ] && inputs=$((inputs + $(find "$a" -type f | wc -l)))
      done
      work="$(mktemp -d)"
      log="$build/check-$t.log"
      # A fresh first folder receives what the run finds, so the inputs above stay untouched.
      if (cd "$work" && "$build/fuzz/$t" -seed=1 -runs=$((inputs + extra)) -max_total_time=120 "${limits[@]}" "$work" "${args[@]}") \
        >"$log" 2>&1; then
        echo "== $t: $(grep -E '^Done' "$log")"
      else
        echo "== $t: FAILED, see $log"
        tail -n 30 "$log"
        failed+=("$t")
      fi
      rm -rf "$work"
    done
    if [ "${#failed[@]}" -gt 0 ]; then
      echo "Fuzz targets with findings: ${failed[*]}"
      exit 1
    fi
    ;;
  run)
    t="${2:?usage: $0 run TARGET [SECS]}"
    t="${t%_fuzz}_fuzz"
    secs="${3:-600}"
    [ -x "$build/fuzz/$t" ] || build_targets
    [ -d "$build/seeds" ] || make_seeds
    mapfile -t args < <(target_args "$t")
    mkdir -p "$build/corpus/$t" "$build/findings/$t"
    cd "$build/findings/$t"
    exec "$build/fuzz/$t" -max_total_time="$secs" -print_final_stats=1 "${limits[@]}" \
      -artifact_prefix="$build/findings/$t/" "$build/corpus/$t" "${args[@]}"
    ;;
  *)
    echo "usage: $0 check [N] | run TARGET [SECS] | build" >&2
    exit 2
    ;;
esac
