/*
 * Runs form editing for one view: it places new fields, turns the selection on a page into
 * undoable commands and makes the field items of the pages. The shared actions reach the
 * controller whose view is current; its slots read the selection from active_, build a command and
 * hand it to Push, or to PushFill for a field's value. InsertFormFields lists the page controllers
 * and makes the first fields; other pages follow in timer slices or on adoption. Check boxes and
 * radio buttons are also kept in groups by field name, so that a change reaches the related items.
 */
#include "Kax/AcroForms/mainformfieldscontroler.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>
#include <algorithm>

#include "Kax/AcroForms/addnewformfieldcommand.h"
#include "Kax/AcroForms/alignformfieldshorisontalycommand.h"
#include "Kax/AcroForms/alignformfieldstobottomedgecommand.h"
#include "Kax/AcroForms/alignformfieldstoleftedgecommand.h"
#include "Kax/AcroForms/alignformfieldstorightedgecommand.h"
#include "Kax/AcroForms/alignformfieldsverticalycommand.h"
#include "Kax/AcroForms/alignformfieldtotopedgecommand.h"
#include "Kax/AcroForms/centerformfieldscommand.h"
#include "Kax/AcroForms/centerformfieldshorizontallycommand.h"
#include "Kax/AcroForms/centerformfieldsverticallycommand.h"
#include "Kax/AcroForms/checkboxacroform.h"
#include "Kax/AcroForms/checkboxchangestatecommand.h"
#include "Kax/AcroForms/checkboxformfielditem.h"
#include "Kax/AcroForms/checkboxformfieldpropertyeditingcommand.h"
#include "Kax/AcroForms/checkboxgroupcontroler.h"
#include "Kax/AcroForms/comboformfieldpropertyeditingcommand.h"
#include "Kax/AcroForms/deleteformfieldscommand.h"
#include "Kax/AcroForms/distributehorisontallycommand.h"
#include "Kax/AcroForms/distributeverticallycommand.h"
#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/AcroForms/formfieldvaluecommand.h"
#include "Kax/AcroForms/formpropertieseditingdialog.h"
#include "Kax/AcroForms/listboxformfieldpropertyeditingcommand.h"
#include "Kax/AcroForms/moveformfieldscommand.h"
#include "Kax/AcroForms/multichoicechangecurrentselectioncommand.h"
#include "Kax/AcroForms/proxyformfielditem.h"
#include "Kax/AcroForms/pushbuttonformfieldpropertyeditingcommand.h"
#include "Kax/AcroForms/radiobuttonacroform.h"
#include "Kax/AcroForms/radiobuttonchangestatecommand.h"
#include "Kax/AcroForms/radiobuttonformfielditem.h"
#include "Kax/AcroForms/radiobuttonformfieldpropertyeditingcommand.h"
#include "Kax/AcroForms/radiobuttongroupcontroler.h"
#include "Kax/AcroForms/renameandsetasrequiredcommand.h"
#include "Kax/AcroForms/renamedialogproxywidget.h"
#include "Kax/AcroForms/renameformfielddialog.h"
#include "Kax/AcroForms/resizeformfieldcommand.h"
#include "Kax/AcroForms/settosamesizecommand.h"
#include "Kax/AcroForms/singlechoicechangecurrentselectioncommand.h"
#include "Kax/AcroForms/textchangecontentcommand.h"
#include "Kax/AcroForms/textformfieldpropertyeditingcommand.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/error.h"
#include "Kax/messageslogger.h"
#include "pdf/error.h"

namespace Velmora::Kax {

MainFormFieldsControler::MainFormFieldsControler(MainDocView* view)
    : QObject(view),
      view_(view),
      layer_(new AddFormsOperationsLayer),
      addFieldMenu_(std::make_unique<QMenu>()),
      fieldMenu_(std::make_unique<QMenu>()),
      arrangeMenu_(std::make_unique<QMenu>()),
      sizeMenu_(std::make_unique<QMenu>()),
      renameProxy_(std::make_unique<RenameDialogProxyWidget>()) {
  // The controller owns the layer even when there is no scene to add it to. A graphics item takes
  // itself out of its scene when it is deleted.
  layer_->setParent(this);
  layer_->hide();
  QGraphicsScene* scene = view_->GetGraphicsView()->scene();
  if (scene) scene->addItem(layer_);
  renameProxy_->SetDialog(new RenameFormFieldDialog);
  renameProxy_->hide();
  BuildMenus();
  ConnectActions();
  // As in StartAdding: the layer covers the pages even where the scene rectangle falls short.
  if (scene)
    connect(scene, &QGraphicsScene::sceneRectChanged, this, [this, scene](const QRectF& rect) {
      layer_->SetBoundingRect(rect.united(scene->itemsBoundingRect()));
    });
}

void MainFormFieldsControler::BuildMenus() {
  ActionManager* actions = ActionManager::Instance();
  // Texts are set on the actions themselves, which the menus share with the other views, so
  // building the menus again for a further view sets the same texts once more.
  const auto fill = [actions](QMenu* menu, std::initializer_list<std::pair<int, QString>> rows) {
    for (const auto& [id, text] : rows) {
      Action* action = actions->GetAction(id);
      action->setText(text);
      menu->addAction(action);
    }
  };
  fill(addFieldMenu_.get(), {{107, tr("Add Text Field")},
                             {108, tr("Add Check Box")},
                             {109, tr("Add Radio Button")},
                             {110, tr("Add List Box")},
                             {111, tr("Add Drop Down")},
                             {112, tr("Add Push Button")}});
  fill(arrangeMenu_.get(), {{117, tr("Align Left")},
                            {118, tr("Align Right")},
                            {119, tr("Align Top")},
                            {120, tr("Align Bottom")},
                            {121, tr("Align Vertically")},
                            {122, tr("Align Horizontally")}});
  arrangeMenu_->addSeparator();
  fill(arrangeMenu_.get(), {{123, tr("Distribute Vertically")}, {124, tr("Distribute Horizontally")}});
  arrangeMenu_->addSeparator();
  fill(arrangeMenu_.get(),
       {{125, tr("Center Vertically")}, {126, tr("Center Horizontally")}, {127, tr("Center Both")}});
  fill(sizeMenu_.get(), {{128, tr("Width")}, {129, tr("Height")}, {130, tr("Both")}});
  fill(fieldMenu_.get(), {{114, tr("Properties...")}});
  fieldMenu_->addSeparator();
  fill(fieldMenu_.get(), {{116, tr("Set as Required Field")}});
  actions->GetAction(116)->setCheckable(true);
  addFieldMenu_->setTitle(tr("Add New Field"));
  // addMenu does not take ownership: the submenus stay with their unique_ptr members, and the
  // field menu just refers to them.
  fieldMenu_->addMenu(addFieldMenu_.get());
  fieldMenu_->addSeparator();
  arrangeMenu_->setTitle(tr("Align, Distribute or Center"));
  sizeMenu_->setTitle(tr("Set Fields to Same Size"));
  fieldMenu_->addMenu(arrangeMenu_.get());
  fieldMenu_->addMenu(sizeMenu_.get());
}

bool MainFormFieldsControler::IsViewCurrent() const { return ActionManager::Instance()->GetCurrentView() == view_; }

// Editing needs a document and both permissions. UpdateActionsStates asks here to grey the actions
// out, and Push asks again before a command runs, so a slot called by another way is held to the
// same rule.
bool MainFormFieldsControler::MayEditForms() const {
  PdfDocument* document = GetPdfDocument();
  return document && document->HasPermission(6) && document->HasPermission(4);
}

void MainFormFieldsControler::ConnectActions() {
  // The actions are shared by every view: each reaches the controller of the current tab only.
  ActionManager* actions = ActionManager::Instance();
  // Ties an action id to the slot it starts. The ids have to agree with those in BuildMenus and
  // UpdateActionsStates; 116 is missing here because it is a switch and is connected by its
  // toggled signal.
  const struct {
    int id;
    void (MainFormFieldsControler::*slot)();
  } kSlots[] = {
      {107, &MainFormFieldsControler::StartAddingNewTextField},
      {108, &MainFormFieldsControler::StartAddingNewCheckBox},
      {109, &MainFormFieldsControler::StartAddingNewRadioButton},
      {110, &MainFormFieldsControler::StartAddingNewListBox},
      {111, &MainFormFieldsControler::StartAddingNewDropDown},
      {112, &MainFormFieldsControler::StartAddingNewPushButton},
      {114, &MainFormFieldsControler::ShowPropertiesDialog},
      {117, &MainFormFieldsControler::AlignFormFieldsToLeftEdge},
      {118, &MainFormFieldsControler::AlignFormFieldsToRightEdge},
      {119, &MainFormFieldsControler::AlignFormFieldsToTopEdge},
      {120, &MainFormFieldsControler::AlignFormFieldsToBottomEdge},
      {121, &MainFormFieldsControler::AlignFormFieldsVertically},
      {122, &MainFormFieldsControler::AlignFormFieldsHorizontally},
      {123, &MainFormFieldsControler::DistributeFormFieldsVertically},
      {124, &MainFormFieldsControler::DistributeFormFieldsHorizontally},
      {125, &MainFormFieldsControler::CenterFormFieldsVertically},
      {126, &MainFormFieldsControler::CenterFormFieldsHorizontally},
      {127, &MainFormFieldsControler::CenterFormFieldsHorizontallyAndVertically},
      {128, &MainFormFieldsControler::SetFormFieldsToSameWidth},
      {129, &MainFormFieldsControler::SetFormFieldsToSameHeight},
      {130, &MainFormFieldsControler::SetFormFieldToSameSize},
      {131, &MainFormFieldsControler::FormFieldsHaveToBeDeleted},
      {133, &MainFormFieldsControler::CancelingAddOperation},
  };
  actions->GetAction(116)->setCheckable(true);
  // toggled also fires when code changes the check mark, not just on a click. Code that merely
  // shows a field's state must block the action's signals, as ShowFormFieldContextMenu does.
  connect(actions->GetAction(116), &QAction::toggled, this, [this](bool on) {
    if (IsViewCurrent()) SetFormFieldAsRequired(on);
  });
  for (const auto& row : kSlots) {
    // The lambda keeps a copy of the member pointer, because the table is a local that is gone
    // when the action fires.
    const auto slot = row.slot;
    connect(actions->GetAction(row.id), &QAction::triggered, this, [this, slot] {
      if (IsViewCurrent()) (this->*slot)();
    });
  }
}

// In other sub-modes the shared actions are left as they are. Otherwise the number of selected
// fields decides: with two selected and one of them current, the alignment, centring and size
// actions are on, while distribution waits for a third field. Without the editing permissions the
// listed actions are off.
void MainFormFieldsControler::UpdateActionsStates() {
  if (subMode_ != DocumentSubModePdfEditing && subMode_ != DocumentSubModeFormFields) return;
  const bool allowed = MayEditForms();
  const qsizetype n = active_ ? active_->GetSelectedIndexes().size() : 0;
  const bool current = active_ && active_->GetCurrentFrame();
  ActionManager* actions = ActionManager::Instance();
  const auto enable = [actions, allowed](std::initializer_list<int> ids, bool on) {
    for (const int id : ids) actions->GetAction(id)->SetEnabled(allowed && on);
  };
  enable({107, 108, 109, 110, 111, 112}, true);
  // The dialog shows a single field, so a current one is needed; the switch and deletion below ask
  // just for a selection.
  enable({114}, n >= 1 && current);
  enable({116, 131}, n >= 1);
  enable({117, 118, 119, 120, 121, 122, 125, 126, 127, 128, 129, 130}, n >= 2 && current);
  enable({123, 124}, n >= 3 && current);
}

// Defined here, where the classes held by the unique_ptr members are complete, as their deletion
// needs.
MainFormFieldsControler::~MainFormFieldsControler() = default;

// Positions count from 0 and page numbers from 1, hence the + 1. Although const, the call can make
// a page item and through it field items. While listed_ is false nothing is made, and a page not
// yet made gives null.
FormFieldsControler* MainFormFieldsControler::GetFormsControlerAtPosition(quint32 position) const {
  if (position >= quint32(controlerCount_)) return nullptr;
  // A page whose item is not made yet gets it now; making it adopts its controller.
  if (listed_ && !GetMadeFormsControlerAtPosition(position) && !view_->GetMadePageItem(position + 1))
    view_->GetPageItem(position + 1);
  return GetMadeFormsControlerAtPosition(position);
}

// Looks without making anything. The result is null beyond the list, for a page not listed yet and
// for a page controller that has been deleted.
FormFieldsControler* MainFormFieldsControler::GetMadeFormsControlerAtPosition(quint32 position) const {
  return position < quint32(controlers_.size()) ? controlers_[position].data() : nullptr;
}

// Takes in the controller of a page item made after InsertFormFields. Before the list stands, that
// method enters the controllers itself, so the call returns at once. The same controller at the
// same place is not taken in twice.
void MainFormFieldsControler::AdoptPageItem(MainDocViewPageItem* item) {
  if (!listed_ || !item) return;
  FormFieldsControler* controler = item->GetFormFieldsControler();
  const quint32 pageNo = item->GetPageNo();
  if (!controler || pageNo == 0 || pageNo > quint32(controlerCount_) ||
      GetMadeFormsControlerAtPosition(pageNo - 1) == controler)
    return;
  // controlerCount_ may count pages while the list itself is still empty, so it is filled before
  // it is indexed.
  FillControlerList();
  // The entry has to be in place before EnsureFieldItems runs: that looks the controller up by
  // position and would otherwise find none.
  controlers_[pageNo - 1] = controler;
  ConnectPageControler(controler, true);
  controler->SetMainControler(this);
  // The page is put on the waiting list because MakePendingPage works on listed pages alone; the
  // next line then makes it right away.
  pendingPages_.append(pageNo);
  EnsureFieldItems(pageNo);
}

void MainFormFieldsControler::ConnectPageControler(FormFieldsControler* controler, bool connectIt) {
  // Only these five: the value signals stay connected as the page controller made them.
  const auto link = [this, controler, connectIt](auto signal, auto slot) {
    if (connectIt) {
      // A controller can be connected again when the pages are listed anew. UniqueConnection keeps
      // one signal from running its slot twice.
      connect(controler, signal, this, slot, Qt::UniqueConnection);
    } else {
      disconnect(controler, signal, this, slot);
    }
  };
  link(&FormFieldsControler::FormFieldHasToResizeSignal, &MainFormFieldsControler::FormFieldHasToResize);
  link(&FormFieldsControler::FormFieldsHaveToMoveSignal, &MainFormFieldsControler::FormFieldsHaveToMove);
  link(&FormFieldsControler::ShowFormFieldContextMenuSignal, &MainFormFieldsControler::ShowFormFieldContextMenu);
  link(&FormFieldsControler::ShowPropertiesDialogSignal, &MainFormFieldsControler::ShowPropertiesDialog);
  link(&FormFieldsControler::SelectionChangedSignal, &MainFormFieldsControler::UpdateActionsStates);
}

// Filling the list first makes the position count pages without a controller too. A position past
// the end appends. The later pages move up by one, and the count is taken from the list
// afterwards.
void MainFormFieldsControler::InsertFormsControlerToList(FormFieldsControler* controler, quint32 position) {
  if (!controler) return;
  ConnectPageControler(controler, true);
  FillControlerList();
  controlers_.insert(std::min<qsizetype>(position, controlers_.size()), controler);
  controlerCount_ = int(controlers_.size());
}

// The count goes down even when the list is still empty, since it stands for the pages and not for
// the entries. The entry is held in a QPointer, so a page controller that is already deleted is
// simply dropped.
void MainFormFieldsControler::RemoveFormsControlerFromList(quint32 position) {
  if (position >= quint32(controlerCount_)) return;
  --controlerCount_;
  if (controlers_.isEmpty()) return;
  const QPointer<FormFieldsControler> controler = controlers_.takeAt(position);
  if (controler) ConnectPageControler(controler, false);
}

PdfDocument* MainFormFieldsControler::GetPdfDocument() const { return qobject_cast<PdfDocument*>(view_->GetDocument()); }

// Takes the command over in each case: without a document or permission it is deleted here, else
// it goes to the document's undo stack. Callers can therefore pass a new command directly and must
// not touch it afterwards. The result says whether it was accepted.
bool MainFormFieldsControler::Push(UndoCommand* command) {
  PdfDocument* document = GetPdfDocument();
  if (!document || !MayEditForms()) {
    delete command;
    return false;
  }
  return document->PushUndoCommand(command);
}

// ---- placement ----

namespace {

// The default sizes and name prefixes of the field kinds, by kind code.
struct FormPlacementKind {
  qreal width, height;
  const char* prefix;
};
// The order is fixed by the kind codes: StartAdding indexes the table with them, and
// AddNewFormField casts the same number to the field type. A row moved here would give a kind the
// wrong size and name.
constexpr FormPlacementKind kFormPlacementKinds[] = {
    {200, 100, "Text"}, {50, 50, "Check Box"}, {50, 50, "Group"},
    {100, 50, "Button"}, {200, 75, "Dropdown"}, {200, 75, "List Box"},
};

}  // namespace

// Turns the mouse off on the page controllers while the placement layer is up; EndPlacement turns
// it on again. The rectangle of the default size starts at the pointer's present place, so it is
// there before the mouse moves.
void MainFormFieldsControler::StartAdding(int kind) {
  const QSizeF size(kFormPlacementKinds[kind].width, kFormPlacementKinds[kind].height);
  for (FormFieldsControler* controler : controlers_) {
    if (controler) controler->SetMouseEnabled(false);
  }
  defaultSize_ = size;
  pendingType_ = kind;
  QGraphicsView* graphics = view_->GetGraphicsView();
  // The pointer's position goes from the screen to the viewport and from there to the scene, which
  // accounts for scrolling and zoom.
  const QPointF corner = graphics->mapToScene(graphics->viewport()->mapFromGlobal(QCursor::pos()));
  // The view keeps its scene rectangle to the area it scrolls over, which need not hold every
  // page at every zoom: the layer covers the pages too, so that it hovers wherever they are.
  if (QGraphicsScene* scene = graphics->scene())
    layer_->SetBoundingRect(scene->sceneRect().united(scene->itemsBoundingRect()));
  layer_->SetPlacementRect(QRectF(corner, size));
  layer_->show();
}

void MainFormFieldsControler::StartAddingNewTextField() { StartAdding(0); }
void MainFormFieldsControler::StartAddingNewCheckBox() { StartAdding(1); }
void MainFormFieldsControler::StartAddingNewRadioButton() { StartAdding(2); }
void MainFormFieldsControler::StartAddingNewPushButton() { StartAdding(3); }
void MainFormFieldsControler::StartAddingNewDropDown() { StartAdding(4); }
void MainFormFieldsControler::StartAddingNewListBox() { StartAdding(5); }

// The numbers are shared by the field kinds: when "Text3" is taken and the next free number is 4,
// a check box is offered "Check Box4". The name is not reserved here; its number counts as used
// once RegisterFieldName sees it. Without a pending kind the name is empty.
QString MainFormFieldsControler::GetNewFieldName() const {
  if (pendingType_ < 0 || pendingType_ >= kNoFieldType) return QString();
  quint32 number = nextNumber_;
  while (usedNumbers_.contains(number)) ++number;
  return QString::fromLatin1(kFormPlacementKinds[pendingType_].prefix) + QString::number(number);
}

// Takes the layer down and gives the pages their mouse back. pendingType_ is left alone, so a
// caller that ends the placement for good has to reset it.
void MainFormFieldsControler::EndPlacement() {
  layer_->RestoreCursor();
  layer_->SetItemsVisible(false, false, false);
  layer_->hide();
  for (FormFieldsControler* controler : controlers_) {
    if (controler) controler->SetMouseEnabled(true);
  }
}

// Takes just the layer down; the pages' mouse handling and the pending kind stay as they are.
void MainFormFieldsControler::SwitchBackFromAddingMode() {
  layer_->RestoreCursor();
  layer_->SetItemsVisible(false, false, false);
  layer_->hide();
}

void MainFormFieldsControler::CancelingAddOperation() {
  if (!IsAddingFormField()) return;
  EndPlacement();
  pendingType_ = kNoFieldType;
}

// A press without a drag: the null end point tells the other overload to use the default size.
void MainFormFieldsControler::AddNewFormField(QPointF press) { AddNewFormField(press, QPointF()); }

void MainFormFieldsControler::AddNewFormField(QPointF press, QPointF end) {
  if (!IsAddingFormField()) return;
  // The placement ends before the checks that follow, so that the layer does not stay up when
  // there is no active page to put the field on.
  EndPlacement();
  const int kind = pendingType_;
  pendingType_ = kNoFieldType;
  if (!active_ || !active_->GetPdfPage()) return;
  MainDocViewPageItem* item = active_->GetPageItem();
  const QRectF page = item->boundingRect();
  QRectF rect;
  if (end.isNull()) {
    // The default size stays; the rectangle moves back inside the page where it sticks out.
    rect = QRectF(press, defaultSize_);
    // What the union gains over the page is what sticks out. On a page 600 wide, a field 200 wide
    // placed at 500 reaches 700; the union is 100 wider than the page, so the field moves left to
    // 400.
    const QRectF both = rect.united(page);
    const qreal dw = both.width() - page.width(), dh = both.height() - page.height();
    if (dw > 0) rect.translate(-dw, 0);
    if (dh > 0) rect.translate(0, -dh);
  } else {
    // normalized lets the drag run in any direction, and the intersection cuts off what lies
    // outside the page.
    rect = QRectF(press, end).normalized().intersected(page);
  }
  // The page holds the truth about its field count; a field it reads no model for still counts.
  const quint32 index = active_->GetPdfPage()->GetNumberOfFormFields();
  // GetNewFieldName reads the kind from pendingType_, which was cleared above, so it is set again
  // for that one call.
  pendingType_ = kind;
  const QString name = GetNewFieldName();
  pendingType_ = kNoFieldType;
  if (Push(new AddNewFormFieldCommand(AcroFormField::FormFieldsTypes(kind), active_->GetPageNumber(), index,
                                      item->MapRectToPage(rect), name, GetPdfDocument(), this)))
    UpdateActionsStates();
}

// The old controller is switched off before the new one is switched on. In the reverse order,
// passing the same controller again would leave it inactive. Null leaves no page active, and the
// actions follow at the end.
void MainFormFieldsControler::ManageActiveFormFieldControler(FormFieldsControler* controler) {
  // The same controller again loses its selection and stays active.
  if (active_) {
    active_->SetActive(false);
    active_->ClearSelection();
  }
  active_ = controler;
  if (active_) active_->SetActive(true);
  UpdateActionsStates();
}

// ---- arranging, deleting, properties ----

void MainFormFieldsControler::PushAlignment(int edge) {
  if (!active_ || !active_->GetCurrentFrame()) return;
  // The current field is the model for the others. Its rectangle has y pointing down, so y is its
  // top and y + height its bottom.
  const QRectF r = active_->GetCurrentRectInPageUnits();
  const quint32 pageNo = active_->GetPageNumber();
  const QList<quint32> indices = active_->GetSelectedIndexes();
  PdfDocument* document = GetPdfDocument();
  UndoCommand* command = nullptr;
  switch (edge) {
    case 0:
      command = new AlignFormFieldsToLeftEdgeCommand(pageNo, r.x(), indices, document, this, nullptr);
      break;
    case 1:
      command = new AlignFormFieldsToRightEdgeCommand(pageNo, r.x() + r.width(), indices, document, this, nullptr);
      break;
    case 2:
      command = new AlignFormFieldToTopEdgeCommand(pageNo, r.y(), indices, document, this, nullptr);
      break;
    case 3:
      command = new AlignFormFieldsToBottomEdgeCommand(pageNo, r.y() + r.height(), indices, document, this, nullptr);
      break;
    case 4:
      // Lining up horizontally puts the fields' middles at one height, so it is the y of the
      // centre that is passed; the vertical case below passes its x.
      command = new AlignFormFieldsHorisontalyCommand(pageNo, r.y() + r.height() * 0.5, indices, document, this, nullptr);
      break;
    default:
      command = new AlignFormFieldsVerticalyCommand(pageNo, r.x() + r.width() * 0.5, indices, document, this, nullptr);
      break;
  }
  Push(command);
}

void MainFormFieldsControler::AlignFormFieldsToLeftEdge() { PushAlignment(0); }
void MainFormFieldsControler::AlignFormFieldsToRightEdge() { PushAlignment(1); }
void MainFormFieldsControler::AlignFormFieldsToTopEdge() { PushAlignment(2); }
void MainFormFieldsControler::AlignFormFieldsToBottomEdge() { PushAlignment(3); }
void MainFormFieldsControler::AlignFormFieldsHorizontally() { PushAlignment(4); }
void MainFormFieldsControler::AlignFormFieldsVertically() { PushAlignment(5); }

// Moves the selection as one block, by the distance from the centre of its bounding rectangle to
// the centre of the page, so the fields keep their places relative to each other.
void MainFormFieldsControler::PushCentring(bool across, bool down) {
  if (!active_ || active_->GetSelectedIndexes().isEmpty()) return;
  const QRectF p = active_->GetPageRectInPageUnits();
  const QRectF s = active_->GetSelectionBoundingRect(true);
  const double dx = p.center().x() - s.center().x();
  // The commands move in PDF space, whose y points up.
  const double dy = -(p.center().y() - s.center().y());
  const quint32 pageNo = active_->GetPageNumber();
  const QList<quint32> indices = active_->GetSelectedIndexes();
  PdfDocument* document = GetPdfDocument();
  if (across && down) {
    // This command takes the vertical distance before the horizontal one.
    Push(new CenterFormFieldsCommand(pageNo, dy, dx, indices, document, this, nullptr));
  } else if (across) {
    Push(new CenterFormFieldsHorizontallyCommand(pageNo, dx, indices, document, this, nullptr));
  } else {
    Push(new CenterFormFieldsVerticallyCommand(pageNo, dy, indices, document, this, nullptr));
  }
}

void MainFormFieldsControler::CenterFormFieldsHorizontally() { PushCentring(true, false); }
void MainFormFieldsControler::CenterFormFieldsVertically() { PushCentring(false, true); }
void MainFormFieldsControler::CenterFormFieldsHorizontallyAndVertically() { PushCentring(true, true); }

// The page controller works out the start and the step and returns the indexes the command is to
// move; this method passes them on for the direction asked for.
void MainFormFieldsControler::PushDistribution(bool horizontal) {
  // Fewer than two fields give no step.
  if (!active_ || active_->GetSelectedIndexes().size() < 2) return;
  double start = 0, step = 0;
  const QList<quint32> inner =
      horizontal ? active_->GetHorizontalDistribution(start, step) : active_->GetVerticalDistribution(start, step);
  const quint32 pageNo = active_->GetPageNumber();
  if (horizontal) {
    Push(new DistributeHorisontallyCommand(pageNo, start, step, inner, GetPdfDocument(), this, nullptr));
  } else {
    Push(new DistributeVerticallyCommand(pageNo, start, step, inner, GetPdfDocument(), this, nullptr));
  }
}

void MainFormFieldsControler::DistributeFormFieldsHorizontally() { PushDistribution(true); }
void MainFormFieldsControler::DistributeFormFieldsVertically() { PushDistribution(false); }

void MainFormFieldsControler::FormFieldsHaveToBeDeleted() {
  if (!active_ || active_->GetSelectedIndexes().isEmpty()) return;
  QList<quint32> indices = active_->GetSelectedIndexes();
  // The items come back in ascending order on undo, each at its own index.
  std::sort(indices.begin(), indices.end());
  if (Push(new DeleteFormFieldsCommand(active_->GetPageNumber(), indices, GetPdfDocument(), this, nullptr)))
    UpdateActionsStates();
}

// Like Push, this takes the command over, but it has its own permission rule and reports a refusal
// to the user. On success the page and index are not needed again; on failure they lead to the
// item whose name goes into the message, which is empty when there is no item.
bool MainFormFieldsControler::PushFill(FormFieldValueCommand* command) {
  PdfDocument* document = GetPdfDocument();
  // Filling asks less than editing: the right to fill forms or to change annotations.
  if (!document || !(document->HasPermission(6) || document->HasPermission(9))) {
    delete command;
    return false;
  }
  // Read before the push, because a refused command is already deleted when the message is put
  // together.
  const quint32 pageNo = command->GetPageNumber(), index = command->GetIndex();
  Error failure;
  command->SetFailureRecord(&failure);
  // A refused command is deleted by the stack; an accepted one must not keep the record.
  if (document->PushUndoCommand(command)) {
    // The record is a local of this call, while an accepted command lives on in the undo stack and
    // may run again later.
    command->SetFailureRecord(nullptr);
    return true;
  }
  FormFieldsControler* controler = pageNo > 0 ? GetFormsControlerAtPosition(pageNo - 1) : nullptr;
  ProxyFormFieldItem* item = controler ? controler->GetItem(index) : nullptr;
  view_->ReportFormFieldProblem(item ? item->GetName() : QString(), failure);
  return false;
}

void MainFormFieldsControler::CheckBoxHasToChangeState(quint32 pageNo, quint32 index) {
  PushFill(new CheckBoxChangeStateCommand(pageNo, index, GetPdfDocument(), this, nullptr));
}

void MainFormFieldsControler::RadioButtonHasToChangeState(bool checked, quint32 pageNo, quint32 index, quint32 extra,
                                                          QString groupName) {
  PushFill(
      new RadioButtonChangeStateCommand(checked, pageNo, index, extra, GetPdfDocument(), this, groupName));
}

void MainFormFieldsControler::SingleChoiceHasToChangeCurrentSelection(quint32 pageNo, quint32 index, QString value) {
  PushFill(new SingleChoiceChangeCurrentSelectionCommand(pageNo, index, value, GetPdfDocument(), this));
}

void MainFormFieldsControler::MultiChoiceHasToChangeCurrentSelection(quint32 pageNo, quint32 index,
                                                                     QStringList values) {
  PushFill(new MultiChoiceChangeCurrentSelectionCommand(pageNo, index, values, GetPdfDocument(), this));
}

void MainFormFieldsControler::TextEditHasToChangeContent(quint32 pageNo, quint32 index, Mosk::WString text) {
  PushFill(new TextChangeContentCommand(pageNo, index, std::move(text), GetPdfDocument(), this));
}

// Commits what is being typed or picked in the field that has the scene's focus, without taking
// the focus away. A focus item of another class, or none, leaves nothing to do.
void MainFormFieldsControler::CommitFieldEdit() {
  QGraphicsScene* scene = view_->GetGraphicsView()->scene();
  if (auto* item = scene ? dynamic_cast<ProxyFormFieldItem*>(scene->focusItem()) : nullptr)
    item->CommitEdit();
}

// Writes the state straight into the field, with no undo command. An exception from the field ends
// here and does not reach the signal's sender.
void MainFormFieldsControler::RadioButtonStateChanged(std::shared_ptr<RadioButtonAcroForm> radioButton, bool checked) {
  if (!radioButton) return;
  try {
    LockableGuard guard(GetPdfDocument());
    radioButton->SetChecked(checked);
  } catch (...) {
  }
}

// Picks the command class by field kind. An empty map means nothing was edited, so it makes no
// undo step; a kind without a case is passed over.
void MainFormFieldsControler::ChangeFormProperties(quint32 pageNo, quint32 index, int kind,
                                                   QMap<QString, QVariant> properties) {
  if (properties.isEmpty()) return;
  PdfDocument* document = GetPdfDocument();
  switch (kind) {
    case AcroFormField::FormFieldText:
      Push(new TextFormFieldPropertyEditingCommand(pageNo, index, properties, document, this));
      break;
    case AcroFormField::FormFieldRadioButton:
      Push(new RadioButtonFormFieldPropertyEditingCommand(pageNo, index, properties, document, this));
      break;
    case AcroFormField::FormFieldPushButton:
      Push(new PushButtonFormFieldPropertyEditingCommand(pageNo, index, properties, document, this));
      break;
    case AcroFormField::FormFieldListBox:
      Push(new ListBoxFormFieldPropertyEditingCommand(pageNo, index, properties, document, this));
      break;
    case AcroFormField::FormFieldCheckBox:
      Push(new CheckBoxFormFieldPropertyEditingCommand(pageNo, index, properties, GetPdfDocument(), this, nullptr));
      break;
    case AcroFormField::FormFieldComboBox:
      Push(new ComboFormFieldPropertyEditingCommand(pageNo, index, properties, GetPdfDocument(), this, nullptr));
      break;
    default:
      break;
  }
}

// Brings the items in line after the field was edited or the edit undone: first the edited item,
// then the other items of its group. The map's keys say what changed, while the values for the
// group come from the page's field.
void MainFormFieldsControler::ApplyCheckBoxProperties(bool& repaint, quint32 index, quint32 pageNo,
                                                      const QMap<QString, QVariant>& properties) {
  FormFieldsControler* controler = pageNo > 0 ? GetFormsControlerAtPosition(pageNo - 1) : nullptr;
  auto* item = controler ? qobject_cast<CheckBoxFormFieldItem*>(controler->GetItem(index)) : nullptr;
  if (!item) return;
  // The item's method takes the map by a reference it may write to, so it gets a copy and the
  // caller's map stays whole.
  QMap<QString, QVariant> edited = properties;
  item->UpdateAfterPropertiesEditing(repaint, edited);
  // The item's model may predate an undo: the page's field answers for the values now.
  const std::shared_ptr<AcroFormField> field = controler->GetPdfPage()->GetFormField(int(index));
  if (!field) return;
  // value gives null for an unknown name, whereas operator[] would add an empty entry to the map.
  CheckBoxGroupControler* group = checkBoxGroups_.value(item->GetName());
  if (!group) return;
  if (properties.contains("ToolTip")) {
    const QString toolTip = field->GetToolTip();
    for (CheckBoxFormFieldItem* member : group->GetItems()) member->SetToolTip(toolTip);
  }
  if (properties.contains("Required")) {
    const bool required = field->GetFlag(AcroFormField::FlagRequired);
    for (CheckBoxFormFieldItem* member : group->GetItems()) member->SetRequired(required);
  }
  // The other check boxes are redrawn when the edited item asked for it, as their looks depend on
  // the same field.
  if (repaint) group->UpdateItems();
}

// Works as the check box version does, with one step more: a new name moves the whole group to
// another key. That comes before the other properties, so that these reach the group the buttons
// end up in.
void MainFormFieldsControler::ApplyRadioButtonProperties(bool& appearanceChanged, quint32 index, quint32 pageNo,
                                                         const QMap<QString, QVariant>& properties) {
  FormFieldsControler* controler = pageNo > 0 ? GetFormsControlerAtPosition(pageNo - 1) : nullptr;
  auto* item = controler ? qobject_cast<RadioButtonFormFieldItem*>(controler->GetItem(index)) : nullptr;
  if (!item) return;
  QMap<QString, QVariant> edited = properties;
  item->UpdateAfterPropertiesEditing(appearanceChanged, edited);
  // The item's model may predate an undo: the page's field answers for the values now.
  const auto field = std::dynamic_pointer_cast<RadioButtonAcroForm>(controler->GetPdfPage()->GetFormField(int(index)));
  if (!field) return;
  const QString oldName = item->GetGroupName();
  RadioButtonGroupControler* group = radioGroups_.value(oldName);
  if (!group) return;
  if (properties.contains("Name")) {
    // A rename (or its undo) renames the whole field: the group follows it to the new key.
    const QString newName = field->GetName();
    if (newName != oldName) {
      radioGroups_.remove(oldName);
      // A group may already exist under the new name. Its buttons and these then belong together,
      // so these join it; otherwise the old group just changes its name and key.
      RadioButtonGroupControler* joined = radioGroups_.value(newName);
      for (RadioButtonFormFieldItem* button : group->GetButtons()) {
        button->SetGroupName(newName);
        button->SetName(newName);
        if (joined) joined->AddButton(button);
      }
      if (joined) {
        // The old group can go now that the loop no longer reads its buttons. From here on `group`
        // means the joined one, so the updates below reach both sets of buttons.
        delete group;
        group = joined;
      } else {
        group->SetName(newName);
        radioGroups_.insert(newName, group);
      }
      // The new name may end in a number, which must not be offered for a new field.
      RegisterFieldName(newName);
    }
  }
  for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
    const QString& key = it.key();
    if (key == "ToolTip") {
      const QString toolTip = field->GetToolTip();
      for (RadioButtonFormFieldItem* button : group->GetButtons()) button->SetToolTip(toolTip);
    } else if (key == "Required") {
      const bool required = field->GetFlag(AcroFormField::FlagRequired);
      for (RadioButtonFormFieldItem* button : group->GetButtons()) button->SetRequired(required);
    } else if (key == "RadioChecked" || key == "RadioUnison" || key == "RadioNoToggleOff") {
      // These settings concern how the buttons act together, so the whole group is redrawn and not
      // the edited button alone.
      appearanceChanged = true;
    }
  }
  if (appearanceChanged) group->UpdateAll();
}

// exec returns null when the menu is closed without a choice, so the result says whether an entry
// was picked.
bool MainFormFieldsControler::ShowPageContextMenu(QPoint screenPoint) {
  contextMenus_.append(screenPoint);
  return addFieldMenu_->exec(screenPoint) != nullptr;
}

void MainFormFieldsControler::ShowFormFieldContextMenu(QPoint screenPoint) {
  // The Required entry shows the current field's flag; setting it here is no toggle.
  ProxyFormFieldItem* item = active_ && active_->GetCurrentFrame() ? active_->GetCurrentItem() : nullptr;
  const std::shared_ptr<AcroFormField> field =
      item && active_->GetPdfPage() ? active_->GetPdfPage()->GetFormField(int(active_->GetCurrentIndex())) : nullptr;
  if (field) {
    Action* required = ActionManager::Instance()->GetAction(116);
    // Without the blocker the check mark set below would fire toggled, and opening the menu would
    // push a command.
    const QSignalBlocker blocker(required);
    required->setCheckable(true);
    required->setChecked(field->GetFlag(AcroFormField::FlagRequired));
  }
  fieldContextMenus_.append(screenPoint);
  fieldMenu_->exec(screenPoint);
}

// Works on the current field alone, even when several are selected.
void MainFormFieldsControler::SetFormFieldAsRequired(bool) {
  if (!active_ || !active_->GetCurrentFrame()) return;
  ProxyFormFieldItem* item = active_->GetCurrentItem();
  if (!item) return;
  Push(new RenameAndSetAsRequiredCommand(active_->GetPageNumber(), active_->GetCurrentIndex(), true, false,
                                         item->GetType(), QString(), GetPdfDocument(), this, nullptr));
}

// Made at the first use and then kept, so its fields still hold the last values until
// SetProperties fills them again.
FormPropertiesEditingDialog* MainFormFieldsControler::GetPropertiesDialog() {
  if (!propertiesDialog_) propertiesDialog_ = std::make_unique<FormPropertiesEditingDialog>();
  return propertiesDialog_.get();
}

void MainFormFieldsControler::ShowPropertiesDialog() {
  ++propertiesDialogs_;
  // The controller and the index are kept in locals, so that the changes go to the field the
  // dialog was opened for, whatever active_ becomes while it is up.
  FormFieldsControler* controler = active_;
  if (!controler || !controler->GetCurrentFrame()) return;
  ProxyFormFieldItem* item = controler->GetCurrentItem();
  if (!item) return;
  const int kind = item->GetType();
  const quint32 index = controler->GetCurrentIndex();
  QMap<QString, QVariant> properties;
  // A field the library cannot read is reported, and no dialog opens on it.
  constexpr const char* kName = "Velmora::Kax::MainFormFieldsControler::ShowPropertiesDialog";
  try {
    item->GetProperties(properties);
  } catch (const Mosk::Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kName)) << error;
    view_->SignalError(Error(error));
    return;
  } catch (const Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kName)) << error;
    view_->SignalError(error);
    return;
  }
  FormPropertiesEditingDialog* dialog = GetPropertiesDialog();
  dialog->SetProperties(properties, kind);
  dialog->Exec(kind);
  // The dialog reports just what differs from the values it was given. When nothing does, the map
  // stays empty and ChangeFormProperties pushes no command.
  QMap<QString, QVariant> changed;
  dialog->GetChangedProperties(changed, kind);
  ChangeFormProperties(controler->GetPageNumber(), index, kind, changed);
}

// Keeps a record of the request before pushing it, so the record grows even when the command is
// refused.
void MainFormFieldsControler::FormFieldHasToResize(quint32 page, quint32 index, QRectF rect) {
  resizes_.append({page, index, rect});
  Push(new ResizeFormFieldCommand(page, index, rect, GetPdfDocument(), this, nullptr));
}

void MainFormFieldsControler::FormFieldsHaveToMove(quint32 page, qreal dx, qreal dy, QList<quint32> indexes) {
  moves_.append({page, dx, dy, indexes});
  Push(new MoveFormFieldsCommand(page, dx, dy, indexes, GetPdfDocument(), this, nullptr));
}

// Takes the size of the current field for the selected ones. A side that was not asked for is
// passed as -1, which no real width or height can be.
void MainFormFieldsControler::PushSameSize(bool width, bool height) {
  if (!active_ || !active_->GetCurrentFrame() || active_->GetSelectedIndexes().isEmpty()) return;
  const QRectF r = active_->GetCurrentRectInPageUnits();
  Push(new SetToSameSizeCommand(active_->GetPageNumber(), width ? r.width() : -1.0, height ? r.height() : -1.0,
                                active_->GetSelectedIndexes(), GetPdfDocument(), this, nullptr));
}

void MainFormFieldsControler::SetFormFieldsToSameWidth() { PushSameSize(true, false); }
void MainFormFieldsControler::SetFormFieldsToSameHeight() { PushSameSize(false, true); }
void MainFormFieldsControler::SetFormFieldToSameSize() { PushSameSize(true, true); }

namespace {

// The fields made at opening before the rest is left to the event loop, and the time one turn of
// the deferred making may hold the window.
constexpr int kFieldsMadeAtOpening = 150;
// The clock is read between pages and not within one, so a page with many fields can take longer
// than this.
constexpr qint64 kFieldSliceMs = 15;

}  // namespace

// Builds the list of page controllers anew and makes the field items in order of need: pages in
// sight, then pages from the front up to a limit, then the rest from the event loop. The waiting
// pages and collected failures of an earlier run are dropped first. The failures are reported
// once, when no page is waiting any more.
void MainFormFieldsControler::InsertFormFields(IReadOnlyDoc*) {
  pendingPages_.clear();
  pendingFailures_.clear();
  // Fields the form's hierarchy gives no place are on no page: named with the first report.
  PdfDocument* document = GetPdfDocument();
  if (document) pendingFailures_.append(document->GetSkippedFormFieldNames());
  // Without a form no page has fields: the pages are not asked one by one.
  const bool anyFields = !document || document->HasInteractiveForm();
  // One entry per page. The pages without fields keep their items unmade until they come in
  // sight; their controllers join the list then (AdoptPageItem).
  const quint32 count = view_->GetPageCount();
  // While this is false AdoptPageItem does nothing, so the page items made in the loop below are
  // entered once, by the loop itself.
  listed_ = false;
  controlers_.clear();
  controlerCount_ = int(count);
  for (quint32 n = 1; n <= count; ++n) {
    MainDocViewPageItem* item = view_->GetMadePageItem(n);
    if (!item) {
      if (!anyFields) continue;
      auto* page = qobject_cast<PdfPage*>(view_->GetReadOnlyDocument()->GetPage(n));
      // Asking the page for its field count avoids making its item. A page that cannot be asked is
      // not skipped, and its item is made to be on the sure side.
      if (page && page->GetNumberOfFormFields() == 0) continue;
      item = view_->GetPageItem(n);
    }
    FormFieldsControler* controler = item ? item->GetFormFieldsControler() : nullptr;
    if (!controler) continue;
    FillControlerList();
    controlers_[n - 1] = controler;
    ConnectPageControler(controler, true);
    controler->SetMainControler(this);
    pendingPages_.append(n);
  }
  listed_ = true;
  // The pages in sight, then the first pages while the count of their fields stays small; a
  // form of a few pages is thus complete when the view is.
  const QSet<quint32> visible = view_->GetVisiblePages();
  QList<quint32> inSight(visible.begin(), visible.end());
  // A set has no order; sorting makes the pages in sight load from top to bottom.
  std::sort(inSight.begin(), inSight.end());
  for (quint32 n : inSight)
    if (pendingPages_.contains(n)) MakePendingPage(n);
  int made = 0;
  for (FormFieldsControler* controler : controlers_)
    if (controler) made += controler->GetItemCount();
  // With 40 fields made and 30 on each further page, the count runs 70, 100, 130, 160, and the
  // loop ends after four pages. A page that gave no items still counts as one, so a long run of
  // such pages cannot hold up the opening. MakePendingPage takes its page off the list, so the
  // loop moves on even when a page fails.
  while (!pendingPages_.isEmpty() && (made == 0 || made < kFieldsMadeAtOpening)) {
    const quint32 n = pendingPages_.first();
    MakePendingPage(n);
    if (FormFieldsControler* controler = GetFormsControlerAtPosition(n - 1))
      made += std::max(1, controler->GetItemCount());
  }
  if (pendingPages_.isEmpty()) {
    // One message for the whole document, however many fields failed.
    view_->ReportUnloadedFormFields(std::exchange(pendingFailures_, QStringList()));
    return;
  }
  QTimer::singleShot(0, this, &MainFormFieldsControler::MakePendingPagesSlice);
}

// The page leaves the waiting list before its fields are made, so a page that throws is not tried
// again. Its error is logged and kept for the common report, and the other pages go on.
void MainFormFieldsControler::MakePendingPage(quint32 pageNo) {
  constexpr const char* kName = "Velmora::Kax::MainFormFieldsControler::MakePendingPage";
  if (!pendingPages_.removeOne(pageNo)) return;
  FormFieldsControler* controler = GetFormsControlerAtPosition(pageNo - 1);
  if (!controler) return;
  bool listed = true;
  try {
    controler->CreateFieldItems(false, true);
  } catch (const Mosk::Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kName)) << error;
    listed = false;
  } catch (const Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, kName)) << error;
    listed = false;
  }
  // Single fields that failed are collected even after an exception; the line below adds the page
  // as a whole in that case.
  pendingFailures_.append(controler->TakeLoadFailures());
  if (!listed) pendingFailures_.append(tr("the fields of page %1").arg(pageNo));
}

// Makes waiting pages until the time is used up, then queues itself again, so that the window can
// handle events in between. The list can be empty at the start, when EnsureFieldItems has made the
// last page in the meantime and sent the report.
void MainFormFieldsControler::MakePendingPagesSlice() {
  if (pendingPages_.isEmpty()) return;
  QElapsedTimer clock;
  clock.start();
  // At least one page is made in each turn, so the work gets done even when a single page takes
  // more than the slice.
  do {
    quint32 next = pendingPages_.first();
    // Asked anew for each page, because the user may have scrolled since; a waiting page in sight
    // goes before the others, else the first one is taken.
    const QSet<quint32> visible = view_->GetVisiblePages();
    for (quint32 n : pendingPages_) {
      if (visible.contains(n)) {
        next = n;
        break;
      }
    }
    MakePendingPage(next);
  } while (!pendingPages_.isEmpty() && clock.elapsed() < kFieldSliceMs);
  if (!pendingPages_.isEmpty()) {
    QTimer::singleShot(0, this, &MainFormFieldsControler::MakePendingPagesSlice);
    return;
  }
  view_->ReportUnloadedFormFields(std::exchange(pendingFailures_, QStringList()));
}

// Makes a waiting page's fields at once for a caller that cannot wait for its slice. True means
// the page has a controller and was made now or before, even if some of its fields failed. Page 0
// wraps round to the largest number and is refused by the range check.
bool MainFormFieldsControler::EnsureFieldItems(quint32 pageNo) {
  if (!GetFormsControlerAtPosition(pageNo - 1)) return false;
  if (!pendingPages_.contains(pageNo)) return true;
  MakePendingPage(pageNo);
  // If this was the last waiting page, the report has to be sent from here, since the queued slice
  // will find nothing left to do.
  if (pendingPages_.isEmpty())
    view_->ReportUnloadedFormFields(std::exchange(pendingFailures_, QStringList()));
  return true;
}

namespace {

// The check box and radio button groups work alike: a group is made with its first item under
// the name and goes with its last.
template <class Group, class Item>
void FormGroupJoin(QMap<QString, Group*>& groups, const QString& name, Item* item, QObject* parent,
                   void (Group::*add)(Item*)) {
  // A reference into the map: for a new name operator[] adds a null entry, and the group made
  // below is stored in it directly.
  Group*& group = groups[name];
  if (!group) {
    group = new Group(parent);
    group->SetName(name);
  }
  (group->*add)(item);
}

// The page controller has let go of the item: it goes with its background even when no group
// holds it.
template <class Group, class Item>
void FormGroupLeave(QMap<QString, Group*>& groups, const QString& name, Item* member, ProxyFormFieldItem* item,
                    bool (Group::*remove)(Item*)) {
  // find leaves the map unchanged for an unknown name. The item is taken out of its group before
  // it is deleted, so the group keeps no pointer to a deleted item, and an emptied group goes with
  // its key.
  auto group = groups.find(name);
  if (group != groups.end()) {
    ((*group)->*remove)(member);
    if ((*group)->IsEmpty()) {
      delete *group;
      groups.erase(group);
    }
  }
  item->DeleteBackground();
  delete item;
}

}  // namespace

// The name's number is noted even when the item turns out not to be a check box item; just the
// group needs that class.
void MainFormFieldsControler::RegisterCheckBox(const QString& name, ProxyFormFieldItem* item) {
  RegisterFieldName(name);
  if (auto* checkBox = qobject_cast<CheckBoxFormFieldItem*>(item))
    FormGroupJoin(checkBoxGroups_, name, checkBox, this, &CheckBoxGroupControler::AddItem);
}

// The cast may give null, so the item is passed as well: it is deleted through that pointer in
// either case.
void MainFormFieldsControler::RemoveCheckBox(const QString& name, ProxyFormFieldItem* item) {
  FormGroupLeave(checkBoxGroups_, name, qobject_cast<CheckBoxFormFieldItem*>(item), item,
                 &CheckBoxGroupControler::RemoveItem);
}

void MainFormFieldsControler::UpdateCheckBoxGroup(QString name) {
  if (CheckBoxGroupControler* group = checkBoxGroups_.value(name)) group->UpdateItems();
}

void MainFormFieldsControler::RegisterRadioButton(const QString& name, RadioButtonFormFieldItem* item) {
  FormGroupJoin(radioGroups_, name, item, this, &RadioButtonGroupControler::AddButton);
  RegisterFieldName(name);
}

void MainFormFieldsControler::RemoveRadioButton(const QString& name, RadioButtonFormFieldItem* item) {
  FormGroupLeave(radioGroups_, name, item, item, &RadioButtonGroupControler::RemoveButton);
}

void MainFormFieldsControler::UpdateRadioButtonGroup(QString name) {
  if (RadioButtonGroupControler* group = radioGroups_.value(name)) group->UpdateAll();
}

QList<ProxyFormFieldItem*> MainFormFieldsControler::GetRadioButtonGroup(const QString& name) const {
  QList<ProxyFormFieldItem*> buttons;
  if (RadioButtonGroupControler* group = radioGroups_.value(name))
    for (RadioButtonFormFieldItem* button : group->GetButtons()) buttons.append(button);
  return buttons;
}

// Takes the digits at the end of a name as its number: "Text12" uses up 12, while "Text" has none
// and is passed over. Digits too many for 32 bits fail to convert and are ignored. nextNumber_
// then moves on past the used numbers, so with 3 and 4 used it goes from 3 to 5.
void MainFormFieldsControler::RegisterFieldName(const QString& name) {
  qsizetype start = name.size();
  while (start > 0 && name[start - 1].isDigit()) --start;
  if (start == name.size()) return;
  bool ok = false;
  const quint32 number = name.mid(start).toUInt(&ok);
  if (!ok) return;
  usedNumbers_.insert(number);
  while (usedNumbers_.contains(nextNumber_)) ++nextNumber_;
}

void MainFormFieldsControler::OnInteractionModeChanged(DocumentInteractionMode mode,
                                                       DocumentInteractionSubMode subMode) {
  // Stored first, because UpdateActionsStates at the end decides by the new sub-mode.
  mode_ = mode;
  subMode_ = subMode;
  // Leaving form editing ends the look of a placement; the pending kind stays. The layer's
  // blank pointer goes with it: hidden, the layer sees no hover leave that would restore it.
  if (mode != DocumentModePdfEditing) {
    EndPlacement();
  } else if (subMode != DocumentSubModeFormFields) {
    SwitchBackFromAddingMode();
  }
  // No page is edited right after a change; the old one keeps its selection.
  if (active_) {
    active_->SetActive(false);
    active_ = nullptr;
  }
  UpdateActionsStates();
}

}  // namespace Velmora::Kax
