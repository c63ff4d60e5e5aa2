// Cross-reference streams, hybrid files and object streams on small hand-made files,
// including hostile ones that must end in a clean error or a rebuild.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/cos/document.h"
#include "tests/pdf/cos/documenttestutil.h"

namespace cos_document_xrefstream_test {
using namespace Velmora::Mosk;
using namespace Velmora::Mosk::COS;
using namespace Velmora::Mosk::COS::Testing;

namespace {

struct XRefRow {
  int type;
  std::uint64_t f2;
  std::uint64_t f3;
};

// A PDF 1.5 file: catalog 1, pages 2, object stream 3 holding 4 and 5, xref stream 6.
struct XRefStreamFile {
  std::string objStmBody = "4 0 5 11 << /A 1 >> (five)";
  std::string objStmDict = "/Type /ObjStm /N 2 /First 9";
  std::string xrefDict;  // extra entries of the xref stream; /W and /Size given unless set here
  std::string header = "%PDF-1.5\n";
  // Rows for 0..6; empty: the natural ones.
  std::vector<XRefRow> rows;
  // Cut this many bytes off the xref stream data.
  std::size_t cut = 0;

  std::string Build() const {
    std::string out = header;
    std::size_t at[7] = {};
    at[1] = out.size();
    out += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    at[2] = out.size();
    out += "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
    at[3] = out.size();
    out += "3 0 obj\n<< " + objStmDict + " /Length " + std::to_string(objStmBody.size()) + " >>\nstream\n" +
           objStmBody + "\nendstream\nendobj\n";
    at[6] = out.size();
    std::vector<XRefRow> r = rows;
    if (r.empty()) {
      r = {{0, 0, 255}, {1, at[1], 0}, {1, at[2], 0}, {1, at[3], 0}, {2, 3, 0}, {2, 3, 1}, {1, at[6], 0}};
    }
    std::string data;
    for (const XRefRow& row : r) {
      data += static_cast<char>(row.type);
      data += static_cast<char>((row.f2 >> 8) & 0xFF);
      data += static_cast<char>(row.f2 & 0xFF);
      data += static_cast<char>(row.f3 & 0xFF);
    }
    data.resize(data.size() - cut);
    std::string dict = xrefDict;
    if (dict.find("/W") == std::string::npos) dict += " /W [1 2 1]";
    if (dict.find("/Size") == std::string::npos) dict += " /Size 7";
    out += "6 0 obj\n<< /Type /XRef /Root 1 0 R" + dict + " /Length " + std::to_string(data.size()) +
           " >>\nstream\n" + data + "\nendstream\nendobj\n";
    out += "startxref\n" + std::to_string(at[6]) + "\n%%EOF\n";
    return out;
  }
};

TEST_F(DocumentTest, CrossReferenceStreamAndObjectStream) {
  auto d = Open(XRefStreamFile().Build(), true);
  EXPECT_TRUE(d->GetFormat().objectStreams);
  EXPECT_FALSE(d->GetFormat().compressObjectStreams);
  EXPECT_EQ(d->ReadIndirectObjectOrDefault(4, 0)->GetDictionary().Get("A")->ToInt(), 1);
  EXPECT_EQ(ToStdString(d->ReadIndirectObjectOrDefault(5, 0)->GetString()), "five");
  EXPECT_EQ(d->GetObjectStreamCacheSize(), 1u);  // decoded once for both reads

  // Object streams and the xref stream are structural: not listed, not read, not deleted.
  Document::ObjectIdList ids;
  d->GetIndirectObjectList(ids);
  std::vector<std::uint64_t> numbers;
  for (const auto& id : ids) numbers.push_back(id.first);
  EXPECT_EQ(numbers, (std::vector<std::uint64_t>{1, 2, 4, 5, 7}));  // 7: the reserved Info
  EXPECT_EQ(ErrorOf([&] { d->ReadIndirectObjectInternal(3, 0, false, false, true); }).GetCode(),
            ERR_OBJECT_NOT_FOUND);
  EXPECT_EQ(ErrorOf([&] { d->DeleteIndirectObject(6, 0); }).GetCode(), ERR_OBJECT_NOT_FOUND);

  // Without caching every read decodes again.
  auto uncached = std::make_unique<Document>(DocumentOptions{false, true, 200, 100},
                                             Bytes(XRefStreamFile().Build()), false, nullptr, 0);
  uncached->ReadIndirectObjectOrDefault(4, 0);
  EXPECT_EQ(uncached->GetObjectStreamCacheSize(), 0u);
}

TEST_F(DocumentTest, CrossReferenceStreamShapes) {
  struct Case {
    const char* name;
    XRefStreamFile file;
    std::int32_t strictCode;
    bool lenientRebuilds;
  };
  std::vector<Case> cases;
  cases.push_back({"intact", XRefStreamFile(), 0, false});
  {
    XRefStreamFile f;
    f.xrefDict = " /Index [0 7 9]";
    cases.push_back({"odd /Index", f, ERR_PDF_SYNTAX, true});
  }
  {
    XRefStreamFile f;
    f.cut = 3;
    cases.push_back({"short data", f, ERR_PDF_STREAM_CORRUPTED, true});
  }
  {
    XRefStreamFile f;
    f.xrefDict = " /Size 4000000000";
    cases.push_back({"huge /Size", f, ERR_PDF_STREAM_CORRUPTED, true});
  }
  {
    XRefStreamFile f;
    f.xrefDict = " /W [9 2 1]";
    cases.push_back({"field wider than 8 bytes", f, ERR_PDF_SYNTAX, true});
  }
  {
    XRefStreamFile f;
    f.xrefDict = " /Index [0 3 3 4]";
    cases.push_back({"two subsections", f, 0, false});
  }
  {
    XRefStreamFile f;
    f.header = "%PDF-1.4\n";
    cases.push_back({"object stream in PDF 1.4", f, 0, false});
  }
  for (const Case& c : cases) {
    const std::string bytes = c.file.Build();
    EXPECT_EQ(OpenCode(bytes, true), c.strictCode) << c.name;
    auto lenient = Open(bytes);
    EXPECT_EQ(lenient->WasRebuilt(), c.lenientRebuilds) << c.name;
    // A rebuild finds the members of the object stream and the xref stream's trailer.
    EXPECT_EQ(ToStdString(lenient->ReadIndirectObjectOrDefault(5, 0)->GetString()), "five") << c.name;
  }

  // Object streams before PDF 1.5 are read only leniently.
  XRefStreamFile old;
  old.header = "%PDF-1.4\n";
  EXPECT_EQ(ErrorOf([&] { Open(old.Build(), true)->ReadIndirectObjectOrDefault(4, 0); }).GetCode(),
            ERR_PDF_STRUCTURE);
}

TEST_F(DocumentTest, ObjectStreamMembersAreCheckedAndNeverReadFromThemselves) {
  // A member requested at index 1 whose pair names another object.
  XRefStreamFile swapped;
  swapped.objStmBody = "5 0 4 11 << /A 1 >> (five)";
  EXPECT_EQ(ErrorOf([&] { Open(swapped.Build(), true)->ReadIndirectObjectOrDefault(5, 0); }).GetCode(),
            ERR_PDF_SYNTAX);
  // Lenient mode looks the member up by its number.
  EXPECT_TRUE(Open(swapped.Build())->ReadIndirectObjectOrDefault(5, 0)->IsDictionary());

  // The object stream itself listed as its own member: error, not recursion.
  XRefStreamFile self;
  XRefStreamFile natural;
  const std::string bytes = natural.Build();
  self.rows = {
      {0, 0, 255}, {1, bytes.find("1 0 obj"), 0}, {1, bytes.find("2 0 obj"), 0}, {2, 3, 0}, {2, 3, 0},
      {2, 3, 1},   {1, bytes.find("6 0 obj"), 0}};
  auto strict = Open(self.Build(), true);
  EXPECT_EQ(ErrorOf([&] { strict->ReadIndirectObjectOrDefault(5, 0); }).GetCode(), ERR_PDF_STRUCTURE);
  // Lenient mode reads an object it cannot read as null, and counts it.
  auto lenient = Open(self.Build());
  EXPECT_TRUE(lenient->ReadIndirectObjectOrDefault(5, 0)->IsNull());
  EXPECT_EQ(lenient->GetUnreadableObjectCount(), 1u);
}

TEST_F(DocumentTest, HybridFileTableWinsOverItsStream) {
  // A classic section listing 5 as free, whose /XRefStm stream puts 5 in object stream 3.
  const std::string base = XRefStreamFile().Build();
  const std::size_t xrefStm = base.find("6 0 obj");
  std::string file = base.substr(0, base.rfind("startxref"));
  const std::size_t xref = file.size();
  char line[32];
  std::string table = "xref\n0 6\n0000000000 65535 f \n";
  for (const char* header : {"1 0 obj", "2 0 obj", "3 0 obj"}) {
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", base.find(header));
    table += line;
  }
  table += "0000000000 00000 f \n0000000000 00001 f \n";
  file += table + "trailer\n<< /Size 7 /Root 1 0 R /XRefStm " + std::to_string(xrefStm) + " >>\nstartxref\n" +
          std::to_string(xref) + "\n%%EOF\n";
  auto d = Open(file, true);
  EXPECT_EQ(ErrorOf([&] { d->ReadIndirectObjectInternal(5, 0, false, false, true); }).GetCode(),
            ERR_OBJECT_NOT_FOUND);
  EXPECT_FALSE(d->HasIndirectObject(4, 0));  // free in the table too
  EXPECT_TRUE(d->HasIndirectObject(2, 0));
}

}  // namespace
}  // namespace cos_document_xrefstream_test
