// The RTF run writer and the width measure over 20,000 word tokens (characters per second),
// beside two peers on the same text: LibreOffice writing the text as RTF (from a plain-text
// file, its start-up included) and python3-fonttools summing the same characters' advances.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "benchmarks/common/benchpage.h"
#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/document/document.h"
#include "engine/document/page.h"
#include "engine/input/draw.h"
#include "engine/input/font.h"
#include "engine/layout/tokenizer.h"
#include "engine/writers/document/pagesteps.h"
#include "engine/writers/document/pdf2document.h"

namespace {

namespace Tolk = Velmora::Tolk;

// Builds one fixed token list from a short word table and uses it for all four measurements, so
// their rates share one character count. The two in-process benchmarks run their loops inside a
// single blank-page conversion, which leaves the conversion's set-up out of the timing. The two
// peers get the same words through a text file in a per-process temporary folder, run as child
// processes and delete the folder at the end.
constexpr int kTokens = 20000;
// The accented words and the euro amount are UTF-8 bytes, and the braces are characters RTF itself
// uses for groups. The euro literal is split in two because a hex escape takes in all hex digits
// after it and would swallow the "12".
const char* const kWords[] = {"The", "quick", "brown", "fox", "jumps", "over", "the", "lazy", "dog,", "caf\xc3\xa9",
                              "na\xc3\xafve", "{braces}", "\xe2\x82\xac" "12.50", "r\xc3\xa9sum\xc3\xa9", "and", "so", "on."};

class BenchDocument : public Velmora::Benchmarks::BlankPageDocument {
 public:
  // Puts the font into the document's own tracker on construction, so it is there before a
  // conversion starts. It is the face the fontTools peer asks fc-match for.
  BenchDocument() {
    auto font = std::make_shared<Tolk::Font>();
    font->systemFontName = u"Liberation Serif";
    fontIndex = GetFontTracker().GetFontIndex(font, 11, 0, false);
  }
  std::int32_t fontIndex = 0;
};

// The words as tokens, 6 points a character, 12 words a line.
std::vector<std::unique_ptr<Tolk::Token>> BenchTokens(std::int32_t font, std::u16string& text) {
  std::vector<std::unique_ptr<Tolk::Token>> tokens;
  for (int i = 0; i < kTokens; ++i) {
    auto token = std::make_unique<Tolk::Token>();
    token->text = Tolk::U8ToU16(kWords[i % (sizeof kWords / sizeof *kWords)]);
    token->isBlank = false;
    token->left = static_cast<float>(72 + (i % 12) * 40);
    for (std::size_t c = 0; c < token->text.size(); ++c) {
      token->charFonts.push_back(font);
      token->charX.push_back(token->left + 6.0f * static_cast<float>(c));
    }
    // The right edge lies one advance past the last character's left: "quick" as token 1 starts at
    // 112, has its last character at 136 and ends at 142.
    token->right = token->left + 6.0f * static_cast<float>(token->text.size());
    token->averageHeight = 11;
    text += token->text;
    // Separators go only into the joined text, never into a token. Token 11 is the first to be
    // followed by a line break.
    text += (i % 12 == 11) ? u'\n' : u' ';
    tokens.push_back(std::move(token));
  }
  return tokens;
}

// Counts token text without separators. One round of the 17 words has 73 characters, so 20,000
// tokens give 1,176 rounds and 8 more words: 1,176 * 73 + 32 = 85,880.
std::size_t BenchCharacters(const std::vector<std::unique_ptr<Tolk::Token>>& tokens) {
  std::size_t count = 0;
  for (const auto& token : tokens) count += token->text.size();
  return count;
}

// Runs `timed` inside a one-page RTF conversion, where the writer exists.
void InsideConversion(const std::function<void(Tolk::PDF2Document&)>& timed) {
  BenchDocument document;
  Velmora::Benchmarks::InsideBlankPageConversion(document, timed, "tolk-runbench");
}

void BM_WriteTokenRtf(benchmark::State& state) {
  InsideConversion([&](Tolk::PDF2Document& writer) {
    std::u16string text;
    auto tokens = BenchTokens(2, text);
    for (auto _ : state) {
      for (const auto& token : tokens) writer.WriteTokenRtf(*token, false, true, false);
      // Emptied on each pass, inside the timing, so that the body does not grow with the number of
      // iterations.
      writer.rtfBody.Clear();
    }
    state.counters["chars_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * BenchCharacters(tokens)), benchmark::Counter::kIsRate);
  });
}
BENCHMARK(BM_WriteTokenRtf)->Unit(benchmark::kMillisecond);

void BM_GetTokenTextWidth(benchmark::State& state) {
  InsideConversion([&](Tolk::PDF2Document& writer) {
    std::u16string text;
    auto tokens = BenchTokens(2, text);
    for (auto _ : state) {
      for (const auto& token : tokens) {
        // Reset before each call so that every pass starts from the same token state and not from
        // a width left by the pass before.
        token->measuredWidth = 0;
        benchmark::DoNotOptimize(writer.GetTokenTextWidth(*token));
      }
    }
    state.counters["chars_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * BenchCharacters(tokens)), benchmark::Counter::kIsRate);
  });
}
BENCHMARK(BM_GetTokenTextWidth)->Unit(benchmark::kMillisecond);

// The same words as a UTF-8 text file.
std::filesystem::path BenchTextFile(std::size_t& characters) {
  std::u16string text;
  auto tokens = BenchTokens(2, text);
  characters = BenchCharacters(tokens);
  // The process id keeps two benchmark runs at the same time out of each other's folder.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("tolk-runbench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before a peer opens it.
  std::ofstream(folder / "words.txt", std::ios::binary) << Tolk::U16ToU8(text);
  return folder;
}

void BM_PeerLibreOfficeTextToRtf(benchmark::State& state) {
  std::size_t characters = 0;
  const std::filesystem::path folder = BenchTextFile(characters);
  // The cd makes the converted file land in the temporary folder. The profile lives there too, so
  // the user's own LibreOffice profile is not touched and remove_all takes everything away.
  const std::string command = "cd '" + folder.string() + "' && soffice --headless -env:UserInstallation=file://" +
                              folder.string() + "/profile --convert-to rtf words.txt >/dev/null 2>&1";
  // The profile is made by a first run, outside the timing.
  if (std::system(command.c_str()) != 0) state.SkipWithError("soffice failed");
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("soffice failed");
  }
  state.counters["chars_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * characters), benchmark::Counter::kIsRate);
  std::filesystem::remove_all(folder);
}
// Wall-clock time is needed because the work happens in a child process, whose CPU time is not
// counted as this one's.
BENCHMARK(BM_PeerLibreOfficeTextToRtf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PeerFontToolsAdvances(benchmark::State& state) {
  std::size_t characters = 0;
  const std::filesystem::path folder = BenchTextFile(characters);
  // The font is loaded once; the loop sums the advances of every character, as the width
  // measure does.
  const std::string script =
      "import sys,time\nfrom fontTools.ttLib import TTFont\nimport subprocess\n"
      "p=subprocess.run(['fc-match','-f','%{file}','Liberation Serif'],capture_output=True,text=True).stdout\n"
      "f=TTFont(p);c=f.getBestCmap();m=f['hmtx'].metrics;u=f['head'].unitsPerEm\n"
      "t=open(sys.argv[1],encoding='utf-8').read().replace('\\n',' ')\n"
      "s=time.perf_counter();w=0\n"
      "for word in t.split(' '):\n"
      "  w+=sum(m[c.get(ord(ch),'.notdef')][0] for ch in word)/u*11\n"
      "print(time.perf_counter()-s)\n";
  // The script prints only the seconds its summing loop took. Splitting at spaces leaves the
  // separators out of the sum, in line with BenchCharacters, and unmapped characters fall back to
  // .notdef.
  std::ofstream(folder / "advances.py") << script;
  const std::string command = "/usr/bin/python3 '" + (folder / "advances.py").string() + "' '" +
                              (folder / "words.txt").string() + "'";
  for (auto _ : state) {
    std::FILE* pipe = ::popen(command.c_str(), "r");
    double seconds = 0;
    // A failed popen and output that does not start with a number both end here; seconds is then
    // still 0.
    if (!pipe || std::fscanf(pipe, "%lf", &seconds) != 1) state.SkipWithError("python3-fonttools failed");
    if (pipe) ::pclose(pipe);
    state.SetIterationTime(seconds);
  }
  state.counters["chars_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * characters), benchmark::Counter::kIsRate);
  std::filesystem::remove_all(folder);
}
// Manual time makes the script's own figure the measured one; otherwise the interpreter's start
// and the font loading would count as well.
BENCHMARK(BM_PeerFontToolsAdvances)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
