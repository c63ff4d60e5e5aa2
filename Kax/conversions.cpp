#include "Kax/conversions.h"

#include "engine/base/error.h"
#include "pdf/error.h"
#include "pdf/util.h"
#include "textlib/error.h"

namespace Velmora::Kax {

namespace {

// The units of `text` before its first zero unit.
QStringView ConversionsBeforeZero(const QString& text) {
  const qsizetype zero = text.indexOf(QChar(u'\0'));
  return zero < 0 ? QStringView(text) : QStringView(text).left(zero);
}

}  // namespace

Kax::Error ErrorFromTolk(const Tolk::Error& error) { return Kax::Error(error); }
Kax::Error ErrorFromMosk(const Mosk::Error& error) { return Kax::Error(error); }
Kax::Error ErrorFromFenn(const Fenn::Error& error) { return Kax::Error(error); }

QString QStringFromUtf8(const Mosk::String& text) {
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
    return Mosk::String(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  }
}

Mosk::WString QStringToWString(const QString& text) {
  const QStringView units = ConversionsBeforeZero(text);
  return Mosk::WString(reinterpret_cast<const char16_t*>(units.utf16()),
                       static_cast<std::size_t>(units.size()));
}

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

void ParsePageRanges(PageRangeList& ranges, const QString& text, quint32 minimum, quint32 maximum) {
  ranges.clear();
  if (text.isEmpty()) return;
  // Qt reads the numbers in the C locale whatever the process locale, blanks around allowed.
  auto number = [&](const QString& piece, quint32& value) {
    bool ok = false;
    value = piece.toUInt(&ok, 10);
    return ok && value >= minimum && value <= maximum;
  };
  PageRangeList parsed;
  for (const QString& part : text.split(QLatin1Char(','))) {
    if (part.isEmpty()) return;
    const QStringList pieces = part.split(QLatin1Char('-'));
    if (pieces.size() > 2) return;
    quint32 first = 0;
    if (pieces[0].isEmpty() || !number(pieces[0], first)) return;
    quint32 last = first;
    if (pieces.size() == 2 && (pieces[1].isEmpty() || !number(pieces[1], last))) return;
    parsed.append({std::min(first, last), std::max(first, last)});
  }
  ranges = std::move(parsed);
}

}  // namespace Velmora::Kax
