#pragma once
// The document view of one tab, and the hub through which the editors reach its document: it
// owns the per-view controllers, follows the document's interaction mode (the view's mouse
// handler, the form-field controller and every page item), scrolls by itself while a drag
// leaves the pages below or above, shows the first renderer error of the view and carries an
// overlay that shows dialogs centred over the pages.
#include <QMouseEvent>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <memory>

#include "Kax/ModeManager/documentinteraction.h"
#include "Kax/Views/basicdocview.h"
#include "Kax/Wrappers/Actions/actiontarget.h"

namespace Velmora::Kax {

class ActionExecuter;
class AnnotationController;
class AnnotationViewItem;
class CECDocController;
class ContinuousViewMode;
class DiscreteViewMode;
class CECDocViewMouseHandler;
class ConversionDocViewMouseHandler;
class ConversionSelectionController;
class MainDocViewOverlay;
class MainDocViewPageItem;
class MainFormFieldsControler;
class NoOpDocViewMouseHandler;
class SearchTextController;
class SnapshotDocViewMouseHandler;

class MainDocView : public BasicDocView, public ActionTarget {
  Q_OBJECT

 public:
  // The view of a newly opened document, in the single page continuous mode at the document's
  // current page whatever mode the settings hold; the owner then calls FinishSetUp.
  static MainDocView* CreateMainDocView(IReadOnlyDoc* document, ModeManager* modeManager, QWidget* parent);
  // Takes the stored zoom and view mode of the settings; the view becomes the document's
  // parent.
  MainDocView(IReadOnlyDoc* document, ModeManager* modeManager, QWidget* parent = nullptr);

  BasicDocView* GetActionView() override { return this; }

  MainDocViewPageItem* GetPageItem(quint32 pageNumber) const;
  MainDocViewPageItem* GetMadePageItem(quint32 pageNumber) const;
  // 1 single page, 2 single page continuous, 3 two pages, 4 two pages continuous.
  int GetViewMode() const { return viewMode_; }
  // Modes 1 and 3 show a page (or a pair) at a time.
  bool IsPageByPageMode() const { return viewMode_ == 1 || viewMode_ == 3; }
  bool IsTwoPageLayout() const override { return viewMode_ != 1 && viewMode_ != 2; }
  // The view's rotation turns the pages only while converting; a busy document keeps them as
  // they are.
  void ApplyPageRotation(BasicPageItem* item) override;
  // Shows a progress panel or dialog centred over the view while it is there.
  MainDocViewOverlay* GetOverlay() const { return overlay_; }
  SearchTextController* GetSearchTextController() const { return searchController_; }
  void ClearSearchHighlight();

  // Where the last button press was, in scene coordinates.
  QPointF GetPressPosition() const { return pressPosition_; }
  // A position in the pages' viewport to scene coordinates.
  QPointF MapToScene(const QPointF& viewportPosition) const;

  NoOpDocViewMouseHandler* GetMouseHandler() const { return mouseHandler_; }
  SnapshotDocViewMouseHandler* GetSnapshotMouseHandler() const { return snapshotHandler_; }
  ConversionDocViewMouseHandler* GetConversionMouseHandler() const { return conversionHandler_; }
  CECDocViewMouseHandler* GetCECMouseHandler() const { return cecHandler_; }
  NoOpDocViewMouseHandler* GetNoOpMouseHandler() const { return noOpHandler_; }
  ConversionSelectionController* GetConversionSelectionController() const { return selectionController_; }
  CECDocController* GetCECDocController() const { return cecController_; }
  // None for a text document.
  MainFormFieldsControler* GetMainFormFieldsControler() const { return formFieldsControler_; }
  // None for a text document.
  AnnotationController* GetAnnotationController() const { return annotationController_; }
  // Replaces the view's controller (tests); the view does not take ownership: a controller
  // made for the view has it as Qt parent.
  void SetAnnotationController(AnnotationController* controller) { annotationController_ = controller; }
  // Runs the PDF actions of bookmarks, links and screen annotations on this view; none for a
  // text document.
  ActionExecuter* GetActionExecuter() const { return actionExecuter_; }

  // Whether the auto-scroll of a drag outside the pages is running, and its direction (0 down,
  // 1 up, 2 none).
  bool IsAutoScrollActive() const { return autoScrollActive_; }
  int GetAutoScrollDirection() const { return autoScrollDirection_; }

  void SetBubbleHintsEnabled(bool enabled) { bubbleHintsEnabled_ = enabled; }
  bool AreBubbleHintsEnabled() const { return bubbleHintsEnabled_; }
  // Emits ShowBubbleHintStep2Signal, the first time only.
  void EmitBubbleHintStep2();

 public slots:
  void SetViewMode(int mode);
  // Follows the document's mode: the view's mouse handler, the form-field controller, the
  // page items, the layout, the edit buttons, then DocumentInteractionModeChanged.
  void SetDocumentInteractionMode(Velmora::Kax::DocumentInteractionMode mode,
                                  Velmora::Kax::DocumentInteractionSubMode subMode);
  // A press on a page gives the pages the keyboard focus.
  void OnPageClicked();
  void OnFirstPageMoved(QPointF delta);
  void SignalError(Velmora::Kax::Error error) override;
  // A form field that cannot be read, drawn or changed: the library's error is logged, and the
  // user is told once per field of the view, in plain words, through FormFieldProblem.
  void ReportFormFieldProblem(const QString& fieldName, const Velmora::Kax::Error& error);
  // The fields that could not be loaded when the view's form was built, in one message. The
  // view is built before anyone listens: the message waits for FlushFormFieldProblems.
  void ReportUnloadedFormFields(const QStringList& fieldNames);
  // Sends the waiting messages once FormFieldProblem has a receiver; tried again soon after a
  // report, and by whoever connects to the signal.
  void FlushFormFieldProblems();
  void OnConversionSelectionChanged();
  // The first renderer error of the view is shown; later ones are dropped.
  void OnRendererException(Velmora::Kax::Error error);
  void OnRendererException(Velmora::Mosk::Error error);
  void OnRendererException(Velmora::Fenn::Error error);
  // One step of the auto-scroll in its direction.
  void ScrollPagesAutomatic();

 signals:
  // Declared for the conversion selection's users; the view does not emit it.
  void CanDeselectLastChanged(bool canDeselect);
  void DocumentInteractionModeChanged(Velmora::Kax::MainDocView* view,
                                      Velmora::Kax::DocumentInteractionMode mode,
                                      Velmora::Kax::DocumentInteractionSubMode subMode);
  void ConversionSelectionChanged(Velmora::Kax::MainDocView* view);
  void ErrorOccured(Velmora::Kax::Error error);
  // A message for the user about the document's form fields.
  void FormFieldProblem(QString message);
  void ShowBubbleHintStep2Signal();
  // canUndo, canRedo, modified: all false outside the editing sub-modes.
  void UpdateEditButtonsStateSignal(bool canUndo, bool canRedo, bool modified);

 protected:
  bool DefersMoves() const override { return true; }
  // A page item made after the view: the form-field controller, the interaction mode, the
  // rotation and the annotation tool the items made before it have.
  void PreparePageItem(BasicPageItem* item) override;
  int PageItemRotation(IPage* page) const override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Stores the mode (0: the document's default) and makes its layout current, without laying out.
  void SelectViewMode(int mode);
  // The view's mouse handler and the page items of the mode.
  void ApplyInteractionMode(DocumentInteractionMode mode, DocumentInteractionSubMode subMode);
  void SetMouseHandler(NoOpDocViewMouseHandler* handler);
  // Outside the editing modes a click on a link or a screen annotation follows it (on a file
  // attachment it offers the file), while a drag stays the mode's own, and the pointer shows
  // a hand over one. A sound annotation, and an annotation of a kind no item shows that other
  // readers play (RichMedia, 3D), are clicked alike: the click says, once, that the program
  // does not carry it out.
  bool FollowsLinks() const;
  // The topmost shown link, screen, sound or file attachment item at the point; null for none.
  AnnotationViewItem* LinkAt(const QPoint& viewportPosition) const;
  void FollowLink(AnnotationViewItem* item);
  // The Subtype of the shown RichMedia or 3D annotation at the point; empty for none (or where
  // an item is).
  QString ForeignAt(const QPoint& viewportPosition) const;
  // Says on a short message that the click asks for `kind`, which is not carried out.
  void TellNotCarriedOut(const QString& kind);
  // A press on a link is held back from the mode's handler: a click follows the link and
  // nothing else (no selection, no lost highlight); a drag gets the press before its first
  // move, and so does a release that follows nothing.
  void TrackLinkPress(QMouseEvent* mouse);
  // True when the release follows the link pressed.
  bool TrackLinkRelease(QMouseEvent* mouse);
  // Hands the held press to the mode's handler, once.
  void ReplayHeldPress();
  // The press as the mode's handler takes it.
  void HandlePress(QMouseEvent* mouse);
  void ShowLinkCursor(QMouseEvent* mouse);
  // The same for the pointer where it rests, after the pages moved under it.
  void RefreshLinkCursor();
  void SetLinkCursor(bool overLink);
  // Whether a form field that takes presses is at the point: a press there is the field's, and
  // never starts a text selection.
  bool FieldAt(const QPoint& viewportPosition) const;
  // Where the annotation items take no hover (where links are followed), the topmost shown
  // note or text markup at the point that has a text; null for none.
  AnnotationViewItem* NoteAt(const QPoint& viewportPosition) const;
  // Shows the tooltip of the note under the pointer, as hovering does in annotation editing,
  // and takes the last one away; a null event, or a pressed button, takes it away.
  void ShowNoteTip(QMouseEvent* mouse);
  void UpdateEditButtonsState();
  void AutoScroll(const QPointF& viewportPosition);
  void StopAutoScroll();
  // The first renderer error only.
  template <class ErrorType>
  void ShowRendererError(const ErrorType& error);

  int viewMode_ = 2;
  bool bubbleHintsEnabled_ = false;
  bool bubbleHintStep2Emitted_ = false;
  // Set once the view is built: from then on an item made takes the document's mode.
  bool itemsTakeMode_ = false;
  bool reportRendererErrors_ = true;
  // The fields whose problem the user was told of.
  QSet<QString> reportedFields_;
  QStringList waitingFormMessages_;
  bool autoScrollActive_ = false;
  int autoScrollDirection_ = 2;
  QTimer* autoScrollTimer_;
  DiscreteViewMode* discreteMode_;
  ContinuousViewMode* continuousMode_;
  ConversionSelectionController* selectionController_;
  CECDocController* cecController_;
  MainFormFieldsControler* formFieldsControler_ = nullptr;
  NoOpDocViewMouseHandler* noOpHandler_;
  ConversionDocViewMouseHandler* conversionHandler_;
  CECDocViewMouseHandler* cecHandler_;
  SnapshotDocViewMouseHandler* snapshotHandler_;
  NoOpDocViewMouseHandler* mouseHandler_;
  QPointF pressPosition_;
  QPointer<AnnotationViewItem> pressedLink_;
  // The Subtype of the foreign annotation pressed (ForeignAt), held as a link's press is.
  QString pressedForeign_;
  QPoint linkPressPosition_;
  std::unique_ptr<QMouseEvent> heldPress_;
  bool linkCursorShown_ = false;
  bool linkCursorRefreshQueued_ = false;
  // Set from a press on a form field until its release: the mode's handler sees none of it.
  bool pressOnField_ = false;
  QPointer<AnnotationViewItem> tipNote_;
  MainDocViewOverlay* overlay_;
  SearchTextController* searchController_;
  ActionExecuter* actionExecuter_ = nullptr;
  AnnotationController* annotationController_ = nullptr;
};

}  // namespace Velmora::Kax
