// The cost of letters beyond Latin-1 in a written field appearance: a 200-character value
// set on a new text field of a fresh document (the appearance laid out, shaped, and for
// Cyrillic a fallback font found, subset and embedded), Latin-1 against Cyrillic, the bytes
// the subset font adds to the saved file, and Cyrillic written again once its font is there. The peer: qpdf writing the appearance of the same
// Latin-1 value (qpdf --generate-appearances, a whole process).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "benchmarks/common/benchpdf.h"
#include "pdf/dal/document.h"
#include "pdf/dal/page.h"
#include "pdf/dal/text.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"

using namespace Velmora::Mosk;

namespace {

namespace fs = std::filesystem;

// One blank US Letter page.
fs::path BlankFile() {
  const fs::path path = fs::temp_directory_path() / "quarlin-unicodetext-bench.pdf";
  std::ofstream(path, std::ios::binary) << Velmora::Benchmarks::PdfOf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"});
  return path;
}

// 200 characters of words from `letters`, spaces between them.
std::u16string Value(std::u16string_view letters) {
  std::u16string value;
  for (std::size_t i = 0; value.size() < 200; ++i)
    value += (i % 7 == 6) ? u' ' : letters[(i * 5) % letters.size()];
  return value;
}

const std::u16string kLatin1 = Value(u"abcdefghijklmnopqrstuvwxyzäöüéèàçñß");
const std::u16string kCyrillic = Value(u"абвгдеёжзийклмнопрстуфхцчшщъыьэюя");

struct Started {
  Started() {
    ok = DAL::Initialize({QUARLIN_DATA_DIR}, fs::temp_directory_path().string() + "/", nullptr, 1, 3, 6, false)
             .IsEmpty();
  }
  ~Started() {
    if (ok) DAL::UnInitialize();
  }
  bool ok = false;
};

// A document writing field values at once, with one new multi-line text field.
struct Form {
  explicit Form(const fs::path& file) {
    DAL::DocumentOptions options;
    options.WriteFieldValues = true;
    document = std::make_unique<DAL::Document>(std::make_shared<IO::File>(file.string(), false, true), nullptr,
                                               options);
    field = std::make_shared<DAL::Text>(WString(u"bench"), 50, 500, 550, 700, document->GetCore(),
                                        document->GetPages().at(0)->GetDictionary());
    field->SetFlag(DAL::FormField::FLAG_MULTILINE, true);
  }
  std::unique_ptr<DAL::Document> document;
  std::shared_ptr<DAL::Text> field;
};

// The size of the file `value` saved in a field makes.
std::uintmax_t SavedSize(const fs::path& blank, const std::u16string& value, const std::string& name) {
  const fs::path out = fs::temp_directory_path() / name;
  fs::remove(out);  // the file is made anew
  {
    Form form(blank);
    form.field->SetValue(WString(value.data(), value.size()));
    form.document->SaveTo(std::make_shared<IO::File>(out.string(), true, false));
  }
  return fs::file_size(out);
}

void WriteAppearance(benchmark::State& state, const std::u16string& value) {
  Started started;
  if (!started.ok) {
    state.SkipWithError("start-up failed");
    return;
  }
  const fs::path blank = BlankFile();
  for (auto _ : state) {
    state.PauseTiming();
    auto form = std::make_unique<Form>(blank);
    state.ResumeTiming();
    form->field->SetValue(WString(value.data(), value.size()));
    state.PauseTiming();
    form.reset();
    state.ResumeTiming();
  }
  const auto latin1 = SavedSize(blank, kLatin1, "quarlin-unicodetext-latin1.pdf");
  const auto mine = SavedSize(blank, value, "quarlin-unicodetext-value.pdf");
  state.counters["file_bytes"] = static_cast<double>(mine);
  state.counters["bytes_over_latin1"] = static_cast<double>(mine) - static_cast<double>(latin1);
}

void BM_LettersWriteLatin1(benchmark::State& state) { WriteAppearance(state, kLatin1); }
BENCHMARK(BM_LettersWriteLatin1)->Unit(benchmark::kMicrosecond);

void BM_LettersWriteCyrillic(benchmark::State& state) { WriteAppearance(state, kCyrillic); }
BENCHMARK(BM_LettersWriteCyrillic)->Unit(benchmark::kMicrosecond);

// Cyrillic written again in the same document: its fallback font found, its glyphs covered;
// two values in turn, as a value changes.
void BM_LettersRewriteCyrillic(benchmark::State& state) {
  Started started;
  if (!started.ok) {
    state.SkipWithError("start-up failed");
    return;
  }
  Form form(BlankFile());
  const std::u16string other = Value(u"яюэьыъщшчцхфутсрпонмлкйизжёедгвба");
  form.field->SetValue(WString(kCyrillic.data(), kCyrillic.size()));
  form.field->SetValue(WString(other.data(), other.size()));
  bool first = true;
  for (auto _ : state) {
    const std::u16string& value = first ? kCyrillic : other;
    form.field->SetValue(WString(value.data(), value.size()));
    first = !first;
  }
}
BENCHMARK(BM_LettersRewriteCyrillic)->Unit(benchmark::kMicrosecond);

// The peer on the Latin-1 value: qpdf regenerating the field's appearance from /DA.
void BM_LettersPeerQpdfLatin1(benchmark::State& state) {
  Started started;
  if (!started.ok || std::system("qpdf --version > /dev/null 2>&1") != 0) {
    state.SkipWithError("start-up failed or qpdf missing");
    return;
  }
  const fs::path blank = BlankFile();
  const fs::path source = fs::temp_directory_path() / "quarlin-unicodetext-peer.pdf";
  const fs::path out = fs::temp_directory_path() / "quarlin-unicodetext-peer-out.pdf";
  fs::remove(source);
  {
    Form form(blank);
    form.field->SetValue(WString(kLatin1.data(), kLatin1.size()));
    form.document->SaveTo(std::make_shared<IO::File>(source.string(), true, false));
  }
  const std::string command = "qpdf --generate-appearances '" + source.string() + "' '" + out.string() + "'";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}
BENCHMARK(BM_LettersPeerQpdfLatin1)->Unit(benchmark::kMicrosecond);

}  // namespace
