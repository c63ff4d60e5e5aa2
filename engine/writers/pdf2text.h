#pragma once
// The plain-text writer: the selected text of a conversion document, page by page and line by
// line, every token padded with spaces to the start of its column, so that the columns of a page
// stay aligned in a fixed-pitch view. The output is a new file in one of five encodings, or a
// wide string of the caller's. The whole conversion runs in the constructor.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Tolk {

class Document;
class File;
class ProgressMonitor;

class PDF2Text {
 public:
  // A non-empty `path` writes a new file there (nothing may exist at the path: ERR_FILE_SAVE);
  // an empty one appends the text to `text`. ERR_WRONG_PARAM without a document;
  // ERR_NO_SELECTION when no page is selected. On any failure the token marks are cleared and a
  // partly written file is removed; text appended to `text` stays.
  PDF2Text(const std::u16string& path, std::u16string& text, Document* document, ProgressMonitor* monitor);
  ~PDF2Text();

  PDF2Text(const PDF2Text&) = delete;
  PDF2Text& operator=(const PDF2Text&) = delete;

  // Appends `text` to the output: unchanged in string mode; in file mode encoded as the option
  // Conv2TextFileEncoding asks, the byte-order mark going before the first bytes of the file.
  void WriteString(std::u16string_view text);

  // The bytes of `text` in encoding 1 (7-bit: Latin-1 narrowing, then every byte above 127 as
  // "?"), 2 (Latin-1, "?" for what it cannot hold), 3 (UTF-8; ERR_WRONG_PARAM for ill-formed
  // UTF-16), 4 (UTF-16 little-endian) or 5 (UTF-16 big-endian). In encodings 1 and 2 a NUL
  // character ends the text.
  static std::string Encode(std::u16string_view text, std::int32_t encoding);
  // The byte-order mark of an encoding: none for 1 and 2.
  static std::string_view ByteOrderMark(std::int32_t encoding);
  // Where each column starts on a line: entry m (from 1) is the sum of (width + 3) over the
  // columns before m, so that columns stand three spaces apart after their widest text.
  static std::vector<std::int64_t> ColumnStarts(const std::vector<std::int32_t>& widths);

 private:
  void Convert(const std::vector<std::uint32_t>& pages);

  Document* document_;
  std::u16string newLine_;
  std::unique_ptr<File> file_;
  bool bomWritten_ = false;
  std::u16string* text_;
  std::int32_t encoding_ = 3;
  ProgressMonitor* monitor_;
};

}  // namespace Velmora::Tolk
