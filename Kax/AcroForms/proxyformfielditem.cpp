/*
 * Implements the proxy that stands for a form field in the scene and lends it a live editor while
 * it is filled. A focus or a press passes through the event handler, which hosts the editor; a
 * lasting loss of focus commits what was entered and then drops the editor. The field's own
 * rectangle is the source for the proxy, its border, frame, hover border and background, so they
 * stay aligned whatever size the hosted widget asks for. Calls into the library that may throw can
 * be run through one reporting wrapper, which logs the failure and informs the view.
 */
#include "Kax/AcroForms/proxyformfielditem.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTextDocument>
#include <QTimer>
#include <memory>
#include <utility>

#include "Kax/AcroForms/acroformfield.h"
#include "Kax/AcroForms/backgroundwidgetitem.h"
#include "Kax/AcroForms/borderrectangle.h"
#include "Kax/AcroForms/edithoverindicatorborder.h"
#include "Kax/AcroForms/formfieldscontroler.h"
#include "Kax/AcroForms/formfieldsprediction.h"
#include "Kax/Views/maindocview.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/Wrappers/Actions/actionexecuter.h"
#include "Kax/Wrappers/Actions/pdfaction.h"
#include "Kax/Wrappers/Actions/pdfnamedaction.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/error.h"
#include "Kax/errortexts.h"
#include "Kax/messageslogger.h"
#include "pdf/error.h"

namespace Velmora::Kax {

ProxyFormFieldItem::ProxyFormFieldItem(FormFieldsControler* controler, BackgroundWidgetItem* background,
                                       std::shared_ptr<AcroFormField> model, QGraphicsItem* parent)
    : QGraphicsProxyWidget(parent),
      controler_(controler),
      background_(background),
      borderRect_(new BorderRectangle(this)),
      model_(std::move(model)) {
  setAcceptHoverEvents(true);
  // The item starts without taking any mouse button, and this class's sub mode change keeps it
  // that way; accepting buttons is left to the derived kinds.
  setAcceptedMouseButtons(Qt::NoButton);
  setFlag(QGraphicsItem::ItemIsFocusable);
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QGraphicsWidget::geometryChanged, this, &ProxyFormFieldItem::DrawBorderRect);
  // Without a model the item keeps its defaults: type 6, an empty name and all flags false.
  if (!model_) return;
  type_ = model_->GetType();
  const bool byFullName = type_ == AcroFormField::FormFieldCheckBox || type_ == AcroFormField::FormFieldRadioButton;
  name_ = byFullName ? model_->GetFullName() : model_->GetPartialName();
  hidden_ = model_->GetFlag(AcroFormField::FlagHidden);
  required_ = model_->GetFlag(AcroFormField::FlagRequired);
  readOnly_ = model_->GetFlag(AcroFormField::FlagReadOnly);
  borderRect_->SetRequired(required_);
  SetToolTip(model_->GetToolTip());
}

ProxyFormFieldItem::~ProxyFormFieldItem() {
  // A hosted editor goes with the proxy; one that is not is the item's to delete.
  if (editor_ && widget() != editor_) delete editor_;
}

// Mouse and keyboard focus are turned off here whatever the sub mode is, so an override that wants
// the field to be filled has to turn them on after calling this.
void ProxyFormFieldItem::SetInteractionSubMode(int subMode) {
  subMode_ = subMode;
  setAcceptedMouseButtons(Qt::NoButton);
  setFlag(QGraphicsItem::ItemIsFocusable, false);
  borderRect_->SetSubMode(subMode);
  if (hover_) hover_->SetSubMode(subMode);
}

void ProxyFormFieldItem::SetWidget(QWidget* widget) {
  // Passing the editor already held must do nothing, or it would be dropped and deleted and then
  // kept as the new one.
  if (widget == editor_) return;
  // Read before the drop, which unhosts the old editor and would make the answer false.
  const bool live = IsEditorHosted();
  DropEditor();
  editor_ = widget;
  if (live) HostEditor();
}

QWidget* ProxyFormFieldItem::GetEditor() {
  if (editor_) return editor_;
  editor_ = MakeEditor();
  // At the field's size from the start, as it will be hosted.
  if (editor_ && !geometry_.isEmpty()) editor_->resize(geometry_.size().toSize());
  return editor_;
}

void ProxyFormFieldItem::HostEditor() {
  // A field that may not be filled is never edited: its look is all it shows.
  if (!IsFillable()) return;
  // The kind may have no editor, in which case nothing is hosted; an editor already in the proxy
  // is left as it is.
  QWidget* editor = GetEditor();
  if (!editor || widget() == editor) return;
  // The proxy takes the widget's focus policy: a focused item must stay focusable. The editor
  // paints no window background: what shows under its content is the field's look.
  editor->setAttribute(Qt::WA_NoSystemBackground);
  editor->setFocusPolicy(Qt::StrongFocus);
  setWidget(editor);
  // The proxy took the widget's size: the field keeps its own.
  SetGeometry(geometry_);
}

void ProxyFormFieldItem::DropEditor() {
  // The pointer is cleared first, so that anything called during the teardown finds no editor and
  // a nested drop returns at once.
  QWidget* old = std::exchange(editor_, nullptr);
  if (!old) return;
  EditorDropped(old);
  // The old widget lives on until the event loop deletes it; without this its signals could still
  // reach the item in the meantime.
  QObject::disconnect(old, nullptr, this, nullptr);
  if (widget() == old) {
    // Hidden first, so that it never shows as a window of its own; the proxy, which follows the
    // widget's visibility, keeps its own.
    const bool shown = isVisible();
    old->hide();
    setWidget(nullptr);
    setVisible(shown);
    SetGeometry(geometry_);
  }
  // Later: the editor may be inside one of its own event handlers now.
  old->deleteLater();
}

void ProxyFormFieldItem::DrawBorderRect() { borderRect_->SetBorderRect(rect()); }

void ProxyFormFieldItem::SetName(const QString& name) {
  name_ = name;
  if (hover_) hover_->SetLabel(name);
}

void ProxyFormFieldItem::GetProperties(QMap<QString, QVariant>& properties) {
  if (!model_) return;
  properties.insert("ToolTip", model_->GetToolTip());
  // The value is the hidden flag, so true means hidden, in line with index 1 of the visibility
  // combo box.
  properties.insert("Visibility", model_->GetFlag(AcroFormField::FlagHidden));
  properties.insert("Locked", model_->GetFlag(AcroFormField::FlagLocked));
  properties.insert("ReadOnly", model_->GetFlag(AcroFormField::FlagReadOnly));
  properties.insert("Required", model_->GetFlag(AcroFormField::FlagRequired));
  properties.insert("GraphicsTemplates", unsigned(model_->GetGraphicsTemplate()));
  const float size = model_->GetTextSize();
  // Size 0 is shown as the word Auto; other sizes get up to six significant digits without
  // trailing zeros, so 12.5 gives "12.5" and 12 gives "12".
  properties.insert("TextSize", size == 0 ? QString("Auto") : QString::number(size, 'g', 6));
  properties.insert("TextColor", model_->GetTextColor());
  properties.insert("Name", model_->GetPartialName());
}

// Only the keys of the map are used: each one tells what to read again from the model, so the
// model must have taken the changes before. The repaint flag is set but never cleared, so the
// caller has to start it at false.
void ProxyFormFieldItem::UpdateAfterPropertiesEditing(bool& repaint, QMap<QString, QVariant>& properties) {
  if (!model_) return;
  for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
    const QString& key = it.key();
    if (key == "ToolTip") {
      SetToolTip(model_->GetToolTip());
    } else if (key == "Visibility") {
      // Only the flag is noted; nothing in this method shows or hides the item.
      hidden_ = model_->GetFlag(AcroFormField::FlagHidden);
    } else if (key == "Required") {
      SetRequired(model_->GetFlag(AcroFormField::FlagRequired));
    } else if (key == "ReadOnly") {
      readOnly_ = model_->GetFlag(AcroFormField::FlagReadOnly);
    } else if (key == "GraphicsTemplates" || key == "TextSize" || key == "TextColor" || key == "Text" ||
               key == "ListBoxSelection" || key == "ListBoxItems" || key == "ListBoxExportedValues" ||
               key == "ButtonNormalCaption" || key == "ButtonDownCaption") {
      repaint = true;
    } else if (key == "Name") {
      SetName(type_ == AcroFormField::FormFieldCheckBox || type_ == AcroFormField::FormFieldRadioButton
                  ? model_->GetFullName()
                  : model_->GetPartialName());
    }
  }
}

void ProxyFormFieldItem::UpdateAppearance() {
  if (model_) SetBackgroundImages(RenderModel());
}

void ProxyFormFieldItem::SetBackgroundImages(const QVector<QImage>& images) {
  if (background_) background_->SetImages(images);
}

void ProxyFormFieldItem::SetGeometry(const QRectF& rect) {
  geometry_ = rect;
  // This can trigger the geometry signal, whose slot draws the border at the proxy's actual size;
  // the border is therefore set to the field's size afterwards, not before.
  setGeometry(rect);
  // A widget's minimum or maximum size may bound the proxy: the border keeps the field's size.
  borderRect_->SetBorderRect(QRectF(QPointF(0, 0), rect.size()));
  UpdateCompanions();
}

void ProxyFormFieldItem::MoveBy(double dx, double dy) {
  // The step is added to the field's own rectangle, not to the proxy's, and the size stays: a
  // field at (10, 20) moved by (5, -3) lands at (15, 17).
  geometry_.translate(dx, dy);
  setPos(geometry_.topLeft());
  UpdateCompanions();
}

void ProxyFormFieldItem::SetTop(double y) {
  geometry_.moveTop(y);
  setPos(geometry_.topLeft());
  UpdateCompanions();
}

// Must follow each change of the stored rectangle. Any of the three companions may be absent, as
// the frame and hover border are attached after construction and the background can be deleted.
void ProxyFormFieldItem::UpdateCompanions() {
  if (frame_) frame_->SetFrameRect(geometry_);
  if (hover_) hover_->SetBorderRect(geometry_);
  if (background_) background_->SetRect(geometry_);
}

// Updates the item and its borders only; the model's flag is not written.
void ProxyFormFieldItem::SetRequired(bool required) {
  required_ = required;
  borderRect_->SetRequired(required);
  if (hover_) hover_->SetRequired(required);
}

void ProxyFormFieldItem::SetToolTip(const QString& text) {
  // The conversion escapes markup, so "<b>" is shown as typed. An empty text is kept empty,
  // because converting it would produce a paragraph tag and no longer count as no tool tip.
  borderRect_->SetToolTip(text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal));
}

void ProxyFormFieldItem::SetZValue(qreal z) {
  storedZ_ = z;
  if (background_) background_->setZValue(z);
  setZValue(z);
}

void ProxyFormFieldItem::DeleteBackground() {
  delete background_;
  // Reset so that the null checks in the other methods skip the deleted item.
  background_ = nullptr;
}

bool ProxyFormFieldItem::MayFill() const {
  PdfPage* page = model_ ? model_->GetPage() : nullptr;
  auto* document = page ? dynamic_cast<PdfDocument*>(page->GetDocument()) : nullptr;
  // Either permission is enough. A field whose model, page or document cannot be reached counts as
  // fillable, since there is nothing to forbid it.
  return !document || document->HasPermission(6) || document->HasPermission(9);
}

bool ProxyFormFieldItem::RunReporting(const char* function, const std::function<void()>& work) {
  // Each handler stores the failure in the same form, so that the view is told in one place after
  // the try block. Exceptions do not leave through the work itself; callers learn of a failure
  // from the false result.
  Error reported;
  try {
    work();
    return true;
  } catch (const Mosk::Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, function)) << error;
    reported = Error(error);
  } catch (const Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, function)) << error;
    reported = error;
  } catch (...) {
    LogLine(BeginLogLine(__FILE__, __LINE__, function)) << "Some non Mosk exception is caught";
    reported = Error(ERR_UNKNOWN, function, __LINE__);
  }
  MainDocView* view = controler_ ? controler_->GetPageItem()->GetMainDocView() : nullptr;
  if (view) view->ReportFormFieldProblem(name_, reported);
  return false;
}

// Needs both a controller and a model, as neither is checked here.
QVector<QImage> ProxyFormFieldItem::RenderModel() {
  QVector<QImage> images(3);
  MainDocViewPageItem* page = controler_->GetPageItem();
  model_->RenderAndNotify(page->scale(), page->GetScaleX(), page->GetScaleY(), &images);
  return images;
}

bool ProxyFormFieldItem::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::FocusIn:
      // Hosted before the event goes on to the base class, so that the editor is there to receive
      // the focus.
      HostEditor();
      break;
    case QEvent::FocusOut: {
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      // The base class handles the loss of focus first; the check below then runs from the event
      // loop, and is cancelled if the item is destroyed before.
      const bool handled = QGraphicsProxyWidget::event(event);
      // A popup of the editor or another window taking the focus for a while keeps the editor;
      // otherwise it goes once the focus has stayed away (a click may hand it back at once),
      // what it holds handed over first.
      if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
        QTimer::singleShot(0, this, [this] {
          // The state may have changed since the timer was set: the focus may be back, a popup may
          // be open, or the editor may already be gone.
          if (hasFocus() || KeepsEditor() || !editor_) return;
          CommitEdit();
          DropEditor();
        });
      }
      return handled;
    }
    case QEvent::KeyPress:
      // With or without modifiers; Shift+Tab arrives as Backtab and takes the usual way.
      if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab) {
        if (controler_ && frame_) controler_->FocusNextItem(frame_->GetFieldIndex());
        // The key counts as handled even without a controller or frame, so the base class does not
        // act on it.
        return true;
      }
      [[fallthrough]];
    case QEvent::GraphicsSceneMousePress:
    case QEvent::GraphicsSceneMouseRelease:
    case QEvent::GraphicsSceneMouseDoubleClick:
    case QEvent::GraphicsSceneContextMenu:
    case QEvent::GraphicsSceneDragEnter:
    case QEvent::GraphicsSceneDragMove:
    case QEvent::GraphicsSceneDrop:
      if (readOnly_ || !MayFill()) {
        // Accepted and reported as handled, so that the event is not passed on to the items below.
        event->accept();
        return true;
      }
      // Hosting comes before the base class sees the event, so the very press that starts the
      // filling also reaches the editor, for example to place a text cursor.
      if (event->type() == QEvent::GraphicsSceneMousePress || event->type() == QEvent::GraphicsSceneMouseDoubleClick)
        HostEditor();
      break;
    default:
      break;
  }
  return QGraphicsProxyWidget::event(event);
}

void ProxyFormFieldItem::focusInEvent(QFocusEvent* event) {
  if (event->reason() == Qt::OtherFocusReason) return;
  QGraphicsProxyWidget::focusInEvent(event);
}

// The move is given to the base class as a leave, so that the hosted widget does not act as if the
// pointer were over it.
void ProxyFormFieldItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event) { QGraphicsProxyWidget::hoverLeaveEvent(event); }

void ProxyFormFieldItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event) { QGraphicsProxyWidget::hoverLeaveEvent(event); }

void ProxyFormFieldItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  QGraphicsProxyWidget::mousePressEvent(event);
  // Accepted after the base class has run, because the proxy may have marked the event as ignored
  // when the widget did not want it.
  event->accept();
}

void ProxyFormFieldItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  QGraphicsProxyWidget::mouseMoveEvent(event);
  event->accept();
}

void ProxyFormFieldItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  QGraphicsProxyWidget::mouseReleaseEvent(event);
  event->accept();
}

void ProxyFormFieldItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
  // Taken again, the focus would leave and come back, ending the editing in between.
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  mousePressEvent(event);
}

void ProxyFormFieldItem::FollowClickAction(bool changed) {
  if (!model_) return;
  std::shared_ptr<PDFAction> action;
  // If reading the action fails, the pointer stays null and the method ends at the check below,
  // with the problem already reported.
  RunReporting("Velmora::Kax::ProxyFormFieldItem::FollowClickAction",
               [&] { action.reset(model_->GetClickAction()); });
  if (auto* unperformed = dynamic_cast<PDFUnperformedAction*>(action.get())) unperformed->SetAfterChange(changed);
  MainDocViewPageItem* page = GetControler() ? GetControler()->GetPageItem() : nullptr;
  MainDocView* view = page ? page->GetMainDocView() : nullptr;
  if (!action || !view || !view->GetActionExecuter()) return;
  QMetaObject::invokeMethod(
      view,
      [view = QPointer<MainDocView>(view), action] {
        if (view && view->GetActionExecuter()) view->GetActionExecuter()->ExecuteAction(action.get());
      },
      Qt::QueuedConnection);
}

}  // namespace Velmora::Kax
