/*
 * Turns the mouse events a page item passes on into form-field gestures or into calls on a tool
 * item. The form-field handler keeps the press position, button and drag flag from press to
 * release, and decides at the release whether to select fields or add one. The tool handler
 * forwards events to its current tool and can accept them afterwards; it deletes a tool when
 * another replaces it.
 */
#include "Kax/Views/pageitemmousehandler.h"

#include <QGraphicsItem>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>

#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/AcroForms/mainformfieldscontroler.h"
#include "Kax/Views/maindocviewpageitem.h"

namespace Velmora::Kax {

namespace {

// Calls a tool item's own event handlers, which QGraphicsItem keeps protected; naming them
// through a derived class gives the access, and the calls still dispatch virtually.
struct PageItemToolAccess : QGraphicsItem {
  // Each of these pointers has the type of a QGraphicsItem member, since the handler is inherited,
  // so it applies to any tool without a cast; no object of this struct is needed.
  static void HoverEnter(QGraphicsItem* tool, QGraphicsSceneHoverEvent* event) {
    (tool->*&PageItemToolAccess::hoverEnterEvent)(event);
  }
  static void HoverMove(QGraphicsItem* tool, QGraphicsSceneHoverEvent* event) {
    (tool->*&PageItemToolAccess::hoverMoveEvent)(event);
  }
  static void HoverLeave(QGraphicsItem* tool, QGraphicsSceneHoverEvent* event) {
    (tool->*&PageItemToolAccess::hoverLeaveEvent)(event);
  }
  static void Press(QGraphicsItem* tool, QGraphicsSceneMouseEvent* event) {
    (tool->*&PageItemToolAccess::mousePressEvent)(event);
  }
  static void Move(QGraphicsItem* tool, QGraphicsSceneMouseEvent* event) {
    (tool->*&PageItemToolAccess::mouseMoveEvent)(event);
  }
  static void Release(QGraphicsItem* tool, QGraphicsSceneMouseEvent* event) {
    (tool->*&PageItemToolAccess::mouseReleaseEvent)(event);
  }
  static void DoubleClick(QGraphicsItem* tool, QGraphicsSceneMouseEvent* event) {
    (tool->*&PageItemToolAccess::mouseDoubleClickEvent)(event);
  }
};

}  // namespace

// The page item is the QObject parent and deletes the handler with itself, so the stored pointer
// stays valid for the handler's life.
NoOpPageItemMouseHandler::NoOpPageItemMouseHandler(MainDocViewPageItem* pageItem)
    : QObject(pageItem), pageItem_(pageItem) {}

void AcroFormPageItemMouseHandler::OnMousePress(QGraphicsSceneMouseEvent* event) {
  pressPos_ = event->pos();
  // Remembered for the moves, whose events name no button of their own.
  button_ = event->button();
  dragging_ = false;
  FormFieldsControler* page = pageItem_->GetFormFieldsControler();
  MainFormFieldsControler* main = pageItem_->GetMainFormFieldsControler();
  if (page && main) {
    // Makes this page's controller the active one before any selection starts on it.
    if (!page->IsActive()) main->ManageActiveFormFieldControler(page);
    if (button_ == Qt::LeftButton) {
      dragStart_ = pressPos_;
      page->ClearSelection();
      if (main->IsAddingFormField()) main->GetAddFormsOperationLayer()->SetItemsVisible(false, true, true);
      page->BeginRectSelection();
    } else if (button_ == Qt::RightButton && !main->IsAddingFormField()) {
      main->ShowPageContextMenu(event->screenPos());
    }
  }
  // Accepted for every button, even without controllers, so that the moves and the release come
  // here too.
  event->accept();
}

void AcroFormPageItemMouseHandler::OnMouseMove(QGraphicsSceneMouseEvent* event) {
  if (button_ == Qt::LeftButton) {
    // There is no minimum distance: a single move with the left button down makes the gesture a
    // drag.
    dragging_ = true;
    if (FormFieldsControler* page = pageItem_->GetFormFieldsControler())
      page->UpdateSelectionRect(dragStart_, event->pos());
  }
  event->accept();
}

void AcroFormPageItemMouseHandler::OnMouseRelease(QGraphicsSceneMouseEvent* event) {
  event->accept();
  FormFieldsControler* page = pageItem_->GetFormFieldsControler();
  MainFormFieldsControler* main = pageItem_->GetMainFormFieldsControler();
  if (event->button() != Qt::LeftButton || !page || !main) return;
  // The flag is copied and the state reset first, because several returns follow and the next
  // gesture must start clean.
  const bool dragged = dragging_;
  dragging_ = false;
  button_ = Qt::NoButton;
  QPointF end;
  // A drag selects the fields in its rectangle or, while adding, gives a new field its extent:
  // from (10, 20) to (110, 60) both points are passed on. A plain click while adding passes (10,
  // 20) and (0, 0); otherwise it does nothing more, the press having cleared the selection.
  if (dragged) {
    if (!main->IsAddingFormField()) {
      page->SelectItemsInRect(true);
      return;
    }
    page->SelectItemsInRect(false);
    end = event->pos();
  } else {
    if (!main->IsAddingFormField()) return;
    end = QPointF(0, 0);
  }
  main->AddNewFormField(pressPos_, end);
}

void ToolPageItemMouseHandler::SetTool(QGraphicsItem* tool) {
  // Setting the same tool again must stop here, or the tool would be scheduled for deletion while
  // still in use.
  if (tool_ == tool) return;
  if (tool_) {
    if (QGraphicsObject* object = tool_->toGraphicsObject()) {
      object->deleteLater();
    } else {
      // A plain item has no deferred delete of its own: it goes on the next turn of the
      // event loop all the same, as it may be the one handling the current event.
      QGraphicsItem* old = tool_;
      // The old pointer is captured by value, as tool_ is overwritten right after this. With this
      // handler as context, Qt drops the call if the handler is destroyed first.
      QMetaObject::invokeMethod(
          this, [old] { delete old; }, Qt::QueuedConnection);
    }
  }
  // Null is allowed and leaves no tool; the forwarding methods then skip the call.
  tool_ = tool;
}

void ToolPageItemMouseHandler::OnHoverEnter(QGraphicsSceneHoverEvent* event) {
  if (tool_) PageItemToolAccess::HoverEnter(tool_, event);
}

void ToolPageItemMouseHandler::OnHoverMove(QGraphicsSceneHoverEvent* event) {
  if (tool_) PageItemToolAccess::HoverMove(tool_, event);
}

void ToolPageItemMouseHandler::OnHoverLeave(QGraphicsSceneHoverEvent* event) {
  if (tool_) PageItemToolAccess::HoverLeave(tool_, event);
}

void ToolPageItemMouseHandler::OnMousePress(QGraphicsSceneMouseEvent* event) {
  if (tool_) PageItemToolAccess::Press(tool_, event);
  // Comes after the tool so that it overrides an ignore by the tool. If AcceptsMouse is false, the
  // tool's own choice stands. Moves and releases work the same way.
  if (AcceptsMouse()) event->accept();
}

void ToolPageItemMouseHandler::OnMouseMove(QGraphicsSceneMouseEvent* event) {
  if (tool_) PageItemToolAccess::Move(tool_, event);
  if (AcceptsMouse()) event->accept();
}

void ToolPageItemMouseHandler::OnMouseRelease(QGraphicsSceneMouseEvent* event) {
  if (tool_) PageItemToolAccess::Release(tool_, event);
  if (AcceptsMouse()) event->accept();
}

// No AcceptsMouse step follows here, so whether the double click counts as accepted is left to the
// tool.
void TokenEditMouseHandler::OnMouseDoubleClick(QGraphicsSceneMouseEvent* event) {
  if (tool_) PageItemToolAccess::DoubleClick(tool_, event);
}

}  // namespace Velmora::Kax
