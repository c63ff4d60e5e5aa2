#pragma once
// Form-field editing in one document view: the page being edited, the placement of a new
// field of a chosen kind, and the undoable commands that add, delete, arrange and edit the
// fields of the active page.
#include <QGraphicsObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QVariant>
#include <memory>

#include "Kax/AcroForms/addformsoperationslayer.h"
#include "Kax/ModeManager/documentinteraction.h"
#include "pdf/string.h"

class QMenu;

namespace Velmora::Kax {

class CheckBoxGroupControler;
class RadioButtonAcroForm;
class RadioButtonFormFieldItem;
class RadioButtonGroupControler;
class FormPropertiesEditingDialog;
class FormFieldValueCommand;
class FormFieldsControler;
class IReadOnlyDoc;
class MainDocView;
class MainDocViewPageItem;
class PdfDocument;
class UndoCommand;
class ProxyFormFieldItem;
class RenameDialogProxyWidget;

class MainFormFieldsControler : public QObject {
  Q_OBJECT

 public:
  // The kind code of no pending placement.
  static constexpr int kNoFieldType = 6;

  explicit MainFormFieldsControler(MainDocView* view);
  ~MainFormFieldsControler() override;

  // True while a new field waits to be placed.
  bool IsAddingFormField() const { return pendingType_ != kNoFieldType; }
  FormFieldsControler* GetActiveFormFieldsControler() const { return active_; }
  AddFormsOperationsLayer* GetAddFormsOperationLayer() const { return layer_; }

  // The pending kind (kNoFieldType for none) and its default size in scene units.
  int GetPendingFieldType() const { return pendingType_; }
  QSizeF GetDefaultFieldSize() const { return defaultSize_; }
  // The page controller of page position + 1; null past the list or once its page item went.
  // A page without its item gets it made.
  FormFieldsControler* GetFormsControlerAtPosition(quint32 position) const;
  int GetFormsControlerCount() const { return controlerCount_; }
  // The same for a page whose item is made already; null, and nothing made, for the others.
  FormFieldsControler* GetMadeFormsControlerAtPosition(quint32 position) const;
  // A page item the view made after the fields were listed: its controller takes its place in
  // the list and its fields are made.
  void AdoptPageItem(MainDocViewPageItem* item);
  // The name a field placed now gets: the kind's prefix and the first unused number; empty with
  // no placement pending.
  QString GetNewFieldName() const;
  // Finds the check box item of field `index` on page `pageNo`, lets it take the edited
  // properties, gives every item of its name the field's tool tip and required mark when the map
  // holds those keys, and shows the group's new look when `repaint` is then set. Nothing for an
  // item that is no check box.
  void ApplyCheckBoxProperties(bool& repaint, quint32 index, quint32 pageNo,
                               const QMap<QString, QVariant>& properties);
  // The same for a radio button item and its group: "ToolTip" and "Required" reach every button,
  // "RadioChecked", "RadioUnison" and "RadioNoToggleOff" set `appearanceChanged`, and the group
  // shows its new state when that is set. After a "Name" change the group goes under the field's
  // new fully qualified name (joining a group already there), and its buttons are relabelled.
  // An item without a group keeps to itself.
  void ApplyRadioButtonProperties(bool& appearanceChanged, quint32 index, quint32 pageNo,
                                  const QMap<QString, QVariant>& properties);
  QList<QPoint> GetContextMenuRequests() const { return contextMenus_; }
  // The moves and resizes the page controllers reported, in order; each was pushed as a command.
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
  // The one properties dialog of the view, made on first use.
  FormPropertiesEditingDialog* GetPropertiesDialog();
  // The page's context menu (the add-field entries), the field's context menu and its two
  // submenus of arrangement and size entries.
  QMenu* GetAddFieldMenu() const { return addFieldMenu_.get(); }
  QMenu* GetFieldMenu() const { return fieldMenu_.get(); }
  QMenu* GetArrangeMenu() const { return arrangeMenu_.get(); }
  QMenu* GetSizeMenu() const { return sizeMenu_.get(); }
  // Kept hidden: nothing shows the rename panel yet.
  RenameDialogProxyWidget* GetRenameProxy() const { return renameProxy_.get(); }

  // Makes the field items of the pages in sight and of the first pages at once (images to come
  // from the render thread), and those of the other pages in short turns of the event loop, the
  // pages in sight first, so that a large form leaves the window answering. A library error is
  // logged per page and the next page goes on. The fields that could not be made are named to
  // the user in one message for the document, once every page's items are made.
  void InsertFormFields(IReadOnlyDoc* document);
  // Makes the field items of page `pageNo` now when they are still to come; false when the page
  // has no field controller.
  bool EnsureFieldItems(quint32 pageNo);
  // Whether some page's field items are still to come.
  bool HasPendingFieldItems() const { return !pendingPages_.isEmpty(); }

  // The check box and radio button items of one fully qualified field name, kept together, the
  // name's number marked as used; a group left empty goes. Removing an item deletes it and its
  // background.
  void RegisterCheckBox(const QString& name, ProxyFormFieldItem* item);
  void RemoveCheckBox(const QString& name, ProxyFormFieldItem* item);
  void RegisterRadioButton(const QString& name, RadioButtonFormFieldItem* item);
  void RemoveRadioButton(const QString& name, RadioButtonFormFieldItem* item);
  // Null when no check box bears the name.
  CheckBoxGroupControler* GetCheckBoxGroup(const QString& name) const { return checkBoxGroups_.value(name); }
  // Null when no radio button bears the name.
  RadioButtonGroupControler* GetRadioButtonGroupControler(const QString& name) const {
    return radioGroups_.value(name);
  }
  // The group's buttons; empty when there is no group of the name.
  QList<ProxyFormFieldItem*> GetRadioButtonGroup(const QString& name) const;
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
  // The page controller of page position + 1: its requests (move, resize, context menu,
  // properties, selection changes) reach this controller from then on, until it is removed.
  // A position past the list appends; removing one outside the list does nothing.
  void InsertFormsControlerToList(Velmora::Kax::FormFieldsControler* controler, quint32 position);
  void RemoveFormsControlerFromList(quint32 position);
  // Each sets the pending kind and its default size and shows the placement layer over the
  // scene, its rectangle at the mouse pointer.
  void StartAddingNewTextField();
  void StartAddingNewCheckBox();
  void StartAddingNewRadioButton();
  void StartAddingNewPushButton();
  void StartAddingNewDropDown();
  void StartAddingNewListBox();
  // Ends the placement and adds the field to the active page controller's page, in its page
  // item's coordinates: the default size at `press` (kept inside the page) when `end` is null,
  // the dragged rectangle cut to the page otherwise.
  void AddNewFormField(QPointF press);
  void AddNewFormField(QPointF press, QPointF end);
  // Hides the layer; the kind stays pending.
  void SwitchBackFromAddingMode();
  // Hides the layer and forgets the pending kind.
  void CancelingAddOperation();

  // On the active page controller's selection, with its current field as reference.
  void AlignFormFieldsToLeftEdge();
  void AlignFormFieldsToRightEdge();
  void AlignFormFieldsToTopEdge();
  void AlignFormFieldsToBottomEdge();
  void AlignFormFieldsHorizontally();
  void AlignFormFieldsVertically();
  // The selection's centre on the page's centre across, down, or both.
  void CenterFormFieldsHorizontally();
  void CenterFormFieldsVertically();
  void CenterFormFieldsHorizontallyAndVertically();
  // The inner selected fields evenly between the outer two.
  void DistributeFormFieldsHorizontally();
  void DistributeFormFieldsVertically();
  // The selected fields take the current field's width, height or both (page units).
  void SetFormFieldsToSameWidth();
  void SetFormFieldsToSameHeight();
  void SetFormFieldToSameSize();
  void FormFieldsHaveToBeDeleted();
  // Push the value commands as fills (see PushFill): a check box flipped, a radio button turned
  // on or off (`extra` is carried, not read), a drop-down's or list box's new export value, a
  // list box's new export values, a text field's new text.
  void CheckBoxHasToChangeState(quint32 pageNo, quint32 index);
  void RadioButtonHasToChangeState(bool checked, quint32 pageNo, quint32 index, quint32 extra, QString groupName);
  void SingleChoiceHasToChangeCurrentSelection(quint32 pageNo, quint32 index, QString value);
  void MultiChoiceHasToChangeCurrentSelection(quint32 pageNo, quint32 index, QStringList values);
  void TextEditHasToChangeContent(quint32 pageNo, quint32 index, Velmora::Mosk::WString text);
  // The value the focused field item holds and has not handed over yet (typed text, a list's
  // selection) becomes its command now: before a save or a close asks whether there are changes.
  void CommitFieldEdit();
  // Sets the button's checked state under the document lock, with no undo step; a failure is
  // swallowed.
  void RadioButtonStateChanged(std::shared_ptr<Velmora::Kax::RadioButtonAcroForm> radioButton, bool checked);
  // Pushes the property command of the kind; nothing for an empty map or a kind without one.
  void ChangeFormProperties(quint32 pageNo, quint32 index, int kind, QMap<QString, QVariant> properties);
  // Toggles the current field's Required flag as one command; the argument is not consulted.
  void SetFormFieldAsRequired(bool);
  // Run their menus modally at a screen point: the page's returns whether an entry was chosen;
  // the field's first sets action 116's check from the current field's Required flag.
  bool ShowPageContextMenu(QPoint screenPoint);
  void ShowFormFieldContextMenu(QPoint screenPoint);
  // Runs the properties dialog on the active page's current field and pushes the properties
  // changed there as one command.
  void ShowPropertiesDialog();
  // Push the resize and move commands; `rect` in page units, dx and dy with y upwards.
  void FormFieldHasToResize(quint32 page, quint32 index, QRectF rect);
  void FormFieldsHaveToMove(quint32 page, qreal dx, qreal dy, QList<quint32> indexes);
  // Every check box item of the name renders and shows its appearance anew.
  void UpdateCheckBoxGroup(QString name);
  // The same for the radio button items of the fully qualified name.
  void UpdateRadioButtonGroup(QString name);
  // Stores the sub-mode; outside form editing the placement layer hides (outside PDF editing
  // the field items take the mouse again); no page controller stays active.
  void OnInteractionModeChanged(Velmora::Kax::DocumentInteractionMode mode,
                                Velmora::Kax::DocumentInteractionSubMode subMode);
  // In form editing: the add-field actions always, the others by the active page's selection
  // (the properties, align, centre and same-size ones need a current field too); all of 107 to
  // 131 off when the document forbids editing its forms.
  void UpdateActionsStates();

 private:
  // The form actions' triggers reach this controller's slots while its view is the current one.
  void ConnectActions();
  // Names the form actions and puts them into the four menus.
  void BuildMenus();
  void ConnectPageControler(FormFieldsControler* controler, bool connectIt);
  bool IsViewCurrent() const;
  // The document allows filling forms (bit 6) and modifying (bit 4).
  bool MayEditForms() const;
  void StartAdding(int kind);
  // Restores the layer's cursor, hides the layer and gives the field items the mouse again.
  void EndPlacement();
  PdfDocument* GetPdfDocument() const;
  // A fill by the user: pushed when the document may be filled; a refused one is reported once
  // for its field in the user's words.
  bool PushFill(FormFieldValueCommand* command);
  // Pushes a command on the document's undo stack; false (the command deleted) when it failed.
  bool Push(UndoCommand* command);
  void PushAlignment(int edge);
  void PushCentring(bool across, bool down);
  void PushDistribution(bool horizontal);
  void PushSameSize(bool width, bool height);
  // Makes the items of one page still to come and drops it from the waiting pages; its failures
  // join those to report.
  void MakePendingPage(quint32 pageNo);
  // One turn of the deferred making: pages in sight first, then in page order, for a few
  // milliseconds; the next turn is queued while pages wait, the failures reported after the last.
  void MakePendingPagesSlice();

  MainDocView* view_;
  // The pages whose field items are still to come, in page order, and the fields that could not
  // be made so far.
  QList<quint32> pendingPages_;
  QStringList pendingFailures_;
  int pendingType_ = kNoFieldType;
  QSizeF defaultSize_;
  FormFieldsControler* active_ = nullptr;
  AddFormsOperationsLayer* layer_;
  QList<QPoint> contextMenus_;
  QList<QPoint> fieldContextMenus_;
  QList<MoveRequest> moves_;
  QList<ResizeRequest> resizes_;
  int propertiesDialogs_ = 0;
  std::unique_ptr<FormPropertiesEditingDialog> propertiesDialog_;
  std::unique_ptr<QMenu> addFieldMenu_;
  std::unique_ptr<QMenu> fieldMenu_;
  std::unique_ptr<QMenu> arrangeMenu_;
  std::unique_ptr<QMenu> sizeMenu_;
  std::unique_ptr<RenameDialogProxyWidget> renameProxy_;
  // Entry i is the controller of page i + 1; a page item deleted with its page leaves null.
  // The list stays empty until a page has a controller, so that a document of many pages
  // without one keeps no table of nulls; `controlerCount_` is its length all the same.
  QList<QPointer<FormFieldsControler>> controlers_;
  int controlerCount_ = 0;
  // Gives the list its full length once a page has a controller to put in it.
  void FillControlerList() {
    if (controlers_.isEmpty()) controlers_.resize(controlerCount_);
  }
  // Whether InsertFormFields has listed the pages.
  bool listed_ = false;
  QMap<QString, CheckBoxGroupControler*> checkBoxGroups_;
  QMap<QString, RadioButtonGroupControler*> radioGroups_;
  QSet<quint32> usedNumbers_;
  quint32 nextNumber_ = 1;
  DocumentInteractionMode mode_ = DocumentModeNoDocument;
  DocumentInteractionSubMode subMode_ = DocumentSubModeNoDocument;
};

}  // namespace Velmora::Kax
