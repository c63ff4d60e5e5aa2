#pragma once
// The annotation items of a document view: each page's annotations become scene items on the
// page item's annotation layer the first time the page is shown, every item's requests are
// connected to this controller or to the controller of its type, and a model is found again
// from its identity among the items' models and their replies.
//
// In the annotation editing sub-mode every item is editable and the pages' annotation handlers
// hold the select tool; a click selects an item, Ctrl+click adds or removes it, a press beside
// the items clears the selection. Every request the items send becomes one undoable command
// on the document's stack; undo and redo reload the page's items.
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QVector>
#include <functional>
#include <memory>

#include "Kax/Annotations/annotation.h"
#include "Kax/Annotations/annotationtool.h"
#include "Kax/Annotations/annotationviewitem.h"
#include "Kax/ModeManager/documentinteraction.h"
#include "Kax/error.h"

class QGraphicsItem;
class QGraphicsSceneMouseEvent;
class QKeyEvent;

namespace Velmora::Mosk::DAL {
class MarkupAnnotation;
}

namespace Velmora::Kax {

class AnnotationGroupItem;
class AnnotationReplayWidget;
class AnnotationViewItem;
class CaretAnnotationController;
class CircleAnnotationController;
class FreeTextAnnotationEditAreaItem;
class FreeTextAnnotationViewItem;
class FileAttachmentAnnotationController;
class FreeTextAnnotationController;
class HighlightAnnotationController;
class InkAnnotationController;
class LineAnnotationController;
class LinkAnnotationController;
class MainDocView;
class MainDocViewPageItem;
class MarkupAnnotationViewItem;
class PolyLineAnnotationController;
class PolygonAnnotationController;
class PopUpAnnotationViewItem;
class ScreenAnnotationController;
class SoundAnnotationController;
class SquareAnnotationController;
class SquigglyAnnotationController;
class StampAnnotationController;
class StickyNoteAnnotationController;
class StrikeOutAnnotationController;
class UnderlineAnnotationController;
struct AnnotationCreationData;

// What the user reads when the library refused an annotation edit: that nothing changed, and
// the reason in the user's words (the record itself goes to the log).
QString RefusedAnnotationEditText(const Error& error);
// What the user reads when `locked` of the `asked` annotations to delete are locked and stay.
QString LockedAnnotationsText(int locked, int asked);

class AnnotationController : public QObject {
  Q_OBJECT

 public:
  // The controller of `view`, which is also its Qt parent.
  explicit AnnotationController(MainDocView* view);
  ~AnnotationController() override;
  // A page item the view has just made gets the tool of the annotation editing in progress.
  void PreparePageItem(MainDocViewPageItem* pageItem);

  // Whether the page (the view's page number) had its annotations loaded; asking adds nothing.
  bool IsPageLoaded(int pageNo) const;
  // Makes the models of the page's annotations and marks the page loaded; then makes and
  // connects one item per annotation. A page of up to a thousand annotations gets its items at
  // once; on a more crowded one the first thousand come at once and the others in turns of the
  // event loop, in the page's order, so that the window keeps answering.
  void LoadPageAnnotations(int pageNo);
  // Whether some of the page's items are still to be made.
  bool HasPendingItems(int pageNo) const { return pending_.contains(pageNo); }
  // Makes the page's items still to be made, at once.
  void FinishPendingItems(int pageNo);
  // A new item of the model's type on the page item's annotation layer, and items for the
  // members of its group (not connected); null without page item or for a type without item.
  AnnotationViewItem* CreateViewItem(Annotation* model, MainDocViewPageItem* pageItem);
  void ConnectViewItem(AnnotationViewItem* item);
  // The model with the identity `info`: an item's model, or a reply to one. A reply model is
  // new and belongs to the caller, which `*callerOwns` tells; null when nothing has it.
  Annotation* FindAnnotation(const AnnotationInfo& info, bool* callerOwns = nullptr);
  // The reply to `model`, at any depth, with the identity `info`: a new model that belongs to
  // the caller; null when none has it. The other reply models made on the way are deleted.
  Annotation* FindReply(Annotation* model, const AnnotationInfo& info);

  // Retires the page's items (hidden, deleted later with their models) and makes them again
  // from the file as LoadPageAnnotations does; the selected ones are selected again by their
  // identity, and the annotations whose pop-up notes were open show them again.
  void ReloadPage(int pageNo);
  // The same after a change of the document that touched the objects numbered `changed`:
  // when these are only the page, its Annots and links, the items of the other annotations
  // stay as they are and only the touched links' items are made again; else the whole page
  // is reloaded.
  void ReloadPage(int pageNo, const std::vector<std::int64_t>& changed);
  // Whether the view's document is in the annotation editing sub-mode.
  bool IsEditing() const { return editing_; }
  // The selected items, in the order they were selected.
  QVector<AnnotationViewItem*> GetSelection() const;
  // Pushes one command that runs `apply` on the page of `item`; answers whether the document
  // took it. A refused change reloads the page and tells the view's error signal.
  bool PushChange(AnnotationViewItem* item, std::function<void()> apply);
  // The same for a change of the page of `pageItem` that no item asks for.
  bool PushPageChange(MainDocViewPageItem* pageItem, std::function<void()> apply);
  // PushChange for a change of where the annotation of `item` lies or of its size (a move, a
  // new rectangle, new points): a locked annotation refuses it, and its page's items are
  // shown again as they were.
  bool PushGeometryChange(AnnotationViewItem* item, std::function<void()> apply);
  // PushChange for a change of the annotation's properties from its dialog (colours, opacity,
  // lines, icon, author, subject, action): a locked annotation refuses it, says so, and its
  // page's items are shown again as they were.
  bool PushPropertiesChange(AnnotationViewItem* item, std::function<void()> apply);
  // The tool chosen last; the select tool at first. It is on the pages while editing.
  ANNOTATION_TOOL GetTool() const { return tool_; }
  // Words typed and not handed on yet become their command now, before a save or a close asks
  // whether there are changes: those of a text box being typed into, and those of open pop-up
  // notes whose texts differ from their annotations'.
  void CommitTyping();
  // Whether the press being handled came while words were being typed into a text box or a
  // pop-up note: such a press ends the typing, and a creation tool then makes nothing of it.
  bool PressEndsTyping() const { return pressEndsTyping_; }

  // The items made, in creation order; deleted ones leave the list.
  const QVector<AnnotationViewItem*>& GetItems() const { return items_; }
  MainDocView* GetMainDocView() const { return view_; }
  CaretAnnotationController* GetCaretController() const { return caret_; }
  CircleAnnotationController* GetCircleController() const { return circle_; }
  InkAnnotationController* GetInkController() const { return ink_; }
  LineAnnotationController* GetLineController() const { return line_; }
  PolygonAnnotationController* GetPolygonController() const { return polygon_; }
  PolyLineAnnotationController* GetPolyLineController() const { return polyLine_; }
  SquareAnnotationController* GetSquareController() const { return square_; }
  HighlightAnnotationController* GetHighlightController() const { return highlight_; }
  StrikeOutAnnotationController* GetStrikeOutController() const { return strikeOut_; }
  UnderlineAnnotationController* GetUnderlineController() const { return underline_; }
  StickyNoteAnnotationController* GetStickyNoteController() const { return stickyNote_; }
  FileAttachmentAnnotationController* GetFileAttachmentController() const { return fileAttachment_; }
  SoundAnnotationController* GetSoundController() const { return sound_; }
  FreeTextAnnotationController* GetFreeTextController() const { return freeText_; }
  LinkAnnotationController* GetLinkController() const { return link_; }
  StampAnnotationController* GetStampController() const { return stamp_; }
  SquigglyAnnotationController* GetSquigglyController() const { return squiggly_; }
  ScreenAnnotationController* GetScreenController() const { return screen_; }

 public slots:
  void SetTool(Velmora::Kax::ANNOTATION_TOOL tool);
  void DeleteSelectedAnnotations();
  void ClearSelection();
  void ProcessItemClickEvent(Velmora::Kax::AnnotationViewItem* item, QGraphicsSceneMouseEvent* event);
  void ProcessGroupKeyEvents(QKeyEvent* event);
  void ProcessItemKeyEvent(Velmora::Kax::AnnotationViewItem* item, QKeyEvent* event);
  void RemoveItemFromSelection(Velmora::Kax::AnnotationViewItem* item);
  void ProcessItemMoveRequest(Velmora::Kax::AnnotationViewItem* item, QPointF offset);
  void ProcessGroupMoveRequest(Velmora::Kax::AnnotationGroupItem* group, QPointF offset);
  void ProcessContentChangeRequest(Velmora::Kax::AnnotationViewItem* item,
                                   QMap<Velmora::Kax::AnnotationInfo, QPair<QString, QString>> changes);
  void ProcessBoundingRectSizeChangeRequest(Velmora::Kax::AnnotationViewItem* item, QRectF oldRect,
                                            QRectF newRect);
  void ProcessAddReplayRequest(Velmora::Kax::MarkupAnnotationViewItem* item);
  void ProcessAddReplayRequest(Velmora::Kax::PopUpAnnotationViewItem* item, Velmora::Kax::Annotation* model);
  void ProcessDeleteReplayRequest(Velmora::Kax::AnnotationViewItem* item,
                                  Velmora::Kax::AnnotationReplayWidget* widget);
  void ProcessDeleteReplayRequest(Velmora::Kax::AnnotationViewItem* item,
                                  Velmora::Kax::AnnotationReplayWidget* parent,
                                  Velmora::Kax::AnnotationReplayWidget* child);
  void ProcessAddAnnotationRequest(Velmora::Kax::AnnotationCreationData* data,
                                   Velmora::Kax::MainDocViewPageItem* pageItem);
  void ProcessItemDoubleClicked(Velmora::Kax::AnnotationViewItem* item, QGraphicsSceneMouseEvent* event);
  void ProcessItemDeleteRequest(Velmora::Kax::AnnotationViewItem* item);
  // The context menu's "Open all Pop-Ups" and "Minimize All Pop-Ups": every pop-up note the
  // file has on the page of the item that asks is shown, or every one is hidden. Nothing is
  // pushed, and no note is made for an annotation without one.
  void ProcessOpenAllPopup();
  void ProcessMinimizeAllPopup();
  void OpenAllPopUps(Velmora::Kax::MainDocViewPageItem* pageItem);
  void MinimizeAllPopUps(Velmora::Kax::MainDocViewPageItem* pageItem);
  void ProcessSetStateRequest(Velmora::Kax::AnnotationViewItem* item, Velmora::Kax::StickyNoteState state);
  void ShowPopUp(Velmora::Kax::AnnotationViewItem* item);
  void ClosePopUp(Velmora::Kax::AnnotationViewItem* item);
  // Follows the document's interaction mode.
  void DeleteAnnotActionMode(Velmora::Kax::DocumentInteractionMode mode,
                             Velmora::Kax::DocumentInteractionSubMode subMode);
  void SetDeleteActionEnabled(bool enabled);

 protected:
  // Notes, for every press on the view, whether it comes while words are being typed.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The text box being typed into; null when none is.
  FreeTextAnnotationEditAreaItem* TypedBox() const;
  // Whether words are being typed into a text box or a shown pop-up note.
  bool IsTyping() const;
  // A text box just made whose first editing ended without words goes: its creation is taken
  // back when it is still the last command, else it is deleted in a command of its own.
  void DropWordlessBox(FreeTextAnnotationViewItem* item);
  // The page item of the annotation item that sent the signal being handled; null otherwise.
  MainDocViewPageItem* SenderPage() const;
  // Shows the pop-up note of the item's annotation; one without a note gets one made (in a
  // command) only with `create`.
  void ShowPopUpNote(AnnotationViewItem* item, bool create);
  // CreateViewItem, with the members of the group only when `members`: a page whose items
  // are all links has no annotation grouped with a link.
  AnnotationViewItem* CreateViewItem(Annotation* model, MainDocViewPageItem* pageItem, bool members);
  // Builds the item of one model; null for a type without item.
  AnnotationViewItem* BuildViewItem(Annotation* model, MainDocViewPageItem* pageItem, QGraphicsItem* parent);
  void ConnectTypeSignals(AnnotationViewItem* item, int type);
  // Appends `item` to the item list, from which it leaves when it is deleted.
  void Remember(AnnotationViewItem* item);
  // LoadPageAnnotations, then the items of the annotations `selected` are selected again and
  // those of `open` show their pop-up notes, as their items are made.
  void LoadPageAnnotations(int pageNo, const QVector<AnnotationInfo>& selected,
                           const QVector<AnnotationInfo>& open);
  // Makes the page's pending items until `deadline` (ms of the steady clock) has passed or
  // `count` are made, whichever comes first; selects again, and opens the pop-up notes of, the
  // ones the reload before asked for. Answers whether none is left.
  bool MakePendingItems(int pageNo, qsizetype count, qint64 deadline);
  // Makes a turn's share of every page's pending items and comes back on the next turn while
  // some are left.
  void MakePendingTurn();
  // Forgets the page's pending items; the models without items are retired.
  void DropPendingItems(int pageNo);
  // Hands a turn's share of the retired items and models to deleteLater, and comes back on the
  // next turn while some are left: a crowded page's tens of thousands are spread over turns.
  void RetireSome();
  // ReloadPage(pageNo, changed) when only links changed: answers false, having changed
  // nothing, when something else did.
  bool ReloadChangedLinks(int pageNo, const std::vector<std::int64_t>& changed);
  // Takes the page's items `retired` out of the list and the selection, and hands them and
  // their models to the retiring; answers the identities of the selected ones.
  QVector<AnnotationInfo> RetireItems(const QVector<AnnotationViewItem*>& retired);
  // Connects a new top-level item: a link when it is first used, the others at once.
  void ConnectNewItem(AnnotationViewItem* item, Annotation* model);
  // Gives a new item the editing state of the sub-mode.
  void ApplyEditing(AnnotationViewItem* item);
  // Installs the chosen tool on every page item's annotation handler where another one is.
  void InstallTool();
  void InstallToolOn(MainDocViewPageItem* pageItem);
  // Takes the tools off every page item's annotation handler.
  void RemoveTools();
  // Selects the item made for the new annotation `info`, opens a note's pop-up note and starts
  // the typing into a text box.
  void SelectCreated(const AnnotationInfo& info);
  void Select(AnnotationViewItem* item, bool add);
  void Unselect(AnnotationViewItem* item);
  // A reply to `repliedTo` from the login name, in one command on the page of `item`.
  void AddReply(AnnotationViewItem* item, Annotation* repliedTo);
  // A pop-up note for the annotation of `item`, in one command, then shown.
  void CreatePopUp(AnnotationViewItem* item, const std::shared_ptr<Mosk::DAL::MarkupAnnotation>& markup);
  // Deletes the items' annotations, in one command.
  void DeleteItems(const QVector<AnnotationViewItem*>& items);

  bool editing_ = false;
  bool pressEndsTyping_ = false;
  // The undo stack's index just after the last creation; -1 before any.
  int createdAt_ = -1;
  QVector<QPointer<AnnotationViewItem>> selection_;

  QMap<int, bool> loadedPages_;
  MainDocView* view_;
  QVector<AnnotationViewItem*> items_;
  // The models of a loaded page whose items are not all made yet, from `next` on, and the
  // annotations to select again and whose pop-up notes to open again when their items come.
  struct PendingItems {
    std::shared_ptr<QVector<Annotation*>> models;
    qsizetype next = 0;
    QVector<AnnotationInfo> selected;
    QVector<AnnotationInfo> open;
  };
  QMap<int, PendingItems> pending_;
  bool pendingScheduled_ = false;
  // True while MakePendingItems makes a row of items.
  bool makingPageItems_ = false;
  // Retired items and their models not yet handed to deleteLater, each item before its model.
  QVector<QPointer<QObject>> retiring_;
  bool retireScheduled_ = false;
  CaretAnnotationController* caret_;
  CircleAnnotationController* circle_;
  InkAnnotationController* ink_;
  LineAnnotationController* line_;
  PolygonAnnotationController* polygon_;
  PolyLineAnnotationController* polyLine_;
  SquareAnnotationController* square_;
  HighlightAnnotationController* highlight_;
  StrikeOutAnnotationController* strikeOut_;
  UnderlineAnnotationController* underline_;
  StickyNoteAnnotationController* stickyNote_;
  FileAttachmentAnnotationController* fileAttachment_;
  SoundAnnotationController* sound_;
  FreeTextAnnotationController* freeText_;
  LinkAnnotationController* link_;
  StampAnnotationController* stamp_;
  SquigglyAnnotationController* squiggly_;
  ScreenAnnotationController* screen_;
  ANNOTATION_TOOL tool_ = AnnotationToolDefault;
  // True while a state request is being applied (ProcessSetStateRequest).
  bool stateBeingSet_ = false;
};

}  // namespace Velmora::Kax

Q_DECLARE_OPAQUE_POINTER(Velmora::Kax::AnnotationGroupItem*)
Q_DECLARE_OPAQUE_POINTER(Velmora::Kax::AnnotationCreationData*)
