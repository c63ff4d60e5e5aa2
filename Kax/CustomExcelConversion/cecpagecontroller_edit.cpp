// The page controller's edit requests: each goes to the conversion page, then the table items of
// every page of the page range and the table preview follow. Adding a drawn table and the page's
// table preview run on the document's worker.
#include <QtGlobal>

#include "Kax/Conversion/progressdialog.h"
#include "Kax/CustomExcelConversion/cecconverters.h"
#include "Kax/CustomExcelConversion/cecdoccontroller.h"
#include "Kax/CustomExcelConversion/cecoperationdata.h"
#include "Kax/CustomExcelConversion/cecpagecontroller.h"
#include "Kax/CustomExcelConversion/cectablegraphicsitem.h"
#include "Kax/ModeManager/documentinteraction.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Wrappers/basicconversiondocument.h"
#include "Kax/Wrappers/basicconversionpage.h"
#include "Kax/error.h"
#include "Kax/messageslogger.h"

namespace Velmora::Kax {

namespace {

// Kept a macro so that __FILE__ and __LINE__ name the place of use, not one shared function. The
// name is joined to the prefix at compile time and so has to be a string literal. The expression
// is a stream, which lets a call append text such as "end" or "end-err".
#define KAX_CEC_EDIT_TRACE(name) \
  LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::CECPageController::" name))

// All 64 bits set, the largest quint64, so it cannot be mistaken for a real section index. An add
// that carries this value has no section to show or to take back.
constexpr quint64 kNoSection = ~quint64(0);

}  // namespace

// Null while the page item has no view, so the result is checked before each use.
BasicConversionDocument* CECPageController::Document() const {
  MainDocView* view = pageItem_->GetMainDocView();
  return view ? view->GetDocument() : nullptr;
}

// Finds the controller for any page of the document: this one when the number is its own page,
// otherwise through the view's page item. It returns null when there is no view or no item for the
// number, and loops over a range pass such pages by. The const_cast is there because a const
// lookup hands out a controller that callers go on to change.
CECPageController* CECPageController::ControllerOf(quint32 number) const {
  BasicConversionPage* page = Page();
  if (page && page->GetPageNumber() == number) return const_cast<CECPageController*>(this);
  MainDocView* view = pageItem_->GetMainDocView();
  MainDocViewPageItem* item = view ? view->GetPageItem(number) : nullptr;
  return item ? item->GetCECPageController() : nullptr;
}

// The gate of the three result slots: they ask here before reading any field of the record. A null
// record is nobody's.
bool CECPageController::IsMine(const CECOperationData* data) const {
  // Compared by address only: every listening controller sees every record, and a record another
  // controller started may already be gone.
  return data && started_.contains(data);
}

// Records still out are handed to the worker instead of being deleted here, because the worker may
// still be using them and this controller will no longer receive their result.
CECPageController::~CECPageController() {
  if (!worker_) return;
  for (const CECOperationData* data : std::as_const(started_)) worker_->Abandon(const_cast<CECOperationData*>(data));
}

// The last step of each result slot. The record is gone afterwards, so whatever a handler needs
// from it has to be used before this call.
void CECPageController::ReleaseRecord(CECOperationData* data) {
  // Taken off the list before the delete: an address left in started_ could match a later record
  // of another controller that happens to be allocated at the same place.
  started_.removeOne(data);
  // The document controller, connected first, has seen the record already; the other page
  // controllers compare its address only.
  delete data;
}

// Undoes the DisconnectFromPage that AddNewTableRequest applies to the items, once an add has
// ended without a new table.
void CECPageController::ConnectItemsToPage() {
  for (CECTableGraphicsItem* item : std::as_const(items_)) item->ConnectToPage();
}

// Long operations.

void CECPageController::StartOperation(CECOperationData* data) {
  // Takes over the record: it is either deleted below or kept in started_ until its result slot
  // releases it. Callers must not touch it after this call. The two fields mark who asked, which
  // tells page requests from others on the shared worker.
  data->requester = CECOperationData::PageControllerRequest;
  data->starter = this;
  MainDocView* view = pageItem_->GetMainDocView();
  BasicConversionDocument* document = Document();
  CustomExcelDocWorker* worker = document ? document->GetCustomExcelDocWorker() : nullptr;
  // Without a worker no result signal would ever come back to free the record, so it is deleted
  // here and nothing is counted as started.
  if (!view || !worker) {
    delete data;
    return;
  }
  CECDocController::ShowOperationProgress(view, worker);
  // One set of result connections however many records are out: each record comes back once.
  connect(worker, &CustomExcelDocWorker::OperationFinished, this, &CECPageController::OnOperationFinished,
          Qt::UniqueConnection);
  connect(worker, &CustomExcelDocWorker::OperationCancelled, this, &CECPageController::OnOperationCancelled,
          Qt::UniqueConnection);
  connect(worker, &CustomExcelDocWorker::OperationError, this, &CECPageController::OnOperationError,
          Qt::UniqueConnection);
  // Booked before the worker starts: a result delivered during the start would otherwise fail
  // IsMine and its record would never be released.
  ++operationsOut_;
  started_.append(data);
  worker_ = worker;
  worker->StartOperation(data);
}

// Counts one record back in and drops the result connections with the last one. With two records
// out, the first return leaves the count at 1 and the connections in place, and the second reaches
// 0 and disconnects. A follow-up operation started later connects again in StartOperation.
void CECPageController::OperationReturned() {
  if (--operationsOut_ > 0) return;
  operationsOut_ = 0;
  BasicConversionDocument* document = Document();
  CustomExcelDocWorker* worker = document ? document->GetCustomExcelDocWorker() : nullptr;
  if (!worker) return;
  disconnect(worker, &CustomExcelDocWorker::OperationFinished, this, &CECPageController::OnOperationFinished);
  disconnect(worker, &CustomExcelDocWorker::OperationCancelled, this, &CECPageController::OnOperationCancelled);
  disconnect(worker, &CustomExcelDocWorker::OperationError, this, &CECPageController::OnOperationError);
}

// Starts drawing a table on the worker. The outcome arrives in OnOperationFinished,
// OnOperationError or OnOperationCancelled, which lead to OnNewTableAdded or
// OnNewTableAddCancelled.
void CECPageController::AddNewTableRequest(QRectF rect) {
  KAX_CEC_EDIT_TRACE("AddNewTableRequest");
  BasicConversionPage* page = Page();
  BasicConversionDocument* document = Document();
  if (!page || !document) return;
  document->SetDocumentInteractionMode(DocumentModeBusy, DocumentSubModeBusy);
  // The worker changes the page's structure while it runs, so the items stop following the page's
  // signals until the add has ended.
  for (CECTableGraphicsItem* item : std::as_const(items_)) item->DisconnectFromPage();
  auto* data = new CECAddNewTableData(page->GetPageNumber(), rect);
  // The baseline for a later undo: if the page had 3 sections and still has 3 on a cancel, the
  // engine made none and nothing is removed. With 4 or more, the add did cut the page.
  data->sectionsBefore = page->GetNumberOfSections();
  StartOperation(data);
  KAX_CEC_EDIT_TRACE("AddNewTableRequest") << "end";
}

// Asks the worker for a preview of this page alone, as a range whose first and last page are the
// same. The result returns through OnOperationFinished to OnTablePreviewFinished.
void CECPageController::UpdateTablePreview() {
  KAX_CEC_EDIT_TRACE("UpdateTablePreview");
  calls_.append(QStringLiteral("UpdateTablePreview"));
  BasicConversionPage* page = Page();
  if (!page) return;
  const quint32 number = page->GetPageNumber();
  StartOperation(new CECConvertToTablePreviewData(CEC::PageRange{number, number}));
}

// Hands each finished record to the handler of its kind and then frees it. The casts rely on the
// operation field matching the record's real type. Kinds without a case need no follow-up and are
// only released.
void CECPageController::OnOperationFinished(CECOperationData* data) {
  if (!IsMine(data)) return;
  KAX_CEC_EDIT_TRACE("OnOperationFinished");
  OperationReturned();
  BasicConversionPage* page = Page();
  // Page numbers start at 1, so 0 stands for a lost page and matches no add record.
  const quint32 number = page ? page->GetPageNumber() : 0;
  switch (data->operation) {
    case CECOperationData::AddNewTable: {
      auto* add = static_cast<CECAddNewTableData*>(data);
      add->sectionsAfter = page ? page->GetNumberOfSections() : 0;
      if (add->pageNumber == number) OnNewTableAdded(add->newTable, add->sectionsBefore, add->sectionsAfter);
      break;
    }
    case CECOperationData::ConvertToTablePreview:
      OnTablePreviewFinished(static_cast<CECConvertToTablePreviewData*>(data)->result);
      break;
    case CECOperationData::UpdateNumberOfHorizontalLines:
      OnHorizontalLinesUpdated(static_cast<CECUpdateNumberOfHorizontalLinesData*>(data)->tables);
      break;
    default:
      break;
  }
  ReleaseRecord(data);
}

// The error is reported first, then a table add is rolled back. Failed previews and row recounts
// have nothing to undo here, so they are only released.
void CECPageController::OnOperationError(CECOperationData* data) {
  if (!IsMine(data)) return;
  KAX_CEC_EDIT_TRACE("OnOperationError");
  OperationReturned();
  Report(data->error);
  if (data->operation == CECOperationData::AddNewTable) {
    // A table the engine made before the failure has no item: it goes again, as on a cancel.
    auto* add = static_cast<CECAddNewTableData*>(data);
    OnNewTableAddCancelled(add->newTable, add->sectionsBefore);
  }
  ReleaseRecord(data);
}

// Only a table add leaves something to undo. A cancelled preview or row recount is dropped, and
// the page keeps what it had.
void CECPageController::OnOperationCancelled(CECOperationData* data) {
  if (!IsMine(data)) return;
  KAX_CEC_EDIT_TRACE("OnOperationCancelled");
  OperationReturned();
  if (data->operation == CECOperationData::AddNewTable) {
    auto* add = static_cast<CECAddNewTableData*>(data);
    OnNewTableAddCancelled(add->newTable, add->sectionsBefore);
  }
  ReleaseRecord(data);
}

// Gives the new section an item on each page of the range that has a controller, then refreshes
// range colours and preview. The page itself already holds the section, as the worker made it
// there.
void CECPageController::OnNewTableAdded(quint64 section, quint64 before, quint64 after) {
  KAX_CEC_EDIT_TRACE("OnNewTableAdded");
  BasicConversionPage* page = Page();
  // Nothing was drawn, so the items only need to follow the page again.
  if (section == kNoSection || !page) {
    ConnectItemsToPage();
    return;
  }
  Error error;
  const CEC::PageRange range = page->GetRange(&error);
  if (!error.IsEmpty()) {
    KAX_CEC_EDIT_TRACE("OnNewTableAdded") << "end-err";
    return;
  }
  // The counter is 64 bits wide, so the step past a last page at the top of the quint32 range
  // cannot wrap to 0 and loop forever.
  for (quint64 p = range.first; p <= range.last; ++p) {
    CECPageController* controller = ControllerOf(quint32(p));
    if (!controller) continue;
    if (!controller->AddTableViewItem(section, before, after, &error)) {
      Report(error);
      KAX_CEC_EDIT_TRACE("OnNewTableAdded") << "end-err";
      return;
    }
  }
  if (MainDocView* view = pageItem_->GetMainDocView()) {
    // The colours, the search highlight and the preview come after the items, so a failure on one
    // page of the range leaves them as they were.
    if (CECDocController* doc = view->GetCECDocController()) doc->UpdatePageRangeColors();
    view->ClearSearchHighlight();
  }
  RefreshPreview(range);
  KAX_CEC_EDIT_TRACE("OnNewTableAdded") << "end";
}

void CECPageController::OnNewTableAddCancelled(quint64 section, quint64 before) {
  KAX_CEC_EDIT_TRACE("OnNewTableAddCancelled");
  BasicConversionPage* page = Page();
  const quint64 sections = page ? page->GetNumberOfSections() : 0;
  // Only a section the add made is taken away: a cancel before the engine made one leaves the
  // user's own sections alone.
  if (page && section != kNoSection && section < sections && sections > before) {
    // Line 0 is the page's left edge, which the page never deletes: the lines right of it go
    // and line 0 becomes a skipped column, so the section is skipped.
    for (quint64 lines = page->GetNumberOfVerticalLines(section); lines > 1; --lines)
      page->DeleteVerticalLine(section, lines - 1);
    if (page->GetNumberOfVerticalLines(section) > 0) page->SetVerticalLineColumnType(section, 0, CEC::ColumnSkip);
    // The emptied section is skipped now; deleting it joins it to the skipped bands the add cut
    // it from.
    if (section == 0) {
      page->DeleteSection(1);
    } else if (section + 1 == sections) {
      page->DeleteSection(section - 1);
    } else {
      page->DeleteSection(section);
    }
  }
  // Reached whether or not a section was removed, because AddNewTableRequest detached the items in
  // either case.
  ConnectItemsToPage();
  KAX_CEC_EDIT_TRACE("OnNewTableAddCancelled") << "end";
}

// The result is keyed by page number and only this page's entry is stored. When the map has no
// entry for the page, its former preview stays and the document is not asked to redraw.
void CECPageController::OnTablePreviewFinished(const QMap<quint32, QVector<QVector<QString>>>& result) {
  KAX_CEC_EDIT_TRACE("OnTablePreviewFinished");
  BasicConversionPage* page = Page();
  if (!page) return;
  const auto found = result.constFind(page->GetPageNumber());
  if (found == result.cend()) return;
  page->SetTablePreview(found.value());
  if (BasicConversionDocument* document = Document()) document->RefreshTablePreview();
}

// Follow-up steps.

void CECPageController::RefreshColumnLines(const CEC::PageRange& range, quint64 section, Error* error) {
  // The pages of a range share one column structure, so each of them reloads the section from its
  // conversion page. A load failure is reported and the loop goes on to the next page. With a null
  // error, failures are not reported.
  for (quint64 p = range.first; p <= range.last; ++p) {
    CECPageController* controller = ControllerOf(quint32(p));
    if (!controller) continue;
    controller->LoadVerticalLinesForTable(section, error);
    if (error && !error->IsEmpty()) Report(*error);
  }
}

void CECPageController::RefreshRowLines(const CEC::PageRange& range, quint64 section) {
  BasicConversionDocument* document = Document();
  const CustomSpreadsheetViewState* state = document ? document->GetCustomSpreadsheetViewState() : nullptr;
  // While row lines are hidden the items must not gain any, so there is nothing to reload.
  if (!state || !state->horizontalLinesShown) return;
  // A range that starts at 0 is no real range, as pages count from 1, and the first test ends the
  // loop at once.
  for (quint64 p = range.first; p != 0 && p <= range.last; ++p) {
    if (CECPageController* controller = ControllerOf(quint32(p))) controller->ReloadHorizontalLinesForTable(section, nullptr);
  }
}

// Does nothing while the preview is hidden, so edits can call it without checking first.
void CECPageController::RefreshPreview(const CEC::PageRange& range) {
  BasicConversionDocument* document = Document();
  const CustomSpreadsheetViewState* state = document ? document->GetCustomSpreadsheetViewState() : nullptr;
  if (!state || !state->previewShown) return;
  // Chooses who does the work. For range 3-3, or for 3-7 with the preview limited to the current
  // page, this controller previews its own page. For 3-7 without the limit, the document
  // controller previews all five pages.
  if (range.first == range.last || state->limitPreviewToCurrentPage) {
    UpdateTablePreview();
    return;
  }
  MainDocView* view = pageItem_->GetMainDocView();
  if (CECDocController* doc = view ? view->GetCECDocController() : nullptr) doc->UpdateTablePreview(range);
}

// Requests applied at once.

void CECPageController::AddNewVerticalLineRequest(quint64 section, CEC::ColumnType type, qint32 position) {
  KAX_CEC_EDIT_TRACE("AddNewVerticalLineRequest");
  BasicConversionPage* page = Page();
  if (!page) return;
  Error error;
  // The page decides whether the line is allowed. A refusal returns before any item or the preview
  // is touched.
  page->AddVerticalLine(section, position, type, &error);
  if (!error.IsEmpty()) return;
  const CEC::PageRange range = page->GetRange(&error);
  if (!error.IsEmpty()) return;
  RefreshColumnLines(range, section);
  RefreshPreview(range);
}

// Changes the page first and the items only after it accepted, so a refused type leaves the
// display as the structure is. With updatePreview false the preview keeps its former content.
void CECPageController::ColumnTypeChangeRequested(quint64 section, quint32 column, CEC::ColumnType type,
                                                  bool updatePreview) {
  calls_.append(QStringLiteral("ColumnTypeChangeRequested"));
  KAX_CEC_EDIT_TRACE("ColumnTypeChangeRequested");
  BasicConversionPage* page = Page();
  if (!page) return;
  const CEC::PageRange range = page->GetRange();
  Error error;
  page->SetVerticalLineColumnType(section, column, type, &error);
  if (!error.IsEmpty()) {
    Report(error);
    KAX_CEC_EDIT_TRACE("ColumnTypeChangeRequested") << "end-err";
    return;
  }
  for (quint64 p = range.first; p <= range.last; ++p) {
    CECPageController* controller = ControllerOf(quint32(p));
    // A page of the range that shows no item for the section is passed over.
    if (CECTableGraphicsItem* item = controller ? controller->GetCECTableItem(section) : nullptr)
      item->SetColumnType(section, column, type);
  }
  if (updatePreview) RefreshPreview(range);
  KAX_CEC_EDIT_TRACE("ColumnTypeChangeRequested") << "end";
}

// Moves the top or bottom of a section on the page and on each item of the range. Page() is used
// here without a check, so callers must have made sure of it, as both overloads of
// LinePositionChangeRequested do. The last flag matters only while row lines are hidden: the
// single-line overload passes true, the combined one false.
void CECPageController::MoveSectionEdge(const CEC::PageRange& range, quint64 section, bool top, qint32 position,
                                        Error* error, bool previewWhenRowLinesHidden) {
  BasicConversionPage* page = Page();
  if (top) {
    page->SetSectionTopPos(section, position, error);
  } else {
    page->SetSectionBottomPos(section, position);
  }
  if (MainDocView* view = pageItem_->GetMainDocView()) view->ClearSearchHighlight();
  for (quint64 p = range.first; p <= range.last; ++p) {
    CECPageController* controller = ControllerOf(quint32(p));
    CECTableGraphicsItem* item = controller ? controller->GetCECTableItem(section) : nullptr;
    if (!item) continue;
    if (top) {
      item->SetSectionTopPosition(section, position);
    } else {
      item->SetSectionBottomPosition(section, position);
    }
  }
  BasicConversionDocument* document = Document();
  const CustomSpreadsheetViewState* state = document ? document->GetCustomSpreadsheetViewState() : nullptr;
  // A moved edge changes which rows fit the section. Custom row lines are kept by the page, so
  // they are read back at once and the preview follows. Otherwise the worker recounts them, and
  // the preview is refreshed later in OnHorizontalLinesUpdated.
  if (state && state->horizontalLinesShown) {
    if (page->IsCustomHorizontalLinesEnabled()) {
      ReloadHorizontalLinesForTable(section, nullptr);
      RefreshPreview(range);
    } else {
      UpdateHorizontalLinesForTables({section});
    }
  } else if (previewWhenRowLinesHidden) {
    RefreshPreview(range);
  }
}

void CECPageController::LinePositionChangeRequested(quint64 section, CEC::LineType type, quint32 line,
                                                    qint32 position) {
  KAX_CEC_EDIT_TRACE("LinePositionChangeRequested");
  BasicConversionPage* page = Page();
  if (!page) return;
  const CEC::PageRange range = page->GetRange();
  Error error;
  switch (type) {
    case CEC::ColumnLine:
      page->SetVerticalLinePos(section, line, position, &error);
      // A refused move is reported but the columns are still reloaded, which puts a dragged line
      // back where the page has it.
      if (!error.IsEmpty()) Report(error);
      RefreshColumnLines(range, section);
      if (MainDocView* view = pageItem_->GetMainDocView()) view->ClearSearchHighlight();
      RefreshPreview(range);
      break;
    case CEC::RowLine:
      page->SetHorizontalLinePos(section, line, position, &error);
      // Row lines are reloaded for this page alone, and so only this page's preview is renewed,
      // unlike the column case above.
      ReloadHorizontalLinesForTable(section, &error);
      if (MainDocView* view = pageItem_->GetMainDocView()) view->ClearSearchHighlight();
      if (BasicConversionDocument* document = Document();
          document && document->GetCustomSpreadsheetViewState()->previewShown)
        UpdateTablePreview();
      break;
    case CEC::SectionTop:
    case CEC::SectionBottom:
      MoveSectionEdge(range, section, type == CEC::SectionTop, position, &error, true);
      break;
    default:
      break;
  }
  KAX_CEC_EDIT_TRACE("LinePositionChangeRequested") << "end";
}

// Moves a column line and a row line or section edge in one request. The types argument is a set
// of bits: ColumnLine with SectionTop first moves the column and then the top edge.
void CECPageController::LinePositionChangeRequested(quint64 section, quint32 types, quint32 column,
                                                    qint32 columnPosition, quint32 row, qint32 rowPosition) {
  KAX_CEC_EDIT_TRACE("LinePositionChangeRequested");
  BasicConversionPage* page = Page();
  if (!page) return;
  const CEC::PageRange range = page->GetRange();
  MainDocView* view = pageItem_->GetMainDocView();
  if (types & CEC::ColumnLine) {
    page->SetVerticalLinePos(section, column, columnPosition);
    RefreshColumnLines(range, section);
    if (view) view->ClearSearchHighlight();
    RefreshPreview(range);
  }
  // rowPosition serves both branches. RowLine wins over the section bits, and with both section
  // bits set the top edge is the one that moves.
  if (types & CEC::RowLine) {
    page->SetHorizontalLinePos(section, row, rowPosition);
    ReloadHorizontalLinesForTable(section, nullptr);
    if (view) view->ClearSearchHighlight();
    if (BasicConversionDocument* document = Document();
        document && document->GetCustomSpreadsheetViewState()->previewShown)
      UpdateTablePreview();
  } else if (types & (CEC::SectionTop | CEC::SectionBottom)) {
    MoveSectionEdge(range, section, (types & CEC::SectionTop) != 0, rowPosition, nullptr, false);
  }
  KAX_CEC_EDIT_TRACE("LinePositionChangeRequested") << "end";
}

// Handles row and column lines; any other type falls through and changes nothing.
void CECPageController::RemoveLineRequest(quint64 section, CEC::LineType type, quint64 line) {
  KAX_CEC_EDIT_TRACE("RemoveLineRequest");
  BasicConversionPage* page = Page();
  if (!page) return;
  Error error;
  if (type == CEC::RowLine) {
    const CEC::PageRange range = page->GetRange(&error);
    // Skipped when the range could not be read, so both failures share the error exit below and
    // the page is unchanged in the first case.
    if (error.IsEmpty()) page->DeleteSectionHorizontalLine(section, line, true, &error);
    if (!error.IsEmpty()) {
      Report(error);
      KAX_CEC_EDIT_TRACE("RemoveLineRequest") << "end-err";
      return;
    }
    RefreshRowLines(range, section);
    if (BasicConversionDocument* document = Document();
        document && document->GetCustomSpreadsheetViewState()->previewShown)
      UpdateTablePreview();
  } else if (type == CEC::ColumnLine) {
    const CEC::PageRange range = page->GetRange(&error);
    if (error.IsEmpty()) page->DeleteVerticalLine(section, line, &error);
    if (!error.IsEmpty()) {
      Report(error);
      KAX_CEC_EDIT_TRACE("RemoveLineRequest") << "end-err";
      return;
    }
    RefreshColumnLines(range, section, &error);
    RefreshPreview(range);
  }
  KAX_CEC_EDIT_TRACE("RemoveLineRequest") << "end";
}

void CECPageController::RemoveColumnOrRowRequest(CECTableGraphicsItem* item, CEC::LineType type, quint64 index) {
  KAX_CEC_EDIT_TRACE("RemoveColumnOrRowRequest");
  BasicConversionPage* page = Page();
  if (!page || !item) return;
  // Only the section number is taken from the item, since the other pages of the range have their
  // own items for the same section.
  const quint64 section = item->GetSectionNumber();
  Error error;
  const CEC::PageRange range = page->GetRange(&error);
  if (!error.IsEmpty()) {
    Report(error);
    return;
  }
  // The page's line signals reach this page's items only: every page of the range shows the
  // range's lines again.
  if (type == CEC::ColumnLine) {
    page->DeleteColumn(section, index);
    RefreshColumnLines(range, section);
  } else if (type == CEC::RowLine) {
    page->DeleteRow(section, index);
    RefreshRowLines(range, section);
  }
  if (MainDocView* view = pageItem_->GetMainDocView()) view->ClearSearchHighlight();
  RefreshPreview(range);
}

// Deletes the section from the page, then its item on each page of the range, and last renumbers
// the items that remain. The range is read before the delete, so a failure there leaves the page
// untouched.
void CECPageController::DeleteTable(quint64 section) {
  KAX_CEC_EDIT_TRACE("DeleteTable");
  BasicConversionPage* page = Page();
  if (!page) return;
  Error error;
  const CEC::PageRange range = page->GetRange(&error);
  if (!error.IsEmpty()) {
    Report(error);
    KAX_CEC_EDIT_TRACE("DeleteTable") << "end-err";
    return;
  }
  const quint64 before = page->GetNumberOfSections();
  page->DeleteSection(section, &error);
  if (!error.IsEmpty()) {
    // Refused: the items stay as the structure does.
    Report(error);
    KAX_CEC_EDIT_TRACE("DeleteTable") << "end-err";
    return;
  }
  for (quint64 p = range.first; p <= range.last; ++p) {
    if (CECPageController* controller = ControllerOf(quint32(p))) controller->DeleteTableItem(section);
  }
  // With no table left on the page, its old preview would show data that is no longer selected.
  if (page->IsSkipped()) page->SetTablePreview({});
  // One delete can remove more than one section, because skipped neighbours are joined, so the
  // shift is measured and not assumed. With 5 sections before and 3 after, the items are
  // renumbered by 2.
  const quint32 removed = quint32(before - page->GetNumberOfSections());
  for (quint64 p = range.first; p <= range.last; ++p) {
    if (CECPageController* controller = ControllerOf(quint32(p)))
      controller->UpdateTableItemSectionNumbers(section, removed);
  }
  KAX_CEC_EDIT_TRACE("DeleteTable") << "end";
}

// DeleteTable renews neither the range colours nor the preview, so a caller that uses it directly
// has to do both itself, as is done here.
void CECPageController::DeleteTableRequest(quint64 section) {
  KAX_CEC_EDIT_TRACE("DeleteTableRequest");
  DeleteTable(section);
  MainDocView* view = pageItem_->GetMainDocView();
  if (CECDocController* doc = view ? view->GetCECDocController() : nullptr) doc->UpdatePageRangeColors();
  BasicConversionDocument* document = Document();
  if (BasicConversionPage* page = Page();
      page && document && document->GetCustomSpreadsheetViewState()->previewShown)
    RefreshPreview(page->GetRange());
}

}  // namespace Velmora::Kax

#undef KAX_CEC_EDIT_TRACE
