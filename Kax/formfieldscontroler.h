#pragma once
// The form fields of one page in form-field editing, as far as the page's mouse handler
// reaches them: whether the page is the one being edited, and the rubber-band selection of
// fields. Fields are rectangles in the page item's coordinates.
#include <QList>
#include <QObject>
#include <QRectF>

namespace Velmora::Kax {

class MainDocViewPageItem;

class FormFieldsControler : public QObject {
  Q_OBJECT

 public:
  explicit FormFieldsControler(MainDocViewPageItem* pageItem);

  MainDocViewPageItem* GetPageItem() const { return pageItem_; }
  bool IsActive() const { return active_; }
  void SetActive(bool active) { active_ = active; }

  // The sub-mode the page item passes on at each mode change (2 outside form editing); 0 until
  // the first change.
  void SetInteractionSubMode(int subMode) { interactionSubMode_ = subMode; }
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

 signals:
  void SelectionChangedSignal();

 private:
  MainDocViewPageItem* pageItem_;
  bool active_ = false;
  int interactionSubMode_ = 0;
  QList<QRectF> fields_;
  QList<int> selection_;
  bool rubberBandShown_ = false;
  QRectF rubberBand_;
  QRectF lastSelectionRect_;
};

}  // namespace Velmora::Kax
