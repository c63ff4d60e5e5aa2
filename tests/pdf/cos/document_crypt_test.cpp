// The walk that enciphers and deciphers the strings and streams of one object: which
// cipher and which crypt filter each string and stream gets, Crypt entries of filter chains,
// metadata kept in the clear, and the errors. A handler with a fixed key stands in for the
// password handler, so that every expected byte can be computed with the per-object cipher.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pdf/cos/document.h"
#include "pdf/cos/security/securityalgorithms.h"
#include "pdf/cos/security/securityhandler.h"
#include "tests/pdf/cos/documenttestutil.h"

namespace Velmora::Mosk::COS::Testing {
namespace {

// FixedKeyHandler hands this key to the document, and Ciphered and Deciphered use it directly, so
// expected values and the document's results rest on the same bytes.
const String kKey = "0123456789abcdef";  // 16 bytes: good for RC4 and AES
// The function name an Error should carry when the reading direction throws; the Errors test
// compares it with GetFunction(), so it has to follow any renaming of the method.
constexpr const char* kDecrypt = "Velmora::Mosk::COS::Document::DecryptObjectData";
constexpr const char* kEncrypt = "Velmora::Mosk::COS::Document::EncryptObjectData";

// Gives one fixed key for everything; its own method for crypt filters of method None
// wraps the data in brackets.
class FixedKeyHandler : public SecurityHandler {
 public:
  // `created` matters only for a document made from scratch, where OnDocumentCreate reads it
  // without a null check. Tests that open an existing file can leave it null.
  explicit FixedKeyHandler(bool encryptsMetadata = true, ObjectPtr created = nullptr)
      : encryptsMetadata_(encryptsMetadata), created_(std::move(created)) {}

  // Fills the new document's encryption dictionary from `created_`, which lets a test choose the
  // crypt filters of a document that is not read from a file.
  void OnDocumentCreate(Object& dictionary, std::int32_t, const String&, const String&) override {
    for (const auto& entry : created_->GetDictionary())
      dictionary.GetDictionary().Set(entry.GetKey(), entry.GetValue());
  }
  // Accepts whatever password it gets, since the key is fixed and nothing has to be derived from
  // the dictionary.
  void OnDocumentOpen(const Object&, std::int32_t, const String&, const String&, std::uint8_t) override {}
  void GetEncryptionKey(const Object&, String& key) const override { key = kKey; }
  void GetFileKey(String& key) const override { key = kKey; }
  // Serves both directions. The brackets are added on each call and never taken off, so the text
  // itself shows how many times a string passed through here. Calls are counted even when the data
  // is not a string, which then stays unchanged.
  void Decrypt(const Object&, Object& data, std::uint64_t, std::uint16_t) override {
    ++noneCalls;
    if (data.IsString()) data.SetText("[" + data.GetText() + "]");
  }
  bool EncryptsMetadata() const override { return encryptsMetadata_; }

  int noneCalls = 0;

 private:
  bool encryptsMetadata_;
  ObjectPtr created_;
};

// Parses `text` as one PDF object, so tests can write their input in PDF syntax, references such
// as 1 0 R included.
ObjectPtr Value(std::string_view text) {
  Reader reader(text);
  return reader.rw.ReadObject(false, true);
}

// A stream with the entries of `dictionary` and `data`.
ObjectPtr Stream(std::string_view dictionary, std::string_view data) {
  // The data goes in directly rather than through the parser, so `dictionary` needs no /Length and
  // the data may hold any bytes.
  ObjectPtr stream = Object::NewStream(String(data));
  // Keeps the parsed object alive for the whole loop; ranging over the dictionary of a temporary
  // would leave the loop with a dangling reference.
  const ObjectPtr entries = Value(dictionary);
  for (const auto& entry : entries->GetDictionary())
    stream->GetDictionary().Set(entry.GetKey(), entry.GetValue());
  return stream;
}

// Computes the expected bytes with the per-object cipher, on a copy because the algorithm works in
// place; the last argument, false, means encipher. The defaults 7 and 0 match the object number
// and generation that the tests pass to the document, and both have to agree or the derived keys
// differ.
String Ciphered(std::string_view plain, int method, std::uint64_t number = 7, std::uint16_t generation = 0) {
  String data(plain);
  Encrypt_Algorithm_3_1(data, number, generation, kKey, method, false);
  return data;
}

// The inverse of Ciphered, for generation 0. AES output starts with an initialization vector, so
// the tests check AES results by deciphering them instead of comparing them with a second
// encipherment.
String Deciphered(const String& data, int method, std::uint64_t number = 7) {
  String plain = data;
  Encrypt_Algorithm_3_1(plain, number, 0, kKey, method, true);
  return plain;
}

class DocumentCryptTest : public DocumentTest {
 protected:
  // A file whose trailer names the encryption dictionary `encrypt`, opened with `handler`.
  std::unique_ptr<Document> OpenEncrypted(const std::string& encrypt, bool strict = false,
                                          std::shared_ptr<FixedKeyHandler> handler = nullptr) {
    PdfBuilder builder;
    builder.header = "%PDF-1.7\n";
    builder.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
    builder.Add(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    builder.Add(3, encrypt);
    builder.trailerExtra =
        "/Encrypt 3 0 R /ID [<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff>]";
    // Kept in the fixture so that a test can read noneCalls afterwards. Each call replaces it, so
    // it belongs to the document opened last.
    handler_ = handler ? handler : std::make_shared<FixedKeyHandler>();
    return std::make_unique<Document>(DocumentOptions{}, Bytes(builder.Build()), strict, handler_, 0);
  }

  // Method 4 with an RC4 filter for strings and an AES filter for streams.
  std::unique_ptr<Document> OpenWithFilters(bool strict = false,
                                            std::shared_ptr<FixedKeyHandler> handler = nullptr) {
    // OddCF, with a wrong /Type, and NewCF, with a method that is not supported, do not stop the
    // file from opening, even in strict mode. They raise an error only once a stream names them,
    // which the Errors test relies on.
    return OpenEncrypted(
        "<< /Filter /Standard /V 4 /R 4 /CF << /RC4CF << /CFM /V2 >> /AESCF << /Type /CryptFilter "
        "/CFM /AESV2 >> /NoneCF << /CFM /None >> /OddCF << /Type /Filter /CFM /V2 >> "
        "/NewCF << /CFM /AESV3 >> >> /StrF /RC4CF /StmF /AESCF >>",
        strict, handler);
  }

  std::shared_ptr<FixedKeyHandler> handler_;
};

TEST_F(DocumentCryptTest, WithoutEncryptionNothingChanges) {
  const auto document = Open(PdfBuilder::Minimal().Build());
  ObjectPtr stream = Stream("<< /Title (text) /Kids [(a) 1 0 R] >>", "data");
  // Taken as text because the walk changes the object in place, so there would be nothing left to
  // compare with.
  const std::string before = Describe(*stream);
  document->DecryptObjectData(*stream, 7, 0);
  document->EncryptObjectData(*stream, 7, 0);
  EXPECT_EQ(Describe(*stream), before);
  // The object number is checked all the same.
  EXPECT_EQ(ErrorOf([&] { document->DecryptObjectData(*stream, 0, 0); }).GetCode(), ERR_WRONG_PARAM);
  // Here the object number 7 is fine and the generation 65535 is what gets refused.
  EXPECT_EQ(ErrorOf([&] { document->EncryptObjectData(*stream, 7, 65535); }).GetCode(), ERR_WRONG_PARAM);
}

TEST_F(DocumentCryptTest, DocumentKeyEnciphersEveryStringAndStreamWithRC4) {
  // Versions 1 and 2 have no crypt filters: one document key serves strings and streams alike.
  for (const char* v : {"1", "2"}) {
    SCOPED_TRACE(v);
    const auto document = OpenEncrypted(std::string("<< /Filter /Standard /V ") + v + " /R 3 >>");
    // Places strings directly in the dictionary, in an array and in a dictionary inside that
    // array, next to a name and a number that must come through unchanged.
    ObjectPtr stream =
        Stream("<< /Title (one) /Kids [(two) /Name 3 << /Deep [(three)] >>] /Empty () >>", "data");
    document->EncryptObjectData(*stream, 7, 0);
    const Dictionary& entries = stream->GetDictionary();
    EXPECT_EQ(entries.Get("Title")->GetText(), Ciphered("one", kCryptRC4));
    // Nested strings have no object number of their own; they are enciphered with the 7 and 0 of
    // the object that contains them.
    EXPECT_EQ(entries.Get("Kids")->GetArray().Get(0)->GetText(), Ciphered("two", kCryptRC4));
    EXPECT_TRUE(entries.Get("Kids")->GetArray().Get(1)->IsName("Name"));
    EXPECT_EQ(
        entries.Get("Kids")->GetArray().Get(3)->GetDictionary().Get("Deep")->GetArray().Get(0)->GetText(),
        Ciphered("three", kCryptRC4));
    // RC4 keeps the length, so an empty string stays empty.
    EXPECT_EQ(entries.Get("Empty")->GetText(), "");
    EXPECT_EQ(stream->GetStreamData(), Ciphered("data", kCryptRC4));

    document->DecryptObjectData(*stream, 7, 0);
    EXPECT_EQ(Describe(*stream),
              Describe(*Stream("<< /Title (one) /Kids [(two) /Name 3 << /Deep [(three)] >>] "
                               "/Empty () >>",
                               "data")));
  }
}

TEST_F(DocumentCryptTest, CryptFiltersOfStringsAndStreams) {
  const auto document = OpenWithFilters();
  ObjectPtr stream = Stream("<< /Title (title) >>", "stream data");
  document->EncryptObjectData(*stream, 7, 0);
  EXPECT_EQ(stream->GetDictionary().Get("Title")->GetText(), Ciphered("title", kCryptRC4));
  // "stream data" has 11 bytes, padded to 16, and the 16 bytes of the IV come before them: 32 in
  // all.
  ASSERT_EQ(stream->GetStreamData().size(), 32u);  // IV and one padded block
  EXPECT_EQ(Deciphered(stream->GetStreamData(), kCryptAES), "stream data");
  document->DecryptObjectData(*stream, 7, 0);
  EXPECT_EQ(Describe(*stream), Describe(*Stream("<< /Title (title) >>", "stream data")));

  // Identity filters leave everything as it is, in both directions.
  const auto identity = OpenEncrypted(
      "<< /Filter /Standard /V 4 /R 4 /CF << /AESCF << /CFM /AESV2 >> >> "
      "/StrF /Identity >>");
  // The dictionary above has no /StmF, so streams fall back to Identity even though AESCF is
  // defined.
  ObjectPtr object = Stream("<< /Title (title) >>", "stream data");
  identity->EncryptObjectData(*object, 7, 0);
  EXPECT_EQ(Describe(*object), Describe(*Stream("<< /Title (title) >>", "stream data")));
  identity->DecryptObjectData(*object, 7, 0);
  EXPECT_EQ(Describe(*object), Describe(*Stream("<< /Title (title) >>", "stream data")));
}

TEST_F(DocumentCryptTest, ReadingTakesTheCryptFilterOutOfTheChain) {
  const String rc4 = Ciphered("stream data", kCryptRC4);
  const struct {
    const char* dictionary;
    // A String rather than a C string, since enciphered data may contain zero bytes; for the same
    // reason the loop passes pointer and size.
    String data;
    const char* left;  // the dictionary afterwards
  } cases[] = {
      {"<< /Filter /Crypt /DecodeParms << /Name /Identity >> /N 1 >>", "stream data", "{N=num:1}"},
      {"<< /Filter /Crypt >>", "stream data", "{}"},
      {"<< /Filter /Crypt /DecodeParms << /Name /RC4CF >> /DecodeParams 5 >>", rc4, "{}"},
      {"<< /Filter [/Crypt /FlateDecode] /DecodeParms [null << /Predictor 12 >>] >>", "stream data",
       "{Filter=[name:FlateDecode] DecodeParms=[{Predictor=num:12}]}"},
      {"<< /Filter [/Crypt] /DecodeParms [<< /Type /CryptFilterDecodeParms /Name /RC4CF >>] >>", rc4, "{}"},
      {"<< /Filter [/Crypt /ASCIIHexDecode] >>", "stream data", "{Filter=[name:ASCIIHexDecode]}"},
      // No Crypt entry: the stream filter.
      {"<< /Filter [] >>", Ciphered("stream data", kCryptAES), "{Filter=[]}"},
  };
  const auto document = OpenWithFilters();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dictionary);
    ObjectPtr stream = Stream(c.dictionary, std::string_view(c.data.data(), c.data.size()));
    document->DecryptObjectData(*stream, 7, 0);
    // Reading removes the Crypt entry together with its parameters. For the first case the result
    // is "stream{N=num:1}:stream data". A chain left empty loses its /Filter key, while a
    // remaining single filter stays in its array.
    EXPECT_EQ(Describe(*stream), std::string("stream") + c.left + ":stream data");
  }
}

TEST_F(DocumentCryptTest, WritingKeepsTheChainAndUsesTheFilterItNames) {
  const auto document = OpenWithFilters();
  // Identity, named or implied: the data stays in the clear.
  for (const char* dictionary :
       {"<< /Filter [/Crypt /FlateDecode] /DecodeParms [<< /Name /Identity >> null] >>",
        "<< /Filter /Crypt >>", "<< /Filter [/Crypt] /DecodeParms [null] >>"}) {
    SCOPED_TRACE(dictionary);
    ObjectPtr stream = Stream(dictionary, "stream data");
    // The whole description is compared, so the Crypt entry must survive writing as well as the
    // data.
    const std::string before = Describe(*stream);
    document->EncryptObjectData(*stream, 7, 0);
    EXPECT_EQ(Describe(*stream), before);
  }

  // A named filter enciphers with that filter, so that a reader deciphers it again.
  ObjectPtr stream = Stream("<< /Filter /Crypt /DecodeParms << /Name /RC4CF >> >>", "stream data");
  document->EncryptObjectData(*stream, 7, 0);
  EXPECT_EQ(stream->GetStreamData(), Ciphered("stream data", kCryptRC4));
  // The entry has to stay, because it is the only thing that tells a reader to use RC4CF instead
  // of the file's AES stream filter.
  EXPECT_TRUE(stream->GetDictionary().Get("Filter")->IsName("Crypt"));
  document->DecryptObjectData(*stream, 7, 0);
  EXPECT_EQ(Describe(*stream), "stream{}:stream data");

  // Other chains take the stream filter.
  ObjectPtr flate = Stream("<< /Filter [/FlateDecode /Crypt] >>", "stream data");
  // A Crypt entry that is not first does not choose the filter when writing. Reading such a chain
  // ends in ERR_NOT_IMPLEMENTED, as the Errors test shows.
  document->EncryptObjectData(*flate, 7, 0);
  EXPECT_EQ(Deciphered(flate->GetStreamData(), kCryptAES), "stream data");
}

TEST_F(DocumentCryptTest, EmbeddedFilesTakeTheirFilterOnlyWhereItDiffers) {
  // Opening refuses differing stream and embedded-file filters; a new file may have them.
  ObjectPtr created = Value(
      "<< /Filter /Standard /V 4 /R 4 /CF << /RC4CF << /CFM /V2 >> /AESCF << /CFM /AESV2 >> >> "
      "/StrF /RC4CF /StmF /RC4CF /EFF /AESCF >>");
  // The constructor for new documents gets its encryption dictionary through OnDocumentCreate,
  // hence the handler with `created`.
  const auto handler = std::make_shared<FixedKeyHandler>(true, created);
  Document document(false, "", PDFFormat(), 0, 0, 0, 0, "", 0, DocumentOptions{}, Bytes(""), handler);

  ObjectPtr file = Stream("<< /Type /EmbeddedFile /Params << /CheckSum (sum) >> >>", "file data");
  document.EncryptObjectData(*file, 7, 0);
  EXPECT_EQ(Deciphered(file->GetStreamData(), kCryptAES), "file data");
  // Strings in its dictionary are strings like any other.
  EXPECT_EQ(file->GetDictionary().Get("Params")->GetDictionary().Get("CheckSum")->GetText(),
            Ciphered("sum", kCryptRC4));

  // Any other stream type takes /StmF, here RC4, and not the /EFF filter.
  ObjectPtr plain = Stream("<< /Type /XObject >>", "image data");
  document.EncryptObjectData(*plain, 7, 0);
  EXPECT_EQ(plain->GetStreamData(), Ciphered("image data", kCryptRC4));

  // With one filter for both, an embedded file is an ordinary stream.
  const auto opened = OpenWithFilters();
  // This file has no /EFF, so the embedded file gets the AES filter of /StmF.
  ObjectPtr same = Stream("<< /Type /EmbeddedFile >>", "file data");
  opened->EncryptObjectData(*same, 7, 0);
  EXPECT_EQ(Deciphered(same->GetStreamData(), kCryptAES), "file data");
}

TEST_F(DocumentCryptTest, MetadataStaysClearWhenTheFileSaysSo) {
  for (const bool encryptsMetadata : {true, false}) {
    SCOPED_TRACE(encryptsMetadata);
    // The setting comes from the handler's EncryptsMetadata; the dictionary is the same in both
    // rounds.
    const auto document = OpenEncrypted("<< /Filter /Standard /V 2 /R 3 >>", false,
                                        std::make_shared<FixedKeyHandler>(encryptsMetadata));
    ObjectPtr metadata = Stream("<< /Type /Metadata /Subtype /XML >>", "<x:xmpmeta/>");
    document->EncryptObjectData(*metadata, 7, 0);
    EXPECT_EQ(metadata->GetStreamData(),
              encryptsMetadata ? Ciphered("<x:xmpmeta/>", kCryptRC4) : "<x:xmpmeta/>");
    // Deciphering has to skip clear metadata too: running RC4 over it would garble the text.
    document->DecryptObjectData(*metadata, 7, 0);
    EXPECT_EQ(metadata->GetStreamData(), "<x:xmpmeta/>");

    // Other streams are enciphered either way.
    ObjectPtr other = Stream("<< /Type /XObject >>", "data");
    document->EncryptObjectData(*other, 7, 0);
    EXPECT_EQ(other->GetStreamData(), Ciphered("data", kCryptRC4));
  }
}

TEST_F(DocumentCryptTest, MethodNoneGoesToTheHandlerBothWays) {
  const auto document =
      OpenEncrypted("<< /Filter /Standard /V 4 /R 4 /CF << /Own << /Length 16 >> >> /StrF /Own >>");
  // A bare string, to show that the walk also takes an object that is not a container. /Own has no
  // /CFM, which means method None.
  ObjectPtr string = Object::NewString("text");
  document->EncryptObjectData(*string, 7, 0);
  document->DecryptObjectData(*string, 7, 0);
  // Enciphering gives "[text]" and deciphering wraps that once more.
  EXPECT_EQ(string->GetText(), "[[text]]");
  EXPECT_EQ(handler_->noneCalls, 2);
}

TEST_F(DocumentCryptTest, Errors) {
  const struct {
    const char* dictionary;  // the Encrypt dictionary; empty: the method 4 file of OpenWithFilters
    bool strict;
    const char* object;     // a dictionary: made a stream with data "data"
    std::int32_t readCode;  // the codes of both directions, 0 for none
    std::int32_t writeCode;
  } cases[] = {
      {"<< /Filter /Standard /R 2 >>", false, "(text)", ERR_PDF_UNSUPPORTED_FEATURE,
       ERR_PDF_UNSUPPORTED_FEATURE},
      {"<< /Filter /Standard /V 3 /R 3 >>", false, "<< >>", ERR_PDF_UNSUPPORTED_FEATURE,
       ERR_PDF_UNSUPPORTED_FEATURE},
      {"", false, "<< /Filter /Crypt /DecodeParms [1] >>", ERR_PDF_SYNTAX, ERR_PDF_SYNTAX},
      {"", false, "<< /Filter /Crypt /DecodeParms << /Name (RC4CF) >> >>", ERR_PDF_SYNTAX, ERR_PDF_SYNTAX},
      {"", false, "<< /Filter 5 >>", ERR_PDF_SYNTAX, ERR_PDF_SYNTAX},
      {"", false, "<< /Filter 9 0 R >>", ERR_PDF_SYNTAX, ERR_OBJECT_NOT_FOUND},
      {"", false, "<< /Filter [/Crypt /FlateDecode] /DecodeParms [null] >>", ERR_PDF_SYNTAX, 0},
      {"", false, "<< /Filter [/Crypt] /DecodeParms << /Name /RC4CF >> >>", ERR_PDF_SYNTAX, ERR_PDF_SYNTAX},
      {"", false, "<< /Filter [/FlateDecode /Crypt] >>", ERR_NOT_IMPLEMENTED, 0},
      {"", false, "<< /Filter [5 /FlateDecode] >>", ERR_PDF_SYNTAX, ERR_PDF_SYNTAX},
      {"", false, "<< /Filter /Crypt /DecodeParms << /Name /Missing >> >>", ERR_PDF_STRUCTURE,
       ERR_PDF_STRUCTURE},
      {"", false, "<< /Filter /Crypt /DecodeParms << /Name /NewCF >> >>", ERR_PDF_UNSUPPORTED_FEATURE,
       ERR_PDF_UNSUPPORTED_FEATURE},
      {"", true, "<< /Filter /Crypt /DecodeParms << /Name /OddCF >> >>", ERR_PDF_STRUCTURE,
       ERR_PDF_STRUCTURE},
      {"", false, "<< /Filter /Crypt /DecodeParms << /Name /OddCF >> >>", 0, 0},
      {"<< /Filter /Standard /V 4 /R 4 /StrF /StdCF >>", false, "[(text)]", ERR_PDF_STRUCTURE,
       ERR_PDF_STRUCTURE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dictionary) + " " + c.object + (c.strict ? " strict" : ""));
    // An empty `dictionary` selects the file with the crypt filters; opening must succeed in every
    // case, since the errors belong to the walk.
    const auto document = *c.dictionary ? OpenEncrypted(c.dictionary, c.strict) : OpenWithFilters(c.strict);
    const auto make = [&] { return c.object[0] == '<' ? Stream(c.object, "data") : Value(c.object); };
    // Each direction gets its own copy, because reading may take entries out of the dictionary and
    // would change what writing sees.
    ObjectPtr forReading = make(), forWriting = make();
    const Error read = ErrorOf([&] { document->DecryptObjectData(*forReading, 7, 0); });
    const Error write = ErrorOf([&] { document->EncryptObjectData(*forWriting, 7, 0); });
    // Code 0 stands for a call that threw nothing.
    EXPECT_EQ(read.GetCode(), c.readCode);
    // The directions differ in three cases: /Filter as a reference, which reading refuses and
    // writing tries to resolve; a parameter array shorter than the chain; and Crypt after another
    // filter.
    EXPECT_EQ(write.GetCode(), c.writeCode);
    if (read.GetCode() != 0) {
      EXPECT_STREQ(read.GetFunction(), kDecrypt);
    }
    // ERR_OBJECT_NOT_FOUND is left out because it arises from looking up object 9, which the file
    // does not have, and so need not carry the name of EncryptObjectData.
    if (write.GetCode() != 0 && write.GetCode() != ERR_OBJECT_NOT_FOUND) {
      EXPECT_STREQ(write.GetFunction(), kEncrypt);
    }
  }
}

}  // namespace
}  // namespace Velmora::Mosk::COS::Testing
