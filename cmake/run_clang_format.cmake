# Run by the format and check_format targets (cmake/format.cmake):
#   cmake -DMODE=format|check_format -DCLANG_FORMAT=... -DGIT=... -DSOURCE_DIR=... -P run_clang_format.cmake
# The files are those git tracks, so a build folder or a stray copy inside
# the source tree is never formatted or judged.
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND ${GIT} ls-files -- "*.cpp" "*.h"
                WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE tracked RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "git ls-files failed in ${SOURCE_DIR}")
endif()
string(STRIP "${tracked}" tracked)
string(REPLACE "\n" ";" tracked "${tracked}")

if(MODE STREQUAL "format")
  execute_process(COMMAND ${CLANG_FORMAT} -i --style=file ${tracked} WORKING_DIRECTORY ${SOURCE_DIR}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "clang-format failed")
  endif()
  return()
endif()

set(differing)
foreach(file IN LISTS tracked)
  execute_process(COMMAND ${CLANG_FORMAT} --style=file --dry-run --Werror ${file} WORKING_DIRECTORY ${SOURCE_DIR}
                  RESULT_VARIABLE differs OUTPUT_QUIET ERROR_QUIET)
  if(differs)
    list(APPEND differing ${file})
  endif()
endforeach()
if(differing)
  list(LENGTH differing count)
  list(JOIN differing "\n  " shown)
  message(FATAL_ERROR "${count} tracked C++ files differ from their clang-format form "
                      "(the format target rewrites them):\n  ${shown}")
endif()
