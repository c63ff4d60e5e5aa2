#pragma once
// Form-field editing in one document view, as far as the pages' mouse handlers reach it: the
// page being edited, the placement of a new field of a chosen kind, and the page's context
// menu.
#include <QGraphicsObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QPoint>
#include <QPointF>
#include <QRectF>

#include "Kax/documentinteraction.h"

namespace Velmora::Kax {

class CheckBoxGroupControler;
class FormFieldsControler;
class IReadOnlyDoc;
class MainDocView;
class ProxyFormFieldItem;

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
  // Requests of the page controllers, kept until their commands exist.
  struct MoveRequest {
    quint32 page;
    qreal dx;
    qreal dy;
    QList<quint32> indexes;
  };
  struct ResizeRequest {
    quint32 page;
    quint32 index;
    QRectF rect;
  };
  QList<MoveRequest> GetMoveRequests() const { return moves_; }
  QList<ResizeRequest> GetResizeRequests() const { return resizes_; }
  QList<QPoint> GetFieldContextMenuRequests() const { return fieldContextMenus_; }
  int GetPropertiesDialogRequests() const { return propertiesDialogs_; }

  // Makes the field items of every page (images to come from the render thread); a library
  // error is logged per page and the next page goes on.
  void InsertFormFields(IReadOnlyDoc* document);

  // The check box and radio button items of one field name, kept together; a group left empty
  // goes. Removing an item deletes it and its background.
  void RegisterCheckBox(const QString& name, ProxyFormFieldItem* item);
  void RemoveCheckBox(const QString& name, ProxyFormFieldItem* item);
  void RegisterRadioButton(const QString& name, ProxyFormFieldItem* item);
  void RemoveRadioButton(const QString& name, ProxyFormFieldItem* item);
  // Null when no check box bears the name.
  CheckBoxGroupControler* GetCheckBoxGroup(const QString& name) const { return checkBoxGroups_.value(name); }
  QList<ProxyFormFieldItem*> GetRadioButtonGroup(const QString& name) const { return radioGroups_.value(name); }
  // A name ending in digits marks that number as used for new-field names.
  void RegisterFieldName(const QString& name);
  bool IsFieldNumberUsed(quint32 number) const { return usedNumbers_.contains(number); }
  quint32 GetNextFieldNumber() const { return nextNumber_; }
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
  void ShowFormFieldContextMenu(QPoint screenPoint);
  void ShowPropertiesDialog();
  void FormFieldHasToResize(quint32 page, quint32 index, QRectF rect);
  void FormFieldsHaveToMove(quint32 page, qreal dx, qreal dy, QList<quint32> indexes);
  // Every check box item of the name renders and shows its appearance anew.
  void UpdateCheckBoxGroup(QString name);
  void OnInteractionModeChanged(Velmora::Kax::DocumentInteractionMode mode,
                                Velmora::Kax::DocumentInteractionSubMode subMode);

 private:
  MainDocView* view_;
  int pendingType_ = kNoFieldType;
  FormFieldsControler* active_ = nullptr;
  AddFormsOperationsLayer* layer_;
  QList<PlacedField> placed_;
  QList<QPoint> contextMenus_;
  QList<QPoint> fieldContextMenus_;
  QList<MoveRequest> moves_;
  QList<ResizeRequest> resizes_;
  int propertiesDialogs_ = 0;
  QMap<QString, CheckBoxGroupControler*> checkBoxGroups_;
  QMap<QString, QList<ProxyFormFieldItem*>> radioGroups_;
  QSet<quint32> usedNumbers_;
  quint32 nextNumber_ = 1;
  DocumentInteractionMode mode_ = DocumentModeNoDocument;
  DocumentInteractionSubMode subMode_ = DocumentSubModeNoDocument;
};

}  // namespace Velmora::Kax
