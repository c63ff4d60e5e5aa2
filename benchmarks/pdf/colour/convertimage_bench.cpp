// Image colour conversion of a 4000 x 3000 image into 8-bit sRGB, in megapixels per
// second with one thread and with one per processor: the DeviceRGB copy, DeviceCMYK (also
// with a reversed Decode), an ICCBased RGB image, an 8-bit Indexed image and a Separation
// over a calculator tint transform; beside tificc converting the same CMYK samples as a TIFF in one process.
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
#include "pdf/typed/resources/function.h"
#include "pdf/typed/resources/streamiccprofile.h"

using namespace Velmora::Mosk;

namespace {

// The timed call is DAL::Colors::ConvertImage, fed with generated 8-bit samples and writing into
// an output buffer allocated beforehand. A case number picks a source space and its component
// count from the shared Setup, which Get() builds once; the thread count is a static setting of
// DAL::Colors and is reset after each benchmark. For the outside comparison, WriteCmykTiff wraps
// the same CMYK bytes in a hand-written TIFF, and tificc is timed as a child process. Both sides
// count 12 million pixels per iteration.
constexpr std::uint32_t kWidth = 4000;
constexpr std::uint32_t kHeight = 3000;

// The two arrays share one index: 0 DeviceRGB, 1 DeviceCMYK, 2 ICCBased RGB, 3 Indexed, 4
// Separation. An Indexed pixel is one palette index and a Separation pixel one tint, hence the
// component count of 1. A new space needs an entry in both.
struct Setup {
  DAL::Functions functions;
  DAL::Colors* colors = nullptr;
  DAL::Colors::SpacePtr spaces[5];
  std::uint32_t components[5] = {3, 4, 3, 1, 1};
};

COS::ObjectPtr Numbers(std::initializer_list<double> values) {
  COS::ObjectPtr array = COS::Object::NewArray();
  for (const double v : values) array->GetArray().PushBack(COS::Object::NewReal(v));
  return array;
}

// Built on the first call and kept, null included, so after a failed start every benchmark here
// skips instead of trying again.
Setup* Get() {
  static Setup* setup = [] {
    if (!DAL::Initialize({QUARLIN_DATA_DIR}, "", nullptr, 1, 3, 6, true).IsEmpty()) return static_cast<Setup*>(nullptr);
    auto* s = new Setup;
    try {
      s->colors = new DAL::Colors(nullptr, &s->functions);
    } catch (const Error& e) {
      std::fprintf(stderr, "%s\n", e.ToString().c_str());
      return static_cast<Setup*>(nullptr);
    }
    s->spaces[0] = DAL::Colors::SpacePtr(new Sarn::ColorSpace(Sarn::ColorSpace::kDeviceRGB));
    s->spaces[1] = DAL::Colors::SpacePtr(new Sarn::ColorSpace(Sarn::ColorSpace::kDeviceCMYK));
    // ICCBased over an Adobe RGB profile, so that the conversion to sRGB is real work.
    cmsHPROFILE adobe = DAL::CreateProfile_AdobeRGB1998();
    cmsUInt32Number size = 0;
    // The first call, without a buffer, only asks for the size; the second writes the profile.
    cmsSaveProfileToMem(adobe, nullptr, &size);
    String bytes(size, '\0');
    cmsSaveProfileToMem(adobe, bytes.data(), &size);
    cmsCloseProfile(adobe);
    COS::ObjectPtr stream = COS::Object::NewStream(bytes);
    stream->GetDictionary().Set("N", COS::Object::NewInteger(3));
    s->spaces[2] = DAL::Colors::SpacePtr(new Sarn::ColorSpace(Sarn::ColorSpace::kICCBased));
    s->spaces[2]->ICCProfile =
        Sarn::SwapablePtr<Sarn::Stream_ICC_Profile>(new Sarn::Stream_ICC_Profile(nullptr, stream));
    // [ /Indexed /DeviceCMYK 255 <1,024 bytes> ]
    String lookup(1024, '\0');
    // Fills 256 palette entries of four ink bytes. Entry 1 takes bytes 4 to 7, which are 148, 185,
    // 222 and 3. The byte pattern repeats every 256 bytes, so there are 64 different entries.
    for (std::size_t i = 0; i < lookup.size(); ++i) lookup[i] = static_cast<char>((i * 37) % 256);
    COS::ObjectPtr indexed = COS::Object::NewArray();
    indexed->GetArray().PushBack(COS::Object::NewName("Indexed"));
    indexed->GetArray().PushBack(COS::Object::NewName("DeviceCMYK"));
    // The highest valid index, not the entry count; with 255 every 8-bit sample falls inside the
    // palette.
    indexed->GetArray().PushBack(COS::Object::NewInteger(255));
    indexed->GetArray().PushBack(COS::Object::NewString(lookup));
    s->spaces[3] = DAL::Colors::SpacePtr(new Sarn::ColorSpace(nullptr, indexed));
    // [ /Separation /Spot /DeviceCMYK << calculator tint >> ]
    COS::ObjectPtr tint = COS::Object::NewStream(String("{ dup 0.2 mul exch dup 0.9 mul exch 0.5 mul 0 }"));
    // Type 4 is a PostScript calculator function. The program turns a tint t into the four inks
    // 0.2t, 0.9t, 0.5t and 0, so a full tint of 1 gives 0.2, 0.9, 0.5, 0.
    tint->GetDictionary().Set("FunctionType", COS::Object::NewInteger(4));
    tint->GetDictionary().Set("Domain", Numbers({0, 1}));
    // A calculator function needs a Range; its four pairs stand for the four CMYK outputs and
    // limit each to 0..1.
    tint->GetDictionary().Set("Range", Numbers({0, 1, 0, 1, 0, 1, 0, 1}));
    // Built field by field: a calculator function is a stream, which an array cannot hold
    // directly.
    auto* separation = new Sarn::ColorSpace(Sarn::ColorSpace::kSeparation);
    separation->ColorantName = "Spot";
    // The tint transform yields colours in this space, so its four outputs must match the four
    // components here.
    separation->SeparationAlternate = DAL::Colors::SpacePtr(new Sarn::ColorSpace(Sarn::ColorSpace::kDeviceCMYK));
    separation->SeparationTintTransform = DAL::Functions::FunctionPtr(new Sarn::Function(nullptr, tint));
    s->spaces[4] = DAL::Colors::SpacePtr(separation);
    return s;
  }();
  return setup;
}

// Repeatable test bytes, starting 0, 239, 222. The i / 4001 term moves the otherwise 256-byte
// cycle on by one after every 4,001 bytes.
std::vector<unsigned char> Samples(std::size_t bytes) {
  std::vector<unsigned char> data(bytes);
  for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<unsigned char>((i * 7919 + i / 4001) % 256);
  return data;
}

// Arg 0: 0 RGB copy, 1 DeviceCMYK, 2 ICCBased RGB, 3 Indexed, 4 Separation, 5 DeviceCMYK
// with the reversed Decode of inverted JPEGs; arg 1: threads (0: one per processor).
void BM_ConvertImage(benchmark::State& state) {
  Setup* s = Get();
  if (!s) {
    state.SkipWithError("no data folder with the CMYK profile");
    return;
  }
  const int given = static_cast<int>(state.range(0));
  // Case 5 has no space of its own: it is DeviceCMYK again, with a different Decode.
  const int which = given == 5 ? 1 : given;
  // One pair per ink, each running from 1 down to 0, so sample 0 means full ink and 255 means
  // none. The other cases pass an empty vector.
  const std::vector<double> decode =
      given == 5 ? std::vector<double>{1, 0, 1, 0, 1, 0, 1, 0} : std::vector<double>{};
  DAL::Colors::SetImageThreads(static_cast<int>(state.range(1)));
  // Read back after setting, so that the report shows the number the library gives rather than the
  // argument 0.
  state.counters["threads"] = DAL::Colors::GetImageThreads();
  // At 8 bits a sample takes one byte, so a CMYK row is 16,000 bytes and an Indexed row 4,000.
  const std::uint32_t inStride = kWidth * s->components[which];
  const std::vector<unsigned char> input = Samples(std::size_t{inStride} * kHeight);
  std::vector<unsigned char> output(std::size_t{kWidth} * 3 * kHeight);
  const DAL::Functions::FunctionPtr none;
  std::int64_t pixels = 0;
  for (auto _ : state) {
    // A new table for each iteration, so nothing stored in it by one conversion can speed up the
    // next.
    DAL::SampleTable cache;
    try {
      s->colors->ConvertImage(kWidth, kHeight, s->spaces[which], decode, 8, inStride, input.data(), input.size(),
                              DAL::kFormatRGB, 3, 8, kWidth * 3, output.data(), output.size(), none, none, &cache);
    } catch (const Error& e) {
      // Breaking out after the error still lets the thread setting below be reset.
      state.SkipWithError(e.ToString().c_str());
      break;
    }
    benchmark::DoNotOptimize(output.data());
    pixels += std::int64_t{kWidth} * kHeight;
  }
  // The thread count outlives this benchmark, so it goes back to one per processor.
  DAL::Colors::SetImageThreads(0);
  state.counters["megapixels_per_second"] =
      benchmark::Counter(static_cast<double>(pixels) / 1e6, benchmark::Counter::kIsRate);
}
// Six cases by two thread settings. Real time is used because the processor time of the calling
// thread would leave out work done on other threads.
BENCHMARK(BM_ConvertImage)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {1, 0}})
    ->ArgNames({"case", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The peer figure: tificc converting the same 4000 x 3000 CMYK samples, written as an
// uncompressed TIFF, from the CMYK profile to sRGB in one process.
void WriteCmykTiff(const std::filesystem::path& path, const std::vector<unsigned char>& samples) {
  std::ofstream out(path, std::ios::binary);
  // Numbers go out in the host's byte order, which has to agree with the little-endian mark II
  // written at the start.
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  // Writes one 12-byte directory entry. A single 16-bit value (type 3) sits in the first half of
  // the four-byte value field and is padded with zero. BitsPerSample has four such values, eight
  // bytes, which do not fit, so its field holds their offset instead.
  auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
    u16(tag);
    u16(type);
    u32(count);
    if (type == 3 && count == 1) {
      u16(static_cast<std::uint16_t>(value));
      u16(0);
    } else {
      u32(value);
    }
  };
  // Must equal the number of entry() calls below, since the offsets are computed from it.
  const std::uint32_t entries = 11;
  const std::uint32_t ifd = 8;
  // The directory starts after the 8-byte header and takes a 2-byte count, 11 entries of 12 bytes
  // and a 4-byte link: 8 + 2 + 132 + 4 = 146. The four bit depths fill 8 bytes there, so the
  // samples begin at 154.
  const std::uint32_t bitsAt = ifd + 2 + entries * 12 + 4;
  const std::uint32_t dataAt = bitsAt + 8;
  out.write("II", 2);
  u16(42);
  u32(ifd);
  u16(entries);
  // TIFF wants the entries in ascending tag order.
  entry(256, 4, 1, kWidth);                                        // ImageWidth
  entry(257, 4, 1, kHeight);                                       // ImageLength
  entry(258, 3, 4, bitsAt);                                        // BitsPerSample
  entry(259, 3, 1, 1);                                             // no compression
  entry(262, 3, 1, 5);                                             // separated (CMYK)
  entry(273, 4, 1, dataAt);                                        // StripOffsets
  entry(277, 3, 1, 4);                                             // SamplesPerPixel
  entry(278, 4, 1, kHeight);                                       // RowsPerStrip
  entry(279, 4, 1, static_cast<std::uint32_t>(samples.size()));    // StripByteCounts
  entry(284, 3, 1, 1);                                             // chunky
  entry(332, 3, 1, 1);                                             // InkSet CMYK
  // A zero link marks the last directory. The four bit depths follow directly, at the offset
  // bitsAt.
  u32(0);
  u16(8);
  u16(8);
  u16(8);
  u16(8);
  out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size()));
}

void BM_ConvertImage_tificc(benchmark::State& state) {
  if (!Get() || std::system("command -v tificc >/dev/null 2>&1") != 0) {
    state.SkipWithError("no data folder or no tificc");
    return;
  }
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  const std::string stem = "quarlin-image-" + std::to_string(::getpid());
  const std::filesystem::path input = folder / (stem + "-cmyk.tif");
  const std::filesystem::path output = folder / (stem + "-rgb.tif");
  // Samples() is deterministic, so these 48,000,000 bytes equal the input of the DeviceCMYK case
  // above.
  WriteCmykTiff(input, Samples(std::size_t{kWidth} * 4 * kHeight));
  const std::string profile = std::string(QUARLIN_DATA_DIR) + "/ICCs/ISOcoated_v2_bas.ICC";
  const std::string command = "tificc -t1 -i'" + profile + "' -o'*sRGB' '" + input.string() + "' '" +
                              output.string() + "' >/dev/null 2>&1";
  std::int64_t pixels = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("tificc failed");
      break;
    }
    // Covers the whole child process, including its start and the reading and writing of both TIFF
    // files, which the in-process figure does not contain.
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    pixels += std::int64_t{kWidth} * kHeight;
  }
  std::filesystem::remove(input);
  std::filesystem::remove(output);
  state.counters["megapixels_per_second"] =
      benchmark::Counter(static_cast<double>(pixels) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ConvertImage_tificc)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
