#pragma once
// The process-wide registry of the main window's actions, reached by numeric id.
#include <QAction>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <initializer_list>

#include "Kax/Annotations/annotationtool.h"
#include "Kax/ModeManager/modeobjectitem.h"
#include "Kax/Widgets/documentswap.h"
#include "Kax/Wrappers/cectypes.h"

class QSignalMapper;

namespace Velmora::Kax {

class ActionGroup;
class MainDocView;

// A command of the application that follows the interaction mode: on every mode change it
// sets the properties its rule table holds for the new mode, and a rule "enabled" = "false"
// of the current mode keeps it disabled whatever SetEnabled asks.
class Action : public QAction, public ModeObjectItem {
  Q_OBJECT

 public:
  explicit Action(ModeManager* manager = nullptr, QObject* parent = nullptr);

  void OnModeChanged(DocumentInteractionMode mode, DocumentInteractionSubMode subMode) override;
  // Moves the action's registration to `manager` (none when null).
  void SetModeManager(ModeManager* manager);

 public slots:
  // Both requests give way to a current rule "enabled" = "false": SetEnabled then disables
  // the action and still emits Enabled(false); SetDisabled does nothing at all.
  void SetEnabled(bool enabled);
  void SetDisabled(bool disabled);
  // Triggers (and, when checkable, toggles) the action unless the current rule disables it.
  void TriggerAction();

 signals:
  void Enabled(bool enabled);
  void InteractionModeChanged(Velmora::Kax::DocumentInteractionMode mode,
                              Velmora::Kax::DocumentInteractionSubMode subMode);

 private:
  // The current mode's rule holds "enabled" = "false".
  bool RuleDisables() const;
};

// The registry: every command of the application under its numeric id, made with its
// checkable flag, group, text and shortcut on first use, the two tool mappers and the table of
// mode rules. It follows the current document view: a change of tab moves the connections of
// the navigation, selection, search, rotation and custom spreadsheet actions to the new view.
class ActionManager : public QObject, public DocumentSwap {
  Q_OBJECT

 public:
  // Made on first use; destroyed when the application ends.
  static ActionManager* Instance();
  // The action of `id`. The registered ids are all made together on the first request (and on
  // the first after DeleteAllActions); any other id is made plain when first asked for.
  Action* GetAction(int id);
  // Whether the action of `id` exists, without making it.
  bool HasAction(int id) const { return actions_.contains(id); }
  // Deletes every action, group and mapper and forgets the current view.
  void DeleteAllActions();
  // The mode manager the actions follow: those made later register with it, and the existing
  // ones move to it, except action 11, which never follows modes. Null leaves them without one.
  void SetModeManager(ModeManager* manager);
  // Whether `id` is one of the registered ids (made with the registry, not on request).
  static bool IsRegisteredId(int id);
  // Convert to Word - Text (72) writes no DOCX: under the Word 2007 format setting (2) it is
  // greyed, and this tooltip says why; empty under the other formats.
  static QString WordTextToolTip(int wordFormat);
  MainDocView* GetCurrentView() const;

  void SwapDocument(MainDocView* previous, MainDocView* current) override;

 signals:
  void AnnotationToolChanged(Velmora::Kax::ANNOTATION_TOOL tool);
  void CustomExcelToolChanged(Velmora::Kax::CEC::Tool tool);

 public slots:
  void CastAnnotationSignalId(int tool);
  void CastCustomExcelConversionAction(int tool);
  // Brings the conversion actions up to date when the conversion sub-mode of the conversion
  // mode begins; connected to the mode changes of 71, 72, 73, 76 and 80.
  void OnActionInteractionModeChanged(Velmora::Kax::DocumentInteractionMode mode,
                                      Velmora::Kax::DocumentInteractionSubMode subMode);
  void UpdateDeselectActions(bool canDeselect);
  // Connected to the current view's page changes.
  void UpdateDocumentNavigationActions();

 private:
  ActionManager();
  ~ActionManager() override;
  static void DestroyInstance();

  void EnsureRegistered();
  void CreateActions();
  Action* CreateAndRegister(int id, bool withModeManager = true);
  void CreateRange(int first, int last);
  Action* CreateCheckable(int id, ActionGroup* group = nullptr);
  void SetMapping(int mapperNumber, Action* action, int value);
  void ConnectMappers();
  // The rule groups, handed to their actions (actionmanager_rules.cpp).
  void BuildModeRules();
  void UpdateNavigation(MainDocView* view);
  // The state of 71, 72, 73 and 76 (those of `ids`) for the selection of the current view.
  void UpdateConversionActions(bool hasSelection, std::initializer_list<int> ids);
  void DropViewConnections();

  QMap<int, Action*> actions_;
  QMap<int, QSignalMapper*> mappers_;
  QList<ActionGroup*> groups_;
  QPointer<MainDocView> currentView_;
  // The connections made for the current view, undone by the next swap.
  QList<QMetaObject::Connection> viewConnections_;
  ModeManager* modeManager_ = nullptr;
  bool registered_ = false;
};

}  // namespace Velmora::Kax
