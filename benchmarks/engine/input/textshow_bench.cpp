// Text showing: analysis drawings of a dense Writer page (glyphs per second), beside pdftotext
// reading the same page and the pdflayout tool when the tests are built.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/base/options.h"
#include "engine/document/pdfdocument.h"
#include "engine/input/pdfdraw.h"
#include "engine/input/pdfpage.h"
#include "engine/layout/tokenizer.h"
#include "pdf/dal/document.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"

namespace {

namespace Mosk = Velmora::Mosk;

// Draws one dense text page repeatedly for analysis and counts the glyphs the drawer reports, next
// to pdftotext listing word boxes for the same file. TextShowStart has to come before the document
// is opened, as it starts the library.
std::string TextShowWriterPage() { return std::string(QUARLIN_TEST_DATA_DIR) + "/render/text/writer-dense.pdf"; }

struct TextShowLibrary {
  TextShowLibrary() {
    const Mosk::Error started = Mosk::DAL::Initialize({QUARLIN_DATA_DIR}, "", nullptr, 1, 3, 6, false);
    if (!started.IsEmpty()) std::abort();
  }
  ~TextShowLibrary() { Mosk::DAL::UnInitialize(); }
};

// The static starts the library on the first call and stops it at process exit.
void TextShowStart() { static TextShowLibrary library; }

void BM_TextAnalysisDrawing(benchmark::State& state) {
  TextShowStart();
  auto pdf = std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(TextShowWriterPage(), false, true),
                                                   nullptr, Mosk::DAL::DocumentOptions{});
  Velmora::Tolk::PDF::Document document(Velmora::Tolk::Options(), pdf, 0, nullptr);
  Velmora::Tolk::PDF::Draw& draw = *document.GetPDFDrawer();
  std::size_t glyphs = 0;
  // The callback adds up glyphs over all iterations, so the rate below uses the sum as it is and
  // doesn't multiply by the iteration count.
  draw.glyphsSorted = [&glyphs](const Velmora::Tolk::GlyphList& list) { glyphs += list.size(); };
  for (auto _ : state) {
    // Lets each round build its tokens afresh.
    document.GetPage(1)->tokenizer.reset();
    draw.DrawThePage(1, 1, false, true, false, 1, nullptr);
  }
  // Without this check, a drawing that reported no glyphs would pass as a valid timing.
  if (glyphs == 0) state.SkipWithError("no glyphs");
  state.counters["glyphs_per_second"] = benchmark::Counter(static_cast<double>(glyphs), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TextAnalysisDrawing)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reports time per page only; there is no glyph rate to set beside the one above.
void BM_Peer_pdftotextBboxWriterPage(benchmark::State& state) {
  const std::string command = "pdftotext -bbox '" + TextShowWriterPage() + "' /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("pdftotext failed");
  }
}
BENCHMARK(BM_Peer_pdftotextBboxWriterPage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
