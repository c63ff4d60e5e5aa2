/*
 * Lets QLineEdit handle the key first, so the signal carries the updated text.
 */
#include "Kax/AcroForms/addedlineedit.h"

namespace Velmora::Kax {

void AddedLineEdit::keyPressEvent(QKeyEvent* event) {
  QLineEdit::keyPressEvent(event);
  emit ContentChanged(text());
}

}  // namespace Velmora::Kax
