/*
 * Ties the form-field controllers of a view's pages to one shared state. InsertFormFields goes
 * through the pages, makes this object the main controller of each page's controller, connects its
 * signals and has it create its items. Requests that then arrive are only recorded in lists, as is
 * a new field once it is placed. Items are also grouped by field name: check boxes under a group
 * controller owned here, radio buttons in plain lists.
 */
#include "Kax/mainformfieldscontroler.h"

#include <QGraphicsLineItem>
#include <QGraphicsRectItem>

#include "Kax/AcroForms/checkboxformfielditem.h"
#include "Kax/AcroForms/checkboxgroupcontroler.h"
#include "Kax/AcroForms/proxyformfielditem.h"
#include "Kax/error.h"
#include "Kax/formfieldscontroler.h"
#include "Kax/maindocview.h"
#include "Kax/maindocviewpageitem.h"
#include "Kax/messageslogger.h"
#include "pdf/error.h"

namespace Velmora::Kax {

AddFormsOperationsLayer::AddFormsOperationsLayer()
    : rectangle_(new QGraphicsRectItem(this)),
      vertical_(new QGraphicsLineItem(this)),
      horizontal_(new QGraphicsLineItem(this)) {
  SetItemsVisible(false, false, false);
}

void AddFormsOperationsLayer::SetItemsVisible(bool rectangle, bool vertical, bool horizontal) {
  rectangle_->setVisible(rectangle);
  vertical_->setVisible(vertical);
  horizontal_->setVisible(horizontal);
}

bool AddFormsOperationsLayer::IsRectangleVisible() const { return rectangle_->isVisible(); }
bool AddFormsOperationsLayer::IsVerticalVisible() const { return vertical_->isVisible(); }
bool AddFormsOperationsLayer::IsHorizontalVisible() const { return horizontal_->isVisible(); }

MainFormFieldsControler::MainFormFieldsControler(MainDocView* view)
    : QObject(view), view_(view), layer_(new AddFormsOperationsLayer) {
  // QObject ownership only: it frees the layer with this object but gives it no parent item and no
  // scene.
  layer_->setParent(this);
}

// Null is accepted and leaves no page active. Passing the page that is already active returns
// early, so its selection is kept; otherwise the old page is deactivated and its selection cleared
// before the new one is activated.
void MainFormFieldsControler::ManageActiveFormFieldControler(FormFieldsControler* controler) {
  if (active_ == controler) return;
  if (active_) {
    active_->SetActive(false);
    active_->ClearSelection();
  }
  active_ = controler;
  if (active_) active_->SetActive(true);
}

void MainFormFieldsControler::StartAddingNewTextField() { pendingType_ = 0; }

// Takes effect once per start: the kind is stored with the points before it falls back to
// kNoFieldType, so a second call without a new start adds nothing.
void MainFormFieldsControler::AddNewFormField(QPointF press, QPointF end) {
  if (!IsAddingFormField()) return;
  placed_.append({pendingType_, press, end});
  pendingType_ = kNoFieldType;
  layer_->SetItemsVisible(false, false, false);
}

void MainFormFieldsControler::ShowPageContextMenu(QPoint screenPoint) { contextMenus_.append(screenPoint); }

void MainFormFieldsControler::ShowFormFieldContextMenu(QPoint screenPoint) { fieldContextMenus_.append(screenPoint); }

void MainFormFieldsControler::ShowPropertiesDialog() { ++propertiesDialogs_; }

void MainFormFieldsControler::FormFieldHasToResize(quint32 page, quint32 index, QRectF rect) {
  resizes_.append({page, index, rect});
}

void MainFormFieldsControler::FormFieldsHaveToMove(quint32 page, qreal dx, qreal dy, QList<quint32> indexes) {
  moves_.append({page, dx, dy, indexes});
}

void MainFormFieldsControler::InsertFormFields(IReadOnlyDoc*) {
  constexpr const char* kName = "Velmora::Kax::MainFormFieldsControler::InsertFormFields";
  for (quint32 n = 1; n <= view_->GetPageCount(); ++n) {
    MainDocViewPageItem* item = view_->GetPageItem(n);
    FormFieldsControler* controler = item ? item->GetFormFieldsControler() : nullptr;
    if (!controler) continue;
    controler->SetMainControler(this);
    // Unique connections keep a repeated call from delivering one request twice.
    connect(controler, &FormFieldsControler::FormFieldHasToResizeSignal, this,
            &MainFormFieldsControler::FormFieldHasToResize, Qt::UniqueConnection);
    connect(controler, &FormFieldsControler::FormFieldsHaveToMoveSignal, this,
            &MainFormFieldsControler::FormFieldsHaveToMove, Qt::UniqueConnection);
    connect(controler, &FormFieldsControler::ShowFormFieldContextMenuSignal, this,
            &MainFormFieldsControler::ShowFormFieldContextMenu, Qt::UniqueConnection);
    connect(controler, &FormFieldsControler::ShowPropertiesDialogSignal, this,
            &MainFormFieldsControler::ShowPropertiesDialog, Qt::UniqueConnection);
    try {
      controler->CreateFieldItems(false, true);
    } catch (const Mosk::Error& error) {
      LogLine(BeginLogLine(__FILE__, __LINE__, kName)) << error;
    } catch (const Error& error) {
      LogLine(BeginLogLine(__FILE__, __LINE__, kName)) << error;
    }
  }
}

namespace {

void FormGroupAdd(QMap<QString, QList<ProxyFormFieldItem*>>& groups, const QString& name, ProxyFormFieldItem* item) {
  groups[name].append(item);
}

void FormGroupRemove(QMap<QString, QList<ProxyFormFieldItem*>>& groups, const QString& name,
                     ProxyFormFieldItem* item) {
  auto group = groups.find(name);
  // A missing group only skips the bookkeeping; the item is deleted either way, so callers must
  // not use the pointer afterwards.
  if (group != groups.end()) {
    group->removeOne(item);
    if (group->isEmpty()) groups.erase(group);
  }
  item->DeleteBackground();
  delete item;
}

}  // namespace

void MainFormFieldsControler::RegisterCheckBox(const QString& name, ProxyFormFieldItem* item) {
  auto* checkBox = qobject_cast<CheckBoxFormFieldItem*>(item);
  // Checked before the map is touched, since operator[] would leave an empty entry for the name.
  if (!checkBox) return;
  // A reference into the map: a new name starts as null, and the assignment below fills the entry
  // itself.
  CheckBoxGroupControler*& group = checkBoxGroups_[name];
  if (!group) {
    group = new CheckBoxGroupControler(this);
    group->SetName(name);
  }
  group->AddItem(checkBox);
}

void MainFormFieldsControler::RemoveCheckBox(const QString& name, ProxyFormFieldItem* item) {
  auto group = checkBoxGroups_.find(name);
  if (group != checkBoxGroups_.end()) {
    (*group)->RemoveItem(qobject_cast<CheckBoxFormFieldItem*>(item));
    if ((*group)->IsEmpty()) {
      delete *group;
      checkBoxGroups_.erase(group);
    }
  }
  item->DeleteBackground();
  delete item;
}

void MainFormFieldsControler::UpdateCheckBoxGroup(QString name) {
  if (CheckBoxGroupControler* group = checkBoxGroups_.value(name)) group->UpdateItems();
}

void MainFormFieldsControler::RegisterRadioButton(const QString& name, ProxyFormFieldItem* item) {
  FormGroupAdd(radioGroups_, name, item);
}

void MainFormFieldsControler::RemoveRadioButton(const QString& name, ProxyFormFieldItem* item) {
  FormGroupRemove(radioGroups_, name, item);
}

void MainFormFieldsControler::RegisterFieldName(const QString& name) {
  // Walks back over trailing digits: "Text12" has size 6 and start stops at 4, so the number is
  // 12. An empty name or one without a final digit leaves start at the size and is ignored.
  qsizetype start = name.size();
  while (start > 0 && name[start - 1].isDigit()) --start;
  if (start == name.size()) return;
  bool ok = false;
  const quint32 number = name.mid(start).toUInt(&ok);
  // A digit run past the quint32 range, such as 4294967296, is ignored too.
  if (!ok) return;
  // nextNumber_ only climbs to the next free number: with 2 registered it stays 1, and registering
  // 1 then moves it to 3.
  usedNumbers_.insert(number);
  while (usedNumbers_.contains(nextNumber_)) ++nextNumber_;
}

void MainFormFieldsControler::OnInteractionModeChanged(DocumentInteractionMode mode,
                                                       DocumentInteractionSubMode subMode) {
  mode_ = mode;
  subMode_ = subMode;
}

}  // namespace Velmora::Kax
