#pragma once
// The form fields of one page of the main view: one scene item per field of the page, in field
// order, each with its background (the appearance images), drag frame and hover border, kept in
// step with the page after every editing step; the appearance images the render thread sends;
// whether the page is the one being edited, and the rubber-band selection of fields.
#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QRectF>
#include <QVariant>
#include <QVector>
#include <memory>

#include "Kax/Wrappers/pdfpage.h"

namespace Velmora::Kax {

class AcroFormField;
class EditHoverIndicatorBorder;
class FormFieldsPrediction;
class MainDocViewPageItem;
class MainFormFieldsControler;
class PdfPage;
class ProxyFormFieldItem;

class FormFieldsControler : public QObject {
  Q_OBJECT

 public:
  explicit FormFieldsControler(MainDocViewPageItem* pageItem);

  MainDocViewPageItem* GetPageItem() const { return pageItem_; }
  // Null on a page that is no PDF page.
  PdfPage* GetPdfPage() const { return page_; }
  quint32 GetPageNumber() const { return pageNumber_; }

  void SetMainControler(MainFormFieldsControler* controler);
  MainFormFieldsControler* GetMainControler() const { return mainControler_; }
  // One item for every field of the page, from field 0. A field without a model gets a
  // placeholder item (no images), so that item i is always field i. With `skipRendering` the
  // images come later from the render thread; library errors pass to the caller.
  void CreateFieldItems(bool skipContent, bool skipRendering);
  int GetItemCount() const { return int(items_.size()); }
  ProxyFormFieldItem* GetItem(quint32 index) const;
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

  void AddField(const QRectF& rect) { fields_.append(rect); }
  // Positions in the field list.
  QList<int> GetSelection() const { return selection_; }
  void ClearSelection();
  // Starts a rubber band, empty and shown.
  void BeginRectSelection();
  // The band from `start` to `current`, clipped to the page.
  void UpdateSelectionRect(const QPointF& start, const QPointF& current);
  // With `select`, the fields the band touches become the selection; either way the band is
  // hidden and reset.
  void SelectItemsInRect(bool select);

  bool IsRubberBandShown() const { return rubberBandShown_; }
  QRectF GetRubberBand() const { return rubberBand_; }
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
  void UpdateFormFieldsAfterSetToSizeOperation(QList<quint32> indexes);
  void UpdateViewAfterFormFieldSetAsRequired(quint32 index, int kind, bool requiredChanged, bool nameChanged);
  void UpdateViewAfterPropertiesEditing(bool& repaint, quint32 index, QMap<QString, QVariant>& properties);

 signals:
  void SelectionChangedSignal();

 private:
  // The item, frame and hover border of field `index` of `model` (null: a placeholder),
  // inserted at `position`.
  void AddFieldItem(const std::shared_ptr<AcroFormField>& model, quint32 index, int position, bool skipRendering);
  // Renders the model at the page item's zoom and scales.
  QVector<QImage> RenderField(AcroFormField* model) const;
  void RemoveFieldItems(const QList<quint32>& indexes);
  // Field index and z-value = list position.
  void Renumber();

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
  bool rubberBandShown_ = false;
  QRectF rubberBand_;
  QRectF lastSelectionRect_;
};

}  // namespace Velmora::Kax
