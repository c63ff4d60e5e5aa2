/*
 * Notes the calls that reach the editor of one page. Each handler here adds its method name to a
 * single list, without the arguments, so the list tells order and number of calls but not their
 * details. SetTool is the one that also keeps its argument. The page item is the QObject parent
 * and deletes the controller.
 */
#include "Kax/cecpagecontroller.h"

#include "Kax/maindocviewpageitem.h"

namespace Velmora::Kax {

CECPageController::CECPageController(MainDocViewPageItem* pageItem)
    : QObject(pageItem), pageItem_(pageItem) {}

void CECPageController::OnCustomSpreadsheetModeActivated() {
  calls_.append(QStringLiteral("OnCustomSpreadsheetModeActivated"));
}

void CECPageController::DeactivateCustomSpreadSheetMode() {
  calls_.append(QStringLiteral("DeactivateCustomSpreadSheetMode"));
}

void CECPageController::ClearTables() { calls_.append(QStringLiteral("ClearTables")); }

void CECPageController::SetTool(CEC::Tool tool) {
  tool_ = tool;
  // Choosing the same tool again still adds an entry.
  calls_.append(QStringLiteral("SetTool"));
}

void CECPageController::OnVerticalLinesRecalculated() {
  calls_.append(QStringLiteral("OnVerticalLinesRecalculated"));
}

// Calls with different ranges leave equal entries.
void CECPageController::OnCustomHorizontalLinesRecalculated(const CEC::PageRangeDialogItem&) {
  calls_.append(QStringLiteral("OnCustomHorizontalLinesRecalculated"));
}

void CECPageController::OnCustomHorizontalLinesEnabled() {
  calls_.append(QStringLiteral("OnCustomHorizontalLinesEnabled"));
}

void CECPageController::OnCustomHorizontalLinesEnableCancelled() {
  calls_.append(QStringLiteral("OnCustomHorizontalLinesEnableCancelled"));
}

void CECPageController::DisableCustomHorizontalLines() {
  calls_.append(QStringLiteral("DisableCustomHorizontalLines"));
}

void CECPageController::HideHorizontalLines() { calls_.append(QStringLiteral("HideHorizontalLines")); }

void CECPageController::ReloadHorizontalLinesForAllTables() {
  calls_.append(QStringLiteral("ReloadHorizontalLinesForAllTables"));
}

void CECPageController::ReloadAllTableItems() { calls_.append(QStringLiteral("ReloadAllTableItems")); }

// The three-argument overload forwards here with true, so either form adds exactly one entry.
void CECPageController::ColumnTypeChangeRequested(quint64, quint32, CEC::ColumnType, bool) {
  calls_.append(QStringLiteral("ColumnTypeChangeRequested"));
}

}  // namespace Velmora::Kax
