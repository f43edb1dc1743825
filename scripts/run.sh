#!/usr/bin/env bash
# Installs what is missing, builds Dexlin (optimised) and starts it.
#
#   bash scripts/run.sh                                          the program
#   bash scripts/run.sh --simulated <family> [--sink] [--dump N]  the program against a
#       simulated device instead of the machine's ports (build-release/tools/dexlin_simulated_app)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

target=Dexlin
app="build-release/app/Dexlin"
args=()
if [ "${1:-}" = "--simulated" ]; then
  shift
  target=dexlin_simulated_app
  app="build-release/tools/dexlin_simulated_app"
  args=("$@")
fi

bash scripts/deps.sh
# The compiler cache lives in the clone unless one is given; paths are hashed relative
# to the clone, so two clones of the project share hits.
export CCACHE_DIR="${CCACHE_DIR:-$root/.cache/ccache}"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
# The framework's core reads the build time (__TIME__) for a date nothing of ours asks for;
# without this, that one large object would be compiled afresh on every run.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}time_macros"
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DDEXLIN_BUILD_TESTS=OFF -DDEXLIN_BUILD_BENCH=OFF >/dev/null
cmake --build build-release --target "$target" -j "$(nproc)"

if [ ! -x "$app" ]; then
  echo "The build ended without the program ($app); see the build output above." >&2
  exit 1
fi
exec "$app" "${args[@]}"
