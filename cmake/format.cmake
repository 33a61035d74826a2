# The format and check_format targets: clang-format, of the version that
# .clang-format names, over every C++ file git tracks. format rewrites them in
# place; check_format fails, naming them, when any differs from its formatted
# form. Without that clang-format (or without git) the targets are left out:
# building and testing never depend on them.
file(STRINGS ${PROJECT_SOURCE_DIR}/.clang-format VASK_CLANG_FORMAT_NAMED REGEX "clang-format [0-9]+" LIMIT_COUNT 1)
string(REGEX MATCH "clang-format ([0-9]+)" VASK_CLANG_FORMAT_NAMED "${VASK_CLANG_FORMAT_NAMED}")
set(VASK_CLANG_FORMAT_VERSION ${CMAKE_MATCH_1})

find_program(VASK_CLANG_FORMAT NAMES clang-format-${VASK_CLANG_FORMAT_VERSION} clang-format)
find_package(Git QUIET)
if(NOT VASK_CLANG_FORMAT OR NOT GIT_FOUND)
  message(STATUS "format and check_format left out: they need clang-format ${VASK_CLANG_FORMAT_VERSION} and git")
  return()
endif()
execute_process(COMMAND ${VASK_CLANG_FORMAT} --version OUTPUT_VARIABLE VASK_CLANG_FORMAT_FOUND ERROR_QUIET)
string(REGEX MATCH "version ([0-9]+)" VASK_CLANG_FORMAT_FOUND "${VASK_CLANG_FORMAT_FOUND}")
if(NOT CMAKE_MATCH_1 STREQUAL VASK_CLANG_FORMAT_VERSION)
  message(STATUS "format and check_format left out: ${VASK_CLANG_FORMAT} is not clang-format "
                 "${VASK_CLANG_FORMAT_VERSION}, the version .clang-format names")
  return()
endif()

foreach(mode format check_format)
  add_custom_target(${mode}
    COMMAND ${CMAKE_COMMAND} -DMODE=${mode} -DCLANG_FORMAT=${VASK_CLANG_FORMAT} -DGIT=${GIT_EXECUTABLE}
            -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/run_clang_format.cmake
    VERBATIM)
endforeach()
