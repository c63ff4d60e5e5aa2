#pragma once
// The graphics item of one page in the main document view. Its mouse and key input goes to the
// handlers of the document's interaction mode; it owns one handler of each kind and switches
// among them.
#include <QPainterPath>

#include "Kax/Views/basicpageitem.h"
#include "Kax/documentinteraction.h"

namespace Velmora::Kax {

class AbstractPageItemKeyHandler;
class AcroFormPageItemMouseHandler;
class AnnotationPageItemMouseHandler;
class CECPageItemMouseHandler;
class CustomGraphicsPathItem;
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

  // A rectangle of item coordinates in page units.
  QRectF MapRectToPage(const QRectF& rect) const;

  // Images the render thread drew and images set directly; either tells a conversion page
  // that it has been drawn.
  void SetImage(QImage image, IPage* page, RenderJob job) override;
  void SetImage(const QImage& image);

  // The snapshot rectangle in item coordinates, filled on the page; a zero rectangle hides it.
  void SetSnapshotSelection(const QRectF& rect);
  QRectF GetSnapshotSelection() const;

  // The conversion selection drawn over the page: the page's committed selection and the band
  // of a drag in progress, as one filled region.
  CustomGraphicsPathItem* GetConversionSelectionOutline() const { return conversionOutline_; }
  CustomGraphicsPathItem* GetSnapshotOutline() const { return snapshotOutline_; }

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

 public slots:
  // The band of a drag in progress, in item coordinates. A page that takes free areas (one read
  // through OCR) shows the band itself, any other page the tokens it meets.
  void SetInteractiveConversionSelection(const QRectF& rect);
  void ClearInteractiveConversionSelection();
  void SetConversionSelectionVisible(bool visible);
  // Rebuilds the committed part of the outline from the page's selection.
  void OnPageConversionSelectionChanged();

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
  // The page's kind and tokens are known once it is drawn: whether it goes through OCR, and a
  // whole-page selection drawn as its tokens.
  void AfterImageSet();

  CustomGraphicsPathItem* conversionOutline_;
  CustomGraphicsPathItem* snapshotOutline_;
  QPainterPath committedConversionPath_;
  QPainterPath interactiveConversionPath_;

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
