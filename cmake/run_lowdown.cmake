# Run by the manual_page and check_manual_page targets (cmake/manual_page.cmake):
#   cmake -DMODE=manual_page|check_manual_page -DLOWDOWN=... [-DPYTHON=...] -DVERSION=... -DSOURCE_DIR=... -P run_lowdown.cmake
# The one place that says how doc/manual.md becomes doc/vask.1.
cmake_minimum_required(VERSION 3.20)
set(manual ${SOURCE_DIR}/doc/manual.md)
set(page ${SOURCE_DIR}/doc/vask.1)

# The contents list is written from the headings, so it can neither miss one
# nor lead to one that is gone.
if(PYTHON)
  if(MODE STREQUAL "manual_page")
    set(contents_mode "")
  else()
    set(contents_mode "--check")
  endif()
  execute_process(COMMAND ${PYTHON} ${SOURCE_DIR}/tools/manual_contents.py ${contents_mode} ${manual}
                  RESULT_VARIABLE failed ERROR_VARIABLE reason)
  if(failed)
    message(FATAL_ERROR "${reason}")
  endif()
else()
  message(STATUS "the manual's contents list is not checked: that needs python3")
endif()

# Straight quotes and double hyphens stay as typed: the manual quotes the
# program's own texts and options, which must read as they are typed.
# Metadata comes from here, not from the manual's first lines, so the manual
# reads as plain Markdown everywhere else. No date: a page that changes
# whenever it is made could never be checked against the committed one.
# Links show as their text alone: they lead to the manual's own headings, for
# which a page has no anchors, so the contents list reads as a list of names.
execute_process(
  COMMAND ${LOWDOWN} -s -tman --nroff-nolinks --out-no-smarty --parse-no-metadata --parse-no-super --parse-no-intraemph
          -M title=VASK -M section=1 "-M" "source=vask ${VERSION}" "-M" "volume=User Commands" ${manual}
  OUTPUT_VARIABLE made RESULT_VARIABLE failed ERROR_VARIABLE reason)
if(failed)
  message(FATAL_ERROR "lowdown failed on ${manual}: ${reason}")
endif()

# man reads the page's encoding from its first line, so the note that the
# page is made goes second.
string(FIND "${made}" "\n" first_end)
math(EXPR rest_start "${first_end} + 1")
string(SUBSTRING "${made}" 0 ${rest_start} first_line)
string(SUBSTRING "${made}" ${rest_start} -1 rest)
set(made "${first_line}.\\\" Made from doc/manual.md by lowdown: edit that file, then build the manual_page target.\n${rest}")

if(MODE STREQUAL "manual_page")
  file(WRITE ${page} "${made}")
  return()
endif()

file(READ ${page} committed)
if(NOT committed STREQUAL made)
  message(FATAL_ERROR "doc/vask.1 differs from what doc/manual.md gives; "
                      "build the manual_page target and commit doc/vask.1")
endif()
