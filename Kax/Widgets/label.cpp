/*
 * Applies the rules of the new mode to the label before announcing the change, so that receivers
 * of the signal find it already updated.
 */
#include "Kax/Widgets/label.h"

namespace Velmora::Kax {

Label::Label(const QString& text, ModeManager* manager, QWidget* parent, Qt::WindowFlags flags)
    : QLabel(text, parent, flags), ModeObjectItem(manager) {
  // Layouts align the label by its full rectangle, not by the style's margins.
  setAttribute(Qt::WA_LayoutUsesWidgetRect);
}

void Label::OnModeChanged(DocumentInteractionMode mode, DocumentInteractionSubMode subMode) {
  ApplyModeProperties(this, GetRules(mode, subMode));
  emit InteractionModeChanged(mode, subMode);
}

}  // namespace Velmora::Kax
