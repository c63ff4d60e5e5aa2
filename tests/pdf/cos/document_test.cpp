// The file structure on small hand-made files: a new file's table, the entry operations
// and their undo steps, opening (header, sections, trailer, version), reading objects.
#include "pdf/cos/document.h"

#include <gtest/gtest.h>

#include <string>

#include "pdf/io/stringbuffer.h"
#include "tests/pdf/cos/documenttestutil.h"

namespace cos_document_test {
using namespace Velmora::Mosk;
using namespace Velmora::Mosk::COS;
using namespace Velmora::Mosk::COS::Testing;

namespace {

std::unique_ptr<Document> NewDocument(std::uint64_t root = 0, std::uint64_t info = 0,
                                      std::uint32_t undoDepth = 10, String id0 = {}, String id1 = {}) {
  PDFFormat format;
  format.version = 4;
  return std::make_unique<Document>(false, id0, format, root, 0, info, 0, id1, undoDepth, DocumentOptions{},
                                    Bytes(""), nullptr);
}

bool InUse(const Document& d, std::uint64_t n) {
  for (const XRefEntry& e : d.GetTable()) {
    if (e.objectNumber == n) return e.IsInUse();
  }
  return false;
}

// ---- A new file ----

TEST_F(DocumentTest, NewFileStartsWithHeaderAndAllocatesRootAndInfo) {
  auto stream = Bytes("");
  PDFFormat format;
  format.version = 4;
  Document d(false, {}, format, 0, 0, 0, 0, {}, 0, DocumentOptions{}, stream, nullptr);
  EXPECT_EQ(ToStdString(stream->Bytes()), std::string("%PDF-1.4\r\n%\xE2\xE3\xCF\xD3\r\n"));
  EXPECT_EQ(d.GetRootNumber(), 1u);
  EXPECT_EQ(d.GetInfoNumber(), 2u);
  EXPECT_EQ(d.GetFirstId().size(), 16u);
  EXPECT_EQ(d.GetSecondId().size(), 16u);
  EXPECT_NE(d.GetFirstId(), d.GetSecondId());
  EXPECT_TRUE(d.IsModified());

  // A claimed Root 5 leaves 1 to 4 open; the Info allocation takes the lowest gap.
  auto claimed = NewDocument(5, 0);
  EXPECT_EQ(claimed->GetRootNumber(), 5u);
  EXPECT_EQ(claimed->GetInfoNumber(), 1u);
}

TEST_F(DocumentTest, NewFileRefusesBadStreamsAndIdentifiers) {
  const auto create = [](std::shared_ptr<IO::InputStream> stream, String id0, String id1) {
    return ErrorOf([&] {
             Document d(false, id0, PDFFormat(), 0, 0, 0, 0, id1, 0, DocumentOptions{}, stream, nullptr);
           })
        .GetCode();
  };
  EXPECT_EQ(create(Bytes("x"), {}, {}), ERR_WRONG_PARAM);
  static const String text;
  EXPECT_EQ(create(std::make_shared<IO::ConstStringBuffer>(&text), {}, {}), ERR_WRONG_PARAM);
  EXPECT_EQ(create(Bytes(""), String(), String(16, 'b')), ERR_WRONG_PARAM);
  EXPECT_EQ(create(Bytes(""), String(257, 'a'), String(16, 'b')), ERR_WRONG_PARAM);
  EXPECT_EQ(create(Bytes(""), String(16, 'a'), String(16, 'b')), 0);
  // A rewrite passes on the identifiers of the file it read, of any length that reads.
  EXPECT_EQ(create(Bytes(""), String(36, 'a'), String(1, 'b')), 0);
}

// ---- Entry operations ----

TEST_F(DocumentTest, EntryOperationsCheckTheirArguments) {
  auto d = NewDocument();
  std::uint64_t n = 10'000'000'000ull;
  std::uint16_t g = 0;
  EXPECT_EQ(ErrorOf([&] { d->CRTGetFreeEntry(n, g, false, true); }).GetCode(), ERR_WRONG_PARAM);
  n = 7;
  g = 65535;
  EXPECT_EQ(ErrorOf([&] { d->CRTGetFreeEntry(n, g, false, true); }).GetCode(), ERR_WRONG_PARAM);

  // Claim 7, free it (generation 1), then a claim at generation 0 is too low.
  g = 0;
  d->CRTGetFreeEntry(n, g, false, true);
  d->CRTFreeEntry(7, 0);
  EXPECT_EQ(ErrorOf([&] { d->CRTFreeEntry(7, 1); }).GetCode(), ERR_INCONSISTENCY);
  EXPECT_EQ(ErrorOf([&] { d->CRTFreeEntry(8, 0); }).GetCode(), ERR_OBJECT_NOT_FOUND);
  n = 7;
  g = 0;
  EXPECT_EQ(ErrorOf([&] { d->CRTGetFreeEntry(n, g, false, true); }).GetCode(), ERR_WRONG_PARAM);
  g = 1;
  d->CRTGetFreeEntry(n, g, false, true);
  EXPECT_TRUE(InUse(*d, 7));

  // Allocation fills gaps first (3 to 6), then grows.
  for (std::uint64_t expected : {3u, 4u, 5u, 6u, 8u}) {
    std::uint64_t number = 0;
    std::uint16_t generation = 0;
    d->CRTGetFreeEntry(number, generation, true, false);
    EXPECT_EQ(number, expected);
    EXPECT_EQ(generation, 0);
  }
  EXPECT_EQ(ErrorOf([&] { d->CRTSetObjPos(7, 0, 100); }).GetCode(), ERR_OBJECT_NOT_FOUND);
  d->CRTSetObjContainer(7, 1, 9, 3);
  EXPECT_EQ(d->CRTGetObjEntry(7, 1).container, 9u);
}

TEST_F(DocumentTest, UndoAndRedoRestoreTheTable) {
  auto d = NewDocument(0, 0, 10);
  d->SetModified(false);
  for (int i = 0; i < 10; ++i) d->TakeSnapshot();
  EXPECT_EQ(d->TakeSnapshot(), 10u);

  // Handing out 3 and freeing it again in one step saves it once, as free.
  std::uint64_t n = 0;
  std::uint16_t g = 0;
  d->CRTGetFreeEntry(n, g, true, false);
  ASSERT_EQ(n, 3u);
  d->CRTFreeEntry(3, 0);
  EXPECT_TRUE(d->IsModified());
  EXPECT_EQ(d->Undo(true), 9u);
  EXPECT_FALSE(d->IsModified());
  EXPECT_FALSE(InUse(*d, 3));
  EXPECT_EQ(d->CRTGetEntry(const_cast<XRefEntryList&>(d->GetTable()), 3).generation, 0);

  // Redo brings back the freed state (generation 1); a new change empties the redo steps.
  EXPECT_EQ(d->Redo(), 0u);
  EXPECT_EQ(d->CRTGetEntry(const_cast<XRefEntryList&>(d->GetTable()), 3).generation, 1);
  EXPECT_EQ(ErrorOf([&] { d->Redo(); }).GetCode(), ERR_OBJECT_NOT_FOUND);
  d->Undo(false);
  EXPECT_EQ(d->GetRedoStepCount(), 0u);

  auto off = NewDocument(0, 0, 0);
  EXPECT_EQ(off->TakeSnapshot(), 0u);
  EXPECT_EQ(off->Undo(true), 0u);
  EXPECT_EQ(off->Redo(), 0u);
}

TEST(PDFFormatTest, VersionTexts) {
  PDFFormat format;
  EXPECT_EQ(format.version, 7);
  EXPECT_EQ(format.GetVersionText(), "1.7");
  EXPECT_EQ(PDFFormat::VersionText(8), "");
  EXPECT_EQ(PDFFormat::VersionText(-1), "");
  std::int32_t v = 0;
  EXPECT_TRUE(PDFFormat::ParseVersion("1.3", v));
  EXPECT_EQ(v, 3);
  EXPECT_FALSE(PDFFormat::ParseVersion("1.8", v));
}

// ---- Opening ----

TEST_F(DocumentTest, HeaderAndStartxrefRules) {
  const std::string good = PdfBuilder::Minimal().Build();
  struct Case {
    const char* name;
    std::string bytes;
    std::int32_t strictCode;
    std::int32_t lenientCode;
  } cases[] = {
      {"intact", good, 0, 0},
      {"version 2.0", "%PDF-2.0" + good.substr(8), ERR_PDF_UNSUPPORTED_VERSION, ERR_PDF_UNSUPPORTED_VERSION},
      {"no version after the header", "%PDF-x.0" + good.substr(8), ERR_PDF_SYNTAX, ERR_PDF_SYNTAX},
      {"version 1.8", "%PDF-1.8" + good.substr(8), ERR_PDF_UNSUPPORTED_VERSION, ERR_PDF_UNSUPPORTED_VERSION},
      {"no header", good.substr(9), ERR_PDF_STRUCTURE, ERR_PDF_STRUCTURE},
      {"name after startxref", good.substr(0, good.rfind("startxref")) + "startxref\n/Foo\n%%EOF\n",
       ERR_PDF_SYNTAX, ERR_PDF_SYNTAX},
      {"no startxref", good.substr(0, good.rfind("startxref")), ERR_PDF_STRUCTURE, 0},
      {"startxref cut after the keyword", good.substr(0, good.rfind("startxref") + 9), ERR_PDF_SYNTAX, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OpenCode(c.bytes, true), c.strictCode) << c.name;
    EXPECT_EQ(OpenCode(c.bytes, false), c.lenientCode) << c.name;
  }

  // Bytes put before a finished file: its positions hold when counted from the header,
  // which must then stay where it is.
  auto junk = Open("garbage before\n" + good);
  EXPECT_FALSE(junk->WasRebuilt());
  EXPECT_EQ(junk->GetOffsetBase(), 15);
  EXPECT_FALSE(junk->NeedsHeaderRewrite());
  EXPECT_TRUE(junk->ReadIndirectObjectOrDefault(2, 0)->IsDictionary());
  // The same with padding before the section, where its uncounted position lands.
  const std::size_t xref = good.find("\nxref\n") + 1;
  const std::size_t startxref = good.rfind("startxref\n") + 10;
  const std::string padded = good.substr(0, xref) + std::string(16, ' ') + good.substr(xref, startxref - xref) +
                             std::to_string(xref + 16) + "\n%%EOF\n";
  ASSERT_FALSE(Open(padded)->WasRebuilt());
  auto paddedJunk = Open("garbage before\n" + padded);
  EXPECT_FALSE(paddedJunk->WasRebuilt());
  EXPECT_EQ(paddedJunk->GetOffsetBase(), 15);
  // A file written with the bytes before its header: its positions count from the start.
  PdfBuilder prefixed = PdfBuilder::Minimal();
  prefixed.header = "garbage before\n%PDF-1.4\n";
  auto counted = Open(prefixed.Build());
  EXPECT_FALSE(counted->WasRebuilt());
  EXPECT_EQ(counted->GetOffsetBase(), 0);
  EXPECT_TRUE(counted->NeedsHeaderRewrite());
  // Positions that hold neither way: rebuilt.
  auto shifted = Open("garbage\n" + good.substr(0, 9) + "%inserted\n" + good.substr(9));
  EXPECT_TRUE(shifted->WasRebuilt());
  EXPECT_EQ(shifted->GetOffsetBase(), 0);
  EXPECT_FALSE(Open(good)->NeedsHeaderRewrite());
}

TEST_F(DocumentTest, ClassicTableQuirks) {
  std::map<std::uint64_t, std::size_t> at;
  const std::string good = PdfBuilder::Minimal().Build(&at);
  const std::size_t xref = good.find("xref\n");
  const std::string tail = good.substr(good.find("trailer"));
  const auto line = [&](std::uint64_t n) {
    char text[32];
    std::snprintf(text, sizeof text, "%010zu 00000 n \n", at[n]);
    return std::string(text);
  };

  // A subsection starting at 1 whose first line is the free-list head.
  const std::string shifted =
      good.substr(0, xref) + "xref\n1 4\n0000000000 65535 f \n" + line(1) + line(2) + line(3) + tail;
  EXPECT_EQ(OpenCode(shifted, true), ERR_PDF_STRUCTURE);
  auto lenient = Open(shifted);
  EXPECT_FALSE(lenient->WasRebuilt());
  EXPECT_TRUE(lenient->HasIndirectObject(3, 0));

  // Two in-use lines at one offset, with and without another offset between them.
  const std::string twice =
      good.substr(0, xref) + "xref\n0 4\n0000000000 65535 f \n" + line(1) + line(1) + line(3) + tail;
  EXPECT_EQ(OpenCode(twice, true), ERR_PDF_SYNTAX);
  EXPECT_TRUE(Open(twice)->WasRebuilt());
  const std::string apart = good.substr(0, xref) + "xref\n0 5\n0000000000 65535 f \n" + line(1) + line(2) +
                            line(1) + line(3) + tail;
  EXPECT_EQ(OpenCode(apart, true), 0);

  // A declared count of four thousand million sizes nothing: lines are read as they come.
  const std::string huge =
      good.substr(0, xref) + "xref\n0 4000000000\n0000000000 65535 f \n" + line(1) + line(2) + line(3) + tail;
  auto opened = Open(huge, true);
  EXPECT_LT(opened->GetTable().size(), 10u);
}

TEST_F(DocumentTest, PrevChainAndTrailers) {
  // An update that replaces object 3, names a new Info and a new /ID, and points back.
  std::map<std::uint64_t, std::size_t> at;
  std::string file = PdfBuilder::Minimal().Build(&at);
  const std::size_t firstXref = file.find("xref\n");
  const std::string id = "/ID [<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff>]";
  const std::size_t obj3 = file.size();
  file += "3 0 obj\n<< /Producer (new) >>\nendobj\n";
  const std::size_t xref2 = file.size();
  char entry[32];
  std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", obj3);
  file += "xref\n3 1\n" + std::string(entry) + "trailer\n<< /Size 4 /Root 1 0 R /Info 3 0 R " + id +
          " /Prev " + std::to_string(firstXref) + " >>\nstartxref\n" + std::to_string(xref2) + "\n%%EOF\n";
  auto d = Open(file, true);
  EXPECT_EQ(d->GetLastXRefPosition(), static_cast<std::int64_t>(xref2));
  EXPECT_EQ(d->CRTGetObjEntry(3, 0).position, obj3);
  EXPECT_EQ(d->CRTGetObjEntry(2, 0).position, at[2]);
  EXPECT_EQ(d->GetInfoNumber(), 3u);
  EXPECT_EQ(d->GetFirstId().size(), 16u);

  // A /Prev that points at its own section: strict fails, lenient rebuilds.
  std::string loop = file;
  loop.replace(loop.find("/Prev " + std::to_string(firstXref)), 6 + std::to_string(firstXref).size(),
               "/Prev " + std::to_string(xref2));
  EXPECT_EQ(OpenCode(loop, true), ERR_PDF_STRUCTURE);
  auto rebuilt = Open(loop);
  EXPECT_TRUE(rebuilt->WasRebuilt());
  EXPECT_EQ(rebuilt->CRTGetObjEntry(3, 0).position, obj3);  // the later definition wins

  // /ID strings of 1 to 256 bytes are kept as read; a longer one, an empty one or a value that
  // is not two strings is ignored leniently and refused strictly.
  const auto withId = [](const std::string& id) {
    std::string file = PdfBuilder::Minimal().Build();
    file.insert(file.find("/Root"), "/ID " + id + " ");
    return file;
  };
  const std::string hex15 = "<0011223344556677889900aabbccdd>";
  const auto kept = Open(withId("[" + hex15 + " <" + std::string(512, 'a') + ">]"), true);
  EXPECT_EQ(kept->GetFirstId(), String("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\x00\xaa\xbb\xcc\xdd", 15));
  EXPECT_EQ(kept->GetSecondId(), String(256, '\xaa'));
  for (const std::string& id : {"[" + hex15 + " <" + std::string(514, 'a') + ">]", "[" + hex15 + " <>]",
                                "[" + hex15 + "]", "(" + std::string(16, 'x') + ")"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(OpenCode(withId(id), true), ERR_PDF_STRUCTURE);
    EXPECT_TRUE(Open(withId(id))->GetFirstId().empty());
  }
}

TEST_F(DocumentTest, VersionComesFromHeaderAndCatalog) {
  struct Case {
    const char* header;
    const char* catalogVersion;
    std::int32_t expected;
  } cases[] = {
      {"1.4", "/1.6", 6}, {"1.5", "/1.3", 5}, {"1.3", "/1.6", 3}, {"1.4", nullptr, 4}, {"1.4", "5", 7}};
  for (const Case& c : cases) {
    PdfBuilder b = PdfBuilder::Minimal();
    b.header = std::string("%PDF-") + c.header + "\n";
    if (c.catalogVersion)
      b.objects[1] = std::string("<< /Type /Catalog /Pages 2 0 R /Version ") + c.catalogVersion + " >>";
    EXPECT_EQ(Open(b.Build())->GetFormat().version, c.expected)
        << c.header << " " << (c.catalogVersion ? c.catalogVersion : "-");
  }
}

TEST_F(DocumentTest, InfoNumberIsReservedWhenAbsent) {
  auto d = Open(PdfBuilder::Minimal().Build());
  EXPECT_FALSE(d->HasInfo());
  EXPECT_EQ(d->GetInfoNumber(), 4u);
  EXPECT_TRUE(d->IsModified());
  Document::ObjectIdList ids;
  d->GetIndirectObjectList(ids);
  ASSERT_EQ(ids.size(), 4u);
  EXPECT_EQ(ids.back().first, 4u);
  const ObjectPtr info = d->ReadIndirectObjectOrDefault(4, 0);
  EXPECT_EQ(ToStdString(info->GetDictionary().Get("Producer")->GetString()), GetLibraryVersion());

  // An /Info that names no object of the file (a generation the table does not have, a
  // missing number) counts as none.
  for (const char* info : {"/Info 3 1 R", "/Info 9 0 R"}) {
    PdfBuilder b = PdfBuilder::Minimal();
    b.trailerExtra = info;
    auto named = Open(b.Build());
    EXPECT_FALSE(named->HasInfo()) << info;
    EXPECT_EQ(named->GetInfoNumber(), 4u) << info;
    EXPECT_TRUE(named->HasIndirectObject(4, 0)) << info;
  }
}

// ---- Reading ----

TEST_F(DocumentTest, ReadingChecksNumbersAndHeaders) {
  PdfBuilder b = PdfBuilder::Minimal();
  b.Add(5, "<< /Gone 6 0 R /Kept 2 0 R /List [6 0 R 2 0 R] >>");
  b.trailerExtra = "/Info 3 0 R";
  std::map<std::uint64_t, std::size_t> at;
  std::string file = b.Build(&at);
  auto d = Open(file, true);
  const auto code = [&](std::uint64_t n, std::uint16_t g) {
    return ErrorOf([&] { d->ReadIndirectObjectInternal(n, g, false, false, true); }).GetCode();
  };
  EXPECT_EQ(code(0, 0), ERR_WRONG_PARAM);
  EXPECT_EQ(code(1, 65535), ERR_WRONG_PARAM);
  EXPECT_EQ(code(4, 0), ERR_OBJECT_NOT_FOUND);  // free
  EXPECT_EQ(code(9, 0), ERR_OBJECT_NOT_FOUND);  // beyond the table
  EXPECT_EQ(code(1, 1), ERR_OBJECT_NOT_FOUND);  // wrong generation

  // References to missing objects go: entries are removed, elements become null.
  const ObjectPtr o = d->ReadIndirectObjectOrDefault(5, 0);
  EXPECT_FALSE(o->GetDictionary().Contains("Gone"));
  EXPECT_TRUE(o->GetDictionary().Contains("Kept"));
  EXPECT_TRUE(o->GetDictionary().Get("List")->GetArray().Get(0)->IsNull());
  EXPECT_TRUE(o->GetDictionary().Get("List")->GetArray().Get(1)->IsReference());

  // Deleting: the catalog and Info refuse, a second delete finds nothing.
  EXPECT_EQ(ErrorOf([&] { d->DeleteIndirectObject(1, 0); }).GetCode(), ERR_WRONG_PARAM);
  EXPECT_EQ(ErrorOf([&] { d->DeleteIndirectObject(3, 0); }).GetCode(), ERR_WRONG_PARAM);
  d->DeleteIndirectObject(2, 0);
  EXPECT_EQ(ErrorOf([&] { d->DeleteIndirectObject(2, 0); }).GetCode(), ERR_OBJECT_NOT_FOUND);
  EXPECT_FALSE(d->ReadIndirectObjectOrDefault(5, 0)->GetDictionary().Contains("Kept"));

  // An object header with another generation at the recorded place.
  std::string otherGen = file;
  otherGen.replace(at[2], 7, "2 1 obj");
  EXPECT_EQ(
      ErrorOf([&] { Open(otherGen, true)->ReadIndirectObjectInternal(2, 0, false, false, true); }).GetCode(),
      ERR_PDF_STRUCTURE);

  // "endobj" is required only in strict mode; a damaged catalog reads as the default one.
  std::string noEnd = file;
  noEnd.replace(noEnd.find("endobj", at[2]), 6, "      ");
  EXPECT_EQ(ErrorOf([&] { Open(noEnd, true)->ReadIndirectObjectOrDefault(2, 0); }).GetCode(),
            ERR_PDF_STRUCTURE);
  EXPECT_TRUE(Open(noEnd)->ReadIndirectObjectOrDefault(2, 0)->IsDictionary());
  std::string badCatalog = file;
  ASSERT_EQ(badCatalog.substr(at[1] + 8, 2), "<<");
  badCatalog.replace(at[1] + 8, 2, "<z");  // a hexadecimal string that does not parse
  auto damaged = Open(badCatalog);
  const ObjectPtr catalog = damaged->ReadIndirectObjectOrDefault(1, 0);
  EXPECT_TRUE(catalog->GetDictionary().Get("Type")->IsName("Catalog"));
  EXPECT_TRUE(catalog->GetDictionary().Get("Pages")->IsNull());
  EXPECT_EQ(ErrorOf([&] { damaged->ReadIndirectObjectOrDefault(9, 0); }).GetCode(), ERR_OBJECT_NOT_FOUND);
  // A catalog entry that leads to another object's header makes lenient mode rebuild: the
  // catalog is missing, and object 9 is found.
  std::string misplaced = file;
  misplaced.replace(at[1], 7, "9 0 obj");
  auto rebuilt = Open(misplaced);
  EXPECT_TRUE(rebuilt->WasRebuilt());
  EXPECT_TRUE(rebuilt->ReadIndirectObjectOrDefault(1, 0)->GetDictionary().Get("Pages")->IsNull());
  EXPECT_TRUE(rebuilt->ReadIndirectObjectOrDefault(9, 0)->GetDictionary().Get("Pages")->IsReference());
}

TEST_F(DocumentTest, StreamLengthReferringToItsOwnObjectEndsCleanly) {
  PdfBuilder b = PdfBuilder::Minimal();
  b.Add(4, "<< /Length 4 0 R >>\nstream\nabc\nendstream");
  const std::string file = b.Build();
  EXPECT_EQ(ErrorOf([&] { Open(file, true)->ReadIndirectObjectOrDefault(4, 0); }).GetCode(),
            ERR_PDF_STRUCTURE);
  // Lenient mode finds the data by its "endstream".
  EXPECT_EQ(ToStdString(Open(file)->ReadIndirectObjectOrDefault(4, 0)->GetStreamData()), "abc");
}

TEST_F(DocumentTest, StreamWithoutEndstreamEndsAtTheNextObject) {
  // Object 4's length is wrong and it has no "endstream"; object 5's is the next one in the
  // file. Searching on would take object 5 in as object 4's data: it ends at its "endobj".
  PdfBuilder b = PdfBuilder::Minimal();
  b.Add(4, "<< /Length 99 >>\nstream\nfirst\n");
  b.Add(5, "<< /Length 99 >>\nstream\nsecond\nendstream");
  std::map<std::uint64_t, std::size_t> at;
  const std::string file = b.Build(&at);
  std::string rebuilt = file;
  rebuilt.replace(rebuilt.find("xref\n0 "), 4, "xxxx");
  for (const std::string& text : {file, rebuilt}) {
    auto d = Open(text);
    SCOPED_TRACE(d->WasRebuilt() ? "rebuilt table" : "table from the file");
    EXPECT_EQ(d->NextObjectOffset(at[4]), static_cast<std::int64_t>(at[5]));
    EXPECT_EQ(ToStdString(d->ReadIndirectObjectOrDefault(4, 0)->GetStreamData()), "first");
    EXPECT_EQ(ToStdString(d->ReadIndirectObjectOrDefault(5, 0)->GetStreamData()), "second");
    // The last object ends at the end of the file at the latest.
    EXPECT_EQ(d->NextObjectOffset(at[5]), static_cast<std::int64_t>(text.size()));
  }
}

TEST_F(DocumentTest, ObjectsWrittenLaterBoundTheSearchToo) {
  // The damaged stream is the file's last object until a stream is appended after it.
  PdfBuilder b = PdfBuilder::Minimal();
  b.Add(4, "<< /Length 99 >>\nstream\nfirst\n");
  auto d = Open(b.Build());
  EXPECT_EQ(ErrorOf([&] { d->ReadIndirectObjectInternal(4, 0, false, false, true); }).GetCode(),
            ERR_PDF_STRUCTURE);

  std::uint64_t number = 0;
  std::uint16_t generation = 0;
  d->CRTGetFreeEntry(number, generation, false, false);
  d->WriteIndirectObject(number, generation, *Object::NewStream(String("second")));
  const auto written = static_cast<std::int64_t>(d->CRTGetObjEntry(number, generation).position);
  const XRefEntry& entry4 = d->CRTGetObjEntry(4, 0);
  EXPECT_EQ(d->NextObjectOffset(entry4.position), written);
  EXPECT_EQ(d->NextObjectOffset(static_cast<std::uint64_t>(written)), d->GetStream()->GetSize());
  // The new object's "endstream" is past object 4's end, which now has an end: its data runs
  // up to its "endobj", before the cross-reference section and the new object.
  EXPECT_EQ(ToStdString(d->ReadIndirectObjectOrDefault(4, 0)->GetStreamData()), "first");
  EXPECT_EQ(
      ToStdString(
          d->ReadIndirectObjectOrDefault(static_cast<std::int64_t>(number), generation)->GetStreamData()),
      "second");
}

// ---- Rebuild ----

TEST_F(DocumentTest, RebuildFindsObjectHeaders) {
  const std::string body =
      "%PDF-1.4\n"
      "1 0 obj<< /Type /Catalog /Pages 2 0 R >>endobj\n"
      "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n"
      "3 0obj << /NotFound true >> endobj\n"
      "x4 0 obj[1]endobj\n"
      "5 0 objx endobj\n"
      "6 x0 obj (no) endobj\n"
      "7 0 obj/Name endobj\n"
      "2 0 obj\n<< /Type /Pages /Kids [] /Count 1 >>\nendobj\n"
      "trailer\n<< /Root 1 0 R /Info 7 0 R >>\n%%EOF\n";
  auto d = Open(body);
  EXPECT_TRUE(d->WasRebuilt());
  EXPECT_EQ(d->GetLastXRefPosition(), -1);
  for (const std::uint64_t n : {1u, 2u, 4u, 7u}) EXPECT_TRUE(d->HasIndirectObject(n, 0)) << n;
  for (const std::uint64_t n : {3u, 5u, 6u}) EXPECT_FALSE(d->HasIndirectObject(n, 0)) << n;
  EXPECT_EQ(d->ReadIndirectObjectOrDefault(2, 0)->GetDictionary().Get("Count")->ToInt(), 1);
  for (const XRefEntry& e : d->GetTable()) EXPECT_TRUE(e.IsChanged()) << e.objectNumber;

  // Without a trailer that parses (the keyword run into the dictionary, or the dictionary
  // never closed), the catalog among the objects found is the root; without one the
  // file does not open.
  std::string noSpace = body;
  noSpace.replace(noSpace.find("trailer\n"), 8, "trailer");
  std::string unclosed = body;
  unclosed.replace(unclosed.find(" >>\n%%EOF"), 3, "");
  for (const std::string& bytes : {noSpace, unclosed}) {
    auto recovered = Open(bytes);
    EXPECT_TRUE(recovered->WasRebuilt());
    EXPECT_EQ(recovered->GetRootNumber(), 1u);
  }
  std::string noCatalog = noSpace;
  noCatalog.replace(noCatalog.find("/Catalog"), 8, "/Katalog");
  EXPECT_EQ(OpenCode(noCatalog, false), ERR_PDF_STRUCTURE);
}

}  // namespace
}  // namespace cos_document_test
