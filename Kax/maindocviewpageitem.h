#pragma once
// The graphics item of one page in the main document view. Its mouse and key input goes to the
// handlers of the document's interaction mode; it owns one handler of each kind and switches
// among them.
#include "Kax/Views/basicpageitem.h"
#include "Kax/documentinteraction.h"

namespace Velmora::Kax {

class AbstractPageItemKeyHandler;
class AcroFormPageItemMouseHandler;
class AnnotationPageItemMouseHandler;
class CECPageItemMouseHandler;
class FormFieldsControler;
class IPage;
class MainFormFieldsControler;
class NoOpPageItemKeyHandler;
class NoOpPageItemMouseHandler;
class TokenEditMouseHandler;

class MainDocViewPageItem : public BasicPageItem {
  Q_OBJECT

 public:
  MainDocViewPageItem(IPage* page, BasicDocView* view, QGraphicsItem* parent = nullptr);

  // The snapshot rectangle in item coordinates, outlined on the page; a zero rectangle hides it.
  void SetSnapshotSelection(const QRectF& rect);
  QRectF GetSnapshotSelection() const { return snapshotSelection_; }

  // The search match in item coordinates, the item's highlight; the caller repaints the item.
  void SetSearchHighlight(const QRectF& rect) { SetHighlightRect(rect); }
  void ClearSearchHighlight() { ClearHighlightRect(); }
  QRectF GetSearchHighlight() const { return GetHighlightRect(); }

  // Picks the handlers of the mode: form fields, annotations or content editing in PDF
  // editing, the custom spreadsheet's in that sub-mode, the do-nothing ones otherwise.
  void SetInteractionMode(DocumentInteractionMode mode, DocumentInteractionSubMode subMode);
  NoOpPageItemMouseHandler* GetMouseHandler() const { return mouseHandler_; }
  AbstractPageItemKeyHandler* GetKeyHandler() const { return keyHandler_; }
  AcroFormPageItemMouseHandler* GetAcroFormMouseHandler() const { return acroFormHandler_; }
  AnnotationPageItemMouseHandler* GetAnnotationMouseHandler() const { return annotationHandler_; }
  CECPageItemMouseHandler* GetCECMouseHandler() const { return cecHandler_; }
  TokenEditMouseHandler* GetTokenEditMouseHandler() const { return tokenEditHandler_; }

  // The page's form-field controller, and the view's, which the view hands over.
  FormFieldsControler* GetFormFieldsControler() const { return formFieldsControler_; }
  MainFormFieldsControler* GetMainFormFieldsControler() const { return mainFormFieldsControler_; }
  void SetMainFormFieldsControler(MainFormFieldsControler* controler) {
    mainFormFieldsControler_ = controler;
  }

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 protected:
  void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
  void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
  void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
  void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  QRectF snapshotSelection_;

  NoOpPageItemMouseHandler* noOpHandler_;
  AcroFormPageItemMouseHandler* acroFormHandler_;
  AnnotationPageItemMouseHandler* annotationHandler_;
  CECPageItemMouseHandler* cecHandler_;
  TokenEditMouseHandler* tokenEditHandler_;
  NoOpPageItemKeyHandler* noOpKeyHandler_;
  NoOpPageItemMouseHandler* mouseHandler_;
  AbstractPageItemKeyHandler* keyHandler_;
  FormFieldsControler* formFieldsControler_;
  MainFormFieldsControler* mainFormFieldsControler_ = nullptr;
};

}  // namespace Velmora::Kax
