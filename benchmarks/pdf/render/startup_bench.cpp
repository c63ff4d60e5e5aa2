// Start-up of a whole process that draws one page of a simple file: pdfrender run with
// -times, the wall clock noted just before each run. The counters say where the time goes
// (means over the iterations, milliseconds):
//   to_main_ms      from the start of the run to main (loading, static constructors),
//   to_first_op_ms  from the start of the run to the page's first operator,
//   main_to_op_ms   from main to the first operator (start-up, opening, the page's content),
//   draw_ms         the drawing, write_ms the PNG file;
// the iteration time is the whole process. pdftoppm_s and mutool_s are the peers drawing the
// same page as whole processes in the same run. The pages: the vector fixture of the
// renderer's tests and, when the corpus is there, a one-page LibreOffice Writer letter.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "benchmarks/pdf/render/pagebench.h"

namespace {

namespace fs = std::filesystem;

long long WallMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

struct Times {
  long long main = 0, firstOp = 0, drawn = 0, written = 0;
};

// Starts `argv` straight (no shell in between), notes the clock just before, and reads the
// TIMES line it prints; false when it fails or prints none.
bool RunTimed(const std::vector<std::string>& args, long long& start, Times& times) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  start = WallMicroseconds();
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  std::string output;
  char buffer[4096];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, std::size_t(n));
  close(pipeEnds[0]);
  if (spawned != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  const std::size_t at = output.find("TIMES ");
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && at != std::string::npos &&
         std::sscanf(output.c_str() + at, "TIMES main_us=%lld first_op_us=%lld drawn_us=%lld written_us=%lld",
                     &times.main, &times.firstOp, &times.drawn, &times.written) == 4 &&
         times.firstOp > 0;
}

double PeerSeconds(const std::string& path, long tool) {
  const std::string out = (fs::temp_directory_path() / ("quarlin-startup-peer-" + std::to_string(::getpid()))).string();
  const std::string command =
      tool == 0 ? "pdftoppm -r 72 -f 1 -l 1 -png -singlefile '" + path + "' '" + out + "' >/dev/null 2>&1"
                : "mutool draw -q -r 72 -o '" + out + ".png' '" + path + "' 1 >/dev/null 2>&1";
  double best = -1;
  for (int i = 0; i < 5; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) return -1;
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (best < 0 || s < best) best = s;
  }
  fs::remove(out + ".png");
  return best;
}

void StartUp(benchmark::State& state, const std::string& path) {
#ifndef QUARLIN_PDFRENDER
  state.SkipWithError("pdfrender is not built");
  (void)path;
#else
  if (!fs::exists(path)) {
    state.SkipWithError("the file is missing");
    return;
  }
  const std::string out = (fs::temp_directory_path() / ("quarlin-startup-" + std::to_string(::getpid()))).string();
  const std::vector<std::string> args = {QUARLIN_PDFRENDER, "-times", "-r", "72", "-f", "1", "-l", "1", path, out};
  double toMain = 0, toFirstOp = 0, mainToOp = 0, draw = 0, write = 0;
  for (auto _ : state) {
    Times times;
    long long start = 0;
    if (!RunTimed(args, start, times)) {
      state.SkipWithError("pdfrender failed");
      return;
    }
    toMain += double(times.main - start) / 1000;
    toFirstOp += double(times.firstOp - start) / 1000;
    mainToOp += double(times.firstOp - times.main) / 1000;
    draw += double(times.drawn - times.firstOp) / 1000;
    write += double(times.written - times.drawn) / 1000;
  }
  fs::remove(out + "-1.png");
  const double n = double(state.iterations());
  state.counters["to_main_ms"] = toMain / n;
  state.counters["to_first_op_ms"] = toFirstOp / n;
  state.counters["main_to_op_ms"] = mainToOp / n;
  state.counters["draw_ms"] = draw / n;
  state.counters["write_ms"] = write / n;
  state.counters["pdftoppm_s"] = PeerSeconds(path, 0);
  state.counters["mutool_s"] = PeerSeconds(path, 1);
#endif
}

void BM_StartUpVectorFixture(benchmark::State& state) {
  StartUp(state, std::string(QUARLIN_TEST_DATA_DIR) + "/render/vectors/stars.pdf");
}
void BM_StartUpWriterLetter(benchmark::State& state) {
  StartUp(state, std::string(QUARLIN_CORPUS_DIR) + "/samples/002-trivial-libre-office-writer.pdf");
}

BENCHMARK(BM_StartUpVectorFixture)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StartUpWriterLetter)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
