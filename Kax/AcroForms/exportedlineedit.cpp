/*
 * Emits the box's current text before QLineEdit handles the focus loss.
 */
#include "Kax/AcroForms/exportedlineedit.h"

namespace Velmora::Kax {

void ExportedLineEdit::focusOutEvent(QFocusEvent* event) {
  emit ExportedValueEdited(text());
  QLineEdit::focusOutEvent(event);
}

}  // namespace Velmora::Kax
