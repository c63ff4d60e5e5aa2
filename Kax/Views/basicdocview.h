#pragma once
// The scrolling page view of one open document. The view does not scroll a large scene: its
// scene is exactly as large as the viewport, and a view mode places one item per page in it,
// computes the ranges of the two scroll bars and reads their values.
//
// Page items are made when first asked for (GetPageItem) or when their page comes in sight, so
// that a document of many thousand pages costs little more than its pages in sight. Until then
// the view lays a page out from its page's size, its zoom and its rotation alone. The view queues render
// jobs for the visible pages and their neighbours on the document's render thread and hands
// the arriving images to the items.
//
// A jump to a page (GoToPage of the main view) or a drag of the vertical knob first only moves
// the sliders: the pages that will be in sight are rendered while the old picture stays, and
// the items move once those pages have their images (a deferred move).
#include <QGraphicsView>
#include <QImage>
#include <QPointF>
#include <QSet>
#include <QSizeF>
#include <QTimer>
#include <QVariant>
#include <QVector>
#include <QWidget>
#include <memory>

#include "Kax/Views/abstractviewmode.h"
#include "Kax/Views/pageplace.h"
#include "Kax/error.h"
#include "Kax/renderer.h"

class QScrollBar;

namespace Velmora::Kax {

class AbstractPageItemFactory;
class BasicConversionDocument;
class BasicPageItem;
class BasicScrollArea;
class DiscreteViewMode;
class GraphicsScene;
class GraphicsView;
class IPage;
class IReadOnlyDoc;
class ModeManager;

class BasicDocView : public QWidget {
  Q_OBJECT

 public:
  // `viewKind` 0 is the main view, 1 the thumbnail view; it is copied into every render job.
  BasicDocView(IReadOnlyDoc* document, std::shared_ptr<AbstractPageItemFactory> factory, int viewKind,
               ModeManager* modeManager, QWidget* parent = nullptr);
  ~BasicDocView() override;

  // Whether pages stand two to a row.
  virtual bool IsTwoPageLayout() const { return false; }
  virtual void UpdateView(bool moveItems);
  // The item's rotation: the page's plus the view's.
  virtual void ApplyPageRotation(BasicPageItem* item);

  // Called once by the owner after construction and after choosing the view mode: fits,
  // lays out and connects the scroll bars.
  void FinishSetUp();
  // Sets the ranges and values of the scroll bars for the present layout; with a jump waiting,
  // their sliders then point at its page.
  void UpdateScrollBars();

  BasicConversionDocument* GetDocument() const;
  IReadOnlyDoc* GetReadOnlyDocument() const { return document_; }
  quint32 GetCurrentPageNo() const;
  quint32 GetPageCount() const { return static_cast<quint32>(pageItems_.size()); }
  // The item of the page, made now if it has not been yet; null for a page out of range or one
  // the document cannot give.
  BasicPageItem* GetPageItem(quint32 pageNo) const;
  // The item of the page when it has been made already; null otherwise.
  BasicPageItem* GetMadePageItem(quint32 pageNo) const;
  // One entry per page; null for the pages whose item has not been made.
  QVector<BasicPageItem*>& GetPageItems() { return pageItems_; }
  // Sets the zoom of one page, made or not.
  void SetPageZoom(quint32 pageNo, double zoom);
  // Sets the same zoom on every page, made or not.
  void SetAllPageZooms(double zoom);
  QGraphicsView* GetGraphicsView() const;
  BasicScrollArea* GetScrollArea() const { return scrollArea_; }
  AbstractViewMode* GetCurrentViewMode() const { return viewMode_; }
  QSizeF GetViewportSize() const;
  // Orientation 2 is the vertical bar, 1 the horizontal one.
  QScrollBar* GetScrollBar(int orientation) const;
  int GetSliderPosition(int orientation) const;
  int GetSliderValue(int orientation) const;
  int GetSliderMaximum(int orientation) const;
  int GetScrollBarExtent(int orientation) const;
  bool IsScrollBarVisible(int orientation) const;
  double GetMinZoom() const { return minZoom_; }
  double GetMaxZoom() const { return maxZoom_; }
  double GetPageMargin() const { return pageMargin_; }
  double GetPageSpacing() const { return pageSpacing_; }
  // The zoom of the current page after the last layout.
  double GetZoom() const { return zoom_; }
  // 0 fit width, 1 fit page, 2 actual size, 3 free zoom.
  int GetFittingMode() const { return fittingMode_; }
  quint16 GetViewRotation() const { return viewRotation_; }
  QRectF GetVisiblePagesRect() const;
  QSizeF GetVisiblePagesSize() const { return GetVisiblePagesRect().size(); }
  // The pages in sight after the last update, and their neighbours.
  QSet<quint32> GetVisiblePages() const { return visiblePages_; }
  QSet<quint32> GetNearPages() const { return nearPages_; }
  bool IsPageVisible(quint32 pageNo) const { return visiblePages_.contains(pageNo); }
  // While false, the wheel and the arrow keys do not scroll.
  void SetScrollingEnabled(bool enabled);
  bool IsScrollingEnabled() const;
  bool IsJumpPending() const { return jumpPending_; }
  // The page of the jump still waiting; 0 without one.
  quint32 GetJumpTarget() const { return jumpPending_ ? jumpTarget_ : 0; }
  bool IsDragPending() const { return dragPending_; }
  // What the view mode computes from.
  ViewGeometry GetViewGeometry() const;

 public slots:
  void SetZoomDouble(double zoom);
  void SetActualSize();
  void SetFitWidth();
  void SetFitPage();
  // A double is a zoom factor, held within the view's zoom limits (one that is not a finite
  // number changes nothing); the ints 0 (zoom 1), 14 (actual size), 15 (fit page) and 16 (fit
  // width) are the zoom box's codes.
  void SetZoom(QVariant zoom);
  // Shows the page's top. Immediate, or a view that does not defer, moves at once; otherwise
  // the pages are rendered first and the items move when they are.
  void GoToPage(quint32 pageNumber, bool immediate = false);
  // Goes to the place as GoToPage goes to a page: its zoom first, when it gives one; then the
  // place's top edge at the view's top (the page's top when it gives none) and its left edge at
  // the view's left where it gives one. Re-layouts keep the place in sight as they keep a page.
  void GoToPlace(const PagePlace& place, bool immediate = false);
  void GoToPreviousPage();
  void GoToNextPage();
  void GoToFirstPage();
  void GoToLastPage();
  // Scrolls so that `point` (page units) of the page is in sight, as far as the bars go.
  void ScrollToPagePoint(quint32 pageNumber, const QPointF& point);
  void RotateCW();
  void RotateCCW();
  void MoveVerticalFromCurrentPosition(qint32 delta);
  void OnVScrollBarActionTriggered(int action);
  void OnHScrollBarActionTriggered(int action);
  void OnScrollBarValueChanged();
  void OnScrollAreaResized();
  void OnDocumentPagesResized();
  void OnDocumentPagesRotated(QList<quint32> pages, quint16 angle);
  virtual void OnDocumentPagesDeleted(quint32 first, quint32 last);
  void OnDocumentPagesAdded(quint32 first, quint32 last);
  void OnDocumentPageContentChanged(quint32 pageNo, QList<QRectF> rects);
  // A job of an item that still waits for it was cancelled: the item asks again while it is
  // in sight or near it.
  void OnRendererPageAborted(quint32 pageNumber, Velmora::Kax::RenderJob job);
  void OnRendererPageFinished(quint32 pageNumber, QImage image, Velmora::Kax::IPage* page,
                              Velmora::Kax::RenderJob job);
  bool AllPredictionRendered() const;
  bool AllPageAreRendered(const QSet<quint32>& pages) const;
  void SliderMoved();
  void SliderDraggedToSomePosition();
  void DisconnectSliders();
  void ConnectSliders();
  void SliderReleasedSlot();

 signals:
  void CurrentPageNoChanged(quint32 pageNumber);
  void FittingZoomChanged(qreal zoom);
  // The view took a zoom of its own accord (a destination's): the zoom box shows it.
  void ZoomTaken(qreal zoom);
  void FirstPageMoved(QPointF delta);
  // The pages were laid out in the viewport again (a scroll, a jump's deferred move, a zoom).
  void ViewUpdated();
  void PageImageUpdated(Velmora::Kax::IPage* page, Velmora::Kax::RenderJob job);
  void RendererException(Velmora::Kax::Error error);
  void RendererException(Velmora::Mosk::Error error);
  void RendererException(Velmora::Fenn::Error error);

 protected:
  void SetCurrentViewMode(AbstractViewMode* mode) { viewMode_ = mode; }
  // Called on every item the view makes, after its zoom and rotation are set and before it is
  // placed: a derived view connects it and gives it its state.
  virtual void PreparePageItem(BasicPageItem*) {}
  // The local bounding rectangle and the rotation in degrees an item of the page would have:
  // the layout of the pages whose items are not made reads them.
  virtual QRectF PageItemBounds(IPage* page) const;
  virtual int PageItemRotation(IPage* page) const;
  DiscreteViewMode* GetBaseDiscreteViewMode() const { return discreteMode_; }
  // Whether a jump defers its move until the pages are rendered (the main view's).
  virtual bool DefersMoves() const { return false; }
  void ApplyFitting();
  // The page sizes and rotations the layout reads are kept between layouts; a change that
  // turns or resizes the pages without the view's knowing (a change of mode that turns the
  // items) has them read again.
  void InvalidatePageGeometry() { pageGeometryValid_ = false; }
  void SetZoomLimits(double minZoom, double maxZoom) {
    minZoom_ = minZoom;
    maxZoom_ = maxZoom;
  }
  void SetPageMarginAndSpacing(double margin, double spacing) {
    pageMargin_ = margin;
    pageSpacing_ = spacing;
  }

 private:
  // The queue of the jobs for pages in sight: the main view's go first (0); the thumbnail
  // view's wait behind every job of the main view (1).
  qint32 VisibleQueue() const { return viewKind_ == 0 ? 0 : 1; }
  BasicPageItem* CreateItem(quint32 pageNo);
  // Makes the item of the page, gives it the page's zoom and rotation and its place of the last
  // layout (hidden until a layout shows it).
  BasicPageItem* MakeItem(quint32 pageNo);
  RenderJob JobFor(BasicPageItem* item, qint32 queue) const;
  RenderJob RemovalJob(quint32 pageNo, qint32 queue) const;
  // Sends the item's job unless the same job is already pending.
  void RequestRender(BasicPageItem* item, qint32 queue);
  // Withdraws a pending job; the item needs a render again.
  void WithdrawRender(BasicPageItem* item, qint32 queue);
  // Sets each bar's value to its slider position and lays out with the items moved.
  void CommitDeferredMove();
  // A page jumped to is current once it is in sight, even where the layout's middle page is
  // another (several pages in sight, or one of the last pages, which cannot reach the top).
  void MakeRequestedPageCurrent(quint32 pageNumber);
  // Puts the sliders (not the values) where the page's top (or its place) shows.
  void AimSlidersAtPage(quint32 pageNumber);
  // The jump of GoToPage and GoToPlace, with the place it keeps for the page.
  void JumpToPage(quint32 pageNumber, bool immediate, const PagePlace& place);
  // The scroll values that show the page's top, or the place kept for it when there is one.
  void PageOrPlaceScrollPosition(quint32 pageNumber, int* vertical, int* horizontal);
  void Relayout();

  AbstractViewMode* viewMode_ = nullptr;
  double zoom_ = 1.0;
  quint16 viewRotation_ = 0;
  int fittingMode_ = 3;
  BasicScrollArea* scrollArea_;
  QScrollBar* verticalBar_;
  QScrollBar* horizontalBar_;
  GraphicsView* graphicsView_ = nullptr;
  GraphicsScene* scene_ = nullptr;
  DiscreteViewMode* discreteMode_ = nullptr;
  // Per page (index = page number - 1): the item, null until made; the page's zoom; its place
  // in the last layout. The zooms are kept per page only once a page has a zoom of its own:
  // while they are all the same, `pageZooms_` is empty and `commonZoom_` is every page's, so
  // that a document of many pages fills no table of one value.
  mutable QVector<BasicPageItem*> pageItems_;
  QVector<double> pageZooms_;
  double commonZoom_ = 1.0;
  double PageZoom(int index) const { return pageZooms_.isEmpty() ? commonZoom_ : pageZooms_.at(index); }
  QVector<QPointF> lastPositions_;
  std::shared_ptr<AbstractPageItemFactory> factory_;
  QSet<quint32> visiblePages_;
  QSet<quint32> nearPages_;
  double minZoom_ = 0.05;
  double maxZoom_ = 4.0;
  double pageMargin_ = 5.0;
  double pageSpacing_ = 2.0;
  IReadOnlyDoc* document_;
  // The document as a conversion document, cast once: the layout asks for it for every page.
  BasicConversionDocument* conversionDocument_;
  Renderer* renderer_;
  ModeManager* modeManager_;
  bool jumpPending_ = false;
  quint32 jumpTarget_ = 0;
  // The page of the last jump, whose top re-layouts keep in sight until the user scrolls; 0
  // without one.
  quint32 anchorPage_ = 0;
  // The place on the page of the last jump, when that jump named one (its page is the jump's).
  PagePlace place_;
  bool dragPending_ = false;
  bool updateOnValueChange_ = true;
  bool commitInProgress_ = false;
  bool sliderReleased_ = false;
  QTimer* dragTimer_ = nullptr;
  QWidget* viewport_ = nullptr;
  int viewKind_;
  QPointF firstPagePosition_;
  // The per-page part of GetViewGeometry (sizes, scales, bounds, rotations), read from the
  // pages once and then kept up to date page by page, so that a layout of a document of many
  // thousand pages does not ask every page again; each is one value while all pages have the
  // same. The entries of made items are read from the items at every call.
  mutable ViewGeometry pageGeometry_;
  mutable bool pageGeometryValid_ = false;
  // The layouts' totals over all pages, valid while `sizesVersion_` (raised at every change of a
  // page's size in `pageGeometry_`) stays.
  std::shared_ptr<GeometryTotals> geometryTotals_ = std::make_shared<GeometryTotals>();
  mutable quint64 sizesVersion_ = 0;
  struct PageGeometryEntry {
    QSizeF size{0, 0};
    double scale = 1.0;
    QRectF bounds;
    int rotation = 0;
  };
  // Entry `index` as its item has it, or as its page, zoom and rotation give it when unmade.
  PageGeometryEntry PageGeometryOf(int index) const;
  // The size of the scene rectangle of an item of `bounds` turned by `rotation` and scaled by
  // `k` about its centre.
  QSizeF ScaledPageSize(const QRectF& bounds, int rotation, double k) const;
  struct ScaledSizeMemo {
    bool valid = false;
    QRectF bounds;
    int rotation = 0;
    double k = 1.0;
    QSizeF size;
  };
  mutable ScaledSizeMemo scaledSizes_[4];
  mutable int nextScaledSize_ = 0;
  // Reads entry `index` from its item, or from its page, zoom and rotation when unmade.
  void ReadPageGeometry(int index) const;
  // Entry `index` for a new zoom from the bounds and rotation it holds.
  void RescalePageGeometry(int index) const;
  // Every entry for the zoom all pages now share.
  void RescaleAllPageGeometry() const;
};

}  // namespace Velmora::Kax
