#pragma once
// The base of the application's PDF and text pages. It holds the engine's page and is the
// application's usual road to it: it keeps the page's conversion selection, the rectangles of
// its text tokens, its OCR flag and the custom spreadsheet state kept on the application side.
// Its engine calls run under the owning document's lock, one hold per call, and report failures
// through the caller's optional `err` and one log line. It also maps positions between the
// scene and the engine's page coordinates (basicconversionpage_mapping.cpp).
#include <QColor>
#include <QList>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <QVector>
#include <memory>
#include <mutex>

#include "Kax/Conversion/pageconversionselection.h"
#include "Kax/Wrappers/cectypes.h"
#include "Kax/Wrappers/enginecall.h"
#include "Kax/Wrappers/ipage.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/error.h"
#include "engine/document/selection.h"

namespace Velmora::Kax {

class BasicConversionDocument;
class CECPageConverter;
class ProgressMonitor;

// An affine map of the plane, row by row: x' = a·x + b·y + c, y' = d·x + e·y + f.
struct PageTransform {
  double a = 1, b = 0, c = 0;
  double d = 0, e = 1, f = 0;

  QPointF Map(double x, double y) const { return QPointF(a * x + b * y + c, d * x + e * y + f); }
};

class BasicConversionPage : public IPage {
  Q_OBJECT

 public:
  // The document may be null; it is not owned.
  BasicConversionPage(BasicConversionDocument* document, QObject* parent = nullptr);
  ~BasicConversionPage() override;

  void SetTolkPage(std::shared_ptr<Tolk::Page> page) override;
  const std::shared_ptr<Tolk::Page>& GetTolkPage() const { return m_tolkPage; }

  // The conversion selection.
  virtual bool AddConversionArea(const QRectF& area);
  virtual void ClearConversionSelection();
  // With the whole page selected only that mark goes; otherwise the newest area.
  virtual void RemoveLastConversionArea();
  virtual QList<QRectF> GetSelectedConversionTokenRects(const QRectF& area);
  virtual QList<QRectF> GetConversionTokenRectsIn(const QRectF& rect);
  // A copy: the render thread replaces the list while the GUI thread reads it.
  virtual QList<QRectF> GetConversionTokenRects();
  virtual const QList<QRectF>* GetConversionAreas();
  // The union of the token rectangles that meet `rect`; all zero when none does.
  virtual QRectF GetConversionTokensBoundingRect(const QRectF& rect);
  // The engine page's content kind (1 without an engine page); an engine error reaches the
  // caller.
  virtual int GetTolkPageType();
  virtual int GetTolkRotation(Kax::Error* err = nullptr);
  virtual bool IsOCRPage();
  virtual bool IsWholePageSelected();
  // Asks the document for this page's token rectangles and keeps them.
  virtual void UpdateConversionTokenRects();
  virtual bool SelectWholePage();

  // The custom spreadsheet structure of the page (sections, column lines, row lines, header
  // and footer bands, split mode, page ranges): scene positions, engine indexes. Each answers
  // its default without an engine page and after a failure (basicconversionpage_sections.cpp,
  // basicconversionpage_rowlines.cpp).
  virtual quint64 AddSection(qint32 position, Kax::Error* err = nullptr);
  virtual void DeleteSection(quint64 section, Kax::Error* err = nullptr);
  virtual quint64 GetNumberOfSections(Kax::Error* err = nullptr);
  virtual qint32 GetSectionTopPos(quint64 section, Kax::Error* err = nullptr);
  virtual qint32 GetSectionBottomPos(quint64 section, Kax::Error* err = nullptr);
  virtual QRectF GetSectionContentRect(quint64 section);
  virtual bool IsSkipped(Kax::Error* err = nullptr);
  virtual bool IsSectionSkipped(quint64 section, Kax::Error* err = nullptr);
  virtual quint64 GetSectionIndexAt(double position, Kax::Error* err = nullptr);
  virtual void SetSectionTopPos(quint64 section, qint32 position, Kax::Error* err = nullptr);
  virtual void SetSectionBottomPos(quint64 section, qint32 position, Kax::Error* err = nullptr);
  virtual void SkipSection(quint64 section, Kax::Error* err = nullptr);
  virtual quint64 AddVerticalLine(quint64 section, qint32 position, CEC::ColumnType type,
                                  Kax::Error* err = nullptr);
  virtual void DeleteVerticalLine(quint64 section, quint64 line, Kax::Error* err = nullptr);
  virtual void DeleteColumn(quint64 section, quint64 column);
  virtual quint64 GetNumberOfVerticalLines(quint64 section, Kax::Error* err = nullptr);
  virtual CEC::ColumnType GetVerticalLineColumnType(quint64 section, quint64 line, Kax::Error* err = nullptr);
  virtual quint64 GetFirstUsedVerticalLine(quint64 section);
  virtual quint64 GetLastUsedVerticalLine(quint64 section);
  virtual qint32 GetVerticalLinePos(quint64 section, quint64 line, Kax::Error* err = nullptr);
  virtual void RecalculateVerticalLines(quint64 section, ProgressMonitor* monitor, Kax::Error* err = nullptr);
  virtual void SetVerticalLineColumnType(quint64 section, quint64 firstLine, quint64 lastLine,
                                         CEC::ColumnType type, Kax::Error* err = nullptr);
  virtual void SetVerticalLineColumnType(quint64 section, quint64 line, CEC::ColumnType type,
                                         Kax::Error* err = nullptr);
  virtual void SetVerticalLinePos(quint64 section, quint64 line, qint32 position, Kax::Error* err = nullptr);
  virtual quint64 AddHorizontalLine(quint64 section, qint32 position, Kax::Error* err = nullptr);
  virtual quint64 AddHorizontalLine(qint32 position, Kax::Error* err = nullptr);
  virtual void DisableCustomHorizontalLines(Kax::Error* err = nullptr);
  virtual void DeleteSectionHorizontalLine(quint64 section, quint64 index, bool notify,
                                           Kax::Error* err = nullptr);
  virtual void DeleteHorizontalLine(quint64 index, Kax::Error* err = nullptr);
  virtual void DeleteRow(quint64 section, quint64 row);
  virtual void EnableCustomHorizontalLines(ProgressMonitor* monitor, Kax::Error* err = nullptr);
  virtual bool IsCustomHorizontalLinesEnabled(Kax::Error* err = nullptr);
  virtual qint32 GetHorizontalLinePos(quint64 section, quint64 index, Kax::Error* err = nullptr);
  virtual qint32 GetHorizontalLinePos(quint64 index, Kax::Error* err = nullptr);
  virtual QVector<double> GetSectionHorizontalLinePositions(quint64 section, Kax::Error* err = nullptr);
  virtual quint64 GetHorizontalLinesCalcKeyColumn(quint64 section, Kax::Error* err = nullptr);
  virtual int GetHorizontalLinesCalcMode(quint64 section, Kax::Error* err = nullptr);
  virtual void GetHorizontalLinesCalcParams(quint64 section, int& mode, quint64& keyColumn, int& shift,
                                            Kax::Error* err = nullptr);
  virtual int GetHorizontalLinesShift(quint64 section, Kax::Error* err = nullptr);
  virtual quint64 GetNumberOfHorizontalLines(ProgressMonitor* monitor, Kax::Error* err = nullptr);
  virtual quint64 GetNumberOfHorizontalLines(quint64 section, ProgressMonitor* monitor,
                                             Kax::Error* err = nullptr);
  virtual void SetHorizontalLinePos(quint64 section, quint64 index, qint32 position,
                                    Kax::Error* err = nullptr);
  virtual void SetHorizontalLinePos(quint64 index, qint32 position, Kax::Error* err = nullptr);
  virtual void SetHorizontalLinesCalcKeyColumn(quint64 section, quint64 keyColumn, Kax::Error* err = nullptr);
  virtual void SetHorizontalLinesCalcMode(quint64 section, int mode, Kax::Error* err = nullptr);
  virtual void SetHorizontalLinesCalcParams(quint64 section, int mode, quint64 keyColumn, int shift,
                                            Kax::Error* err = nullptr);
  virtual void SetHorizontalLinesShift(quint64 section, int shift, Kax::Error* err = nullptr);
  virtual void RecalculateCustomHorizontalLines(quint64 section, bool wholeRange, int mode, quint64 keyColumn,
                                                int shift, ProgressMonitor* monitor,
                                                Kax::Error* err = nullptr);
  virtual CEC::SplitMode GetSplitMode(Kax::Error* err = nullptr);
  virtual void SetSplitMode(CEC::SplitMode mode, Kax::Error* err = nullptr);
  virtual qint32 GetFooterPos(Kax::Error* err = nullptr);
  virtual qint32 GetHeaderPos(Kax::Error* err = nullptr);
  virtual bool GetShowFirstHeader(Kax::Error* err = nullptr);
  virtual bool GetShowLastFooter(Kax::Error* err = nullptr);
  virtual bool GetUseFooter(Kax::Error* err = nullptr);
  virtual bool GetUseHeader(Kax::Error* err = nullptr);
  virtual void SetFooterPos(qint32 position, Kax::Error* err = nullptr);
  virtual void SetHeaderPos(qint32 position, Kax::Error* err = nullptr);
  virtual void SetShowLastFooter(bool show, Kax::Error* err = nullptr);
  virtual void SetShowFirstHeader(bool show, Kax::Error* err = nullptr);
  virtual void SetUseFooter(bool use, Kax::Error* err = nullptr);
  virtual void SetUseHeader(bool use, Kax::Error* err = nullptr);
  virtual quint64 AddTable(qint32 left, qint32 top, qint32 right, qint32 bottom, bool recalculate,
                           ProgressMonitor* monitor, Kax::Error* err = nullptr);
  virtual void CopyStructureFrom(quint32 pageNumber, Kax::Error* err = nullptr);
  virtual void CopyStructureTo(quint32 pageNumber, Kax::Error* err = nullptr);
  virtual bool ExcludeFromTheRange(bool keepStructure, Kax::Error* err = nullptr);
  virtual bool IsFirstInRange(Kax::Error* err = nullptr);
  virtual bool IsLastInRange(Kax::Error* err = nullptr);
  virtual CEC::PageRange GetRange(Kax::Error* err = nullptr);
  quint64 GetCachedNumberOfHorizontalLines() { return m_numberOfHorizontalLines; }
  void UpdateNumberOfHorizontalLines(Kax::Error* err = nullptr);

  virtual QColor GetRangeBackgroundColor();
  // Stores the colour and emits CECRangeBackgroundColorChanged, also for the same colour.
  virtual void SetRangeBackgroundColor(const QColor& color);
  virtual CECPageConverter* GetCECPageConverter();
  virtual QString GetTag();
  virtual QVector<QVector<QString>> GetTablePreview();
  virtual void SetTag(const QString& tag);
  virtual void SetTablePreview(const QVector<QVector<QString>>& preview);

  // Its argument in the page's user units.
  double ToUserSpaceUnits(double value) const { return value / GetUserUnit(); }

  // The mapping between the engine's page coordinates (the page as the engine shows it, origin
  // top left, y downwards) and PDF user space, built afresh from the crop box and the engine
  // page's size and rotation on every call. Only while the page has an engine page.
  PageTransform GetTolkToPdfMatrix();
  PageTransform GetPdfToTolkMatrix();
  QPointF TolkPointToScenePoint(double x, double y);
  QPoint TolkPointToScenePoint(const QPoint& point);
  QPoint ScenePointToTolkPoint(const QPoint& point);
  QRectF TolkRectToSceneRect(const Tolk::TokenInfo& token);
  Tolk::SelectionRect SceneRectToTolkRect(const QRectF& rect);

 public slots:
  // The OCR flag from the OCR actions: 22 always, 23 never, otherwise the engine page's kind.
  // The document calls it on each of its pages when one of the actions changes.
  virtual void UpdateOCRSettings();

 signals:
  void CECColumnDeleted(quint64 section, quint64 column);
  void CECFooterUsageChanged(bool used);
  void CECHeaderUsageChanged(bool used);
  void CECLineDeleted(quint64 section, Velmora::Kax::CEC::LineType kind, quint64 index);
  void CECNewHorizontalLineAdded(quint64 section, qint32 position);
  void CECNewVerticalLineAdded(quint64 section, Velmora::Kax::CEC::ColumnType type, qint32 position);
  void CECRowDeleted(quint64 section, quint64 row);
  void CECRangeBackgroundColorChanged(QColor color);
  void CECSplitModeChanged();
  void CECVerticalLinesRecalculated(QVector<quint64> lines);
  // After the document has announced the change (BasicConversionDocument::EmitConversionSelection).
  void ConversionSelectionChanged();

 protected:
  // A scene position of a feature that runs across the engine page (section edges, row lines,
  // bands, table top and bottom) and of one that runs down it (column lines, table sides), to
  // the engine's page coordinate and back. Only while the page has an engine page.
  std::int32_t SceneToTolkAcross(qint32 position);
  qint32 TolkToSceneAcross(std::int32_t position);
  std::int32_t SceneToTolkDown(qint32 position);
  qint32 TolkToSceneDown(std::int32_t position);
  int CurrentTolkRotation();
  // The header (or footer) band's scene position; the crop box's lower edge when it cannot be
  // read.
  qint32 BandScenePos(bool header, Kax::Error* err);
  // The owning document's lock, or none.
  Lockable* PageLock();
  // One engine-page call under the document's lock: the error is reset, no engine page answers
  // `fallback` at once, and a failure is reported and answers `fallback`.
  template <class R, class F>
  R CallTolkPage(const EngineCallSite& at, Kax::Error* err, R fallback, F&& call);

  BasicConversionDocument* m_document;
  std::shared_ptr<Tolk::Page> m_tolkPage;
  PageConversionSelection m_conversionSelection;
  QList<QRectF> m_conversionTokenRects;
  bool m_isOCRPage = false;
  quint64 m_numberOfHorizontalLines = 0;
  QColor m_rangeBackgroundColor = Qt::transparent;
  std::unique_ptr<CECPageConverter> m_cecPageConverter;
  QString m_tag;
  QVector<QVector<QString>> m_tablePreview;

 private:
  // The page's conversion selection changed: the document is told directly (a connection per
  // page would cost memory on every page of a long document), then this page's watchers.
  void OnConversionSelectionChanged();

  struct Geometry {
    double x0 = 0, y0 = 0, width = 0, height = 0;
    int rotation = 0;
  };
  Geometry ReadGeometry();

  // Guards m_conversionTokenRects.
  std::mutex tokenRectsMutex_;
};

template <class R, class F>
R BasicConversionPage::CallTolkPage(const EngineCallSite& at, Kax::Error* err, R fallback, F&& call) {
  if (err) err->Clear();
  if (!m_tolkPage) return fallback;
  try {
    LockableGuard guard(PageLock());
    return call(*m_tolkPage);
  } catch (...) {
    ReportEngineFailure(at, err, EngineCallForm::Query);
    return fallback;
  }
}

}  // namespace Velmora::Kax
