// Conversion fonts over the committed font fixtures (Writer subset TrueType, ps2pdf Type 1,
// CFF and Type 3, unembedded standard fonts, Identity-H Type 0) against what qpdf shows of
// their dictionaries; bold from the name; the fixed answers when the library font fails.
#include "engine/input/pdffont.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/document/pdfdocument.h"
#include "engine/input/fontenum.h"
#include "engine/input/pdfpage.h"
#include "pdf/cos/readerwriter.h"
#include "pdf/dal/document.h"
#include "pdf/error.h"
#include "pdf/fonts/cmaps.h"
#include "pdf/fonts/freetype.h"
#include "pdf/io/membuffer.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/base/codeof.h"
#include "tests/engine/input/fontenv.h"
#include "tests/pdf/dal/dal_testsupport.h"

namespace Velmora::Tolk::Testing {
namespace {

namespace DAL = Mosk::DAL;

// A library font whose answers the test sets, or which fails as the test asks.
class ConversionFakeFont : public DAL::Helpers::BasicFont {
 public:
  // kLibrary throws the library's own error type, which PDF::Font answers with fixed values;
  // kForeign throws a plain std::runtime_error, which must reach the caller unchanged.
  enum class Failure { kNone, kLibrary, kForeign };
  ConversionFakeFont(const DAL::Helpers::FontDictionaryPtr& font, const std::string& fontFile)
      : BasicFont(std::make_shared<DAL::Helpers::CMaps>(), "", fontFile, std::make_shared<std::uint64_t>(0),
                  font, std::make_shared<Mosk::FreeType::Library>()) {}

  // Only the three calls that go through Answer can fail on request; the other overrides give
  // their values in every failure mode.
  std::int32_t GetCharCodeSize(std::string_view) override { return Answer(2); }
  std::uint16_t GetUCS2Code(std::string_view) override { return static_cast<std::uint16_t>(Answer(0x41)); }
  std::int32_t GetCharCode(std::u16string_view, Mosk::String&) override { return 0; }
  // 0.25 is exact in binary, so the test can compare with EXPECT_EQ, and it differs from the 1.0
  // that PDF::Font gives when the library fails.
  double GetWidth(std::string_view) override { return Answer(1) * 0.25; }
  bool IsHorizontal() override { return true; }
  std::uint32_t GetGID(std::string_view) override { return 0; }
  Mosk::String GetCharName(std::string_view) override { return glyphName; }

  // Public so that a test can switch it after the PDF::Font is built; each construction through
  // the test's make lambda therefore runs with kNone.
  Failure failure = Failure::kNone;
  Mosk::String glyphName = "A";

 private:
  // Gives the value back untouched unless a failure is set, in which case it throws before the
  // caller can do any arithmetic on it.
  std::int32_t Answer(std::int32_t value) const {
    if (failure == Failure::kLibrary) throw Mosk::Error(Mosk::ERR_PDF_RESOURCE_DAMAGED, "fake", __LINE__);
    if (failure == Failure::kForeign) throw std::runtime_error("foreign");
    return value;
  }
};

// Holds the library document beside the PDF::Document that a test owns as a local, so the local is
// gone before TearDown releases pdf_.
class PdfFontTest : public Mosk::DAL::Testing::DalTest {
 protected:
  void TearDown() override {
    pdf_.reset();
    DalTest::TearDown();
  }

  // Each call replaces pdf_, so the fixture holds one file at a time. Page number arguments
  // elsewhere count from 1.
  std::unique_ptr<PDF::Document> Build(const std::string& path, const Options& options = {}) {
    pdf_ = std::shared_ptr<DAL::Document>(Open(path).release());
    return std::make_unique<PDF::Document>(options, pdf_, 0, nullptr);
  }

  // A font dictionary made from PDF text, owned by the document.
  static DAL::Helpers::FontDictionaryPtr MakeDictionary(PDF::Document& document, const std::string& text) {
    Mosk::COS::ReaderWriter reader(std::make_shared<Mosk::IO::ConstMemBuffer>(text.data(), text.size()),
                                   nullptr, Mosk::COS::ReaderWriter::kDefaultVersion, false);
    reader.SetReadPos(0);
    return DAL::Helpers::FontDictionaryPtr(
        new Mosk::Sarn::Dictionary_Font(&document.GetCore()->GetDocument(), reader.ReadObject(false, false)));
  }

  // Both families must be found, because the expected names below use both. The path and index are
  // only out parameters here and are thrown away.
  static bool HaveSubstitutes() {
    std::string file;
    std::int32_t index = 0;
    return FontEnum_FindFontFile(u"Times New Roman", file, index) &&
           FontEnum_FindFontFile(u"Arial", file, index);
  }

  std::shared_ptr<DAL::Document> pdf_;
};

// What qpdf shows of a file's fonts: for each named font its subtype and the Flags of its
// descriptor (a Type 0 font's descendant's), -1 without one.
struct PdfFontQpdfEntry {
  std::string subtype;
  // -1 also stands for a descriptor without Flags. It must stay distinct from 0: a font with Flags
  // 0 counts as symbolic, one with -1 does not.
  long flags = -1;
};
// The script prints one line per font, with "-" as the name when there is no BaseFont, and the
// lines are read back as three fields split at white space. When two fonts share a name the later
// one wins. If the tool gives nothing the map is empty, which the caller asserts against.
std::map<std::string, PdfFontQpdfEntry> PdfFontQpdfFonts(const std::string& file) {
  // Descendant CID fonts are passed over as entries of their own and reached through their Type 0
  // parent, which is where the page resources point. value() follows an indirect reference to its
  // object and returns anything else as it is.
  static const char script[] = R"py(
import json, subprocess, sys
objects = json.loads(subprocess.run(['qpdf', '--json', '--json-key=qpdf', sys.argv[1]],
                                    capture_output=True, text=True).stdout)['qpdf'][1]
def value(ref):
    entry = objects.get('obj:' + ref) if isinstance(ref, str) else None
    return entry.get('value', entry) if entry else ref
for entry in objects.values():
    font = entry.get('value', entry)
    if not isinstance(font, dict) or font.get('/Type') != '/Font' or font.get('/Subtype') == '/CIDFontType2' \
            or font.get('/Subtype') == '/CIDFontType0':
        continue
    holder = value(font['/DescendantFonts'][0]) if '/DescendantFonts' in font else font
    descriptor = value(holder.get('/FontDescriptor')) if holder.get('/FontDescriptor') else None
    flags = descriptor.get('/Flags', -1) if isinstance(descriptor, dict) else -1
    print(font.get('/BaseFont', '/-')[1:], font['/Subtype'][1:], flags)
)py";
  // The script holds quotes and line breaks, so it has to be quoted to reach Python as a single
  // argument.
  std::istringstream out(::Velmora::Testing::RunCommand("/usr/bin/python3 -c " +
                                                        ::Velmora::Testing::ShellQuote(script) + " " +
                                                        ::Velmora::Testing::ShellQuote(file)));
  std::map<std::string, PdfFontQpdfEntry> fonts;
  std::string name;
  PdfFontQpdfEntry font;
  while (out >> name >> font.subtype >> font.flags) fonts[name] = font;
  return fonts;
}

TEST_F(PdfFontTest, FixtureFontsAgainstQpdf) {
  if (!::Velmora::Testing::HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  const std::string data = QUARLIN_TEST_DATA_DIR;
  std::size_t checked = 0;
  std::set<std::string> subtypes;
  for (const std::string& file :
       {data + "/fonts/writer-latin.pdf", data + "/fonts/ps2pdf-type1.pdf", data + "/fonts/standard14.pdf",
        data + "/fonts/type0-installed.pdf", data + "/render/text/ps-cff.pdf",
        data + "/render/text/ps-type3.pdf", data + "/render/text/cjk-identity-h.pdf"}) {
    const std::map<std::string, PdfFontQpdfEntry> expected = PdfFontQpdfFonts(file);
    ASSERT_FALSE(expected.empty()) << file;
    const std::unique_ptr<PDF::Document> document = Build(file);
    for (std::uint32_t n = 1; n <= document->GetNumberOfPages(); ++n) {
      const DAL::ResourcePtr& resources = document->GetPDFPage(n)->GetResources();
      if (resources.IsNull()) continue;
      for (const auto& [key, dictionary] : resources->Font) {
        const std::shared_ptr<PDF::Font> font = document->GetFont(dictionary);
        ASSERT_TRUE(font);
        const bool nameless = dictionary->BaseFont.empty();
        // Must match the "-" that the script prints for a font without BaseFont, as Type 3 fonts
        // may be.
        const auto found = expected.find(nameless ? "-" : std::string(dictionary->BaseFont.c_str()));
        ASSERT_NE(found, expected.end()) << file << " " << key.c_str();
        SCOPED_TRACE(file + " " + found->first);
        // -1 has every bit set, so without this step a font with no descriptor would be expected
        // to be fixed pitch, serif, script and italic at once.
        const long flags = found->second.flags < 0 ? 0 : found->second.flags;
        // These are the descriptor bits of the PDF standard. Flags 98 is 64 + 32 + 2: italic,
        // nonsymbolic and serif, but neither fixed pitch nor script.
        EXPECT_EQ(font->isFixedPitch, (flags & 1) != 0);
        EXPECT_EQ(font->isSerif, (flags & 2) != 0);
        EXPECT_EQ(font->isScript, (flags & 8) != 0);
        EXPECT_EQ(font->isItalic, (flags & 64) != 0);
        const bool zapf = found->first.find("ZapfDingbats") != std::string::npos;
        // Symbolic follows from the nonsymbolic bit (32) being clear, not from the symbolic bit
        // (4): Flags 4 gives true, Flags 34 gives false. ZapfDingbats is symbolic by name even
        // without a descriptor.
        EXPECT_EQ(font->isSymbolic, zapf || (found->second.flags >= 0 && (flags & 32) == 0));
        EXPECT_EQ(font->isUnderlined, 0);
        EXPECT_EQ(font->hasOwnSize, found->second.subtype == "Type3" ? 0 : 1);
        EXPECT_FALSE(font->systemFontName.empty());
        EXPECT_FALSE(font->fallbackFontName.empty());
        if (!nameless) {
          // The name is the whole BaseFont, with any subset tag such as "ABCDEF+" still in front.
          EXPECT_EQ(U16ToU8(font->name), found->first);
        } else if (HaveSubstitutes()) {
          EXPECT_EQ(font->systemFontName, u"Times New Roman");
        }
        subtypes.insert(found->second.subtype);
        ++checked;
      }
    }
  }
  // Guards against a fixture that no longer holds its kind of font, which would let the loop pass
  // without testing that kind.
  EXPECT_EQ(subtypes, (std::set<std::string>{"TrueType", "Type0", "Type1", "Type3"}));
  EXPECT_GT(checked, 15u);
}

TEST_F(PdfFontTest, BoldFromTheName) {
  if (!HaveSubstitutes()) GTEST_SKIP() << "fonts-liberation2 is not installed";
  const std::unique_ptr<PDF::Document> document =
      Build(std::string(QUARLIN_TEST_DATA_DIR) + "/fonts/standard14.pdf");
  struct Case {
    const char* name;
    bool keep;
    bool bold;
    const char16_t* system;
  };
  // isBold is not simply "the name is bold". Times-Bold finds a face already named Bold and leaves
  // the flag at 0; Frutiger-Semibold gets the regular Arial, so the flag carries the weight;
  // Helvetica-Black gets both the Bold face and the flag.
  const Case cases[] = {
      {"ABCDEF+Arial-BoldMT", false, false, u"Arial Bold"},
      {"Times-Bold", false, false, u"Times New Roman Bold"},
      {"Helvetica-Black", false, true, u"Arial Bold"},
      {"Frutiger-Semibold", false, true, u"Arial"},
      {"Times-Roman", false, false, u"Times New Roman"},
      {"Zyxw-Bold", true, false, u"Zyxw-Bold"},  // the kept name itself says Bold
      {"Zyxw-Black", true, false, u"Zyxw-Black"},
      {"Zyxw-Semibold", true, true, u"Zyxw-Semibold"},  // "Semibold" holds no "Bold"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options options;
    options.SetKeepOrigFontNames(c.keep);
    // The dictionary has no descriptor, so neither Flags nor a weight entry can influence the
    // result.
    const auto dictionary = MakeDictionary(
        *document, std::string("<< /Type /Font /Subtype /TrueType /BaseFont /") + c.name + " >>");
    const PDF::Font font(options, dictionary, document->GetCore()->GetFonts().CacheFont(dictionary));
    EXPECT_EQ(font.isBold, c.bold ? 1 : 0);
    EXPECT_EQ(U16ToU8(font.systemFontName), U16ToU8(c.system));
  }
  // An if and not a skip, since the cases above have already run and their result should count.
  if (HaveTestFonts()) {
    // The face found for the name lacks the word: the name's weight is kept.
    const auto dictionary =
        MakeDictionary(*document, "<< /Type /Font /Subtype /TrueType /BaseFont /Qelvo-Bold >>");
    const PDF::Font font({}, dictionary, document->GetCore()->GetFonts().CacheFont(dictionary));
    // Every test face named Qelvo lacks it and they score alike: any of them may be the one found.
    EXPECT_EQ(font.systemFontName.rfind(u"Qelvo ", 0), 0u) << U16ToU8(font.systemFontName);
    EXPECT_EQ(font.isBold, 1);
  }
}

TEST_F(PdfFontTest, LibraryFailuresAndGlyphNames) {
  std::string liberation;
  std::int32_t index = 0;
  if (!FontEnum_FindFontFile(u"Liberation Sans", liberation, index))
    GTEST_SKIP() << "fonts-liberation2 is not installed";
  const std::unique_ptr<PDF::Document> document =
      Build(std::string(QUARLIN_TEST_DATA_DIR) + "/fonts/standard14.pdf");
  // Returns the fake along with the font that shares it, so a test can change the library's
  // answers after construction.
  const auto make = [&](const char* subtype, const char* name) {
    const auto dictionary = MakeDictionary(
        *document, std::string("<< /Type /Font /Subtype /") + subtype + " /BaseFont /" + name + " >>");
    auto fake = std::make_shared<ConversionFakeFont>(dictionary, liberation);
    return std::make_pair(std::make_unique<PDF::Font>(Options{}, dictionary, fake), fake);
  };

  auto [font, fake] = make("Type1", "Helvetica");
  EXPECT_EQ(font->GetCharCodeSize("A"), 2);
  EXPECT_EQ(font->GetCharWidth_("A"), 0.25);
  EXPECT_EQ(font->GetUnicodeValue("A"), 0x41);
  // The fixed answers 0, 1.0 and 0 all differ from what the fake gives when it works (2, 0.25 and
  // 0x41), so a pass shows that the error was really caught.
  fake->failure = ConversionFakeFont::Failure::kLibrary;
  EXPECT_EQ(font->GetCharCodeSize("A"), 0);
  EXPECT_EQ(font->GetCharWidth_("A"), 1.0);
  EXPECT_EQ(font->GetUnicodeValue("A"), 0);
  fake->failure = ConversionFakeFont::Failure::kForeign;
  EXPECT_THROW(font->GetCharCodeSize("A"), std::runtime_error);
  EXPECT_THROW(font->GetCharWidth_("A"), std::runtime_error);
  EXPECT_THROW(font->GetUnicodeValue("A"), std::runtime_error);
  // The fake is still set to kForeign here. An empty code must be refused before the library is
  // asked, or std::runtime_error would escape instead of Error.
  for (const auto& [call, function] :
       {std::pair<std::function<void()>, const char*>{[&] { font->GetCharCodeSize(""); },
                                                      "Velmora::Tolk::PDF::Font::GetCharCodeSize"},
        {[&] { font->GetCharWidth_(""); }, "Velmora::Tolk::PDF::Font::GetCharWidth_"},
        {[&] { font->GetUnicodeValue(""); }, "Velmora::Tolk::PDF::Font::GetUnicodeValue"}}) {
    try {
      call();
      ADD_FAILURE() << function;
    } catch (const Error& e) {
      EXPECT_EQ(e.GetCode(), ERR_WRONG_PARAM);
      EXPECT_STREQ(e.GetFunction(), function);
    }
  }

  struct Case {
    const char* subtype;
    const char* name;
    const char* glyph;
    std::uint16_t expected;
  };
  // 0x41 means the library's own answer stands. The glyph name overrides it only for Type1 and
  // MMType1 fonts with a matching font name: g882 becomes 45, a hyphen, and H11004 becomes 247,
  // the division sign. For Calibri the subset tag is part of the match, as the XYZABC row shows.
  const Case cases[] = {
      {"Type1", "DENBOP+Calibri", "g882", 45},
      {"MMType1", "DENBOP+Calibri", "g882", 45},
      {"TrueType", "DENBOP+Calibri", "g882", 0x41},
      {"Type1", "DENBOP+Calibri", "g883", 0x41},
      {"Type1", "XYZABC+Calibri", "g882", 0x41},
      {"Type1", "ABCDEF+MathematicalPi-One", "H11004", 247},
      {"Type1", "ABCDEF+MathematicalPi-One", "H11005", 0x41},
      {"TrueType", "MathematicalPi-One", "H11004", 0x41},
  };
  for (const Case& c : cases) {
    auto [caseFont, caseFake] = make(c.subtype, c.name);
    // Set after construction, so the font has to ask for the glyph name at each lookup and not
    // keep one from when it was built.
    caseFake->glyphName = c.glyph;
    EXPECT_EQ(caseFont->GetUnicodeValue("A"), c.expected) << c.subtype << " " << c.name << " " << c.glyph;
  }

  EXPECT_EQ(CodeOf([&] { PDF::Font({}, {}, fake); }), ERR_WRONG_PARAM);
  // The dictionary is a valid one taken back from the fake, so the null library font is the only
  // thing to refuse.
  EXPECT_EQ(CodeOf([&] { PDF::Font({}, fake->GetFontDictionary(), nullptr); }), ERR_WRONG_PARAM);
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
