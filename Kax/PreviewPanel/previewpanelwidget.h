#pragma once
// The preview panel, the left dock of the main window: a vertical tab bar over three pages
// (thumbnails, bookmarks, attachments) that share one stack. A click on the current tab or a
// page's hide button folds the dock to the tab bar; a tab click unfolds it to its former
// width. It follows the main window's current document view: the pages show that view's
// document and page requests go to that view alone.
#include <QIcon>
#include <QMetaObject>
#include <QPointer>
#include <QSize>

#include "Kax/Views/pageplace.h"
#include "Kax/Widgets/dockwidget.h"
#include "Kax/Widgets/documentswap.h"
#include "Kax/Wrappers/cectypes.h"

class QStackedWidget;

namespace Velmora::Kax {

class AttachmentsWidget;
class BookmarksWidget;
class IReadOnlyDoc;
class PreviewPanelTabBar;
class ThumbnailsWidget;

class PreviewPanelWidget : public DockWidget, public DocumentSwap {
  Q_OBJECT

 public:
  PreviewPanelWidget(ModeManager* manager, QWidget* parent = nullptr);

  void OnModeChanged(DocumentInteractionMode, DocumentInteractionSubMode) override {}
  void SwapDocument(MainDocView* previous, MainDocView* current) override;
  void SetDocument(IReadOnlyDoc* document);
  MainDocView* GetCurrentView() const { return currentView_; }
  // The size of the last resize event; (-1, -1) before the first.
  QSize GetLastSize() const { return lastSize_; }

  PreviewPanelTabBar* GetTabBar() const { return tabBar_; }
  QStackedWidget* GetStack() const { return stack_; }
  ThumbnailsWidget* GetThumbnailsPage() const { return thumbnails_; }
  BookmarksWidget* GetBookmarksPage() const { return bookmarks_; }
  AttachmentsWidget* GetAttachmentsPage() const { return attachments_; }
  // The hide button of page `index`'s header; null without that page.
  QWidget* GetHideButton(int index) const;

 signals:
  void PageChanged(quint32 pageNo);
  // A bookmark's place: the view goes there.
  void PlaceChanged(Velmora::Kax::PagePlace place);
  void CopyCECStructureOnPageRange(quint32 sourcePage, quint32 firstPage, quint32 lastPage);
  void CECExcludePageFromRange(Velmora::Kax::CEC::PageRange range);

 public slots:
  void SetCurrentStackIndex(int index);
  void HideStackPanel();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void AddPage(const QString& title, const QIcon& icon, QWidget* page);

  PreviewPanelTabBar* tabBar_;
  QStackedWidget* stack_;
  ThumbnailsWidget* thumbnails_ = nullptr;
  BookmarksWidget* bookmarks_ = nullptr;
  AttachmentsWidget* attachments_ = nullptr;
  QList<QWidget*> hideButtons_;
  int restoreWidth_ = 0;
  QPointer<MainDocView> currentView_;
  QSize lastSize_{-1, -1};
  QList<QMetaObject::Connection> viewConnections_;
};

}  // namespace Velmora::Kax
