// Real fonts against pdffonts: every font that pdffonts lists in the corpus, in LibreOffice
// exports and in ps2pdf output is read through the typed classes, and its name, type,
// whether its program is embedded and whether it has a ToUnicode map agree with pdffonts'
// columns. The same walk checks what must survive writing: CID widths, encodings' code-to-
// name maps, and the byte order of Type 3 glyph procedures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/io/file.h"
#include "pdf/typed/document.h"
#include "pdf/typed/resources/dictionarycidfont.h"
#include "pdf/typed/resources/dictionaryencoding.h"
#include "pdf/typed/resources/dictionaryfont.h"
#include "pdf/typed/resources/dictionaryfontdescriptor.h"
#include "pdf/typed/resources/streamfonttounicode.h"
#include "pdf/typed/startup.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"

namespace Velmora::Mosk::Sarn {
namespace {

namespace fs = std::filesystem;
using Velmora::Testing::HaveTool;
using Velmora::Testing::ReadFile;
using Velmora::Testing::RunCommand;
using Velmora::Testing::ScratchFolder;
using Velmora::Testing::ShellQuote;
using Velmora::Testing::WriteFile;

struct FontRow {
  std::string name;
  std::string type;
  std::string emb;
  std::string uni;
  std::int64_t objNum = 0;
  std::uint16_t genNum = 0;
};

std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  return s;
}

// pdffonts' rows; its columns are as wide as the dashes under their headings.
std::vector<FontRow> ParsePdfFonts(const std::string& text) {
  std::vector<FontRow> rows;
  std::istringstream in(text);
  std::string line;
  std::vector<std::pair<std::size_t, std::size_t>> columns;
  while (std::getline(in, line)) {
    if (columns.empty()) {
      if (line.rfind("---", 0) != 0) continue;
      for (std::size_t at = 0; at < line.size();) {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        columns.emplace_back(at, end - at);
        at = end + 1;
      }
      continue;
    }
    if (columns.size() < 7 || line.size() < columns[6].first) continue;
    auto cell = [&](std::size_t i) { return Trim(line.substr(columns[i].first, columns[i].second)); };
    FontRow row{cell(0), cell(1), cell(3), cell(5)};
    std::istringstream id(line.substr(columns[6].first));
    id >> row.objNum >> row.genNum;
    rows.push_back(row);
  }
  return rows;
}

// What pdffonts reports as the type follows the embedded program's own format where there
// is one, else the font's kind.
std::string FontFormat(const Mosk::String& data) {
  if (data.rfind("%!", 0) == 0 || data.rfind("\x80\x01", 0) == 0) return "Type1";
  if (data.rfind("OTTO", 0) == 0) return "OpenTypeCFF";
  if (data.rfind(std::string("\0\1\0\0", 4), 0) == 0 || data.rfind("true", 0) == 0 ||
      data.rfind("ttcf", 0) == 0)
    return "TrueType";
  if (data.size() > 2 && data[0] == 1 && data[1] == 0) return "CFF";
  return "";
}

struct Embedded {
  bool present = false;
  std::string format;
  bool openType = false;  // FontFile3 /Subtype /OpenType
};

Embedded EmbeddedProgram(const SwapablePtr<Dictionary_FontDescriptor>& descriptor) {
  Embedded out;
  if (descriptor.IsNull()) return out;
  for (const SwapablePtr<Stream_FontFile>* file :
       {&descriptor->FontFile, &descriptor->FontFile2, &descriptor->FontFile3}) {
    if (file->IsNull()) continue;
    out.present = true;
    try {
      out.format = FontFormat((*file)->Data);
    } catch (const Error&) {
      // Data the file layer cannot decode: the format is then the font's kind.
    }
    out.openType = file == &descriptor->FontFile3 && (*file)->Subtype.IsNotNull() &&
                   (*file)->Subtype->Value == "OpenType";
    break;
  }
  return out;
}

FontRow RowOf(const Dictionary_Font& font) {
  FontRow row;
  row.name = font.BaseFont.empty() ? "[none]" : std::string(font.BaseFont.c_str(), font.BaseFont.size());
  row.uni = font.ToUnicode.IsNotNull() ? "yes" : "no";
  if (font.FontType == Dictionary_Font::kType3) {
    row.type = "Type 3";
    row.emb = "yes";
    return row;
  }
  const bool composite = font.FontType == Dictionary_Font::kType0;
  SwapablePtr<Dictionary_FontDescriptor> descriptor = font.FontDescriptor;
  bool cidType2 = false;
  if (composite && !font.DescendantFonts.empty()) {
    descriptor = font.DescendantFonts[0]->FontDescriptor;
    cidType2 = font.DescendantFonts[0]->CIDFontType == Dictionary_CID_Font::kCIDFontType2;
  }
  const Embedded program = EmbeddedProgram(descriptor);
  row.emb = program.present ? "yes" : "no";
  std::string format = program.format;
  if (format.empty())
    format = composite                                     ? (cidType2 ? "TrueType" : "CIDType0")
             : font.FontType == Dictionary_Font::kTrueType ? "TrueType"
                                                           : "Type1";
  const std::string ot = program.openType ? " (OT)" : "";
  if (format == "Type1" || format == "CIDType0") {
    row.type = composite ? "CID Type 0" : "Type 1";
  } else if (format == "CFF") {
    row.type = composite ? "CID Type 0C" : "Type 1C";
  } else if (format == "OpenTypeCFF") {
    row.type = composite ? "CID Type 0C (OT)" : "Type 1C (OT)";
  } else {
    row.type = (composite ? "CID TrueType" : "TrueType") + ot;
  }
  return row;
}

std::string Show(const FontRow& row) {
  return row.name + " | " + row.type + " | emb " + row.emb + " | uni " + row.uni;
}

// CIDs to ask: every entry's first and last CID and one inside, and one outside them all.
std::vector<std::uint32_t> ProbeCIDs(const Dictionary_CID_Font& font) {
  std::vector<std::uint32_t> cids;
  std::uint32_t highest = 0;
  for (const auto& entry : font.W) {
    cids.insert(cids.end(), {entry.First, entry.Last, entry.First + (entry.Last - entry.First) / 2});
    highest = std::max(highest, entry.Last);
  }
  cids.push_back(highest == 0xFFFFFFFFu ? 0 : highest + 1);
  return cids;
}

class FontsCorpusTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Initialize(scratch_.Slash()).IsEmpty()); }
  void TearDown() override { EXPECT_TRUE(UnInitialize().IsEmpty()); }

  // Checks every font pdffonts lists in `pdf`; falls back to a decrypted copy when the
  // file does not open as it is.
  void CheckFile(const fs::path& pdf) {
    fs::path file = pdf;
    std::unique_ptr<Document> doc;
    try {
      doc = std::make_unique<Document>(std::make_shared<IO::File>(file.string(), false, true), nullptr,
                                       nullptr, 0);
    } catch (const Error&) {
      file = scratch_ / "decrypted.pdf";
      RunCommand("qpdf --decrypt " + ShellQuote(pdf) + " " + ShellQuote(file));
      try {
        doc = std::make_unique<Document>(std::make_shared<IO::File>(file.string(), false, true), nullptr,
                                         nullptr, 0);
      } catch (const Error&) {
        ++unopened;
        return;
      }
    }
    for (const FontRow& expected : ParsePdfFonts(RunCommand("pdffonts " + ShellQuote(file)))) {
      // Direct font dictionaries (no object number), and objects the file layer cannot
      // read at all (an error, or null when lenient reading gives up on them), are not the
      // typed classes' concern.
      COS::ObjectPtr untyped;
      if (expected.objNum == 0 ||
          !doc->GetCOSObject(COS::Object::NewReference(expected.objNum, expected.genNum), untyped)
               .IsEmpty() ||
          !untyped || untyped->IsNull()) {
        ++unreadable;
        continue;
      }
      ++fonts;
      const std::string where = pdf.filename().string() + " object " + std::to_string(expected.objNum);
      try {
        SwapablePtr<Dictionary_Font> font(doc.get(), expected.objNum, expected.genNum);
        const FontRow got = RowOf(*font);
        if (Show(got) != Show(expected))
          mismatches.push_back(where + ": ours " + Show(got) + ", pdffonts " + Show(expected));
        CheckWrittenForms(*doc, *font, where);
      } catch (const Error& e) {
        mismatches.push_back(where + ": error " + std::to_string(e.GetCode()) + " " + e.GetFunction());
      }
    }
  }

  void CheckWrittenForms(Document& doc, const Dictionary_Font& font, const std::string& where) {
    if (font.FontType == Dictionary_Font::kType0 && !font.DescendantFonts.empty()) {
      const Dictionary_CID_Font& cid = *font.DescendantFonts[0];
      const Dictionary_CID_Font again(&doc, cid.SaveSerialize());
      ++cidFonts;
      for (const std::uint32_t c : ProbeCIDs(cid)) {
        if (cid.GetWidth(c) != again.GetWidth(c))
          mismatches.push_back(where + ": width of CID " + std::to_string(c) + " changes when written");
      }
    }
    if (font.EncodingDictionary.IsNotNull() && font.EncodingDictionary->Differences.IsNotNull()) {
      const Array_Font_Encoding_Differences& differences = *font.EncodingDictionary->Differences;
      ++encodings;
      if (Array_Font_Encoding_Differences(&doc, differences.SaveSerialize()).Differences !=
          differences.Differences)
        mismatches.push_back(where + ": the differences change when written");
    }
    if (!font.CharProcs.empty()) {
      const COS::ObjectPtr written = font.SaveSerialize()->GetDictionary().Get("CharProcs");
      std::vector<Mosk::String> names;
      for (const auto& entry : written->GetDictionary()) names.push_back(entry.GetKey());
      if (!std::is_sorted(names.begin(), names.end()) || names.size() != font.CharProcs.size())
        mismatches.push_back(where + ": glyph procedures not written in byte order");
    }
  }

  void Report() {
    std::string text;
    for (std::size_t i = 0; i < mismatches.size() && i < 30; ++i) text += mismatches[i] + "\n";
    EXPECT_TRUE(mismatches.empty()) << mismatches.size() << " of " << fonts << " fonts differ:\n" << text;
  }

  ScratchFolder scratch_;
  std::vector<std::string> mismatches;
  int fonts = 0;
  int cidFonts = 0;
  int encodings = 0;
  int unopened = 0;
  int unreadable = 0;
};

TEST_F(FontsCorpusTest, CorpusFontsAgreeWithPdfFonts) {
  const fs::path corpus = QUARLIN_CORPUS_DIR;
  if (!fs::exists(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  if (!HaveTool("pdffonts")) GTEST_SKIP() << "pdffonts is not installed";
  std::vector<fs::path> files;
  for (const char* folder : {"text", "pdfminer", "samples", "pdfium"}) {
    if (!fs::exists(corpus / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(corpus / folder)) {
      if (entry.is_regular_file() && entry.path().extension() == ".pdf") files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) CheckFile(file);
  Report();
  EXPECT_GT(fonts, 400);
  EXPECT_GT(cidFonts, 20);
  EXPECT_GT(encodings, 20);
  RecordProperty("unopened", unopened);
  RecordProperty("unreadable", unreadable);
}

TEST_F(FontsCorpusTest, GeneratedFontsAgreeWithPdfFonts) {
  if (!HaveTool("pdffonts") || !HaveTool("ps2pdf") || !HaveTool("soffice"))
    GTEST_SKIP() << "pdffonts, ps2pdf or soffice is not installed";
  // PostScript drawing with two URW fonts (embedded as Type 1C) and a Type 3 font of its own.
  WriteFile(
      scratch_ / "shapes.ps",
      "%!PS\n/Times-Roman findfont 14 scalefont setfont 72 700 moveto (Type 1 text.) show\n"
      "/Helvetica-Bold findfont 12 scalefont setfont 72 680 moveto (Bold sans.) show\n"
      "8 dict begin /FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def /FontBBox [0 0 1000 1000] def\n"
      "/Encoding 256 array def 0 1 255 { Encoding exch /.notdef put } for\n"
      "Encoding 65 /box put Encoding 66 /tri put /CharProcs 3 dict def CharProcs begin\n"
      "/.notdef { } def /box { 0 0 moveto 800 0 lineto 800 800 lineto 0 800 lineto closepath fill } def\n"
      "/tri { 0 0 moveto 800 0 lineto 400 800 lineto closepath fill } def end\n"
      "/BuildGlyph { 1000 0 0 0 1000 1000 setcachedevice exch /CharProcs get exch 2 copy known not\n"
      "  { pop /.notdef } if get exec } def\n"
      "/BuildChar { 1 index /Encoding get exch get 1 index /BuildGlyph get exec } def\n"
      "currentdict end /Shapes exch definefont pop /Shapes findfont 20 scalefont setfont\n"
      "72 640 moveto (ABBA) show showpage\n");
  RunCommand("cd " + ShellQuote(scratch_.Path()) + " && ps2pdf -dPDFSETTINGS=/prepress shapes.ps shapes.pdf");
  ASSERT_TRUE(fs::exists(scratch_ / "shapes.pdf"));

  // Office exports: Latin text gives a subset TrueType font, Chinese text one of the CJK font.
  auto document = [](const char* font, const char* text) {
    return std::string(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
               "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
               "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
               "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
               "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
               "office:version=\"1.2\" "
               "office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:font-face-decls>"
               "<style:font-face style:name=\"F\" svg:font-family=\"'") +
           font +
           "'\"/></office:font-face-decls><office:automatic-styles><style:style style:name=\"P1\" "
           "style:family=\"paragraph\"><style:text-properties style:font-name=\"F\" "
           "style:font-name-asian=\"F\"/>"
           "</style:style></office:automatic-styles><office:body><office:text><text:p "
           "text:style-name=\"P1\">" +
           text + "</text:p></office:text></office:body></office:document>\n";
  };
  WriteFile(scratch_ / "latin.fodt",
            document("Liberation Serif", "Plain Latin text, with digits 0123456789."));
  WriteFile(scratch_ / "chinese.fodt",
            document("WenQuanYi Micro Hei",
                     "\xe4\xb8\xad\xe6\x96\x87\xe6\x96\x87\xe6\x9c\xac\xe6\xb5\x8b\xe8\xaf\x95"));
  // A profile of its own, so that the run neither meets nor disturbs another one.
  RunCommand("cd " + ShellQuote(scratch_.Path()) + " && soffice -env:UserInstallation=file://" +
             (scratch_ / "profile").string() + " --headless --convert-to pdf latin.fodt chinese.fodt");
  for (const char* name : {"shapes.pdf", "latin.pdf", "chinese.pdf"}) {
    ASSERT_TRUE(fs::exists(scratch_ / name)) << name;
    const int before = fonts;
    CheckFile(scratch_ / name);
    EXPECT_GT(fonts, before) << name;
  }
  Report();
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
