// Every page content stream of real PDFs parses into an operator list, saves, and parses
// again to the same list; the inline images of each filter decode to the samples stored
// beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "pdf/cos/document.h"
#include "pdf/cos/operators.h"
#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/cos/startup.h"
#include "pdf/io/file.h"
#include "pdf/io/stringbuffer.h"
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/cos/corpusdocument.h"
#include "tests/pdf/cos/operatorstestutil.h"

namespace cos_operators_files_test {
using namespace Velmora::Mosk;
using namespace Velmora::Mosk::COS;
using namespace Velmora::Mosk::COS::Content;
using namespace Velmora::Mosk::COS::Testing;

namespace {

namespace fs = std::filesystem;

class OperatorsFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(Initialize().GetCode(), 0); }
  void TearDown() override { UnInitialize(); }
};

// The decoded content of every page of `document`, the streams of one page joined by a line
// break. Pages whose content cannot be read are left out.
std::vector<String> PageContents(Document& document) {
  std::vector<String> pages;
  std::set<std::int64_t> visited;
  auto resolve = [&](const ObjectPtr& value) {
    return value && value->IsReference() ? document.ReadIndirectObject(value) : value;
  };
  std::function<void(const ObjectPtr&, int)> walk = [&](const ObjectPtr& reference, int depth) {
    if (!reference || !reference->IsReference() || depth > 64) return;
    if (!visited.insert(reference->GetObjectNumber()).second) return;
    const ObjectPtr node = document.ReadIndirectObject(reference);
    if (!node->IsDictionary()) return;
    if (const ObjectPtr kids = resolve(node->GetDictionary().Get("Kids")); kids && kids->IsArray()) {
      for (const ObjectPtr& kid : kids->GetArray()) walk(kid, depth + 1);
      return;
    }
    const ObjectPtr contents = node->GetDictionary().Get("Contents");
    if (!contents) return;
    std::vector<ObjectPtr> parts;
    if (const ObjectPtr direct = resolve(contents); direct && direct->IsArray()) {
      parts.assign(direct->GetArray().begin(), direct->GetArray().end());
    } else {
      parts.push_back(contents);
    }
    String page;
    try {
      for (const ObjectPtr& part : parts) {
        const ObjectPtr content = resolve(part);
        if (!content || !content->IsStream()) continue;
        document.DecodeIndirectObject(*content);
        if (!page.empty()) page += '\n';
        page += content->GetStreamData();
      }
    } catch (const Error&) {
      return;  // a damaged content stream is the filters' concern, not this test's
    }
    pages.push_back(std::move(page));
  };
  const ObjectPtr root = document.ReadIndirectObjectOrDefault(
      static_cast<std::int64_t>(document.GetRootNumber()), document.GetRootGeneration());
  if (root && root->IsDictionary()) walk(root->GetDictionary().Get("Pages"), 0);
  return pages;
}

// The same for the file at `path`, which must open.
std::vector<String> PageContents(const fs::path& path) {
  auto stream = std::make_shared<IO::File>(path.string(), false, true);
  auto handler = std::make_shared<StandardSecurityHandler>(String());
  Document document(DocumentOptions{}, stream, false, handler, 0);
  return PageContents(document);
}

// Kind, text and contents alike.
bool SameValue(const ObjectPtr& a, const ObjectPtr& b) {
  if (a->GetKind() != b->GetKind() || a->GetText() != b->GetText()) return false;
  if (a->IsReference())
    return a->GetObjectNumber() == b->GetObjectNumber() && a->GetGeneration() == b->GetGeneration();
  if (a->IsArray()) {
    return a->GetArray().GetCount() == b->GetArray().GetCount() &&
           std::equal(a->GetArray().begin(), a->GetArray().end(), b->GetArray().begin(), SameValue);
  }
  if (a->IsDictionary()) {
    const Dictionary& x = a->GetDictionary();
    const Dictionary& y = b->GetDictionary();
    if (x.GetCount() != y.GetCount()) return false;
    for (std::uint32_t i = 0; i < x.GetCount(); ++i) {
      if (x[i].GetKey() != y[i].GetKey() || !SameValue(x[i].GetValue(), y[i].GetValue())) return false;
    }
  }
  return true;
}

// Parses, saves and parses again; the two lists must be equal, and saving the second
// gives the same bytes as saving the first.
void ExpectRoundTrip(const String& content, const std::string& where) {
  SCOPED_TRACE(where);
  Operators first;
  first.Load(std::make_shared<IO::ConstStringBuffer>(&content));
  String saved;
  first.Save(std::make_shared<IO::StringBuffer>(&saved));
  Operators second;
  second.Load(std::make_shared<IO::ConstStringBuffer>(&saved));
  ASSERT_EQ(second.GetOperators().size(), first.GetOperators().size());
  for (std::size_t i = 0; i < first.GetOperators().size(); ++i) {
    const Operator& a = first.GetOperators()[i];
    const Operator& b = second.GetOperators()[i];
    ASSERT_TRUE(
        a.GetName() == b.GetName() && a.GetOperandCount() == b.GetOperandCount() &&
        std::equal(a.GetOperands().begin(), a.GetOperands().end(), b.GetOperands().begin(), SameValue))
        << "operator " << i << ": " << DescribeOperator(a) << " became " << DescribeOperator(b);
  }
  String savedAgain;
  second.Save(std::make_shared<IO::StringBuffer>(&savedAgain));
  EXPECT_TRUE(savedAgain == saved);
}

std::vector<fs::path> PdfsUnder(const fs::path& folder) {
  std::vector<fs::path> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().extension() == ".pdf") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST_F(OperatorsFilesTest, CommittedPdfsSurviveASaveAndReload) {
  int pages = 0, inlineImages = 0;
  for (const char* folder : {"parser", "filters", "imagefilters", "contentops"}) {
    for (const fs::path& file : PdfsUnder(fs::path(QUARLIN_TEST_DATA_DIR) / folder)) {
      if (file.filename() == "encrypted.pdf") continue;  // its user password is not empty
      std::vector<String> contents;
      ASSERT_NO_THROW(contents = PageContents(file)) << file;
      for (std::size_t i = 0; i < contents.size(); ++i) {
        const std::string where = file.string() + " page " + std::to_string(i + 1);
        ASSERT_NO_THROW(ExpectRoundTrip(contents[i], where)) << where;
        Operators list;
        list.Load(std::make_shared<IO::ConstStringBuffer>(&contents[i]));
        for (const Operator& op : list.GetOperators())
          inlineImages += op.GetName() == Operators::kInlineImage;
        ++pages;
      }
    }
  }
  EXPECT_GT(pages, 10);
  EXPECT_GE(inlineImages, 24);
}

// An image's samples, the unused bits at the end of each row of a 1-bit image cleared
// (decoders leave whatever they like there).
std::string Samples(const Operator& image) {
  const String& data = image.GetOperand(1)->GetString();
  std::string samples(data.data(), data.size());
  const Dictionary& entries = image.GetOperand(0)->GetDictionary();
  const ObjectPtr bits = entries.Get("BPC");
  const std::int64_t width = entries.Get("W")->ToInt();
  if (bits && bits->ToInt() == 1 && width % 8 != 0) {
    const std::size_t row = static_cast<std::size_t>((width + 7) / 8);
    const auto keep = static_cast<char>(0xFF << (8 - width % 8));
    for (std::size_t end = row; end <= samples.size(); end += row) samples[end - 1] &= keep;
  }
  return Escaped(samples);
}

// Each filtered image of the fixture is followed by the unfiltered samples it decodes to.
TEST_F(OperatorsFilesTest, InlineImagesOfEachFilterDecodeToTheirSamples) {
  const fs::path file = fs::path(QUARLIN_TEST_DATA_DIR) / "contentops" / "inline-filters.pdf";
  const std::vector<String> contents = PageContents(file);
  ASSERT_EQ(contents.size(), 1u);
  Operators list;
  list.Load(std::make_shared<IO::ConstStringBuffer>(&contents[0]));
  std::vector<Operator> images;
  for (const Operator& op : list.GetOperators()) {
    if (op.GetName() == Operators::kInlineImage) images.push_back(op);
  }
  ASSERT_EQ(images.size(), 20u);
  std::set<std::string> filters;
  for (std::size_t i = 0; i + 1 < images.size(); i += 2) {
    Operator filtered = images[i];
    const std::string entries = Describe(*filtered.GetOperand(0));
    SCOPED_TRACE(entries);
    const bool hasFilter = filtered.GetOperand(0)->GetDictionary().Contains("F");
    EXPECT_EQ(list.DecodeOperator(filtered), hasFilter);
    if (hasFilter) filters.insert(Describe(*images[i].GetOperand(0)->GetDictionary().Get("F")));
    EXPECT_EQ(Samples(filtered), Samples(images[i + 1]));
    EXPECT_EQ(Describe(*filtered.GetOperand(0)), Describe(*images[i + 1].GetOperand(0)));
  }
  EXPECT_EQ(filters.size(), 8u);
}

// Real files of many producers, damaged ones among them: loading either succeeds or fails
// with an error record, and what loads survives a save. Real producers (samples) and files
// made to probe parsers (qpdf, pdfium).
QUARLIN_CORPUS_CHECK_F(OperatorsFilesTest, CorpusPagesSurviveASaveAndReload, "samples", "qpdf", "pdfium") {
  CorpusDocument& opened = OpenCorpusDocument(file);
  if (opened.error) return;  // files that do not open belong to the file-structure tests
  std::vector<String> contents;
  try {
    contents = PageContents(*opened.document);
  } catch (const Error&) {
    return;
  }
  const auto pages = static_cast<std::uint32_t>(contents.size());
  for (std::size_t i = 0; i < contents.size(); ++i) {
    if (!Velmora::Testing::CorpusPageWalked(static_cast<std::uint32_t>(i + 1), pages)) continue;
    Operators list;
    try {
      list.Load(std::make_shared<IO::ConstStringBuffer>(&contents[i]));
    } catch (const Error&) {
      continue;  // damaged content is refused with an error record
    }
    Velmora::Testing::CorpusTally("loaded");
    ExpectRoundTrip(contents[i], file.Path().string() + " page " + std::to_string(i + 1));
  }
}

QUARLIN_CORPUS_TOTALS(OperatorsFilesCorpus) {
  if (!Velmora::Testing::HaveCorpus()) GTEST_SKIP() << "no corpus";
  EXPECT_GT(totals.Get("OperatorsFilesTest.CorpusPagesSurviveASaveAndReload", "loaded"), 1000);
}

}  // namespace
}  // namespace cos_operators_files_test
