/*
 * Translates values between Qt and the engine libraries: errors, strings, string lists, page
 * ranges, paths and dash patterns. The functions are free and share no state, so they may be
 * called in any order. Strings are cut at their first zero unit in both directions, and the list
 * functions inherit that by converting each entry with the single-string ones. Paths change the
 * sign of y on the way in and again on the way out.
 */
#include "Kax/conversions.h"

#include "engine/base/error.h"
#include "pdf/error.h"
#include "pdf/util.h"
#include "textlib/error.h"

namespace Velmora::Kax {

namespace {

// The units of `text` before its first zero unit.
QStringView ConversionsBeforeZero(const QString& text) {
  // The view borrows the buffer of `text`, which must outlive it.
  const qsizetype zero = text.indexOf(QChar(u'\0'));
  return zero < 0 ? QStringView(text) : QStringView(text).left(zero);
}

}  // namespace

Kax::Error ErrorFromTolk(const Tolk::Error& error) { return Kax::Error(error); }
Kax::Error ErrorFromMosk(const Mosk::Error& error) { return Kax::Error(error); }
Kax::Error ErrorFromFenn(const Fenn::Error& error) { return Kax::Error(error); }

QString QStringFromUtf8(const Mosk::String& text) {
  // The length is passed explicitly, so the bytes need no terminator: "ab", a zero and "cd" give
  // "ab".
  const std::size_t zero = text.find('\0');
  return QString::fromUtf8(text.data(),
                           static_cast<qsizetype>(zero == Mosk::String::npos ? text.size() : zero));
}

QString QStringFromWString(const Mosk::WString& text) {
  const std::size_t zero = text.find(u'\0');
  return QString::fromUtf16(text.data(),
                            static_cast<qsizetype>(zero == Mosk::WString::npos ? text.size() : zero));
}

QString QStringFromWString(const std::u16string& text) {
  const std::size_t zero = text.find(u'\0');
  return QString::fromUtf16(text.data(),
                            static_cast<qsizetype>(zero == std::u16string::npos ? text.size() : zero));
}

Mosk::String QStringToUtf8(const QString& text) {
  const QStringView units = ConversionsBeforeZero(text);
  const std::u16string_view view(reinterpret_cast<const char16_t*>(units.utf16()),
                                 static_cast<std::size_t>(units.size()));
  try {
    return Mosk::Util::U16ToU8(view);
  } catch (const Mosk::Error&) {
    // An unpaired surrogate, which the library's converter refuses: Qt writes a replacement
    // character for it instead.
    const QByteArray bytes = units.toUtf8();
    // The size is given because the byte array is a local; the string is built before it goes
    // away.
    return Mosk::String(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  }
}

Mosk::WString QStringToWString(const QString& text) {
  const QStringView units = ConversionsBeforeZero(text);
  return Mosk::WString(reinterpret_cast<const char16_t*>(units.utf16()),
                       static_cast<std::size_t>(units.size()));
}

// Goes through UTF-8 first. When the code page conversion throws, the UTF-8 bytes are returned
// instead, and the caller is not told which of the two encodings it got.
Mosk::String QStringToCodePageString(const QString& text) {
  const Mosk::String utf8 = QStringToUtf8(text);
  try {
    return Mosk::Util::U8ToStr(std::string_view(utf8.data(), utf8.size()));
  } catch (const Mosk::Error&) {
    return utf8;
  }
}

std::u16string QStringToTolkWString(const QString& text) {
  const QStringView units = ConversionsBeforeZero(text);
  return std::u16string(reinterpret_cast<const char16_t*>(units.utf16()),
                        static_cast<std::size_t>(units.size()));
}

QStringList WStringListToQStringList(const MoskWStringList& list) {
  QStringList result;
  result.reserve(static_cast<qsizetype>(list.size()));
  for (const Mosk::WString& text : list) result.append(QStringFromWString(text));
  return result;
}

MoskWStringList QStringListToWStringList(const QStringList& list) {
  MoskWStringList result;
  for (const QString& text : list) result.push_back(QStringToWString(text));
  return result;
}

// All or nothing: any bad part leaves `ranges` empty, as does an empty text. With limits 1 and 10,
// "3-1,5" gives {1,3} and {5,5}, while "1,,2", "4-" and "11" give nothing. Ranges keep the order
// of the text and are neither merged nor checked for overlap.
void ParsePageRanges(PageRangeList& ranges, const QString& text, quint32 minimum, quint32 maximum) {
  ranges.clear();
  if (text.isEmpty()) return;
  // Qt reads the numbers in the C locale whatever the process locale, blanks around allowed.
  auto number = [&](const QString& piece, quint32& value) {
    bool ok = false;
    value = piece.toUInt(&ok, 10);
    // toUInt also clears `ok` for signs it can't take and numbers too large for 32 bits, so
    // overflow is refused rather than wrapped.
    return ok && value >= minimum && value <= maximum;
  };
  // Collected apart from `ranges`, so that an early return can't leave half a list behind.
  PageRangeList parsed;
  for (const QString& part : text.split(QLatin1Char(','))) {
    if (part.isEmpty()) return;
    const QStringList pieces = part.split(QLatin1Char('-'));
    if (pieces.size() > 2) return;
    quint32 first = 0;
    if (pieces[0].isEmpty() || !number(pieces[0], first)) return;
    // A single number is a range of one page.
    quint32 last = first;
    if (pieces.size() == 2 && (pieces[1].isEmpty() || !number(pieces[1], last))) return;
    parsed.append({std::min(first, last), std::max(first, last)});
  }
  ranges = std::move(parsed);
}

// PDF's y axis points up and Qt's points down, hence the negated y: (10, 20) becomes (10, -20).
// Only the sign changes; scaling and shifting to a page height are left to the caller.
QPainterPath PathToQPainterPath(const Mosk::DAL::Path& path) {
  QPainterPath out;
  for (std::uint32_t i = 0; i < path.GetNumberOfElements(); ++i) {
    const Mosk::DAL::PathElementPtr element = path.GetElement(i);
    switch (element->GetType()) {
      case Mosk::DAL::PathElement::MOVE_TO: {
        const auto& move = static_cast<const Mosk::DAL::ElementMoveTo&>(*element);
        out.moveTo(move.x, -move.y);
        break;
      }
      case Mosk::DAL::PathElement::LINE_TO: {
        const auto& line = static_cast<const Mosk::DAL::ElementLineTo&>(*element);
        out.lineTo(line.x, -line.y);
        break;
      }
      case Mosk::DAL::PathElement::CUBIC_TO: {
        const auto& cubic = static_cast<const Mosk::DAL::ElementCubicTo&>(*element);
        out.cubicTo(cubic.x1, -cubic.y1, cubic.x2, -cubic.y2, cubic.x3, -cubic.y3);
        break;
      }
      // QPainterPath has no element type for this; it adds a line to the subpath's start where one
      // is needed.
      case Mosk::DAL::PathElement::CLOSE_SUB_PATH:
        out.closeSubpath();
        break;
      default:
        break;
    }
  }
  return out;
}

Mosk::DAL::Path QPainterPathToPath(const QPainterPath& path) {
  Mosk::DAL::Path out;
  const int count = path.elementCount();
  for (int i = 0; i < count; ++i) {
    const QPainterPath::Element element = path.elementAt(i);
    switch (element.type) {
      case QPainterPath::MoveToElement:
        out.MoveTo(element.x, -element.y);
        break;
      case QPainterPath::LineToElement: {
        const QPainterPath::Element first = path.elementAt(0);
        if (i > 0 && element.x == first.x && element.y == first.y)
          out.CloseSubPath();
        else
          out.LineTo(element.x, -element.y);
        break;
      }
      case QPainterPath::CurveToElement:
        // Qt stores a cubic as three elements: the first control point, then two data elements
        // with the second control point and the end. They are consumed together, and the loop's
        // own increment moves past the last one.
        if (i + 2 < count && path.elementAt(i + 2).type == QPainterPath::CurveToDataElement) {
          const QPainterPath::Element c2 = path.elementAt(i + 1);
          const QPainterPath::Element end = path.elementAt(i + 2);
          out.CubicTo({element.x, -element.y}, {c2.x, -c2.y}, {end.x, -end.y});
          i += 2;
        } else if (i + 1 < count) {
          // Only one data element: the first control point serves as the second as well.
          const QPainterPath::Element end = path.elementAt(i + 1);
          out.CubicTo({element.x, -element.y}, {element.x, -element.y}, {end.x, -end.y});
          i += 1;
        }
        break;
      default:
        // A data element met on its own.
        break;
    }
  }
  return out;
}

// Qt pens want dash and gap in pairs. An odd pattern is repeated once, which draws the same line
// as cycling through it: {3} becomes {3, 3}, and {1, 2, 3} becomes {1, 2, 3, 1, 2, 3}. An empty
// pattern counts as even and comes back empty.
std::vector<double> MakeDashPatternEven(const std::vector<double>& pattern) {
  if (pattern.size() % 2 == 0) return pattern;
  std::vector<double> even(pattern);
  // Copies from `pattern`, not from `even`, since a vector can't insert a range of its own
  // elements.
  even.insert(even.end(), pattern.begin(), pattern.end());
  return even;
}

}  // namespace Velmora::Kax
