/*
 * Paints the shared background of the small dialogs from a table of measures, one entry for each
 * look. PaintSmallDialogBackground picks the entry, fills the body if asked, lays the gradient
 * band along the bottom and may then freeze the dialog's size.
 */
#include "Kax/Dialogs/smalldialogbackground.h"

#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

namespace Velmora::Kax {

namespace {

struct SmallDialogLookEntry {
  bool fillBody;
  int bandHeight;
  // The gradient's end: (w, endY) where endY is a fixed height or, when endAtBottom, h.
  int endY;
  // When true, endY is ignored.
  bool endAtBottom;
  // The gradient starts at (0, h - startFromBottom).
  int startFromBottom;
  bool fixSize;
};

SmallDialogLookEntry LookEntry(SmallDialogLook look) {
  switch (look) {
    case SmallDialogLook::GoToPage:
      return {true, 58, 55, false, 55, true};
    case SmallDialogLook::SelectPageRange:
      return {true, 58, 55, false, 55, false};
    case SmallDialogLook::ZoomTo:
      return {false, 58, 58, false, 58, true};
    case SmallDialogLook::SearchText:
      return {true, 58, 55, false, 55, false};
    case SmallDialogLook::QuickStartTips:
      break;
  }
  // Reached by QuickStartTips through its break; standing after the switch, it also gives every
  // path a return value.
  return {true, 55, 0, true, 55, true};
}

}  // namespace

QColor SmallDialogBodyColour() { return QColor(223, 223, 223); }

QColor SmallDialogBandStartColour() { return QColor(10, 10, 10); }

QColor SmallDialogBandEndColour(SmallDialogLook look) {
  return look == SmallDialogLook::QuickStartTips ? QColor(63, 63, 63) : QColor(62, 63, 63);
}

void PaintSmallDialogBackground(QWidget* dialog, SmallDialogLook look) {
  const SmallDialogLookEntry entry = LookEntry(look);
  const int w = dialog->width();
  const int h = dialog->height();
  QPainter painter(dialog);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // Without this fill, the widget's own background stays visible above the band.
  if (entry.fillBody) {
    painter.setBrush(SmallDialogBodyColour());
    painter.drawRect(QRect(0, 0, w, h - entry.bandHeight));
  }
  // For SearchText at 400 by 250, the body covers y 0 to 192 and the band 192 to 250, while the
  // gradient runs from (0, 195) up to (400, 55).
  QLinearGradient gradient(QPointF(0, h - entry.startFromBottom), QPointF(w, entry.endAtBottom ? h : entry.endY));
  gradient.setColorAt(0, SmallDialogBandStartColour());
  gradient.setColorAt(1, SmallDialogBandEndColour(look));
  painter.setBrush(gradient);
  painter.drawRect(QRect(0, h - entry.bandHeight, w, entry.bandHeight));
  // Runs on every paint, but after the first one the size is already fixed at these values.
  if (entry.fixSize) dialog->setFixedSize(w, h);
}

}  // namespace Velmora::Kax
