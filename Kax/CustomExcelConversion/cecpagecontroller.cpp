/*
 * Keeps the table items and the header and footer bands of one page item in step with the
 * conversion page's sections. Activation places the bands, closes open tables with a skipped
 * column and then loads an item for each section in use. An item finds its data only by section
 * number, so whenever sections are added or removed the remaining items in items_ must be
 * renumbered. Edits come back from the items as signals connected to request slots here, while
 * SetTool decides which layer, band and mouse tool take the user's input.
 */
#include "Kax/CustomExcelConversion/cecpagecontroller.h"

#include <QTransform>

#include "Kax/CustomExcelConversion/basecectool.h"
#include "Kax/CustomExcelConversion/cecdoccontroller.h"
#include "Kax/CustomExcelConversion/cecheaderfooteritemview.h"
#include "Kax/CustomExcelConversion/cectablegraphicsitem.h"
#include "Kax/Views/layeritem.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Views/pageitemmousehandler.h"
#include "Kax/Wrappers/basicconversiondocument.h"
#include "Kax/Wrappers/basicconversionpage.h"
#include "Kax/error.h"
#include "Kax/messageslogger.h"

namespace Velmora::Kax {

namespace {

#define KAX_CEC_PAGE_TRACE(name) \
  LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::CECPageController::" name))

}  // namespace

// The page item is the parent and is used at once, so it must not be null. The tables layer can be
// missing and is checked where it is used.
CECPageController::CECPageController(MainDocViewPageItem* pageItem)
    : QObject(pageItem), pageItem_(pageItem), tablesLayer_(pageItem->GetLayerItem(MainDocViewPageItem::CECLayer)) {}

// Null when there is no page or when it is of another type; callers have to check.
BasicConversionPage* CECPageController::Page() const {
  return qobject_cast<BasicConversionPage*>(pageItem_->GetPage());
}

// Without a view there is nobody to tell, and the error is dropped.
void CECPageController::Report(const Error& error) const {
  if (MainDocView* view = pageItem_->GetMainDocView()) view->SignalError(error);
}

// The order matters: the closing lines are added to the page before LoadTables reads it, so the
// new items show them as columns.
void CECPageController::OnCustomSpreadsheetModeActivated() {
  calls_.append(QStringLiteral("OnCustomSpreadsheetModeActivated"));
  KAX_CEC_PAGE_TRACE("OnCustomSpreadsheetModeActivated");
  BasicConversionPage* page = Page();
  if (!page) return;
  pageItem_->SetConversionSelectionVisible(false);
  AddHeaderItemView(qreal(page->GetHeaderPos()));
  if (headerBand_) {
    headerBand_->setVisible(page->GetUseHeader());
    // Bands are only shown at this stage; they take input once SetTool selects a header or footer
    // tool.
    SetBandEditable(headerBand_, false);
  }
  AddFooterItemView(qreal(page->GetFooterPos()));
  if (footerBand_) {
    footerBand_->setVisible(page->GetUseFooter());
    SetBandEditable(footerBand_, false);
  }
  const quint64 sections = page->GetNumberOfSections();
  Error error;
  const int rotation = page->GetTolkRotation(&error);
  if (!error.IsEmpty()) Report(error);
  KAX_CEC_PAGE_TRACE("OnCustomSpreadsheetModeActivated") << "tolkRotation: " << rotation;
  const QRectF bounds = pageItem_->boundingRect();
  for (quint64 s = 0; s < sections; ++s) {
    if (page->IsSectionSkipped(s)) continue;
    const quint64 lines = page->GetNumberOfVerticalLines(s);
    // The test for 0 comes first because the count is unsigned and lines - 1 would wrap around. A
    // table whose last line already starts a skipped column is closed, so activating again adds no
    // second line.
    if (lines == 0 || page->GetVerticalLineColumnType(s, lines - 1) == CEC::ColumnSkip) continue;
    // Nothing right of the table's last column is converted: close it at the far edge.
    double position = 0;
    // Each rotation takes the edge of the page item that lies beyond the last column and steps one
    // page unit back from it. At rotation 0, a right edge that maps to 612 puts the line at 611.
    // Any other rotation goes on to the next section without adding a line.
    switch (rotation) {
      case 0: position = pageItem_->MapPointToPage(QPointF(bounds.right(), 0)).x() - 1; break;
      case 90: position = pageItem_->MapPointToPage(QPointF(0, bounds.top())).y() + 1; break;
      case 180: position = pageItem_->MapPointToPage(QPointF(bounds.left(), 0)).x() + 1; break;
      case 270: position = pageItem_->MapPointToPage(QPointF(0, bounds.bottom())).y() - 1; break;
      default: continue;
    }
    // Cleared for each section, so that an earlier failure is not reported again for a later one.
    error.Clear();
    page->AddVerticalLine(s, CECTableGraphicsItem::ToWhole(position), CEC::ColumnSkip, &error);
    if (!error.IsEmpty()) Report(error);
  }
  LoadTables();
}

// Adds to items_ without emptying it, so it expects no items for these sections yet;
// ReloadAllTableItems is the way to start afresh. The first section that fails ends the load, and
// the items added before it stay.
void CECPageController::LoadTables() {
  KAX_CEC_PAGE_TRACE("LoadTables");
  BasicConversionPage* page = Page();
  if (!page) return;
  const quint64 sections = page->GetNumberOfSections();
  for (qint64 s = 0; s < qint64(sections); ++s) {
    Error error;
    const bool skipped = page->IsSectionSkipped(quint64(s), &error);
    if (!error.IsEmpty()) Report(error);
    if (skipped) continue;
    error.Clear();
    // The same count is passed as before and after, so the difference is 0 and no existing item is
    // renumbered.
    const quint64 now = page->GetNumberOfSections();
    if (!AddTableViewItem(quint64(s), now, now, &error)) {
      Report(error);
      KAX_CEC_PAGE_TRACE("LoadTables") << "end-err";
      return;
    }
  }
  KAX_CEC_PAGE_TRACE("LoadTables") << "end";
}

void CECPageController::ReloadAllTableItems() {
  calls_.append(QStringLiteral("ReloadAllTableItems"));
  KAX_CEC_PAGE_TRACE("ReloadAllTableItems");
  // deleteLater keeps an item alive until control returns to the event loop, which matters if one
  // of its own signals led here. The list is emptied at once, so lookups no longer find the old
  // items.
  for (CECTableGraphicsItem* item : std::as_const(items_)) item->deleteLater();
  items_.clear();
  if (BasicConversionPage* page = Page()) {
    for (quint64 s = 0; s < page->GetNumberOfSections(); ++s) {
      if (page->IsSectionSkipped(s)) continue;
      const quint64 now = page->GetNumberOfSections();
      AddTableViewItem(s, now, now);
    }
  }
  pageItem_->SetInteractionMode(DocumentInteractionMode(2), DocumentInteractionSubMode(4));
}

// Renumbers the existing items, then builds, fills and connects the new one. before and after are
// the section counts around the insertion: with 3, 4 and section 1, items 1 and 2 become 2 and 3
// and the new item takes 1. Returns null on failure, and also without a page, where the error
// stays empty.
CECTableGraphicsItem* CECPageController::AddTableViewItem(quint64 section, quint64 before, quint64 after,
                                                          Error* error) {
  KAX_CEC_PAGE_TRACE("AddTableViewItem");
  Error local;
  // Failures have to be noticed even if the caller passes no error, so a local one stands in.
  Error* report = error ? error : &local;
  report->Clear();
  BasicConversionPage* page = Page();
  if (!page) return nullptr;
  for (CECTableGraphicsItem* item : std::as_const(items_)) {
    // Has to happen before the new item enters items_, or that item would be moved along with the
    // others.
    if (item->GetSectionNumber() >= section) item->SetSectionNumber(item->GetSectionNumber() + (after - before));
    if (!item->IsConnectedToPage()) item->ConnectToPage();
  }
  auto* item = new CECTableGraphicsItem(pageItem_, tablesLayer_);
  item->SetSectionNumber(section);
  MainDocView* view = pageItem_->GetMainDocView();
  CECDocController* docController = view ? view->GetCECDocController() : nullptr;
  // A new item starts with the tool already in use, as SetTool reaches only the items present when
  // it is called.
  item->SetTool(docController ? docController->GetTool() : CEC::NoTool);
  // A failed query leaves no half-made item behind.
  const auto fail = [&]() -> CECTableGraphicsItem* {
    // Does nothing before the item is inserted, but the header and footer queries below can fail
    // after that, and then the list would keep a dangling pointer.
    items_.removeOne(item);
    delete item;
    KAX_CEC_PAGE_TRACE("AddTableViewItem") << "end-err";
    return nullptr;
  };
  const int rotation = page->GetTolkRotation(report);
  if (!report->IsEmpty()) return fail();
  KAX_CEC_PAGE_TRACE("AddTableViewItem") << "tolkRotation: " << rotation;
  if (rotation == 90 || rotation == 180 || rotation == 270) {
    const QRectF bounds = pageItem_->boundingRect();
    const QPointF corner = rotation == 90    ? bounds.bottomLeft()
                           : rotation == 180 ? bounds.bottomRight()
                                             : bounds.topRight();
    const QPointF c = item->mapFromItem(pageItem_, corner);
    QTransform turn;
    turn.translate(-c.x(), -c.y());
    turn.rotate(-rotation);
    item->setTransform(turn, true);
  }
  LoadVerticalLinesForTable(item, report);
  if (!report->IsEmpty()) return fail();
  // The section's top and bottom bound the rows even when the horizontal lines are not shown.
  item->AddRowEdge(item->ItemYFromPage(page->GetSectionTopPos(section)));
  item->AddRowEdge(item->ItemYFromPage(page->GetSectionBottomPos(section)));
  BasicConversionDocument* document = view ? view->GetDocument() : nullptr;
  if (document && document->GetCustomSpreadsheetViewState()->horizontalLinesShown) {
    ReloadHorizontalLinesForTable(item, report);
    if (!report->IsEmpty()) return fail();
  }
  // Comes after the lines and row edges are in place, since the loading by item does not do it.
  item->UpdateTokenRects();
  item->ConnectToPage();
  // insertAt_ must lie between 0 and the size of the list.
  items_.insert(insertAt_, item);
  // Connected only after loading, so signals sent while the lines are filled in do not come back
  // as edit requests. qOverload is needed where a signal or slot exists with several parameter
  // lists.
  connect(item, &CECTableGraphicsItem::ColumnTypeChanged, this,
          qOverload<quint64, quint32, CEC::ColumnType>(&CECPageController::ColumnTypeChangeRequested));
  connect(item, qOverload<quint64, CEC::LineType, quint32, qint32>(&CECTableGraphicsItem::LinePositionChanged), this,
          qOverload<quint64, CEC::LineType, quint32, qint32>(&CECPageController::LinePositionChangeRequested));
  connect(item,
          qOverload<quint64, quint32, quint32, qint32, quint32, qint32>(&CECTableGraphicsItem::LinePositionChanged),
          this,
          qOverload<quint64, quint32, quint32, qint32, quint32, qint32>(
              &CECPageController::LinePositionChangeRequested));
  connect(item, &CECTableGraphicsItem::NewVerticalLineAdded, this, &CECPageController::AddNewVerticalLineRequest);
  connect(item, &CECTableGraphicsItem::NewHorizontalLineAdded, this, &CECPageController::AddNewHorizontalLineRequest);
  connect(item, &CECTableGraphicsItem::RemoveLineSignal, this, &CECPageController::RemoveLineRequest);
  connect(item, &CECTableGraphicsItem::RemoveRowOrColumnSignal, this, &CECPageController::RemoveColumnOrRowRequest);
  connect(item, &CECTableGraphicsItem::DeleteTableRequestSignal, this, &CECPageController::DeleteTableRequest);
  const qint32 header = page->GetHeaderPos(report);
  if (!report->IsEmpty()) return fail();
  // Visible bands are placed again for the rotation just read; hidden ones are left alone.
  if (headerBand_ && headerBand_->isVisible()) HeaderPositioning(quint32(rotation), header);
  const qint32 footer = page->GetFooterPos(report);
  if (!report->IsEmpty()) return fail();
  if (footerBand_ && footerBand_->isVisible()) FooterPositioning(quint32(rotation), footer);
  KAX_CEC_PAGE_TRACE("AddTableViewItem") << "end";
  return item;
}

void CECPageController::LoadVerticalLinesForTable(CECTableGraphicsItem* item, Error* error) {
  KAX_CEC_PAGE_TRACE("LoadVerticalLinesForTable");
  Error local;
  Error* report = error ? error : &local;
  report->Clear();
  BasicConversionPage* page = Page();
  if (!page || !item) return;
  const quint64 section = item->GetSectionNumber();
  // Only the error counts here: a page that cannot give its rotation ends the load while the item
  // still has its old lines.
  page->GetTolkRotation(report);
  if (!report->IsEmpty()) {
    KAX_CEC_PAGE_TRACE("LoadVerticalLinesForTable") << "end-err";
    return;
  }
  const quint64 count = page->GetNumberOfVerticalLines(section, report);
  if (!report->IsEmpty()) return;
  // The old lines go only after the count was read. An error inside the loop, however, leaves the
  // item with the lines read so far.
  item->ClearLines(CEC::ColumnLine);
  for (quint64 i = 0; i < count; ++i) {
    const qint32 position = page->GetVerticalLinePos(section, i, report);
    CEC::ColumnType type = CEC::ColumnDefault;
    // The type is asked for only if the position was read, so the first error is not overwritten.
    if (report->IsEmpty()) type = page->GetVerticalLineColumnType(section, i, report);
    if (!report->IsEmpty()) {
      Report(*report);
      KAX_CEC_PAGE_TRACE("LoadVerticalLinesForTable") << "err";
      return;
    }
    item->AddColumnLine({CECTableGraphicsItem::ToWhole(item->ItemXFromPage(position)), type});
  }
  KAX_CEC_PAGE_TRACE("LoadVerticalLinesForTable") << "end";
}

// Reloads one table by its section and refreshes its token rectangles as well. If no item has that
// section, nothing happens and error is left as it was.
void CECPageController::LoadVerticalLinesForTable(quint64 section, Error* error) {
  CECTableGraphicsItem* item = GetCECTableItem(section);
  if (!item) return;
  LoadVerticalLinesForTable(item, error);
  item->UpdateTokenRects();
}

CECTableGraphicsItem* CECPageController::GetCECTableItem(quint64 section) const {
  for (CECTableGraphicsItem* item : items_) {
    if (item->GetSectionNumber() == section) return item;
  }
  return nullptr;
}

// Removes the item but leaves the numbers of the others alone; UpdateTableItemSectionNumbers does
// that. The return right after takeAt matters, since the indexes have shifted.
void CECPageController::DeleteTableItem(quint64 section) {
  KAX_CEC_PAGE_TRACE("DeleteTableItem");
  for (qsizetype i = 0; i < items_.size(); ++i) {
    if (items_[i]->GetSectionNumber() != section) continue;
    items_.takeAt(i)->deleteLater();
    return;
  }
}

void CECPageController::ClearTables() {
  calls_.append(QStringLiteral("ClearTables"));
  KAX_CEC_PAGE_TRACE("ClearTables");
  for (CECTableGraphicsItem* item : std::as_const(items_)) item->deleteLater();
  items_.clear();
}

// The counterpart of the shift in AddTableViewItem, for sections above the given one only. With
// section 1 and 1 removed, items 2 and 3 become 1 and 2. The item of the removed section should be
// gone first, or two items would share a number.
void CECPageController::UpdateTableItemSectionNumbers(quint64 section, quint64 removed) {
  KAX_CEC_PAGE_TRACE("UpdateTableItemSectionNumbers") << "diff:" << removed;
  if (removed == 0) return;
  for (CECTableGraphicsItem* item : std::as_const(items_)) {
    if (item->GetSectionNumber() > section) item->SetSectionNumber(item->GetSectionNumber() - removed);
  }
}

// Rereads the column lines into the existing items, so the items themselves survive. The first
// failure is reported and ends the pass.
void CECPageController::OnVerticalLinesRecalculated() {
  calls_.append(QStringLiteral("OnVerticalLinesRecalculated"));
  KAX_CEC_PAGE_TRACE("OnVerticalLinesRecalculated");
  for (CECTableGraphicsItem* item : std::as_const(items_)) {
    Error error;
    LoadVerticalLinesForTable(item, &error);
    if (!error.IsEmpty()) {
      Report(error);
      return;
    }
  }
}

// A disabled graphics item and its children get no mouse input, so enabling one layer and
// disabling the other sends presses either to the bands or to the tables.
void CECPageController::SetLayersForBands(bool bands) {
  if (LayerItem* layer = pageItem_->GetLayerItem(MainDocViewPageItem::CECTableLayer)) layer->setEnabled(bands);
  if (tablesLayer_) tablesLayer_->setEnabled(!bands);
}

void CECPageController::SetTool(CEC::Tool tool) {
  calls_.append(QStringLiteral("SetTool"));
  KAX_CEC_PAGE_TRACE("SetTool");
  for (CECTableGraphicsItem* item : std::as_const(items_)) item->SetTool(tool);
  CECPageItemMouseHandler* handler = pageItem_->GetCECMouseHandler();
  // The handler's tool may be of another kind, in which case the cast gives null. A drawing tool
  // is disconnected so that it can start no more tables through this controller.
  if (auto* drawing = dynamic_cast<DrawTableTool*>(handler->GetTool()))
    disconnect(drawing, &DrawTableTool::AddNewCECTable, this, &CECPageController::AddNewTableRequest);
  if (tool == CEC::DeleteTable) {
    tool_ = tool;
    return;
  }
  tool_ = tool;
  // The footer tool sets up the footer band alone and the header tool the header band; every
  // other tool leaves both inert.
  if (tool != CEC::EditFooter) SetBandEditable(headerBand_, tool == CEC::EditHeader);
  if (tool != CEC::EditHeader) SetBandEditable(footerBand_, tool == CEC::EditFooter);
  BasicConversionPage* page = Page();
  if (tool == CEC::DrawTable) {
    auto* drawing = new DrawTableTool(pageItem_, tablesLayer_);
    // Drawing happens on the tables layer, so the bands must not take the presses.
    SetLayersForBands(false);
    handler->SetTool(drawing);
    connect(drawing, &DrawTableTool::AddNewCECTable, this, &CECPageController::AddNewTableRequest);
    return;
  }
  handler->SetTool(new NoOpCECTool(pageItem_, tablesLayer_));
  const bool footer = tool == CEC::EditFooter;
  const bool header = tool == CEC::EditHeader;
  // Bands get the input only for the two band tools; with any other tool it goes back to the
  // tables.
  SetLayersForBands(footer || header);
  if ((!footer && !header) || !page) return;
  // Picking a band tool also switches that band on for the page, before its position is read and
  // the band is placed.
  if (footer) page->SetUseFooter(true);
  if (header) page->SetUseHeader(true);
  Error error;
  const int rotation = page->GetTolkRotation(&error);
  if (!error.IsEmpty()) return;
  const qint32 position = footer ? page->GetFooterPos(&error) : page->GetHeaderPos(&error);
  if (!error.IsEmpty()) return;
  if (footer) FooterPositioning(quint32(rotation), position);
  if (header) HeaderPositioning(quint32(rotation), position);
  // A band built just now for the page's rotation takes the tool's events as well.
  SetBandEditable(footer ? footerBand_ : headerBand_, true);
}

// The bands are only hidden, and the page's header and footer flags are not touched, so the next
// activation shows them again if the page uses them.
void CECPageController::DeactivateCustomSpreadSheetMode() {
  calls_.append(QStringLiteral("DeactivateCustomSpreadSheetMode"));
  KAX_CEC_PAGE_TRACE("DeactivateCustomSpreadSheetMode");
  pageItem_->SetConversionSelectionVisible(true);
  if (tablesLayer_) tablesLayer_->setEnabled(false);
  ClearTables();
  if (headerBand_) headerBand_->hide();
  if (footerBand_) footerBand_->hide();
  if (BasicConversionPage* page = Page()) {
    page->SetRangeBackgroundColor(Qt::transparent);
    page->SetTablePreview({});
  }
  // Comes after ClearTables, so no table item is left to receive the tool; it resets the mouse
  // handler and makes both bands inert.
  SetTool(CEC::NoTool);
}

}  // namespace Velmora::Kax
