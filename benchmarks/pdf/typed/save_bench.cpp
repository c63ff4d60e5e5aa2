// Saving the typed-object store on a large file: an incremental update after changing a
// tenth of its objects, and a full rewrite (the path a change of security handler takes).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "pdf/cos/document.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/typed/document.h"
#include "pdf/typed/startup.h"
#include "pdf/typed/stub.h"

using namespace Velmora::Mosk;

namespace {

// Catalog, pages and `count` dictionaries with some text, in a classic table.
std::string LargeFile(int count) {
  std::string out = "%PDF-1.4\n";
  std::string table = "xref\n0 " + std::to_string(count + 3) + "\n0000000000 65535 f \n";
  int next = 1;
  const auto add = [&](const std::string& body) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", out.size());
    table += line;
    out += std::to_string(next++) + " 0 obj\n" + body + "\nendobj\n";
  };
  add("<< /Type /Catalog /Pages 2 0 R >>");
  add("<< /Type /Pages /Kids [] /Count 0 >>");
  for (int i = 0; i < count; ++i)
    add("<< /Index " + std::to_string(i) + " /Name /Item /Text (" + std::string(200, 'x') + ") >>");
  const std::size_t xref = out.size();
  out += table + "trailer\n<< /Size " + std::to_string(count + 3) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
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

}  // namespace
