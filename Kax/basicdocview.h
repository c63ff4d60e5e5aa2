#pragma once
// The scrolling page view of one open document: one item per page, in one column at zoom 1,
// each as large as its crop box on the screen. It asks the document's render thread for the
// pages in sight, withdraws the requests of pages that left it, and gives each item the image
// drawn for it.
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QList>
#include <QSet>
#include <QVector>
#include <QWidget>

#include "Kax/error.h"
#include "Kax/renderer.h"

namespace Velmora::Kax {

class BasicConversionDocument;
class IReadOnlyDoc;
class MainDocViewPageItem;
class ModeManager;

class BasicDocView : public QWidget {
  Q_OBJECT

 public:
  // `viewKind` 0 is the main view; it is copied into every render job.
  BasicDocView(IReadOnlyDoc* document, int viewKind, ModeManager* modeManager, QWidget* parent = nullptr);
  ~BasicDocView() override;

  BasicConversionDocument* GetDocument() const;
  IReadOnlyDoc* GetReadOnlyDocument() const { return document_; }
  quint32 GetCurrentPageNo() const;
  quint32 GetPageCount() const { return static_cast<quint32>(pageItems_.size()); }
  QGraphicsView* GetGraphicsView() const { return graphicsView_; }
  // The pages whose items are in sight after the last update.
  QSet<quint32> GetVisiblePages() const { return visiblePages_; }

  // View modes: 1 one page and 3 two pages at a time (the discrete modes), 2 and 4 the
  // continuous ones. The view lays its pages out in one continuous column; until it lays them
  // out by mode, SetViewModeForTesting makes it answer as `mode` showing `shownPages`.
  int GetViewMode() const { return viewMode_; }
  bool IsPageByPageMode() const { return viewMode_ == 1 || viewMode_ == 3; }
  // Whether the page is shown: in sight after the last update, or one of the discrete mode's.
  bool IsPageVisible(quint32 pageNumber) const;
  void SetViewModeForTesting(int mode, const QSet<quint32>& shownPages);
  // While false, the wheel does not scroll the view.
  void SetScrollingEnabled(bool enabled);
  bool IsScrollingEnabled() const { return scrollingEnabled_; }

 public slots:
  // Scrolls the page's top into sight and makes it current.
  void GoToPage(quint32 pageNumber, bool notify = true);
  // Scrolls so that `point` (page units) of the page is in the middle of the view, as far as
  // the scroll bars go; the current page is left as it is.
  void ScrollToPagePoint(quint32 pageNumber, const QPointF& point);

 signals:
  void CurrentPageNoChanged(quint32 pageNumber);
  void RendererException(Velmora::Kax::Error error);
  void RendererException(Velmora::Mosk::Error error);
  void RendererException(Velmora::Fenn::Error error);

 protected:
  MainDocViewPageItem* PageItem(quint32 pageNumber) const;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private slots:
  void OnRendererPageFinished(quint32 pageNumber, QImage image, Velmora::Kax::IPage* page,
                              Velmora::Kax::RenderJob job);
  void UpdateVisiblePages();

 private:
  RenderJob JobFor(MainDocViewPageItem* item) const;
  // The scene as wide as the viewport (or the page column when that is wider), the column in
  // its middle.
  void FitSceneToViewport();

  IReadOnlyDoc* document_;
  Renderer* renderer_;
  int viewKind_;
  ModeManager* modeManager_;
  QGraphicsScene* scene_;
  QGraphicsView* graphicsView_;
  QVector<MainDocViewPageItem*> pageItems_;
  QSet<quint32> visiblePages_;
  quint32 currentPageNo_ = 1;
  double columnWidth_ = 0;
  double sceneHeight_ = 0;
  static constexpr double kPageMargin = 5.0;
  static constexpr double kPageSpacing = 2.0;
  int viewMode_ = 2;
  QSet<quint32> discretePagesShown_;
  bool scrollingEnabled_ = true;
  QObject* scrollingBlocker_ = nullptr;
};

}  // namespace Velmora::Kax
