#pragma once
// The attachments page of the preview panel: the embedded files of the current PDF document
// (its list of attachments, then, once the page shows, the files of its file attachment
// annotations, whose description is the file's, else the annotation's text) with their name,
// description, time and sizes. A double click opens one in the program the
// desktop chooses (after a question, from a private copy that goes with the document); the
// export entry saves one to a chosen file. Both copies are written on a worker thread behind
// a progress panel with Cancel.
#include <QPointer>
#include <QWidget>

#include "Kax/Conversion/progressdialog.h"
#include "Kax/ModeManager/modeobjectitem.h"
#include "Kax/attachmentexport.h"

class QMenu;
class QModelIndex;
class QTableWidget;

namespace Velmora::Kax {

class ActionPushButton;
class IReadOnlyDoc;
class PdfDocument;
class PixmapButton;
struct AttachmentRecord;

class AttachmentsWidget : public QWidget, public ModeObjectItem {
  Q_OBJECT

 public:
  AttachmentsWidget(ModeManager* modeManager, QWidget* parent = nullptr);

  void OnModeChanged(DocumentInteractionMode, DocumentInteractionSubMode) override {}
  void SetDocument(IReadOnlyDoc* document);
  void ReloadAttachments();
  void AddAttachmentRow(const AttachmentRecord* record);

  QTableWidget* GetTable() const { return table_; }
  QMenu* GetMenu() const { return menu_; }
  ActionPushButton* GetExportButton() const { return exportButton_; }
  // The progress panel of the copy being written; null between copies.
  ProgressDialog* GetProgressDialog() const { return progress_; }
  // The file name an attachment's private copy gets: the name's last component without
  // control characters and "..", "attachment" when nothing is left.
  static QString SafeFileName(const QString& name);

 public slots:
  void ClearAttachments();
  void EnableExportAndDelete(const QModelIndex& index);
  void ExportAttachInteractionMode(Velmora::Kax::DocumentInteractionMode mode,
                                   Velmora::Kax::DocumentInteractionSubMode subMode);
  void OpenFileInProgram();
  void ExportAttachment();
  void ImportAttachment();
  void DeleteAttachment();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Adds the rows of the annotations' files when they are still to be listed.
  void ListAnnotationFiles();
  // The name in column 0 of the current row, empty without a current row; `writer`, when
  // given, gets what writes that row's file.
  QString CurrentName(AttachmentWriter* writer = nullptr) const;

  QMenu* menu_;
  PixmapButton* button_;
  ActionPushButton* exportButton_;
  QTableWidget* table_;
  QPointer<IReadOnlyDoc> document_;
  QPointer<ProgressDialog> progress_;
  bool annotationFilesPending_ = false;
};

}  // namespace Velmora::Kax
