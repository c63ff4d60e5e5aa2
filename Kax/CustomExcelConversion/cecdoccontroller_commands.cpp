// The document controller's commands over the whole custom spreadsheet structure: templates,
// column and row line recalculation, showing and enabling row lines, excluding pages from their
// range and copying a page's structure, the table preview with its dock settings, and the
// conversion to a spreadsheet file; with the result handlers the routing calls.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include "Kax/Conversion/conversionoptions.h"
#include "Kax/CustomExcelConversion/cecconverters.h"
#include "Kax/CustomExcelConversion/cecdoccontroller.h"
#include "Kax/CustomExcelConversion/cecheaderfooteritemview.h"
#include "Kax/CustomExcelConversion/cecoperationdata.h"
#include "Kax/CustomExcelConversion/cecpagecontroller.h"
#include "Kax/CustomExcelConversion/cectablegraphicsitem.h"
#include "Kax/Options/filechoosers.h"
#include "Kax/Options/optionsfrontend.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Widgets/kaxmessagebox.h"
#include "Kax/Wrappers/basicconversiondocument.h"
#include "Kax/Wrappers/basicconversionpage.h"
#include "Kax/filesystem.h"
#include "Kax/messageslogger.h"

namespace Velmora::Kax {

namespace {

// This has to be a macro: __FILE__ and __LINE__ must expand where the command stands, and the name
// must be a string literal because it is joined to the class prefix at compile time.
#define KAX_CEC_COMMAND_TRACE(name) \
  LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::CECDocController::" name))

// The spreadsheet output settings: through automation, or a 2007 spreadsheet file.
constexpr int kCECExcelThroughAutomation = 0;
// ConvertToExcel compares the conversion setting with these two values, and any other value makes
// it return before a dialog is shown.
constexpr int kCECExcel2007File = 1;

}  // namespace

// Templates.

void CECDocController::LoadCustomExcelTemplate(QString path) {
  KAX_CEC_COMMAND_TRACE("LoadCustomExcelTemplate");
  Note("LoadCustomExcelTemplate");
  // The record carries the path to the worker. Nothing on the pages changes here; they are rebuilt
  // in OnTemplateLoaded once the load has succeeded.
  StartOperation(new CECLoadTemplateData(path));
}

// Rebuilds the editor from the loaded structure. Each page drops its old table items before its
// controller enters the custom mode again, so that items of the previous structure do not stay
// beside the new ones. Pages without a controller are passed over.
void CECDocController::OnTemplateLoaded() {
  KAX_CEC_COMMAND_TRACE("OnTemplateLoaded");
  Note("OnTemplateLoaded");
  const quint32 count = PageCount();
  for (quint32 i = 1; i <= count; ++i) {
    if (CECPageController* controller = PageController(i)) {
      controller->ClearTables();
      controller->OnCustomSpreadsheetModeActivated();
    }
  }
  // The mode changes only when the worker holds no further record. The result handlers use this
  // form because another operation may already be waiting when a result arrives, and the document
  // must then stay busy.
  SetModeWhenIdle(DocumentModeConversion, DocumentSubModeCustomSpreadsheet);
  UpdatePageRangeColors();
  RefreshTablePreview();
}

// Unlike the other cancellations, this one leaves the custom spreadsheet mode altogether and ends
// in the plain conversion submode. The table items and custom row lines go first, page by page,
// and the deactivation follows once no page holds them. Outside the custom mode only the submode
// is set.
void CECDocController::OnTemplateLoadCancelled() {
  KAX_CEC_COMMAND_TRACE("OnTemplateLoadCancelled");
  Note("OnTemplateLoadCancelled");
  BasicConversionDocument* document = Document();
  if (document && document->IsInCustomSpreadsheetMode()) {
    const quint32 count = PageCount();
    for (quint32 i = 1; i <= count; ++i) {
      if (CECPageController* controller = PageController(i)) controller->ClearTables();
      BasicConversionPage* page = Page(i);
      if (page && page->IsCustomHorizontalLinesEnabled()) page->DisableCustomHorizontalLines();
    }
    DeactivateCustomExcelConversion();
  }
  SetModeWhenIdle(DocumentModeConversion, DocumentSubModeConversion);
}

void CECDocController::SaveCustomExcelTemplate(QString path) {
  KAX_CEC_COMMAND_TRACE("SaveCustomExcelTemplate");
  Note("SaveCustomExcelTemplate");
  StartOperation(new CECSaveCSTemplateData(path));
}

void CECDocController::OnSaveTemplateFinished() {
  KAX_CEC_COMMAND_TRACE("OnSaveTemplateFinished");
  Note("OnSaveTemplateFinished");
  SetModeWhenIdle(DocumentModeConversion, DocumentSubModeCustomSpreadsheet);
}

// The path parameter is unnamed because the handler needs nothing from it; the editor just returns
// to its mode.
void CECDocController::OnSaveTemplateCancelled(const QString&) {
  KAX_CEC_COMMAND_TRACE("OnSaveTemplateCancelled");
  Note("OnSaveTemplateCancelled");
  // The save body has removed the file it was writing; the target was never touched.
  SetModeWhenIdle(DocumentModeConversion, DocumentSubModeCustomSpreadsheet);
}

// Column lines.

void CECDocController::RecalculateVerticalLines() {
  KAX_CEC_COMMAND_TRACE("RecalculateVerticalLines");
  Note("RecalculateVerticalLines");
  // Maps a page number to the section numbers of the tables on it. Only the current page is
  // gathered: with tables of sections 1 and 2 on page 4, the map is {4: [1, 2]}.
  QMap<quint32, QVector<quint64>> tables;
  const quint32 current = view_->GetCurrentPageNo();
  if (CECPageController* controller = PageController(current)) {
    QVector<quint64> sections;
    for (CECTableGraphicsItem* item : controller->GetCECTableItems())
      sections.append(item->GetSectionNumber());
    // A page without tables gets no entry at all, so the record never holds a page with an empty
    // list.
    if (!sections.isEmpty()) tables.insert(current, sections);
  }
  StartOperation(new CECRecalculateVerticalLinesData(tables));
}

// Tells the controller of every page, not just the page whose sections were sent with the request,
// and refreshes the preview last, when the pages have taken up the new column lines.
void CECDocController::OnVerticalLinesRecalculated() {
  KAX_CEC_COMMAND_TRACE("OnVerticalLinesRecalculated");
  Note("OnVerticalLinesRecalculated");
  const quint32 count = PageCount();
  for (quint32 i = 1; i <= count; ++i) {
    if (CECPageController* controller = PageController(i)) controller->OnVerticalLinesRecalculated();
  }
  SetModeWhenIdle(DocumentModeConversion, DocumentSubModeCustomSpreadsheet);
  RefreshTablePreview();
}

void CECDocController::OnVerticalLinesRecalculationCancelled() {
  KAX_CEC_COMMAND_TRACE("OnVerticalLinesRecalculationCancelled");
  Note("OnVerticalLinesRecalculationCancelled");
  SetModeWhenIdle(DocumentModeConversion, DocumentSubModeCustomSpreadsheet);
}

// Row lines.

void CECDocController::RecalculateHorizontalLines(QVector<CEC::PageRangeDialogItem> items) {
  KAX_CEC_COMMAND_TRACE("RecalculateHorizontalLines");
  Note("RecalculateHorizontalLines");
  StartOperation(new CECRecalculateHorizontalLinesData(items));
}

void CECDocController::OnCustomHorizontalLinesRecalculated(const QVector<CEC::PageRangeDialogItem>& items) {
  KAX_CEC_COMMAND_TRACE("OnCustomHorizontalLinesRecalculated");
  Note("OnCustomHorizontalLinesRecalculated");
  for (const CEC::PageRangeDialogItem& item : items) {
    // Both ends belong to the range, so an item for 3 to 5 reaches pages 3, 4 and 5. Page numbers
    // start at 1; a first page of 0 means no range, and the loop does not run.
    for (quint64 p = item.firstPage; p != 0 && p <= item.lastPage; ++p) {
      if (CECPageController* controller = PageController(quint32(p)))
        controller->OnCustomHorizontalLinesRecalculated(item);
    }
  }
  SetModeWhenIdle(DocumentModeConversion, DocumentSubModeCustomSpreadsheet);
  RefreshTablePreview();
}

void CECDocController::UpdateAllHorizontalLines() {
  KAX_CEC_COMMAND_TRACE("UpdateAllHorizontalLines");
  Note("UpdateAllHorizontalLines");
  // The second argument closes the progress dialog as soon as the operation is cancelled, instead
  // of when the worker's thread ends.
  StartOperation(new CECUpdateAllHorizontalLinesData, true);
}

void CECDocController::OnHorizontalLinesUpdated() {
  KAX_CEC_COMMAND_TRACE("OnHorizontalLinesUpdated");
  Note("OnHorizontalLinesUpdated");
  ReloadHorizontalLinesForAllPages();
  SetModeWhenIdle(DocumentModeConversion, DocumentSubModeCustomSpreadsheet);
  RefreshTablePreview();
}

// Does nothing while row lines are hidden or there is no document. The flag is read again before
// each page, so the loop stops if it is cleared on the way.
void CECDocController::ReloadHorizontalLinesForAllPages() {
  CustomSpreadsheetViewState* state = ViewState();
  const quint32 count = PageCount();
  for (quint32 i = 1; i <= count; ++i) {
    if (!state || !state->horizontalLinesShown) return;
    if (CECPageController* controller = PageController(i)) controller->ReloadHorizontalLinesForAllTables();
  }
}

void CECDocController::ShowHorizontalLines() {
  KAX_CEC_COMMAND_TRACE("ShowHorizontalLines");
  Note("ShowHorizontalLines");
  // The flag must be set before the update starts. When the result arrives,
  // ReloadHorizontalLinesForAllPages looks at it and would leave the pages untouched if it were
  // still false.
  if (CustomSpreadsheetViewState* state = ViewState()) state->horizontalLinesShown = true;
  UpdateAllHorizontalLines();
}

void CECDocController::OnHideHorizontalLines() {
  KAX_CEC_COMMAND_TRACE("OnHideHorizontalLines");
  Note("OnHideHorizontalLines");
  HideHorizontalLines();
  RefreshTablePreview();
}

// Works on the pages directly, without the worker. Skipped pages are passed over, and the flag is
// cleared even when there was no page to visit.
void CECDocController::HideHorizontalLines() {
  ForEachPageNotSkipped([this](quint32 number) {
    if (CECPageController* controller = PageController(number)) controller->HideHorizontalLines();
  });
  if (CustomSpreadsheetViewState* state = ViewState()) state->horizontalLinesShown = false;
}

// Turns the current page's range into a page list for the overload below. Both overloads write to
// the call log under different names, so one request from here leaves two entries.
void CECDocController::EnableCustomHorizontaLines() {
  KAX_CEC_COMMAND_TRACE("EnableCustomHorizontaLines");
  Note("EnableCustomHorizontaLines");
  QVector<quint32> pages;
  if (BasicConversionPage* page = Page(view_->GetCurrentPageNo())) {
    Error error;
    const CEC::PageRange range = page->GetRange(&error);
    if (IsCECErrorSet(error)) {
      view_->SignalError(error);
    } else {
      // A range of 3 to 5 gives the list 3, 4, 5, while a first page of 0 gives none. When the
      // range cannot be read, the error goes to the view and the list stays empty.
      for (quint64 p = range.first; p != 0 && p <= range.last; ++p) pages.append(quint32(p));
    }
  }
  EnableCustomHorizontaLines(pages);
}

void CECDocController::EnableCustomHorizontaLines(const QVector<quint32>& pages) {
  KAX_CEC_COMMAND_TRACE("EnableCustomHorizontaLines");
  Note("EnableCustomHorizontaLines(pages)");
  StartOperation(new CECEnableCustomHorizontaLineData(pages));
}

void CECDocController::OnCustomHorizontalLinesEnabled(const QVector<quint32>& pages) {
  KAX_CEC_COMMAND_TRACE("OnCustomHorizontalLinesEnabled");
  Note("OnCustomHorizontalLinesEnabled");
  // Only the pages named in the request are told; the row lines of other pages did not change.
  for (const quint32 p : pages) {
    if (CECPageController* controller = PageController(p)) controller->OnCustomHorizontalLinesEnabled();
  }
  SetModeWhenIdle(DocumentModeConversion, DocumentSubModeCustomSpreadsheet);
  RefreshTablePreview();
}

void CECDocController::OnCustomHorizontalLinesEnableCancelled() {
  KAX_CEC_COMMAND_TRACE("OnCustomHorizontalLinesEnableCancelled");
  Note("OnCustomHorizontalLinesEnableCancelled");
  // The cancellation brings no page list, so all pages are visited. The controller is told first,
  // and then custom row lines are switched off on each page that has them on.
  const quint32 count = PageCount();
  for (quint32 i = 1; i <= count; ++i) {
    if (CECPageController* controller = PageController(i))
      controller->OnCustomHorizontalLinesEnableCancelled();
    BasicConversionPage* page = Page(i);
    if (page && page->IsCustomHorizontalLinesEnabled()) page->DisableCustomHorizontalLines();
  }
  SetModeWhenIdle(DocumentModeConversion, DocumentSubModeCustomSpreadsheet);
}

// Runs to its end in this call, with no worker and no progress dialog, so the mode and the preview
// can be settled straight after.
void CECDocController::OnDisableCustomHorizontalLines() {
  KAX_CEC_COMMAND_TRACE("OnDisableCustomHorizontalLines");
  Note("OnDisableCustomHorizontalLines");
  DisableCustomHorizontalLines();
  SetModeWhenIdle(DocumentModeConversion, DocumentSubModeCustomSpreadsheet);
  RefreshTablePreview();
}

// Acts on the whole range the current page belongs to, not just on that page. If the range cannot
// be read, the error goes to the view and no page is changed.
void CECDocController::DisableCustomHorizontalLines() {
  BasicConversionPage* current = Page(view_->GetCurrentPageNo());
  if (!current) return;
  Error error;
  const CEC::PageRange range = current->GetRange(&error);
  if (IsCECErrorSet(error)) {
    view_->SignalError(error);
    return;
  }
  for (quint64 p = range.first; p != 0 && p <= range.last; ++p) {
    BasicConversionPage* page = Page(quint32(p));
    // A range may mix pages with and without custom row lines; those without are left alone.
    if (!page || !page->IsCustomHorizontalLinesEnabled()) continue;
    if (CECPageController* controller = PageController(quint32(p)))
      controller->DisableCustomHorizontalLines();
  }
}

// Page ranges.

void CECDocController::ExcludeFromRangeRequested(CEC::PageRange range) {
  KAX_CEC_COMMAND_TRACE("ExcludeFromRangeRequested");
  Note("ExcludeFromRangeRequested");
  if (BasicConversionDocument* document = Document()) {
    Error error;
    document->ExcludePagesFromTheRange(range, true, &error);
    if (IsCECErrorSet(error)) view_->SignalError(error);
  }
  // Runs after a failure too, so the colours follow whatever ranges the document now has, and
  // PageRangesChanged is emitted either way.
  UpdatePageRangeColors();
}

// Copies the structure of one page onto the pages from first to last, both included. The copy runs
// within this call instead of through StartOperation, so this method sets the busy mode itself and
// calls its own result handler. A range of a single page is ignored.
void CECDocController::CopyStructureToPagesRequested(quint32 source, quint32 first, quint32 last) {
  KAX_CEC_COMMAND_TRACE("CopyStructureToPagesRequested");
  Note("CopyStructureToPagesRequested");
  BasicConversionDocument* document = Document();
  if (first == last || !document) return;
  // The counter is wider than the page numbers: if last were the largest quint32, a 32-bit counter
  // would wrap to 0 and the loop would not end. The source keeps its tables, as it is what is
  // copied.
  for (quint64 i = first; i <= last; ++i) {
    if (i == source) continue;
    if (CECPageController* controller = PageController(quint32(i))) controller->ClearTables();
  }
  SetMode(DocumentModeBusy, DocumentSubModeBusy);
  Error error;
  if (CECDocConverter* relay = document->GetCECDocConverter())
    relay->CopyPageStructure(source, first, last, &error);
  if (IsCECErrorSet(error)) {
    view_->SignalError(error);
    // OnPageStructureCopied is not reached on this path, so the busy mode has to be ended here.
    SetMode(DocumentModeConversion, DocumentSubModeCustomSpreadsheet);
    return;
  }
  OnPageStructureCopied(source, first, last);
}

void CECDocController::OnPageStructureCopied(quint32 source, quint32 first, quint32 last) {
  Note("OnPageStructureCopied");
  QVector<quint32> pages;
  for (quint64 i = first; i <= last; ++i) {
    // The source is added to the list when it lies in the range, though it is not reloaded. With
    // source 2 and a range of 1 to 3 the list is 1, 2, 3, while only pages 1 and 3 are rebuilt.
    pages.append(quint32(i));
    if (i == source) continue;
    CECPageController* controller = PageController(quint32(i));
    BasicConversionPage* page = Page(quint32(i));
    if (!controller || !page) continue;
    controller->ReloadAllTableItems();
    if (CECHeaderFooterItemView* header = controller->GetHeaderItemView())
      header->SetHeaderPosition(qreal(page->GetHeaderPos()));
    if (CECHeaderFooterItemView* footer = controller->GetFooterItemView())
      footer->SetFooterPosition(qreal(page->GetFooterPos()));
  }
  // This comes before the follow-up operations below. SetMode does not check the worker, so
  // calling it after one had started would end the busy mode while the worker was still running.
  SetMode(DocumentModeConversion, DocumentSubModeCustomSpreadsheet);
  UpdatePageRangeColors();
  // With row lines shown, the copied pages need them computed: custom lines over the listed pages
  // if the source has them, otherwise an update of all lines. The result handlers of both
  // operations refresh the preview themselves, so it is requested directly only when row lines are
  // hidden.
  CustomSpreadsheetViewState* state = ViewState();
  if (state && state->horizontalLinesShown) {
    BasicConversionPage* sourcePage = Page(source);
    if (sourcePage && sourcePage->IsCustomHorizontalLinesEnabled()) {
      EnableCustomHorizontaLines(pages);
    } else {
      UpdateAllHorizontalLines();
    }
  } else {
    RefreshTablePreview();
  }
}

// The table preview.

void CECDocController::UpdateTablePreview() {
  KAX_CEC_COMMAND_TRACE("UpdateTablePreview");
  Note("UpdateTablePreview");
  quint32 first = 0, last = 0;
  // Both numbers stay 0 when every page is skipped, and the overload then starts no conversion.
  FindPagesNotSkipped(first, last);
  UpdateTablePreview(CEC::PageRange{first, last});
}

void CECDocController::UpdateTablePreview(const CEC::PageRange& range) {
  KAX_CEC_COMMAND_TRACE("UpdateTablePreview");
  Note("UpdateTablePreview(range)");
  // A range of 2 to 5 is converted by the worker. One with a 0 in it, such as 0 to 0, or a
  // reversed one, such as 5 to 2, only makes the document refresh the preview it has.
  if (range.first != 0 && range.last != 0 && range.last >= range.first) {
    StartOperation(new CECConvertToTablePreviewData(range), true);
  } else if (BasicConversionDocument* document = Document()) {
    document->RefreshTablePreview();
  }
}

void CECDocController::OnTablePreviewFinished(const QMap<quint32, QVector<QVector<QString>>>& result) {
  KAX_CEC_COMMAND_TRACE("OnTablePreviewFinished");
  Note("OnTablePreviewFinished");
  // Only pages present in the result get new preview data; the others keep theirs.
  for (auto it = result.cbegin(); it != result.cend(); ++it) {
    if (BasicConversionPage* page = Page(it.key())) page->SetTablePreview(it.value());
  }
  SetModeWhenIdle(DocumentModeConversion, DocumentSubModeCustomSpreadsheet);
  // Refreshes through the document once all pages are filled. UpdateTablePreview would start
  // another preview operation, whose result would come back here.
  if (BasicConversionDocument* document = Document()) document->RefreshTablePreview();
}

void CECDocController::OnLimitPreviewToCurrentPage(bool limit) {
  KAX_CEC_COMMAND_TRACE("OnLimitPreviewToCurrentPage");
  Note("OnLimitPreviewToCurrentPage");
  BasicConversionDocument* document = Document();
  if (CustomSpreadsheetViewState* state = document ? document->GetCustomSpreadsheetViewState() : nullptr)
    state->limitPreviewToCurrentPage = limit;
  if (limit) {
    // The unique connection keeps repeated requests with true from connecting twice, which would
    // run OnCurrentPageChanged twice for each page change.
    connect(view_, &BasicDocView::CurrentPageNoChanged, this, &CECDocController::OnCurrentPageChanged,
            Qt::UniqueConnection);
  } else {
    disconnect(view_, &BasicDocView::CurrentPageNoChanged, this, &CECDocController::OnCurrentPageChanged);
    // With the limit gone, the preview has to cover all pages again, from the first to the last
    // that is not skipped.
    UpdateTablePreview();
  }
  if (document) document->RefreshTablePreview();
}

void CECDocController::SetPreviewDockSettingShown() {
  KAX_CEC_COMMAND_TRACE("SetPreviewDockSettingShown");
  Note("SetPreviewDockSettingShown");
  if (CustomSpreadsheetViewState* state = ViewState()) state->previewShown = true;
  UpdateTablePreview();
}

void CECDocController::SetPreviewDockSettingHidden() {
  KAX_CEC_COMMAND_TRACE("SetPreviewDockSettingHidden");
  Note("SetPreviewDockSettingHidden");
  BasicConversionDocument* document = Document();
  if (!document) return;
  // The flag is cleared before the worker is told to cancel, so whatever runs on the cancellation
  // already finds the preview hidden.
  if (CustomSpreadsheetViewState* state = document->GetCustomSpreadsheetViewState())
    state->previewShown = false;
  if (CustomExcelDocWorker* worker = document->GetCustomExcelDocWorker()) worker->Cancel();
}

// The conversion to a spreadsheet file.

void CECDocController::ConvertToExcel() {
  KAX_CEC_COMMAND_TRACE("ConvertToExcel");
  Note("ConvertToExcel");
  BasicConversionDocument* document = Document();
  if (!document || !OptionsFrontend::Exists()) return;
  OptionsFrontend& options = OptionsFrontend::Instance();
  const int setting = options.GetConversionMSExcelFormat();
  if (setting != kCECExcelThroughAutomation && setting != kCECExcel2007File) return;
  QString name = QStringLiteral("Excel 2007");
  QString extension = QStringLiteral("xlsx");
  // Through automation the extension is asked for at run time. For "xls" the filter becomes "Excel
  // (*.xls)"; with any other extension the name stays, as in "Excel 2007 (*.xlsx)".
  if (setting == kCECExcelThroughAutomation) {
    extension = BasicConversionDocument::GetMSExcelAutoDefDocExtension();
    if (extension == QLatin1String("xls")) name = QStringLiteral("Excel");
  }
  const QString filter = name + QStringLiteral(" (*.") + extension + QLatin1Char(')');
  // Only the last suffix is dropped, so a document named "report.v2.pdf" is proposed as
  // "report.v2.xlsx".
  const QString proposed =
      QFileInfo(document->GetFilePathName()).completeBaseName() + QLatin1Char('.') + extension;
  const QString path =
      ChooseSaveFile(view_, proposed, filter, nullptr, QCoreApplication::translate("QObject", "Save As"),
                     options.GetLastFileOpenedDir(), false);
  // An empty path means that no file was chosen; the mode has not been touched yet, so there is
  // nothing to undo.
  if (path.isEmpty()) return;
  // A file already there stays until the conversion has written its replacement in full; a
  // folder of that name cannot be replaced.
  if (QFileInfo(path).isDir()) {
    KaxMessageBox::Critical(tr("Can't access file: ") + path, QMessageBox::Ok, QMessageBox::Ok);
    return;
  }
  // The type of the options object tells the two kinds of output apart, and it follows the same
  // setting that chose the extension, so the format and the file name agree.
  ConversionOptions* request = nullptr;
  if (setting == kCECExcel2007File) {
    request = new CustomExcel2007ConversionOptions;
  } else {
    request = new CustomExcelAutoConversionOptions;
  }
  request->outputPath = path;
  view_->ClearSearchHighlight();
  StartOperation(new CECConvertToExcelData(request));
}

void CECDocController::OnExcelConversionFinished(const QString& path) {
  KAX_CEC_COMMAND_TRACE("OnExcelConversionFinished");
  Note("OnExcelConversionFinished");
  SetModeWhenIdle(DocumentModeConversion, DocumentSubModeCustomSpreadsheet);
  // The check for existing options comes first because this handler may run when there are none;
  // the file is then not opened.
  if (OptionsFrontend::Exists() && OptionsFrontend::Instance().GetConversionOpenFileAfterConversion())
    OpenFileExternally(path);
}

void CECDocController::OnExcelConversionCancelled() {
  KAX_CEC_COMMAND_TRACE("OnExcelConversionCancelled");
  Note("OnExcelConversionCancelled");
  SetModeWhenIdle(DocumentModeConversion, DocumentSubModeCustomSpreadsheet);
}

}  // namespace Velmora::Kax

#undef KAX_CEC_COMMAND_TRACE
