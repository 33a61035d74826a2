#!/usr/bin/env bash
# The Windows suite: builds vask.exe and the unit tests for Windows with
# MinGW-w64, runs the unit tests under Wine (CMake's cross-compiling emulator),
# then runs the end-to-end tests of the native build against vask.exe under
# Wine. Tests that need a POSIX system are reported as skipped.
#
#   tests/windows/run.sh            (from anywhere; builds in build-win-test/ and build-wine-e2e/)
#
# Needs g++-mingw-w64-x86-64, wine64, googletest (the sources in
# /usr/src/googletest), libgtest-dev, attr (for the hidden-file cases), cmake.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
jobs=$(nproc)
target=$root/build-win-test
host=$root/build-wine-e2e

wine64=/usr/lib/wine/wine64
[ -x "$wine64" ] || wine64=$(command -v wine64)
wineserver=$(dirname "$wine64")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)

# One Wine prefix of the suite's own, one Wine server kept up for the whole
# suite (each run would otherwise start its own), stopped at the end.
export WINEPREFIX=$target/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$target"
stop_server() { "$wineserver" -k 2>/dev/null || true; }
trap stop_server EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== creating the Wine prefix"
  "$wine64" cmd /c exit </dev/null >/dev/null 2>&1 || true
  "$wineserver" -w
fi
stop_server  # a server left by an earlier run of this prefix
"$wineserver" -p
# The first program of a server session starts Wine's background services,
# which keep the standard output they inherit open for as long as the server
# lives; they must not inherit a test's pipe, or its reader never sees the end.
"$wine64" cmd /c exit </dev/null >/dev/null 2>&1 || true

echo "== Windows build"
cmake -S . -B "$target" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DVASK_WERROR=ON >/dev/null
cmake --build "$target" -j "$jobs"
echo "== Windows unit tests, under Wine"
# The tests that Wine failed at their exit after they had passed, and that
# were therefore run once more (tests/windows/under_wine.sh).
export VASK_WINE_RERUNS=$target/wine-reruns.txt
rm -f "$VASK_WINE_RERUNS"
ctest --test-dir "$target" --output-on-failure -j "$jobs" --timeout 300
if [ -s "$VASK_WINE_RERUNS" ]; then
  echo "   run once more after Wine failed at their exit:"
  sed 's/^/     /' "$VASK_WINE_RERUNS"
fi

echo "== end-to-end tests against vask.exe, under Wine"
cmake -S . -B "$host" -DCMAKE_BUILD_TYPE=Release -DVASK_WERROR=ON -DVASK_WINDOWS_BUILD="$target" >/dev/null
cmake --build "$host" -j "$jobs" --target vask_wine_e2e_tests
ctest --test-dir "$host" --output-on-failure -j "$jobs" --timeout 300

echo "== Windows package: exactly the build command of the manual's INSTALLING, then cpack"
package=$root/build-win-package
rm -rf "$package"
cmake -S . -B "$package" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DVASK_TESTS=OFF >/dev/null
cmake --build "$package" -j "$jobs" >/dev/null
(cd "$package" && cpack >/dev/null)
zip=$package/vask-$(sed -n 's/^project(vask VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)-win64.zip
[ -f "$zip" ] || { echo "FAILED: $zip missing" >&2; exit 1; }
unpacked=$package/unpacked
rm -rf "$unpacked"
mkdir -p "$unpacked"
(cd "$unpacked" && cmake -E tar xf "$zip")
folder=$unpacked/$(basename "$zip" .zip)
for file in vask.exe README.md manual.md LICENSE; do
  [ -f "$folder/$file" ] || { echo "FAILED: $file missing from the zip" >&2; exit 1; }
done
cmp -s "$folder/manual.md" doc/manual.md || { echo "FAILED: the zip's manual.md differs from doc/manual.md" >&2; exit 1; }
imports=$(x86_64-w64-mingw32-objdump -p "$folder/vask.exe" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z' | sort | tr '\n' ' ')
[ "$imports" = "bcrypt.dll kernel32.dll msvcrt.dll shell32.dll " ] ||
  { echo "FAILED: vask.exe imports more than system DLLs: $imports" >&2; exit 1; }
version=$(setsid -w "$wine64" "$folder/vask.exe" --version </dev/null | tr -d '\r')
[ "$version" = "vask $(sed -n 's/^project(vask VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" ] ||
  { echo "FAILED: the packaged vask.exe says '$version'" >&2; exit 1; }
echo "   $(basename "$zip"): vask.exe (imports $imports), README.md, manual.md, LICENSE; $version"
