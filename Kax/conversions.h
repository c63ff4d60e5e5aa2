#pragma once
// Conversions between the application's Qt values and the libraries' strings, lists and error
// records, and the parser of the page-range text the user types. Pure functions, callable from
// any thread. Text conversions stop at the first zero unit of their input.
#include <QPainterPath>
#include <QString>
#include <QStringList>
#include <QVector>
#include <string>
#include <utility>
#include <vector>

#include "Kax/error.h"
#include "pdf/dal/path.h"
#include "pdf/string.h"

namespace Velmora::Kax {

using MoskWStringList = std::vector<Mosk::WString, Mosk::Memory::Allocator<Mosk::WString>>;
using PageRangeList = QVector<std::pair<quint32, quint32>>;

Kax::Error ErrorFromTolk(const Tolk::Error& error);
Kax::Error ErrorFromMosk(const Mosk::Error& error);
Kax::Error ErrorFromFenn(const Fenn::Error& error);

// UTF-8 bytes up to the first zero byte.
QString QStringFromUtf8(const Mosk::String& text);
// UTF-16 units up to the first zero unit.
QString QStringFromWString(const Mosk::WString& text);
QString QStringFromWString(const std::u16string& text);
Mosk::String QStringToUtf8(const QString& text);
Mosk::WString QStringToWString(const QString& text);
// UTF-8, then the PDF library's 8-bit text: the form a PDF password is given in.
Mosk::String QStringToCodePageString(const QString& text);
std::u16string QStringToTolkWString(const QString& text);
QStringList WStringListToQStringList(const MoskWStringList& list);
MoskWStringList QStringListToWStringList(const QStringList& list);

// The library's paths are in PDF space (y upwards), Qt's with y downwards: both ways each
// point's y is negated. A line back to the path's very first point becomes a close-subpath.
QPainterPath PathToQPainterPath(const Mosk::DAL::Path& path);
Mosk::DAL::Path QPainterPathToPath(const QPainterPath& path);
// A PDF dash array of odd length repeated once, so that dashes and gaps alternate.
std::vector<double> MakeDashPatternEven(const std::vector<double>& pattern);

// Fills `ranges` with the (first, last) pairs of a text such as "1-3, 5" whose numbers all lie
// in minimum..maximum, in text order; a range written backwards is turned round. An empty or
// wrong text leaves the list empty.
void ParsePageRanges(PageRangeList& ranges, const QString& text, quint32 minimum, quint32 maximum);

}  // namespace Velmora::Kax
