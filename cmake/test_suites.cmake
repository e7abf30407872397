# One CTest test per GoogleTest suite instead of one per test: every test process pays for its start
# (sanitizer shadow memory, Qt, a private D-Bus and keyring under with-keyring), and most tests take
# less time than that. The suites are listed from the built program after each build, as
# gtest_discover_tests does; a suite's tests run in one process, in their order in the source.
#
#   vantory_test_suites(<target> [DISCOVERY_TIMEOUT <seconds>] [PROPERTIES <name> <value>...])
#
# PROPERTIES are set on every suite's test; a value that is a list must be a single element here.
function(vantory_test_suites target)
  cmake_parse_arguments(arg "" "DISCOVERY_TIMEOUT" "PROPERTIES" ${ARGN})
  if(NOT arg_DISCOVERY_TIMEOUT)
    set(arg_DISCOVERY_TIMEOUT 60)
  endif()
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  set(args_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_args.cmake")

  # The arguments go through a file: lists and quotes would not survive a command line.
  set(properties "")
  foreach(item IN LISTS arg_PROPERTIES)
    string(APPEND properties " [==[${item}]==]")
  endforeach()
  file(WRITE "${args_file}"
       "set(suite_properties \"${properties}\")\nset(discovery_timeout ${arg_DISCOVERY_TIMEOUT})\n")

  add_custom_command(
    TARGET ${target} POST_BUILD
    BYPRODUCTS "${list_file}"
    COMMAND "${CMAKE_COMMAND}" -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>"
            -D "TEST_EMULATOR=$<TARGET_PROPERTY:${target},CROSSCOMPILING_EMULATOR>"
            -D "WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}" -D "ARGS_FILE=${args_file}" -D "LIST_FILE=${list_file}"
            -P "${PROJECT_SOURCE_DIR}/cmake/test_suites_list.cmake"
    VERBATIM)

  file(WRITE "${include_file}"
       "if(EXISTS \"${list_file}\")\n  include(\"${list_file}\")\nelse()\n"
       "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
