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
summary() { # adds up what every stage said, for one closing line
  awk '{passed += $1; failed += $2} END {printf "%d passed, %d failed\n", passed, failed}' "$log"
}
counts() { # ctest's last line "100% tests passed, 0 tests failed out of 25" -> "failed total"
  grep -Eo '[0-9]+ tests? failed out of [0-9]+' "$1" | tail -1 | awk '{print $1, $NF}'
}
runtests() { # dir, ctest args...
  # Window and timing tests share one display and one busy machine. A test that fails is
  # run once more on its own: one that passes then is named as flaky in the output and
  # counts as passed; one that fails again fails the stage.
  local dir="$1"; shift
  local out; out="$(mktemp)"
  local status failed total
  set +e
  (cd "$dir" && ctest -j "$jobs" "$@") 2>&1 | tee "$out"
  status="${PIPESTATUS[0]}"
  set -e
  read -r failed total < <(counts "$out") || true
  if [ "$status" -ne 0 ] && [ "${failed:-0}" -gt 0 ]; then
    echo "== running the ${failed} failed test(s) once more, one at a time"
    { grep -E '^\s+[0-9]+ - .* \(' "$out" | grep -vE '\((Skipped|Disabled|Not Run)\)' || true; } | sed -E 's/^\s+[0-9]+ - ([^ ]+) .*/  flaky or failing: \1/'
    set +e
    (cd "$dir" && ctest --rerun-failed "$@") 2>&1 | tee "$out.again"
    status="${PIPESTATUS[0]}"
    set -e
    read -r failed _ < <(counts "$out.again") || true
    [ "$status" -eq 0 ] && echo "== the failed test(s) passed on their second run: flaky, see above"
  fi
  echo "$(( ${total:-0} - ${failed:-0} )) ${failed:-0}" >> "$log"
  if [ "$status" -ne 0 ]; then
    summary
    exit "$status"
  fi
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
