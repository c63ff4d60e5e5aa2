/*
 * Adds line style, thickness and fill colour rows to the markup options form and holds the chosen
 * values for the caller. Each value has a field beside its widget, and the getters read the field,
 * because a box cannot show every preset exactly. The setters write the field and then update the
 * widget; for the two boxes they raise presetting_ meanwhile, so that the Emit slots ignore the
 * change. A change by the user goes through those slots, which update the field and then emit.
 */
#include "Kax/Annotations/GeometricalShapeAnnotations/shapeoptionsform.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <cmath>

#include "Kax/Annotations/basiccolorpickdialog.h"

namespace Velmora::Kax {

namespace {

QLabel* ShapeFormLabel(const QString& text, const char* name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

}  // namespace

ShapeOptionsForm::ShapeOptionsForm(const QString& pattern, int tabMinimumHeight, QWidget* parent)
    : MarkupOptionsForm(Shape{.opacityLabel = "m_lineOpacityLabel",
                              .tabMinimumHeight = tabMinimumHeight,
                              .opacityPattern = pattern},
                        parent) {
  QGridLayout* grid = GetAppearanceGrid();
  QWidget* tab = grid->parentWidget();
  grid->addWidget(ShapeFormLabel(tr("Style:"), "m_lineStyleLabel", tab), 2, 0);
  styleBox_ = new QComboBox(tab);
  styleBox_->setObjectName(QStringLiteral("m_lineStyleComboBox"));
  styleBox_->setFixedSize(131, 22);
  styleBox_->setIconSize(styleBox_->size());
  dashBox_ = DashPatternBox(styleBox_);
  grid->addWidget(styleBox_, 2, 1);
  grid->addWidget(ShapeFormLabel(tr("Thickness:"), "m_lineThicknessLabel", tab), 2, 2);
  thicknessBox_ = new QSpinBox(tab);
  thicknessBox_->setObjectName(QStringLiteral("m_lineThicknesSpinBox"));
  thicknessBox_->setRange(0, 12);
  thicknessBox_->setValue(1);
  grid->addWidget(thicknessBox_, 2, 3);
  grid->addWidget(ShapeFormLabel(tr("Fill Color:"), "m_lineEndFillLabel", tab), 3, 0);
  fillButton_ = new QPushButton(tab);
  fillButton_->setObjectName(QStringLiteral("m_fillColorButton"));
  grid->addWidget(fillButton_, 3, 1);

  // Each list alternates dash and gap lengths, so {1, 0} has no gap and gives a continuous line.
  // It comes first because entry 0 is made current below.
  for (const QVector<qreal>& dashes :
       {QVector<qreal>{1, 0}, QVector<qreal>{1, 2}, QVector<qreal>{3, 2}, QVector<qreal>{4, 3},
        QVector<qreal>{4, 2, 2, 2}, QVector<qreal>{4, 3, 16, 3}, QVector<qreal>{8, 4, 4, 4}})
    AddDashPattern(DashPattern{dashes, 0});
  presetting_ = true;
  styleBox_->setCurrentIndex(0);
  presetting_ = false;

  // Connected after the boxes are filled, so that the starting values reach no slot.
  connect(fillButton_, &QPushButton::clicked, this, &ShapeOptionsForm::ShowFillColorPickDialog);
  connect(thicknessBox_, &QSpinBox::valueChanged, this, &ShapeOptionsForm::EmitThicknessChanged);
  connect(styleBox_, &QComboBox::currentIndexChanged, this, &ShapeOptionsForm::EmitDashChanged);
  PaintFillButton();
}

void ShapeOptionsForm::SetLineWidth(qreal width) {
  lineWidth_ = width;
  presetting_ = true;
  // Only the shown number is bounded: 15.5 shows as 12 and -1 as 0. NaN and infinity show as 1,
  // because converting them to int is undefined.
  thicknessBox_->setValue(std::isfinite(width) ? int(std::clamp(width, 0.0, 12.0)) : 1);
  presetting_ = false;
}

void ShapeOptionsForm::SetFillColor(const QColor& color) {
  fillColor_ = color;
  PaintFillButton();
}

void ShapeOptionsForm::SetDashPattern(const DashPattern& pattern) {
  dashPattern_ = pattern;
  presetting_ = true;
  dashBox_.Select(pattern);
  presetting_ = false;
}

void ShapeOptionsForm::AddDashPattern(const DashPattern& pattern) { dashBox_.Add(pattern); }

void ShapeOptionsForm::ShowFillColorPickDialog() {
  BasicColorPickDialog palette(this);
  palette.SetColor(fillColor_);
  if (palette.exec() != QDialog::Accepted) return;
  SetFillColor(palette.GetColor());
  // SetFillColor emits nothing itself, so a preset stays silent and a cancelled dialog changes
  // nothing.
  emit FillColorChanged(fillColor_);
}

void ShapeOptionsForm::EmitThicknessChanged(int value) {
  if (presetting_) return;
  lineWidth_ = value;
  emit ThicknessChanged(qreal(value));
}

void ShapeOptionsForm::EmitDashChanged(int index) {
  // presetting_ is tested first: At writes into dashPattern_, which during a preset already holds
  // the caller's pattern. When At returns false, no signal is sent.
  if (presetting_ || !dashBox_.At(index, &dashPattern_)) return;
  emit LineDashPatternChanged(dashPattern_);
}

void ShapeOptionsForm::PaintFillButton() {
  QPixmap swatch(16, 16);
  swatch.fill(fillColor_);
  fillButton_->setIcon(QIcon(swatch));
}

}  // namespace Velmora::Kax
