#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang in build-fuzz and runs each over its
# seed corpus, after replaying every input kept under fuzz/regressions/<target>/.
#
#   scripts/fuzz.sh --brief               a fixed, small number of runs per target (CI),
#                                         one target a core at a time
#   scripts/fuzz.sh [--seconds N]         N seconds per target (default 300), up to
#                                         --parallel P targets at once (default 3), niced
#   scripts/fuzz.sh ... [target ...]      only these targets (names without "fuzz_")
#   scripts/fuzz.sh --build-only          builds the targets and runs none
#
# New inputs a run finds go to build-fuzz/work/<target>/ (never into the sources); a
# crash, leak, time-out or input past the memory limit is written to
# build-fuzz/artifacts/<target>/ and fails the script. Keep such an input, once its fault
# is mended, as fuzz/regressions/<target>/<short-name>.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

mode=long
build_only=0
seconds=300
parallel=3
brief_runs=2000
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --brief) mode=brief ;;
    --build-only) build_only=1 ;;
    --seconds) seconds="$2"; shift ;;
    --parallel) parallel="$2"; shift ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1") ;;
  esac
  shift
done

bash scripts/deps.sh

build="$root/build-fuzz"
jobs="$(nproc)"
[ "$jobs" -gt 4 ] && jobs=4
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/dexlin/ccache}"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
# The framework's core reads the build time (__TIME__) for a date nothing of ours asks for;
# without this, that one large object would be compiled afresh on every run.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}time_macros"
# Headers from the compiler's dependency list, without a second preprocessor pass.
export CCACHE_DEPEND="${CCACHE_DEPEND:-true}"
# The build runs a tool of ours that is instrumented too; what it leaves at exit is no finding.
export ASAN_OPTIONS="detect_leaks=0"

if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDEXLIN_FUZZ=ON -DDEXLIN_BUILD_TESTS=OFF -DDEXLIN_BUILD_BENCH=OFF >/dev/null
fi
nice -n 5 cmake --build "$build" --target dexlin_fuzz -j "$jobs"
[ "$build_only" -eq 1 ] && exit 0
# The targets run with the checker's defaults (leaks reported), and it also looks for use
# of a function's locals after it has returned, as in the test stage.
export ASAN_OPTIONS="detect_stack_use_after_return=1"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

if [ ${#targets[@]} -eq 0 ]; then
  for t in "$build"/fuzz/fuzz_*; do targets+=("$(basename "$t" | sed 's/^fuzz_//')"); done
fi

# Longest input per target: documents and device files are larger than a reply.
max_len() {
  case "$1" in
    *_files|preset_translator|backup_names|cab_ir|syx_message_list|blob_utils) echo 65536 ;;
    update_feed|firmware_feed|skin_document) echo 16384 ;;
    *) echo 4096 ;;
  esac
}

# A run of one target; its output goes to build-fuzz/logs/<target>.log.
run_target() {
  local t="$1" how="$2"
  local exe="$build/fuzz/fuzz_$t" work="$build/work/$t" artifacts="$build/artifacts/$t/"
  # A brief run starts from the seeds alone, so it takes the same time on every run.
  if [ "$how" = brief ]; then work="$build/work-brief/$t"; rm -rf "$work"; fi
  local log="$build/logs/$t.log"
  mkdir -p "$work" "$artifacts" "$build/logs"
  : > "$log"
  local common=(-rss_limit_mb=2048 -malloc_limit_mb=2048 -timeout=20 -max_len="$(max_len "$t")"
                -artifact_prefix="$artifacts" -print_final_stats=1)

  # Every kept regression input, once each.
  local regressions=()
  if [ -d "fuzz/regressions/$t" ]; then
    while IFS= read -r -d '' f; do regressions+=("$f"); done < <(find "fuzz/regressions/$t" -type f -print0 | sort -z)
  fi
  if [ ${#regressions[@]} -gt 0 ]; then
    if ! "$exe" "${common[@]}" "${regressions[@]}" >>"$log" 2>&1; then
      echo "FAIL $t: a regression input fails again (see $log)"
      return 1
    fi
  fi

  local corpus=()
  [ -d "fuzz/corpus/$t" ] && corpus=("fuzz/corpus/$t")
  local limit
  if [ "$how" = brief ]; then limit=(-runs="$brief_runs"); else limit=(-max_total_time="$seconds"); fi
  if ! nice -n 5 "$exe" "${common[@]}" "${limit[@]}" "$work" "${corpus[@]}" >>"$log" 2>&1; then
    echo "FAIL $t: $(grep -m1 -E '^==[0-9]+==ERROR|SUMMARY|check failed|ALARM|out-of-memory|deadly signal' "$log" || echo 'see log')"
    echo "     input: $(ls -t "$artifacts" 2>/dev/null | head -1 | sed "s|^|$artifacts|")  log: $log"
    return 1
  fi
  local runs
  runs="$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$log" | tail -1 | grep -Eo '[0-9]+$' || echo '?')"
  echo "ok   $t ($runs runs, ${#regressions[@]} regression inputs)"
}

failed=0
if [ "$mode" = brief ]; then
  # A brief run is a fixed number of runs per target, one process each: one target a core
  # at a time, so that CI's last stage does not leave all cores but one idle.
  how=brief
  parallel="$(nproc)"
else
  how=long
  echo "fuzzing ${#targets[@]} targets for ${seconds}s each, ${parallel} at a time"
fi
# Each target leaves a mark when it passes: a job polled by `jobs` is forgotten once it
# has ended, so waiting on its process id afterwards cannot tell its status. Its lines are
# printed whole when it ends, so that targets side by side do not mix them.
passed="$build/logs/passed"
rm -rf "$passed"; mkdir -p "$passed"
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do sleep 0.2; done
  ( out="$(run_target "$t" "$how")" && touch "$passed/$t"; printf '%s\n' "$out" ) &
done
wait
for t in "${targets[@]}"; do [ -f "$passed/$t" ] || failed=1; done

if [ "$failed" -ne 0 ]; then
  echo "fuzzing found faults: see the lines above"
  exit 1
fi
echo "fuzzing: all ${#targets[@]} targets passed"
