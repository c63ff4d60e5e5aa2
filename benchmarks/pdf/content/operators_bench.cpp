// Parsing, typing and saving a generated content stream of a million operators, in a
// text-heavy and a path-heavy mix, reported as operators per second; beside it the
// untyped codec alone on the same stream (what typing costs), and qpdf normalising the
// same content as a page of a file (process start included). Wall-clock times, since
// qpdf runs in a process of its own.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "benchmarks/common/benchpdf.h"
#include "pdf/content/operators.h"
#include "pdf/cos/operators.h"
#include "pdf/cos/startup.h"
#include "pdf/io/stringbuffer.h"

using namespace Velmora::Mosk;
namespace fs = std::filesystem;

namespace {

// Both generated streams are built once and then shared by the benchmarks. The typed and untyped
// runs follow the same steps, a fresh operator list per iteration, a load from memory and a save
// into a new string, so the difference between their times is the price of typing. Operators()
// counts a stream with the untyped codec, and that count scales the rates, qpdf's included. The
// file layer has to be started before anything is parsed and is shut down again at the end of each
// run. The constant is a lower limit: whole blocks are appended until it is reached.
constexpr int kOperators = 1000000;

// Text-heavy: text objects with font, positioning and showing operators.
const String& TextContent() {
  // Generated on the first call and kept, so the returned reference stays valid and later
  // benchmarks pay nothing for it.
  static const String text = [] {
    String out;
    int count = 0;
    for (int i = 0; count < kOperators; ++i) {
      // The vertical position runs from 700 down to 101 and starts over, which keeps the text on a
      // 792-point page.
      out += "BT /F1 11.5 Tf 1 0 0 1 72 " + ToString(std::to_string(700 - i % 600)) + " Tm 0.2 0.2 0.2 rg ";
      out +=
          "(The quick brown fox jumps over the lazy dog) Tj 0 -13.8 Td [(Kerned) -120 (pair) 33.5 (s)] TJ ";
      out += "2 Tr 0.25 Tc (Again) ' ET ";
      // One block holds 11 operators, from BT to ET, so the loop stops after 90,910 blocks with
      // 1,000,010 operators.
      count += 11;
    }
    return out;
  }();
  return text;
}

// Path-heavy: saved states, matrices, curves, rectangles and painting.
const String& PathContent() {
  // Kept after the first call, like the text stream. The matrix offsets change from block to
  // block, so the blocks are not all identical.
  static const String text = [] {
    String out;
    int count = 0;
    for (int i = 0; count < kOperators; ++i) {
      const std::string x = std::to_string(i % 500), y = std::to_string(i % 700);
      out += ToString("q 1 0 0 1 " + x + " " + y + " cm 0.5 w [3 2] 0 d 10.25 20.5 m 30 40.125 l ");
      out += ToString("1 2 3 4 5.5 6.75 c h 0 0 1 RG S 5 5 50 25 re 0.8 g f* W n Q ");
      count += 14;
    }
    return out;
  }();
  return text;
}

// Parses the whole stream just to count it, so callers do this outside their timed loops, with the
// file layer already started. The buffer is given a pointer to the string, which must stay alive
// during the load.
std::int64_t Operators(const String& content) {
  COS::Content::Operators codec;
  codec.Load(std::make_shared<IO::ConstStringBuffer>(&content));
  return static_cast<std::int64_t>(codec.GetOperators().size());
}

void TypedLoadAndSave(benchmark::State& state, const String& content) {
  if (!COS::Initialize().IsEmpty()) {
    state.SkipWithError("the file layer does not start");
    return;
  }
  const std::int64_t count = Operators(content);
  try {
    for (auto _ : state) {
      // Created inside the loop, so building and destroying the typed operators is part of the
      // measured time.
      Sarn::Content::Operators list(COS::EncodingSettings{1, 100, 0, 0, 0}, 7);
      list.Load(std::make_shared<IO::ConstStringBuffer>(&content));
      String saved;
      // Reserving the input size keeps repeated growth of the output string out of the
      // measurement, as long as the saved stream is about as long as the original.
      saved.reserve(content.size());
      list.Save(std::make_shared<IO::StringBuffer>(&saved));
      benchmark::DoNotOptimize(saved.data());
    }
  } catch (const Error& error) {
    // An exception ends the loop, but control still reaches UnInitialize below.
    state.SkipWithError(error.ToString().c_str());
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["operators"] = static_cast<double>(count);
  COS::UnInitialize();
}

// Keep these steps in line with TypedLoadAndSave; any extra work in one of them would show up as a
// false cost of typing.
void UntypedLoadAndSave(benchmark::State& state, const String& content) {
  if (!COS::Initialize().IsEmpty()) {
    state.SkipWithError("the file layer does not start");
    return;
  }
  const std::int64_t count = Operators(content);
  try {
    for (auto _ : state) {
      COS::Content::Operators codec;
      codec.Load(std::make_shared<IO::ConstStringBuffer>(&content));
      String saved;
      saved.reserve(content.size());
      codec.Save(std::make_shared<IO::StringBuffer>(&saved));
      benchmark::DoNotOptimize(saved.data());
    }
  } catch (const Error& error) {
    state.SkipWithError(error.ToString().c_str());
  }
  state.SetItemsProcessed(state.iterations() * count);
  COS::UnInitialize();
}

// The stream is an argument, so it is generated before the timed loop begins.
void BM_TypedTextHeavy(benchmark::State& state) { TypedLoadAndSave(state, TextContent()); }
void BM_TypedPathHeavy(benchmark::State& state) { TypedLoadAndSave(state, PathContent()); }
void BM_UntypedTextHeavy(benchmark::State& state) { UntypedLoadAndSave(state, TextContent()); }
void BM_UntypedPathHeavy(benchmark::State& state) { UntypedLoadAndSave(state, PathContent()); }
BENCHMARK(BM_TypedTextHeavy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TypedPathHeavy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UntypedTextHeavy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UntypedPathHeavy)->Unit(benchmark::kMillisecond)->UseRealTime();

// A one-page file whose content is `content`, uncompressed, removed when the program ends.
struct PageFile {
  // The process id separates parallel runs, and the name suffix separates the text file from the
  // path file.
  explicit PageFile(const String& content, const char* name)
      : path(fs::temp_directory_path() / ("quarlin-content-bench-" + std::to_string(::getpid()) + name)) {
    // The references 2 0 R, 3 0 R and 4 0 R rely on the objects being added in exactly this order.
    Velmora::Benchmarks::PdfWriter pdf("1.4");
    pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>");
    pdf.Add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + ToStdString(content) +
            "\nendstream");
    // The temporary stream closes at the end of the statement, so the file is complete before qpdf
    // opens it.
    std::ofstream(path, std::ios::binary) << pdf.Finish();
  }
  ~PageFile() {
    // The error_code overloads keep the destructor from throwing, for instance when qpdf left no
    // output to remove.
    std::error_code ignored;
    fs::remove(path, ignored);
    fs::remove(path.string() + ".out", ignored);
  }
  fs::path path;
};

void QpdfNormalize(benchmark::State& state, const String& content, const char* name) {
  if (std::system("qpdf --version > /dev/null 2>&1") != 0) {
    state.SkipWithError("qpdf is not installed");
    return;
  }
  // Has to outlive the loop, because its destructor deletes the input and the output of the
  // command.
  const PageFile file(content, name);
  const std::string command = "qpdf --qdf --normalize-content=y --compress-streams=n '" + file.path.string() +
                              "' '" + file.path.string() + ".out' > /dev/null 2>&1";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
  // The file layer is needed only to count operators, so it starts after the timing. If it does
  // not start, the run reports its time without a rate.
  if (COS::Initialize().IsEmpty()) {
    state.SetItemsProcessed(state.iterations() * Operators(content));
    COS::UnInitialize();
  }
}

void BM_QpdfNormalizeTextHeavy(benchmark::State& state) { QpdfNormalize(state, TextContent(), "text"); }
void BM_QpdfNormalizePathHeavy(benchmark::State& state) { QpdfNormalize(state, PathContent(), "path"); }
BENCHMARK(BM_QpdfNormalizeTextHeavy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QpdfNormalizePathHeavy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
