/*
 * Wraps a library text field, converting between Qt and library strings and holding the document's
 * lock around its direct reads and writes of the value. Property maps from outside come in through
 * ApplyProperties, which turns each key it knows into a setter or flag call. Flag ids come in
 * through GetFlag, which translates the class's own small numbers before asking the base class.
 */
#include "Kax/AcroForms/textacroform.h"

#include "Kax/Wrappers/lockableguard.h"
#include "Kax/Wrappers/pdfpage.h"
#include "Kax/conversions.h"
#include "pdf/dal/text.h"

namespace Velmora::Kax {

namespace {

using Library = Mosk::DAL::FormField;

}  // namespace

// The base gets a copy of the pointer before it is moved into text_, so both refer to the same
// library field.
TextAcroForm::TextAcroForm(std::shared_ptr<Mosk::DAL::Text> field, PdfPage* page, QObject* parent)
    : AcroFormField(field, page, parent), text_(std::move(field)) {}

void TextAcroForm::Render(double zoom, double scaleX, double scaleY, QVector<QImage>* images) {
  LockableGuard guard(GetPage()->GetDocument());
  GetSceneRect();
  RenderStates(zoom, scaleX, scaleY, images, TextUnlessDown, Library::AP_NORMAL);
}

QString TextAcroForm::GetValue() {
  LockableGuard guard(GetPage()->GetDocument());
  return QStringFromWString(text_->GetValue());
}

void TextAcroForm::SetValue(const QString& value) {
  // The conversion needs only the argument, so it is done before the lock is taken.
  const Mosk::WString wide = QStringToWString(value);
  LockableGuard guard(GetPage()->GetDocument());
  text_->SetValue(wide);
}

void TextAcroForm::SetDefaultValue(const QString& value) {
  const Mosk::WString wide = QStringToWString(value);
  LockableGuard guard(GetPage()->GetDocument());
  text_->SetDefaultValue(wide);
}

bool TextAcroForm::GetFlag(int id) {
  // The entries must stay in the order of TextFlag, whose values index this table: ScrollLongText
  // is 4 and picks FLAG_DO_NOT_SCROLL.
  static constexpr int kLibraryIds[5] = {Library::FLAG_MULTILINE, Library::FLAG_PASSWORD, Library::FLAG_FILE_SELECT,
                                         Library::FLAG_DO_NOT_SPELL_CHECK, Library::FLAG_DO_NOT_SCROLL};
  // Ids 0 to 4 are taken as TextFlag values, so a library id in that range cannot be passed
  // through here.
  return AcroFormField::GetFlag(id >= 0 && id < 5 ? kLibraryIds[id] : id);
}

void TextAcroForm::ApplyProperties(const QMap<QString, QVariant>& properties) {
  // In the map's order "MultilineText" comes before "Text": the value is laid out on lines.
  ApplyKindProperties(properties, [&](const QString& key, const QVariant& value) {
    if (key == "Name") {
      // The two character-limit keys in the next branch have an empty body and reach the return of
      // true, so they count as handled although nothing is written.
      SetName(value.toString());
    } else if (key == "LimitCharacters" || key == "NumberOfLimitedCharacters") {
    } else if (key == "MultilineText") {
      SetFlag(Library::FLAG_MULTILINE, value.toBool());
    } else if (key == "Password") {
      SetFlag(Library::FLAG_PASSWORD, value.toBool());
    } else if (key == "Scrolltext") {
      SetFlag(Library::FLAG_DO_NOT_SCROLL, value.toBool());
    } else if (key == "Text") {
      SetDefaultValue(value.toString());
      SetValue(value.toString());
    } else {
      return false;
    }
    return true;
  });
}

}  // namespace Velmora::Kax
