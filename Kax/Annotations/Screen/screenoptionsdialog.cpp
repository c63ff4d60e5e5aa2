#include "Kax/Annotations/Screen/screenoptionsdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "Kax/Annotations/basiccolorpickdialog.h"

namespace Velmora::Kax {

namespace {

QString ScreenFormText(const char* text) { return QCoreApplication::translate("ScreenOptionsDialog", text); }

template <class Widget>
Widget* ScreenFormWidget(QWidget* parent, const char* name, const QRect& geometry) {
  auto* widget = new Widget(parent);
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(geometry);
  return widget;
}

void ScreenFormLabel(QWidget* parent, const char* name, const QRect& geometry, const char* text) {
  ScreenFormWidget<QLabel>(parent, name, geometry)->setText(ScreenFormText(text));
}

QComboBox* ScreenFormCombo(QWidget* parent, const char* name, const QRect& geometry,
                           std::initializer_list<const char*> entries) {
  auto* box = ScreenFormWidget<QComboBox>(parent, name, geometry);
  for (const char* entry : entries) box->addItem(ScreenFormText(entry));
  return box;
}

}  // namespace

ScreenOptionsDialog::ScreenOptionsDialog(QWidget* parent) : QDialog(parent) {
  BuildForm();
  dashPatterns_ = {DashPattern::Solid(), DashPattern{{3.0, 3.0}, 0}};
  connect(lineWidthComboBox_, &QComboBox::currentIndexChanged, this,
          &ScreenOptionsDialog::EmitBorderWidthChanged);
  connect(borderVisibleCheckBox_, &QCheckBox::toggled, this, &ScreenOptionsDialog::BorderVisibilityChanged);
  connect(colorButton_, &QPushButton::clicked, this, &ScreenOptionsDialog::ShowColorPickDialog);
  connect(dashStyleComboBox_, &QComboBox::currentIndexChanged, this,
          &ScreenOptionsDialog::EmitBorderDashPatternChanged);
}

void ScreenOptionsDialog::BuildForm() {
  setObjectName(QStringLiteral("ScreenOptionsDialog"));
  setWindowTitle(ScreenFormText("Dialog"));
  setFixedSize(462, 281);
  auto* buttons = ScreenFormWidget<QDialogButtonBox>(this, "buttonBox", QRect(10, 240, 441, 32));
  buttons->setOrientation(Qt::Horizontal);
  buttons->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  tabWidget_ = ScreenFormWidget<QTabWidget>(this, "m_tabWidget", QRect(10, 10, 440, 221));
  tabWidget_->setMinimumSize(440, 221);

  auto* appearance = new QWidget;
  appearance->setObjectName(QStringLiteral("m_appearanceTab"));
  borderVisibleCheckBox_ =
      ScreenFormWidget<QCheckBox>(appearance, "m_borderVisibilityCheckBox", QRect(40, 30, 91, 21));
  borderVisibleCheckBox_->setText(ScreenFormText("Border Visible:"));
  ScreenFormLabel(appearance, "m_lineWidthLabel", QRect(40, 62, 71, 21), "Line Width:");
  lineWidthComboBox_ = ScreenFormCombo(appearance, "m_lineWidthComboBox", QRect(120, 60, 121, 22),
                                       {"Thin", "Normal", "Thick"});
  ScreenFormLabel(appearance, "m_dashStyleLabel", QRect(50, 100, 61, 21), "Dash Style:");
  dashStyleComboBox_ =
      ScreenFormCombo(appearance, "m_dashStyleComboBox", QRect(120, 100, 121, 22), {"Solid", "Dashed"});
  ScreenFormLabel(appearance, "m_colorLabel", QRect(80, 140, 31, 21), "Color:");
  colorButton_ = ScreenFormWidget<QPushButton>(appearance, "m_colorButton", QRect(120, 140, 31, 23));
  tabWidget_->addTab(appearance, ScreenFormText("Appearance"));

  auto* general = new QWidget;
  general->setObjectName(QStringLiteral("m_generalTab"));
  ScreenFormLabel(general, "m_titleLabel", QRect(50, 20, 31, 21), "Title:");
  ScreenFormWidget<QLineEdit>(general, "m_titleLineEdit", QRect(90, 20, 301, 21));
  ScreenFormLabel(general, "m_subjectLabel", QRect(40, 60, 41, 21), "Subject:");
  ScreenFormWidget<QLineEdit>(general, "m_subjectLineEdit", QRect(90, 60, 301, 21));
  ScreenFormLabel(general, "m_modifyDateLabel", QRect(30, 130, 51, 21), "Modified:");
  ScreenFormLabel(general, "m_modifyDateValue", QRect(95, 130, 291, 21), "Value");
  // Nothing fills or reads the general tab.
  general->setEnabled(false);
  tabWidget_->addTab(general, ScreenFormText("General"));
  tabWidget_->setTabEnabled(1, false);
  tabWidget_->setCurrentIndex(0);
}

void ScreenOptionsDialog::SetColor(const QColor& color) {
  color_ = color;
  QPixmap swatch(16, 16);
  swatch.fill(color);
  colorButton_->setIcon(QIcon(swatch));
}

void ScreenOptionsDialog::SetBorderWidth(qreal width) {
  presetWidth_ = width;
  widthTouched_ = false;
  presetting_ = true;
  if (width != 0) {
    const qreal whole = std::isfinite(width) ? std::trunc(std::clamp(width, -1e6, 1e6)) : 1;
    const int index = int(whole) - 1;
    if (index >= 0 && index < lineWidthComboBox_->count()) lineWidthComboBox_->setCurrentIndex(index);
    borderVisibleCheckBox_->setChecked(true);
  } else {
    borderVisibleCheckBox_->setChecked(false);
  }
  presetting_ = false;
}

void ScreenOptionsDialog::SetDashStyle(int style, const DashPattern& pattern) {
  presetDash_ = DashPattern{pattern.dashes, 0};
  dashTouched_ = false;
  presetting_ = true;
  dashStyleComboBox_->setCurrentIndex(style == BorderStyleDashed ? 1 : 0);
  presetting_ = false;
}

qreal ScreenOptionsDialog::GetBorderWidth() const {
  if (!widthTouched_) return presetWidth_;
  return borderVisibleCheckBox_->isChecked() ? lineWidthComboBox_->currentIndex() + 1 : 0;
}

DashPattern ScreenOptionsDialog::GetDashPattern() const {
  if (!dashTouched_) return presetDash_;
  switch (dashStyleComboBox_->currentIndex()) {
    case 0:
    case 2:
      return dashPatterns_[0];
    case 1:
      return dashPatterns_[1];
    default:
      return DashPattern{};
  }
}

void ScreenOptionsDialog::EmitBorderDashPatternChanged(int index) {
  if (presetting_) return;
  dashTouched_ = true;
  if (index != 0 && index != 1) return;
  emit BorderStyleChanged(index == 0 ? BorderStyleSolid : BorderStyleDashed);
  emit BorderDashPatternChanged(dashPatterns_[index]);
}

void ScreenOptionsDialog::EmitBorderWidthChanged(int index) {
  if (presetting_) return;
  widthTouched_ = true;
  emit BorderWidthChanged(borderVisibleCheckBox_->isChecked() ? index + 1 : 0);
}

void ScreenOptionsDialog::BorderVisibilityChanged(bool visible) {
  if (presetting_) return;
  widthTouched_ = true;
  emit BorderWidthChanged(visible ? lineWidthComboBox_->currentIndex() + 1 : 0);
}

void ScreenOptionsDialog::ShowColorPickDialog() {
  BasicColorPickDialog palette(this);
  palette.SetColor(color_);
  if (palette.exec() != QDialog::Accepted) return;
  SetColor(palette.GetColor());
  emit BorderColorChanged(color_);
}

}  // namespace Velmora::Kax
