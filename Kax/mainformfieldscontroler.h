#pragma once
// Form-field editing in one document view, as far as the pages' mouse handlers reach it: the
// page being edited, the placement of a new field of a chosen kind, and the page's context
// menu.
#include <QGraphicsObject>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointF>

#include "Kax/documentinteraction.h"

namespace Velmora::Kax {

class FormFieldsControler;
class IReadOnlyDoc;
class MainDocView;

// The placement rectangle and its two guide lines.
class AddFormsOperationsLayer : public QGraphicsObject {
  Q_OBJECT

 public:
  AddFormsOperationsLayer();

  void SetItemsVisible(bool rectangle, bool vertical, bool horizontal);
  bool IsRectangleVisible() const;
  bool IsVerticalVisible() const;
  bool IsHorizontalVisible() const;

  QRectF boundingRect() const override { return QRectF(); }
  void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

 private:
  QGraphicsItem* rectangle_;
  QGraphicsItem* vertical_;
  QGraphicsItem* horizontal_;
};

class MainFormFieldsControler : public QObject {
  Q_OBJECT

 public:
  // The kind code of no pending placement.
  static constexpr int kNoFieldType = 6;

  explicit MainFormFieldsControler(MainDocView* view);

  // True while a new field waits to be placed.
  bool IsAddingFormField() const { return pendingType_ != kNoFieldType; }
  FormFieldsControler* GetActiveFormFieldsControler() const { return active_; }
  AddFormsOperationsLayer* GetAddFormsOperationLayer() const { return layer_; }

  // A placed field: its two points in the page item's coordinates, (0, 0) as the second
  // after a click.
  struct PlacedField {
    int type;
    QPointF press;
    QPointF end;
  };
  QList<PlacedField> GetPlacedFields() const { return placed_; }
  QList<QPoint> GetContextMenuRequests() const { return contextMenus_; }

  // Makes the page controllers of the document's fields; the pages' items exist already.
  void InsertFormFields(IReadOnlyDoc* document);
  // The document's mode as the view last passed it on; (1, 2048) before the first change.
  DocumentInteractionMode GetInteractionMode() const { return mode_; }
  DocumentInteractionSubMode GetInteractionSubMode() const { return subMode_; }

 public slots:
  // The previous active page controller is told to deactivate.
  void ManageActiveFormFieldControler(Velmora::Kax::FormFieldsControler* controler);
  void StartAddingNewTextField();
  void AddNewFormField(QPointF press, QPointF end);
  // At a screen point.
  void ShowPageContextMenu(QPoint screenPoint);
  void OnInteractionModeChanged(Velmora::Kax::DocumentInteractionMode mode,
                                Velmora::Kax::DocumentInteractionSubMode subMode);

 private:
  MainDocView* view_;
  int pendingType_ = kNoFieldType;
  FormFieldsControler* active_ = nullptr;
  AddFormsOperationsLayer* layer_;
  QList<PlacedField> placed_;
  QList<QPoint> contextMenus_;
  DocumentInteractionMode mode_ = DocumentModeNoDocument;
  DocumentInteractionSubMode subMode_ = DocumentSubModeNoDocument;
};

}  // namespace Velmora::Kax
