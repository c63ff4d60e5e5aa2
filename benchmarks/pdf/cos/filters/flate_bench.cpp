// Flate decoding through the filter against zlib's own inflate into a ready buffer: the
// filter should cost little beyond inflate itself (buffer borrow, growth, the final copy).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <map>
#include <string>

#include "pdf/cos/filters/flate.h"
#include "pdf/cos/startup.h"

namespace {

using Velmora::Mosk::String;

struct Sample {
  std::string plain, compressed;
};

// `mib` MiB of page-content-like text, compressing roughly 5:1. Streams up to the default
// 50 MiB buffer decode without growing it; larger ones pay for one doubling.
const Sample& Data(std::int64_t mib) {
  static std::map<std::int64_t, Sample> samples;
  Sample& sample = samples[mib];
  if (!sample.plain.empty()) return sample;
  std::string& s = sample.plain;
  std::uint32_t seed = 1;
  while (s.size() < (static_cast<std::size_t>(mib) << 20)) {
    seed = seed * 1664525u + 1013904223u;
    s += "BT /F" + std::to_string(seed % 7) + " 11 Tf " + std::to_string(seed % 612) + " " +
         std::to_string((seed >> 10) % 792) + " Td (Text run " + std::to_string(seed >> 20) + ") Tj ET\n";
  }
  uLongf size = compressBound(s.size());
  sample.compressed.assign(size, '\0');
  compress(reinterpret_cast<Bytef*>(sample.compressed.data()), &size,
           reinterpret_cast<const Bytef*>(s.data()), s.size());
  sample.compressed.resize(size);
  return sample;
}

void BM_FlateDecodeFilter(benchmark::State& state) {
  const Sample& sample = Data(state.range(0));
  Velmora::Mosk::COS::Initialize();
  const String input(sample.compressed.data(), sample.compressed.size());
  for (auto _ : state) {
    String data = input;
    Velmora::Mosk::COS::Filter::FlateDecode(data);
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sample.plain.size()));
  Velmora::Mosk::COS::UnInitialize();
}
BENCHMARK(BM_FlateDecodeFilter)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_ZlibInflate(benchmark::State& state) {
  const Sample& sample = Data(state.range(0));
  std::string out(sample.plain.size(), '\0');
  for (auto _ : state) {
    uLongf size = out.size();
    uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
               reinterpret_cast<const Bytef*>(sample.compressed.data()), sample.compressed.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sample.plain.size()));
}
BENCHMARK(BM_ZlibInflate)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

// zlib plus the one copy the filter must make into the stream's own fresh string: what the
// filter adds beyond this is its own cost.
void BM_ZlibInflateAndCopy(benchmark::State& state) {
  const Sample& sample = Data(state.range(0));
  std::string out(sample.plain.size(), '\0');
  for (auto _ : state) {
    uLongf size = out.size();
    uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
               reinterpret_cast<const Bytef*>(sample.compressed.data()), sample.compressed.size());
    String copy(out.data(), size);
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sample.plain.size()));
}
BENCHMARK(BM_ZlibInflateAndCopy)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace
