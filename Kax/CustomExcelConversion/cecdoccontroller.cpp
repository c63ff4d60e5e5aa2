/*
 * Runs the custom spreadsheet mode of one document view: it hands long operations to the
 * document's worker and turns the worker's three result signals into changes of mode, pages and
 * preview. A record goes out through StartOperation, which marks it with this controller and makes
 * the document busy. It comes back to OnOperationFinished, OnOperationCancelled or
 * OnOperationError, which act on and delete only records carrying that mark. These handlers end
 * the busy mode only once the worker has nothing pending. Tool, split mode and column type
 * requests skip the worker and go straight to the pages, while the tool and preview settings sit
 * in the document's view state.
 */
#include "Kax/CustomExcelConversion/cecdoccontroller.h"

#include <QGraphicsItem>
#include <QMetaType>
#include <algorithm>

#include "Kax/Conversion/conversioncontroller.h"
#include "Kax/Conversion/conversionoptions.h"
#include "Kax/Conversion/progressdialog.h"
#include "Kax/CustomExcelConversion/cecconverters.h"
#include "Kax/CustomExcelConversion/cecoperationdata.h"
#include "Kax/CustomExcelConversion/cecpagecontroller.h"
#include "Kax/Views/layeritem.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewoverlay.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Widgets/kaxerrormessagedialog.h"
#include "Kax/Wrappers/basicconversiondocument.h"
#include "Kax/Wrappers/basicconversionpage.h"
#include "Kax/errortexts.h"
#include "Kax/messageslogger.h"

namespace Velmora::Kax {

namespace {

// The registry's actions that show and hide the table preview dock.
constexpr int kActionHidePreviewDock = 105;
constexpr int kActionShowPreviewDock = 106;

// An id for which the action manager returns null is ignored.
void CECTriggerAction(int id) {
  if (QAction* action = ActionManager::Instance()->GetAction(id)) action->activate(QAction::Trigger);
}

// The name is joined to the prefix as adjacent string literals, so it must be a literal itself.
#define KAX_CEC_TRACE(name) LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::CECDocController::" name))

}  // namespace

// The worker is looked up once, here: if the document has none at this moment, no result signal
// ever gets connected by this constructor.
CECDocController::CECDocController(MainDocView* view) : QObject(view), view_(view) {
  qRegisterMetaType<CEC::LineType>("CECLineType");
  qRegisterMetaType<CEC::ColumnType>("CECColumnType");
  BasicConversionDocument* document = Document();
  if (CustomExcelDocWorker* worker = document ? document->GetCustomExcelDocWorker() : nullptr) {
    connect(worker, &CustomExcelDocWorker::OperationFinished, this, &CECDocController::OnOperationFinished);
    connect(worker, &CustomExcelDocWorker::OperationCancelled, this, &CECDocController::OnOperationCancelled);
    connect(worker, &CustomExcelDocWorker::OperationError, this, &CECDocController::OnOperationError);
  }
}

BasicConversionDocument* CECDocController::Document() const { return view_->GetDocument(); }

// Null stands for a missing document, a missing page and a page of another class alike, so callers
// need a single check.
BasicConversionPage* CECDocController::Page(quint32 pageNumber) const {
  BasicConversionDocument* document = Document();
  return document ? qobject_cast<BasicConversionPage*>(document->GetPage(pageNumber)) : nullptr;
}

CECPageController* CECDocController::PageController(quint32 pageNumber) const {
  MainDocViewPageItem* item = view_->GetPageItem(pageNumber);
  return item ? item->GetCECPageController() : nullptr;
}

// A negative count is raised to 0 before the cast; -1 would otherwise become 4294967295 and the
// page loops would run that far.
quint32 CECDocController::PageCount() const {
  BasicConversionDocument* document = Document();
  return document ? quint32(std::max(0, document->GetPageCount())) : 0;
}

// Changes the mode even while operations are pending; the result handlers use SetModeWhenIdle
// instead.
void CECDocController::SetMode(DocumentInteractionMode mode, DocumentInteractionSubMode subMode) {
  if (BasicConversionDocument* document = Document()) document->SetDocumentInteractionMode(mode, subMode);
}

// Leaves the mode alone while the worker still has unreported records. With two records started,
// the first result keeps the document busy and the second one releases it; the same holds when a
// result handler has itself started a further operation.
void CECDocController::SetModeWhenIdle(DocumentInteractionMode mode, DocumentInteractionSubMode subMode) {
  BasicConversionDocument* document = Document();
  if (!document) return;
  CustomExcelDocWorker* worker = document->GetCustomExcelDocWorker();
  if (worker && worker->HasPendingOperations()) return;
  document->SetDocumentInteractionMode(mode, subMode);
}

void CECDocController::RestoreDefaultCursor() {
  view_->GetGraphicsView()->viewport()->setCursor(Qt::ArrowCursor);
}

// Worker signals reach every connected receiver, so a result may belong to someone else. Both the
// kind of requester and the very object must match before a record may be read as ours or deleted.
bool CECDocController::IsMine(const CECOperationData* data) const {
  return data->requester == CECOperationData::DocControllerRequest && data->starter == this;
}

// Takes over the record: without a worker it is deleted here, otherwise the worker owns it until
// it is reported. The caller must not touch it afterwards.
void CECDocController::StartOperation(CECOperationData* data, bool closeOnCancel) {
  data->requester = CECOperationData::DocControllerRequest;
  data->starter = this;
  BasicConversionDocument* document = Document();
  CustomExcelDocWorker* worker = document ? document->GetCustomExcelDocWorker() : nullptr;
  if (!worker) {
    delete data;
    return;
  }
  // The dialog is wired and the busy mode set before the record is queued, so that the first
  // progress signals find a receiver and the result handler's mode change comes after this one.
  ShowOperationProgress(view_, worker, closeOnCancel);
  document->SetDocumentInteractionMode(DocumentModeBusy, DocumentSubModeBusy);
  worker->StartOperation(data);
}

// The dialog closes when the thread finishes, not when a single operation is reported, so it stays
// up while queued records follow each other. Waiting first matters: a thread still ending from
// earlier work would send its finished() to the new dialog and close it at once.
void CECDocController::ShowOperationProgress(MainDocView* view, CustomExcelDocWorker* worker, bool closeOnCancel) {
  worker->WaitForIdleThread();
  auto* dialog = new ProgressDialog(0, view);
  view->GetOverlay()->ShowDialog(dialog);
  connect(worker, &CustomExcelDocWorker::ActivationStarted, dialog, &ProgressDialog::Initialize);
  connect(worker, &CustomExcelDocWorker::Progress, dialog, &ProgressDialog::SetProgress);
  connect(worker, &QThread::finished, dialog, &ProgressDialog::accept);
  // With closeOnCancel the dialog goes as soon as a cancel is reported, without waiting for the
  // thread to end.
  if (closeOnCancel) connect(worker, &CustomExcelDocWorker::OperationCancelled, dialog, &ProgressDialog::accept);
  // A QThread object belongs to the thread that created it, not to the one it runs, so this slot
  // is not held up by a busy run().
  connect(dialog, &ProgressDialog::CancelClicked, worker, &CustomExcelDocWorker::Cancel);
}

CustomSpreadsheetViewState* CECDocController::ViewState() const {
  BasicConversionDocument* document = Document();
  return document ? document->GetCustomSpreadsheetViewState() : nullptr;
}

// Visits pages in ascending order, numbered from 1. A page whose skipped state cannot be read is
// reported and left out, and the walk goes on.
void CECDocController::ForEachPageNotSkipped(const std::function<void(quint32)>& visit) const {
  const quint32 count = PageCount();
  for (quint32 i = 1; i <= count; ++i) {
    BasicConversionPage* page = Page(i);
    if (!page) continue;
    // A fresh error for each page keeps one failure from counting against the pages after it.
    Error error;
    const bool skipped = page->IsSkipped(&error);
    if (IsCECErrorSet(error)) {
      view_->SignalError(error);
    } else if (!skipped) {
      visit(i);
    }
  }
}

// Both stay 0 when every page is skipped, which is unambiguous because numbering starts at 1. With
// pages 1 and 4 of 5 skipped the result is 2 and 5, so pages in between may still be skipped ones.
void CECDocController::FindPagesNotSkipped(quint32& first, quint32& last) const {
  first = last = 0;
  ForEachPageNotSkipped([&](quint32 number) {
    last = number;
    if (first == 0) first = number;
  });
}

// Does nothing while the preview is hidden. A preview limited to the current page is asked for as
// a range of one, for example 3 to 3.
void CECDocController::RefreshTablePreview() {
  BasicConversionDocument* document = Document();
  CustomSpreadsheetViewState* state = document ? document->GetCustomSpreadsheetViewState() : nullptr;
  if (!state || !state->previewShown) return;
  if (state->limitPreviewToCurrentPage) {
    const quint32 current = view_->GetCurrentPageNo();
    UpdateTablePreview(CEC::PageRange{current, current});
  } else {
    UpdateTablePreview();
  }
}

// Entering and leaving the mode.

void CECDocController::ActivateCustomExcelConversion(ConversionOptions* options) {
  KAX_CEC_TRACE("ActivateCustomExcelConversion");
  Note("ActivateCustomExcelConversion");
  // This only queues the work; entering the mode is completed in OnCustomExcelConversionActivated,
  // or undone in OnCustomExcelActivationCancelled, when the record comes back.
  StartOperation(new CECActivateCustomSpreadsheetData(options));
}

void CECDocController::OnCustomExcelConversionActivated() {
  KAX_CEC_TRACE("OnCustomExcelConversionActivated");
  Note("OnCustomExcelConversionActivated");
  const quint32 count = PageCount();
  for (quint32 i = 1; i <= count; ++i) {
    if (CECPageController* controller = PageController(i)) controller->OnCustomSpreadsheetModeActivated();
  }
  quint32 first = 0, last = 0;
  FindPagesNotSkipped(first, last);
  SetModeWhenIdle(DocumentModeConversion, DocumentSubModeCustomSpreadsheet);
  UpdatePageRangeColors();
  CustomSpreadsheetViewState* state = Document()->GetCustomSpreadsheetViewState();
  // Zero bounds mean that no page is left to convert, so the preview is not requested then.
  if (state && state->previewShown && first != 0 && last != 0) {
    CECTriggerAction(kActionShowPreviewDock);
    UpdateTablePreview(CEC::PageRange{first, last});
  }
}

void CECDocController::OnCustomExcelActivationCancelled() {
  KAX_CEC_TRACE("OnCustomExcelActivationCancelled");
  Note("OnCustomExcelActivationCancelled");
  BasicConversionDocument* document = Document();
  // Outside the mode there is nothing to undo.
  if (!document->IsInCustomSpreadsheetMode()) return;
  const quint32 count = view_->GetPageCount();
  for (quint32 i = 1; i <= count; ++i) {
    // Tables and custom row lines are dropped page by page before the document itself leaves the
    // mode. The two steps are independent, so a page without a view item still gets its row lines
    // disabled.
    if (CECPageController* controller = PageController(i)) controller->ClearTables();
    BasicConversionPage* page = Page(i);
    if (page && page->IsCustomHorizontalLinesEnabled()) page->DisableCustomHorizontalLines();
  }
  document->DeactivateCustomSpreadsheetMode();
}

void CECDocController::DeactivateCustomExcelConversion() {
  KAX_CEC_TRACE("DeactivateCustomExcelConversion");
  Note("DeactivateCustomExcelConversion");
  BasicConversionDocument* document = Document();
  if (!document) return;
  const quint32 count = PageCount();
  for (quint32 i = 1; i <= count; ++i) {
    if (CECPageController* controller = PageController(i)) controller->DeactivateCustomSpreadSheetMode();
  }
  // Resetting the view state means the next entry starts without a tool or preview, and
  // RefreshTablePreview does nothing until the preview is shown again.
  if (CustomSpreadsheetViewState* state = document->GetCustomSpreadsheetViewState()) {
    state->tool = CEC::NoTool;
    state->horizontalLinesShown = false;
    state->previewShown = false;
  }
  Error error;
  document->DeactivateCustomSpreadsheetMode(&error);
  // A failure is reported but does not stop the way out: the mode still changes and the dock is
  // still hidden.
  if (IsCECErrorSet(error)) view_->SignalError(error);
  SetMode(DocumentModeConversion, DocumentSubModeConversion);
  CECTriggerAction(kActionHidePreviewDock);
}

// Tools, split mode and column types.

void CECDocController::SetTool(CEC::Tool tool) {
  Note("SetTool");
  BasicConversionDocument* document = Document();
  // The tool is kept in the view state, in each existing page controller and in tool_, so a change
  // has to reach all three.
  if (CustomSpreadsheetViewState* state = document ? document->GetCustomSpreadsheetViewState() : nullptr)
    state->tool = tool;
  const quint32 count = PageCount();
  for (quint32 i = 1; i <= count; ++i) {
    if (CECPageController* controller = PageController(i)) controller->SetTool(tool);
  }
  tool_ = tool;
}

void CECDocController::SetSplitMode(CEC::SplitMode mode) {
  KAX_CEC_TRACE("SetSplitMode");
  Note("SetSplitMode");
  // The split mode applies to the current page only. If setting it fails, the error is reported
  // and the preview is not refreshed.
  BasicConversionPage* page = Page(view_->GetCurrentPageNo());
  if (!page) return;
  Error error;
  page->SetSplitMode(mode, &error);
  if (IsCECErrorSet(error)) {
    view_->SignalError(error);
    return;
  }
  RefreshTablePreview();
}

void CECDocController::OnCurrentPageChanged(quint32) {
  BasicConversionDocument* document = Document();
  CustomSpreadsheetViewState* state = document ? document->GetCustomSpreadsheetViewState() : nullptr;
  // Only a preview limited to the current page depends on which page that is; any other stays
  // valid when the page changes.
  if (state && state->limitPreviewToCurrentPage) document->RefreshTablePreview();
}

void CECDocController::SetColumTypeRequest(quint32 page, quint64 table, quint64 column, CEC::ColumnType type,
                                           bool updatePreview) {
  // The request is dropped when the page has no controller.
  if (CECPageController* controller = PageController(page))
    controller->ColumnTypeChangeRequested(table, quint32(column), type, updatePreview);
}

void CECDocController::SetColumTypeRequest(quint32 page, quint64 table, quint64 column, CEC::ColumnType type) {
  SetColumTypeRequest(page, table, column, type, true);
}

// Page ranges.

void CECDocController::UpdatePageRangeColors() {
  // Walks the document range by range, alternating green and red. Skipped pages turn transparent
  // and do not advance the alternation. With 6 pages, ranges 1 to 2 and 4 to 6 and page 3 skipped,
  // pages 1 and 2 become green, 3 transparent, and 4 to 6 red.
  const quint32 count = view_->GetPageCount();
  quint64 ranges = 0;
  const auto paint = [&](quint32 pageNumber, const QColor& color) {
    if (BasicConversionPage* page = Page(pageNumber)) page->SetRangeBackgroundColor(color);
    if (MainDocViewPageItem* item = view_->GetPageItem(pageNumber)) {
      // The colour is set on the page, so the table items are told to repaint separately.
      if (LayerItem* tables = item->GetLayerItem(MainDocViewPageItem::CECLayer)) {
        for (QGraphicsItem* child : tables->childItems()) child->update();
      }
    }
  };
  // Held in 64 bits because a range may end at 4294967295: adding 1 in 32 bits would wrap to 0 and
  // the loop would never end.
  quint64 p = 1;
  while (p <= count) {
    BasicConversionPage* page = Page(quint32(p));
    if (!page || page->IsSkipped()) {
      paint(quint32(p), Qt::transparent);
      ++p;
      continue;
    }
    const QColor color = ranges % 2 == 0 ? kRangeGreen : kRangeRed;
    const CEC::PageRange range = page->GetRange();
    if (range.first != 0 && range.first <= p && p <= range.last) {
      // A range may reach past the document. With 6 pages, a range of 4 to 10 paints 4 to 6, then
      // p becomes 11 and the walk ends.
      for (quint64 q = range.first; q <= std::min<quint64>(range.last, count); ++q) paint(quint32(q), color);
      p = std::max<quint64>(p, range.last) + 1;
    } else {
      // A range that does not hold its own page: the page stands alone.
      paint(quint32(p), color);
      ++p;
    }
    ++ranges;
  }
  emit PageRangesChanged();
}

// The routing of the worker's results.

void CECDocController::OnOperationFinished(CECOperationData* data) {
  KAX_CEC_TRACE("OnOperationFinished");
  if (IsMine(data)) {
    // The operation value tells which record class the pointer really has, so each cast must match
    // its case.
    switch (data->operation) {
      case CECOperationData::Activate:
        OnCustomExcelConversionActivated();
        break;
      case CECOperationData::ConvertToTablePreview:
        OnTablePreviewFinished(static_cast<CECConvertToTablePreviewData*>(data)->result);
        break;
      case CECOperationData::ConvertToExcel: {
        const ConversionOptions* request = static_cast<CECConvertToExcelData*>(data)->request;
        OnExcelConversionFinished(request ? request->outputPath : QString());
        break;
      }
      case CECOperationData::EnableCustomHorizontaLine:
        OnCustomHorizontalLinesEnabled(static_cast<CECEnableCustomHorizontaLineData*>(data)->pages);
        break;
      case CECOperationData::LoadTemplate:
        OnTemplateLoaded();
        break;
      case CECOperationData::RecalculateVerticalLines:
        OnVerticalLinesRecalculated();
        break;
      case CECOperationData::RecalculateHorizontalLines:
        OnCustomHorizontalLinesRecalculated(static_cast<CECRecalculateHorizontalLinesData*>(data)->items);
        break;
      case CECOperationData::SaveCSTemplate:
        OnSaveTemplateFinished();
        break;
      case CECOperationData::UpdateAllHorizontalLines:
        OnHorizontalLinesUpdated();
        break;
      default:
        break;
    }
    // Deleted only after the handler has run, since the handlers are given data held in the
    // record.
    delete data;
  }
  // Also reached for records started elsewhere, so their results release the busy mode too.
  SetModeWhenIdle(DocumentModeConversion, DocumentSubModeCustomSpreadsheet);
}

void CECDocController::OnOperationCancelled(CECOperationData* data) {
  KAX_CEC_TRACE("OnOperationCancelled");
  // Set when cancelling leaves no custom spreadsheet mode to return to, which is so for activation
  // and template loading. After any other cancel, including one of a foreign record, the document
  // goes back to the custom spreadsheet mode.
  bool leavesMode = false;
  if (IsMine(data)) {
    switch (data->operation) {
      case CECOperationData::Activate:
        OnCustomExcelActivationCancelled();
        leavesMode = true;
        break;
      case CECOperationData::ConvertToExcel:
        OnExcelConversionCancelled();
        break;
      case CECOperationData::EnableCustomHorizontaLine:
        OnCustomHorizontalLinesEnableCancelled();
        break;
      case CECOperationData::LoadTemplate:
        OnTemplateLoadCancelled();
        leavesMode = true;
        break;
      case CECOperationData::RecalculateVerticalLines:
        OnVerticalLinesRecalculationCancelled();
        break;
      case CECOperationData::SaveCSTemplate:
        OnSaveTemplateCancelled(static_cast<CECSaveCSTemplateData*>(data)->path);
        break;
      default:
        break;
    }
    delete data;
  }
  if (leavesMode) {
    SetModeWhenIdle(DocumentModeConversion, DocumentSubModeConversion);
  } else {
    SetModeWhenIdle(DocumentModeConversion, DocumentSubModeCustomSpreadsheet);
  }
}

void CECDocController::OnOperationError(CECOperationData* data) {
  KAX_CEC_TRACE("OnOperationError");
  SetModeWhenIdle(DocumentModeConversion, DocumentSubModeCustomSpreadsheet);
  if (!IsMine(data)) return;
  // The error is copied, and the text below built from the request, before the record is deleted,
  // so showing the message needs nothing from it.
  const Error error = data->error;
  // A spreadsheet that could not be written is told in words about the user's file.
  QString told;
  if (data->operation == CECOperationData::ConvertToExcel) {
    if (const ConversionOptions* request = static_cast<CECConvertToExcelData*>(data)->request)
      told = ConversionController::OutputFailureText(request->outputPath, error);
  }
  delete data;
  // The text stays empty for every other operation and for a conversion without a request; those
  // errors go through the view's general error signal.
  if (!told.isEmpty())
    KaxErrorMessageDialog::ShowError(told, ErrorToText(error, false), view_);
  else
    view_->SignalError(error);
}

}  // namespace Velmora::Kax
#undef KAX_CEC_TRACE
