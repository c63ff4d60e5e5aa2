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
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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

// Runs `command` and reads the TIMES line it prints; false when it fails or prints none.
bool RunTimed(const std::string& command, Times& times) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char line[512];
  bool found = false;
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    if (std::sscanf(line, "TIMES main_us=%lld first_op_us=%lld drawn_us=%lld written_us=%lld", &times.main,
                    &times.firstOp, &times.drawn, &times.written) == 4)
      found = true;
  }
  return pclose(pipe) == 0 && found && times.firstOp > 0;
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
  const std::string command = std::string(QUARLIN_PDFRENDER) + " -times -r 72 -f 1 -l 1 '" + path + "' '" + out + "'";
  double toMain = 0, toFirstOp = 0, mainToOp = 0, draw = 0, write = 0;
  for (auto _ : state) {
    Times times;
    const long long start = WallMicroseconds();
    if (!RunTimed(command, times)) {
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
