/*
 * Builds the page view of a document and keeps its layout, its mouse handler and its page items in
 * step with the chosen modes. A view mode goes through SelectViewMode and must be followed by
 * fitting, scroll bars and a move to the page to show on screen. A change of interaction mode
 * arrives as a document signal at OnInteractionModeChanged, which swaps the handler and passes the
 * mode to the page items. Mouse events of the viewport reach that handler through eventFilter and
 * then go on to the base class.
 */
#include "Kax/maindocview.h"

#include <QMouseEvent>
#include <algorithm>

#include "Kax/Views/continuousviewmode.h"
#include "Kax/Views/discreteviewmode.h"
#include "Kax/Views/maindocviewpageitemfactory.h"
#include "Kax/Wrappers/Actions/actionexecuter.h"
#include "Kax/Wrappers/basicconversiondocument.h"
#include "Kax/cecdoccontroller.h"
#include "Kax/conversionselectioncontroller.h"
#include "Kax/docviewmousehandler.h"
#include "Kax/maindocviewoverlay.h"
#include "Kax/maindocviewpageitem.h"
#include "Kax/searchtextcontroller.h"
#include "Kax/mainformfieldscontroler.h"

namespace Velmora::Kax {

MainDocView* MainDocView::CreateMainDocView(IReadOnlyDoc* document, ModeManager* modeManager, QWidget* parent) {
  auto* view = new MainDocView(document, modeManager, parent);
  view->SelectViewMode(2);
  view->ApplyFitting();
  view->UpdateScrollBars();
  // Page numbers start at 1, so a document that reports 0 opens at its first page.
  view->GoToPage(std::max<quint32>(1, document->GetCurrentPageNo()), true);
  return view;
}

// Members are initialised in the order of their declaration in the class. The selection and
// spreadsheet controllers must stay declared before the handlers that take them, and noOpHandler_
// before mouseHandler_.
MainDocView::MainDocView(IReadOnlyDoc* document, ModeManager* modeManager, QWidget* parent)
    : BasicDocView(document, std::make_shared<MainDocViewPageItemFactory>(), 0, modeManager, parent),
      discreteMode_(new DiscreteViewMode(this)),
      continuousMode_(new ContinuousViewMode(this)),
      selectionController_(new ConversionSelectionController(this)),
      cecController_(new CECDocController(this)),
      formFieldsControler_(new MainFormFieldsControler(this)),
      noOpHandler_(new NoOpDocViewMouseHandler(this)),
      conversionHandler_(new ConversionDocViewMouseHandler(selectionController_, this)),
      cecHandler_(new CECDocViewMouseHandler(cecController_, this)),
      snapshotHandler_(new SnapshotDocViewMouseHandler(this, this)),
      mouseHandler_(noOpHandler_),
      overlay_(new MainDocViewOverlay(this)),
      searchController_(new SearchTextController(this)) {
  overlay_->SetFloating(true);
  SelectViewMode(viewMode_);
  for (quint32 n = 1; n <= GetPageCount(); ++n) GetPageItem(n)->SetMainFormFieldsControler(formFieldsControler_);
  // Without a conversion document the view keeps the no-op handler it starts with.
  if (BasicConversionDocument* conversionDocument = GetDocument()) {
    connect(conversionDocument, &BasicDocument::DocumentInteractionModeChanged, this,
            [this](DocumentInteractionMode mode, DocumentInteractionSubMode subMode) {
              // The handlers are switched before the view's own signal goes out, so its receivers
              // already find the new one.
              OnInteractionModeChanged(mode, subMode);
              emit DocumentInteractionModeChanged(this, mode, subMode);
            });
    connect(conversionDocument, &BasicConversionDocument::ConversionSelectionChanged, this,
            [this](IReadOnlyDoc*) { emit ConversionSelectionChanged(this); });
    // The signal reports only later changes, so the mode the document already has is applied here.
    OnInteractionModeChanged(conversionDocument->GetDocumentInteractionMode(),
                             conversionDocument->GetDocumentInteractionSubMode());
  }
  // In a scroll area the viewport receives the mouse events, so the filter sits there and not on
  // the graphics view.
  GetGraphicsView()->viewport()->installEventFilter(this);
  // A drag's start point stays on its document point while the view moves the pages.
  connect(this, &BasicDocView::FirstPageMoved, selectionController_, &ConversionSelectionController::OnFirstPageMoved);
  // A page the render thread could not draw is an error to show.
  connect(this, qOverload<Kax::Error>(&BasicDocView::RendererException), this, &MainDocView::ErrorOccured);
  // The other two error types are wrapped, so that receivers of ErrorOccured handle a single type.
  connect(this, qOverload<Mosk::Error>(&BasicDocView::RendererException), this,
          [this](const Mosk::Error& error) { emit ErrorOccured(Kax::Error(error)); });
  connect(this, qOverload<Fenn::Error>(&BasicDocView::RendererException), this,
          [this](const Fenn::Error& error) { emit ErrorOccured(Kax::Error(error)); });
  setObjectName(QStringLiteral("MainDocView"));
}

// The cast is unchecked: it relies on the item factory given to the base class making items of
// this type.
MainDocViewPageItem* MainDocView::GetPageItem(quint32 pageNumber) const {
  return static_cast<MainDocViewPageItem*>(BasicDocView::GetPageItem(pageNumber));
}

// Two layouts serve four modes; IsTwoPageLayout tells one page from two by the stored number. A
// mode outside 1 to 4, also one that came from the document's default, changes nothing: 7 leaves
// both layout and number as they were.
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
  GoToPage(GetCurrentPageNo(), true);
}

// The graphics view maps whole pixels, so the position is rounded first: (10.6, 4.2) is mapped as
// (11, 4).
QPointF MainDocView::MapToScene(const QPointF& viewportPosition) const {
  return GetGraphicsView()->mapToScene(viewportPosition.toPoint());
}

void MainDocView::SetMouseHandler(NoOpDocViewMouseHandler* handler) {
  // Setting the current handler again must not deactivate it, or a repeated mode would disturb
  // work in progress.
  if (handler == mouseHandler_) return;
  NoOpDocViewMouseHandler* old = mouseHandler_;
  mouseHandler_ = handler;
  // Called when the new handler is already in place, so GetMouseHandler no longer gives the old
  // one during its clean-up.
  old->OnDeactivate();
}

// A combination not named here keeps the current handler.
void MainDocView::OnInteractionModeChanged(DocumentInteractionMode mode, DocumentInteractionSubMode subMode) {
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
    // The editing modes leave the view's handler idle, because the page items bring handlers of
    // their own for them.
    switch (subMode) {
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
  // Done even when the view's handler stayed the same, since the items choose theirs by their own
  // rules.
  for (quint32 n = 1; n <= GetPageCount(); ++n) GetPageItem(n)->SetInteractionMode(mode, subMode);
}

bool MainDocView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == GetGraphicsView()->viewport()) {
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Stored before the handler gets the press, so that it can already read the new position.
        // The second press of a double click arrives as an event type of its own and leaves the
        // stored position alone.
        pressPosition_ = MapToScene(mouse->position());
        // A new conversion selection drops the search match's highlight.
        if (mouseHandler_ == conversionHandler_ && mouse->button() == Qt::LeftButton)
          searchController_->ClearHighlight();
        mouseHandler_->OnMousePress(mouse);
        break;
      }
      case QEvent::MouseMove:
        mouseHandler_->OnMouseMove(static_cast<QMouseEvent*>(event));
        break;
      case QEvent::MouseButtonRelease:
        mouseHandler_->OnMouseRelease(static_cast<QMouseEvent*>(event));
        break;
      case QEvent::MouseButtonDblClick:
        mouseHandler_->OnMouseDoubleClick(static_cast<QMouseEvent*>(event));
        break;
      default:
        break;
    }
  }
  // The scene gets every event as well, for the page items' own handlers.
  return BasicDocView::eventFilter(watched, event);
}

ActionExecuter* MainDocView::GetActionExecuter() {
  if (!actionExecuter_) actionExecuter_ = new ActionExecuter(this, this);
  return actionExecuter_;
}

void MainDocView::SetShowsBubbleHintStep2(bool shows) {
  // Dropping the earlier connection first means that a repeated call with true does not emit
  // twice, and false withdraws a hint still pending.
  disconnect(bubbleHintConnection_);
  if (!shows) return;
  const auto firstPageDrawn = [this] {
    MainDocViewPageItem* first = GetPageItem(1);
    // The signal and the queued call below can both get here. Once one has emitted, or the hint
    // was withdrawn, the connection tests false and the other does nothing. Without an image it
    // stays connected and waits for the next drawing.
    if (!bubbleHintConnection_ || !first || !first->HasImage()) return;
    disconnect(bubbleHintConnection_);
    emit ShowBubbleHintStep2Signal();
  };
  // Connected after the view's own connection: the page item has its image when this runs.
  bubbleHintConnection_ = connect(GetReadOnlyDocument()->GetRenderer(), &Renderer::PageFinished, this,
                                  [firstPageDrawn](quint32 pageNumber) {
                                    if (pageNumber == 1) firstPageDrawn();
                                  });
  // Already drawn: told once the caller has finished.
  if (GetPageItem(1) && GetPageItem(1)->HasImage())
    QMetaObject::invokeMethod(this, firstPageDrawn, Qt::QueuedConnection);
}

}  // namespace Velmora::Kax
