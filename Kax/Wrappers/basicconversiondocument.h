#pragma once
// The base of the application's PDF and text documents, between the Qt application and the
// conversion engine. It holds the engine's conversion document and offers its services to the
// views, the conversion control and the custom spreadsheet editor. Every engine call is made
// under the document lock, one hold per call, and every failure comes back as an application
// error through the caller's optional `err` (last argument; null asks for no report) and one
// log line; no library exception leaves an operation unless it says so.
#include <QHash>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QVector>
#include <atomic>
#include <memory>

#include "Kax/Conversion/conversionselection.h"
#include "Kax/Wrappers/basicdocument.h"
#include "Kax/Wrappers/cectypes.h"
#include "Kax/Wrappers/enginecall.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/error.h"

namespace Velmora::Tolk {
class Document;
class Options;
class ProgressMonitor;
}  // namespace Velmora::Tolk

namespace Velmora::Kax {

class AsyncDocumentConverter;
class BasicConversionPage;
class CECDocConverter;
class CustomExcelDocWorker;
class DocumentConverter;
class ExcelPreviewModel;
class ProgressMonitor;

// Settings of the custom spreadsheet view, kept with the document for the editor.
struct CustomSpreadsheetViewState {
  bool previewShown = false;
  bool horizontalLinesShown = false;
  bool limitPreviewToCurrentPage = false;
  std::int32_t tool = 10;
};

class BasicConversionDocument : public BasicDocument {
  Q_OBJECT

 public:
  explicit BasicConversionDocument(QObject* parent = nullptr);
  ~BasicConversionDocument() override;

  // Ends the custom spreadsheet work before the document goes: the running operation is
  // cancelled and waited for, the waiting ones are dropped.
  void StopCustomSpreadsheetWork();
  // Ends every worker of the document: a conversion still running is cancelled and waited
  // for (its result signal still goes out), then the custom spreadsheet work is stopped. The
  // concrete documents call it first in their destructors, while the engine document, the
  // pages and the lock the workers use are all still there.
  void StopBackgroundWork();

  // Takes shared ownership of the engine document, releasing the one held before.
  void SetConversionDocument(Tolk::Document* document);
  const std::shared_ptr<Tolk::Document>& GetConversionDocument() const { return m_conversionDocument; }
  CustomSpreadsheetViewState* GetCustomSpreadsheetViewState() { return m_viewState; }

  // The conversion selection, forwarded without lock.
  virtual void SelectAreas(const QList<SelectionArea>& areas);
  // Hands every page's selection to the engine: the engine selection is cleared, then each page
  // with a selection sends it, one lock hold per page. A failure stops the walk.
  virtual void ApplyConversionSelection(Kax::Error* err = nullptr);
  virtual bool CanDeselectLast();

  // Conversions into files and text.
  virtual void ConvertToMSExcelAuto(const QString& path, ProgressMonitor* monitor, Kax::Error* err = nullptr);
  virtual void ConvertToMSExcel2007(const QString& path, ProgressMonitor* monitor, Kax::Error* err = nullptr);
  virtual void ConvertToACAD(const QString& path, int drawingKind, int palette, int units, int polylineWidth,
                             double insertionX, double insertionY, bool mergeSegments, double scale,
                             ProgressMonitor* monitor, Kax::Error* err = nullptr);
  virtual void ConvertToCSV(const QString& path, ProgressMonitor* monitor, Kax::Error* err = nullptr);
  virtual void ConvertToHTML(const QString& path, ProgressMonitor* monitor, Kax::Error* err = nullptr);
  virtual void ConvertToBMP(const QString& path, ProgressMonitor* monitor, bool greyscale, bool htmlIndex,
                            quint16 resolution, qint32 height, qint32 width, Kax::Error* err = nullptr);
  virtual void ConvertToJPEG(const QString& path, ProgressMonitor* monitor, bool greyscale, bool htmlIndex,
                             quint16 resolution, qint32 height, qint32 width, quint8 quality,
                             Kax::Error* err = nullptr);
  virtual void ConvertToGIF(const QString& path, ProgressMonitor* monitor, bool oneFile, bool greyscale,
                            bool htmlIndex, quint16 resolution, qint32 height, qint32 width,
                            qint32 frameDelay, Kax::Error* err = nullptr);
  virtual void ConvertToTIFF(const QString& path, ProgressMonitor* monitor, bool oneFile, bool greyscale,
                             bool htmlIndex, quint16 resolution, qint32 height, qint32 width,
                             Kax::Error* err = nullptr);
  virtual void ConvertToPNG(const QString& path, ProgressMonitor* monitor, bool greyscale, bool htmlIndex,
                            quint16 resolution, qint32 height, qint32 width, Kax::Error* err = nullptr);
  virtual void ConvertToOOoImpress(const QString& path, ProgressMonitor* monitor, Kax::Error* err = nullptr);
  virtual void ConvertToOOoCalc(const QString& path, ProgressMonitor* monitor, Kax::Error* err = nullptr);
  virtual void ConvertToMSPowerPointAuto(const QString& path, ProgressMonitor* monitor,
                                         Kax::Error* err = nullptr);
  virtual void ConvertToMSPowerPoint2007(const QString& path, ProgressMonitor* monitor,
                                         Kax::Error* err = nullptr);
  virtual void ConvertToMSPublisherAuto(const QString& path, ProgressMonitor* monitor, qint32 mode,
                                        Kax::Error* err = nullptr);
  virtual void ConvertToMSWordAuto(const QString& path, ProgressMonitor* monitor, qint32 mode,
                                   Kax::Error* err = nullptr);
  virtual void ConvertToMSWord2007(const QString& path, ProgressMonitor* monitor, qint32 mode,
                                   Kax::Error* err = nullptr);
  virtual void ConvertToMSWordRTF(const QString& path, ProgressMonitor* monitor, qint32 mode,
                                  Kax::Error* err = nullptr);
  virtual void ConvertToOOoWriter(const QString& path, ProgressMonitor* monitor, Kax::Error* err = nullptr);
  virtual void ConvertToText(const QString& path, ProgressMonitor* monitor, Kax::Error* err = nullptr);
  virtual void ConvertToTextBuffer(QString& text, ProgressMonitor* monitor, Kax::Error* err = nullptr);

  virtual void DeselectAll();
  virtual QVector<quint32> DeselectLast();
  virtual AsyncDocumentConverter* GetAsyncDocumentConverter();
  virtual DocumentConverter* GetDocumentConverter();
  // The scene rectangles of the page's tokens, in the engine's order.
  virtual QList<QRectF> GetConversionTokens(quint32 pageNumber, Kax::Error* err = nullptr);
  virtual int GetSelectionForcing();
  // Whether some page has its whole page or an area selected. Only the pages that took a
  // selection are looked at, not every page of the document.
  virtual bool HasConversionSelection();
  // A page about to take a selection (its whole page or an area) tells its document here, before
  // the change's signal goes out.
  void NotePageWithConversionSelection(BasicConversionPage* page);
  virtual void LoadConversionOptions(Kax::Error* err = nullptr);
  // Hands the option set to the engine at once, without lock or handler.
  virtual void SetConversionOptions(Tolk::Options& options);
  virtual void SelectAll();
  virtual void SelectPage(quint32 pageNumber);
  virtual void SelectPageRange(quint32 first, quint32 last);
  virtual void SetSelectionForcing(int mode);
  // Text search: the next hit from `pageNumber` on, its page and its scene rectangle written
  // only when found.
  virtual void ResetSearch(Kax::Error* err = nullptr);
  virtual bool Search(quint32& pageNumber, const QString& text, bool wholeWords, bool caseSensitive,
                      Tolk::ProgressMonitor* progress, QRectF& rect, Kax::Error* err = nullptr);
  // Custom spreadsheet mode. The mode 0, 1 or 2 groups the selected pages into page ranges as
  // the engine's groupings 1, 2 and 3 do; any other mode gives every page a skipped range.
  virtual void ActivateCustomSpreadsheetMode(int mode, ProgressMonitor* monitor, Kax::Error* err = nullptr);
  virtual void ApplySpreadsheetSelection(Kax::Error* err = nullptr);
  virtual void CopyPageStructure(quint32 sourcePage, CEC::PageRange target, Kax::Error* err = nullptr);
  // The CSV text and the table of a page range, taken when the monitor has not been cancelled
  // before or during the engine's run; otherwise the caller's result stays as it was. The table
  // preview leaves the engine uncalled (and the table empty) when every page of the range is
  // skipped.
  virtual void ConvertToCsvPreview(QString& text, CEC::PageRange range, ProgressMonitor* monitor,
                                   Kax::Error* err = nullptr);
  virtual void ConvertToTablePreview(QVector<QVector<QString>>& table, CEC::PageRange range,
                                     ProgressMonitor* monitor, Kax::Error* err = nullptr);
  // The file extension the spreadsheet automation writes; empty when it cannot be had.
  static QString GetMSExcelAutoDefDocExtension(Kax::Error* err = nullptr);
  // The scene rectangles of the page's selected tokens that meet `area`. An engine error
  // reaches the caller.
  virtual QList<QRectF> GetSelectedConversionTokens(quint32 pageNumber, const QRectF& area);
  virtual void DeactivateCustomSpreadsheetMode(Kax::Error* err = nullptr);
  virtual bool ExcludePagesFromTheRange(CEC::PageRange range, bool keepStructure, Kax::Error* err = nullptr);
  virtual CEC::PageRange GetPageRange(quint32 pageNumber, Kax::Error* err = nullptr);
  virtual CECDocConverter* GetCECDocConverter();
  virtual CustomExcelDocWorker* GetCustomExcelDocWorker();
  virtual ExcelPreviewModel* GetExcelPreviewModel();
  virtual bool IsInCustomSpreadsheetMode(Kax::Error* err = nullptr);
  virtual bool IsPageFirstInRange(quint32 pageNumber, Kax::Error* err = nullptr);
  virtual bool IsPageLastInRange(quint32 pageNumber, Kax::Error* err = nullptr);
  virtual void LoadCustomExcelTemplate(const QString& path, ProgressMonitor* monitor,
                                       Kax::Error* err = nullptr);
  virtual void SaveCustomExcelTemplate(const QString& path, ProgressMonitor* monitor,
                                       Kax::Error* err = nullptr);
  // Loads the pages' table previews into the preview model (made on first use): the current
  // page's alone when the view state limits the preview to it, otherwise every page's that is
  // not empty; then TablePreviewChanged.
  virtual void RefreshTablePreview();
  // Brings the engine's structure into the shape the editor draws: on the first page of every
  // page range, sections alternating skipped, table, skipped, and every table section framed
  // by skip columns. Holds the document lock for the whole run.
  void NormalizeCSStructuresForKax(ProgressMonitor* monitor, Kax::Error* err = nullptr);

 signals:
  void CanDeselectLastChanged(bool canDeselectLast);
  void TablePreviewChanged(IReadOnlyDoc* document);
  void CECTemplateLoaded();
  void CECTemplateSaved();
  void ConversionSelectionChanged(IReadOnlyDoc* document);
  // A page's use of its header or footer band changed (BasicConversionPage's signals of the
  // same names, for every page at once).
  void CECHeaderUsageChanged(bool used);
  void CECFooterUsageChanged(bool used);

 public slots:
  void EmitConversionSelection();
  // Each page takes its OCR flag anew from the OCR actions (BasicConversionPage::UpdateOCRSettings).
  void UpdatePagesOCRSettings();

 protected:
  // One engine call under the lock, for operations with a result: the error is reset, no
  // engine document answers `fallback` at once, and a failure is reported and answers
  // `fallback`.
  template <class R, class F>
  R CallEngine(const EngineCallSite& at, Kax::Error* err, R fallback, F&& call) {
    if (err) err->Clear();
    if (!m_conversionDocument) return fallback;
    try {
      LockableGuard guard(this);
      return call(*m_conversionDocument);
    } catch (...) {
      ReportEngineFailure(at, err, EngineCallForm::Query);
      return fallback;
    }
  }
  // One conversion under the lock. Without an engine document nothing is converted, and that
  // is reported (ERR_NOT_INITIALIZED), never passed off as a finished run.
  template <class F>
  void CallConversion(const EngineCallSite& at, Kax::Error* err, F&& call) {
    if (err) err->Clear();
    if (!m_conversionDocument) {
      ReportNoEngineDocument(at, err);
      return;
    }
    // A spreadsheet conversion passes through the custom spreadsheet mode.
    m_mayBeInSpreadsheetMode = true;
    try {
      LockableGuard guard(this);
      call(*m_conversionDocument);
    } catch (...) {
      ReportEngineFailure(at, err, EngineCallForm::Conversion);
    }
  }
  // The picture conversions: the folder and complete base name of `path` and picture kind
  // `kind` (0 BMP, 1 JPEG, 2 GIF, 3 one GIF, 4 TIFF, 5 one TIFF, 6 PNG).
  void ConvertToImages(const EngineCallSite& at, const QString& path, ProgressMonitor* monitor,
                       std::int32_t kind, bool greyscale, bool htmlIndex, quint16 resolution, qint32 height,
                       qint32 width, quint8 quality, qint32 frameDelay, Kax::Error* err);
  // Clears the engine selection and hands it every page's selection, one lock hold per page.
  void ApplySelection(const EngineCallSite& at, Kax::Error* err);
  // Logs that `at` had no engine document to work on and fills `err` with ERR_NOT_INITIALIZED.
  static void ReportNoEngineDocument(const EngineCallSite& at, Kax::Error* err);

  std::shared_ptr<Tolk::Document> m_conversionDocument;
  CustomExcelDocWorker* m_customExcelDocWorker = nullptr;
  CECDocConverter* m_cecDocConverter = nullptr;
  DocumentConverter* m_documentConverter = nullptr;
  AsyncDocumentConverter* m_asyncDocumentConverter = nullptr;
  ConversionSelection* m_conversionSelection = nullptr;
  ExcelPreviewModel* m_excelPreviewModel = nullptr;
  CustomSpreadsheetViewState* m_viewState = nullptr;
  // The pages that gained a selection and may still have it; HasConversionSelection drops those
  // that have none any more, or are gone.
  QHash<BasicConversionPage*, QPointer<BasicConversionPage>> m_pagesWithSelection;
  // False while no call that can put the engine document in the custom spreadsheet mode has
  // been made (entering it, loading a template, a conversion): IsInCustomSpreadsheetMode then
  // answers without waiting for the document's lock, which the render thread may hold.
  std::atomic<bool> m_mayBeInSpreadsheetMode{false};
};

}  // namespace Velmora::Kax
