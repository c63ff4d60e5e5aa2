// The font helpers' text path: GetCharCodeSize, GetUCS2Code, GetWidth and GetGID over a long
// string, for a simple TrueType font (a LibreOffice export's embedded subset) and a Type 0
// font (Identity-H over an embedded CIDFontType2 with ToUnicode, from the shared corpus).
// Reported as codes per second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "pdf/fonts/fonttruetype.h"
#include "pdf/fonts/fonttype0.h"
#include "pdf/io/file.h"
#include "pdf/library/startup.h"
#include "pdf/typed/document.h"

using namespace Velmora::Mosk;
using namespace Velmora::Mosk::DAL::Helpers;

namespace {

constexpr std::size_t kCodes = 200'000;

struct Subject {
  std::unique_ptr<Sarn::Document> document;
  BasicFontPtr font;
  String text;
};

// The font `objNum` of `file` and a long text of the codes `codes` (each `codeLength` bytes).
template <class Helper>
Subject* Open(const std::string& file, std::int64_t objNum, const String& codes, std::size_t codeLength) {
  if (!std::filesystem::exists(file)) return nullptr;
  if (!DAL::Initialize({QUARLIN_DATA_DIR}, "", nullptr, 1, 3, 6, true).IsEmpty()) return nullptr;
  auto* subject = new Subject;
  try {
    subject->document =
        std::make_unique<Sarn::Document>(std::make_shared<IO::File>(file, false, true), nullptr, nullptr, 0);
    const FontDictionaryPtr font(subject->document.get(), objNum, 0);
    subject->font = std::make_shared<Helper>(std::make_shared<CMaps>(), "", "", std::make_shared<std::uint64_t>(0),
                                             font, std::make_shared<FreeType::Library>());
  } catch (const Error&) {
    delete subject;
    return nullptr;
  }
  const std::size_t count = codes.size() / codeLength;
  for (std::size_t i = 0; i < kCodes; ++i)
    subject->text += codes.substr(((i * 7919) % count) * codeLength, codeLength);
  return subject;
}

void Run(benchmark::State& state, Subject* subject) {
  if (subject == nullptr) {
    state.SkipWithError("the input file is missing or does not open");
    return;
  }
  BasicFont& font = *subject->font;
  const std::string_view text(subject->text.data(), subject->text.size());
  std::size_t total = 0;
  for (auto _ : state) {
    double width = 0;
    std::uint32_t glyphs = 0;
    std::uint32_t unicode = 0;
    for (std::size_t pos = 0; pos < text.size();) {
      const std::string_view rest = text.substr(pos);
      const std::int32_t size = font.GetCharCodeSize(rest);
      const std::string_view code = rest.substr(0, static_cast<std::size_t>(size));
      unicode += font.GetUCS2Code(code);
      width += font.GetWidth(code);
      glyphs += font.GetGID(code);
      pos += static_cast<std::size_t>(size);
      ++total;
    }
    benchmark::DoNotOptimize(width);
    benchmark::DoNotOptimize(glyphs);
    benchmark::DoNotOptimize(unicode);
  }
  state.counters["codes_per_second"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}

void BM_SimpleTrueTypeFont(benchmark::State& state) {
  static Subject* subject = [] {
    String codes;
    for (int c = 0x20; c < 0x7F; ++c) codes += static_cast<char>(c);
    // LiberationSerif's subset of the export.
    return Open<FontTrueType>(std::string(QUARLIN_TEST_DATA_DIR) + "/fonts/writer-latin.pdf", 14, codes, 1);
  }();
  Run(state, subject);
}
BENCHMARK(BM_SimpleTrueTypeFont)->Unit(benchmark::kMillisecond);

void BM_Type0IdentityFont(benchmark::State& state) {
  static Subject* subject = [] {
    // CIDs that the font's W array names.
    String codes;
    for (const int cid : {757, 841, 910, 911, 3, 17, 36, 68, 72, 87}) {
      codes += static_cast<char>(cid >> 8);
      codes += static_cast<char>(cid & 0xFF);
    }
    return Open<FontType0>(std::string(QUARLIN_CORPUS_DIR) + "/text/FC60_Times.pdf", 10, codes, 2);
  }();
  Run(state, subject);
}
BENCHMARK(BM_Type0IdentityFont)->Unit(benchmark::kMillisecond);

}  // namespace
