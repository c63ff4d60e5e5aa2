# The fuzz targets replayed in the test build (tests/CMakeLists.txt includes this file): every
# fuzz/<name>_fuzz.cpp is linked with tests/tools/fuzzreplay.cpp and the library as the test
# build makes it (with the sanitizers when QUARLIN_SANITIZE is on) into the one program
# fuzz_replay, and the test fuzz.<name> runs `fuzz_replay <name>` once over the target's kept
# regression inputs (tests/data/fuzz/<name>/) and its seeds (<build>/fuzz-seeds/<name>/). One
# program links in a seventh of the time the thirteen of one target each took. The libFuzzer
# builds of the same sources (fuzz/, clang) are for mutation runs by hand: scripts/fuzz.sh.
#
# Run as a script (cmake -P, the test fuzz.seeds), this file makes the seeds afresh with
# scripts/fuzz_seeds.py from SOURCE/../shared/corpus and SOURCE/tests/data into SEEDS.
if(CMAKE_SCRIPT_MODE_FILE)
  # fuzz_seeds.py adds to what its output folder holds and counts only what it adds, so a
  # second run into the same folder would add the next few hundred seeds of each kind.
  file(REMOVE_RECURSE "${SEEDS}")
  execute_process(
    COMMAND /usr/bin/python3 "${SOURCE}/scripts/fuzz_seeds.py" "${SOURCE}/../shared/corpus" "${SEEDS}"
            "${SOURCE}/tests/data"
    COMMAND_ERROR_IS_FATAL ANY)
  return()
endif()

set(quarlin_fuzz_seeds "${CMAKE_BINARY_DIR}/fuzz-seeds")
set(quarlin_fuzz_data "${CMAKE_CURRENT_LIST_DIR}/data/fuzz")
# As scripts/fuzz.sh runs the libFuzzer builds: every report ends the run, leaks included, and
# so does a process above 2 GiB or an allocation asking for more (libFuzzer's -rss_limit_mb=2048
# and the malloc limit that goes with it).
set(quarlin_fuzz_environment
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=0:hard_rss_limit_mb=2048:max_allocation_size_mb=2048"
  "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")

add_test(NAME fuzz.seeds
         COMMAND "${CMAKE_COMMAND}" "-DSOURCE=${PROJECT_SOURCE_DIR}" "-DSEEDS=${quarlin_fuzz_seeds}"
                 -P "${CMAKE_CURRENT_LIST_FILE}")
set_tests_properties(fuzz.seeds PROPERTIES FIXTURES_SETUP quarlin_fuzz_seeds LABELS fuzz)

file(GLOB quarlin_fuzz_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/fuzz/*_fuzz.cpp")
# Only listed so that a regression folder added later configures the build again.
file(GLOB quarlin_fuzz_folders CONFIGURE_DEPENDS LIST_DIRECTORIES true "${quarlin_fuzz_data}/*")
# Each target's entry points renamed after it (in this folder's build only: the libFuzzer build
# compiles the sources as they are), and the table of them that fuzz_replay looks names up in.
set(quarlin_fuzz_names)
set(quarlin_fuzz_declarations)
set(quarlin_fuzz_entries)
foreach(source IN LISTS quarlin_fuzz_sources)
  get_filename_component(name "${source}" NAME_WE)
  string(REGEX REPLACE "_fuzz$" "" name "${name}")
  list(APPEND quarlin_fuzz_names ${name})
  set_source_files_properties("${source}" PROPERTIES COMPILE_DEFINITIONS
    "LLVMFuzzerTestOneInput=QuarlinFuzzReplay_${name};LLVMFuzzerInitialize=QuarlinFuzzReplayInitialize_${name}")
  string(APPEND quarlin_fuzz_declarations
    "int QuarlinFuzzReplay_${name}(const std::uint8_t* data, std::size_t size);\n"
    "__attribute__((weak)) int QuarlinFuzzReplayInitialize_${name}(int* argc, char*** argv);\n")
  string(APPEND quarlin_fuzz_entries
    "    {\"${name}\", QuarlinFuzzReplay_${name}, QuarlinFuzzReplayInitialize_${name}},\n")
endforeach()
list(LENGTH quarlin_fuzz_names quarlin_fuzz_count)
file(GENERATE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/fuzzreplay_targets.cpp" CONTENT
"// The fuzz targets of fuzz_replay (made by tests/fuzzreplay.cmake).
#include \"tests/tools/fuzzreplay.h\"

extern \"C\" {
${quarlin_fuzz_declarations}}

const FuzzReplayTarget kFuzzReplayTargets[] = {
${quarlin_fuzz_entries}};
const std::size_t kFuzzReplayTargetCount = ${quarlin_fuzz_count};
")

add_executable(fuzz_replay "${CMAKE_CURRENT_LIST_DIR}/tools/fuzzreplay.cpp"
               "${CMAKE_CURRENT_BINARY_DIR}/fuzzreplay_targets.cpp" ${quarlin_fuzz_sources})
target_include_directories(fuzz_replay PRIVATE "${PROJECT_SOURCE_DIR}")
target_link_libraries(fuzz_replay PRIVATE mosk)
# The replay's and the targets' own code is compiled as the tests' is; the library keeps its checks.
target_compile_options(fuzz_replay PRIVATE "${QUARLIN_TEST_CODE_OPTIONS}")

foreach(name IN LISTS quarlin_fuzz_names)
  # A regression folder must hold inputs; seeds are made only for the targets fuzz_seeds.py
  # finds material for.
  set(inputs)
  if(IS_DIRECTORY "${quarlin_fuzz_data}/${name}")
    list(APPEND inputs "${quarlin_fuzz_data}/${name}")
  endif()
  add_test(NAME fuzz.${name} COMMAND fuzz_replay ${name} ${inputs} --optional "${quarlin_fuzz_seeds}/${name}")
  set_tests_properties(fuzz.${name} PROPERTIES
    FIXTURES_REQUIRED quarlin_fuzz_seeds
    LABELS fuzz
    ENVIRONMENT "${quarlin_fuzz_environment}")
endforeach()

# The replay fails on a path it was given that does not exist and on an empty folder not marked
# optional, so that a regression folder lost or emptied cannot pass unnoticed.
if(TEST fuzz.flate)
  file(MAKE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/fuzz-empty")
  add_test(NAME fuzz.replay.refuses-missing-path
           COMMAND fuzz_replay flate "${CMAKE_CURRENT_BINARY_DIR}/fuzz-missing")
  add_test(NAME fuzz.replay.refuses-empty-folder
           COMMAND fuzz_replay flate "${CMAKE_CURRENT_BINARY_DIR}/fuzz-empty")
  add_test(NAME fuzz.replay.refuses-unknown-target
           COMMAND fuzz_replay nosuchtarget "${CMAKE_CURRENT_BINARY_DIR}/fuzz-empty")
  set_tests_properties(fuzz.replay.refuses-missing-path fuzz.replay.refuses-empty-folder
                       fuzz.replay.refuses-unknown-target PROPERTIES
    WILL_FAIL TRUE
    LABELS fuzz
    ENVIRONMENT "${quarlin_fuzz_environment}")
endif()

# The whole-file target replays the most seeds: started first, so that it does not end the run
# alone.
if(TEST fuzz.document)
  set_tests_properties(fuzz.document PROPERTIES COST 500)
endif()
