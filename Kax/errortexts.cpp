/*
 * Turns numeric error codes and whole error records into text, and converts codes between the
 * three libraries' numbering and the application's. Conversion is an array lookup by library code,
 * with ERR_UNKNOWN for whatever falls outside the array. ErrorToText builds its output from the
 * entries of an application error and takes code names from the local table, while the library
 * variants pass on the text the record prints itself. Nothing here keeps state that changes
 * between calls.
 */
#include "Kax/errortexts.h"

#include <QStringDecoder>

#include "Kax/error.h"
#include "engine/base/error.h"
#include "pdf/error.h"
#include "textlib/error.h"

namespace Velmora::Kax {

namespace {

struct ErrorCodeName {
  std::int32_t code;
  const char* name;
};

// Searched by code, not indexed, because the codes have gaps at 27 to 31 and at 68. A new
// ErrorCode value needs a row here with the same number, or GetErrorName prints its digits instead
// of a name.
constexpr ErrorCodeName kErrorNames[] = {
    {0, "ERR_SUCCESS"},
    {1, "ERR_UNKNOWN"},
    {2, "ERR_SKIPPED"},
    {3, "ERR_NOT_IMPLEMENTED"},
    {4, "ERR_NOT_ENOUGH_MEMORY"},
    {5, "ERR_OUT_OF_RANGE"},
    {6, "ERR_INCONSISTENCY"},
    {7, "ERR_OBJECT_NOT_FOUND"},
    {8, "ERR_OBJECT_ALREADY_EXISTS"},
    {9, "ERR_WRONG_PARAM"},
    {10, "ERR_SMALL_BUFFER"},
    {11, "ERR_OBJ_NOT_SUPPORTED_OPERATION"},
    {12, "ERR_CANNOT_MAP_CHARACTER"},
    {13, "ERR_ALREADY_INITIALIZED"},
    {14, "ERR_NOT_INITIALIZED"},
    {15, "ERR_NOT_ENOUGH_RESOURCES"},
    {16, "ERR_OBJECT_BUSY"},
    {17, "ERR_WRONG_FORMAT"},
    {18, "ERR_MISSING_RESOURCE"},
    {19, "ERR_CORRUPTED_RESOURCE"},
    {20, "ERR_NO_SELECTION"},
    {21, "ERR_ABORTED"},
    {22, "ERR_RESOURCE_DAMAGED"},
    {23, "ERR_ODA_TEIGHA"},
    {24, "ERR_OUT_DOC_CANNOT_FIT_DATA"},
    {25, "ERR_NOTHING_TO_CONVERT"},
    {26, "ERR_FEATURE_NOT_AVAILABLE"},
    {32, "ERR_FILE_OPEN"},
    {33, "ERR_FILE_SAVE"},
    {34, "ERR_FILE_CREATE"},
    {35, "ERR_FILE_PATH_NOT_SPECIFIED"},
    {36, "ERR_FILE_IO"},
    {37, "ERR_FILE_READ_ONLY"},
    {38, "ERR_FILE_NOT_OPEN"},
    {39, "ERR_DIR_CREATE"},
    {40, "ERR_DIR_DELETE"},
    {41, "ERR_DIR_GET_DEFAULT"},
    {42, "ERR_FILE_ACCESS_DENIED"},
    {43, "ERR_PDF_STRUCTURE"},
    {44, "ERR_PDF_SYNTAX"},
    {45, "ERR_PDF_OBJECT_DAMAGED"},
    {46, "ERR_PDF_RESOURCE_DAMAGED"},
    {47, "ERR_PDF_STREAM_CORRUPTED"},
    {48, "ERR_PDF_UNSUPPORTED_FEATURE"},
    {49, "ERR_PDF_XREF_TABLE_FULL"},
    {50, "ERR_PDF_INCOMPATIBLE_VERSION"},
    {51, "ERR_PDF_UNSUPPORTED_VERSION"},
    {52, "ERR_PDF_WRONG_PASSWORD"},
    {53, "ERR_PDF_NO_SEC_HANDLER"},
    {54, "ERR_PDF_INCOMPATIBLE_SEC_HANDLER"},
    {55, "ERR_PS_STRUCTURE"},
    {56, "ERR_PS_SYNTAX"},
    {57, "ERR_PS_STACK_UNDERFLOW"},
    {58, "ERR_PS_STACK_OVERFLOW"},
    {59, "ERR_PS_TYPE_CHECK"},
    {60, "ERR_PS_RANGE_CHECK"},
    {61, "ERR_PS_UNDEFINED_RESULT"},
    {62, "ERR_XPS_STRUCTURE"},
    {63, "ERR_XPS_SYNTAX"},
    {64, "ERR_XPS_OBJECT_DAMAGED"},
    {65, "ERR_TEXT_UNSUPPORTED_ENCODING"},
    {66, "ERR_IMG_UNRECOGNIZED_FORMAT"},
    {67, "ERR_OCR_GENERAL"},
    {69, "ERR_OCR_ENGINE_LOAD"},
    {70, "ERR_OCR_ENGINE_MODULES"},
    {71, "ERR_OCR_IMAGE_LOAD"},
    {72, "ERR_OCR_IMAGE_PREPROCESSING"},
    {73, "ERR_OCR_PAGE_RECOGNITION"},
    {74, "ERR_OCR_PAGE_SYNTHESIS"},
    {75, "ERR_MS_OFFICE_MISSING"},
    {76, "ERR_MS_OFFICE_OLD"},
    {77, "ERR_MM_GENERAL_FAILURE"},
    {78, "ERR_MM_INCONSISTENCY"},
    {79, "ERR_MM_OUT_OF_RESOURCES"},
};

// Application codes by library code: index = the library's code. Each row starts at the
// code in its comment.
// clang-format off
constexpr std::int32_t kTolkToKax[] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,   // 0
    10, 11, 12, 13, 14, 15, 16, 17, 18, 19,  // 10
    20, 21, 23, 24, 25, 26, 43, 44, 45, 48,  // 20
    50, 51, 62, 63, 64, 66, 34, 32, 33, 36,  // 30
    37, 67, 1,  69, 70, 71, 72, 73, 74, 75,  // 40 (42 has no name)
    76,                                      // 50
};
// No value may occur twice here, because UnmapMoskErrorCode searches from value to index. The Tolk
// table is not bound by that and holds 1 at both index 1 and index 42. Example: library code 19
// gives 43, ERR_PDF_STRUCTURE.
constexpr std::int32_t kMoskToKax[] = {
    0,  1,  3,  4,  5,  6,  7,  8,  9,  10,  // 0
    11, 12, 14, 15, 16, 17, 21, 18, 22, 43,  // 10
    44, 45, 46, 47, 48, 49, 50, 51, 52, 53,  // 20
    54, 55, 56, 57, 58, 59, 60, 61, 66, 32,  // 30
    33, 34, 35, 36, 37, 38, 39, 40, 41, 77,  // 40
    78, 79,                                  // 50
};
// Agrees with the Mosk table for codes 0 to 16 and parts from it at 17, which is 65 here and 18
// there, so one table cannot serve both.
constexpr std::int32_t kFennToKax[] = {
    0,  1,  3,  4,  5,  6,  7,  8,  9,  10,  // 0
    11, 12, 14, 15, 16, 17, 21, 65, 32, 34,  // 10
    35, 36, 38,                              // 20
};
// clang-format on

template <std::size_t N>
std::int32_t MapCode(const std::int32_t (&table)[N], std::int32_t code) {
  // N is deduced from the array, so a table can grow without a change here. Negative codes and
  // codes from N upwards both end as ERR_UNKNOWN; for Fenn, with 23 entries, 23 is the first code
  // too high.
  return code >= 0 && static_cast<std::size_t>(code) < N ? table[code] : ERR_UNKNOWN;
}

// A null name gives a null QString, which callers see as empty.
QString LibraryName(const char* name) { return name ? QString::fromLatin1(name) : QString(); }

// The bracket opened here is closed by ErrorToText after the last entry. Every source without a
// case of its own gets the application's header.
QString OneLineHeader(ErrorSource source) {
  switch (source) {
    case ErrorSource::TextLibrary:
      return QStringLiteral("[Fenn error: ");
    case ErrorSource::Engine:
      return QStringLiteral("[Tolk error: ");
    case ErrorSource::PdfLibrary:
      return QStringLiteral("[Mosk error: ");
    default:
      return QStringLiteral("[Kax error: ");
  }
}

// Makes the same choice as OneLineHeader, so a new source needs a case in both switches.
QString MultiLineHeader(ErrorSource source) {
  switch (source) {
    case ErrorSource::TextLibrary:
      return QStringLiteral("Fenn error\n");
    case ErrorSource::Engine:
      return QStringLiteral("Tolk error\n");
    case ErrorSource::PdfLibrary:
      return QStringLiteral("Mosk error\n");
    default:
      return QStringLiteral("Kax error\n");
  }
}

}  // namespace

QString GetErrorName(std::int32_t code) {
  for (const ErrorCodeName& row : kErrorNames) {
    if (row.code == code) return QString::fromLatin1(row.name);
  }
  // Reached for codes without a row: 27 comes back as "27", so the number is not lost.
  return QString::number(code);
}

QString GetTolkErrorName(std::int32_t code) { return LibraryName(Tolk::GetErrorName(code)); }
QString GetMoskErrorName(std::int32_t code) { return LibraryName(Mosk::GetErrorName(code)); }
QString GetFennErrorName(std::int32_t code) { return LibraryName(Fenn::GetErrorName(code)); }

std::int32_t MapTolkErrorCode(std::int32_t code) { return MapCode(kTolkToKax, code); }
std::int32_t MapMoskErrorCode(std::int32_t code) { return MapCode(kMoskToKax, code); }
std::int32_t UnmapMoskErrorCode(std::int32_t code) {
  // Distinct library codes map to distinct application codes; the first match is the only one.
  for (std::size_t i = 0; i < std::size(kMoskToKax); ++i)
    if (kMoskToKax[i] == code) return static_cast<std::int32_t>(i);
  // ERR_UNKNOWN is 1, which is also the genuine answer for application code 1, so a caller cannot
  // tell the two apart. Application code 43 gives 19; code 2 is not in the table and gives 1.
  return ERR_UNKNOWN;
}
std::int32_t MapFennErrorCode(std::int32_t code) { return MapCode(kFennToKax, code); }

// Writes the header once, then the entries in index order. The header may name a library, yet
// codes are looked up in the application's table. With no entries the result is the bare header,
// plus the closing bracket in the one-line form.
QString ErrorToText(const Error& error, bool oneLine) {
  const int count = error.GetCount();
  // An error without entries reads source 0 from its empty entry 0.
  const ErrorSource source = error.GetSource(0);
  QString text = oneLine ? OneLineHeader(source) : MultiLineHeader(source);
  for (int i = 0; i < count; ++i) {
    const auto index = static_cast<std::uint8_t>(i);
    const QString line = QString::number(static_cast<std::uint32_t>(error.GetLine(index)));
    // Zero counts as no secondary code and its field is left out, as is an empty description.
    const std::int64_t secondary = error.GetSecondaryCode(index);
    const std::string description = error.GetDescription(index);
    if (oneLine) {
      if (i != 0) text += QStringLiteral("; ");
      // Entries are numbered from 1, and only when there are several: "[Kax error: #1: Code: …
      // Line: 12; #2: Code: … Line: 30]".
      if (count > 1) text += QLatin1Char('#') + QString::number(i + 1) + QLatin1Char(':');
      // Each field brings its own leading space, so a lone entry has two spaces after the header's
      // colon.
      text += QStringLiteral(" Code: ") + GetErrorName(error.GetCode(index));
      text += QStringLiteral(" Function: ") + EightBitToText(error.GetFunction(index));
      text += QStringLiteral(" Line: ") + line;
      if (secondary != 0) text += QStringLiteral(" SEC: ") + QString::number(secondary);
      if (!description.empty()) {
        text += QStringLiteral(" Description: \"") + EightBitToText(description) + QLatin1Char('"');
      }
    } else {
      // In this form each field ends its own line, so entries need no separator.
      if (count > 1) text += QLatin1Char('#') + QString::number(i + 1) + QLatin1Char('\n');
      text += QStringLiteral("Code:\t") + GetErrorName(error.GetCode(index)) + QLatin1Char('\n');
      text += QStringLiteral("Function:\t") + EightBitToText(error.GetFunction(index)) + QLatin1Char('\n');
      text += QStringLiteral("Line:\t") + line + QLatin1Char('\n');
      if (secondary != 0) text += QStringLiteral("SEC:\t") + QString::number(secondary) + QLatin1Char('\n');
      if (!description.empty()) {
        text += QStringLiteral("Description:\t") + EightBitToText(description) + QLatin1Char('\n');
      }
    }
  }
  if (oneLine) text += QLatin1Char(']');
  return text;
}

// The libraries print their records in these very forms, with their own code names.
QString TolkErrorToText(const Tolk::Error& error, bool oneLine) {
  return EightBitToText(oneLine ? error.ToString() : error.ToMultiLineString());
}

QString MoskErrorToText(const Mosk::Error& error, bool oneLine) {
  return EightBitToText(oneLine ? error.ToString() : error.ToMultiLineString());
}

QString FennErrorToText(const Fenn::Error& error, bool oneLine) {
  return EightBitToText(oneLine ? error.ToString() : error.ToMultiLineString());
}

QString EightBitToText(const char* text) {
  // A std::string must not be built from a null pointer, so null is answered before the other
  // overload takes over.
  if (!text) return QString();
  return EightBitToText(std::string(text));
}

QString EightBitToText(const std::string& text) {
  // Stateless makes a sequence cut off at the end count as an error instead of being held back for
  // a next call.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // decode() returns a proxy, and the conversion runs when that is assigned to a QString. With
  // auto here, hasError() would be asked before any byte was decoded.
  QString decoded = utf8.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
  if (!utf8.hasError()) return decoded;
  // The whole text is redone from its bytes: C3 A9 is valid UTF-8 and gives one "é" above, while a
  // lone E9 is not and gives "é" here.
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace Velmora::Kax
