#pragma once
// The thumbnail view of the preview panel: every page as a small picture in one column. It
// keeps a selection of page items, whose first element (the anchor) is the page last selected,
// and a current page that the arrow keys move and Return selects. It follows the main view's
// current page and, in the custom spreadsheet conversion mode, lets Control + click gather more
// pages of the anchor's page range for the range operations.
#include <QVector>
#include <memory>

#include "Kax/Views/basicdocview.h"
#include "Kax/Wrappers/cectypes.h"

namespace Velmora::Kax {

class ThumbnailPageItem;

class ThumbnailViewArea : public BasicDocView {
  Q_OBJECT

 public:
  ThumbnailViewArea(IReadOnlyDoc* document, std::shared_ptr<AbstractPageItemFactory> factory, int viewKind,
                    ModeManager* modeManager, QWidget* parent = nullptr);

  // Adds the item to the selection when it is a page of the anchor's page range, or takes it
  // out when it is selected and not the anchor.
  void ToggleRangeSelection(ThumbnailPageItem* item);
  const QVector<ThumbnailPageItem*>& GetSelection() const { return selection_; }
  // The page the keys move; 0 while there is none.
  quint32 GetCurrentPage() const { return currentPage_; }
  ThumbnailPageItem* GetThumbnailItem(quint32 pageNo) const;

  void OnDocumentPagesDeleted(quint32 first, quint32 last) override;

 signals:
  void SinglePageSelected(quint32 pageNo);
  void CopyCECStructureOnPageRange(quint32 sourcePage, quint32 firstPage, quint32 lastPage);
  void CECExcludePageFromRange(Velmora::Kax::CEC::PageRange range);

 public slots:
  void SelectPage(quint32 pageNo, bool byUser);
  void SelectPage(quint32 pageNo) { SelectPage(pageNo, true); }
  void JumpToPage(quint32 pageNo);
  void Reduce();
  void Enlarge();
  void EmitCECExcludePagesFromRange();

 protected:
  // Connects a thumbnail as it is made.
  void PreparePageItem(BasicPageItem* item) override;
  // Every thumbnail has the same square box, its picture turned inside it.
  QRectF PageItemBounds(IPage* page) const override;
  int PageItemRotation(IPage*) const override { return 0; }
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void ClearSelection();

  QVector<ThumbnailPageItem*> selection_;
  quint32 currentPage_ = 0;
};

}  // namespace Velmora::Kax
