// Outlines, destinations, filespec dictionaries and embedded files on real files, with
// qpdf and poppler as oracles: outline trees as qpdf reads them, every destination array
// of the corpus written back in its normal form (a corpus check, one file at a time),
// attachments extracted byte for byte as pdfdetach extracts them, a new attachment saved,
// and short-form filespec dictionaries kept through a save.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pdf/cos/security/standardsecurityhandler.h"
#include "pdf/io/file.h"
#include "pdf/limits.h"
#include "pdf/typed/dictionaryannotation.h"
#include "pdf/typed/dictionarycatalog.h"
#include "pdf/typed/document.h"
#include "pdf/typed/loaders.h"
#include "pdf/typed/navigation/destination.h"
#include "pdf/typed/navigation/dictionaryfileref.h"
#include "pdf/typed/navigation/dictionaryname.h"
#include "pdf/typed/navigation/dictionaryoutline.h"
#include "pdf/typed/readers.h"
#include "pdf/typed/startup.h"
#include "pdf/util.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/cos/filters/minijson.h"
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/io/scratchfolder.h"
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

using OutlinePtr = SwapablePtr<Dictionary_Outline>;
using FileSpecPtr = SwapablePtr<Dictionary_Filespec>;

// The untyped value of `value`, one reference followed.
COS::ObjectPtr Resolved(Document& doc, const COS::ObjectPtr& value) {
  // Null and direct values come back unchanged. A reference whose fetch fails becomes nullptr, so
  // callers treat a broken reference just like an absent entry.
  if (!value || !value->IsReference()) return value;
  COS::ObjectPtr target;
  if (!doc.FetchHeader(value, target).IsEmpty()) return nullptr;
  return target;
}

// The library is set up and shut down around each test. gtest runs TearDown before it destroys the
// fixture, so both folders still exist while UnInitialize runs.
class OutlinesAttachmentsFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Initialize(scratch_.Slash()).IsEmpty()); }
  void TearDown() override { EXPECT_TRUE(UnInitialize().IsEmpty()); }

  // The library is initialised on this folder, while files_ takes the PDF copies that the tests
  // change, so the two never mix.
  QuarlinTest::ScratchFolder scratch_;
  QuarlinTest::ScratchFolder files_;
};

// ---- Outlines ----

// An outline item as qpdf's outline JSON shows it: title, open state and children, and
// here which /Dest alternative the class filled, beside the kind of the /Dest entry.
std::string DescribeItems(Document& doc, const OutlinePtr& first, int depth, std::set<std::int64_t>& visited) {
  // Siblings are walked in the loop and children by recursion, giving one line of text in the same
  // grammar as DescribeJson. A leaf without /Count comes out as "{Title open []}".
  std::string out = "[";
  for (OutlinePtr item = first; item.IsNotNull(); item = item->Next) {
    // The text returned here lacks its usual shape, so an outline nested past the limit shows up
    // as a mismatch instead of exhausting the stack.
    if (depth > Limits::kMaxNestingDepth) return out + "too deep]";
    // The set is shared by the whole walk, so a /Next or /First that leads back to an item already
    // seen ends the list instead of looping for ever. Direct items have no number to remember and
    // are bounded by depth alone.
    if (item.IsIndirect() && !visited.insert(item.GetObjNum()).second) break;
    out += "{";
    if (item->Title.IsNotNull()) out += Utf8(item->Title->Value);
    // Only a negative /Count means closed. A missing or zero one counts as open: Chapter 1 of the
    // pdfmark fixture, with -1, gives " closed".
    const bool open = item->Count.IsNull() || item->Count->Value >= 0;
    out += open ? " open" : " closed";
    // The alternative filled must be the one the entry's kind selects.
    const COS::ObjectPtr raw = item.IsIndirect()
                                   ? Resolved(doc, COS::Object::NewReference(item.GetObjNum(), item.GetGenNum()))
                                   : nullptr;
    // The entry is read again from the untyped object, so the typed class is checked against the
    // file and not against itself.
    const COS::ObjectPtr dest = raw ? Resolved(doc, raw->GetDictionary().Get("Dest")) : nullptr;
    const bool isArray = dest && dest->IsArray(), isName = dest && dest->IsName(), isString = dest && dest->IsString();
    // At most one of the three flags is true, so these checks also demand that the other
    // alternatives stay empty, and that all do when there is no usable /Dest.
    EXPECT_EQ(item->Dest_Destination.IsNotNull(), isArray);
    EXPECT_EQ(item->Dest_Name.IsNotNull(), isName);
    EXPECT_EQ(item->Dest_ByteString.IsNotNull(), isString);
    if (item->Dest_Name.IsNotNull()) {
      EXPECT_EQ(item->Dest_Name->Value, dest->GetText());
    }
    if (item->Dest_ByteString.IsNotNull()) {
      EXPECT_EQ(item->Dest_ByteString->Value, dest->GetText());
    }
    out += " " + DescribeItems(doc, item->First, depth + 1, visited) + "}";
  }
  return out + "]";
}

// This must write exactly the brackets, spaces and words of DescribeItems, because the two results
// are compared as whole strings. Change both together.
std::string DescribeJson(const Json& items) {
  std::string out = "[";
  for (const Json& item : items.items) {
    out += "{";
    const Json* title = item.Find("title");
    if (title && title->kind == Json::Kind::String) out += title->text;
    const Json* open = item.Find("open");
    out += open && open->boolean ? " open" : " closed";
    // Find gives nullptr for a missing key, so each item must have a "kids" array, which qpdf
    // writes even for a leaf. An empty one ends the recursion with "[]".
    out += " " + DescribeJson(*item.Find("kids")) + "}";
  }
  return out + "]";
}

// Each outline is turned into text twice, once from the typed classes and once from qpdf's JSON,
// and the texts must be equal. Absent files are passed over.
TEST_F(OutlinesAttachmentsFilesTest, OutlinesWalkAsQpdfWalksThem) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  int done = 0;
  for (const fs::path& path : {NavigationFixture("outline-pdfmark.pdf"), NavigationFixture("outline-writer.pdf"),
                               Corpus("samples/pdflatex-outline.pdf"), Corpus("samples/mistitled_outlines_example.pdf")}) {
    if (!fs::exists(path)) continue;
    ++done;
    SCOPED_TRACE(path.filename().string());
    const Json json = JsonReader::Parse(Testing::QpdfJson(path));
    ASSERT_NE(json.Find("outlines"), nullptr);
    std::unique_ptr<Document> doc = OpenStore(path);
    SwapablePtr<Dictionary_Catalog> catalog = CatalogOf(*doc);
    ASSERT_TRUE(catalog->Outlines.IsNotNull());
    // Object numbers have meaning within one document only, so each file starts with an empty set.
    std::set<std::int64_t> visited;
    EXPECT_EQ(DescribeItems(*doc, catalog->Outlines->First, 0, visited), DescribeJson(*json.Find("outlines")));
  }
  // The files found have been compared by now. With fewer than two of the four the test reports
  // itself skipped, so that a thin run is not taken for a full one.
  if (done < 2) GTEST_SKIP() << "fixtures missing";
}

TEST_F(OutlinesAttachmentsFilesTest, TheGhostscriptOutlineHoldsEachFormOfDest) {
  std::unique_ptr<Document> doc = OpenStore(NavigationFixture("outline-pdfmark.pdf"));
  const OutlinePtr part = CatalogOf(*doc)->Outlines->First;
  ASSERT_TRUE(part->Dest_Destination.IsNotNull());
  // An open item counts its visible descendants. Both chapters are visible, while Section 1.1 lies
  // under the closed Chapter 1 and is left out, which makes 2.
  EXPECT_EQ(part->Count->Value, 2);
  const OutlinePtr chapter1 = part->First;
  EXPECT_EQ(Utf8(chapter1->Title->Value), "Chapter 1");
  // The sign says closed and the size says how many items would appear on opening: here the one
  // section.
  EXPECT_EQ(chapter1->Count->Value, -1);
  ASSERT_TRUE(chapter1->Dest_Name.IsNotNull());
  EXPECT_EQ(chapter1->Dest_Name->Value, "Intro");
  EXPECT_EQ(Utf8(chapter1->First->Title->Value), "Section 1.1");
  EXPECT_EQ(chapter1->First->Dest_Destination->Fit, Destination::kFit);
  const OutlinePtr chapter2 = chapter1->Next;
  ASSERT_TRUE(chapter2->Dest_ByteString.IsNotNull());
  EXPECT_EQ(chapter2->Dest_ByteString->Value, "Details");
  // Handles are compared by object number, which shows that /Parent leads back to the same object
  // in the file.
  EXPECT_EQ(chapter2->Parent.GetObjNum(), part.GetObjNum());
  const Destination& fitR = *part->Next->Dest_Destination;
  EXPECT_EQ(fitR.Fit, Destination::kFitR);
  // Right is the third FitR operand, after left and bottom, so it is element 4 of the array. A
  // shift in reading the operands would show here.
  EXPECT_EQ(fitR.Right, 300);
}

// ---- Destinations ----

bool IsFitName(const COS::ObjectPtr& value) {
  if (!value || !value->IsName()) return false;
  // FitName ends its table with nullptr, and the loop relies on that for its end.
  for (std::int32_t i = 0; Destination::FitName(i) != nullptr; ++i)
    if (value->IsName(Destination::FitName(i))) return true;
  return false;
}

// Every destination array of an object: /Dest, a go-to action's /D, /OpenAction, the values
// of /Dests dictionaries and of name-tree /Names pairs whose value is an array with a fit
// name. Nothing is followed beyond one reference of those entries.
void CollectDestinations(Document& doc, const COS::ObjectPtr& value, int depth, std::vector<COS::ObjectPtr>& out) {
  // The recursion enters direct arrays and dictionaries but stops at references. The caller passes
  // in each object of the file, so indirect values get their own turn and reference cycles cannot
  // trap the walk.
  if (!value || depth > 32) return;
  // Candidates are dropped unless they are arrays with a name as second element. Named
  // destinations fall out here, and so does an /OpenAction that is an action dictionary, whose /D
  // is picked up when that dictionary is visited itself.
  auto take = [&](const COS::ObjectPtr& candidate) {
    const COS::ObjectPtr array = Resolved(doc, candidate);
    if (array && array->IsArray() && array->GetArray().GetCount() >= 2 && array->GetArray().Get(1)->IsName())
      out.push_back(array);
  };
  if (value->IsArray()) {
    for (const COS::ObjectPtr& element : value->GetArray()) CollectDestinations(doc, element, depth + 1, out);
    return;
  }
  if (!value->IsDictionary()) return;
  const COS::Dictionary& entries = value->GetDictionary();
  for (const char* key : {"Dest", "OpenAction"}) take(entries.Get(key));
  // Other action types may use /D for something else, so the type is checked first. A /D that is a
  // string or name is then dropped by take.
  if (const COS::ObjectPtr s = entries.Get("S"); s && (s->IsName("GoTo") || s->IsName("GoToR"))) take(entries.Get("D"));
  // In the catalog /Dests maps names to destinations, but in a /Names dictionary it is the root of
  // a name tree. The /Limits, /Kids and /Names arrays of such a root also pass through here, and
  // take's test of the second element sorts them out.
  if (const COS::ObjectPtr dests = Resolved(doc, entries.Get("Dests")); dests && dests->IsDictionary()) {
    for (const COS::Dictionary::Entry& entry : dests->GetDictionary()) {
      const COS::ObjectPtr v = Resolved(doc, entry.GetValue());
      // A named destination may be the array itself or a dictionary that holds it under /D.
      take(v && v->IsDictionary() ? v->GetDictionary().Get("D") : entry.GetValue());
    }
  }
  if (const COS::ObjectPtr names = Resolved(doc, entries.Get("Names")); names && names->IsArray()) {
    // Keys stand at even places and values at odd ones. With a lone key at the end, as in three
    // elements, only index 1 is visited.
    for (std::uint32_t i = 1; i < names->GetArray().GetCount(); i += 2) {
      const COS::ObjectPtr v = Resolved(doc, names->GetArray().Get(i));
      // The name must be a known fit here, a stricter test than take's, because other name trees
      // also keep their pairs under /Names and may hold arrays of another kind.
      if (v && v->IsArray() && v->GetArray().GetCount() >= 2 && IsFitName(v->GetArray().Get(1))) take(v);
      if (v && v->IsDictionary()) {
        const COS::ObjectPtr d = Resolved(doc, v->GetDictionary().Get("D"));
        if (d && d->IsArray() && d->GetArray().GetCount() >= 2 && IsFitName(d->GetArray().Get(1))) take(d);
      }
    }
  }
  for (const COS::Dictionary::Entry& entry : entries) CollectDestinations(doc, entry.GetValue(), depth + 1, out);
}

// The source in its written form: the page as it stands, the fit name, every operand of the
// fit (a missing one null), numbers compared by value, a zoom of 0 null, a null FitR
// operand 0. Empty when they agree.
std::string CompareNormalised(const COS::ObjectPtr& source, const COS::ObjectPtr& written) {
  // The first difference found is returned as a short word, which the test prints beside the
  // source. Both values must be arrays, and the source needs its two leading elements, as
  // CollectDestinations ensures.
  const COS::Array& in = source->GetArray();
  const COS::Array& out = written->GetArray();
  const std::string fit = ToStdString(in.Get(1)->GetText());
  // XYZ has three operands, FitR four, Fit and FitB none, and the remaining names one. So [p /XYZ
  // 10] must be written as [p /XYZ 10 null null], with length 2 + 3 = 5.
  const std::size_t operands = fit == "XYZ" ? 3 : fit == "FitR" ? 4 : (fit == "Fit" || fit == "FitB") ? 0 : 1;
  if (out.GetCount() != 2 + operands) return "length";
  if (!Testing::DeepEqual(in.Get(0), out.Get(0))) return "page";
  if (!Testing::DeepEqual(in.Get(1), out.Get(1))) return "fit";
  for (std::uint32_t i = 2; i < 2 + operands; ++i) {
    // Operands missing at the end of the source are compared as null. Surplus ones are never
    // looked at, since the loop stops at the operand count of the fit.
    COS::ObjectPtr expected = i < in.GetCount() ? in.Get(i) : COS::Object::NewNull();
    // Index 4 is the zoom, after page, fit, left and top. A zoom of 0 means the same as null: keep
    // the current one.
    if (fit == "XYZ" && i == 4 && expected->IsNumber() && expected->ToDouble() == 0) expected = COS::Object::NewNull();
    if (fit == "FitR" && expected->IsNull()) expected = COS::Object::NewInteger(0);
    const COS::ObjectPtr& got = out.Get(i);
    if (expected->IsNull() != got->IsNull()) return "operand " + std::to_string(i);
    // The comparison is by value, so an integer 100 and a real 100.0 agree.
    if (expected->IsNumber() && (!got->IsNumber() || expected->ToDouble() != got->ToDouble()))
      return "operand " + std::to_string(i);
  }
  return "";
}

// The corpus runner's files: every folder of the corpus and the typed fixtures, whose AES
// variants take the user password "u".
QUARLIN_CORPUS_CHECK_F(OutlinesAttachmentsFilesTest,
                       EveryDestinationArrayOfTheCorpusIsWrittenBackInItsNormalForm, "samples", "pdfium",
                       "pdfminer", "qpdf", "text", "jbig2", "encrypted", "data:typed") {
  const std::string stem = file.Path().stem().string();
  // The size test keeps the subtraction from wrapping round on short names. A stem such as
  // "shortform-aes" selects the password, while a bare "-aes" does not.
  const bool aes = stem.size() > 4 && stem.compare(stem.size() - 4, 4, "-aes") == 0;
  std::unique_ptr<Document> doc;
  try {
    doc = OpenStore(file.Path(), aes ? "u" : "");
  } catch (const Error&) {
    // A file that does not open is no failure of this check. It leaves before the tally, so
    // "opened" counts just the files that were examined.
    return;
  }
  Velmora::Testing::CorpusTally("opened");
  std::vector<COS::ObjectPtr> found;
  // The index is a place in the object table, not an object number, so the reference is built from
  // the numbers kept in the entry. Objects that cannot be fetched are passed over.
  for (std::size_t i = 0; i < doc->GetObjectCount(); ++i) {
    const Memory::ObjRep* rep = doc->GetTableEntry(i).GetRep();
    COS::ObjectPtr value;
    if (!doc->FetchHeader(COS::Object::NewReference(rep->objNum, rep->genNum), value).IsEmpty()) continue;
    CollectDestinations(*doc, value, 0, found);
  }
  for (const COS::ObjectPtr& source : found) {
    const std::string where = file.Name() + ": " + Testing::Show(source);
    try {
      const Destination destination(doc.get(), source);
      // Tallied after the constructor has accepted the array, so refused arrays do not help to
      // reach the minimum set in the totals.
      Velmora::Testing::CorpusTally("arrays");
      EXPECT_EQ(CompareNormalised(source, destination.SaveSerialize()), "") << where;
    } catch (const Error& e) {
      // Only the destination's own refusals of a malformed array.
      const std::string function = e.GetFunction();
      // An Error from SaveSerialize lands here too. The code and function name are therefore
      // checked, so that a failure in writing is not passed off as a malformed source.
      EXPECT_EQ(e.GetCode(), ERR_PDF_SYNTAX) << where;
      EXPECT_TRUE(function == "Velmora::Mosk::Sarn::Destination::Destination" ||
                  function == "Velmora::Mosk::Sarn::GetInteger")
          << where << " " << function;
      Velmora::Testing::CorpusTally("malformed");
    }
  }
}

QUARLIN_CORPUS_TOTALS(EveryDestinationArrayOfTheCorpus) {
  const char* const check =
      "OutlinesAttachmentsFilesTest.EveryDestinationArrayOfTheCorpusIsWrittenBackInItsNormalForm";
  // The typed fixtures alone can make "opened" positive, so the corpus is asked for separately
  // before the minimum is applied.
  if (totals.Get(check, "opened") == 0 || !Velmora::Testing::HaveCorpus()) GTEST_SKIP() << "corpus missing";
  // 2132 in 1028 files
  EXPECT_GT(totals.Get(check, "arrays"), 1000) << totals.Get(check, "malformed") << " malformed";
}

// ---- Attachments ----

// The filespec dictionaries of the EmbeddedFiles name tree, walked untyped with a visited set.
void CollectTree(Document& doc, const COS::ObjectPtr& nodeValue, int depth, std::set<std::int64_t>& visited,
                 std::vector<COS::ObjectPtr>& specs) {
  // The visited set stops cycles made of references, and the depth limit bounds nesting of direct
  // nodes, which have no number to record.
  if (!nodeValue || depth > Limits::kMaxNestingDepth) return;
  if (nodeValue->IsReference() && !visited.insert(nodeValue->GetObjectNumber()).second) return;
  const COS::ObjectPtr node = Resolved(doc, nodeValue);
  if (!node || !node->IsDictionary()) return;
  if (const COS::ObjectPtr kids = Resolved(doc, node->GetDictionary().Get("Kids")); kids && kids->IsArray())
    for (const COS::ObjectPtr& kid : kids->GetArray()) CollectTree(doc, kid, depth + 1, visited, specs);
  if (const COS::ObjectPtr names = Resolved(doc, node->GetDictionary().Get("Names")); names && names->IsArray())
    for (std::uint32_t i = 1; i < names->GetArray().GetCount(); i += 2) specs.push_back(names->GetArray().Get(i));
}

std::vector<FileSpecPtr> EmbeddedFiles(Document& doc) {
  std::vector<FileSpecPtr> out;
  SwapablePtr<Dictionary_Catalog> catalog = CatalogOf(doc);
  // A document without a name dictionary gives an empty list, not an error.
  if (catalog->Names.IsNull()) return out;
  const COS::ObjectPtr names = catalog->Names->SaveSerialize();
  std::vector<COS::ObjectPtr> specs;
  std::set<std::int64_t> visited;
  CollectTree(doc, names->GetDictionary().Get("EmbeddedFiles"), 0, visited, specs);
  // The order of the tree is kept, and each value, direct or a reference, is loaded through the
  // typed loader.
  for (const COS::ObjectPtr& spec : specs) out.push_back(GetSwapablePtr<Dictionary_Filespec>(&doc, spec, true));
  return out;
}

// The name pdfdetach shows: UF when present, else F.
std::string NameOf(const Dictionary_Filespec& spec) {
  // UF is a text string and is converted to UTF-8, while the bytes of F are taken as they are.
  if (spec.UF.IsNotNull()) return Utf8(spec.UF->Value);
  return spec.F.IsNotNull() ? ToStdString(spec.F->Value) : std::string();
}

// pdfdetach's attachments by name: the bytes it saves for each. A file that does not change
// while the tests run is read through the oracle cache.
std::map<std::string, std::string> Detached(const fs::path& path, bool cached) {
  const auto run = [&](const std::string& command) {
    return cached ? Testing::CachedTool(command, path, "pdfdetach") : RunCommand(command);
  };
  std::map<std::string, std::string> files;
  const std::string list = run("pdfdetach -list " + ShellQuote(path));
  // The first line of the listing gives the number of files, so reading starts after its newline.
  // A line "1: added.bin" then yields index 1 and name added.bin.
  std::size_t start = list.find('\n');
  while (start != std::string::npos && start + 1 < list.size()) {
    const std::size_t end = list.find('\n', start + 1);
    // On a last line without a newline, end is npos and substr cuts the oversized length to what
    // is left. The loop then stops because start is npos.
    const std::string line = list.substr(start + 1, end - start - 1);
    start = end;
    // The first ": " separates index from name, so a name that contains the same characters stays
    // whole.
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos) continue;
    const std::string index = line.substr(0, colon);
    files[line.substr(colon + 2)] = run("pdfdetach -save " + index + " -o /dev/stdout " + ShellQuote(path));
  }
  return files;
}

TEST_F(OutlinesAttachmentsFilesTest, EmbeddedFilesHoldTheBytesPdfdetachSaves) {
  if (!HaveTool("pdfdetach")) GTEST_SKIP() << "pdfdetach missing";
  int done = 0;
  for (const fs::path& path : {NavigationFixture("attachments.pdf"), Corpus("samples/with-attachment.pdf"),
                               Corpus("pdfium/embedded_attachments.pdf")}) {
    if (!fs::exists(path)) continue;
    ++done;
    SCOPED_TRACE(path.filename().string());
    const std::map<std::string, std::string> expected = Detached(path, true);
    ASSERT_FALSE(expected.empty());
    std::unique_ptr<Document> doc = OpenStore(path);
    const std::vector<FileSpecPtr> specs = EmbeddedFiles(*doc);
    // The map is keyed by name, so equal sizes also require that no two attachments of the file
    // share a name.
    ASSERT_EQ(specs.size(), expected.size());
    for (const FileSpecPtr& spec : specs) {
      ASSERT_TRUE(spec.IsNotNull());
      const std::string name = NameOf(*spec);
      ASSERT_TRUE(expected.count(name)) << name;
      ASSERT_TRUE(spec->EF.IsNotNull() && spec->EF->F.IsNotNull()) << name;
      EXPECT_EQ(ToStdString(spec->EF->F->Data), expected.at(name)) << name;
    }
  }
  if (done == 0) GTEST_SKIP() << "fixtures missing";
}

// The attachment is built from typed objects, saved into a copy of the fixture, then checked in
// three ways: by qpdf, by extraction with pdfdetach, and by reading it back typed.
TEST_F(OutlinesAttachmentsFilesTest, ANewAttachmentIsSavedAndExtractsIdentically) {
  if (!HaveTool("pdfdetach") || !HaveTool("qpdf")) GTEST_SKIP() << "pdfdetach or qpdf missing";
  const fs::path path = files_.Path() / "attach.pdf";
  fs::copy_file(NavigationFixture("attachments.pdf"), path);
  std::string bytes = "new attachment\n";
  // Each byte value occurs once here, including zero, CR and LF, so any text conversion on the way
  // would show. With the 15 bytes of the heading, 271 are stored.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  {
    // The inner block closes the document before the external tools open the same path.
    std::unique_ptr<Document> doc = OpenStore(path, "", false);
    SwapablePtr<Stream_File> file(new Stream_File());
    file->Data = Mosk::String(bytes);
    file->Params = SwapablePtr<Dictionary_EmbeddedFileParameter>(new Dictionary_EmbeddedFileParameter());
    file->Params->Size = SwapablePtr<Integer>(new Integer(static_cast<std::int64_t>(bytes.size())));
    // A PDF stream must be an indirect object, so it is added to the document before the filespec
    // refers to it.
    doc->AddNewObject(file);
    FileSpecPtr spec(new Dictionary_Filespec());
    spec->F = SwapablePtr<String>(new String("added.bin"));
    spec->EF = SwapablePtr<Dictionary_EmbeddedFileStreams>(new Dictionary_EmbeddedFileStreams());
    spec->EF->F = file;
    doc->AddNewObject(spec);
    // The new pair goes at the end of the root's pairs.
    SwapablePtr<Dictionary_Catalog> catalog = CatalogOf(*doc);
    // An indirect object is saved in its own right, so catalog, name dictionary and tree root are
    // each made writable where they are indirect. A direct one is written as part of its holder.
    catalog.MakeWritable();
    ASSERT_TRUE(catalog->Names.IsNotNull());
    if (catalog->Names.IsIndirect()) catalog->Names.MakeWritable();
    // This must be a reference: MakeWritable and the new pair have to act on the pointer held by
    // the name dictionary, not on a copy of it.
    auto& root = catalog->Names->EmbeddedFiles;
    ASSERT_TRUE(root.IsNotNull());
    if (root.IsIndirect()) root.MakeWritable();
    // The new pair is added to the root itself, so the fixture's root must hold pairs directly and
    // not through /Kids.
    ASSERT_FALSE(root->Names.empty());
    root->Names.push_back({Mosk::String("added.bin"), spec, nullptr});
    doc->Save();
  }
  int status = -1;
  RunCommand("qpdf --check " + ShellQuote(path), &status);
  // qpdf exits with 0 only when it has neither errors nor warnings, so a file it had to repair
  // fails as well.
  EXPECT_EQ(status, 0);
  const std::map<std::string, std::string> detached = Detached(path, false);
  ASSERT_TRUE(detached.count("added.bin"));
  EXPECT_EQ(detached.at("added.bin"), bytes);
  // The new file and the two that were there before, which the save must keep.
  EXPECT_EQ(detached.size(), 3u);
  // Read back typed, the new file dictionary is what was written.
  std::unique_ptr<Document> doc = OpenStore(path);
  int found = 0;
  for (const FileSpecPtr& spec : EmbeddedFiles(*doc)) {
    if (NameOf(*spec) != "added.bin") continue;
    ++found;
    // V was not set on the new dictionary, so it must read back as false.
    EXPECT_FALSE(spec->V);
    EXPECT_EQ(spec->EF->F->Params->Size->Value, static_cast<std::int64_t>(bytes.size()));
  }
  // Without this count the loop would pass even if the new entry were missing.
  EXPECT_EQ(found, 1);
}

// ---- Short form ----

// What qpdf shows of the fixture's filespec dictionaries: every string object, and the /F of
// every action and the /FS of every annotation, by object.
std::string ObjectsOf(const std::string& qpdfJson) {
  const Json json = JsonReader::Parse(qpdfJson);
  std::string out;
  // In qpdf's JSON the second element of "qpdf" maps object names to objects, the first being a
  // header. Stream objects have no "value" and are passed over.
  for (const auto& [object, entry] : json.Find("qpdf")->items[1].members) {
    const Json* value = entry.Find("value");
    if (!value) continue;
    if (value->kind == Json::Kind::String) out += object + " " + value->text + "\n";
    const Json* action = value->Find("/A");
    // The text of an indirect /F is its reference, and that of a direct one the string itself. A
    // save that turned one form into the other would change this line.
    if (const Json* file = action ? action->Find("/F") : nullptr) out += object + " /A /F " + file->text + "\n";
    if (const Json* file = value->Find("/FS")) out += object + " /FS " + file->text + "\n";
  }
  return out;
}

// Each annotation is marked for writing though nothing in it changes. The saved file must then
// show the same strings, references and object numbers as before.
TEST_F(OutlinesAttachmentsFilesTest, ShortFormFilespecsSurviveTheirHoldersBeingSaved) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  for (const auto& [name, password] : std::vector<std::pair<std::string, std::string>>{
           {"shortform.pdf", ""}, {"shortform-objstm.pdf", ""}, {"shortform-aes.pdf", "u"}}) {
    SCOPED_TRACE(name);
    const fs::path path = files_.Path() / name;
    fs::copy_file(NavigationFixture(name.c_str()), path);
    const std::string before = ObjectsOf(Testing::QpdfJson(NavigationFixture(name.c_str()), password));
    // Guards the last comparison: had nothing been collected, two empty texts would agree.
    ASSERT_NE(before.find("u:other.pdf"), std::string::npos) << before;
    {
      std::unique_ptr<Document> doc = OpenStore(path, password, false);
      std::vector<std::string> names;
      SwapablePtr<Dictionary_PageTreeNode> pages = CatalogOf(*doc)->Pages;
      ASSERT_EQ(pages->Kids.size(), 1u);
      const COS::ObjectPtr annots = pages->Kids[0].second->SaveSerialize()->GetDictionary().Get("Annots");
      ASSERT_TRUE(annots && annots->GetArray().GetCount() == 3);
      for (const COS::ObjectPtr& reference : annots->GetArray()) {
        SwapablePtr<Dictionary_Annotation> annotation = GetSwapablePtr<Dictionary_Annotation>(doc.get(), reference);
        annotation.MakeWritable();
        const COS::ObjectPtr value = annotation->SaveSerialize();
        const COS::ObjectPtr action = value->GetDictionary().Get("A");
        // A file specification is either the /F of the annotation's action or, when it has no
        // action, its own /FS.
        const COS::ObjectPtr entry = action ? action->GetDictionary().Get("F") : value->GetDictionary().Get("FS");
        // Both modes of the loader must accept a plain string and remember that it was one. The
        // name is recorded in one of them, so each annotation adds a single name.
        for (const bool check : {false, true}) {
          const FileSpecPtr spec = GetSwapablePtr<Dictionary_Filespec>(doc.get(), entry, check);
          ASSERT_TRUE(spec.IsNotNull());
          EXPECT_TRUE(spec->IsWrittenShort());
          if (!check) names.push_back(ToStdString(spec->F->Value));
        }
        if (entry->IsReference()) {
          // The indirect file dictionary is rewritten itself, and stays a string.
          FileSpecPtr spec = GetSwapablePtr<Dictionary_Filespec>(doc.get(), entry, false);
          spec.MakeWritable();
        }
      }
      EXPECT_EQ(names, (std::vector<std::string>{"other.pdf", "viewer.sh", "notes.txt"}));
      doc->Save();
    }
    int status = -1;
    RunCommand("qpdf --check" + (password.empty() ? std::string() : " --password=" + password) + " " +
                   ShellQuote(path),
               &status);
    EXPECT_EQ(status, 0);
    // The saved copy is read afresh and compared as whole text, so a string turned into a
    // dictionary or a moved object fails here.
    EXPECT_EQ(ObjectsOf(Testing::FreshQpdfJson(path, password)), before);
  }
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
