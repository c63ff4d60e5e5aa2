// Opening files whose cross-reference sections mislead: positions that miss their objects,
// object numbers beyond what a file may use, cross-reference stream numbers that an update
// gives to ordinary objects or that the stream's own /Index leaves out; and objects that
// cannot be read, which a lenient reader takes as null.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "pdf/cos/document.h"
#include "tests/pdf/cos/documenttestutil.h"

namespace Velmora::Mosk::COS::Testing {
namespace {

namespace fs = std::filesystem;

std::string ReadFixture(const std::string& name) {
  std::ifstream in(fs::path(QUARLIN_TEST_DATA_DIR) / "parser" / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A position as a classic table writes it.
std::string TenDigits(std::size_t position) {
  char text[16];
  std::snprintf(text, sizeof text, "%010zu", position);
  return text;
}

std::vector<std::uint64_t> Listed(const Document& d) {
  Document::ObjectIdList ids;
  d.GetIndirectObjectList(ids);
  std::vector<std::uint64_t> numbers;
  for (const auto& id : ids) numbers.push_back(id.first);
  return numbers;
}

TEST_F(DocumentTest, PositionsThatMissTheirObjectsMakeALenientLoadRebuild) {
  // A real file with bytes inserted after the header and its table left as it was: every
  // entry points a few bytes before its object.
  const std::string source = ReadFixture("libreoffice.pdf");
  ASSERT_FALSE(source.empty());
  std::string shifted = source;
  const std::string inserted = "% inserted\n";
  shifted.insert(shifted.find('\n') + 1, inserted);
  // The table itself is found: only its entries are off.
  const std::size_t startxref = shifted.rfind("startxref") + 10;
  const std::size_t end = shifted.find_first_of("\r\n", startxref);
  shifted.replace(startxref, end - startxref,
                  std::to_string(std::stoull(shifted.substr(startxref, end - startxref)) + inserted.size()));

  const auto original = Open(source);
  ASSERT_FALSE(original->WasRebuilt());
  const std::vector<std::uint64_t> numbers = Listed(*original);

  const auto lenient = Open(shifted);
  EXPECT_TRUE(lenient->WasRebuilt());
  EXPECT_EQ(Listed(*lenient), numbers);
  for (const std::uint64_t n : numbers) {
    SCOPED_TRACE(n);
    EXPECT_EQ(Describe(*lenient->ReadIndirectObjectOrDefault(static_cast<std::int64_t>(n), 0)),
              Describe(*original->ReadIndirectObjectOrDefault(static_cast<std::int64_t>(n), 0)));
  }
  EXPECT_EQ(lenient->GetUnreadableObjectCount(), 0u);

  // Strict mode trusts the table and fails where an entry misses its object: here the
  // catalog, read while opening.
  EXPECT_EQ(OpenCode(shifted, true), ERR_PDF_STRUCTURE);

  // An entry that points at white space before its object still leads to it: no rebuild.
  PdfBuilder b = PdfBuilder::Minimal();
  std::map<std::uint64_t, std::size_t> offsets;
  std::string padded = b.Build(&offsets);
  const std::string entry = TenDigits(offsets[2]);
  const std::size_t line = padded.find(entry);
  ASSERT_NE(line, std::string::npos);
  padded.replace(line, 10, TenDigits(offsets[2] - 1));
  EXPECT_FALSE(Open(padded)->WasRebuilt());
}

TEST_F(DocumentTest, ObjectNumbersBeyondWhatAFileMayUseMakeTheSectionDamaged) {
  // A subsection of the classic table moved to 4294967296 (2^32): read as it stands its
  // objects would all be missing. The same for a cross-reference stream's /Index and /Size.
  PdfBuilder b = PdfBuilder::Minimal();
  std::string moved = b.Build();
  const std::size_t subsection = moved.find("xref\n0 4\n");
  ASSERT_NE(subsection, std::string::npos);
  moved.replace(subsection, 9, "xref\n4294967296 4\n");
  // A second subsection whose lines run past the limit.
  std::string beyondLimit = b.Build();
  beyondLimit.replace(beyondLimit.find("trailer"), 7,
                      "2147483647 2\n0000000000 00001 f \n0000000000 00001 f \ntrailer");

  ObjectStreamFile streamFile;
  streamFile.direct = {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "<< /Type /Pages /Kids [] /Count 0 >>"}};
  streamFile.xrefNumber = 3;
  std::string streamIndex = streamFile.Build();
  streamIndex.replace(streamIndex.find("/Index [1 1 "), 12, "/Index [4294967297 1 ");

  for (const std::string& file : {moved, beyondLimit, streamIndex}) {
    const Error strict = ErrorOf([&] { Open(file, true); });
    EXPECT_EQ(strict.GetCode(), ERR_PDF_SYNTAX);
    EXPECT_NE(strict.ToString().find("kMaxFileObjectNumber"), std::string::npos) << strict.ToString();
    const auto lenient = Open(file);
    EXPECT_TRUE(lenient->WasRebuilt());
    EXPECT_EQ(Listed(*lenient).front(), 1u);
    EXPECT_TRUE(lenient->ReadIndirectObjectOrDefault(2, 0)->IsDictionary());
  }

  // The rebuild skips object headers beyond the limit rather than cutting their numbers.
  std::string header = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                       "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n"
                       "4294967298 0 obj\n(cut to 2)\nendobj\n"
                       "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
  const auto rebuilt = Open(header);
  EXPECT_TRUE(rebuilt->ReadIndirectObjectOrDefault(2, 0)->IsDictionary());
  EXPECT_FALSE(rebuilt->HasIndirectObject(4294967298u, 0));
}

TEST_F(DocumentTest, AnUpdateMayReuseTheNumberOfAnOlderCrossReferenceStream) {
  // Section 1: catalog, pages, xref stream 3. Section 2 (an update): object 3 is now an
  // ordinary dictionary, listed with its new position; the update's own xref stream is 4.
  ObjectStreamFile older;
  older.direct = {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "<< /Type /Pages /Kids [] /Count 0 >>"}};
  older.xrefNumber = 3;
  std::string file = older.Build();
  const std::size_t prev = file.rfind("startxref\n") + 10;
  const std::string prevText = file.substr(prev, file.find('\n', prev) - prev);
  const std::size_t reused = file.size();
  file += "3 0 obj\n<< /Reused true >>\nendobj\n";
  const std::size_t at = file.size();
  std::string data;
  for (const std::size_t position : {reused, at}) {
    data += '\x01';
    for (int shift = 24; shift >= 0; shift -= 8) data += static_cast<char>((position >> shift) & 0xFF);
    data += std::string(2, '\0');
  }
  file += "4 0 obj\n<< /Type /XRef /W [1 4 2] /Size 5 /Index [3 2] /Root 1 0 R /Prev " + prevText +
          " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream\nendobj\nstartxref\n" +
          std::to_string(at) + "\n%%EOF\n";

  for (const bool strict : {false, true}) {
    const auto d = Open(file, strict);
    EXPECT_FALSE(d->WasRebuilt());
    EXPECT_TRUE(d->HasIndirectObject(3, 0));
    EXPECT_TRUE(d->ReadIndirectObjectOrDefault(3, 0)->GetDictionary().Get("Reused")->IsBoolean());
    EXPECT_FALSE(d->HasIndirectObject(4, 0));  // the newest section's own stream stays structural
    EXPECT_EQ(Listed(*d), (std::vector<std::uint64_t>{1, 2, 3, 5}));  // 5: the reserved Info
  }
}

TEST_F(DocumentTest, StructuralNumbersMissingFromTheTableAreNeverHandedOut) {
  // The cross-reference stream (object 3) does not list itself and the trailer has no
  // /Info: the number reserved for the information dictionary must not be 3.
  ObjectStreamFile f;
  f.direct = {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "<< /Type /Pages /Kids [] /Count 0 >>"}};
  f.members = {{5, {{4, "<< /Four 4 >>"}}}};
  f.xrefNumber = 3;
  f.indexLeavesItselfOut = true;
  const auto d = Open(f.Build());
  ASSERT_FALSE(d->WasRebuilt());
  EXPECT_EQ(d->GetInfoNumber(), 6u);
  EXPECT_TRUE(d->HasIndirectObject(6, 0));
  std::uint64_t number = 0;
  std::uint16_t generation = 0;
  d->CRTGetFreeEntry(number, generation, true, false);
  EXPECT_EQ(number, 7u);
  // An update with object streams and a cross-reference stream of its own reads back.
  d->WriteIndirectObject(d->GetRootNumber(), 0, *d->ReadIndirectObjectOrDefault(1, 0));
  ObjectPtr info = Document::MakeDefaultInfo();
  info->GetDictionary().Set("Title", Object::NewString("updated"));
  d->WriteIndirectObject(6, 0, *info);
  d->WriteIndirectObject(7, 0, *Object::NewInteger(7));
  ASSERT_TRUE(d->Finalize());
  const auto& bytes = std::static_pointer_cast<OwnedBuffer>(d->GetStream())->Bytes();
  const auto reopened = Open(std::string_view(bytes.data(), bytes.size()), true);
  EXPECT_EQ(ToStdString(reopened->ReadIndirectObjectOrDefault(6, 0)->GetDictionary().Get("Title")->GetString()),
            "updated");
  EXPECT_EQ(reopened->ReadIndirectObjectOrDefault(7, 0)->ToInt(), 7);
  EXPECT_EQ(reopened->ReadIndirectObjectOrDefault(4, 0)->GetDictionary().Get("Four")->ToInt(), 4);
}

TEST_F(DocumentTest, UnreadableObjectsReadAsNullInLenientMode) {
  // Thirty objects; object 15 (not among the entries a load checks) points at object 13,
  // and object 16 is nested deeper than the parser allows.
  PdfBuilder b = PdfBuilder::Minimal();
  for (std::uint64_t n = 4; n <= 30; ++n) b.Add(n, "<< /N " + std::to_string(n) + " >>");
  b.Add(16, std::string(300, '[') + std::string(300, ']'));
  std::map<std::uint64_t, std::size_t> offsets;
  std::string file = b.Build(&offsets);
  const std::string wrong = TenDigits(offsets[15]);
  file.replace(file.find(wrong), 10, TenDigits(offsets[13]));

  const auto lenient = Open(file);
  ASSERT_FALSE(lenient->WasRebuilt());
  EXPECT_TRUE(lenient->ReadIndirectObjectOrDefault(15, 0)->IsNull());
  EXPECT_TRUE(lenient->ReadIndirectObjectOrDefault(16, 0)->IsNull());
  EXPECT_EQ(lenient->GetUnreadableObjectCount(), 2u);
  EXPECT_EQ(lenient->ReadIndirectObjectOrDefault(17, 0)->GetDictionary().Get("N")->ToInt(), 17);
  // Numbers that are not in use stay errors.
  EXPECT_EQ(ErrorOf([&] { lenient->ReadIndirectObjectOrDefault(40, 0); }).GetCode(), ERR_OBJECT_NOT_FOUND);
  EXPECT_EQ(lenient->GetUnreadableObjectCount(), 2u);

  const auto strict = Open(file, true);
  EXPECT_EQ(ErrorOf([&] { strict->ReadIndirectObjectOrDefault(15, 0); }).GetCode(), ERR_PDF_STRUCTURE);
  EXPECT_NE(ErrorOf([&] { strict->ReadIndirectObjectOrDefault(16, 0); }).GetCode(), ERR_SUCCESS);
  EXPECT_EQ(strict->GetUnreadableObjectCount(), 0u);
}

// An /Encrypt that is no dictionary, or names an object the file does not hold: a lenient
// open reads the file as unencrypted and keeps the fault as a warning; strict mode refuses it.
TEST_F(DocumentTest, AnEncryptThatIsNoDictionaryIsIgnoredWhenLenient) {
  struct Case {
    const char* encrypt;
    std::int32_t strictCode;
  };
  const Case cases[] = {{"/Encrypt 5", ERR_PDF_STRUCTURE},
                        {"/Encrypt (key)", ERR_PDF_STRUCTURE},
                        {"/Encrypt 4 0 R", ERR_PDF_SYNTAX},
                        {"/Encrypt 9 0 R", ERR_OBJECT_NOT_FOUND}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encrypt);
    PdfBuilder builder = PdfBuilder::Minimal();
    builder.Add(4, "[ /Standard ]");
    builder.trailerExtra = c.encrypt;
    const std::string bytes = builder.Build();
    std::unique_ptr<Document> lenient;
    const Error error = ErrorOf([&] { lenient = Open(bytes); });
    ASSERT_TRUE(error.IsEmpty()) << error.ToString();
    EXPECT_FALSE(lenient->IsEncrypted());
    ASSERT_EQ(lenient->GetWarnings().size(), 1u);
    EXPECT_EQ(Describe(*lenient->ReadIndirectObject(Object::NewReference(3, 0))), "{Producer=str:test}");
    EXPECT_EQ(OpenCode(bytes, true), c.strictCode);
  }
}

}  // namespace
}  // namespace Velmora::Mosk::COS::Testing
