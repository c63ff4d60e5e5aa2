// Name trees and transitions on real files, with poppler and qpdf as oracles: the named
// destinations of Ghostscript, LibreOffice, hand-written and corpus files as pdfinfo lists
// them, attachments as pdfdetach and qpdf list them, a tree holding a refused pair changed
// and saved, slide transitions written back unchanged, and every tree node of the corpus
// through the round-trip kit (a corpus check, one file at a time).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/io/file.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/document.h"
#include "pdf/typed/navigation/dictionaryname.h"
#include "pdf/typed/navigation/dictionarytransition.h"
#include "pdf/typed/startup.h"
#include "pdf/typed/structure/dictionarywebcaptureinformation.h"
#include "pdf/util.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/cos/filters/minijson.h"
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/io/scratchfolder.h"
#include "tests/pdf/typed/navigation/nametreewalk.h"
#include "tests/pdf/typed/qpdfjsonoracle.h"
#include "tests/pdf/typed/roundtripkit.h"
#include "tests/pdf/typed/storefiles.h"
#include "tests/pdf/typed/testsupport.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::OpenStore;
using Testing::CatalogOf;
using Testing::Utf8;
using Testing::Corpus;
using Testing::NavigationFixture;

namespace fs = std::filesystem;
using COS::Filter::Testing::Json;
using COS::Filter::Testing::JsonReader;
using Velmora::Testing::HaveTool;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

using FileSpecPtr = SwapablePtr<Dictionary_Filespec>;
using NamedPage = std::pair<std::string, int>;

// The same keys with the same values, in any order.
// Keys in `skip` are compared by presence only.
std::string EntriesDiffer(const COS::ObjectPtr& a, const COS::ObjectPtr& b,
                          const std::set<std::string>& skip = {}) {
  // With equal counts it is enough to look up each key of `a` in `b`: an extra key in `b` would
  // mean that one of `a` is missing there. The result is empty when they agree, else the first
  // differing key, or both texts when the counts differ.
  if (a->GetDictionary().GetCount() != b->GetDictionary().GetCount())
    return Testing::Show(a) + " / " + Testing::Show(b);
  for (const COS::Dictionary::Entry& entry : a->GetDictionary()) {
    const COS::ObjectPtr other = b->GetDictionary().Get(entry.GetKey());
    if (!other) return ToStdString(entry.GetKey());
    // A skipped key has already been required to exist by the line before; just its value is left
    // uncompared.
    if (!skip.count(ToStdString(entry.GetKey())) && Testing::Show(other) != Testing::Show(entry.GetValue()))
      return ToStdString(entry.GetKey());
  }
  return "";
}

// Sets the library up and shuts it down around each test. Documents are local to the test bodies
// and so are closed before TearDown, while the folders, being members, last until after it.
class NameTreesFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Initialize(scratch_.Slash()).IsEmpty()); }
  void TearDown() override { EXPECT_TRUE(UnInitialize().IsEmpty()); }

  QuarlinTest::ScratchFolder scratch_;
  QuarlinTest::ScratchFolder files_;
};

// Page object numbers in page order, as qpdf finds them.
std::map<std::int64_t, int> PageNumbers(const fs::path& path) {
  const Json json = JsonReader::Parse(Testing::QpdfJson(path));
  // Maps an object number to a page number counted from 1. Iterating over it goes by object
  // number, which need not be page order; the transitions test depends on that order for its list
  // of styles.
  std::map<std::int64_t, int> pages;
  int number = 0;
  // atoll reads the leading digits, so "12 0 R" is filed under 12. The generation is ignored.
  for (const Json& page : json.Find("pages")->items)
    pages[std::atoll(page.Find("object")->text.c_str())] = ++number;
  return pages;
}

// ---- Named destinations ----

// pdfinfo's named destinations: each name with its page.
std::set<NamedPage> PdfinfoDests(const fs::path& path) {
  // A set, because pdfinfo and the typed walk may list the names in different orders. Repeats of a
  // name on the same page fall together.
  std::set<NamedPage> out;
  std::istringstream lines(Testing::CachedTool("pdfinfo -dests " + ShellQuote(path), path, "pdfinfo"));
  std::string line;
  std::getline(lines, line);  // the heading
  while (std::getline(lines, line)) {
    // The bracket closes the destination and the name follows in quotes. The line `   3 [ Fit ]
    // "intro"` gives the pair ("intro", 3).
    const std::size_t close = line.find(']');
    const std::size_t open = line.find('"', close);
    // Taken from the end of the line, so a name that itself contains a quote is kept whole.
    const std::size_t end = line.rfind('"');
    // Lines without a bracket or without two quotes are skipped. A missing bracket makes the quote
    // search start past the end and fail too, so the positions are not used before this test.
    if (close == std::string::npos || open == std::string::npos || end <= open) continue;
    // atoi skips the leading spaces and stops after the page number that opens the line.
    out.emplace(line.substr(open + 1, end - open - 1), std::atoi(line.c_str()));
  }
  return out;
}

int PageOf(const std::map<std::int64_t, int>& pages, const Destination& destination) {
  // Without a page object the destination holds a page index counted from 0, so an index of 4 is
  // page 5. The result 0 stands for no page, both for a null page and for an object that is not in
  // the page list.
  if (destination.Page.IsNull())
    return destination.PageIsNull ? 0 : static_cast<int>(destination.PageNumber) + 1;
  const auto it = pages.find(destination.Page.GetObjNum());
  return it == pages.end() ? 0 : it->second;
}

// The named destinations the typed objects give: the Dests name tree, walked, and the
// catalog's Dests dictionary of older writers.
std::set<NamedPage> TypedDests(Document& doc, const std::map<std::int64_t, int>& pages, int& treeNames) {
  // Both places are gathered into one set, so a name found in the tree and in the dictionary with
  // the same page counts once.
  std::set<NamedPage> out;
  SwapablePtr<Dictionary_Catalog> catalog = CatalogOf(doc);
  // Set before the null checks, so a file without a tree reports 0.
  treeNames = 0;
  if (catalog->Names.IsNotNull() && catalog->Names->Dests.IsNotNull()) {
    EXPECT_TRUE(
        Testing::WalkNameTree(catalog->Names->Dests, [&](const Dictionary_Name::DestinationTree::Pair& pair) {
          // Counts each pair walked, even one that yields no destination, so the caller learns
          // whether the tree was used at all.
          ++treeNames;
          // A name leads either straight to a destination or to a dictionary that holds it under
          // D. The pair keeps the two forms in separate members, and one with neither adds nothing
          // to the result.
          if (pair.second.IsNotNull()) {
            out.emplace(ToStdString(pair.first), PageOf(pages, *pair.second));
          } else if (pair.second2.IsNotNull() && pair.second2->D.IsNotNull()) {
            out.emplace(ToStdString(pair.first), PageOf(pages, *pair.second2->D));
          }
        }));
  }
  // The older dictionary has the same two forms, kept as two collections: First for destinations,
  // Second for dictionaries with a D.
  if (catalog->Dests.IsNotNull()) {
    for (const auto& [name, destination] : catalog->Dests->First)
      out.emplace(ToStdString(name), PageOf(pages, *destination));
    for (const auto& [name, dictionary] : catalog->Dests->Second)
      if (dictionary->D.IsNotNull()) out.emplace(ToStdString(name), PageOf(pages, *dictionary->D));
  }
  return out;
}

TEST_F(NameTreesFilesTest, EveryNamedDestinationIsOnThePagePdfinfoGives) {
  if (!HaveTool("pdfinfo") || !HaveTool("qpdf")) GTEST_SKIP() << "pdfinfo or qpdf missing";
  struct Source {
    fs::path path;
    bool tree;  // the names stand in a Dests name tree (else in the catalog's Dests)
  };
  const Source sources[] = {
      {NavigationFixture("dests-pdfmark.pdf"), true},
      {NavigationFixture("nametrees.pdf"), true},
      // LibreOffice writes its named destinations into the catalog's Dests dictionary.
      {NavigationFixture("dests-writer.pdf"), false},
      {Corpus("samples/GeoTopo-komprimiert.pdf"), true},
      {Corpus("samples/pdflatex-outline.pdf"), true},
      {Corpus("pdfminer/contrib__pagelabels.pdf"), true},
      {Corpus("pdfminer/samples__simple5.pdf"), true},
  };
  int done = 0;
  for (const Source& source : sources) {
    if (!fs::exists(source.path)) continue;
    ++done;
    SCOPED_TRACE(source.path.filename().string());
    const std::set<NamedPage> expected = PdfinfoDests(source.path);
    // Two empty sets would compare equal, so pdfinfo has to list something for the comparison to
    // mean anything.
    ASSERT_FALSE(expected.empty());
    std::unique_ptr<Document> doc = OpenStore(source.path);
    int treeNames = 0;
    EXPECT_EQ(TypedDests(*doc, PageNumbers(source.path), treeNames), expected);
    // Has to come after TypedDests, which fills the count. It shows that the names were found in
    // the expected place, which the merged set cannot tell.
    EXPECT_EQ(treeNames > 0, source.tree);
  }
  // Three is the number of navigation fixtures at the head of the list. With fewer files the test
  // reports itself skipped instead of passing on little.
  if (done < 3) GTEST_SKIP() << "fixtures missing";
}

TEST_F(NameTreesFilesTest, AThreeLevelTreeIsRewrittenUnchanged) {
  const fs::path path = NavigationFixture("nametrees.pdf");
  std::unique_ptr<Document> doc = OpenStore(path);
  SwapablePtr<Dictionary_Name> names = CatalogOf(*doc)->Names;
  ASSERT_TRUE(names.IsNotNull());
  // Every node, read typed and written, equals its source.
  int nodes = 0;
  // Used as a stack: a node is taken from the back and its kids are added there, so the nodes are
  // visited depth first with the last kid before its siblings. The order does not matter for
  // comparing node by node.
  std::vector<SwapablePtr<Dictionary_Name::DestinationTree>> pending{names->Dests};
  // The limit ends the loop should the kids ever form a circle; the node count checked afterwards
  // would then fail.
  while (!pending.empty() && nodes < 100) {
    SwapablePtr<Dictionary_Name::DestinationTree> node = pending.back();
    pending.pop_back();
    // The node's source is fetched by its object number, which a direct node does not have.
    ASSERT_TRUE(node.IsIndirect());
    ++nodes;
    COS::ObjectPtr source;
    ASSERT_TRUE(
        doc->FetchHeader(COS::Object::NewReference(node.GetObjNum(), node.GetGenNum()), source).IsEmpty());
    // EntriesDiffer ignores key order, so the writer may arrange a node differently from the
    // source as long as the entries agree.
    EXPECT_EQ(EntriesDiffer(node->SaveSerialize(), source), "") << Testing::Show(node->SaveSerialize()) << " / " << Testing::Show(source);
    for (const auto& kid : node->Kids) pending.push_back(kid);
  }
  EXPECT_EQ(nodes, 6);
  std::vector<std::string> keys;
  // Walked again from the root, since the loop above looks at nodes singly and takes the kids
  // backwards. This checks that the walk reaches all the levels and gives the keys in ascending
  // order.
  Testing::WalkNameTree(names->Dests, [&](const auto& pair) { keys.push_back(ToStdString(pair.first)); });
  EXPECT_EQ(keys, (std::vector<std::string>{"a1", "a2", "b1", "b2", "c1"}));
}

// ---- Attachments ----

// A key as qpdf shows it: a key with a byte-order mark is UTF-16 text.
std::string KeyText(const Mosk::String& key) {
  // The bytes FE FF mark big-endian UTF-16. A key without them, or too short to hold them, is
  // returned byte for byte.
  if (key.size() < 2 || static_cast<unsigned char>(key[0]) != 0xFE ||
      static_cast<unsigned char>(key[1]) != 0xFF)
    return ToStdString(key);
  std::u16string units;
  // Starts after the mark and joins two bytes at a time, high byte first: 00 41 becomes U+0041,
  // "A". An odd byte at the end has no partner and is left out.
  for (std::size_t i = 2; i + 1 < key.size(); i += 2)
    units.push_back(static_cast<char16_t>((static_cast<unsigned char>(key[i]) << 8) |
                                          static_cast<unsigned char>(key[i + 1])));
  return ToStdString(Util::U16ToU8(units));
}

std::vector<std::string> TreeKeys(Document& doc, std::vector<std::string>* fileNames = nullptr) {
  std::vector<std::string> keys;
  SwapablePtr<Dictionary_Catalog> catalog = CatalogOf(doc);
  // A file without attachments gives an empty list; the caller's fileNames is then left untouched.
  if (catalog->Names.IsNull() || catalog->Names->EmbeddedFiles.IsNull()) return keys;
  Testing::WalkNameTree(catalog->Names->EmbeddedFiles,
                        [&](const Dictionary_Name::FilespecTree::Pair& pair) {
                          keys.push_back(KeyText(pair.first));
                          if (!fileNames) return;
                          std::string name;
                          // UF is preferred and F is the fallback. A refused pair has no file
                          // specification and keeps the empty name.
                          if (pair.second.IsNotNull())
                            name = pair.second->UF.IsNotNull()  ? Utf8(pair.second->UF->Value)
                                   : pair.second->F.IsNotNull() ? ToStdString(pair.second->F->Value)
                                                                : "";
                          // Pushed for an empty name as well, so that entry i of fileNames belongs
                          // to key i.
                          fileNames->push_back(name);
                        });
  return keys;
}

// pdfdetach's file names, in its order.
std::vector<std::string> PdfdetachNames(const fs::path& path) {
  std::vector<std::string> names;
  std::istringstream lines(Testing::CachedTool("pdfdetach -list " + ShellQuote(path), path, "pdfdetach"));
  std::string line;
  std::getline(lines, line);  // "N embedded files"
  while (std::getline(lines, line)) {
    // The first colon ends the entry's number; later ones belong to the file name. In "1:
    // notes.txt" the colon is at 1, so the name starts at 3, past the space.
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    // A line that ends right at the colon has no name. Without the length test substr would be
    // given a start beyond the end and throw.
    names.push_back(colon + 2 <= line.size() ? line.substr(colon + 2) : "");
  }
  return names;
}

// qpdf's attachment keys, from its JSON of the file.
std::vector<std::string> QpdfAttachmentKeys(const std::string& qpdfJson) {
  const Json json = JsonReader::Parse(qpdfJson);
  std::vector<std::string> keys;
  // The keys keep the order of the parsed members, and the callers compare them as lists, so order
  // counts as well as content.
  for (const auto& [key, value] : json.Find("attachments")->members) keys.push_back(key);
  return keys;
}

TEST_F(NameTreesFilesTest, AttachmentNamesAreThoseQpdfAndPdfdetachList) {
  if (!HaveTool("pdfdetach") || !HaveTool("qpdf")) GTEST_SKIP() << "pdfdetach or qpdf missing";
  int done = 0;
  for (const fs::path& path :
       {NavigationFixture("attachments.pdf"), NavigationFixture("nametrees.pdf"), Corpus("samples/with-attachment.pdf"),
        Corpus("pdfium/embedded_attachments.pdf"), Corpus("qpdf/copy-attachments-2.pdf")}) {
    if (!fs::exists(path)) continue;
    ++done;
    SCOPED_TRACE(path.filename().string());
    std::unique_ptr<Document> doc = OpenStore(path);
    std::vector<std::string> fileNames;
    const std::vector<std::string> keys = TreeKeys(*doc, &fileNames);
    ASSERT_FALSE(keys.empty());
    // Keys and file names are checked against different tools: the key is the name in the tree,
    // the file name comes from the specification it leads to, and the two may differ.
    EXPECT_EQ(keys, QpdfAttachmentKeys(Testing::QpdfJson(path)));
    EXPECT_EQ(fileNames, PdfdetachNames(path));
  }
  // Two of the sources are navigation fixtures; the others come from the corpus and may be absent.
  if (done < 2) GTEST_SKIP() << "fixtures missing";
}

TEST_F(NameTreesFilesTest, ATreeWithARefusedPairIsChangedAndSaved) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  const fs::path path = files_.Path() / "refused.pdf";
  // The document is later saved over its own file, so the test works on a copy and the fixture
  // stays unchanged.
  fs::copy_file(NavigationFixture("attachments-refused.pdf"), path);
  {
    std::unique_ptr<Document> doc = OpenStore(path, "", false);
    SwapablePtr<Dictionary_Catalog> catalog = CatalogOf(*doc);
    // The path to the changed list is made writable from the top down. A direct member is part of
    // the object that holds it, so just those with an object of their own need the call.
    catalog.MakeWritable();
    if (catalog->Names.IsIndirect()) catalog->Names.MakeWritable();
    auto& root = catalog->Names->EmbeddedFiles;
    ASSERT_TRUE(root.IsNotNull());
    if (root.IsIndirect()) root.MakeWritable();
    auto& pairs = root->Names;
    ASSERT_EQ(pairs.size(), 3u);
    // The refused pair has no typed value but still takes its place in the list. What was read of
    // it is held in `carried`, and its key must be present again in the saved file.
    EXPECT_TRUE(pairs[1].second.IsNull());
    ASSERT_TRUE(pairs[1].carried);
    // One attachment removed before the refused pair, one added after it.
    pairs.erase(pairs.begin());
    // After the erase the refused pair is at index 0 and "second.txt" at 1; the new pair goes
    // behind them.
    FileSpecPtr spec(new Dictionary_Filespec());
    spec->F = SwapablePtr<String>(new String("third.txt"));
    // Gives the file specification an object of its own before the tree refers to it.
    doc->AddNewObject(spec);
    // A name tree's keys must be in ascending order for lookups to work. Adding at the end keeps
    // that, as "refused" < "second.txt" < "third.txt".
    pairs.push_back({Mosk::String("third.txt"), spec, nullptr});
    // Writes to the path the document was opened from. The block then ends, so the file is closed
    // before qpdf reads it.
    doc->Save();
  }
  int status = -1;
  RunCommand("qpdf --check " + ShellQuote(path), &status);
  EXPECT_EQ(status, 0);
  // The first key is gone, the new one is there, and the refused one has survived a rewrite of the
  // list it stands in.
  EXPECT_EQ(QpdfAttachmentKeys(Testing::FreshQpdfJson(path)),
            (std::vector<std::string>{"refused", "second.txt", "third.txt"}));
  // Opened anew, so the keys come from the saved bytes and not from the objects changed in memory.
  std::unique_ptr<Document> doc = OpenStore(path);
  EXPECT_EQ(TreeKeys(*doc), (std::vector<std::string>{"refused", "second.txt", "third.txt"}));
}

// ---- Transitions ----

TEST_F(NameTreesFilesTest, SlideTransitionsAreWrittenBackUnchanged) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  struct Source {
    fs::path path;
    int transitions;
    const char* styles;
  };
  // The number of transitions and their S values, each followed by a space, in ascending order of
  // the pages' object numbers.
  const Source sources[] = {
      {NavigationFixture("transitions-impress.pdf"), 7, "Wipe Dissolve Blinds Split Box Wipe Dissolve "},
      {NavigationFixture("dests-pdfmark.pdf"), 1, "Fly "},
  };
  for (const Source& source : sources) {
    SCOPED_TRACE(source.path.filename().string());
    std::unique_ptr<Document> doc = OpenStore(source.path);
    std::string styles;
    int transitions = 0, names = 0;
    for (const auto& [object, number] : PageNumbers(source.path)) {
      COS::ObjectPtr page;
      ASSERT_TRUE(doc->FetchHeader(COS::Object::NewReference(object, 0), page).IsEmpty());
      // Taken from the page as read and not from a typed page, so the transition's source is at
      // hand for the comparison below.
      COS::ObjectPtr trans = page->GetDictionary().Get("Trans");
      if (!trans) continue;
      ++transitions;
      Dictionary_Transition transition(doc.get(), trans);
      const COS::ObjectPtr written = transition.SaveSerialize();
      // The loop below looks at a fixed list of keys; the equal count catches an entry outside it
      // that was added or lost.
      EXPECT_EQ(written->GetDictionary().GetCount(), trans->GetDictionary().GetCount());
      for (const char* key : {"Type", "S", "D", "Dm", "M", "Di", "SS", "B"}) {
        const COS::ObjectPtr before = trans->GetDictionary().Get(key),
                             after = written->GetDictionary().Get(key);
        // A key absent on both sides compares as two empty texts. One that is written though the
        // source lacks it, such as a default value, fails.
        EXPECT_EQ(before ? Testing::Show(before) : "", after ? Testing::Show(after) : "") << key;
      }
      // Di may be a number or a name, and Di_Name is set for the latter. The file with a single
      // transition is expected to have one such name and the other file none.
      if (transition.Di_Name.IsNotNull()) ++names;
      styles += ToStdString(transition.S->Value) + " ";
    }
    EXPECT_EQ(transitions, source.transitions);
    EXPECT_EQ(styles, source.styles);
    EXPECT_EQ(names, source.transitions == 1 ? 1 : 0);
  }
}

// ---- Web capture ----

COS::ObjectPtr Fetch(Document& doc, const Memory::SwapablePtrBase& pointer) {
  // Gives the object as it stands in the file, for comparison with what the typed object writes.
  // The pointer has to be an indirect one, as its object number is used.
  COS::ObjectPtr value;
  EXPECT_TRUE(
      doc.FetchHeader(COS::Object::NewReference(pointer.GetObjNum(), pointer.GetGenNum()), value).IsEmpty());
  return value;
}

TEST_F(NameTreesFilesTest, WebCaptureTreesOfARealFileAreReadAndWrittenBack) {
  const fs::path path = Corpus("pdfium/feature_linearized_loading.pdf");
  if (!fs::exists(path)) GTEST_SKIP() << "corpus missing";
  std::unique_ptr<Document> doc = OpenStore(path);
  SwapablePtr<Dictionary_Catalog> catalog = CatalogOf(*doc);
  ASSERT_TRUE(catalog->SpiderInfo.IsNotNull());
  EXPECT_EQ(catalog->SpiderInfo->V->ToDouble(), 1.25);
  ASSERT_TRUE(catalog->Names.IsNotNull());
  int sets = 0;
  // Both trees lead to content sets, so one loop checks them. It reads the pairs of the root node
  // and does not go down into Kids.
  for (const auto* tree : {&catalog->Names->IDS, &catalog->Names->URLS}) {
    ASSERT_TRUE(tree->IsNotNull());
    for (const auto& pair : (*tree)->Names) {
      ASSERT_TRUE(pair.second.IsNotNull()) << pair.first;
      // A set written directly in the tree has no object of its own that Fetch could read, so it
      // is not compared or counted.
      if (!pair.second.IsIndirect()) continue;
      ++sets;
      const Dictionary_WebCapture_ContentSet& set = *pair.second;
      EXPECT_EQ(ToStdString(set.S->Value), "SPS");
      ASSERT_TRUE(set.O.IsNotNull());
      EXPECT_TRUE((*set.O)[0].first.IsNotNull());
      ASSERT_TRUE(set.SI_Dictionary.IsNotNull());
      EXPECT_TRUE(set.SI_Dictionary->AU_String.IsNotNull());
      // The title is the same text, written in the shortest encoding that holds it.
      EXPECT_EQ(EntriesDiffer(set.SaveSerialize(), Fetch(*doc, pair.second), {"T"}), "");
      ASSERT_TRUE(set.T.IsNotNull());
      EXPECT_EQ(Utf8(set.T->Value).substr(0, 3), "C:\\");
      EXPECT_EQ(EntriesDiffer(set.SI_Dictionary->SaveSerialize(), Fetch(*doc, set.SI_Dictionary)), "");
    }
  }
  // Counted over both trees, so a set that each of them names counts twice. The number also shows
  // that the checks in the loop were reached.
  EXPECT_EQ(sets, 4);
}

// ---- The corpus ----

// Every name tree node of the corpus (a dictionary with pairs keyed by strings, or with
// Kids and string Limits) is written, rebuilt and written again to the same value.
QUARLIN_CORPUS_CHECK(NameTreesRoundTripTest, TreeNodesOfTheCorpus, "samples", "pdfium", "pdfminer",
                     "data:typed") {
  Testing::CorpusOptions options;
  options.classify = [](ObjectStore*, const COS::ObjectPtr& value) {
    if (!value->IsDictionary()) return false;
    const COS::ObjectPtr names = value->GetDictionary().Get("Names");
    // A node with a Names array is judged by that array alone. An empty one is accepted.
    if (names && names->IsArray()) {
      // Well-formed pairs only: a node with a key of another kind is refused (see the tables).
      const COS::Array& elements = names->GetArray();
      if (elements.GetCount() % 2 != 0) return false;
      // Keys stand at the even positions, values at the odd ones. A reference is let through
      // because it may lead to a string; it is not resolved here.
      for (std::uint32_t i = 0; i < elements.GetCount(); i += 2)
        if (!elements.Get(i)->IsString() && !elements.Get(i)->IsReference()) return false;
      return true;
    }
    // Nodes without pairs are recognised by Kids together with string Limits. A root that has Kids
    // but no Limits is not selected, since Kids alone also occurs in other kinds of tree.
    const COS::ObjectPtr limits = value->GetDictionary().Get("Limits");
    return value->GetDictionary().Contains("Kids") && limits && limits->IsArray() &&
           limits->GetArray().GetCount() == 2 && limits->GetArray().Get(0)->IsString();
  };
  // Each selected node is built as a destination tree, whichever tree it belongs to, so values
  // that are not destinations go through the same round trip.
  Testing::RunCorpusFile<Dictionary_Name::DestinationTree>(file, options);
}

QUARLIN_CORPUS_TOTALS(NameTreesRoundTrip) {
  if (!Velmora::Testing::HaveCorpus()) GTEST_SKIP() << "no corpus";
  // A selection that matched nothing would let the round trip pass without doing any work; this
  // lower bound on the objects counted over all files rules that out.
  EXPECT_GT(totals.Get("NameTreesRoundTripTest.TreeNodesOfTheCorpus", "objects"), 20);
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
