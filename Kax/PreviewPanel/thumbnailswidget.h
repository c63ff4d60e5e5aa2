#pragma once
// The thumbnail page of the preview panel: an options button with a menu of thumbnail sizes on
// top and, below it, the thumbnail view of the current document (a spacer while there is none).
#include <QPointer>
#include <QWidget>

#include "Kax/PreviewPanel/thumbnailviewarea.h"
#include "Kax/Wrappers/cectypes.h"

class QAction;
class QMenu;
class QSpacerItem;
class QVBoxLayout;

namespace Velmora::Kax {

class BasicDocView;
class IReadOnlyDoc;
class ModeManager;
class PixmapButton;
class ThumbnailViewArea;

class ThumbnailsWidget : public QWidget {
  Q_OBJECT

 public:
  explicit ThumbnailsWidget(ModeManager* modeManager, QWidget* parent = nullptr);
  ~ThumbnailsWidget() override;

  // Makes a new thumbnail view for `document` (none for null); the previous view goes at
  // once. The view lays its pages out in the next turn of the event loop. The view also goes
  // when its document is deleted first.
  void SetDocument(IReadOnlyDoc* document);
  // The thumbnail view follows the main view's current page.
  void ConnectView(BasicDocView* mainView);

  IReadOnlyDoc* GetDocument() const { return document_; }
  ThumbnailViewArea* GetView() const { return view_; }
  QMenu* GetMenu() const { return menu_; }
  QAction* GetReduceAction() const { return reduceAction_; }
  QAction* GetEnlargeAction() const { return enlargeAction_; }
  PixmapButton* GetMenuButton() const { return button_; }

 signals:
  void CurrentPageChanged(quint32 pageNo);
  void CopyCECStructureOnPageRange(quint32 sourcePage, quint32 firstPage, quint32 lastPage);
  void CECExcludePageFromRange(Velmora::Kax::CEC::PageRange range);

 private:
  // Deletes the thumbnail view, if any, and puts the spacer in its place.
  void DropView();

  QMenu* menu_;
  QAction* reduceAction_;
  QAction* enlargeAction_;
  IReadOnlyDoc* document_ = nullptr;
  QPointer<ThumbnailViewArea> view_;
  // The connection to the shown document's destruction.
  QMetaObject::Connection documentWatch_;
  ModeManager* modeManager_;
  QSpacerItem* spacer_;
  // Whether the spacer stands in the layout (the layout then owns it).
  bool spacerPlaced_ = false;
  QVBoxLayout* layout_;
  PixmapButton* button_;
};

}  // namespace Velmora::Kax
