// Letters beyond Latin-1 in the appearances written for text fields, combo boxes and list
// boxes: the form's font where it encodes them, embedded subset fallback fonts for the rest.
#include "pdf/dal/unicodetext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/dal/combobox.h"
#include "pdf/dal/document.h"
#include "pdf/dal/freetext.h"
#include "pdf/dal/page.h"
#include "pdf/dal/listbox.h"
#include "pdf/dal/pushbutton.h"
#include "pdf/dal/text.h"
#include "pdf/io/file.h"
#include "pdf/typed/dictionaryappearance.h"
#include "pdf/typed/dictionaryinteractiveform.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/resources/dictionaryresource.h"
#include "pdf/typed/resources/streamxobjectform.h"
#include "tests/pdf/dal/textfieldkit.h"

namespace Velmora::Mosk::DAL {
namespace {

namespace fs = std::filesystem;
using Testing::MiniPdf;
using Testing::TextFieldTest;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ShellQuote;

WString UnicodeWide(const std::u16string& text) { return WString(text.data(), text.size()); }

// Prints the file's AcroForm /DA, its DR font keys with their object numbers, and for each
// widget with an appearance: its name, the font keys of its normal appearance's resources
// with the object numbers, and the appearance's content.
constexpr const char* kStructureScript = R"(import pikepdf,sys
p=pikepdf.open(sys.argv[1])
f=p.Root.AcroForm
print('DA', f.get('/DA'))
dr=f.DR
print('DR', sorted((k, dr.Font[k].objgen[0]) for k in dr.Font.keys()))
for a in p.pages[0].Annots:
  n=a.AP.N
  r=n.get('/Resources')
  fonts=sorted((k, r.Font[k].objgen[0]) for k in r.Font.keys()) if r is not None and '/Font' in r else []
  print('W', str(a.T), fonts)
  print('C', str(a.T), repr(n.read_bytes()))
)";

// A page of 400 x 300 points with three foreign text fields, a multi-line one, a combo box,
// a list box and a push button, all drawn with the form's WinAnsi Helvetica "Helv"; DR also holds a
// Helvetica with a Differences table naming Lslash and Euro ("HelvD").
std::string FormFile() {
  MiniPdf pdf;
  const int catalog = pdf.Reserve();
  const int pages = pdf.Reserve();
  const int page = pdf.Reserve();
  const int helv = pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  const int helvD = pdf.Add(
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Type /Encoding /Differences [ 128 /Lslash "
      "/Euro /lslash ] >> >>");
  std::vector<int> widgets;
  auto widget = [&](const std::string& entries) {
    widgets.push_back(pdf.Add("<< /Type /Annot /Subtype /Widget /F 4 /P " + MiniPdf::Ref(page) + " " + entries +
                              " >>"));
  };
  widget("/FT /Tx /T (latin) /Rect [20 260 380 280] /DA (/Helv 10 Tf 0 g)");
  widget("/FT /Tx /T (polish) /Rect [20 230 380 250] /DA (/HelvD 10 Tf 0 g)");
  widget("/FT /Tx /T (names) /Rect [20 200 380 220] /DA (/Helv 10 Tf 0 g)");
  widget("/FT /Tx /T (names2) /Rect [20 170 380 190] /DA (/Helv 10 Tf 0 g) /Q 2");
  widget("/FT /Tx /T (notes) /Ff 4096 /Rect [20 90 200 160] /DA (/Helv 10 Tf 0 g)");
  widget("/FT /Ch /Ff 131072 /T (combo) /Rect [220 130 380 150] /DA (/Helv 10 Tf 0 g) /Opt [(a) (b)]");
  widget("/FT /Ch /T (list) /Rect [220 20 380 120] /DA (/Helv 10 Tf 0 g) /Opt [<FEFF0041> <FEFF0042>]");
  widget("/FT /Btn /Ff 65536 /T (go) /Rect [20 40 200 60] /DA (/Helv 10 Tf 0 g) /MK << /CA (Go) /AC (Go) >>");
  std::string annots;
  for (const int w : widgets) annots += MiniPdf::Ref(w) + " ";
  pdf.Set(page, "<< /Type /Page /Parent " + MiniPdf::Ref(pages) + " /MediaBox [0 0 400 300] /Annots [" + annots +
                    "] >>");
  pdf.Set(pages, "<< /Type /Pages /Kids [" + MiniPdf::Ref(page) + "] /Count 1 >>");
  pdf.Set(catalog, "<< /Type /Catalog /Pages " + MiniPdf::Ref(pages) + " /AcroForm << /Fields [" + annots +
                       "] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv " + MiniPdf::Ref(helv) + " /HelvD " +
                       MiniPdf::Ref(helvD) + " >> >> >> >>");
  return pdf.Bytes(catalog);
}

// pdftotext of `path` drawn as other readers draw our appearances (flattened), in NFKC.
std::string TextOf(const fs::path& path, const fs::path& scratch) {
  const fs::path ours = scratch / "ours.pdf";
  const fs::path flat = scratch / "flat.pdf";
  EXPECT_TRUE(Velmora::Testing::ExitsWith(
      "/usr/bin/python3 -c " +
      ShellQuote("import pikepdf,sys\np=pikepdf.open(sys.argv[1])\n"
                 "if '/AcroForm' in p.Root: p.Root.AcroForm.NeedAppearances=False\n"
                 "p.save(sys.argv[2])\n") +
      " " + ShellQuote(path) + " " + ShellQuote(ours)));
  EXPECT_TRUE(Velmora::Testing::ExitsWith(
      "qpdf --flatten-annotations=all " + ShellQuote(ours) + " " + ShellQuote(flat), {0, 3}));
  return RunCommand("pdftotext -layout " + ShellQuote(flat) +
                    " - | /usr/bin/python3 -c " +
                    ShellQuote("import sys,unicodedata\n"
                               "sys.stdout.write(unicodedata.normalize('NFKC',sys.stdin.read()))\n"));
}

class UnicodeTextTest : public TextFieldTest {
 protected:
  static bool HaveTools() {
    return HaveOracles() && Velmora::Testing::HaveTool("pdftotext") && Velmora::Testing::HaveTool("pdffonts");
  }
  // Adds a free text over `rect` (left, bottom, right, top) showing `lines`, which its
  // appearance must give back as they were given.
  static void AddFreeText(const Document& document, const std::array<double, 4>& rect,
                          const FreeText::TextLines& lines) {
    const auto page = document.GetPages().at(0);
    const auto box = std::dynamic_pointer_cast<FreeText>(page->CreateAnnotation(page->AddAnnotation(2, UnicodeWide(u"box"))));
    ASSERT_TRUE(box);
    box->SetCoordinates(rect);
    box->SaveAppearanceStream({0, 0, 0}, {}, {0, 0, 0}, Path(), lines);
    const FreeText::TextLines read = box->GetTextFromApStream();
    ASSERT_EQ(read.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(ToStdString(read[i].text), ToStdString(lines[i].text));
  }
  // The text of the saved file as TextOf gives it, once qpdf --check has passed it.
  std::string SoundText(const fs::path& saved) {
    int status = -1;
    const std::string check = RunCommand("qpdf --check " + ShellQuote(saved) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << check;
    return TextOf(saved, scratch_.Slash());
  }
};

// Every field filled with letters of other scripts, saved, and read back by the oracles:
// the words come back from the text layer, every added font is embedded and subset, the
// file is sound, and /DA, DR and Latin-1 text keep the form's own font.
TEST_F(UnicodeTextTest, FieldsKeepEveryLetter) {
  if (!HaveTools()) GTEST_SKIP() << "qpdf, pikepdf or poppler-utils missing";
  const fs::path path = WriteScratch("letters.pdf", FormFile());
  const std::string before =
      RunCommand("/usr/bin/python3 -c " + ShellQuote(kStructureScript) + " " + ShellQuote(path) + " 2>/dev/null");
  const fs::path saved = scratch_ / "letters-saved.pdf";
  struct Case {
    std::u16string field;
    std::u16string value;
    std::vector<std::string> words;  // UTF-8, as pdftotext gives them
  };
  const std::vector<Case> cases = {
      {u"latin", u"Grüße café (1)", {"Grüße", "café", "(1)"}},
      {u"polish", u"Łukasz €5 Żółć", {"Łukasz", "€5", "Żółć"}},
      {u"names", u"Иван Петров", {"Иван", "Петров"}},
      {u"names2", u"Мария ελληνικά", {"Мария", "ελληνικά"}},
      {u"notes", u"中文 and عربي\nline two", {"中文", "عربي", "two"}},
  };
  {
    const auto document = OpenForFields(path, true);
    for (const Case& c : cases) {
      const auto field = WrapText(*document, Testing::FindFieldByName(*document, c.field));
      field->SetValue(UnicodeWide(c.value));
    }
    auto combo = std::allocate_shared<ComboBox>(Memory::Allocator<ComboBox>(), document->GetCore(),
                                                document->GetPages().at(0)->GetDictionary(),
                                                Testing::FindFieldByName(*document, u"combo"),
                                                Testing::FindFieldByName(*document, u"combo"));
    combo->SetOptions({UnicodeWide(u"a"), UnicodeWide(u"b")}, {UnicodeWide(u"Ёлка"), UnicodeWide(u"b")});
    combo->SetSelection(UnicodeWide(u"a"));
    auto list = std::allocate_shared<ListBox>(Memory::Allocator<ListBox>(), document->GetCore(),
                                              document->GetPages().at(0)->GetDictionary(),
                                              Testing::FindFieldByName(*document, u"list"),
                                              Testing::FindFieldByName(*document, u"list"));
    list->SetOptions({UnicodeWide(u"a"), UnicodeWide(u"b")}, {UnicodeWide(u"Привет"), UnicodeWide(u"日本")});
    PushButton button(document->GetCore(), document->GetPages().at(0)->GetDictionary(),
                      Testing::FindFieldByName(*document, u"go"), Testing::FindFieldByName(*document, u"go"));
    button.SetNormalCaption(UnicodeWide(u"Пуск"));
    document->SaveTo(std::make_shared<IO::File>(saved.string(), true, false));
  }

  int status = -1;
  const std::string check = RunCommand("qpdf --check " + ShellQuote(saved) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << check;

  const std::string text = TextOf(saved, scratch_.Slash());
  for (const Case& c : cases)
    for (const std::string& word : c.words) EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
  for (const std::string word : {"Ёлка", "Привет", "日本", "Пуск"})
    EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
  EXPECT_EQ(text.find('?'), std::string::npos) << text;

  // Every font but the form's Helvetica is embedded and subset ("emb" and "sub" both "yes").
  const std::string fonts = RunCommand("pdffonts " + ShellQuote(saved));
  int added = 0;
  std::istringstream lines(fonts);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("Helvetica", 0) == 0 || line.find("CID") == std::string::npos) continue;
    ++added;
    EXPECT_NE(line.find("yes yes"), std::string::npos) << line;
    EXPECT_EQ(line.find('+'), 6u) << line;
  }
  EXPECT_GE(added, 2) << fonts;

  // /DA and DR as they were; Latin-1 and the Differences font's letters in the form's fonts,
  // DR itself as their resources; the Cyrillic fields share one font object.
  const std::string after =
      RunCommand("/usr/bin/python3 -c " + ShellQuote(kStructureScript) + " " + ShellQuote(saved));
  const std::string formFonts = "DA /Helv 0 Tf 0 g\nDR [('/Helv', 4), ('/HelvD', 5)]\n";
  EXPECT_EQ(before.substr(0, formFonts.size()), formFonts) << before;
  EXPECT_EQ(after.substr(0, formFonts.size()), formFonts) << after;
  EXPECT_NE(after.find("W latin [('/Helv', 4), ('/HelvD', 5)]\n"), std::string::npos) << after;
  EXPECT_NE(after.find("(Gr\\xfc\\xdfe caf\\xe9 \\\\(1\\\\)) Tj"), std::string::npos) << after;
  EXPECT_NE(after.find("W polish [('/HelvD', "), std::string::npos) << after;
  EXPECT_NE(after.find("(\\x80ukasz \\x815 ) Tj"), std::string::npos) << after;
  auto fallbackOf = [&after](const std::string& name) {
    const std::size_t at = after.find("W " + name + " [");
    if (at == std::string::npos) return std::string("none");
    const std::string row = after.substr(at, after.find('\n', at) - at);
    const std::size_t key = row.find("'/VelmFb1', ");
    return key == std::string::npos ? std::string("none") : row.substr(key + 12, row.find(')', key) - key - 12);
  };
  EXPECT_NE(fallbackOf("names"), "none") << after;
  EXPECT_EQ(fallbackOf("names"), fallbackOf("names2")) << after;
  EXPECT_EQ(fallbackOf("names"), fallbackOf("combo")) << after;
  EXPECT_EQ(fallbackOf("names"), fallbackOf("go")) << after;
}

// A right-to-left paragraph too long for one line of a multi-line field: broken in reading
// order, so that its first words are on the first line and its last on the last.
TEST_F(UnicodeTextTest, WrappedRightToLeftParagraphKeepsItsLineOrder) {
  if (!HaveTools()) GTEST_SKIP() << "qpdf, pikepdf or poppler-utils missing";
  MiniPdf pdf;
  const int catalog = pdf.Reserve();
  const int pages = pdf.Reserve();
  const int page = pdf.Reserve();
  const int helv = pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  const int field = pdf.Add("<< /Type /Annot /Subtype /Widget /F 4 /P " + MiniPdf::Ref(page) +
                            " /FT /Tx /T (story) /Ff 4096 /Q 2 /Rect [20 120 140 280] /DA (/Helv 12 Tf 0 g) >>");
  pdf.Set(page, "<< /Type /Page /Parent " + MiniPdf::Ref(pages) + " /MediaBox [0 0 400 300] /Annots [" +
                    MiniPdf::Ref(field) + "] >>");
  pdf.Set(pages, "<< /Type /Pages /Kids [" + MiniPdf::Ref(page) + "] /Count 1 >>");
  pdf.Set(catalog, "<< /Type /Catalog /Pages " + MiniPdf::Ref(pages) + " /AcroForm << /Fields [" +
                       MiniPdf::Ref(field) + "] /DR << /Font << /Helv " + MiniPdf::Ref(helv) + " >> >> >> >>");
  const fs::path path = WriteScratch("rtl.pdf", pdf.Bytes(catalog));
  const fs::path saved = scratch_ / "rtl-saved.pdf";
  {
    const auto document = OpenForFields(path, true);
    WrapText(*document, Testing::FindFieldByName(*document, u"story"))
        ->SetValue(UnicodeWide(u"الأول الثاني الثالث الرابع الخامس السادس السابع"));
    document->SaveTo(std::make_shared<IO::File>(saved.string(), true, false));
  }
  const std::string text = TextOf(saved, scratch_.Slash());
  std::vector<std::string> lines;
  std::istringstream rows(text);
  for (std::string row; std::getline(rows, row);)
    if (row.find_first_not_of(" \f") != std::string::npos) lines.push_back(row);
  ASSERT_GE(lines.size(), 2u) << text;
  EXPECT_NE(lines.front().find("الأول"), std::string::npos) << text;
  EXPECT_EQ(lines.front().find("السابع"), std::string::npos) << text;
  EXPECT_NE(lines.back().find("السابع"), std::string::npos) << text;
}

// A free text's lines (UTF-8 from the application): every word back from the text layer,
// the fallback fonts embedded and subset, and the lines read back from the appearance as
// they were given, right-to-left text in its reading order.
TEST_F(UnicodeTextTest, FreeTextLinesKeepEveryLetter) {
  if (!HaveTools() || !HaveImg2Pdf()) GTEST_SKIP() << "qpdf, pikepdf, img2pdf or poppler-utils missing";
  const fs::path path = BlankPage("freetext", 400, 300);
  const fs::path saved = scratch_ / "freetext-saved.pdf";
  const FreeText::TextLines lines{{ToString("Привет мир, ελληνικά,"), 25, 250},
                                  {ToString("中文, Łódź €5 (x)"), 0, -14},
                                  {ToString("سلام (1) دنیا"), 0, -14},
                                  {ToString("السلام فرصًا"), 0, -14}};
  {
    const auto document = OpenForFields(path, true);
    AddFreeText(*document, {20, 180, 380, 280}, lines);
    document->SaveTo(std::make_shared<IO::File>(saved.string(), true, false));
  }
  const std::string text = SoundText(saved);
  for (const std::string word : {"Привет", "мир", "ελληνικά", "中文", "Łódź", "€5", "(x)", "سلام", "دنیا"})
    EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
  // A lam-alef ligature (one glyph, two letters) and a letter with its tanween (two glyphs):
  // each letter once.
  EXPECT_NE(text.find("السلام فرصًا"), std::string::npos) << text;
  const std::string fonts = RunCommand("pdffonts " + ShellQuote(saved));
  std::istringstream rows(fonts);
  std::string row;
  int added = 0;
  while (std::getline(rows, row)) {
    if (row.find("CID") == std::string::npos) continue;
    ++added;
    EXPECT_NE(row.find("yes yes"), std::string::npos) << row;
  }
  EXPECT_GE(added, 2) << fonts;
}

// Devanagari and Thai, which no face of the form shows, are shaped in the installed face that
// covers them: pdftotext gives every letter back once and in order (a glyph that stands for no
// letters of its own leaves a gap it may read as a space), and that face is embedded.
TEST_F(UnicodeTextTest, IndicAndThaiComeFromTheFaceThatCoversThem) {
  if (!HaveTools() || !HaveImg2Pdf()) GTEST_SKIP() << "qpdf, pikepdf, img2pdf or poppler-utils missing";
  // Conjuncts, a vowel sign drawn before its consonant, marks above and below, and sara am,
  // which is drawn as two glyphs (NFKC, as the text is compared, splits it the same way).
  const struct {
    std::u16string name;
    std::u16string value;
    const char* face;  // the family fontconfig offers for the script
    std::string letters;
  } rows[] = {{u"hindi", u"नमस्ते क्षत्रिय हिंदी", "Noto Sans Devanagari", "नमस्तेक्षत्रियहिंदी"},
              {u"thai", u"สวัสดี น้ำ ที่นี่", "Noto Sans Thai", "สวัสดีน้ําที่นี่"}};
  for (const auto& row : rows)
    if (RunCommand(std::string("fc-list ") + ShellQuote(row.face) + " family").empty())
      GTEST_SKIP() << row.face << " is not installed (fonts-noto-core)";
  const fs::path saved = scratch_ / "indic-saved.pdf";
  {
    const auto document = OpenForFields(BlankPage("indic", 400, 300), true);
    double top = 270;
    FreeText::TextLines lines;
    for (const auto& row : rows) {
      NewText(*document, row.name, 20, top - 20, 380, top)->SetValue(UnicodeWide(row.value));
      top -= 40;
      lines.push_back({Util::U16ToU8(std::u16string_view(row.value)), lines.empty() ? 25.0 : 0.0,
                       lines.empty() ? 100.0 : -20.0});
    }
    // A free text reads its lines back from its appearance: the glyphs of a cluster that carry
    // none of its letters add none.
    AddFreeText(*document, {20, 20, 380, 120}, lines);
    document->SaveTo(std::make_shared<IO::File>(saved.string(), true, false));
  }
  const std::string text = SoundText(saved);
  EXPECT_EQ(text.find('?'), std::string::npos) << text;
  std::string letters = text;
  letters.erase(std::remove_if(letters.begin(), letters.end(), [](char c) { return c == ' ' || c == '\n'; }),
                letters.end());
  const std::string fonts = RunCommand("pdffonts " + ShellQuote(saved));
  for (const auto& row : rows) {
    EXPECT_NE(letters.find(row.letters), std::string::npos) << row.letters << "\n" << text;
    std::string face = row.face;
    face.erase(std::remove(face.begin(), face.end(), ' '), face.end());
    const std::size_t at = fonts.find("+" + face + "-Regular ");
    ASSERT_NE(at, std::string::npos) << fonts;
    const std::string line = fonts.substr(at, fonts.find('\n', at) - at);
    EXPECT_NE(line.find("yes yes yes"), std::string::npos) << line;
  }
}

// Words of scripts whose glyphs stand in another order or number than their letters read back
// from pdftotext exactly as they were set, spaces included, in fields and in a free text: a
// vowel sign drawn before its consonant, a consonant met alone before (whose glyph then
// already stands for one letter), sara am drawn as two glyphs, and Arabic with a lam-alef.
TEST_F(UnicodeTextTest, ShapedWordsReadBackExactlyAsSet) {
  if (!HaveTools() || !HaveImg2Pdf()) GTEST_SKIP() << "qpdf, pikepdf, img2pdf or poppler-utils missing";
  for (const char* face : {"Noto Sans Devanagari", "Noto Sans Thai"})
    if (RunCommand(std::string("fc-list ") + ShellQuote(face) + " family").empty())
      GTEST_SKIP() << face << " is not installed (fonts-noto-core)";
  const std::u16string values[] = {u"नमस्ते दुनिया", u"दुनिया हिंदी किताब", u"สวัสดีครับ น้ำ", u"السلام عليكم"};
  const fs::path saved = scratch_ / "exact-saved.pdf";
  {
    const auto document = OpenForFields(BlankPage("exact", 400, 400), true);
    double top = 380;
    FreeText::TextLines lines;
    for (std::size_t i = 0; i < std::size(values); ++i) {
      NewText(*document, u"f" + std::u16string(1, char16_t(u'0' + i)), 20, top - 20, 380, top)
          ->SetValue(UnicodeWide(values[i]));
      top -= 40;
      lines.push_back({Util::U16ToU8(std::u16string_view(values[i])), lines.empty() ? 25.0 : 0.0,
                       lines.empty() ? 160.0 : -25.0});
    }
    AddFreeText(*document, {20, 20, 380, 200}, lines);
    document->SaveTo(std::make_shared<IO::File>(saved.string(), true, false));
  }
  int status = -1;
  const std::string check = RunCommand("qpdf --check " + ShellQuote(saved) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << check;
  // The looks as written (NeedAppearances off), flattened into the page, read line by line.
  const fs::path ours = scratch_ / "exact-ours.pdf";
  const fs::path flat = scratch_ / "exact-flat.pdf";
  RunCommand("/usr/bin/python3 -c " +
             ShellQuote("import pikepdf,sys\np=pikepdf.open(sys.argv[1])\n"
                        "p.Root.AcroForm.NeedAppearances=False\np.save(sys.argv[2])\n") +
             " " + ShellQuote(saved) + " " + ShellQuote(ours));
  RunCommand("qpdf --flatten-annotations=all " + ShellQuote(ours) + " " + ShellQuote(flat));
  // pdftotext, each line as it reads it, the marks it puts around a right-to-left line
  // (U+202B, U+202C) left out.
  std::istringstream text(RunCommand("pdftotext " + ShellQuote(flat) + " -"));
  std::vector<std::string> read;
  for (std::string line; std::getline(text, line);) {
    for (const std::string mark : {"\u202b", "\u202c", "\f"})
      for (std::size_t at = line.find(mark); at != std::string::npos; at = line.find(mark)) line.erase(at, mark.size());
    if (!line.empty()) read.push_back(line);
  }
  std::string all;
  for (const std::string& line : read) all += line + "\n";
  for (const std::u16string& value : values) {
    const std::string utf8 = ToStdString(Util::U16ToU8(std::u16string_view(value)));
    EXPECT_EQ(std::count(read.begin(), read.end(), utf8), 2) << utf8 << "\n" << all;
  }
  // mutool reads the Devanagari lines the same way (it writes right-to-left lines in the order
  // they are drawn, and a glyph that stands for no letter as U+FFFD).
  if (!Velmora::Testing::HaveTool("mutool")) return;
  const std::string mutool = RunCommand("mutool draw -q -F txt -o - " + ShellQuote(flat));
  for (const std::u16string& value : {values[0], values[1]}) {
    const std::string utf8 = ToStdString(Util::U16ToU8(std::u16string_view(value)));
    const std::size_t first = mutool.find(utf8 + "\n");
    EXPECT_NE(first, std::string::npos) << utf8 << "\n" << mutool;
    if (first != std::string::npos) EXPECT_NE(mutool.find(utf8 + "\n", first + 1), std::string::npos) << mutool;
  }
}

// A face with CFF outlines (opened first, so that it is the one asked) is embedded as a
// CIDFontType0 with its OpenType program, and its letters read back.
TEST_F(UnicodeTextTest, CffOutlinesEmbedAsCidFontType0) {
  if (!HaveTools() || !HaveImg2Pdf()) GTEST_SKIP() << "qpdf, pikepdf, img2pdf or poppler-utils missing";
  const std::string match = RunCommand("fc-match -f '%{file}:%{index}:%{fontformat}' 'Noto Sans CJK SC'");
  if (match.find(":CFF") == std::string::npos) GTEST_SKIP() << "no CFF face of Noto Sans CJK: " << match;
  const std::size_t colon = match.find(':');
  const fs::path saved = scratch_ / "cff-saved.pdf";
  {
    const auto document = OpenForFields(BlankPage("cff", 400, 300), true);
    ASSERT_GE(document->GetCore()->GetFallbackFonts().OpenFace(match.substr(0, colon),
                                                               std::stoi(match.substr(colon + 1))),
              0);
    NewText(*document, u"han", 20, 250, 380, 270)->SetValue(UnicodeWide(u"中文 漢字"));
    document->SaveTo(std::make_shared<IO::File>(saved.string(), true, false));
  }
  int status = -1;
  const std::string check = RunCommand("qpdf --check " + ShellQuote(saved) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << check;
  const std::string fonts = RunCommand("pdffonts " + ShellQuote(saved));
  EXPECT_NE(fonts.find("CID Type 0C"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("yes yes yes"), std::string::npos) << fonts;
  const std::string text = TextOf(saved, scratch_.Slash());
  for (const std::string word : {"中文", "漢字"}) EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
}

// A character no installed font shows is the form font's "?", and adds no font.
TEST_F(UnicodeTextTest, UncoveredCharactersBecomeQuestionMarks) {
  if (!HaveImg2Pdf()) GTEST_SKIP() << "img2pdf missing";
  const auto document = OpenForFields(BlankPage("uncovered"), true);
  const auto field = NewText(*document, u"uncovered", 20, 20, 170, 40);
  Helpers::TypeSetter setter(field->LayoutSettings(150, 20, UnicodeWide(u"a\u0378b\U0010FFFD"), "F1"));
  const std::string content = ToStdString(setter.Generate_FormXObjectString());
  EXPECT_NE(content.find("(a?b?) Tj"), std::string::npos) << content;
  EXPECT_EQ(content.find("Tf \n/"), std::string::npos) << content;
}

// A font left to the reader whose Widths give a code no advance (a producer listing only the
// glyphs it used, as office suites write their forms' fonts) does not hold that letter: readers
// would draw it on top of the next one. The letter goes to a fallback face; Latin-1 letters the
// widths cover stay in the form's font.
TEST_F(UnicodeTextTest, CodesWithoutWidthGoToAFallbackFace) {
  MiniPdf pdf;
  const int catalog = pdf.Reserve();
  const int pages = pdf.Reserve();
  const int page = pdf.Reserve();
  std::string widths;
  for (int code = 32; code <= 255; ++code) widths += code >= 128 && code < 160 ? "0 " : "556 ";
  const int font = pdf.Add("<< /Type /Font /Subtype /TrueType /BaseFont /LiberationSans /Encoding /WinAnsiEncoding "
                           "/FirstChar 32 /LastChar 255 /Widths [" + widths + "] >>");
  const int widget = pdf.Add("<< /Type /Annot /Subtype /Widget /F 4 /P " + MiniPdf::Ref(page) +
                             " /FT /Tx /T (office) /Rect [20 20 380 40] /DA (/F2 10 Tf 0 g) >>");
  pdf.Set(page, "<< /Type /Page /Parent " + MiniPdf::Ref(pages) + " /MediaBox [0 0 400 300] /Annots [" +
                    MiniPdf::Ref(widget) + "] >>");
  pdf.Set(pages, "<< /Type /Pages /Kids [" + MiniPdf::Ref(page) + "] /Count 1 >>");
  pdf.Set(catalog, "<< /Type /Catalog /Pages " + MiniPdf::Ref(pages) + " /AcroForm << /Fields [" +
                       MiniPdf::Ref(widget) + "] /DR << /Font << /F2 " + MiniPdf::Ref(font) + " >> >> >> >>");
  const auto document = OpenForFields(WriteScratch("office.pdf", pdf.Bytes(catalog)), true);
  const auto field = WrapText(*document, Testing::FindFieldByName(*document, u"office"));
  Helpers::TypeSetter setter(field->LayoutSettings(350, 20, UnicodeWide(u"Grüße \u20AC5"), "F2"));
  const std::string content = ToStdString(setter.Generate_FormXObjectString());
  EXPECT_EQ(content.find('\x80'), std::string::npos) << content;
  EXPECT_NE(content.find("(Gr\xFC\xDF"), std::string::npos) << content;
  EXPECT_NE(content.find("Tf \n<"), std::string::npos) << "the Euro sign in a fallback face\n" << content;
}

// The document's fallback font follows undo: a font whose making is undone is made again, a
// growth undone is grown again, and the saved file is sound with the words of the values left.
TEST_F(UnicodeTextTest, FallbackFontFollowsUndo) {
  if (!HaveTools() || !HaveImg2Pdf()) GTEST_SKIP() << "qpdf, pikepdf, img2pdf or poppler-utils missing";
  const fs::path saved = scratch_ / "undo-saved.pdf";
  {
    const auto document = OpenForFields(BlankPage("undo", 400, 300), true);
    const auto first = NewText(*document, u"first", 20, 250, 380, 270);
    const auto second = NewText(*document, u"second", 20, 220, 380, 240);
    document->TakeSnapshot();
    first->SetValue(UnicodeWide(u"Иван"));
    document->Undo(true);
    document->TakeSnapshot();
    first->SetValue(UnicodeWide(u"Пётр"));
    document->TakeSnapshot();
    second->SetValue(UnicodeWide(u"Щука"));
    document->Undo(true);
    document->TakeSnapshot();
    second->SetValue(UnicodeWide(u"Юля"));
    document->SaveTo(std::make_shared<IO::File>(saved.string(), true, false));
  }
  int status = -1;
  const std::string check = RunCommand("qpdf --check " + ShellQuote(saved) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << check;
  const std::string text = TextOf(saved, scratch_.Slash());
  for (const std::string word : {"Пётр", "Юля"}) EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
}

}  // namespace
}  // namespace Velmora::Mosk::DAL
