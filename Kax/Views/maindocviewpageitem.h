#pragma once
// The graphics item of one page in the main document view: the stage of the editors. It holds
// ten layer items for their scene items, shown, hidden, enabled and disabled with the
// document's interaction mode, and passes its mouse and key input to the handlers of that mode;
// it owns one handler of each kind and switches among them. Item coordinates are pixels at
// zoom 1; the Map operations convert between them and page units.
#include <QPainterPath>

#include "Kax/ModeManager/documentinteraction.h"
#include "Kax/Views/basicpageitem.h"

class QGraphicsRectItem;

namespace Velmora::Kax {

class AbstractPageItemKeyHandler;
class AcroFormPageItemKeyHandler;
class AcroFormPageItemMouseHandler;
class AnnotationPageItemMouseHandler;
class CECPageController;
class CECPageItemMouseHandler;
class CustomGraphicsPathItem;
class FormFieldsControler;
class IPage;
class LayerItem;
class MainDocView;
class MainFormFieldsControler;
class NoOpPageItemKeyHandler;
class NoOpPageItemMouseHandler;
class PageEditingController;
class TokenEditMouseHandler;

class MainDocViewPageItem : public BasicPageItem {
  Q_OBJECT

 public:
  // The layers by kind; kind 1 is none.
  enum LayerKind {
    AnnotationLayer = 0,
    ConversionSelectionLayer = 2,
    ContentEditingLayer = 3,
    CECLayer = 4,
    CECTableLayer = 5,
    FormFieldLayer = 6,
    FormFieldGroupLayer = 7,
    FormFieldHoverLayer = 8,
    FormFieldRubberBandLayer = 9,
    SnapshotLayer = 10,
  };
  static constexpr int kLayerKinds = 11;

  MainDocViewPageItem(IPage* page, BasicDocView* view, QGraphicsItem* parent = nullptr);

  // Null for kind 1 and for kinds outside 0..10.
  LayerItem* GetLayerItem(int kind) const;
  MainDocView* GetMainDocView() const;
  CECPageController* GetCECPageController() const { return cecPageController_; }
  // The page-content editing of this page.
  PageEditingController* GetPageEditingController() const { return pageEditingController_; }

  // Item coordinates (pixels at zoom 1) and page units; the zoom and the rotation are the
  // item's transformation and take no part.
  QRectF MapRectToPage(const QRectF& rect) const;
  double MapLengthXToPage(double length) const;
  double MapLengthYToPage(double length) const;
  double MapLengthXFromPage(double length) const;
  double MapLengthYFromPage(double length) const;
  QPainterPath::Element MapPathElementToPage(const QPainterPath::Element& element) const;
  QPainterPath::Element MapPathElementFromPage(const QPainterPath::Element& element) const;
  // A curve element without its two data elements after it is left out.
  QPainterPath MapPathToPage(const QPainterPath& path) const;
  QPainterPath MapPathFromPage(const QPainterPath& path) const;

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
  // The band of a drag in progress as the conversion layer holds it; hidden.
  QGraphicsRectItem* GetRubberBand() const { return rubberBand_; }

  // The search match in item coordinates, the item's highlight; the caller repaints the item.
  void SetSearchHighlight(const QRectF& rect) { SetHighlightRect(rect); }
  void ClearSearchHighlight() { ClearHighlightRect(); }
  QRectF GetSearchHighlight() const { return GetHighlightRect(); }

  // Shows and enables the layers of the mode, tells the page's form-field controller and picks
  // the handlers: form fields, annotations or content editing in PDF editing, the custom
  // spreadsheet's in that sub-mode, the do-nothing ones otherwise. A combination the pages do
  // not know changes nothing.
  void SetInteractionMode(DocumentInteractionMode mode, DocumentInteractionSubMode subMode);
  NoOpPageItemMouseHandler* GetMouseHandler() const { return mouseHandler_; }
  // 0 annotation, 1 custom spreadsheet, 3 content editing; null otherwise.
  NoOpPageItemMouseHandler* GetMouseHandler(int kind) const;
  AbstractPageItemKeyHandler* GetKeyHandler() const { return keyHandler_; }
  AcroFormPageItemKeyHandler* GetAcroFormKeyHandler() const { return acroFormKeyHandler_; }
  AcroFormPageItemMouseHandler* GetAcroFormMouseHandler() const { return acroFormHandler_; }
  AnnotationPageItemMouseHandler* GetAnnotationMouseHandler() const { return annotationHandler_; }
  CECPageItemMouseHandler* GetCECMouseHandler() const { return cecHandler_; }
  TokenEditMouseHandler* GetTokenEditMouseHandler() const { return tokenEditHandler_; }

  // The page's form-field controller (none on a text page), and the view's, which the view
  // hands over.
  FormFieldsControler* GetFormFieldsControler() const { return formFieldsControler_; }
  MainFormFieldsControler* GetMainFormFieldsControler() const { return mainFormFieldsControler_; }
  void SetMainFormFieldsControler(MainFormFieldsControler* controler) {
    mainFormFieldsControler_ = controler;
  }

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  // Where the last press on the item was, in item coordinates.
  QPointF GetLastPressPosition() const { return lastPressPosition_; }

 public slots:
  // The band of a drag in progress, in item coordinates. A page that takes free areas (one read
  // through OCR) shows the band itself, any other page the tokens it meets.
  void SetInteractiveConversionSelection(const QRectF& rect);
  void ClearInteractiveConversionSelection();
  void SetConversionSelectionVisible(bool visible);
  // Rebuilds the committed part of the outline from the page's selection.
  void OnPageConversionSelectionChanged();
  // Clears the page's conversion selection.
  void ClearSelection();
  void RotationChanged() {}

 signals:
  void PageIsPressed();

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

  LayerItem* layers_[kLayerKinds] = {};
  CustomGraphicsPathItem* conversionOutline_;
  QGraphicsRectItem* rubberBand_;
  CustomGraphicsPathItem* snapshotOutline_;
  QPainterPath committedConversionPath_;
  QPainterPath interactiveConversionPath_;

  NoOpPageItemMouseHandler* noOpHandler_;
  AcroFormPageItemMouseHandler* acroFormHandler_;
  AnnotationPageItemMouseHandler* annotationHandler_;
  CECPageItemMouseHandler* cecHandler_;
  TokenEditMouseHandler* tokenEditHandler_;
  NoOpPageItemKeyHandler* noOpKeyHandler_;
  AcroFormPageItemKeyHandler* acroFormKeyHandler_;
  NoOpPageItemMouseHandler* mouseHandler_;
  AbstractPageItemKeyHandler* keyHandler_;
  CECPageController* cecPageController_;
  PageEditingController* pageEditingController_;
  FormFieldsControler* formFieldsControler_ = nullptr;
  MainFormFieldsControler* mainFormFieldsControler_ = nullptr;
  QPointF lastPressPosition_;
};

}  // namespace Velmora::Kax
