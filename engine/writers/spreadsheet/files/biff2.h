#pragma once
// The pieces of a BIFF2 worksheet file (the Excel 2.1 format): a flat sequence of records, each
// a 16-bit type, a 16-bit data length and the data, every number little-endian. The records
// of cell values have classes of their own; CMiniExcel::SaveToExcel21File (biff2.cpp) writes
// the others as fixed byte sequences.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Velmora::Tolk {

class File;

// Writes little-endian numbers to an open output file, gathering them into blocks so that the
// file sees few write calls.
class LittleEndianWriter {
 public:
  // ERR_WRONG_PARAM without a file.
  explicit LittleEndianWriter(std::shared_ptr<File> file);
  // Bytes not yet flushed are dropped: a writer that did not get to Flush belongs to a failed
  // write.
  ~LittleEndianWriter() = default;
  LittleEndianWriter(const LittleEndianWriter&) = delete;
  LittleEndianWriter& operator=(const LittleEndianWriter&) = delete;

  void WriteByte(std::uint8_t value);
  void WriteShort(std::uint16_t value);
  // The 8 bytes of the IEEE 754 binary64 form, least significant first.
  void WriteDouble(double value);
  void WriteBytes(const void* bytes, std::size_t count);
  void WriteRecordHeader(std::uint16_t type, std::uint16_t length);
  // Hands the gathered bytes to the file: ERR_FILE_IO on a short write.
  void Flush();

  // Asked before every block goes to the file; answering true makes that write fail as a short
  // write would. For tests only.
  static inline std::function<bool()> failWriteForTesting;

 private:
  std::shared_ptr<File> file_;
  std::string buffer_;
};

class BIFFRecord {
 public:
  virtual ~BIFFRecord() = default;
  virtual void Write(LittleEndianWriter& writer) const = 0;
};

// Beginning of file: the format version and the document type (0x0010, a worksheet).
class excelBOF : public BIFFRecord {
 public:
  excelBOF(std::int32_t version, std::int32_t documentType) : version(version), documentType(documentType) {}
  void Write(LittleEndianWriter& writer) const override;
  std::int32_t version;
  std::int32_t documentType;
};

class excelEOF : public BIFFRecord {
 public:
  void Write(LittleEndianWriter& writer) const override;
};

// Where a value record goes and its three attribute bytes.
class excelValueAttributes {
 public:
  std::int32_t row = 0;
  std::int32_t column = 0;
  std::uint8_t attributes[3] = {0, 0, 0};

 protected:
  void WriteAttributes(LittleEndianWriter& writer) const;
};

class excelNUMBER : public BIFFRecord, public excelValueAttributes {
 public:
  explicit excelNUMBER(double value) : value(value) {}
  void Write(LittleEndianWriter& writer) const override;
  double value;
};

class excelLABEL : public BIFFRecord, public excelValueAttributes {
 public:
  // Keeps at most the first 255 bytes of `text`.
  explicit excelLABEL(const std::string& text);
  void Write(LittleEndianWriter& writer) const override;
  std::string text;
};

}  // namespace Velmora::Tolk
