// Real fonts against pdffonts: every font that pdffonts lists in the corpus, in LibreOffice
// exports and in ps2pdf output is read through the typed classes, and its name, type,
// whether its program is embedded and whether it has a ToUnicode map agree with pdffonts'
// columns. The same walk checks what must survive writing: CID widths, encodings' code-to-
// name maps, and the byte order of Type 3 glyph procedures. The corpus files are corpus
// checks, one file at a time; pdffonts' listings of them come from the oracle cache.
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
#include "tests/pdf/corpus/corpuscheck.h"
#include "tests/pdf/corpus/oraclecache.h"
#include "tests/pdf/fonts/pdffontsoracle.h"

namespace Velmora::Mosk::Sarn {
namespace {

namespace fs = std::filesystem;
using Velmora::Testing::CachedOracle;
using Velmora::Testing::CorpusFile;
using Velmora::Testing::CorpusTally;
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
  // file does not open as it is. A corpus file's listings come from the oracle cache.
  void CheckFile(const fs::path& pdf, const CorpusFile* corpus = nullptr) {
    fs::path file = pdf;
    std::unique_ptr<Document> doc;
    std::string listing;
    try {
      doc = std::make_unique<Document>(std::make_shared<IO::File>(file.string(), false, true), nullptr,
                                       nullptr, 0);
      listing = corpus ? Velmora::Testing::PdfFontsListing(*corpus)
                       : RunCommand(Velmora::Testing::PdfFontsCommand(file));
    } catch (const Error&) {
      file = scratch_ / "decrypted.pdf";
      if (corpus)
        WriteFile(file, CachedOracle(*corpus, "qpdf --decrypt " + ShellQuote(pdf) + " -", {"qpdf"}));
      else
        RunCommand("qpdf --decrypt " + ShellQuote(pdf) + " " + ShellQuote(file));
      try {
        doc = std::make_unique<Document>(std::make_shared<IO::File>(file.string(), false, true), nullptr,
                                         nullptr, 0);
      } catch (const Error&) {
        ++unopened;
        return;
      }
      // qpdf numbers the objects of its output alike on every run, so that the cached
      // listing of a decrypted copy of the corpus file fits the copy made here.
      listing = corpus ? CachedOracle(*corpus,
                                      "copy=$(mktemp) && qpdf --decrypt " + ShellQuote(pdf) +
                                          " \"$copy\"; pdffonts \"$copy\"; rm -f \"$copy\"",
                                      {"qpdf", "pdffonts"})
                       : RunCommand(Velmora::Testing::PdfFontsCommand(file));
    }
    for (const FontRow& expected : ParsePdfFonts(listing)) {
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

QUARLIN_CORPUS_CHECK_F(FontsCorpusTest, CorpusFontsAgreeWithPdfFonts, "text", "pdfminer", "samples", "pdfium") {
  if (!HaveTool("pdffonts")) GTEST_SKIP() << "pdffonts is not installed";
  CheckFile(file.Path(), &file);
  Report();
  CorpusTally("fonts", fonts);
  CorpusTally("cidFonts", cidFonts);
  CorpusTally("encodings", encodings);
  CorpusTally("unopened", unopened);
  CorpusTally("unreadable", unreadable);
}

QUARLIN_CORPUS_TOTALS(FontsCorpus) {
  if (!Velmora::Testing::HaveCorpus()) GTEST_SKIP() << "no corpus";
  if (!HaveTool("pdffonts")) GTEST_SKIP() << "pdffonts is not installed";
  const std::string check = "FontsCorpusTest.CorpusFontsAgreeWithPdfFonts";
  EXPECT_GT(totals.Get(check, "fonts"), 400);
  EXPECT_GT(totals.Get(check, "cidFonts"), 20);
  EXPECT_GT(totals.Get(check, "encodings"), 20);
  ::testing::Test::RecordProperty("unopened", static_cast<int>(totals.Get(check, "unopened")));
  ::testing::Test::RecordProperty("unreadable", static_cast<int>(totals.Get(check, "unreadable")));
}

TEST_F(FontsCorpusTest, GeneratedFontsAgreeWithPdfFonts) {
  if (!HaveTool("pdffonts")) GTEST_SKIP() << "pdffonts is not installed";
  // The fixtures of tests/fixtures/make_fontpdfs.sh: PostScript drawn by ps2pdf with three
  // URW fonts (embedded as Type 1C) and a Type 3 font of its own; office exports where
  // Latin text gives subset TrueType fonts and Chinese text one of the CJK font.
  for (const char* name : {"ps2pdf-type1.pdf", "writer-latin.pdf", "writer-cjk.pdf"}) {
    const fs::path path = fs::path(QUARLIN_TEST_DATA_DIR) / "fonts" / name;
    ASSERT_TRUE(fs::exists(path)) << name;
    const int before = fonts;
    CheckFile(path);
    EXPECT_GT(fonts, before) << name;
  }
  Report();
}

}  // namespace
}  // namespace Velmora::Mosk::Sarn
