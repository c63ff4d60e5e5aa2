/*
 * Creates placed, named and translated widgets for forms laid out by hand, and converts between
 * border settings and the widgets that show them. The free functions keep no state: the caller
 * passes in the widgets, patterns or colour they work on.
 */
#include "Kax/Annotations/fixedformbuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "Kax/Annotations/basiccolorpickdialog.h"

namespace Velmora::Kax {

// context_ is kept as a bare pointer, so its text must outlive the builder.
QString FixedFormBuilder::Text(const char* text) const { return QCoreApplication::translate(context_, text); }

QLabel* FixedFormBuilder::Label(QWidget* parent, const char* name, const QRect& geometry,
                                const char* text) const {
  auto* label = Place<QLabel>(parent, name, geometry);
  label->setText(Text(text));
  return label;
}

QComboBox* FixedFormBuilder::Combo(QWidget* parent, const char* name, const QRect& geometry,
                                   std::initializer_list<const char*> entries) const {
  auto* box = Place<QComboBox>(parent, name, geometry);
  for (const char* entry : entries) box->addItem(Text(entry));
  return box;
}

void ShowColorSwatch(QPushButton* button, const QColor& color) {
  QPixmap swatch(16, 16);
  swatch.fill(color);
  button->setIcon(QIcon(swatch));
}

void ShowBorderWidthEntry(qreal width, QComboBox* widthBox, QCheckBox* visible) {
  if (width == 0) {
    visible->setChecked(false);
    return;
  }
  // A width of 2.7 is cut to 2 and selects entry 1; 0.5 gives index -1 and leaves the selection
  // alone. The clamp keeps the cast within int, and NaN or infinity counts as 1.
  const qreal whole = std::isfinite(width) ? std::trunc(std::clamp(width, -1e6, 1e6)) : 1;
  const int index = int(whole) - 1;
  if (index >= 0 && index < widthBox->count()) widthBox->setCurrentIndex(index);
  visible->setChecked(true);
}

// `patterns` needs an element 0 for entries 0 and 2 and an element 1 for entry 1.
DashPattern BorderStyleEntryPattern(const QVector<DashPattern>& patterns, int index) {
  switch (index) {
    case 0:
    case 2:
      return patterns[0];
    case 1:
      return patterns[1];
    default:
      return DashPattern{};
  }
}

bool PickBasicColor(QWidget* parent, QColor* color) {
  BasicColorPickDialog palette(parent);
  palette.SetColor(*color);
  if (palette.exec() != QDialog::Accepted) return false;
  *color = palette.GetColor();
  return true;
}

}  // namespace Velmora::Kax
