#pragma once
// The custom spreadsheet editor of one page of the main view. It places its items in the page
// item's two spreadsheet layers. The work behind the operations the document controller calls
// is not here yet: each call is only noted in the call log, in the order of the calls.
#include <QObject>
#include <QStringList>

#include "Kax/Wrappers/cectypes.h"

namespace Velmora::Kax {

class MainDocViewPageItem;

class CECPageController : public QObject {
  Q_OBJECT

 public:
  explicit CECPageController(MainDocViewPageItem* pageItem);

  MainDocViewPageItem* GetPageItem() const { return pageItem_; }
  CEC::Tool GetTool() const { return tool_; }
  // The names of the operations called so far, oldest first.
  const QStringList& GetCallLog() const { return calls_; }

  void OnCustomSpreadsheetModeActivated();
  void DeactivateCustomSpreadSheetMode();
  void ClearTables();
  void SetTool(Velmora::Kax::CEC::Tool tool);
  void OnVerticalLinesRecalculated();
  void OnCustomHorizontalLinesRecalculated(const Velmora::Kax::CEC::PageRangeDialogItem& item);
  void OnCustomHorizontalLinesEnabled();
  void OnCustomHorizontalLinesEnableCancelled();
  void DisableCustomHorizontalLines();
  void HideHorizontalLines();
  void ReloadHorizontalLinesForAllTables();

 public slots:
  void ReloadAllTableItems();
  void ColumnTypeChangeRequested(quint64 table, quint32 column, Velmora::Kax::CEC::ColumnType type,
                                 bool updatePreview);

 private:
  MainDocViewPageItem* pageItem_;
  CEC::Tool tool_ = CEC::NoTool;
  QStringList calls_;
};

}  // namespace Velmora::Kax
