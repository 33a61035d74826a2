# Cross-compiles vask.exe for 64-bit Windows with MinGW-w64:
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#     -DCMAKE_BUILD_TYPE=Release -DVASK_TESTS=OFF && cmake --build build-win
# The -posix compilers use the POSIX thread model, which GoogleTest needs
# (std::mutex); everything is linked statically, so the executables import
# only the DLLs every Windows has.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VASK_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VASK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VASK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VASK_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VASK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test executables run under Wine, headless, in a prefix of the build's own
# (created on first use), without looking for Wine's .NET and HTML add-ons,
# through tests/windows/under_wine.sh, which runs once more a test that Wine
# itself failed at its exit after the test had passed.
find_program(VASK_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(VASK_WINE64 NAMES wine64)
if(VASK_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all
      "WINEDLLOVERRIDES=mscoree,mshtml=" ${CMAKE_CURRENT_LIST_DIR}/../tests/windows/under_wine.sh ${VASK_WINE64})
endif()
