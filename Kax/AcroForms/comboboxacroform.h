#pragma once
// The model of a combo box (drop-down) field.
#include <QStringList>

#include "Kax/AcroForms/acroformfield.h"

namespace Velmora::Mosk::DAL {
class ComboBox;
}

namespace Velmora::Kax {

class ComboBoxAcroForm : public AcroFormField {
  Q_OBJECT

 public:
  // The combo box flag ids of GetFlag.
  enum ComboFlag : int { ComboEdit = 0, ComboSort = 1, ComboDoNotSpellCheck = 2, ComboCommitOnSelChange = 3 };

  ComboBoxAcroForm(std::shared_ptr<Mosk::DAL::ComboBox> field, PdfPage* page, QObject* parent);

  int GetType() const override { return FormFieldComboBox; }
  // As every field, but the down image is drawn without its text.
  void Render(double zoom, double scaleX, double scaleY, QVector<QImage>* images) override;
  // Options are set before the selection; the flags go to the library field directly.
  void ApplyProperties(const QMap<QString, QVariant>& properties) override;

  void SetName(const QString& name) { SetPartialName(name); }
  QString GetName() { return GetFullName(); }
  // The value (V), an export value.
  QString GetSelection();
  void SetSelection(const QString& value);
  // Export values and display texts, as the field's Opt pairs hold them.
  void GetOptions(QStringList& exportValues, QStringList& displayTexts);
  // An empty export list takes the display texts.
  void SetOptions(const QStringList& exportValues, const QStringList& displayTexts);
  // ComboFlag ids are translated to the library's; any other id is passed on.
  bool GetFlag(int id);

 private:
  void SetLibraryFlag(int id, bool value);

  std::shared_ptr<Mosk::DAL::ComboBox> comboBox_;
};

}  // namespace Velmora::Kax
