#pragma once
// The "Appearance" tab of the form field properties dialog: the background template, the text
// size and the text colour of a field. While the template is "Custom" the field's look is not
// the library's, so the size, the colour and the option tabs that draw through the library are
// off.
#include <QColor>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QWidget>

#include "Kax/AcroForms/acroformfield.h"

namespace Velmora::Kax {

class TemplatesGroupBox;
class TextGroupBox;

class AppearanceFormEditingTab : public QWidget {
  Q_OBJECT

 public:
  explicit AppearanceFormEditingTab(QWidget* parent = nullptr);

  void SetValues(unsigned graphicsTemplate, double textSize, const QColor& textColor);
  // "GraphicsTemplates", "TextSize" and "TextColor", each when it differs from SetValues'.
  void GetChangedProperties(QMap<QString, QVariant>& properties);

  TemplatesGroupBox* GetTemplatesBox() const { return templates_; }
  TextGroupBox* GetTextBox() const { return text_; }

 signals:
  // True while a library template is chosen.
  void MoskGraphicsTemplateApplied(bool applied);

 public slots:
  // The display text of a template; empty for a value outside the four.
  QString GetAppTemplateAsString(Velmora::Kax::AcroFormField::GraphicsTemplates value);
  // "Auto" for 0, otherwise the size with 6 significant digits.
  QString GetTextSizeAsString(qreal size);
  void CheckGraphicsTemplate(int value);

 private:
  unsigned initialTemplate_ = AcroFormField::Custom;
  unsigned currentTemplate_ = AcroFormField::Custom;
  double initialSize_ = 0;
  QColor initialColor_;
  TemplatesGroupBox* templates_;
  TextGroupBox* text_;
};

}  // namespace Velmora::Kax
