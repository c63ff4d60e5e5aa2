/*
 * Records the commands sent to the editor of one document view. The command methods append their
 * names to one shared list, so it shows the order of the calls, and SetTool also stores the tool.
 * The view is the QObject parent and deletes the controller.
 */
#include "Kax/cecdoccontroller.h"

#include "Kax/Conversion/conversionoptions.h"
#include "Kax/maindocview.h"

namespace Velmora::Kax {

CECDocController::CECDocController(MainDocView* view) : QObject(view), view_(view) {}

void CECDocController::RestoreDefaultCursor() {
  // The cursor goes on the viewport, the child widget that covers the page area; one set on the
  // view itself could be hidden by it.
  view_->GetGraphicsView()->viewport()->setCursor(Qt::ArrowCursor);
}

void CECDocController::SetTool(CEC::Tool tool) {
  tool_ = tool;
  calls_.append(QStringLiteral("SetTool"));
}

void CECDocController::ActivateCustomExcelConversion(ConversionOptions* options) {
  // A null request leaves no entry in the log.
  if (!options) return;
  calls_.append(QStringLiteral("ActivateCustomExcelConversion %1").arg(static_cast<int>(options->targetFormat)));
  // The request is owned from the call on, so the caller must not use it afterwards.
  delete options;
}

void CECDocController::ConvertToExcel() { calls_.append(QStringLiteral("ConvertToExcel")); }

void CECDocController::RecalculateVerticalLines() {
  calls_.append(QStringLiteral("RecalculateVerticalLines"));
}

void CECDocController::DeactivateCustomExcelConversion() {
  calls_.append(QStringLiteral("DeactivateCustomExcelConversion"));
}

void CECDocController::ShowHorizontalLines() { calls_.append(QStringLiteral("ShowHorizontalLines")); }

void CECDocController::OnHideHorizontalLines() { calls_.append(QStringLiteral("OnHideHorizontalLines")); }

void CECDocController::EnableCustomHorizontaLines() {
  calls_.append(QStringLiteral("EnableCustomHorizontaLines"));
}

void CECDocController::OnDisableCustomHorizontalLines() {
  calls_.append(QStringLiteral("OnDisableCustomHorizontalLines"));
}

void CECDocController::UpdateTablePreview() { calls_.append(QStringLiteral("UpdateTablePreview")); }

void CECDocController::SetPreviewDockSettingShown() {
  calls_.append(QStringLiteral("SetPreviewDockSettingShown"));
}

void CECDocController::SetPreviewDockSettingHidden() {
  calls_.append(QStringLiteral("SetPreviewDockSettingHidden"));
}

}  // namespace Velmora::Kax
