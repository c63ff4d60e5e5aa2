#include "Kax/Annotations/FileAttachment/fileattachmentannotationviewitem.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsSceneMouseEvent>
#include <QLineF>
#include <QMenu>

#include "Kax/Annotations/FileAttachment/fileattachmentpropertydialog.h"
#include "Kax/Annotations/StickyNote/stickynoteannotation.h"
#include "Kax/Annotations/predictiongestures.h"
#include "Kax/Conversion/progressdialog.h"
#include "Kax/Options/optionsfrontend.h"
#include "Kax/Views/maindocviewpageitem.h"
#include "Kax/attachmentexport.h"

namespace Velmora::Kax {

namespace {

// A left release farther than this from its press (item units) is a move.
constexpr qreal kFileAttachmentMoveDistance = 1.0;

}  // namespace

FileAttachmentAnnotationViewItem::FileAttachmentAnnotationViewItem(FileAttachmentAnnotation* annotation,
                                                                   MainDocViewPageItem* pageItem,
                                                                   QGraphicsItem* parent)
    : TintedIconViewItem(annotation, pageItem, parent, false), fileAttachmentAnnotation_(annotation) {
  static const bool registered = [] {
    qRegisterMetaType<InDialogFileAttachAnnotationProperties>("InDialogFileAttachAnnotationProperties");
    return true;
  }();
  (void)registered;
  iconType_ = fileAttachmentAnnotation_->GetIconType();
  StartIcon(fileAttachmentAnnotation_->GetOpacity(),
            new FileAttachmentAnnotationPrediction(fileAttachmentAnnotation_, this));
  exportAction_ = new QAction(tr("Export attachment ..."), this);
  GetContextMenu()->addAction(exportAction_);
  HidePopUpAndReplyEntries();
  connect(fileAttachmentAnnotation_, &MarkupAnnotation::OpacityChanged, this,
          &FileAttachmentAnnotationViewItem::SetOpacity);
  connect(fileAttachmentAnnotation_, &Annotation::AnnotationColorChanged, this,
          &FileAttachmentAnnotationViewItem::SetColor);
  connect(fileAttachmentAnnotation_, &FileAttachmentAnnotation::IconTypeChanged, this,
          &FileAttachmentAnnotationViewItem::SetIcon);
  connect(exportAction_, &QAction::triggered, this,
          &FileAttachmentAnnotationViewItem::ShowExportAttachmentDialog);
}

QString FileAttachmentAnnotationViewItem::IconImagePath() const {
  return Annotations::FileAttachmentIconImagePath(iconType_);
}

void FileAttachmentAnnotationViewItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressPosition_ = event->pos();
  AnnotationViewItem::mousePressEvent(event);
}

void FileAttachmentAnnotationViewItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  AnnotationViewPrediciton* prediction = GetPrediction();
  if (!IsEditable() || event->buttons() != Qt::LeftButton || !prediction) return;
  MovePredictionInPage(this, event, prediction->boundingRect());
}

void FileAttachmentAnnotationViewItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  AnnotationViewPrediciton* prediction = GetPrediction();
  if (prediction) prediction->SetVisible(false);
  if (prediction && event->button() == Qt::LeftButton &&
      QLineF(pressPosition_, event->pos()).length() > kFileAttachmentMoveDistance)
    EmitPredictionMove();
  AnnotationViewItem::mouseReleaseEvent(event);
}

void FileAttachmentAnnotationViewItem::SetIcon(Annotations::FILE_ATTACHMENT_ICON type) {
  iconType_ = type;
  RebuildIconImage();
  update();
}

void FileAttachmentAnnotationViewItem::ShowExportAttachmentDialog() {
  OptionsFrontend& options = OptionsFrontend::Instance();
  const QString target = QFileDialog::getSaveFileName(nullptr, tr("Select file name ..."),
                                                      options.GetLastFileOpenedDir(), QString());
  if (target.isEmpty()) return;
  options.SetLastFileOpenedDir(QFileInfo(target).absolutePath());
  FileAttachmentAnnotation* model = fileAttachmentAnnotation_;
  ExportAttachmentTo(
      nullptr, target, [model](const QString& path) { return model->Export(path); }, &progress_);
}

void FileAttachmentAnnotationViewItem::ShowPropertiesDialog() {
  FileAttachmentAnnotation* model = fileAttachmentAnnotation_;
  FileAttachmentPropertyDialog dialog;
  dialog.SetOpacity(model->GetOpacity());
  dialog.SetTitle(model->GetTitle());
  dialog.SetSubject(model->GetSubject());
  // An unreadable date shows as no date.
  QDateTime modified;
  (void)ReadModificationDate(&modified,
                             "Velmora::Kax::FileAttachmentAnnotationViewItem::ShowPropertiesDialog");
  dialog.SetModificationDate(modified);
  // The colour comes first, so that the icons are tinted with it.
  dialog.SetColor(GetColor());
  for (int type = 0; type < Annotations::kFileAttachmentIconCount; ++type)
    dialog.AddIcon(Annotations::FILE_ATTACHMENT_ICON(type));
  dialog.SetIcon(iconType_);
  connect(&dialog, &MarkupOptionsForm::ColorChanged, this, &FileAttachmentAnnotationViewItem::SetColor);
  connect(&dialog, &FileAttachmentPropertyDialog::IconChanged, this,
          &FileAttachmentAnnotationViewItem::SetIcon);
  connect(&dialog, &MarkupOptionsForm::OpacityChanged, this, &FileAttachmentAnnotationViewItem::SetOpacity);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  iconType_ = model->GetIconType();
  ResetIcon(model->GetOpacity(), model->GetColor());
  if (!accepted) return;
  const InDialogFileAttachAnnotationProperties after{
      dialog.GetColor(), dialog.GetOpacity(), dialog.GetIconType(), dialog.GetTitle(), dialog.GetSubject()};
  const InDialogFileAttachAnnotationProperties before{GetColor(), opacity_, iconType_, model->GetTitle(),
                                                      model->GetSubject()};
  emit InDialogPropertiesChanged(this, before, after);
}

}  // namespace Velmora::Kax
