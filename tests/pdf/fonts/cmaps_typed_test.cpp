// The CMap factory over typed fonts and streams: the typed forms give the maps the byte forms
// give, streams are cached by the typed object behind the handle, and UseCMap loops of
// typed streams end in damage. The corpus fonts are a corpus check, one file at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/fonts/cmaps.h"
#include "pdf/io/file.h"
#include "pdf/typed/document.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/resources/streamcmap.h"
#include "pdf/typed/resources/streamfonttounicode.h"
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/errorof.h"
#include "tests/pdf/fonts/cmaptestutil.h"
#include "tests/pdf/fonts/pdffontsoracle.h"
#include "tests/pdf/typed/fakestore.h"
#include "tests/pdf/typed/testsupport.h"

namespace Velmora::Mosk::DAL::Helpers {
namespace {

namespace fs = std::filesystem;
using namespace std::literals;
using QuarlinTest::CMapText;
using QuarlinTest::CodeOf;
using Sarn::Dictionary_Font;
using Sarn::Stream_CMap;
using Sarn::Stream_Font_ToUnicode;
using Sarn::SwapablePtr;
using Sarn::Testing::FakeStore;

class CMapsTypedTest : public QuarlinTest::CMapLibraryTest {};

// A stream object with the entries of `dictionary` and `data`.
COS::ObjectPtr StreamOf(const std::string& dictionary, const std::string& data) {
  COS::ObjectPtr stream = COS::Object::NewStream(String(data.data(), data.size()));
  const COS::ObjectPtr entries = Sarn::Testing::Parse(dictionary);
  for (const auto& entry : entries->GetDictionary())
    stream->GetDictionary().Set(entry.GetKey(), entry.GetValue());
  return stream;
}

constexpr const char* kCMapKeys =
    "/Type /CMap /CMapName /Embedded /CIDSystemInfo << /Registry (Adobe) "
    "/Ordering (Identity) /Supplement 0 >>";

std::string Hex(const String& bytes) {
  static const char* const digits = "0123456789ABCDEF";
  std::string out = "<";
  for (const char c : bytes) {
    out += digits[static_cast<unsigned char>(c) >> 4];
    out += digits[static_cast<unsigned char>(c) & 15];
  }
  return out + ">";
}

std::string Units(const WString& text) {
  std::string out;
  for (const char16_t u : ToU16String(text)) out += " " + std::to_string(static_cast<unsigned>(u));
  return out;
}

void DescribeCodeSpace(const BasicCMap& cmap, std::ostringstream& out) {
  out << "space";
  for (const CSRange& r : cmap.GetCodeSpaceRanges()) out << " " << Hex(r.GetLow()) << Hex(r.GetHigh());
  out << "\n";
}

// Everything a map chain holds, parents after their children.
std::string Describe(const std::shared_ptr<ToUnicodeCMap>& first) {
  std::ostringstream out;
  int depth = 0;
  for (const ToUnicodeCMap* m = first.get(); m && depth < 64; m = m->GetUseCMap().get(), ++depth) {
    DescribeCodeSpace(*m, out);
    for (const BFChar& c : m->GetMappings().GetChars())
      out << Hex(c.GetCode()) << Units(c.GetUnicode()) << "\n";
    for (const BFRange& r : m->GetMappings().GetRanges())
      out << Hex(r.GetLow()) << Hex(r.GetHigh()) << Units(r.GetUnicode()) << "\n";
    out << "parent\n";
  }
  return out.str();
}

std::string Describe(const std::shared_ptr<EncodingCMap>& first) {
  std::ostringstream out;
  int depth = 0;
  for (const EncodingCMap* m = first.get(); m && depth < 64; m = m->GetUseCMap().get(), ++depth) {
    out << m->GetRegistry() << "-" << m->GetOrdering() << "-" << m->GetSupplement() << " h"
        << m->IsHorizontal() << "\n";
    DescribeCodeSpace(*m, out);
    for (const CIDChar& c : m->GetCIDChars()) out << Hex(c.GetCode()) << " " << c.GetCID() << "\n";
    for (const CIDRange& r : m->GetCIDRanges())
      out << Hex(r.GetLow()) << Hex(r.GetHigh()) << " " << r.GetFirstCID() << "\n";
    for (const CIDRange& r : m->GetNotdefRanges())
      out << "notdef " << Hex(r.GetLow()) << Hex(r.GetHigh()) << " " << r.GetFirstCID() << "\n";
    out << "parent\n";
  }
  return out.str();
}

// A predefined CID-to-Unicode map, told apart from the others by its size and its ends.
std::string DescribeCollection(const std::shared_ptr<CIDToUnicodeCMap>& map) {
  if (!map) return "none";
  const BFMappings& m = map->GetMappings();
  std::string out = std::to_string(m.GetChars().size()) + "/" + std::to_string(m.GetRanges().size());
  if (!m.GetChars().empty())
    out += " " + Hex(m.GetChars().front().GetCode()) + Hex(m.GetChars().back().GetCode());
  if (!m.GetRanges().empty())
    out += " " + Hex(m.GetRanges().front().GetLow()) + Hex(m.GetRanges().back().GetHigh());
  return out;
}

TEST_F(CMapsTypedTest, FontEncodingByNameOrStream) {
  FakeStore store;
  // 1: Encoding by predefined name; 2 and 3: the same embedded CMap object; 4: an equal
  // but distinct one; 5: no Encoding at all; 6: a simple font.
  const std::string descendant =
      "/DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /X /CIDSystemInfo << /Registry "
      "(Adobe) "
      "/Ordering (NoSuchCollection) /Supplement 0 >> >>]";
  store.Put(1, Sarn::Testing::Parse("<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H " +
                                    descendant + " >>"));
  store.Put(2, Sarn::Testing::Parse("<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding 10 0 R " +
                                    descendant + " >>"));
  store.Put(3, Sarn::Testing::Parse("<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding 10 0 R " +
                                    descendant + " >>"));
  store.Put(4, Sarn::Testing::Parse("<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding 11 0 R " +
                                    descendant + " >>"));
  store.Put(5, Sarn::Testing::Parse("<< /Type /Font /Subtype /Type0 /BaseFont /X " + descendant + " >>"));
  store.Put(6, Sarn::Testing::Parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
  const std::string embedded = CMapText(
      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
      "1 begincidchar <0041> 7 endcidchar");
  store.Put(10, StreamOf(std::string("<< ") + kCMapKeys + " /UseCMap /Identity-H >>", embedded));
  store.Put(11, StreamOf(std::string("<< ") + kCMapKeys + " /UseCMap /Identity-H >>", embedded));

  CMaps cmaps;
  const auto font = [&](std::int64_t n) { return store.Get<Dictionary_Font>(n); };
  // The predefined name: the cached map of that name.
  const std::shared_ptr<EncodingCMap> byName = cmaps.CreateEncodingCMaps(font(1));
  EXPECT_EQ(byName, cmaps.CreateEncodingCMap("Identity-H"));

  // The stream: its own map over the predefined parent; the same object once, an equal one
  // again.
  const std::shared_ptr<EncodingCMap> byStream = cmaps.CreateEncodingCMaps(font(2));
  ASSERT_NE(byStream, nullptr);
  EXPECT_EQ(byStream->GetUseCMap(), byName);
  std::int32_t length = 0;
  std::uint32_t cid = 0;
  byStream->CharCode2CID("\x00\x41"sv, length, cid);
  EXPECT_EQ(cid, 7u);
  byStream->CharCode2CID("\x12\x34"sv, length, cid);
  EXPECT_EQ(cid, 0x1234u);
  EXPECT_EQ(cmaps.CreateEncodingCMaps(font(3)), byStream);
  EXPECT_EQ(cmaps.CreateEncodingCMap(store.Get<Stream_CMap>(10)), byStream);
  // Swapped out and read again, the object is still the same one.
  store.SwapOut(10);
  EXPECT_EQ(cmaps.CreateEncodingCMaps(font(2)), byStream);
  const std::shared_ptr<EncodingCMap> equal = cmaps.CreateEncodingCMaps(font(4));
  EXPECT_NE(equal, byStream);
  EXPECT_EQ(Describe(equal), Describe(byStream));

  // The collection: the descendant's has no map and there is no Lang, so the encoding's
  // (Adobe-Identity) gives it.
  const std::shared_ptr<CIDToUnicodeCMap> unicode = cmaps.CreateCIDToUnicodeCMaps(font(1), byName);
  EXPECT_EQ(unicode, cmaps.CreateCIDToUnicodeCMap("Adobe", "Identity"));

  // The refusals.
  EXPECT_EQ(CodeOf([&] { cmaps.CreateEncodingCMaps(font(5)); }), ERR_PDF_RESOURCE_DAMAGED);
  EXPECT_EQ(CodeOf([&] { cmaps.CreateEncodingCMaps(font(6)); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { cmaps.CreateCIDToUnicodeCMaps(font(6), byName); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { cmaps.CreateCIDToUnicodeCMaps(font(1), nullptr); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { cmaps.CreateEncodingCMaps(SwapablePtr<Dictionary_Font>()); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { cmaps.CreateEncodingCMap(SwapablePtr<Stream_CMap>()); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { cmaps.CreateToUnicodeCMaps(SwapablePtr<Dictionary_Font>()); }), ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { cmaps.CreateToUnicodeCMap(SwapablePtr<Stream_Font_ToUnicode>()); }),
            ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { NewCMap<ToUnicodeCMap>()->Load(SwapablePtr<Stream_Font_ToUnicode>()); }),
            ERR_WRONG_PARAM);
  EXPECT_EQ(CodeOf([&] { NewCMap<EncodingCMap>()->Load(SwapablePtr<Stream_CMap>()); }), ERR_WRONG_PARAM);
  // A Type 0 font without a descendant has no collection.
  store.Put(7, Sarn::Testing::Parse("<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H >>"));
  EXPECT_EQ(CodeOf([&] { cmaps.CreateCIDToUnicodeCMaps(font(7), byName); }), ERR_PDF_SYNTAX);
}

TEST_F(CMapsTypedTest, FontToUnicodeChainsAndCache) {
  FakeStore store;
  const std::string bf = CMapText("1 beginbfchar <01> <0041> endbfchar");
  // Fonts 1 and 2 share the stream 10, font 3 has an equal copy 11; 12 builds on 13.
  store.Put(1, Sarn::Testing::Parse("<< /Type /Font /Subtype /Type1 /BaseFont /A /ToUnicode 10 0 R >>"));
  store.Put(2, Sarn::Testing::Parse("<< /Type /Font /Subtype /Type1 /BaseFont /B /ToUnicode 10 0 R >>"));
  store.Put(3, Sarn::Testing::Parse("<< /Type /Font /Subtype /Type1 /BaseFont /C /ToUnicode 11 0 R >>"));
  store.Put(4, Sarn::Testing::Parse("<< /Type /Font /Subtype /Type1 /BaseFont /D /ToUnicode 12 0 R >>"));
  store.Put(5, Sarn::Testing::Parse("<< /Type /Font /Subtype /Type1 /BaseFont /E >>"));
  store.Put(6, Sarn::Testing::Parse("<< /Type /Font /Subtype /Type1 /BaseFont /F /ToUnicode 14 0 R >>"));
  store.Put(10, StreamOf("<< >>", bf));
  store.Put(11, StreamOf("<< >>", bf));
  store.Put(12, StreamOf("<< /UseCMap 13 0 R >>", CMapText("1 beginbfchar <02> <0062> endbfchar")));
  store.Put(13, StreamOf("<< >>", CMapText("1 beginbfchar <02> <0063> <03> <0064> endbfchar")));
  store.Put(14, StreamOf("<< >>", "no CMap here"));

  CMaps cmaps;
  const auto font = [&](std::int64_t n) { return store.Get<Dictionary_Font>(n); };
  const std::shared_ptr<ToUnicodeCMap> shared = cmaps.CreateToUnicodeCMaps(font(1));
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(cmaps.CreateToUnicodeCMaps(font(2)), shared);
  EXPECT_EQ(cmaps.CreateToUnicodeCMap(store.Get<Stream_Font_ToUnicode>(10)), shared);
  EXPECT_NE(cmaps.CreateToUnicodeCMaps(font(3)), shared);
  EXPECT_EQ(cmaps.CreateToUnicodeCMaps(font(5)), nullptr);
  EXPECT_EQ(cmaps.CreateToUnicodeCMaps(font(6)), nullptr);

  // The chain: the child's own code first, then the parent's.
  const std::shared_ptr<ToUnicodeCMap> chained = cmaps.CreateToUnicodeCMaps(font(4));
  ASSERT_NE(chained, nullptr);
  EXPECT_EQ(chained->GetUseCMap(), cmaps.CreateToUnicodeCMap(store.Get<Stream_Font_ToUnicode>(13)));
  for (const auto& [code, text] : {std::pair{"\x02"sv, u"b"}, std::pair{"\x03"sv, u"d"}}) {
    std::int32_t length = 0;
    WString out;
    chained->CharCode2Unicode(code, length, out);
    EXPECT_EQ(ToU16String(out), text);
  }
}

TEST_F(CMapsTypedTest, UseCMapLoopsOfTypedStreamsAreDamage) {
  FakeStore store;
  // Encoding CMaps 10 -> 11 -> 10, and 12 naming itself; ToUnicode streams 20 -> 21 -> 20.
  store.Put(1, Sarn::Testing::Parse("<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding 10 0 R >>"));
  store.Put(2, Sarn::Testing::Parse("<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding 12 0 R >>"));
  store.Put(3, Sarn::Testing::Parse("<< /Type /Font /Subtype /Type1 /BaseFont /X /ToUnicode 20 0 R >>"));
  const std::string cid =
      CMapText("1 begincodespacerange <00> <FF> endcodespacerange 1 begincidchar <01> 1 endcidchar");
  store.Put(10, StreamOf(std::string("<< ") + kCMapKeys + " /UseCMap 11 0 R >>", cid));
  store.Put(11, StreamOf(std::string("<< ") + kCMapKeys + " /UseCMap 10 0 R >>", cid));
  store.Put(12, StreamOf(std::string("<< ") + kCMapKeys + " /UseCMap 12 0 R >>", cid));
  const std::string bf = CMapText("1 beginbfchar <01> <0041> endbfchar");
  store.Put(20, StreamOf("<< /UseCMap 21 0 R >>", bf));
  store.Put(21, StreamOf("<< /UseCMap 20 0 R >>", bf));

  CMaps cmaps;
  for (const std::int64_t n : {1, 2}) {
    const Error e = QuarlinTest::ErrorOf([&] { cmaps.CreateEncodingCMaps(store.Get<Dictionary_Font>(n)); });
    EXPECT_EQ(e.GetCode(), ERR_PDF_RESOURCE_DAMAGED) << n;
    EXPECT_EQ(std::string(e.GetFunction()), "Velmora::Mosk::DAL::Helpers::CMaps::CreateEncodingCMaps") << n;
  }
  // A damaged ToUnicode chain leaves the font without a map.
  EXPECT_EQ(cmaps.CreateToUnicodeCMaps(store.Get<Dictionary_Font>(3)), nullptr);
}

// ---- Corpus fonts: the typed forms against the byte forms over the untyped objects. ----

// The object numbers of the fonts pdffonts lists: the last two columns of its rows.
std::vector<std::pair<std::int64_t, std::uint16_t>> FontObjects(const std::string& listing) {
  std::vector<std::pair<std::int64_t, std::uint16_t>> out;
  std::istringstream in(listing);
  std::string line;
  bool rows = false;
  while (std::getline(in, line)) {
    if (!rows) {
      rows = line.rfind("---", 0) == 0;
      continue;
    }
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.size() < 2) continue;
    try {
      out.emplace_back(std::stoll(w[w.size() - 2]), static_cast<std::uint16_t>(std::stoul(w.back())));
    } catch (const std::exception&) {
    }
  }
  return out;
}

class CorpusComparison {
 public:
  explicit CorpusComparison(Sarn::Document& doc) : doc_(doc) {}

  // The untyped value behind `value` (followed when it is a reference), or null.
  COS::ObjectPtr Resolve(const COS::ObjectPtr& value) {
    if (!value || !value->IsReference()) return value;
    COS::ObjectPtr out;
    if (!doc_.GetCOSObject(value, out).IsEmpty()) return nullptr;
    return out;
  }

  // The stream behind `value` for the byte forms; a stream the store cannot read is its
  // error, as it is for the typed forms.
  CMapStreamPtr Untyped(const COS::ObjectPtr& value) {
    COS::ObjectPtr stream = value;
    if (value && value->IsReference()) {
      const Error e = doc_.GetCOSObject(value, stream);
      if (!e.IsEmpty()) throw e;
    }
    if (!stream || !stream->IsStream()) return nullptr;
    return std::make_shared<UntypedCMapStream>(stream, stream->GetStreamData(),
                                               [this](const COS::ObjectPtr& use) { return Untyped(use); });
  }

 private:
  Sarn::Document& doc_;
};

// "error <code>", or what `f` describes.
template <class F>
std::string Outcome(F&& f) {
  try {
    return f();
  } catch (const Error& e) {
    return "error " + std::to_string(e.GetCode());
  }
}

QUARLIN_CORPUS_CHECK_F(CMapsTypedTest, CorpusFontsGiveTheMapsOfTheByteForms, "pdfminer", "text", "samples") {
  if (!Velmora::Testing::HaveTool("pdffonts")) GTEST_SKIP() << "pdffonts is not installed";
  std::vector<std::string> mismatches;
  {
    std::unique_ptr<Sarn::Document> doc;
    try {
      doc = std::make_unique<Sarn::Document>(std::make_shared<IO::File>(file.Path().string(), false, true), nullptr,
                                             nullptr, 0);
    } catch (const Error&) {
      return;  // encrypted or unreadable: not this test's concern
    }
    CorpusComparison untyped(*doc);
    // One cache per file for the typed forms and one for the byte forms.
    CMaps typedCache, byteCache;
    const std::string listing = Velmora::Testing::PdfFontsListing(file);
    for (const auto& [objNum, genNum] : FontObjects(listing)) {
      const COS::ObjectPtr dict = untyped.Resolve(COS::Object::NewReference(objNum, genNum));
      if (!dict || !dict->IsDictionary()) continue;
      const SwapablePtr<Dictionary_Font> font(doc.get(), objNum, genNum);
      const std::string where = file.Name() + " object " + std::to_string(objNum);
      try {
        (void)font->FontType;
      } catch (const Error&) {
        continue;  // fonts the typed layer refuses are the typed classes' tests' concern
      }
      const COS::ObjectPtr toUnicodeValue = dict->GetDictionary().Get("ToUnicode");
      const std::string typedToUnicode =
          Outcome([&] { return Describe(typedCache.CreateToUnicodeCMaps(font)); });
      const std::string byteToUnicode = Outcome([&] {
        return Describe(
            byteCache.CreateToUnicodeCMaps(toUnicodeValue ? untyped.Untyped(toUnicodeValue) : nullptr));
      });
      if (toUnicodeValue) Velmora::Testing::CorpusTally("toUnicode");
      if (typedToUnicode != byteToUnicode)
        mismatches.push_back(where + ": ToUnicode differs: " + typedToUnicode.substr(0, 80) + " / " +
                             byteToUnicode.substr(0, 80));

      if (font->FontType != Dictionary_Font::kType0) continue;
      Velmora::Testing::CorpusTally("type0");
      const COS::ObjectPtr encodingValue = untyped.Resolve(dict->GetDictionary().Get("Encoding"));
      std::shared_ptr<EncodingCMap> typedEncoding, byteEncoding;
      const std::string typedText = Outcome([&] {
        typedEncoding = typedCache.CreateEncodingCMaps(font);
        return Describe(typedEncoding);
      });
      const std::string byteText = Outcome([&] {
        const bool isName = encodingValue && encodingValue->IsName();
        byteEncoding = byteCache.CreateEncodingCMaps(
            isName ? TextOf(*encodingValue) : std::string_view(),
            isName ? nullptr : untyped.Untyped(dict->GetDictionary().Get("Encoding")));
        return Describe(byteEncoding);
      });
      if (typedText != byteText) {
        mismatches.push_back(where + ": encoding differs: " + typedText.substr(0, 80) + " / " +
                             byteText.substr(0, 80));
        continue;
      }
      if (!typedEncoding) continue;
      // The collection: read from the untyped descendant and its descriptor.
      CIDFontCollection collection;
      const COS::ObjectPtr descendants = untyped.Resolve(dict->GetDictionary().Get("DescendantFonts"));
      if (!descendants || !descendants->IsArray() || descendants->GetArray().IsEmpty()) continue;
      const COS::ObjectPtr cid = untyped.Resolve(descendants->GetArray().Get(0));
      if (!cid || !cid->IsDictionary()) continue;
      if (const COS::ObjectPtr info = untyped.Resolve(cid->GetDictionary().Get("CIDSystemInfo"));
          info && info->IsDictionary()) {
        collection.hasSystemInfo = true;
        if (const COS::ObjectPtr r = untyped.Resolve(info->GetDictionary().Get("Registry"));
            r && r->IsString())
          collection.registry = r->GetText();
        if (const COS::ObjectPtr o = untyped.Resolve(info->GetDictionary().Get("Ordering"));
            o && o->IsString())
          collection.ordering = o->GetText();
      }
      if (const COS::ObjectPtr fd = untyped.Resolve(cid->GetDictionary().Get("FontDescriptor"));
          fd && fd->IsDictionary()) {
        if (const COS::ObjectPtr lang = untyped.Resolve(fd->GetDictionary().Get("Lang"));
            lang && lang->IsName()) {
          collection.hasLang = true;
          collection.lang = lang->GetText();
        }
      }
      // A descendant the typed layer refuses leaves the font without one: the font helper
      // checks that before it asks, and the factory refuses it as it refuses a descendant
      // without CIDSystemInfo.
      if (font->DescendantFonts.empty()) {
        EXPECT_EQ(CodeOf([&] { typedCache.CreateCIDToUnicodeCMaps(font, typedEncoding); }), ERR_PDF_SYNTAX)
            << where;
        continue;
      }
      // Both caches load predefined maps by name; the maps chosen must be the same CMap.
      const std::string typedCID = Outcome(
          [&] { return DescribeCollection(typedCache.CreateCIDToUnicodeCMaps(font, typedEncoding)); });
      const std::string byteCID = Outcome(
          [&] { return DescribeCollection(byteCache.CreateCIDToUnicodeCMaps(collection, byteEncoding)); });
      if (typedCID != byteCID)
        mismatches.push_back(where + ": CID-to-Unicode differs: " + typedCID + " / " + byteCID);
    }
  }
  std::string text;
  for (std::size_t i = 0; i < mismatches.size() && i < 20; ++i) text += mismatches[i] + "\n";
  EXPECT_TRUE(mismatches.empty()) << mismatches.size() << " differ:\n" << text;
}

QUARLIN_CORPUS_TOTALS(CMapsTyped) {
  if (!Velmora::Testing::HaveCorpus()) GTEST_SKIP() << "no corpus";
  if (!Velmora::Testing::HaveTool("pdffonts")) GTEST_SKIP() << "pdffonts is not installed";
  const std::string check = "CMapsTypedTest.CorpusFontsGiveTheMapsOfTheByteForms";
  EXPECT_GT(totals.Get(check, "toUnicode"), 50);
  EXPECT_GT(totals.Get(check, "type0"), 10);
}

}  // namespace
}  // namespace Velmora::Mosk::DAL::Helpers
