/*
 * Draws one page's thumbnail and turns mouse and menu input into calls on the thumbnail view or
 * into signals. The geometry is in item units inside a fixed box, and pixel margins are divided by
 * the item's scale so that they look the same at every zoom. GetPixelSize and GetPictureRect make
 * the same fit, one in pixels and one in item units, and have to be changed together. The item
 * does not select itself: a click goes to the view, and painting follows the flag set through
 * SetSelected.
 */
#include "Kax/PreviewPanel/thumbnailpageitem.h"

#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QPainter>
#include <algorithm>

#include "Kax/CustomExcelConversion/copycecstructuredialog.h"
#include "Kax/ModeManager/modemanager.h"
#include "Kax/PreviewPanel/thumbnailviewarea.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Wrappers/basicconversiondocument.h"
#include "Kax/Wrappers/basicconversionpage.h"
#include "Kax/Wrappers/ipage.h"

namespace Velmora::Kax {

namespace {

// The side of the square box, in item units.
constexpr double kThumbnailBox = 150.0;
// The pixels kept free below the picture for the caption, and the margin around it.
constexpr double kCaptionAllowance = 10.0;
constexpr double kThumbnailMargin = 4.0;

// The factor that fits a w × h page into a square of side `side`.
double ThumbnailFit(double side, double w, double h) {
  // The longer side decides: a 600 × 800 page in a side of 124 gets 124 / 800 = 0.155 and becomes
  // 93 × 124. A page without size gets 0, which avoids a division by zero.
  const double longer = std::max(w, h);
  return longer > 0 ? side / longer : 0.0;
}

}  // namespace

ThumbnailPageItem::ThumbnailPageItem(IPage* page, BasicDocView* view, ModeManager* modeManager,
                                     QGraphicsItem* parent)
    : BasicPageItem(page, view, parent),
      ModeObjectItem(modeManager),
      rangeColor_(Qt::transparent) {
  // Null for a page of another kind; the range colour then stays transparent, which paint takes as
  // "no range".
  auto* conversionPage = qobject_cast<BasicConversionPage*>(page);
  if (conversionPage) rangeColor_ = conversionPage->GetRangeBackgroundColor();
  setFlag(ItemIsSelectable, true);
  // Without this flag Qt does not report ItemScaleHasChanged, and the caption would keep its place
  // from the former zoom.
  setFlag(ItemSendsGeometryChanges, true);
  setFlag(ItemIsFocusable, false);

  caption_ = new QGraphicsSimpleTextItem(this);
  QFont font(QStringLiteral("Gill Sans MT"));
  font.setPointSize(10);
  // QFont keeps only the size set last, so the 13 pixels replace the 10 points.
  font.setPixelSize(13);
  caption_->setFont(font);
  caption_->setText(QString::number(page->GetPageNumber()));
  // The number keeps its pixel size at every zoom, which is why PlaceCaption has to convert its
  // width to item units.
  caption_->setFlag(ItemIgnoresTransformations, true);
  if (conversionPage)
    connect(conversionPage, &BasicConversionPage::CECRangeBackgroundColorChanged, this,
            &ThumbnailPageItem::SetCECRangeBackgroundColor);
  PlaceCaption();

  // The menus own nothing: the item deletes their actions.
  const auto addAction = [modeManager](QMenu* menu, const QString& text) {
    auto* action = new Action(modeManager, nullptr);
    action->setText(text);
    menu->addAction(action);
    return action;
  };
  cecMenu_ = std::make_unique<QMenu>();
  copyAction_ = addAction(cecMenu_.get(), tr("Copy Page Structure"));
  excludeAction_ = addAction(cecMenu_.get(), tr("Exclude from range"));
  connect(copyAction_, &QAction::triggered, this, &ThumbnailPageItem::ShowCopyCECStructureDialog);
  connect(excludeAction_, &QAction::triggered, this, &ThumbnailPageItem::EmitCECExcludePageFromRange);

  sizeMenu_ = std::make_unique<QMenu>();
  reduceAction_ = addAction(sizeMenu_.get(), tr("Reduce Pa&ge Thumbnails"));
  enlargeAction_ = addAction(sizeMenu_.get(), tr("En&large Page Thumbnails"));
  connect(reduceAction_, &QAction::triggered, this, &ThumbnailPageItem::RequestThumbnailReduce);
  connect(enlargeAction_, &QAction::triggered, this, &ThumbnailPageItem::RequestThumbnailEnlarge);
}

ThumbnailPageItem::~ThumbnailPageItem() {
  // The destructor body runs before the menu members are destroyed, so each action can still be
  // taken out of a live menu.
  for (Action* action : {copyAction_, excludeAction_}) {
    cecMenu_->removeAction(action);
    delete action;
  }
  for (Action* action : {reduceAction_, enlargeAction_}) {
    sizeMenu_->removeAction(action);
    delete action;
  }
}

QSize ThumbnailPageItem::GetPixelSize() const {
  const QSizeF page = GetPage()->GetCropBox().size();
  // At scale 1 the side is 150 - 10 - 16 = 124 pixels, at scale 2 it is 274. The scale has to stay
  // above 26 / 150, or the side is no longer positive.
  const double side = kThumbnailBox * scale() - kCaptionAllowance - 4 * kThumbnailMargin;
  const double f = ThumbnailFit(side, page.width(), page.height());
  return QSizeF(page.width() * f, page.height() * f).toSize();
}

void ThumbnailPageItem::SetRotation(int rotation) {
  // Expects an angle that is not negative: -90 would wrap to 65446, which is a different
  // direction.
  pictureRotation_ = static_cast<quint16>(rotation);
  update();
}


QRectF ThumbnailPageItem::GetPictureRect() const {
  // A scale of 0 counts as 1, so the divisions below are defined. At scale 2 the side is 150 - 26
  // / 2 = 137 units, so a 600 × 800 page takes 102.75 × 137 units at (23.625, 2), with its longer
  // side 274 pixels on screen.
  const double s = scale() > 0 ? scale() : 1.0;
  const QSizeF page = GetPage()->GetCropBox().size();
  const double side = kThumbnailBox - (kCaptionAllowance + 4 * kThumbnailMargin) / s;
  const double f = ThumbnailFit(side, page.width(), page.height());
  const double w = page.width() * f;
  const double h = page.height() * f;
  return QRectF((kThumbnailBox - w) / 2, (side - h) / 2 + kThumbnailMargin / s, w, h);
}

QRectF ThumbnailPageItem::BoxRect() { return QRectF(0, 0, kThumbnailBox, kThumbnailBox); }

QRectF ThumbnailPageItem::boundingRect() const { return BoxRect(); }

void ThumbnailPageItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  const double s = scale() > 0 ? scale() : 1.0;
  painter->save();
  painter->setPen(Qt::NoPen);
  painter->setBrush(Qt::NoBrush);
  const bool ranged = rangeColor_ != QColor(Qt::transparent);
  // Selection decides the fill and the range decides the outline, independently of each other.
  // With neither, pen and brush are both off and the drawRect below leaves no mark.
  if (selected_) {
    QColor fill = ranged ? rangeColor_ : QColor(173, 205, 225);
    if (ranged) fill.setAlpha(64);
    painter->setBrush(fill);
  }
  if (ranged) {
    QColor outline = rangeColor_;
    outline.setAlpha(191);
    QPen pen(outline, 2);
    // A cosmetic pen stays 2 pixels wide at any zoom, matching the inset of 2 / s units below.
    pen.setCosmetic(true);
    painter->setPen(pen);
  }
  painter->drawRect(boundingRect().adjusted(2 / s, 2 / s, -2 / s, -2 / s));

  const QRectF picture = GetPictureRect();
  // Turns the picture about its own centre. The frame is already drawn and so stays upright, and
  // since the fit is to a square, a quarter turn still stays inside it.
  painter->translate(picture.center());
  painter->rotate(pictureRotation_);
  painter->translate(-picture.center());
  const QImage image = GetImage();
  if (image.isNull())
    painter->fillRect(picture, Qt::white);
  else
    painter->drawImage(picture, image, QRectF(image.rect()));
  painter->restore();
}

void ThumbnailPageItem::PlaceCaption() {
  // The caption's width is in pixels, so it is divided by the scale. At scale 2 a caption 14
  // pixels wide goes to x = (150 - 7) / 2 = 71.5 and y = 150 - 18 / 2 = 141.
  const double s = scale() > 0 ? scale() : 1.0;
  caption_->setPos((kThumbnailBox - caption_->boundingRect().width() / s) / 2,
                   kThumbnailBox - (2 * kThumbnailMargin + kCaptionAllowance) / s);
}

QVariant ThumbnailPageItem::itemChange(GraphicsItemChange change, const QVariant& value) {
  if (change == ItemScaleHasChanged) {
    PlaceCaption();
  } else if (change == ItemVisibleHasChanged && caption_) {
    // The number is read again whenever visibility changes, and the caption is centred again
    // because "10" is wider than "9".
    caption_->setText(QString::number(GetPageNo()));
    PlaceCaption();
  }
  return BasicPageItem::itemChange(change, value);
}

void ThumbnailPageItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  BasicPageItem::mousePressEvent(event);
  // Qt sends the release only to an item that accepted the press, and selection happens on
  // release. Accepting after the base call overrides whatever that call decided.
  event->accept();
}

ThumbnailViewArea* ThumbnailPageItem::ThumbnailView() const {
  // Resolved at use: the items are made while the view's base part is being built.
  return qobject_cast<ThumbnailViewArea*>(GetView());
}

bool ThumbnailPageItem::InCustomSpreadsheetMode() const {
  return modeManager_ && modeManager_->GetMode() == DocumentModeConversion &&
         modeManager_->GetSubMode() == DocumentSubModeCustomSpreadsheet;
}

void ThumbnailPageItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  BasicPageItem::mouseReleaseEvent(event);
  ThumbnailViewArea* view = ThumbnailView();
  if (event->button() == Qt::LeftButton && view) {
    // Control must be the only modifier: Control with Shift selects the page like a plain click,
    // as does Control outside the custom spreadsheet mode.
    if (event->modifiers() == Qt::ControlModifier && InCustomSpreadsheetMode())
      view->ToggleRangeSelection(this);
    else
      view->SelectPage(GetPageNo(), true);
  }
  event->accept();
}

void ThumbnailPageItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event) {
  if (cecMenu_ && InCustomSpreadsheetMode())
    ShowCECContextMenu(event->screenPos());
  else
    sizeMenu_->exec(event->screenPos());
}

void ThumbnailPageItem::ShowCECContextMenu(const QPoint& screenPos) {
  auto* page = qobject_cast<BasicConversionPage*>(GetPage());
  if (!page) return;
  bool copy = false;
  bool exclude = false;
  // In a document of one page both entries stay disabled, but the menu still opens. Copying needs
  // at least one section that is not skipped, so the loop stops at the first.
  if (GetView()->GetPageCount() != 1) {
    const quint64 sections = page->GetNumberOfSections();
    for (quint64 n = 0; n < sections; ++n) {
      if (!page->IsSectionSkipped(n)) {
        copy = true;
        break;
      }
    }
    if (BasicConversionDocument* document = GetView()->GetDocument()) {
      const CEC::PageRange range = document->GetPageRange(GetPageNo());
      // A range 3 to 5 can lose a page, a range 4 to 4 cannot; the item must also be selected.
      exclude = range.first != range.last && selected_;
    }
  }
  copyAction_->SetEnabled(copy);
  excludeAction_->SetEnabled(exclude);
  cecMenu_->exec(screenPos);
}

void ThumbnailPageItem::SetCECRangeBackgroundColor(QColor color) {
  rangeColor_ = color;
  update();
}

void ThumbnailPageItem::ShowCopyCECStructureDialog() {
  auto* page = qobject_cast<BasicConversionPage*>(GetPage());
  if (!page) return;
  const CEC::PageRange range = page->GetRange();
  // Read before the dialog opens, so the source page is the one it was opened for. Nothing is
  // emitted unless the dialog is accepted.
  const quint32 pageNo = GetPageNo();
  CopyCECStructureDialog dialog(range.first, range.last, pageNo, 1, GetView()->GetPageCount(), nullptr);
  if (dialog.exec() == QDialog::Accepted)
    emit CopyCECStructureOnPageRange(pageNo, dialog.GetFromPage(), dialog.GetToPage());
}

// The signal carries neither page nor range, so the receiver has to work out what to exclude.
void ThumbnailPageItem::EmitCECExcludePageFromRange() { emit CECExcludePageFromRangeSignal(); }

}  // namespace Velmora::Kax
