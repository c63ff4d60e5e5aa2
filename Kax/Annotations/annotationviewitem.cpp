/*
 * Shows one annotation on its page item and turns the user's actions on it into signals. The
 * model's rectangle is mapped to page item coordinates and split into a transform, which holds the
 * place, and borderRect_, which holds the extent in the item's own coordinates. An item may put
 * off connecting to its model until it is first used; until then a relay on the page item passes
 * scale and rotation changes on to it. Scene events enter through sceneEvent, which makes those
 * connections first and filters by edit state and lock before the handlers run. The context menu,
 * the lock state and the picture of the file's appearance are made or read when first needed and
 * then kept.
 */
#include "Kax/Annotations/annotationviewitem.h"

#include <QAction>
#include <QActionGroup>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLineF>
#include <QMenu>
#include <QPainter>
#include <QSignalMapper>
#include <algorithm>
#include <vector>

#include "Kax/Annotations/StickyNote/stickynoteannotation.h"
#include "Kax/Annotations/annotationtooltipdisplay.h"
#include "Kax/Annotations/annotationviewprediciton.h"
#include "Kax/Views/basicpageitem.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Wrappers/Actions/actionexecuter.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/messageslogger.h"
#include "pdf/error.h"

namespace Velmora::Kax {

namespace {

// Handle size before the page item's scale is applied; it is divided by that scale, so handles
// keep their size when the page is zoomed.
constexpr qreal kHandlePixels = 5;
// A release closer than this to its press (scene units) is a click.
constexpr qreal kClickDistance = 1.0;

// The object name of a page item's relay.
constexpr char kPageChangeRelayName[] = "AnnotationViewItemPageChangeRelay";

// One per page item, made with the first item that connects on first use: it stands for the
// scale and rotation connections those items have not made yet, passing each change on to
// every such item of the page item's tree.
class PageChangeRelay : public QObject {
 public:
  // The page item is the QObject parent, so the relay is deleted with it. The object name has to
  // be set, as EnsureFor finds an existing relay by nothing else.
  explicit PageChangeRelay(MainDocViewPageItem* pageItem) : QObject(pageItem), pageItem_(pageItem) {
    setObjectName(QLatin1String(kPageChangeRelayName));
    connect(pageItem, &QGraphicsObject::scaleChanged, this,
            [this] { Relay([](AnnotationViewItem* item) { item->UpdateSensitivity(); }); });
    connect(pageItem, &QGraphicsObject::rotationChanged, this,
            [this] { Relay([](AnnotationViewItem* item) { item->UpdateTotalRotation(); }); });
  }

  static void EnsureFor(MainDocViewPageItem* pageItem) {
    // The search goes by name and plain QObject because PageChangeRelay has no Q_OBJECT macro,
    // which findChild needs to tell a class apart. Without this test each new item would add a
    // relay, and every change would be passed on several times.
    if (!pageItem->findChild<QObject*>(QLatin1String(kPageChangeRelayName), Qt::FindDirectChildrenOnly))
      new PageChangeRelay(pageItem);
  }

 private:
  // Walks the whole tree with a stack of its own instead of recursion. Items that have made their
  // connections are passed over, since they hear the page item directly and would otherwise be
  // updated twice.
  template <class Step>
  void Relay(const Step& step) {
    std::vector<QGraphicsItem*> pending(pageItem_->childItems().cbegin(), pageItem_->childItems().cend());
    while (!pending.empty()) {
      QGraphicsItem* next = pending.back();
      pending.pop_back();
      // Children are collected whatever the type of their parent, because annotations may lie
      // below a layer that is not an annotation itself.
      const QList<QGraphicsItem*> children = next->childItems();
      pending.insert(pending.end(), children.cbegin(), children.cend());
      // toGraphicsObject gives null for a plain graphics item, and qobject_cast passes null
      // through, so such items drop out here.
      auto* item = qobject_cast<AnnotationViewItem*>(next->toGraphicsObject());
      if (item && item->IsModelConnectionPending() && item->GetPageItem() == pageItem_) step(item);
    }
  }

  MainDocViewPageItem* pageItem_;
};

}  // namespace

// The annotation must not be null, as its colour and rectangle are read at once. The page item may
// be: page coordinates are then used unchanged. A rectangle mapped to (100, 50) with size 40 by 20
// becomes borderRect_ (0, 0, 40, 20) and a translation by (100, 50).
AnnotationViewItem::AnnotationViewItem(Annotation* annotation, MainDocViewPageItem* pageItem,
                                       QGraphicsItem* parent, bool connectModelOnUse)
    : QGraphicsObject(parent), modelOnUse_(connectModelOnUse), annotation_(annotation), pageItem_(pageItem) {
  setFlag(ItemIsFocusable);
  setFlag(ItemIsSelectable);
  setAcceptHoverEvents(true);
  if (pageItem_) {
    pageScale_ = pageItem_->scale();
    pageRotation_ = pageItem_->rotation();
  }
  // At scale 2 the handle is 2.5 units, at scale 0.5 it is 10. A scale of zero or below would give
  // an endless or negative size, so the unscaled value is used.
  handleSize_ = pageScale_ > 0 ? kHandlePixels / pageScale_ : kHandlePixels;
  color_ = annotation_->GetColor();
  const QRectF page = annotation_->GetBoundingRect();
  const QRectF pixels = pageItem_ ? pageItem_->MapRectFromPage(page) : page;
  prepareGeometryChange();
  borderRect_ = QRectF(0, 0, pixels.width(), pixels.height());
  UpdateSelectionOutline();
  setTransform(QTransform::fromTranslate(pixels.x(), pixels.y()));
  // ConnectOwnModel is not called on the direct path; ConnectForUse calls it when the connections
  // were put off.
  if (!modelOnUse_)
    ConnectModel();
  else if (pageItem_)
    PageChangeRelay::EnsureFor(pageItem_);
  // Read once directly, since no signal reports the flags the annotation starts with.
  ApplyViewFlags();
}

AnnotationViewItem::~AnnotationViewItem() {
  delete menu_;
  delete statusMenu_;
  // The status entries have no Qt parent.
  delete statusNoneAction_;
  delete statusAcceptedAction_;
  delete statusCancelledAction_;
  delete statusCompletedAction_;
  delete statusRejectedAction_;
  // The tooltip hangs on the parent item, not on this one, so it would stay on the page if it were
  // not deleted here.
  if (tooltip_) delete tooltip_.data();
}

// The outline is a stored copy, so a change to borderRect_ or handleSize_ shows in it only after
// this call. With a handle size of 5, a border of (0, 0, 40, 20) gives (-2.5, -2.5, 45, 25).
void AnnotationViewItem::UpdateSelectionOutline() {
  selectionOutline_ =
      borderRect_.adjusted(-handleSize_ / 2, -handleSize_ / 2, handleSize_ / 2, handleSize_ / 2);
}

// prepareGeometryChange has to come before the change: the scene still needs the old bounding
// rectangle to repaint it and to keep its index right.
void AnnotationViewItem::SetBorderRectSize(qreal width, qreal height) {
  prepareGeometryChange();
  borderRect_.setWidth(width);
  borderRect_.setHeight(height);
}

// Can be called any number of times. The flag is cleared before connecting, so a call that comes
// back here meanwhile does not connect twice; Qt would then deliver each signal twice.
void AnnotationViewItem::ConnectForUse() {
  if (modelOnUse_) {
    modelOnUse_ = false;
    ConnectModel();
    ConnectOwnModel();
  }
  if (!connectOnUse_) return;
  // The function is moved out and the member emptied before it runs, so it is called once even if
  // it leads back here. A moved-from std::function is not certain to be empty, hence the explicit
  // null.
  const std::function<void(AnnotationViewItem*)> connect = std::move(connectOnUse_);
  connectOnUse_ = nullptr;
  connect(this);
}

// The signal goes out after the new state is stored, so its receivers read the current value, and
// setting the same state again does not emit it.
void AnnotationViewItem::SetEditState(bool editState) {
  // Leaving the edit state follows entering it, which connected the item already.
  if (editState) ConnectForUse();
  const bool changed = editState != editState_;
  editState_ = editState;
  update();
  if (changed) emit EditStateChanged(editState);
}

// The translation stands on the left, so it is applied first, along the item's own axes. For an
// item turned by 90 degrees, MoveBy(10, 0) moves it 10 down in its parent.
void AnnotationViewItem::MoveBy(qreal dx, qreal dy) {
  setTransform(QTransform::fromTranslate(dx, dy) * transform());
}

// Here the translation is applied last, along the parent's axes: MoveByInParent(10, 0) goes 10 to
// the right however the item is turned.
void AnnotationViewItem::MoveByInParent(qreal dx, qreal dy) {
  setTransform(transform() * QTransform::fromTranslate(dx, dy));
}

void AnnotationViewItem::HideNoteEntries() { HidePopUpAndReplyEntries(); }

// Clicked is also emitted with a null event, by contextMenuEvent, so its receivers have to check
// the pointer.
void AnnotationViewItem::EmitClicked(QGraphicsSceneMouseEvent* event) { emit Clicked(this, event); }

// Entries may be hidden before there is a menu; the wish is kept in a flag and carried out here
// once the entries exist.
void AnnotationViewItem::EnsureContextMenu() {
  if (menu_) return;
  CreateContextMenu();
  if (popUpAndReplyHidden_) {
    openPopUpAction_->setVisible(false);
    replyAction_->setVisible(false);
  }
  if (propertiesHidden_) propertiesAction_->setVisible(false);
}

// Makes the menu on the first call, so the result is not null. The item keeps ownership of it.
QMenu* AnnotationViewItem::GetContextMenu() const {
  const_cast<AnnotationViewItem*>(this)->EnsureContextMenu();
  return menu_;
}

QMenu* AnnotationViewItem::GetStatusMenu() const {
  const_cast<AnnotationViewItem*>(this)->EnsureContextMenu();
  return statusMenu_;
}

// The status entries start checked as the model's review state stands when the menu is made;
// SetState keeps them so afterwards.
void AnnotationViewItem::CreateContextMenu() {
  // A QMenu takes only a widget as parent, which this item is not, so both menus stay without one
  // and the destructor deletes them. addMenu does not take over the submenu either.
  menu_ = new QMenu;
  statusMenu_ = new QMenu(tr("Set Status"));
  openPopUpAction_ = new QAction(tr("Open Pop-Up Note"), menu_);
  replyAction_ = new QAction(tr("Reply"), menu_);
  deleteAction_ = new QAction(tr("Delete"), menu_);
  statusGroup_ = new QActionGroup(statusMenu_);
  statusGroup_->setExclusive(true);
  // The three arrays go together by index: entry 2 is the cancelled action, its text and its code.
  // A further status needs a place in each of them, in the two loops that count to 5 and in the
  // switches here and in SetState.
  QAction** entries[] = {&statusNoneAction_, &statusAcceptedAction_, &statusCancelledAction_,
                         &statusCompletedAction_, &statusRejectedAction_};
  const char* const texts[] = {"None", "Accepted", "Cancelled", "Completed", "Rejected"};
  const int codes[] = {StateNone, StateAccepted, StateCancelled, StateCompleted, StateRejected};
  for (int i = 0; i < 5; ++i) {
    *entries[i] = new QAction(tr(texts[i]));
    (*entries[i])->setCheckable(true);
  }
  openAllAction_ = new QAction(tr("Open all Pop-Ups"), menu_);
  minimizeAllAction_ = new QAction(tr("Minimize All Pop-Ups"), menu_);
  propertiesAction_ = new QAction(tr("Properties ..."), menu_);

  menu_->addAction(openPopUpAction_);
  menu_->addSeparator();
  menu_->addAction(replyAction_);
  menu_->addAction(deleteAction_);
  menu_->addSeparator();
  menu_->addMenu(statusMenu_);
  for (QAction** entry : entries) {
    statusMenu_->addAction(*entry);
    statusGroup_->addAction(*entry);
  }
  menu_->addSeparator();
  menu_->addAction(openAllAction_);
  menu_->addAction(minimizeAllAction_);
  menu_->addSeparator();
  menu_->addAction(propertiesAction_);

  // The first check is set before the toggled connections below are made, so making the menu does
  // not report a change of state. A state without an entry leaves all of them unchecked.
  switch (annotation_->GetAnnotationState()) {
    case StateNone:
      statusNoneAction_->setChecked(true);
      break;
    case StateAccepted:
      statusAcceptedAction_->setChecked(true);
      break;
    case StateRejected:
      statusRejectedAction_->setChecked(true);
      break;
    case StateCancelled:
      statusCancelledAction_->setChecked(true);
      break;
    case StateCompleted:
      statusCompletedAction_->setChecked(true);
      break;
    default:
      break;
  }

  statusMapper_ = new QSignalMapper(this);
  for (int i = 0; i < 5; ++i) {
    statusMapper_->setMapping(*entries[i], codes[i]);
    connect(*entries[i], &QAction::toggled, statusMapper_, qOverload<>(&QSignalMapper::map));
  }
  connect(statusMapper_, &QSignalMapper::mappedInt, this, &AnnotationViewItem::EmitStateChanged);

  connect(openPopUpAction_, &QAction::triggered, this, &AnnotationViewItem::OpenPopNote);
  connect(replyAction_, &QAction::triggered, this, &AnnotationViewItem::Replay);
  connect(deleteAction_, &QAction::triggered, this, &AnnotationViewItem::Delete);
  connect(openAllAction_, &QAction::triggered, this, &AnnotationViewItem::OpenAllPopup);
  connect(minimizeAllAction_, &QAction::triggered, this, &AnnotationViewItem::MinimizeAllPopup);
  connect(propertiesAction_, &QAction::triggered, this, &AnnotationViewItem::ShowPropertiesDialog);
}

// Clears the remembered lock before anything else, so that pop-up notes, which leave early, read
// it anew too. If reading the flags throws, the error is logged and the item is shown.
void AnnotationViewItem::ApplyViewFlags() {
  locked_ = -1;
  // A pop-up note is shown and hidden by its parent's requests.
  if (annotation_->GetType() == AnnotationPopUp) return;
  bool hidden = false;
  try {
    hidden = annotation_->GetFlag(AnnotationFlagHidden) || annotation_->GetFlag(AnnotationFlagNoView);
  } catch (const Mosk::Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::AnnotationViewItem::ApplyViewFlags")) << error;
  } catch (...) {
    LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::AnnotationViewItem::ApplyViewFlags"))
        << "Some unknown exception is caught";
  }
  setVisible(!hidden);
}

// hasAppearance_ is -1 while unknown, then 0 or 1. An annotation without a PdfPage counts as
// having no appearance, and that answer too is kept until ForgetFileAppearance.
bool AnnotationViewItem::HasFileAppearance() {
  if (hasAppearance_ < 0) {
    auto* page = qobject_cast<PdfPage*>(annotation_->GetPage());
    hasAppearance_ = page && page->HasAppearance(annotation_->GetLibraryAnnotation()) ? 1 : 0;
  }
  return hasAppearance_ == 1;
}

void AnnotationViewItem::ForgetFileAppearance() {
  hasAppearance_ = -1;
  appearance_ = QImage();
  appearanceKey_ = 0;
  update();
}

// Returns false when nothing was drawn. HasFileAppearance is true only if the page cast succeeded,
// so the page is used below without another check.
bool AnnotationViewItem::PaintFileAppearance(QPainter* painter) {
  if (!pageItem_ || !pageItem_->HasImage() || !HasFileAppearance()) return false;
  auto* page = qobject_cast<PdfPage*>(annotation_->GetPage());
  const QImage pageImage = pageItem_->GetImage();
  // The picture belongs to one page image, known by its cache key. When the page is rendered
  // again, for instance at another zoom, the key differs and the layer is rendered to the new
  // size.
  if (appearance_.isNull() || appearanceKey_ != pageImage.cacheKey()) {
    appearance_ = page->RenderAppearanceLayer(annotation_->GetLibraryAnnotation(), pageImage.size(),
                                              &appearancePixels_, &appearanceMultiplies_);
    appearanceKey_ = pageImage.cacheKey();
    // Remembers where the annotation stood when the picture was made; the drawing is placed
    // relative to that.
    appearanceHome_ = pageItem_->MapRectFromPage(annotation_->GetBoundingRect());
  }
  if (appearance_.isNull()) return false;
  // The image's pixels in page item coordinates, placed against the annotation's rectangle so
  // that the drawing follows the item while it is moved.
  const QRectF bounds = pageItem_->boundingRect();
  // Page item units per image pixel. With bounds 600 wide and an image 1200 wide, sx is 0.5, so a
  // part 100 pixels wide that starts at pixel 200 covers 50 units from 100 on.
  const double sx = bounds.width() / pageImage.width(), sy = bounds.height() / pageImage.height();
  const QRectF part(bounds.left() + appearancePixels_.left() * sx,
                    bounds.top() + appearancePixels_.top() * sy, appearancePixels_.width() * sx,
                    appearancePixels_.height() * sy);
  // Moves the part from page item to own coordinates: a home at (100, 50) and a border at (0, 0)
  // shift it by (-100, -50). Later moves of the item are in its transform already.
  const QRectF target = part.translated(borderRect_.topLeft() - appearanceHome_.topLeft());
  painter->save();
  // The picture is see-through where the appearance draws nothing, so the annotations drawn
  // before it keep what lies under its rectangle; its own constant alpha is in its pixels.
  if (appearanceMultiplies_) painter->setCompositionMode(QPainter::CompositionMode_Multiply);
  // Smooth scaling is the fallback for when the picture could not be drawn on whole pixels.
  if (!DrawImageOnWholePixels(painter, target, appearance_)) {
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, appearance_);
  }
  painter->restore();
  return true;
}

// Coordinate changes run two slots, in the order connected: the picture is dropped first, then the
// border is set. ForgetFileAppearance asks for its own repaint, since SetBorderRect returns early
// when the rectangle is the same.
void AnnotationViewItem::ConnectModel() {
  connect(annotation_, &Annotation::AnnotationFlagChanged, this, [this] { ApplyViewFlags(); });
  connect(annotation_, &Annotation::AnnotationCoordinatesChanged, this, [this] { ForgetFileAppearance(); });
  connect(annotation_, &Annotation::AnnotationColorChanged, this, [this] { ForgetFileAppearance(); });
  connect(annotation_, &Annotation::AnnotationCoordinatesChanged, this, &AnnotationViewItem::SetBorderRect);
  connect(annotation_, &Annotation::StateChanged, this, &AnnotationViewItem::SetState);
  if (pageItem_) {
    connect(pageItem_, &QGraphicsObject::scaleChanged, this, &AnnotationViewItem::UpdateSensitivity);
    connect(pageItem_, &QGraphicsObject::rotationChanged, this, &AnnotationViewItem::UpdateTotalRotation);
  }
}

// Goes from the page to the page item and from there to this item, so the item's own transform is
// taken into account.
QPointF AnnotationViewItem::MapPointFromPdf(const QPointF& point) const {
  if (!pageItem_) return point;
  return mapFromItem(pageItem_, pageItem_->MapPointFromPage(point));
}

// Maps two opposite corners, which may come back in another order. After a quarter turn, (0, 0)
// and (40, 20) become (0, 0) and (-20, 40), a width of -20; normalized makes that (-20, 0, 20,
// 40).
QRectF AnnotationViewItem::MapRectFromPdf(const QRectF& rect) const {
  if (!pageItem_) return rect;
  return QRectF(MapPointFromPdf(rect.topLeft()), MapPointFromPdf(rect.bottomRight())).normalized();
}

QVector<QPointF> AnnotationViewItem::MapPolygonFromPdf(const QVector<QPointF>& points) const {
  QVector<QPointF> mapped(points);
  for (QPointF& point : mapped) point = MapPointFromPdf(point);
  return mapped;
}

// The reverse of MapPointFromPdf, with the steps in reverse order.
QPointF AnnotationViewItem::MapPointToPdf(const QPointF& point) const {
  if (!pageItem_) return point;
  return pageItem_->MapPointToPage(mapToItem(pageItem_, point));
}

QRectF AnnotationViewItem::MapRectToPdf(const QRectF& rect) const {
  if (!pageItem_) return rect;
  return QRectF(MapPointToPdf(rect.topLeft()), MapPointToPdf(rect.bottomRight())).normalized();
}

QVector<QPointF> AnnotationViewItem::MapPolygonToPdf(const QVector<QPointF>& points) const {
  QVector<QPointF> mapped(points);
  for (QPointF& point : mapped) point = MapPointToPdf(point);
  return mapped;
}

// Goes through the page item alone, without the mapFromItem step that points take, so this item's
// transform has no part in the result.
QPainterPath AnnotationViewItem::MapPathFromPdf(const QPainterPath& path) const {
  return pageItem_ ? pageItem_->MapPathFromPage(path) : path;
}

QPainterPath AnnotationViewItem::MapPathToPdf(const QPainterPath& path) const {
  return pageItem_ ? pageItem_->MapPathToPage(path) : path;
}

// The values are added to the left, top, right and bottom edges: (-5, 0, 5, 0) turns (0, 0, 40,
// 20) into (-5, 0, 50, 20). The top left corner can therefore leave the origin, and other code has
// to read it rather than assume zero.
void AnnotationViewItem::AdjustBorderRect(qreal dx1, qreal dy1, qreal dx2, qreal dy2) {
  prepareGeometryChange();
  borderRect_.adjust(dx1, dy1, dx2, dy2);
}

// Read from right to left: the corner goes to the origin, the item turns, the corner goes back.
// With the corner at (10, 0) and 90 degrees, the point (30, 0) ends at (10, 20) and the corner
// stays put. The final true combines this with the present transform instead of replacing it.
void AnnotationViewItem::TurnAboutTopLeft(qreal degrees) {
  const QPointF corner = borderRect_.topLeft();
  setTransform(
      QTransform::fromTranslate(corner.x(), corner.y()).rotate(degrees).translate(-corner.x(), -corner.y()),
      true);
}

// The difference has to be taken before UpdateTotalRotation stores the new angle, or it would be
// zero. When the page goes from 0 to 90 degrees, the item turns by -90 and stays upright.
void AnnotationViewItem::UpdateUprightRotation() {
  if (!pageItem_) return;
  const qreal delta = pageItem_->rotation() - pageRotation_;
  AnnotationViewItem::UpdateTotalRotation();
  TurnAboutTopLeft(-delta);
}

void AnnotationViewItem::SyncPredictionRect() {
  if (prediction_) prediction_->SetBoundingRect(mapRectToItem(prediction_, borderRect_));
}

// The offset is the difference of two mapped points, so it is in page units and free of the page's
// origin. It is taken before the prediction is set back onto the item; the item itself is not
// moved here.
void AnnotationViewItem::EmitPredictionMove() {
  if (!prediction_) return;
  const QPointF moved = mapFromItem(prediction_, prediction_->boundingRect().topLeft());
  const QPointF offset = MapPointToPdf(moved) - MapPointToPdf(borderRect_.topLeft());
  SyncPredictionRect();
  emit ItemMoved(this, offset);
}

void AnnotationViewItem::HidePopUpAndReplyEntries() {
  popUpAndReplyHidden_ = true;
  if (!menu_) return;
  openPopUpAction_->setVisible(false);
  replyAction_->setVisible(false);
}

// The action is dropped without a message if the page item, the view, the executer or the action
// itself is null.
void AnnotationViewItem::ExecuteInView(PDFAction* action) {
  MainDocView* view = pageItem_ ? pageItem_->GetMainDocView() : nullptr;
  ActionExecuter* executer = view ? view->GetActionExecuter() : nullptr;
  if (executer && action) executer->ExecuteAction(action);
}

void AnnotationViewItem::HidePropertiesEntry() {
  propertiesHidden_ = true;
  if (menu_) propertiesAction_->setVisible(false);
}

// The lock can change after the menu was made, so the delete entry is set anew at each opening.
// The result is null when the menu is closed without a choice.
QAction* AnnotationViewItem::ExecContextMenu(const QPoint& screenPos) {
  EnsureContextMenu();
  deleteAction_->setEnabled(!IsLocked());
  return menu_->exec(screenPos);
}

void AnnotationViewItem::ShowTooltip(bool show) {
  if (!show) {
    if (tooltip_) {
      // Gone from the screen now; the object goes when the event loop is back.
      tooltip_->hide();
      tooltip_->deleteLater();
    }
    tooltip_ = nullptr;
    WatchViewports(false);
    return;
  }
  if (tooltip_) delete tooltip_.data();
  tooltip_ = nullptr;
  QDateTime date;
  if (!ReadModificationDate(&date, "Velmora::Kax::AnnotationViewItem::ShowTooltip")) return;
  // Places the tooltip in the parent's coordinates: an item at (100, 50) with size 40 by 20 has
  // its lower left corner at (100, 70), so the tooltip starts at (110, 80).
  const QPointF corner = mapToParent(borderRect_.bottomLeft()) + QPointF(10, 10);
  tooltip_ = new AnnotationTooltipDisplay(corner.x(), corner.y(), date, annotation_->GetTooltipText(),
                                          parentItem());
  WatchViewports(true);
}

// Does nothing for an item outside a scene. Installing the same filter again does not double it,
// and Qt drops it by itself when the item is destroyed.
void AnnotationViewItem::WatchViewports(bool watch) {
  if (!scene()) return;
  for (QGraphicsView* view : scene()->views()) {
    if (watch)
      view->viewport()->installEventFilter(this);
    else
      view->viewport()->removeEventFilter(this);
  }
}

// Only watches: the event goes on to the base class in any case, so the viewport still gets it.
bool AnnotationViewItem::eventFilter(QObject* watched, QEvent* event) {
  // The scene hears nothing of the pointer leaving the view while the window is not the
  // active one, or while a menu or a dialog is: the view's own Leave takes the tooltip away.
  if (event->type() == QEvent::Leave && tooltip_) ShowTooltip(false);
  return QGraphicsObject::eventFilter(watched, event);
}

// On failure the date is left as it was and the error is logged under the caller's name, passed as
// function.
bool AnnotationViewItem::ReadModificationDate(QDateTime* date, const char* function) {
  try {
    *date = annotation_->GetModificationDate();
    return true;
  } catch (const Mosk::Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, function)) << error;
  } catch (...) {
    LogLine(BeginLogLine(__FILE__, __LINE__, function)) << "Some unknown exception is caught";
  }
  return false;
}

QRectF AnnotationViewItem::boundingRect() const {
  return borderRect_.adjusted(-handleSize_, -handleSize_, handleSize_, handleSize_);
}

// In the edit state the margin with the handles takes the pointer too; otherwise the border alone
// does.
QPainterPath AnnotationViewItem::shape() const {
  QPainterPath path;
  path.addRect(editState_ ? boundingRect() : borderRect_);
  return path;
}

// Looks at siblings only. The point has to lie in the other item's border as well as in its shape,
// so the handle margin of another item being edited does not count.
bool AnnotationViewItem::AnotherItemHolds(const QPointF& scenePos) const {
  QGraphicsItem* layer = parentItem();
  if (!layer) return false;
  for (QGraphicsItem* child : layer->childItems()) {
    if (child == this || !child->isVisible() || !child->isEnabled()) continue;
    auto* other = qobject_cast<AnnotationViewItem*>(child->toGraphicsObject());
    if (!other) continue;
    const QPointF local = other->mapFromScene(scenePos);
    if (other->borderRect_.contains(local) && other->contains(local)) return true;
  }
  return false;
}

bool AnnotationViewItem::sceneEvent(QEvent* event) {
  ConnectForUse();
  const QEvent::Type type = event->type();
  // The handle margin may cover a neighbour. A press there that misses this item's border is
  // ignored, and the scene then offers it to the item below; returning true just ends the handling
  // here.
  if (editState_ && (type == QEvent::GraphicsSceneMousePress || type == QEvent::GraphicsSceneMouseDoubleClick)) {
    auto* mouse = static_cast<QGraphicsSceneMouseEvent*>(event);
    if (!borderRect_.contains(mouse->pos()) && AnotherItemHolds(mouse->scenePos())) {
      event->ignore();
      return true;
    }
  } else if (editState_ && type == QEvent::GraphicsSceneContextMenu) {
    auto* menu = static_cast<QGraphicsSceneContextMenuEvent*>(event);
    if (!borderRect_.contains(menu->pos()) && AnotherItemHolds(menu->scenePos())) {
      event->ignore();
      return true;
    }
  } else if (editState_ && type == QEvent::GraphicsSceneMouseMove && IsLocked()) {
    // A locked annotation stays where it is: no drag of it, nor of its handles, begins.
    event->accept();
    return true;
  }
  const bool handled = QGraphicsObject::sceneEvent(event);
  // Runs after the base call so that the arrow replaces a cursor the handlers may have set for
  // dragging.
  if (editState_ &&
      (type == QEvent::GraphicsSceneHoverEnter || type == QEvent::GraphicsSceneHoverMove ||
       type == QEvent::GraphicsSceneMousePress) &&
      IsLocked())
    setCursor(Qt::ArrowCursor);
  return handled;
}

// The model is asked once; ApplyViewFlags sets the value back to -1 when the flags change.
bool AnnotationViewItem::IsLocked() {
  if (locked_ < 0) locked_ = annotation_->IsLocked() ? 1 : 0;
  return locked_ == 1;
}

void AnnotationViewItem::PaintSelectionOutline(QPainter* painter) const {
  painter->save();
  painter->setClipRect(boundingRect().adjusted(-1, -1, 1, 1));
  // A cosmetic pen stays one pixel wide at any zoom, while the outline itself scales with the
  // page.
  QPen pen(QColor(Qt::blue), 1, Qt::DashLine, Qt::RoundCap);
  pen.setCosmetic(true);
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  painter->drawRect(selectionOutline_);
  painter->restore();
}

void AnnotationViewItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  if (editState_) PaintSelectionOutline(painter);
}

// The delete entry can be reached through GetContextMenu without an event having passed
// sceneEvent, so the connections are made here too.
void AnnotationViewItem::Delete() {
  ConnectForUse();
  emit DeleteRequested(this);
}

// The reply's model is not kept: the page would hold one more for each change.
void AnnotationViewItem::SetStatusNone() { delete annotation_->SetAnnotationState(StateNone); }
void AnnotationViewItem::SetStatusAccept() { delete annotation_->SetAnnotationState(StateAccepted); }
void AnnotationViewItem::SetStatusCancelled() { delete annotation_->SetAnnotationState(StateCancelled); }
void AnnotationViewItem::SetStatusCompleted() { delete annotation_->SetAnnotationState(StateCompleted); }
void AnnotationViewItem::SetStatusRejected() { delete annotation_->SetAnnotationState(StateRejected); }

// The transform stays as it is and the border takes up the move: for an item at (100, 50), a
// rectangle mapped to (110, 50) on the page item gives a border that starts at (10, 0).
void AnnotationViewItem::SetBorderRect(QRectF pageRect) {
  const QRectF mapped = MapRectFromPdf(pageRect);
  if (mapped == borderRect_) return;
  prepareGeometryChange();
  borderRect_ = mapped;
  UpdateSelectionOutline();
  update();
}

void AnnotationViewItem::SetColor(QColor color) {
  if (color == color_) return;
  color_ = color;
  update();
}

void AnnotationViewItem::SetBorderDashPattern(DashPattern pattern) {
  if (pattern == borderDashPattern_) return;
  borderDashPattern_ = pattern;
  update();
}

void AnnotationViewItem::SetBorderLineWidth(qreal width) {
  if (width == borderLineWidth_) return;
  borderLineWidth_ = width;
  update();
}

void AnnotationViewItem::EmitStateChanged(int code) { emit StateChanged(this, StickyNoteState(code)); }

// StateNotSet unchecks all entries; a code without an entry leaves the menu as it is.
void AnnotationViewItem::SetState(StickyNoteState code) {
  if (!menu_) return;  // a menu made later reads the state from the model
  QAction* entry = nullptr;
  switch (code) {
    case StateNone:
      entry = statusNoneAction_;
      break;
    case StateAccepted:
      entry = statusAcceptedAction_;
      break;
    case StateRejected:
      entry = statusRejectedAction_;
      break;
    case StateCancelled:
      entry = statusCancelledAction_;
      break;
    case StateCompleted:
      entry = statusCompletedAction_;
      break;
    case StateNotSet:
      // An exclusive group keeps one entry checked; it is opened to clear them all.
      statusGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
      for (QAction* action : statusGroup_->actions()) action->setChecked(false);
      statusGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
      return;
    default:
      return;
  }
  entry->setChecked(true);
}

// Both the bounding rectangle and the outline depend on the handle size, so the scene is told
// before it changes and the outline is worked out after.
void AnnotationViewItem::UpdateSensitivity() {
  if (!pageItem_) return;
  pageScale_ = pageItem_->scale();
  prepareGeometryChange();
  handleSize_ = pageScale_ > 0 ? kHandlePixels / pageScale_ : kHandlePixels;
  UpdateSelectionOutline();
  update();
}

// Stores the angle without turning the item; UpdateUprightRotation measures its next turn from
// this value.
void AnnotationViewItem::UpdateTotalRotation() {
  if (!pageItem_) return;
  pageRotation_ = pageItem_->rotation();
  update();
}

void AnnotationViewItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event) {
  if (!event) return;
  // The controller selects the item it is told of; the menu then acts on it.
  if (editable_ && !editState_) emit Clicked(this, nullptr);
  // Tested again rather than in an else branch: a slot on Clicked may just have put the item into
  // the edit state, and the menu then opens with the same right click.
  if (editState_) {
    EnsureContextMenu();
    deleteAction_->setEnabled(!IsLocked());
    menu_->exec(event->screenPos());
  }
  event->accept();
}

void AnnotationViewItem::keyPressEvent(QKeyEvent* event) {
  // A key the text editor inside the item left alone (Shift, an arrow at the end of the text)
  // belongs to the typing: it neither selects, moves nor deletes the annotation, nor scrolls.
  QGraphicsScene* owner = scene();
  QGraphicsItem* focus = owner ? owner->focusItem() : nullptr;
  if (dynamic_cast<QGraphicsProxyWidget*>(focus) != nullptr && isAncestorOf(focus)) {
    event->accept();
    return;
  }
  emit KeyPresssed(this, event);
}

// Accepting the press makes this item the mouse grabber, so the release comes here too. The point
// is kept in scene coordinates, so a move of the item in between does not distort the distance.
void AnnotationViewItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  pressPosition_ = event->scenePos();
  event->accept();
}

void AnnotationViewItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // From (10, 10) to (10.6, 10.6) is about 0.85 and counts as a click; to (11, 10) is exactly 1
  // and does not.
  if (QLineF(event->scenePos(), pressPosition_).length() < kClickDistance) EmitClicked(event);
}

}  // namespace Velmora::Kax
