#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   1. the normal build (Debug, JUCE assertions and leak checks on), all tests;
#   2. an AddressSanitizer + UndefinedBehaviorSanitizer build of the tests labelled 'asan';
#   3. a ThreadSanitizer build of the tests labelled 'tsan'.
# Tests that need a display run against a private Xvfb server started here.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/deps.sh

jobs="$(nproc)"
# The compiler cache lives in the clone unless one is given; paths are hashed relative
# to the clone, so two clones of the project share hits.
export CCACHE_DIR="${CCACHE_DIR:-$root/.cache/ccache}"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
export CTEST_OUTPUT_ON_FAILURE=1

# A display of our own for the widget tests; gone when this script ends.
display=":$((90 + RANDOM % 800))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
export DISPLAY="$display"

log="$(mktemp)"
summary() { # adds up what every ctest run said, for one closing line
  # ctest ends with "100% tests passed, 0 tests failed out of 25"
  grep -Eo '[0-9]+ tests? failed out of [0-9]+' "$log" |
    awk '{failed += $1; total += $NF} END {printf "%d passed, %d failed\n", total - failed, failed}'
}
runtests() { # dir, ctest args...
  local dir="$1"; shift
  (cd "$dir" && ctest -j "$jobs" "$@") 2>&1 | tee -a "$log"
  return "${PIPESTATUS[0]}"
}

configure() { # dir, extra args...
  local dir="$1"; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug "$@" >/dev/null
}

echo "== build"
configure build
cmake --build build -j "$jobs"
echo "== tests"
runtests build --timeout 600

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
echo "== address/undefined sanitizer build"
configure build-asan -DDEXLIN_SANITIZE=asan -DDEXLIN_BUILD_BENCH=OFF
cmake --build build-asan -j "$jobs" --target asan_tests
runtests build-asan -L asan --timeout 900 --no-tests=ignore

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
echo "== thread sanitizer build"
configure build-tsan -DDEXLIN_SANITIZE=tsan -DDEXLIN_BUILD_BENCH=OFF
cmake --build build-tsan -j "$jobs" --target tsan_tests
runtests build-tsan -L tsan --timeout 900 --no-tests=ignore

summary
