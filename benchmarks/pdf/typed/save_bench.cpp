// Saving the typed-object store on a large file: an incremental update after changing a
// tenth of its objects, and a full rewrite (the path a change of security handler takes).
// A file of 100,000 one-line dictionaries (in a classic table, /0, or in object streams, /1)
// is rewritten with every object loaded and changed (an update saved, then the whole file
// rewritten) and untouched, beside qpdf rewriting it; each run is a child process, so that
// its peak memory is its own ("peak_MiB", which counts what the benchmark program held when
// it forked: run these alone, --benchmark_filter=SmallObjects, for figures to compare).
// The same rewrite, every object changed, of one page of 32,768 links each tagged by a
// structure element (65,543 objects, in a classic table, /0, or packed into object streams by
// qpdf, /1), beside qpdf rewriting it, all in one run: --benchmark_filter=TaggedLinks.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "benchmarks/common/benchpdf.h"
#include "pdf/cos/document.h"
#include "pdf/io/file.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/typed/document.h"
#include "pdf/typed/startup.h"
#include "pdf/typed/stub.h"

using namespace Velmora::Mosk;

namespace {

// Catalog, pages and `count` dictionaries with some text, in a classic table.
std::string LargeFile(int count) {
  Velmora::Benchmarks::PdfWriter pdf("1.4");
  pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add("<< /Type /Pages /Kids [] /Count 0 >>");
  for (int i = 0; i < count; ++i)
    pdf.Add("<< /Index " + std::to_string(i) + " /Name /Item /Text (" + std::string(200, 'x') + ") >>");
  return pdf.Finish();
}

struct Owned {
  String bytes;
};
class Buffer : private Owned, public IO::StringBuffer {
 public:
  explicit Buffer(const std::string& text) : Owned{String(text.data(), text.size())}, StringBuffer(&bytes) {}
};

constexpr int kObjects = 50'000;

void BM_IncrementalSave(benchmark::State& state) {
  Sarn::Initialize();
  const std::string file = LargeFile(kObjects);
  for (auto _ : state) {
    state.PauseTiming();
    Sarn::Document doc(std::make_shared<Buffer>(file), nullptr, nullptr, 10);
    for (int n = 3; n < kObjects + 3; n += 10) {
      Sarn::SwapablePtr<Sarn::Stub> object(doc.GetObjectPtr(n, 0));
      object.MakeWritable();
      object->Value->GetDictionary().Set("Index", COS::Object::NewInteger(-n));
    }
    state.ResumeTiming();
    doc.Save();
  }
  Sarn::UnInitialize();
}
BENCHMARK(BM_IncrementalSave)->Unit(benchmark::kMillisecond);

void BM_FullRewrite(benchmark::State& state) {
  Sarn::Initialize();
  const std::string file = LargeFile(kObjects);
  for (auto _ : state) {
    state.PauseTiming();
    Sarn::Document doc(std::make_shared<Buffer>(file), nullptr, nullptr, 10);
    auto target = std::make_shared<Buffer>("");
    state.ResumeTiming();
    doc.RewriteTo(target);
  }
  Sarn::UnInitialize();
}
BENCHMARK(BM_FullRewrite)->Unit(benchmark::kMillisecond);

// Catalog, one page and `count` small dictionaries chained to each other.
std::string SmallObjectsFile(int count) {
  Velmora::Benchmarks::PdfWriter pdf("1.4");
  // The chain hangs from the catalog, so that a peer that writes only what the catalog
  // reaches writes every object.
  pdf.Add("<< /Type /Catalog /Pages 2 0 R /Items 4 0 R >>");
  pdf.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
  for (int i = 0; i < count; ++i) {
    const int self = i + 4;
    pdf.Add("<< /Type /Item /Index " + std::to_string(i) + " /Next " +
            std::to_string(i + 1 < count ? self + 1 : 1) + " 0 R /Weight 0.5 >>");
  }
  return pdf.Finish();
}

constexpr int kSmallObjects = 100'000;

// The input files, written once into the temporary folder: the objects in a classic table
// (argument 0), or packed into object streams by qpdf (argument 1).
struct SmallObjectsFiles {
  std::filesystem::path classic;
  std::filesystem::path packed;
  bool packedMade = false;
  ~SmallObjectsFiles() {
    std::error_code ec;
    if (!classic.empty()) std::filesystem::remove(classic, ec);
    if (!packed.empty()) std::filesystem::remove(packed, ec);
  }
};

// Writes `text` as `files`' classic input under the temporary folder's `name` and has qpdf
// pack it into object streams beside it.
void WriteInputs(SmallObjectsFiles& files, const std::string& name, const std::string& text) {
  const std::filesystem::path stem =
      std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
  files.classic = stem.string() + ".pdf";
  files.packed = stem.string() + "-packed.pdf";
  if (std::FILE* out = std::fopen(files.classic.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
  }
  const std::string command = "qpdf --object-streams=generate '" + files.classic.string() + "' '" +
                              files.packed.string() + "' >/dev/null 2>&1";
  files.packedMade = std::system(command.c_str()) == 0;
}

const SmallObjectsFiles& SmallObjectsInputs() {
  static SmallObjectsFiles files;
  static const bool made = [] {
    WriteInputs(files, "quarlin-save-small", SmallObjectsFile(kSmallObjects));
    return true;
  }();
  (void)made;
  return files;
}

const std::filesystem::path& SmallObjectsPath(const benchmark::State& state) {
  return state.range(0) == 0 ? SmallObjectsInputs().classic : SmallObjectsInputs().packed;
}

// Runs `work` in a child process; the child's peak resident memory goes into `peakKiB`.
bool RunInChild(const std::function<int()>& work, long& peakKiB) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) ::_exit(work());
  int status = 0;
  struct rusage usage {};
  if (::wait4(child, &status, 0, &usage) != child) return false;
  peakKiB = std::max(peakKiB, usage.ru_maxrss);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs `work` once an iteration in a child process over the inputs `files` (state.range(0):
// 0 the classic file, 1 the packed one), counting `items` an iteration.
void RunOnInputs(benchmark::State& state, const SmallObjectsFiles& files, std::int64_t items,
                 const std::function<int()>& work) {
  if (state.range(0) != 0 && !files.packedMade) {
    state.SkipWithError("qpdf could not pack the input into object streams");
    return;
  }
  long peakKiB = 0;
  for (auto _ : state) {
    if (!RunInChild(work, peakKiB)) {
      state.SkipWithError("the run failed");
      break;
    }
  }
  state.counters["peak_MiB"] = static_cast<double>(peakKiB) / 1024.0;
  state.SetItemsProcessed(state.iterations() * items);
}

void RunSmallObjects(benchmark::State& state, const std::function<int()>& work) {
  RunOnInputs(state, SmallObjectsInputs(), kSmallObjects, work);
}

// An output file named `name` beside the classic input of `files`.
std::string OutputBeside(const SmallObjectsFiles& files, const char* name) {
  std::filesystem::path path = files.classic;
  path.replace_extension();
  return path.string() + "-" + name + ".pdf";
}

// What corpusrewrite does: every object loaded as a typed object and made writable, an update
// saved into a copy, then the whole file rewritten; 0 when it went through.
int RewriteEveryObjectChanged(const std::string& input, const std::string& copy, const std::string& rewritten) {
  try {
    Sarn::Initialize();
    {
      Sarn::Document doc(std::make_shared<IO::File>(input, false, true), nullptr, nullptr, 10);
      for (std::size_t i = 0; i < doc.GetObjectCount(); ++i) {
        Sarn::SwapablePtr<Sarn::Stub> handle(doc.GetTableEntry(i));
        handle.MakeWritable();
      }
      doc.SaveTo(std::make_shared<IO::File>(copy, true, false));
      doc.RewriteTo(std::make_shared<IO::File>(rewritten, true, false));
      std::filesystem::remove(copy);
      std::filesystem::remove(rewritten);
    }
    Sarn::UnInitialize();
    return 0;
  } catch (...) {
    return 1;
  }
}

std::string SmallObjectsOutput(const char* name) { return OutputBeside(SmallObjectsInputs(), name); }

// What corpusrewrite does: every object loaded and changed, an update saved into a copy,
// then the whole file rewritten.
void BM_RewriteSmallObjectsChanged(benchmark::State& state) {
  const std::string input = SmallObjectsPath(state).string();
  RunSmallObjects(state, [&input] {
    return RewriteEveryObjectChanged(input, SmallObjectsOutput("copy"), SmallObjectsOutput("rewritten"));
  });
}
BENCHMARK(BM_RewriteSmallObjectsChanged)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_RewriteSmallObjectsUntouched(benchmark::State& state) {
  const std::string input = SmallObjectsPath(state).string();
  RunSmallObjects(state, [&input] {
    try {
      Sarn::Initialize();
      {
        Sarn::Document doc(std::make_shared<IO::File>(input, false, true), nullptr, nullptr, 10);
        const std::string rewritten = SmallObjectsOutput("untouched");
        doc.RewriteTo(std::make_shared<IO::File>(rewritten, true, false));
        std::filesystem::remove(rewritten);
      }
      Sarn::UnInitialize();
      return 0;
    } catch (...) {
      return 1;
    }
  });
}
BENCHMARK(BM_RewriteSmallObjectsUntouched)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

constexpr int kTaggedLinks = 32768;

// The tagged-links inputs, written once into the temporary folder as the small objects' are.
const SmallObjectsFiles& TaggedLinksInputs() {
  static SmallObjectsFiles files;
  static const bool made = [] {
    WriteInputs(files, "quarlin-save-links", Velmora::Benchmarks::PdfOfTaggedLinks(kTaggedLinks));
    return true;
  }();
  (void)made;
  return files;
}

void RunTaggedLinks(benchmark::State& state, const std::function<int()>& work) {
  RunOnInputs(state, TaggedLinksInputs(), 2 * kTaggedLinks, work);
}

std::string TaggedLinksPath(const benchmark::State& state) {
  return (state.range(0) == 0 ? TaggedLinksInputs().classic : TaggedLinksInputs().packed).string();
}

std::string TaggedLinksOutput(const char* name) { return OutputBeside(TaggedLinksInputs(), name); }

// Every object loaded as a typed object and made writable, an update saved into a copy, then
// the whole file rewritten: the store swaps most of the changed objects out and back in.
void BM_RewriteTaggedLinksChanged(benchmark::State& state) {
  const std::string input = TaggedLinksPath(state);
  RunTaggedLinks(state, [&input] {
    return RewriteEveryObjectChanged(input, TaggedLinksOutput("copy"), TaggedLinksOutput("rewritten"));
  });
}
BENCHMARK(BM_RewriteTaggedLinksChanged)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_PeerQpdfRewriteTaggedLinks(benchmark::State& state) {
  const std::string input = TaggedLinksPath(state);
  const std::string output = TaggedLinksOutput("qpdf");
  RunTaggedLinks(state, [&] {
    ::execlp("qpdf", "qpdf", input.c_str(), output.c_str(), static_cast<char*>(nullptr));
    return 127;
  });
  std::error_code ec;
  std::filesystem::remove(output, ec);
}
BENCHMARK(BM_PeerQpdfRewriteTaggedLinks)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_PeerQpdfRewriteSmallObjects(benchmark::State& state) {
  const std::string input = SmallObjectsPath(state).string();
  const std::string output = SmallObjectsOutput("qpdf");
  RunSmallObjects(state, [&] {
    ::execlp("qpdf", "qpdf", input.c_str(), output.c_str(), static_cast<char*>(nullptr));
    return 127;
  });
  std::error_code ec;
  std::filesystem::remove(output, ec);
}
BENCHMARK(BM_PeerQpdfRewriteSmallObjects)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
