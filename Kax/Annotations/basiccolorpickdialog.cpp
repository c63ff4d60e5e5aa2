/*
 * Lays out a palette of colour buttons by hand and leaves the picked colour in color_ for the
 * caller to read after exec. A click on a colour runs two slots, one that stores the colour and
 * one that accepts the dialog. The full colour dialog takes another route: the palette hides,
 * waits for that dialog and then ends with the same outcome. GetColor holds a new choice only
 * after an accepted exec.
 */
#include "Kax/Annotations/basiccolorpickdialog.h"

#include <QColorDialog>
#include <QPixmap>
#include <QPushButton>

namespace Velmora::Kax {

namespace {

// Buttons count from 1, so `button` must be 1 to 10; 4 reads colors[3], dark cyan.
QColor PaletteColor(int button) {
  static const Qt::GlobalColor colors[] = {Qt::red,       Qt::black, Qt::white, Qt::darkCyan, Qt::gray,
                                           Qt::lightGray, Qt::green, Qt::blue,  Qt::cyan,     Qt::magenta};
  return QColor(colors[button - 1]);
}

}  // namespace

BasicColorPickDialog::BasicColorPickDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("BasicColorPickDialog"));
  setWindowTitle(tr("Dialog"));
  setFixedSize(163, 129);
  QPushButton* none = AddColorButton("m_noColorButton", QRect(10, 10, 141, 21), QColor(Qt::transparent),
                                     &BasicColorPickDialog::ButtonNoColorClicked);
  none->setText(tr("No Color"));
  // Entry i - 1 must be the handler that stores PaletteColor(i), or a button would give another
  // colour than its swatch shows.
  void (BasicColorPickDialog::*handlers[])() = {
      &BasicColorPickDialog::Button1Clicked, &BasicColorPickDialog::Button2Clicked,
      &BasicColorPickDialog::Button3Clicked, &BasicColorPickDialog::Button4Clicked,
      &BasicColorPickDialog::Button5Clicked, &BasicColorPickDialog::Button6Clicked,
      &BasicColorPickDialog::Button7Clicked, &BasicColorPickDialog::Button8Clicked,
      &BasicColorPickDialog::Button9Clicked, &BasicColorPickDialog::Button10Clicked};
  for (int i = 1; i <= 10; ++i) {
    const QByteArray name = "m_standardColor" + QByteArray::number(i);
    // Two rows of five, 30 pixels apart: button 7 has column 6 % 5 = 1, so it sits at x 40, y 70.
    AddColorButton(name.constData(), QRect(10 + 30 * ((i - 1) % 5), i <= 5 ? 40 : 70, 21, 21), PaletteColor(i),
                   handlers[i - 1]);
  }
  auto* choose = new QPushButton(tr("Choose color..."), this);
  choose->setObjectName(QStringLiteral("m_openColorPickButton"));
  choose->setGeometry(10, 100, 141, 23);
  connect(choose, &QPushButton::clicked, this, &BasicColorPickDialog::ShowColorPickDialog);
}

QPushButton* BasicColorPickDialog::AddColorButton(const char* name, const QRect& geometry, const QColor& color,
                                                  void (BasicColorPickDialog::*slot)()) {
  auto* button = new QPushButton(this);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(geometry);
  QPixmap swatch(16, 16);
  swatch.fill(color);
  button->setIcon(QIcon(swatch));
  // The colour is taken before the dialog ends, so exec returns with it.
  connect(button, &QPushButton::clicked, this, slot);
  connect(button, &QPushButton::clicked, this, &QDialog::accept);
  return button;
}

// These slots only store a colour; closing the dialog comes from the second connection in
// AddColorButton, so a direct call leaves it open.
void BasicColorPickDialog::Button1Clicked() { color_ = PaletteColor(1); }
void BasicColorPickDialog::Button2Clicked() { color_ = PaletteColor(2); }
void BasicColorPickDialog::Button3Clicked() { color_ = PaletteColor(3); }
void BasicColorPickDialog::Button4Clicked() { color_ = PaletteColor(4); }
void BasicColorPickDialog::Button5Clicked() { color_ = PaletteColor(5); }
void BasicColorPickDialog::Button6Clicked() { color_ = PaletteColor(6); }
void BasicColorPickDialog::Button7Clicked() { color_ = PaletteColor(7); }
void BasicColorPickDialog::Button8Clicked() { color_ = PaletteColor(8); }
void BasicColorPickDialog::Button9Clicked() { color_ = PaletteColor(9); }
void BasicColorPickDialog::Button10Clicked() { color_ = PaletteColor(10); }
// The choice of no colour is a valid QColor with alpha 0, not an invalid one.
void BasicColorPickDialog::ButtonNoColorClicked() { color_ = QColor(Qt::transparent); }

void BasicColorPickDialog::ShowColorPickDialog() {
  QColorDialog dialog(color_, this);
  hide();
  if (dialog.exec() == QDialog::Accepted) {
    color_ = dialog.selectedColor();
    accept();
  } else {
    // Cancelling the full dialog also ends the palette; it does not come back for another choice.
    reject();
  }
}

}  // namespace Velmora::Kax
