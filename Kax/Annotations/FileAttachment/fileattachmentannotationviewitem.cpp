/*
 * Shows a file attachment on the page as the file's own picture or as a tinted icon, and lets the
 * user move, open, export and edit it. A drag moves only the prediction; the release decides
 * whether a move is announced. Double click and context menu share the same embedded-file check,
 * name and writer, then part into offering and saving. The options dialog previews its values on
 * the item, which returns to the model's state before the accepted values go out in a signal.
 */
#include "Kax/Annotations/FileAttachment/fileattachmentannotationviewitem.h"

#include <QAction>
#include <QCoreApplication>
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
#include "Kax/Widgets/kaxinfomessagedialog.h"
#include "Kax/Wrappers/ipage.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/attachmentexport.h"

namespace Velmora::Kax {

namespace {

// A left release farther than this from its press (item units) is a move.
constexpr qreal kFileAttachmentMoveDistance = 1.0;

}  // namespace

ProgressDialog* FileAttachmentAnnotationViewItem::GetProgressDialog() const { return progress_; }

FileAttachmentAnnotationViewItem::FileAttachmentAnnotationViewItem(FileAttachmentAnnotation* annotation,
                                                                   MainDocViewPageItem* pageItem,
                                                                   QGraphicsItem* parent)
    : TintedIconViewItem(annotation, pageItem, parent, false), fileAttachmentAnnotation_(annotation) {
  static const bool registered = [] {
    qRegisterMetaType<InDialogFileAttachAnnotationProperties>("InDialogFileAttachAnnotationProperties");
    return true;
  }();
  (void)registered;
  // Read before StartIcon, so that IconImagePath(), which answers from this field, already names
  // the right picture.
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
  // A written icon runs two slots: this one, and the one below that drops the file's appearance.
  // The options dialog connects its preview to SetIcon alone, so trying out an icon leaves that
  // appearance in place.
  connect(fileAttachmentAnnotation_, &FileAttachmentAnnotation::IconTypeChanged, this,
          &FileAttachmentAnnotationViewItem::SetIcon);
  connect(exportAction_, &QAction::triggered, this,
          &FileAttachmentAnnotationViewItem::ShowExportAttachmentDialog);
  // A new icon takes the place of the file's appearance.
  connect(fileAttachmentAnnotation_, &FileAttachmentAnnotation::IconTypeChanged, this,
          [this] { ForgetFileAppearance(); });
}

// While the options dialog is open the file's picture is passed over, since it would hide the
// colour, icon and opacity being tried out.
void FileAttachmentAnnotationViewItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
                                             QWidget* widget) {
  // The picture the file holds for the attachment, as other readers show it; the icon without.
  if (!previewing_ && PaintFileAppearance(painter)) {
    // Calls past TintedIconViewItem, whose paint() would put the icon over the picture just drawn.
    AnnotationViewItem::paint(painter, option, widget);
    return;
  }
  TintedIconViewItem::paint(painter, option, widget);
}

QString FileAttachmentAnnotationViewItem::IconImagePath() const {
  return Annotations::FileAttachmentIconImagePath(iconType_);
}

void FileAttachmentAnnotationViewItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  // Kept in item coordinates, the same as the release position it is compared with.
  if (event->button() == Qt::LeftButton) pressPosition_ = event->pos();
  AnnotationViewItem::mousePressEvent(event);
}

void FileAttachmentAnnotationViewItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  AnnotationViewPrediciton* prediction = GetPrediction();
  // The comparison is exact: with a second button held as well, the drag stands still.
  if (!IsEditable() || event->buttons() != Qt::LeftButton || !prediction) return;
  // Only the prediction follows the mouse; the item stays where it is during the drag.
  MovePredictionInPage(this, event, prediction->boundingRect());
}

void FileAttachmentAnnotationViewItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  AnnotationViewPrediciton* prediction = GetPrediction();
  // Hidden on any release, so that a click or another button leaves no prediction behind.
  if (prediction) prediction->SetVisible(false);
  // Separates a click from a drag. Pressed at (10, 10) and released at (10.5, 10), the distance is
  // 0.5 and nothing moves; released at (13, 14), it is 5 and the move is announced.
  if (prediction && event->button() == Qt::LeftButton &&
      QLineF(pressPosition_, event->pos()).length() > kFileAttachmentMoveDistance)
    EmitPredictionMove();
  AnnotationViewItem::mouseReleaseEvent(event);
}

// The base class does not see the double click; accepting the event keeps it from items below.
void FileAttachmentAnnotationViewItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
  event->accept();
  OfferAttachment();
}

void FileAttachmentAnnotationViewItem::hoverEnterEvent(QGraphicsSceneHoverEvent*) {
  // The text is read from the model at each hover, so a changed name or comment shows the next
  // time.
  if (!fileAttachmentAnnotation_->GetTooltipText().isEmpty()) ShowTooltip(true);
}

void FileAttachmentAnnotationViewItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*) { HideTooltipOnLeave(); }

namespace {

// Writes the annotation's file to the path it is given.
AttachmentWriter FileAttachmentWriter(FileAttachmentAnnotation* model) {
  // The writer keeps the bare pointer, so the model must live until the export has finished with
  // it.
  return [model](const QString& path) { return model->Export(path); };
}

// The file's name, else a name for it.
QString FileAttachmentName(FileAttachmentAnnotation* model) {
  const QString name = model->GetFileName();
  return name.isEmpty() ? QStringLiteral("attachment") : name;
}

// Whether the document holds the attachment's file; when it only names one, says so.
bool FileAttachmentEmbeddedOrTold(FileAttachmentAnnotation* model) {
  // A failed read also answers false here, so the message then appears as well and the caller
  // stops.
  if (model->HasEmbeddedFile()) return true;
  const QString name = model->GetFileName();
  // These are free functions without a tr() of their own, so the context is named outright.
  const QString text =
      name.isEmpty()
          ? QCoreApplication::translate("AttachmentsWidget",
                                        "The attached file is not in the document: the attachment names no file it "
                                        "holds, so there is nothing to open or save.")
          : QCoreApplication::translate("AttachmentsWidget",
                                        "The file \"%1\" is not in the document: the attachment only names it, so "
                                        "it cannot be opened or saved from here.")
                .arg(name);
  KaxInfoMessageDialog::ShowInfo(text, nullptr);
  return false;
}

}  // namespace

void FileAttachmentAnnotationViewItem::OfferAttachment() {
  // Hidden first, so that the tooltip does not stand beside the message or dialog that follows.
  ShowTooltip(false);
  FileAttachmentAnnotation* model = fileAttachmentAnnotation_;
  if (!FileAttachmentEmbeddedOrTold(model)) return;
  IPage* page = model->GetPage();
  // Stays null without a page, or when the page's document is not a PdfDocument; the call below is
  // made all the same.
  auto* document = page ? qobject_cast<PdfDocument*>(page->GetDocument()) : nullptr;
  // The namespace must be spelled out: inside this class the plain name means the member function,
  // which takes no arguments.
  Kax::OfferAttachment(nullptr, FileAttachmentName(model), document, FileAttachmentWriter(model), &progress_);
}

// Changes the picture only and writes nothing to the model, which is why both the model's signal
// and the dialog's preview can use it. The type is stored before the rebuild because
// IconImagePath() reads it.
void FileAttachmentAnnotationViewItem::SetIcon(Annotations::FILE_ATTACHMENT_ICON type) {
  iconType_ = type;
  RebuildIconImage();
  update();
}

// The menu's way to the file: the same check as in OfferAttachment(), then straight to saving.
void FileAttachmentAnnotationViewItem::ShowExportAttachmentDialog() {
  FileAttachmentAnnotation* model = fileAttachmentAnnotation_;
  if (!FileAttachmentEmbeddedOrTold(model)) return;
  SaveAttachmentAs(nullptr, FileAttachmentName(model), FileAttachmentWriter(model), &progress_);
}

// Fills the dialog from the model, previews on the item while it is open, and emits the old and
// new values on acceptance. Nothing is written to the model here; that is left to whoever receives
// the signal.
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
  // Follows the loop, so that the entry to select is already in the list.
  dialog.SetIcon(iconType_);
  // Connected only once the dialog is filled, so that filling it does not call back into the item.
  connect(&dialog, &MarkupOptionsForm::ColorChanged, this, &FileAttachmentAnnotationViewItem::SetColor);
  connect(&dialog, &FileAttachmentPropertyDialog::IconChanged, this,
          &FileAttachmentAnnotationViewItem::SetIcon);
  connect(&dialog, &MarkupOptionsForm::OpacityChanged, this, &FileAttachmentAnnotationViewItem::SetOpacity);
  previewing_ = true;
  const bool accepted = dialog.exec() == QDialog::Accepted;
  previewing_ = false;
  // Done after a cancel as well as an acceptance: the previewed icon, opacity and colour give way
  // to the model's, so a cancelled dialog leaves no trace on the item.
  iconType_ = model->GetIconType();
  ResetIcon(model->GetOpacity(), model->GetColor());
  if (!accepted) return;
  // The dialog lives on this stack frame, so its fields can still be read after it has closed.
  const InDialogFileAttachAnnotationProperties after{
      dialog.GetColor(), dialog.GetOpacity(), dialog.GetIconType(), dialog.GetTitle(), dialog.GetSubject()};
  // Taken after the reset, so the item's own values are the old ones again and not the preview's:
  // with opacity 1 in the model and 0.5 chosen, `before` carries 1 and `after` 0.5.
  const InDialogFileAttachAnnotationProperties before{GetColor(), opacity_, iconType_, model->GetTitle(),
                                                      model->GetSubject()};
  // Sent on acceptance even when nothing was changed; a receiver that cares has to compare the two
  // sets.
  emit InDialogPropertiesChanged(this, before, after);
}

}  // namespace Velmora::Kax
