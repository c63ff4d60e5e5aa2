#pragma once
// One attachment of a PDF document as the attachments page shows it, column by column. Made by
// PdfDocument::GetAttachments; the caller owns it.
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace Velmora::Kax {

struct AttachmentRecord {
  // The file reference's name (UF, else F, else DOS), by which the attachment is exported
  // and removed.
  QString name;
  QString description;
  // Invalid when the embedded file carries no modification date.
  QDateTime modified;
  // Bytes of the embedded file's stream data.
  qint64 size = 0;
  quint32 compressedSize = 0;
  // For the file of a file attachment annotation: its page (from 1) and object number; 0 for
  // an attachment of the document's list.
  int annotationPage = 0;
  qint64 annotationNumber = 0;

  // 0 name, 1 description, 2 modification time, 3 size, 4 compressed size; any other column
  // the integer 0.
  QVariant GetValue(int column) const;
};

}  // namespace Velmora::Kax
