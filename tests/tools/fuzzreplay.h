#pragma once
// The fuzz targets linked into fuzz_replay (tests/tools/fuzzreplay.cpp). Each target's source is
// compiled with its LLVMFuzzerTestOneInput (and LLVMFuzzerInitialize, where it has one) renamed
// after the target, so that they all link into one program; the build writes the table
// (tests/fuzzreplay.cmake).
#include <cstddef>
#include <cstdint>

struct FuzzReplayTarget {
  const char* name;  // "flate" for fuzz/flate_fuzz.cpp
  int (*testOneInput)(const std::uint8_t* data, std::size_t size);
  int (*initialize)(int* argc, char*** argv);  // null when the target has none
};

extern const FuzzReplayTarget kFuzzReplayTargets[];
extern const std::size_t kFuzzReplayTargetCount;
