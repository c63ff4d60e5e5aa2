// The page-range parser and the text and list conversions.
#include "Kax/conversions.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QIODevice>
#include <QLocale>
#include <QPainterPath>
#include <QStringList>
#include <clocale>
#include <string>
#include <tuple>
#include <vector>

#include "engine/base/error.h"
#include "pdf/error.h"
#include "textlib/error.h"

namespace {

namespace Kax = Velmora::Kax;

void ConversionsCheckRanges() {
  const struct {
    const char* text;
    Kax::PageRangeList ranges;
  } cases[] = {
      {"1-3,5", {{1, 3}, {5, 5}}},
      {"7-4", {{4, 7}}},
      {"2,2", {{2, 2}, {2, 2}}},
      {"3-3", {{3, 3}}},
      {"1, 5", {{1, 1}, {5, 5}}},
      {" 2 - 4 ,10", {{2, 4}, {10, 10}}},
      {"", {}},
      {"1,,3", {}},
      {"1,", {}},
      {"-5", {}},
      {"5-", {}},
      {"1-2-3", {}},
      {"0", {}},
      {"11", {}},
      {"4-12", {}},
      {"abc", {}},
      {"1.5", {}},
      {"1,5", {{1, 1}, {5, 5}}},
  };
  for (const auto& c : cases) {
    Kax::PageRangeList ranges{{9, 9}};
    Kax::ParsePageRanges(ranges, QString::fromUtf8(c.text), 1, 10);
    EXPECT_EQ(ranges, c.ranges) << '"' << c.text << '"';
  }
}

TEST(KaxConversionsTest, PageRanges) { ConversionsCheckRanges(); }

TEST(KaxConversionsTest, PageRangesUnderAGermanLocale) {
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  ConversionsCheckRanges();
  QLocale::setDefault(QLocale::c());
  std::setlocale(LC_ALL, previous.c_str());
}

TEST(KaxConversionsTest, TextStopsAtTheFirstZeroUnit) {
  const QString withZero = QStringLiteral("ab") + QChar(u'\0') + QStringLiteral("cd");
  EXPECT_EQ(Kax::QStringToWString(withZero), Velmora::Mosk::WString(u"ab"));
  EXPECT_EQ(Kax::QStringToTolkWString(withZero), std::u16string(u"ab"));
  EXPECT_EQ(Kax::QStringToUtf8(withZero), Velmora::Mosk::String("ab"));
  EXPECT_EQ(Kax::QStringFromWString(Velmora::Mosk::WString(u"x\0y", 3)), QStringLiteral("x"));
  EXPECT_EQ(Kax::QStringFromWString(std::u16string(u"x\0y", 3)), QStringLiteral("x"));
  EXPECT_EQ(Kax::QStringFromUtf8(Velmora::Mosk::String("\xc3\xa4\0z", 4)), QString::fromUtf8("\xc3\xa4"));

  const QString umlaut = QString::fromUtf8("\xc3\xa4\xe2\x82\xac");  // ä€
  EXPECT_EQ(Kax::QStringToUtf8(umlaut), Velmora::Mosk::String("\xc3\xa4\xe2\x82\xac"));
  EXPECT_EQ(Kax::QStringFromUtf8(Kax::QStringToUtf8(umlaut)), umlaut);
  // The PDF library's 8-bit text: ä is 0xE4, the euro sign has no byte.
  EXPECT_EQ(Kax::QStringToCodePageString(umlaut), Velmora::Mosk::String("\xe4?"));

  const Kax::MoskWStringList list =
      Kax::QStringListToWStringList({QStringLiteral("one"), withZero, QString()});
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1], Velmora::Mosk::WString(u"ab"));
  EXPECT_EQ(Kax::WStringListToQStringList(list), (QStringList{"one", "ab", ""}));

  EXPECT_EQ(Kax::ErrorFromTolk(Velmora::Tolk::Error("F", 36, 3)).GetSource(), Kax::ErrorSource::Engine);
  EXPECT_EQ(Kax::ErrorFromMosk(Velmora::Mosk::Error(18, "M", 1)).GetSource(), Kax::ErrorSource::PdfLibrary);
  EXPECT_EQ(Kax::ErrorFromFenn(Velmora::Fenn::Error(17, "N", 1)).GetSource(), Kax::ErrorSource::TextLibrary);
}

// The library path as "M x y", "L x y", "C x1 y1 x2 y2 x3 y3" and "Z", space-separated.
std::string ConversionsLibraryPathText(const Velmora::Mosk::DAL::Path& path) {
  namespace DAL = Velmora::Mosk::DAL;
  QStringList parts;
  for (std::uint32_t i = 0; i < path.GetNumberOfElements(); ++i) {
    const DAL::PathElementPtr e = path.GetElement(i);
    switch (e->GetType()) {
      case DAL::PathElement::MOVE_TO: {
        const auto& m = static_cast<const DAL::ElementMoveTo&>(*e);
        parts << QString("M %1 %2").arg(m.x).arg(m.y);
        break;
      }
      case DAL::PathElement::LINE_TO: {
        const auto& l = static_cast<const DAL::ElementLineTo&>(*e);
        parts << QString("L %1 %2").arg(l.x).arg(l.y);
        break;
      }
      case DAL::PathElement::CUBIC_TO: {
        const auto& c = static_cast<const DAL::ElementCubicTo&>(*e);
        parts << QString("C %1 %2 %3 %4 %5 %6").arg(c.x1).arg(c.y1).arg(c.x2).arg(c.y2).arg(c.x3).arg(c.y3);
        break;
      }
      default:
        parts << "Z";
    }
  }
  return parts.join(' ').toStdString();
}

// The Qt path's elements: "m x y", "l x y", "c x y" (curve-to), "d x y" (curve data).
std::string ConversionsQtPathText(const QPainterPath& path) {
  QStringList parts;
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    const char* kind = e.type == QPainterPath::MoveToElement    ? "m"
                       : e.type == QPainterPath::LineToElement  ? "l"
                       : e.type == QPainterPath::CurveToElement ? "c"
                                                                : "d";
    parts << QString("%1 %2 %3").arg(kind).arg(e.x).arg(e.y);
  }
  return parts.join(' ').toStdString();
}

TEST(KaxConversionsTest, PathsBothWays) {
  // A triangle closed by a line back to its start.
  QPainterPath triangle;
  triangle.moveTo(10, 20);
  triangle.lineTo(50, 20);
  triangle.lineTo(30, 60);
  triangle.lineTo(10, 20);
  const Velmora::Mosk::DAL::Path library = Kax::QPainterPathToPath(triangle);
  EXPECT_EQ(ConversionsLibraryPathText(library), "M 10 -20 L 50 -20 L 30 -60 Z");
  // Qt's closeSubpath ends in a line to the start: the y values are back as they were.
  EXPECT_EQ(ConversionsQtPathText(Kax::PathToQPainterPath(library)), "m 10 20 l 50 20 l 30 60 l 10 20");

  QPainterPath curve;
  curve.moveTo(0, 0);
  curve.cubicTo(1, 2, 3, 4, 5, 6);
  EXPECT_EQ(ConversionsLibraryPathText(Kax::QPainterPathToPath(curve)), "M 0 0 C 1 -2 3 -4 5 -6");
  EXPECT_EQ(ConversionsQtPathText(Kax::PathToQPainterPath(Kax::QPainterPathToPath(curve))),
            "m 0 0 c 1 2 d 3 4 d 5 6");

  // A curve-to followed by a single data element (as a stream may hold it) takes its own
  // point as both controls; one with none at the end of the path adds nothing.
  const auto fromStream = [](const std::vector<std::tuple<int, double, double>>& elements) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(elements.size());
    for (const auto& [type, x, y] : elements) out << qint32(type) << x << y;
    // The start of the current subpath, then the fill rule.
    out << qint32(0) << qint32(Qt::OddEvenFill);
    QDataStream in(bytes);
    QPainterPath path;
    in >> path;
    return path;
  };
  const QPainterPath shortCurve = fromStream({{QPainterPath::MoveToElement, 0, 0},
                                              {QPainterPath::CurveToElement, 1, 2},
                                              {QPainterPath::CurveToDataElement, 5, 6},
                                              {QPainterPath::LineToElement, 7, 8},
                                              {QPainterPath::CurveToElement, 9, 9}});
  ASSERT_EQ(shortCurve.elementCount(), 5);
  EXPECT_EQ(ConversionsLibraryPathText(Kax::QPainterPathToPath(shortCurve)), "M 0 0 C 1 -2 1 -2 5 -6 L 7 -8");
}

TEST(KaxConversionsTest, DashPatternsAreMadeEven) {
  EXPECT_EQ(Kax::MakeDashPatternEven({3}), (std::vector<double>{3, 3}));
  EXPECT_EQ(Kax::MakeDashPatternEven({3, 2}), (std::vector<double>{3, 2}));
  EXPECT_EQ(Kax::MakeDashPatternEven({}), std::vector<double>{});
  EXPECT_EQ(Kax::MakeDashPatternEven({1, 2, 3}), (std::vector<double>{1, 2, 3, 1, 2, 3}));
}

}  // namespace
