// Named destinations looked up through Destination: a real pdflatex file against pdfinfo, a
// fixture pikepdf makes with every form of value, hostile trees, and a save that keeps the
// names as they were.
#include "pdf/dal/nameddestinations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/core/pagetree.h"
#include "pdf/dal/action.h"
#include "pdf/dal/destination.h"
#include "pdf/dal/outline.h"
#include "pdf/dal/page.h"
#include "pdf/typed/document.h"
#include "tests/common/testpaths.h"
#include "tests/pdf/dal/dal_testsupport.h"
#include "tests/pdf/dal/navigationkit.h"
#include "tests/pdf/errorof.h"

namespace Velmora::Mosk::DAL {
namespace nameddestinations_test {

using QuarlinTest::CodeOf;
using Testing::MiniPdf;
using Testing::OpenCore;
using Testing::S;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

// A destination standing for `name` (as a byte string) in the document of `core`.
DestinationPtr Named(const CorePtr& core, const std::string& name) {
  return std::make_shared<Destination>(Sarn::SwapablePtr<Sarn::ByteString>(new Sarn::ByteString(name)), core);
}

// The page number a destination leads to (through its page reference when it has one).
std::int32_t PageOf(const Destination& destination) {
  if (const PageHandle page = destination.GetPage()) return page->GetPageNo();
  return destination.GetPageNo();
}

// The code of the error resolving `name` gives, 0 when it resolves.
std::int32_t ResolveCode(const CorePtr& core, const std::string& name) {
  return CodeOf([&] { (void)PageOf(*Named(core, name)); });
}

// The name of a destination, whichever form it was read in.
std::string NameOf(const Destination& destination) {
  if (!destination.GetName().empty()) return Testing::Std(destination.GetName());
  return Testing::Std(destination.MakeSarnObjectS()->Value);
}

void CollectOutline(const OutlinePtr& parent, std::vector<DestinationPtr>& out) {
  OutlineList kids;
  parent->GetKids(kids);
  for (const OutlinePtr& item : kids) {
    DestinationPtr destination = item->GetDestination();
    if (!destination) {
      if (const ActionPtr action = item->GetAction(); action && action->GetActionType() == Action::kGoTo)
        destination = static_cast<const GoToAction&>(*action).GetDestination();
    }
    if (destination) out.push_back(destination);
    CollectOutline(item, out);
  }
}

class NamedDestinationsTest : public Testing::NavigationTest {
 protected:
  std::filesystem::path Write(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = scratch_.Path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

// ---- a real file: every bookmark of a pdflatex file names its target ----

TEST_F(NamedDestinationsTest, PdflatexOutlineAgreesWithPdfinfo) {
  const std::filesystem::path file = std::filesystem::path(Velmora::Testing::Paths::Corpus()) / "samples" /
                                     "pdflatex-outline.pdf";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "corpus file absent";
  // pdfinfo -dests: "   2 [ XYZ  125  716 null      ] \"section.1\"".
  std::map<std::string, int> expected;
  std::istringstream lines(RunCommand("pdfinfo -dests " + ShellQuote(file.string())));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t open = line.find('"');
    if (open == std::string::npos || line.back() != '"') continue;
    expected[line.substr(open + 1, line.size() - open - 2)] = std::atoi(line.c_str());
  }
  if (expected.empty()) GTEST_SKIP() << "pdfinfo missing";

  const CorePtr core = OpenCore(file);
  std::vector<DestinationPtr> destinations;
  CollectOutline(GetOutline(core), destinations);
  // Nine bookmarks, each << /S /GoTo /D (section.N) >>.
  ASSERT_EQ(destinations.size(), 9u);
  for (const DestinationPtr& destination : destinations) {
    ASSERT_TRUE(destination->IsNamed());
    const std::string name = NameOf(*destination);
    ASSERT_EQ(expected.count(name), 1u) << name;
    EXPECT_EQ(PageOf(*destination), expected[name]) << name;
  }
}

// ---- every form of value, made by pikepdf ----

// Seven pages; the seventh is taken out of the page tree after a destination names it. The
// name tree: root -> two middle nodes -> three leaves; the catalog's Dests dictionary holds
// three more. An outline item and a link name destinations as well. Prints the object numbers
// of the tree's nodes and of the Dests dictionary.
constexpr const char* kFixtureScript = R"(
import pikepdf, sys
from pikepdf import Array, Dictionary, Name, String
pdf = pikepdf.new()
for i in range(7):
    pdf.add_blank_page(page_size=(612, 792))
p = [pdf.pages[i].obj for i in range(7)]
def leaf(pairs):
    names = Array()
    for key, value in pairs:
        names.append(String(key))
        names.append(value)
    return pdf.make_indirect(Dictionary(Names=names, Limits=Array([String(pairs[0][0]), String(pairs[-1][0])])))
leaf1 = leaf([('alpha', Array([p[0], Name.Fit])),
              ('beta', Dictionary(D=Array([p[2], Name.XYZ, 10, 20, 0]))),
              ('chain1', String('chain2'))])
leaf2 = leaf([('chain2', Name('/old')), ('gone', Array([p[6], Name.Fit])),
              ('loopA', String('loopB')), ('loopB', String('loopA'))])
leaf3 = leaf([('zeta', Array([p[5], Name.FitH, 500]))])
mid1 = pdf.make_indirect(Dictionary(Kids=Array([leaf1, leaf2]), Limits=Array([String('alpha'), String('loopB')])))
mid2 = pdf.make_indirect(Dictionary(Kids=Array([leaf3]), Limits=Array([String('zeta'), String('zeta')])))
root = pdf.make_indirect(Dictionary(Kids=Array([mid1, mid2])))
pdf.Root.Names = pdf.make_indirect(Dictionary(Dests=root))
dests = pdf.make_indirect(Dictionary(old=Array([p[3], Name.Fit]), legacy=Array([p[4], Name.XYZ, None, None, None]),
                                    alias=String('zeta')))
pdf.Root.Dests = dests
outlines = pdf.make_indirect(Dictionary(Type=Name.Outlines))
item1 = pdf.make_indirect(Dictionary(Title=String('Beta'), Parent=outlines, Dest=String('beta')))
item2 = pdf.make_indirect(Dictionary(Title=String('Legacy'), Parent=outlines, Dest=Name('/legacy'), Prev=item1))
item3 = pdf.make_indirect(Dictionary(Title=String('Nowhere'), Parent=outlines, Prev=item2,
                                     A=Dictionary(S=Name.GoTo, D=String('nowhere'))))
item1.Next = item2
item2.Next = item3
outlines.First = item1
outlines.Last = item3
outlines.Count = 3
pdf.Root.Outlines = outlines
pdf.pages[0].Annots = pdf.make_indirect(Array([Dictionary(Type=Name.Annot, Subtype=Name.Link,
    Rect=Array([0, 0, 10, 10]), Dest=String('zeta'))]))
del pdf.pages[6]
pdf.save(sys.argv[1])
print(' '.join(str(o.objgen[0]) for o in (root, mid1, mid2, leaf1, leaf2, leaf3, dests)))
)";

class NamedDestinationsFixtureTest : public NamedDestinationsTest {
 protected:
  // The fixture's path (made once per process), and the object numbers its script printed;
  // empty without pikepdf.
  static std::filesystem::path MakeFixture(std::vector<int>& objects) {
    static std::vector<int> printed;
    static const std::filesystem::path path = [] {
      if (!Testing::HavePikepdf()) return std::filesystem::path();
      const std::filesystem::path made = std::filesystem::path(Velmora::Testing::SharedScratch()) / "named.pdf";
      std::istringstream out(RunCommand("/usr/bin/python3 -c " + ShellQuote(kFixtureScript) + " " +
                                        ShellQuote(made.string())));
      for (int number = 0; out >> number;) printed.push_back(number);
      return printed.size() == 7 ? made : std::filesystem::path();
    }();
    objects = printed;
    return path;
  }
};

TEST_F(NamedDestinationsFixtureTest, EachFormGivesItsPageOrAClearError) {
  std::vector<int> objects;
  const std::filesystem::path path = MakeFixture(objects);
  if (path.empty()) GTEST_SKIP() << "pikepdf missing";
  const CorePtr core = OpenCore(path);
  struct Case {
    const char* name;
    std::int32_t page;  // 0: an error
    std::int32_t code;
  };
  const Case cases[] = {
      {"alpha", 1, 0},                       // a leaf under a middle node
      {"beta", 3, 0},                        // a dictionary with D
      {"zeta", 6, 0},                        // the last leaf
      {"legacy", 5, 0},                      // only in the catalog's Dests dictionary
      {"chain1", 4, 0},                      // chain1 -> (chain2) -> /old in the dictionary
      {"alias", 6, 0},                       // from the dictionary back to the tree
      {"gone", 0, ERR_OBJECT_NOT_FOUND},     // its page is no longer in the page tree
      {"nowhere", 0, ERR_OBJECT_NOT_FOUND},  // in neither
      {"loopA", 0, ERR_OBJECT_NOT_FOUND},    // a chain back to itself
      {"", 0, ERR_OBJECT_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.code == 0) {
      EXPECT_EQ(PageOf(*Named(core, c.name)), c.page);
    } else {
      EXPECT_EQ(ResolveCode(core, c.name), c.code);
    }
  }
  // The name is in the error's text; the page of a named destination is by reference.
  try {
    (void)Named(core, "nowhere")->GetPage();
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(e.GetDescription().find("nowhere"), std::string::npos) << e.ToString();
  }
  const DestinationPtr beta = Named(core, "beta");
  EXPECT_EQ(beta->GetPageNo(), 0);
  EXPECT_EQ(beta->GetView(), Sarn::Destination::kXYZ);
  EXPECT_EQ(beta->GetLeft(), 10);
  EXPECT_EQ(beta->GetTop(), 20);
  EXPECT_EQ(Named(core, "zeta")->GetView(), Sarn::Destination::kFitH);
  EXPECT_EQ(Named(core, "zeta")->GetTop(), 500);
  // A name object looks in the same places as a string.
  EXPECT_EQ(PageOf(Destination(Sarn::SwapablePtr<Sarn::Name>(new Sarn::Name("alpha")), core)), 1);
}

TEST_F(NamedDestinationsFixtureTest, AnswersFollowTheDocumentsChanges) {
  std::vector<int> objects;
  const std::filesystem::path path = MakeFixture(objects);
  if (path.empty()) GTEST_SKIP() << "pikepdf missing";
  const CorePtr core = OpenCore(path);
  const DestinationPtr legacy = Named(core, "legacy");
  EXPECT_EQ(PageOf(*legacy), 5);
  // Point /legacy of the catalog's Dests at page 2.
  auto catalog = core->GetCatalog();
  auto dests = catalog->Dests;
  dests.MakeWritable();
  Sarn::SwapablePtr<Sarn::Destination> second(new Sarn::Destination());
  second->Page = FindPage(catalog->Pages, 2);
  second->Fit = Sarn::Destination::kFit;
  dests->First.insert_or_assign(S("legacy"), second);
  EXPECT_EQ(PageOf(*legacy), 2);
}

TEST_F(NamedDestinationsFixtureTest, PdfoutlineListsBookmarksAndLinks) {
  std::vector<int> objects;
  const std::filesystem::path path = MakeFixture(objects);
  if (path.empty()) GTEST_SKIP() << "pikepdf missing";
  const std::string tool = std::string(Velmora::Testing::Paths::BuildTree()) + "/tests/pdfoutline";
  EXPECT_EQ(RunCommand(ShellQuote(tool) + " " + ShellQuote(path.string())),
            "OUTLINE 1 \"Beta\" page=3\n"
            "OUTLINE 1 \"Legacy\" page=5\n"
            "OUTLINE 1 \"Nowhere\" error=ERR_OBJECT_NOT_FOUND\n"
            "LINK 1 0 page=6\n");
}

// Resolving and saving writes every name and every named-destination object as it was read.
TEST_F(NamedDestinationsFixtureTest, SaveKeepsTheNamesAsRead) {
  std::vector<int> objects;
  const std::filesystem::path path = MakeFixture(objects);
  if (path.empty()) GTEST_SKIP() << "pikepdf missing";
  if (!Velmora::Testing::HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  const std::filesystem::path saved = scratch_.Path() / "saved.pdf";
  {
    const CorePtr core = OpenCore(path);
    std::vector<DestinationPtr> destinations;
    CollectOutline(GetOutline(core), destinations);
    for (const DestinationPtr& destination : destinations) (void)CodeOf([&] { (void)PageOf(*destination); });
    for (const char* name : {"alpha", "beta", "chain1", "gone", "legacy", "zeta"})
      (void)CodeOf([&] { (void)PageOf(*Named(core, name)); });
    // A title changes so that the outline is written from its typed objects.
    OutlineList kids;
    GetOutline(core)->GetKids(kids);
    kids[0]->SetTitle(u"Beta!");
    Testing::SaveCopy(core, saved);
  }
  const auto show = [](const std::filesystem::path& file, const std::string& object) {
    return RunCommand("qpdf --show-object=" + object + " " + ShellQuote(file.string()));
  };
  for (const int object : objects) {
    const std::string before = show(path, std::to_string(object));
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(show(saved, std::to_string(object)), before) << "object " << object;
  }
  const std::string outline = Testing::Pikepdf(
      saved, "o = pdf.Root.Outlines.First\nwhile o is not None:\n"
             "    print(repr(o.get('/Dest')), repr(o.get('/A', {}).get('/D')))\n    o = o.get('/Next')\n");
  EXPECT_EQ(outline,
            "pikepdf.String(\"beta\") None\n"
            "pikepdf.Name(\"/legacy\") None\n"
            "None pikepdf.String(\"nowhere\")\n");
}

// ---- hostile trees: bounded, never a crash ----

// A catalog over one page (object 3) whose Names/Dests is object 4, followed by `nodes`.
std::string TreeFile(const std::vector<std::string>& nodes) {
  MiniPdf pdf;
  pdf.Add("<< /Type /Catalog /Pages 2 0 R /Names << /Dests 4 0 R >> >>");
  pdf.Add("<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>");
  pdf.Add("<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] >>");
  for (const std::string& node : nodes) pdf.Add(node);
  return pdf.Bytes(1);
}

std::string Key(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "k%06d", i);
  return text;
}

TEST_F(NamedDestinationsTest, LoopsAndDepthEndInAStructureError) {
  // 4 -> 5 -> 4 through Kids, Limits enclosing the key on the way.
  const CorePtr loop = OpenCore(Write("loop.pdf", TreeFile({"<< /Kids [ 5 0 R ] >>",
                                                            "<< /Kids [ 4 0 R ] /Limits [ (a) (z) ] >>"})));
  EXPECT_EQ(ResolveCode(loop, "m"), ERR_PDF_STRUCTURE);
  EXPECT_EQ(ResolveCode(loop, "m"), ERR_PDF_STRUCTURE);  // the answer cached
  // 10,000 levels, the leaf at the bottom.
  std::vector<std::string> nodes;
  constexpr int kLevels = 10000;
  for (int i = 0; i < kLevels; ++i)
    nodes.push_back("<< /Kids [ " + std::to_string(5 + i) + " 0 R ] /Limits [ (a) (z) ] >>");
  nodes.push_back("<< /Names [ (m) [ 3 0 R /Fit ] ] /Limits [ (m) (m) ] >>");
  const CorePtr deep = OpenCore(Write("deep.pdf", TreeFile(nodes)));
  EXPECT_EQ(ResolveCode(deep, "m"), ERR_PDF_STRUCTURE);
}

TEST_F(NamedDestinationsTest, WrongLimitsAndOtherKeysDoNotHideANameOrBreakTheWalk) {
  const CorePtr core = OpenCore(Write(
      "limits.pdf",
      TreeFile({"<< /Kids [ 5 0 R 6 0 R 7 0 R 8 0 R ] >>",
                // Limits that leave out the key the leaf holds.
                "<< /Names [ (m) [ 3 0 R /Fit ] ] /Limits [ (a) (b) ] >>",
                // Limits that enclose the key of another leaf.
                "<< /Names [ (c) [ 3 0 R /Fit ] ] /Limits [ (c) (z) ] >>",
                // Reversed limits, and none at all.
                "<< /Names [ (x) [ 3 0 R /Fit ] ] /Limits [ (z) (w) ] >>",
                "<< /Names [ /n [ 3 0 R /Fit ] 42 [ 3 0 R /Fit ] (y) [ 3 0 R /Fit ] (odd) ] >>"})));
  for (const char* name : {"m", "c", "x", "y"}) EXPECT_EQ(ResolveCode(core, name), 0) << name;
  // Keys that are not strings name nothing; neither does the last element of an odd Names.
  for (const char* name : {"n", "42", "odd", "q"}) EXPECT_EQ(ResolveCode(core, name), ERR_OBJECT_NOT_FOUND) << name;
}

TEST_F(NamedDestinationsTest, TwoHundredThousandLeaves) {
  // One leaf of 200,000 pairs in key order, under a root.
  constexpr int kPairs = 200000;
  std::string names;
  names.reserve(std::size_t{kPairs} * 24);
  for (int i = 0; i < kPairs; ++i) names += "(" + Key(i) + ") [ 3 0 R /Fit ]\n";
  const CorePtr core = OpenCore(Write(
      "wide.pdf", TreeFile({"<< /Kids [ 5 0 R ] >>", "<< /Names [ " + names + "] /Limits [ (" + Key(0) + ") (" +
                                                         Key(kPairs - 1) + ") ] >>"})));
  for (const int i : {0, 1, 99999, 123456, 199999}) EXPECT_EQ(PageOf(*Named(core, Key(i))), 1) << i;
  // A miss looks at every pair once.
  EXPECT_EQ(ResolveCode(core, "k2"), ERR_OBJECT_NOT_FOUND);
}

}  // namespace nameddestinations_test
}  // namespace Velmora::Mosk::DAL
