/*
 * Fills a table with a PDF document's embedded files and lets the user open, export, add or delete
 * them. Rows arrive in two passes: the document's own attachments on reload, then the annotations'
 * files once the widget is visible, with a pending flag linking the two. Opening and exporting
 * turn the current row into a writer function, which the attachment export helpers then use to
 * produce the file. The button, the menu and the table's context menu share one export action, so
 * its enabled state is common to them.
 */
#include "Kax/PreviewPanel/attachmentswidget.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "Kax/Conversion/progressdialog.h"
#include "Kax/Options/filechoosers.h"
#include "Kax/Options/optionsfrontend.h"
#include "Kax/PreviewPanel/attachmenttablesizeitem.h"
#include "Kax/PreviewPanel/attachmenttabletimeitem.h"
#include "Kax/Widgets/actionmanager.h"
#include "Kax/Widgets/kaxinfomessagedialog.h"
#include "Kax/Widgets/kaxquestionmessagedialog.h"
#include "Kax/Widgets/pixmapbutton.h"
#include "Kax/Widgets/pushbutton.h"
#include "Kax/Wrappers/attachmentrecord.h"
#include "Kax/Wrappers/pdfdocument.h"
#include "Kax/attachmentexport.h"
#include "Kax/error.h"
#include "Kax/filesystem.h"

namespace Velmora::Kax {

namespace {

// The action belongs to the action manager, not to this widget. The constructor uses the result at
// once, so action 180 has to be there before the widget is built.
Action* ExportAction() { return ActionManager::Instance()->GetAction(180); }

// The role of column 0 that holds, for the file of a file attachment annotation, its page
// and object number.
constexpr int kAnnotationRole = Qt::UserRole + 1;

// Writes the attachment of `row` (its name, and for an annotation's file its page and object
// number) of `document` to the path it is given; the library call takes the document lock
// itself.
AttachmentWriter RowWriter(PdfDocument* document, const QString& name, const QVariantList& annotation) {
  // Only rows of annotation files carry the pair; for other rows the role is unset, the list is
  // empty and the attachment is found by name instead.
  if (annotation.size() == 2) {
    const int pageNo = annotation[0].toInt();
    const qint64 number = annotation[1].toLongLong();
    // Everything is captured by value, so the writer still works when the table is reloaded or
    // another row becomes current. The document is a plain pointer and has to outlive the writer.
    return [document, pageNo, number](const QString& path) {
      Error err;
      document->ExportAnnotationAttachment(pageNo, number, path, &err);
      return err.IsEmpty();
    };
  }
  return [document, name](const QString& path) {
    Error err;
    document->ExportAttachment(name, path, false, &err);
    return err.IsEmpty();
  };
}

}  // namespace

AttachmentsWidget::AttachmentsWidget(ModeManager* modeManager, QWidget* parent)
    : QWidget(parent), ModeObjectItem(modeManager) {
  setObjectName(QStringLiteral("AttachmentsWidget"));
  setMinimumWidth(220);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  Action* exportAction = ExportAction();
  exportAction->setText(tr("Export File"));
  exportButton_ = new ActionPushButton(exportAction, this);
  exportButton_->setText(tr("Export"));
  exportButton_->setObjectName(QStringLiteral("AttachmentExportButton"));
  // Nothing is listed yet; the first row added, or a click on a row, enables it.
  exportAction->SetEnabled(false);

  menu_ = new QMenu(this);
  menu_->setObjectName(QStringLiteral("AttachmentMenu"));
  menu_->addAction(exportAction);
  button_ = new PixmapButton(GetResDirPath(false) + QStringLiteral("/Images/PreviewPanel/menu_24x24.png"),
                             modeManager, this);
  button_->SetDownPixmap(button_->GetHoverPixmap());
  button_->setMenu(menu_);

  table_ = new QTableWidget(this);
  table_->setObjectName(QStringLiteral("AttachmentTable"));
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setColumnCount(5);
  table_->horizontalHeader()->setHighlightSections(false);
  table_->verticalHeader()->setHighlightSections(false);
  table_->verticalHeader()->setEnabled(false);
  table_->verticalHeader()->hide();
  table_->setWordWrap(false);
  table_->setShowGrid(false);
  table_->setCornerButtonEnabled(false);
  table_->setSortingEnabled(true);
  table_->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Description"),
                                     QStringLiteral("Modified"), QStringLiteral("Size"),
                                     QStringLiteral("Compressed size")});
  // Pressing a header sorts but does not select the column.
  disconnect(table_->horizontalHeader(), &QHeaderView::sectionPressed, nullptr, nullptr);

  auto* top = new QHBoxLayout;
  top->setContentsMargins(1, 1, 1, 1);
  top->addWidget(button_, 0, Qt::AlignLeft);
  top->addItem(new QSpacerItem(0, 30, QSizePolicy::MinimumExpanding, QSizePolicy::Fixed));
  top->addWidget(exportButton_, 0, Qt::AlignRight);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->addLayout(top);
  layout->addWidget(table_);

  connect(table_, &QAbstractItemView::clicked, this, &AttachmentsWidget::EnableExportAndDelete);
  connect(table_, &QAbstractItemView::doubleClicked, this, &AttachmentsWidget::OpenFileInProgram);
  connect(exportAction, &QAction::triggered, this, &AttachmentsWidget::ExportAttachment);
  connect(exportButton_, &PushButton::InteractionModeChanged, this, &AttachmentsWidget::ExportAttachInteractionMode);
  table_->addAction(exportAction);
  // With this policy the table builds its context menu from its own actions, which is why the
  // export action is added to it as well as to the menu.
  table_->setContextMenuPolicy(Qt::ActionsContextMenu);
}

// A null document is allowed: the reload then clears the table and stops.
void AttachmentsWidget::SetDocument(IReadOnlyDoc* document) {
  document_ = document;
  ReloadAttachments();
}

void AttachmentsWidget::ReloadAttachments() {
  // Clearing comes before the document check, so that a switch to no document, or to one that is
  // not listed, leaves no rows of the previous one.
  ClearAttachments();
  auto* pdf = qobject_cast<PdfDocument*>(document_.data());
  if (!pdf || pdf->GetDocumentType() == 1) return;
  const QVector<AttachmentRecord*> records = pdf->GetAttachments();
  for (const AttachmentRecord* record : records) AddAttachmentRow(record);
  // The records belong to the caller; the rows have copied what they need, so they can go here.
  qDeleteAll(records);
  // The annotations' files are looked for once the page shows: that reads the annotations of
  // every page, which opening a document does not wait for.
  annotationFilesPending_ = true;
  // A widget already on screen gets no show event for the new document, so the second pass has to
  // start here.
  if (isVisible()) ListAnnotationFiles();
}

void AttachmentsWidget::ListAnnotationFiles() {
  auto* pdf = qobject_cast<PdfDocument*>(document_.data());
  if (!annotationFilesPending_ || !pdf) return;
  // Cleared before the read, so the files are listed once per reload however often the widget is
  // shown again.
  annotationFilesPending_ = false;
  const QVector<AttachmentRecord*> records = pdf->GetAnnotationAttachments();
  for (const AttachmentRecord* record : records) AddAttachmentRow(record);
  qDeleteAll(records);
}

// Runs the second pass put off by a reload while the widget was hidden; without pending files it
// adds nothing.
void AttachmentsWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  ListAnnotationFiles();
}

void AttachmentsWidget::AddAttachmentRow(const AttachmentRecord* record) {
  if (!record) return;
  const int row = table_->rowCount();
  // With sorting on, setting a cell of the sorted column could move the row at once, and the cells
  // after it would land in another row. Sorting goes back on when the row is complete, which also
  // puts it in its place.
  table_->setSortingEnabled(false);
  table_->insertRow(row);
  auto* nameItem = new QTableWidgetItem(record->name);
  // Page numbers start at 1, so a page of 0 marks a file from the document's own list. The pair
  // set here is what RowWriter and DeleteAttachment later test.
  if (record->annotationPage > 0)
    nameItem->setData(kAnnotationRole, QVariantList{record->annotationPage, record->annotationNumber});
  table_->setItem(row, 0, nameItem);
  table_->setItem(row, 1, new QTableWidgetItem(record->description));
  table_->setItem(row, 2, new AttachmentTableTimeItem(record->modified));
  // A negative size is shown as 0; cast directly, -1 would become 18446744073709551615.
  table_->setItem(row, 3, new AttachmentTableSizeItem(static_cast<quint64>(std::max<qint64>(record->size, 0))));
  table_->setItem(row, 4, new AttachmentTableSizeItem(record->compressedSize));
  table_->setSortingEnabled(true);
  // The first row becomes current, so that an export has a target without a click. Later rows
  // leave the user's choice alone.
  if (table_->rowCount() == 1) {
    table_->setCurrentCell(0, 0);
    const QModelIndex index = table_->model()->index(0, 0);
    if (index.isValid()) ExportAction()->SetEnabled(true);
  }
  table_->setRowHeight(table_->rowCount() - 1, 22);
}

void AttachmentsWidget::ClearAttachments() {
  while (table_->rowCount() > 0) table_->removeRow(0);
  // Without this, showing the widget after a plain clear would add annotation files to the emptied
  // table. ReloadAttachments sets the flag again after its own clear.
  annotationFilesPending_ = false;
}

// Switches the export action alone; DeleteAttachment makes its own checks.
void AttachmentsWidget::EnableExportAndDelete(const QModelIndex& index) {
  ExportAction()->SetEnabled(index.isValid());
}

void AttachmentsWidget::ExportAttachInteractionMode(DocumentInteractionMode mode, DocumentInteractionSubMode) {
  // In these three modes the selection decides; a change to another mode leaves the action as it
  // was.
  if (mode == DocumentModeConversion || mode == DocumentModePdfEditing || mode == DocumentModeReadOnly)
    ExportAction()->SetEnabled(!table_->selectedItems().isEmpty());
}

// Goes by the current row, not the selection: with several rows selected, one file is opened,
// exported or deleted. The writer stays empty when the document is gone or not a PDF, so callers
// test it as well as the name.
QString AttachmentsWidget::CurrentName(AttachmentWriter* writer) const {
  if (table_->rowCount() == 0) return QString();
  const int row = table_->currentRow();
  if (row < 0) return QString();
  const QTableWidgetItem* item = table_->item(row, 0);
  if (!item) return QString();
  auto* pdf = qobject_cast<PdfDocument*>(document_.data());
  if (writer && pdf) *writer = RowWriter(pdf, item->text(), item->data(kAnnotationRole).toList());
  return item->text();
}

QString AttachmentsWidget::SafeFileName(const QString& name) { return SafeAttachmentFileName(name); }

void AttachmentsWidget::OpenFileInProgram() {
  AttachmentWriter writer;
  // Name and writer are taken before the question is asked, so the answer applies to the file
  // named in it.
  const QString name = CurrentName(&writer);
  auto* pdf = qobject_cast<PdfDocument*>(document_.data());
  if (name.isEmpty() || !pdf || !writer) return;
  if (KaxQuestionMessageDialog::Ask(tr("Open the attachment \"%1\"?").arg(name),
                                    KaxQuestionMessageDialog::ButtonsYesNo,
                                    this) != KaxQuestionMessageDialog::AnswerYes)
    return;
  OpenAttachmentCopy(this, name, pdf, writer, &progress_);
}

// Needs no document check of its own, since CurrentName fills the writer only when there is a PDF
// document.
void AttachmentsWidget::ExportAttachment() {
  AttachmentWriter writer;
  const QString name = CurrentName(&writer);
  if (name.isEmpty() || !writer) return;
  SaveAttachmentAs(this, name, writer, &progress_);
}

void AttachmentsWidget::ImportAttachment() {
  const QString path = QFileDialog::getOpenFileName(this, tr("Open Attachment"),
                                                    OptionsFrontend::Instance().GetLastFileOpenedDir(), tr("*"));
  // Looked up after the file dialog has closed: the dialog runs an event loop, during which the
  // document may go and the guarded pointer become null.
  auto* pdf = qobject_cast<PdfDocument*>(document_.data());
  if (!pdf || path.isEmpty() || !QFileInfo::exists(path)) return;
  OptionsFrontend::Instance().SetLastFileOpenedDir(QFileInfo(path).absolutePath());
  bool changed = false;
  pdf->AddAttachment(path, &changed);
  // The whole list is rebuilt instead of one row being added, and the annotations' files are
  // listed anew with it. An unchanged document keeps its rows and current row.
  if (changed) ReloadAttachments();
}

void AttachmentsWidget::DeleteAttachment() {
  const QString name = CurrentName();
  auto* pdf = qobject_cast<PdfDocument*>(document_.data());
  if (name.isEmpty() || !pdf) return;
  // An annotation's file goes with its annotation, not from here.
  if (const QTableWidgetItem* item = table_->item(table_->currentRow(), 0); item && item->data(kAnnotationRole).isValid())
    return;
  bool changed = false;
  // Deletes by name, the same key RowWriter uses for rows without annotation data.
  pdf->DeleteAttachment(name, &changed);
  if (changed) ReloadAttachments();
}

}  // namespace Velmora::Kax
