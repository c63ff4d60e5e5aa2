# Registers a GoogleTest program's tests with CTest in groups: consecutive tests in the
# program's order run in one process, at most QUARLIN_TESTS_PER_PROCESS of them, the small
# suites that follow each other sharing a process. Starting the sanitizer-built test programs
# costs about a second each (the relocations and globals of a large instrumented binary; the
# application's tests start a virtual X server and the application besides), so one process
# per suite of one or two tests would spend more on starting than on testing. A group's CTest
# name is made of its suites' names joined by "+", a suite's further groups with ".2", ".3"…:
# `ctest -R SuiteName` still finds a suite, and a failing group prints gtest's own report
# naming the test.
#
# quarlin_add_test_groups(TARGET [PER_PROCESS n] [SLOW regex]) lists the tests after each build
# of TARGET and writes the CTest cases into the build folder. A test whose full name
# ("Suite.Test") matches SLOW gets a case of its own, named so, with the label "slow" and a
# high COST, so that CTest starts it first rather than leaving it to end the run alone; it runs
# with one OpenMP thread (Tesseract's workers spin while they wait).

set(QUARLIN_TEST_GROUPS_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

function(quarlin_add_test_groups target)
  cmake_parse_arguments(ARG "" "PER_PROCESS;SLOW" "" ${ARGN})
  if(NOT ARG_PER_PROCESS)
    set(ARG_PER_PROCESS 12)
  endif()
  set(cases "${CMAKE_CURRENT_BINARY_DIR}/${target}_groups.cmake")
  set(loader "${CMAKE_CURRENT_BINARY_DIR}/${target}_groups_include.cmake")
  add_custom_command(
    TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -D "QUARLIN_GROUP_EXECUTABLE=$<TARGET_FILE:${target}>"
            -D "QUARLIN_GROUP_OUTPUT=${cases}" -D "QUARLIN_GROUP_SIZE=${ARG_PER_PROCESS}"
            -D "QUARLIN_GROUP_WORKDIR=${CMAKE_CURRENT_BINARY_DIR}"
            -D "QUARLIN_GROUP_SLOW=${ARG_SLOW}"
            -D "QUARLIN_GROUP_EMULATOR=$<TARGET_PROPERTY:${target},CROSSCOMPILING_EMULATOR>"
            -P "${QUARLIN_TEST_GROUPS_SCRIPT}"
    VERBATIM)
  # A change to this script lists the tests again.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${QUARLIN_TEST_GROUPS_SCRIPT}")
  file(WRITE "${loader}"
       "if(EXISTS \"${cases}\")\n  include(\"${cases}\")\nelse()\n"
       "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${loader}")
endfunction()

# Run as a script after a build: list the tests and write the groups.
if(CMAKE_SCRIPT_MODE_FILE AND QUARLIN_GROUP_EXECUTABLE)
  execute_process(
    COMMAND "${QUARLIN_GROUP_EXECUTABLE}" --gtest_list_tests
    WORKING_DIRECTORY "${QUARLIN_GROUP_WORKDIR}"
    OUTPUT_VARIABLE listing
    RESULT_VARIABLE listed
    TIMEOUT 120)
  if(NOT listed EQUAL 0)
    message(FATAL_ERROR "${QUARLIN_GROUP_EXECUTABLE} --gtest_list_tests failed (${listed})")
  endif()
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  # A program with an emulator (the application's tests: tests/cmake/xvfbrun.sh) runs
  # through it.
  set(command "\"${QUARLIN_GROUP_EXECUTABLE}\"")
  if(QUARLIN_GROUP_EMULATOR)
    set(command "\"${QUARLIN_GROUP_EMULATOR}\" ${command}")
  endif()
  # The tests' programs keep their cache of the installed fonts in the build folder, never in
  # the user's own cache folder.
  set(font_cache "QUARLIN_FONT_CACHE_DIR=${QUARLIN_GROUP_WORKDIR}/font-list-cache")
  set(out "")
  set(suite "")
  set(group "")
  set(count 0)
  # The group's name so far; the number of groups the current suite has a part in, and whether
  # the group being collected is one of them.
  set(group_name "")
  set(number 0)
  set(suite_in_group FALSE)
  # Writes the group collected so far as one CTest case.
  macro(flush_group)
    if(count GREATER 0)
      string(APPEND out
             "add_test(\"${group_name}\" ${command} \"--gtest_filter=${group}\")\n"
             "set_tests_properties(\"${group_name}\" PROPERTIES WORKING_DIRECTORY \"${QUARLIN_GROUP_WORKDIR}\""
             " ENVIRONMENT \"${font_cache}\")\n")
      set(group "")
      set(group_name "")
      set(count 0)
    endif()
    set(suite_in_group FALSE)
  endmacro()
  # The number of tests of each suite that run in groups (its slow tests aside).
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(STRIP "${line}" stripped)
    if(stripped STREQUAL "")
      continue()
    endif()
    if(NOT line MATCHES "^ ")
      set(suite "${stripped}")
      set("grouped_${suite}" 0)
    elseif(NOT (QUARLIN_GROUP_SLOW AND "${suite}${stripped}" MATCHES "${QUARLIN_GROUP_SLOW}"))
      math(EXPR "grouped_${suite}" "${grouped_${suite}} + 1")
    endif()
  endforeach()
  foreach(line IN LISTS lines)
    # Parameterised tests list their parameter after a "#".
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(STRIP "${line}" stripped)
    if(stripped STREQUAL "")
      continue()
    endif()
    if(NOT line MATCHES "^ ")
      set(suite "${stripped}")
      string(REGEX REPLACE "\\.$" "" suite_name "${suite}")
      set(number 0)
      # A suite that fits in a process of its own is never split between two groups: it
      # starts a group when the one collected so far has no room left for it.
      math(EXPR room "${QUARLIN_GROUP_SIZE} - ${count}")
      if(grouped_${suite} LESS_EQUAL QUARLIN_GROUP_SIZE AND grouped_${suite} GREATER room)
        flush_group()
      endif()
      set(suite_in_group FALSE)
      continue()
    endif()
    if(QUARLIN_GROUP_SLOW AND "${suite}${stripped}" MATCHES "${QUARLIN_GROUP_SLOW}")
      flush_group()
      set(name "${suite}${stripped}")
      string(APPEND out
             "add_test(\"${name}\" ${command} \"--gtest_filter=${name}\")\n"
             "set_tests_properties(\"${name}\" PROPERTIES WORKING_DIRECTORY \"${QUARLIN_GROUP_WORKDIR}\""
             " LABELS slow COST 1000 ENVIRONMENT \"OMP_THREAD_LIMIT=1;${font_cache}\")\n")
      continue()
    endif()
    if(count GREATER_EQUAL QUARLIN_GROUP_SIZE)
      flush_group()
    endif()
    if(NOT suite_in_group)
      math(EXPR number "${number} + 1")
      if(number EQUAL 1)
        set(part "${suite_name}")
      else()
        set(part "${suite_name}.${number}")
      endif()
      if(group_name STREQUAL "")
        set(group_name "${part}")
      else()
        string(APPEND group_name "+${part}")
      endif()
      set(suite_in_group TRUE)
    endif()
    if(group STREQUAL "")
      set(group "${suite}${stripped}")
    else()
      string(APPEND group ":${suite}${stripped}")
    endif()
    math(EXPR count "${count} + 1")
  endforeach()
  flush_group()
  file(WRITE "${QUARLIN_GROUP_OUTPUT}" "${out}")
endif()
