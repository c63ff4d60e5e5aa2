#pragma once
// The graphics item of one page in the thumbnail view. It occupies a fixed square box of
// 150 × 150 units (one unit is the view's zoom in pixels) in which the page picture is fitted,
// centred and turned, with the page number written below it. It draws the selection and the
// colour of the page's custom spreadsheet page range, turns clicks into page selection, and
// offers a menu of thumbnail sizes or, in the custom spreadsheet conversion mode, the range
// operations.
#include <QColor>
#include <QMenu>
#include <memory>

#include "Kax/ModeManager/modeobjectitem.h"
#include "Kax/Views/basicpageitem.h"

class QGraphicsSimpleTextItem;

namespace Velmora::Kax {

class Action;
class ThumbnailViewArea;

class ThumbnailPageItem : public BasicPageItem, public ModeObjectItem {
  Q_OBJECT

 public:
  ThumbnailPageItem(IPage* page, BasicDocView* view, ModeManager* modeManager, QGraphicsItem* parent = nullptr);
  ~ThumbnailPageItem() override;

  // The longer side of the picture is 150·zoom − 26 pixels; the page's proportions are kept.
  QSize GetPixelSize() const override;
  // Only the picture turns; the box and the caption stay upright.
  void SetRotation(int rotation) override;
  void OnModeChanged(DocumentInteractionMode, DocumentInteractionSubMode) override {}

  // Set and cleared by the view that holds the item in its selection.
  void SetSelected(bool selected) { selected_ = selected; }
  bool IsSelected() const { return selected_; }
  // The angle the picture is drawn at, degrees clockwise.
  quint16 GetPictureRotation() const { return pictureRotation_; }
  QColor GetCECRangeBackgroundColor() const { return rangeColor_; }
  // The picture's rectangle in item units (unturned).
  QRectF GetPictureRect() const;
  QGraphicsSimpleTextItem* GetCaption() const { return caption_; }
  QMenu* GetCECMenu() const { return cecMenu_.get(); }
  QMenu* GetSizeMenu() const { return sizeMenu_.get(); }

  // The square box every thumbnail occupies, in item units.
  static QRectF BoxRect();
  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 signals:
  void CECExcludePageFromRangeSignal();
  void CopyCECStructureOnPageRange(quint32 sourcePage, quint32 firstPage, quint32 lastPage);
  void RequestThumbnailReduce();
  void RequestThumbnailEnlarge();

 public slots:
  void SetCECRangeBackgroundColor(QColor color);
  void ShowCopyCECStructureDialog();
  void EmitCECExcludePageFromRange();

 protected:
  QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
  void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

 private:
  // Whether the mode manager is in the custom spreadsheet conversion mode.
  bool InCustomSpreadsheetMode() const;
  // The owning thumbnail view.
  ThumbnailViewArea* ThumbnailView() const;
  void PlaceCaption();
  // Enables the range entries for this page and shows the menu at `screenPos`.
  void ShowCECContextMenu(const QPoint& screenPos);

  QGraphicsSimpleTextItem* caption_ = nullptr;
  quint16 pictureRotation_ = 0;
  bool selected_ = false;
  QColor rangeColor_;
  std::unique_ptr<QMenu> cecMenu_;
  std::unique_ptr<QMenu> sizeMenu_;
  Action* copyAction_ = nullptr;
  Action* excludeAction_ = nullptr;
  Action* reduceAction_ = nullptr;
  Action* enlargeAction_ = nullptr;
};

}  // namespace Velmora::Kax
