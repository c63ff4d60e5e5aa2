// Shift-JIS text to Unicode through the predefined CMaps: 90ms-RKSJ-H gives each code's CID,
// Adobe-Japan1-UCS2 each CID's text. Reported as characters per second, beside iconv's
// conversion of the same bytes (one process over the whole input, start-up included).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "pdf/fonts/cidtounicodecmap.h"
#include "pdf/fonts/encodingcmap.h"
#include "pdf/library/startup.h"

using namespace Velmora::Mosk;
using namespace Velmora::Mosk::DAL::Helpers;

namespace {

constexpr std::size_t kCharacters = 1'000'000;

struct Maps {
  std::shared_ptr<EncodingCMap> encoding;
  std::shared_ptr<CIDToUnicodeCMap> unicode;
  String text;  // Shift-JIS
  std::size_t characters = 0;
};

// The CMaps, and a long Shift-JIS text of ASCII, kana and kanji that both map.
const Maps* Setup() {
  static Maps* maps = [] {
    if (!DAL::Initialize({QUARLIN_DATA_DIR}, "", nullptr, 1, 3, 6, true).IsEmpty()) return static_cast<Maps*>(nullptr);
    auto* m = new Maps;
    try {
      m->encoding = NewCMap<EncodingCMap>();
      m->encoding->LoadStandard("90ms-RKSJ-H");
      m->unicode = NewCMap<CIDToUnicodeCMap>();
      m->unicode->LoadStandard("Adobe", "Japan1");
    } catch (const Error&) {
      return static_cast<Maps*>(nullptr);
    }
    // Codes that map all the way: ASCII, hiragana, katakana and the first kanji rows.
    String usable;
    std::vector<String> codes;
    for (int c = 0x20; c < 0x7F; ++c) codes.push_back(String(1, static_cast<char>(c)));
    for (int lead : {0x82, 0x83, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F}) {
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        if (trail == 0x7F) continue;
        codes.push_back(String{static_cast<char>(lead), static_cast<char>(trail)});
      }
    }
    std::vector<String> good;
    for (const String& code : codes) {
      try {
        std::int32_t len = 0;
        std::uint32_t cid = 0;
        WString u;
        m->encoding->CharCode2CID(std::string_view(code.data(), code.size()), len, cid);
        m->unicode->CID2Unicode(cid, u);
        good.push_back(code);
      } catch (const Error&) {
      }
    }
    // A mix that favours the kanji, as running Japanese text does.
    for (std::size_t i = 0; m->characters < kCharacters; ++i, ++m->characters) {
      m->text += good[(i * 7919) % good.size()];
    }
    return m;
  }();
  return maps;
}

void BM_ShiftJisToUnicode(benchmark::State& state) {
  const Maps* maps = Setup();
  if (maps == nullptr) {
    state.SkipWithError("no data folder with 90ms-RKSJ-H and Adobe-Japan1-UCS2");
    return;
  }
  const std::string_view text(maps->text.data(), maps->text.size());
  std::size_t total = 0;
  for (auto _ : state) {
    WString out;
    out.reserve(maps->characters);
    WString one;
    for (std::size_t pos = 0; pos < text.size();) {
      std::int32_t len = 0;
      std::uint32_t cid = 0;
      maps->encoding->CharCode2CID(text.substr(pos), len, cid);
      maps->unicode->CID2Unicode(cid, one);
      out += one;
      pos += static_cast<std::size_t>(len);
      ++total;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["chars_per_second"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ShiftJisToUnicode)->Unit(benchmark::kMillisecond);

// The same bytes through iconv -f SHIFT_JIS -t UTF-16LE (the peer figure).
void BM_ShiftJisToUnicode_iconv(benchmark::State& state) {
  const Maps* maps = Setup();
  if (maps == nullptr || std::system("command -v iconv >/dev/null 2>&1") != 0) {
    state.SkipWithError("no data folder or no iconv");
    return;
  }
  const std::filesystem::path input =
      std::filesystem::temp_directory_path() / ("quarlin-sjis-" + std::to_string(::getpid()) + ".txt");
  {
    std::ofstream out(input, std::ios::binary);
    out.write(maps->text.data(), static_cast<std::streamsize>(maps->text.size()));
  }
  const std::string command = "iconv -f SHIFT_JIS -t UTF-16LE '" + input.string() + "' >/dev/null";
  std::size_t total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("iconv failed");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    total += maps->characters;
  }
  std::filesystem::remove(input);
  state.counters["chars_per_second"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ShiftJisToUnicode_iconv)->UseManualTime()->Unit(benchmark::kMillisecond);

// Loading the two CMaps from their text.
void BM_LoadShiftJisCMaps(benchmark::State& state) {
  if (Setup() == nullptr) {
    state.SkipWithError("no data folder");
    return;
  }
  for (auto _ : state) {
    auto encoding = NewCMap<EncodingCMap>();
    encoding->LoadStandard("90ms-RKSJ-H");
    auto unicode = NewCMap<CIDToUnicodeCMap>();
    unicode->LoadStandard("Adobe", "Japan1");
    benchmark::DoNotOptimize(unicode.get());
  }
}
BENCHMARK(BM_LoadShiftJisCMaps)->Unit(benchmark::kMillisecond);

}  // namespace
