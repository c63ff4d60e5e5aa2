/*
 * Builds the form once in the constructor and keeps two stored values, the colour and the opacity,
 * in step with the widgets that show them. The slider is the hub for opacity: a finished text edit
 * moves the slider, and the slider's change signal rewrites the text, stores the fraction and
 * announces it. A picked colour is stored, painted on its button and announced at once, without
 * waiting for OK. The presets use the same widgets but announce neither colour nor opacity.
 */
#include "Kax/Annotations/attachedannotationsoptionsdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QSpacerItem>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

#include "Kax/Annotations/basiccolorpickdialog.h"

namespace Velmora::Kax {

namespace {

// No member keeps the labels or the title and subject fields, so their object names are what a
// findChild call can reach them by.
QLabel* NamedLabel(const QString& text, const char* name, QWidget* parent, bool right = false) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  if (right) label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

}  // namespace

AttachedAnnotationsOptionsDialog::AttachedAnnotationsOptionsDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Dialog"));
  setFixedSize(458, 270);
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("m_tabWidget"));
  tabs_->setMinimumSize(440, 221);
  layout->addWidget(tabs_);

  // The page has no parent here; addTab hands it to the tab widget, which then owns it and its
  // children.
  auto* appearance = new QWidget;
  appearance->setObjectName(QStringLiteral("m_appearanceTab"));
  auto* grid = new QGridLayout(appearance);
  grid->addWidget(NamedLabel(tr("Color:"), "m_colorLabel", appearance), 0, 0);
  colorButton_ = new QPushButton(appearance);
  colorButton_->setObjectName(QStringLiteral("m_colorButton"));
  grid->addWidget(colorButton_, 0, 1);
  grid->addWidget(NamedLabel(tr("Opacity:"), "m_opacityLabel", appearance), 1, 0);
  opacityEdit_ = new QLineEdit(appearance);
  opacityEdit_->setObjectName(QStringLiteral("m_opacityLineEdit"));
  opacityEdit_->setMaxLength(4);
  grid->addWidget(opacityEdit_, 1, 1);
  opacitySlider_ = new QSlider(Qt::Horizontal, appearance);
  opacitySlider_->setObjectName(QStringLiteral("m_opacitySlider"));
  // The minimum of 1 means the slider cannot show 0: a preset of 0 appears as 1 percent while
  // GetOpacity still returns 0.
  opacitySlider_->setRange(1, 100);
  opacitySlider_->setValue(100);
  opacityEdit_->setText(QStringLiteral("100"));
  grid->addWidget(opacitySlider_, 1, 2);
  grid->addWidget(NamedLabel(tr("Icon:"), "m_iconLabel", appearance), 2, 0);
  iconList_ = new QListWidget(appearance);
  iconList_->setObjectName(QStringLiteral("m_iconListWidget"));
  grid->addWidget(iconList_, 2, 1, 1, 2);
  tabs_->addTab(appearance, tr("Appearance"));

  auto* general = new QWidget;
  general->setObjectName(QStringLiteral("m_generalTab"));
  auto* form = new QGridLayout(general);
  form->addWidget(NamedLabel(tr("Title:"), "m_titleLabel", general, true), 0, 0);
  auto* title = new QLineEdit(general);
  title->setObjectName(QStringLiteral("m_titleLineEdit"));
  form->addWidget(title, 0, 1);
  form->addWidget(NamedLabel(tr("Subject:"), "m_subjectLabel", general, true), 1, 0);
  auto* subject = new QLineEdit(general);
  subject->setObjectName(QStringLiteral("m_subjectLineEdit"));
  form->addWidget(subject, 1, 1);
  form->addWidget(NamedLabel(tr("Modified:"), "m_modifyDateLabel", general, true), 2, 0);
  form->addWidget(NamedLabel(tr("Value"), "m_modifyDateValue", general), 2, 1);
  tabs_->addTab(general, tr("General"));
  tabs_->setCurrentIndex(0);

  auto* row = new QHBoxLayout;
  row->setObjectName(QStringLiteral("horizontalLayout"));
  // Nothing reads these two boxes, so they are shown disabled.
  auto* locked = new QCheckBox(tr("Locked"), this);
  locked->setObjectName(QStringLiteral("m_lockedCheckBox"));
  locked->setEnabled(false);
  auto* makeDefault = new QCheckBox(tr("Make Properties Default"), this);
  makeDefault->setObjectName(QStringLiteral("m_makePropsDefCheckBox"));
  makeDefault->setEnabled(false);
  row->addWidget(locked);
  row->addWidget(makeDefault);
  row->addItem(new QSpacerItem(28, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
  buttons->setObjectName(QStringLiteral("m_buttonBox"));
  row->addWidget(buttons);
  layout->addLayout(row);

  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Slots run in the order they are connected, so the field already shows the new percentage when
  // OpacityChanged goes out.
  connect(opacitySlider_, &QSlider::valueChanged, this, &AttachedAnnotationsOptionsDialog::UpdateOpacityLineEdit);
  connect(opacitySlider_, &QSlider::valueChanged, this, &AttachedAnnotationsOptionsDialog::EmitOpacityChanged);
  connect(opacityEdit_, &QLineEdit::editingFinished, this, &AttachedAnnotationsOptionsDialog::UpdateOpacitySlider);
  connect(colorButton_, &QPushButton::clicked, this, &AttachedAnnotationsOptionsDialog::ShowColorPickDialog);
  // The row is passed on as it is, also when code and not the user selects it, and it is -1 when
  // no item is current.
  connect(iconList_, &QListWidget::currentRowChanged, this, &AttachedAnnotationsOptionsDialog::IconChanged);
  PaintColorButton();
}

void AttachedAnnotationsOptionsDialog::SetColor(const QColor& color) {
  color_ = color;
  PaintColorButton();
}

// Keeps the exact preset in opacity_ while the widgets show it rounded: 0.333 puts the slider at
// 33, yet GetOpacity returns 0.333 until the slider is moved.
void AttachedAnnotationsOptionsDialog::SetOpacity(qreal opacity) {
  opacity_ = opacity;
  presetting_ = true;
  const int percent = std::isfinite(opacity) ? int(std::lround(std::clamp(opacity, 0.0, 1.0) * 100)) : 100;
  opacitySlider_->setValue(percent);
  // The slider sends no signal when its value stays the same, so the field is written here too,
  // from the slider's value after its range was applied.
  opacityEdit_->setText(QString::number(opacitySlider_->value()));
  presetting_ = false;
}

void AttachedAnnotationsOptionsDialog::PaintColorButton() {
  QPixmap swatch(16, 16);
  swatch.fill(color_);
  colorButton_->setIcon(QIcon(swatch));
}

void AttachedAnnotationsOptionsDialog::UpdateOpacityLineEdit(int value) { opacityEdit_->setText(QString::number(value)); }

void AttachedAnnotationsOptionsDialog::UpdateOpacitySlider() {
  // toInt gives 0 for text that is no number and setValue confines the result to 1 to 100, so an
  // empty field asks for 1.
  opacitySlider_->setValue(opacityEdit_->text().toInt());
}

// A slider move to 45 stores 0.45. During a preset this must stop before the store, or the rounded
// percentage would replace the exact fraction.
void AttachedAnnotationsOptionsDialog::EmitOpacityChanged(int value) {
  if (presetting_) return;
  opacity_ = value / 100.0;
  emit OpacityChanged(opacity_);
}

void AttachedAnnotationsOptionsDialog::ShowColorPickDialog() {
  BasicColorPickDialog palette(this);
  palette.SetColor(color_);
  if (palette.exec() != QDialog::Accepted) return;
  color_ = palette.GetColor();
  PaintColorButton();
  emit ColorChanged(color_);
}

}  // namespace Velmora::Kax
