/*
 * Runs the custom spreadsheet operations on a worker thread, one record at a time in the order
 * queued. The worker hands each record to the document converter, which passes page work to the
 * page converters, and then emits the record as cancelled, failed or finished. The record's Error
 * is the common channel: the steps write to it and their callers test it before going on. One
 * mutex guards the queue, the counters and the flags, while the monitor carries progress and
 * cancel requests. The preview classes at the end are separate: an owning store of cells and the
 * table model that shows it.
 */
#include "Kax/CustomExcelConversion/cecconverters.h"

#include <QBrush>
#include <QColor>
#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>

#include "Kax/Conversion/conversionoptions.h"
#include "Kax/Conversion/documentconverter.h"
#include "Kax/Conversion/progressmonitor.h"
#include "Kax/Wrappers/basicconversiondocument.h"
#include "Kax/Wrappers/basicconversionpage.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/errortexts.h"
#include "Kax/messageslogger.h"

namespace Velmora::Kax {

namespace {

// Begins a trace line of the custom spreadsheet operations and appends `item` when given.
void CECTrace(const char* file, int line, const char* function, const char* item = nullptr) {
  LogLine log(BeginLogLine(file, line, function));
  if (item) log << item;
}

// A missing monitor counts as not cancelled, so the converters can also run without one.
bool CECCancelled(ProgressMonitor* monitor) { return monitor && monitor->IsCancelRequested(); }

void CECReset(ProgressMonitor* monitor) {
  if (monitor) monitor->Reset();
}

QMutex& CECHooksMutex() {
  static QMutex mutex;
  return mutex;
}

// Read and replaced only with CECHooksMutex() held.
CECPageConverter::TestHooks& CECHooks() {
  static CECPageConverter::TestHooks hooks;
  return hooks;
}

// Whether any hook is set: the program sets none, and its engine calls then pass with one load
// instead of a lock and a copy.
std::atomic<bool>& CECHooksSet() {
  static std::atomic<bool> set{false};
  return set;
}

void CECRunHook(std::function<void(ProgressMonitor*)> CECPageConverter::TestHooks::*which,
                ProgressMonitor* monitor) {
  // The acquire load pairs with the release store in SetTestHooks: a thread that sees the flag set
  // also sees the hooks written before it.
  if (!CECHooksSet().load(std::memory_order_acquire)) return;
  std::function<void(ProgressMonitor*)> hook;
  {
    QMutexLocker lock(&CECHooksMutex());
    // The hook is copied under the lock and called after it is released, so a slow hook blocks
    // nobody and a hook may itself call SetTestHooks.
    hook = CECHooks().*which;
  }
  if (hook) hook(monitor);
}

}  // namespace

CECDocConverter::CECDocConverter(BasicConversionDocument* document) : QObject(document), document_(document) {}

BasicConversionPage* CECDocConverter::Page(quint32 pageNumber) const {
  // A missing page and a page of another class both come back as null, which the callers treat as
  // nothing to do.
  return document_ ? qobject_cast<BasicConversionPage*>(document_->GetPage(pageNumber)) : nullptr;
}

CECPageConverter* CECDocConverter::PageConverter(quint32 pageNumber) const {
  BasicConversionPage* page = Page(pageNumber);
  return page ? page->GetCECPageConverter() : nullptr;
}

void CECDocConverter::Activate(ProgressMonitor* monitor, Error* error) {
  document_->ApplySpreadsheetSelection(error);
  if (IsCECErrorSet(*error)) return;
  int selected = 0;
  const int count = document_->GetPageCount();
  // Only "fewer than two" matters, so the count stops at the second selected page. A page counts
  // when it is selected whole or has at least one area: one such page out of ten gives kind 2,
  // three give kind 0.
  for (int i = 1; i <= count && selected < 2; ++i) {
    BasicConversionPage* page = Page(quint32(i));
    if (!page) continue;
    const QList<QRectF>* areas = page->GetConversionAreas();
    if (page->IsWholePageSelected() || (areas && !areas->isEmpty())) ++selected;
  }
  if (CECCancelled(monitor)) return;
  // Kind 2 groups the pages into ranges by themselves; kind 0 follows the selected pages.
  document_->ActivateCustomSpreadsheetMode(selected < 2 ? 2 : 0, monitor, error);
}

quint64 CECDocConverter::AddNewTable(quint32 page, const QRectF& rect, bool horizontalLinesShown,
                                     ProgressMonitor* monitor, Error* error) {
  CECPageConverter* converter = PageConverter(page);
  // A page without a converter gives the same -1 as a refused table, and the error stays unset.
  return converter ? converter->AddTable(rect, horizontalLinesShown, monitor, error) : quint64(-1);
}

void CECDocConverter::ConvertToTablePreview(QMap<quint32, QVector<QVector<QString>>>* result,
                                            const CEC::PageRange& range, ProgressMonitor* monitor,
                                            Error* error) {
  // The counter is 64 bits wide, so it cannot wrap to 0 after the largest 32-bit page number. A
  // range of 3 to 5 makes three calls and fills the keys 3, 4 and 5. Pages finished before an
  // error stay in the result.
  for (quint64 p = range.first; p <= range.last; ++p) {
    QVector<QVector<QString>> rows;
    document_->ConvertToTablePreview(rows, {quint32(p), quint32(p)}, monitor, error);
    if (IsCECErrorSet(*error)) return;
    result->insert(quint32(p), rows);
  }
}

void CECDocConverter::EnableCustomHorizontalLines(const QVector<quint32>& pages, ProgressMonitor* monitor,
                                                  Error* error) {
  for (quint32 p : pages) {
    CECReset(monitor);
    if (CECPageConverter* converter = PageConverter(p)) converter->EnableCustomHorizontalLines(monitor, error);
    // The cancel question has to be asked before the next round, because the Reset there clears
    // the flag.
    if (IsCECErrorSet(*error) || CECCancelled(monitor)) return;
  }
}

void CECDocConverter::LoadTemplate(const QString& path, ProgressMonitor* monitor, Error* error) {
  LockableGuard guard(document_);
  CECRunHook(&CECPageConverter::TestHooks::duringTemplate, monitor);
  // A cancelled load leaves the error unset; the worker recognises it by the monitor's flag.
  if (!CECCancelled(monitor)) document_->LoadCustomExcelTemplate(path, monitor, error);
}

void CECDocConverter::SaveTemplate(const QString& path, ProgressMonitor* monitor, Error* error) {
  LockableGuard guard(document_);
  if (CECCancelled(monitor)) return;
  // The template is written beside the target under a fresh name, which the document creates
  // and refuses when it exists, and replaces the target only once it is complete: a cancelled
  // or failed save leaves the target as it was and removes only its own file.
  const QString partial =
      path +
      QStringLiteral(".%1.part").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
  // The random number is written as 16 hexadecimal digits padded with zeros, so 255 would give the
  // ending ".00000000000000ff.part".
  document_->SaveCustomExcelTemplate(partial, monitor, error);
  CECRunHook(&CECPageConverter::TestHooks::duringTemplate, monitor);
  const std::filesystem::path written(QFile::encodeName(partial).toStdString());
  std::error_code failure;
  if (!IsCECErrorSet(*error) && !CECCancelled(monitor)) {
    // Both names are in the same directory, so the rename does not have to cross file systems, and
    // it replaces an existing target.
    std::filesystem::rename(written, std::filesystem::path(QFile::encodeName(path).toStdString()), failure);
    // Returns before the removal below, since the partial name no longer exists after a successful
    // rename.
    if (!failure) return;
    *error = Error(ERR_FILE_IO, "Velmora::Kax::CECDocConverter::SaveTemplate", __LINE__, failure.value(),
                   failure.message());
  }
  // Reached after an engine error, a cancel or a failed rename. The code is reused only to keep
  // remove() from throwing; the rename's own failure has already been copied into the error.
  std::filesystem::remove(written, failure);
}

void CECDocConverter::RecalculateVerticalLines(const QMap<quint32, QVector<quint64>>& tables,
                                               ProgressMonitor* monitor, Error* error) {
  for (auto it = tables.cbegin(); it != tables.cend(); ++it) {
    CECReset(monitor);
    if (CECPageConverter* converter = PageConverter(it.key()))
      converter->RecalculateVerticalLines(it.value(), monitor, error);
    if (IsCECErrorSet(*error) || CECCancelled(monitor)) return;
  }
}

void CECDocConverter::RecalculateHorizontalLines(const QVector<CEC::PageRangeDialogItem>& items,
                                                 ProgressMonitor* monitor, Error* error) {
  for (const CEC::PageRangeDialogItem& item : items) {
    // The first page stands for the whole range: its converter is told to work range-wide and gets
    // all tables of the item.
    if (CECPageConverter* converter = PageConverter(item.firstPage))
      converter->RecalculateHorizontalLines(true, item.tables, monitor, error);
    if (IsCECErrorSet(*error)) return;
  }
}

void CECDocConverter::UpdateNumberOfHorizontalLines(quint32 page, ProgressMonitor* monitor, Error* error) {
  BasicConversionPage* start = Page(page);
  if (!start) return;
  const CEC::PageRange range = start->GetRange();
  // The range is read from the page itself, so any page of a range updates all of it. A range that
  // starts at 0 ends the loop at once.
  for (quint64 p = range.first; p != 0 && p <= range.last; ++p) {
    if (CECPageConverter* converter = PageConverter(quint32(p)))
      converter->UpdateNumberOfHorizontalLines(monitor, error);
    if (IsCECErrorSet(*error)) return;
  }
}

void CECDocConverter::UpdateAllHorizontalLines(ProgressMonitor* monitor, Error* error) {
  const int count = document_->GetPageCount();
  for (int p = 1; p <= count; ++p) {
    BasicConversionPage* page = Page(quint32(p));
    if (!page) continue;
    // The skip state is asked first because a skipped page needs no row count, and the question
    // itself can fail.
    const bool skipped = page->IsSkipped(error);
    if (IsCECErrorSet(*error)) return;
    if (skipped) continue;
    page->GetCECPageConverter()->UpdateNumberOfHorizontalLines(monitor, error);
    if (IsCECErrorSet(*error)) return;
  }
}

void CECDocConverter::CopyPageStructure(quint32 source, quint32 first, quint32 last, Error* error) {
  document_->CopyPageStructure(source, {first, last}, error);
}

CustomExcelDocWorker::CustomExcelDocWorker(CECDocConverter* relay, DocumentConverter* dispatcher)
    : QThread(relay), dispatcher_(dispatcher), relay_(relay), monitor_(new ProgressMonitor(1, this)) {
  // The thread object lives in the thread that created it, while run() emits from the new one.
  // Such signals are delivered as queued calls, which need their argument types registered.
  qRegisterMetaType<CECOperationData*>("CECOperationData*");
  qRegisterMetaType<CECOperationData::Operation>("CECDocWorker_Operation");
  qRegisterMetaType<CECOperationData::OperationRequest>("CECDocWorker_Operation_Request");
  connect(monitor_, &ProgressMonitor::Started, this, &CustomExcelDocWorker::ActivationStarted);
  connect(monitor_, &ProgressMonitor::Progress, this, &CustomExcelDocWorker::Progress);
  connect(monitor_, &ProgressMonitor::MessageChanged, this, &CustomExcelDocWorker::MessageChanged);
}

CustomExcelDocWorker::~CustomExcelDocWorker() { Shutdown(); }

void CustomExcelDocWorker::Shutdown() {
  {
    QMutexLocker lock(&mutex_);
    // Set before the cancel and the wait, so that run() takes no further record once the current
    // one returns.
    stopping_ = true;
  }
  monitor_->Cancel();
  // Waits without the lock, because run() needs the mutex to finish its record and leave.
  wait();
  QMutexLocker lock(&mutex_);
  // The thread has ended, so nobody else takes from the queue. What is left was never started and
  // is deleted here.
  for (CECOperationData* data : queue_) delete data;
  outstanding_ -= int(queue_.size());
  queue_.clear();
}

// Takes over the record: it belongs to the worker until it is emitted or deleted, and once
// stopping has begun it is deleted at once without any signal.
void CustomExcelDocWorker::StartOperation(CECOperationData* data) {
  CECTrace(__FILE__, __LINE__, "Velmora::Kax::CustomExcelDocWorker::StartOperation");
  if (!data) return;
  BasicConversionDocument* document = relay_ ? relay_->GetDocument() : nullptr;
  // The view state is copied into the record on the caller's side, so the operation uses the
  // setting from when it was asked for.
  if (document && document->GetCustomSpreadsheetViewState())
    data->horizontalLinesShown = document->GetCustomSpreadsheetViewState()->horizontalLinesShown;
  QMutexLocker lock(&mutex_);
  if (stopping_) {
    delete data;
    return;
  }
  queue_.push_back(data);
  ++outstanding_;
  // A running loop finds the new record by itself. It clears running_ under the same lock under
  // which it sees the queue empty, so no record can slip in between unnoticed.
  if (running_) return;
  running_ = true;
  lock.unlock();
  // The thread may still be returning from the run that took the last record.
  wait();
  start(QThread::InheritPriority);
}

bool CustomExcelDocWorker::HasPendingOperations() const {
  QMutexLocker lock(&mutex_);
  // Counts the queued records and the one being run. A record stops counting under the same lock
  // under which its result is sent.
  return outstanding_ > 0;
}

void CustomExcelDocWorker::WaitForIdleThread() {
  {
    QMutexLocker lock(&mutex_);
    // Returns at once while records are being worked on. It waits only for a thread that has left
    // its loop and is about to end.
    if (running_) return;
  }
  wait();
}

void CustomExcelDocWorker::Cancel() {
  CECTrace(__FILE__, __LINE__, "Velmora::Kax::CustomExcelDocWorker::Cancel");
  // Reaches only the record being run. Those still queued run afterwards, since run() resets the
  // monitor before each.
  monitor_->Cancel();
  CECTrace(__FILE__, __LINE__, "Velmora::Kax::CustomExcelDocWorker::Cancel", "end");
}

void CustomExcelDocWorker::run() {
  CECTrace(__FILE__, __LINE__, "Velmora::Kax::CustomExcelDocWorker::run");
  for (;;) {
    CECOperationData* data = nullptr;
    {
      QMutexLocker lock(&mutex_);
      // When stopping, the remaining records stay in the queue for Shutdown to delete.
      if (queue_.empty() || stopping_) {
        running_ = false;
        return;
      }
      data = queue_.front();
      queue_.pop_front();
      current_ = data;
    }
    // A Cancel given before this record began belonged to another one.
    monitor_->Reset();
    // Runs without the lock, so that records can be queued, abandoned or cancelled during a long
    // engine call.
    RunOperation(data);
    CECTrace(__FILE__, __LINE__, "Velmora::Kax::CustomExcelDocWorker::run", "emit");
    // The result is sent under the lock, so that `Abandon` finds every record either still
    // here or already posted to its receivers.
    QMutexLocker lock(&mutex_);
    --outstanding_;
    current_ = nullptr;
    if (stopping_ || abandoned_.remove(data)) {
      // The document or the record's starter goes: nobody is left to receive the record.
      delete data;
      continue;
    }
    // The engine ends a cancelled call with its "aborted" error: a Cancel wins over the error it
    // caused, so that the cancel handlers run and no error is shown for it.
    if (monitor_->IsCancelRequested()) {
      // A receiver connected directly would run here with the mutex held, so it must not call back
      // into the worker. Queued receivers run later in their own thread.
      emit OperationCancelled(data);
    } else if (IsCECErrorSet(data->error)) {
      emit OperationError(data);
    } else {
      emit OperationFinished(data);
    }
  }
}

// Gives up a record whose result is no longer wanted. The caller must not touch the record
// afterwards nor abandon it twice, since it is deleted now or later. The work in progress is not
// cancelled by this.
void CustomExcelDocWorker::Abandon(CECOperationData* data) {
  if (!data) return;
  QMutexLocker lock(&mutex_);
  // Once the document goes, the worker has deleted the records it held itself.
  if (stopping_) return;
  // Not begun yet, so it can be removed and deleted at once.
  if (const auto found = std::find(queue_.begin(), queue_.end(), data); found != queue_.end()) {
    queue_.erase(found);
    --outstanding_;
    delete data;
  } else if (data == current_) {
    // The engine call is still writing into this record, so it is only marked. run() deletes it
    // after the call returns and sends no signal for it.
    abandoned_.insert(data);
  } else {
    // Reported already: its result is on its way to the receivers, which compare its address.
    // It goes after them, and its address stays taken until then.
    QMetaObject::invokeMethod(this, [data] { delete data; }, Qt::QueuedConnection);
  }
}

// Calls the converter method for the record's operation. The casts are unchecked, so the operation
// value must match the class the record was created as. Results such as the new table's number or
// the preview rows are stored in the record, where the receivers read them.
void CustomExcelDocWorker::RunOperation(CECOperationData* data) {
  CECTrace(__FILE__, __LINE__, "Velmora::Kax::CustomExcelDocWorker::run", "body");
  Error* error = &data->error;
  switch (data->operation) {
    case CECOperationData::Activate:
      relay_->Activate(monitor_, error);
      break;
    case CECOperationData::AddNewTable: {
      auto* table = static_cast<CECAddNewTableData*>(data);
      table->newTable =
          relay_->AddNewTable(table->pageNumber, table->tableRect, data->horizontalLinesShown, monitor_, error);
      break;
    }
    case CECOperationData::ConvertToTablePreview: {
      auto* preview = static_cast<CECConvertToTablePreviewData*>(data);
      relay_->ConvertToTablePreview(&preview->result, preview->range, monitor_, error);
      break;
    }
    case CECOperationData::ConvertToExcel: {
      auto* conversion = static_cast<CECConvertToExcelData*>(data);
      // Without a dispatcher or a request nothing is converted, and the record is reported as
      // finished with no error.
      if (dispatcher_ && conversion->request) {
        dispatcher_->Convert(conversion->request, monitor_);
        // The conversion reports its failure in the request. It is copied to the record because
        // run() looks only there.
        if (conversion->request->HasFailed()) *error = conversion->request->error;
      }
      break;
    }
    case CECOperationData::EnableCustomHorizontaLine:
      relay_->EnableCustomHorizontalLines(static_cast<CECEnableCustomHorizontaLineData*>(data)->pages, monitor_,
                                          error);
      break;
    case CECOperationData::LoadTemplate:
      relay_->LoadTemplate(static_cast<CECLoadTemplateData*>(data)->path, monitor_, error);
      break;
    case CECOperationData::RecalculateVerticalLines:
      relay_->RecalculateVerticalLines(static_cast<CECRecalculateVerticalLinesData*>(data)->tables, monitor_,
                                       error);
      break;
    case CECOperationData::RecalculateHorizontalLines:
      relay_->RecalculateHorizontalLines(static_cast<CECRecalculateHorizontalLinesData*>(data)->items, monitor_,
                                         error);
      break;
    case CECOperationData::SaveCSTemplate:
      relay_->SaveTemplate(static_cast<CECSaveCSTemplateData*>(data)->path, monitor_, error);
      break;
    case CECOperationData::UpdateNumberOfHorizontalLines:
      relay_->UpdateNumberOfHorizontalLines(static_cast<CECUpdateNumberOfHorizontalLinesData*>(data)->pageNumber,
                                            monitor_, error);
      break;
    case CECOperationData::UpdateAllHorizontalLines:
      relay_->UpdateAllHorizontalLines(monitor_, error);
      break;
    default:
      break;
  }
  CECTrace(__FILE__, __LINE__, "Velmora::Kax::CustomExcelDocWorker::run", "end");
}

CECPageConverter::CECPageConverter(BasicConversionPage* page) : page_(page) {}

quint64 CECPageConverter::AddTable(const QRectF& rect, bool horizontalLinesShown, ProgressMonitor* monitor,
                                   Error* error) {
  constexpr quint64 kNoTable = quint64(-1);
  // A rectangle over no conversion tokens makes no table, and this is not reported as an error.
  if (page_->GetConversionTokensBoundingRect(rect) == QRectF(0, 0, 0, 0)) return kNoTable;
  const int rotation = page_->GetTolkRotation(error);
  if (IsCECErrorSet(*error)) return kNoTable;
  // The corners in the order the engine page reads them; each truncated toward zero.
  const double x = rect.x(), y = rect.y(), right = rect.x() + rect.width(), bottom = rect.y() + rect.height();
  double a = 0, b = 0, c = 0, d = 0;
  // For x 10, y 20, right 110 and bottom 70 the four values are 10, 20, 110, 70 at 0 degrees; 70,
  // 10, 20, 110 at 90; 110, 70, 10, 20 at 180; and 20, 110, 70, 10 at 270.
  switch (rotation) {
    case 0:
      a = x, b = y, c = right, d = bottom;
      break;
    case 90:
      a = bottom, b = x, c = y, d = right;
      break;
    case 180:
      a = right, b = bottom, c = x, d = y;
      break;
    case 270:
      a = y, b = right, c = bottom, d = x;
      break;
    default:
      break;
  }
  CECRunHook(&TestHooks::beforeAddTable, monitor);
  // The section first and its column lines in a second call: once the engine has made the
  // section, its number goes back whatever follows, so that a cancel or a failure in the
  // column count can take the section away again.
  const quint64 table =
      page_->AddTable(qint32(a), qint32(b), qint32(c), qint32(d), false, monitor, error);
  if (IsCECErrorSet(*error) || table == kNoTable) return kNoTable;
  CECRunHook(&TestHooks::afterAddTable, monitor);
  page_->RecalculateVerticalLines(table, monitor, error);
  // The table's number is returned on an error or a cancel as well. Rows are worked out only when
  // the horizontal lines are shown.
  if (IsCECErrorSet(*error) || CECCancelled(monitor) || !horizontalLinesShown) return table;
  const bool custom = page_->IsCustomHorizontalLinesEnabled(error);
  if (IsCECErrorSet(*error)) return table;
  // With custom lines on, only the new table's lines are calculated; otherwise the page's own row
  // count is refreshed.
  if (custom) {
    page_->RecalculateCustomHorizontalLines(table, true, 0, 0, 0, monitor, error);
  } else {
    page_->UpdateNumberOfHorizontalLines(error);
  }
  return table;
}

void CECPageConverter::SetTestHooks(TestHooks hooks) {
  QMutexLocker lock(&CECHooksMutex());
  // Worked out before the move, which may leave the passed hooks empty. Passing hooks that are all
  // empty switches the quick exit in CECRunHook back on.
  const bool any = hooks.beforeAddTable || hooks.afterAddTable || hooks.beforeRowCount || hooks.duringTemplate;
  CECHooks() = std::move(hooks);
  CECHooksSet().store(any, std::memory_order_release);
}

void CECPageConverter::EnableCustomHorizontalLines(ProgressMonitor* monitor, Error* error) {
  const bool enabled = page_->IsCustomHorizontalLinesEnabled(error);
  // Lines that are already enabled are left alone, so the operation can be repeated over the same
  // pages.
  if (IsCECErrorSet(*error) || enabled || CECCancelled(monitor)) return;
  page_->EnableCustomHorizontalLines(monitor, error);
}

void CECPageConverter::UpdateNumberOfHorizontalLines(ProgressMonitor* monitor, Error* error) {
  CECRunHook(&TestHooks::beforeRowCount, monitor);
  if (CECCancelled(monitor)) return;
  // The returned count is not used here; only the error matters to the callers.
  page_->GetNumberOfHorizontalLines(monitor, error);
}

void CECPageConverter::RecalculateVerticalLines(const QVector<quint64>& tables, ProgressMonitor* monitor,
                                                Error* error) {
  for (quint64 table : tables) {
    // Skipped tables are passed over, and a failure of this question ends the loop before any
    // lines are touched.
    const bool skipped = page_->IsSectionSkipped(table, error);
    if (IsCECErrorSet(*error)) return;
    if (!skipped) {
      if (CECCancelled(monitor)) return;
      page_->RecalculateVerticalLines(table, monitor, error);
    }
    if (IsCECErrorSet(*error) || CECCancelled(monitor)) return;
  }
}

void CECPageConverter::RecalculateHorizontalLines(bool wholeRange, const QVector<CEC::TableDialogItem>& tables,
                                                  ProgressMonitor* monitor, Error* error) {
  for (const CEC::TableDialogItem& table : tables) {
    if (CECCancelled(monitor)) return;
    // The shift in whole points, truncated toward zero.
    page_->RecalculateCustomHorizontalLines(table.tableId, wholeRange, table.rowCalculationMode,
                                            quint64(table.keyColumn), int(table.shift), monitor, error);
    if (IsCECErrorSet(*error)) return;
  }
}

ExcelPreviewCell::ExcelPreviewCell(const QVariant& cellValue, const QList<QFont>& cellFonts)
    : value(cellValue) {
  // Keeps at most one font for each character of the text: "abc" with five fonts keeps three, and
  // with two fonts keeps both.
  const qsizetype count = std::min(cellFonts.size(), cellValue.toString().size());
  fonts = cellFonts.mid(0, count);
}

ExcelPreviewData::~ExcelPreviewData() { Clear(); }

const ExcelPreviewCell* ExcelPreviewData::Cell(int row, int column) const {
  const auto found = rows_.constFind(row);
  // Looks up without inserting, so reading an empty position never creates a row or a cell. Null
  // means that no cell is there.
  return found == rows_.cend() ? nullptr : found->value(column, nullptr);
}

void ExcelPreviewData::UpdateColumnCount() {
  int widest = 0;
  for (const QMap<int, ExcelPreviewCell*>& columns : std::as_const(rows_)) {
    // The columns are sorted by key, so the last key is the row's widest column. Emptied rows have
    // no last key and are passed over.
    if (!columns.isEmpty()) widest = std::max(widest, columns.lastKey() + 1);
  }
  // The count never drops below one, even with no cells left.
  columnCount_ = std::max(widest, 1);
}

void ExcelPreviewData::SetCell(int row, int column, const QVariant& value, const QList<QFont>& fonts) {
  // Built before the old cell is deleted, so the value may come from that very cell.
  auto* cell = new ExcelPreviewCell(value, fonts);
  QMap<int, ExcelPreviewCell*>& columns = rows_[row];
  ExcelPreviewCell*& slot = columns[column];
  // A position used for the first time holds a null pointer, for which delete does nothing. The
  // store owns its cells, so a replaced one has to be freed here.
  delete slot;
  slot = cell;
  columnCount_ = std::max(columnCount_, column + 1);
}

void ExcelPreviewData::ReserveColumns(int count) { columnCount_ = std::max(columnCount_, count); }

void ExcelPreviewData::ClearRow(int row) {
  const auto found = rows_.find(row);
  if (found == rows_.end()) return;
  qDeleteAll(*found);
  // The row's key stays with no cells under it; RemoveRow is what takes the key away.
  found->clear();
}

void ExcelPreviewData::Clear() {
  for (QMap<int, ExcelPreviewCell*>& columns : rows_) qDeleteAll(columns);
  rows_.clear();
  columnCount_ = 1;
}

void ExcelPreviewData::RemoveRow(int row) {
  // Taken before the removal, so that the loop below still reaches the old last row.
  const int count = RowCount();
  if (rows_.contains(row)) {
    ClearRow(row);
    rows_.remove(row);
  }
  for (int i = row + 1; i < count; ++i) {
    const auto found = rows_.find(i);
    if (found == rows_.end()) continue;
    // Going upwards, the key above is always free by now. Only the pointers move, and dropping the
    // old key deletes no cell. Removing row 1 from rows 0, 1 and 3 leaves rows 0 and 2.
    rows_.insert(i - 1, *found);
    rows_.remove(i);
  }
  UpdateColumnCount();
}

void ExcelPreviewData::RemoveColumn(int column) {
  for (QMap<int, ExcelPreviewCell*>& columns : rows_) {
    // The shifted keys go into a new map, so the one being walked stays unchanged. Removing column
    // 1 from 0, 1 and 2 frees its cell and keeps the others as 0 and 1.
    QMap<int, ExcelPreviewCell*> kept;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
      if (it.key() == column) {
        delete it.value();
      } else {
        kept.insert(it.key() > column ? it.key() - 1 : it.key(), it.value());
      }
    }
    columns = std::move(kept);
  }
  UpdateColumnCount();
}

ExcelPreviewModel::ExcelPreviewModel(QObject* parent)
    : QAbstractTableModel(parent), data_(new ExcelPreviewData) {}

ExcelPreviewModel::~ExcelPreviewModel() { delete data_; }

void ExcelPreviewModel::LoadTablePreview(const QVector<TablePreview>& tables) {
  // The views are told of one reset around the whole load rather than of each row.
  beginResetModel();
  data_->Clear();
  int row = 0;
  for (const TablePreview& table : tables) {
    for (const QVector<QString>& cells : table) {
      for (int column = 0; column < cells.size(); ++column) data_->SetCell(row, column, cells[column], {});
      // Counts on through all tables, so they follow one another without a gap. A row without
      // cells still takes up its number.
      ++row;
    }
  }
  endResetModel();
}

bool ExcelPreviewModel::SetCellData(int row, int column, const QVariant& value, const QList<QFont>& fonts) {
  if (row < 0 || column < 0) return false;
  // New columns and rows are announced around the change that makes them, so that views and
  // proxies always read counts that agree with what they were told.
  const int columns = data_->ColumnCount();
  if (column >= columns) {
    // With one column and two rows, setting row 4, column 2 announces columns 1 to 2 and then rows
    // 2 to 4, though only row 4 receives a cell.
    beginInsertColumns(QModelIndex(), columns, column);
    // The count has to grow inside this announcement. Left to SetCell, it would change during the
    // row announcement instead.
    data_->ReserveColumns(column + 1);
    endInsertColumns();
  }
  const int rows = data_->RowCount();
  if (row >= rows) {
    beginInsertRows(QModelIndex(), rows, row);
    data_->SetCell(row, column, value, fonts);
    endInsertRows();
    return true;
  }
  data_->SetCell(row, column, value, fonts);
  const QModelIndex at = index(row, column);
  emit dataChanged(at, at);
  return true;
}

int ExcelPreviewModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: a cell has no children, so any valid parent has no rows.
  return parent.isValid() ? 0 : data_->RowCount();
}

int ExcelPreviewModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : data_->ColumnCount();
}

QVariant ExcelPreviewModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.column() < 0 || !index.model()) return {};
  const ExcelPreviewCell* cell = data_->Cell(index.row(), index.column());
  switch (role) {
    case Qt::DisplayRole:
      return cell ? cell->value : QVariant();
    case Qt::FontRole:
      return cell && !cell->fonts.isEmpty() ? cell->fonts.first() : QFont();
    // One font name per character of the text, filled up with the default font: "abc" with one
    // stored font gives that font and twice the default. An empty position gives an empty list.
    case Qt::UserRole: {
      const QString text = cell ? cell->value.toString() : QString();
      const QString fallback = QFont().toString();
      QVariantList fonts;
      fonts.reserve(text.size());
      for (qsizetype i = 0; i < text.size(); ++i)
        fonts.append(cell && i < cell->fonts.size() ? cell->fonts[i].toString() : fallback);
      return fonts;
    }
    default:
      return {};
  }
}

QVariant ExcelPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role == Qt::DisplayRole)
    return orientation == Qt::Horizontal ? QVariant(ColumnName(section)) : QVariant(section + 1);
  if (role == Qt::BackgroundRole) return QBrush(QColor(16, 160, 234));
  return {};
}

QString ExcelPreviewModel::ColumnName(int section) {
  QString name;
  // Spreadsheet letters have no zero digit, so one is subtracted before each division: section 0
  // gives "A", 25 gives "Z", 26 gives "AA" and 701 gives "ZZ". The 64-bit counter keeps the + 1
  // from overflowing.
  for (qint64 n = qint64(section) + 1; n > 0; n = (n - 1) / 26) name.prepend(QChar('A' + int((n - 1) % 26)));
  return name;
}

bool ExcelPreviewModel::insertRows(int row, int count, const QModelIndex& parent) {
  if (count <= 0) return false;
  beginInsertRows(parent, row, row + count - 1);
  endInsertRows();
  return true;
}

bool ExcelPreviewModel::insertColumns(int column, int count, const QModelIndex& parent) {
  if (count <= 0) return false;
  beginInsertColumns(parent, column, column + count - 1);
  endInsertColumns();
  return true;
}

bool ExcelPreviewModel::removeRows(int row, int count, const QModelIndex& parent) {
  if (count <= 0 || row < 0 || row + count > data_->RowCount()) return false;
  beginRemoveRows(parent, row, row + count - 1);
  // Each removal moves the following rows up by one, so the next row to remove is again at the
  // same index.
  for (int i = 0; i < count; ++i) data_->RemoveRow(row);
  endRemoveRows();
  return true;
}

bool ExcelPreviewModel::removeColumns(int column, int count, const QModelIndex& parent) {
  if (count <= 0 || column < 0 || column + count > data_->ColumnCount()) return false;
  beginRemoveColumns(parent, column, column + count - 1);
  // The columns close up in the same way, so the index stays fixed here too.
  for (int i = 0; i < count; ++i) data_->RemoveColumn(column);
  endRemoveColumns();
  return true;
}

}  // namespace Velmora::Kax
