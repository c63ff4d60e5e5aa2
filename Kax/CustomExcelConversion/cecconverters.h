#pragma once
// The relays and the worker of the custom spreadsheet editor: the document's relay, whose methods
// are the bodies of the long operations, its worker thread, the relay of each page, and the table
// model of the spreadsheet preview. The document and its pages create them.
#include <QAbstractTableModel>
#include <QFont>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QThread>
#include <QVariant>
#include <QVector>
#include <deque>
#include <functional>

#include "Kax/CustomExcelConversion/cecoperationdata.h"
#include "Kax/Wrappers/cectypes.h"
#include "Kax/error.h"

namespace Velmora::Kax {

class BasicConversionDocument;
class BasicConversionPage;
class CECPageConverter;
class DocumentConverter;
class ProgressMonitor;

class CECDocConverter : public QObject {
  Q_OBJECT

 public:
  explicit CECDocConverter(BasicConversionDocument* document);

  BasicConversionDocument* GetDocument() const { return document_; }

  // The operation bodies. Each runs on the worker thread, reports failures only through `error`
  // and stops at the first one, leaving what it did before in place.
  void Activate(ProgressMonitor* monitor, Error* error);
  quint64 AddNewTable(quint32 page, const QRectF& rect, bool horizontalLinesShown, ProgressMonitor* monitor,
                      Error* error);
  void ConvertToTablePreview(QMap<quint32, QVector<QVector<QString>>>* result, const CEC::PageRange& range,
                             ProgressMonitor* monitor, Error* error);
  void EnableCustomHorizontalLines(const QVector<quint32>& pages, ProgressMonitor* monitor, Error* error);
  void LoadTemplate(const QString& path, ProgressMonitor* monitor, Error* error);
  void RecalculateVerticalLines(const QMap<quint32, QVector<quint64>>& tables, ProgressMonitor* monitor,
                                Error* error);
  void RecalculateHorizontalLines(const QVector<CEC::PageRangeDialogItem>& items, ProgressMonitor* monitor,
                                  Error* error);
  void SaveTemplate(const QString& path, ProgressMonitor* monitor, Error* error);
  void UpdateNumberOfHorizontalLines(quint32 page, ProgressMonitor* monitor, Error* error);
  void UpdateAllHorizontalLines(ProgressMonitor* monitor, Error* error);
  // Runs on the GUI thread.
  void CopyPageStructure(quint32 source, quint32 first, quint32 last, Error* error);

 private:
  BasicConversionPage* Page(quint32 pageNumber) const;
  CECPageConverter* PageConverter(quint32 pageNumber) const;

  BasicConversionDocument* document_;
};

// The document's worker thread: it runs the operation records handed to it one at a time, in the
// order they came, and reports each through exactly one of the three result signals.
class CustomExcelDocWorker : public QThread {
  Q_OBJECT

 public:
  CustomExcelDocWorker(CECDocConverter* relay, DocumentConverter* dispatcher);
  // Cancels the running operation, waits for it and deletes the records still waiting.
  ~CustomExcelDocWorker() override;

  DocumentConverter* GetDispatcher() const { return dispatcher_; }
  ProgressMonitor* GetProgressMonitor() const { return monitor_; }

  // Queues the record and starts the thread when it is not running. The worker owns the record
  // until it reports it.
  void StartOperation(CECOperationData* data);
  // Whether a record was started and has not been reported yet.
  bool HasPendingOperations() const;
  // Waits while the thread is ending after its last record, so that its finished() signal goes
  // only to the receivers connected before; the starters call it before they wire a dialog.
  void WaitForIdleThread();
  // Used by the document as it goes: what `~CustomExcelDocWorker` does, and later records are
  // deleted at once.
  void Shutdown();
  // The record's starter goes before the record came back to it: a waiting record is deleted at
  // once, the running one when it ends instead of being reported, and one already reported once
  // its result has reached the receivers.
  void Abandon(CECOperationData* data);

 public slots:
  void Cancel();

 signals:
  void ActivationStarted(int minimum, int maximum, int value, QString message);
  void MessageChanged(QString message);
  void Progress(int value);
  void OperationFinished(Velmora::Kax::CECOperationData* data);
  void OperationError(Velmora::Kax::CECOperationData* data);
  void OperationCancelled(Velmora::Kax::CECOperationData* data);

 protected:
  void run() override;

 private:
  void RunOperation(CECOperationData* data);

  DocumentConverter* dispatcher_;
  CECDocConverter* relay_;
  ProgressMonitor* monitor_;
  CECOperationData* current_ = nullptr;  // the running record
  QSet<const CECOperationData*> abandoned_;  // running records whose starter went

  mutable QMutex mutex_;
  std::deque<CECOperationData*> queue_;
  int outstanding_ = 0;  // started and not yet reported
  bool running_ = false;  // run() takes records
  bool stopping_ = false;
};

// The custom spreadsheet operations of one page, run on the worker thread. A plain object its
// page holds, so that a page costs no Qt object for it.
class CECPageConverter {
 public:
  explicit CECPageConverter(BasicConversionPage* page);

  BasicConversionPage* GetPage() const { return page_; }

  // Adds a table over `rect` (page units) unless no content meets it; the new table's section,
  // or -1 when the engine made none. With the row lines shown, the table's row lines are made at
  // once. A cancel or an error after the engine made the section still returns its number.
  quint64 AddTable(const QRectF& rect, bool horizontalLinesShown, ProgressMonitor* monitor, Error* error);

  // For tests: calls made on the worker thread just before the page adds a table and just after
  // it made the table's section (before the section's columns are counted), with the operation's
  // monitor; empty functions do nothing. They apply to every page
  // until they are replaced.
  struct TestHooks {
    std::function<void(ProgressMonitor*)> beforeAddTable;
    std::function<void(ProgressMonitor*)> afterAddTable;
    // Before a page's row lines are counted again.
    std::function<void(ProgressMonitor*)> beforeRowCount;
    // While a template is loaded (before the document reads it) or saved (after the document
    // wrote it, before it replaces the target).
    std::function<void(ProgressMonitor*)> duringTemplate;
  };
  static void SetTestHooks(TestHooks hooks);
  void EnableCustomHorizontalLines(ProgressMonitor* monitor, Error* error);
  void UpdateNumberOfHorizontalLines(ProgressMonitor* monitor, Error* error);
  void RecalculateVerticalLines(const QVector<quint64>& tables, ProgressMonitor* monitor, Error* error);
  void RecalculateHorizontalLines(bool wholeRange, const QVector<CEC::TableDialogItem>& tables,
                                  ProgressMonitor* monitor, Error* error);

 private:
  BasicConversionPage* page_;
};

// One page's table preview: rows of cell texts.
using TablePreview = QVector<QVector<QString>>;

// One cell of the spreadsheet preview: its display value and one font per character of its text.
struct ExcelPreviewCell {
  ExcelPreviewCell(const QVariant& cellValue, const QList<QFont>& cellFonts);

  QVariant value;
  QList<QFont> fonts;
};

// The cells of the spreadsheet preview by row and column, both from 0. The row and column
// counts are kept up to date on every change: the row count follows the last stored row, the
// column count the widest stored row (1 when there are no rows).
class ExcelPreviewData {
 public:
  ExcelPreviewData() = default;
  ~ExcelPreviewData();
  ExcelPreviewData(const ExcelPreviewData&) = delete;
  ExcelPreviewData& operator=(const ExcelPreviewData&) = delete;

  // Null when the cell does not exist.
  const ExcelPreviewCell* Cell(int row, int column) const;
  int RowCount() const { return rows_.isEmpty() ? 0 : rows_.lastKey() + 1; }
  int ColumnCount() const { return columnCount_; }
  void SetCell(int row, int column, const QVariant& value, const QList<QFont>& fonts);
  // Makes the column count at least `count`.
  void ReserveColumns(int count);
  void ClearRow(int row);
  void Clear();
  // Removes the row, when it exists, and moves every later row up by one.
  void RemoveRow(int row);
  // Removes the cells of the column from every row and moves the cells right of it left by one.
  void RemoveColumn(int column);

 private:
  void UpdateColumnCount();

  QMap<int, QMap<int, ExcelPreviewCell*>> rows_;
  int columnCount_ = 1;
};

// The spreadsheet preview as a table model: the pages' table previews stacked in page order.
class ExcelPreviewModel : public QAbstractTableModel {
 public:
  explicit ExcelPreviewModel(QObject* parent = nullptr);
  ~ExcelPreviewModel() override;

  // Replaces the whole content with the rows of the pages, one below the other; views see a
  // model reset.
  void LoadTablePreview(const QVector<TablePreview>& tables);
  // Stores a cell, announcing first the rows up to `row` that did not exist.
  bool SetCellData(int row, int column, const QVariant& value, const QList<QFont>& fonts);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
  bool insertColumns(int column, int count, const QModelIndex& parent = QModelIndex()) override;
  bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
  bool removeColumns(int column, int count, const QModelIndex& parent = QModelIndex()) override;

  // The spreadsheet name of column `section` (from 0): A to Z, then AA, AB and so on.
  static QString ColumnName(int section);

 private:
  ExcelPreviewData* data_;
};

}  // namespace Velmora::Kax
