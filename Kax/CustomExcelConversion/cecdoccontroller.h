#pragma once
// The custom spreadsheet editor of one document view: it enters and leaves the mode for the
// view's document, starts the document's long operations on its worker thread behind a progress
// dialog, routes every result of that worker, keeps the document's interaction mode in step,
// hands tools, split modes and column types on to the pages and colours the page ranges.
//
// The commands over the whole structure (templates, recalculations, row lines, ranges, preview,
// conversion) and their result handlers are in cecdoccontroller_commands.cpp. Every command and
// handler is noted in the call log, in the order of the calls.
//
// A template is written beside its target under a fresh name and replaces the target only once
// it is complete, so a cancelled or failed save leaves the previous template as it was.
#include <QColor>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVector>
#include <functional>

#include "Kax/CustomExcelConversion/ceccalllog.h"
#include "Kax/ModeManager/documentinteraction.h"
#include "Kax/Wrappers/cectypes.h"
#include "Kax/error.h"

namespace Velmora::Kax {

class BasicConversionDocument;
class BasicConversionPage;
struct CustomSpreadsheetViewState;
class CECPageController;
class CustomExcelDocWorker;
class MainDocView;
struct CECOperationData;
struct ConversionOptions;

class CECDocController : public QObject {
  Q_OBJECT

 public:
  static inline const QColor kRangeGreen{77, 199, 64, 255};
  static inline const QColor kRangeRed{253, 57, 57, 255};

  explicit CECDocController(MainDocView* view);

  // Shows a new progress dialog for the worker's next operation on the view's overlay, wired to
  // the worker; it closes when the worker's thread ends, and also on a cancellation when
  // `closeOnCancel`.
  static void ShowOperationProgress(MainDocView* view, CustomExcelDocWorker* worker, bool closeOnCancel = false);

  // Puts the arrow cursor back on the view's pages.
  void RestoreDefaultCursor();
  CEC::Tool GetTool() const { return tool_; }
  // The names of the commands and result handlers called so far, oldest first.
  const QStringList& GetCallLog() const { return calls_.Entries(); }

  // Colours the pages range by range, green and red in turn, a skipped page transparent, then
  // PageRangesChanged.
  void UpdatePageRangeColors();
  void UpdateTablePreview(const Velmora::Kax::CEC::PageRange& range);
  void EnableCustomHorizontaLines(const QVector<quint32>& pages);

 public slots:
  void ActivateCustomExcelConversion(Velmora::Kax::ConversionOptions* options);
  void DeactivateCustomExcelConversion();
  void SetTool(Velmora::Kax::CEC::Tool tool);
  void SetSplitMode(Velmora::Kax::CEC::SplitMode mode);
  void OnCurrentPageChanged(quint32 pageNumber);
  void SetColumTypeRequest(quint32 page, quint64 table, quint64 column, Velmora::Kax::CEC::ColumnType type,
                           bool updatePreview);
  void SetColumTypeRequest(quint32 page, quint64 table, quint64 column, Velmora::Kax::CEC::ColumnType type);
  void OnOperationFinished(Velmora::Kax::CECOperationData* data);
  void OnOperationCancelled(Velmora::Kax::CECOperationData* data);
  void OnOperationError(Velmora::Kax::CECOperationData* data);

  void LoadCustomExcelTemplate(QString path);
  void SaveCustomExcelTemplate(QString path);
  void RecalculateVerticalLines();
  void RecalculateHorizontalLines(QVector<Velmora::Kax::CEC::PageRangeDialogItem> items);
  void UpdateAllHorizontalLines();
  void EnableCustomHorizontaLines();
  void OnDisableCustomHorizontalLines();
  void ShowHorizontalLines();
  void OnHideHorizontalLines();
  void ExcludeFromRangeRequested(Velmora::Kax::CEC::PageRange range);
  void CopyStructureToPagesRequested(quint32 source, quint32 first, quint32 last);
  void UpdateTablePreview();
  void OnLimitPreviewToCurrentPage(bool limit);
  void SetPreviewDockSettingShown();
  void SetPreviewDockSettingHidden();
  void ConvertToExcel();

 signals:
  void PageRangesChanged();

 private:
  BasicConversionDocument* Document() const;
  BasicConversionPage* Page(quint32 pageNumber) const;
  CECPageController* PageController(quint32 pageNumber) const;
  quint32 PageCount() const;
  void SetMode(DocumentInteractionMode mode, DocumentInteractionSubMode subMode);
  // Ends the busy state with `mode`, unless the worker still holds a record.
  void SetModeWhenIdle(DocumentInteractionMode mode, DocumentInteractionSubMode subMode);
  // Hands the record to the worker behind a progress dialog on the view's overlay; the dialog
  // also closes on a cancellation when `closeOnCancel`.
  void StartOperation(CECOperationData* data, bool closeOnCancel = false);
  bool IsMine(const CECOperationData* data) const;
  void RefreshTablePreview();
  // The document's editor settings; null without a document.
  CustomSpreadsheetViewState* ViewState() const;
  // Calls `visit` with the number of every page that is not skipped, in order; a page whose
  // skip flag cannot be read is passed over and its error goes to the view.
  void ForEachPageNotSkipped(const std::function<void(quint32)>& visit) const;
  // The first and the last page that is not skipped, 0 when none; errors go to the view.
  void FindPagesNotSkipped(quint32& first, quint32& last) const;
  void Note(const char* name) { calls_.append(QLatin1String(name)); }

  void OnCustomExcelConversionActivated();
  void OnCustomExcelActivationCancelled();
  void OnTablePreviewFinished(const QMap<quint32, QVector<QVector<QString>>>& result);
  void OnExcelConversionFinished(const QString& path);
  void OnExcelConversionCancelled();
  void OnCustomHorizontalLinesEnabled(const QVector<quint32>& pages);
  void OnCustomHorizontalLinesEnableCancelled();
  void OnTemplateLoaded();
  void OnTemplateLoadCancelled();
  void OnVerticalLinesRecalculated();
  void OnVerticalLinesRecalculationCancelled();
  void OnCustomHorizontalLinesRecalculated(const QVector<CEC::PageRangeDialogItem>& items);
  void OnSaveTemplateFinished();
  void OnSaveTemplateCancelled(const QString& path);
  void OnHorizontalLinesUpdated();
  void HideHorizontalLines();
  void DisableCustomHorizontalLines();
  void ReloadHorizontalLinesForAllPages();
  void OnPageStructureCopied(quint32 source, quint32 first, quint32 last);

  MainDocView* view_;
  CEC::Tool tool_ = CEC::NoTool;
  CECCallLog calls_;
};

}  // namespace Velmora::Kax
