#pragma once
// A peer measured by a Python script: the script is written to a temporary file, run once per
// benchmark iteration with the input file as its argument, and prints one number (seconds per
// item, timed inside the Python process); that number becomes the named counter.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace Velmora::Benchmarks {

inline void RunPeerScript(benchmark::State& state, const std::string& script, const std::string& scriptName,
                          const std::filesystem::path& input, const char* counter) {
  const std::filesystem::path scriptPath = std::filesystem::temp_directory_path() / scriptName;
  {
    FILE* out = std::fopen(scriptPath.c_str(), "w");
    if (!out) {
      state.SkipWithError("cannot write the script");
      return;
    }
    std::fputs(script.c_str(), out);
    std::fclose(out);
  }
  double perItem = 0;
  for (auto _ : state) {
    const std::string command = "/usr/bin/python3 '" + scriptPath.string() + "' '" + input.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[64] = {};
    const bool read = pipe && std::fgets(buffer, sizeof buffer, pipe);
    const int status = pipe ? ::pclose(pipe) : -1;
    if (!read || status != 0) {
      state.SkipWithError("pikepdf is not available");
      break;
    }
    perItem = std::atof(buffer);
  }
  state.counters[counter] = perItem;  // seconds
  std::filesystem::remove(scriptPath);
}

}  // namespace Velmora::Benchmarks
