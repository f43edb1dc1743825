#!/usr/bin/env bash
# Installs what is missing, builds Dexlin (optimised) and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/deps.sh
# The compiler cache lives in the clone unless one is given; paths are hashed relative
# to the clone, so two clones of the project share hits.
export CCACHE_DIR="${CCACHE_DIR:-$root/.cache/ccache}"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DDEXLIN_BUILD_TESTS=OFF -DDEXLIN_BUILD_BENCH=OFF >/dev/null
cmake --build build-release --target Dexlin -j "$(nproc)"

app="build-release/app/Dexlin"
if [ ! -x "$app" ]; then
  echo "The build ended without the program ($app); see the build output above." >&2
  exit 1
fi
exec "$app"
