// The column-line recalculation of custom spreadsheet sections: the section steps (detection,
// refinement, per-column pass) and the placing of the lines over a section of 100 and of 1,000
// rows of five columns, to show how the cost grows with the rows; and the whole recalculation of
// the generated ruled table page (EnableCustSpreadsheetMode, which draws and analyses the page),
// with pdftotext -layout reading the same page in the same run for scale. No peer finds column
// lines, so there is no peer figure.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/encoding.h"
#include "engine/base/options.h"
#include "engine/document/pdfdocument.h"
#include "engine/document/section.h"
#include "engine/layout/token.h"
#include "engine/writers/spreadsheet/sectioncolumns.h"
#include "pdf/dal/document.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"

namespace {

namespace Mosk = Velmora::Mosk;
using Velmora::Tolk::Token;

// A table section's tokens: a heading row and `rows` rows of a word and four numbers.
class SectionBenchChain {
 public:
  // Row 0 is the heading, so the chain holds 5 * (rows + 1) tokens, 505 for 100 rows. They are
  // linked row by row and left to right within a row.
  explicit SectionBenchChain(int rows) {
    const float lefts[] = {72, 180, 260, 340, 430};
    for (int r = 0; r <= rows; ++r) {
      const float baseline = 100.0f + 14.0f * static_cast<float>(r);
      for (int c = 0; c < 5; ++c) {
        std::u16string text;
        if (r == 0) {
          text = c == 0 ? u"Item" : u"Value" + std::u16string(1, char16_t(u'0' + c));
        } else if (c == 0) {
          text = u"item" + Velmora::Tolk::U8ToU16(std::to_string(r));
        } else {
          // Row 1, column 1 gives (37 + 11) % 9000 = 48 and 1 % 90 + 10 = 11, so "48.11". The
          // fraction runs from 10 to 99 and thus always has two digits.
          text = Velmora::Tolk::U8ToU16(std::to_string((r * 37 + c * 11) % 9000) + "." + std::to_string(r % 90 + 10));
        }
        // Shifts the left edges by 0 to 6 points so that the columns are not perfectly aligned;
        // the heading row and the first column stay put. The widest number, seven characters or
        // 38.5 points, still ends well before the next column: 180 + 6 + 38.5 = 224.5 against 260.
        Add(text, lefts[c] + static_cast<float>((r * c) % 7), baseline, r + 1);
      }
    }
  }
  // The chain owns its tokens. The next pointer is read before the delete, as it is gone with the
  // token.
  ~SectionBenchChain() {
    while (first) {
      Token* next = first->next;
      delete first;
      first = next;
    }
  }
  // A copy would share the same tokens and delete them a second time.
  SectionBenchChain(const SectionBenchChain&) = delete;
  SectionBenchChain& operator=(const SectionBenchChain&) = delete;

  Token* first = nullptr;

 private:
  void Add(const std::u16string& text, float left, float baseline, int row) {
    auto* t = new Token;
    t->text = text;
    t->isBlank = false;
    t->isSelected = true;
    t->left = left;
    // The three right edges coincide because the text has no trailing blank. "Item" at 72 ends at
    // 72 + 4 * 5.5 = 94.
    t->right = t->textRight = t->gapRight = left + 5.5f * static_cast<float>(text.size());
    t->top = baseline - 10;
    t->baseline = baseline;
    t->lineIndex = row;
    t->linePosition = static_cast<std::int32_t>(baseline);
    t->charWidth = 5.5f;
    t->averageHeight = 10;
    for (std::size_t i = 0; i < text.size(); ++i) {
      t->charFonts.push_back(2);
      t->charX.push_back(left + 5.5f * static_cast<float>(i));
    }
    // The back link must be set while tail_ still names the earlier token. For the first token it
    // is null, and that token becomes the head.
    t->previous = tail_;
    if (tail_) {
      tail_->next = t;
    } else {
      first = t;
    }
    tail_ = t;
  }
  // Remembers the last token so that appending does not walk the chain, which would make building
  // thousands of rows quadratic.
  Token* tail_ = nullptr;
};

void BM_SectionColumnLines(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const Velmora::Tolk::Options options;
  Velmora::Tolk::SectionColumnsContext context;
  context.options = &options;
  // Kept outside the loop so that the last pass's line count can be checked after the timing.
  std::size_t lines = 0;
  for (auto _ : state) {
    // Building the chain, and deleting it below, are kept out of the timing. Each pass gets a new
    // chain, so nothing an earlier pass did to the tokens carries over.
    state.PauseTiming();
    auto chain = std::make_unique<SectionBenchChain>(rows);
    state.ResumeTiming();
    Velmora::Tolk::SectionColumnsResult result;
    Velmora::Tolk::Section section;
    // When no columns are computed, nothing is placed, the new section keeps no lines, and the
    // check after the loop reports the failure.
    if (Velmora::Tolk::ComputeSectionColumns(context, chain->first, {}, 0, result)) {
      Velmora::Tolk::PlaceColumnLines(context, result.working, result.detected, result.firstRow, result.lastRow,
                                      chain->first, false, &section);
    }
    lines = section.VertLines.size();
    state.PauseTiming();
    chain.reset();
    state.ResumeTiming();
  }
  if (lines != 5) state.SkipWithError("the section did not get its five columns");
  // Counts data rows without the heading. With cost linear in the rows this rate stays level from
  // 100 to 4,000; a falling rate shows faster growth.
  state.counters["rows_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * rows, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SectionColumnLines)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

std::string SectionBenchTable() {
  return std::string(QUARLIN_TEST_DATA_DIR) + "/layout/table-ruled.pdf";
}

void BM_RecalculateRuledTablePage(benchmark::State& state) {
  // A static initialiser runs once per process, so the library is started a single time even if
  // the framework calls this function repeatedly. An empty error means success.
  static const bool started = [] {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tolk-sectioncolumnsbench";
    std::filesystem::create_directories(folder);
    return Mosk::DAL::Initialize({QUARLIN_DATA_DIR}, folder.string() + "/", nullptr, 1, 3, 6, false).IsEmpty();
  }();
  if (!started) {
    state.SkipWithError("the PDF library did not start");
    return;
  }
  for (auto _ : state) {
    // The file is opened and the document built anew on every pass, inside the timing, so each
    // recalculation starts from an unprocessed page.
    auto pdf = std::make_shared<Mosk::DAL::Document>(std::make_shared<Mosk::IO::File>(SectionBenchTable(), false, true),
                                                     nullptr, Mosk::DAL::DocumentOptions{});
    Velmora::Tolk::PDF::Document document(Velmora::Tolk::Options(), pdf, 0, nullptr);
    document.EnableCustSpreadsheetMode(1, nullptr);
  }
  state.counters["pages_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RecalculateRuledTablePage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_Scale_pdftotextLayoutRuledTablePage(benchmark::State& state) {
  for (auto _ : state) {
    // The text is thrown away, but the process start is part of each measured pass. The quotes
    // keep a data path with spaces in one piece.
    const std::string command = "pdftotext -layout '" + SectionBenchTable() + "' /dev/null";
    if (std::system(command.c_str()) != 0) state.SkipWithError("pdftotext failed");
  }
  state.counters["pages_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Scale_pdftotextLayoutRuledTablePage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace
