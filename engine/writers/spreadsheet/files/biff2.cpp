/*
 * Serialises the worksheet model as a BIFF2 stream: a sequence of records, each a type, a length
 * and that many bytes. SaveToExcel21File writes the shared tables first, then the rows with their
 * cells, then the window records and the end mark. In between, one pass over the cells gives each
 * used pair of font and format a position in styleIndex, which the row loop reads. All bytes go
 * through LittleEndianWriter, which gathers them into blocks, so it must be flushed before the
 * file is closed.
 */
#include "engine/writers/spreadsheet/files/biff2.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/base/encoding.h"
#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/writers/spreadsheet/cminiexcel.h"
#include "engine/writers/writertext.h"

namespace Velmora::Tolk {
namespace {

constexpr const char* kSaveToExcel21File = "CMiniExcel::SaveToExcel21File";
// The writer's buffer goes to the file once it holds this many bytes (64 KiB).
constexpr std::size_t kBiffBlock = std::size_t{1} << 16;
// Positions of the extended-format table; position 0 is the default format.
constexpr std::int32_t kBiffFormatPositions = 8192;
// Rows lower than this get a row record of their own.
constexpr std::int32_t kBiffDefaultRowHeight = 220;

enum : std::uint16_t {
  kBiffNumber = 0x0003,
  kBiffLabel = 0x0004,
  kBiffRow = 0x0008,
  kBiffBof = 0x0009,
  kBiffEof = 0x000A,
  kBiffRefMode = 0x000F,
  kBiffFormat = 0x001E,
  kBiffColWidth = 0x0024,
  kBiffFont = 0x0031,
  kBiffWindow1 = 0x003D,
  kBiffWindow2 = 0x003E,
  kBiffCodePage = 0x0042,
  kBiffXf = 0x0043,
  kBiffXfIndex = 0x0044,
};

// A stored name (UTF-8, or Latin-1 bytes when it is not) in the file's code page, Windows-1252.
std::string BiffNarrowName(const std::string& name) {
  std::u16string wide;
  try {
    wide = U8ToU16(name);
  } catch (const Error&) {
    wide = StrToWStr(name);
  }
  return NarrowToWindows1252(wide);
}

// A length-prefixed byte string of at most 255 bytes.
void BiffWriteShortString(LittleEndianWriter& writer, const std::string& text) {
  // Callers that put the length in a record header cut to the same 255 first; header and body must
  // agree, or a reader loses its place in the records after it.
  const std::size_t n = std::min<std::size_t>(text.size(), 255);
  writer.WriteByte(static_cast<std::uint8_t>(n));
  writer.WriteBytes(text.data(), n);
}

}  // namespace

LittleEndianWriter::LittleEndianWriter(std::shared_ptr<File> file) : file_(std::move(file)) {
  if (!file_) throw Error("LittleEndianWriter::LittleEndianWriter", ERR_WRONG_PARAM, __LINE__);
  buffer_.reserve(kBiffBlock);
}

void LittleEndianWriter::WriteByte(std::uint8_t value) {
  buffer_.push_back(static_cast<char>(value));
  if (buffer_.size() >= kBiffBlock) Flush();
}

// Low byte first whatever the host's order: 1252 (0x04E4) is written as E4 04.
void LittleEndianWriter::WriteShort(std::uint16_t value) {
  WriteByte(static_cast<std::uint8_t>(value & 0xFF));
  WriteByte(static_cast<std::uint8_t>(value >> 8));
}

void LittleEndianWriter::WriteDouble(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  for (int i = 0; i < 8; ++i) WriteByte(static_cast<std::uint8_t>(bits >> (8 * i)));
}

// The whole run is appended before the size is tested, so a block can be larger than kBiffBlock
// but a run is never split.
void LittleEndianWriter::WriteBytes(const void* bytes, std::size_t count) {
  buffer_.append(static_cast<const char*>(bytes), count);
  if (buffer_.size() >= kBiffBlock) Flush();
}

// Nothing checks the length against what follows; whoever changes a record's body must change the
// number given here.
void LittleEndianWriter::WriteRecordHeader(std::uint16_t type, std::uint16_t length) {
  WriteShort(type);
  WriteShort(length);
}

void LittleEndianWriter::Flush() {
  if (buffer_.empty()) return;
  // When the test hook is set and returns true, the flush fails with the error code of a failed
  // write before the file is touched.
  if (failWriteForTesting && failWriteForTesting()) {
    throw Error("Velmora::Tolk::File::Write", ERR_FILE_IO, __LINE__, 28, "the write was made to fail");
  }
  file_->Write(buffer_.data(), buffer_.size());
  // Cleared only after Write returned; if it throws, the bytes are still in the buffer.
  buffer_.clear();
}

void excelBOF::Write(LittleEndianWriter& writer) const {
  writer.WriteRecordHeader(kBiffBof, 4);
  writer.WriteShort(static_cast<std::uint16_t>(version));
  writer.WriteShort(static_cast<std::uint16_t>(documentType));
}

void excelEOF::Write(LittleEndianWriter& writer) const { writer.WriteRecordHeader(kBiffEof, 0); }

// The 7 bytes that open both kinds of cell record: row, column and three attribute bytes. Hence 7
// + 8 = 15 for a number, and 7 + 1 + n for a label of n bytes.
void excelValueAttributes::WriteAttributes(LittleEndianWriter& writer) const {
  writer.WriteShort(static_cast<std::uint16_t>(row));
  writer.WriteShort(static_cast<std::uint16_t>(column));
  writer.WriteBytes(attributes, 3);
}

void excelNUMBER::Write(LittleEndianWriter& writer) const {
  writer.WriteRecordHeader(kBiffNumber, 15);
  WriteAttributes(writer);
  writer.WriteDouble(value);
}

// Cut at the first NUL or at 255 bytes, whichever comes first. As the stored text already fits,
// the length in the header matches what BiffWriteShortString writes.
excelLABEL::excelLABEL(const std::string& text_) : text(text_.substr(0, std::min(text_.find('\0'), std::size_t{255}))) {}

void excelLABEL::Write(LittleEndianWriter& writer) const {
  writer.WriteRecordHeader(kBiffLabel, static_cast<std::uint16_t>(8 + text.size()));
  WriteAttributes(writer);
  BiffWriteShortString(writer, text);
}

// Changes the model as it writes: styleIndex, row, column and the first attribute byte of cells
// are set here. A throw at any step leaves before Close, so the file object drops the partial
// output.
void CMiniExcel::SaveToExcel21File(const std::u16string& path) {
  if (path.empty()) throw Error(kSaveToExcel21File, ERR_WRONG_PARAM, __LINE__, 0, "no output path");
  // Destroyed without having been closed, the file removes what was written of it.
  auto file = std::make_shared<File>(path, true, false, true, true);
  LittleEndianWriter writer(file);

  excelBOF(0x0002, 0x0010).Write(writer);
  // Names and labels are Windows-1252; without this record readers take them for ASCII.
  writer.WriteRecordHeader(kBiffCodePage, 2);
  writer.WriteShort(1252);
  writer.WriteRecordHeader(kBiffRefMode, 2);
  writer.WriteShort(1);

  // Column numbers are one byte.
  const std::int32_t columns = columnWidths != nullptr ? std::min(columnCount, 256) : 0;
  for (std::int32_t i = 0; i < columns; ++i) {
    writer.WriteRecordHeader(kBiffColWidth, 4);
    // The record covers a range of columns, first and last; here both are the same column.
    writer.WriteByte(static_cast<std::uint8_t>(i));
    writer.WriteByte(static_cast<std::uint8_t>(i));
    // Clamped because a plain cast would turn a width of -1 into 65535.
    writer.WriteShort(static_cast<std::uint16_t>(std::clamp(columnWidths[i], 0, 0xFFFF)));
  }
  // Written in table order, as cells refer to fonts by position; the formats below follow the same
  // rule.
  for (const Font& font : fonts) {
    const std::string name = BiffNarrowName(font.name);
    const std::size_t n = std::min<std::size_t>(name.size(), 255);
    // Two bytes of height, two of style and one for the name's length, then the name.
    writer.WriteRecordHeader(kBiffFont, static_cast<std::uint16_t>(5 + n));
    writer.WriteShort(static_cast<std::uint16_t>(std::clamp(font.height, 0, 0xFFFF)));
    writer.WriteShort(static_cast<std::uint16_t>(font.style));
    BiffWriteShortString(writer, name);
  }
  for (const std::string& format : formats) {
    const std::size_t n = std::min<std::size_t>(format.size(), 255);
    writer.WriteRecordHeader(kBiffFormat, static_cast<std::uint16_t>(1 + n));
    BiffWriteShortString(writer, format);
  }
  // This entry takes position 0, the default, which is why numbering of the others starts at 1.
  writer.WriteRecordHeader(kBiffXf, 4);
  writer.WriteShort(0);
  writer.WriteShort(0);

  // The extended formats, each written once for the first cell with its font and format. Once
  // the table is full, further pairs take the default format.
  {
    std::unordered_map<std::int32_t, std::int32_t> positions;
    std::int32_t next = 1;
    for (auto& row : rows) {
      for (Cell& cell : row) {
        // Format 0 with one of the four default fonts needs no entry of its own.
        if (cell.formatIndex <= 0 && cell.fontIndex < kFirstCellFont) continue;
        // The file's font number skips 4, and both numbers are one byte.
        const std::int32_t fontByte = cell.fontIndex < kFirstCellFont ? cell.fontIndex : cell.fontIndex + 1;
        // Font index 254 becomes 255 and still fits. A pair that does not fit is shown in the
        // default format instead of under a wrapped number.
        if (fontByte < 0 || fontByte > 0xFF || cell.formatIndex > 0xFF) {
          cell.styleIndex = 0;
          continue;
        }
        // Font indices are below 255 here, so two pairs cannot share a key: format 2 with font 5
        // gives 517.
        const std::int32_t key = cell.formatIndex * 256 + cell.fontIndex;
        const auto found = positions.find(key);
        if (found != positions.end()) {
          cell.styleIndex = found->second;
          continue;
        }
        if (next >= kBiffFormatPositions) {
          cell.styleIndex = 0;
          continue;
        }
        // Written during this pass, so all extended formats stand in the file before the first
        // cell that names one by position.
        writer.WriteRecordHeader(kBiffXf, 4);
        writer.WriteByte(static_cast<std::uint8_t>(fontByte));
        writer.WriteByte(0);
        writer.WriteByte(static_cast<std::uint8_t>(cell.formatIndex));
        writer.WriteByte(0);
        positions.emplace(key, next);
        cell.styleIndex = next++;
      }
    }
  }

  // Row and column numbers are 16 bits: rows beyond cannot be addressed.
  const std::size_t rowLimit = std::min<std::size_t>(rows.size(), 0x10000);
  for (std::size_t r = 0; r < rowLimit; ++r) {
    auto& row = rows[r];
    std::int32_t height = kBiffDefaultRowHeight;
    for (const Cell& cell : row) {
      // The index is tested against the table since it is a public field, and a value past the end
      // would read outside it.
      if (cell.fontIndex >= kFirstCellFont && static_cast<std::size_t>(cell.fontIndex) < fonts.size()) {
        height = std::max(height, fonts[static_cast<std::size_t>(cell.fontIndex)].height);
      }
    }
    if (height > kBiffDefaultRowHeight) {
      // Four 16-bit fields and five reserved bytes make 13.
      writer.WriteRecordHeader(kBiffRow, 13);
      writer.WriteShort(static_cast<std::uint16_t>(r));
      writer.WriteShort(0);
      writer.WriteShort(static_cast<std::uint16_t>(std::min<std::size_t>(row.size(), 0xFFFF)));
      // The row gets 40 twentieths (2 points) more than its tallest font: a 16-point font of
      // height 320 gives 360.
      writer.WriteShort(static_cast<std::uint16_t>(std::min(height + 40, 0xFFFF)));
      const std::uint8_t reserved[5] = {0, 0, 0, 0, 0};
      writer.WriteBytes(reserved, sizeof reserved);
    }
    const std::size_t columnLimit = std::min<std::size_t>(row.size(), 0x10000);
    for (std::size_t c = 0; c < columnLimit; ++c) {
      Cell& cell = row[c];
      cell.row = static_cast<std::int32_t>(r);
      cell.column = static_cast<std::int32_t>(c);
      // The index record has to come directly before its cell. Setting the low six bits of the
      // attribute byte tells readers to take the format from that record; the two upper bits are
      // kept.
      if (cell.styleIndex > 0) {
        writer.WriteRecordHeader(kBiffXfIndex, 2);
        writer.WriteShort(static_cast<std::uint16_t>(cell.styleIndex));
        cell.attributes[0] |= 0x3F;
      }
      if (cell.type == kNumber) {
        excelNUMBER record(cell.value);
        record.row = cell.row;
        record.column = cell.column;
        // Copied after the mark above was set, so that the record carries it.
        std::memcpy(record.attributes, cell.attributes, 3);
        record.Write(writer);
      } else if (cell.type == kText) {
        // The text is cut at a NUL while still UTF-16; the 255 limit is applied after narrowing,
        // so it counts the bytes that are stored.
        excelLABEL record(NarrowToWindows1252(std::u16string_view(cell.text).substr(0, cell.text.find(u'\0'))));
        record.row = cell.row;
        record.column = cell.column;
        std::memcpy(record.attributes, cell.attributes, 3);
        record.Write(writer);
      }
    }
  }

  static constexpr std::uint8_t kWindow1[] = {0xE0, 0x01, 0x0C, 0x00, 0x40, 0x2C, 0x48, 0x1B, 0x00, 0x00};
  static constexpr std::uint8_t kWindow2[] = {0x00, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00,
                                              0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00};
  // Taking the length from the array itself keeps header and body in step if the table changes.
  writer.WriteRecordHeader(kBiffWindow1, sizeof kWindow1);
  writer.WriteBytes(kWindow1, sizeof kWindow1);
  writer.WriteRecordHeader(kBiffWindow2, sizeof kWindow2);
  writer.WriteBytes(kWindow2, sizeof kWindow2);
  excelEOF().Write(writer);
  // The last block is normally below the size that triggers a flush, so without this call the end
  // of the sheet would not reach the file. Close comes last because it is what makes the file
  // stay.
  writer.Flush();
  file->Close();
}

}  // namespace Velmora::Tolk
