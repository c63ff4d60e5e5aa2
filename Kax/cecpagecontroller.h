#pragma once
// The custom spreadsheet editor of one page of the main view. It keeps no structure of its own:
// the conversion page holds it, and the controller shows it as one table item per non-skipped
// section on the page item's tables layer (layer 4; the header and footer bands go on layer 5),
// renumbers the items when sections come and go, and installs the current tool. Items are found
// by a linear scan of the list, and the newest item stands first in it.
//
// The edit requests the table items and the drawing tool send arrive at the request slots,
// which do nothing yet; neither do the header and footer band operations.
#include <QList>
#include <QObject>
#include <QRectF>
#include <QStringList>

#include "Kax/Wrappers/cectypes.h"

class QGraphicsItem;

namespace Velmora::Kax {

class BasicConversionPage;
class CECTableGraphicsItem;
class Error;
class MainDocViewPageItem;

class CECPageController : public QObject {
  Q_OBJECT

 public:
  explicit CECPageController(MainDocViewPageItem* pageItem);

  MainDocViewPageItem* GetPageItem() const { return pageItem_; }
  CEC::Tool GetTool() const { return tool_; }
  // The names of the document controller's calls so far, oldest first.
  const QStringList& GetCallLog() const { return calls_; }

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
  void AddHeaderItemView(double position);
  void AddFooterItemView(double position);
  void HeaderPositioning(int rotation, qint32 position);
  void FooterPositioning(int rotation, qint32 position);

 public slots:
  void ReloadAllTableItems();
  void ColumnTypeChangeRequested(quint64 table, quint32 column, Velmora::Kax::CEC::ColumnType type,
                                 bool updatePreview);
  void ColumnTypeChangeRequested(quint64 table, quint32 column, Velmora::Kax::CEC::ColumnType type) {
    ColumnTypeChangeRequested(table, column, type, true);
  }
  void LinePositionChangeRequested(quint64, Velmora::Kax::CEC::LineType, quint32, qint32) {}
  void LinePositionChangeRequested(quint64, quint32, quint32, qint32, quint32, qint32) {}
  void AddNewVerticalLineRequest(quint64, Velmora::Kax::CEC::ColumnType, qint32) {}
  void AddNewHorizontalLineRequest(quint64, qint32) {}
  void RemoveLineRequest(quint64, Velmora::Kax::CEC::LineType, quint64) {}
  void RemoveColumnOrRowRequest(Velmora::Kax::CECTableGraphicsItem*, Velmora::Kax::CEC::LineType, quint64) {}
  void DeleteTableRequest(quint64) {}
  void AddNewTableRequest(QRectF) {}

 private:
  BasicConversionPage* Page() const;
  void Report(const Error& error) const;
  void SetLayersForBands(bool bands);

  MainDocViewPageItem* pageItem_;
  QList<CECTableGraphicsItem*> items_;
  int insertAt_ = 0;
  QGraphicsItem* tablesLayer_;
  CEC::Tool tool_ = CEC::NoTool;
  QStringList calls_;
};

}  // namespace Velmora::Kax
