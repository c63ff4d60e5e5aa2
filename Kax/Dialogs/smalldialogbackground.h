#pragma once
// The look the small dialogs share: a light grey body and, along the bottom behind the buttons,
// a dark band whose gradient lightens toward its far end.
#include <QColor>

class QWidget;

namespace Velmora::Kax {

enum class SmallDialogLook { GoToPage, SelectPageRange, ZoomTo, SearchText, QuickStartTips };

// The body's grey and the band's colour at the gradient's start.
QColor SmallDialogBodyColour();
QColor SmallDialogBandStartColour();
// The band's colour at the gradient's end for that dialog.
QColor SmallDialogBandEndColour(SmallDialogLook look);

// Paints the body and the band over the whole dialog, from its paint handler. The dialogs whose
// look says so take the size they have now as their fixed size, so that they cannot be resized
// once shown.
void PaintSmallDialogBackground(QWidget* dialog, SmallDialogLook look);

}  // namespace Velmora::Kax
