#pragma once
// The model of a text field.
#include "Kax/AcroForms/acroformfield.h"

namespace Velmora::Mosk::DAL {
class Text;
}

namespace Velmora::Kax {

class TextAcroForm : public AcroFormField {
  Q_OBJECT

 public:
  // The text flag ids of GetFlag. ScrollLongText is the do-not-scroll flag itself, not its
  // inverse.
  enum TextFlag : int { Multiline = 0, Password = 1, FileSelect = 2, DoNotSpellCheck = 3, ScrollLongText = 4 };

  TextAcroForm(std::shared_ptr<Mosk::DAL::Text> field, PdfPage* page, QObject* parent);

  int GetType() const override { return FormFieldText; }
  // The normal appearance into every image, the last one without its text; the cached scene
  // rectangle is read afresh first.
  void Render(double zoom, double scaleX, double scaleY, QVector<QImage>* images) override;
  // "LimitCharacters" and "NumberOfLimitedCharacters" are never written; the flags go to the
  // library field directly, "Text" (the dialog's "Default value") sets the value and the
  // default a reset of the form gives back.
  void ApplyProperties(const QMap<QString, QVariant>& properties) override;

  void SetName(const QString& name) { SetPartialName(name); }
  QString GetName() { return GetFullName(); }
  // V, or the value set since the document was opened.
  QString GetValue();
  void SetValue(const QString& value);
  // DV: the value a reset of the form gives the field.
  void SetDefaultValue(const QString& value);
  // TextFlag ids are translated to the library's; any other id is passed on.
  bool GetFlag(int id);

 private:
  std::shared_ptr<Mosk::DAL::Text> text_;
};

}  // namespace Velmora::Kax
