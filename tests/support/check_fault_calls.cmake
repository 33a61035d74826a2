# Run at build time (tests/CMakeLists.txt):
#   cmake -DLIST=fault_calls.txt -DSHIM=fault_shim.cpp -DNM=nm -DOBJECTS=a.o|b.o -DSTAMP=file -P check_fault_calls.cmake
# Fails when the calls fault_calls.txt sweeps and the __wrap_ functions that
# fault_shim.cpp defines differ, or when an object of vask_core calls a C
# library function that the list neither sweeps nor passes. Touches STAMP
# when all agree.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/fault_calls.cmake)
vask_read_fault_calls(${LIST} swept passed)
set(problems)

foreach(name IN LISTS swept passed)
  list(FIND seen ${name} at)
  if(NOT at EQUAL -1)
    list(APPEND problems "${name} is listed twice")
  endif()
  list(APPEND seen ${name})
endforeach()

file(STRINGS ${SHIM} definitions REGEX "^[A-Za-z_].* __wrap_[A-Za-z0-9_]+\\(")
set(shims)
foreach(line IN LISTS definitions)
  string(REGEX MATCH "__wrap_([A-Za-z0-9_]+)\\(" matched "${line}")
  list(APPEND shims ${CMAKE_MATCH_1})
endforeach()
foreach(name IN LISTS swept)
  if(NOT name IN_LIST shims)
    list(APPEND problems "${name} is swept, but fault_shim.cpp defines no __wrap_${name}")
  endif()
endforeach()
foreach(name IN LISTS shims)
  if(NOT name IN_LIST swept)
    list(APPEND problems "fault_shim.cpp defines __wrap_${name}, but ${name} is not swept")
  endif()
endforeach()

# What the compiler and its runtime bring: C++ names, unwinding, guards,
# the sanitizers' hooks. Everything else is a C library function.
set(runtime "^(_Z|__cxa_|__gxx_|_Unwind_|__stack_chk_|__asan_|__ubsan_|__sanitizer_|__lsan_|_GLOBAL_OFFSET_TABLE_$|__dso_handle$|__errno_location$|__tls_get_addr$)")
string(REPLACE "|" ";" objects "${OBJECTS}")
foreach(object IN LISTS objects)
  execute_process(COMMAND ${NM} -u -P ${object} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${NM} failed on ${object}")
  endif()
  string(REGEX MATCHALL "[^\n]+" symbols "${symbols}")
  get_filename_component(shown ${object} NAME)
  foreach(symbol IN LISTS symbols)
    string(REGEX REPLACE " .*" "" name "${symbol}")
    if(name MATCHES "${runtime}" OR name IN_LIST swept OR name IN_LIST passed)
      continue()
    endif()
    list(APPEND problems "${shown} calls ${name}, which is neither swept nor passed")
  endforeach()
endforeach()

if(problems)
  list(REMOVE_DUPLICATES problems)
  list(JOIN problems "\n  " shown)
  message(FATAL_ERROR "tests/support/fault_calls.txt, fault_shim.cpp and vask_core disagree:\n  ${shown}")
endif()
file(TOUCH ${STAMP})
