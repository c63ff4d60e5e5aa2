#pragma once
// A plain-text file cut into pages of a fixed number of lines. Everything happens in the
// constructor: the encoding is recognised (byte-order mark; without one UTF-8 when the file's
// well-formed UTF-8 sequences are at least twice as many as its ill-formed places, else
// Windows-1252), the text decoded to UTF-16 with every ill-formed part replaced by U+FFFD,
// tabs expanded, NUL characters dropped, and the pages made; afterwards the document only
// answers questions.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "textlib/font.h"
#include "textlib/page.h"

namespace Velmora::Fenn {

class Document {
 public:
  enum Encoding : std::int32_t {
    kEightBit = 1,  // no mark and not taken for UTF-8: Windows-1252
    kUtf32LE = 2,
    kUtf32BE = 3,
    kUtf16LE = 4,
    kUtf16BE = 5,
    kUtf8 = 6,  // with a mark, or without one when the file is mostly well-formed UTF-8
  };

  static constexpr std::size_t kReadBufferSize = 32768;
  // Widths adjusted to long lines never exceed the largest page PDF allows.
  static constexpr double kMaxAdjustedPageWidth = 14400;

  // Errors: an empty path, a negative tab width, or a font size plus line gap not above 0:
  // ERR_WRONG_PARAM; the file cannot be opened: ERR_FILE_OPEN; font errors (Font). Text is
  // never refused: ill-formed bytes or units become U+FFFD.
  Document(const std::u16string& path, const std::string& fontName, std::int32_t tabWidth, double pageWidth,
           double pageHeight, bool adjustWidth, bool uniformWidth, double left, double right, double top,
           double bottom, double lineGap, double fontSize);
  virtual ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  std::int32_t GetPageCount() const { return static_cast<std::int32_t>(pages_.size()); }
  // Page numbers count from 1; 0 or above the count: ERR_OUT_OF_RANGE.
  std::shared_ptr<Page> GetPage(std::int32_t number) const;
  // 0 or above the count: ERR_WRONG_PARAM. Every page text ends with a line feed.
  const std::u16string& GetContentOfPage(std::int32_t number) const;
  std::shared_ptr<Font> GetFont() const;
  double GetFontSize() const;
  // The configured width, or wider when the page's longest line needs it (capped at
  // kMaxAdjustedPageWidth). 0 or above the count: ERR_OUT_OF_RANGE.
  double GetAdjustedPageWidth(std::int32_t number) const;

  std::int32_t GetEncoding() const { return encoding_; }
  double GetPageWidth() const { return pageWidth_; }
  double GetPageHeight() const { return pageHeight_; }
  double GetLeft() const { return left_; }
  double GetRight() const { return right_; }
  double GetTop() const { return top_; }
  double GetBottom() const { return bottom_; }
  double GetLineGap() const { return lineGap_; }

 private:
  struct FileCloser {
    void operator()(std::FILE* f) const {
      if (f) std::fclose(f);
    }
  };

  // The encoding named by the file's byte-order mark, 0 without one; leaves the file after
  // the mark.
  std::int32_t ReadByteOrderMark();
  // For a file without a mark: UTF-8 when the remaining bytes are mostly well-formed UTF-8
  // (see the class comment), else the 8-bit code page. The file position is kept.
  std::int32_t DetectUnmarkedEncoding();
  // Fills the read buffer with the next block; answers the number of whole code units.
  std::size_t Read();
  void Load(std::int32_t tabWidth);
  template <typename Unit>
  void LoadUnits(std::int32_t tabWidth, std::int32_t linesPerPage);
  template <typename Unit>
  void AddPageText(const std::basic_string<Unit>& text);
  double MeasureWidth(std::int32_t number) const;

  std::vector<std::shared_ptr<Page>> pages_;
  std::shared_ptr<Font> font_;
  std::unique_ptr<std::FILE, FileCloser> file_;
  std::unique_ptr<std::uint8_t[]> readBuffer_;
  std::size_t readBytes_ = 0;
  double pageWidth_, pageHeight_;
  double left_, right_, top_, bottom_;
  double lineGap_;
  std::int32_t encoding_ = 0;
  std::vector<std::unique_ptr<std::u16string>> pageTexts_;
};

}  // namespace Velmora::Fenn
