/*
 * Checks how Options travels to and from XML. Saved writes an Options under a root, turns the
 * document into text and parses it again, while OptionsDoc builds such a document from handwritten
 * elements; both feed Options::Load. ExpectFrames compares the chain of errors thrown on bad
 * input. Load first recognises the format from the root, then reads the current format or one of
 * two 7.0 formats. The last test writes real files and runs xmllint on them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/base/error.h"
#include "engine/base/optionfields.h"
#include "engine/base/options.h"
#include "engine/base/templateformat.h"
#include "engine/base/xml.h"
#include "tests/engine/base/randomoptions.h"

namespace base_options_xml_test {
using namespace Velmora::Tolk;
using Velmora::Tolk::XML::Doc;
using Velmora::Tolk::XML::Node;

namespace {

// A current-format options document ("Tolk" 8.0) holding `inner` inside "Options".
Doc OptionsDoc(const std::string& inner) {
  Doc doc;
  doc.Load("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Tolk Version=\"8.0\"><Options>" + inner +
           "</Options></Tolk>");
  return doc;
}

Doc Saved(const Options& options, bool all) {
  Doc doc(u"Tolk");
  Node root = doc.GetRootNode();
  // Load recognises the format by root name and version, so without this attribute the saved
  // document would be refused with ERR_WRONG_FORMAT.
  root.AddAttribute(u"Version", u"8.0");
  options.Save(root, all);
  // Through the bytes, as a file would carry them.
  Doc back;
  back.Load(doc.SaveToString());
  return back;
}

// Widens char by char, which is right for ASCII only; a UTF-8 sequence would end up as several
// separate units.
std::u16string W(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// One level of an Error. In a list the outermost function comes first, so a wrapped setter error
// is written as Load, then the setter.
struct Frame {
  int code;
  const char* function;
};

void ExpectFrames(const std::function<void()>& call, std::initializer_list<Frame> frames) {
  try {
    call();
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    // A wrong count ends the helper before the loop can ask for frames the error does not have.
    // The calling test still goes on.
    ASSERT_EQ(e.GetCount(), frames.size()) << e.ToString();
    int i = 0;
    for (const Frame& f : frames) {
      EXPECT_EQ(e.GetCode(i), f.code) << e.ToString();
      EXPECT_STREQ(e.GetFunction(i), f.function);
      ++i;
    }
  }
}

}  // namespace

TEST(TolkOptionsXml, SaveWritesChangedOrAllKeysInTableOrder) {
  Doc none = Saved(Options(), false);
  std::vector<Node> children;
  none.GetRootNode().GetNode(u"Options").EnumerateNodes(children, u"");
  EXPECT_TRUE(children.empty());

  Doc all = Saved(Options(), true);
  all.GetRootNode().GetNode(u"Options").EnumerateNodes(children, u"");
  std::erase_if(children, [](const Node& n) { return n.GetName() == u"#text"; });  // the indents
  // Must be an ASSERT, because the loop indexes children by table position.
  ASSERT_EQ(children.size(), kOptionCount);
  int vars = 0;
  for (std::size_t i = 0; i < kOptionCount; ++i) {
    const OptionField& field = OptionFields::All()[i];
    EXPECT_EQ(children[i].GetName(), field.wideKey);
    bool nested = !children[i].GetNode(u"PageRangeProps").IsNull();
    EXPECT_EQ(nested, field.type == OptionType::PageRange) << field.key;
    vars += nested ? 0 : 1;
  }
  EXPECT_EQ(vars, 137);

  // Exact comparison decides what is written; six digits decide how.
  Options o;
  o.SetDX1Basic(3.5000001);
  // The value passes through a signed 32-bit form: 4294967295 becomes -1 in the file, and -1 wraps
  // back to 4294967295 on loading.
  o.SetNumOfPagesToCleanTokVHLines(4294967295u);
  Doc one = Saved(o, false);
  Node e = one.GetRootNode().GetNode(u"Options");
  std::string text;
  EXPECT_TRUE(e.GetVar(u"DX1Basic", text));
  EXPECT_EQ(text, "3.5");
  EXPECT_TRUE(e.GetVar(u"NumOfPagesToCleanTokVHLines", text));
  EXPECT_EQ(text, "-1");
  Options back;
  // The file does not mention TopMargin, so the 5 must disappear: Load resets to the defaults
  // before it applies the keys.
  back.SetTopMargin(5);
  EXPECT_TRUE(back.Load(one.GetRootNode()));
  EXPECT_EQ(back.GetDX1Basic(), 3.5);
  EXPECT_EQ(back.GetTopMargin(), 0);
  EXPECT_EQ(back.GetNumOfPagesToCleanTokVHLines(), 4294967295u);
}

TEST(TolkOptionsXml, RandomOptionSetsRoundTrip) {
  std::mt19937_64 rng(20260413);
  for (int i = 0; i < 300; ++i) {
    const Options source = Testing::RandomOptions(rng);
    for (bool all : {false, true}) {
      Options back;
      // The default mode is 1. When only changed keys are saved, a source with mode 1 leaves the
      // key out, and this 2 would survive if Load did not reset first.
      back.SetOCRMode(2);
      ASSERT_TRUE(back.Load(Saved(source, all).GetRootNode()));
      // Exact equality needs values that survive being written with six digits, so RandomOptions
      // must produce only such values.
      ASSERT_EQ(back, source) << "set " << i << " all " << all;
    }
  }
}

// HeaderPos and FooterPos are measured from opposite edges, so comparing the raw numbers says
// nothing about overlap. Loading must neither refuse such pairs nor switch off the header or
// footer because of them.
TEST(TolkOptionsXml, PageRangeDefaultsAreNotBandChecked) {
  // The built-in defaults (both edges 12, FooterPos counted from the page bottom) and a
  // header edge at 100 with the footer 50 points above the bottom.
  for (bool all : {false, true}) {
    Options back;
    ASSERT_TRUE(back.Load(Saved(Options(), all).GetRootNode()));
    EXPECT_EQ(back, Options());
    EXPECT_TRUE(back.GetDefPageRangePropForDocument().UseHeader);
  }
  Doc doc = OptionsDoc(
      "<DefPageRangePropForDocument><PageRangeProps><HeaderPos>100</HeaderPos><FooterPos>50</FooterPos>"
      "</PageRangeProps></DefPageRangePropForDocument>");
  Options o;
  ASSERT_TRUE(o.Load(doc.GetRootNode()));
  EXPECT_EQ(o.GetDefPageRangePropForDocument().HeaderPos, 100);
  EXPECT_EQ(o.GetDefPageRangePropForDocument().FooterPos, 50);
  EXPECT_TRUE(o.GetDefPageRangePropForDocument().UseFooter);
}

TEST(TolkOptionsXml, CurrentFormatValues) {
  // An empty real reads as 0. The text -1 wraps to 4294967295, while the digits 4294967295 are
  // capped at 2147483647, the largest signed 32-bit value. Text that is no number, such as abc,
  // leaves the default mode 1, and unknown keys are ignored.
  struct Row {
    const char* inner;
    std::function<bool(const Options&)> holds;
  } rows[] = {
      {"", [](const Options& o) { return o == Options(); }},
      {"<ImageQuality>100</ImageQuality>", [](const Options& o) { return o.GetImageQuality() == 100; }},
      {"<DX1Basic></DX1Basic>", [](const Options& o) { return o.GetDX1Basic() == 0; }},
      {"<NumOfPagesToCleanTokVHLines>-1</NumOfPagesToCleanTokVHLines>",
       [](const Options& o) { return o.GetNumOfPagesToCleanTokVHLines() == 4294967295u; }},
      {"<NumOfPagesToCleanTokVHLines>4294967295</NumOfPagesToCleanTokVHLines>",
       [](const Options& o) { return o.GetNumOfPagesToCleanTokVHLines() == 2147483647u; }},
      {"<ForceSpaces>FALSE</ForceSpaces><OCRMode>abc</OCRMode><Unknown>1</Unknown>",
       [](const Options& o) { return !o.GetForceSpaces() && o.GetOCRMode() == 1; }},
      {"<UnicodeExpandLigatures>0.5</UnicodeExpandLigatures>",
       [](const Options& o) { return o.GetUnicodeExpandLigatures() == 0.5; }},
      {"<LeftMargin>1e+001</LeftMargin>", [](const Options& o) { return o.GetLeftMargin() == 10; }},
  };
  for (const Row& row : rows) {
    Options o;
    o.SetOCRMode(3);
    EXPECT_TRUE(o.Load(OptionsDoc(row.inner).GetRootNode())) << row.inner;
    EXPECT_TRUE(row.holds(o)) << row.inner;
  }

  // A recognised root without an Options element makes Load return false without resetting, so the
  // caller's values stay.
  Doc noOptions;
  noOptions.Load("<Tolk Version=\"8.0\"><Spreadsheet/></Tolk>");
  Options o;
  o.SetOCRMode(3);
  EXPECT_FALSE(o.Load(noOptions.GetRootNode()));
  EXPECT_EQ(o.GetOCRMode(), 3);
}

TEST(TolkOptionsXml, RefusedValuesAreWrappedInFormatErrors) {
  constexpr const char* kLoad = "Velmora::Tolk::Options::Load";
  // The setter's range error stays as the inner frame and Load adds the outer one. An empty
  // OCRMode counts as 0 and is refused, unlike abc, which falls back to the default. Page-range
  // values are checked in PageRangeProps::Load, so the inner frame names that function.
  struct Row {
    const char* inner;
    std::initializer_list<Frame> frames;
  } rows[] = {
      {"<OCRMode>0</OCRMode>",
       {{ERR_WRONG_FORMAT, kLoad}, {ERR_OUT_OF_RANGE, "Velmora::Tolk::Options::SetOCRMode"}}},
      {"<OCRMode></OCRMode>",
       {{ERR_WRONG_FORMAT, kLoad}, {ERR_OUT_OF_RANGE, "Velmora::Tolk::Options::SetOCRMode"}}},
      {"<ImageQuality>257</ImageQuality>",
       {{ERR_WRONG_FORMAT, kLoad}, {ERR_OUT_OF_RANGE, "Velmora::Tolk::Options::SetImageQuality"}}},
      {"<NumOfRowsBetweenPagesExcel>-1</NumOfRowsBetweenPagesExcel>",
       {{ERR_WRONG_FORMAT, kLoad},
        {ERR_OUT_OF_RANGE, "Velmora::Tolk::Options::SetNumOfRowsBetweenPagesExcel"}}},
      {"<DefPageRangePropForPage><PageRangeProps><ShiftEvenPages>500</ShiftEvenPages></PageRangeProps>"
       "</DefPageRangePropForPage>",
       {{ERR_WRONG_FORMAT, kLoad}, {ERR_OUT_OF_RANGE, "Velmora::Tolk::PageRangeProps::Load"}}},
  };
  for (const Row& row : rows) {
    Options o;
    ExpectFrames([&] { o.Load(OptionsDoc(row.inner).GetRootNode()); }, row.frames);
  }

  // The keys before the refused one are kept, those after it are not read.
  Options o;
  // Load has already reset LineFeeds from 3 to its default 1 when OCRMode 9 throws. After a failed
  // Load the object is a mix of defaults and new values, so a caller who needs the old ones must
  // keep a copy.
  o.SetLineFeeds(3);
  ExpectFrames(
      [&] {
        o.Load(OptionsDoc("<ForceSpaces>false</ForceSpaces><OCRMode>9</OCRMode>"
                          "<LineFeeds>2</LineFeeds>")
                   .GetRootNode());
      },
      {{ERR_WRONG_FORMAT, kLoad}, {ERR_OUT_OF_RANGE, "Velmora::Tolk::Options::SetOCRMode"}});
  EXPECT_FALSE(o.GetForceSpaces());
  EXPECT_EQ(o.GetLineFeeds(), 1);
  // A default-constructed Node is refused up front, so there is one frame and no format error
  // around it.
  ExpectFrames([] { Options().Load(Node()); }, {{ERR_WRONG_PARAM, kLoad}});
  ExpectFrames([] { Options().Save(Node(), true); }, {{ERR_WRONG_PARAM, "Velmora::Tolk::Options::Save"}});
}

TEST(TolkOptionsXml, TemplateFormats) {
  constexpr const char* kFormat = "Velmora::Tolk::Document::GetTemplateFormat";
  // Root names match by case, and the Tolk version must be 8.0. Ondrel counts only with a
  // Parameters child element; the same word as text is not enough.
  struct Row {
    const char* text;
    int format;  // 0: refused with ERR_WRONG_FORMAT
  } rows[] = {
      {"<Tolk Version=\"8.0\"/>", 3},
      {"<Template/>", 1},
      {"<Ondrel><Parameters/></Ondrel>", 2},
      {"<Tolk Version=\"8.1\"/>", 0},
      {"<Tolk/>", 0},
      {"<tolk Version=\"8.0\"/>", 0},
      {"<Ondrel/>", 0},
      {"<Ondrel>Parameters</Ondrel>", 0},
      {"<Options/>", 0},
  };
  for (const Row& row : rows) {
    Doc doc;
    doc.Load(row.text);
    if (row.format != 0) {
      EXPECT_EQ(GetTemplateFormat(doc.GetRootNode()), row.format) << row.text;
    } else {
      ExpectFrames([&] { GetTemplateFormat(doc.GetRootNode()); }, {{ERR_WRONG_FORMAT, kFormat}});
    }
  }
  // Options::Load passes the recognition error on unwrapped.
  Doc unknown;
  unknown.Load("<Tolk Version=\"7.9\"><Options/></Tolk>");
  ExpectFrames([&] { Options().Load(unknown.GetRootNode()); }, {{ERR_WRONG_FORMAT, kFormat}});
}

TEST(TolkOptionsXml, Version70ClientFile) {
  Doc doc;
  doc.Load(
      "<?xml version=\"1.0\"?>\n<Template>\n <Options>\n  <UseOCR>2</UseOCR>\n  <Margins>0.5</Margins>\n"
      "  <bDefaultMargins>false</bDefaultMargins>\n  "
      "<Column_Paragraph_Min_Width>1944</Column_Paragraph_Min_Width>\n"
      "  <SmartVectGr>0</SmartVectGr>\n  <bKeepPDFfonts>1</bKeepPDFfonts>\n  <iHeader>50</iHeader>\n"
      " </Options>\n <ExcelParams/>\n</Template>");
  Options o;
  ASSERT_TRUE(o.Load(doc.GetRootNode()));
  EXPECT_EQ(o.GetOCRMode(), 2);
  EXPECT_EQ(o.GetPageMargins(), 3);
  // Margins is scaled by 72, so 0.5 gives 36 on all four sides.
  for (double m : {o.GetLeftMargin(), o.GetRightMargin(), o.GetTopMargin(), o.GetBottomMargin()})
    EXPECT_EQ(m, 36);
  // 1944 divided by 20 is 97.2, which binary floating point cannot hold exactly, hence the
  // tolerant comparison.
  EXPECT_DOUBLE_EQ(o.GetColParMinWidth(), 97.2);
  EXPECT_FALSE(o.GetSmartVectGr());
  EXPECT_TRUE(o.GetKeepOrigFontNames());
  EXPECT_EQ(o.GetHeaderSize(), 50);
  EXPECT_EQ(o.GetBackgroundImageSPI(), 92u);  // absent: the 7.0 default

  Doc noOptions;
  noOptions.Load("<Template><ExcelParams/></Template>");
  Options untouched;
  untouched.SetOCRMode(3);
  EXPECT_FALSE(untouched.Load(noOptions.GetRootNode()));
  EXPECT_EQ(untouched.GetOCRMode(), 3);
}

TEST(TolkOptionsXml, Version70ValuesOutOfRangeAreFormatErrors) {
  constexpr const char* kClient = "Velmora::Tolk::Options::Load_7_0_CL";
  constexpr const char* kServer = "Velmora::Tolk::Options::Load_7_0_Server";
  // In the 7.0 formats a bad value gives one frame from the format's own loader, with no setter
  // frame inside. The secondary code carries the refused number for UseOCR and is 0 in the other
  // rows. iResolution is multiplied by 92: 20 gives 1840, which is too high, and 46684428 gives
  // 4294967376, which would wrap to 80 in 32 bits, so the range check needs the unwrapped product.
  // Margins 1.5 gives 108, above the limit of 72.
  struct Row {
    const char* text;
    const char* function;
    std::int64_t secondary;
  } rows[] = {
      {"<Template><Options><iResolution>100000</iResolution></Options></Template>", kClient, 0},
      {"<Template><Options><iResolution>20</iResolution></Options></Template>", kClient, 0},
      {"<Template><Options><iResolution>46684428</iResolution></Options></Template>", kClient, 0},
      {"<Template><Options><Column_Paragraph_Min_Width>0</Column_Paragraph_Min_Width></Options></Template>",
       kClient, 0},
      {"<Template><Options><DEFAULT_CONVERSION_FACTOR_DX>200</DEFAULT_CONVERSION_FACTOR_DX></Options></"
       "Template>",
       kClient, 0},
      {"<Template><Options><UseOCR>5</UseOCR></Options></Template>", kClient, 5},
      {"<Template><Options><Margins>1.5</Margins></Options></Template>", kClient, 0},
      {"<Template><Options><iMaxHeadFootFontSz>0</iMaxHeadFootFontSz></Options></Template>", kClient, 0},
      {"<Ondrel><Parameters><DEFAULT_CONVERSION_FACTOR_DX>200</DEFAULT_CONVERSION_FACTOR_DX></Parameters></"
       "Ondrel>",
       kServer, 0},
      {"<Ondrel><Parameters><UseOCR>-1</UseOCR></Parameters></Ondrel>", kServer, -1},
      {"<Ondrel><Parameters><Margins>-0.1</Margins></Parameters></Ondrel>", kServer, 0},
  };
  for (const Row& row : rows) {
    Doc doc;
    doc.Load(row.text);
    Options o;
    try {
      o.Load(doc.GetRootNode());
      ADD_FAILURE() << "accepted: " << row.text;
    } catch (const Error& e) {
      EXPECT_EQ(e.GetCount(), 1) << e.ToString();
      EXPECT_EQ(e.GetCode(), ERR_WRONG_FORMAT) << row.text;
      EXPECT_STREQ(e.GetFunction(), row.function);
      EXPECT_EQ(e.GetSecondaryCode(), row.secondary) << row.text;
    }
  }

  // In range, the server format reads its subset (no "SmartVectGr") and the factor of 92.
  Doc server;
  server.Load(
      "<Ondrel><Parameters><DEFAULT_CONVERSION_FACTOR_DX>30</DEFAULT_CONVERSION_FACTOR_DX>"
      "<SmartVectGr>false</SmartVectGr><Margins>1</Margins></Parameters></Ondrel>");
  Options o;
  ASSERT_TRUE(o.Load(server.GetRootNode()));
  EXPECT_EQ(o.GetDefaultConversionFactorDX(), 30);
  EXPECT_TRUE(o.GetSmartVectGr());
  EXPECT_EQ(o.GetLeftMargin(), 72);
  EXPECT_EQ(o.GetPageMargins(), 2);
  Doc client;
  client.Load("<Template><Options><iResolution>5</iResolution></Options></Template>");
  ASSERT_TRUE(o.Load(client.GetRootNode()));
  EXPECT_EQ(o.GetBackgroundImageSPI(), 460u);

  Doc noParameters;
  noParameters.Load("<Ondrel/>");
  // Called directly because Load would stop earlier: GetTemplateFormat refuses an Ondrel root
  // without Parameters with ERR_WRONG_FORMAT.
  ExpectFrames([&] { Options().Load_7_0_Server(noParameters.GetRootNode()); }, {{ERR_WRONG_PARAM, kServer}});
}

TEST(TolkOptionsXml, SavedFilesPassXmlLint) {
  std::mt19937_64 rng(7);
  // The process id keeps test processes running at the same time out of each other's folder.
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tolkopt" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  for (int i = 0; i < 3; ++i) {
    Doc doc(u"Tolk");
    doc.GetRootNode().AddAttribute(u"Version", u"8.0");
    // File 0 holds changed keys only; files 1 and 2 hold all keys.
    Testing::RandomOptions(rng).Save(doc.GetRootNode(), i != 0);
    std::string path = (folder / ("Tolk.Options" + std::to_string(i) + ".xml")).string();
    doc.Save(W(path));
    // xmllint must be on the PATH: if the shell cannot find it, the status is not 0 and the check
    // fails. The quotes keep a path with spaces in one argument.
    EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0);
    Doc loaded(W(path), Doc::FromFile{});
    Options back;
    EXPECT_TRUE(back.Load(loaded.GetRootNode()));
  }
  std::filesystem::remove_all(folder);
}
}  // namespace base_options_xml_test
