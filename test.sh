#!/usr/bin/env bash
# Builds vask and runs every test twice: once in a plain build, once with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
# The tests start vask without a controlling terminal, but a test killed in
# mid-pause (or a ^C here) could still leave this terminal without echo: its
# settings are put back on every way out.
if [ -t 0 ]; then
  terminal=$(stty -g)
  trap 'stty "$terminal"' EXIT
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
fi
jobs=$(nproc)
for variant in plain sanitize; do
  dir=build-test-$variant
  # The plain build is optimised, as users get it; the sanitized one is a
  # debug build, which CMakeLists.txt optimises at -O1 for the sanitizers.
  sanitize=OFF
  type=Release
  [ "$variant" = sanitize ] && sanitize=ON && type=Debug
  echo "== $variant build"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=$type -DVASK_SANITIZE=$sanitize -DVASK_WERROR=ON >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== $variant tests"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300
done
