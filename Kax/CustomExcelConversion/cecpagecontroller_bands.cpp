// The page controller's header and footer bands: one band item of each kind on the page item's
// bands layer, built from what the conversion page reports for the page's range.
#include <QTransform>

#include "Kax/CustomExcelConversion/cecdoccontroller.h"
#include "Kax/CustomExcelConversion/cecheaderfooteritemview.h"
#include "Kax/CustomExcelConversion/cecpagecontroller.h"
#include "Kax/CustomExcelConversion/cectablegraphicsitem.h"
#include "Kax/Views/layeritem.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Wrappers/basicconversionpage.h"
#include "Kax/error.h"
#include "Kax/messageslogger.h"

namespace Velmora::Kax {

namespace {

// It has to be a macro so that __FILE__ and __LINE__ name the calling line. `name` must be a
// string literal, because it is joined to the class prefix at compile time.
#define KAX_CEC_BAND_PAGE_TRACE(name) \
  LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::CECPageController::" name))

constexpr int kHeaderBand = CECHeaderFooterItemView::Header;

// The band of `kind` in page-item units for the rotation: `line` is the line's page-item y
// (rotations 0 and 180) or x (90 and 270).
QRectF BandRectInPageItem(int kind, quint32 rotation, const QRectF& r, qreal line) {
  // The line cuts the page rectangle in two, and header and footer take opposite sides of it. For
  // a rectangle at 0,0 of 600 by 800 and rotation 180, a header line at y 750 gives the strip from
  // y 750 with height 50, since the page's top then lies at the bottom of the item. Any rotation
  // other than 90, 180 and 270 is laid out as 0.
  const bool header = kind == kHeaderBand;
  switch (rotation) {
    case 90:
      return header ? QRectF(r.x(), r.y(), line - r.x(), r.height())
                    : QRectF(line, r.y(), r.x() + r.width() - line, r.height());
    case 180:
      return header ? QRectF(r.x(), line, r.width(), r.y() + r.height() - line)
                    : QRectF(r.x(), r.y(), r.width(), line - r.y());
    case 270:
      return header ? QRectF(line, r.y(), r.x() + r.width() - line, r.height())
                    : QRectF(r.x(), r.y(), line - r.x(), r.height());
    default:
      return header ? QRectF(r.x(), r.y(), r.width(), line - r.y())
                    : QRectF(r.x(), line, r.width(), r.y() + r.height() - line);
  }
}

}  // namespace

// Returns the member itself by reference, so BandPositioning can put a new item into it. Every
// kind other than the header's means the footer.
QPointer<CECHeaderFooterItemView>& CECPageController::Band(int kind) {
  return kind == kHeaderBand ? headerBand_ : footerBand_;
}

// Null until a band is built and again once its item is deleted; a band that is only hidden is
// still returned.
CECHeaderFooterItemView* CECPageController::GetHeaderItemView() const { return headerBand_.data(); }

CECHeaderFooterItemView* CECPageController::GetFooterItemView() const { return footerBand_.data(); }

// Making a band editable also shows it, so a caller that wants a hidden band to stay hidden must
// not pass true. Making it inert leaves its visibility alone.
void CECPageController::SetBandEditable(CECHeaderFooterItemView* band, bool editable) {
  if (!band) return;
  if (editable) {
    band->show();
    band->setAcceptHoverEvents(true);
    band->setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
  } else {
    band->setAcceptHoverEvents(false);
    // With hover events off the band no longer follows the mouse, so a cursor set during hovering
    // has to be taken back here.
    band->unsetCursor();
    // With no accepted buttons Qt offers the press to the items beneath, so an inert band does not
    // block them.
    band->setAcceptedMouseButtons(Qt::NoButton);
  }
}

void CECPageController::BandPositioning(int kind, quint32 rotation, qreal pos) {
  QPointer<CECHeaderFooterItemView>& band = Band(kind);
  // This test comes before `pos` is used, so a band that stays keeps its old position. Moving an
  // existing band goes through SetBandPositionRequest instead.
  if (band && quint32(band->GetRotation()) == rotation) return;
  const QRectF r = pageItem_->boundingRect();
  // The position goes into both coordinates because one mapping then serves every rotation: x is
  // read for 90 and 270, y for the others.
  const QPointF line = pageItem_->MapPointFromPage(QPointF(pos, pos));
  const bool across = rotation == 90 || rotation == 270;
  const QRectF rect = BandRectInPageItem(kind, rotation, r, across ? line.x() : line.y());
  // Deleting the old item also ends its signal connections. With no band yet this deletes null,
  // which does nothing.
  delete band.data();
  band = new CECHeaderFooterItemView(int(rotation), kind, pageItem_,
                                     pageItem_->GetLayerItem(MainDocViewPageItem::CECTableLayer));
  if (rotation == 90 || rotation == 180 || rotation == 270) {
    // The anchor is the item corner where the turned page has its top left. For 90 that is the
    // bottom left: turning by -90 there makes the band's own x run up the item and its y run to
    // the right, so a header at the left edge lies at the band's own top.
    const QPointF anchor = rotation == 90 ? r.bottomLeft() : rotation == 180 ? r.bottomRight() : r.topRight();
    const QPointF d = pageItem_->mapToItem(band, anchor) - band->boundingRect().topLeft();
    QTransform turn;
    turn.translate(d.x(), d.y());
    // QTransform applies the last added step first, so the band is turned about its own origin and
    // then moved to the anchor. Swapping the two calls would turn the offset as well.
    turn.rotate(-qreal(rotation));
    band->setTransform(turn, true);
  }
  // This must follow setTransform, because the mapping into the band's own coordinates uses the
  // transform just set.
  band->SetBandRect(band->mapRectFromItem(pageItem_, rect));
  if (kind == kHeaderBand) {
    connect(band, &CECHeaderFooterItemView::HeaderPositionChangeRequest, this,
            &CECPageController::SetHeaderPositionRequest);
    connect(band, &CECHeaderFooterItemView::DisableHeaderRequest, this, &CECPageController::DisableHeaderRequest);
  } else {
    connect(band, &CECHeaderFooterItemView::FooterPositionChangeRequest, this,
            &CECPageController::SetFooterPositionRequest);
    connect(band, &CECHeaderFooterItemView::DisableFooterRequest, this, &CECPageController::DisableFooterRequest);
  }
}

void CECPageController::HeaderPositioning(quint32 tolkRotation, qreal headerPosInUserSpace) {
  BandPositioning(kHeaderBand, tolkRotation, headerPosInUserSpace);
}

void CECPageController::FooterPositioning(quint32 tolkRotation, qreal footerPosInUserSpace) {
  BandPositioning(CECHeaderFooterItemView::Footer, tolkRotation, footerPosInUserSpace);
}

void CECPageController::AddBandItemView(int kind, qreal pos) {
  KAX_CEC_BAND_PAGE_TRACE("AddBandItemView") << (kind == kHeaderBand ? "header" : "footer");
  BasicConversionPage* page = Page();
  if (!page) return;
  Error error;
  // The rotation comes from this controller's own page, so a caller going through a range calls
  // this on each page's controller.
  const int rotation = page->GetTolkRotation(&error);
  if (!error.IsEmpty()) return;
  KAX_CEC_BAND_PAGE_TRACE("AddBandItemView") << "tolkRotation: " << rotation;
  BandPositioning(kind, quint32(rotation), pos);
  KAX_CEC_BAND_PAGE_TRACE("AddBandItemView") << "end";
}

void CECPageController::AddHeaderItemView(qreal pos) { AddBandItemView(kHeaderBand, pos); }

void CECPageController::AddFooterItemView(qreal pos) { AddBandItemView(CECHeaderFooterItemView::Footer, pos); }

void CECPageController::SetBandPositionRequest(int kind, qreal pos) {
  KAX_CEC_BAND_PAGE_TRACE("SetBandPositionRequest") << (kind == kHeaderBand ? "header" : "footer");
  BasicConversionPage* page = Page();
  if (!page) return;
  Error error;
  // The page keeps whole units; the bands show the exact position until they are built again.
  if (kind == kHeaderBand) {
    page->SetHeaderPos(CECTableGraphicsItem::ToWhole(pos), &error);
  } else {
    page->SetFooterPos(CECTableGraphicsItem::ToWhole(pos), &error);
  }
  // The bands move only after the page has taken the position, so a refused one leaves them all
  // where they were.
  if (!error.IsEmpty()) {
    Report(error);
    if (kind != kHeaderBand) KAX_CEC_BAND_PAGE_TRACE("SetBandPositionRequest") << "end-err";
    return;
  }
  const CEC::PageRange range = page->GetRange(&error);
  if (!error.IsEmpty()) {
    Report(error);
    KAX_CEC_BAND_PAGE_TRACE("SetBandPositionRequest") << "end-err";
    return;
  }
  // Page numbers start at 1, so a range starting at 0 holds no page. Without the test for 0, the
  // range 0 to 0 would run once, for page 0.
  for (quint64 p = range.first; p != 0 && p <= range.last; ++p) {
    CECPageController* controller = ControllerOf(quint32(p));
    CECHeaderFooterItemView* band = controller ? controller->Band(kind) : nullptr;
    // A page without a band is passed over; ShowBand builds a missing one from the position the
    // conversion page holds.
    if (!band) continue;
    if (kind == kHeaderBand) {
      band->SetHeaderPosition(pos);
    } else {
      band->SetFooterPosition(pos);
    }
  }
  RefreshPreview(range);
  KAX_CEC_BAND_PAGE_TRACE("SetBandPositionRequest") << "end";
}

void CECPageController::SetHeaderPositionRequest(qreal pos) { SetBandPositionRequest(kHeaderBand, pos); }

void CECPageController::SetFooterPositionRequest(qreal pos) {
  SetBandPositionRequest(CECHeaderFooterItemView::Footer, pos);
}

void CECPageController::AddNewBandRequest(int kind, qreal pos) {
  KAX_CEC_BAND_PAGE_TRACE("AddNewBandRequest") << (kind == kHeaderBand ? "header" : "footer");
  BasicConversionPage* page = Page();
  if (!page) return;
  if (kind == kHeaderBand) {
    page->SetUseHeader(true);
    page->SetHeaderPos(CECTableGraphicsItem::ToWhole(pos));
  } else {
    page->SetUseFooter(true);
    page->SetFooterPos(CECTableGraphicsItem::ToWhole(pos));
  }
  AddBandItemView(kind, pos);
  RefreshPreview(page->GetRange());
  KAX_CEC_BAND_PAGE_TRACE("AddNewBandRequest") << "end";
}

void CECPageController::AddNewHeaderRequest(qreal headerPosInUserSpace) {
  AddNewBandRequest(kHeaderBand, headerPosInUserSpace);
}

void CECPageController::AddNewFooterRequest(qreal footerPosInUserSpace) {
  AddNewBandRequest(CECHeaderFooterItemView::Footer, footerPosInUserSpace);
}

void CECPageController::ShowBand(int kind, bool show) {
  KAX_CEC_BAND_PAGE_TRACE("ShowBand") << (kind == kHeaderBand ? "header" : "footer") << show;
  BasicConversionPage* page = Page();
  if (!page) return;
  const bool header = kind == kHeaderBand;
  Error error;
  if (header) {
    page->SetUseHeader(show, &error);
  } else {
    page->SetUseFooter(show, &error);
  }
  if (!error.IsEmpty()) Report(error);
  // Cleared so that a failed switch, already reported, is not taken for a failure of the range
  // query.
  error.Clear();
  CEC::PageRange range = page->GetRange(&error);
  if (!error.IsEmpty()) {
    Report(error);
    // The range 0 to 0 makes the loop below run for no page.
    range = CEC::PageRange{0, 0};
  }
  for (quint64 p = range.first; p != 0 && p <= range.last; ++p) {
    CECPageController* controller = ControllerOf(quint32(p));
    if (!controller) continue;
    if (CECHeaderFooterItemView* band = controller->Band(kind)) {
      // An existing band is only shown or hidden, never rebuilt, so it keeps its place while off.
      // Hiding builds no band where there is none.
      band->setVisible(show);
      continue;
    }
    if (!show) continue;
    // The range shares one position: this page's answers for every page of it.
    error.Clear();
    const qint32 position = header ? page->GetHeaderPos(&error) : page->GetFooterPos(&error);
    if (!error.IsEmpty()) {
      Report(error);
      continue;
    }
    // The position is this page's, but the other controller looks up its own page's rotation, so
    // pages of one range may be turned differently.
    controller->AddBandItemView(kind, qreal(position));
  }
  if (show) {
    MainDocView* view = pageItem_->GetMainDocView();
    // Bands built in the loop were given no set-up for the current tool. Setting the same tool
    // again has it applied, which is why this comes after the loop.
    if (CECDocController* doc = view ? view->GetCECDocController() : nullptr) doc->SetTool(doc->GetTool());
  }
  RefreshPreview(range);
  KAX_CEC_BAND_PAGE_TRACE("ShowBand") << "end";
}

void CECPageController::ShowHeader(bool show) { ShowBand(kHeaderBand, show); }

void CECPageController::ShowFooter(bool show) { ShowBand(CECHeaderFooterItemView::Footer, show); }

// Switches the header off for the whole page range, not just for the page whose band sent the
// request.
void CECPageController::DisableHeaderRequest() { ShowHeader(false); }

void CECPageController::DisableFooterRequest() { ShowFooter(false); }

}  // namespace Velmora::Kax

#undef KAX_CEC_BAND_PAGE_TRACE
