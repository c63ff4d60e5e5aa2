#pragma once
// The graphics item of one page in the main document view: it shows the page image the render
// thread drew, turned by the page's rotation, and maps between page units and its own pixels.
// Its mouse and key input goes to the handlers of the document's interaction mode; it owns
// one handler of each kind and switches among them.
#include <QGraphicsObject>
#include <QImage>
#include <QPainterPath>
#include <QTransform>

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

class MainDocViewPageItem : public QGraphicsObject {
  Q_OBJECT

 public:
  // `pixelsPerUnit` turns page units into pixels (user unit in inches × screen resolution).
  MainDocViewPageItem(IPage* page, double pixelsPerUnit, QGraphicsItem* parent = nullptr);

  IPage* GetPage() const { return page_; }
  // The page drawn unturned, in pixels: what a render job asks for.
  QSize GetImageSize() const { return imageSize_; }
  bool HasImage() const { return !image_.isNull(); }
  void SetImage(const QImage& image);

  // Page units (scene coordinates of the page, y downwards) to item pixels and back.
  QRectF MapRectFromPage(const QRectF& rect) const;
  QPointF MapPointToPage(const QPointF& point) const;
  QRectF MapRectToPage(const QRectF& rect) const;

  // The snapshot rectangle in item coordinates, filled on the page; a zero rectangle hides it.
  void SetSnapshotSelection(const QRectF& rect);
  QRectF GetSnapshotSelection() const;

  // The conversion selection drawn over the page: the page's committed selection and the band
  // of a drag in progress, as one filled region.
  CustomGraphicsPathItem* GetConversionSelectionOutline() const { return conversionOutline_; }
  CustomGraphicsPathItem* GetSnapshotOutline() const { return snapshotOutline_; }

  // The search match in item pixels, filled over the page; an empty rectangle shows none.
  // The caller repaints the item.
  void SetSearchHighlight(const QRectF& rect) { searchHighlight_ = rect; }
  void ClearSearchHighlight() { searchHighlight_ = QRectF(); }
  QRectF GetSearchHighlight() const { return searchHighlight_; }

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

  QRectF boundingRect() const override;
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
  IPage* page_;
  QSize imageSize_;
  QRectF bounds_;
  // Unturned image pixels to item pixels.
  QTransform imageToItem_;
  // Page units to item pixels.
  QTransform pageToItem_;
  QImage image_;
  QRectF searchHighlight_;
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
