// The library's private font lists and embedded font files: Type checks, skipped system
// font entries, flags and references carried unchanged.
#include "pdf/typed/resources/dictionaryvelmstdfonts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <vector>

#include "pdf/io/file.h"
#include "pdf/typed/document.h"
#include "pdf/typed/resources/arrayvelmsysfonts.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/resources/streamfontfile.h"
#include "pdf/typed/startup.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
#include "tests/pdf/cos/documenttestutil.h"
#include "tests/pdf/typed/fakestore.h"
#include "tests/pdf/typed/testsupport.h"

namespace Velmora::Mosk::Sarn {
namespace {

using Testing::CodeOf;
using Testing::FakeStore;
using Testing::Parse;
using Testing::Show;
namespace fs = std::filesystem;

TEST(PrivateFontListsTest, StandardFontsNeedTheirType) {
  FakeStore store;
  // The two failures have different codes: a missing Type is a damaged object, a wrong one a
  // syntax error from the shared name check.
  EXPECT_EQ(CodeOf([&] { Dictionary_VelmStdFonts(&store, Parse("<< /Helvetica 1 0 R >>")); }),
            ERR_PDF_OBJECT_DAMAGED);
  EXPECT_EQ(CodeOf([&] { Dictionary_VelmStdFonts(&store, Parse("<< /Type /Font >>")); }), ERR_PDF_SYNTAX);
  EXPECT_EQ(Testing::FunctionOf([&] { Dictionary_VelmStdFonts(&store, Parse("<< /Type /Font >>")); }),
            "Velmora::Mosk::Sarn::CheckDictionaryNameValue");
  // Objects 1 and 2 are not in the store, so this also shows that reading and writing the list
  // does not fetch the fonts. Type comes first in the output, whatever its place in the input.
  Dictionary_VelmStdFonts fonts(&store,
                                Parse("<< /ZapfDingbats 2 0 R /Type /VelmStdFonts /Helvetica 1 0 R >>"));
  EXPECT_EQ(Show(fonts.SaveSerialize()), "<< /Type /VelmStdFonts /Helvetica 1 0 R /ZapfDingbats 2 0 R >>");
  // The loader turns the missing Type into null, where the constructor above raises an error.
  EXPECT_TRUE(GetSwapablePtr<Dictionary_VelmStdFonts>(&store, Parse("<< /Helvetica 1 0 R >>")).IsNull());
  EXPECT_TRUE(
      GetSwapablePtr<Dictionary_VelmStdFonts>(&store, Parse("<< /Type /VelmStdFonts >>")).IsNotNull());
}

TEST(PrivateFontListsTest, SystemFontEntriesNeedANameAFlagAndAFont) {
  FakeStore store;
  store.Put(12, Parse("<< /Type /Font /Subtype /TrueType /BaseFont /Arial >>"));
  store.Put(13, Parse("<< /Type /Font /Subtype /TrueType /BaseFont /Tahoma >>"));
  // This font lacks Type and object 16 is no font at all; entries that point to either one are
  // skipped.
  store.Put(15, Parse("<< /Subtype /TrueType /BaseFont /Verdana >>"));
  store.Put(16, Parse("<< /Type /XObject >>"));
  store.Put(17, Parse("<< /Type /Font /Subtype /TrueType /BaseFont /Georgia >>"));
  // Of nine elements two survive, the first Arial and the first Georgia. The others fail in turn
  // by a direct font, an empty name, a number as flag, a font without Type, a target that is no
  // font, a bare reference instead of an array, and a fourth element. A bad entry is skipped
  // without an error, and the rest keep their order.
  Array_VelmSysFonts fonts(
      &store, Parse("[ [ (Arial) true 12 0 R ] [ (Arial) true << /Type /Font >> ] [ () false 13 0 R ]"
                    " [ (Tahoma) 1 13 0 R ] [ (Verdana) true 15 0 R ] [ (X) true 16 0 R ] 13 0 R"
                    " [ (Georgia) false 17 0 R ] [ (Georgia) false 17 0 R 1 ] ]"));
  // Asserted and not just expected, because the lines below index both entries.
  ASSERT_EQ(fonts.Entries.size(), 2u);
  EXPECT_EQ(fonts.Entries[0].FontName, "Arial");
  EXPECT_TRUE(fonts.Entries[0].Flag);
  EXPECT_EQ(fonts.Entries[0].Font->BaseFont, "Arial");
  EXPECT_FALSE(fonts.Entries[1].Flag);
  EXPECT_EQ(Show(fonts.SaveSerialize()), "[ [ (Arial) true 12 0 R ] [ (Georgia) false 17 0 R ] ]");
  // Bad entries are skipped, but a value that is not an array is refused as a whole.
  EXPECT_EQ(CodeOf([&] { Array_VelmSysFonts(&store, Parse("<< >>")); }), ERR_WRONG_PARAM);
}

TEST(FontFileTest, LengthsAndSubtypeAsRead) {
  FakeStore store;
  store.Put(7, Parse("1234"));
  COS::ObjectPtr value = COS::Object::NewStream(Mosk::String("%!PS-AdobeFont"));
  const COS::ObjectPtr entries =
      Parse("<< /Length 14 /Length1 7 0 R /Length3 0 /Subtype /Type1C /Filter /FlateDecode >>");
  // The stream object is made from its data alone, so the parsed entries are copied into its
  // dictionary one by one.
  for (const auto& entry : entries->GetDictionary())
    value->GetDictionary().Set(entry.GetKey(), entry.GetValue());
  Stream_FontFile file(&store, value);
  // The value comes through the reference to object 7. It is not compared with the data, which is
  // just 14 bytes long.
  EXPECT_EQ(file.Length1->Value, 1234);
  // An absent length is null and not zero; Length3, given as 0, is therefore still written below.
  EXPECT_TRUE(file.Length2.IsNull());
  EXPECT_EQ(file.Subtype->Value, "Type1C");
  // Length and Filter are not carried over, while Length1 stays a reference although its value has
  // been read.
  EXPECT_EQ(Show(file.SaveSerialize()),
            "stream<< /Length1 7 0 R /Length3 0 /Subtype /Type1C >>(%!PS-AdobeFont)");
}

// A dictionary's entries as "/key value" texts in key order.
std::set<std::string> Entries(const COS::ObjectPtr& dictionary) {
  // A set makes the comparison independent of the order in which two dictionaries store their
  // keys.
  std::set<std::string> out;
  for (const auto& entry : dictionary->GetDictionary())
    out.insert("/" + std::string(entry.GetKey().c_str()) + " " + Show(entry.GetValue()));
  return out;
}

// The library is started before each test and shut down after it, with the scratch folder as its
// working argument. Both calls return an error object that is empty on success. The folder is a
// member of the fixture, so it still exists while TearDown runs.
class CatalogFontListsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Initialize(scratch_.Slash()).IsEmpty()); }
  void TearDown() override { EXPECT_TRUE(UnInitialize().IsEmpty()); }

  Velmora::Testing::ScratchFolder scratch_;
};

// A catalog holding both lists, read as a file and as qpdf's object-stream copy of it:
// each list written back is the list as stored, and its fonts load.
TEST_F(CatalogFontListsTest, ListsOfAFixtureCatalogAreCarriedUnchanged) {
  // The keys are the list's own names and need not match the font's BaseFont: TimesRoman leads to
  // a font called Times-Roman.
  const char* const stdFonts =
      "<< /Type /VelmStdFonts /TimesRoman 4 0 R /Helvetica 5 0 R /ZapfDingbats 6 0 R >>";
  const char* const sysFonts = "[ [ (Arial) true 7 0 R ] [ (Symbol) false 8 0 R ] ]";
  COS::Testing::PdfBuilder builder;
  // The standard list is an indirect object and the system list stands directly in the catalog, so
  // both ways of reaching a list are covered.
  builder
      .Add(1, "<< /Type /Catalog /Pages 2 0 R /VelmStdFonts 3 0 R /VelmSysFonts " + std::string(sysFonts) +
                  " >>")
      .Add(2, "<< /Type /Pages /Kids [] /Count 0 >>")
      .Add(3, stdFonts)
      .Add(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>")
      .Add(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
      .Add(6, "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>")
      .Add(7, "<< /Type /Font /Subtype /TrueType /BaseFont /Arial >>")
      .Add(8, "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>");
  const fs::path plain = scratch_ / "lists.pdf";
  Velmora::Testing::WriteFile(plain, builder.Build());
  std::vector<fs::path> files{plain};
  // qpdf is optional. Without it the test still runs, but covers just the plain file.
  if (Velmora::Testing::HaveTool("qpdf")) {
    const fs::path packed = scratch_ / "lists-objstm.pdf";
    Velmora::Testing::RunCommand("qpdf --object-streams=generate " + Velmora::Testing::ShellQuote(plain) +
                                 " " + Velmora::Testing::ShellQuote(packed));
    // The copy must exist before it joins the list, or a failed qpdf run would show up later as a
    // confusing open error.
    ASSERT_TRUE(fs::exists(packed));
    files.push_back(packed);
  }
  for (const fs::path& file : files) {
    Document doc(std::make_shared<IO::File>(file.string(), false, true), nullptr, nullptr, 0);
    COS::ObjectPtr catalog;
    // The catalog is found through the document's own root, because qpdf may have given it another
    // object number than 1.
    const Memory::SwapablePtrBase& root = doc.GetCatalogPtr();
    ASSERT_TRUE(
        doc.GetCOSObject(COS::Object::NewReference(root.GetObjNum(), root.GetGenNum()), catalog).IsEmpty())
        << file;
    const COS::Dictionary& entries = catalog->GetDictionary();
    // The entry is passed as stored: a reference for this list, a direct array for the next. The
    // loader handles both.
    SwapablePtr<Dictionary_VelmStdFonts> standard =
        GetSwapablePtr<Dictionary_VelmStdFonts>(&doc, entries.Get("VelmStdFonts"));
    SwapablePtr<Array_VelmSysFonts> system =
        GetSwapablePtr<Array_VelmSysFonts>(&doc, entries.Get("VelmSysFonts"));
    // A null pointer here would make the checks below dereference nothing, so the test ends at
    // this point.
    ASSERT_TRUE(standard.IsNotNull() && system.IsNotNull()) << file;
    // qpdf renumbers and sorts keys: compare with the copy's own stored lists, entry by entry.
    EXPECT_EQ(Entries(standard->SaveSerialize()),
              Entries(ResolveReference(&doc, true, entries.Get("VelmStdFonts"))))
        << file;
    // An array has a meaningful order, so the texts are compared directly instead of through the
    // set used for the dictionary.
    EXPECT_EQ(Show(system->SaveSerialize()), Show(entries.Get("VelmSysFonts"))) << file;
    // This access loads the font through the document, in the packed copy possibly from an object
    // stream. Helvetica is the one font in the fixture with an Encoding, which makes a mixed-up
    // reference visible.
    EXPECT_EQ(standard->Helvetica->EncodingName, "WinAnsiEncoding") << file;
    // Index 1 is the second stored entry, so this also confirms that the list kept its order.
    EXPECT_EQ(system->Entries[1].Font->BaseFont, "Symbol") << file;
  }
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
