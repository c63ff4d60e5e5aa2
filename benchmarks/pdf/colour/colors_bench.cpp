// Colour conversions: single colours per second (the DeviceRGB copy case, DeviceCMYK to
// sRGB, an ICCBased colour) with and without the manager's kept transforms, shading spans
// of 1,024 colours at a time (DeviceCMYK and a Separation over an exponential tint
// transform), beside transicc converting the same CMYK colours in one process.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pdf/colour/colors.h"
#include "pdf/cos/object.h"
#include "pdf/library/startup.h"

using namespace Velmora::Mosk;

namespace {

// Both timed paths end in DAL::Colors::ConvertColor, which takes either one colour in a vector or
// a whole run of values in one call. Get() prepares the colour manager and four source spaces a
// single time, and the benchmarks share that Setup, so a setting changed on its manager carries
// over to the next benchmark unless it is put back. Colours() supplies repeatable input, generated
// before the timed loops start. The transicc run writes the same CMYK values to a text file and
// times the child process by hand.
constexpr int kColours = 10'000;
// Values per ConvertColor call in the span benchmark: DeviceCMYK passes 4,096 doubles in and the
// Separation 1,024, and both receive 3,072 back.
constexpr std::uint32_t kSpan = 1024;

// The manager is constructed with a pointer to functions, so the two are kept together. Nothing
// here deletes a finished Setup; it lasts until the process ends.
struct Setup {
  DAL::Functions functions;
  DAL::Colors* colors = nullptr;
  DAL::Colors::SpacePtr rgb, cmyk, icc, separation;
};

COS::ObjectPtr Numbers(std::initializer_list<double> values) {
  COS::ObjectPtr array = COS::Object::NewArray();
  for (const double v : values) array->GetArray().PushBack(COS::Object::NewReal(v));
  return array;
}

// The lambda runs on the first call only, and its result is kept even when it is null. After a
// failed start each later caller gets null again and has to skip its benchmark.
Setup* Get() {
  static Setup* setup = [] {
    // Initialize reports failure through a non-empty result.
    if (!DAL::Initialize({QUARLIN_DATA_DIR}, "", nullptr, 1, 3, 6, true).IsEmpty()) return static_cast<Setup*>(nullptr);
    auto* s = new Setup;
    try {
      s->colors = new DAL::Colors(nullptr, &s->functions);
    } catch (const Error& e) {
      std::fprintf(stderr, "%s\n", e.ToString().c_str());
      return static_cast<Setup*>(nullptr);
    }
    s->rgb = DAL::Colors::SpacePtr(new Sarn::ColorSpace(Sarn::ColorSpace::kDeviceRGB));
    s->cmyk = DAL::Colors::SpacePtr(new Sarn::ColorSpace(Sarn::ColorSpace::kDeviceCMYK));
    // An ICCBased space over an sRGB profile made by Little CMS.
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    // The profile is saved in two calls: with a null buffer the first one only reports the size,
    // and the second fills a string of that size.
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(srgb, nullptr, &size);
    String bytes(size, '\0');
    cmsSaveProfileToMem(srgb, bytes.data(), &size);
    cmsCloseProfile(srgb);
    COS::ObjectPtr stream = COS::Object::NewStream(bytes);
    // N has to match the number of channels of the profile, three for sRGB.
    stream->GetDictionary().Set("N", COS::Object::NewInteger(3));
    s->icc = DAL::Colors::SpacePtr(new Sarn::ColorSpace(Sarn::ColorSpace::kICCBased));
    s->icc->ICCProfile =
        Sarn::SwapablePtr<Sarn::Stream_ICC_Profile>(new Sarn::Stream_ICC_Profile(nullptr, stream));
    // [ /Separation /Spot /DeviceCMYK << exponential tint >> ]
    COS::ObjectPtr tint = COS::Object::NewDictionary();
    // An exponential function computes C0 + x^N * (C1 - C0). With N = 1 it is a straight line: a
    // tint of 0.5 gives the CMYK colour 0.05, 0.4, 0, 0.1.
    tint->GetDictionary().Set("FunctionType", COS::Object::NewInteger(2));
    tint->GetDictionary().Set("Domain", Numbers({0, 1}));
    tint->GetDictionary().Set("C0", Numbers({0, 0, 0, 0}));
    tint->GetDictionary().Set("C1", Numbers({0.1, 0.8, 0, 0.2}));
    tint->GetDictionary().Set("N", COS::Object::NewInteger(1));
    COS::ObjectPtr sep = COS::Object::NewArray();
    sep->GetArray().PushBack(COS::Object::NewName("Separation"));
    sep->GetArray().PushBack(COS::Object::NewName("Spot"));
    sep->GetArray().PushBack(COS::Object::NewName("DeviceCMYK"));
    sep->GetArray().PushBack(tint);
    s->separation = DAL::Colors::SpacePtr(new Sarn::ColorSpace(nullptr, sep));
    return s;
  }();
  return setup;
}

// Values lie between 0 and 1 and are the same in every run: 0, then 919/999, then 838/999. The
// sequence repeats after 1,000 values, so four-component input holds 250 different colours and
// three-component input 1,000.
std::vector<double> Colours(std::uint32_t components, std::size_t count) {
  std::vector<double> values(components * count);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>((i * 7919) % 1000) / 999.0;
  return values;
}

// Arg 0: 0 copy case (DeviceRGB to sRGB), 1 DeviceCMYK to sRGB, 2 ICCBased to sRGB;
// arg 1: kept transforms on or off.
void BM_SingleColour(benchmark::State& state) {
  Setup* s = Get();
  if (!s) {
    state.SkipWithError("no data folder with the CMYK profile");
    return;
  }
  const int which = static_cast<int>(state.range(0));
  // The switch belongs to the shared manager, so it is turned on again after the loop for the
  // benchmarks that follow.
  s->colors->SetTransformCache(state.range(1) != 0);
  const DAL::Colors::SpacePtr& space = which == 0 ? s->rgb : which == 1 ? s->cmyk : s->icc;
  // Component count of the chosen space: four for DeviceCMYK, three for DeviceRGB and the ICCBased
  // sRGB space.
  const std::uint32_t n = which == 1 ? 4 : 3;
  const std::vector<double> values = Colours(n, kColours);
  std::vector<double> in(n), out;
  const DAL::Functions::FunctionPtr none;
  std::int64_t converted = 0;
  for (auto _ : state) {
    for (int i = 0; i < kColours; ++i) {
      // Copies one colour out of the flat list; with n = 4, i = 2 takes values 8 to 11. The vector
      // already has n elements, so the copy allocates nothing, though its time is part of the
      // result.
      in.assign(values.begin() + i * n, values.begin() + (i + 1) * n);
      s->colors->ConvertColor(space, in, DAL::kFormatRGB, 3, out, none, none);
    }
    benchmark::DoNotOptimize(out.data());
    converted += kColours;
  }
  s->colors->SetTransformCache(true);
  state.counters["colours_per_second"] = benchmark::Counter(static_cast<double>(converted), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SingleColour)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"space", "kept"})
    ->Unit(benchmark::kMillisecond);

// Arg 0: 0 DeviceCMYK, 1 Separation over a tint transform; 1,024 values per call.
void BM_ShadingSpan(benchmark::State& state) {
  Setup* s = Get();
  if (!s) {
    state.SkipWithError("no data folder with the CMYK profile");
    return;
  }
  const bool separation = state.range(0) == 1;
  const std::uint32_t n = separation ? 1 : 4;
  const std::vector<double> values = Colours(n, kSpan);
  std::vector<double> out(kSpan * 3);
  const DAL::Functions::FunctionPtr none;
  std::int64_t converted = 0;
  for (auto _ : state) {
    // The lengths count doubles, not colours, so the input length follows the component count of
    // the space.
    s->colors->ConvertColor(values.data(), kSpan * n, DAL::kFormatRGB, 3, out.data(), kSpan * 3,
                            separation ? s->separation : s->cmyk, none, none);
    benchmark::DoNotOptimize(out.data());
    converted += kSpan;
  }
  state.counters["colours_per_second"] = benchmark::Counter(static_cast<double>(converted), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ShadingSpan)->Arg(0)->Arg(1);

// The peer figure: transicc converting the same CMYK colours to sRGB in one process.
void BM_SingleColour_transicc(benchmark::State& state) {
  if (!Get() || std::system("command -v transicc >/dev/null 2>&1") != 0) {
    state.SkipWithError("no data folder or no transicc");
    return;
  }
  // The process id keeps runs at the same time from sharing an input file.
  const std::filesystem::path input =
      std::filesystem::temp_directory_path() / ("quarlin-cmyk-" + std::to_string(::getpid()) + ".txt");
  {
    const std::vector<double> values = Colours(4, kColours);
    // The enclosing block closes the stream, so the whole file is on disk before transicc reads
    // it. Inks are written as percentages: 0.5 becomes 50.
    std::ofstream out(input);
    for (int i = 0; i < kColours; ++i)
      out << values[4 * i] * 100 << ' ' << values[4 * i + 1] * 100 << ' ' << values[4 * i + 2] * 100 << ' '
          << values[4 * i + 3] * 100 << '\n';
  }
  const std::string profile = std::string(QUARLIN_DATA_DIR) + "/ICCs/ISOcoated_v2_bas.ICC";
  // Intent 1 is relative colorimetric, and -n asks for terse output, which is thrown away.
  const std::string command =
      "transicc -t1 -n -i'" + profile + "' -o'*sRGB' < '" + input.string() + "' >/dev/null 2>&1";
  std::int64_t converted = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("transicc failed");
      break;
    }
    // The work happens in a child process, so its wall-clock time is handed over here, as
    // UseManualTime expects. It includes starting the shell and transicc, loading the profiles and
    // parsing the text.
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    converted += kColours;
  }
  // Reached after a failed run too, since the loop is left with break.
  std::filesystem::remove(input);
  state.counters["colours_per_second"] = benchmark::Counter(static_cast<double>(converted), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SingleColour_transicc)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
