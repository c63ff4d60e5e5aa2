/*
 * Loads a text file completely in the constructor and turns it into page texts and Page objects.
 * The encoding is settled first, because it fixes the unit size Read counts in and the LoadUnits
 * variant Load picks. LoadUnits gathers units until a page is full and hands them to AddPageText,
 * which converts them to UTF-16 and appends them to pageTexts_. The pages are made last, since
 * their widths may depend on measuring the finished texts. file_ and readBuffer_ serve loading
 * alone and are released before that.
 */
#include "textlib/document.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "textlib/error.h"
#include "textlib/file.h"
#include "textlib/strings.h"

namespace Velmora::Fenn {

namespace {

constexpr const char* kConstructor = "Velmora::Fenn::Document::Document";

// For 8-bit and UTF-8 text a unit is one byte, so in UTF-8 a character can take several units.
std::size_t UnitSize(std::int32_t encoding) {
  switch (encoding) {
    case Document::kUtf32LE:
    case Document::kUtf32BE:
      return 4;
    case Document::kUtf16LE:
    case Document::kUtf16BE:
      return 2;
    default:
      return 1;
  }
}

// Lines per page, or 0 when no page boundary can be reached (fewer than one line fits).
std::int32_t LinesPerPage(double pageHeight, double top, double bottom, double lineHeight) {
  // With height 842, margins of 50 and a step of 12, 742 / 12 gives 61 lines. The negated test
  // below also turns NaN into 0, and the upper bound keeps the cast within the range of int32.
  const double lines = std::trunc(std::floor(pageHeight - top - bottom) / lineHeight);
  if (!(lines >= 1)) return 0;
  if (lines >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return 0;
  return static_cast<std::int32_t>(lines);
}

}  // namespace

Document::Document(const std::u16string& path, const std::string& fontName, std::int32_t tabWidth,
                   double pageWidth, double pageHeight, bool adjustWidth, bool uniformWidth, double left,
                   double right, double top, double bottom, double lineGap, double fontSize)
    : pageWidth_(pageWidth),
      pageHeight_(pageHeight),
      left_(left),
      right_(right),
      top_(top),
      bottom_(bottom),
      lineGap_(lineGap) {
  if (path.empty() || tabWidth < 0) throw Error(ERR_WRONG_PARAM, kConstructor, __LINE__);
  // Lines are fontSize + lineGap apart; a step that is not positive cannot lay out a page.
  if (!(fontSize + lineGap > 0)) throw Error(ERR_WRONG_PARAM, kConstructor, __LINE__);

  file_.reset(FileOpen(path, "rb"));
  encoding_ = ReadByteOrderMark();
  // 0 is free to mean "no mark" because the encodings start at 1. The font is made before Load,
  // which asks it for its size.
  if (encoding_ == 0) encoding_ = DetectUnmarkedEncoding();
  font_ = std::make_shared<Font>(fontName, fontSize);

  readBuffer_.reset(new std::uint8_t[kReadBufferSize]);
  Load(tabWidth);
  readBuffer_.reset();
  file_.reset();

  const std::int32_t count = static_cast<std::int32_t>(pageTexts_.size());
  double uniform = pageWidth_;
  // A uniform width needs the widest page known before the first Page is built, hence a separate
  // pass.
  if (adjustWidth && uniformWidth)
    for (std::int32_t n = 1; n <= count; ++n) uniform = std::max(uniform, MeasureWidth(n));
  pages_.reserve(pageTexts_.size());
  for (std::int32_t n = 1; n <= count; ++n) {
    const double width = !adjustWidth ? pageWidth_ : uniformWidth ? uniform : MeasureWidth(n);
    // The page is given a plain pointer to its text, while pageTexts_ stays the owner. Replacing
    // or removing an entry there would leave that pointer dangling.
    pages_.push_back(std::make_shared<Page>(n, width, pageHeight_, left_, right_, top_, bottom_, lineGap_,
                                            font_, pageTexts_[static_cast<std::size_t>(n - 1)].get()));
  }
}

Document::~Document() = default;

std::int32_t Document::ReadByteOrderMark() {
  if (!file_) throw Error(ERR_FILE_CREATE, "Velmora::Fenn::Document::ReadByteOrderMark", __LINE__);
  std::uint8_t b[4] = {};
  const std::size_t n = std::fread(b, 1, 4, file_.get());
  // The seek also clears the end-of-file state that a file shorter than four bytes has already run
  // into.
  auto after = [&](long offset, std::int32_t encoding) {
    if (std::fseek(file_.get(), offset, SEEK_SET) != 0)
      throw Error(ERR_FILE_IO, "Velmora::Fenn::Document::ReadByteOrderMark", __LINE__, errno);
    return encoding;
  };
  // The UTF-32 mark FF FE 00 00 begins with the UTF-16 one, so both are settled here. FF FE 41 00
  // is UTF-16 and its text starts at offset 2. Because b starts out zeroed, n == 4 is needed to
  // keep a file of just FF FE from passing as UTF-32.
  if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE)
    return n == 4 && b[2] == 0 && b[3] == 0 ? after(4, kUtf32LE) : after(2, kUtf16LE);
  if (n == 4 && b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF) return after(4, kUtf32BE);
  if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) return after(2, kUtf16BE);
  if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return after(3, kUtf8);
  // No mark: the bytes read belong to the text.
  return after(0, 0);
}

// Reads on to the end of the file and weighs the validator's counts: 10 multi-byte sequences
// against 5 ill-formed places still make UTF-8, against 6 they make the 8-bit code page.
std::int32_t Document::DetectUnmarkedEncoding() {
  static constexpr const char* kFunction = "Velmora::Fenn::Document::DetectUnmarkedEncoding";
  const long start = std::ftell(file_.get());
  if (start < 0) throw Error(ERR_FILE_IO, kFunction, __LINE__, errno);
  Utf8Validator validator;
  std::uint8_t block[kReadBufferSize];
  std::size_t n = 0;
  while ((n = std::fread(block, 1, sizeof block, file_.get())) > 0) validator.Feed(block, n);
  if (std::ferror(file_.get())) throw Error(ERR_FILE_IO, kFunction, __LINE__);
  // A few damaged places in UTF-8 text are replaced, not taken as a sign of another
  // encoding. 8-bit text seldom forms a well-formed sequence by chance (a letter from
  // U+00C2 to U+00F4 followed by a sign from U+0080 to U+00BF), while nearly every one of its
  // high bytes is ill-formed: the file is UTF-8 while its sequences are at least twice as
  // many as its ill-formed places.
  const bool utf8 = validator.Finish() || (validator.MultiByteSequences() > 0 &&
                                           validator.MultiByteSequences() >= 2 * validator.IllFormedParts());
  // The loop has run to the end of the file; going back to start lets Read deliver the text from
  // its first byte.
  std::clearerr(file_.get());
  if (std::fseek(file_.get(), start, SEEK_SET) != 0) throw Error(ERR_FILE_IO, kFunction, __LINE__, errno);
  return utf8 ? kUtf8 : kEightBit;
}

std::size_t Document::Read() {
  static constexpr const char* kFunction = "Velmora::Fenn::Document::Read";
  if (!readBuffer_) throw Error(ERR_NOT_INITIALIZED, kFunction, __LINE__);
  if (!file_) throw Error(ERR_FILE_CREATE, kFunction, __LINE__);
  // This range test relies on the encoding values being contiguous from kEightBit to kUtf8.
  if (encoding_ < kEightBit || encoding_ > kUtf8) throw Error(ERR_WRONG_PARAM, kFunction, __LINE__);
  // The buffer size is a multiple of 4, so a full block never splits a unit. A final block of 7
  // bytes in UTF-16 counts as 3 units, and a result of 0 ends the loop in LoadUnits.
  readBytes_ = std::fread(readBuffer_.get(), 1, kReadBufferSize, file_.get());
  if (readBytes_ < kReadBufferSize && std::ferror(file_.get())) throw Error(ERR_FILE_IO, kFunction, __LINE__);
  // A trailing part of a unit can only be left at the end of the file: it is ignored.
  return readBytes_ / UnitSize(encoding_);
}

void Document::Load(std::int32_t tabWidth) {
  const std::int32_t linesPerPage = LinesPerPage(pageHeight_, top_, bottom_, font_->GetSize() + lineGap_);
  // The unit type follows from the width alone; LoadUnits sorts out the byte order itself.
  switch (encoding_) {
    case kEightBit:
    case kUtf8:
      LoadUnits<char>(tabWidth, linesPerPage);
      break;
    case kUtf16LE:
    case kUtf16BE:
      LoadUnits<char16_t>(tabWidth, linesPerPage);
      break;
    case kUtf32LE:
    case kUtf32BE:
      LoadUnits<char32_t>(tabWidth, linesPerPage);
      break;
    default:
      throw Error(ERR_WRONG_PARAM, "Velmora::Fenn::Document::Load", __LINE__);
  }
}

// Despite its name, line collects a whole page. It lives on across blocks and is converted when
// the page is complete, so a UTF-8 sequence or surrogate pair cut by the end of a block is whole
// again before decoding.
template <typename Unit>
void Document::LoadUnits(std::int32_t tabWidth, std::int32_t linesPerPage) {
  std::basic_string<Unit> line;
  line.reserve(encoding_ == kEightBit ? 2000 : 2400);
  std::int32_t lineCount = 0;
  std::vector<Unit> units(kReadBufferSize / sizeof(Unit));
  const bool bigEndian = encoding_ == kUtf16BE || encoding_ == kUtf32BE;

  while (const std::size_t count = Read()) {
    const std::uint8_t* bytes = readBuffer_.get();
    for (std::size_t i = 0; i < count; ++i) {
      std::uint32_t value = 0;
      // Puts the unit together independently of the machine's byte order: 41 00 in little-endian
      // and 00 41 in big-endian UTF-16 both give 0x0041.
      for (std::size_t k = 0; k < sizeof(Unit); ++k) {
        const std::uint32_t b = bytes[i * sizeof(Unit) + k];
        value |= bigEndian ? b << (8 * (sizeof(Unit) - 1 - k)) : b << (8 * k);
      }
      units[i] = static_cast<Unit>(value);
    }

    std::size_t i = 0;
    while (i < count) {
      // Ordinary units go over in runs; only line feeds, tabs and NULs need a look.
      std::size_t run = i;
      while (run < count && units[run] != Unit(10) && units[run] != Unit(9) && units[run] != Unit(0)) ++run;
      line.append(units.data() + i, run - i);
      if (run == count) break;
      const Unit u = units[run];
      i = run + 1;
      if (u == Unit(10)) {
        // CR LF becomes LF, even when the CR ended the previous block, since it is still the last
        // unit in line. A CR elsewhere stays in the text.
        if (!line.empty() && line.back() == Unit(13)) line.pop_back();
        line.push_back(Unit(10));
        // With linesPerPage 0 the count, already at least 1, does not match, and the whole text
        // ends up on one page.
        if (++lineCount == linesPerPage) {
          AddPageText(line);
          line.clear();
          lineCount = 0;
        }
      } else if (u == Unit(9)) {
        // A tab becomes a fixed number of blanks, not a move to the next tab stop; width 0 removes
        // it.
        line.append(static_cast<std::size_t>(tabWidth), Unit(' '));
      }
      // A NUL is dropped and the rest of the line kept.
    }
  }
  // Takes the lines after the last full page. An empty file gets no page, and text that ends
  // exactly at a page boundary gets no blank one after it.
  if (!line.empty()) {
    if (line.back() != Unit(10)) line.push_back(Unit(10));
    AddPageText(line);
  }
}

template <typename Unit>
void Document::AddPageText(const std::basic_string<Unit>& text) {
  auto page = std::make_unique<std::u16string>();
  // The unit size is known at compile time, but UTF-8 and Windows-1252 share one-byte units, so
  // encoding_ has to decide between them.
  if constexpr (sizeof(Unit) == 1) {
    const std::string_view bytes(text.data(), text.size());
    if (encoding_ == kUtf8)
      U8ToU16Replacing(bytes, *page);
    else
      Win1252ToU16(bytes, *page);
  } else if constexpr (sizeof(Unit) == 2) {
    U16Replacing(text, *page);
  } else {
    U32ToU16Replacing(text, *page);
  }
  pageTexts_.push_back(std::move(page));
}

std::shared_ptr<Page> Document::GetPage(std::int32_t number) const {
  if (number < 1 || number > GetPageCount())
    throw Error(ERR_OUT_OF_RANGE, "Velmora::Fenn::Document::GetPage", __LINE__, number);
  return pages_[static_cast<std::size_t>(number - 1)];
}

// The reference points into pageTexts_ and is valid no longer than the document.
const std::u16string& Document::GetContentOfPage(std::int32_t number) const {
  if (number < 1 || number > GetPageCount())
    throw Error(ERR_WRONG_PARAM, "Velmora::Fenn::Document::GetContentOfPage", __LINE__, number);
  return *pageTexts_[static_cast<std::size_t>(number - 1)];
}

std::shared_ptr<Font> Document::GetFont() const {
  if (!font_) throw Error(ERR_WRONG_PARAM, "Velmora::Fenn::Document::GetFont", __LINE__);
  return font_;
}

double Document::GetFontSize() const {
  if (!font_) throw Error(ERR_WRONG_PARAM, "Velmora::Fenn::Document::GetFontSize", __LINE__);
  return font_->GetSize();
}

double Document::GetAdjustedPageWidth(std::int32_t number) const {
  if (number < 1 || number > GetPageCount())
    throw Error(ERR_OUT_OF_RANGE, "Velmora::Fenn::Document::GetAdjustedPageWidth", __LINE__, number);
  return MeasureWidth(number);
}

// Does not check the number: the constructor calls it while pages_ is still being filled, when a
// test against GetPageCount would fail.
double Document::MeasureWidth(std::int32_t number) const {
  const std::u16string& text = *pageTexts_[static_cast<std::size_t>(number - 1)];
  const double size = font_->GetSize();
  // Once a line needs the cap, no longer line can change the answer.
  const double room = kMaxAdjustedPageWidth - left_ - right_;
  double widest = 0;
  Font::LineLayout layout;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    const std::u16string_view line(text.data() + start, std::min(end - start, Font::kMaxLaidOutUnits));
    double running = 0;
    // Plain lines need just a sum of cached widths, which stops once room is reached; other lines
    // must be laid out to learn their width. Both widths are in em, hence the factor size.
    if (font_->IsPlainLine(line)) {
      for (std::size_t i = start; i < end && running < room; ++i)
        running += font_->GetCharWidth(text[i]) * size;
    } else {
      font_->LayOutLine(line, layout);
      running = layout.width * size;
    }
    // With margins of 36 room is 14328. A configured width above the cap is kept.
    if (running >= room) return std::max(pageWidth_, kMaxAdjustedPageWidth);
    widest = std::max(widest, running);
    start = end + 1;
  }
  // With page width 595, margins of 36 and a widest line of 700 the answer is 772; a widest line
  // of 400 leaves it at 595.
  return std::max(pageWidth_, std::min(left_ + widest + right_, kMaxAdjustedPageWidth));
}

}  // namespace Velmora::Fenn
