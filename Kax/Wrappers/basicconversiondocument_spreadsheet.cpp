// The custom spreadsheet mode of the document: switching it on and off, the page-range
// questions, templates, the normalisation of the engine's structure into the shape the editor
// draws, the table preview model; and the text search of the views.
#include <QDir>
#include <cmath>
#include <utility>
#include <vector>

#include "Kax/Conversion/progressmonitor.h"
#include "Kax/CustomExcelConversion/cecconverters.h"
#include "Kax/Wrappers/basicconversiondocument.h"
#include "Kax/Wrappers/basicconversionpage.h"
#include "Kax/conversions.h"
#include "engine/base/xml.h"
#include "engine/document/document.h"
#include "engine/document/page.h"

#define KAX_SPREADSHEET_SITE(name) \
  ::Velmora::Kax::EngineCallSite { __FILE__, __LINE__, "Velmora::Kax::BasicConversionDocument::" name }

namespace Velmora::Kax {

namespace {

constexpr std::int32_t kSkipColumn = 2;

bool SheetCancelled(ProgressMonitor* monitor) { return monitor && monitor->IsCancelled(); }

Tolk::ProgressMonitor* SheetEngineMonitor(ProgressMonitor* monitor) {
  return monitor ? monitor->GetTolkProgressMonitor() : nullptr;
}

// The engine's grouping for the editor's mode.
std::int32_t SheetGrouping(int mode) {
  switch (mode) {
    case 0:
      return 1;
    case 1:
      return 2;
    case 2:
      return 3;
    default:
      return 0;
  }
}

std::u16string SheetPath(const QString& path) { return QStringToTolkWString(QDir::toNativeSeparators(path)); }

// Inserts a skipped section at `index` of the engine page: below the last section it is a
// band from the page bottom (or one unit below the last top); otherwise a strip one unit high
// at the top of section `index`, whose column lines and row settings move down with its band.
void SheetInsertSkippedSection(Tolk::Page& page, std::uint32_t index) {
  const std::uint32_t count = page.GetNumberOfSections();
  if (index < count) {
    const std::int32_t top = page.GetSectTopPos(index) + 1;
    page.AddSection(top);
    // A section one unit high has a neighbour at that top already: it becomes the strip itself.
    if (page.GetNumberOfSections() == count) {
      page.SetVertLines(index, {{0, kSkipColumn}});
      return;
    }
    page.SetVertLines(index + 1, page.GetVertLines(index));
    if (!page.IsCustHorLinesEnabled()) {
      std::int32_t mode = 0, key = 0, shift = 0;
      page.GetHorLinesCalcParams(index, mode, key, shift);
      page.SetHorLinesCalcParams(index + 1, mode, key, shift);
      page.SetHorLinesCalcParams(index, 0, 0, 0);
    }
  } else {
    const std::int32_t below = page.GetSectTopPos(index - 1) + 1;
    const std::int32_t height = static_cast<std::int32_t>(page.GetHeight(true));
    page.AddSection(below < height ? height : below);
  }
  page.SetVertLines(index, {{0, kSkipColumn}});
}

// Inserts a skip column at line `index` of section `section`: at the right edge a skip line at
// the page width (or one unit right of the last line); otherwise the column starting at line
// `index` becomes a skip column one unit wide, and its type goes on from a new line. A key
// column of the row calculation at or right of the insertion stays on its data column.
void SheetInsertSkipColumn(Tolk::Page& page, std::uint32_t section, std::uint32_t index) {
  const std::uint32_t count = page.GetNumberOfVertLines(section);
  if (index >= count) {
    const std::int32_t right = page.GetVertLinePos(section, count - 1) + 1;
    const std::int32_t width = static_cast<std::int32_t>(page.GetWidth(true));
    page.AddVertLine(section, right < width ? width : right, kSkipColumn);
    return;
  }
  const bool keyed = !page.IsCustHorLinesEnabled() && page.GetHorLinesCalcMode(section) == 2;
  const std::int32_t key = keyed ? page.GetHorLinesCalcKeyColumn(section) : 0;
  const std::int32_t type = page.GetVertLineColumnType(section, index);
  page.AddVertLine(section, page.GetVertLinePos(section, index) + 1, type);
  page.SetVertLineColumnType(section, index, kSkipColumn);
  if (keyed && key >= static_cast<std::int32_t>(index) && page.GetHorLinesCalcKeyColumn(section) != key + 1)
    page.SetHorLinesCalcKeyColumn(section, key + 1);
}

// Normalises the structure of one page range through its first page.
void SheetNormalizePage(Tolk::Page& page) {
  if (page.GetNumberOfSections() == 0) return;
  if (!page.IsSkippedSection(0)) SheetInsertSkippedSection(page, 0);
  const std::uint32_t last = page.GetNumberOfSections() - 1;
  if (!page.IsSkippedSection(last)) SheetInsertSkippedSection(page, last + 1);

  // Skipped and table sections alternate: neighbouring skipped bands merge, and a skipped strip
  // goes between neighbouring tables.
  bool previousSkipped = false;
  for (std::uint32_t i = 0; i < page.GetNumberOfSections();) {
    if (page.IsSkippedSection(i)) {
      if (i > 0 && previousSkipped) {
        page.DeleteSection(i);
      } else {
        ++i;
      }
      previousSkipped = true;
    } else {
      if (i > 0 && !previousSkipped) {
        SheetInsertSkippedSection(page, i);
        ++i;
      }
      ++i;
      previousSkipped = false;
    }
  }

  for (std::uint32_t j = 0; j < page.GetNumberOfSections(); ++j) {
    if (page.IsSkippedSection(j)) continue;
    if (page.GetVertLineColumnType(j, 0) != kSkipColumn) SheetInsertSkipColumn(page, j, 0);
    const std::uint32_t lines = page.GetNumberOfVertLines(j);
    if (page.GetVertLineColumnType(j, lines - 1) != kSkipColumn) SheetInsertSkipColumn(page, j, lines);
  }
}

}  // namespace

// Simple engine questions and changes.

bool BasicConversionDocument::IsInCustomSpreadsheetMode(Kax::Error* err) {
  if (!m_mayBeInSpreadsheetMode) {
    if (err) err->Clear();
    return false;
  }
  return CallEngine(KAX_SPREADSHEET_SITE("IsInCustomSpreadsheetMode"), err, false,
                    [](Tolk::Document& document) { return document.IsCustSpreadsheetModeEnabled(); });
}

void BasicConversionDocument::DeactivateCustomSpreadsheetMode(Kax::Error* err) {
  CallEngine(KAX_SPREADSHEET_SITE("DeactivateCustomSpreadsheetMode"), err, true, [](Tolk::Document& document) {
    document.DisableCustSpreadsheetMode();
    return true;
  });
}

void BasicConversionDocument::CopyPageStructure(quint32 sourcePage, CEC::PageRange target, Kax::Error* err) {
  CallEngine(KAX_SPREADSHEET_SITE("CopyPageStructure"), err, true, [&](Tolk::Document& document) {
    document.CopyPageStructure(sourcePage, Tolk::PageRange{target.first, target.last});
    return true;
  });
}

bool BasicConversionDocument::ExcludePagesFromTheRange(CEC::PageRange range, bool keepStructure,
                                                       Kax::Error* err) {
  return CallEngine(KAX_SPREADSHEET_SITE("ExcludePagesFromTheRange"), err, false, [&](Tolk::Document& document) {
    return document.ExcludePagesFromTheRange(Tolk::PageRange{range.first, range.last}, keepStructure);
  });
}

CEC::PageRange BasicConversionDocument::GetPageRange(quint32 pageNumber, Kax::Error* err) {
  return CallEngine(KAX_SPREADSHEET_SITE("GetPageRange"), err, CEC::PageRange(), [&](Tolk::Document& document) {
    const Tolk::PageRange range = document.GetPageRange(pageNumber);
    return CEC::PageRange{range.first, range.last};
  });
}

bool BasicConversionDocument::IsPageFirstInRange(quint32 pageNumber, Kax::Error* err) {
  return CallEngine(KAX_SPREADSHEET_SITE("IsPageFirstInRange"), err, false,
                    [&](Tolk::Document& document) { return document.IsPageFirstInRange(pageNumber); });
}

bool BasicConversionDocument::IsPageLastInRange(quint32 pageNumber, Kax::Error* err) {
  return CallEngine(KAX_SPREADSHEET_SITE("IsPageLastInRange"), err, false,
                    [&](Tolk::Document& document) { return document.IsPageLastInRange(pageNumber); });
}

void BasicConversionDocument::ApplySpreadsheetSelection(Kax::Error* err) {
  ApplySelection(KAX_SPREADSHEET_SITE("ApplySpreadsheetSelection"), err);
}

// The mode.

void BasicConversionDocument::ActivateCustomSpreadsheetMode(int mode, ProgressMonitor* monitor, Kax::Error* err) {
  if (err) err->Clear();
  if (!m_conversionDocument || SheetCancelled(monitor)) return;
  m_mayBeInSpreadsheetMode = true;
  const bool entered =
      CallEngine(KAX_SPREADSHEET_SITE("ActivateCustomSpreadsheetMode"), err, false, [&](Tolk::Document& document) {
        document.EnableCustSpreadsheetMode(SheetGrouping(mode), SheetEngineMonitor(monitor));
        return true;
      });
  if (entered) NormalizeCSStructuresForKax(monitor, err);
}

void BasicConversionDocument::NormalizeCSStructuresForKax(ProgressMonitor* monitor, Kax::Error* err) {
  if (err) err->Clear();
  if (!m_conversionDocument || SheetCancelled(monitor)) return;
  try {
    LockableGuard guard(this);
    Tolk::Document& document = *m_conversionDocument;
    if (!document.IsCustSpreadsheetModeEnabled()) return;
    // The pages of a range share one structure: only its first page is touched.
    for (std::uint32_t n = 1; n <= document.GetNumberOfPages(); n = document.GetPageRange(n).last + 1) {
      SheetNormalizePage(*document.GetPage(n));
    }
  } catch (...) {
    ReportEngineFailure(KAX_SPREADSHEET_SITE("NormalizeCSStructuresForKax"), err, EngineCallForm::Query);
  }
}

// Templates. The engine reads and writes the structure; the options go on the same root.

void BasicConversionDocument::LoadCustomExcelTemplate(const QString& path, ProgressMonitor* monitor,
                                                      Kax::Error* err) {
  if (err) err->Clear();
  if (!m_conversionDocument) return;
  try {
    Tolk::XML::Doc file(SheetPath(path), Tolk::XML::Doc::FromFile{});
    const Tolk::XML::Node root = Tolk::Document::GetTemplateRootNode(file);
    if (SheetCancelled(monitor)) return;
    m_mayBeInSpreadsheetMode = true;
    {
      LockableGuard guard(this);
      Tolk::Options options = m_conversionDocument->GetOptions();
      if (options.Load(root)) m_conversionDocument->SetOptions(options);
      m_conversionDocument->LoadTemplate(root, SheetEngineMonitor(monitor));
    }
  } catch (...) {
    ReportEngineFailure(KAX_SPREADSHEET_SITE("LoadCustomExcelTemplate"), err, EngineCallForm::Query);
    return;
  }
  NormalizeCSStructuresForKax(monitor, err);
  if (!SheetCancelled(monitor)) emit CECTemplateLoaded();
}

void BasicConversionDocument::SaveCustomExcelTemplate(const QString& path, ProgressMonitor* monitor,
                                                      Kax::Error* err) {
  if (err) err->Clear();
  if (!m_conversionDocument) return;
  try {
    Tolk::XML::Doc file;
    Tolk::XML::Node root;
    Tolk::Document::CreateTemplateDoc(file, root);
    if (SheetCancelled(monitor)) return;
    {
      LockableGuard guard(this);
      m_conversionDocument->GetOptions().Save(root, true);
      m_conversionDocument->SaveTemplate(root, false, SheetEngineMonitor(monitor));
    }
    if (SheetCancelled(monitor)) return;
    file.Save(SheetPath(path));
  } catch (...) {
    ReportEngineFailure(KAX_SPREADSHEET_SITE("SaveCustomExcelTemplate"), err, EngineCallForm::Query);
    return;
  }
  emit CECTemplateSaved();
}

// The table preview.

void BasicConversionDocument::RefreshTablePreview() {
  QVector<TablePreview> previews;
  const auto add = [&](quint32 number) {
    auto* page = dynamic_cast<BasicConversionPage*>(GetPage(number));
    if (!page) return;
    TablePreview preview = page->GetTablePreview();
    if (!preview.isEmpty()) previews.append(std::move(preview));
  };
  if (m_viewState->limitPreviewToCurrentPage) {
    add(GetCurrentPageNo());
  } else {
    for (int n = 1; n <= GetPageCount(); ++n) add(static_cast<quint32>(n));
  }
  if (!m_excelPreviewModel) m_excelPreviewModel = new ExcelPreviewModel(this);
  m_excelPreviewModel->LoadTablePreview(previews);
  emit TablePreviewChanged(this);
}

// Text search.

void BasicConversionDocument::ResetSearch(Kax::Error* err) {
  CallEngine(KAX_SPREADSHEET_SITE("ResetSearch"), err, true, [](Tolk::Document& document) {
    document.ResetTextSearch();
    return true;
  });
}

bool BasicConversionDocument::Search(quint32& pageNumber, const QString& text, bool wholeWords,
                                     bool caseSensitive, Tolk::ProgressMonitor* progress, QRectF& rect,
                                     Kax::Error* err) {
  if (err) err->Clear();
  if (!m_conversionDocument) return false;
  try {
    const std::u16string wide = QStringToTolkWString(text);
    std::uint32_t page = pageNumber;
    double left = 0, top = 0, right = 0, bottom = 0;
    bool found = false;
    {
      LockableGuard guard(this);
      found = m_conversionDocument->FindText(page, wide, caseSensitive, wholeWords, progress, left, top, right,
                                             bottom);
    }
    if (!found) return false;
    if (auto* hitPage = dynamic_cast<BasicConversionPage*>(GetPage(page))) {
      const QPointF first = hitPage->TolkPointToScenePoint(left, top);
      const QPointF second = hitPage->TolkPointToScenePoint(right, bottom);
      rect = QRectF(first, QSizeF(second.x() - first.x(), second.y() - first.y())).normalized();
    }
    pageNumber = page;
    return true;
  } catch (...) {
    ReportEngineFailure(KAX_SPREADSHEET_SITE("Search"), err, EngineCallForm::Query);
    return false;
  }
}

}  // namespace Velmora::Kax
