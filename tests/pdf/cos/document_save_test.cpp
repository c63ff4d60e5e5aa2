// Writing objects and completing saves of the file structure: classic sections appended to
// an opened file, complete new files with object streams and a cross-reference stream,
// the checks on what may be written, and moving onto another stream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/cos/document.h"
#include "pdf/io/stringbuffer.h"
#include "tests/pdf/cos/documenttestutil.h"

namespace Velmora::Mosk::COS::Testing {
namespace {

using DocumentSaveTest = DocumentTest;

std::string Tail(const OwnedBuffer& buffer, std::size_t from) {
  return ToStdString(buffer.Bytes()).substr(from);
}

TEST_F(DocumentSaveTest, AClassicUpdateListsTheChangedEntriesAndLinksBack) {
  const std::string source = PdfBuilder::Minimal().Build();
  auto bytes = Bytes(source);
  Document doc(DocumentOptions{}, bytes, false, nullptr, 10);
  const std::int64_t previous = doc.GetLastXRefPosition();

  ObjectPtr value = Object::NewDictionary();
  value->GetDictionary().Set("Changed", Object::NewInteger(1));
  doc.WriteIndirectObject(2, 0, *value);
  // An object number handed out but never written is given up with its generation raised.
  std::uint64_t unused = 0;
  std::uint16_t generation = 0;
  doc.CRTGetFreeEntry(unused, generation, true, false);
  ASSERT_EQ(unused, 5u);  // 4 went to the information dictionary the file lacks
  ASSERT_TRUE(doc.Finalize());
  EXPECT_FALSE(doc.Finalize());

  const std::size_t at = source.size();
  const std::string update = Tail(*bytes, at);
  const std::string object = "2 0 obj\r\n<< /Changed 1 >> \r\nendobj\r\n";
  ASSERT_EQ(update.substr(0, object.size()), object);
  // Info was absent: the default information dictionary is written as object 4.
  const std::size_t info = update.find("4 0 obj\r\n<< /Producer (");
  ASSERT_NE(info, std::string::npos);
  const std::size_t xref = update.find("xref\r\n");
  char line[32];
  std::snprintf(line, sizeof line, "%010zu 00000 n\r\n", at);
  char infoLine[32];
  std::snprintf(infoLine, sizeof infoLine, "%010zu 00000 n\r\n", at + info);
  EXPECT_EQ(update.substr(xref), std::string("xref\r\n0 1\r\n0000000005 65535 f\r\n2 1\r\n") + line +
                                     "4 2\r\n" + infoLine + "0000000000 00001 f\r\ntrailer\r\n<< /Prev " +
                                     std::to_string(previous) +
                                     " /Size 6 /Root 1 0 R /Info 4 0 R >> \r\nstartxref " +
                                     std::to_string(at + xref) + "\r\n%%EOF\r\n");

  // The result opens cleanly and reads the new value.
  Document again(DocumentOptions{}, Bytes(ToStdString(bytes->Bytes())), true, nullptr, 0);
  EXPECT_EQ(again.ReadIndirectObjectOrDefault(2, 0)->GetDictionary().Get("Changed")->ToInt(), 1);
  EXPECT_TRUE(again.HasIndirectObject(4, 0));
  EXPECT_FALSE(again.HasIndirectObject(5, 0));
}

TEST_F(DocumentSaveTest, ANewFileWithObjectStreamsAndACompressedCrossReferenceStream) {
  PDFFormat format;
  format.version = 5;
  format.objectStreams = true;
  format.compressObjectStreams = true;
  format.smallObjectStreams = true;
  auto bytes = Bytes("");
  Document doc(false, "", format, 0, 0, 0, 0, "", 0, DocumentOptions{}, bytes, nullptr);
  ObjectPtr catalog = Object::NewDictionary();
  catalog->GetDictionary().Set("Pages", Object::NewNull());
  doc.WriteIndirectObject(doc.GetRootNumber(), 0, *catalog);
  EXPECT_FALSE(catalog->GetDictionary().Contains("Type"));  // the caller's object stays as it was

  // 150 small objects: the small limit (100) writes one object stream at once.
  std::vector<std::uint64_t> numbers;
  for (int i = 0; i < 150; ++i) {
    std::uint64_t number = 0;
    std::uint16_t generation = 0;
    doc.CRTGetFreeEntry(number, generation, true, false);
    doc.WriteIndirectObjectInternal(number, generation, *Object::NewInteger(i));
    numbers.push_back(number);
  }
  std::uint64_t streamNumber = 0;
  std::uint16_t generation = 0;
  doc.CRTGetFreeEntry(streamNumber, generation, true, false);
  doc.WriteIndirectObject(streamNumber, 0, *Object::NewStream(String("data")));
  EXPECT_EQ(doc.GetTable()[static_cast<std::size_t>(streamNumber)].container, 0u);  // streams go directly
  // Read from the stream still being filled.
  EXPECT_EQ(doc.ReadIndirectObjectOrDefault(static_cast<std::int64_t>(numbers[140]), 0)->ToInt(), 140);
  ASSERT_TRUE(doc.Finalize());

  const std::string file = ToStdString(bytes->Bytes());
  EXPECT_EQ(file.substr(0, 17), "%PDF-1.5\r\n%\xE2\xE3\xCF\xD3\r\n");
  const std::size_t start = file.rfind("startxref ");
  const std::size_t xref = std::stoul(file.substr(start + 10));
  EXPECT_NE(file.substr(xref, 60).find(" obj\r\n"), std::string::npos);
  EXPECT_NE(file.find("/Type /XRef"), std::string::npos);

  Document again(DocumentOptions{}, Bytes(file), true, nullptr, 0);
  EXPECT_TRUE(again.GetFormat().objectStreams);
  EXPECT_TRUE(again.GetFormat().compressObjectStreams);
  const ObjectPtr root = again.ReadIndirectObjectOrDefault(1, 0);
  EXPECT_TRUE(root->GetDictionary().Get("Type")->IsName("Catalog"));
  EXPECT_TRUE(root->GetDictionary().Get("Version")->IsName("1.5"));
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    EXPECT_EQ(again.ReadIndirectObjectOrDefault(static_cast<std::int64_t>(numbers[i]), 0)->ToInt(),
              static_cast<std::int64_t>(i));
    EXPECT_NE(again.GetTable()[static_cast<std::size_t>(numbers[i])].container, 0u);
  }
  EXPECT_EQ(again.GetContainers().size(), 3u);  // two object streams and the cross-reference stream
}

TEST_F(DocumentSaveTest, RefusedWrites) {
  auto bytes = Bytes(PdfBuilder::Minimal().Build());
  Document doc(DocumentOptions{}, bytes, false, nullptr, 0);
  const std::size_t size = bytes->Bytes().size();
  const ObjectPtr value = Object::NewNull();
  EXPECT_EQ(ErrorOf([&] { doc.WriteIndirectObject(9, 0, *value); }).GetCode(), ERR_OBJECT_NOT_FOUND);
  EXPECT_EQ(ErrorOf([&] { doc.WriteIndirectObject(2, 1, *value); }).GetCode(), ERR_OBJECT_NOT_FOUND);
  EXPECT_EQ(ErrorOf([&] { doc.WriteIndirectObjectInternal(0, 0, *value); }).GetCode(), ERR_WRONG_PARAM);
  EXPECT_EQ(ErrorOf([&] { doc.WriteIndirectObjectInternal(2, 0, *Object::NewReference(1, 0)); }).GetCode(),
            ERR_WRONG_PARAM);
  EXPECT_EQ(bytes->Bytes().size(), size);

  const std::string built = PdfBuilder::Minimal().Build();
  const String text(built.data(), built.size());
  Document readOnly(DocumentOptions{}, std::make_shared<IO::ConstStringBuffer>(&text), false, nullptr, 0);
  EXPECT_EQ(ErrorOf([&] { readOnly.WriteIndirectObject(2, 0, *value); }).GetCode(), ERR_FILE_READ_ONLY);

  // A new file whose catalog was never written cannot be completed.
  Document fresh(false, "", PDFFormat(), 0, 0, 0, 0, "", 0, DocumentOptions{}, Bytes(""), nullptr);
  EXPECT_EQ(ErrorOf([&] { fresh.Finalize(); }).GetCode(), ERR_OBJ_NOT_SUPPORTED_OPERATION);
}

TEST_F(DocumentSaveTest, SwitchingStreams) {
  auto bytes = Bytes(PdfBuilder::Minimal().Build());
  Document doc(DocumentOptions{}, bytes, false, nullptr, 0);
  doc.SwitchStream(bytes);
  EXPECT_EQ(ErrorOf([&] { doc.SwitchStream(Bytes("x")); }).GetCode(), ERR_WRONG_PARAM);
  EXPECT_EQ(ErrorOf([&] { doc.SwitchStream(nullptr); }).GetCode(), ERR_WRONG_PARAM);
  EXPECT_EQ(doc.GetStream(), bytes);
  auto copy = Bytes("");
  doc.SwitchStream(copy);
  EXPECT_EQ(copy->Bytes(), bytes->Bytes());
  EXPECT_EQ(doc.GetStream(), copy);

  EXPECT_TRUE(Document::IsValidID(nullptr));
  ObjectPtr id = Object::NewArray();
  id->GetArray().PushBack(Object::NewString(std::string(16, 'a')));
  EXPECT_FALSE(Document::IsValidID(id));
  id->GetArray().PushBack(Object::NewString(std::string()));
  EXPECT_FALSE(Document::IsValidID(id));
  id->GetArray().Set(1, Object::NewString(std::string(257, 'b')));
  EXPECT_FALSE(Document::IsValidID(id));
  for (std::size_t length : {1u, 15u, 16u, 36u, 256u}) {
    id->GetArray().Set(1, Object::NewString(std::string(length, 'b')));
    EXPECT_TRUE(Document::IsValidID(id)) << length;
  }
  id->GetArray().Set(1, Object::NewInteger(1));
  EXPECT_FALSE(Document::IsValidID(id));
}

TEST_F(DocumentSaveTest, TheHeaderIsRewrittenOverAPrefixThatHoldsIt) {
  PdfBuilder b = PdfBuilder::Minimal();
  b.header = std::string(99, '#') + "\n%PDF-1.4\n";
  const std::string source = b.Build();
  auto bytes = Bytes(source);
  Document doc(DocumentOptions{}, bytes, false, nullptr, 0);
  ASSERT_TRUE(doc.NeedsHeaderRewrite());
  doc.WriteIndirectObject(2, 0, *Object::NewDictionary());
  doc.Finalize();
  const std::string file = ToStdString(bytes->Bytes());
  EXPECT_EQ(file.substr(0, 100), "%PDF-1.4\r\n%\xE2\xE3\xCF\xD3\r\n%" + std::string(81, ' ') + "\n");
  EXPECT_EQ(file.compare(100, source.size() - 100, source, 100), 0);
  EXPECT_FALSE(doc.NeedsHeaderRewrite());
}

TEST_F(DocumentSaveTest, AnUpdateCountsItsPositionsFromTheHeaderAsTheFileDoes) {
  // Bytes put before a finished file, fewer and more than a new header takes: the file's
  // positions count from "%PDF-", and so must those of an update, in a classic table and in
  // a cross-reference stream.
  for (const std::string& junk : {std::string("junk\n"), std::string(40, '#') + "\n"}) {
    for (const bool asStream : {false, true}) {
      const std::string source = junk + PdfBuilder::Minimal().Build();
      const auto base = static_cast<std::int64_t>(junk.size());
      auto bytes = Bytes(source);
      Document doc(DocumentOptions{}, bytes, false, nullptr, 0);
      ASSERT_EQ(doc.GetOffsetBase(), base);
      if (asStream) {
        doc.GetFormat().version = 5;
        doc.GetFormat().objectStreams = true;
      }
      ObjectPtr value = Object::NewDictionary();
      value->GetDictionary().Set("Changed", Object::NewInteger(1));
      doc.WriteIndirectObject(3, 0, *value);
      ASSERT_TRUE(doc.Finalize());
      const std::string file = ToStdString(bytes->Bytes());
      SCOPED_TRACE(std::to_string(junk.size()) + (asStream ? " stream" : " table"));
      // The header stays where the positions count from.
      EXPECT_EQ(file.compare(0, source.size(), source), 0);
      const std::size_t startxref = file.rfind("startxref ");
      const auto xref = static_cast<std::size_t>(std::stoll(file.substr(startxref + 10)));
      const std::string section = file.substr(xref + junk.size(), 12);
      EXPECT_TRUE(asStream ? section.find(" 0 obj") != std::string::npos : section.rfind("xref", 0) == 0) << section;
      EXPECT_NE(file.find("/Prev " + std::to_string(source.rfind("\nxref") + 1 - junk.size())), std::string::npos);
      if (!asStream) {
        // The changed object, written first, at the end of the source.
        char line[32];
        std::snprintf(line, sizeof line, "\r\n%010zu 00000 n", source.size() - junk.size());
        EXPECT_NE(file.find(line), std::string::npos);
      }
      // The result opens as it stands and reads the new value and the old ones.
      Document again(DocumentOptions{}, Bytes(file), false, nullptr, 0);
      EXPECT_FALSE(again.WasRebuilt());
      EXPECT_EQ(again.GetOffsetBase(), base);
      EXPECT_EQ(again.ReadIndirectObjectOrDefault(3, 0)->GetDictionary().Get("Changed")->ToInt(), 1);
      EXPECT_TRUE(again.ReadIndirectObjectOrDefault(2, 0)->GetDictionary().Get("Kids")->IsArray());
    }
  }
}

}  // namespace
}  // namespace Velmora::Mosk::COS::Testing
