/*
 * Tests how a set of options is turned into lists of names and texts and loaded back one entry at
 * a time. SaveToList fills four parallel lists, either with every entry or with the changed ones,
 * and Load takes one name and one text. The tests fix the order and default text of the entries,
 * the rules that enable them, and the errors for bad input. Random sets then make the round trip,
 * and the last test repeats the work under a German locale, including a pass through XML.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <locale>
#include <string>

#include "engine/base/error.h"
#include "engine/base/options.h"
#include "tests/engine/base/randomoptions.h"

namespace base_options_list_test {
using namespace Velmora::Tolk;

namespace {

// The four vectors run in parallel: index i describes the same entry in each of them.
struct List {
  std::vector<std::u16string> names, values;
  std::vector<bool> enabled, isDefault;
};

// With all set, every entry is listed; otherwise just those that differ from the defaults, where
// the dotted page range entries go in or out as a group.
List ListOf(const Options& o, bool all) {
  List l;
  // If SaveToList appended instead of clearing, these two values would shift every enabled flag by
  // two and the size checks would fail.
  l.enabled = {true, false};  // emptied first
  o.SaveToList(l.names, l.values, l.enabled, l.isDefault, all);
  return l;
}

// Cuts each unit to one char, which loses nothing for the ASCII names and values used here.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// Lists all entries, since an entry at its default would be left out otherwise.
bool EnabledOf(const Options& o, const std::u16string& name) {
  List l = ListOf(o, true);
  for (std::size_t i = 0; i < l.names.size(); ++i)
    if (l.names[i] == name) return l.enabled[i];
  // Records a failure of its own, so a misspelt name cannot pass as the false a caller may expect.
  ADD_FAILURE() << "no entry " << Narrow(name);
  return false;
}

}  // namespace

TEST(TolkOptionsList, EveryEntryInOrderWithItsDefault) {
  // Key order and defaults as the option table documents them.
  const std::string expected =
      "NumFormatExcelBrackets=true RotTokensToExcel=false WordLineSpacingForFrames=false "
      "KeepOrigFontNames=false DefaultConversionFactorDX=125 ForceSpaces=true ForceSpacesForNumbers=false "
      "ForceSpacesForOCR=true SmallerSpaceGap=false ShowInvalidUnicodeChars=false "
      "InvalidUnicodeCharsFromOCR=false EliminateRepeatedChars=true EliminateRepeatedForExcelOnly=true "
      "SplitBkgrImage=true DefPageRangePropForDocument.UseHeader=true "
      "DefPageRangePropForDocument.UseFooter=true DefPageRangePropForDocument.ShowFirstHeader=true "
      "DefPageRangePropForDocument.ShowLastFooter=true DefPageRangePropForDocument.HeaderPos=12 "
      "DefPageRangePropForDocument.FooterPos=12 DefPageRangePropForDocument.ShiftEvenPages=0 "
      "DefPageRangePropForDocument.SplitMode=0 DefPageRangePropForDocument.NumOfSpacesToCutTokens=1 "
      "DefPageRangePropForPage.UseHeader=false DefPageRangePropForPage.UseFooter=false "
      "DefPageRangePropForPage.ShowFirstHeader=false DefPageRangePropForPage.ShowLastFooter=false "
      "DefPageRangePropForPage.HeaderPos=12 DefPageRangePropForPage.FooterPos=12 "
      "DefPageRangePropForPage.ShiftEvenPages=0 DefPageRangePropForPage.SplitMode=0 "
      "DefPageRangePropForPage.NumOfSpacesToCutTokens=1 RotatedCharsToBkgrnd=false "
      "UnrecgnCharsAsImage=true DX1Basic=3.5 TokenMinLength=1 ColParMinWidth=97.2 ColParMinWidthShifted=3 "
      "MinVertShift=4 FooterDistance=20 NumOfPagesToUseDiskBuf=100 NumOfPagesToCleanTokVHLines=0 "
      "SortGlyphsInRowsAfterOCR=true Landscape=true EliminateOverlapped=true EliminateOverlappedLater=true "
      "ShowOverlappedSameSize=false HorLinesToUnderlined=true ProcessHyperLinks=true ProcessSubSupers=true "
      "KeepFontScaleOnPage=true UseHorGraphicLines=true HorGraphicLineMinLen=200 UseVertGraphicLines=true "
      "VertGraphicLineMinLen=200 UseFilledRect=false UseZOrder=true UseClippingPath=true "
      "VectGrAccuracy=0.01 UseAutoRotation=true UseFrenchAccent=true HeaderLineSpacing=12 "
      "ShadingTilingOn=true DotsAfterToken=true AdjustParWidth=false BoldInRTF=true StrikeInRTF=true "
      "DeleteTokSections=true ReverseArabicInRtfPPT=true ReverseArabicInExcel=true "
      "KeepEmptyHLRowsExcel=true ScalingForFontExpandUpLimit=150 NumOfRowsForGlyphGap=15 OCRMode=1 "
      "OCRInputSPI=300 FormConversionMethod1=3 FormConversionMethod2=1 ExcelSpacing=true ExcelFonts=true "
      "ExcelSingleWorksheet=true LeftMargin=0 RightMargin=0 TopMargin=0 BottomMargin=0 PageMargins=1 "
      "UseHorLine1=true Show1stHeader=true UseHorLine2=true ShowLastFooter=false MinFontSizeForOCR=1 "
      "TrailMinusesExcel=false KeepSeparateUSD=false SmartVectGr=true ImagesToBkgrnd=true "
      "ImagesToHeaderFooter=true DownsampleImages=true BackgroundImageSPI=150 ImageQuality=90 "
      "OCRZoning=false LinesToRTF=false AnchorVGrToPar=false AnchorGraphicsToPar=false EuropNumbers=false "
      "DataAsTxt=true KeepHyphens=false ExcelTableUnfold=false AddHeader=false AddFooter=false "
      "AutoHeader=false AutoFooter=false DrawHeadFootIfNoTokInside=false DrawHeadFootOn1stPage=false "
      "DifferentHeadersFooters=false KPagesToCalcHeadFoot=6 HeaderSize=36 FooterSize=36 "
      "HeaderSizeTopLimit=108 FooterSizeTopLimit=108 MaxHeadFootFontSize=20 LineFeeds=1 "
      "MergeConsecLinesToPolyLine=false ACADUnitsMM=true ACADScale=1 TransitionX=0 TransitionY=0 "
      "ConvertImagePages=false CalcVertLinesForOCR=true ZeroWidthForACADLines=false MSWordTables=true "
      "MSWordTablesExact=true MSWordTablesExtended=true MSWordTableHLnLenMin=10 FontRoundUpValueRTF=0.15 "
      "UnicodeExpandLigatures=true Conv2TextFileEncoding=3 Conv2TextNewLineFormat=1 "
      "Impove1TokRowPosExcel=false ColParToPlainText=false NoGraphicsInRTF=false NoColPars=false "
      "NoRightIndent=false NoJustifyAlign=false LFInEachParRow=false LineBreaks=true TabsInParNew=true "
      "ExtraRowsExcel=false EliminateEmptyRows=false ExcelColumnsText=false KeepAllSpaces=false "
      "RemoveAllUnderscores=false NoTables=false NumOfRowsBetweenPagesExcel=1 NoWordAuto=false "
      "MakeMSPowerPointVisible=false SeparateEqualSigns=true ";
  List l = ListOf(Options(), true);
  // The sizes are asserted before the loop because it reads all four vectors with one index.
  ASSERT_EQ(l.names.size(), 155u);
  ASSERT_EQ(l.values.size(), 155u);
  ASSERT_EQ(l.enabled.size(), 155u);
  ASSERT_EQ(l.isDefault.size(), 155u);
  std::string actual;
  // Joining everything into one string checks names, texts and order in a single comparison.
  for (std::size_t i = 0; i < l.names.size(); ++i) {
    actual += Narrow(l.names[i]) + "=" + Narrow(l.values[i]) + " ";
    bool dotted = l.names[i].find(u'.') != std::u16string::npos;
    // A dotted name belongs to one of the two page range groups. Such entries report false here
    // even when they hold their default, and they are always enabled.
    EXPECT_EQ(l.isDefault[i], !dotted) << Narrow(l.names[i]);
    if (dotted) {
      EXPECT_TRUE(l.enabled[i]);
    }
  }
  EXPECT_EQ(actual, expected);

  // Although the dotted entries never count as default, an untouched set lists nothing, so that
  // flag is not what decides the listing.
  List none = ListOf(Options(), false);
  EXPECT_TRUE(none.names.empty() && none.values.empty() && none.enabled.empty() && none.isDefault.empty());

  Options one;
  one.SetForceSpaces(false);
  List changed = ListOf(one, false);
  ASSERT_EQ(changed.names.size(), 1u);
  EXPECT_EQ(changed.names[0], u"ForceSpaces");
  EXPECT_EQ(changed.values[0], u"false");
  EXPECT_TRUE(changed.enabled[0]);
  EXPECT_FALSE(changed.isDefault[0]);

  Options big;
  // The largest 32-bit value must appear in full as an unsigned number, not as -1.
  big.SetNumOfPagesToCleanTokVHLines(4294967295u);
  // This number is listed as a flag: 0.5 is not zero, so its text is true.
  big.SetUnicodeExpandLigatures(0.5);
  // Fractions are written with six significant digits and a three-digit exponent, which gives
  // 1.23457e+006.
  big.SetDX1Basic(1234567.0);
  // Changing one field lists all nine entries of its group, while the other group stays out.
  big.GetDefPageRangePropForPage().HeaderPos = -4;
  List texts = ListOf(big, false);
  std::string joined;
  // A star marks an entry that is not at its default; here each one carries it.
  for (std::size_t i = 0; i < texts.names.size(); ++i)
    joined += Narrow(texts.names[i]) + "=" + Narrow(texts.values[i]) + (texts.isDefault[i] ? "" : "*") + " ";
  EXPECT_EQ(joined,
            "DefPageRangePropForPage.UseHeader=false* DefPageRangePropForPage.UseFooter=false* "
            "DefPageRangePropForPage.ShowFirstHeader=false* DefPageRangePropForPage.ShowLastFooter=false* "
            "DefPageRangePropForPage.HeaderPos=-4* DefPageRangePropForPage.FooterPos=12* "
            "DefPageRangePropForPage.ShiftEvenPages=0* DefPageRangePropForPage.SplitMode=0* "
            "DefPageRangePropForPage.NumOfSpacesToCutTokens=1* DX1Basic=1.23457e+006* "
            "NumOfPagesToCleanTokVHLines=4294967295* UnicodeExpandLigatures=true* ");
}

// Whether an entry is enabled depends on other options, not on its own value:
// ForceSpacesForNumbers is disabled without ForceSpaces even when it is set to true. Some rules
// join two options: HeaderSize needs AddHeader without AutoHeader, and MaxHeadFootFontSize needs a
// header or a footer.
TEST(TolkOptionsList, EnabledRules) {
  struct Row {
    const char16_t* entry;
    // Each row gives one change that must enable the entry and one that must disable it, so a flag
    // stuck at either value fails.
    std::function<void(Options&)> enable, disable;
  } rows[] = {
      {u"ForceSpacesForNumbers", [](Options& o) { o.SetForceSpaces(true); },
       [](Options& o) { o.SetForceSpaces(false), o.SetForceSpacesForNumbers(true); }},
      {u"SmallerSpaceGap", [](Options& o) { o.SetForceSpaces(true), o.SetSmallerSpaceGap(false); },
       [](Options& o) { o.SetForceSpaces(false); }},
      {u"BottomMargin", [](Options& o) { o.SetPageMargins(3); }, [](Options& o) { o.SetPageMargins(2); }},
      {u"LinesToRTF", [](Options& o) { o.SetSmartVectGr(false); },
       [](Options& o) { o.SetSmartVectGr(true); }},
      {u"AutoFooter", [](Options& o) { o.SetAddFooter(true); }, [](Options& o) { o.SetAddFooter(false); }},
      {u"HeaderSize", [](Options& o) { o.SetAddHeader(true); },
       [](Options& o) { o.SetAddHeader(true), o.SetAutoHeader(true); }},
      {u"FooterSize", [](Options& o) { o.SetAddFooter(true); }, [](Options& o) { o.SetAddFooter(false); }},
      {u"MaxHeadFootFontSize", [](Options& o) { o.SetAddFooter(true); },
       [](Options& o) { o.SetAddHeader(false), o.SetAddFooter(false); }},
      {u"ConvertImagePages", [](Options& o) { o.SetOCRMode(1); }, [](Options& o) { o.SetOCRMode(3); }},
      {u"MSWordTablesExact", [](Options& o) { o.SetMSWordTables(true); },
       [](Options& o) { o.SetMSWordTables(false); }},
  };
  for (const Row& row : rows) {
    // Both sets start from the defaults, so a setter in a row changes only what its rule depends
    // on.
    Options on, off;
    row.enable(on);
    row.disable(off);
    EXPECT_TRUE(EnabledOf(on, row.entry)) << Narrow(row.entry);
    EXPECT_FALSE(EnabledOf(off, row.entry)) << Narrow(row.entry);
  }
}

// Flag texts ignore case but entry names do not, and 1 is not a flag. A name is cut at its dot, so
// ForceSpaces.x loads ForceSpaces, but nothing may be missing on either side of the dot. An
// unknown field of a page range group is accepted and changes nothing. A number may have a space
// before it but not after it.
TEST(TolkOptionsList, LoadOneEntry) {
  constexpr const char* kLoad = "Velmora::Tolk::Options::Load";
  struct Row {
    const char16_t* name;
    const char16_t* value;
    int code;  // 0: accepted
    // Names where the error must arise: in Load for text it cannot use, in the setter for a number
    // out of range, or in the page range group for its own fields.
    const char* function;
    // Checks the options after an accepted load; left null for the rows that must fail.
    std::function<bool(const Options&)> holds;
  } rows[] = {
      {u"ForceSpaces", u"FALSE", 0, nullptr, [](const Options& o) { return !o.GetForceSpaces(); }},
      {u"ForceSpaces", u"1", ERR_WRONG_PARAM, kLoad, nullptr},
      {u"forcespaces", u"false", ERR_WRONG_PARAM, kLoad, nullptr},
      {u"ForceSpaces.x", u"false", 0, nullptr, [](const Options& o) { return !o.GetForceSpaces(); }},
      {u".ForceSpaces", u"false", ERR_WRONG_PARAM, kLoad, nullptr},
      {u"ForceSpaces.", u"false", ERR_WRONG_PARAM, kLoad, nullptr},
      {u"ForceSpaces", u"", ERR_WRONG_PARAM, kLoad, nullptr},
      {u"", u"true", ERR_WRONG_PARAM, kLoad, nullptr},
      {u"DefPageRangePropForPage.HeaderPos", u"20", 0, nullptr,
       [](const Options& o) { return o.GetDefPageRangePropForPage().HeaderPos == 20; }},
      {u"DefPageRangePropForPage", u"20", ERR_WRONG_PARAM, "Velmora::Tolk::PageRangeProps::Load", nullptr},
      {u"DefPageRangePropForPage.Nothing", u"20", 0, nullptr,
       [](const Options& o) { return o == Options(); }},
      {u"DefPageRangePropForDocument.UseFooter", u"maybe", ERR_WRONG_PARAM,
       "Velmora::Tolk::PageRangeProps::Load", nullptr},
      {u"DX1Basic", u" 2.5", 0, nullptr, [](const Options& o) { return o.GetDX1Basic() == 2.5; }},
      {u"DX1Basic", u"2.5 ", ERR_WRONG_PARAM, kLoad, nullptr},
      {u"DX1Basic", u"nan", ERR_WRONG_PARAM, kLoad, nullptr},
      {u"DX1Basic", u"inf", ERR_WRONG_PARAM, kLoad, nullptr},
      {u"DX1Basic", u"2,5", ERR_WRONG_PARAM, kLoad, nullptr},
      {u"DefaultConversionFactorDX", u"20", ERR_OUT_OF_RANGE,
       "Velmora::Tolk::Options::SetDefaultConversionFactorDX", nullptr},
      {u"ImageQuality", u"300", ERR_OUT_OF_RANGE, "Velmora::Tolk::Options::SetImageQuality", nullptr},
      {u"ImageQuality", u"77", 0, nullptr, [](const Options& o) { return o.GetImageQuality() == 77; }},
      {u"OCRMode", u"2x", ERR_WRONG_PARAM, kLoad, nullptr},
      {u"NumOfPagesToCleanTokVHLines", u"-1", 0, nullptr,
       [](const Options& o) { return o.GetNumOfPagesToCleanTokVHLines() == 4294967295u; }},
      {u"NumOfPagesToUseDiskBuf", u"5000000000", 0, nullptr,
       [](const Options& o) { return o.GetNumOfPagesToUseDiskBuf() == 2147483647u; }},
      {u"NumOfRowsBetweenPagesExcel", u"-1", ERR_OUT_OF_RANGE,
       "Velmora::Tolk::Options::SetNumOfRowsBetweenPagesExcel", nullptr},
      {u"UnicodeExpandLigatures", u"False", 0, nullptr,
       [](const Options& o) { return o.GetUnicodeExpandLigatures() == 0.0; }},
      {u"UnicodeExpandLigatures", u"0.5", ERR_WRONG_PARAM, kLoad, nullptr},
  };
  // Unsigned entries do not reject all odd numbers: -1 wraps to 4294967295, while 5000000000 is
  // held at 2147483647. Where the setter has a limit, as for NumOfRowsBetweenPagesExcel, -1 is out
  // of range instead.
  for (const Row& row : rows) {
    Options o;
    const std::string label = Narrow(row.name) + "=" + Narrow(row.value);
    try {
      o.Load(row.name, row.value);
      // Reached when nothing was thrown, so a row that expects an error code fails at this point.
      EXPECT_EQ(row.code, 0) << label;
      // A std::function made from a null pointer is empty and tests as false; calling it would
      // throw.
      if (row.holds) {
        EXPECT_TRUE(row.holds(o)) << label;
      }
    } catch (const Error& e) {
      EXPECT_EQ(e.GetCount(), 1) << e.ToString();
      EXPECT_EQ(e.GetCode(), row.code) << label;
      if (row.function != nullptr) {
        EXPECT_STREQ(e.GetFunction(), row.function) << label;
      }
      EXPECT_EQ(o, Options()) << "a failed load changed the options: " << label;
    }
  }

  Options ligatures;
  ligatures.SetUnicodeExpandLigatures(0.5);
  // The text true stands for 1.0, so loading it overwrites the fraction that was there before.
  ligatures.Load(u"UnicodeExpandLigatures", u"true");
  EXPECT_EQ(ligatures.GetUnicodeExpandLigatures(), 1.0);
}

TEST(TolkOptionsList, LoadingEveryEntryBackRestoresTheOptions) {
  // The fixed seed repeats the same number sequence on each run, so a failing set can be found
  // again by its index.
  std::mt19937_64 rng(424242);
  for (int i = 0; i < 300; ++i) {
    // The generator is limited to what the texts can carry: larger unsigned values would be cut to
    // 2147483647 on loading, and the ligature number survives only as 0 or 1.
    const Options source = Testing::RandomOptions(rng, {.unsignedMax = 2147483647, .ligaturesAsFlag = true});
    // Odd rounds list every entry and even rounds the changed ones. A short list says nothing
    // about the rest, so in even rounds back must start from the defaults.
    List l = ListOf(source, i % 2 == 1);
    Options back;
    if (i % 2 == 1) back = Testing::RandomOptions(rng);  // every entry is listed: start anywhere
    // The entries go in one by one in list order, so no setter may reject a value because of
    // another one that is not loaded yet.
    for (std::size_t k = 0; k < l.names.size(); ++k) back.Load(l.names[k], l.values[k]);
    ASSERT_EQ(back, source) << "set " << i;
  }

  // The three lossy cases.
  Options lossy;
  // Six significant digits are kept, so the value comes back as 3.14159.
  lossy.SetDX1Basic(3.14159265);
  lossy.SetUnicodeExpandLigatures(0.5);
  // Integers are not shortened to six digits: this one has seven and returns unchanged.
  lossy.SetNumOfRowsBetweenPagesExcel(1048576);
  // Above 2147483647, so loading holds it at that limit.
  lossy.SetNumOfPagesToCleanTokVHLines(3000000000u);
  List l = ListOf(lossy, false);
  Options back;
  for (std::size_t k = 0; k < l.names.size(); ++k) back.Load(l.names[k], l.values[k]);
  EXPECT_EQ(back.GetDX1Basic(), 3.14159);
  EXPECT_EQ(back.GetUnicodeExpandLigatures(), 1.0);
  EXPECT_EQ(back.GetNumOfRowsBetweenPagesExcel(), 1048576u);
  EXPECT_EQ(back.GetNumOfPagesToCleanTokVHLines(), 2147483647u);
}

TEST(TolkOptionsList, GermanLocaleChangesNoNumber) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  // Copied at once, because the next setlocale call may overwrite the text that old points to.
  const std::string saved = old != nullptr ? old : "C";
  // A missing locale stops the test here, before anything is changed, instead of letting it pass
  // without testing the comma.
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "locale de_DE.UTF-8 is not installed";
  // Sets the locale for C++ streams as well; setlocale alone reaches just the C functions.
  std::locale::global(std::locale("de_DE.UTF-8"));

  Options o;
  o.SetFontRoundUpValueRTF(0.25);
  o.SetVectGrAccuracy(0.000001);
  List l = ListOf(o, false);
  // The order is that of the option table, not of the setter calls, so VectGrAccuracy comes first.
  ASSERT_EQ(l.values.size(), 2u);
  EXPECT_EQ(l.values[0], u"1e-006");
  EXPECT_EQ(l.values[1], u"0.25");
  Options back;
  back.Load(u"FontRoundUpValueRTF", u"0.25");
  back.Load(u"VectGrAccuracy", u"1e-006");
  EXPECT_EQ(back, o);
  // The comma is the decimal sign of the active locale, yet the text is refused: numbers are read
  // with a point whatever the locale.
  EXPECT_THROW(back.Load(u"FontRoundUpValueRTF", u"0,25"), Error);

  std::mt19937_64 rng(99);
  const Options source = Testing::RandomOptions(rng);
  XML::Doc doc(u"Tolk");
  doc.GetRootNode().AddAttribute(u"Version", u"8.0");
  source.Save(doc.GetRootNode(), true);
  // Read back from the saved text, so that the numbers are really parsed again and not just taken
  // from the first document.
  XML::Doc reread;
  reread.Load(doc.SaveToString());
  Options fromXml;
  fromXml.Load(reread.GetRootNode());

  std::setlocale(LC_ALL, saved.c_str());
  std::locale::global(std::locale::classic());
  // Compared after both locales are reset, so a failure message is not printed with German number
  // signs.
  EXPECT_EQ(fromXml, source);
}
}  // namespace base_options_list_test
