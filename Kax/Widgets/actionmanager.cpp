/*
 * Keeps the actions under numeric ids and ties them to one document view at a time. The first use
 * makes the actions, their groups, the signal mappers and the mode rules together. A tool action's
 * toggled signal goes through a mapper, which turns it into a tool number, and on to the current
 * view's controller; plain commands are connected straight to the view or its controllers.
 * Swapping the document replaces these connections and brings the actions' states in line with the
 * new view. While a mode rule disables an action, a request to enable it is turned down.
 */
#include "Kax/Widgets/actionmanager.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QSignalMapper>
#include <cstdlib>

#include "Kax/Annotations/annotationcontroller.h"
#include "Kax/Conversion/conversionselectioncontroller.h"
#include "Kax/CustomExcelConversion/cecdoccontroller.h"
#include "Kax/ModeManager/modemanager.h"
#include "Kax/Options/optionsfrontend.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/searchtextcontroller.h"
#include "Kax/Widgets/actiongroup.h"
#include "Kax/Wrappers/basicconversiondocument.h"

namespace Velmora::Kax {

Action::Action(ModeManager* manager, QObject* parent) : QAction(parent), ModeObjectItem(manager) {}

// The rules are applied before the signal goes out, so a receiver such as
// OnActionInteractionModeChanged can set a state of its own that the rules don't overwrite in this
// call.
void Action::OnModeChanged(DocumentInteractionMode mode, DocumentInteractionSubMode subMode) {
  ApplyModeProperties(this, GetRules(mode, subMode));
  emit InteractionModeChanged(mode, subMode);
}

// The old manager has to let go of the action before the pointer changes. Setting the same manager
// again returns early, so the action isn't registered twice. Null takes the action out of the
// modes.
void Action::SetModeManager(ModeManager* manager) {
  if (manager == modeManager_) return;
  if (modeManager_) modeManager_->UnregisterItem(this);
  modeManager_ = manager;
  if (modeManager_) modeManager_->RegisterItem(this);
}

bool Action::RuleDisables() const { return CurrentRuleSetsFalse(QStringLiteral("enabled")); }

// The signal carries the state applied, not the one asked for: SetEnabled(true) under a rule that
// disables the action emits Enabled(false).
void Action::SetEnabled(bool enabled) {
  const bool applied = enabled && !RuleDisables();
  setEnabled(applied);
  emit Enabled(applied);
}

// Under a disabling rule this returns without a signal, unlike SetEnabled, which then still emits
// Enabled(false).
void Action::SetDisabled(bool disabled) {
  if (RuleDisables()) return;
  setEnabled(!disabled);
  emit Enabled(!disabled);
}

void Action::TriggerAction() {
  if (RuleDisables()) return;
  activate(QAction::Trigger);
}

namespace {

ActionManager* registryInstance = nullptr;

// The one action that never follows modes.
constexpr int kExitActionId = 11;
// The highest id that CreateActions makes; when a higher one is added, this has to rise with it,
// or IsRegisteredId denies the new id.
constexpr int kHighestRegisteredId = 270;
constexpr int kAnnotationToolMapper = 1;
constexpr int kCustomSpreadsheetToolMapper = 3;
// The Word output format for which the text Word conversion is not offered.
constexpr int kWord2007Format = 2;

constexpr int kUnregisteredIds[] = {42, 43, 44, 46, 47, 70, 74, 75, 77, 78, 79, 81, 82, 103, 104};
constexpr int kFirstUnregisteredEditId = 233;
constexpr int kLastUnregisteredEditId = 237;

// Custom spreadsheet tool actions, indexed by tool number.
constexpr int kCustomSpreadsheetToolActions[] = {84, 87, 86, 89, 88, 90, 91, 85, 97, 96};

// The action of an annotation tool number, 0 for a number without one.
int AnnotationToolAction(int tool) {
  // In this span the action id is the tool number plus 133, so tool 10 has action 143; the ids
  // made in CreateActions have to keep that order.
  if (tool >= AnnotationToolFirst && tool <= AnnotationToolLast) return 133 + tool;
  switch (tool) {
    case AnnotationToolDefault:
      return 176;
    case AnnotationTool43:
      return 177;
    case AnnotationTool44:
      return 175;
    default:
      return 0;
  }
}

// Without options it answers 0, which isn't kWord2007Format, so the text Word conversion stays on
// offer.
int WordFormatSetting() {
  return OptionsFrontend::Exists() ? OptionsFrontend::Instance().GetConversionMSWordFormat() : 0;
}

}  // namespace

ActionManager::ActionManager() = default;

// The actions are only dropped from the map here: they are children of the manager, and the
// QObject destructor deletes them.
ActionManager::~ActionManager() {
  DropViewConnections();
  qDeleteAll(mappers_);
  mappers_.clear();
  actions_.clear();
}

ActionManager* ActionManager::Instance() {
  if (!registryInstance) {
    registryInstance = new ActionManager;
    // The actions are Qt objects: they go while the application still exists.
    if (QCoreApplication::instance())
      qAddPostRoutine(&ActionManager::DestroyInstance);
    else
      std::atexit(&ActionManager::DestroyInstance);
  }
  return registryInstance;
}

void ActionManager::DestroyInstance() {
  delete registryInstance;
  registryInstance = nullptr;
}

bool ActionManager::IsRegisteredId(int id) {
  if (id < 0 || id > kHighestRegisteredId) return false;
  if (id >= kFirstUnregisteredEditId && id <= kLastUnregisteredEditId) return false;
  for (int unregistered : kUnregisteredIds)
    if (id == unregistered) return false;
  return true;
}

// Does not return null: an id without an action gets a plain new one, which is kept for later
// calls.
Action* ActionManager::GetAction(int id) {
  EnsureRegistered();
  Action*& action = actions_[id];
  if (!action) action = new Action(modeManager_, this);
  return action;
}

MainDocView* ActionManager::GetCurrentView() const { return currentView_; }

void ActionManager::SetModeManager(ModeManager* manager) {
  modeManager_ = manager;
  for (auto it = actions_.cbegin(); it != actions_.cend(); ++it)
    if (it.key() != kExitActionId) it.value()->SetModeManager(manager);
}

// Clearing registered_ lets the next use build the whole set again, but with new objects: pointers
// got from GetAction before this call are left dangling.
void ActionManager::DeleteAllActions() {
  DropViewConnections();
  currentView_ = nullptr;
  qDeleteAll(actions_);
  actions_.clear();
  qDeleteAll(groups_);
  groups_.clear();
  qDeleteAll(mappers_);
  mappers_.clear();
  registered_ = false;
}

// The flag is set first so that a nested call returns at once. ConnectMappers looks the actions up
// by id and needs CreateActions to have run.
void ActionManager::EnsureRegistered() {
  if (registered_) return;
  registered_ = true;
  CreateActions();
  ConnectMappers();
  BuildModeRules();
}

// An id made twice deletes the first action, along with its connections, and leaves any pointer to
// it dangling.
Action* ActionManager::CreateAndRegister(int id, bool withModeManager) {
  auto* action = new Action(withModeManager ? modeManager_ : nullptr, this);
  if (Action* earlier = actions_.value(id)) delete earlier;
  actions_.insert(id, action);
  return action;
}

void ActionManager::CreateRange(int first, int last) {
  for (int id = first; id <= last; ++id) CreateAndRegister(id);
}

Action* ActionManager::CreateCheckable(int id, ActionGroup* group) {
  Action* action = CreateAndRegister(id);
  // Has to come before AddAction, which leaves out an action that isn't checkable.
  action->setCheckable(true);
  if (group) group->AddAction(action);
  return action;
}

void ActionManager::CreateActions() {
  const auto newGroup = [this] {
    groups_.append(new ActionGroup(this));
    return groups_.last();
  };
  const auto followConversionMode = [this](Action* action) {
    connect(action, &Action::InteractionModeChanged, this, &ActionManager::OnActionInteractionModeChanged);
  };

  // File, document and page commands.
  CreateRange(49, 53);
  CreateRange(1, 10);
  CreateAndRegister(kExitActionId, false);
  CreateAndRegister(12);
  CreateAndRegister(13);
  followConversionMode(CreateAndRegister(80));

  // Selection, OCR choice, navigation and the page layouts, of which 30 is the default.
  CreateRange(14, 19);
  CreateRange(21, 29);
  actions_[29]->setCheckable(true);
  for (int id : {30, 31, 32}) CreateCheckable(id);
  actions_[30]->setChecked(true);

  // Zoom, rotation, windows, help, mode and conversion commands.
  CreateRange(33, 41);
  CreateAndRegister(45);
  CreateAndRegister(48);
  CreateRange(54, 68);
  CreateAndRegister(20);
  CreateAndRegister(69);
  for (int id : {71, 72, 73, 76}) followConversionMode(CreateAndRegister(id));
  CreateAndRegister(83);

  // Custom spreadsheet tools and commands.
  ActionGroup* spreadsheetTools = newGroup();
  for (int id : {84, 85, 86, 87, 88, 89, 90, 91, 96, 97, 98}) CreateCheckable(id, spreadsheetTools);
  for (int id : {93, 92, 94, 95, 99, 100, 101, 102, 105, 106}) CreateAndRegister(id);
  actions_[69]->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_W));
  actions_[67]->setCheckable(true);
  actions_[65]->setCheckable(true);

  // Form-field editing.
  for (int id : {107, 108, 109, 112, 110, 111}) CreateAndRegister(id);
  CreateRange(113, 133);

  // Annotation tools, the stamps among them.
  ActionGroup* annotationTools = newGroup();
  for (int id : {134, 138, 135, 136, 137, 166, 139, 140, 167, 168, 141,
                 142, 169, 143, 170, 171, 172, 173, 176, 177, 175, 174})
    CreateCheckable(id, annotationTools);
  const QString stamps[] = {
      tr("Approved"),
      tr("Completed"),
      tr("Confidential"),
      tr("Draft"),
      tr("Final"),
      QStringLiteral("For Comment"),
      tr("For Public Release"),
      tr("Information Only"),
      tr("Not Approved"),
      tr("Not For Public Release"),
      tr("Preliminary Results"),
      tr("Void"),
      tr("Rejected"),
      tr("Accepted"),
      tr("Inital Here"),
      tr("Sign Here"),
      tr("Witness"),
      tr("Aproved"),
      tr("Confidential"),
      tr("Received"),
      tr("Reviewed"),
      tr("Revised"),
  };
  // The stamps take the ids 144 to 165 in the order of their texts, 22 in all. A text put in the
  // middle shifts the ids after it, and a 23rd would take 166 and delete the action made above
  // under that id.
  int stampId = 144;
  for (const QString& text : stamps) CreateCheckable(stampId++, annotationTools)->setText(text);
  CreateCheckable(178, annotationTools)->setText(tr("Stamp"));

  // Preview panel, page content and layout editing.
  CreateRange(179, 197);
  actions_[197]->setCheckable(true);
  CreateCheckable(198);
  CreateCheckable(199);
  CreateRange(200, 208);
  ActionGroup* groupC = newGroup();
  for (int id : {209, 210, 211}) CreateCheckable(id, groupC);
  ActionGroup* groupD = newGroup();
  for (int id : {212, 213, 214}) CreateCheckable(id, groupD);
  CreateRange(215, 216);
  CreateRange(223, 232);
  CreateRange(238, 241);
  ActionGroup* groupE = newGroup();
  for (int id = 217; id <= 222; ++id) CreateCheckable(id, groupE);

  // Page manipulation, security and document properties.
  CreateAndRegister(0);
  CreateRange(242, 270);
}

void ActionManager::SetMapping(int mapperNumber, Action* action, int value) {
  QSignalMapper*& mapper = mappers_[mapperNumber];
  if (!mapper) mapper = new QSignalMapper(this);
  mapper->setMapping(action, value);
}

void ActionManager::ConnectMappers() {
  // Action 174 belongs to the annotation tools' group but chooses no tool.
  for (int tool = AnnotationToolFirst; tool <= AnnotationToolLast; ++tool)
    SetMapping(kAnnotationToolMapper, actions_[AnnotationToolAction(tool)], tool);
  for (int tool : {AnnotationToolDefault, AnnotationTool43, AnnotationTool44})
    SetMapping(kAnnotationToolMapper, actions_[AnnotationToolAction(tool)], tool);
  QSignalMapper* annotations = mappers_[kAnnotationToolMapper];
  // Uses toggled rather than triggered, so a tool unchecked by its group or by code is reported
  // too.
  for (int tool = AnnotationToolFirst; tool <= AnnotationToolLast; ++tool)
    connect(actions_[AnnotationToolAction(tool)], &QAction::toggled, annotations,
            qOverload<>(&QSignalMapper::map));
  for (int id : {175, 176, 177})
    connect(actions_[id], &QAction::toggled, annotations, qOverload<>(&QSignalMapper::map));
  connect(annotations, &QSignalMapper::mappedInt, this, &ActionManager::CastAnnotationSignalId);

  // The index in the table is the tool number, so tool 1 is action 87. Action 98 shares the group
  // but has no entry, so checking it reports no tool of its own.
  for (int tool = 0; tool < int(std::size(kCustomSpreadsheetToolActions)); ++tool)
    SetMapping(kCustomSpreadsheetToolMapper, actions_[kCustomSpreadsheetToolActions[tool]], tool);
  QSignalMapper* spreadsheet = mappers_[kCustomSpreadsheetToolMapper];
  for (int id : kCustomSpreadsheetToolActions)
    connect(actions_[id], &QAction::toggled, spreadsheet, qOverload<>(&QSignalMapper::map));
  connect(spreadsheet, &QSignalMapper::mappedInt, this, &ActionManager::CastCustomExcelConversionAction);
}

// The mapper hands over just the tool number, so the action's own state tells whether it was
// chosen or dropped. On a change of tool, the group's slot, connected before the mapper, unchecks
// the old action first; that emits the default tool, unless the old one was the default itself.
// The new tool's signal follows and is the last one heard.
void ActionManager::CastAnnotationSignalId(int tool) {
  const int id = AnnotationToolAction(tool);
  Action* action = id ? actions_.value(id) : nullptr;
  if (!action) return;
  if (action->isChecked())
    emit AnnotationToolChanged(static_cast<ANNOTATION_TOOL>(tool));
  else if (id != 176)  // dropping the default tool chooses nothing
    emit AnnotationToolChanged(AnnotationToolDefault);
}

// Unlike the annotation tools, a dropped tool falls back to NoTool. The table has ten entries, so
// 9 is the last number accepted.
void ActionManager::CastCustomExcelConversionAction(int tool) {
  if (tool < 0 || tool >= int(std::size(kCustomSpreadsheetToolActions))) return;
  Action* action = actions_.value(kCustomSpreadsheetToolActions[tool]);
  if (!action) return;
  emit CustomExcelToolChanged(action->isChecked() ? static_cast<CEC::Tool>(tool) : CEC::NoTool);
}

QString ActionManager::WordTextToolTip(int wordFormat) {
  if (wordFormat != kWord2007Format) return QString();
  return tr("Convert to Word - Text writes no DOCX (RTF only): choose the RTF Word format in the "
            "Options to use it.");
}

// Action 72 needs a fitting Word format besides a selection: with a selection and format 2, it is
// disabled and its tool tip gives the reason. The setting is read at each call, so a changed
// option shows at the next update.
void ActionManager::UpdateConversionActions(bool hasSelection, std::initializer_list<int> ids) {
  for (int id : ids) {
    Action* action = actions_.value(id);
    if (!action) continue;
    if (id == 72) action->setToolTip(WordTextToolTip(WordFormatSetting()));
    action->SetEnabled(id == 72 ? hasSelection && WordFormatSetting() != kWord2007Format : hasSelection);
  }
}

// Runs once for each action that reports, after that action's rules were applied, and refreshes
// that action alone. Without a view or document there is no selection, so it is disabled.
void ActionManager::OnActionInteractionModeChanged(DocumentInteractionMode mode,
                                                   DocumentInteractionSubMode subMode) {
  if (mode != DocumentModeConversion || subMode != DocumentSubModeConversion) return;
  BasicConversionDocument* document = currentView_ ? currentView_->GetDocument() : nullptr;
  const bool hasSelection = document && document->HasConversionSelection();
  // Action 80 is told too but keeps its state.
  for (int id : {71, 73, 72, 76})
    if (sender() == actions_.value(id)) UpdateConversionActions(hasSelection, {id});
}

void ActionManager::UpdateDeselectActions(bool canDeselect) {
  for (int id : {19, 18})
    if (Action* action = actions_.value(id)) action->SetEnabled(canDeselect);
}

void ActionManager::UpdateDocumentNavigationActions() {
  if (auto* view = qobject_cast<MainDocView*>(sender())) UpdateNavigation(view);
}

// Pages count from 1. The four are enabled first and then switched off at the ends: on page 1 of
// 5, 24 and 25 go off; in a document of one page both tests hold and all four do.
void ActionManager::UpdateNavigation(MainDocView* view) {
  EnsureRegistered();
  const quint32 count = view->GetPageCount();
  const quint32 current = view->GetCurrentPageNo();
  for (int id : {24, 25, 27, 26}) actions_[id]->SetEnabled(true);
  if (current == 1)
    for (int id : {24, 25}) actions_[id]->SetEnabled(false);
  if (current == count)
    for (int id : {27, 26}) actions_[id]->SetEnabled(false);
}

void ActionManager::DropViewConnections() {
  for (const QMetaObject::Connection& connection : std::as_const(viewConnections_)) disconnect(connection);
  viewConnections_.clear();
}

// The old connections go before any state is changed, so the previous view's controllers don't
// hear of it. A null view leaves the actions unconnected and their states as they were.
void ActionManager::SwapDocument(MainDocView*, MainDocView* current) {
  EnsureRegistered();
  // The connections held are those made for the view swapped in last, which is the previous
  // view, or one that has since gone.
  DropViewConnections();
  currentView_ = current;
  if (!current) return;

  ConversionSelectionController* selection = current->GetConversionSelectionController();
  // Set before toggled is connected to SetAreaSelection below, so taking over the view's state
  // isn't sent back to it as a user's change.
  actions_[65]->setChecked(selection && selection->IsAreaSelection());
  UpdateNavigation(current);

  QList<QMetaObject::Connection>& made = viewConnections_;
  // Each connection is recorded, as an unrecorded one would survive the next swap and let a
  // command reach a view no longer in front.
  const auto onTrigger = [&](int id, auto* receiver, auto slot) {
    made.append(connect(actions_[id], &QAction::triggered, receiver, slot));
  };
  made.append(connect(current, &BasicDocView::CurrentPageNoChanged, this,
                      &ActionManager::UpdateDocumentNavigationActions));
  if (selection) {
    onTrigger(15, selection, &ConversionSelectionController::SelectPageRange);
    onTrigger(16, selection, &ConversionSelectionController::SelectAll);
    onTrigger(17, selection, &ConversionSelectionController::SelectCurrentPage);
    onTrigger(18, selection, &ConversionSelectionController::DeselectAll);
    onTrigger(19, selection, &ConversionSelectionController::DeselectLast);
  }
  onTrigger(25, current, &BasicDocView::GoToPreviousPage);
  onTrigger(26, current, &BasicDocView::GoToNextPage);
  onTrigger(24, current, &BasicDocView::GoToFirstPage);
  onTrigger(27, current, &BasicDocView::GoToLastPage);
  onTrigger(39, current, &BasicDocView::RotateCW);
  onTrigger(40, current, &BasicDocView::RotateCCW);
  if (selection)
    made.append(connect(actions_[65], &QAction::toggled, selection,
                        &ConversionSelectionController::SetAreaSelection));
  if (SearchTextController* search = current->GetSearchTextController()) {
    onTrigger(68, search, &SearchTextController::OnSearchStart);
    onTrigger(20, search, &SearchTextController::OnSearchNext);
  }
  if (CECDocController* spreadsheet = current->GetCECDocController()) {
    made.append(
        connect(this, &ActionManager::CustomExcelToolChanged, spreadsheet, &CECDocController::SetTool));
    onTrigger(95, spreadsheet, &CECDocController::ConvertToExcel);
    onTrigger(92, spreadsheet, &CECDocController::RecalculateVerticalLines);
    onTrigger(94, spreadsheet, &CECDocController::DeactivateCustomExcelConversion);
    onTrigger(99, spreadsheet, &CECDocController::ShowHorizontalLines);
    onTrigger(100, spreadsheet, &CECDocController::OnHideHorizontalLines);
    onTrigger(101, spreadsheet, qOverload<>(&CECDocController::EnableCustomHorizontaLines));
    onTrigger(102, spreadsheet, &CECDocController::OnDisableCustomHorizontalLines);
    onTrigger(93, spreadsheet, qOverload<>(&CECDocController::UpdateTablePreview));
    onTrigger(106, spreadsheet, &CECDocController::SetPreviewDockSettingShown);
    onTrigger(105, spreadsheet, &CECDocController::SetPreviewDockSettingHidden);
  }

  if (AnnotationController* annotations = current->GetAnnotationController()) {
    made.append(connect(this, &ActionManager::AnnotationToolChanged, annotations, &AnnotationController::SetTool));
    onTrigger(133, annotations, &AnnotationController::ClearSelection);
  }

  // Without a document the commands stay connected, but the conversion and deselect actions keep
  // their earlier states.
  BasicConversionDocument* document = current->GetDocument();
  if (!document) return;
  // In other modes the conversion actions are left alone; OnActionInteractionModeChanged refreshes
  // them when the mode changes to conversion.
  if (document->GetDocumentInteractionMode() == DocumentModeConversion &&
      document->GetDocumentInteractionSubMode() == DocumentSubModeConversion)
    UpdateConversionActions(document->HasConversionSelection(), {71, 73, 72, 76});
  // The signal tells only of later changes, so the present state is fetched once here.
  UpdateDeselectActions(document->CanDeselectLast());
  made.append(connect(document, &BasicConversionDocument::CanDeselectLastChanged, this,
                      &ActionManager::UpdateDeselectActions));
}

}  // namespace Velmora::Kax
