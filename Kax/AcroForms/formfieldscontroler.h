#pragma once
// The form fields of one page of the main view: one scene item per field of the page, in field
// order, each with its background (the appearance images), drag frame and hover border, kept in
// step with the page after every editing step; the appearance images the render thread sends;
// whether the page is the one being edited, and the rubber-band selection of fields.
#include <QGraphicsRectItem>
#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPoint>
#include <QRectF>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <utility>

#include "Kax/Wrappers/pdfpage.h"
#include "pdf/string.h"

namespace Velmora::Kax {

class AcroFormField;
class EditHoverIndicatorBorder;
class PredictionGroupItem;
class FormFieldsPrediction;
class MainDocViewPageItem;
class MainFormFieldsControler;
class PdfPage;
class ProxyFormFieldItem;

class FormFieldsControler : public QObject {
  Q_OBJECT

 public:
  // What a drag frame hands over on a press: the button, whether a resize handle was hit, the
  // keyboard modifiers, the frame's selected mark at the press, the frame, and its origin and the press point in its
  // parent's coordinates (both null for a handle).
  struct FramePress {
    Qt::MouseButton button;
    Qt::KeyboardModifiers modifiers;
    bool resize;
    bool wasSelected;
    FormFieldsPrediction* frame;
    QPointF origin;
    QPointF press;
  };

  explicit FormFieldsControler(MainDocViewPageItem* pageItem);

  MainDocViewPageItem* GetPageItem() const { return pageItem_; }
  // Null on a page that is no PDF page.
  PdfPage* GetPdfPage() const { return page_; }
  quint32 GetPageNumber() const { return pageNumber_; }

  // Stores the per-view controller and connects the five value signals to its slots (those to
  // an earlier one go).
  void SetMainControler(MainFormFieldsControler* controler);
  MainFormFieldsControler* GetMainControler() const { return mainControler_; }
  // One item for every field of the page, from field 0. A field without a model, or one that
  // cannot be read or shown, gets a placeholder item (no images), so that item i is always
  // field i; the names of the failed ones are kept for TakeLoadFailures. With `skipRendering`
  // the images come later from the render thread. A page whose field list cannot be read
  // passes the library's error to the caller.
  void CreateFieldItems(bool skipContent, bool skipRendering);
  // The fields CreateFieldItems could not make, by name (or place), emptied by the call.
  QStringList TakeLoadFailures() { return std::exchange(loadFailures_, QStringList()); }
  int GetItemCount() const { return int(items_.size()); }
  ProxyFormFieldItem* GetItem(quint32 index) const;
  // The item after `index` in the list, after the last the first, takes the keyboard focus.
  void FocusNextItem(quint32 index);
  FormFieldsPrediction* GetFrame(quint32 index) const;
  EditHoverIndicatorBorder* GetHoverBorder(quint32 index) const;
  FormFieldsPrediction* GetCurrentFrame() const { return currentFrame_; }
  QList<quint32> GetSelectedIndexes() const { return selectedIndexes_; }
  bool IsActive() const { return active_; }
  void SetActive(bool active) { active_ = active; }

  // The sub-mode the page item passes on at each mode change (2 outside form editing); 0 until
  // the first change.
  // Passed to every item; the selection is cleared.
  void SetInteractionSubMode(int subMode);
  int GetInteractionSubMode() const { return interactionSubMode_; }

  // Bare rectangles that a rubber band selects besides the fields' frames (positions in
  // GetSelection), for pages whose fields have no items.
  void AddField(const QRectF& rect) { fields_.append(rect); }
  QList<int> GetSelection() const { return selection_; }
  // Every selected frame loses its marks; the selection is emptied.
  void ClearSelection();
  // Starts a rubber band, empty and shown.
  void BeginRectSelection();
  // The band from `start` to `current`, clipped to the page.
  void UpdateSelectionRect(const QPointF& start, const QPointF& current);
  // With `select`, the fields the band touches become the selection; either way the band is
  // hidden and reset.
  void SelectItemsInRect(bool select);

  bool IsRubberBandShown() const;
  QRectF GetRubberBand() const;
  QGraphicsRectItem* GetRubberBandItem() const { return rubberBandItem_; }

  // Selection by a press on a drag frame; a page controller that is not active first asks to
  // become the active one.
  void HandleFramePress(const FramePress& press);
  // Scrolling off, the selected frames ride in the group item from `press` (parent
  // coordinates); the group item follows the pointer only when armed.
  void BeginGroupDrag(bool armed, const QPointF& press, const QRectF& selectionRect);
  // The frames return to their places; an armed drag that moved asks to move the fields, one
  // that did not keeps only the current field selected.
  void EndGroupDrag(bool armed, bool moved);
  PredictionGroupItem* GetGroupItem() const { return groupItem_; }

  // Requests that become undoable commands in the per-view controller.
  void RequestResize(quint32 index, const QRectF& rect);
  void RequestCheckBoxStateChange(quint32 index);
  // The user's fills, each to become one undoable command: a radio button turned on or off
  // (`group` its field's fully qualified name), a drop-down's or single-choice list's new export
  // value, a list's new export values, a text field's new text.
  void RequestRadioButtonStateChange(bool checked, quint32 index, const QString& group);
  void RequestSingleChoiceChange(quint32 index, const QString& value);
  void RequestMultiChoiceChange(quint32 index, const QStringList& values);
  void RequestTextChange(quint32 index, const QString& text);
  void RequestPropertiesDialog();
  void RequestFormFieldContextMenu(const QPoint& screenPos);

  // Require a current frame.
  quint32 GetCurrentIndex() const;
  QRectF GetCurrentRectInPageUnits() const;
  ProxyFormFieldItem* GetCurrentItem() const;
  // The union of the selected frames, in item pixels or page units.
  QRectF GetSelectionBoundingRect(bool inPageUnits) const;
  QRectF GetPageRectInPageUnits() const;
  // Start and step in page units through the out-values; the indexes of the frames between the
  // first and the last by centre. Require two selected frames.
  QList<quint32> GetHorizontalDistribution(double& start, double& step);
  QList<quint32> GetVerticalDistribution(double& start, double& step);

  int GetPageRotation() const;
  void SetViewScrollingEnabled(bool enabled);
  // Every frame and item accepts the left, right and middle buttons, or none; fixed frames and
  // their items none.
  void SetMouseEnabled(bool enabled);
  // The band as it was when SelectItemsInRect last ran.
  QRectF GetLastSelectionRect() const { return lastSelectionRect_; }

 public slots:
  // Each entry to the item of its index, as far as both reach.
  void PaintFormFields(const Velmora::Kax::ImageVector& images);
  // dx, dy in page units, y upwards.
  void UpdateViewAfterFormFieldsMoving(qreal dx, qreal dy, QList<quint32> indexes);
  // Renders the field again and sets its item's geometry.
  void UpdateViewAfterFormFieldResizing(quint32 index);
  // Added: an item at the end, rendered at once, optionally the selection's current field.
  // Not added (undone): its item goes.
  void UpdateViewAfterNewFormFieldIsAdded(bool added, bool select, quint32 index);
  // Deleted: the items go (indexes ascending). Not deleted (undone): the items come back at
  // their indexes, rendered at once.
  void UpdateViewAfterFormFieldsDeleting(bool deleted, QList<quint32> indexes);
  void UpdateFormFieldsAfterAligningOperation(QList<quint32> indexes);
  // The check box already shows the state the library holds after an undo or redo.
  void UpdateViewAfterCheckBoxChangingState(quint32) {}
  void UpdateFormFieldsAfterSetToSizeOperation(QList<quint32> indexes);
  void UpdateViewAfterFormFieldSetAsRequired(quint32 index, int kind, bool requiredChanged, bool nameChanged);
  void UpdateViewAfterPropertiesEditing(bool& repaint, quint32 index, QMap<QString, QVariant>& properties);

 signals:
  void SelectionChangedSignal();
  void FormFieldsHaveToMoveSignal(quint32 page, qreal dx, qreal dy, QList<quint32> indexes);
  void FormFieldHasToResizeSignal(quint32 page, quint32 index, QRectF rect);
  void CheckBoxHasToChangeStateSignal(quint32 page, quint32 index);
  void RadioButtonHasToChangeStateSignal(bool checked, quint32 page, quint32 index, quint32 extra,
                                         QString group);
  void SingleChoiceHasToChangeCurrentSelection(quint32 page, quint32 index, QString value);
  void MultiChoiceHasToChangeCurrentSelectionSignal(quint32 page, quint32 index, QStringList values);
  void TextEditHasToChangeTextSignal(quint32 page, quint32 index, Velmora::Mosk::WString text);
  void ShowFormFieldContextMenuSignal(QPoint screenPos);
  void ShowPropertiesDialogSignal();

 private:
  // The item, frame and hover border of field `index` of `model` (null: a placeholder, placed
  // on `placeholderRect`, in page units with y downwards, when that is not null), inserted at
  // `position`.
  void AddFieldItem(const std::shared_ptr<AcroFormField>& model, quint32 index, int position,
                    bool skipContent, bool skipRendering, const QRectF& placeholderRect = QRectF());
  // Renders the model at the page item's zoom and scales.
  QVector<QImage> RenderField(AcroFormField* model) const;
  // The item of signature field `index`, at the end of the page's items: a placeholder with no
  // model, placed on the widget and showing its stored look (drawn unless `skipRendering`),
  // with a fixed frame, so that form editing never selects, moves or deletes it.
  void AddSignatureItem(quint32 index, bool skipRendering);
  void RemoveFieldItems(const QList<quint32>& indexes);
  // Field index and z-value = list position.
  void Renumber();
  // Makes `frame` the current one, the old current frame losing its mark.
  void MakeCurrent(FormFieldsPrediction* frame);
  void AddToSelection(FormFieldsPrediction* frame);
  QList<quint32> GetDistribution(bool horizontal, double& start, double& step);

  MainDocViewPageItem* pageItem_;
  PdfPage* page_ = nullptr;
  quint32 pageNumber_ = 0;
  MainFormFieldsControler* mainControler_ = nullptr;
  QList<ProxyFormFieldItem*> items_;
  QList<FormFieldsPrediction*> frames_;
  QList<EditHoverIndicatorBorder*> borders_;
  QList<FormFieldsPrediction*> selectedFrames_;
  QList<quint32> selectedIndexes_;
  FormFieldsPrediction* currentFrame_ = nullptr;
  bool active_ = false;
  int interactionSubMode_ = 0;
  QList<QRectF> fields_;
  QList<int> selection_;
  QGraphicsRectItem* rubberBandItem_ = nullptr;
  PredictionGroupItem* groupItem_ = nullptr;
  QRectF lastSelectionRect_;
  QStringList loadFailures_;
};

}  // namespace Velmora::Kax
