#pragma once
// The "Templates" box of the appearance tab: the background template a field is drawn with,
// each entry's index being its AcroFormField::GraphicsTemplates value.
#include <QGroupBox>

class QComboBox;
class QLabel;

namespace Velmora::Kax {

class TemplatesGroupBox : public QGroupBox {
  Q_OBJECT

 public:
  explicit TemplatesGroupBox(QWidget* parent = nullptr);

  QComboBox* GetTemplates() const { return templates_; }
  QLabel* GetLabel() const { return label_; }

 private:
  QLabel* label_;
  QComboBox* templates_;
};

}  // namespace Velmora::Kax
