#pragma once
// The custom spreadsheet editor of one page of the main view. It keeps no structure of its own:
// the conversion page holds it, and the controller shows it as one table item per non-skipped
// section on the page item's tables layer (layer 4; the header and footer bands go on layer 5),
// renumbers the items when sections come and go, and installs the current tool. Items are found
// by a linear scan of the list, and the newest item stands first in it.
//
// The edit requests the table items and the drawing tool send (cecpagecontroller_edit.cpp) go
// to the conversion page at once, except the adding of a drawn table and the table preview of
// the page, which run on the document's worker behind a progress dialog; the items of every page
// of the page range and the table preview then follow. Only the records this controller started
// come back to it. The page's line signals update this page's items only: after a column or row
// is removed or a row line is added or erased, the items of every page of the range are loaded
// again. A row-line move or erase refreshes this page's preview only.
//
// Header and footer bands (cecpagecontroller_bands.cpp): the conversion page keeps, per page
// range, whether a header and a footer are used and where their lines lie; the controller only
// shows them as band items on the bands layer. A dragged position is stored truncated to whole
// page units while the bands of the range show the exact value until they are built again; a
// band placed again for the same rotation is neither moved nor rebuilt; `AddNewHeaderRequest`
// and `AddNewFooterRequest` have no sender; a failing rotation query silently places no band.
//
// Row lines (cecpagecontroller_rows.cpp): the items' row edges are a copy of the conversion
// page's row lines, replaced by every reload and cleared when row lines are hidden. The recount
// of a page's row lines runs on the worker, and its result goes back to the controller that
// started it only, however many pages have recounts queued.
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QVector>

#include "Kax/CustomExcelConversion/ceccalllog.h"
#include "Kax/Wrappers/cectypes.h"

class QGraphicsItem;

namespace Velmora::Kax {

class BasicConversionDocument;
class BasicConversionPage;
class CECHeaderFooterItemView;
class CECTableGraphicsItem;
class CustomExcelDocWorker;
struct CECOperationData;
class Error;
class MainDocViewPageItem;

class CECPageController : public QObject {
  Q_OBJECT

 public:
  explicit CECPageController(MainDocViewPageItem* pageItem);
  // Hands the records it started and has not had back to the worker, which frees them.
  ~CECPageController() override;

  MainDocViewPageItem* GetPageItem() const { return pageItem_; }
  CEC::Tool GetTool() const { return tool_; }
  // The names of the document controller's calls so far, oldest first.
  const QStringList& GetCallLog() const { return calls_.Entries(); }
  // Whether a record this controller started has not come back yet.
  bool HasOperationsOut() const { return operationsOut_ > 0; }

  void OnCustomSpreadsheetModeActivated();
  void DeactivateCustomSpreadSheetMode();
  void LoadTables();
  void ClearTables();
  void SetTool(Velmora::Kax::CEC::Tool tool);
  // Creates the item of section `section`, first moving the items numbered `section` or more
  // by after - before. Null after a failed page query; the item made so far is then deleted.
  CECTableGraphicsItem* AddTableViewItem(quint64 section, quint64 before, quint64 after, Error* error = nullptr);
  CECTableGraphicsItem* GetCECTableItem(quint64 section) const;
  QList<CECTableGraphicsItem*> GetCECTableItems() const { return items_; }
  void DeleteTableItem(quint64 section);
  void LoadVerticalLinesForTable(CECTableGraphicsItem* item, Error* error);
  void LoadVerticalLinesForTable(quint64 section, Error* error);
  // Items numbered above `section` move down by `removed`.
  void UpdateTableItemSectionNumbers(quint64 section, quint64 removed);
  void OnVerticalLinesRecalculated();
  void OnCustomHorizontalLinesRecalculated(const Velmora::Kax::CEC::PageRangeDialogItem& item);
  void OnCustomHorizontalLinesEnabled();
  void OnCustomHorizontalLinesEnableCancelled();
  void DisableCustomHorizontalLines();
  void HideHorizontalLines();
  void ReloadHorizontalLinesForAllTables();
  void ReloadHorizontalLinesForTable(CECTableGraphicsItem* item, Error* error);
  // The item form on the first item of the section, when there is one.
  void ReloadHorizontalLinesForTable(quint64 section, Error* error);
  // Queues the recounting of the page's row lines for the sections.
  void UpdateHorizontalLinesForTables(const QList<quint64>& sections);
  // Reloads the sections' row lines on every page of the range after a recount.
  void OnHorizontalLinesUpdated(const QList<quint64>& sections);
  void ClearHorizontalLinesFromTable(CECTableGraphicsItem* table);
  void OnCustomHorizontalLinesDisabled();
  void AddHeaderItemView(qreal pos);
  void AddFooterItemView(qreal pos);
  CECHeaderFooterItemView* GetHeaderItemView() const;
  CECHeaderFooterItemView* GetFooterItemView() const;

  // Shows a new table of section `section` on every page of the range; all ones: none was made.
  void OnNewTableAdded(quint64 section, quint64 before, quint64 after);
  // Undoes the section a cancelled add made, when it made one (`before`: the count before).
  void OnNewTableAddCancelled(quint64 section, quint64 before);
  void OnTablePreviewFinished(const QMap<quint32, QVector<QVector<QString>>>& result);
  // Deletes the table of the section on the page, then its items on every page of the range.
  void DeleteTable(quint64 section);

 public slots:
  void ReloadAllTableItems();
  void ColumnTypeChangeRequested(quint64 table, quint32 column, Velmora::Kax::CEC::ColumnType type,
                                 bool updatePreview);
  void ColumnTypeChangeRequested(quint64 table, quint32 column, Velmora::Kax::CEC::ColumnType type) {
    ColumnTypeChangeRequested(table, column, type, true);
  }
  // Moves one line or one section edge.
  void LinePositionChangeRequested(quint64 section, Velmora::Kax::CEC::LineType type, quint32 line, qint32 position);
  // Moves a column line with a row line or a section edge (`types`: line types as bit flags).
  void LinePositionChangeRequested(quint64 section, quint32 types, quint32 column, qint32 columnPosition,
                                   quint32 row, qint32 rowPosition);
  void AddNewVerticalLineRequest(quint64 section, Velmora::Kax::CEC::ColumnType type, qint32 position);
  void AddNewHorizontalLineRequest(quint64 sectionNo, qint32 posInUserSpace);
  void ShowHorizontalLines();
  // Places the band for the rotation; a band already built for it stays as it is.
  void HeaderPositioning(quint32 tolkRotation, qreal headerPosInUserSpace);
  void FooterPositioning(quint32 tolkRotation, qreal footerPosInUserSpace);
  void AddNewHeaderRequest(qreal headerPosInUserSpace);
  void AddNewFooterRequest(qreal footerPosInUserSpace);
  void SetHeaderPositionRequest(qreal pos);
  void SetFooterPositionRequest(qreal pos);
  void ShowHeader(bool show);
  void ShowFooter(bool show);
  void DisableHeaderRequest();
  void DisableFooterRequest();
  void RemoveLineRequest(quint64 section, Velmora::Kax::CEC::LineType type, quint64 line);
  void RemoveColumnOrRowRequest(Velmora::Kax::CECTableGraphicsItem* item, Velmora::Kax::CEC::LineType type,
                                quint64 index);
  void DeleteTableRequest(quint64 section);
  // Queues the adding of a table over the drawn rectangle (page units) on the worker.
  void AddNewTableRequest(QRectF rect);
  // Queues the table preview of this page alone.
  void UpdateTablePreview();
  void OnOperationFinished(Velmora::Kax::CECOperationData* data);
  void OnOperationError(Velmora::Kax::CECOperationData* data);
  void OnOperationCancelled(Velmora::Kax::CECOperationData* data);

 private:
  BasicConversionPage* Page() const;
  void Report(const Error& error) const;
  void SetLayersForBands(bool bands);
  BasicConversionDocument* Document() const;
  // The controller of page `number` of the view: this one for its own page.
  CECPageController* ControllerOf(quint32 number) const;
  // Whether the record came back to the controller that started it.
  bool IsMine(const CECOperationData* data) const;
  // Forgets a returned record and deletes it.
  void ReleaseRecord(CECOperationData* data);
  void StartOperation(CECOperationData* data);
  // Undoes the worker's result connections once no record of this controller is out.
  void OperationReturned();
  void ConnectItemsToPage();
  // Every item's row lines again from the page, when the document shows row lines.
  void ReloadRowLinesWhenShown();
  // Loads the column lines of the section's item on every page of the range.
  void RefreshColumnLines(const CEC::PageRange& range, quint64 section, Error* error = nullptr);
  // Loads the section's row lines again on every page of the range, when row lines are shown.
  void RefreshRowLines(const CEC::PageRange& range, quint64 section);
  void RefreshPreview(const CEC::PageRange& range);
  // Moves a section edge on the page and the items of the range, then the row-line step.
  void MoveSectionEdge(const CEC::PageRange& range, quint64 section, bool top, qint32 position, Error* error,
                       bool previewWhenRowLinesHidden);

  // The bands of one kind (0 header, 1 footer).
  QPointer<CECHeaderFooterItemView>& Band(int kind);
  void BandPositioning(int kind, quint32 rotation, qreal pos);
  void AddBandItemView(int kind, qreal pos);
  void SetBandPositionRequest(int kind, qreal pos);
  void AddNewBandRequest(int kind, qreal pos);
  void ShowBand(int kind, bool show);
  // Sets the band item up for the current tool: editable for the band's own tool, else inert.
  void SetBandEditable(CECHeaderFooterItemView* band, bool editable);

  MainDocViewPageItem* pageItem_;
  QList<CECTableGraphicsItem*> items_;
  // Owned by the bands layer; a band deleted with it leaves no dangling pointer here.
  QPointer<CECHeaderFooterItemView> headerBand_;
  QPointer<CECHeaderFooterItemView> footerBand_;
  int insertAt_ = 0;
  QGraphicsItem* tablesLayer_;
  CEC::Tool tool_ = CEC::NoTool;
  CECCallLog calls_;
  int operationsOut_ = 0;  // records started and not yet returned
  QList<const CECOperationData*> started_;
  // The worker the records went to; it may go first, with its document.
  QPointer<CustomExcelDocWorker> worker_;
};

}  // namespace Velmora::Kax
