#pragma once
// The scene item of one annotation on its page item: the base of every annotation type's item.
// It keeps the annotation's border rectangle in its own coordinates (its origin at the
// annotation's top-left corner), draws the dashed selection outline in its edit state, turns a
// short left click into Clicked, forwards key presses, offers the context menu and the hover
// tooltip, and maps between page space (page units, y downwards) and its coordinates. It never
// changes its model: every change leaves it as a request signal.
//
// Handles keep five device pixels whatever the zoom: the handle size is 5 over the page
// item's scale.
#include <QGraphicsObject>
#include <QPainterPath>
#include <QPointer>
#include <functional>

#include "Kax/Annotations/annotation.h"
#include "Kax/Annotations/annotationtooltipdisplay.h"

class QAction;
class QActionGroup;
class QGraphicsSceneMouseEvent;
class QKeyEvent;
class QMenu;
class QSignalMapper;

namespace Velmora::Kax {

class AnnotationViewPrediciton;
class MainDocViewPageItem;
class PDFAction;

class AnnotationViewItem : public QGraphicsObject {
  Q_OBJECT

 public:
  // With `connectModelOnUse` the item connects to its model and to the page item's scale and
  // rotation only when ConnectForUse first runs (see SetConnectOnUse); until then a relay
  // owned by the page item passes the page item's changes on to it.
  AnnotationViewItem(Annotation* annotation, MainDocViewPageItem* pageItem, QGraphicsItem* parent,
                     bool connectModelOnUse = false);
  ~AnnotationViewItem() override;

  virtual void SetBorderRectSize(qreal width, qreal height);
  virtual AnnotationViewPrediciton* GetPrediction() { return prediction_; }
  // Emits EditStateChanged when the state changes.
  virtual void SetEditState(bool editState);
  virtual void MoveBy(qreal dx, qreal dy);
  virtual void MoveByInParent(qreal dx, qreal dy);
  virtual void EmitClicked(QGraphicsSceneMouseEvent* event);
  virtual void CreateContextMenu();

  MainDocViewPageItem* GetPageItem() const { return pageItem_; }
  Annotation* GetAnnotation() const { return annotation_; }
  bool IsEditable() const { return editable_; }
  void SetEditable(bool editable) { editable_ = editable; }
  bool IsInEditState() const { return editState_; }
  qreal GetHandleSize() const { return handleSize_; }
  QRectF GetBorderRect() const { return borderRect_; }
  QRectF GetSelectionOutline() const { return selectionOutline_; }
  QColor GetColor() const { return color_; }
  DashPattern GetBorderDashPattern() const { return borderDashPattern_; }
  qreal GetBorderLineWidth() const { return borderLineWidth_; }
  qreal GetPageRotation() const { return pageRotation_; }
  // The context menu and its status submenu, made on first use: a page of thousands of links
  // would otherwise make two menus and a dozen actions per link when it shows.
  QMenu* GetContextMenu() const;
  QMenu* GetStatusMenu() const;
  AnnotationTooltipDisplay* GetTooltip() const { return tooltip_; }

  // Page space and item coordinates; without a page item each returns its input.
  QPointF MapPointFromPdf(const QPointF& point) const;
  QRectF MapRectFromPdf(const QRectF& rect) const;
  QVector<QPointF> MapPolygonFromPdf(const QVector<QPointF>& points) const;
  QPointF MapPointToPdf(const QPointF& point) const;
  QRectF MapRectToPdf(const QRectF& rect) const;
  QVector<QPointF> MapPolygonToPdf(const QVector<QPointF>& points) const;
  // Page space and page-item pixels (scaling only).
  QPainterPath MapPathFromPdf(const QPainterPath& path) const;
  QPainterPath MapPathToPdf(const QPainterPath& path) const;

  // Moves the edges of the border rectangle.
  void AdjustBorderRect(qreal dx1, qreal dy1, qreal dx2, qreal dy2);
  // Hides the context-menu entries "Open Pop-Up Note" and "Reply", for the types that have
  // neither a pop-up note nor replies.
  void HidePopUpAndReplyEntries();
  // `connect` runs once, before the item first handles a scene event, enters its edit state,
  // is deleted by request or shows its options dialog: whoever takes the item's requests
  // connects to it then, and not to each of the tens of thousands of items a page may hold.
  void SetConnectOnUse(std::function<void(AnnotationViewItem*)> connect) { connectOnUse_ = std::move(connect); }
  // Makes the item's own connections to its model if it waited for its first use, then runs
  // the pending connection, if any.
  void ConnectForUse();
  // Whether the item still waits for its first use to connect to its model.
  bool IsModelConnectionPending() const { return modelOnUse_; }
  // Hands `action` to the action executer of the page item's view; nothing without one.
  void ExecuteInView(PDFAction* action);
  // Hides the context-menu entry "Properties ...", for the types without an options dialog.
  void HidePropertiesEntry();
  // Runs the context menu at `screenPos`; the chosen action or null.
  QAction* ExecContextMenu(const QPoint& screenPos);
  // Shows a fresh tooltip under the item, or removes it. A model whose date cannot be read
  // gets none (the failure is logged). While it shows, the pointer leaving the scene's views
  // removes it too.
  void ShowTooltip(bool show);
  // Whether hovering the item shows the annotation's text in that tooltip when it has one:
  // notes and text markups. The view shows it too where the items take no hover.
  virtual bool ShowsTextTooltip() const { return false; }
  bool eventFilter(QObject* watched, QEvent* event) override;

  QRectF boundingRect() const override;
  // The border rectangle; in the edit state the handles' margin around it too.
  QPainterPath shape() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
  // Whether the annotation is locked (its Locked flag, read once until its flags change): the
  // item then starts no drag, and its menu's Delete entry is disabled.
  bool IsLocked();
  // Whether another shown annotation item of the same layer has its border rectangle under
  // `scenePos` and takes the pointer there.
  bool AnotherItemHolds(const QPointF& scenePos) const;

 public slots:
  virtual void Replay() {}
  virtual void Delete();
  virtual void ShowPropertiesDialog() {}
  virtual void OpenPopNote() {}
  void SetStatusNone();
  void SetStatusAccept();
  void SetStatusCancelled();
  void SetStatusCompleted();
  void SetStatusRejected();
  virtual void SetBorderRect(QRectF pageRect);
  virtual void SetColor(QColor color);
  virtual void SetBorderDashPattern(Velmora::Kax::DashPattern pattern);
  virtual void SetBorderLineWidth(qreal width);
  void EmitStateChanged(int code);
  void SetState(Velmora::Kax::StickyNoteState code);
  void UpdateSensitivity();
  virtual void UpdateTotalRotation();

 signals:
  void Clicked(Velmora::Kax::AnnotationViewItem* item, QGraphicsSceneMouseEvent* event);
  void DoubleClicked(Velmora::Kax::AnnotationViewItem* item, QGraphicsSceneMouseEvent* event);
  void KeyPresssed(Velmora::Kax::AnnotationViewItem* item, QKeyEvent* event);
  void ItemMoved(Velmora::Kax::AnnotationViewItem* item, QPointF offset);
  void BoundingRectChanged(Velmora::Kax::AnnotationViewItem* item, QRectF oldRect, QRectF newRect);
  void ColorChanged(Velmora::Kax::AnnotationViewItem* item, QColor color);
  void BorderDashPatternChanged(Velmora::Kax::AnnotationViewItem* item, Velmora::Kax::DashPattern pattern);
  void BorderLineWidthChanged(Velmora::Kax::AnnotationViewItem* item, qreal width);
  void ContentTextChanged(Velmora::Kax::AnnotationViewItem* item, QString oldText, QString newText);
  void SaveContent(Velmora::Kax::AnnotationViewItem* item,
                   QMap<Velmora::Kax::AnnotationInfo, QPair<QString, QString>> changes);
  void ShowPopUp(Velmora::Kax::AnnotationViewItem* item);
  void DeleteRequested(Velmora::Kax::AnnotationViewItem* item);
  void OpenAllPopup();
  void MinimizeAllPopup();
  void StateChanged(Velmora::Kax::AnnotationViewItem* item, Velmora::Kax::StickyNoteState state);
  void EditStateChanged(bool editState);

 protected:
  // A press or a context menu in the handles' margin, outside the border rectangle, that
  // falls on the rectangle of another annotation goes on to that one: the annotation whose
  // rectangle holds the pointer is picked, the topmost first.
  bool sceneEvent(QEvent* event) override;
  // An item that is not selected is selected first (editable items only), then shows its menu.
  void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
  void hoverEnterEvent(QGraphicsSceneHoverEvent*) override {}
  void hoverMoveEvent(QGraphicsSceneHoverEvent*) override {}
  void hoverLeaveEvent(QGraphicsSceneHoverEvent*) override {}
  void mouseMoveEvent(QGraphicsSceneMouseEvent*) override {}
  void mouseDoubleClickEvent(QGraphicsSceneMouseEvent*) override {}

  // The handlers most types install: the tooltip goes on leaving, a double click is reported.
  void HideTooltipOnLeave() { ShowTooltip(false); }
  void ReportDoubleClick(QGraphicsSceneMouseEvent* event) { emit DoubleClicked(this, event); }
  // Draws the dashed blue selection outline.
  void PaintSelectionOutline(QPainter* painter) const;
  // The model's modification date; false when it cannot be read (logged under `function`).
  bool ReadModificationDate(QDateTime* date, const char* function);
  void SetPrediction(AnnotationViewPrediciton* prediction) { prediction_ = prediction; }
  // For items whose outline follows their drawn shape rather than the border rectangle.
  void SetSelectionOutline(const QRectF& outline) { selectionOutline_ = outline; }
  // Turns the item by `degrees` about its border rectangle's top-left corner: the icon items
  // stay upright on the screen however the page is turned.
  void TurnAboutTopLeft(qreal degrees);
  // Follows a turn of the page item and turns back by as much, so that the item stays upright.
  void UpdateUprightRotation();
  // Puts the preview's rectangle on the border rectangle.
  void SyncPredictionRect();
  // Reports a finished drag: emits ItemMoved with the page-space offset from the border
  // rectangle's top-left corner to the preview's, and puts the preview back.
  void EmitPredictionMove();
  QPointF GetPressPosition() const { return pressPosition_; }
  // Hides the context menu's entries that open the pop-up note and add a reply.
  void HideNoteEntries();

  void ConnectModel();
  // The connections a type adds to ConnectModel's, for the types whose items connect on first
  // use; made with ConnectModel's.
  virtual void ConnectOwnModel() {}

  // Draws the file's own normal appearance of the annotation, drawn by the library at the page
  // image's size and see-through where it draws nothing (PdfPage::RenderAppearanceLayer), on
  // the item's border rectangle, over the page and the annotations before it; false, having drawn nothing, when the annotation has no
  // appearance or the page has no image yet: the item then draws its own look.
  // The appearance is drawn as its own graphics states say (their constant alpha, blend
  // modes and groups): the annotation's CA is for the looks the items draw themselves.
  bool PaintFileAppearance(QPainter* painter);
  // Whether the annotation has a normal appearance the view can draw (asked once per change).
  bool HasFileAppearance();
  // The drawn appearance is made again at the next paint.
  void ForgetFileAppearance();

 private:
  std::function<void(AnnotationViewItem*)> connectOnUse_;
  // The model connections wait for ConnectForUse.
  bool modelOnUse_ = false;
  // Makes the context menu when it is not made yet.
  void EnsureContextMenu();
  // Starts or stops watching the scene's views' viewports for the pointer leaving them.
  void WatchViewports(bool watch);
  void UpdateSelectionOutline();
  // Hidden (F 2) and NoView (F 32) annotations are not shown on the screen.
  void ApplyViewFlags();

  qreal pageScale_ = 1;
  qreal pageRotation_ = 0;
  qreal handleSize_ = 5;
  QRectF borderRect_;
  QRectF selectionOutline_;
  qreal borderLineWidth_ = 0;
  DashPattern borderDashPattern_;
  Annotation* annotation_;
  AnnotationViewPrediciton* prediction_ = nullptr;
  QAction* openPopUpAction_ = nullptr;
  QAction* replyAction_ = nullptr;
  QAction* deleteAction_ = nullptr;
  QAction* statusNoneAction_ = nullptr;
  QAction* statusAcceptedAction_ = nullptr;
  QAction* statusCancelledAction_ = nullptr;
  QAction* statusCompletedAction_ = nullptr;
  QAction* statusRejectedAction_ = nullptr;
  QAction* openAllAction_ = nullptr;
  QAction* minimizeAllAction_ = nullptr;
  QAction* propertiesAction_ = nullptr;
  QActionGroup* statusGroup_ = nullptr;
  QMenu* menu_ = nullptr;
  QMenu* statusMenu_ = nullptr;
  QSignalMapper* statusMapper_ = nullptr;
  // Entries hidden before the menu was made.
  bool popUpAndReplyHidden_ = false;
  bool propertiesHidden_ = false;
  QColor color_;
  MainDocViewPageItem* pageItem_;
  bool editable_ = false;
  bool editState_ = false;
  QPointF pressPosition_;
  QPointer<AnnotationTooltipDisplay> tooltip_;
  // The appearance drawn for the page image whose cache key is appearanceKey_, and where it
  // lies in that image; -1 unknown, 0 none, 1 present.
  QImage appearance_;
  QRect appearancePixels_;
  // Drawn over white, to be multiplied into the page.
  bool appearanceMultiplies_ = false;
  // The annotation's rectangle in page item coordinates when the appearance was drawn.
  QRectF appearanceHome_;
  qint64 appearanceKey_ = 0;
  int hasAppearance_ = -1;
  // The Locked flag; -1 not read yet.
  int locked_ = -1;
};

}  // namespace Velmora::Kax
