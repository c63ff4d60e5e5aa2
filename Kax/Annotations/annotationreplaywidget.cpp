/*
 * Shows one reply as a title, a date and a text, and nests the widgets of its own replies in a
 * splitter below the text. The constructor fills in only the reply itself; the nested ones come
 * from AddThread, directly or through AddOwnThread, and later from the model's ReplayAdded signal.
 * Menu requests climb from child to parent widget as signals, and the models a walk creates are
 * owned through the `built` list passed to it.
 */
#include "Kax/Annotations/annotationreplaywidget.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>
#include <deque>

#include "Kax/Annotations/StickyNote/stickynoteannotation.h"
#include "Kax/Annotations/annotationthreadwalk.h"
#include "Kax/Annotations/markupannotation.h"
#include "Kax/messageslogger.h"
#include "pdf/error.h"

namespace Velmora::Kax {

namespace {

// Without an AM/PM marker Qt's "hh" counts 24 hours, so five past nine in the evening reads
// 21:05:00.
constexpr const char* kReplayDateFormat = "dd/MM/yyyy hh:mm:ss";

// Whether `reply` only records a review or marking state: such replies are no part of the
// thread that the note shows.
bool IsStateReplay(MarkupAnnotation* reply) {
  // A reply of another subtype fails the cast and therefore stays in the thread.
  auto* note = qobject_cast<StickyNoteAnnotation*>(reply);
  return note && note->GetState() != StateNotSet;
}

}  // namespace

// Both handlers fall through to the empty string, so an unreadable date costs the widget under
// construction its date label text and nothing more.
QString AnnotationReplayDateText(Annotation* model, const char* function) {
  try {
    return model->GetModificationDate().toString(QString::fromLatin1(kReplayDateFormat));
  } catch (const Mosk::Error& error) {
    LogLine(BeginLogLine(__FILE__, __LINE__, function)) << error;
  } catch (...) {
    LogLine(BeginLogLine(__FILE__, __LINE__, function)) << "Some unknown exception is caught";
  }
  return QString();
}

// The first level goes wherever `attach` puts it, deeper levels into the widget of their parent
// reply. With replies R and S to `model` and T to R, the queue yields R, S and then T, which lands
// inside R's widget.
void AnnotationReplayWidget::AddThread(Annotation* model, int depth,
                                       const std::function<void(AnnotationReplayWidget*)>& attach,
                                       QVector<QPointer<MarkupAnnotation>>* built,
                                       AnnotationThreadWalk& walk) {
  struct Level {
    Annotation* model;
    int depth;
    std::function<void(AnnotationReplayWidget*)> attach;
  };
  // Breadth first: every widget is attached to its own parent in the order of its replies, and
  // when the size limit cuts the thread, the deepest replies go first.
  std::deque<Level> pending{{model, depth, attach}};
  while (!pending.empty()) {
    // Moved out before the pop, which destroys the queue's element, because its model and `attach`
    // are used for the rest of the round.
    Level level = std::move(pending.front());
    pending.pop_front();
    for (MarkupAnnotation* reply :
         RelatedAnnotationsOrNone(level.model, false, "Velmora::Kax::AnnotationReplayWidget::AddThread")) {
      // State replies are tested first, so they are never entered in the walk. A reply dropped
      // here is not queued, so the replies below it are not shown either.
      if (IsStateReplay(reply) || !walk.Enter(reply, level.depth + 1)) {
        delete reply;
        continue;
      }
      built->append(reply);
      // Made without a parent; `attach` has to place it in a widget that will own it.
      auto* widget = new AnnotationReplayWidget(reply, nullptr);
      level.attach(widget);
      pending.push_back({reply, level.depth + 1,
                         [widget](AnnotationReplayWidget* child) { widget->AttachReplayWidget(child); }});
    }
  }
}

// `model` must not be null and is not owned: the destructor deletes only what is in `built_`.
AnnotationReplayWidget::AnnotationReplayWidget(MarkupAnnotation* model, QWidget* parent)
    : QWidget(parent), model_(model) {
  setContextMenuPolicy(Qt::DefaultContextMenu);
  setMinimumHeight(0);
  titleLabel_ = new QLabel(model_->GetTitle());
  dateLabel_ = new QLabel(
      AnnotationReplayDateText(model_, "Velmora::Kax::AnnotationReplayWidget::AnnotationReplayWidget"));
  headerLayout_ = new QHBoxLayout;
  headerLayout_->addWidget(titleLabel_, 0, Qt::AlignLeft);
  headerLayout_->addWidget(dateLabel_, 0, Qt::AlignRight);
  splitter_ = new QSplitter(Qt::Vertical, this);
  splitter_->setChildrenCollapsible(false);
  textEdit_ = new QTextEdit(splitter_);
  textEdit_->setPlainText(model_->GetAnnotationContent());
  textEdit_->setMinimumSize(50, 30);
  textEdit_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // The text takes the first place in the splitter, so nested replies attached later follow
  // beneath it.
  splitter_->addWidget(textEdit_);
  mainLayout_ = new QVBoxLayout;
  mainLayout_->addLayout(headerLayout_);
  mainLayout_->addWidget(splitter_);
  // The labels were made without a parent; installing the layout makes them children of this
  // widget, which then deletes them.
  setLayout(mainLayout_);
  menu_ = new QMenu(this);
  addAction_ = menu_->addAction(tr("Add replay"));
  removeAction_ = menu_->addAction(tr("Remove this replay"));
  connect(addAction_, &QAction::triggered, this, &AnnotationReplayWidget::EmitAddNewReplay);
  connect(removeAction_, &QAction::triggered, this, &AnnotationReplayWidget::EmitDeleteReplay);
  // The menu action only sends a request. The widget for a new reply appears when the model
  // reports it here.
  connect(model_, &Annotation::ReplayAdded, this, &AnnotationReplayWidget::AddReplayWidget);
  connect(model_, &Annotation::AnnotationContentChanged, this, &AnnotationReplayWidget::SetContentText);
}

// Runs before the QWidget base deletes the nested widgets, so these outlive their models for a
// moment and their destructors must not use `model_`. A model already deleted elsewhere reads as
// null and is skipped.
AnnotationReplayWidget::~AnnotationReplayWidget() {
  for (const QPointer<MarkupAnnotation>& reply : built_) delete reply.data();
}

QString AnnotationReplayWidget::GetContentText() const { return textEdit_->toPlainText(); }

// The cast skips the text edit, which shares the splitter. Only direct replies are listed; deeper
// ones are reached by asking each widget in turn.
QList<AnnotationReplayWidget*> AnnotationReplayWidget::GetReplayWidgets() const {
  QList<AnnotationReplayWidget*> widgets;
  for (int i = 0; i < splitter_->count(); ++i)
    if (auto* widget = qobject_cast<AnnotationReplayWidget*>(splitter_->widget(i))) widgets.append(widget);
  return widgets;
}

void AnnotationReplayWidget::SetContentText(QString text) { textEdit_->setPlainText(text); }

void AnnotationReplayWidget::EmitAddNewReplay() { emit RequestAddReplay(model_); }

void AnnotationReplayWidget::EmitDeleteReplay() { emit ReadyToBeDeleted(this); }

// Adds this widget as the parent, which the child's own signal does not carry. For C inside B
// inside A, C emits ReadyToBeDeleted(C), B turns it into DeleteReplay(B, C), and A passes that
// pair on unchanged.
void AnnotationReplayWidget::ReEmitDeleteReplaySignal(AnnotationReplayWidget* child) {
  emit DeleteReplay(this, child);
}

// Call it once per child: a second call would connect the signals again and deliver each request
// twice.
void AnnotationReplayWidget::AttachReplayWidget(AnnotationReplayWidget* child) {
  splitter_->addWidget(child);
  connect(child, &AnnotationReplayWidget::RequestAddReplay, this, &AnnotationReplayWidget::RequestAddReplay);
  connect(child, &AnnotationReplayWidget::ReadyToBeDeleted, this,
          &AnnotationReplayWidget::ReEmitDeleteReplaySignal);
  connect(child, &AnnotationReplayWidget::DeleteReplay, this, &AnnotationReplayWidget::DeleteReplay);
}

void AnnotationReplayWidget::AddOwnThread(const char* function) {
  AnnotationThreadWalk walk(function);
  // AddThread does not enter its starting model, so that is done here. Depth counts from this
  // reply, not from the annotation of the note.
  if (walk.Enter(model_, 0))
    AddThread(
        model_, 0, [this](AnnotationReplayWidget* child) { AttachReplayWidget(child); }, &built_, walk);
}

// The reply's model is not put into `built_`, so it stays with whoever made it; only models found
// below it go with the new widget. UpdateRequest comes last, when the nested widgets are in place.
void AnnotationReplayWidget::AddReplayWidget(MarkupAnnotation* reply) {
  if (!reply) return;
  auto* widget = new AnnotationReplayWidget(reply, nullptr);
  AttachReplayWidget(widget);
  widget->AddOwnThread("Velmora::Kax::AnnotationReplayWidget::AddReplayWidget");
  emit UpdateRequest();
}

void AnnotationReplayWidget::contextMenuEvent(QContextMenuEvent* event) { menu_->exec(event->globalPos()); }

void AnnotationReplayWidget::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter painter(this);
  painter.setPen(QColor(200, 210, 210));
  // In a widget of 100 × 60 the frame's lines run at x 2 and 98 and at y 2 and 58.
  painter.drawRect(rect().adjusted(2, 2, -2, -2));
}

}  // namespace Velmora::Kax
