/*
 * Runs the main document view: it picks the view mode, follows the document's interaction mode and
 * decides who gets each mouse event. A mode change passes through ApplyInteractionMode, which
 * swaps the mouse handler and updates the form fields and the page items that exist; items made
 * later catch up in PreparePageItem. Mouse events enter in eventFilter, where links and form
 * fields have the first claim and the current handler gets the rest. A press on a link is held
 * back until it proves to be a click or a drag. Problems with form fields are queued until someone
 * listens.
 */
#include "Kax/Views/maindocview.h"

#include <QApplication>
#include <QCursor>
#include <QGraphicsView>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>
#include <utility>

#include "Kax/AcroForms/mainformfieldscontroler.h"
#include "Kax/AcroForms/proxyformfielditem.h"
#include "Kax/Annotations/FileAttachment/fileattachmentannotationviewitem.h"
#include "Kax/Annotations/Link/linkannotationviewitem.h"
#include "Kax/Annotations/Screen/screenannotationviewitem.h"
#include "Kax/Annotations/Sound/soundannotationviewitem.h"
#include "Kax/Annotations/annotationcontroller.h"
#include "Kax/Conversion/conversionselectioncontroller.h"
#include "Kax/CustomExcelConversion/cecdoccontroller.h"
#include "Kax/Options/optionsfrontend.h"
#include "Kax/Views/continuousviewmode.h"
#include "Kax/Views/discreteviewmode.h"
#include "Kax/Views/docviewmousehandler.h"
#include "Kax/Views/maindocviewoverlay.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Views/maindocviewpageitemfactory.h"
#include "Kax/Views/searchtextcontroller.h"
#include "Kax/Widgets/basicscrollarea.h"
#include "Kax/Widgets/kaxerrormessagedialog.h"
#include "Kax/Wrappers/Actions/actionexecuter.h"
#include "Kax/Wrappers/Actions/pdfaction.h"
#include "Kax/Wrappers/Actions/pdfnamedaction.h"
#include "Kax/Wrappers/basicconversiondocument.h"
#include "Kax/Wrappers/ipage.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/messageslogger.h"
#include "Kax/undostack.h"

namespace Velmora::Kax {

namespace {

// The pause between two steps of the auto-scroll.
constexpr int kMainDocViewAutoScrollMs = 100;

}  // namespace

// Selects mode 2 over whatever mode the constructor took from the settings. The steps build on
// each other: the mode determines the fitting, the fitting the scroll ranges, and the jump needs
// those ranges. A document that reports page 0 opens at page 1.
MainDocView* MainDocView::CreateMainDocView(IReadOnlyDoc* document, ModeManager* modeManager,
                                            QWidget* parent) {
  auto* view = new MainDocView(document, modeManager, parent);
  view->SelectViewMode(2);
  view->ApplyFitting();
  view->UpdateScrollBars();
  view->GoToPage(std::max<quint32>(1, document->GetCurrentPageNo()), true);
  return view;
}

// The conversion and custom spreadsheet handlers are given their controllers here, so the
// controllers have to be initialised before them. mouseHandler_ starts as the do-nothing handler
// and is never null, which ApplyInteractionMode relies on when it calls Reset.
MainDocView::MainDocView(IReadOnlyDoc* document, ModeManager* modeManager, QWidget* parent)
    : BasicDocView(document, std::make_shared<MainDocViewPageItemFactory>(), 0, modeManager, parent),
      autoScrollTimer_(new QTimer(this)),
      discreteMode_(new DiscreteViewMode(this)),
      continuousMode_(new ContinuousViewMode(this)),
      selectionController_(new ConversionSelectionController(this)),
      cecController_(new CECDocController(this)),
      noOpHandler_(new NoOpDocViewMouseHandler(this)),
      conversionHandler_(new ConversionDocViewMouseHandler(selectionController_, this)),
      cecHandler_(new CECDocViewMouseHandler(cecController_, this)),
      snapshotHandler_(new SnapshotDocViewMouseHandler(this, this)),
      mouseHandler_(noOpHandler_),
      overlay_(new MainDocViewOverlay(this)),
      searchController_(new SearchTextController(this)) {
  overlay_->SetFloating(true);
  autoScrollTimer_->setInterval(kMainDocViewAutoScrollMs);
  // The view shows the zoom and the layout the settings hold; it never writes them back.
  int storedViewMode = viewMode_;
  if (OptionsFrontend::Exists()) {
    SetZoom(OptionsFrontend::Instance().GetMainDocViewZoom());
    storedViewMode = OptionsFrontend::Instance().GetMainDocViewViewMode();
  }
  SelectViewMode(storedViewMode);
  setObjectName(QStringLiteral("MainDocView"));
  setFocusProxy(GetGraphicsView());
  // For document type 1 the action executer, the form field controller and the annotation
  // controller are not created here, which is why other methods test the controllers before using
  // them.
  if (document->GetDocumentType() != 1) {
    actionExecuter_ = new ActionExecuter(this, this);
    formFieldsControler_ = new MainFormFieldsControler(this);
    // Items made earlier in the construction missed the controller and get it here; later ones
    // receive it in PreparePageItem.
    for (quint32 n = 1; n <= GetPageCount(); ++n) {
      if (MainDocViewPageItem* item = GetMadePageItem(n)) item->SetMainFormFieldsControler(formFieldsControler_);
    }
    formFieldsControler_->InsertFormFields(document);
    annotationController_ = new AnnotationController(this);
  }
  connect(this, &BasicDocView::FirstPageMoved, this, &MainDocView::OnFirstPageMoved);
  connect(this, qOverload<Kax::Error>(&BasicDocView::RendererException), this,
          qOverload<Kax::Error>(&MainDocView::OnRendererException));
  connect(this, qOverload<Mosk::Error>(&BasicDocView::RendererException), this,
          qOverload<Mosk::Error>(&MainDocView::OnRendererException));
  connect(this, qOverload<Fenn::Error>(&BasicDocView::RendererException), this,
          qOverload<Fenn::Error>(&MainDocView::OnRendererException));
  if (BasicConversionDocument* conversionDocument = GetDocument()) {
    connect(conversionDocument, &BasicDocument::DocumentInteractionModeChanged, this,
            &MainDocView::SetDocumentInteractionMode);
    connect(conversionDocument, &BasicConversionDocument::ConversionSelectionChanged, this,
            &MainDocView::OnConversionSelectionChanged);
    // A view made while the document is in some mode starts in it.
    ApplyInteractionMode(conversionDocument->GetDocumentInteractionMode(),
                         conversionDocument->GetDocumentInteractionSubMode());
  }
  connect(autoScrollTimer_, &QTimer::timeout, this, &MainDocView::ScrollPagesAutomatic);
  GetGraphicsView()->viewport()->installEventFilter(this);
  // The pages move under a resting pointer when the view scrolls (a followed link, the wheel,
  // the keys): the hand shows only while a link is under it. Asked once the view has finished
  // moving (a jump moves the pages when they are drawn).
  const auto refreshLinkCursor = [this] {
    // Only a hand that is showing can have become wrong, so nothing is done without one. The
    // queued flag folds a burst of view updates into a single refresh.
    if (!linkCursorShown_ || linkCursorRefreshQueued_) return;
    linkCursorRefreshQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          linkCursorRefreshQueued_ = false;
          RefreshLinkCursor();
        },
        Qt::QueuedConnection);
  };
  connect(this, &BasicDocView::ViewUpdated, this, refreshLinkCursor);
  // Set last: the constructor has given the existing items their mode, and from now on
  // PreparePageItem does it.
  itemsTakeMode_ = true;
}

MainDocViewPageItem* MainDocView::GetPageItem(quint32 pageNumber) const {
  // The cast relies on the MainDocViewPageItemFactory that the constructor handed to the base
  // view.
  return static_cast<MainDocViewPageItem*>(BasicDocView::GetPageItem(pageNumber));
}

MainDocViewPageItem* MainDocView::GetMadePageItem(quint32 pageNumber) const {
  return static_cast<MainDocViewPageItem*>(BasicDocView::GetMadePageItem(pageNumber));
}

// Brings a new item to the state the others already have. The field controller and the rotation
// are set in any case; the interaction mode follows only once the view is built, and the
// controllers take the item over after it has its mode.
void MainDocView::PreparePageItem(BasicPageItem* basicItem) {
  auto* item = static_cast<MainDocViewPageItem*>(basicItem);
  if (formFieldsControler_) item->SetMainFormFieldsControler(formFieldsControler_);
  item->SetRotation(PageItemRotation(item->GetPage()));
  // Until the view is built, its constructor gives the items their mode.
  BasicConversionDocument* document = GetDocument();
  if (!itemsTakeMode_ || !document) return;
  item->SetInteractionMode(document->GetDocumentInteractionMode(), document->GetDocumentInteractionSubMode());
  if (formFieldsControler_) formFieldsControler_->AdoptPageItem(item);
  if (annotationController_) annotationController_->PreparePageItem(item);
}

// In conversion and busy mode the base class decides, which brings in the view's own rotation; in
// the other modes the page shows just the rotation it has itself. Without a document the
// conversion rule applies.
int MainDocView::PageItemRotation(IPage* page) const {
  BasicConversionDocument* document = GetDocument();
  const int mode = document ? document->GetDocumentInteractionMode() : DocumentModeConversion;
  if (mode == DocumentModeConversion || mode == DocumentModeBusy) return BasicDocView::PageItemRotation(page);
  return static_cast<quint16>(page->GetRotation());
}

// 0 asks the document for its default first. 1 and 3 then use the discrete mode, 2 and 4 the
// continuous one. Any other number, even one that came from the default, leaves both the current
// mode and viewMode_ as they were.
void MainDocView::SelectViewMode(int mode) {
  if (mode == 0) mode = GetReadOnlyDocument()->GetDefaultViewMode();
  if (mode == 1 || mode == 3)
    SetCurrentViewMode(discreteMode_);
  else if (mode == 2 || mode == 4)
    SetCurrentViewMode(continuousMode_);
  else
    return;
  viewMode_ = mode;
}

void MainDocView::SetViewMode(int mode) {
  SelectViewMode(mode);
  ApplyFitting();
  UpdateScrollBars();
  // A jump still waiting is carried out in the new mode.
  GoToPage(GetJumpTarget() != 0 ? GetJumpTarget() : GetCurrentPageNo(), true);
}

void MainDocView::ApplyPageRotation(BasicPageItem* item) {
  BasicConversionDocument* document = GetDocument();
  const int mode = document ? document->GetDocumentInteractionMode() : DocumentModeConversion;
  // Busy leaves the item's present rotation alone, so the pages do not turn while the document
  // works.
  if (mode == DocumentModeBusy) return;
  if (mode == DocumentModeConversion) {
    BasicDocView::ApplyPageRotation(item);
    return;
  }
  item->SetRotation(item->GetPage()->GetRotation());
}

QPointF MainDocView::MapToScene(const QPointF& viewportPosition) const {
  return GetGraphicsView()->mapToScene(viewportPosition.toPoint());
}

void MainDocView::ClearSearchHighlight() { searchController_->ClearHighlight(); }

void MainDocView::EmitBubbleHintStep2() {
  if (bubbleHintStep2Emitted_) return;
  bubbleHintStep2Emitted_ = true;
  emit ShowBubbleHintStep2Signal();
}

void MainDocView::SetMouseHandler(NoOpDocViewMouseHandler* handler) {
  // Choosing the current handler again must not deactivate it. In a real switch the new handler is
  // in place before the old one hears of it, so code run from OnDeactivate already sees the new
  // state.
  if (handler == mouseHandler_) return;
  NoOpDocViewMouseHandler* old = mouseHandler_;
  mouseHandler_ = handler;
  old->OnDeactivate();
}

// The current handler is reset before any switch, so a half-finished gesture ends under the old
// mode. A mode or sub-mode not listed here keeps the handler, but the form fields and the page
// items are still told.
void MainDocView::ApplyInteractionMode(DocumentInteractionMode mode, DocumentInteractionSubMode subMode) {
  mouseHandler_->Reset();
  if (mode == DocumentModeConversion) {
    if (subMode == DocumentSubModeConversion)
      SetMouseHandler(conversionHandler_);
    else if (subMode == DocumentSubModeSnapshot)
      SetMouseHandler(snapshotHandler_);
    else if (subMode == DocumentSubModeCustomSpreadsheet)
      SetMouseHandler(cecHandler_);
  } else if (mode == DocumentModeReadOnly) {
    SetMouseHandler(noOpHandler_);
  } else if (mode == DocumentModePdfEditing) {
    switch (subMode) {
      case DocumentSubModeContentEditing:
      case DocumentSubModePdfEditing:
      case DocumentSubModeFormFields:
      case DocumentSubModeAnnotations:
      case DocumentSubModePageContent:
      case DocumentSubModePageManipulation:
      case DocumentSubModeDocumentProperties:
      case DocumentSubModeDocumentSecurity:
        SetMouseHandler(noOpHandler_);
        break;
      default:
        break;
    }
  }
  if (formFieldsControler_) formFieldsControler_->OnInteractionModeChanged(mode, subMode);
  // The mode decides whether the view's rotation turns the pages.
  if (GetViewRotation() != 0) InvalidatePageGeometry();
  // The items not made yet take the mode when they are made.
  for (quint32 n = 1; n <= GetPageCount(); ++n) {
    MainDocViewPageItem* item = GetMadePageItem(n);
    if (!item) continue;
    item->SetInteractionMode(mode, subMode);
    ApplyPageRotation(item);
  }
}

// The items take the mode first, because it can change their rotation and with it the sizes that
// the fitting and the scroll ranges are made from. The signal comes last, so that receivers find
// the view already updated.
void MainDocView::SetDocumentInteractionMode(DocumentInteractionMode mode,
                                             DocumentInteractionSubMode subMode) {
  ApplyInteractionMode(mode, subMode);
  ApplyFitting();
  UpdateScrollBars();
  UpdateView(!IsJumpPending());
  UpdateEditButtonsState();
  emit DocumentInteractionModeChanged(this, mode, subMode);
}

void MainDocView::UpdateEditButtonsState() {
  BasicConversionDocument* document = GetDocument();
  if (!document) return;
  // Called before the check for a PDF, so the options are loaded for other conversion documents
  // too.
  document->LoadConversionOptions();
  auto* pdf = qobject_cast<PdfDocument*>(document);
  if (!pdf) return;
  // Form-field editing pushes commands like the other editing sub-modes.
  const bool editing =
      pdf->IsInEditSubMode() || (pdf->GetDocumentInteractionMode() == DocumentModePdfEditing &&
                                 pdf->GetDocumentInteractionSubMode() == DocumentSubModeFormFields);
  UndoStack* stack = pdf->GetUndoStack();
  // The third value says whether there are unsaved changes on the stack, hence the negated
  // IsClean. Outside editing, or without a stack, all three are false.
  if (editing && stack)
    emit UpdateEditButtonsStateSignal(stack->CanUndo(), stack->CanRedo(), !stack->IsClean());
  else
    emit UpdateEditButtonsStateSignal(false, false, false);
}

void MainDocView::OnPageClicked() {
  if (!GetScrollArea()->hasFocus()) GetScrollArea()->setFocus();
}

void MainDocView::OnFirstPageMoved(QPointF delta) {
  BasicConversionDocument* document = GetDocument();
  if (document && document->GetDocumentInteractionMode() == DocumentModeConversion)
    selectionController_->OnFirstPageMoved(delta);
}

void MainDocView::SignalError(Error error) { emit ErrorOccured(error); }

// Each problem is logged, but a field is shown to the user only once, whatever goes wrong with it
// later. The message is sent at once if someone is connected; otherwise one more try follows from
// the event loop. If that fails too, the message stays in the queue until another report flushes
// it.
void MainDocView::ReportFormFieldProblem(const QString& fieldName, const Error& error) {
  LogLine(BeginLogLine(__FILE__, __LINE__, "Velmora::Kax::MainDocView::ReportFormFieldProblem"))
      << "Form field '" << fieldName << "': " << error;
  if (reportedFields_.contains(fieldName)) return;
  reportedFields_.insert(fieldName);
  const QString name = fieldName.isEmpty() ? tr("without a name") : QStringLiteral("\"%1\"").arg(fieldName);
  waitingFormMessages_.append(
      tr("The form field %1 could not be read or changed: the file may be damaged there. "
         "The rest of the form can still be filled.")
          .arg(name));
  FlushFormFieldProblems();
  if (!waitingFormMessages_.isEmpty()) QTimer::singleShot(0, this, &MainDocView::FlushFormFieldProblems);
}

// Puts all the names into one message and marks them as reported, so ReportFormFieldProblem stays
// silent about them afterwards. Sending waits for the event loop, because a report made while the
// view is being constructed cannot have a listener yet.
void MainDocView::ReportUnloadedFormFields(const QStringList& fieldNames) {
  if (fieldNames.isEmpty()) return;
  QStringList shown;
  for (const QString& name : fieldNames) {
    reportedFields_.insert(name);
    shown.append(name.isEmpty() ? tr("(a field without a name)") : QStringLiteral("\"%1\"").arg(name));
  }
  waitingFormMessages_.append(tr("These form fields could not be read and are not shown: %1. "
                                 "The file may be damaged there; the rest of the form can still be filled.")
                                  .arg(shown.join(QStringLiteral(", "))));
  QTimer::singleShot(0, this, &MainDocView::FlushFormFieldProblems);
}

void MainDocView::FlushFormFieldProblems() {
  if (waitingFormMessages_.isEmpty() ||
      !isSignalConnected(QMetaMethod::fromSignal(&MainDocView::FormFieldProblem)))
    return;
  // The queue is emptied before the first signal, so a receiver that causes another report adds to
  // a fresh list and not to the one being walked.
  const QStringList messages = std::exchange(waitingFormMessages_, QStringList());
  for (const QString& message : messages) emit FormFieldProblem(message);
}

void MainDocView::OnConversionSelectionChanged() { emit ConversionSelectionChanged(this); }

template <class ErrorType>
void MainDocView::ShowRendererError(const ErrorType& error) {
  if (!reportRendererErrors_) return;
  // Cleared before the dialog opens, so further errors that arrive while it is up do not stack
  // more dialogs.
  reportRendererErrors_ = false;
  KaxErrorMessageDialog::ShowError(error, this);
}

void MainDocView::OnRendererException(Error error) { ShowRendererError(error); }
void MainDocView::OnRendererException(Mosk::Error error) { ShowRendererError(error); }
void MainDocView::OnRendererException(Fenn::Error error) { ShowRendererError(error); }

// Direction 1 scrolls up and 0 scrolls down; 2 means no scrolling, and a late timer tick then does
// nothing.
void MainDocView::ScrollPagesAutomatic() {
  if (autoScrollDirection_ == 1)
    GetScrollBar(2)->triggerAction(QAbstractSlider::SliderSingleStepSub);
  else if (autoScrollDirection_ == 0)
    GetScrollBar(2)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
}

void MainDocView::AutoScroll(const QPointF& viewportPosition) {
  // Only the continuous modes scroll by themselves: in the discrete ones a step could change the
  // page under the drag.
  if (viewMode_ != 2 && viewMode_ != 4) return;
  const double y = viewportPosition.y();
  const double height = GetGraphicsView()->viewport()->height();
  int direction = 2;
  if (y > height)
    direction = 0;
  else if (y < 0)
    direction = 1;
  if (direction == 2) {
    StopAutoScroll();
    return;
  }
  // Each mouse move comes through here, so a running scroll must not be started again. The first
  // step is made at once; the timer supplies the next ones.
  if (autoScrollActive_) return;
  autoScrollDirection_ = direction;
  autoScrollActive_ = true;
  ScrollPagesAutomatic();
  autoScrollTimer_->start();
}

void MainDocView::StopAutoScroll() {
  autoScrollTimer_->stop();
  autoScrollActive_ = false;
  autoScrollDirection_ = 2;
}

// The common gate for following links, the hand cursor and the note tips. Of the editing sub-modes
// only page manipulation, document properties and document security pass, and without a document
// nothing does.
bool MainDocView::FollowsLinks() const {
  BasicConversionDocument* document = GetDocument();
  if (!document) return false;
  switch (document->GetDocumentInteractionMode()) {
    case DocumentModeConversion: {
      const int subMode = document->GetDocumentInteractionSubMode();
      return subMode == DocumentSubModeConversion || subMode == DocumentSubModeSnapshot;
    }
    case DocumentModeReadOnly:
      return true;
    case DocumentModePdfEditing: {
      const int subMode = document->GetDocumentInteractionSubMode();
      return subMode == DocumentSubModePageManipulation || subMode == DocumentSubModeDocumentProperties ||
             subMode == DocumentSubModeDocumentSecurity;
    }
    default:
      return false;
  }
}

AnnotationViewItem* MainDocView::LinkAt(const QPoint& viewportPosition) const {
  // Qt lists the items topmost first, so the first match is the one the user sees on top. Other
  // kinds of items lying above a link are passed over and do not hide it.
  for (QGraphicsItem* item : GetGraphicsView()->items(viewportPosition)) {
    if (!item->isVisible()) continue;
    if (auto* link = dynamic_cast<LinkAnnotationViewItem*>(item)) return link;
    if (auto* screen = dynamic_cast<ScreenAnnotationViewItem*>(item)) return screen;
    if (auto* sound = dynamic_cast<SoundAnnotationViewItem*>(item)) return sound;
    if (auto* attachment = dynamic_cast<FileAttachmentAnnotationViewItem*>(item)) return attachment;
  }
  return nullptr;
}

// Sounds are not played: the user is told so instead.
void MainDocView::FollowLink(AnnotationViewItem* item) {
  if (auto* link = qobject_cast<LinkAnnotationViewItem*>(item))
    link->Follow();
  else if (auto* screen = qobject_cast<ScreenAnnotationViewItem*>(item))
    screen->Follow();
  else if (auto* attachment = qobject_cast<FileAttachmentAnnotationViewItem*>(item))
    attachment->OfferAttachment();
  else if (qobject_cast<SoundAnnotationViewItem*>(item))
    TellNotCarriedOut(QStringLiteral("Sound"));
}

QString MainDocView::ForeignAt(const QPoint& viewportPosition) const {
  const QPointF scene = GetGraphicsView()->mapToScene(viewportPosition);
  for (QGraphicsItem* item : GetGraphicsView()->items(viewportPosition)) {
    auto* pageItem = dynamic_cast<MainDocViewPageItem*>(item);
    auto* page = pageItem ? dynamic_cast<PdfPage*>(pageItem->GetPage()) : nullptr;
    if (!page) continue;
    // The areas are in page coordinates, so the point goes from the viewport to the scene, then to
    // the item and last to the page. The first item with a PDF page settles the answer, even when
    // that is an empty string.
    const QPointF at = pageItem->MapPointToPage(pageItem->mapFromScene(scene));
    const QVector<ForeignAnnotationArea> areas = page->GetForeignAnnotationAreas();
    // The last drawn is the topmost.
    for (auto area = areas.crbegin(); area != areas.crend(); ++area)
      if ((area->subtype == QLatin1String("RichMedia") || area->subtype == QLatin1String("3D")) &&
          area->rect.contains(at))
        return area->subtype;
    return QString();
  }
  return QString();
}

void MainDocView::TellNotCarriedOut(const QString& kind) {
  PDFUnperformedAction told(nullptr, kind, GetDocument(), nullptr);
  told.Execute(this);
}

// Starts from a clean state, so a press that was never released cannot leak into this one. A link
// wins over a foreign annotation at the same point. The press is cloned because Qt's event does
// not outlive its delivery, while the copy may be replayed much later.
void MainDocView::TrackLinkPress(QMouseEvent* mouse) {
  pressedLink_ = nullptr;
  pressedForeign_.clear();
  heldPress_.reset();
  if (mouse->button() != Qt::LeftButton || !FollowsLinks()) return;
  const QPoint at = mouse->position().toPoint();
  pressedLink_ = LinkAt(at);
  if (!pressedLink_) pressedForeign_ = ForeignAt(at);
  linkPressPosition_ = at;
  if (pressedLink_ || !pressedForeign_.isEmpty()) heldPress_.reset(static_cast<QMouseEvent*>(mouse->clone()));
}

// Returns true when the release completes a click that will be followed. The pressed link and the
// foreign kind are cleared before any test, so a failed click leaves nothing behind. If the link
// item was destroyed in the meantime, its QPointer is null and the click is dropped.
bool MainDocView::TrackLinkRelease(QMouseEvent* mouse) {
  const QPointer<AnnotationViewItem> pressed = pressedLink_;
  const QString foreign = std::exchange(pressedForeign_, QString());
  pressedLink_ = nullptr;
  if ((!pressed && foreign.isEmpty()) || mouse->button() != Qt::LeftButton || !FollowsLinks()) return false;
  const QPoint at = mouse->position().toPoint();
  // A drag does what the mode's drag does; only a click on the link follows it.
  if ((at - linkPressPosition_).manhattanLength() >= QApplication::startDragDistance()) return false;
  // The release must hit what the press hit. With a drag distance of 10, a move of 6 across and 4
  // down was already ruled out above as a drag.
  if (pressed ? LinkAt(at) != pressed.data() : (LinkAt(at) != nullptr || ForeignAt(at) != foreign))
    return false;
  // Followed once the release is through: the action may ask the user first, and the scene
  // still has to see the release.
  QMetaObject::invokeMethod(
      this,
      [this, pressed, foreign] {
        // Following a link can run a dialog and with it an event loop in which the view may be
        // deleted; the guard keeps the last line from touching it then.
        const QPointer<MainDocView> self(this);
        if (pressed)
          FollowLink(pressed.data());
        else if (!foreign.isEmpty())
          TellNotCarriedOut(foreign);
        // The page the link led to, or the question it asked, may have left the pointer beside
        // any link.
        if (self) RefreshLinkCursor();
      },
      Qt::QueuedConnection);
  return true;
}

void MainDocView::ReplayHeldPress() {
  // Moved out before it is handled, so the press reaches the handler at most once and heldPress_
  // is already empty while the handler runs.
  const std::unique_ptr<QMouseEvent> press = std::move(heldPress_);
  if (press) HandlePress(press.get());
}

void MainDocView::HandlePress(QMouseEvent* mouse) {
  // A new conversion selection drops the search match's highlight.
  if (mouseHandler_ == conversionHandler_ && mouse->button() == Qt::LeftButton)
    searchController_->ClearHighlight();
  mouseHandler_->OnMousePress(mouse);
}

bool MainDocView::FieldAt(const QPoint& viewportPosition) const {
  for (QGraphicsItem* item : GetGraphicsView()->items(viewportPosition)) {
    auto* field = dynamic_cast<ProxyFormFieldItem*>(item);
    // A field that is hidden, disabled or deaf to the left button does not count, so a text
    // selection can start on top of it.
    if (field && field->isVisible() && field->isEnabled() && (field->acceptedMouseButtons() & Qt::LeftButton))
      return true;
  }
  return false;
}

AnnotationViewItem* MainDocView::NoteAt(const QPoint& viewportPosition) const {
  for (QGraphicsItem* item : GetGraphicsView()->items(viewportPosition)) {
    if (!item->isVisible()) continue;
    auto* note = dynamic_cast<AnnotationViewItem*>(item);
    if (note && note->ShowsTextTooltip() && !note->GetAnnotation()->GetTooltipText().isEmpty())
      return note;
  }
  return nullptr;
}

// A null event just hides the tip. A tip also needs free mouse buttons and a mode that follows
// links. The old note's tip goes before the new one appears, so two are not shown together.
void MainDocView::ShowNoteTip(QMouseEvent* mouse) {
  AnnotationViewItem* note = nullptr;
  if (mouse && mouse->buttons() == Qt::NoButton && FollowsLinks()) note = NoteAt(mouse->position().toPoint());
  // The item takes its tooltip away itself when the pointer leaves the view.
  if (note && note == tipNote_.data() && note->GetTooltip()) return;
  if (tipNote_ && tipNote_ != note) tipNote_->ShowTooltip(false);
  tipNote_ = note;
  if (note) note->ShowTooltip(true);
}

void MainDocView::ShowLinkCursor(QMouseEvent* mouse) {
  SetLinkCursor(mouse->buttons() == Qt::NoButton && FollowsLinks() && LinkAt(mouse->position().toPoint()));
}

// Used when the pages moved and not the pointer: there is no mouse event to read, so the position
// and the buttons are asked from the system.
void MainDocView::RefreshLinkCursor() {
  QWidget* viewport = GetGraphicsView()->viewport();
  const QPoint at = viewport->mapFromGlobal(QCursor::pos());
  SetLinkCursor(viewport->isVisible() && viewport->rect().contains(at) &&
                QApplication::mouseButtons() == Qt::NoButton && FollowsLinks() && LinkAt(at));
}

void MainDocView::SetLinkCursor(bool overLink) {
  // Acting only on a change leaves alone a cursor that someone else set on the viewport while the
  // pointer stays off links.
  if (overLink == linkCursorShown_) return;
  linkCursorShown_ = overLink;
  if (overLink)
    GetGraphicsView()->viewport()->setCursor(Qt::PointingHandCursor);
  else
    GetGraphicsView()->viewport()->unsetCursor();
}

bool MainDocView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == GetGraphicsView()->viewport()) {
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Recorded before the press is handed on, since the snapshot handler measures its drag
        // from this point.
        pressPosition_ = MapToScene(mouse->position());
        ShowNoteTip(nullptr);
        TrackLinkPress(mouse);
        // A press on a field (a button, a text field) is the field's: no text selection starts.
        pressOnField_ =
            !heldPress_ && mouseHandler_ == conversionHandler_ && FieldAt(mouse->position().toPoint());
        // A press held for a link, or one that belongs to a field, does not reach the handler now;
        // the held one may follow through ReplayHeldPress.
        if (!heldPress_ && !pressOnField_) HandlePress(mouse);
        break;
      }
      case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A press on a link becomes the mode's drag once the pointer leaves the click distance.
        if (heldPress_ && (mouse->position().toPoint() - linkPressPosition_).manhattanLength() >=
                              QApplication::startDragDistance())
          ReplayHeldPress();
        // The handler never saw this press, so it gets no moves either and the view does not
        // auto-scroll.
        if (pressOnField_) {
          ShowLinkCursor(mouse);
          break;
        }
        // Moves are kept back together with the held press, so the handler does not see a drag
        // that has no beginning.
        if (!heldPress_) mouseHandler_->OnMouseMove(mouse);
        AutoScroll(mouse->position());
        ShowLinkCursor(mouse);
        ShowNoteTip(mouse);
        break;
      }
      case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (pressOnField_) {
          // With several buttons down, the press stays the field's until the last one is up.
          if (mouse->buttons() == Qt::NoButton) pressOnField_ = false;
          break;
        }
        // Asked before the release is judged. After a replayed drag it is false, so the handler
        // still gets its release even if the pointer came back to the link.
        const bool held = heldPress_ != nullptr;
        const bool followed = TrackLinkRelease(mouse);
        if (held && followed) {
          heldPress_.reset();
        } else {
          // A held press that did not become a click is delivered now, so the handler sees a press
          // and then its release.
          ReplayHeldPress();
          mouseHandler_->OnMouseRelease(mouse);
        }
        if (autoScrollActive_) StopAutoScroll();
        break;
      }
      case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        // A double click on a field is the field's, as its presses are. On a link, a sound or a
        // foreign annotation it is the second press of a click already followed or told of.
        if (mouse->button() == Qt::LeftButton && FollowsLinks() && (LinkAt(at) || !ForeignAt(at).isEmpty()))
          return true;
        // The second press of a double click arrives as this event and not as a press, so the
        // field's claim is set here for the release that follows.
        pressOnField_ = mouseHandler_ == conversionHandler_ && FieldAt(at);
        if (!pressOnField_) mouseHandler_->OnMouseDoubleClick(mouse);
        break;
      }
      default:
        break;
    }
  }
  // The scene gets every event as well, for the page items' own handlers.
  return BasicDocView::eventFilter(watched, event);
}

}  // namespace Velmora::Kax
