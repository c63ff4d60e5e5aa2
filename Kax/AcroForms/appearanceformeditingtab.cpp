/*
 * Lets the user edit a field's template, text size and text colour and reports what changed.
 * SetValues stores the starting values and fills the controls; GetChangedProperties later compares
 * the controls with them, so SetValues has to come first. Template changes, by the user or by
 * SetValues, run through CheckGraphicsTemplate, which switches the text controls and signals the
 * other tabs.
 */
#include "Kax/AcroForms/appearanceformeditingtab.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

#include "Kax/AcroForms/colorbutton.h"
#include "Kax/AcroForms/templatesgroupbox.h"
#include "Kax/AcroForms/textgroupbox.h"

namespace Velmora::Kax {

AppearanceFormEditingTab::AppearanceFormEditingTab(QWidget* parent)
    : QWidget(parent), templates_(new TemplatesGroupBox), text_(new TextGroupBox) {
  // The two labels line up: both as wide as the wider text.
  const QFontMetrics metrics(templates_->font());
  const int labelWidth = std::max(metrics.horizontalAdvance(templates_->GetLabel()->text()),
                                  metrics.horizontalAdvance(text_->GetLabel()->text())) +
                         4;
  templates_->GetLabel()->setMinimumWidth(labelWidth);
  text_->GetLabel()->setMinimumWidth(labelWidth);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(templates_, 0, Qt::AlignLeft);
  layout->addSpacing(20);
  layout->addWidget(text_, 0, Qt::AlignLeft);
  // No layout pass has run yet, so adjustSize gives the boxes real widths to compare; the wider
  // one then becomes the minimum for both.
  templates_->adjustSize();
  text_->adjustSize();
  const int width = std::max(templates_->width(), text_->width());
  templates_->setMinimumWidth(width);
  text_->setMinimumWidth(width);
  connect(templates_->GetTemplates(), &QComboBox::currentIndexChanged, this,
          &AppearanceFormEditingTab::CheckGraphicsTemplate);
}

QString AppearanceFormEditingTab::GetAppTemplateAsString(AcroFormField::GraphicsTemplates value) {
  switch (value) {
    case AcroFormField::LightGray:
      return tr("Light Gray");
    case AcroFormField::Gray:
      return tr("Gray");
    case AcroFormField::DarkGray:
      return tr("Dark Gray");
    case AcroFormField::Custom:
      return tr("Custom");
  }
  return QString();
}

// Also used to compare sizes, so both sides are rounded alike: 12.3456789 is shown as 12.3457 and
// does not count as changed until the text is edited.
QString AppearanceFormEditingTab::GetTextSizeAsString(qreal size) {
  return size == 0 ? tr("Auto") : QString::number(size, 'g', 6);
}

// The combo box passes its row number, which is compared with Custom and kept as the template, so
// the rows must stand in the order of the enum's values.
void AppearanceFormEditingTab::CheckGraphicsTemplate(int value) {
  const bool applied = value != AcroFormField::Custom;
  text_->GetTextSize()->setEnabled(applied);
  text_->GetColorButton()->setEnabled(applied);
  emit MoskGraphicsTemplateApplied(applied);
  currentTemplate_ = unsigned(value);
}

void AppearanceFormEditingTab::SetValues(unsigned graphicsTemplate, double textSize,
                                         const QColor& textColor) {
  initialTemplate_ = graphicsTemplate;
  currentTemplate_ = graphicsTemplate;
  initialSize_ = textSize;
  initialColor_ = textColor;
  // Called directly because setCurrentIndex below emits nothing when the row is already the
  // current one, and the controls and listeners would then keep their old state.
  CheckGraphicsTemplate(int(graphicsTemplate));
  QComboBox* templates = templates_->GetTemplates();
  const int found =
      templates->findText(GetAppTemplateAsString(AcroFormField::GraphicsTemplates(graphicsTemplate)),
                          Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (found >= 0) templates->setCurrentIndex(found);
  QComboBox* size = text_->GetTextSize();
  const QString sizeText = GetTextSizeAsString(textSize);
  const int listed = size->findText(sizeText, Qt::MatchExactly | Qt::MatchCaseSensitive);
  // A size that is not in the list, such as 10.5, goes into the edit field as free text.
  if (listed >= 0)
    size->setCurrentIndex(listed);
  else
    size->setEditText(sizeText);
  text_->GetColorButton()->SetColor(textColor);
}

void AppearanceFormEditingTab::GetChangedProperties(QMap<QString, QVariant>& properties) {
  if (templates_->GetTemplates()->currentText() !=
      GetAppTemplateAsString(AcroFormField::GraphicsTemplates(initialTemplate_)))
    properties.insert("GraphicsTemplates", currentTemplate_);
  const QString size = text_->GetTextSize()->currentText();
  // The size is compared and reported as text, so the receiver gets "Auto" or "12" rather than a
  // number, and typing "12.0" over "12" counts as a change.
  if (size != GetTextSizeAsString(initialSize_)) properties.insert("TextSize", size);
  const QColor color = text_->GetColorButton()->GetColor();
  if (color != initialColor_) properties.insert("TextColor", color);
}

}  // namespace Velmora::Kax
