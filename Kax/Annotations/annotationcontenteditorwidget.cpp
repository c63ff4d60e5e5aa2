/*
 * Lays out a note's header, text edit and reply thread in a widget of fixed size and reports what
 * the user wants done through signals. Reply widgets arrive from the walk in the constructor and
 * later through the model's ReplayAdded signal; on both paths AttachReplayWidget places them and
 * forwards their requests as the editor's own signals. Typed text stays in the text edit until an
 * owner collects it with GetContentText and GetReplayWidgets, so nothing is written to the model
 * here.
 */
#include "Kax/Annotations/annotationcontenteditorwidget.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QSpacerItem>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>

#include "Kax/Annotations/annotationreplaywidget.h"
#include "Kax/Annotations/annotationthreadwalk.h"
#include "Kax/Annotations/markupannotation.h"
#include "Kax/Widgets/pixmapbutton.h"
#include "Kax/filesystem.h"

namespace Velmora::Kax {

// The model must not be null: its content is read and its signal connected without a check. The
// reply splitter has to exist before the thread is walked, because AttachReplayWidget adds to it
// at once.
AnnotationContentEditorWidget::AnnotationContentEditorWidget(int width, int height, Annotation* model,
                                                             QWidget* parent)
    : QWidget(parent), model_(model) {
  // The cast gives null for a model that is not a markup annotation; the title label then stays
  // null and the header leaves it out.
  if (auto* markup = qobject_cast<MarkupAnnotation*>(model_)) titleLabel_ = new QLabel(markup->GetTitle());
  setContextMenuPolicy(Qt::DefaultContextMenu);
  setMinimumHeight(0);
  scrollArea_ = new QScrollArea(this);
  dateLabel_ = new QLabel(AnnotationReplayDateText(
      model_, "Velmora::Kax::AnnotationContentEditorWidget::AnnotationContentEditorWidget"));
  const QString images = GetResDirPath(false) + "/Images/Annotations/StickyNote/";
  acceptButton_ = new PixmapButton(images + "accept.png", nullptr);
  acceptButton_->setFixedSize(16, 16);
  cancelButton_ = new PixmapButton(images + "cancel.png", nullptr);
  cancelButton_->setFixedSize(16, 16);

  auto* header = new QHBoxLayout;
  if (titleLabel_) header->addWidget(titleLabel_);
  header->addWidget(dateLabel_, 0, Qt::AlignLeft);
  header->addItem(new QSpacerItem(5, 5, QSizePolicy::Expanding, QSizePolicy::Fixed));
  header->addWidget(acceptButton_, 0, Qt::AlignRight);
  header->addWidget(cancelButton_, 0, Qt::AlignRight);

  auto* separator = new QFrame;
  separator->setFrameShape(QFrame::HLine);
  separator->setFrameShadow(QFrame::Sunken);

  textEdit_ = new QTextEdit(this);
  textEdit_->setPlainText(model_->GetAnnotationContent());
  textEdit_->setMinimumSize(50, 30);
  textEdit_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  outerSplitter_ = new QSplitter(Qt::Vertical, this);
  outerSplitter_->addWidget(textEdit_);
  // Replies get a splitter of their own, nested below the text, so that GetReplayWidgets can go
  // through its indexes without meeting the text edit.
  replaySplitter_ = new QSplitter(Qt::Vertical, outerSplitter_);
  outerSplitter_->addWidget(replaySplitter_);

  AnnotationThreadWalk walk("Velmora::Kax::AnnotationContentEditorWidget::AnnotationContentEditorWidget");
  // The note itself is entered at depth 0, so that it counts as visited before its replies are
  // followed.
  if (walk.Enter(model_, 0))
    AnnotationReplayWidget::AddThread(
        model_, 0, [this](AnnotationReplayWidget* widget) { AttachReplayWidget(widget); }, &built_, walk);

  scrollArea_->setWidget(outerSplitter_);
  scrollArea_->setWidgetResizable(true);
  bodyLayout_ = new QVBoxLayout;
  bodyLayout_->addWidget(scrollArea_);
  auto* mainLayout = new QVBoxLayout;
  mainLayout->addLayout(header);
  mainLayout->addWidget(separator);
  mainLayout->addLayout(bodyLayout_);
  setLayout(mainLayout);

  // The menu has no parent widget, which is why the destructor has to delete it.
  menu_ = new QMenu;
  replayAction_ = menu_->addAction(tr("Replay"));
  connect(replayAction_, &QAction::triggered, this,
          qOverload<>(&AnnotationContentEditorWidget::RequestAddReplay));

  // Equal minimum and maximum sizes keep layouts from resizing the editor; a longer thread scrolls
  // inside the scroll area instead.
  setMinimumSize(width, height);
  setMaximumSize(width, height);

  connect(acceptButton_, &QPushButton::clicked, this, &AnnotationContentEditorWidget::Accepted);
  connect(cancelButton_, &QPushButton::clicked, this, &AnnotationContentEditorWidget::Rejected);
  connect(model_, &Annotation::ReplayAdded, this, &AnnotationContentEditorWidget::AddReplayWidget);
}

AnnotationContentEditorWidget::~AnnotationContentEditorWidget() {
  delete menu_;
  // A reply model deleted earlier has left a null QPointer behind, and deleting null does nothing,
  // so no model is deleted twice.
  for (const QPointer<MarkupAnnotation>& reply : built_) delete reply.data();
}

QString AnnotationContentEditorWidget::GetContentText() const {
  return textEdit_ ? textEdit_->toPlainText() : QString();
}

void AnnotationContentEditorWidget::SetContentText(const QString& text) {
  if (textEdit_) textEdit_->setPlainText(text);
}

// The widgets come in splitter order, top to bottom.
QVector<AnnotationReplayWidget*> AnnotationContentEditorWidget::GetReplayWidgets() const {
  QVector<AnnotationReplayWidget*> widgets;
  if (!replaySplitter_) return widgets;
  for (int i = 0; i < replaySplitter_->count(); ++i)
    if (auto* widget = qobject_cast<AnnotationReplayWidget*>(replaySplitter_->widget(i)))
      widgets.append(widget);
  return widgets;
}

// The targets are signals of the editor, so a reply's request is passed on unchanged. The names
// are overloaded, hence qOverload picks the signature.
void AnnotationContentEditorWidget::AttachReplayWidget(AnnotationReplayWidget* widget) {
  replaySplitter_->addWidget(widget);
  connect(widget, &AnnotationReplayWidget::RequestAddReplay, this,
          qOverload<Annotation*>(&AnnotationContentEditorWidget::RequestAddReplay));
  connect(widget, &AnnotationReplayWidget::ReadyToBeDeleted, this,
          qOverload<AnnotationReplayWidget*>(&AnnotationContentEditorWidget::DeleteReplay));
  connect(widget, &AnnotationReplayWidget::DeleteReplay, this,
          qOverload<AnnotationReplayWidget*, AnnotationReplayWidget*>(
              &AnnotationContentEditorWidget::DeleteReplay));
}

// Runs when the model announces a new reply. The reply's widget is attached before its own thread
// is added, and the geometry updates make the layouts take the new height into account.
void AnnotationContentEditorWidget::AddReplayWidget(MarkupAnnotation* reply) {
  if (!reply) return;
  auto* widget = new AnnotationReplayWidget(reply, nullptr);
  AttachReplayWidget(widget);
  widget->AddOwnThread("Velmora::Kax::AnnotationContentEditorWidget::AddReplayWidget");
  updateGeometry();
  replaySplitter_->updateGeometry();
}

void AnnotationContentEditorWidget::RequestAddReplay() { emit RequestAddReplay(model_); }

void AnnotationContentEditorWidget::EmitDeleteReplay(AnnotationReplayWidget* widget) {
  emit DeleteReplay(widget);
}

void AnnotationContentEditorWidget::contextMenuEvent(QContextMenuEvent* event) {
  // QCursor::pos gives screen coordinates, as popup expects. popup returns at once, and the chosen
  // action arrives later through its triggered signal.
  menu_->popup(QCursor::pos());
  event->accept();
}

}  // namespace Velmora::Kax
