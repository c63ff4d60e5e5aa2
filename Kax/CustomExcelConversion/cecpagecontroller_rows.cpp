// The page controller's row lines: the table items' row edges are copied from the conversion
// page, cleared when row lines are hidden, and reloaded after the row lines of sections were
// recounted on the document's worker.
#include "Kax/Conversion/progressdialog.h"
#include "Kax/CustomExcelConversion/cecoperationdata.h"
#include "Kax/CustomExcelConversion/cecpagecontroller.h"
#include "Kax/CustomExcelConversion/cectablegraphicsitem.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Wrappers/basicconversiondocument.h"
#include "Kax/Wrappers/basicconversionpage.h"
#include "Kax/error.h"
#include "Kax/messageslogger.h"

namespace Velmora::Kax {

namespace {

#define KAX_CEC_ROWS_TRACE(name) \
  LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::CECPageController::" name))

// Whether the document shows row lines: its settings say so.
bool RowLinesShownFor(BasicConversionPage* page) {
  // The cast gives null for a null document or one of another kind, and such a page counts as not
  // showing row lines.
  auto* document = page ? dynamic_cast<BasicConversionDocument*>(page->GetDocument()) : nullptr;
  return document && document->GetCustomSpreadsheetViewState()->horizontalLinesShown;
}

}  // namespace

void CECPageController::ClearHorizontalLinesFromTable(CECTableGraphicsItem* table) {
  if (!table) return;
  while (table->GetNumberOfLines(CEC::RowLine) > 2) table->RemoveLineAt(CEC::RowLine, 1);
}

// Rebuilds the row edges of one item from the positions the page holds for its section. Positions
// are in page coordinates and end up as y values in the table's own coordinates.
void CECPageController::ReloadHorizontalLinesForTable(CECTableGraphicsItem* table, Error* error) {
  KAX_CEC_ROWS_TRACE("ReloadHorizontalLinesForTable");
  BasicConversionPage* page = Page();
  if (!page || !table) return;
  // Cleared before the read, so that an error leaves the table with its outer edges and no
  // outdated rows. The error is only noticed when the caller passed a non-null pointer.
  ClearHorizontalLinesFromTable(table);
  const QVector<double> positions = page->GetSectionHorizontalLinePositions(table->GetSectionNumber(), error);
  if (error && !error->IsEmpty()) {
    KAX_CEC_ROWS_TRACE("ReloadHorizontalLinesForTable") << "end";
    return;
  }
  ClearHorizontalLinesFromTable(table);
  Error local;
  // A local error stands in for a null one, so a failed rotation query stops the reload even when
  // the caller does not want the details.
  Error* report = error ? error : &local;
  const int rotation = page->GetTolkRotation(report);
  if (!report->IsEmpty()) return;
  // At 0 and 180 a row position lies along the page's y axis. At other values, such as 90 or 270,
  // it lies along x.
  const bool acrossX = rotation != 0 && rotation != 180;
  for (const double position : positions) {
    const QPointF inPage = acrossX ? QPointF(pageItem_->MapPointFromPage(QPointF(position, 0)).x(), 0)
                                   : QPointF(0, pageItem_->MapPointFromPage(QPointF(0, position)).y());
    // Only one coordinate carries the position and the other stays 0. Mapping from the page item
    // into the table turns either one into the table's y.
    table->AddRowEdge(table->mapFromItem(pageItem_, inPage).y());
  }
  table->update();
  KAX_CEC_ROWS_TRACE("ReloadHorizontalLinesForTable") << "end";
}

// Looks the item up by section number. A section without an item on this page, such as a skipped
// one, is passed over.
void CECPageController::ReloadHorizontalLinesForTable(quint64 section, Error* error) {
  calls_.append(QStringLiteral("ReloadHorizontalLinesForTable"));
  if (CECTableGraphicsItem* item = GetCECTableItem(section)) ReloadHorizontalLinesForTable(item, error);
}

void CECPageController::ShowHorizontalLines() {
  KAX_CEC_ROWS_TRACE("ShowHorizontalLines");
  for (CECTableGraphicsItem* item : std::as_const(items_)) ReloadHorizontalLinesForTable(item, nullptr);
  KAX_CEC_ROWS_TRACE("ShowHorizontalLines") << "end";
}

void CECPageController::ReloadHorizontalLinesForAllTables() {
  calls_.append(QStringLiteral("ReloadHorizontalLinesForAllTables"));
  KAX_CEC_ROWS_TRACE("ReloadHorizontalLinesForAllTables");
  for (CECTableGraphicsItem* item : std::as_const(items_)) ReloadHorizontalLinesForTable(item, nullptr);
  KAX_CEC_ROWS_TRACE("ReloadHorizontalLinesForAllTables") << "end";
}

// Only the items lose their row edges. The page keeps its lines, so ShowHorizontalLines can bring
// them back.
void CECPageController::HideHorizontalLines() {
  calls_.append(QStringLiteral("HideHorizontalLines"));
  KAX_CEC_ROWS_TRACE("HideHorizontalLines");
  for (CECTableGraphicsItem* item : std::as_const(items_)) ClearHorizontalLinesFromTable(item);
  KAX_CEC_ROWS_TRACE("HideHorizontalLines") << "end";
}

// Also leaves the page's own lines alone and clears just the display.
void CECPageController::OnCustomHorizontalLinesEnableCancelled() {
  calls_.append(QStringLiteral("OnCustomHorizontalLinesEnableCancelled"));
  KAX_CEC_ROWS_TRACE("OnCustomHorizontalLinesEnableCancelled");
  for (CECTableGraphicsItem* item : std::as_const(items_)) ClearHorizontalLinesFromTable(item);
  KAX_CEC_ROWS_TRACE("OnCustomHorizontalLinesEnableCancelled") << "end";
}

// Switching custom row lines on or off must not make hidden lines appear, hence the check before
// any reload.
void CECPageController::ReloadRowLinesWhenShown() {
  if (!RowLinesShownFor(Page())) return;
  for (CECTableGraphicsItem* item : std::as_const(items_)) ReloadHorizontalLinesForTable(item, nullptr);
}

void CECPageController::OnCustomHorizontalLinesEnabled() {
  calls_.append(QStringLiteral("OnCustomHorizontalLinesEnabled"));
  KAX_CEC_ROWS_TRACE("OnCustomHorizontalLinesEnabled");
  ReloadRowLinesWhenShown();
  KAX_CEC_ROWS_TRACE("OnCustomHorizontalLinesEnabled") << "end";
}

void CECPageController::OnCustomHorizontalLinesDisabled() {
  calls_.append(QStringLiteral("OnCustomHorizontalLinesDisabled"));
  KAX_CEC_ROWS_TRACE("OnCustomHorizontalLinesDisabled");
  ReloadRowLinesWhenShown();
  KAX_CEC_ROWS_TRACE("OnCustomHorizontalLinesDisabled") << "end";
}

// The items are reloaded even after a reported error, so they show whatever lines the page really
// holds.
void CECPageController::DisableCustomHorizontalLines() {
  calls_.append(QStringLiteral("DisableCustomHorizontalLines"));
  KAX_CEC_ROWS_TRACE("DisableCustomHorizontalLines");
  BasicConversionPage* page = Page();
  if (!page) return;
  Error error;
  page->DisableCustomHorizontalLines(&error);
  if (!error.IsEmpty()) Report(error);
  OnCustomHorizontalLinesDisabled();
  KAX_CEC_ROWS_TRACE("DisableCustomHorizontalLines") << "end";
}

// Each tableId is a section number. Only the listed tables are reloaded, and none while row lines
// are hidden.
void CECPageController::OnCustomHorizontalLinesRecalculated(const CEC::PageRangeDialogItem& pageData) {
  calls_.append(QStringLiteral("OnCustomHorizontalLinesRecalculated"));
  KAX_CEC_ROWS_TRACE("OnCustomHorizontalLinesRecalculated");
  if (RowLinesShownFor(Page())) {
    for (const CEC::TableDialogItem& table : pageData.tables) ReloadHorizontalLinesForTable(table.tableId, nullptr);
  }
  KAX_CEC_ROWS_TRACE("OnCustomHorizontalLinesRecalculated") << "end";
}

void CECPageController::AddNewHorizontalLineRequest(quint64 sectionNo, qint32 posInUserSpace) {
  KAX_CEC_ROWS_TRACE("AddNewHorizontalLineRequest");
  BasicConversionPage* page = Page();
  if (!page) return;
  // A refused line does not appear: the page sends no line signal for it, and the other pages
  // of the range show the range's lines again.
  Error error;
  // Read before the line is added, so a failure here leaves the page unchanged.
  const CEC::PageRange range = page->GetRange(&error);
  if (!error.IsEmpty()) {
    Report(error);
    return;
  }
  page->AddHorizontalLine(sectionNo, posInUserSpace);
  RefreshRowLines(range, sectionNo);
  if (BasicConversionDocument* document = Document();
      document && document->GetCustomSpreadsheetViewState()->previewShown)
    UpdateTablePreview();
  KAX_CEC_ROWS_TRACE("AddNewHorizontalLineRequest") << "end";
}

// Only starts the recount on the worker and returns at once. The new lines reach the items in
// OnHorizontalLinesUpdated when the record comes back, so code after this call must not expect
// them yet.
void CECPageController::UpdateHorizontalLinesForTables(const QList<quint64>& sections) {
  calls_.append(QStringLiteral("UpdateHorizontalLinesForTables"));
  KAX_CEC_ROWS_TRACE("UpdateHorizontalLinesForTables");
  BasicConversionPage* page = Page();
  if (!page) return;
  StartOperation(new CECUpdateNumberOfHorizontalLinesData(page->GetPageNumber(), QVector<quint64>(sections)));
  KAX_CEC_ROWS_TRACE("UpdateHorizontalLinesForTables") << "end";
}

// The final step of a recount: the given sections are reloaded on each page of the range that has
// a controller. The preview comes last, since its rows depend on the new lines.
void CECPageController::OnHorizontalLinesUpdated(const QList<quint64>& sections) {
  calls_.append(QStringLiteral("OnHorizontalLinesUpdated"));
  KAX_CEC_ROWS_TRACE("OnHorizontalLinesUpdated");
  BasicConversionPage* page = Page();
  if (!page) return;
  const CEC::PageRange range = page->GetRange();
  // A range starting at 0, which names no page, ends the loop before its first step.
  for (quint64 p = range.first; p != 0 && p <= range.last; ++p) {
    CECPageController* controller = ControllerOf(quint32(p));
    if (!controller) continue;
    for (const quint64 section : sections) controller->ReloadHorizontalLinesForTable(section, nullptr);
  }
  RefreshPreview(range);
  KAX_CEC_ROWS_TRACE("OnHorizontalLinesUpdated") << "end";
}

}  // namespace Velmora::Kax

#undef KAX_CEC_ROWS_TRACE
