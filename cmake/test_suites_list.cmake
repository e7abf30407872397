# Run after a test program is built (see test_suites.cmake): asks it for its tests and writes one
# CTest test per suite.
include("${ARGS_FILE}")

set(launcher "")
if(TEST_EMULATOR)
  set(launcher "[==[${TEST_EMULATOR}]==]")
endif()

execute_process(
  COMMAND ${TEST_EMULATOR} "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIR}"
  TIMEOUT ${discovery_timeout}
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${listing}\n${errors}")
endif()

# Brackets and semicolons (in parameter notes) would break the split into lines.
string(REPLACE "[" "(" listing "${listing}")
string(REPLACE "]" ")" listing "${listing}")
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(out "")
set(suite "")
set(count 0)
macro(flush_suite)
  if(count GREATER 0)
    string(APPEND out "add_test([==[${suite}]==] ${launcher} [==[${TEST_EXECUTABLE}]==] "
                      "[==[--gtest_filter=${suite}.*]==])\n")
    string(APPEND out "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIR}]==]")
    # A suite of one skipped test reads as skipped, as it did when each test ran alone; a suite
    # where some tests ran passes or fails on those.
    if(count EQUAL 1)
      string(APPEND out " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]")
    endif()
    string(APPEND out "${suite_properties})\n")
  endif()
endmacro()
foreach(line IN LISTS lines)
  # Drop the type or parameter note gtest appends after "  # ".
  string(REGEX REPLACE " *#.*$" "" line "${line}")
  if(line STREQUAL "")
    continue()
  endif()
  # Suites are the lines "Name." at the margin, their tests indented by two; anything else (a
  # banner of the test main) is not a test.
  if(line MATCHES "^[^ ].*\\.$")
    flush_suite()
    string(REGEX REPLACE "\\.$" "" suite "${line}")
    set(count 0)
  elseif(line MATCHES "^  [^ ]" AND NOT line MATCHES "^  DISABLED_")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
flush_suite()

file(WRITE "${LIST_FILE}" "${out}")
