// The function evaluator: the four types on small hand-made functions, batch sizing,
// hostile functions (cycles, deep chains, short or oversized sample tables), the bit reader,
// and the functions of ps2pdf-made files checked against closed formulas, ghostscript and
// an independent interpolation of qpdf's sample data.
#include "pdf/functions/functions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/functions/readbits.h"
#include "pdf/io/file.h"
#include "pdf/limits.h"
#include "pdf/typed/document.h"
#include "pdf/typed/loaders.h"
#include "pdf/typed/startup.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/errorof.h"
#include "tests/pdf/typed/resources/resourcetestsupport.h"

namespace Velmora::Mosk::DAL {
namespace {

// This process's own folder for the files handed to the oracles.
namespace fs = std::filesystem;
using QuarlinTest::CodeOf;
using Sarn::Function;
using Sarn::SwapablePtr;
using Sarn::Testing::FakeStore;
using Sarn::Testing::Parse;
using Sarn::Testing::StreamOf;

// Builds a function straight from dictionary text. Non-empty data makes it a stream, and `stream`
// forces one where the data is empty. References such as "1 0 R" in the text name objects put into
// `store`.
SwapablePtr<Function> Make(FakeStore& store, const char* dictionary, const std::string& data = {},
                           bool stream = false) {
  return SwapablePtr<Function>(
      new Function(&store, stream || !data.empty() ? StreamOf(dictionary, data) : Parse(dictionary)));
}

// The last two arguments are the first bit and the bit after the last, counted from the high bit
// of byte 0. Bits 4 to 12 of A5 0F are 0101 0000, hence 0x50.
TEST(ReadBitsTest, ReadsInsideTheBufferOnly) {
  const unsigned char bytes[] = {0xA5, 0x0F, 0xFF};
  EXPECT_EQ(ReadBits(bytes, 3, 0, 1), 1u);
  EXPECT_EQ(ReadBits(bytes, 3, 0, 8), 0xA5u);
  EXPECT_EQ(ReadBits(bytes, 3, 4, 12), 0x50u);
  EXPECT_EQ(ReadBits(bytes, 3, 12, 24), 0xFFFu);
  EXPECT_EQ(ReadBits(bytes, 3, 0, 24), 0xA50FFFu);
  // Past the end reads zeros; a span wider than 32 gives its first 32 bits.
  EXPECT_EQ(ReadBits(bytes, 3, 16, 32), 0xFF00u);
  EXPECT_EQ(ReadBits(bytes, 3, 1000, 1032), 0u);
  // Positions next to the 64-bit limit: the arithmetic on them must not wrap round to a place
  // inside the buffer.
  EXPECT_EQ(ReadBits(bytes, 3, ~std::uint64_t{0} - 8, ~std::uint64_t{0}), 0u);
  EXPECT_EQ(ReadBits(bytes, 3, 0, 64), 0xA50FFF00u);
  EXPECT_EQ(ReadBits(bytes, 3, 5, 5), 0u);
  EXPECT_EQ(ReadBits(nullptr, 3, 0, 8), 0u);
}

// Evaluates `function` on `inputs`: the outputs printed, or "error <code>".
std::string Eval(const SwapablePtr<Function>& function, const std::vector<double>& inputs) {
  try {
    std::vector<double> out;
    Functions().Execute(function, inputs, out);
    // The default stream format keeps six significant digits, so the expected texts are rounded:
    // 0.4382352... is compared as "0.438235".
    std::ostringstream text;
    for (std::size_t i = 0; i < out.size(); ++i) text << (i ? " " : "") << out[i];
    return text.str();
  } catch (const Error& e) {
    return "error " + std::to_string(e.GetCode());
  }
}

TEST(FunctionsTest, EvaluatesTheFourTypes) {
  FakeStore store;
  // The explicit length is needed because the data starts with a zero byte, where a plain literal
  // would end. The samples 0 and 255 decode to 0 and 1, so the function returns its input.
  const std::string ramp("\x00\xff", 2);
  // Two 32-bit samples, the largest value and zero. The scale 2^32 - 1 has to come out right for
  // the first to decode to 1.
  const std::string ones32("\xff\xff\xff\xff\x00\x00\x00\x00", 8);
  // Sub-functions of the stitching cases: object 1 gives x, object 2 gives 1 - x. An input equal
  // to the bound 0.5 goes to the second piece, encoded as 0, hence 1; 0.4999 stays in the first,
  // encoded as 0.9998.
  store.Put(1, Parse("<< /FunctionType 2 /Domain [ 0 1 ] /C0 [ 0 ] /C1 [ 1 ] /N 1 >>"));
  store.Put(2, Parse("<< /FunctionType 2 /Domain [ 0 1 ] /C0 [ 1 ] /C1 [ 0 ] /N 1 >>"));
  struct Case {
    const char* dictionary;
    std::string data;
    std::vector<double> input;
    const char* expected;
  };
  // Some results by hand. Two inputs at the centre average four samples: (0 + 64 + 128 + 255) / 4
  // / 255 = 0.438235. Reversed Encode turns 0.25 into 0.75, and reversed Decode turns it back.
  // With N 2, -0.5 gives 1 + 0.25 * 2 = 1.5, while N 0.5 on a negative base and N -1 on zero have
  // no value and give error 8. In the calculator cases "pop" leaves nothing for the output, "true"
  // leaves a boolean, and the copies double the stack up to 128 values.
  const Case cases[] = {
      {"<< /FunctionType 0 /Domain [ 0 1 ] /Range [ 0 1 ] /Size [ 2 ] /BitsPerSample 8 >>", ramp, {0.25}, "0.25"},
      {"<< /FunctionType 0 /Domain [ 0 1 ] /Range [ 0 1 ] /Size [ 2 ] /BitsPerSample 8 >>", ramp, {-1}, "0"},
      {"<< /FunctionType 0 /Domain [ 0 1 ] /Range [ 0 1 ] /Size [ 2 ] /BitsPerSample 8 /Order 3 >>", ramp,
       {0.25}, "0.25"},
      // Exact grid points, the last one included.
      {"<< /FunctionType 0 /Domain [ 0 1 ] /Range [ 0 1 ] /Size [ 2 ] /BitsPerSample 8 >>", ramp, {1}, "1"},
      {"<< /FunctionType 0 /Domain [ 0 1 ] /Range [ 0 1 ] /Size [ 2 ] /BitsPerSample 32 >>", ones32, {0}, "1"},
      // Two inputs, two outputs: samples (0,0) (1,0) (0,1) (1,1) with outputs (v, 1 - v).
      {"<< /FunctionType 0 /Domain [ 0 1 0 1 ] /Range [ 0 1 0 1 ] /Size [ 2 2 ] /BitsPerSample 8 >>",
       std::string("\x00\xff\x40\xbf\x80\x7f\xff\x00", 8), {0.5, 0.5}, "0.438235 0.561765"},
      {"<< /FunctionType 0 /Domain [ 0 1 ] /Range [ 0 1 ] /Size [ 2 ] /BitsPerSample 8 /Decode [ 1 0 ] "
       "/Encode [ 1 0 ] >>",
       ramp, {0.25}, "0.25"},
      {"<< /FunctionType 2 /Domain [ -1 1 ] /C0 [ 0 ] /C1 [ 1 ] /N 0.5 >>", {}, {-0.5}, "error 8"},
      {"<< /FunctionType 2 /Domain [ -1 1 ] /C0 [ 1 2 ] /C1 [ 3 6 ] /N 2 >>", {}, {-0.5}, "1.5 3"},
      {"<< /FunctionType 2 /Domain [ 0 1 ] /C0 [ 0 ] /C1 [ 1 ] /N -1 >>", {}, {0}, "error 8"},
      {"<< /FunctionType 2 /Domain [ 0 1 ] /C0 [ 0 ] /C1 [ 4 ] /N 1 /Range [ 0 2 ] >>", {}, {0.75}, "2"},
      {"<< /FunctionType 3 /Domain [ 0 1 ] /Functions [ 1 0 R 2 0 R ] /Bounds [ 0.5 ] /Encode [ 0 1 0 1 ] >>",
       {}, {0.5}, "1"},
      {"<< /FunctionType 3 /Domain [ 0 1 ] /Functions [ 1 0 R 2 0 R ] /Bounds [ 0.5 ] /Encode [ 0 1 0 1 ] >>",
       {}, {1}, "0"},
      {"<< /FunctionType 3 /Domain [ 0 1 ] /Functions [ 1 0 R 2 0 R ] /Bounds [ 0.5 ] /Encode [ 0 1 0 1 ] >>",
       {}, {0.4999}, "0.9998"},
      {"<< /FunctionType 3 /Domain [ 0 2 ] /Functions [ 1 0 R ] /Bounds [ ] /Encode [ 0 1 ] >>", {}, {2}, "1"},
      {"<< /FunctionType 3 /Domain [ 0 2 ] /Functions [ 1 0 R ] /Bounds [ ] /Encode [ 0 1 ] >>", {}, {1}, "0.5"},
      // A last subdomain of zero width takes its Encode start.
      {"<< /FunctionType 3 /Domain [ 0 1 ] /Functions [ 1 0 R 1 0 R ] /Bounds [ 1 ] /Encode [ 0 1 0.25 1 ] >>",
       {}, {1}, "0.25"},
      // A reversed Domain leaves no subdomain for any input.
      {"<< /FunctionType 3 /Domain [ 1 0 ] /Functions [ 1 0 R ] /Bounds [ ] /Encode [ 0 1 ] >>", {}, {0.5},
       "error 8"},
      {"<< /FunctionType 4 /Domain [ 0 1 ] /Range [ 0 1 ] >>", "{ 1 add }", {0.5}, "1"},
      {"<< /FunctionType 4 /Domain [ 0 1 ] /Range [ 0 1 ] >>", "{ pop }", {0.5}, "error 31"},
      {"<< /FunctionType 4 /Domain [ 0 1 ] /Range [ 0 1 ] >>", "{ true }", {0.5}, "error 35"},
      {"<< /FunctionType 4 /Domain [ 0 1 0 1 ] /Range [ 0 10 0 10 ] >>", "{ 2 copy add }", {0.25, 0.5},
       "0.5 0.75"},
      {"<< /FunctionType 4 /Domain [ 0 1 ] /Range [ 0 1 ] >>", "{ dup 2 copy 4 copy 8 copy 16 copy 32 copy 64 copy }",
       {0.5}, "error 34"},
      // The vector form takes one tuple only.
      {"<< /FunctionType 2 /Domain [ 0 1 ] /N 1 >>", {}, {0.5, 0.5}, "error 9"},
  };
  // A fresh function is made for each case, while all of them share the store with objects 1 and
  // 2.
  for (const Case& c : cases)
    EXPECT_EQ(Eval(Make(store, c.dictionary, c.data), c.input), c.expected) << c.dictionary << " " << c.data;
}

TEST(FunctionsTest, BatchSizingAndCounts) {
  FakeStore store;
  // Takes two inputs and leaves three values, x, y and their mean, so three tuples need nine
  // outputs.
  const SwapablePtr<Function> f =
      Make(store, "<< /FunctionType 4 /Domain [ 0 1 0 1 ] /Range [ 0 1 0 1 0 1 ] >>", "{ 2 copy add 2 div }");
  const Functions functions;
  const double in[6] = {0, 1, 0.5, 0.5, 1, 0};
  double out[9] = {};
  double sentinel = 42;
  // A capacity of 0 asks for the size only: the count comes back and the output is left alone,
  // which the sentinel shows.
  EXPECT_EQ(functions.Execute(f, in, 6, &sentinel, 0), 9u);
  EXPECT_EQ(sentinel, 42);
  // One place too few for the nine outputs is an error, not a partial result.
  EXPECT_EQ(CodeOf([&] { functions.Execute(f, in, 6, out, 8); }), ERR_SMALL_BUFFER);
  // Seven values do not divide into tuples of two.
  EXPECT_EQ(CodeOf([&] { functions.Execute(f, in, 7, out, 9); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { functions.Execute(f, nullptr, 6, out, 9); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { functions.Execute(SwapablePtr<Function>(), in, 6, out, 9); }), ERR_WRONG_PARAM);
  ASSERT_EQ(functions.Execute(f, in, 6, out, 9), 9u);
  // The tuples come out one after another: (0, 1) gives 0, 1, 0.5, then (0.5, 0.5) and (1, 0).
  EXPECT_EQ(std::vector<double>(out, out + 9), (std::vector<double>{0, 1, 0.5, 0.5, 0.5, 0.5, 1, 0, 0.5}));
  EXPECT_EQ(GetFuncM(f), 2u);
  EXPECT_EQ(GetFuncN(f), 3u);
  // The form that returns a single number refuses a function with three outputs.
  EXPECT_EQ(CodeOf([&] { functions.Execute(f, std::vector<double>{0, 1}); }), ERR_OBJ_NOT_SUPPORTED_OPERATION);
  EXPECT_EQ(CodeOf([&] { GetFuncN(SwapablePtr<Function>()); }), ERR_WRONG_PARAM);

  // The stitching function below has no Range, so its output count can only come from this
  // sub-function, which has two.
  store.Put(1, Parse("<< /FunctionType 2 /Domain [ 0 1 ] /C0 [ 0 0 ] /C1 [ 1 1 ] /N 1 >>"));
  const SwapablePtr<Function> stitched =
      Make(store, "<< /FunctionType 3 /Domain [ 0 1 ] /Functions [ 1 0 R ] /Bounds [ ] /Encode [ 0 1 ] >>");
  EXPECT_EQ(GetFuncN(stitched), 2u);
  EXPECT_EQ(GetFuncM(stitched), 1u);
  // Without C0 and C1 the function runs from 0 to 1, so the result is 0.5 squared.
  EXPECT_DOUBLE_EQ(functions.Execute(Make(store, "<< /FunctionType 2 /Domain [ 0 1 ] /N 2 >>"),
                                     std::vector<double>{0.5}),
                   0.25);
}

TEST(FunctionsTest, HostileFunctionsEndInTheirErrors) {
  FakeStore store;
  const Functions functions;
  // A stitching function among its own sub-functions.
  store.Put(1, Parse("<< /FunctionType 3 /Domain [ 0 1 ] /Functions [ 1 0 R ] /Bounds [ ] /Encode [ 0 1 ] >>"));
  // Fetched from the store rather than built by Make, so that the reference inside it leads back
  // to the object under its own number.
  const SwapablePtr<Function> self = store.Get<Function>(1);
  EXPECT_EQ(CodeOf([&] { functions.Execute(self, std::vector<double>{0.5}); }), ERR_PDF_STRUCTURE);
  // Counting outputs follows sub-functions as well, so it needs its own guard against the cycle.
  EXPECT_EQ(CodeOf([&] { GetFuncN(self); }), ERR_PDF_STRUCTURE);
  // A chain 1,000 deep.
  for (int i = 10; i < 1010; ++i)
    store.Put(i, Parse("<< /FunctionType 3 /Domain [ 0 1 ] /Functions [ " + std::to_string(i + 1) +
                       " 0 R ] /Bounds [ ] /Encode [ 0 1 ] >>"));
  // The chain ends in a valid function: its depth alone is what has to fail, in evaluation and in
  // counting.
  store.Put(1010, Parse("<< /FunctionType 2 /Domain [ 0 1 ] /N 1 >>"));
  const SwapablePtr<Function> chain = store.Get<Function>(10);
  EXPECT_EQ(CodeOf([&] { functions.Execute(chain, std::vector<double>{0.5}); }), ERR_PDF_STRUCTURE);
  EXPECT_EQ(CodeOf([&] { GetFuncN(chain); }), ERR_PDF_STRUCTURE);
  // Sample data one byte short of its table.
  EXPECT_EQ(Eval(Make(store, "<< /FunctionType 0 /Domain [ 0 1 0 1 ] /Range [ 0 1 ] /Size [ 3 3 ] "
                             "/BitsPerSample 8 >>",
                      "12345678"),
                 {0.5, 0.5}),
            "error 19");
  // 40 inputs, and 17 inputs of one sample each (2^17 reads per output).
  std::string domain40, size40;
  // With every Size 1 the table is a single byte, which the data has. The error therefore comes
  // from the number of inputs and not from short data.
  for (int i = 0; i < 40; ++i) domain40 += "0 1 ", size40 += "1 ";
  EXPECT_EQ(Eval(Make(store, ("<< /FunctionType 0 /Domain [ " + domain40 + "] /Range [ 0 1 ] /Size [ " + size40 +
                              "] /BitsPerSample 8 >>")
                                 .c_str(),
                      "x"),
                 std::vector<double>(40, 0.5)),
            "error 19");
  std::string domain17, size17;
  for (int i = 0; i < 17; ++i) domain17 += "0 1 ", size17 += "1 ";
  EXPECT_EQ(Eval(Make(store, ("<< /FunctionType 0 /Domain [ " + domain17 + "] /Range [ 0 1 ] /Size [ " + size17 +
                              "] /BitsPerSample 8 >>")
                                 .c_str(),
                      "x"),
                 std::vector<double>(17, 0.5)),
            "error 19");
  // A sampled function in memory whose data is cut after it was made.
  auto cut = Make(store, "<< /FunctionType 0 /Domain [ 0 1 ] /Range [ 0 1 ] /Size [ 4 ] /BitsPerSample 16 >>",
                  "12345678");
  // Four 16-bit samples need 8 bytes and 3 are left. Input 0.9 lies at 0.9 * 3 = 2.7 on the grid,
  // between samples 2 and 3 in bytes 4 to 7, so the data size must be checked when the function is
  // evaluated.
  cut->Data.resize(3);
  EXPECT_EQ(Eval(cut, {0.9}), "error 19");
}

// ---- Functions of ps2pdf-made files ----

namespace fsx = std::filesystem;
// In the source tree; the macro comes from the build. The test is skipped where the folder does
// not exist.
const fsx::path kFixtures = fsx::path(QUARLIN_SOURCE_DIR) / "tests/data/typed/colorspaces";

// Object number and FunctionType of every function of `pdf`, as qpdf sees them.
std::vector<std::pair<std::int64_t, int>> FunctionsOf(const fsx::path& pdf) {
  // In this JSON the second element of "qpdf" maps keys like "obj:12 0 R" to objects. A plain
  // object has its dictionary under "value", a stream under "stream" and "dict". Functions written
  // inline in another object are not listed.
  static constexpr const char* kScript =
      "import json,sys\n"
      "d=json.load(sys.stdin)\n"
      "for k,v in d['qpdf'][1].items():\n"
      "  if not k.startswith('obj:'): continue\n"
      "  val=v['value'] if 'value' in v else v.get('stream',{}).get('dict')\n"
      "  if isinstance(val,dict) and isinstance(val.get('/FunctionType'),int):\n"
      "    print(k.split()[0][4:], val['/FunctionType'])\n";
  // Errors of qpdf are dropped here, so a failed run looks like a file without functions. The
  // check of the types seen at the end of the test keeps that from passing unnoticed.
  std::istringstream lines(Velmora::Testing::RunCommand(
      "qpdf --json=2 --json-key=qpdf " + Velmora::Testing::ShellQuote(pdf) + " 2>/dev/null | /usr/bin/python3 -c " +
      Velmora::Testing::ShellQuote(kScript)));
  std::vector<std::pair<std::int64_t, int>> out;
  std::int64_t number;
  int type;
  while (lines >> number >> type) out.emplace_back(number, type);
  return out;
}

// Ghostscript's outputs of a calculator program for the inputs i / 256, one line each.
std::vector<std::vector<double>> Ghostscript(const std::string& program, const Function& f) {
  // Runs the program once for each input. "count -1 roll" brings the lowest stack value to the top
  // before it is printed, so a line lists the values from bottom to top and the stack is empty
  // again for the next input. The inputs run from 0 to 1, so they match the test's own points only
  // for a Domain of [ 0 1 ].
  std::string ps = "/prog " + program + " bind def\n0 1 256 { 256 div ";
  ps += "prog count { count -1 roll =only ( ) print } repeat (\\n) print } for\n";
  // The same file name for each program: ghostscript has to finish with it before the next call
  // writes it.
  const std::string script = Velmora::Testing::SharedScratch() + "function_program.ps";
  Velmora::Testing::WriteFile(script, ps);
  std::istringstream lines(Velmora::Testing::RunCommand("gs -q -dNODISPLAY -dBATCH " + script));
  std::vector<std::vector<double>> out;
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::vector<double> values;
    double v;
    while (words >> v) values.push_back(v);
    const std::size_t n = f.Range.size() / 2;
    // Keeps the top n values of the stack as the outputs: with n = 3, a line of four loses its
    // first. They are then clipped to Range, as the evaluator's own results are.
    if (values.size() >= n) values.erase(values.begin(), values.end() - static_cast<std::ptrdiff_t>(n));
    for (std::size_t j = 0; j < values.size(); ++j)
      values[j] = std::clamp(values[j], f.Range[2 * j], f.Range[2 * j + 1]);
    out.push_back(values);
  }
  return out;
}

// Type 2 by its formula.
std::vector<double> Exponential(const Function& f, double x) {
  // Only the input is limited, to Domain. A Range is not applied, so the result is a fair
  // reference only where Range would not clip it.
  x = std::clamp(x, f.Domain[0], f.Domain[1]);
  std::vector<double> out;
  for (std::size_t j = 0; j < f.C0.size(); ++j) out.push_back(f.C0[j] + std::pow(x, f.N) * (f.C1[j] - f.C0[j]));
  return out;
}

// Starts the library before the test and shuts it down after. Documents and functions must be gone
// by then, which holds because they are locals of the test body.
class FunctionFilesTest : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, so nothing is opened without a
  // working library.
  void SetUp() override { ASSERT_TRUE(Sarn::Initialize(Velmora::Testing::SharedScratch()).IsEmpty()); }
  void TearDown() override { EXPECT_TRUE(Sarn::UnInitialize().IsEmpty()); }
};

TEST_F(FunctionFilesTest, FunctionsOfPs2pdfFilesEqualTheirReferences) {
  using Velmora::Testing::HaveTool;
  if (!fsx::exists(kFixtures)) GTEST_SKIP() << "no fixtures";
  if (!HaveTool("qpdf") || !HaveTool("gs")) GTEST_SKIP() << "qpdf or ghostscript missing";
  const Functions functions;
  // Filled only for functions that are really compared, and checked after all files are done.
  std::set<int> typesSeen;
  for (const char* name : {"shading.pdf", "separation.pdf", "devicen.pdf", "handmade.pdf"}) {
    const fsx::path pdf = kFixtures / name;
    Sarn::Document doc(std::make_shared<IO::File>(pdf.string(), false, true), nullptr, nullptr, 0);
    for (const auto& [number, type] : FunctionsOf(pdf)) {
      // Declared after `doc`, so the function is released before the document it was loaded from.
      const auto f = Sarn::GetSwapablePtr<Function>(&doc, COS::Object::NewReference(number, 0), false);
      const std::string where = std::string(name) + " object " + std::to_string(number);
      // The references below take one x, so functions of more inputs are left out.
      if (GetFuncM(f) != 1) continue;
      typesSeen.insert(type);
      std::vector<std::vector<double>> expected;
      // Run once per function, ahead of the loop; line i of the output belongs to step i.
      if (type == Function::kPostScript) expected = Ghostscript(std::string(f->Data.data(), f->Data.size()), *f);
      // The value of one step of a raw sample on a scale of 0 to 1: 1 / 255 for 8 bits. Computed
      // in double, so 32 bits do not overflow.
      const double sampleStep =
          type == Function::kSampled ? 1.0 / (std::ldexp(1.0, f->BitsPerSample) - 1.0) : 0.0;
      // 257 points, both ends of the Domain included, where subdomains and sample grids have their
      // edge cases.
      for (int i = 0; i <= 256; ++i) {
        const double x = f->Domain[0] + (f->Domain[1] - f->Domain[0]) * i / 256.0;
        std::vector<double> got;
        functions.Execute(f, std::vector<double>{x}, got);
        std::vector<double> want;
        // Enough for rounding in the closed formulas; the cases with a coarser reference set their
        // own.
        double tolerance = 1e-12;
        switch (type) {
          case Function::kExponential:
            want = Exponential(*f, x);
            break;
          case Function::kStitching: {
            // The subdomain and its encoded input by the formula, then the type 2 formula.
            const std::size_t k = f->Functions.size();
            // An input equal to a bound belongs to the piece on its right; the last piece also
            // takes the end of the Domain.
            std::size_t s = 0;
            while (s + 1 < k && x >= f->Bounds[s]) ++s;
            const double lo = s == 0 ? f->Domain[0] : f->Bounds[s - 1];
            const double hi = s + 1 == k ? f->Domain[1] : f->Bounds[s];
            const double e0 = f->StitchingEncode[2 * s], e1 = f->StitchingEncode[2 * s + 1];
            // With piece 0.5 to 1, Encode 0 1 and x = 0.75 this gives 0.25 / 0.5 = 0.5. A piece of
            // zero width takes its Encode start, which avoids a division by zero.
            const double x2 = hi == lo ? e0 : e0 + (x - lo) * (e1 - e0) / (hi - lo);
            // Every sub-function is taken to be type 2; a fixture with another type in a stitching
            // function would need a reference of its own.
            want = Exponential(*f->Functions[s], x2);
            break;
          }
          case Function::kPostScript:
            want = expected.at(static_cast<std::size_t>(i));
            // Ghostscript works in single precision and prints only a few digits, so its text
            // cannot match more closely.
            tolerance = 2e-5;
            break;
          case Function::kSampled: {
            // Linear interpolation between the two neighbouring samples, from qpdf's data.
            static std::map<std::int64_t, std::string> data;
            if (!data.count(number))
              data[number] = Velmora::Testing::RunCommand("qpdf --show-object=" + std::to_string(number) +
                                                          " --filtered-stream-data " +
                                                          Velmora::Testing::ShellQuote(pdf));
            const std::string& bytes = data[number];
            const std::size_t n = f->Range.size() / 2;
            // Maps Domain straight onto 0 to Size - 1 without reading Encode. With Size 4 the
            // middle of the Domain is 1.5, half sample 1 and half sample 2.
            const double e = (x - f->Domain[0]) / (f->Domain[1] - f->Domain[0]) * (f->Size[0] - 1);
            const auto lo = static_cast<std::size_t>(std::floor(e));
            // At the end of the Domain lo is already the last sample; the limit keeps the
            // neighbour inside the table.
            const std::size_t hi = std::min<std::size_t>(lo + 1, f->Size[0] - 1);
            for (std::size_t j = 0; j < n; ++j) {
              auto sample = [&](std::size_t g) {
                const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
                // The outputs of one grid point lie side by side. With three outputs of 8 bits,
                // output 1 of point 2 is sample 2 * 3 + 1 = 7, bits 56 to 64.
                const double s = ReadBits(p, bytes.size(), (g * n + j) * f->BitsPerSample,
                                          (g * n + j + 1) * f->BitsPerSample);
                // Without a Decode array the samples spread over the Range of their output.
                const double d0 = f->Decode.empty() ? f->Range[2 * j] : f->Decode[2 * j];
                const double d1 = f->Decode.empty() ? f->Range[2 * j + 1] : f->Decode[2 * j + 1];
                return d0 + s * (d1 - d0) * sampleStep;
              };
              want.push_back(sample(lo) + (sample(hi) - sample(lo)) * (e - std::floor(e)));
            }
            tolerance = sampleStep * (f->Range[1] - f->Range[0]);
            break;
          }
        }
        // Stops the test on a different count, since the loop below indexes both lists by the size
        // of one.
        ASSERT_EQ(got.size(), want.size()) << where << " at " << x;
        // The tolerance is absolute for values up to 1 and grows with the value above that.
        for (std::size_t j = 0; j < got.size(); ++j)
          EXPECT_NEAR(got[j], want[j], tolerance * std::max(1.0, std::fabs(want[j])))
              << where << " output " << j << " at " << x;
      }
    }
  }
  // All four types have to turn up, so a missing tool result or a changed fixture cannot leave one
  // of them untested.
  EXPECT_EQ(typesSeen, (std::set<int>{0, 2, 3, 4}));
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
