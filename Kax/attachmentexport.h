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

class ProgressDialog;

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

}  // namespace Velmora::Kax
