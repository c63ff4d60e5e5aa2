/*
 * Builds the layer items, handlers and controllers of one page, then routes input and drawing
 * state through them. SetInteractionMode looks up a mode and sub-mode in a constant table; the row
 * found sets each layer and picks the current mouse and key handler, to which the event overrides
 * pass their events. The conversion outline is the union of two stored paths, the page's committed
 * selection and the band of a drag, and a change to either redraws both. Selections come from the
 * page in page units and are mapped to item coordinates before drawing. Until a mode is set, the
 * do-nothing handlers are in place.
 */
#include "Kax/Views/maindocviewpageitem.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <utility>

#include "Kax/AcroForms/acroformpageitemkeyhandler.h"
#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/AcroForms/proxyformfielditem.h"
#include "Kax/Annotations/annotationcontroller.h"
#include "Kax/Conversion/customgraphicspathitem.h"
#include "Kax/CustomExcelConversion/cecpagecontroller.h"
#include "Kax/Token_Editing/pageeditingcontroller.h"
#include "Kax/Views/layeritem.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/pageitemmousehandler.h"
#include "Kax/Wrappers/basicconversionpage.h"
#include "Kax/Wrappers/ipage.h"

namespace Velmora::Kax {

MainDocViewPageItem::MainDocViewPageItem(IPage* page, BasicDocView* view, QGraphicsItem* parent)
    : BasicPageItem(page, view, parent) {
  // Later layers stack above earlier ones: the hover borders lie below the drag frames and the
  // snapshot area below the form-field rubber band.
  for (int kind : {0, 2, 3, 4, 5, 6, 8, 7, 10, 9}) layers_[kind] = new LayerItem(this);
  // These three start hidden, as most rows of the mode table leave their visibility or enabled
  // state partly as it was.
  for (int kind : {FormFieldGroupLayer, FormFieldHoverLayer, FormFieldRubberBandLayer}) layers_[kind]->hide();
  acroFormHandler_ = new AcroFormPageItemMouseHandler(this);
  acroFormKeyHandler_ = new AcroFormPageItemKeyHandler(this);
  noOpKeyHandler_ = new NoOpPageItemKeyHandler(this);
  cecHandler_ = new CECPageItemMouseHandler(this);
  noOpHandler_ = new NoOpPageItemMouseHandler(this);
  annotationHandler_ = new AnnotationPageItemMouseHandler(this);
  tokenEditHandler_ = new TokenEditMouseHandler(this);
  // The current handlers are never null from here on, so the event overrides below call them
  // without a check.
  mouseHandler_ = noOpHandler_;
  keyHandler_ = noOpKeyHandler_;
  cecPageController_ = new CECPageController(this);
  pageEditingController_ = new PageEditingController(this);
  conversionOutline_ = CreateSelectionOutlineItem(layers_[ConversionSelectionLayer]);
  // The rectangle is just a starting value: SetInteractiveConversionSelection replaces it with the
  // band of the drag, and the item itself stays hidden while the outline does the drawing.
  rubberBand_ = new QGraphicsRectItem(QRectF(10, -10, 200, -200), layers_[ConversionSelectionLayer]);
  rubberBand_->setPen(QPen(Qt::red));
  rubberBand_->hide();
  snapshotOutline_ = CreateSelectionOutlineItem(layers_[SnapshotLayer]);
  // Pages of kind 1 keep the null default, so each user of the controller has to test it, as
  // SetInteractionMode does.
  if (page->GetPageKind() != 1) formFieldsControler_ = new FormFieldsControler(this);
  setFlag(ItemIsFocusable);
  // The tools of the editing modes follow the pointer.
  setAcceptHoverEvents(true);
  // The cast gives null for a page that takes no conversion selection; such an item has no signal
  // to follow and its committed path stays empty.
  if (auto* conversionPage = qobject_cast<BasicConversionPage*>(page)) {
    connect(conversionPage, &BasicConversionPage::ConversionSelectionChanged, this,
            &MainDocViewPageItem::OnPageConversionSelectionChanged);
  }
  connect(this, &QGraphicsObject::rotationChanged, this, &MainDocViewPageItem::RotationChanged);
  setObjectName(QStringLiteral("MainDocViewPageItem"));
}

// The range test comes before the array access; kind 1 passes it and yields the null its slot was
// initialised with.
LayerItem* MainDocViewPageItem::GetLayerItem(int kind) const {
  return kind >= 0 && kind < kLayerKinds ? layers_[kind] : nullptr;
}

MainDocView* MainDocViewPageItem::GetMainDocView() const { return qobject_cast<MainDocView*>(GetView()); }

// Kind 2 has no handler here and gives null like unknown kinds. These numbers differ from the
// handler numbers of the mode table, where 1 is also the spreadsheet but 2 is content editing.
NoOpPageItemMouseHandler* MainDocViewPageItem::GetMouseHandler(int kind) const {
  switch (kind) {
    case 0:
      return annotationHandler_;
    case 1:
      return cecHandler_;
    case 3:
      return tokenEditHandler_;
    default:
      return nullptr;
  }
}

// The follow-up work waits until the item really holds an image after the base call; the other
// overload runs it without that test.
void MainDocViewPageItem::SetImage(QImage image, IPage* page, RenderJob job) {
  BasicPageItem::SetImage(std::move(image), page, job);
  if (HasImage()) AfterImageSet();
}

void MainDocViewPageItem::SetImage(const QImage& image) {
  BasicPageItem::SetImage(image);
  AfterImageSet();
}

// Runs after every image, not just the first, so the steps must bear repeating: annotations are
// loaded only if the page has none loaded yet, and the outline is rebuilt from scratch.
void MainDocViewPageItem::AfterImageSet() {
  MainDocView* view = GetMainDocView();
  if (AnnotationController* annotations = view ? view->GetAnnotationController() : nullptr) {
    const int pageNo = static_cast<int>(GetPageNo());
    if (!annotations->IsPageLoaded(pageNo)) annotations->LoadPageAnnotations(pageNo);
  }
  if (auto* conversionPage = qobject_cast<BasicConversionPage*>(GetPage())) {
    // Must precede the outline rebuild, which asks IsOCRPage to choose between drawing the whole
    // area and drawing tokens.
    conversionPage->UpdateOCRSettings();
    if (conversionPage->IsWholePageSelected()) OnPageConversionSelectionChanged();
  }
  if (view && GetPageNo() == 1 && view->AreBubbleHintsEnabled()) view->EmitBubbleHintStep2();
}

// Only the top left corner is mapped as a point; width and height are lengths and are just divided
// by the scales. With scales of 2 across and 4 down, a 100 by 40 rectangle becomes 50 by 10.
QRectF MainDocViewPageItem::MapRectToPage(const QRectF& rect) const {
  return QRectF(MapPointToPage(rect.topLeft()),
                QSizeF(MapLengthXToPage(rect.width()), MapLengthYToPage(rect.height())));
}

// The four length operations use the scale alone, without any offset, so they suit distances and
// not positions. The scales must not be zero for the two divisions.
double MainDocViewPageItem::MapLengthXToPage(double length) const { return length / GetScaleX(); }
double MainDocViewPageItem::MapLengthYToPage(double length) const { return length / GetScaleY(); }
double MainDocViewPageItem::MapLengthXFromPage(double length) const { return length * GetScaleX(); }
double MainDocViewPageItem::MapLengthYFromPage(double length) const { return length * GetScaleY(); }

// The element type is carried over unchanged, so a mapped curve element still needs its data
// elements mapped and kept behind it.
QPainterPath::Element MainDocViewPageItem::MapPathElementToPage(const QPainterPath::Element& element) const {
  const QPointF p = MapPointToPage(QPointF(element.x, element.y));
  return QPainterPath::Element{p.x(), p.y(), element.type};
}

QPainterPath::Element MainDocViewPageItem::MapPathElementFromPage(
    const QPainterPath::Element& element) const {
  const QPointF p = MapPointFromPage(QPointF(element.x, element.y));
  return QPainterPath::Element{p.x(), p.y(), element.type};
}

namespace {

// Rebuilds `path` with every point passed through `map`. A curve element is followed by two
// data elements for a cubic; a curve followed by one data element and another element is
// drawn as a quadratic through its first two points.
template <class Map>
QPainterPath MainDocViewPageItemMapPath(const QPainterPath& path, Map map) {
  QPainterPath mapped;
  const int count = path.elementCount();
  // Each branch advances j by the elements it has used, so the loop header has no step. A move
  // followed by one cubic is four elements: j goes from 0 to 1, then to 4, and the loop ends.
  for (int j = 0; j < count;) {
    const QPainterPath::Element& e = path.elementAt(j);
    if (e.isMoveTo()) {
      mapped.moveTo(map(e));
      ++j;
    } else if (e.isLineTo()) {
      mapped.lineTo(map(e));
      ++j;
    } else if (e.isCurveTo() && j + 2 < count) {
      // The bound tested above makes index j + 2 valid here. The type of that element decides
      // whether the curve owns two data elements or one.
      if (path.elementAt(j + 2).type == QPainterPath::CurveToDataElement) {
        mapped.cubicTo(map(e), map(path.elementAt(j + 1)), map(path.elementAt(j + 2)));
        j += 3;
      } else {
        mapped.quadTo(map(e), map(path.elementAt(j + 1)));
        j += 2;
      }
    } else {
      // Reached by a curve too close to the end of the path and by data elements left without
      // their curve; stepping over them one at a time keeps the loop moving.
      ++j;
    }
  }
  return mapped;
}

}  // namespace

QPainterPath MainDocViewPageItem::MapPathToPage(const QPainterPath& path) const {
  return MainDocViewPageItemMapPath(
      path, [this](const QPainterPath::Element& e) { return MapPointToPage(QPointF(e.x, e.y)); });
}

QPainterPath MainDocViewPageItem::MapPathFromPage(const QPainterPath& path) const {
  return MainDocViewPageItemMapPath(
      path, [this](const QPainterPath::Element& e) { return MapPointFromPage(QPointF(e.x, e.y)); });
}

// A rectangle with a zero or negative side leaves the path empty, so one dragged up or to the left
// has to be normalised by the caller first.
void MainDocViewPageItem::SetSnapshotSelection(const QRectF& rect) {
  QPainterPath path;
  if (rect.width() > 0 && rect.height() > 0) path.addRect(rect);
  snapshotOutline_->SetPath(path);
}

// Read back from the outline rather than stored apart. After a 50 by 0 rectangle was set, the path
// is empty and this returns a null rectangle.
QRectF MainDocViewPageItem::GetSnapshotSelection() const { return snapshotOutline_->path().boundingRect(); }

// Called again as the drag goes on: the path is built anew from the current band, so tokens the
// band has left drop out, while the committed path is untouched.
void MainDocViewPageItem::SetInteractiveConversionSelection(const QRectF& rect) {
  rubberBand_->setRect(rect);
  auto* page = qobject_cast<BasicConversionPage*>(GetPage());
  QPainterPath path;
  if (!page || page->IsOCRPage()) {
    path.addRect(rect);
  } else {
    // The band is converted once to page units, in which the tokens are given, and just the tokens
    // that are hit are mapped back.
    const QRectF onPage = MapRectToPage(rect);
    for (const QRectF& token : page->GetConversionTokenRects()) {
      // Partial overlap takes the whole token: a band from 15 to 40 takes one from 10 to 20 if
      // they also overlap vertically. A band of zero width or height meets none.
      if (token.intersects(onPage)) path.addRect(MapRectFromPage(token));
    }
  }
  interactiveConversionPath_ = path;
  // Adding two painter paths gives their union, so a token in both the committed and the dragged
  // part stays filled; merely appending one to the other would cancel it under the default
  // odd-even fill.
  conversionOutline_->SetPath(committedConversionPath_ + interactiveConversionPath_);
}

void MainDocViewPageItem::ClearInteractiveConversionSelection() {
  // With an empty band path the outline already shows the committed part alone, so there is
  // nothing to redraw.
  if (interactiveConversionPath_.isEmpty()) return;
  interactiveConversionPath_ = QPainterPath();
  conversionOutline_->SetPath(committedConversionPath_);
}

// Switches the painting of the outline and not the item's visibility, so it works independently of
// the layer states SetInteractionMode sets.
void MainDocViewPageItem::SetConversionSelectionVisible(bool visible) {
  conversionOutline_->SetPaintingEnabled(visible);
  conversionOutline_->update();
}

// Changes the page and not the outline; that is rebuilt by OnPageConversionSelectionChanged when
// the page signals the change.
void MainDocViewPageItem::ClearSelection() {
  if (auto* page = qobject_cast<BasicConversionPage*>(GetPage())) page->ClearConversionSelection();
}

// Also called directly by AfterImageSet, because a whole-page selection made before the page was
// drawn could not yet be shown as its tokens.
void MainDocViewPageItem::OnPageConversionSelectionChanged() {
  auto* page = qobject_cast<BasicConversionPage*>(GetPage());
  if (!page) return;
  const bool areaMode = page->IsOCRPage();
  QPainterPath path;
  if (page->IsWholePageSelected()) {
    if (areaMode) {
      // The bounding rectangle is already in item coordinates, unlike the tokens and areas below,
      // and is not mapped.
      path.addRect(boundingRect());
    } else {
      for (const QRectF& token : page->GetConversionTokenRects()) path.addRect(MapRectFromPage(token));
    }
  } else {
    for (const QRectF& area : *page->GetConversionAreas()) {
      if (areaMode) {
        path.addRect(MapRectFromPage(area));
      } else {
        for (const QRectF& token : page->GetConversionTokenRectsIn(area))
          path.addRect(MapRectFromPage(token));
      }
    }
  }
  // The dragged part is kept and joined again, so a change of the page's selection during a drag
  // does not make the band vanish.
  committedConversionPath_ = path;
  conversionOutline_->SetPath(committedConversionPath_ + interactiveConversionPath_);
}

namespace {

// How a row of the mode table leaves one layer: shown or hidden, and enabled, disabled or as it
// was; Keep leaves the layer alone.
enum MainDocViewPageItemLayerState : char {
  kShown = 'S',        // shown and enabled
  kShownOff = 's',     // shown and disabled
  kHidden = 'H',       // hidden and disabled
  kHiddenOn = 'h',     // hidden and enabled
  kShownAsWas = 'T',   // shown, the enabled state kept
  kHiddenAsWas = 'X',  // hidden, the enabled state kept
  kKeep = '-',
};

// One mode with the state it puts the item in. The layer string has ten state letters, and the
// eleventh place holds the terminating zero.
struct MainDocViewPageItemModeRow {
  int mode;
  int subMode;  // -1: any
  // Layers 0, 2, 3, ..., 10.
  const char layers[11];
  // What the form-field controller is told, which need not be the row's own sub-mode: the row for
  // mode 4, sub-mode 8 passes 2, the one for sub-mode 16 passes 16.
  int formSubMode;
  int mouseHandler;  // 0 do-nothing, 1 spreadsheet, 2 content editing, 3 form field, 4 annotation
  bool formKeys;
};

// Read a row by position: for mode 4, sub-mode 16, "sHHHHSTTTH" shows layer 0 disabled, hides and
// disables layers 2 to 5, shows and enables 6, shows 7 to 9 with their enabled state kept, and
// hides and disables 10. Handler 3 and the form keys follow.
constexpr MainDocViewPageItemModeRow kMainDocViewPageItemModes[] = {
    {2, 1, "sHHHHSXXTS", 1, 0, false},    {2, 2, "sSHHHSXXTH", 2, 0, false},
    {2, 4, "ssHSSsXXXX", 2, 1, false},    {4, 8, "sHSHHsXXTH", 2, 2, false},
    {4, 16, "sHHHHSTTTH", 16, 3, true},   {4, 32, "sHHHHSTTTH", 32, 3, true},
    {4, 64, "SHHHHsXXTX", 2, 4, false},   {4, 128, "sHSHHsXXTH", 128, 2, false},
    {4, 256, "sHHHHhXXTH", 2, 0, false},  {4, 512, "sHHHHsXXTX", 2, 0, false},
    {4, 1024, "sHsHHsXXTH", 2, 0, false}, {8, -1, "sHHHHsX--H", 2, 0, false},
};

// Hiding a layer hides its child items too, and disabling it disables them, so the editors' scene
// items need no handling of their own.
void MainDocViewPageItemApplyLayer(QGraphicsItem* layer, char state) {
  switch (state) {
    case kShown:
    case kShownOff:
      layer->setVisible(true);
      layer->setEnabled(state == kShown);
      break;
    case kHidden:
    case kHiddenOn:
      layer->setVisible(false);
      layer->setEnabled(state == kHiddenOn);
      break;
    case kShownAsWas:
      layer->setVisible(true);
      break;
    case kHiddenAsWas:
      layer->setVisible(false);
      break;
    default:
      break;
  }
}

}  // namespace

void MainDocViewPageItem::SetInteractionMode(DocumentInteractionMode mode,
                                             DocumentInteractionSubMode subMode) {
  const MainDocViewPageItemModeRow* row = nullptr;
  // The first match wins, so a row with sub-mode -1 has to stand after any specific rows of the
  // same mode.
  for (const auto& candidate : kMainDocViewPageItemModes) {
    if (candidate.mode == mode && (candidate.subMode == -1 || candidate.subMode == subMode)) {
      row = &candidate;
      break;
    }
  }
  if (!row) return;
  // Translates a position in the layer string to a layer kind, skipping the empty kind 1: position
  // 1 is kind 2 and position 9 is kind 10.
  static constexpr int kinds[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  for (int i = 0; i < 10; ++i) MainDocViewPageItemApplyLayer(layers_[kinds[i]], row->layers[i]);
  if (formFieldsControler_) formFieldsControler_->SetInteractionSubMode(row->formSubMode);
  // The order must agree with the numbers in the table's mouseHandler column.
  NoOpPageItemMouseHandler* const handlers[] = {noOpHandler_, cecHandler_, tokenEditHandler_,
                                                acroFormHandler_, annotationHandler_};
  mouseHandler_ = handlers[row->mouseHandler];
  // Content editing starts with the select tool, unless a tool is already in place.
  if (mouseHandler_ == tokenEditHandler_ && !tokenEditHandler_->GetTool()) pageEditingController_->SetTool(1);
  keyHandler_ =
      row->formKeys ? static_cast<AbstractPageItemKeyHandler*>(acroFormKeyHandler_) : noOpKeyHandler_;
}

void MainDocViewPageItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event) {
  BasicPageItem::hoverEnterEvent(event);
  // The handler gets the event after the base class, and the event is then accepted whatever
  // either of them left it as.
  mouseHandler_->OnHoverEnter(event);
  event->accept();
}

void MainDocViewPageItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
  BasicPageItem::hoverMoveEvent(event);
  mouseHandler_->OnHoverMove(event);
  event->accept();
}

void MainDocViewPageItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event) {
  BasicPageItem::hoverLeaveEvent(event);
  mouseHandler_->OnHoverLeave(event);
  event->accept();
}

void MainDocViewPageItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  // A press on the page beside the form field being edited ends its editing, as leaving it by
  // Tab does: what was typed or chosen there becomes its fill.
  if (QGraphicsScene* owner = scene()) {
    // No focused item, or one of another type, gives null and leaves the focus alone. The test
    // uses scene coordinates because the field and the page each have their own.
    auto* field = dynamic_cast<ProxyFormFieldItem*>(owner->focusItem());
    if (field && !field->sceneBoundingRect().contains(event->scenePos()))
      owner->setFocusItem(nullptr, Qt::MouseFocusReason);
  }
  BasicPageItem::mousePressEvent(event);
  // Running after the base class gives the handler the last word on accepting the event. Qt sends
  // the moves and the release to this item only if the press stays accepted.
  mouseHandler_->OnMousePress(event);
  // Set after the handler has run, so a handler that asks for the last press position during a
  // press still gets the one before.
  lastPressPosition_ = event->pos();
  if (MainDocView* view = GetMainDocView()) view->OnPageClicked();
}

void MainDocViewPageItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  BasicPageItem::mouseMoveEvent(event);
  mouseHandler_->OnMouseMove(event);
}

void MainDocViewPageItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  BasicPageItem::mouseReleaseEvent(event);
  mouseHandler_->OnMouseRelease(event);
}

void MainDocViewPageItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
  BasicPageItem::mouseDoubleClickEvent(event);
  mouseHandler_->OnMouseDoubleClick(event);
}

void MainDocViewPageItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event) {
  // Here and for the keys the handler comes first and the base class second, the reverse of the
  // mouse events; the base class gets the event even if the handler accepted it.
  mouseHandler_->OnContextMenu(event);
  BasicPageItem::contextMenuEvent(event);
}

void MainDocViewPageItem::keyPressEvent(QKeyEvent* event) {
  keyHandler_->OnKeyPress(this, event);
  BasicPageItem::keyPressEvent(event);
}

void MainDocViewPageItem::keyReleaseEvent(QKeyEvent* event) {
  keyHandler_->OnKeyRelease(this, event);
  BasicPageItem::keyReleaseEvent(event);
}

void MainDocViewPageItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
  BasicPageItem::paint(painter, option, widget);
}

}  // namespace Velmora::Kax
