// The ODS package written from a worksheet model: the text of content.xml, the package frame,
// what python3-odf and LibreOffice read from it, and failures of the archive part by part.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/writers/spreadsheet/cminiexcel.h"
#include "engine/writers/spreadsheet/files/oocalchelper.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/writers/document/writerkit.h"

namespace Velmora::Tolk::Testing {
namespace {

namespace fs = std::filesystem;

// Builds a new helper for each write and converts the path to the UTF-16 that WriteODS takes.
// Errors are not caught here, since FailuresLeaveNothing reads their codes from this call.
void OdsWrite(CMiniExcel& model, const fs::path& path) { OOoCalcHelper(&model).WriteODS(U8ToU16(path.string())); }

// unzip -p sends the entry to standard output, so nothing is unpacked into the scratch folder. The
// exit status is not read: an absent entry shows up as a mismatch in the caller's text comparison.
std::string OdsEntry(const fs::path& path, const std::string& entry) {
  return Velmora::Testing::RunCommand("unzip -p " + Velmora::Testing::ShellQuote(path) + " " +
                                      Velmora::Testing::ShellQuote(entry));
}

// The height is in twentieths of a point, so the default 200 comes out as 10pt. Style 0 and the
// automatic colour are fixed here; a test that wants others changes the font entry afterwards.
void OdsText(CMiniExcel& model, std::uint32_t row, std::uint32_t column, const std::u16string& text,
             const std::string& font = {}, std::int32_t height = 200) {
  CMiniExcel::Cell& cell = model.GetCell(row, column);
  cell.type = CMiniExcel::kText;
  cell.text = text;
  model.SetCellFont(row, column, font, height, 0, CMiniExcel::kAutomaticColour);
}

// The font defaults to a named one because a number cell without a font is left out of the table,
// as a case of RowsRepeatSkippedColumns shows.
void OdsNumber(CMiniExcel& model, std::uint32_t row, std::uint32_t column, double value,
               const std::string& format = {}, const std::string& font = "Arial") {
  CMiniExcel::Cell& cell = model.GetCell(row, column);
  cell.type = CMiniExcel::kNumber;
  cell.value = value;
  model.SetCellFormat(row, column, format);
  model.SetCellFont(row, column, font, 200, 0, CMiniExcel::kAutomaticColour);
}

// The rows of the table, each as its cells: "ce<n>:<text or value>" or "*<repeat count>",
// joined by " ".
std::vector<std::string> OdsRows(const std::string& content) {
  // [\s\S] is used because a dot does not match newlines in this regex grammar, and the lazy
  // repeat stops at the first closing tag, so that two rows are not taken as one.
  static const std::regex row(R"(<table:table-row table:style-name="ro1">\n([\s\S]*?)\t\t</table:table-row>)");
  // The first alternative is a run of skipped columns with its count in group 1, the second a
  // written cell with its style in group 2 and text in group 3. Only the first paragraph of a cell
  // is captured, and entities stay escaped.
  static const std::regex cell(
      R"re(<table:table-cell table:number-columns-repeated="(\d+)"/>|<table:table-cell table:style-name="(ce\d+)"[^>]*><text:p>([^<]*)</text:p>)re");
  std::vector<std::string> rows;
  for (std::sregex_iterator r(content.begin(), content.end(), row), end; r != end; ++r) {
    // The inner iterator keeps pointers into the string it searches, so the row body needs a named
    // copy that lives as long as the loop.
    const std::string cells = (*r)[1];
    std::string out;
    for (std::sregex_iterator c(cells.begin(), cells.end(), cell); c != end; ++c) {
      if (!out.empty()) out += " ";
      // Group 1 takes part only in the repeat alternative, so it decides the form. Cells a and b
      // in columns 0 and 3 give "ce0:a *2 ce0:b".
      out += (*c)[1].matched ? "*" + (*c)[1].str() : (*c)[2].str() + ":" + (*c)[3].str();
    }
    rows.push_back(out);
  }
  return rows;
}

class OdsPackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip raised in SetUp also keeps the test body from running, so the tests need no check for
    // unzip of their own.
    if (!Velmora::Testing::HaveTool("unzip")) GTEST_SKIP() << "unzip missing";
  }
  // Writes the model under a new numbered name and returns its content.xml, so a test that calls
  // this in a loop keeps each package beside the earlier ones.
  std::string Content(CMiniExcel& model) {
    const fs::path path = folder.Path() / ("p" + std::to_string(written++) + ".ods");
    OdsWrite(model, path);
    return OdsEntry(path, "content.xml");
  }
  Velmora::Testing::ScratchFolder folder;
  int written = 0;
};

// With no cells, the three font faces and number style N0 are still expected. The Tahoma piece
// runs on into the row style, which also fixes that Tahoma is the last face and that no column
// style comes before ro1.
TEST_F(OdsPackageTest, EmptyModel) {
  CMiniExcel model(true);
  const std::string content = Content(model);
  for (const char* piece :
       {"<style:font-face style:name=\"Arial\" ", "<style:font-face style:name=\"Arial Unicode MS\" ",
        "<style:font-face style:name=\"Tahoma\" svg:font-family=\"Tahoma\" style:font-family-generic=\"system\" "
        "style:font-pitch=\"variable\"/>\n</office:font-face-decls>\n<office:automatic-styles>\n"
        "\t\t<style:style style:name=\"ro1\" style:family=\"table-row\">\n",
        "\t\t<style:style style:name=\"ta1\" style:family=\"table\" style:master-page-name=\"Default\">\n",
        "\t\t<number:number-style style:name=\"N0\">\n\t\t<number:number number:decimal-places=\"0\" "
        "number:min-integer-digits=\"0\" number:grouping=\"false\"/>\n\t\t</number:number-style>\n"
        "</office:automatic-styles>\n",
        "table:print=\"false\">\n\t\t</table:table>\n</office:spreadsheet>\n</office:body>\n"
        "</office:document-content>\n"}) {
    EXPECT_NE(content.find(piece), std::string::npos) << piece << "\n" << content;
  }
  // Column styles come from the given widths and cell styles from the cells, and this model has
  // neither.
  EXPECT_EQ(content.find("co1"), std::string::npos);
  EXPECT_EQ(content.find("ce0"), std::string::npos);
}

// Checks that gaps become one repeat cell and how styles are numbered around them. A text in Arial
// whose row starts with a gap gets ce1, because number 0 is already taken when it is reached,
// while a default font text after the same gap shares ce0.
TEST_F(OdsPackageTest, RowsRepeatSkippedColumns) {
  struct Case {
    const char* name;
    std::function<void(CMiniExcel&)> fill;
    std::string row;
  };
  const std::vector<Case> cases = {
      {"columns 0, 3 and 4",
       [](CMiniExcel& m) {
         OdsText(m, 0, 0, u"a", "Arial");
         OdsText(m, 0, 3, u"b", "Arial");
         OdsNumber(m, 0, 4, 2.5);
       },
       "ce0:a *2 ce0:b ce0:2.5"},
      {"a first cell in column 2", [](CMiniExcel& m) { OdsText(m, 0, 2, u"c", "Arial"); }, "*2 ce1:c"},
      {"a number without a font is not written",
       [](CMiniExcel& m) {
         OdsText(m, 0, 0, u"a", "Arial");
         // The type and value are set directly to leave the cell without a font. It then counts as
         // a skipped column, hence "*1" between a and b.
         m.GetCell(0, 1).type = CMiniExcel::kNumber;
         m.GetCell(0, 1).value = 7;
         OdsText(m, 0, 2, u"b", "Arial");
       },
       "ce0:a *1 ce0:b"},
      {"a text in the default font after a gap",
       [](CMiniExcel& m) {
         m.GetCell(0, 2).type = CMiniExcel::kText;
         m.GetCell(0, 2).text = u"x";
       },
       "*2 ce0:x"},
      {"a multi-line text and markup",
       [](CMiniExcel& m) { OdsText(m, 0, 0, u"<a>\n&b", "Arial"); }, "ce0:&lt;a&gt;"},
  };
  for (const Case& c : cases) {
    CMiniExcel model(true);
    c.fill(model);
    const std::string content = Content(model);
    const std::vector<std::string> rows = OdsRows(content);
    ASSERT_EQ(rows.size(), 1u) << c.name << "\n" << content;
    EXPECT_EQ(rows[0], c.row) << c.name << "\n" << content;
  }
  // OdsRows sees only the first paragraph, so the second one and its escaped ampersand are looked
  // up in the raw content.
  CMiniExcel model(true);
  OdsText(model, 0, 0, u"one\ntwo & three", "Arial");
  EXPECT_NE(Content(model).find("<text:p>one</text:p><text:p>two &amp; three</text:p></table:table-cell>"),
            std::string::npos);
}

TEST_F(OdsPackageTest, NumberStylesFontsAndColumns) {
  CMiniExcel model(true);
  OdsNumber(model, 0, 0, 1234.5, "$#,##0.00");
  OdsNumber(model, 0, 1, 0.25, "0.0%");
  // The single byte A3 is not treated like the dollar sign: the expected style N3 is a plain
  // number style and the value type is float.
  OdsNumber(model, 0, 2, 12, "\xA3#,##0.00");
  model.GetCell(1, 0).type = CMiniExcel::kText;  // default font, format 0
  model.GetCell(1, 0).text = u"d";
  OdsText(model, 1, 1, u"e", "Arial");             // "Arial" 200 regular: a font of its own
  OdsText(model, 2, 0, u"s", "Arial", 140);
  OdsText(model, 2, 1, u"t", "Arial", 120);        // merged with the 140 one, both 8pt
  OdsText(model, 3, 0, u"u", "Times New Roman Bold Italic", 300);
  // fonts.back() is the entry the OdsText call just above added, so no other font may be added in
  // between. Style 3 is expected as bold plus italic, and colour 0x00336699 as #336699.
  model.fonts.back().style = 3;
  model.fonts.back().colour = 0x00336699;
  // Width 2080 is expected as 1.04in, which is 2080 / 2000. At that ratio 6000 would be 3in, but
  // 2.2in is expected, so the two widths do not follow one scale.
  const std::int32_t widths[] = {2080, 6000};
  model.columnCount = 2;
  model.columnWidths = widths;
  const std::string content = Content(model);
  for (const char* piece : {
           "<number:currency-style style:name=\"N1\">\n\t\t<number:currency-symbol>$</number:currency-symbol>\n"
           "\t\t<number:number number:decimal-places=\"2\" number:min-integer-digits=\"1\" "
           "number:grouping=\"true\"/>\n\t\t</number:currency-style>\n",
           "<number:percentage-style style:name=\"N2\">\n\t\t<number:number number:decimal-places=\"1\" "
           "number:min-integer-digits=\"1\" number:grouping=\"false\"/>\n\t\t<number:text>%</number:text>\n"
           "\t\t</number:percentage-style>\n",
           "<number:number-style style:name=\"N3\">\n\t\t<number:number number:decimal-places=\"2\" "
           "number:min-integer-digits=\"1\" number:grouping=\"true\"/>\n",
           "office:value-type=\"currency\" office:value=\"1234.5\"><text:p>1234.5</text:p>",
           "office:value-type=\"percentage\" office:value=\"0.25\"><text:p>0.25</text:p>",
           "office:value-type=\"float\" office:value=\"12\"><text:p>12</text:p>",
           "<style:style style:name=\"co1\" style:family=\"table-column\">\n\t\t<style:table-column-properties "
           "fo:break-before=\"auto\" style:column-width=\"1.040000in\"/></style:style>\n",
           "style:column-width=\"2.200000in\"",
           "<table:table-column table:style-name=\"co2\" table:default-cell-style-name=\"Default\"/>\n",
           "<style:font-face style:name=\"Times New Roman\" svg:font-family=\"Times New Roman\" "
           "style:font-family-generic=\"swiss\" style:font-pitch=\"variable\"/>\n"}) {
    EXPECT_NE(content.find(piece), std::string::npos) << piece << "\n" << content;
  }
  // Each cell style with its properties, by number.
  static const std::regex style(
      R"re(<style:style style:name="(ce\d+)" style:family="table-cell" style:parent-style-name="Default"([^>]*)>\n\t\t<style:text-properties style:font-name="([^"]*)" fo:font-size="(\d+)pt" style:font-size-asian="\d+pt" style:font-size-complex="\d+pt" ([^\t]*)\t/></style:style>)re");
  std::map<std::string, std::string> styles;
  for (std::sregex_iterator s(content.begin(), content.end(), style), end; s != end; ++s) {
    // Joins the data style attribute, font name, point size and remaining attributes with "|",
    // spaces included. Looking up an absent style yields an empty string, which fails the
    // comparison instead of ending the test.
    styles[(*s)[1]] = (*s)[2].str() + "|" + (*s)[3].str() + "|" + (*s)[4].str() + "|" + (*s)[5].str();
  }
  const std::vector<std::string> rows = OdsRows(content);
  ASSERT_EQ(rows.size(), 4u) << content;
  // The three cells share one font but have different formats, so each gets its own cell style.
  EXPECT_EQ(rows[0], "ce0:1234.5 ce1:0.25 ce2:12");
  EXPECT_EQ(rows[1], "ce3:d ce4:e");
  // Heights 140 and 120 would be 7 and 6 points. Both are raised to 8, and s and t then share ce5.
  EXPECT_EQ(rows[2], "ce5:s ce5:t") << "fonts below 8 points merge";
  EXPECT_EQ(styles["ce0"], " style:data-style-name=\"N1\"|Arial|10|");
  EXPECT_EQ(styles["ce3"], "|Arial|10|") << "the default font, no data style";
  EXPECT_EQ(styles["ce4"], styles["ce3"]) << "equal fonts of 10 points stay apart";
  EXPECT_EQ(styles["ce5"], "|Arial|8|");
  // The words Bold Italic are gone from the face name, and height 300 gives 15 points. The doubled
  // spaces are part of the expected text, because the attribute groups bring their own spaces.
  EXPECT_EQ(styles["ce6"],
            "|Times New Roman|15| fo:color=\"#336699\"  fo:font-weight=\"bold\" style:font-weight-asian=\"bold\" "
            "style:font-weight-complex=\"bold\"  fo:font-style=\"italic\" style:font-style-asian=\"italic\" "
            "style:font-style-complex=\"italic\" ");
}

// One package is checked in stages: the zip listing, python3-odf, then LibreOffice. A missing tool
// ends the test at its stage, after the earlier checks have run.
TEST_F(OdsPackageTest, PackageAndReaders) {
  CMiniExcel model(true);
  model.tableLimit = 5000;
  OdsNumber(model, 0, 0, 0.00123456789, "0.0000000%");
  OdsNumber(model, 0, 1, 12345678.123456789, "0.000");
  OdsNumber(model, 0, 2, -1234.5, "$#,##0.00");
  // Puts markup characters into both the text and the font name; the reader must get them back
  // unescaped, with the trailing Bold dropped from the face name.
  OdsText(model, 1, 0, u"<>&\"'x", "A&B\"<x> Bold");
  // The last character of the text lies outside the basic plane, so its surrogate pair must come
  // out as one four-byte UTF-8 sequence. The font literal is split before the e, which would
  // otherwise be read as another hex digit of the escape.
  OdsText(model, 1, 2, u"Gr\u00FC\u00DF\u20AC \U0001D11E", "Gr\xC3\xBC\xC3\x9F" "e");
  const fs::path path = folder.Path() / "read.ods";
  OdsWrite(model, path);

  int status = 0;
  const std::string listing =
      Velmora::Testing::RunCommand("zipinfo " + Velmora::Testing::ShellQuote(path), &status);
  // Group 2 is the compression method and group 3 the entry name, so a stored first entry reads
  // "mimetype:stor".
  static const std::regex entry(R"((\S+)\s+(\S+)\s+\d+-\w+-\d+ \d+:\d+ (\S+)\n)");
  std::vector<std::string> entries;
  for (std::sregex_iterator e(listing.begin(), listing.end(), entry), end; e != end; ++e) {
    entries.push_back((*e)[3].str() + ":" + (*e)[2].str());
  }
  ASSERT_EQ(entries.size(), 3u) << listing;
  // OpenDocument wants the mimetype entry first and uncompressed, so that the file type can be
  // recognised from the leading bytes.
  EXPECT_EQ(entries[0], "mimetype:stor") << listing;
  EXPECT_EQ(OdsEntry(path, "mimetype"), "application/vnd.oasis.opendocument.spreadsheet");
  EXPECT_EQ(OdsEntry(path, "META-INF/manifest.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">\n"
            "\t<manifest:file-entry manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\" "
            "manifest:full-path=\"/\"/>\n"
            "\t<manifest:file-entry manifest:media-type=\"text/xml\" manifest:full-path=\"content.xml\"/>\n"
            "</manifest:manifest>\n");
  // rfind with position 0 tests a prefix, because zipinfo adds a letter for the compression level
  // after "def".
  EXPECT_EQ(entries[1].rfind("content.xml:def", 0), 0u) << listing;
  EXPECT_EQ(entries[2].rfind("META-INF/manifest.xml:def", 0), 0u) << listing;

  if (!Velmora::Testing::PythonImports("import odf")) GTEST_SKIP() << "python3-odf missing";
  // Repeat cells are not printed but advance the column counter, so the printed numbers are true
  // sheet positions. EXACT compares the first two values as doubles, which proves that the number
  // formats did not round what was stored.
  const std::string script =
      "import sys\n"
      "from odf.opendocument import load\n"
      "from odf.table import TableRow, TableCell\n"
      "from odf import teletype\n"
      "doc = load(sys.argv[1])\n"
      "for r, row in enumerate(doc.getElementsByType(TableRow)):\n"
      "  c = 0\n"
      "  for cell in row.getElementsByType(TableCell):\n"
      "    repeat = cell.getAttribute('numbercolumnsrepeated')\n"
      "    if repeat: c += int(repeat); continue\n"
      "    kind = cell.getAttribute('valuetype')\n"
      "    value = float(cell.getAttribute('value')) if kind != 'string' else teletype.extractText(cell)\n"
      "    print(r, c, kind, repr(value))\n"
      "    c += 1\n"
      "print('EXACT', [float(c.getAttribute('value')) for c in doc.getElementsByType(TableCell)[:2]] == "
      "[float('0.00123456789'), float('12345678.123456789')])\n"
      "import zipfile, xml.etree.ElementTree as ET\n"
      "S = '{urn:oasis:names:tc:opendocument:xmlns:style:1.0}'\n"
      "for f in ET.fromstring(zipfile.ZipFile(sys.argv[1]).read('content.xml')).iter(S + 'font-face'):\n"
      "  print('FACE', repr(f.get(S + 'name')))\n";
  const fs::path scriptPath = folder.Path() / "read.py";
  Velmora::Testing::WriteFile(scriptPath, script);
  const std::string out = Velmora::Testing::RunCommand(
      "/usr/bin/python3 " + Velmora::Testing::ShellQuote(scriptPath) + " " + Velmora::Testing::ShellQuote(path), &status,
      Velmora::Testing::StdErr::Merge);
  ASSERT_EQ(status, 0) << out;
  // Python prints the shortest digits that restore the double, so 12345678.123456789 appears as
  // 12345678.12345679. The percentage stays a plain fraction, and the second text is in column 2
  // after one skipped column.
  for (const char* line : {"0 0 percentage 0.00123456789\n", "0 1 float 12345678.12345679\n",
                           "0 2 currency -1234.5\n", "1 0 string '<>&\"\\'x'\n",
                           "1 2 string 'Gr\xC3\xBC\xC3\x9F\xE2\x82\xAC \xF0\x9D\x84\x9E'\n",
                           "EXACT True\n", "FACE 'A&B\"<x>'\n",
                           "FACE 'Gr\xC3\xBC\xC3\x9F" "e'\n"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  }

  if (!Velmora::Testing::HaveTool("soffice")) GTEST_SKIP() << "soffice missing";
  const std::string result = RunWriterCheck(Velmora::Testing::ShellQuote(path), &status);
  EXPECT_EQ(status, 0) << result;
  EXPECT_NE(result.find("zip=ok xml=ok reader=ok office=ok"), std::string::npos) << result;
}

// A failed write must leave no file at its path, whichever of the three entries it stops at.
TEST_F(OdsPackageTest, FailuresLeaveNothing) {
  CMiniExcel model(true);
  OdsText(model, 0, 0, u"text", "Arial");
  const fs::path path = folder.Path() / "failed.ods";
  for (const char16_t* part : {u"mimetype", u"content.xml", u"META-INF/manifest.xml"}) {
    SCOPED_TRACE(U16ToU8(part));
    // The hook is static and so outlives this helper object; it is cleared after the catch, or the
    // later writes in this test would fail too.
    OOoCalcHelper::entryHookForTesting = [part](const std::u16string& entry) {
      if (entry == part) throw Error("test", ERR_FILE_IO, __LINE__);
    };
    try {
      OdsWrite(model, path);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.GetCode(), ERR_FILE_IO);
    }
    OOoCalcHelper::entryHookForTesting = nullptr;
    EXPECT_FALSE(fs::exists(path));
  }
  // Returns the code of the thrown Error, or 0 when the call succeeds, so an unexpected success
  // fails the comparison as well.
  const auto code = [](const std::function<void()>& run) {
    try {
      run();
    } catch (const Error& e) {
      return e.GetCode();
    }
    return 0;
  };
  EXPECT_EQ(code([&] { OOoCalcHelper(&model).WriteODS(u""); }), ERR_WRONG_PARAM);
  EXPECT_EQ(code([&] { OdsWrite(model, folder.Path() / "missing-folder" / "x.ods"); }), ERR_FILE_CREATE);
  // Index 99 is past the end of the small font list of this model, and the writer must report it
  // instead of leaving a partial file.
  model.GetCell(0, 1).fontIndex = 99;
  EXPECT_EQ(code([&] { OdsWrite(model, path); }), ERR_INCONSISTENCY);
  EXPECT_FALSE(fs::exists(path));
  // With the index restored, the same model and path must work, which shows that the failures left
  // no lasting state behind.
  model.GetCell(0, 1).fontIndex = 0;
  OdsWrite(model, path);
  EXPECT_TRUE(fs::exists(path));
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
