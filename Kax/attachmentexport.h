#pragma once
// Writing an embedded file out of a document without freezing the window: the library call
// runs on a worker thread (where it takes the document lock) while an application-modal
// progress dialog with Cancel shows. The library call cannot be interrupted, so the worker is
// always waited for; Cancel only decides that its result is thrown away.
#include <QPointer>
#include <QString>
#include <functional>

class QWidget;

namespace Velmora::Kax {

class PdfDocument;
class ProgressDialog;

// Writes an attachment's bytes to the path it is given; runs on the worker thread and
// answers whether it succeeded.
using AttachmentWriter = std::function<bool(const QString& path)>;

enum class AttachmentCopyResult { Written, Cancelled, Failed };

// Writes the file at `path` with `write`, which runs on the worker and answers whether it
// succeeded. Written only for a complete, uncancelled write; otherwise nothing is left at
// `path`. `progress`, when given, points at the dialog while it shows.
AttachmentCopyResult WriteAttachmentCopy(QWidget* parent, const QString& path,
                                         const std::function<bool(const QString& path)>& write,
                                         QPointer<ProgressDialog>* progress);

// Saves to `target` through WriteAttachmentCopy: the file is written under a new name beside
// the target and renamed over it only once complete, so a cancel or a failure leaves an
// existing target as it was. A failure is shown over `parent` naming the target. True when
// the target was written.
bool ExportAttachmentTo(QWidget* parent, const QString& target,
                        const std::function<bool(const QString& path)>& write,
                        QPointer<ProgressDialog>* progress);

// The file name a copy of the attachment `name` gets: the name's last component (after '/'
// or '\\') without control characters and "..", "attachment" when nothing is left. The name
// comes from the file: nothing written under it may leave the folder chosen for it.
QString SafeAttachmentFileName(const QString& name);

// Writes a private copy of the attachment `name` into a fresh folder of the private
// temporary folder and hands it to the desktop's program for it; the copy goes when
// `document` closes. Failures, and a file the desktop is not asked to open, are shown over
// `parent`.
void OpenAttachmentCopy(QWidget* parent, const QString& name, PdfDocument* document, const AttachmentWriter& write,
                        QPointer<ProgressDialog>* progress);

// The save dialog on the safe file name of `name` in the last folder, then ExportAttachmentTo
// the chosen file. True when it was written.
bool SaveAttachmentAs(QWidget* parent, const QString& name, const AttachmentWriter& write,
                      QPointer<ProgressDialog>* progress);

// Asks what to do with the attachment `name`: Open (OpenAttachmentCopy), Save ...
// (SaveAttachmentAs) or Cancel; Escape and closing the question do nothing.
void OfferAttachment(QWidget* parent, const QString& name, PdfDocument* document, const AttachmentWriter& write,
                     QPointer<ProgressDialog>* progress);

}  // namespace Velmora::Kax
