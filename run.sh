#!/usr/bin/env bash
# Builds vask (optimised) and starts it in the folder this was called from,
# so that a folder typed at the menu means what it means there.
set -euo pipefail
source="$(cd "$(dirname "$0")" && pwd)"
# The first build takes a minute or so; say so rather than sit silent.
[ -x "$source/build/vask" ] || echo "run.sh: building vask for the first time (about a minute)..." >&2
cmake -S "$source" -B "$source/build" -DCMAKE_BUILD_TYPE=Release -DVASK_TESTS=OFF >/dev/null
cmake --build "$source/build" --target vask -j "$(nproc)" >/dev/null
exec "$source/build/vask" "$@"
