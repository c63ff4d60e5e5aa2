#pragma once
// The scene item of a file attachment: the file's own appearance of the annotation where it
// has one, else the attachment's icon tinted with the annotation's colour; kept upright when
// the page is shown turned, dragged by a blue outline preview that stays on the page, and
// "Export attachment ..." in its context menu. Hovering shows the annotation's text; a double
// click (or, where the view follows links, a click) offers to open or save the attached file.
// A finished drag is reported with ItemMoved; the item itself moves when its model does.
#include <QPointF>
#include <QPointer>

#include "Kax/Annotations/FileAttachment/fileattachmentannotation.h"
#include "Kax/Annotations/iconannotationprediction.h"
#include "Kax/Annotations/tintediconviewitem.h"

class QAction;

namespace Velmora::Kax {

class ProgressDialog;

// The values the file attachment's options dialog edits.
struct InDialogFileAttachAnnotationProperties {
  QColor color;
  double opacity = 1;
  Annotations::FILE_ATTACHMENT_ICON iconType = Annotations::FileAttachmentIconPushPin;
  // The author.
  QString title;
  QString subject;

  bool operator==(const InDialogFileAttachAnnotationProperties& other) const {
    return color == other.color && opacity == other.opacity && iconType == other.iconType &&
           title == other.title && subject == other.subject;
  }
};

// The outline that follows the mouse while an attachment icon is dragged.
class FileAttachmentAnnotationPrediction : public IconAnnotationPrediction {
  Q_OBJECT

 public:
  FileAttachmentAnnotationPrediction(FileAttachmentAnnotation* annotation, QGraphicsItem* parent)
      : IconAnnotationPrediction(parent), annotation_(annotation) {}

 private:
  FileAttachmentAnnotation* annotation_;
};

class FileAttachmentAnnotationViewItem : public TintedIconViewItem {
  Q_OBJECT

 public:
  FileAttachmentAnnotationViewItem(FileAttachmentAnnotation* annotation, MainDocViewPageItem* pageItem,
                                   QGraphicsItem* parent);

  Annotations::FILE_ATTACHMENT_ICON GetIconType() const { return iconType_; }
  QAction* GetExportAction() const { return exportAction_; }
  // The export's progress dialog while it shows, else null.
  ProgressDialog* GetProgressDialog() const;

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
  bool ShowsTextTooltip() const override { return true; }

 public slots:
  void ShowPropertiesDialog() override;
  void SetIcon(Velmora::Kax::Annotations::FILE_ATTACHMENT_ICON type);
  // Asks for a target file and writes the attached file there on a worker thread behind a
  // progress dialog with Cancel; a failure is shown naming the target. A file the document
  // does not hold (the attachment only names it) is said to be missing instead.
  void ShowExportAttachmentDialog();
  // Asks whether to open the attached file (from a private copy) or save it to a chosen file;
  // a file the document does not hold is said to be missing instead.
  void OfferAttachment();

 signals:
  void InDialogPropertiesChanged(Velmora::Kax::FileAttachmentAnnotationViewItem* item,
                                 Velmora::Kax::InDialogFileAttachAnnotationProperties oldProperties,
                                 Velmora::Kax::InDialogFileAttachAnnotationProperties newProperties);

 protected:
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
  void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
  void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
  QString IconImagePath() const override;

 private:
  FileAttachmentAnnotation* fileAttachmentAnnotation_;
  Annotations::FILE_ATTACHMENT_ICON iconType_ = Annotations::FileAttachmentIconPushPin;
  QPointF pressPosition_;
  QAction* exportAction_ = nullptr;
  QPointer<ProgressDialog> progress_;
  // While the options dialog previews its choices on the item, the file's appearance does
  // not stand for what it shows.
  bool previewing_ = false;
};

}  // namespace Velmora::Kax

Q_DECLARE_METATYPE(Velmora::Kax::InDialogFileAttachAnnotationProperties)
