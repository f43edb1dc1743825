#!/usr/bin/env bash
# Installs what is missing, builds and runs every test, one stage after another:
#   1. an AddressSanitizer + UndefinedBehaviorSanitizer build (Debug, JUCE assertions and
#      leak checks on) that runs every test once; the benchmarks are compiled there too,
#      to keep them building, but never run;
#   2. a ThreadSanitizer build of the tests labelled 'tsan' (the threaded ones);
#   3. the fuzz targets, briefly (scripts/fuzz.sh --brief).
# Tests that need a display run against private Xvfb servers started here, side by side.
#
# A test that fails fails its stage, also when it passes on the second run that follows
# for the report. A failed stage fails the script (after the later stages have run).
#
# DEXLIN_JOBS sets the build jobs (default: the cores this process may use), and
# DEXLIN_TEST_JOBS the test jobs (default: three a core).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/deps.sh

jobs="${DEXLIN_JOBS:-$(nproc)}"
# Most tests spend their time waiting (on a device's time-out, a late answer, a window,
# another process), and wait for events, not for spans of time. Measured on two cores
# that also ran a busy loop each, the address-checked tests took a fifth less time with
# three jobs a core than with two, all passing (docs/testing.md), so three run on each.
test_jobs="${DEXLIN_TEST_JOBS:-$((3 * jobs))}"
# The compiler cache lives outside the clone unless one is given, so that every clone and
# every run on this machine shares it; paths are hashed relative to the clone.
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/dexlin/ccache}"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
# The framework's core reads the build time (__TIME__) for a date nothing of ours asks for;
# without this, that one large object would be compiled afresh on every run.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}time_macros"
# The cache finds a source's headers in the compiler's own dependency list (the build asks
# for one anyway) rather than by running the preprocessor a second time: on a cold cache
# that second pass cost every source a twentieth of its compile, for nothing.
export CCACHE_DEPEND="${CCACHE_DEPEND:-true}"
export CTEST_OUTPUT_ON_FAILURE=1

# A run's three build trees take about 12 GB beside the clone. A disk that fills fails the
# links with errors that do not say why (a crashed linker, a bus error): say it first.
need_kb=$((12 * 1024 * 1024))
free_kb="$({ df -Pk "$root" 2>/dev/null || true; } | awk 'NR == 2 {print $4}')"
kept_kb="$({ du -sk build-asan build-tsan build-fuzz 2>/dev/null || true; } | awk '{s += $1} END {print s + 0}')"
if [ -n "$free_kb" ] && [ $((free_kb + kept_kb)) -lt "$need_kb" ]; then
  echo "== warning: $((free_kb / 1024 / 1024)) GB free beside the clone; its build trees need about" \
       "$((need_kb / 1024 / 1024)) GB: links may fail with 'No space left on device'" >&2
fi

# Displays of our own for the window tests, gone when this script ends: one per job, each
# a private Xvfb server with its window manager, so that window tests run side by side,
# each alone on its display (ctest hands them out from the file written here). Free
# numbers from :100 to :899 (:900 and up are left to people's own servers).
x_pids=()
trap 'kill "${x_pids[@]}" 2>/dev/null || true' EXIT
display_ids=()
start_display() {
  local n pid started=""
  for _ in $(seq 20); do
    for _ in $(seq 50); do
      n=$((100 + RANDOM % 800))
      [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || break
    done
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    pid=$!
    # The display is ours only when our server holds its lock: a socket alone may be left
    # by another run's server, and one that lost the race for the number has exited.
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      if [ -e "/tmp/.X11-unix/X$n" ] && [ "$(tr -d ' ' < "/tmp/.X$n-lock" 2>/dev/null)" = "$pid" ]; then
        started=1
        break
      fi
      sleep 0.1
    done
    [ -n "$started" ] && break
    kill "$pid" 2>/dev/null || true
  done
  if [ -z "$started" ]; then
    echo "could not start a display of our own for the window tests" >&2
    exit 1
  fi
  x_pids+=("$pid")
  # The window manager stays for the whole run: a test that finds one uses it, and one
  # started and stopped by each test process costs the display's turn its start and end.
  DISPLAY=":$n" openbox --sm-disable >/dev/null 2>&1 &
  x_pids+=($!)
  display_ids+=("$n")
}
for _ in $(seq "$test_jobs"); do start_display; done
export DISPLAY=":${display_ids[0]}"
displays_file="$(mktemp)"
{
  printf '{"version": {"major": 1, "minor": 0}, "local": [{"displays": ['
  sep=""
  for n in "${display_ids[@]}"; do printf '%s{"id": "%s", "slots": 1}' "$sep" "$n"; sep=", "; done
  printf ']}]}\n'
} > "$displays_file"

log="$(mktemp)"      # one line per stage: "passed failed"
failed_stages=()
# The failed tests again, with the first lines of what each said, for the run's last lines:
# a report that keeps only the end of a long output still names them.
failures="$(mktemp)"
summary() { # adds up what every stage said, for one closing line
  awk '{passed += $1; failed += $2} END {printf "%d passed, %d failed\n", passed, failed}' "$log"
}
counts() { # ctest's last line "100% tests passed, 0 tests failed out of 25" -> "failed total"
  grep -Eo '[0-9]+ tests? failed out of [0-9]+' "$1" | tail -1 | awk '{print $1, $NF}'
}
first_words() { # ctest output, test name -> up to 14 lines of that test's failure messages
  awk -v t="$2" '
    index($0, " " t " ") && /(Failed|Exception|Timeout|Not Run) *[0-9.]* *sec|\*\*\*/ { on = 1; next }
    on && /^ *(Start +[0-9]+: |[0-9]+\/[0-9]+ Test +#)/ { on = 0 }
    on && /Failure|ERROR|runtime error|Assertion|FATAL|[Tt]imeout/ { after = 5 }
    on && after > 0 && n < 14 { print "      " $0; n++; after-- }
  ' "$1"
}
failed_names() { # ctest output -> the names of the tests it lists as failed, one a line
  { grep -E '^\s+[0-9]+ - .* \(' "$1" | grep -vE '\((Skipped|Disabled|Not Run)\)' || true; } \
    | sed -E 's/^\s+[0-9]+ - ([^ ]+) .*/\1/'
}
runtests() { # stage name, build dir, ctest args...
  # A failed test fails the stage. It is run once more on its own only to tell the
  # report which failures depend on the moment (load, timing: a fault in the test or
  # the code to mend) and which fail every time; a pass on that second run passes nothing.
  local name="$1" dir="$2"; shift 2
  local out; out="$(mktemp)"
  local status failed total
  set +e
  (cd "$dir" && ctest -j "$test_jobs" --resource-spec-file "$displays_file" "$@") 2>&1 | tee "$out"
  status="${PIPESTATUS[0]}"
  set -e
  read -r failed total < <(counts "$out") || true
  failed="${failed:-0}" total="${total:-0}"
  if [ "$status" -ne 0 ] && [ "$failed" -eq 0 ]; then
    failed=1 # ctest itself failed (no tests found, a discovery error): the stage fails
  fi
  if [ "$status" -ne 0 ] && [ "$total" -gt 0 ]; then
    echo "== ${name}: running the failed test(s) once more, one at a time, for the report"
    set +e
    (cd "$dir" && ctest --rerun-failed --resource-spec-file "$displays_file" "$@") 2>&1 | tee "$out.again"
    local again="${PIPESTATUS[0]}"
    set -e
    local again_failed; again_failed="$(failed_names "$out.again")"
    local t
    while read -r t; do
      [ -n "$t" ] || continue
      if grep -qxF "$t" <<< "$again_failed"; then
        echo "  failed twice: $t" | tee -a "$failures"
      else
        echo "  FLAKY, failed and then passed on its own (a failure all the same): $t" | tee -a "$failures"
      fi
      first_words "$out" "$t" >> "$failures"
    done < <(failed_names "$out")
    [ "$again" -eq 0 ] && echo "== ${name}: every failed test passed on its second run: flaky, and the stage fails"
  fi
  echo "$(( total > failed ? total - failed : 0 )) $failed" >> "$log"
  [ "$status" -eq 0 ] || failed_stages+=("$name")
}
stage() { # name, command...: a stage that is no test run counts as one passed or failed
  local name="$1"; shift
  echo "== ${name} ($(date +%T))"
  if "$@"; then
    echo "1 0" >> "$log"
  else
    echo "== ${name}: failed"
    echo "0 1" >> "$log"
    failed_stages+=("$name")
  fi
}

configure() { # dir, extra args...
  local dir="$1"; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug "$@" >/dev/null
}
build() { # dir, targets...
  local dir="$1"; shift
  local t args=()
  for t in "$@"; do args+=(--target "$t"); done
  cmake --build "$dir" -j "$jobs" "${args[@]}"
}

# The later stages' builds run beside the sanitizer tests, at the lowest priority: those
# tests often wait (on windows, timers, other processes) and leave the cores idle, and a
# build niced to 19 takes only what they leave. Each stage below still builds its own
# targets in its turn, at once when this has built them, and shows its own errors.
later_builds_log="$(mktemp)"
later_builds_pid=""
start_later_builds() {
  export -f configure build
  jobs="$jobs" nice -n 19 bash -c '
    build build-asan dexlin_benchmarks
    configure build-tsan -DDEXLIN_SANITIZE=tsan -DDEXLIN_BUILD_BENCH=OFF && build build-tsan tsan_tests
    bash scripts/fuzz.sh --build-only' >"$later_builds_log" 2>&1 &
  later_builds_pid=$!
}
descendants() { # pid -> its children, their children, ...
  local child
  for child in $(pgrep -P "$1" || true); do echo "$child"; descendants "$child"; done
}
wait_later_builds() {
  [ -n "$later_builds_pid" ] || return 0
  echo "== waiting for the later stages' builds beside the tests ($(date +%T))"
  # The tests are done, so the builds need give way no longer: on a machine whose other
  # work keeps the cores busy, the lowest priority would leave them next to nothing, and
  # the run would wait for hours. What they start from now on inherits the priority.
  # Raising it needs the privilege to; without, they go on as they were.
  # shellcheck disable=SC2046
  renice -n 0 -p "$later_builds_pid" $(descendants "$later_builds_pid") >/dev/null 2>&1 || true
  wait "$later_builds_pid" || true
  later_builds_pid=""
}

# ---- Stage 1: every test once under AddressSanitizer + UndefinedBehaviorSanitizer.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Stage 2's, set here already: its build (a tool of ours runs in it) starts beside stage 1.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
echo "== address/undefined sanitizer build ($(date +%T))"
if configure build-asan -DDEXLIN_SANITIZE=asan -DDEXLIN_BUILD_BENCH=ON && build build-asan dexlin_tests; then
  start_later_builds
  runtests "address/undefined sanitizer tests" build-asan --no-tests=error
  wait_later_builds
  # The benchmarks only compile here: figures from a sanitizer build mean nothing, and
  # bench/ is measured by hand (docs/performance.md). Compiling them keeps them current.
  stage "benchmarks compile" build build-asan dexlin_benchmarks
else
  echo "0 1" >> "$log"
  failed_stages+=("address/undefined sanitizer build")
fi

# ---- Stage 2: the threaded tests under ThreadSanitizer.
echo "== thread sanitizer build ($(date +%T))"
if configure build-tsan -DDEXLIN_SANITIZE=tsan -DDEXLIN_BUILD_BENCH=OFF && build build-tsan tsan_tests; then
  runtests "thread sanitizer tests" build-tsan -L tsan --no-tests=error
else
  echo "0 1" >> "$log"
  failed_stages+=("thread sanitizer build")
fi

# ---- Stage 3: every fuzz target replays its regression inputs and runs briefly from its
# seeds (a clang libFuzzer build of its own). Further stages go here, each through
# `stage "<name>" <command...>`, which fails the script when the command fails.
stage "fuzzing (brief)" bash scripts/fuzz.sh --brief

echo "== done ($(date +%T))"
if [ ${#failed_stages[@]} -gt 0 ]; then
  printf '== failed stage: %s\n' "${failed_stages[@]}"
  if [ -s "$failures" ]; then
    echo "== the failed tests, again"
    cat "$failures"
  fi
  summary
  exit 1
fi
summary
