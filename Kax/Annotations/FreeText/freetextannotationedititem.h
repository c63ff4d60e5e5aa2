#pragma once
// The text box of a free text annotation on the page: its border in the annotation's line
// colour, width and dash, eight grips in the scene item's edit state to move or resize the box
// (a blue box preview follows the mouse and stays on the page), and a live text editor in a
// graphics proxy that a double click turns into a text field. It changes nothing itself: a
// finished move or resize leaves as RectChanged, a finished edit as TextChanged (or, for a new
// box left without words, as LeftWithoutWords).
#include <QGraphicsObject>
#include <QTextEdit>

#include "Kax/Annotations/annotation.h"

class QGraphicsProxyWidget;

namespace Velmora::Kax {

class AnnotationViewItem;
class FreeTextAnnotation;
class FreeTextAnnotationEditAreaPrediction;

class TextEditWidget : public QTextEdit {
  Q_OBJECT

 public:
  explicit TextEditWidget(QWidget* parent = nullptr) : QTextEdit(parent) {}

  // Set while the user types into the box.
  bool IsEditing() const { return editing_; }
  void SetEditing(bool editing) { editing_ = editing; }

 signals:
  void Clicked();
  void FocusOut(QFocusEvent* event);
  void LostInputFocus();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  bool editing_ = false;
  QPoint pressPosition_{0, 0};
};

class FreeTextAnnotationEditAreaItem : public QGraphicsObject {
  Q_OBJECT

 public:
  FreeTextAnnotationEditAreaItem(FreeTextAnnotation* annotation, QGraphicsItem* parent);
  ~FreeTextAnnotationEditAreaItem() override;

  // The grip codes or-ed: 1 left, 2 right, 4 top, 8 bottom.
  int GripsAt(const QPointF& position) const;
  void SetEditAreaSize(qreal width, qreal height);
  // Puts the keyboard focus into the box's text editor: what is typed goes into the box, and is
  // handed on when the editor loses the focus.
  void StartEditing();
  // StartEditing for a box just made: when this first editing ends without words (nothing, or
  // only spaces), LeftWithoutWords is sent in place of TextChanged.
  void StartEditingNewBox();
  void UpdateStyleSheet();
  QRectF GetBox() const { return QRectF(x_, y_, width_, height_); }
  TextEditWidget* GetTextEdit() const { return textEdit_; }
  QGraphicsProxyWidget* GetProxy() const { return proxy_; }
  FreeTextAnnotationEditAreaPrediction* GetBoxPreview() const { return boxPreview_; }
  // Set while the item shows the file's own appearance: the area then draws nothing of its own.
  void SetDrawnByFile(bool drawn) { drawnByFile_ = drawn; }
  // The text box is shown only while the annotation is being edited; otherwise the area draws
  // the words itself.
  void ShowTextBox(bool shown);

  // Written directly by the scene item before UpdateStyleSheet.
  QColor lineColor;
  QColor fillColor;
  QColor textColor;
  qreal lineWidth = 1;
  qreal opacity = 1;

  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 signals:
  void Clicked(QGraphicsSceneMouseEvent* event);
  void FocusOut(QFocusEvent* event);
  void RectChanged(QRectF rect);
  void TextChanged(QString text);
  // The first editing of a new box ended without words.
  void LeftWithoutWords();

 public slots:
  void SetContentText(QString text);
  void SetLineDashPattern(Velmora::Kax::DashPattern pattern);
  void SetPenThickness(qreal width);
  void SetFocus();
  void EmitTextChanged();

 protected:
  void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Whether the scene item takes gestures: editable and in its edit state.
  bool TakesGestures() const;
  // The page item's rectangle in the box preview's coordinates.
  QRectF PageRectInPreview() const;
  // The text editor's size: the box's, its sides swapped for a box turned a quarter.
  QSizeF EditorSize() const;
  // Turns the editor with the box (Rotate), so that its words run as the page shows them.
  void TurnEditor();

  TextEditWidget* textEdit_ = nullptr;
  QGraphicsProxyWidget* proxy_ = nullptr;
  int grips_ = 0;
  QPointF pressPosition_;
  DashPattern dashPattern_;
  qreal gripRadius_ = 4;
  qreal x_ = 0;
  qreal y_ = 0;
  qreal width_ = 0;
  qreal height_ = 0;
  FreeTextAnnotationEditAreaPrediction* boxPreview_ = nullptr;
  FreeTextAnnotation* annotation_;
  AnnotationViewItem* sceneItem_;
  bool drawnByFile_ = false;
  // Set by StartEditingNewBox until that editing ends.
  bool newBox_ = false;
  // The box's Rotate: 0, 90, 180 or 270 degrees counterclockwise.
  int rotation_ = 0;
  // The font size the file gives (page units) and the words shown outside editing.
  qreal fontSize_ = 12;
  QString text_;
};

}  // namespace Velmora::Kax
