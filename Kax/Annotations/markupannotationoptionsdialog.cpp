/*
 * Lays out the two-tab options form in code and keeps its controls in step. The slider is the hub
 * for the opacity: text typed in the field is passed to it when editing ends, and its valueChanged
 * first rewrites the field, then stores and reports the value. A colour comes from the palette
 * dialog, is stored, and is then reported. The setters show a preset through the same widgets
 * without reporting it. A caller presets the form, runs it and reads the getters afterwards.
 */
#include "Kax/Annotations/markupannotationoptionsdialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QSpacerItem>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "Kax/Annotations/basiccolorpickdialog.h"

namespace Velmora::Kax {

namespace {

QLabel* MarkupFormLabel(const QString& text, const char* name, QWidget* parent, bool right = false) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  if (right) label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

QLineEdit* MarkupFormEdit(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  return edit;
}

}  // namespace

void AddOptionsButtonRow(QDialog* dialog, QBoxLayout* layout) {
  // The texts are translated in the context of the dialog's class.
  const char* context = dialog->metaObject()->className();
  // The row has no parent until addLayout() hands it to `layout`; the boxes and the buttons are
  // children of the dialog from the start.
  auto* row = new QHBoxLayout;
  row->setObjectName(QStringLiteral("horizontalLayout"));
  // Nothing reads these two boxes, so they are shown disabled.
  auto* locked = new QCheckBox(QCoreApplication::translate(context, "Locked"), dialog);
  locked->setObjectName(QStringLiteral("m_lockedCheckBox"));
  locked->setEnabled(false);
  auto* makeDefault = new QCheckBox(QCoreApplication::translate(context, "Make Properties Default"), dialog);
  makeDefault->setObjectName(QStringLiteral("m_makePropsDefCheckBox"));
  makeDefault->setEnabled(false);
  row->addWidget(locked);
  row->addWidget(makeDefault);
  row->addItem(new QSpacerItem(28, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  auto* buttons =
      new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, dialog);
  buttons->setObjectName(QStringLiteral("m_buttonBox"));
  row->addWidget(buttons);
  layout->addLayout(row);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
}

// The signals are connected after the widgets are filled, so the starting values report nothing.
// `shape` is read here and not kept.
MarkupOptionsForm::MarkupOptionsForm(const Shape& shape, QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Dialog"));
  setFixedSize(458, 270);
  auto* layout = new QVBoxLayout(this);
  layout->setObjectName(QStringLiteral("verticalLayout"));
  auto* tabs = new QTabWidget(this);
  tabs->setObjectName(QStringLiteral("m_tabWidget"));
  tabs->setMinimumSize(440, shape.tabMinimumHeight);
  layout->addWidget(tabs);

  // The page has no parent until addTab() gives it to the tab widget, which then owns it.
  auto* appearance = new QWidget;
  appearance->setObjectName(QStringLiteral("m_appearanceTab"));
  appearanceGrid_ = new QGridLayout(appearance);
  appearanceGrid_->addWidget(MarkupFormLabel(tr("Color:"), "m_colorLabel", appearance), 0, 0);
  colorButton_ = new QPushButton(appearance);
  colorButton_->setObjectName(QString::fromLatin1(shape.colorButton));
  appearanceGrid_->addWidget(colorButton_, 0, 1);
  appearanceGrid_->addWidget(MarkupFormLabel(tr("Opacity:"), shape.opacityLabel, appearance), 1, 0);
  opacityEdit_ = MarkupFormEdit("m_opacityLineEdit", appearance);
  opacityEdit_->setMaxLength(4);
  // Without a pattern the field takes any text of up to four characters. With one, the line edit
  // holds back editingFinished while the text does not match, so a half-typed value does not reach
  // the slider.
  if (!shape.opacityPattern.isEmpty())
    opacityEdit_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QRegularExpression::anchoredPattern(shape.opacityPattern)), opacityEdit_));
  appearanceGrid_->addWidget(opacityEdit_, 1, 1);
  opacitySlider_ = new QSlider(Qt::Horizontal, appearance);
  opacitySlider_->setObjectName(QStringLiteral("m_opacitySlider"));
  opacitySlider_->setRange(shape.sliderMinimum, 100);
  // 100 is the percentage of the initial opacity_ of 1. The field is set by hand because the
  // slider is not connected to it yet.
  opacitySlider_->setValue(100);
  opacityEdit_->setText(QStringLiteral("100"));
  appearanceGrid_->addWidget(opacitySlider_, 1, 2);
  tabs->addTab(appearance, tr("Appearance"));

  auto* general = new QWidget;
  general->setObjectName(QStringLiteral("m_generalTab"));
  auto* form = new QGridLayout(general);
  form->addWidget(MarkupFormLabel(tr("Title:"), "m_titleLabel", general, true), 0, 0);
  titleEdit_ = MarkupFormEdit("m_titleLineEdit", general);
  form->addWidget(titleEdit_, 0, 1);
  form->addWidget(MarkupFormLabel(tr("Subject:"), "m_subjectLabel", general, true), 1, 0);
  subjectEdit_ = MarkupFormEdit("m_subjectLineEdit", general);
  form->addWidget(subjectEdit_, 1, 1);
  form->addWidget(MarkupFormLabel(tr("Modified:"), "m_modifyDateLabel", general, true), 2, 0);
  dateValue_ = MarkupFormLabel(tr("Value"), "m_modifyDateValue", general);
  form->addWidget(dateValue_, 2, 1);
  tabs->addTab(general, tr("General"));
  tabs->setCurrentIndex(0);

  // While this constructor runs, metaObject() is still that of MarkupOptionsForm, so the row's
  // texts are translated in that class's context for the derived dialogs too.
  AddOptionsButtonRow(this, layout);

  // Slots run in the order of their connection, so the field already shows the new number when
  // OpacityChanged goes out. setText() does not raise editingFinished, so the field does not call
  // back into the slider.
  connect(opacitySlider_, &QSlider::valueChanged, this, &MarkupOptionsForm::UpdateOpacityLineEdit);
  connect(opacitySlider_, &QSlider::valueChanged, this, &MarkupOptionsForm::EmitOpacityChanged);
  connect(opacityEdit_, &QLineEdit::editingFinished, this, &MarkupOptionsForm::UpdateOpacitySlider);
  connect(colorButton_, &QPushButton::clicked, this, &MarkupOptionsForm::ShowColorPickDialog);
  PaintColorButton();
}

// The list spans columns 1 and 2, below the field and the slider. The tab owns it and the caller
// fills it; a second call would put another list in the same cells.
QListWidget* MarkupOptionsForm::AddIconList() {
  QWidget* tab = appearanceGrid_->parentWidget();
  appearanceGrid_->addWidget(MarkupFormLabel(tr("Icon:"), "m_iconLabel", tab), 2, 0);
  auto* list = new QListWidget(tab);
  list->setObjectName(QStringLiteral("m_iconListWidget"));
  appearanceGrid_->addWidget(list, 2, 1, 1, 2);
  return list;
}

// Emits nothing: ShowColorPickDialog() sends ColorChanged itself, so a preset is not mistaken for
// a pick.
void MarkupOptionsForm::SetColor(const QColor& color) {
  color_ = color;
  PaintColorButton();
}

// opacity_ keeps the number as given while the widgets show a percentage: 0.455 puts the slider at
// 45 and "45.5" in the field.
void MarkupOptionsForm::SetOpacity(qreal opacity) {
  opacity_ = opacity;
  // A value that is no number shows as fully opaque; the preset is still what is reported.
  const double percent = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) * 100 : 100.0;
  // Moving the slider fires valueChanged. The flag stops EmitOpacityChanged() from replacing 0.455
  // with 0.45, and the field is set after the slider because UpdateOpacityLineEdit() has just
  // written "45" into it.
  presetting_ = true;
  opacitySlider_->setValue(int(percent));
  opacityEdit_->setText(QString::number(percent));
  presetting_ = false;
}

void MarkupOptionsForm::SetTitle(const QString& title) { titleEdit_->setText(title); }

void MarkupOptionsForm::SetSubject(const QString& subject) { subjectEdit_->setText(subject); }

// A null date formats as an empty string, which leaves the value blank.
void MarkupOptionsForm::SetModificationDate(const QDateTime& date) {
  dateValue_->setText(date.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
}

QString MarkupOptionsForm::GetTitle() const { return titleEdit_->text(); }

QString MarkupOptionsForm::GetSubject() const { return subjectEdit_->text(); }

void MarkupOptionsForm::PaintColorButton() {
  QPixmap swatch(16, 16);
  swatch.fill(color_);
  colorButton_->setIcon(QIcon(swatch));
}

void MarkupOptionsForm::UpdateOpacityLineEdit(int value) { opacityEdit_->setText(QString::number(value)); }

// The slider holds the number within its range. If its value changes, valueChanged rewrites the
// field and reports the opacity; typing the number the slider already has reports nothing.
void MarkupOptionsForm::UpdateOpacitySlider() { opacitySlider_->setValue(opacityEdit_->text().toInt()); }

// A slider value of 45 is stored and reported as 0.45.
void MarkupOptionsForm::EmitOpacityChanged(int value) {
  if (presetting_) return;
  opacity_ = value / 100.0;
  emit OpacityChanged(opacity_);
}

// Leaving the palette without accepting keeps the colour and emits nothing.
void MarkupOptionsForm::ShowColorPickDialog() {
  BasicColorPickDialog palette(this);
  palette.SetColor(color_);
  if (palette.exec() != QDialog::Accepted) return;
  SetColor(palette.GetColor());
  // The hook runs between storing and reporting, and color_ is read again for the signal, so an
  // override that calls SetColor() changes what is reported.
  ColorPicked();
  emit ColorChanged(color_);
}

// The pattern takes 100 or one or two digits, so 7 and 99 pass while 101 and 4.5 do not.
MarkupAnnotationOptionsDialog::MarkupAnnotationOptionsDialog(QWidget* parent)
    : MarkupOptionsForm(Shape{.opacityPattern = QStringLiteral("100|\\d{1,2}")}, parent) {}

// Disables the button alone; SetColor() still repaints its swatch.
void MarkupAnnotationOptionsDialog::SetColorButtonEnabled(bool enabled) {
  GetColorButton()->setEnabled(enabled);
}

}  // namespace Velmora::Kax
