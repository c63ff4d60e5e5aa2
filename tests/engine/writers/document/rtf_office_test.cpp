// RTF files of the document writer read back by LibreOffice: the words of a five-page document
// in order, characters RTF must escape or encode, a font name beyond ASCII, and hyperlinks
// whose addresses try to break out of their fields.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <vector>

#include "engine/writers/document/pdf2document.h"
#include "tests/common/officeconvert.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/writers/document/writerkit.h"

namespace Velmora::Tolk::Testing {

namespace {

std::vector<std::string> OfficeWords(std::string text) {
  // LibreOffice starts a UTF-8 text with a byte-order mark.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::vector<std::string> OfficeLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // LibreOffice starts a UTF-8 text with a byte-order mark.
    if (lines.empty() && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// One token per line, in font `font`, on one page.
std::map<std::uint32_t, std::vector<WriterTokenDef>> OfficeLinesPage(const std::vector<std::u16string>& texts,
                                                                      std::int32_t font) {
  std::vector<WriterTokenDef> tokens;
  float y = 100;
  std::int32_t line = 1;
  for (const std::u16string& text : texts) {
    tokens.push_back({text, font, 72, y - 10, 0, y, line++});
    y += 20;
  }
  return {{1, tokens}};
}

}  // namespace

class RtfOfficeTest : public WriterEngineTest {};

TEST_F(RtfOfficeTest, LibreOfficeReadsTheRtf) {
  if (!Velmora::Testing::HaveTool("soffice") || !HavePoppler() || !Velmora::Testing::HaveTool("unzip"))
    GTEST_SKIP() << "LibreOffice, poppler-utils or unzip missing";
  RecordingSteps steps({{"writePageText", WriteTokensAsLines}});

  // The five-page fixture, its words as pdftotext finds them.
  const std::string pdf = DocumentFixture("words.pdf");
  auto words = FixtureDocument::FromPdf(pdf);
  auto drawer = std::make_shared<WordDrawer>(words.get(), pdf);
  words->SetDrawer(drawer);
  words->SelectAllPages();
  PDF2Document(words.get(), 0, Wide("words.rtf"), nullptr);
  std::vector<std::string> expectedWords;
  for (std::uint32_t p = 1; p <= 5; ++p)
    for (const Word& word : drawer->Words(p)) expectedWords.push_back(word.text);

  // Characters the RTF escapes or encodes, in a font whose name is beyond ASCII.
  const std::vector<std::u16string> characters = {u"{a} b\\c", u"caf\u00e9 \u20ac5", u"\ufb01ne",
                                                  u"\u0391\u03b2\u03b3", u"\u6f22\u5b57", u"\U0001D11E"};
  FixtureDocument table({PageSpec{}});
  const std::int32_t named = AddFixtureFont(table, {u"Gr\u00fc\u00dfe\u20ac", 12});
  table.SetDrawer(std::make_shared<TokenDrawer>(&table, OfficeLinesPage(characters, named)));
  table.SelectAllPages();
  PDF2Document(&table, 0, Wide("characters.rtf"), nullptr);

  // Links whose addresses hold field syntax, and a script link.
  FixtureDocument links({PageSpec{}});
  const std::int32_t font = AddFixtureFont(links, {});
  links.SetDrawer(std::make_shared<TokenDrawer>(&links, OfficeLinesPage({u"alpha", u"beta", u"gamma"}, font)));
  links.SelectAllPages();
  RecordingSteps linkSteps({{"buildParagraphs", [](PDF2Document& w) {
                               const std::u16string addresses[] = {u"http://e.com/\"}}{\\object\\objupdate",
                                                                   u"http://e.com/{\\field", u"javascript:alert(1)"};
                               int i = 0;
                               for (Token* t = w.page->tokenizer->firstToken; t; t = t->next, ++i) {
                                 t->linkCount = 1;
                                 t->links[0] = {1, static_cast<std::int32_t>(t->text.size()), addresses[i]};
                               }
                             }},
                            {"writePageText", WriteTokensAsLines}});
  PDF2Document(&links, 0, Wide("links.rtf"), nullptr);

  // Page sizes and orientation, with margins.
  Options sizeOptions;
  sizeOptions.SetLeftMargin(36);
  sizeOptions.SetTopMargin(36);
  FixtureDocument sizes({PageSpec{612, 792}, PageSpec{800, 600}}, sizeOptions);
  const std::int32_t sizeFont = AddFixtureFont(sizes, {});
  sizes.SetDrawer(std::make_shared<TokenDrawer>(
      &sizes, std::map<std::uint32_t, std::vector<WriterTokenDef>>{{1, {{u"first", sizeFont}}},
                                                                   {2, {{u"second", sizeFont}}}}));
  sizes.SelectAllPages();
  PDF2Document(&sizes, 0, Wide("sizes.rtf"), nullptr);

  // The three kinds of export in one LibreOffice start.
  const std::vector<std::filesystem::path> files = {Path("words.rtf"), Path("characters.rtf"), Path("links.rtf")};
  Velmora::Testing::OfficeConvert({{"txt:Text (encoded):UTF8", Path("txt"), files},
                                   {"odt", Path("odt"), files},
                                   {"pdf", Path("pdf"), {Path("sizes.rtf")}}});

  const std::vector<PageSpec> sized = PdfinfoPages(Path("pdf/sizes.pdf").string());
  // The section break after the last page gives LibreOffice an empty last page of its own.
  ASSERT_GE(sized.size(), 2u);
  // LibreOffice keeps page sizes in hundredths of a millimetre: within a point.
  EXPECT_NEAR(sized[0].width, 612, 1);
  EXPECT_NEAR(sized[0].height, 792, 1);
  EXPECT_NEAR(sized[1].width, 800, 1);
  EXPECT_NEAR(sized[1].height, 600, 1);
  const std::vector<Word> second = PdftotextWords(Path("pdf/sizes.pdf").string(), 2);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].text, "second");
  // The left margin of half an inch.
  EXPECT_NEAR(second[0].xMin, 36, 2);

  EXPECT_EQ(OfficeWords(Velmora::Testing::ReadFile(Path("txt/words.txt"))), expectedWords);

  std::vector<std::string> expectedLines;
  for (const std::u16string& text : characters) expectedLines.push_back(U16ToU8(text));
  EXPECT_EQ(OfficeLines(Velmora::Testing::ReadFile(Path("txt/characters.txt"))), expectedLines);
  const std::string styles = Velmora::Testing::RunCommand(
      "unzip -p " + Velmora::Testing::ShellQuote(Path("odt/characters.odt")) + " content.xml styles.xml");
  EXPECT_NE(styles.find("style:name=\"Gr\xC3\xBC\xC3\x9F" "e\xE2\x82\xAC\""), std::string::npos);

  EXPECT_EQ(OfficeLines(Velmora::Testing::ReadFile(Path("txt/links.txt"))),
            (std::vector<std::string>{"alpha", "beta", "gamma"}));
  const std::string content = Velmora::Testing::RunCommand(
      "unzip -p " + Velmora::Testing::ShellQuote(Path("odt/links.odt")) + " content.xml");
  std::vector<std::string> hrefs;
  static const std::regex href("xlink:href=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(content.begin(), content.end(), href); it != std::sregex_iterator(); ++it)
    hrefs.push_back((*it)[1]);
  EXPECT_EQ(hrefs, (std::vector<std::string>{"http://e.com/%22}}{\\object\\objupdate", "http://e.com/{\\field"}));
  EXPECT_EQ(content.find("javascript"), std::string::npos);
}

}  // namespace Velmora::Tolk::Testing
