// fuzz_replay: runs the fuzz targets (fuzz/<name>_fuzz.cpp) without libFuzzer, every target
// linked into this one program. It feeds the named target's LLVMFuzzerTestOneInput the empty
// input, as libFuzzer does first, then every file named on the command line and every regular
// file below every folder named there, each folder's files in sorted order.
//
//   fuzz_replay TARGET [--optional] PATH...
//
// TARGET is a target's name ("flate" for fuzz/flate_fuzz.cpp). A path must exist, and a folder
// must hold at least one file; "--optional" lets the one path after it be absent or empty (seeds
// that are made only when there is something to make them from). One line per path gives the
// number of inputs run and the time taken.
//
// An input that brings back a fixed fault ends the process: the sanitizers abort it (with the
// memory limits of their options, like libFuzzer's -rss_limit_mb), the targets abort on a
// broken property (Fuzz::Require), an exception that escapes the target terminates it, and an
// input still running after kInputSeconds is taken for a hang and aborted. The input that was
// running is then named on standard error. Exit status 0 when every input ran, 1 for an
// unknown target, an unusable path or a target that returned other than 0 or -1.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "tests/tools/fuzzreplay.h"

extern "C" {
// Present when the program is built with a sanitizer: called after its report, before the exit.
__attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)());
}

namespace {

namespace fs = std::filesystem;

// Far above what any kept input takes under the sanitizers on a loaded machine (seconds),
// far below the test's own time limit.
constexpr unsigned kInputSeconds = 60;

// The target the command line names.
const FuzzReplayTarget* target = nullptr;

// The input being run, for the message when it ends the process; null between inputs, so
// that a leak report at exit names none.
const char* volatile current = nullptr;
volatile std::sig_atomic_t named = 0;

void NameCurrentInput() {
  const char* path = current;
  if (path == nullptr || named) return;
  named = 1;
  static const char prefix[] = "fuzzreplay: the failing input is ";
  ssize_t ignored = write(STDERR_FILENO, prefix, sizeof prefix - 1);
  ignored = write(STDERR_FILENO, path, std::strlen(path));
  ignored = write(STDERR_FILENO, "\n", 1);
  (void)ignored;
}

void OnAbort(int number) {
  NameCurrentInput();
  std::signal(number, SIG_DFL);
  std::raise(number);
}

// Written before the first input, since the handler may not format.
char alarmMessage[80];

void OnAlarm(int) {
  ssize_t ignored = write(STDERR_FILENO, alarmMessage, std::strlen(alarmMessage));
  (void)ignored;
  std::abort();
}

// One path of the command line and the files it stands for.
struct Source {
  std::string path;
  bool absent = false;
  std::vector<fs::path> files;
};

bool Collect(const std::string& path, bool optional, Source& source) {
  source.path = path;
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (!fs::exists(status)) {
    source.absent = true;
    if (optional) return true;
    std::fprintf(stderr, "fuzzreplay: %s: no such file or folder\n", path.c_str());
    return false;
  }
  if (fs::is_directory(status)) {
    fs::recursive_directory_iterator it(path, error), end;
    for (; !error && it != end; it.increment(error)) {
      if (it->is_regular_file(error)) source.files.push_back(it->path());
    }
    if (error) {
      std::fprintf(stderr, "fuzzreplay: %s: %s\n", path.c_str(), error.message().c_str());
      return false;
    }
    std::sort(source.files.begin(), source.files.end());
    if (source.files.empty() && !optional) {
      std::fprintf(stderr, "fuzzreplay: %s: no inputs in the folder\n", path.c_str());
      return false;
    }
  } else {
    source.files.push_back(path);
  }
  return true;
}

// Runs one input from a block of exactly its size, so that a read past its end is caught.
bool Run(const char* name, const char* bytes, std::size_t size) {
  const std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[size]);
  std::copy(bytes, bytes + size, data.get());
  current = name;
  alarm(kInputSeconds);
  const int result = target->testOneInput(data.get(), size);
  alarm(0);
  current = nullptr;
  if (result != 0 && result != -1) {
    std::fprintf(stderr, "fuzzreplay: %s: the target returned %d\n", name, result);
    return false;
  }
  return true;
}

bool RunFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "fuzzreplay: %s: cannot be opened\n", path.c_str());
    return false;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return Run(path.c_str(), bytes.data(), bytes.size());
}

// The usage line, with the targets' names.
int Usage(const char* program) {
  std::fprintf(stderr, "usage: %s TARGET [--optional] PATH...\n  TARGET:", program);
  for (std::size_t i = 0; i < kFuzzReplayTargetCount; ++i) std::fprintf(stderr, " %s", kFuzzReplayTargets[i].name);
  std::fprintf(stderr, "\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage(argv[0]);
  for (std::size_t i = 0; i < kFuzzReplayTargetCount; ++i) {
    if (std::strcmp(argv[1], kFuzzReplayTargets[i].name) == 0) target = &kFuzzReplayTargets[i];
  }
  if (target == nullptr) {
    std::fprintf(stderr, "fuzzreplay: no fuzz target \"%s\"\n", argv[1]);
    return Usage(argv[0]);
  }
  // The target sees the command line after its name, as its own program's would be.
  char* const program = argv[0];
  --argc;
  ++argv;
  argv[0] = program;
  if (target->initialize != nullptr) target->initialize(&argc, &argv);
  if (__sanitizer_set_death_callback != nullptr) __sanitizer_set_death_callback(NameCurrentInput);
  std::signal(SIGABRT, OnAbort);
  std::snprintf(alarmMessage, sizeof alarmMessage, "fuzzreplay: an input ran for more than %u s\n",
                kInputSeconds);
  std::signal(SIGALRM, OnAlarm);

  // Every path is looked at before the first input runs, so that a missing one fails at once.
  std::vector<Source> sources;
  bool usable = true, optional = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--optional") {
      optional = true;
      continue;
    }
    if (arg.starts_with("--")) {
      return Usage(argv[0]);
    }
    sources.emplace_back();
    usable = Collect(arg, optional, sources.back()) && usable;
    optional = false;
  }
  if (!usable) return 1;
  if (sources.empty() || optional) {
    return Usage(argv[0]);
  }

  if (!Run("(the empty input)", "", 0)) return 1;
  bool ok = true;
  for (const Source& source : sources) {
    if (source.absent) {
      std::printf("%s: absent, nothing run\n", source.path.c_str());
      continue;
    }
    const auto start = std::chrono::steady_clock::now();
    for (const fs::path& file : source.files) ok = RunFile(file) && ok;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%s: %zu input%s in %.1f s\n", source.path.c_str(), source.files.size(),
                source.files.size() == 1 ? "" : "s", took.count());
    std::fflush(stdout);
  }
  return ok ? 0 : 1;
}
