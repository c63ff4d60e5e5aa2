// The BIFF2 worksheet file written from a worksheet model: its records byte for byte, what
// python3-xlrd reads from it, and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/writers/spreadsheet/cminiexcel.h"
#include "engine/writers/spreadsheet/files/biff2.h"
#include "engine/writers/spreadsheet/files/oocalchelper.h"
#include "tests/common/scratchfolder.h"
#include "tests/common/toolrunner.h"
#include "tests/engine/writers/document/writerkit.h"

namespace Velmora::Tolk::Testing {
namespace {

namespace fs = std::filesystem;

// One record without its 4-byte header; the length is that of data.
struct BiffRecord {
  std::uint16_t type;
  std::string data;
};

// Splits the file into records: 2 bytes of type, 2 of length, low byte first, then the data. A
// record cut short makes the position run past the end, and 1 to 3 stray bytes leave it short of
// the end, so the final comparison catches both.
std::vector<BiffRecord> BiffRecords(const std::string& bytes) {
  std::vector<BiffRecord> records;
  std::size_t at = 0;
  while (at + 4 <= bytes.size()) {
    const auto u16 = [&](std::size_t i) {
      // Through unsigned char, because a plain char of 0x80 or more may be negative and would
      // spill ones into the high byte.
      return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[i]) |
                                        (static_cast<unsigned char>(bytes[i + 1]) << 8));
    };
    const std::uint16_t length = u16(at + 2);
    records.push_back({u16(at), bytes.substr(at + 4, length)});
    at += 4u + length;
  }
  EXPECT_EQ(at, bytes.size()) << "the records fill the file";
  return records;
}

std::vector<BiffRecord> BiffOfType(const std::vector<BiffRecord>& records, std::uint16_t type) {
  std::vector<BiffRecord> out;
  std::copy_if(records.begin(), records.end(), std::back_inserter(out),
               [type](const BiffRecord& r) { return r.type == type; });
  return out;
}

// Takes ints so that values above 0x7F can be listed without a narrowing error.
std::string BiffBytes(std::initializer_list<int> bytes) {
  std::string out;
  for (const int b : bytes) out.push_back(static_cast<char>(b));
  return out;
}

void BiffText(CMiniExcel& model, std::uint32_t row, std::uint32_t column, const std::u16string& text) {
  CMiniExcel::Cell& cell = model.GetCell(row, column);
  cell.type = CMiniExcel::kText;
  cell.text = text;
}

class Biff2FileTest : public ::testing::Test {
 protected:
  // Saves under a new name each time, since the writer refuses an existing file, and returns the
  // bytes.
  std::string Write(CMiniExcel& model) {
    const fs::path path = folder.Path() / ("b" + std::to_string(written++) + ".xls");
    model.SaveToExcel21File(U8ToU16(path.string()));
    return Velmora::Testing::ReadFile(path);
  }
  Velmora::Testing::ScratchFolder folder;
  int written = 0;
};

TEST_F(Biff2FileTest, EmptyModelByteForByte) {
  CMiniExcel model(false);
  // A font record of 10 bytes: height 0xC8 = 200, two bytes of attributes, the name's length 5 and
  // the name. A new model writes it four times, which is why the first font added by a test has
  // index 4.
  const std::string arial = BiffBytes({0x31, 0, 10, 0, 0xC8, 0, 0, 0, 5}) + "Arial";
  // Even without cells the file holds the fonts, one number format and one cell format. The order
  // of the records is part of the check, as is the absence of any cell or width record.
  const std::string expected = BiffBytes({9, 0, 4, 0, 2, 0, 0x10, 0}) + BiffBytes({0x42, 0, 2, 0, 0xE4, 4}) +
                               BiffBytes({0x0F, 0, 2, 0, 1, 0}) + arial + arial + arial + arial +
                               BiffBytes({0x1E, 0, 8, 0, 7}) + "General" + BiffBytes({0x43, 0, 4, 0, 0, 0, 0, 0}) +
                               BiffBytes({0x3D, 0, 10, 0, 0xE0, 1, 0x0C, 0, 0x40, 0x2C, 0x48, 0x1B, 0, 0}) +
                               BiffBytes({0x3E, 0, 14, 0, 0, 1, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}) +
                               BiffBytes({0x0A, 0, 0, 0});
  EXPECT_EQ(Write(model), expected);
}

TEST_F(Biff2FileTest, RecordsOfFontsFormatsRowsAndCells) {
  CMiniExcel model(false);
  const std::int32_t widths[] = {2080, 300};
  model.columnCount = 2;
  model.columnWidths = widths;
  BiffText(model, 0, 0, u"a");
  // The height 300 gives a row of 300 + 40 = 340, and the name of 300 characters is longer than
  // its one-byte length can tell.
  model.SetCellFont(0, 0, std::string(300, 'F'), 300, 1, 0);  // font 4, a row of 340
  BiffText(model, 0, 1, u"b");
  model.SetCellFont(0, 1, std::string(300, 'F'), 300, 1, 0);  // the same pair: the same format
  CMiniExcel::Cell& number = model.GetCell(1, 0);
  number.type = CMiniExcel::kNumber;
  number.value = 1.5;
  model.SetCellFormat(1, 0, "0.0");
  // The cell takes the later format, but "0.0" stays in the table as format 1, which makes this
  // one 2.
  model.SetCellFormat(1, 0, "0.00");  // format 2 in the default font
  // Longer than the 255 characters that a label's length byte can hold.
  BiffText(model, 2, 0, std::u16string(300, u'x'));
  model.SetCellFont(2, 0, "Small", 220, 0, 0);  // no row record up to 220
  // Three fates of a character in the 8-bit file: a code equal to its Unicode value, a different
  // code, and none at all.
  BiffText(model, 3, 0, u"\u00E9\u20AC\u03A9");
  const std::vector<BiffRecord> records = BiffRecords(Write(model));

  const auto widthRecords = BiffOfType(records, 0x24);
  ASSERT_EQ(widthRecords.size(), 2u);
  // First column, last column and width, low byte first: 2080 = 0x0820. The second width is 300 =
  // 0x012C.
  EXPECT_EQ(widthRecords[0].data, BiffBytes({0, 0, 0x20, 0x08}));
  EXPECT_EQ(widthRecords[1].data, BiffBytes({1, 1, 0x2C, 0x01}));
  const auto fonts = BiffOfType(records, 0x31);
  ASSERT_EQ(fonts.size(), 6u);
  // The name was cut to 255 characters: 2 bytes of height, 2 of attributes, 1 of length and 255
  // make 260.
  EXPECT_EQ(fonts[4].data.size(), 260u);
  EXPECT_EQ(fonts[4].data.substr(0, 5), BiffBytes({0x2C, 0x01, 1, 0, 255}));
  const auto xfs = BiffOfType(records, 0x43);
  ASSERT_EQ(xfs.size(), 4u) << "the default, font 4, format 2, font 5";
  // Font 4 is written as 5 and font 5 as 6, because the format leaves out font number 4; fonts
  // below 4 keep their index, as the 0 of the next record shows.
  EXPECT_EQ(xfs[1].data, BiffBytes({5, 0, 0, 0}));
  EXPECT_EQ(xfs[2].data, BiffBytes({0, 0, 2, 0}));
  EXPECT_EQ(xfs[3].data, BiffBytes({6, 0, 0, 0}));
  const auto rowRecords = BiffOfType(records, 0x08);
  ASSERT_EQ(rowRecords.size(), 1u);
  // Row 0, columns from 0 up to but not including 2, and the height 340 = 0x0154. The only row
  // record, since the other rows keep to 220 or less.
  EXPECT_EQ(rowRecords[0].data, BiffBytes({0, 0, 0, 0, 2, 0, 0x54, 0x01, 0, 0, 0, 0, 0}));

  // The cells with their format index records in front, in order.
  std::vector<std::string> cells;
  // Each cell becomes kind, row, column, attribute byte and record size. An attribute of 63 means
  // that the format index stands in the 0x44 record in front, which is repeated even when two
  // neighbours share a format. The last cell has the default format, so it carries 0 and has no
  // such record. Labels take 8 bytes plus text, at most 8 + 255 = 263; numbers take 7 + 8 = 15.
  for (const BiffRecord& r : records) {
    if (r.type == 0x44) cells.push_back("xf" + std::to_string(static_cast<unsigned char>(r.data[0])));
    if (r.type == 0x03 || r.type == 0x04) {
      cells.push_back((r.type == 3 ? "n" : "l") + std::to_string(static_cast<unsigned char>(r.data[0])) + "." +
                      std::to_string(static_cast<unsigned char>(r.data[2])) + "/" +
                      std::to_string(static_cast<unsigned char>(r.data[4])) + "/" + std::to_string(r.data.size()));
    }
  }
  EXPECT_EQ(cells, (std::vector<std::string>{"xf1", "l0.0/63/9", "xf1", "l0.1/63/9", "xf2", "n1.0/63/15", "xf3",
                                             "l2.0/63/263", "l3.0/0/11"}));
  const auto labels = BiffOfType(records, 0x04);
  // The 7 bytes of position and attributes are skipped; next come the length 3 and the text, with
  // '?' for the Omega.
  EXPECT_EQ(labels.back().data.substr(7), BiffBytes({3, 0xE9, 0x80, '?'}));
  // 1.5 as an 8-byte double, low byte first: 0x3FF8000000000000.
  EXPECT_EQ(BiffOfType(records, 0x03)[0].data.substr(7), BiffBytes({0, 0, 0, 0, 0, 0, 0xF8, 0x3F}));
  // After the save the model's cell holds the same format index and attribute byte as the file.
  EXPECT_EQ(model.GetCell(1, 0).styleIndex, 2);
  EXPECT_EQ(model.GetCell(1, 0).attributes[0], 0x3F);
  EXPECT_EQ(model.GetCell(2, 0).row, 2);
}

TEST_F(Biff2FileTest, FormatTableStopsAt8191) {
  CMiniExcel model(false);
  // Pushed straight into the table, so that texts which repeat, as for f = 1 and 13, still get an
  // index each.
  for (int f = 1; f < 37; ++f) model.formats.push_back("0." + std::string(static_cast<std::size_t>(f % 12), '0'));
  for (int i = 0; i < 250; ++i) model.fonts.push_back({"Font " + std::to_string(i), 200, 0, 0});
  std::uint32_t row = 0;
  // 250 fonts times 36 formats give 9000 different pairs, one for each row, which is more than the
  // table takes. Fonts count from 4, after the model's own four.
  for (std::int32_t font = 4; font < 254; ++font) {
    for (std::int32_t format = 0; format < 36; ++format, ++row) {
      CMiniExcel::Cell& cell = model.GetCell(row, 0);
      cell.type = CMiniExcel::kNumber;
      cell.value = row;
      cell.fontIndex = font;
      cell.formatIndex = format;
    }
  }
  ASSERT_EQ(row, 9000u);
  const fs::path path = folder.Path() / "many.xls";
  model.SaveToExcel21File(U8ToU16(path.string()));
  const auto records = BiffRecords(Velmora::Testing::ReadFile(path));
  // The default format and 8191 others.
  EXPECT_EQ(BiffOfType(records, 0x43).size(), 8192u);
  // Format 0 is the default, so row r gets r + 1: row 8190 takes the last place, 8191, and the
  // next row finds none.
  EXPECT_EQ(model.GetCell(8190, 0).styleIndex, 8191);
  EXPECT_EQ(model.GetCell(8191, 0).styleIndex, 0) << "past the table: the default format";
  if (!Velmora::Testing::PythonImports("import xlrd")) GTEST_SKIP() << "xlrd missing";
  int status = 0;
  // The last row lost its format, not its value: xlrd must still see all 9000 rows and 8999 in the
  // last one.
  const std::string out = Velmora::Testing::RunCommand(
      "/usr/bin/python3 -c 'import sys,xlrd; s=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0); "
      "print(s.nrows, s.cell_value(8999, 0))' " + Velmora::Testing::ShellQuote(path), &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, "9000 8999.0\n");
}

TEST_F(Biff2FileTest, XlrdReadsWhatOpenpyxlReadsFromTheXlsx) {
  if (!Velmora::Testing::PythonImports("import xlrd, openpyxl"))
    GTEST_SKIP() << "xlrd or openpyxl missing";
  CMiniExcel model(false);
  const std::u16string texts[] = {u"caf\u00E9", u"\u20AC 5", u"<a & b>", u"\u03A9mega"};
  for (std::uint32_t r = 0; r < 4; ++r) {
    BiffText(model, r, 0, texts[r]);
    model.SetCellFont(r, 0, "Times New Roman", 240, static_cast<std::int32_t>(r % 4), 0);
    CMiniExcel::Cell& number = model.GetCell(r, 2);
    number.type = CMiniExcel::kNumber;
    // Values with more digits than their formats show, so a writer that stored the displayed text
    // would be caught; rows 2 and 3 give -2469 and -3703.5.
    number.value = r == 0 ? 0.00123456789 : r == 1 ? 12345678.123456789 : -1234.5 * r;
    model.SetCellFormat(r, 2, r == 1 ? "#,##0.00" : "0.00");
    model.SetCellFont(r, 2, "Arial", 200, 0, 0);
  }
  const fs::path xls = folder.Path() / "book.xls";
  const fs::path xlsx = folder.Path() / "book.xlsx";
  {
    // The xlsx is written from a copy, so that nothing its writer does to the cells can reach the
    // xls.
    CMiniExcel copy = model;
    OOoCalcHelper(&copy).WriteToExcel2007(U8ToU16(xlsx.string()));
  }
  model.SaveToExcel21File(U8ToU16(xls.string()));
  // openpyxl counts rows and columns from 1 and xlrd from 0, hence the - 1. Only text and number
  // cells (types 1 and 2) are taken from the xls. Printed are both cell counts, 4 texts and 4
  // numbers each, and the places that differ.
  const std::string script =
      "import sys, xlrd, openpyxl\n"
      "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
      "b = {(c.row - 1, c.column - 1): c.value for row in openpyxl.load_workbook(sys.argv[2]).worksheets[0].iter_rows()"
      " for c in row if c.value is not None}\n"
      "x = {(r, c): s.cell_value(r, c) for r in range(s.nrows) for c in range(s.ncols) if s.cell_type(r, c) in (1, 2)}\n"
      "print('DIFFER', len(b), [k for k in sorted(b) if x.get(k) != b[k]], len(x))\n"
      "print(repr(x[(0, 0)]), repr(x[(1, 0)]), repr(x[(3, 0)]))\n";
  const fs::path scriptPath = folder.Path() / "read.py";
  Velmora::Testing::WriteFile(scriptPath, script);
  int status = 0;
  const std::string out = Velmora::Testing::RunCommand("/usr/bin/python3 " + Velmora::Testing::ShellQuote(scriptPath) +
                                                           " " + Velmora::Testing::ShellQuote(xls) + " " +
                                                           Velmora::Testing::ShellQuote(xlsx),
                                                       &status, Velmora::Testing::StdErr::Merge);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out, "DIFFER 8 [(3, 0)] 8\n'caf\xC3\xA9' '\xE2\x82\xAC 5' '?mega'\n") << "only Omega differs";

  // The comparison above has already run, so skipping here gives up the office check alone.
  if (!Velmora::Testing::HaveTool("soffice")) GTEST_SKIP() << "soffice missing";
  const std::string result = RunWriterCheck(Velmora::Testing::ShellQuote(xls), &status);
  EXPECT_EQ(status, 0) << result;
  EXPECT_NE(result.find("reader=ok office=ok"), std::string::npos) << result;
}

TEST_F(Biff2FileTest, Failures) {
  const auto code = [](const std::function<void()>& run) {
    try {
      run();
    } catch (const Error& e) {
      return e.GetCode();
    }
    return 0;
  };
  CMiniExcel model(false);
  BiffText(model, 0, 0, u"x");
  const fs::path path = folder.Path() / "fail.xls";
  // The file is there before the save, which must neither replace nor shorten it.
  Velmora::Testing::WriteFile(path, "kept");
  EXPECT_EQ(code([&] { model.SaveToExcel21File(U8ToU16(path.string())); }), ERR_FILE_CREATE);
  EXPECT_EQ(Velmora::Testing::ReadFile(path), "kept");
  // Without this the next save would stop at the existing file and never reach the failing write.
  fs::remove(path);
  // The hook is static and shared by all writers, so it has to be cleared again before the next
  // save.
  LittleEndianWriter::failWriteForTesting = [] { return true; };
  EXPECT_EQ(code([&] { model.SaveToExcel21File(U8ToU16(path.string())); }), ERR_FILE_IO);
  LittleEndianWriter::failWriteForTesting = nullptr;
  // A write that fails midway must take its unfinished file with it.
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(code([&] { model.SaveToExcel21File(u""); }), ERR_WRONG_PARAM);
  EXPECT_EQ(code([] { LittleEndianWriter writer(nullptr); }), ERR_WRONG_PARAM);
}

}  // namespace
}  // namespace Velmora::Tolk::Testing
