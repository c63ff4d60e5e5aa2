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
};

}  // namespace Velmora::Kax
