// The page-range parser and the text and list conversions.
#include "Kax/conversions.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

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

}  // namespace
