#!/usr/bin/env bash
# Builds vask (optimised) and starts it.
set -euo pipefail
cd "$(dirname "$0")"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVASK_TESTS=OFF >/dev/null
cmake --build build --target vask -j "$(nproc)" >/dev/null
exec ./build/vask
