# The manual_page and check_manual_page targets: doc/vask.1 is made from
# doc/manual.md by lowdown, and committed, so that building and installing
# never need lowdown. manual_page writes doc/vask.1 afresh; check_manual_page
# fails when the committed page differs from what the manual gives. Both
# first write or check the manual's contents list (tools/manual_contents.py),
# where python3 is found. Without lowdown the targets are left out.
find_program(VASK_LOWDOWN lowdown)
find_program(VASK_PYTHON python3)
if(NOT VASK_LOWDOWN)
  message(STATUS "manual_page and check_manual_page left out: they need lowdown")
  return()
endif()

foreach(mode manual_page check_manual_page)
  add_custom_target(${mode}
    COMMAND ${CMAKE_COMMAND} -DMODE=${mode} -DLOWDOWN=${VASK_LOWDOWN} -DPYTHON=${VASK_PYTHON} -DVERSION=${PROJECT_VERSION}
            -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/run_lowdown.cmake
    VERBATIM)
endforeach()
