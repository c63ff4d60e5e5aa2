// Real page content: every page and form XObject stream of real files loads into a typed
// list, saves and loads again to the same operators; the CTM caches agree with a replay
// of q, Q and cm made here; and the saved content, put back into the file, renders as
// the original did.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pdf/content/operator_graphics.h"
#include "pdf/content/operators.h"
#include "pdf/cos/document.h"
#include "pdf/cos/security/standardsecurityhandler.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/content/contentfiles.h"
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/corpus/oraclecache.h"
#include "tests/pdf/content/contenttestutil.h"

namespace content_operators_files_test {
using namespace Velmora::Mosk;
using namespace Velmora::Mosk::Sarn;
using namespace Velmora::Mosk::Sarn::Content;
using namespace Velmora::Mosk::Sarn::Content::Testing;
namespace fs = std::filesystem;

namespace {

class TypedOperatorsFilesTest : public StartedTest {};

std::string Untyped(const Operator& op) {
  UntypedOperator out;
  op.SaveSerialize(out);
  return COS::Testing::DescribeOperator(out);
}

// An independent replay of q, Q and cm over the untyped operators; the CTM in force at
// each operator.
std::vector<Matrix> ReplayCTM(const std::vector<UntypedOperator>& ops) {
  std::vector<Matrix> at;
  std::vector<Matrix> stack;
  Matrix ctm;
  for (const UntypedOperator& op : ops) {
    at.push_back(ctm);
    if (op.GetName() == "q") {
      stack.push_back(ctm);
    } else if (op.GetName() == "Q" && !stack.empty()) {
      ctm = stack.back();
      stack.pop_back();
    } else if (op.GetName() == "cm" && op.GetOperandCount() == 6 &&
               std::all_of(op.GetOperands().begin(), op.GetOperands().end(),
                           [](const COS::ObjectPtr& o) { return o->IsNumber(); })) {
      double v[6];
      for (int i = 0; i < 6; ++i) v[i] = op.GetOperand(i)->ToDouble();
      // m × ctm written out: the operand's matrix acts first.
      ctm = Matrix(v[0] * ctm.a + v[1] * ctm.c, v[0] * ctm.b + v[1] * ctm.d, v[2] * ctm.a + v[3] * ctm.c,
                   v[2] * ctm.b + v[3] * ctm.d, v[4] * ctm.a + v[5] * ctm.c + ctm.e,
                   v[4] * ctm.b + v[5] * ctm.d + ctm.f);
    }
  }
  return at;
}

bool Close(const Matrix& x, const Matrix& y) {
  const double scale = std::max(
      {1.0, std::fabs(y.a), std::fabs(y.b), std::fabs(y.c), std::fabs(y.d), std::fabs(y.e), std::fabs(y.f)});
  const double t = 1e-9 * scale;
  return std::fabs(x.a - y.a) <= t && std::fabs(x.b - y.b) <= t && std::fabs(x.c - y.c) <= t &&
         std::fabs(x.d - y.d) <= t && std::fabs(x.e - y.e) <= t && std::fabs(x.f - y.f) <= t;
}

// Loads, saves and loads again; checks ids, operands and the CTM caches; returns the
// saved text.
String CheckContent(const String& data, const std::string& where, std::int64_t& cached,
                    const COS::EncodingSettings& encoding) {
  SCOPED_TRACE(where);
  Operators first(encoding, 7);
  first.Load(std::make_shared<IO::ConstStringBuffer>(&data));
  String saved;
  first.Save(std::make_shared<IO::StringBuffer>(&saved));
  Operators second(encoding, 7);
  second.Load(std::make_shared<IO::ConstStringBuffer>(&saved));
  EXPECT_EQ(second.operators.size(), first.operators.size());
  EXPECT_EQ(second.GetMalformedCount(), first.GetMalformedCount());
  auto b = second.operators.begin();
  std::size_t index = 0;
  for (auto a = first.operators.begin(); a != first.operators.end() && b != second.operators.end();
       ++a, ++b) {
    EXPECT_EQ((*a)->GetId(), (*b)->GetId()) << "operator " << index;
    // Inline image data may go through JPEG again; its dictionary must not change.
    if ((*a)->GetId() != kOperator_BI_ID_EI) {
      EXPECT_EQ(Untyped(**a), Untyped(**b)) << "operator " << index;
    }
    ++index;
  }
  String savedAgain;
  second.Save(std::make_shared<IO::StringBuffer>(&savedAgain));
  const bool images = std::any_of(first.operators.begin(), first.operators.end(),
                                  [](const Operator* op) { return op->GetId() == kOperator_BI_ID_EI; });
  if (!images) {
    EXPECT_TRUE(savedAgain == saved);
  }

  // The caches against a replay over the untyped operators, and CalcCTMCache at each place.
  COS::Content::Operators codec;
  codec.Load(std::make_shared<IO::ConstStringBuffer>(&data));
  const std::vector<UntypedOperator> untyped(codec.GetOperators().begin(), codec.GetOperators().end());
  const std::vector<Matrix> replay = ReplayCTM(untyped);
  EXPECT_EQ(untyped.size(), first.operators.size());
  // CalcCTMCache replays from the start each time: it is asked at every caching operator
  // of contents up to a few thousand operators, and at about a hundred spread over longer
  // ones.
  const auto caching = std::count_if(first.operators.begin(), first.operators.end(),
                                     [](const Operator* op) { return op->GetCTMCache() != nullptr; });
  const std::int64_t step = first.operators.size() <= 3000 ? 1 : std::max<std::int64_t>(1, caching / 100);
  std::int64_t seen = 0;
  index = 0;
  for (auto it = first.operators.begin(); it != first.operators.end() && index < replay.size();
       ++it, ++index) {
    const Transformation* cache = (*it)->GetCTMCache();
    if (!cache) continue;
    const Matrix loaded = cache->GetMatrix();
    EXPECT_TRUE(Close(loaded, replay[index])) << "operator " << index;
    if (seen++ % step == 0) {
      first.CalcCTMCache(it);
      EXPECT_EQ(cache->GetMatrix(), loaded) << "operator " << index;
    }
    ++cached;
  }
  return saved;
}

// A stream holding `data` uncompressed, with the dictionary of `original` otherwise.
COS::ObjectPtr Replacement(const COS::Object& original, const String& data) {
  COS::ObjectPtr stream = COS::Object::NewStream(data);
  for (const COS::DictionaryEntry& entry : original.GetDictionary()) {
    const String& key = entry.GetKey();
    if (key == "Filter" || key == "DecodeParms" || key == "Length" || key == "DL") continue;
    stream->GetDictionary().Set(key, entry.GetValue()->Clone());
  }
  return stream;
}

// The command that renders a PDF at 72 dpi with pdftoppm and writes its pages' PPM images
// one after the other, in page order, to standard output.
std::string RenderCommand(const fs::path& pdf) {
  return "d=$(mktemp -d) && pdftoppm -r 72 " + Velmora::Testing::ShellQuote(pdf) +
         " \"$d/p\"; cat \"$d\"/p-*.ppm; rm -rf \"$d\"";
}

// The PPM images of RenderCommand's output, each with its header.
std::vector<std::string> Pages(const std::string& out) {
  std::vector<std::string> pages;
  std::size_t at = 0;
  while (at + 2 < out.size() && out.compare(at, 2, "P6") == 0) {
    // "P6\nW H\n255\n" and W × H × 3 bytes.
    std::size_t header = at;
    for (int lines = 0; lines < 3 && header < out.size(); ++header) lines += out[header] == '\n';
    unsigned long width = 0, height = 0;
    if (std::sscanf(out.c_str() + at, "P6 %lu %lu", &width, &height) != 2) break;
    const std::size_t end = header + width * height * 3;
    if (end > out.size()) break;
    pages.push_back(out.substr(at, end - at));
    at = end;
  }
  return pages;
}

// The share of pixels (3 bytes each, after the header) that differ between two pages.
double DifferingShare(const std::string& x, const std::string& y) {
  if (x.size() != y.size() || x.size() < 20) return 1;
  // "P6\nW H\n255\n": the header ends after the third line break.
  std::size_t header = 0;
  for (int lines = 0; lines < 3; ++header) lines += x[header] == '\n';
  std::size_t differ = 0, pixels = 0;
  for (std::size_t i = header; i + 2 < x.size(); i += 3, ++pixels) {
    differ += x[i] != y[i] || x[i + 1] != y[i + 1] || x[i + 2] != y[i + 2];
  }
  return pixels ? static_cast<double>(differ) / static_cast<double>(pixels) : 1;
}

// Loads `path`, checks every content, writes the saved contents back into a copy of the
// file and compares the renderings. Answers the number of contents checked.
int CheckFile(const Velmora::Testing::CorpusFile& file, bool render, std::int64_t& cached) {
  SCOPED_TRACE(file.Path().string());
  const std::string& original = file.Bytes();
  auto text = std::make_shared<String>(original.data(), original.size());
  auto bytes = std::make_shared<IO::StringBuffer>(text.get());
  auto handler = std::make_shared<COS::StandardSecurityHandler>(String());
  std::unique_ptr<COS::Document> document;
  try {
    document = std::make_unique<COS::Document>(COS::DocumentOptions{}, bytes, false, handler, 0);
  } catch (const Error&) {
    return 0;  // files the file layer cannot open are not this test's concern
  }
  std::vector<ContentStreams> contents;
  try {
    contents = CollectContents(*document);
  } catch (const Error&) {
    return 0;
  }
  // A file that is not rendered is checked on the pages a walk of a long file samples (its
  // forms all stay); a rendered one needs every page's content written back.
  if (!render) {
    const auto pageNumber = [](const ContentStreams& content) -> std::uint32_t {
      if (content.where.compare(0, 5, "page ") != 0) return 0;
      return static_cast<std::uint32_t>(std::stoul(content.where.substr(5)));
    };
    std::uint32_t pages = 0;
    for (const ContentStreams& content : contents) pages = std::max(pages, pageNumber(content));
    std::erase_if(contents, [&](const ContentStreams& content) {
      const std::uint32_t n = pageNumber(content);
      return n != 0 && !Velmora::Testing::CorpusPageWalked(n, pages);
    });
  }
  for (ContentStreams& content : contents) {
    String saved;
    try {
      // The rendering is compared with inline images compressed losslessly: JPEG would
      // change their pixels whatever the typed layer does.
      COS::EncodingSettings encoding = DefaultEncoding();
      if (render) encoding.imageCompressionMode = 0;
      saved = CheckContent(content.data, content.where, cached, encoding);
    } catch (const Error& e) {
      // A parser error ends the content as it does for the untyped codec; anything else
      // is a fault of the typed layer.
      COS::Content::Operators codec;
      const bool parserFails = QuarlinTest::ErrorOf([&] {
                                 codec.Load(std::make_shared<IO::ConstStringBuffer>(&content.data));
                               }).GetCode() != 0;
      EXPECT_TRUE(parserFails) << content.where << ": " << e.ToString();
      render = false;
      continue;
    }
    if (!render) continue;
    for (std::size_t i = 0; i < content.references.size(); ++i) {
      const COS::ObjectPtr& reference = content.references[i];
      const COS::ObjectPtr stream = document->ReadIndirectObject(reference);
      document->WriteIndirectObject(static_cast<std::uint64_t>(reference->GetObjectNumber()),
                                    reference->GetGeneration(),
                                    *Replacement(*stream, i == 0 ? saved : String()));
    }
  }
  if (!render || contents.empty() || document->IsEncrypted()) return static_cast<int>(contents.size());
  document->Finalize();
  document.reset();
  const std::string updated(text->data(), text->size());

  Velmora::Testing::ScratchFolder folder;
  Velmora::Testing::WriteFile(folder / "updated.pdf", updated);
  const std::vector<std::string> before =
      Pages(Velmora::Testing::CachedOracle(file, RenderCommand(file.Path()), {"pdftoppm"}));
  const std::vector<std::string> after = Pages(Velmora::Testing::RunCommand(RenderCommand(folder / "updated.pdf")));
  EXPECT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i) {
    EXPECT_LE(DifferingShare(before[i], after[i]), 0.001) << "page " << i + 1;
  }
  return static_cast<int>(contents.size());
}

// The fixtures and the samples are rendered; the few large files (megabytes of images) are
// checked without rendering, which under the sanitizers would take most of the time.
QUARLIN_CORPUS_CHECK_F(TypedOperatorsFilesTest, RealContentSurvivesSaveAndRendersTheSame, "data:typedcontent",
                       "data:contentops", "data:parser", "samples") {
  const bool render = Velmora::Testing::HaveTool("pdftoppm");
  std::int64_t cached = 0;
  const int n = CheckFile(file, render && fs::file_size(file.Path()) < (1 << 20), cached);
  Velmora::Testing::CorpusTally("with_contents", n > 0);
  Velmora::Testing::CorpusTally("cached", cached);
}

// The pdfium corpus holds many small, often damaged files: loading and saving must hold
// there too; they are not rendered.
QUARLIN_CORPUS_CHECK_F(TypedOperatorsFilesTest, PdfiumCorpusContentSurvivesSave, "pdfium") {
  std::int64_t cached = 0;
  CheckFile(file, false, cached);
}

QUARLIN_CORPUS_TOTALS(TypedOperatorsFiles) {
  const std::string check = "TypedOperatorsFilesTest.RealContentSurvivesSaveAndRendersTheSame";
  EXPECT_GE(totals.Get(check, "with_contents"), 10);
  EXPECT_GT(totals.Get(check, "cached"), 100);
}

}  // namespace
}  // namespace content_operators_files_test
