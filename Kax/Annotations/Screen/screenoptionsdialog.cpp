/*
 * Lets the user choose a border's colour, width and dash style and signals each choice at once, so
 * the caller can preview it while the dialog is open. The setters load presets with presetting_
 * raised, which silences the change slots. Past that guard, a slot marks its value as touched, and
 * the getters switch from the stored preset to what the controls show. The colour needs no such
 * mark, as color_ holds the preset or the picked colour itself.
 */
#include "Kax/Annotations/Screen/screenoptionsdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "Kax/Annotations/fixedformbuilder.h"

namespace Velmora::Kax {

namespace {

constexpr FixedFormBuilder kScreenForm("ScreenOptionsDialog");

}  // namespace

// BuildForm must run before the connections: it creates the controls, and filling a combo box can
// change its current index, which would otherwise count as a user's choice.
ScreenOptionsDialog::ScreenOptionsDialog(QWidget* parent) : QDialog(parent) {
  BuildForm();
  // The positions match the entries of the dash style box, 0 for "Solid" and 1 for "Dashed", so
  // both lists must change together.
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
  setWindowTitle(kScreenForm.Text("Dialog"));
  setFixedSize(462, 281);
  auto* buttons = FixedFormBuilder::Place<QDialogButtonBox>(this, "buttonBox", QRect(10, 240, 441, 32));
  buttons->setOrientation(Qt::Horizontal);
  buttons->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  tabWidget_ = FixedFormBuilder::Place<QTabWidget>(this, "m_tabWidget", QRect(10, 10, 440, 221));
  tabWidget_->setMinimumSize(440, 221);

  // The page is created without a parent; addTab hands it to the tab widget, which then owns it.
  auto* appearance = new QWidget;
  appearance->setObjectName(QStringLiteral("m_appearanceTab"));
  borderVisibleCheckBox_ =
      FixedFormBuilder::Place<QCheckBox>(appearance, "m_borderVisibilityCheckBox", QRect(40, 30, 91, 21));
  borderVisibleCheckBox_->setText(kScreenForm.Text("Border Visible:"));
  kScreenForm.Label(appearance, "m_lineWidthLabel", QRect(40, 62, 71, 21), "Line Width:");
  lineWidthComboBox_ = kScreenForm.Combo(appearance, "m_lineWidthComboBox", QRect(120, 60, 121, 22),
                                         {"Thin", "Normal", "Thick"});
  kScreenForm.Label(appearance, "m_dashStyleLabel", QRect(50, 100, 61, 21), "Dash Style:");
  dashStyleComboBox_ =
      kScreenForm.Combo(appearance, "m_dashStyleComboBox", QRect(120, 100, 121, 22), {"Solid", "Dashed"});
  kScreenForm.Label(appearance, "m_colorLabel", QRect(80, 140, 31, 21), "Color:");
  colorButton_ = FixedFormBuilder::Place<QPushButton>(appearance, "m_colorButton", QRect(120, 140, 31, 23));
  tabWidget_->addTab(appearance, kScreenForm.Text("Appearance"));

  auto* general = new QWidget;
  general->setObjectName(QStringLiteral("m_generalTab"));
  kScreenForm.Label(general, "m_titleLabel", QRect(50, 20, 31, 21), "Title:");
  FixedFormBuilder::Place<QLineEdit>(general, "m_titleLineEdit", QRect(90, 20, 301, 21));
  kScreenForm.Label(general, "m_subjectLabel", QRect(40, 60, 41, 21), "Subject:");
  FixedFormBuilder::Place<QLineEdit>(general, "m_subjectLineEdit", QRect(90, 60, 301, 21));
  kScreenForm.Label(general, "m_modifyDateLabel", QRect(30, 130, 51, 21), "Modified:");
  kScreenForm.Label(general, "m_modifyDateValue", QRect(95, 130, 291, 21), "Value");
  // Nothing fills or reads the general tab.
  general->setEnabled(false);
  tabWidget_->addTab(general, kScreenForm.Text("General"));
  // Index 1 is the general tab because it is added second.
  tabWidget_->setTabEnabled(1, false);
  tabWidget_->setCurrentIndex(0);
}

void ScreenOptionsDialog::SetColor(const QColor& color) {
  color_ = color;
  ShowColorSwatch(colorButton_, color);
}

// Keeps the exact width beside the three-entry box. A width of 2.5 selects the entry for 2, yet
// GetBorderWidth still answers 2.5 until the user changes the box or the check box.
void ScreenOptionsDialog::SetBorderWidth(qreal width) {
  presetWidth_ = width;
  widthTouched_ = false;
  // The controls call their slots synchronously while they are being set, so the flag has to
  // enclose the whole call.
  presetting_ = true;
  ShowBorderWidthEntry(width, lineWidthComboBox_, borderVisibleCheckBox_);
  presetting_ = false;
}

void ScreenOptionsDialog::SetDashStyle(int style, const DashPattern& pattern) {
  presetDash_ = DashPattern{pattern.dashes, 0};
  dashTouched_ = false;
  presetting_ = true;
  // The style alone picks the entry; a style other than solid or dashed shows "Solid" while its
  // own pattern stays in presetDash_.
  dashStyleComboBox_->setCurrentIndex(style == BorderStyleDashed ? 1 : 0);
  presetting_ = false;
}

qreal ScreenOptionsDialog::GetBorderWidth() const {
  if (!widthTouched_) return presetWidth_;
  return BorderWidthOfEntry(borderVisibleCheckBox_->isChecked(), lineWidthComboBox_->currentIndex());
}

DashPattern ScreenOptionsDialog::GetDashPattern() const {
  // Once touched, the choice stays touched: going to "Dashed" and back to "Solid" reports the
  // solid pattern from the table, not the preset.
  if (!dashTouched_) return presetDash_;
  return BorderStyleEntryPattern(dashPatterns_, dashStyleComboBox_->currentIndex());
}

void ScreenOptionsDialog::EmitBorderDashPatternChanged(int index) {
  if (presetting_) return;
  dashTouched_ = true;
  // A combo box reports -1 when nothing is selected, which would index outside dashPatterns_.
  if (index != 0 && index != 1) return;
  // The style goes out before the pattern because the screen item just stores the style and
  // rebuilds its pen when the pattern arrives.
  emit BorderStyleChanged(index == 0 ? BorderStyleSolid : BorderStyleDashed);
  emit BorderDashPatternChanged(dashPatterns_[index]);
}

void ScreenOptionsDialog::EmitBorderWidthChanged(int index) {
  if (presetting_) return;
  widthTouched_ = true;
  emit BorderWidthChanged(BorderWidthOfEntry(borderVisibleCheckBox_->isChecked(), index));
}

// Showing or hiding the border is reported as a width change, with the entry still selected in the
// width box, so it marks the width as touched.
void ScreenOptionsDialog::BorderVisibilityChanged(bool visible) {
  if (presetting_) return;
  widthTouched_ = true;
  emit BorderWidthChanged(BorderWidthOfEntry(visible, lineWidthComboBox_->currentIndex()));
}

void ScreenOptionsDialog::ShowColorPickDialog() {
  // The picker works on a copy, so a cancelled pick leaves color_ and the button as they were.
  QColor chosen = color_;
  if (!PickBasicColor(this, &chosen)) return;
  SetColor(chosen);
  emit BorderColorChanged(color_);
}

}  // namespace Velmora::Kax
