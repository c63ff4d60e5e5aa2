/*
 * Flattens the editor's table structure into a string, so that a test can compare two states with
 * one equality check and print the text when it fails. CecDump visits the pages in order and joins
 * the blocks that CecDumpPage builds from each page's getters.
 */
#pragma once
// The custom spreadsheet structure of a document as stable text, read through the page
// wrappers, for comparisons before and after an edit. One block per page:
//
//   page 1 range 1-2 split 0 header - footer 700
//     section 0 72-100 skipped
//     section 1 100-400 columns 0:2 72:0 468:2 rows 130 160
#include <QString>
#include <QStringList>

#include "Kax/Wrappers/basicconversiondocument.h"
#include "Kax/Wrappers/basicconversionpage.h"

namespace Velmora::Kax::Testing {

// The number is only printed, never checked against the page, which must not be null.
inline QString CecDumpPage(BasicConversionPage* page, quint32 number) {
  QStringList lines;
  const CEC::PageRange range = page->GetRange();
  // The dash tells an unused band from one at position 0 and hides whatever position it still
  // holds.
  const auto band = [](bool used, qint32 position) { return used ? QString::number(position) : QStringLiteral("-"); };
  lines << QStringLiteral("page %1 range %2-%3 split %4 header %5 footer %6")
               .arg(number)
               .arg(range.first)
               .arg(range.last)
               .arg(int(page->GetSplitMode()))
               .arg(band(page->GetUseHeader(), page->GetHeaderPos()))
               .arg(band(page->GetUseFooter(), page->GetFooterPos()));
  const quint64 sections = page->GetNumberOfSections();
  for (quint64 s = 0; s < sections; ++s) {
    QString line = QStringLiteral("  section %1 %2-%3")
                       .arg(s)
                       .arg(page->GetSectionTopPos(s))
                       .arg(page->GetSectionBottomPos(s));
    // Column lines and rows of a skipped section stay out of the dump, so a change to them alone
    // goes unnoticed.
    if (page->IsSectionSkipped(s)) {
      lines << line + QStringLiteral(" skipped");
      continue;
    }
    line += QStringLiteral(" columns");
    const quint64 columns = page->GetNumberOfVerticalLines(s);
    for (quint64 c = 0; c < columns; ++c)
      line += QStringLiteral(" %1:%2").arg(page->GetVerticalLinePos(s, c)).arg(int(page->GetVerticalLineColumnType(s, c)));
    line += QStringLiteral(" rows");
    // The default number format keeps six significant digits: 130.0 prints as 130, 1234.567 as
    // 1234.57.
    for (double y : page->GetSectionHorizontalLinePositions(s)) line += QStringLiteral(" %1").arg(y);
    lines << line;
  }
  return lines.join('\n');
}

inline QString CecDump(BasicConversionDocument* document) {
  QStringList pages;
  const int count = document->GetPageCount();
  for (int n = 1; n <= count; ++n) {
    // Page numbers start at 1; a null page or one of another class is left out.
    if (auto* page = qobject_cast<BasicConversionPage*>(document->GetPage(quint32(n))))
      pages << CecDumpPage(page, quint32(n));
  }
  return pages.join('\n');
}

}  // namespace Velmora::Kax::Testing
