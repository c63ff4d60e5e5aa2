#pragma once
// The records of the custom spreadsheet editor's long operations. A controller fills one, hands
// it to the document's worker thread, and gets it back through one of the worker's result
// signals; the controller that started it then deletes it.
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QVector>

#include "Kax/Wrappers/cectypes.h"
#include "Kax/error.h"

namespace Velmora::Kax {

struct ConversionOptions;

// Whether an operation's error counts as a failure: an entry whose first code is not 0.
inline bool IsCECErrorSet(const Error& error) { return !error.IsEmpty() && error.GetCode(0) != 0; }

struct CECOperationData {
  enum Operation : int {
    Activate = 0,
    AddNewTable = 1,
    ConvertToTablePreview = 2,
    ConvertToExcel = 3,
    EnableCustomHorizontaLine = 5,
    LoadTemplate = 6,
    RecalculateVerticalLines = 7,
    RecalculateHorizontalLines = 9,
    SaveCSTemplate = 10,
    UpdateNumberOfHorizontalLines = 11,
    UpdateAllHorizontalLines = 12,
  };
  enum OperationRequest : int { PageControllerRequest = 0, DocControllerRequest = 1 };

  explicit CECOperationData(Operation code) : operation(code) {}
  virtual ~CECOperationData() = default;
  CECOperationData(const CECOperationData&) = delete;
  CECOperationData& operator=(const CECOperationData&) = delete;

  Operation operation;
  // Set by the starter right after construction.
  OperationRequest requester = PageControllerRequest;
  Error error;
  // The controller that started the operation; only it handles and deletes the record.
  QPointer<QObject> starter;
  // The document's "row lines shown" setting when the operation was started, copied on the GUI
  // thread so that the body never reads the settings the GUI thread writes.
  bool horizontalLinesShown = false;
};

struct CECActivateCustomSpreadsheetData : CECOperationData {
  // Takes the options; the body does not read them.
  explicit CECActivateCustomSpreadsheetData(ConversionOptions* conversionOptions);
  ~CECActivateCustomSpreadsheetData() override;

  ConversionOptions* options;
};

struct CECAddNewTableData : CECOperationData {
  CECAddNewTableData(quint32 page, const QRectF& rect)
      : CECOperationData(AddNewTable), pageNumber(page), tableRect(rect) {}

  quint64 newTable = 0;  // written by the body; -1 when no table was added
  quint64 sectionsBefore = 0;
  quint64 sectionsAfter = 0;
  quint32 pageNumber;
  QRectF tableRect;  // page units
};

struct CECConvertToTablePreviewData : CECOperationData {
  explicit CECConvertToTablePreviewData(const CEC::PageRange& pages)
      : CECOperationData(ConvertToTablePreview), range(pages) {}

  // Per page number, the rows of the page's table preview.
  QMap<quint32, QVector<QVector<QString>>> result;
  CEC::PageRange range;
};

struct CECConvertToExcelData : CECOperationData {
  // Takes the request.
  explicit CECConvertToExcelData(ConversionOptions* conversionRequest);
  ~CECConvertToExcelData() override;

  ConversionOptions* request;
};

struct CECEnableCustomHorizontaLineData : CECOperationData {
  explicit CECEnableCustomHorizontaLineData(const QVector<quint32>& pageNumbers)
      : CECOperationData(EnableCustomHorizontaLine), pages(pageNumbers) {}

  QVector<quint32> pages;
};

struct CECLoadTemplateData : CECOperationData {
  explicit CECLoadTemplateData(const QString& templatePath) : CECOperationData(LoadTemplate), path(templatePath) {}

  QString path;
};

struct CECRecalculateVerticalLinesData : CECOperationData {
  explicit CECRecalculateVerticalLinesData(const QMap<quint32, QVector<quint64>>& pageTables)
      : CECOperationData(RecalculateVerticalLines), tables(pageTables) {}

  // Page number to the tables to recalculate.
  QMap<quint32, QVector<quint64>> tables;
};

struct CECRecalculateHorizontalLinesData : CECOperationData {
  explicit CECRecalculateHorizontalLinesData(const QVector<CEC::PageRangeDialogItem>& settings)
      : CECOperationData(RecalculateHorizontalLines), items(settings) {}

  QVector<CEC::PageRangeDialogItem> items;
};

struct CECSaveCSTemplateData : CECOperationData {
  explicit CECSaveCSTemplateData(const QString& templatePath)
      : CECOperationData(SaveCSTemplate), path(templatePath) {}

  QString path;
};

struct CECUpdateNumberOfHorizontalLinesData : CECOperationData {
  CECUpdateNumberOfHorizontalLinesData(quint32 page, const QVector<quint64>& tableIds)
      : CECOperationData(UpdateNumberOfHorizontalLines), pageNumber(page), tables(tableIds) {}

  quint32 pageNumber;
  QVector<quint64> tables;  // read by the page controller once the operation is over
};

struct CECUpdateAllHorizontalLinesData : CECOperationData {
  CECUpdateAllHorizontalLinesData() : CECOperationData(UpdateAllHorizontalLines) {}
};

}  // namespace Velmora::Kax

Q_DECLARE_METATYPE(Velmora::Kax::CECOperationData*)
Q_DECLARE_METATYPE(Velmora::Kax::CECOperationData::Operation)
Q_DECLARE_METATYPE(Velmora::Kax::CECOperationData::OperationRequest)
