/*
 * Lets the user choose an ink stroke's dash pattern and thickness on top of the shared markup
 * options. Presets from the caller and choices by the user both end in thickness_ and
 * dashPattern_, which the getters return; the two boxes only show them. A setter raises
 * presetting_ while it moves a box, so the Emit slots drop the box's signal and announce user
 * changes alone.
 */
#include "Kax/Annotations/GeometricalShapeAnnotations/Ink/inkannotationdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <algorithm>
#include <cmath>


using Velmora::Kax::DashPattern;

namespace {

constexpr int kInkMaximumThickness = 99;

QLabel* InkDialogLabel(const QString& text, const char* name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

}  // namespace

InkAnnotationDialog::InkAnnotationDialog(QWidget* parent)
    : MarkupOptionsForm(Shape{.colorButton = "m_lineColorButton", .opacityPattern = QStringLiteral("100|\\d{1,2}")},
                        parent) {
  setObjectName(QStringLiteral("InkAnnotationDialog"));
  // The box is looked up under the name the base form gave it, so this has to follow the base
  // constructor.
  if (auto* makeDefault = findChild<QCheckBox*>(QStringLiteral("m_makePropsDefCheckBox")))
    makeDefault->setObjectName(QStringLiteral("m_makePropertiesDefaultCheckBox"));
  QGridLayout* grid = GetAppearanceGrid();
  QWidget* tab = grid->parentWidget();
  grid->addWidget(InkDialogLabel(tr("Style:"), "m_lineStyleLabel", tab), 2, 0);
  styleBox_ = new QComboBox(tab);
  styleBox_->setObjectName(QStringLiteral("m_lineStyleComboBox"));
  styleBox_->setFixedSize(111, 22);
  styleBox_->setIconSize(styleBox_->size());
  // Wraps styleBox_, so it must come after the combo box is created and before the first
  // AddDashPattern.
  dashBox_ = Velmora::Kax::DashPatternBox(styleBox_);
  grid->addWidget(styleBox_, 2, 1);
  grid->addWidget(InkDialogLabel(tr("Thickness:"), "m_thicknessLabel", tab), 2, 2);
  thicknessBox_ = new QSpinBox(tab);
  thicknessBox_->setObjectName(QStringLiteral("m_thicknessSpinBox"));
  thicknessBox_->setRange(0, kInkMaximumThickness);
  thicknessBox_->setValue(1);
  grid->addWidget(thicknessBox_, 2, 3);

  const struct {
    QVector<qreal> dashes;
    qreal phase;
  } patterns[] = {{{1, 0}, 0},       {{1, 2}, 0},        {{3, 2}, 0},       {{4, 3}, 0},
                  {{4, 2, 2, 2}, 0}, {{4, 2, 16, 2}, 22}, {{8, 4, 4, 4}, 17}};
  for (const auto& pattern : patterns) AddDashPattern(DashPattern{pattern.dashes, pattern.phase});
  presetting_ = true;
  styleBox_->setCurrentIndex(0);
  presetting_ = false;

  // Connected last, so filling the boxes above announces nothing.
  connect(styleBox_, &QComboBox::currentIndexChanged, this, &InkAnnotationDialog::EmitLineDashPatternChanged);
  connect(thicknessBox_, &QSpinBox::valueChanged, this, &InkAnnotationDialog::EmitThicknessChanged);
}

void InkAnnotationDialog::SetThickness(int thickness) { SetLineWidth(thickness); }

void InkAnnotationDialog::SetLineWidth(qreal width) {
  thickness_ = width;
  presetting_ = true;
  // A NaN or infinite width has no valid int conversion and shows as 1. Finite ones are bounded
  // first: 120 shows as 99, -3 as 0. thickness_ keeps the given number in each case.
  thicknessBox_->setValue(std::isfinite(width) ? int(std::clamp(width, 0.0, qreal(kInkMaximumThickness))) : 1);
  presetting_ = false;
}

void InkAnnotationDialog::SetDashPattern(const DashPattern& pattern) {
  dashPattern_ = pattern;
  presetting_ = true;
  dashBox_.Select(pattern);
  presetting_ = false;
}

void InkAnnotationDialog::AddDashPattern(const DashPattern& pattern) { dashBox_.Add(pattern); }

void InkAnnotationDialog::EmitLineDashPatternChanged(int index) {
  // At writes the entry into dashPattern_ itself, so GetDashPattern already agrees with the signal
  // when a receiver asks.
  if (presetting_ || !dashBox_.At(index, &dashPattern_)) return;
  emit LineDashPatternChanged(dashPattern_);
}

void InkAnnotationDialog::EmitThicknessChanged(int value) {
  if (presetting_) return;
  thickness_ = value;
  emit ThicknessChanged(qreal(value));
}
