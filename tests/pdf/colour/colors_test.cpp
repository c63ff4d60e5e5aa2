// The colour manager and its helpers: device colours on a grid against transicc with the
// same profiles, ICC profiles of real files against transicc, the special families as one
// table, and the helpers' own rules.
#include "pdf/colour/colors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <functional>
#include <set>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/colour/colorhelpers.h"
#include "pdf/library/startup.h"
#include "pdf/limits.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/corpus/oraclecache.h"
#include "tests/pdf/corpus/pythonoracle.h"
#include "tests/pdf/errorof.h"
#include "tests/pdf/typed/resources/resourcetestsupport.h"

namespace Velmora::Mosk::DAL {
namespace {

// This process's own folder for the files handed to the oracles.
namespace fs = std::filesystem;
using QuarlinTest::CodeOf;
using QuarlinTest::ErrorOf;
using Sarn::ColorSpace;
using Sarn::Function;
using Sarn::SwapablePtr;
using Sarn::Testing::FakeStore;
using Sarn::Testing::Parse;
using Sarn::Testing::StreamOf;
using Velmora::Testing::HaveTool;
using Velmora::Testing::ShellQuote;

// Serves as choice 6 in the transicc comparison, both as target and as the CMYK source. It sits in
// the same data folder that SetUp hands to Initialize, because the two sides agree only if the
// library and transicc use the same profile.
const fs::path kCMYKProfile = fs::path(QUARLIN_DATA_DIR) / "ICCs" / "ISOcoated_v2_bas.ICC";

// Starts the library before each test and shuts it down after, so that no test inherits start-up
// state from the one before. Tests that need a different resource folder use plain TEST and call
// Initialize themselves.
class ColorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The 1, 3 and 6 are the choice numbers that DeviceColoursEqualTransicc lists as working
    // choices for gray, RGB and CMYK. Changing them here means changing its Source table too, and
    // the choices that the array lambda picks in SpecialFamiliesAndChecks.
    ASSERT_TRUE(Initialize({QUARLIN_DATA_DIR}, Velmora::Testing::SharedScratch(), nullptr, 1, 3, 6, true).IsEmpty());
  }
  void TearDown() override {
    // An empty Error means that the call succeeded, so this repeats until UnInitialize reports a
    // failure. That undoes several Initialize calls as well as one and leaves nothing started for
    // the next test.
    while (UnInitialize().IsEmpty()) {
    }
  }

  // Parses PDF text into a colour space. The space is given the address of `store`, through which
  // references such as "1 0 R" are looked up, so the store has to outlive the returned pointer.
  static Colors::SpacePtr Space(FakeStore& store, const std::string& text) {
    return Colors::SpacePtr(new ColorSpace(&store, Parse(text)));
  }
  static Colors::SpacePtr Device(std::uint32_t family) { return Colors::SpacePtr(new ColorSpace(family)); }

  Functions functions_;
  // Stays empty and is passed for both function arguments of ConvertColor, in either direction.
  const Functions::FunctionPtr none_;
};

// Saves `profile` (closed afterwards) as a file for transicc.
std::string SaveProfile(Profile profile, const std::string& name) {
  // The name is appended to the scratch folder as it stands, and a second save under the same name
  // replaces the first file. Callers therefore give different names to profiles that are needed at
  // the same time.
  const std::string path = Velmora::Testing::SharedScratch() + name;
  EXPECT_TRUE(cmsSaveProfileToFile(profile, path.c_str()));
  cmsCloseProfile(profile);
  return path;
}

// transicc's outputs for `lines` of inputs (its own units: 0..255 gray and RGB, 0..100 CMYK).
std::vector<std::vector<double>> Transicc(const std::string& in, const std::string& out,
                                          const std::vector<std::vector<double>>& lines) {
  // Writes one colour per line with its components separated by blanks. The stream's default six
  // significant digits are enough for the grid values used here: 0.25 * 255 = 63.75 and 0.75 * 255
  // = 191.25 are written in full.
  std::ostringstream input;
  for (const auto& line : lines) {
    for (const double v : line) input << v << ' ';
    input << '\n';
  }
  const std::string file = Velmora::Testing::SharedScratch() + "transicc_input.txt";
  Velmora::Testing::WriteFile(file, input.str());
  // The files come through the environment, so that the command's text stays the same and
  // their contents alone tell the cache's entries apart.
  ::setenv("QUARLIN_TRANSICC_IN", in.c_str(), 1);
  ::setenv("QUARLIN_TRANSICC_OUT", out.c_str(), 1);
  ::setenv("QUARLIN_TRANSICC_LINES", file.c_str(), 1);
  // Passes the command, the files whose contents belong to the cache key, and the tool it needs.
  // The -t1 selects the relative colorimetric intent and -n asks for bare numbers, which the
  // parsing below relies on.
  std::istringstream output(Velmora::Testing::CachedOracle(
      {"transicc -t1 -n -i\"$QUARLIN_TRANSICC_IN\" -o\"$QUARLIN_TRANSICC_OUT\" < \"$QUARLIN_TRANSICC_LINES\"",
       {in, out, file},
       {"transicc"}}));
  std::vector<std::vector<double>> results;
  std::string line;
  // Reads numbers from each line until the first word that is not one, and drops lines that yield
  // none. A failed run thus gives too few results rather than an error, so callers must compare
  // the number of results with the number of inputs before indexing.
  while (std::getline(output, line)) {
    std::istringstream words(line);
    std::vector<double> values;
    double v;
    while (words >> v) values.push_back(v);
    if (!values.empty()) results.push_back(values);
  }
  return results;
}

// The grid of 5 steps per component.
std::vector<std::vector<double>> Grid(std::uint32_t components) {
  // Starts from one empty colour, so that the first pass has something to extend. Each pass
  // multiplies the count by five: 5 colours for one component, 125 for three, 625 for four. The
  // last component varies fastest, so entry 1 of Grid(3) is {0, 0, 0.25}.
  std::vector<std::vector<double>> grid{{}};
  for (std::uint32_t c = 0; c < components; ++c) {
    std::vector<std::vector<double>> next;
    for (const auto& partial : grid)
      for (int s = 0; s <= 4; ++s) {
        auto extended = partial;
        // Quarters are exact in binary, which lets the copy cases compare with EXPECT_EQ instead
        // of a tolerance.
        extended.push_back(s / 4.0);
        next.push_back(extended);
      }
    grid = next;
  }
  return grid;
}

TEST_F(ColorsTest, DeviceColoursEqualTransicc) {
  if (!HaveTool("transicc")) GTEST_SKIP() << "transicc (liblcms2-utils) not installed";
  const Colors colors(nullptr, &functions_);
  // Maps each choice number to a profile file. The key order matters to the loop below, which
  // takes 1 and 2 as gray, 3 to 5 as RGB and 6 as CMYK; the entry of a source's working choice
  // also serves as transicc's input profile.
  const std::map<int, std::string> targets = {
      {1, SaveProfile(CreateProfile_GrayGamma18(), "gray18.icc")},
      {2, SaveProfile(CreateProfile_GrayGamma22(), "gray22.icc")},
      {3, SaveProfile(cmsCreate_sRGBProfile(), "srgb.icc")},
      {4, SaveProfile(CreateProfile_AdobeRGB1998(), "adobe.icc")},
      {5, SaveProfile(CreateProfile_AppleRGB(), "apple.icc")},
      {6, kCMYKProfile.string()}};
  struct Source {
    std::uint32_t family, components;
    int workingChoice;
  };
  for (const Source source : {Source{ColorSpace::kDeviceGray, 1, 1}, Source{ColorSpace::kDeviceRGB, 3, 3},
                              Source{ColorSpace::kDeviceCMYK, 4, 6}}) {
    const auto grid = Grid(source.components);
    // transicc takes CMYK in percent and the other families in 0..255, while ConvertColor works in
    // 0..1. The factor applies only to what transicc gets; the library receives the unscaled grid.
    const double inScale = source.components == 4 ? 100.0 : 255.0;
    for (const auto& [choice, targetPath] : targets) {
      const std::int32_t format = choice <= 2 ? kFormatGray : choice <= 5 ? kFormatRGB : kFormatCMYK;
      const double outScale = format == kFormatCMYK ? 100.0 : 255.0;
      // A device colour sent to its own working choice has to come back unchanged, as with
      // DeviceRGB to choice 3. Those cases skip transicc and are compared with the grid itself.
      const bool copy = choice == source.workingChoice;
      std::vector<std::vector<double>> expected;
      if (!copy) {
        std::vector<std::vector<double>> scaled = grid;
        for (auto& line : scaled)
          for (double& v : line) v *= inScale;
        expected = Transicc(targets.at(source.workingChoice), targetPath, scaled);
        // An ASSERT, because the comparisons below index `expected` by grid position and would
        // read past its end if transicc returned fewer lines.
        ASSERT_EQ(expected.size(), grid.size()) << "transicc " << source.family << " to " << choice;
      }
      // One colour at a time, with and without kept transforms, and the whole grid as one array.
      std::vector<double> flat;
      for (const auto& colour : grid) flat.insert(flat.end(), colour.begin(), colour.end());
      // Room for exactly one output colour per input colour. For DeviceCMYK to RGB that is 625 * 4
      // = 2500 values in and 625 * 3 = 1875 out.
      std::vector<double> array(grid.size() * Colors::GetNumberOfComponents(format));
      colors.ConvertColor(flat.data(), static_cast<std::uint32_t>(flat.size()), format, choice, array.data(),
                          static_cast<std::uint32_t>(array.size()), Device(source.family), none_, none_);
      for (std::size_t i = 0; i < grid.size(); ++i) {
        std::vector<double> got;
        colors.ConvertColor(Device(source.family), grid[i], format, choice, got, none_, none_);
        ASSERT_EQ(got.size(), Colors::GetNumberOfComponents(format));
        for (std::size_t c = 0; c < got.size(); ++c) {
          // The array overload and the single-colour overload must agree to the last bit, so no
          // tolerance is given here, unlike in the comparison with transicc.
          EXPECT_EQ(array[i * got.size() + c], got[c]) << "array and single differ";
          if (copy) {
            EXPECT_EQ(got[c], grid[i][c]);
          } else {
            // Brings transicc's 0..255 or 0..100 back to 0..1, the range of the library's results,
            // and cuts off overshoot: an expected -0.3 of 255 becomes 0. The usual tolerance is
            // half of an 8-bit step, about 0.002; below 0.02 it is a whole step, about 0.004.
            const double want = std::clamp(expected[i][c] / outScale, 0.0, 1.0);
            // At the foot of a pure power curve (Adobe and Apple RGB, the gray gammas) the
            // slope is unbounded, and transicc's single-precision pipeline differs from the
            // double one by up to a step there.
            const double tolerance = want < 0.02 ? 1.0 / 255 : 0.5 / 255;
            EXPECT_NEAR(got[c], want, tolerance) << "family " << source.family << " choice " << choice << " colour "
                                                 << i << " component " << c;
          }
        }
      }
    }
  }
  // Kept transforms give the same values as transforms made per call.
  Colors fresh(nullptr, &functions_);
  // With the cache off, `fresh` is the reference for the transforms that `colors` has already kept
  // from the loop above. All 625 CMYK colours must match exactly, since keeping a transform may
  // save time but not change a value.
  fresh.SetTransformCache(false);
  for (const auto& colour : Grid(4)) {
    std::vector<double> kept, made;
    colors.ConvertColor(Device(ColorSpace::kDeviceCMYK), colour, kFormatRGB, 3, kept, none_, none_);
    fresh.ConvertColor(Device(ColorSpace::kDeviceCMYK), colour, kFormatRGB, 3, made, none_, none_);
    EXPECT_EQ(kept, made);
  }
}

// The ICC profiles of a corpus file (streams with an N of 1, 3 or 4 that qpdf decodes to a
// profile), each with its N.
std::vector<std::pair<std::string, int>> CorpusProfiles(const Velmora::Testing::CorpusFile& file) {
  // Walks the object table of qpdf's JSON output. Keys have the form "obj:12 0 R", so the first
  // word without its first four characters is the object number, 12. The isinstance test drops an
  // /N that is absent or is written as a reference, which the JSON gives as a string.
  static constexpr const char* kScript =
      "import json,sys\n"
      "d=json.load(sys.stdin)\n"
      "for k,v in d['qpdf'][1].items():\n"
      "  s=v.get('stream')\n"
      "  if not s: continue\n"
      "  n=s['dict'].get('/N')\n"
      "  if isinstance(n,int) and n in (1,3,4):\n"
      "    print(k.split()[0][4:], n)\n";
  std::vector<std::pair<std::string, int>> out;
  const std::string path = ShellQuote(file.Path());
  std::istringstream lines(
      Velmora::Testing::RunPython(kScript, Velmora::Testing::CachedOracle(file, "qpdf --json=2 " + path, {"qpdf"})));
  std::int64_t number;
  int n;
  while (lines >> number >> n) {
    std::string data = Velmora::Testing::CachedOracle(
        file, "qpdf --show-object=" + std::to_string(number) + " --filtered-stream-data " + path, {"qpdf"});
    // Object streams carry an /N too, so the data itself has to decide. An ICC header is 128 bytes
    // long with the signature "acsp" at offset 36. The length is tested first because compare
    // throws when the offset lies beyond the end of the string.
    if (data.size() < 128 || data.compare(36, 4, "acsp") != 0) continue;
    out.emplace_back(std::move(data), n);
  }
  return out;
}

// ColorsTest's start-up and shut-down around the profiles of one corpus file, made only for
// the files that hold profiles rather than for every file of the corpus.
class CorpusProfileCheck : public Velmora::Testing::FixtureAround<ColorsTest> {
 private:
  void Check(const Velmora::Testing::CorpusFile& file) override {
    // Holds the bytes of the profiles met so far and is static, so it spans the corpus files
    // checked in this process. The same profile embedded in many documents costs one comparison.
    static std::set<std::string> seen;
    const Colors colors(nullptr, &functions_);
    const std::string srgb = SaveProfile(cmsCreate_sRGBProfile(), "srgb-target.icc");
    for (const auto& [data, n] : CorpusProfiles(file)) {
      if (!seen.insert(data).second) continue;
      // Counted before the skips below, while "compared" is counted after them. The totals check
      // uses the gap between the two to notice a run that found profiles but compared none.
      Velmora::Testing::CorpusTally("profiles");
      // One file name is reused for every profile. That works because each is written just before
      // transicc reads it and the oracle cache goes by file contents, not by name.
      const std::string path = Velmora::Testing::SharedScratch() + "corpus.icc";
      Velmora::Testing::WriteFile(path, data);
      FakeStore store;
      store.Put(1, StreamOf("<< /N " + std::to_string(n) + " >>", data));
      const Colors::SpacePtr space = Space(store, "[ /ICCBased 1 0 R ]");
      const auto grid = Grid(static_cast<std::uint32_t>(n));
      // /N decides both the size of the grid and the unit: four components are taken as percent,
      // one or three as 0..255.
      std::vector<std::vector<double>> scaled = grid;
      for (auto& line : scaled)
        for (double& v : line) v *= n == 4 ? 100.0 : 255.0;
      // Opened only to read the profile's colour space. A profile that cannot be opened counts as
      // not Lab and goes on to transicc, where the count of results settles whether it can be
      // compared.
      Profile opened = cmsOpenProfileFromFile(path.c_str(), "r");
      const bool lab = opened && cmsGetColorSpace(opened) == cmsSigLabData;
      if (opened) cmsCloseProfile(opened);
      if (lab) continue;  // Lab inputs are not in 0..1 units
      const auto expected = Transicc(path, srgb, scaled);
      if (expected.size() != grid.size()) continue;  // a profile transicc cannot use
      Velmora::Testing::CorpusTally("compared");
      for (std::size_t i = 0; i < grid.size(); ++i) {
        std::vector<double> got;
        colors.ConvertColor(space, grid[i], kFormatRGB, 3, got, none_, none_);
        for (std::size_t c = 0; c < 3; ++c)
          EXPECT_NEAR(got[c], std::clamp(expected[i][c] / 255.0, 0.0, 1.0), 0.5 / 255)
              << file.Path() << " profile of N " << n << " colour " << i;
      }
    }
  }
};

// Files naming ICCBased outside object streams, found by their bytes: every profile they hold,
// each profile compared once per run.
QUARLIN_CORPUS_CHECK(ColorsTest, CorpusProfilesConvertAsTransiccConverts, "samples", "pdfium", "text", "pdfminer",
                     "qpdf", "jbig2", "encrypted") {
  if (!HaveTool("transicc") || !HaveTool("qpdf")) GTEST_SKIP() << "transicc or qpdf not installed";
  // A plain byte search, made before the library is started or qpdf is run, so that files without
  // the name cost almost nothing.
  if (file.Bytes().find("ICCBased") == std::string::npos) return;
  CorpusProfileCheck().Run(file);
}

QUARLIN_CORPUS_TOTALS(ColorsCorpus) {
  if (!HaveTool("transicc") || !HaveTool("qpdf")) GTEST_SKIP() << "transicc or qpdf not installed";
  // The key is the test's full name followed by the tally's name. It has to follow any renaming of
  // the corpus check; otherwise the count reads as 0 and this check skips instead of failing.
  if (totals.Get("ColorsTest.CorpusProfilesConvertAsTransiccConverts", "profiles") == 0)
    GTEST_SKIP() << "no ICC profiles in the corpus";
  // Individual profiles may be skipped as Lab or unusable, but if that happened to all of them the
  // corpus check would pass without having compared anything.
  EXPECT_GT(totals.Get("ColorsTest.CorpusProfilesConvertAsTransiccConverts", "compared"), 0);
}

// The outcome of one conversion: the values, or "error <code>".
std::string Show(const std::function<std::vector<double>()>& f) {
  try {
    const std::vector<double> values = f();
    std::ostringstream out;
    // Rounds to four decimals so that the table can hold short literals: 0.39999 is shown as 0.4.
    // Adding 0.0 turns a negative zero into a plain one, which would otherwise print as "-0" and
    // fail the text comparison.
    for (std::size_t i = 0; i < values.size(); ++i) out << (i ? " " : "") << std::round(values[i] * 1e4) / 1e4 + 0.0;
    return out.str();
  } catch (const Error& e) {
    // Turning the Error into text lets one table hold both values and expected failures. Other
    // exception types pass through and fail the test.
    return "error " + std::to_string(e.GetCode());
  }
}

// Builds a store of functions and deliberately odd ICC streams, then runs a table of conversions
// whose outcomes are compared as text through Show.
TEST_F(ColorsTest, SpecialFamiliesAndChecks) {
  const Colors colors(nullptr, &functions_);
  FakeStore store;
  // Gives the three outputs 0.5t, 0 and t for a tint t. The stack goes t, then t t, then t 0.5t,
  // then 0.5t t, and the 0 is slipped in below the top. A tint of 0.8 therefore yields 0.4 0 0.8.
  store.Put(1, StreamOf("<< /FunctionType 4 /Domain [ 0 1 ] /Range [ 0 1 0 1 0 1 ] >>", "{ dup 0.5 mul exch 0 exch }"));
  // The mean of its two inputs, so tints 0.2 and 0.6 give 0.4 in the DeviceN tint case.
  store.Put(2, StreamOf("<< /FunctionType 4 /Domain [ 0 1 0 1 ] /Range [ 0 1 ] >>", "{ add 2 div }"));
  store.Put(3, StreamOf("<< /N 3 >>", "not a profile"));
  // The four pairs in /Range disagree with the /N of 5. The case over this object expects the four
  // to decide, giving a CMYK fallback that returns 0 0 0 1 unchanged.
  store.Put(4, StreamOf("<< /N 5 /Range [ 0 1 0 1 0 1 0 1 ] >>", "not a profile"));
  // The Alternate has one component where /N says three. The expected 0.2 0.4 0.6 shows the input
  // taken as RGB by its count, not as gray.
  store.Put(5, StreamOf("<< /N 3 /Alternate /DeviceGray >>", "not a profile"));
  // An Indexed space whose base is the object itself; converting through it must end in an error
  // instead of recursing without end.
  store.Put(6, Parse("[ /Indexed 6 0 R 0 <00> ]"));
  store.Put(7, StreamOf("<< /N 7 >>", "x"));
  store.Put(8, StreamOf("<< /N 1 >>", "not a profile"));
  // Leaves the inputs in place and adds two zeros, so 0.2 0.7 would become 0.2 0.7 0 0. The
  // process colorant cases expect 0.2 0 0 0.7 instead, which proves that the values are placed by
  // colorant name and not by this function.
  store.Put(9, StreamOf("<< /FunctionType 4 /Domain [ 0 1 0 1 ] /Range [ 0 1 0 1 0 1 0 1 ] >>", "{ 0 0 }"));
  // Returns a call to be run later by Show, so that an Error becomes an outcome of its case. The
  // text and input are captured by value because the parameters are gone by then; the store and
  // `colors` are captured by reference and outlive the table.
  auto forward = [&](const std::string& text, std::vector<double> input, std::int32_t format, std::int32_t choice) {
    return [&, text, input, format, choice] {
      std::vector<double> out;
      colors.ConvertColor(Space(store, text), input, format, choice, out, none_, none_);
      return out;
    };
  };
  // The other direction: a colour in a device format and choice is converted into the space
  // described by `text`.
  auto reverse = [&](const std::string& text, std::vector<double> input, std::int32_t format, std::int32_t choice) {
    return [&, text, input, format, choice] {
      std::vector<double> out;
      colors.ConvertColor(format, choice, input, Space(store, text), out, none_, none_);
      return out;
    };
  };
  // Uses the pointer overload, which takes several pixels at once. `capacity` is the number of
  // output values, not of pixels, and the choice follows from the format: 1 for gray, 3 for RGB, 6
  // for CMYK.
  auto array = [&](const std::string& text, std::vector<double> input, std::int32_t format, std::uint32_t capacity) {
    return [&, text, input, format, capacity] {
      std::vector<double> out(capacity);
      colors.ConvertColor(input.data(), static_cast<std::uint32_t>(input.size()), format,
                          format == kFormatGray ? 1 : format == kFormatRGB ? 3 : 6, out.data(), capacity,
                          Space(store, text), none_, none_);
      return out;
    };
  };
  // Two entries with hival 1. Bytes 33 66 99 are 51, 102 and 153 of 255, or 0.2 0.4 0.6; cc ff 00
  // are 0.8 1 0. The short lookup case cuts the second entry after cc, and the missing bytes read
  // as 0.
  const std::string indexed = "[ /Indexed /DeviceRGB 1 <336699ccff00> ]";
  // The expected text for entry 1 is made by converting the same colour directly from DeviceRGB,
  // so the Indexed cases test the lookup and not the device conversion.
  const std::string rgbOf = [&] {
    std::vector<double> out;
    colors.ConvertColor(Device(ColorSpace::kDeviceRGB), {0.8, 1.0, 0.0}, kFormatRGB, 3, out, none_, none_);
    return Show([&] { return out; });
  }();
  struct Case {
    const char* what;
    std::function<std::vector<double>()> call;
    std::string expected;
  };
  const double nan = std::nan("");
  // Separation All treats the tint as ink: 0.25 becomes 1 - 0.25 = 0.75 in gray and RGB but stays
  // 0.25 in each CMYK component. None leaves bare paper, 1 1 1 or 0 0 0 0. Array input must be
  // whole pixels, so 7 RGB values fail, and the output needs room for them, so 2 values fail for a
  // CMYK pixel.
  const Case cases[] = {
      {"Indexed 0", forward(indexed, {0}, kFormatRGB, 3), "0.2 0.4 0.6"},
      {"Indexed 0.6 rounds to 1", forward(indexed, {0.6}, kFormatRGB, 3), rgbOf},
      {"Indexed -1 clamps to 0", forward(indexed, {-1}, kFormatRGB, 3), "0.2 0.4 0.6"},
      {"Indexed 255 clamps to hival", forward(indexed, {255}, kFormatRGB, 3), rgbOf},
      {"Indexed 300", forward(indexed, {300}, kFormatRGB, 3), rgbOf},
      {"Indexed NaN", forward(indexed, {nan}, kFormatRGB, 3), "0.2 0.4 0.6"},
      {"Indexed short lookup reads 0", forward("[ /Indexed /DeviceRGB 1 <336699cc> ]", {1}, kFormatRGB, 3), "0.8 0 0"},
      {"Indexed array", array(indexed, {0, 300, -5}, kFormatRGB, 9), "0.2 0.4 0.6 " + rgbOf + " 0.2 0.4 0.6"},
      {"Separation All gray", forward("[ /Separation /All /DeviceGray 1 0 R ]", {0.25}, kFormatGray, 1), "0.75"},
      {"Separation All RGB", forward("[ /Separation /All /DeviceGray 1 0 R ]", {0.25}, kFormatRGB, 3),
       "0.75 0.75 0.75"},
      {"Separation All CMYK", forward("[ /Separation /All /DeviceGray 1 0 R ]", {0.25}, kFormatCMYK, 6),
       "0.25 0.25 0.25 0.25"},
      {"Separation None RGB", forward("[ /Separation /None /DeviceRGB 1 0 R ]", {0.25}, kFormatRGB, 3), "1 1 1"},
      {"Separation None CMYK", forward("[ /Separation /None /DeviceRGB 1 0 R ]", {0.25}, kFormatCMYK, 6),
       "0 0 0 0"},
      {"Separation All array", array("[ /Separation /All /DeviceGray 1 0 R ]", {0.25, 1}, kFormatRGB, 6),
       "0.75 0.75 0.75 0 0 0"},
      {"Separation tint", forward("[ /Separation /Spot /DeviceRGB 1 0 R ]", {0.8}, kFormatRGB, 3), "0.4 0 0.8"},
      {"Separation tint array", array("[ /Separation /Spot /DeviceRGB 1 0 R ]", {0.8, 0.2}, kFormatRGB, 6),
       "0.4 0 0.8 0.1 0 0.2"},
      {"Separation tint of wrong outputs", forward("[ /Separation /Spot /DeviceCMYK 1 0 R ]", {0.8}, kFormatRGB, 3),
       "error 19"},
      {"DeviceN process colorants", forward("[ /DeviceN [ /Cyan /Black ] /DeviceCMYK 9 0 R ]", {0.2, 0.7},
                                            kFormatCMYK, 6),
       "0.2 0 0 0.7"},
      {"DeviceN process array", array("[ /DeviceN [ /Black /Cyan ] /DeviceCMYK 9 0 R ]", {0.2, 0.7, 1, 0},
                                      kFormatCMYK, 8),
       "0.7 0 0 0.2 0 0 0 1"},
      {"DeviceN tint", forward("[ /DeviceN [ /Spot1 /Spot2 ] /DeviceGray 2 0 R ]", {0.2, 0.6}, kFormatGray, 1),
       "0.4"},
      {"DeviceN all None", forward("[ /DeviceN [ /None /None ] /DeviceGray 2 0 R ]", {0.2, 0.6}, kFormatRGB, 3),
       "1 1 1"},
      {"DeviceN without names", forward("[ /DeviceN [ ] /DeviceGray 2 0 R ]", {0.2}, kFormatRGB, 3), "error 20"},
      {"Lab clamps a and b", forward("[ /Lab << /WhitePoint [ 0.9505 1 1.089 ] /Range [ -10 10 -10 10 ] >> ]",
                                     {50, 80, -80}, kFormatRGB, 3),
       Show(forward("[ /Lab << /WhitePoint [ 0.9505 1 1.089 ] /Range [ -10 10 -10 10 ] >> ]", {50, 10, -10},
                    kFormatRGB, 3))},
      {"Lab array clamps every pixel",
       array("[ /Lab << /WhitePoint [ 0.9505 1 1.089 ] /Range [ -10 10 -10 10 ] >> ]", {50, 80, -80, 50, 80, -80},
             kFormatGray, 2),
       [&] {
         // With the /Range of -10..10, the inputs 80 and -80 clamp to 10 and -10. The expected
         // gray comes from an already clamped colour and is repeated for the second pixel, which
         // would differ if only the first were clamped.
         const std::string one =
             Show(forward("[ /Lab << /WhitePoint [ 0.9505 1 1.089 ] /Range [ -10 10 -10 10 ] >> ]", {50, 10, -10},
                          kFormatGray, 1));
         return one + " " + one;
       }()},
      {"broken ICC profile, N 3", forward("[ /ICCBased 3 0 R ]", {0.2, 0.4, 0.6}, kFormatRGB, 3), "0.2 0.4 0.6"},
      {"broken ICC profile to its Alternate", forward("[ /ICCBased 5 0 R ]", {0.2, 0.4, 0.6}, kFormatRGB, 3),
       "0.2 0.4 0.6"},
      {"ICC N 5 falls back to the device space of its Range",
       forward("[ /ICCBased 4 0 R ]", {0, 0, 0, 1}, kFormatCMYK, 6), "0 0 0 1"},
      {"ICC N 7 without fallback", forward("[ /ICCBased 7 0 R ]", {0.5}, kFormatGray, 1), "error 8"},
      {"broken ICC profile, N 1, array", array("[ /ICCBased 8 0 R ]", {0.25, 2}, kFormatGray, 2), "0.25 1"},
      {"Indexed over itself", forward("[ /Indexed 6 0 R 0 <00> ]", {0}, kFormatGray, 1), "error 19"},
      {"Pattern", forward("/Pattern", {0}, kFormatGray, 1), "error 8"},
      {"wrong component count", forward("/DeviceRGB", {0.1, 0.2}, kFormatRGB, 3), "error 8"},
      {"format 30 with choice 6", forward("/DeviceRGB", {0.1, 0.2, 0.3}, kFormatRGB, 6), "error 8"},
      {"array of 7 RGB values", array("/DeviceRGB", {0, 0, 0, 0, 0, 0, 0}, kFormatRGB, 9), "error 8"},
      {"array capacity 2 for CMYK", array("/DeviceRGB", {0, 0, 0}, kFormatCMYK, 2), "error 8"},
      {"DeviceCMYK copy", forward("/DeviceCMYK", {0, 0, 0, 1}, kFormatCMYK, 6), "0 0 0 1"},
      {"reverse RGB copy", reverse("/DeviceRGB", {0.2, 0.4, 0.6}, kFormatRGB, 3), "0.2 0.4 0.6"},
      {"reverse CMYK copy unscaled", reverse("/DeviceCMYK", {0.1, 0.2, 0.3, 0.4}, kFormatCMYK, 6),
       "0.1 0.2 0.3 0.4"},
      {"reverse gray to RGB", reverse("/DeviceRGB", {1}, kFormatGray, 1), "1 1 1"},
      {"reverse into Indexed", reverse(indexed, {0.5}, kFormatGray, 1), "error 8"},
      {"reverse into Separation", reverse("[ /Separation /All /DeviceGray 1 0 R ]", {0.5}, kFormatGray, 1),
       "error 8"},
      {"reverse of the wrong size", reverse("/DeviceRGB", {0.5}, kFormatRGB, 3), "error 8"},
      {"reverse into a broken ICC space", reverse("[ /ICCBased 3 0 R ]", {0.2, 0.4, 0.6}, kFormatRGB, 3),
       "0.2 0.4 0.6"},
      {"reverse into Lab", reverse("[ /Lab << /WhitePoint [ 0.9642 1 0.8249 ] >> ]", {1, 1, 1}, kFormatRGB, 3),
       "100 0 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Show(c.call), c.expected) << c.what;
}

// Spaces may be built on other spaces, so a conversion follows references that a document can
// chain deeply or tie into a loop. Both must end in an Error rather than exhaust the stack.
TEST_F(ColorsTest, NestedSpacesAreBounded) {
  const Colors colors(nullptr, &functions_);
  FakeStore store;
  store.Put(1, StreamOf("<< /FunctionType 4 /Domain [ 0 1 ] /Range [ 0 1 ] >>", "{ }"));
  // Separations each over the next, 20 deep.
  for (int i = 10; i < 30; ++i)
    store.Put(i, Parse("[ /Separation /S" + std::to_string(i) + " " + std::to_string(i + 1) + " 0 R 1 0 R ]"));
  store.Put(30, Parse("/DeviceGray"));
  std::vector<double> out;
  // The chain is finite and each link is well formed, ending at DeviceGray through an identity
  // function, so it is the depth that has to raise the structure error.
  EXPECT_EQ(CodeOf([&] {
              colors.ConvertColor(store.Get<ColorSpace>(10), std::vector<double>{0.5}, kFormatGray, 1, out, none_,
                                  none_);
            }),
            ERR_PDF_STRUCTURE);
  // An ICC profile whose Alternate is an ICCBased space over the same profile.
  store.Put(40, StreamOf("<< /N 9 /Alternate 41 0 R >>", "x"));
  // Objects 40 and 41 now refer to each other, so following the Alternate leads back to the start.
  store.Put(41, Parse("[ /ICCBased 40 0 R ]"));
  // Any code but 0 will do; what counts is that the call ends with an Error.
  EXPECT_NE(CodeOf([&] {
              colors.ConvertColor(store.Get<ColorSpace>(41), std::vector<double>{0.5}, kFormatGray, 1, out, none_,
                                  none_);
            }),
            0);
}

TEST_F(ColorsTest, DefaultColoursAndCounts) {
  const Colors colors(nullptr, &functions_);
  FakeStore store;
  std::vector<double> out;
  colors.GetDefaultColor(Space(store, "[ /Lab << /WhitePoint [ 1 1 1 ] /Range [ -100 100 -100 100 ] >> ]"), out);
  // Zero is the starting value for each Lab component and is used as it is when the /Range
  // contains it.
  EXPECT_EQ(out, (std::vector<double>{0, 0, 0}));
  colors.GetDefaultColor(Space(store, "[ /Lab << /WhitePoint [ 1 1 1 ] /Range [ 10 100 -50 -20 ] >> ]"), out);
  // Where the /Range leaves out zero, the nearest bound is taken: 10 for 10..100 and -20 for
  // -50..-20.
  EXPECT_EQ(out, (std::vector<double>{0, 10, -20}));
  colors.GetDefaultColor(Device(ColorSpace::kDeviceCMYK), out);
  // The default for CMYK is black, with the last component at 1, not four zeros, which would be
  // white.
  EXPECT_EQ(out, (std::vector<double>{0, 0, 0, 1}));
  EXPECT_EQ(CodeOf([&] { colors.GetDefaultColor(Device(ColorSpace::kPattern), out); }), ERR_NOT_IMPLEMENTED);
  EXPECT_EQ(CodeOf([&] { Colors::GetNumberOfComponents(25); }), ERR_WRONG_PARAM);
  // The secondary code carries the rejected format number, so a caller can tell which value was
  // wrong.
  EXPECT_EQ(ErrorOf([&] { Colors::GetNumberOfComponents(25); }).GetSecondaryCode(), 25);
  // The count comes from the three colorant names, not from the single component of the alternate
  // space.
  EXPECT_EQ(colors.GetNumberOfComponents(Space(store, "[ /DeviceN [ /A /B /C ] /DeviceGray << /FunctionType 2 "
                                                      "/Domain [ 0 1 0 1 0 1 ] /N 1 >> ]")),
            3u);
}

TEST(ColorHelpersTest, RulesOfTheHelpers) {
  EXPECT_EQ(Clip(2, 0, 1), 1);
  // Equal bounds are a valid range; reversed ones, as in the check two lines down, raise an error.
  // NaN passes through unchanged, so callers that need a number must deal with it themselves.
  EXPECT_EQ(Clip(7, 0, 0), 0);
  EXPECT_TRUE(std::isnan(Clip(std::nan(""), 0, 1)));
  EXPECT_EQ(CodeOf([] { Clip(0.5, 1, 0); }), ERR_WRONG_PARAM);
  EXPECT_EQ(GetBPC(16), 16);
  EXPECT_EQ(CodeOf([] { GetBPC(4); }), ERR_WRONG_PARAM);
  ColorantNames names;
  // Filled beforehand so that the check below can see the list being emptied when a name is not a
  // process colorant.
  std::vector<std::uint32_t> indices{9};
  names.push_back("Cyan");
  names.push_back("Spot");
  EXPECT_FALSE(GetProcessColorantIndices(names, indices));
  EXPECT_TRUE(indices.empty());
  names.clear();
  names.push_back("Black");
  names.push_back("Cyan");
  EXPECT_TRUE(GetProcessColorantIndices(names, indices));
  // The indices are CMYK positions in the order of the names: Black is 3 and Cyan is 0.
  EXPECT_EQ(indices, (std::vector<std::uint32_t>{3, 0}));
  std::vector<double> spread;
  const double ab[2] = {0.3, 0.6};
  // Value i goes to position indices[i] and the rest become 0. Here 0.3 lands in position 3 and
  // 0.6 in position 0, giving 0.6 0 0 0.3.
  SpreadProcessColorants(indices, ab, spread);
  EXPECT_EQ(spread, (std::vector<double>{0.6, 0, 0, 0.3}));
  EXPECT_TRUE(AreAllColorantsNone({}));
  // 50 % cyan through the CMYK profile to itself.
  ASSERT_TRUE(Initialize({QUARLIN_DATA_DIR}, Velmora::Testing::SharedScratch(), nullptr, 1, 3, 6, true).IsEmpty());
  Profile cmyk = CreateProfile_CMYKISOcoated_v2_bas();
  // GetCMYKColor takes percent and returns 0..1, hence 50 in and about 0.5 out. The tolerance is
  // needed because the colour passes through the profile's tables in both directions.
  const double half[4] = {50, 0, 0, 0};
  std::vector<double> result;
  GetCMYKColor(result, cmyk, cmyk, half);
  EXPECT_NEAR(result[0], 0.5, 0.01);
  // GetColorArray converts whole pixels only.
  Profile srgb = cmsCreate_sRGBProfile();
  const double rgb[4] = {1, 1, 1, 0.5};
  // The fill value of -1 marks untouched places. Four input values hold one RGB pixel and one
  // value left over, so the last place must still be -1 afterwards.
  double target[4] = {-1, -1, -1, -1};
  GetColorArray(srgb, 4, rgb, srgb, target);
  EXPECT_EQ(target[3], -1);
  cmsCloseProfile(srgb);
  cmsCloseProfile(cmyk);
  while (UnInitialize().IsEmpty()) {
  }
}

// A CMYK colour into RGB through `colors`.
std::vector<double> CmykToRgb(const Colors& colors) {
  std::vector<double> rgb;
  colors.ConvertColor(Colors::SpacePtr(new ColorSpace(ColorSpace::kDeviceCMYK)), {0.2, 0.4, 0.6, 0.1}, kFormatRGB,
                      3, rgb, nullptr, nullptr);
  return rgb;
}

// The CMYK profile file is read once per process, by the first conversion that needs it:
// documents opened after it open their profile from the bytes kept, each with a handle of
// its own, and a document that converts no CMYK colour opens none.
TEST(ColorHelpersTest, DocumentsShareOneReadOfTheCMYKProfile) {
  ASSERT_TRUE(Initialize({QUARLIN_DATA_DIR}, Velmora::Testing::SharedScratch(), nullptr, 1, 3, 6, true).IsEmpty());
  Functions functions;
  std::vector<double> first;
  {
    const Colors colors(nullptr, &functions);
    first = CmykToRgb(colors);
  }
  // Taken as a baseline and not compared with 1, because an earlier test in the same process may
  // already have read the file. From here on the count must stand still.
  const std::uint64_t reads = GetProfileFileReads();
  {
    const Colors second(nullptr, &functions);
    const Colors third(nullptr, &functions);
    EXPECT_EQ(CmykToRgb(second), first);
    EXPECT_EQ(CmykToRgb(third), first);
  }
  // Distinct handles matter because each holder closes its own; a shared one would be closed twice
  // below.
  Profile a = CreateProfile_CMYKISOcoated_v2_bas(), b = CreateProfile_CMYKISOcoated_v2_bas();
  EXPECT_NE(a, b);
  const double half[4] = {50, 0, 0, 0};
  std::vector<double> result;
  GetCMYKColor(result, a, b, half);
  EXPECT_NEAR(result[0], 0.5, 0.01);
  cmsCloseProfile(a);
  cmsCloseProfile(b);
  // Two more documents and two direct calls have opened the profile since the baseline without
  // another read of the file.
  EXPECT_EQ(GetProfileFileReads(), reads);
  while (UnInitialize().IsEmpty()) {
  }
}

TEST(ColorHelpersTest, MissingCMYKProfileNamesTheFile) {
  // The folder has an ICCs directory but no profile in it. Profile bytes kept from another
  // resource folder by an earlier test must not be used here, or the expected error would not
  // appear.
  const std::string empty = Velmora::Testing::SharedScratch() + "no-profiles";
  fs::create_directories(fs::path(empty) / "ICCs");
  ASSERT_TRUE(Initialize({empty}, Velmora::Testing::SharedScratch(), nullptr, 1, 3, 6, true).IsEmpty());
  // The close runs only if the profile is created after all, so that a failing test does not leak
  // the handle.
  const Error e = ErrorOf([] { cmsCloseProfile(CreateProfile_CMYKISOcoated_v2_bas()); });
  EXPECT_EQ(e.GetCode(), ERR_MISSING_RESOURCE);
  EXPECT_EQ(e.GetCode(1), ERR_OBJECT_NOT_FOUND);
  EXPECT_NE(e.ToString().find("ISOcoated_v2_bas.ICC"), std::string::npos);
  // The document still opens and converts gray and RGB; its first CMYK conversion fails.
  Functions functions;
  const Colors colors(nullptr, &functions);
  std::vector<double> rgb;
  colors.ConvertColor(Colors::SpacePtr(new ColorSpace(ColorSpace::kDeviceGray)), {0.5}, kFormatRGB, 3, rgb, nullptr,
                      nullptr);
  EXPECT_EQ(rgb.size(), 3u);
  EXPECT_EQ(CodeOf([&] { CmykToRgb(colors); }), ERR_MISSING_RESOURCE);
  // A file that is no profile.
  Velmora::Testing::WriteFile(fs::path(empty) / "ICCs" / "ISOcoated_v2_bas.ICC", "not a profile");
  // The file now exists but cannot be opened as a profile, which gets its own code. It also shows
  // that the failure before was not remembered, since the folder is looked at again.
  EXPECT_EQ(CodeOf([] { cmsCloseProfile(CreateProfile_CMYKISOcoated_v2_bas()); }), ERR_RESOURCE_DAMAGED);
  // Puts the folder back as it was, since a repeated run in the same scratch folder expects the
  // profile to be missing.
  fs::remove(fs::path(empty) / "ICCs" / "ISOcoated_v2_bas.ICC");
  while (UnInitialize().IsEmpty()) {
  }
}

// The bytes of a built-in profile (closed afterwards).
std::string ColorsProfileBytes(Profile profile) {
  cmsUInt32Number size = 0;
  // The first call, without a buffer, only reports the size; the second fills a string of that
  // length.
  EXPECT_TRUE(cmsSaveProfileToMem(profile, nullptr, &size));
  std::string bytes(size, '\0');
  EXPECT_TRUE(cmsSaveProfileToMem(profile, bytes.data(), &size));
  cmsCloseProfile(profile);
  return bytes;
}

// Embedded profiles kept per stream give the values of profiles opened per call, follow a
// stream whose data changed, and still convert once more streams than are kept are met.
TEST_F(ColorsTest, KeptEmbeddedProfilesMatchProfilesOpenedPerCall) {
  Colors colors(nullptr, &functions_);
  // Opens its profiles and transforms anew for each call, which makes it the reference for
  // `colors`. `colors` lives through all the blocks below and so carries what it kept from one
  // store to the next.
  Colors fresh(nullptr, &functions_);
  fresh.SetTransformCache(false);
  const std::string adobe = ColorsProfileBytes(CreateProfile_AdobeRGB1998());
  const std::string apple = ColorsProfileBytes(CreateProfile_AppleRGB());
  const std::string gray = ColorsProfileBytes(CreateProfile_GrayGamma22());
  const auto grid = Grid(3);
  // Compares both directions exactly: the colour into sRGB, then that result back into the space.
  // Going back needs a separate transform, which is kept or made in its own right.
  const auto same = [&](const Colors::SpacePtr& space, const std::vector<std::vector<double>>& colours) {
    for (const auto& colour : colours) {
      std::vector<double> kept, made, keptBack, madeBack;
      colors.ConvertColor(space, colour, kFormatRGB, 3, kept, none_, none_);
      fresh.ConvertColor(space, colour, kFormatRGB, 3, made, none_, none_);
      EXPECT_EQ(kept, made);
      colors.ConvertColor(kFormatRGB, 3, kept, space, keptBack, none_, none_);
      fresh.ConvertColor(kFormatRGB, 3, made, space, madeBack, none_, none_);
      EXPECT_EQ(keptBack, madeBack);
    }
  };
  {
    FakeStore store;
    store.Put(1, StreamOf("<< /N 3 >>", adobe));
    store.Put(2, StreamOf("<< /N 1 >>", gray));
    const Colors::SpacePtr rgb = Space(store, "[ /ICCBased 1 0 R ]");
    same(rgb, grid);
    same(rgb, grid);  // the second time from the kept profile and transforms
    // A one-component profile, with the second document still holding the RGB one, so the two must
    // not be confused.
    same(Space(store, "[ /ICCBased 2 0 R ]"), Grid(1));
  }
  {
    // Object 1 of another store, now with another profile of the same N.
    FakeStore store;
    store.Put(1, StreamOf("<< /N 3 >>", apple));
    const Colors::SpacePtr rgb = Space(store, "[ /ICCBased 1 0 R ]");
    same(rgb, grid);
    std::vector<double> fromApple, fromAdobe;
    colors.ConvertColor(rgb, {0.2, 0.6, 0.3}, kFormatRGB, 3, fromApple, none_, none_);
    FakeStore other;
    other.Put(1, StreamOf("<< /N 3 >>", adobe));
    colors.ConvertColor(Space(other, "[ /ICCBased 1 0 R ]"), {0.2, 0.6, 0.3}, kFormatRGB, 3, fromAdobe, none_,
                        none_);
    // Guards the checks above: if both profiles gave the same values for this colour, a stale kept
    // profile would go unnoticed. It also has `colors` switch between two streams that share
    // object number and /N.
    EXPECT_NE(fromApple, fromAdobe);
  }
  {
    // More streams than are kept.
    FakeStore store;
    // Four above the limit, so that some streams must be converted after the store of kept
    // profiles is full.
    const int streams = Limits::kMaxCachedIccProfiles + 4;
    // Neighbouring streams alternate between two profiles, so a stream served with another's kept
    // profile would give visibly different values in many of the mix-ups.
    for (int i = 0; i < streams; ++i) store.Put(100 + i, StreamOf("<< /N 3 >>", i % 2 ? adobe : apple));
    for (int i = 0; i < streams; ++i)
      same(Space(store, "[ /ICCBased " + std::to_string(100 + i) + " 0 R ]"), {{0.1, 0.5, 0.9}, {1, 0, 0.25}});
  }
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
