// One undo step that changes every operator of a page (a backup and a direct change each,
// as a token that moves the whole page does), then its undo and redo; operators per
// second at two sizes, so that a cost growing faster than the step shows as a falling
// rate.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "benchmarks/common/benchpdf.h"
#include "pdf/content/content.h"
#include "pdf/io/stringbuffer.h"
#include "pdf/typed/dictionarypage.h"
#include "pdf/typed/document.h"
#include "pdf/typed/startup.h"

using namespace Velmora::Mosk;

namespace {

struct Owned {
  String bytes;
};
class Buffer : private Owned, public IO::StringBuffer {
 public:
  explicit Buffer(const std::string& text) : Owned{String(text.data(), text.size())}, StringBuffer(&bytes) {}
};

// A one-page file whose content holds `paths` small painted paths (four operators each).
std::string PageFile(std::int64_t paths) {
  std::string content;
  for (std::int64_t i = 0; i < paths; ++i) {
    const std::string x = std::to_string(i % 500), y = std::to_string(i % 700);
    content += x + " " + y + " m " + y + " " + x + " l 0.5 w S\n";
  }
  Velmora::Benchmarks::PdfWriter pdf("1.4");
  pdf.Add("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>");
  pdf.Add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  return pdf.Finish();
}

void BM_ChangeEveryOperatorUndoRedo(benchmark::State& state) {
  Sarn::Initialize();
  const std::string file = PageFile(state.range(0) / 4);
  std::int64_t operators = 0;
  try {
    Sarn::Document doc(std::make_shared<Buffer>(file), nullptr, nullptr, 10);
    DAL::Content content(&doc, nullptr, 10, Sarn::SwapablePtr<Sarn::Dictionary_Page>(doc.GetObjectPtr(3, 0)));
    auto& list = content.GetOperators().operators;
    operators = static_cast<std::int64_t>(list.size());
    for (auto _ : state) {
      content.TakeSnapshot();
      for (auto it = list.begin(); it != list.end(); ++it) {
        content.BackupOperator(it, DAL::Content::kChanged);
        if (Sarn::Transformation* cache = (*it)->GetCTMCache()) cache->translateX += 1;
      }
      content.Undo(true);
      content.Redo();
    }
  } catch (const Error& error) {
    state.SkipWithError(error.ToString().c_str());
  }
  state.SetItemsProcessed(state.iterations() * operators);
  Sarn::UnInitialize();
}
BENCHMARK(BM_ChangeEveryOperatorUndoRedo)->Arg(20'000)->Arg(60'000)->Arg(200'000)->Unit(benchmark::kMillisecond);

}  // namespace
