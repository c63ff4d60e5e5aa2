/*
 * Builds a two-tab dialog in code at fixed positions and keeps most edited values twice: in a
 * member that the getters return and in a widget that shows it. A setter stores the value as
 * given, then moves its widget with presetting_ set, so the Emit slots that answer the widget
 * return at once. A change by the user reaches the same slots with the flag clear; they update the
 * member and signal it. Colours change through a modal palette, while title and subject live only
 * in their line edits.
 */
#include "Kax/Annotations/FreeText/freetextoptionsdialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "Kax/Annotations/basiccolorpickdialog.h"
#include "Kax/Annotations/dashlineimagegenerator.h"
#include "Kax/Annotations/markupannotationoptionsdialog.h"

using Velmora::Kax::DashPattern;
namespace FreeTextAnnotations = Velmora::Kax::Annotations;

namespace {

// The parent owns the new widget, so callers may drop the returned pointer, as they do for the
// labels.
template <class Widget>
Widget* FreeTextDialogWidget(QWidget* parent, const char* name, const QRect& geometry) {
  auto* widget = new Widget(parent);
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(geometry);
  return widget;
}

QLabel* FreeTextDialogLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry) {
  auto* label = FreeTextDialogWidget<QLabel>(parent, name, geometry);
  label->setText(text);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

void FreeTextPaintButton(QPushButton* button, const QColor& color) {
  QPixmap pixmap(16, 16);
  pixmap.fill(color);
  button->setIcon(QIcon(pixmap));
}

}  // namespace

FreeTextOptionsDialog::FreeTextOptionsDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Dialog"));
  resize(458, 297);
  // Minimum and maximum share the width of 458, so only the height can vary, between 270 and 297.
  setMinimumSize(458, 270);
  setMaximumSize(458, 297);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  auto* verticalLayout = new QVBoxLayout(this);
  verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
  auto* tabs = new QTabWidget(this);
  tabs->setObjectName(QStringLiteral("m_tabWidget"));
  tabs->setMinimumSize(440, 248);
  verticalLayout->addWidget(tabs);

  // Made without a parent because addTab() below hands the page to the tab widget, which then owns
  // it.
  auto* appearance = new QWidget();
  appearance->setObjectName(QStringLiteral("m_appearanceTab"));
  FreeTextDialogLabel(appearance, "m_calloutLineEndLabel", tr("Line Ending"), {0, 20, 61, 21});
  endingBox_ = FreeTextDialogWidget<QComboBox>(appearance, "m_calloutLineEndComboBox", {70, 20, 101, 22});
  // The order of these entries is part of the code: EmitEndingChanged casts the index straight to
  // LINE_ENDING_STYLE, and SetCalloutEnding uses the style as an index. Inserting or sorting
  // entries would select other styles.
  endingBox_->addItems({tr("Square"), tr("Round"), tr("Diamond"), tr("Open"), tr("Closed"), tr("None"),
                        tr("Butt"), tr("Open (Reverse)"), tr("Closed (Reverse)"), tr("Slash")});
  FreeTextDialogLabel(appearance, "m_lineThicknessLabel", tr("Thickness:"), {220, 20, 51, 21});
  thicknessBox_ = FreeTextDialogWidget<QSpinBox>(appearance, "m_lineThicknesSpinBox", {290, 20, 91, 22});
  // SetLineWidth clamps to these same bounds, so the two must change together.
  thicknessBox_->setRange(0, 12);
  thicknessBox_->setValue(1);
  FreeTextDialogLabel(appearance, "m_borderStyleLabel", tr("Style:"), {20, 60, 41, 20});
  styleBox_ = FreeTextDialogWidget<QComboBox>(appearance, "m_borderStyleComboBox", {70, 60, 101, 22});
  // AddDashPattern draws its samples at the size of the box, so the icon size must match or they
  // would be scaled down.
  styleBox_->setIconSize(styleBox_->size());
  FreeTextDialogLabel(appearance, "m_lineEndFillLabel", tr("Fill Color:"), {220, 60, 51, 21});
  fillButton_ = FreeTextDialogWidget<QPushButton>(appearance, "m_fillColorButton", {290, 60, 31, 23});
  FreeTextDialogLabel(appearance, "m_colorLabel", tr("Color:"), {30, 100, 31, 21});
  lineButton_ = FreeTextDialogWidget<QPushButton>(appearance, "m_lineColorButton", {70, 100, 31, 23});
  FreeTextDialogLabel(appearance, "m_textColorLabel", tr("Text Color:"), {210, 100, 61, 20});
  textButton_ = FreeTextDialogWidget<QPushButton>(appearance, "m_textColorButton", {290, 100, 31, 23});
  FreeTextDialogLabel(appearance, "m_lineOpacityLabel", tr("Opacity:"), {20, 150, 41, 21});
  opacityEdit_ = FreeTextDialogWidget<QLineEdit>(appearance, "m_opacityLineEdit", {70, 150, 51, 21});
  // Typed input needs three characters at most; the fourth leaves room for a preset such as 55.5.
  opacityEdit_->setMaxLength(4);
  // The pattern also accepts an empty text, so Enter on an empty field still reaches
  // UpdateOpacitySlider, which puts the slider's value back.
  opacityEdit_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("100|[0-9]{0,2}")), opacityEdit_));
  opacitySlider_ = FreeTextDialogWidget<QSlider>(appearance, "m_opacitySlider", {70, 180, 101, 21});
  opacitySlider_->setOrientation(Qt::Horizontal);
  opacitySlider_->setRange(1, 100);
  opacitySlider_->setValue(100);
  opacityEdit_->setText(QStringLiteral("100"));
  tabs->addTab(appearance, tr("Appearance"));

  auto* general = new QWidget();
  general->setObjectName(QStringLiteral("m_generalTab"));
  FreeTextDialogLabel(general, "m_titleLabel", tr("Title:"), {50, 20, 31, 21});
  titleEdit_ = FreeTextDialogWidget<QLineEdit>(general, "m_titleLineEdit", {90, 20, 301, 21});
  FreeTextDialogLabel(general, "m_subjectLabel", tr("Subject:"), {40, 60, 41, 21});
  subjectEdit_ = FreeTextDialogWidget<QLineEdit>(general, "m_subjectLineEdit", {90, 60, 301, 21});
  FreeTextDialogLabel(general, "m_modifyDateLabel", tr("Modified:"), {30, 130, 51, 21});
  dateValue_ = FreeTextDialogWidget<QLabel>(general, "m_modifyDateValue", {95, 130, 291, 21});
  dateValue_->setText(tr("Value"));
  tabs->addTab(general, tr("General"));
  tabs->setCurrentIndex(0);

  Velmora::Kax::AddOptionsButtonRow(this, verticalLayout);

  // The boxes are filled before the connections below are made, so the starting entries reach no
  // slot.
  presetting_ = true;
  for (const DashPattern& pattern :
       {DashPattern{{1, 0}, 0}, DashPattern{{1, 2}, 0}, DashPattern{{3, 2}, 0}, DashPattern{{4, 3}, 0},
        DashPattern{{4, 2, 2, 2}, 0}, DashPattern{{4, 2, 16, 2}, 22}, DashPattern{{8, 4, 4, 4}, 17}})
    AddDashPattern(pattern);
  styleBox_->setCurrentIndex(0);
  endingBox_->setCurrentIndex(ending_);
  presetting_ = false;

  // A typed opacity counts only on Enter and takes one path: it moves the slider, whose
  // valueChanged rewrites the text and then signals the new opacity.
  connect(opacityEdit_, &QLineEdit::returnPressed, this, &FreeTextOptionsDialog::UpdateOpacitySlider);
  connect(opacitySlider_, &QSlider::valueChanged, this, &FreeTextOptionsDialog::UpdateOpacityLineEdit);
  connect(opacitySlider_, &QSlider::valueChanged, this, &FreeTextOptionsDialog::EmitOpacityChanged);
  connect(lineButton_, &QPushButton::clicked, this, &FreeTextOptionsDialog::ShowLineColorPickDialog);
  connect(fillButton_, &QPushButton::clicked, this, &FreeTextOptionsDialog::ShowFillColorPickDialog);
  connect(textButton_, &QPushButton::clicked, this, &FreeTextOptionsDialog::ShowTextColorPickDialog);
  connect(styleBox_, &QComboBox::currentIndexChanged, this, &FreeTextOptionsDialog::EmitDashPatternChanged);
  connect(endingBox_, &QComboBox::currentIndexChanged, this, &FreeTextOptionsDialog::EmitEndingChanged);
  connect(thicknessBox_, &QSpinBox::valueChanged, this, &FreeTextOptionsDialog::EmitPenThicknessChanged);
}

FreeTextOptionsDialog::~FreeTextOptionsDialog() = default;

void FreeTextOptionsDialog::SetOpacity(qreal opacity) {
  opacity_ = opacity;
  // The member keeps the raw value; only the display is bounded, and a value that is not finite
  // shows as 100. For 0.555 the slider stands at 55, the text reads 55.5 and GetOpacity still
  // returns 0.555.
  const double percent = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) * 100 : 100.0;
  presetting_ = true;
  opacitySlider_->setValue(int(percent));
  // Must follow the slider: its valueChanged writes the whole number into this field even while
  // presetting, and that would replace the fraction.
  opacityEdit_->setText(QString::number(percent));
  presetting_ = false;
}

void FreeTextOptionsDialog::SetLineWidth(qreal width) {
  lineWidth_ = width;
  presetting_ = true;
  // The finite test comes first because converting NaN to int is undefined. A width of 20 shows as
  // 12, yet GetLineWidth returns 20 until the user changes the box.
  thicknessBox_->setValue(std::isfinite(width) ? int(std::clamp(width, 0.0, 12.0)) : 1);
  presetting_ = false;
}

// The colour setters need no presetting_, since changing a button's icon does not emit clicked.
void FreeTextOptionsDialog::SetLineColor(const QColor& color) {
  lineColor_ = color;
  FreeTextPaintButton(lineButton_, color);
}

void FreeTextOptionsDialog::SetFillColor(const QColor& color) {
  fillColor_ = color;
  FreeTextPaintButton(fillButton_, color);
}

void FreeTextOptionsDialog::SetTextColor(const QColor& color) {
  textColor_ = color;
  FreeTextPaintButton(textButton_, color);
}

void FreeTextOptionsDialog::SetDashPattern(const DashPattern& pattern) {
  dashPattern_ = pattern;
  presetting_ = true;
  const auto found = std::find(dashPatterns_.begin(), dashPatterns_.end(), pattern);
  if (found == dashPatterns_.end()) {
    AddDashPattern(pattern);
    // The pattern was just appended, so its entry is the last one.
    styleBox_->setCurrentIndex(styleBox_->count() - 1);
  } else {
    // dashPatterns_ and the box grow together, so a position in the list is also the box's index.
    styleBox_->setCurrentIndex(int(found - dashPatterns_.begin()));
  }
  presetting_ = false;
}

void FreeTextOptionsDialog::SetCalloutEnding(int style) {
  ending_ = style;
  presetting_ = true;
  // A style without an entry clears the selection, while ending_ keeps it, so an untouched box
  // gives the same style back.
  endingBox_->setCurrentIndex(style >= 0 && style < endingBox_->count() ? style : -1);
  presetting_ = false;
}

void FreeTextOptionsDialog::SetTitle(const QString& title) { titleEdit_->setText(title); }

void FreeTextOptionsDialog::SetSubject(const QString& subject) { subjectEdit_->setText(subject); }

void FreeTextOptionsDialog::SetModificationDate(const QDateTime& date) {
  // An invalid date formats as an empty string, which leaves the field blank.
  dateValue_->setText(date.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
}

QString FreeTextOptionsDialog::GetTitle() const { return titleEdit_->text(); }

QString FreeTextOptionsDialog::GetSubject() const { return subjectEdit_->text(); }

// Keeps the box and dashPatterns_ in step, one entry for one pattern. Adding the first item to an
// empty box makes it current and emits a change, hence the guard; the earlier flag is restored,
// not cleared, because SetDashPattern calls this with its own guard up and still has to set the
// index.
void FreeTextOptionsDialog::AddDashPattern(const DashPattern& pattern) {
  const QPixmap sample = Velmora::Kax::DashLineImageGenerator::GeneratePixmap(pattern, styleBox_->size());
  const bool wasPresetting = presetting_;
  presetting_ = true;
  styleBox_->addItem(QIcon(sample), QString());
  presetting_ = wasPresetting;
  dashPatterns_.append(pattern);
}

// Does not test presetting_, so the text follows the slider for presets too.
void FreeTextOptionsDialog::UpdateOpacityLineEdit(int value) {
  opacityEdit_->setText(QString::number(value));
}

void FreeTextOptionsDialog::UpdateOpacitySlider() {
  bool ok = false;
  const int value = opacityEdit_->text().toInt(&ok, 10);
  // The slider bounds the number to its range, so a typed 0 asks for 1. Text that is no whole
  // number is replaced by the slider's current value.
  if (ok)
    opacitySlider_->setValue(value);
  else
    opacityEdit_->setText(QString::number(opacitySlider_->value()));
}

bool FreeTextOptionsDialog::PickColor(QColor* color, QPushButton* button) {
  Velmora::Kax::BasicColorPickDialog palette;
  palette.SetColor(*color);
  // Cancelling leaves the colour and its button as they were, and the callers then emit nothing.
  // Accepting the same colour again does emit.
  if (palette.exec() != QDialog::Accepted) return false;
  *color = palette.GetColor();
  FreeTextPaintButton(button, *color);
  return true;
}

void FreeTextOptionsDialog::ShowLineColorPickDialog() {
  if (PickColor(&lineColor_, lineButton_)) emit LineColorChanged(lineColor_);
}

void FreeTextOptionsDialog::ShowFillColorPickDialog() {
  if (PickColor(&fillColor_, fillButton_)) emit FillColorChanged(fillColor_);
}

void FreeTextOptionsDialog::ShowTextColorPickDialog() {
  if (PickColor(&textColor_, textButton_)) emit TextColorChanged(textColor_);
}

void FreeTextOptionsDialog::EmitPenThicknessChanged(int value) {
  if (presetting_) return;
  // Only here does the stored width become a whole number: a preset 2.7 shows as 2, one step up
  // stores 3, and stepping back stores 2, not 2.7.
  lineWidth_ = value;
  emit LineWidthChanged(qreal(value));
}

void FreeTextOptionsDialog::EmitEndingChanged(int index) {
  // The index is -1 when the selection is cleared, which is no style to report.
  if (presetting_ || index < 0) return;
  ending_ = index;
  emit CalloutEndingChanged(FreeTextAnnotations::LINE_ENDING_STYLE(index));
}

void FreeTextOptionsDialog::EmitDashPatternChanged(int index) {
  // The upper bound protects the list access, because AddDashPattern adds to the box before it
  // adds to the list.
  if (presetting_ || index < 0 || index >= dashPatterns_.size()) return;
  dashPattern_ = dashPatterns_[index];
  emit DashPatternChanged(dashPattern_);
}

void FreeTextOptionsDialog::EmitOpacityChanged(int value) {
  if (presetting_) return;
  // The slider's 1 to 100 becomes 0.01 to 1, so 42 is stored and signalled as 0.42.
  opacity_ = value / 100.0;
  emit OpacityChanged(opacity_);
}
