// PostScript calculator functions: evaluations per second of two tint-transform programs,
// as one batch call of many tuples and as one call per tuple, beside ghostscript running
// the same programs as procedures on the same inputs (one process, start-up included).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pdf/cos/object.h"
#include "pdf/functions/functions.h"
#include "pdf/typed/startup.h"

using namespace Velmora::Mosk;

namespace {

// Inputs per batch call and per gs run. The input spacing, the gs loop bounds and the evaluation
// counts all derive from it.
constexpr int kTuples = 100'000;

// Each program takes one number and leaves four, which the output buffers and the four pops in the
// gs script rely on. For 0.5 the first leaves 0.42, 0, 0.1, 0.05. For 0.9 the second takes its
// last branch, (1 - 0.9) * 4 = 0.4, and leaves 0.4, 0.4, 0.4, 0.6. The benchmarks' Arg is the
// index into this array.
const char* const kPrograms[] = {
    // A spot colour's CMYK tint transform.
    "{ dup 0.84 mul exch 0 exch dup 0.2 mul exch 0.1 mul }",
    // A piecewise ramp with branches.
    "{ dup 0.25 lt { 4 mul } { dup 0.75 lt { 0.5 sub abs 2 mul } { 1 exch sub 4 mul } ifelse } ifelse dup dup dup "
    "1 exch sub }",
};

// Builds the function in memory, with no document behind it: a stream whose data is the program
// text and whose dictionary says FunctionType 4. Domain holds one 0..1 pair, so there is one
// input; Range holds one pair per output, so `outputs` must equal the number of values the program
// leaves.
Sarn::SwapablePtr<Sarn::Function> MakeFunction(const char* program, int outputs) {
  // Static, so start-up runs on the first call only, however many functions are made.
  static const bool started = Sarn::Initialize().IsEmpty();
  (void)started;
  COS::ObjectPtr stream = COS::Object::NewStream(String(program));
  COS::Dictionary& d = stream->GetDictionary();
  d.Set("FunctionType", COS::Object::NewInteger(4));
  COS::ObjectPtr domain = COS::Object::NewArray();
  domain->GetArray().PushBack(COS::Object::NewInteger(0));
  domain->GetArray().PushBack(COS::Object::NewInteger(1));
  d.Set("Domain", domain);
  COS::ObjectPtr range = COS::Object::NewArray();
  for (int i = 0; i < outputs; ++i) {
    range->GetArray().PushBack(COS::Object::NewInteger(0));
    range->GetArray().PushBack(COS::Object::NewInteger(1));
  }
  d.Set("Range", range);
  return Sarn::SwapablePtr<Sarn::Function>(new Sarn::Function(nullptr, stream));
}

// Evenly spaced values from 0 to 0.99999, all inside the Domain. They send the ramp program
// through all its branches: 25,000 inputs below 0.25, 50,000 up to 0.75 and 25,000 from there on.
std::vector<double> Inputs() {
  std::vector<double> in(kTuples);
  for (int i = 0; i < kTuples; ++i) in[i] = static_cast<double>(i) / kTuples;
  return in;
}

void BM_CalculatorBatch(benchmark::State& state) {
  const auto function = MakeFunction(kPrograms[state.range(0)], 4);
  const DAL::Functions functions;
  const std::vector<double> in = Inputs();
  // Four results per input, 400,000 doubles, allocated once outside the timed loop.
  std::vector<double> out(in.size() * 4);
  std::int64_t evaluations = 0;
  for (auto _ : state) {
    functions.Execute(function, in.data(), kTuples, out.data(), static_cast<std::uint32_t>(out.size()));
    benchmark::DoNotOptimize(out.data());
    evaluations += kTuples;
  }
  state.counters["evaluations_per_second"] =
      benchmark::Counter(static_cast<double>(evaluations), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CalculatorBatch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CalculatorOneTuplePerCall(benchmark::State& state) {
  const auto function = MakeFunction(kPrograms[state.range(0)], 4);
  const DAL::Functions functions;
  const std::vector<double> in = Inputs();
  double out[4];
  std::int64_t evaluations = 0;
  for (auto _ : state) {
    // Every tenth input only, which makes 10,000 calls an iteration; the count below divides by
    // the same 10. A tuple is a single number, so &in[i] points at a complete one, and each call
    // overwrites `out`.
    for (int i = 0; i < kTuples; i += 10) functions.Execute(function, &in[i], 1, out, 4);
    benchmark::DoNotOptimize(out);
    evaluations += kTuples / 10;
  }
  state.counters["evaluations_per_second"] =
      benchmark::Counter(static_cast<double>(evaluations), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CalculatorOneTuplePerCall)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The peer figure: gs -q -dNODISPLAY running the program on the same inputs.
void BM_CalculatorGhostscript(benchmark::State& state) {
  if (std::system("command -v gs >/dev/null 2>&1") != 0) {
    state.SkipWithError("no ghostscript");
    return;
  }
  const std::filesystem::path script =
      std::filesystem::temp_directory_path() / ("quarlin-calc-" + std::to_string(::getpid()) + ".ps");
  {
    std::ofstream out(script);
    // The loop variable divided by kTuples gives the same inputs as Inputs(). The four pops
    // discard the results, so the operand stack does not grow over the 100,000 rounds. The
    // enclosing block closes the file before gs reads it.
    out << "/prog " << kPrograms[state.range(0)] << " bind def\n0 1 " << kTuples - 1 << " { " << kTuples
        << " div prog pop pop pop pop } for\n";
  }
  // -dBATCH makes gs exit after the script; without it gs would go on to its interactive prompt.
  const std::string command = "gs -q -dNODISPLAY -dBATCH -dNOPAUSE '" + script.string() + "' >/dev/null";
  std::int64_t evaluations = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("gs failed");
      // Leaves the loop, not the function, so the script file is still removed.
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    evaluations += kTuples;
  }
  std::filesystem::remove(script);
  state.counters["evaluations_per_second"] =
      benchmark::Counter(static_cast<double>(evaluations), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CalculatorGhostscript)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
