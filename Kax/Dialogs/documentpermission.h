#pragma once
// Asking for an operation that the document's permissions may refuse.
#include <QString>

class QWidget;

namespace Velmora::Kax {

class BasicConversionDocument;

// True when `document` allows the operation of permission bit `bit` (PDF numbering). When it
// does not, tells the user `refusal` and offers the password dialog: true only when the
// password typed there is the owner password. Other documents than PDF allow everything.
bool AskDocumentPermission(BasicConversionDocument* document, int bit, const QString& refusal, QWidget* parent);

}  // namespace Velmora::Kax
