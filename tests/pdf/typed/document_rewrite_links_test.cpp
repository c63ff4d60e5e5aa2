// A page crowded with links, each tagged by a structure element of its own, as tagged
// exports of long indexes and tables come: every object loaded and made writable, saved into
// a copy and the whole file rewritten, as a change of security handler saves it. The rewrite
// must keep every annotation and every element with the links between them, as qpdf reads
// them.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "pdf/io/file.h"
#include "pdf/typed/document.h"
#include "pdf/typed/startup.h"
#include "pdf/typed/stub.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/corpus/pythonoracle.h"
#include "tests/pdf/cos/documenttestutil.h"
#include "tests/pdf/io/scratchfolder.h"

namespace Velmora::Mosk::Sarn {
namespace {

namespace fs = std::filesystem;
using Velmora::Testing::HaveTool;
using Velmora::Testing::RunPython;
using Velmora::Testing::WriteFile;

constexpr int kCrowdedLinks = 32768;

// Catalog 1, pages 2, the page 3, the structure tree root 4, its Document element 5, the
// parent tree 6, the page's content 7; then the links from 8, each with its StructParent and
// URI, and their Link elements, each marking its link through an object reference.
std::string CrowdedLinksPdf() {
  COS::Testing::PdfBuilder pdf;
  pdf.header = "%PDF-1.7\n";
  const int firstLink = 8, firstElement = firstLink + kCrowdedLinks;
  std::string annots, kids, nums;
  for (int i = 0; i < kCrowdedLinks; ++i) {
    annots += std::to_string(firstLink + i) + " 0 R ";
    kids += std::to_string(firstElement + i) + " 0 R ";
    nums += std::to_string(i) + " " + std::to_string(firstElement + i) + " 0 R ";
  }
  pdf.Add(1, "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 4 0 R /MarkInfo << /Marked true >> >>");
  pdf.Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Add(3,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 7 0 R /Annots [" + annots + "] >>");
  pdf.Add(4, "<< /Type /StructTreeRoot /K 5 0 R /ParentTree 6 0 R /ParentTreeNextKey " +
                 std::to_string(kCrowdedLinks) + " >>");
  pdf.Add(5, "<< /Type /StructElem /S /Document /P 4 0 R /K [" + kids + "] >>");
  pdf.Add(6, "<< /Nums [" + nums + "] >>");
  const std::string content = "BT /F1 12 Tf 72 720 Td (Index) Tj ET";
  pdf.Add(7, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  for (int i = 0; i < kCrowdedLinks; ++i) {
    const int x = 10 + (i % 128) * 4, y = 10 + (i / 128) * 3;
    pdf.Add(firstLink + i, "<< /Type /Annot /Subtype /Link /Rect [" + std::to_string(x) + " " +
                               std::to_string(y) + " " + std::to_string(x + 3) + " " + std::to_string(y + 2) +
                               "] /Border [0 0 0] /StructParent " + std::to_string(i) +
                               " /A << /S /URI /URI (https://example.org/" + std::to_string(i) + ") >> >>");
  }
  for (int i = 0; i < kCrowdedLinks; ++i) {
    pdf.Add(firstElement + i, "<< /Type /StructElem /S /Link /P 5 0 R /Pg 3 0 R /K << /Type /OBJR /Obj " +
                                  std::to_string(firstLink + i) + " 0 R >> >>");
  }
  return pdf.Build();
}

// From qpdf's JSON of the file's objects: the page's links with distinct URIs, the Document element's kids that are
// Link elements marking one of those links and pointing back at their parent and page, the
// links reached through the parent tree under their own StructParent, and the links marked
// by exactly one element.
constexpr const char* kCrowdedLinksScript = R"PY(
import json, sys
with open(sys.argv[1], encoding="utf-8") as f:
    doc = json.load(f)["qpdf"][1]
def get(ref):
    o = doc.get("obj:" + ref)
    if o is None: return None
    return o["value"] if "value" in o else o["stream"]["dict"]
root = get(doc["trailer"]["value"]["/Root"])
pageref = get(root["/Pages"])["/Kids"][0]
page = get(pageref)
links = {r: get(r) for r in page.get("/Annots", []) if get(r).get("/Subtype") == "/Link"}
uris = {a["/A"]["/URI"] for a in links.values()}
tree = get(root["/StructTreeRoot"])
docref = tree["/K"]
marked = {}
elements = 0
for ref in get(docref)["/K"]:
    e = get(ref)
    if e.get("/S") != "/Link" or e.get("/P") != docref or e.get("/Pg") != pageref: continue
    k = e["/K"]
    if k.get("/Type") != "/OBJR" or k.get("/Obj") not in links: continue
    elements += 1
    marked[k["/Obj"]] = marked.get(k["/Obj"], 0) + 1
nums = get(tree["/ParentTree"])["/Nums"]
parents = sum(1 for key, ref in zip(nums[0::2], nums[1::2])
              if links.get(get(ref)["/K"]["/Obj"], {}).get("/StructParent") == key)
print("links", len(links), "uris", len(uris), "elements", elements, "parent-tree", parents,
      "marked-once", sum(1 for n in marked.values() if n == 1))
)PY";

// qpdf writes the objects' JSON (as under the "qpdf" key of `qpdf --json=2`) into a file of its
// own: to a pipe, qpdf writes the 26 MB of this file's JSON in a million small writes, which
// cost more than reading the file.
std::string CrowdedLinksSummary(const fs::path& pdf) {
  const fs::path json = fs::path(pdf).replace_extension(".json");
  EXPECT_TRUE(Velmora::Testing::ExitsWith("qpdf --json-output=2 --json-stream-data=none " +
                                          Velmora::Testing::ShellQuote(pdf) + " " +
                                          Velmora::Testing::ShellQuote(json),
                                          {0, 3}))
      << pdf;
  int status = -1;
  const std::string summary = RunPython(kCrowdedLinksScript, "", {json.string()}, &status);
  EXPECT_EQ(status, 0) << summary;
  fs::remove(json);
  return summary;
}

class RewriteCrowdedLinksTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Initialize(scratch_.Slash()).IsEmpty()); }
  void TearDown() override { EXPECT_TRUE(UnInitialize().IsEmpty()); }

  QuarlinTest::ScratchFolder scratch_;
  QuarlinTest::ScratchFolder files_;
};

TEST_F(RewriteCrowdedLinksTest, EveryLinkAndElementSurvivesAFullRewrite) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  const fs::path source = files_.Path() / "links.pdf";
  WriteFile(source, CrowdedLinksPdf());
  const std::string all = std::to_string(kCrowdedLinks);
  const std::string expected = "links " + all + " uris " + all + " elements " + all + " parent-tree " + all +
                               " marked-once " + all + "\n";
  ASSERT_EQ(CrowdedLinksSummary(source), expected);

  const fs::path copy = files_.Path() / "copy.pdf", rewritten = files_.Path() / "rewritten.pdf";
  {
    Document doc(std::make_shared<IO::File>(source.string(), false, true), nullptr, nullptr, 10);
    ASSERT_GE(doc.GetObjectCount(), std::size_t(2 * kCrowdedLinks + 7));
    for (std::size_t i = 0; i < doc.GetObjectCount(); ++i) {
      SwapablePtr<Stub> handle(doc.GetTableEntry(i));
      handle.MakeWritable();
    }
    doc.SaveTo(std::make_shared<IO::File>(copy.string(), true, false));
    doc.RewriteTo(std::make_shared<IO::File>(rewritten.string(), true, false));
  }
  EXPECT_EQ(CrowdedLinksSummary(copy), expected);
  EXPECT_EQ(CrowdedLinksSummary(rewritten), expected);
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
